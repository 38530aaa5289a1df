// Transport-capacity formulas of the bank toe scour: one volumetric rate per unit width
// (m2/s) per grain class, each as if the bed were of that class alone.
//
//   nsed_enghans(N, d, V, u*, q)             Engelund-Hansen (threshold Shields 0.027)
//   nsed_enghans2(d, V, u*, q)               Engelund-Hansen for one class (threshold 0.04)
//   nsed_parker(opt, ..., q, N)              Parker (opt 1) or Wilcock-Crowe (opt 2)
//   gg_parker(opt, phi)                      dimensionless transport W* of either function
//   nsed_meyer(N, ..., q)                    Meyer-Peter and Mueller, Wong-Parker coefficients
//   nsed_meyer2(d, D50, u*, n, q)            the same for one class
//   nsed_yang(N, code, ..., q)               Yang: sand 1973 (code 5) or 1979 (code 6), gravel 1984
//   nsed_wu(N, ..., q)                       Wu, Wang and Jia
//   grain_shear(u*, n, D50)                  grain shear stress tau' = min(n'/n, 1)^1.5 tau (Pa)
//
// Constants: water density 1000 kg/m3, unit weight 9807 N/m3, gravity 9.807 m/s2; the
// specific gravity s of the grains is mod_nsed::spec_grav, read on every call. The
// reference median diameter of the grain-shear correction is fixed at 0.5 m. Arrays are
// 1-based; fractions and class bounds are taken for the call's shape and enter no formula.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::bank {

inline constexpr double capacity_d50_ref = 0.5;  // reference median diameter (m)

double grain_shear(double ustar, double manning_n, double d50);

void nsed_enghans(int32_t n, const Array1<double>& d, double v, double ustar, Array1<double>& q);
void nsed_enghans2(double d, double v, double ustar, double& q);
double gg_parker(int32_t option, double phi);
void nsed_parker(int32_t option, const Array1<double>& frac, const Array1<double>& upp, const Array1<double>& low,
                 const Array1<double>& d, double slope, double h, double v, double ustar, double manning_n,
                 double& tr50, double& ee, Array1<double>& q, int32_t n);
void nsed_meyer(int32_t n, const Array1<double>& frac, const Array1<double>& upp, const Array1<double>& low,
                const Array1<double>& d, double h, double v, double slope, double ustar, double manning_n,
                Array1<double>& q);
void nsed_meyer2(double d, double d50, double ustar, double manning_n, double& q);
void nsed_yang(int32_t n, int32_t code, const Array1<double>& frac, const Array1<double>& upp,
               const Array1<double>& low, const Array1<double>& d, const Array1<double>& wfall, double h, double v,
               double slope, double ustar, double nu, double manning_n, Array1<double>& q);
void nsed_wu(int32_t n, const Array1<double>& frac, const Array1<double>& upp, const Array1<double>& low,
             const Array1<double>& d, double ustar, double manning_n, Array1<double>& q);

}  // namespace wep::bank
