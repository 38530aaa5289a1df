// Array tables: look-up in one-, two- and three-way tables, element-wise array
// operations, point insertion into a list and the filling of gaps in a series.
//
//   aray            value at x: interpolated, bracketing point or nearest point
//   aray_int        linear interpolation, end segments extrapolated (single or double
//                   precision: one routine for both)
//   aray_int_d      the double-precision table by that name
//   aray_int_dz     value and slope dY/dX (mean of the two slopes at an exact hit)
//   aray_2d         two-way table: bilinear, or the grid point chosen on each axis
//   aray_2d_int     bilinear, each axis clamped to its end points
//   aray_2d_int_dz  bilinear value and slopes, end cells extrapolated
//   aray_3d_int     two bilinear look-ups on the bracketing layers, then linear in w
//   aray_copy       B(1..n) = A(1..n), also when the two overlap
//   aray_add, aray_sub, aray_mult   B = B + A, B - A, B * A element by element
//   aray_2d_shift   columns 1..m-1 of an n-by-m array move one column right
//   cubic_spline_create  second derivatives of an interpolating cubic spline
//   cubic_spline_get     spline value at x (bisection search of the interval)
//   add_pt          inserts a value into a list at a position
//   array_missing_data  fills missing values (-901 or above 1e38) of a series
//
// Tables are passed as a pointer to element 1 (as in table_search.h). A two-way
// table Z of nx by ny values is stored column by column: Z(i, j) is element
// i + (j - 1) nx. A three-way table is nz such layers one after the other.
// Positions are the caller's search hints (read and written).
#pragma once

#include <type_traits>

namespace wep {

// Value of a missing entry in an input series.
inline constexpr float missing_value = -901.0f;
// A missing entry: exactly -901 or any value above 1.0e38 (a NaN is not missing).
inline bool is_missing(float v) { return v == missing_value || v > 1.0e38f; }

void aray(const float* X, const float* Y, int n, float x, bool is_interp, bool is_nearest, bool is_reverse,
          bool is_unused, int& pos, float& y);
// y at x in the table (X, Y) of n points, X increasing: a table point gives its own y,
// otherwise the bracketing segment, or the first or last segment beyond the ends; a table
// of one point gives Y(1). T is float or double; x converts to the table's precision.
template <class T>
void aray_int(const T* X, const T* Y, int n, std::type_identity_t<T> x, int& pos, T& y);
extern template void aray_int<float>(const float*, const float*, int, float, int&, float&);
extern template void aray_int<double>(const double*, const double*, int, double, int&, double&);
inline void aray_int_d(const double* X, const double* Y, int n, double x, int& pos, double& y) {
    aray_int<double>(X, Y, n, x, pos, y);
}
void aray_int_dz(const float* X, const float* Y, int n, float x, int& pos, float& y, float& slope);

// Keeps one search position per axis between calls (not re-entrant).
void aray_2d(const float* Z, const float* X, const float* Y, int nx, int ny, float x, float y, bool is_interp,
             bool is_nearest, bool is_reverse, bool is_unused, float& z);
void aray_2d_int(const float* Z, const float* X, const float* Y, int nx, int ny, float x, float y, float& z);
void aray_2d_int_dz(const float* Z, const float* X, const float* Y, int nx, int ny, float x, float y, float& z,
                    float& dzdx, float& dzdy);
void aray_3d_int(const float* V, const float* X, const float* Y, const float* W, int nx, int ny, int nz, float x,
                 float y, float w, float& v);

void aray_copy(const float* A, float* B, int n);
void aray_add(const float* A, float* B, int n);
void aray_sub(const float* A, float* B, int n);
void aray_mult(const float* A, float* B, int n);
void aray_2d_shift(float* A, int n, int m);

// Second derivatives y2(1..n) of the cubic spline through (X, Y) with end slopes
// yp1 and ypn; a slope of 9.9e29 or more gives a natural end (zero second derivative).
void cubic_spline_create(const float* X, const float* Y, int n, float yp1, float ypn, float* y2);
// Spline value at x from the second derivatives of cubic_spline_create.
float cubic_spline_get(const float* X, const float* Y, const float* y2, int n, float x);

// Inserts v at position p of L(1..c): L(p..c) move up one place, c and p grow by
// one. capacity is the room of L; a full list stops the run through the failure path.
void add_pt(float* L, int& c, float v, int& p, int capacity);

// Replaces the missing values of V(1..n) in place (leading and trailing gaps take
// the nearest valid value, interior gaps are interpolated by index).
void array_missing_data(float* V, int n);

}  // namespace wep
