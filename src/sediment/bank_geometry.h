// Bank profile geometry of the bank-failure model: polygon areas, where a failure plane
// meets the bank face and the ground, the soil-layer boundaries on the bank face, the
// layer count above an elevation, the bulk unit weights under a water table, and the
// layer bounds and eroded areas of the toe scour.
//
//   polygonarea(x, y, n)                  area of the closed polygon (shoelace rule)
//   setbankshearintersectstation(...)     base point of an elevation on the bank face
//   setfloodplainshearintersect(...)      exit of a failure plane at the ground
//   setbanklayerintersect(...)            stations where the layer boundaries meet the face
//   numberoflayersinbank(e, a, m), test   leading entries of a descending list above e
//   setbulkunitweight(...)                layer unit weights lowered by matric suction
//   layerbounds(...)                      run of profile points inside one layer
//   bankpolygonarea(...)                  area between an old and an eroded profile
//   volumefromtank(...)                   per-class demand met from a layered store
//
// Frame: point 1 landward on the floodplain, stations grow toward the channel; the bank
// face descends from the top point to the toe point. Stations and elevations in m,
// angles in radians from the horizontal, unit weights in N/m3. Arrays are 1-based.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::bank {

inline constexpr double bank_pi = 3.1415926535898;    // pi as the bank model writes it
inline constexpr double gamma_water = 9807.0;         // unit weight of water (N/m3)
inline constexpr double no_failure_fos = 99999999.0;  // factor of safety meaning no failure

// Area of the closed polygon (x[0..n-1], y[0..n-1]); the first vertex is not repeated.
double polygonarea(const double* x, const double* y, int n);

// Walks landward from point `start` and takes the first segment (i-1, i) with
// z(i) < e <= z(i-1). Writes the station on it and i-1; returns false (outputs
// untouched) when no segment holds e.
bool setbankshearintersectstation(int32_t start, const Array1<double>& x, const Array1<double>& z, double e,
                                  double& station, int32_t& index);

// Exit of the plane through (xb, zb) at angle beta: station, elevation and the first
// point channelward of the exit. May move point 1 of the profile onto the exit.
void setfloodplainshearintersect(int32_t n, Array1<double>& x, Array1<double>& z, double xb, double zb, double beta,
                                 double& xs, double& zs, int32_t& fppoint);

// Boundary stations on the bank face (nb = layers + 1 boundaries, last point nlast).
void setbanklayerintersect(int32_t nb, int32_t nlast, const Array1<double>& x, const Array1<double>& z,
                           int32_t toppoint, Array1<double>& lsta, Array1<double>& lel);

// Leading entries of a(1..m) strictly above e, capped at m - 1.
int32_t numberoflayersinbank(double e, const Array1<double>& a, int32_t m);
int32_t test(double e, const Array1<double>& a, int32_t m);

// Unit weights of nl layers from the input weights and the water table w.
void setbulkunitweight(int32_t nl, const Array1<double>& lel, double w, const Array1<double>& input_wt,
                       Array1<double>& unit_wt);

// First and last point of z(1..n) inside [bottom, top]; an index without a hit stays.
void layerbounds(const Array1<double>& z, double top, double bottom, int32_t n, int32_t& first, int32_t& last,
                 int32_t& count);

// Area between the old profile and the new one over m points (old minus new).
double bankpolygonarea(const double* xn, const double* zn, const double* xo, const double* zo, int32_t m);

// Demand per class taken from layers last..first of store(layer, class).
void volumefromtank(int32_t first, int32_t last, Array2<double>& store, Array1<double>& demand);

}  // namespace wep::bank
