// Array tables (see array_tables.h for the family).
#include "services/array_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "services/mod_writ.h"
#include "services/table_search.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// Slope of segment (a, b) of a table (0 for a segment of zero length).
float seg_slope(const float* X, const float* Y, int a, int b) {
    const float dx = X[b - 1] - X[a - 1];
    // Positions a and b count from 1, as in the rest of these tables, hence the shift by one. A
    // repeated abscissa would otherwise divide by zero.
    return dx == 0.0f ? 0.0f : (Y[b - 1] - Y[a - 1]) / dx;
}

// One axis of a clamped two-way look-up: lower index i and whether x sits on a grid point.
struct AxisPick {
    int i;
    // Also set when x lies beyond either end: the end value is then taken as it stands, with no
    // interpolation along this axis.
    bool on_grid;
};
AxisPick pick_clamped(const float* T, int n, float x) {
    int k = 1;
    bool exact = false;
    findct(T, n, x, k, exact);
    if (exact) return {k, true};
    // Position 1 without a hit means x lies below the table, and a position above n means above
    // it. Clamping here leaves 2 <= k <= n for the last return, so a caller that gets on_grid
    // false can read points i and i + 1.
    if (k == 1 || k > n) return {std::min(k, n), true};
    return {k - 1, false};
}

// Lower index of the cell used by the extrapolating two-way look-up.
int pick_cell(const float* T, int n, float x) {
    int k = 1;
    bool exact = false;
    findct(T, n, x, k, exact);
    const int lo = exact ? k : k - 1;
    // x below the table gives 0 and is raised to 1; a hit on the last point gives n and is lowered
    // to n - 1, so that the cell has an upper neighbour. The inner max keeps the bounds of clamp
    // in order when n is 1.
    return std::clamp(lo, 1, std::max(n - 1, 1));
}

}  // namespace

// pos is both the starting hint of the search and the position of the value returned. With
// is_interp set, the nearest and reverse flags have no effect.
void aray(const float* X, const float* Y, int n, float x, bool is_interp, bool is_nearest, bool is_reverse,
          bool /*is_unused*/, int& pos, float& y) {
    if (is_interp) {
        aray_int(X, Y, n, x, pos, y);
        return;
    }
    int k = pos;
    bool exact = false;
    if (is_reverse) {
        findct_r(X, n, x, k, exact);
        k = std::max(k, 1);
    } else {
        findct(X, n, x, k, exact);
        // A search past the last point may return n + 1, which is no element of Y.
        k = std::min(k, n);
    }
    pos = k;
    if (!is_nearest || exact) {
        y = Y[k - 1];
        return;
    }
    const int j = std::max(k - 1, 1);
    // At equal distances the lower point wins: between 10 and 20, x = 15 gives the value at 10.
    // pos is moved too, so that it still names the point whose value is returned. For k = 1 both
    // candidates are the same point.
    if (std::fabs(X[k - 1] - x) >= std::fabs(X[j - 1] - x)) {
        pos = j;
        y = Y[j - 1];
    } else {
        y = Y[k - 1];
    }
}

// The search leaves its result in pos unclamped; a separate index selects the segment, so pos may
// end outside 2..n.
template <class T>
void aray_int(const T* X, const T* Y, int n, std::type_identity_t<T> x, int& pos, T& y) {
    bool exact = false;
    if constexpr (std::is_same_v<T, double>) findct_d(X, n, x, pos, exact);
    else findct(X, n, x, pos, exact);
    if (exact) {
        y = Y[pos - 1];
        return;
    }
    // One point has no segment, and the clamp below would get a lower bound of 2 above its upper
    // bound of 1.
    if (n < 2) {
        y = Y[0];
        return;
    }
    // Selects the upper end of the segment. With X = 10, 20, 30 and x = 35 the position 4 becomes
    // 3, so the line through 20 and 30 is continued; x = 5 gives 2 and uses 10 and 20.
    const int m = std::clamp(pos, 2, n);
    if constexpr (std::is_same_v<T, double>) intrpt_d(X[m - 2], X[m - 1], x, Y[m - 2], Y[m - 1], y);
    else intrpt(X[m - 2], X[m - 1], x, Y[m - 2], Y[m - 1], y);
}
// The template body is visible in this source alone, so these two instantiations are what other
// sources link to. A further element type needs its own line here and in the header.
template void aray_int<float>(const float*, const float*, int, float, int&, float&);
template void aray_int<double>(const double*, const double*, int, double, int&, double&);

void aray_int_dz(const float* X, const float* Y, int n, float x, int& pos, float& y, float& slope) {
    // Returns before the search, so pos keeps its value.
    if (n <= 1) {
        y = Y[0];
        slope = 0.0f;
        return;
    }
    bool exact = false;
    findct(X, n, x, pos, exact);
    const int k = pos;
    if (exact) {
        y = Y[k - 1];
        if (k == 1) {
            slope = seg_slope(X, Y, 1, 2);
        } else if (k == n) {
            slope = seg_slope(X, Y, n - 1, n);
        } else {
            // The slope jumps at an interior point. For X = 0, 1, 3 and Y = 0, 2, 4 the slopes
            // beside x = 1 are 2 and 1, so 1.5 is returned; the end points have one neighbouring
            // segment and take its slope.
            slope = (seg_slope(X, Y, k - 1, k) + seg_slope(X, Y, k, k + 1)) / 2.0f;
        }
        return;
    }
    const int m = std::clamp(k, 2, n);
    intrpt_dz(X[m - 2], X[m - 1], x, Y[m - 2], Y[m - 1], y, slope);
}

namespace {
// Search hints of aray_2d kept between calls (1-based positions on each axis).
int aray_2d_pos_x = 1;
int aray_2d_pos_y = 1;
WEP_KEEP_INITIAL(aray_2d_pos_x, aray_2d_pos_y);
}  // namespace

void aray_2d(const float* Z, const float* X, const float* Y, int nx, int ny, float x, float y, bool is_interp,
             bool is_nearest, bool is_reverse, bool /*is_unused*/, float& z) {
    auto& pos_x = aray_2d_pos_x;
    auto& pos_y = aray_2d_pos_y;
    if (is_interp) {
        aray_2d_int(Z, X, Y, nx, ny, x, y, z);
        return;
    }
    // Pick the grid index on each axis by looking up the indices themselves.
    std::vector<float> ix(static_cast<size_t>(nx)), iy(static_cast<size_t>(ny));
    // With the numbers 1..nx as the table values, the value aray returns is the chosen position
    // itself. Interpolation is off in those calls, so the result is a whole number and the later
    // cast to int loses nothing.
    for (int i = 0; i < nx; ++i) ix[i] = static_cast<float>(i + 1);
    for (int j = 0; j < ny; ++j) iy[j] = static_cast<float>(j + 1);
    float fi, fj;
    aray(X, ix.data(), nx, x, false, is_nearest, is_reverse, false, pos_x, fi);
    aray(Y, iy.data(), ny, y, false, is_nearest, is_reverse, false, pos_y, fj);
    const int i = static_cast<int>(fi), j = static_cast<int>(fj);
    z = Z[(i - 1) + static_cast<long>(j - 1) * nx];
}

void aray_2d_int(const float* Z, const float* X, const float* Y, int nx, int ny, float x, float y, float& z) {
    // Turns positions counted from 1 into a column-wise offset: with nx = 3, element (2, 3) is at
    // 1 + 2 * 3 = 7. The cast to long comes before the product, so it is formed in long.
    auto at = [Z, nx](int i, int j) { return Z[(i - 1) + static_cast<long>(j - 1) * nx]; };
    const AxisPick a = pick_clamped(X, nx, x);
    const AxisPick b = pick_clamped(Y, ny, y);
    const int i = a.i, j = b.i;
    // The cases are kept apart because an axis on a grid point may stand at its last position,
    // where reading i + 1 or j + 1 would leave the table.
    if (a.on_grid && b.on_grid) {
        z = at(i, j);
    } else if (a.on_grid) {
        intrpt(Y[j - 1], Y[j], y, at(i, j), at(i, j + 1), z);
    } else if (b.on_grid) {
        intrpt(X[i - 1], X[i], x, at(i, j), at(i + 1, j), z);
    } else {
        d_intrpt(X[i - 1], X[i], x, Y[j - 1], Y[j], y, at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), z);
    }
}

void aray_2d_int_dz(const float* Z, const float* X, const float* Y, int nx, int ny, float x, float y, float& z,
                    float& dzdx, float& dzdy) {
    auto at = [Z, nx](int i, int j) { return Z[(i - 1) + static_cast<long>(j - 1) * nx]; };
    const int i = pick_cell(X, nx, x), j = pick_cell(Y, ny, y);
    // For an axis of one point both corners are that point, which keeps the reads inside Z.
    const int i2 = std::min(i + 1, nx), j2 = std::min(j + 1, ny);
    d_intrpt_dz(X[i - 1], X[i2 - 1], x, Y[j - 1], Y[j2 - 1], y, at(i, j), at(i, j2), at(i2, j), at(i2, j2), z, dzdx,
                dzdy);
}

void aray_3d_int(const float* V, const float* X, const float* Y, const float* W, int nx, int ny, int nz, float x,
                 float y, float w, float& v) {
    const long layer = static_cast<long>(nx) * ny;
    if (nz <= 1) {
        aray_2d_int(V, X, Y, nx, ny, x, y, v);
        return;
    }
    int k = 1;
    bool exact = false;
    findct(W, nz, w, k, exact);
    // A w outside the layers extrapolates from the two end layers, whereas x and y are held at the
    // table edges within each layer. For w on the first layer k becomes 2, and the first layer is
    // then the lower of the pair.
    k = std::clamp(k, 2, nz);
    float v1, v2;
    aray_2d_int(V + (k - 2) * layer, X, Y, nx, ny, x, y, v1);
    aray_2d_int(V + (k - 1) * layer, X, Y, nx, ny, x, y, v2);
    intrpt(W[k - 2], W[k - 1], w, v1, v2, v);
}

void aray_copy(const float* A, float* B, int n) {
    // The test also keeps a negative n from turning into a huge unsigned byte count.
    if (n > 0) std::memmove(B, A, static_cast<size_t>(n) * sizeof(float));
}

void aray_add(const float* A, float* B, int n) {
    // A is copied first because B may overlap it. With the list 1, 1, 1, 1, B starting one place
    // after A and n = 3, B becomes 2, 2, 2; adding directly would reuse changed values and give 2,
    // 3, 4. aray_sub and aray_mult do the same.
    const std::vector<float> a(A, A + std::max(n, 0));
    for (int i = 0; i < n; ++i) B[i] += a[i];
}

void aray_sub(const float* A, float* B, int n) {
    const std::vector<float> a(A, A + std::max(n, 0));
    for (int i = 0; i < n; ++i) B[i] -= a[i];
}

void aray_mult(const float* A, float* B, int n) {
    const std::vector<float> a(A, A + std::max(n, 0));
    for (int i = 0; i < n; ++i) B[i] *= a[i];
}

void aray_2d_shift(float* A, int n, int m) {
    // Runs from the last column down so that each column is read before it is overwritten. Column
    // 1 keeps its values: columns a, b, c become a, a, b.
    for (int j = m; j >= 2; --j) {
        std::memmove(A + static_cast<long>(j - 1) * n, A + static_cast<long>(j - 2) * n,
                     static_cast<size_t>(n) * sizeof(float));
    }
}

// Solves the tridiagonal system of the spline in two sweeps. Neighbouring X values must differ,
// since their distances are divisors.
void cubic_spline_create(const float* X, const float* Y, int n, float yp1, float ypn, float* y2) {
    if (n < 2) {
        if (n == 1) y2[0] = 0.0f;
        return;
    }
    auto x = [X](int i) { return X[i - 1]; };
    auto y = [Y](int i) { return Y[i - 1]; };
    std::vector<float> u(static_cast<size_t>(n) + 1, 0.0f);
    auto d2 = [y2](int i) -> float& { return y2[i - 1]; };
    if (yp1 >= 9.9e29f) {
        d2(1) = 0.0f;
        u[1] = 0.0f;
    } else {
        d2(1) = -0.5f;
        u[1] = (3.0f / (x(2) - x(1))) * ((y(2) - y(1)) / (x(2) - x(1)) - yp1);
    }
    // Forward elimination: y2 temporarily holds the factor of the next unknown and u the reduced
    // right-hand side. For X = 0, 1, 2, Y = 0, 1, 0 and natural ends, sig is 0.5 and p is 2, which
    // gives the factor -0.25 and u = -3.
    for (int i = 2; i <= n - 1; ++i) {
        const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        const float p = sig * d2(i - 1) + 2.0f;
        d2(i) = (sig - 1.0f) / p;
        u[i] = (y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1));
        u[i] = (6.0f * u[i] / (x(i + 1) - x(i - 1)) - sig * u[i - 1]) / p;
    }
    float qn = 0.0f, un = 0.0f;
    if (ypn < 9.9e29f) {
        qn = 0.5f;
        un = (3.0f / (x(n) - x(n - 1))) * (ypn - (y(n) - y(n - 1)) / (x(n) - x(n - 1)));
    }
    d2(n) = (un - qn * u[n - 1]) / (qn * d2(n - 1) + 1.0f);
    // Back substitution must run downwards, because each factor is replaced by the final value
    // using the one above it. The example ends with 0, -3, 0.
    for (int k = n - 1; k >= 1; --k) d2(k) = d2(k) * d2(k + 1) + u[k];
}

float cubic_spline_get(const float* X, const float* Y, const float* y2, int n, float x) {
    if (n < 2) return n == 1 ? Y[0] : 0.0f;
    // The end points are not compared with x, so an x outside the table stays in the first or last
    // interval and that cubic is continued. With y2 = 0, -3, 0 from the example above, x = 0.5
    // gives 0.6875.
    int lo = 1, hi = n;
    while (hi - lo > 1) {
        const int k = (hi + lo) / 2;
        if (X[k - 1] > x) {
            hi = k;
        } else {
            lo = k;
        }
    }
    const float h = X[hi - 1] - X[lo - 1];
    if (h == 0.0f) return (Y[lo - 1] + Y[hi - 1]) / 2.0f;
    const float a = (X[hi - 1] - x) / h, b = (x - X[lo - 1]) / h;
    return a * Y[lo - 1] + b * Y[hi - 1] +
           ((a * a * a - a) * y2[lo - 1] + (b * b * b - b) * y2[hi - 1]) * (h * h) / 6.0f;
}

void add_pt(float* L, int& c, float v, int& p, int capacity) {
    // Tested before anything moves, so a full list is not written to.
    if (c >= capacity) {
        mod_writ::error_stop({"Subroutine ADD_PT", " The list is full: it holds at most " + std::to_string(capacity) +
                                                       " values; no more can be inserted."});
    }
    // p = c + 1 appends and has nothing to move; p must lie in 1..c + 1.
    if (p <= c) std::memmove(L + p, L + p - 1, static_cast<size_t>(c - p + 1) * sizeof(float));
    L[p - 1] = v;
    ++c;
    // p follows the element that was moved up, so repeated calls insert their values in order: 3
    // put at place 3 of 1, 2, 4 gives 1, 2, 3, 4 with p = 4.
    ++p;
}

void array_missing_data(float* V, int n) {
    auto at = [V](int i) -> float& { return V[i - 1]; };
    int first = 0, last = 0;
    for (int i = 1; i <= n; ++i) {
        if (!is_missing(at(i))) {
            if (first == 0) first = i;
            last = i;
        }
    }
    if (first == 0) return;  // no valid value: left unchanged
    // With both ends filled first, each remaining gap has a valid value on either side, which the
    // loop below relies on when it reads i - 1 and e.
    for (int i = 1; i < first; ++i) at(i) = at(first);
    for (int i = last + 1; i <= n; ++i) at(i) = at(last);
    for (int i = 2; i <= n - 1; ++i) {
        if (!is_missing(at(i))) continue;
        if (!is_missing(at(i + 1))) {
            at(i) = (at(i - 1) + at(i + 1)) / 2.0f;
            continue;
        }
        int e = i + 1;
        while (e <= n && is_missing(at(e))) ++e;
        const float y0 = at(i - 1), y1 = at(e);
        const float x0 = static_cast<float>(i - 1), x1 = static_cast<float>(e);
        // The values 2, missing, missing, 8 become 2, 4, 6, 8. Both end values were read before
        // the loop starts writing.
        for (int r = i; r < e; ++r) intrpt(x0, x1, static_cast<float>(r), y0, y1, at(r));
        // Continues after the valid value that closed the gap, since the loop adds one more.
        i = e;
    }
}

}  // namespace wep
