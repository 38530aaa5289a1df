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
// Further formulas of the module (no step of the run calls them):
//   nsed_laursen, nsed_laursen_madden        Laursen, plain and in Madden's form
//   nsed_ackers, nsed_ackersr                Ackers-White 1973 and revised coefficients
//   nsed_yellow                              Yang for sediment-laden flow
//   nsed_vanrijn                             van Rijn bed load
//   nsed_user_transport                      a user power law
//   nsed_toffal, nsed_duboys, nsed_brownlie  stop the run with their messages
//   ustar, r_lnofgamma, equals, errorf       table shear term, ln Gamma (Lanczos), equality
//                                            within 2^-52, erf (series / continued fraction)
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

// Further formulas: Q multiplies every class result at the end; tau_add is a per-class
// shear stress (Pa) added to the grain stress; arguments the routines do not read are left out.
void nsed_laursen(int32_t n, const Array1<double>& d, const Array1<double>& wfall, double h, double qf, double v,
                  double slope, const Array1<double>& tau_add, Array1<double>& q);
void nsed_laursen_madden(int32_t n, const Array1<double>& d, const Array1<double>& wfall, double h, double qf,
                         double v, double slope, const Array1<double>& tau_add, Array1<double>& q);
void nsed_ackers(const Array1<double>& d, double qf, double v, double h, double slope, double nu, Array1<double>& q,
                 int32_t n);
void nsed_ackersr(const Array1<double>& d, double qf, double v, double h, double slope, double nu, Array1<double>& q,
                  int32_t n);
void nsed_yellow(const Array1<double>& d, const Array1<double>& wfall, double h, double qf, double v, double slope,
                 double nu, double cv, Array1<double>& q, int32_t n);
void nsed_vanrijn(int32_t n, const Array1<double>& d, double h, double v, double nu, Array1<double>& q);
void nsed_user_transport(Array1<double>& q, const Array1<double>& wfall, const Array1<double>& d, double x, double qf,
                         double h, double v, double nu, double coefficient, double exponent, int32_t n);
[[noreturn]] void nsed_toffal(int32_t n);
[[noreturn]] void nsed_duboys(int32_t n);
[[noreturn]] void nsed_brownlie(int32_t n);
void ustar(double& result, double x, double y);
double r_lnofgamma(double x);
bool equals(double a, double b);
double errorf(double x);

}  // namespace wep::bank
