// Wachspress, face and combined coordinates of a point in a cell.
#include "solver/grid_bary.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wep::gridgeometry {

namespace {

// Scratch of n values: on the stack for the cells the mesh admits (at most 8 faces),
// on the heap for a longer list handed in by a caller.
class Scratch {
public:
    explicit Scratch(int32_t n) {
        if (n > 8) big_.resize(static_cast<std::size_t>(n));
    }
    double* data() { return big_.empty() ? small_ : big_.data(); }

private:
    double small_[8] = {};
    std::vector<double> big_;
};

// A(k): twice the signed area of triangle V(k), V(k+1), P, for k = 1..n into a[0..n-1],
// with d(1) = (px, py) and d(k+1) = d(k) - e(k).
void triangle_areas(const GridCellData& cd, double px, double py, double* a) {
    double dx = px, dy = py;
    for (int32_t k = 1; k <= cd.numfaces; ++k) {
        const double ex = cd.ccwfacedxs(k), ey = cd.ccwfacedys(k);
        a[k - 1] = ex * dy - ey * dx;
        dx -= ex;
        dy -= ey;
    }
}

// w[0..n-1] divided by their sum s, when s is positive.
void normalise(double* w, int32_t n, double s) {
    if (s > 0.0)
        for (int32_t k = 0; k < n; ++k) w[k] /= s;
}

// The weights that compute(g, c, px, py, w) gives the faces or face points of cell c, in an
// array of their own.
template <class Compute>
Array1<double> weights_of(const GridGeometry& g, int32_t c, double px, double py, Compute compute) {
    Array1<double> w(std::max(g.celldata(c).numfaces, 0));
    compute(g, c, px, py, w.data());
    return w;
}

}  // namespace

void computebarycoords(const GridGeometry& g, int32_t c, double px, double py, double* w) {
    const GridCellData& cd = g.celldata(c);
    const int32_t n = cd.numfaces;
    if (n < 1) return;
    // the scale only keeps the products in range; a cell without a finite reciprocal area
    // (a virtual cell stores area 0) is taken unscaled, which gives the same normalised weights
    const double r = std::isfinite(g.cellinvarea(c)) ? g.cellinvarea(c) : 1.0;
    Scratch sa(n);
    double* a = sa.data();
    triangle_areas(cd, px, py, a);
    for (int32_t k = 0; k < n; ++k) a[k] *= r;
    double s = 0.0;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t km1 = k == 1 ? n : k - 1;
        const double ex0 = cd.ccwfacedxs(km1), ey0 = cd.ccwfacedys(km1);
        const double ex = cd.ccwfacedxs(k), ey = cd.ccwfacedys(k);
        double wk = (ex0 * ey - ex * ey0) * r;
        for (int32_t j = 1; j <= n; ++j)
            if (j != km1 && j != k) wk *= a[j - 1];
        w[k - 1] = wk;
        s += wk;
    }
    normalise(w, n, s);
}

Array1<double> barycoords(const GridGeometry& g, int32_t c, double px, double py) {
    return weights_of(g, c, px, py, computebarycoords);
}

void computefacecoords(const GridGeometry& g, int32_t c, double px, double py, double* w) {
    const GridCellData& cd = g.celldata(c);
    const int32_t n = cd.numfaces;
    if (n < 1) return;
    Scratch sa(n);
    double* a = sa.data();
    triangle_areas(cd, px, py, a);
    int32_t m = 0;
    for (int32_t k = 0; k < n; ++k) m += a[k] < 1e-10 ? 1 : 0;
    if (m > 0) {
        for (int32_t k = 0; k < n; ++k) w[k] = a[k] < 1e-10 ? 1.0 / m : 0.0;
        return;
    }
    double s = 0.0;
    for (int32_t k = 1; k <= n; ++k) {
        const double ex = cd.ccwfacedxs(k), ey = cd.ccwfacedys(k);
        w[k - 1] = (ex * ex + ey * ey) / a[k - 1];
        s += w[k - 1];
    }
    normalise(w, n, s);
}

Array1<double> facecoords(const GridGeometry& g, int32_t c, double px, double py) {
    return weights_of(g, c, px, py, computefacecoords);
}

void combinedcoords(const double* lambda, double* nu, double* phi, int32_t n) {
    if (n == 2) {
        const double m = std::min(lambda[0], lambda[1]);
        nu[0] = lambda[0] - m;
        nu[1] = lambda[1] - m;
        phi[0] = 2.0 * m;
        return;
    }
    if (n < 3) return;
    Scratch sp(n), sq(n);
    double* p = sp.data();
    double* q = sq.data();
    for (int32_t k = 0; k < n; ++k) {
        const double lm = lambda[(k + n - 1) % n], lp = lambda[(k + 1) % n];
        const double s = lm + lp;
        p[k] = s > 0.0 ? lambda[k] * lm / s : 0.0;
        q[k] = s > 0.0 ? lambda[k] * lp / s : 0.0;
        nu[k] = lambda[k];
    }
    for (int32_t k = 0; k < n; ++k) {
        const int32_t k1 = (k + 1) % n;
        const double d = std::min(q[k], p[k1]);
        nu[k] -= d;
        nu[k1] -= d;
        phi[k] = 2.0 * d;
    }
}

}  // namespace wep::gridgeometry
