// Table search and linear interpolation (see table_search.h for the family).
//
// The searches keep the invariant t(low) < x <= t(high) while they narrow a
// window chosen around the caller's hint, so the index found is the first one
// at or above x whatever the hint, also inside runs of equal values.
#include "services/table_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wep {

namespace {

// First index i in 1..n+1 with t(i) >= x, for any table length, starting from
// a hint. Small tables are scanned; larger ones are bisected in a window of a
// few points around the hint, widened to the whole table when x lies outside it.
template <class T>
int first_at_or_above(const T* t, int n, T x, int hint) {
    auto at = [t](int i) { return t[i - 1]; };
    if (n <= 0) return 1;
    if (!(x == x)) return n + 1;  // a value that is not a number lies above every table
    if (n <= 6) {
        int s = (hint < 1 || hint >= n) ? 1 : hint;
        if (x <= at(s)) {
            s = std::max(s - 2, 1);
            if (x <= at(s)) s = 1;
        }
        int i = s;
        while (i <= n && at(i) < x) ++i;
        return i;
    }
    if (x > at(n)) return n + 1;
    if (x <= at(1)) return 1;
    int p = (hint < 1 || hint > n) ? n / 2 : hint;
    int low, high;
    if (x > at(p)) {
        low = p;
        high = n;
        if (p + 5 < n) {
            if (x <= at(p + 5)) {
                high = p + 5;
            } else {
                low = p + 5;
            }
        }
    } else if (at(p - 1) < x) {
        return p;  // t(p-1) < x <= t(p); p > 1 since x > t(1)
    } else {
        // x <= t(p-1): the answer lies below p.
        high = p - 1;
        low = 1;
        if (p > 6 && x > at(p - 5)) low = p - 5;
    }
    // t(low) < x <= t(high)
    while (high - low > 1) {
        const int m = low + (high - low) / 2;
        if (at(m) >= x) {
            high = m;
        } else {
            low = m;
        }
    }
    return high;
}

// Last index i in 0..n with t(i) <= x.
template <class T>
int last_at_or_below(const T* t, int n, T x, int hint) {
    auto at = [t](int i) { return t[i - 1]; };
    if (n <= 0) return 0;
    if (!(x == x)) return 0;
    if (n <= 6) {
        int s = (hint < 1 || hint >= n) ? n : hint;
        if (x >= at(s)) s = n;
        int i = s;
        while (i >= 1 && at(i) > x) --i;
        return i;
    }
    if (x >= at(n)) return n;
    if (x < at(1)) return 0;
    int p = (hint < 1 || hint > n) ? n / 2 : hint;
    int low, high;  // t(low) <= x < t(high)
    if (x < at(p)) {
        high = p;
        low = 1;
        if (p > 6) {
            if (x >= at(p - 5)) {
                low = p - 5;
            } else {
                high = p - 5;
            }
        }
    } else {
        low = p;
        high = n;
        if (p + 5 < n) {
            if (x < at(p + 5)) {
                high = p + 5;
            } else {
                low = p + 5;
            }
        }
    }
    while (high - low > 1) {
        const int m = low + (high - low) / 2;
        if (at(m) <= x) {
            low = m;
        } else {
            high = m;
        }
    }
    return low;
}

// Segment (e-1, e) value and slope; a zero-length segment gives the mean and slope 0.
float on_segment(const float* X, const float* Y, int e, float x, float& slope) {
    const float x1 = X[e - 2], x2 = X[e - 1], y1 = Y[e - 2], y2 = Y[e - 1];
    if (x2 == x1) {
        slope = 0.0f;
        return (y1 + y2) / 2.0f;
    }
    slope = (y2 - y1) / (x2 - x1);
    return y1 + slope * (x - x1);
}

}  // namespace

namespace {
// The position the search gives from the hint in pos, and whether the table holds x there.
template <class T>
void find_entry(const T* t, int n, T x, int& pos, bool& exact, bool from_above) {
    pos = from_above ? first_at_or_above(t, n, x, pos) : last_at_or_below(t, n, x, pos);
    exact = pos >= 1 && pos <= n && t[pos - 1] == x;
}
}  // namespace

void findct(const float* t, int n, float x, int& pos, bool& exact) { find_entry(t, n, x, pos, exact, true); }

void findct_d(const double* t, int n, double x, int& pos, bool& exact) { find_entry(t, n, x, pos, exact, true); }

void findct_i(const int32_t* t, int n, int32_t x, int& pos, bool& exact) { find_entry(t, n, x, pos, exact, true); }

void findct_r(const float* t, int n, float x, int& pos, bool& exact) { find_entry(t, n, x, pos, exact, false); }

void intrpt(float x1, float x2, float x, float y1, float y2, float& y) {
    if (x1 == x2) {
        y = (y1 + y2) / 2.0f;
    } else {
        y = y2 - (x2 - x) * (y2 - y1) / (x2 - x1);
    }
}

void intrpt_d(double x1, double x2, double x, double y1, double y2, double& y) {
    if (x1 == x2) {
        y = (y1 + y2) / 2.0;
    } else {
        y = y2 - (x2 - x) * (y2 - y1) / (x2 - x1);
    }
}

void intrpt_dz(float x1, float x2, float x, float y1, float y2, float& y, float& slope) {
    intrpt(x1, x2, x, y1, y2, y);
    slope = (x1 == x2) ? 0.0f : (y2 - y1) / (x2 - x1);
}

void d_intrpt(float x1, float x2, float x, float z1, float z2, float z, float f11, float f12, float f21, float f22,
              float& f) {
    float fa, fb;
    intrpt(x1, x2, x, f11, f21, fa);  // along x at z1
    intrpt(x1, x2, x, f12, f22, fb);  // along x at z2
    intrpt(z1, z2, z, fa, fb, f);
}

void d_intrpt_dz(float x1, float x2, float x, float z1, float z2, float z, float f11, float f12, float f21,
                 float f22, float& f, float& dfdx, float& dfdz) {
    float fa, fb;
    intrpt(x1, x2, x, f11, f21, fa);
    intrpt(x1, x2, x, f12, f22, fb);
    intrpt_dz(z1, z2, z, fa, fb, f, dfdz);
    // Second pass along z first gives the slope along x.
    float ga, gb, g;
    intrpt(z1, z2, z, f11, f12, ga);  // at x1
    intrpt(z1, z2, z, f21, f22, gb);  // at x2
    intrpt_dz(x1, x2, x, ga, gb, g, dfdx);
}

float xint(float x, const float* X, const float* Y, int n, float& slope) {
    if (n < 2) {
        slope = 0.0f;
        return n == 1 ? Y[0] : 0.0f;
    }
    int i = n;
    for (int k = 2; k <= n; ++k) {
        if (X[k - 1] > x) {
            i = k;
            break;
        }
    }
    return on_segment(X, Y, i, x, slope);
}

float yint(const float* A, const float* B, int n, float a, float& slope) { return xint(a, A, B, n, slope); }

float yiint(float x, const float* X, const float* Y, int n, int& k, float& slope, int& iend) {
    if (n < 2) {
        slope = 0.0f;
        iend = 0;
        k = 1;
        return n == 1 ? Y[0] : 0.0f;
    }
    const int k2 = std::clamp(k, 2, n);
    iend = 0;
    int e;
    if (x <= X[k2 - 1]) {
        e = k2;
        while (e >= 2 && !(X[e - 2] < x)) --e;
        if (e < 2) {
            iend = -1;
            e = 2;
        }
    } else {
        e = k2 + 1;
        while (e <= n && !(x < X[e - 1])) ++e;
        if (e > n) {
            iend = 1;
            e = n;
        }
    }
    k = e;
    return on_segment(X, Y, e, x, slope);
}

bool near(float a, float b, float tol) { return std::fabs(a - b) <= std::fabs(tol); }

bool d_near(double a, double b, double tol) { return std::fabs(a - b) <= std::fabs(tol); }

// The kept values are gathered in out itself (out may be list: writes never pass
// reads), then sorted and made unique there: nothing is allocated per call.
namespace {
// The values of list strictly between lo and hi, sorted and made unique in out.
template <class T>
void sort_kept(const T* list, int n, T* out, int& count, T lo, T hi) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i] > lo && list[i] < hi) out[m++] = list[i];
    }
    std::sort(out, out + m);
    count = static_cast<int>(std::unique(out, out + m) - out);
}
}  // namespace

void sort(const float* list, int n, float* out, int& count) { sort_kept(list, n, out, count, -1.0e32f, 1.0e32f); }

void sort_i(const int32_t* list, int n, int32_t* out, int& count) {
    sort_kept<int32_t>(list, n, out, count, -2147483547, 2147483547);
}

}  // namespace wep
