// Table search and linear interpolation: the numerical helpers every property
// table, rating curve and time series goes through.
//
//   findct      first index i with t(i) >= x (1 when x <= t(1), n+1 when x > t(n))
//   findct_d    the same for a double-precision table
//   findct_i    the same for an integer table
//   findct_r    last index i with t(i) <= x (0 when x < t(1), n when x >= t(n))
//   intrpt      linear interpolation/extrapolation through two points
//   intrpt_d    the same in double precision
//   intrpt_dz   the same with the slope of the segment
//   d_intrpt    bilinear interpolation on the four corners of a cell
//   d_intrpt_dz bilinear value with its two partial slopes
//   xint, yint  value and slope on a table found by a forward scan (ends extrapolated)
//   yiint       value and slope found by scanning from a remembered position
//   near        |a - b| <= |tol|
//   d_near      the same in double precision
//   sort        distinct values of a real list in ascending order
//   sort_i      distinct values of an integer list in ascending order
//
// Tables are passed as a pointer to their element 1 and a point count n
// (t[0] is t(1)); they increase with the index (equal neighbours allowed).
// The search position `pos` is the caller's hint: it is read and written with
// the index found, and only decides where the search starts: the result is the
// same for every hint. The exact-hit flag is true when t(i) equals x.
// No routine here keeps state or reports errors.
#pragma once

#include <cstdint>

namespace wep {

// First index i with t(i) >= x; pos is the hint in and the result out.
void findct(const float* t, int n, float x, int& pos, bool& exact);
void findct_d(const double* t, int n, double x, int& pos, bool& exact);
void findct_i(const int32_t* t, int n, int32_t x, int& pos, bool& exact);
// Last index i with t(i) <= x; pos is the hint in and the result out.
void findct_r(const float* t, int n, float x, int& pos, bool& exact);

// y = y2 - (x2 - x)(y2 - y1)/(x2 - x1); the mean of y1 and y2 when x1 = x2.
void intrpt(float x1, float x2, float x, float y1, float y2, float& y);
void intrpt_d(double x1, double x2, double x, double y1, double y2, double& y);
// As intrpt, plus slope = (y2 - y1)/(x2 - x1) (0 when x1 = x2).
void intrpt_dz(float x1, float x2, float x, float y1, float y2, float& y, float& slope);

// Bilinear interpolation; fij is the value at (xi, zj).
void d_intrpt(float x1, float x2, float x, float z1, float z2, float z, float f11, float f12, float f21, float f22,
              float& f);
// Bilinear value with df/dx and df/dz (each 0 across an interval of zero length).
void d_intrpt_dz(float x1, float x2, float x, float z1, float z2, float z, float f11, float f12, float f21,
                 float f22, float& f, float& dfdx, float& dfdz);

// Y at x on the segment (i-1, i), i the first index 2..n with X(i) > x (n when none);
// the end segments extrapolate. slope gets dY/dX of that segment. n >= 2.
float xint(float x, const float* X, const float* Y, int n, float& slope);
// B at a with the rule of xint (tables given first: inverse look-ups).
float yint(const float* A, const float* B, int n, float a, float& slope);
// Y at x scanning from the remembered position k (in/out); iend is -1 below the
// table, +1 above it, 0 inside.
float yiint(float x, const float* X, const float* Y, int n, int& k, float& slope, int& iend);

bool near(float a, float b, float tol);
bool d_near(double a, double b, double tol);

// The distinct values of list(1..n) in ascending order into out (room for n);
// reals only from the open range (-1e32, 1e32), integers from (-2147483547, 2147483547).
void sort(const float* list, int n, float* out, int& count);
void sort_i(const int32_t* list, int n, int32_t* out, int& count);

}  // namespace wep
