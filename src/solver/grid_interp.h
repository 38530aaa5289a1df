// Point-wise evaluation of fields stored on a 2D mesh, and small polygon routines.
//
//   lininterpface(g, f, t, v) / lininterpface2      (1-t) v(A) + t v(B) along face f
//   neglininterpface / neglininterpface2            the same, negated
//   pwlininterpface(g, c, f, t, s, q) / ...2        piecewise linear along f as cell c sees
//                                                   it: face-point value at either end (q),
//                                                   face-side value at the midpoint (s)
//   pwlininterpnode(g, c, p, q) / ...2              the value of face point p seen by cell c
//   pwlininterpfacel(g, f, t, gf, v) / ...2         piecewise linear with one value per face
//                                                   and per face point
//   avgnodefromfaces(g, p, gf) / ...2               mean of a face field over the faces of p
//   faceinterpcell, faceinterpfaces, faceinterpcelloriented, faceinterpfacesoriented,
//   faceinterpfacesindexed                          weighted sums of face values
//   avgarray(x), centroid(x, y), area(x, y), edged(x, d)   polygon routines
//   cellsideofface(g, c, f)                         row of a face-side array read by cell c
//   cellslotaroundnode(g, c, p)                     position of c around p, 0 when absent
//
// Field arguments are anything indexable with 1-based ids: a face-point or face array
// v(i), a face-side array s(side, face) (side 1: left cell's, 2: right cell's), a
// per-cell face-point array q(slot, face point) (slot = position in ccwcells). Lists
// (faces, weights, orientations, rows) have size() and (k). The position t along a face
// is 0 at its first face point, 1 at its second, not clamped. Nothing is checked or
// cached; every routine only reads the mesh and its arguments.
#pragma once

#include <cstdint>
#include <utility>

#include "solver/grid_geometry.h"

namespace wep::gridgeometry {

// 1 when c is the left cell of f, 2 otherwise (right cell or neither).
inline int32_t cellsideofface(const GridGeometry& g, int32_t c, int32_t f) { return g.faceleftcell(f) == c ? 1 : 2; }

// First position of c in the counter-clockwise cells of p; 0 when c is not there.
inline int32_t cellslotaroundnode(const GridGeometry& g, int32_t c, int32_t p) {
    const GridNodeData& n = g.nodedata(p);
    for (int32_t l = 1; l <= n.numcells; ++l)
        if (n.ccwcells(l) == c) return l;
    return 0;
}

template <class V>
double lininterpface(const GridGeometry& g, int32_t f, double t, const V& v) {
    return (1.0 - t) * v(g.facepointa(f)) + t * v(g.facepointb(f));
}
template <class U, class V>
void lininterpface2(const GridGeometry& g, int32_t f, double t, const U& u, const V& v, double& ru, double& rv) {
    ru = lininterpface(g, f, t, u);
    rv = lininterpface(g, f, t, v);
}
template <class V>
double neglininterpface(const GridGeometry& g, int32_t f, double t, const V& v) {
    return -lininterpface(g, f, t, v);
}
template <class U, class V>
void neglininterpface2(const GridGeometry& g, int32_t f, double t, const U& u, const V& v, double& ru, double& rv) {
    ru = neglininterpface(g, f, t, u);
    rv = neglininterpface(g, f, t, v);
}

namespace detail {
// The piecewise-linear rule between the end value qe (at t = 0 for A, t = 1 for B) and
// the midpoint value e.
inline double pwlin(double t, double e, double qe) {
    if (t < 0.5) return 2.0 * (t * e + (0.5 - t) * qe);
    return 2.0 * ((1.0 - t) * e + (t - 0.5) * qe);
}
// The sum of w(k) * term(k) over k = 1..n, in that order.
template <class W, class T>
double weightedsum(int32_t n, const W& w, const T& term) {
    double s = 0.0;
    for (int32_t k = 1; k <= n; ++k) s += w(k) * term(k);
    return s;
}
template <class L>
int32_t count(const L& list) {
    return static_cast<int32_t>(list.size());
}
}  // namespace detail

template <class S, class Q>
double pwlininterpface(const GridGeometry& g, int32_t c, int32_t f, double t, const S& s, const Q& q) {
    const double e = s(cellsideofface(g, c, f), f);
    if (t == 0.5) return e;
    const int32_t p = t < 0.5 ? g.facepointa(f) : g.facepointb(f);
    const int32_t i = cellslotaroundnode(g, c, p);
    if (i == 0) return e;
    return detail::pwlin(t, e, q(i, p));
}
template <class S1, class S2, class Q1, class Q2>
void pwlininterpface2(const GridGeometry& g, int32_t c, int32_t f, double t, const S1& s1, const S2& s2, const Q1& q1,
                      const Q2& q2, double& r1, double& r2) {
    const int32_t side = cellsideofface(g, c, f);
    const double e1 = s1(side, f), e2 = s2(side, f);
    r1 = e1;
    r2 = e2;
    if (t == 0.5) return;
    const int32_t p = t < 0.5 ? g.facepointa(f) : g.facepointb(f);
    const int32_t i = cellslotaroundnode(g, c, p);
    if (i == 0) return;
    r1 = detail::pwlin(t, e1, q1(i, p));
    r2 = detail::pwlin(t, e2, q2(i, p));
}

template <class Q>
double pwlininterpnode(const GridGeometry& g, int32_t c, int32_t p, const Q& q) {
    const int32_t i = cellslotaroundnode(g, c, p);
    return i == 0 ? 0.0 : q(i, p);
}
template <class Q1, class Q2>
void pwlininterpnode2(const GridGeometry& g, int32_t c, int32_t p, const Q1& q1, const Q2& q2, double& r1, double& r2) {
    const int32_t i = cellslotaroundnode(g, c, p);
    r1 = i == 0 ? 0.0 : q1(i, p);
    r2 = i == 0 ? 0.0 : q2(i, p);
}

template <class G, class V>
double pwlininterpfacel(const GridGeometry& g, int32_t f, double t, const G& gf, const V& v) {
    if (t == 0.5) return gf(f);
    return detail::pwlin(t, gf(f), t < 0.5 ? v(g.facepointa(f)) : v(g.facepointb(f)));
}
template <class G1, class G2, class U1, class U2>
void pwlininterpfacel2(const GridGeometry& g, int32_t f, double t, const G1& g1, const G2& g2, const U1& u1,
                       const U2& u2, double& r1, double& r2) {
    r1 = pwlininterpfacel(g, f, t, g1, u1);
    r2 = pwlininterpfacel(g, f, t, g2, u2);
}

template <class G>
double avgnodefromfaces(const GridGeometry& g, int32_t p, const G& gf) {
    const GridNodeData& n = g.nodedata(p);
    double s = 0.0;
    for (int32_t k = 1; k <= n.numfaces; ++k) s += gf(n.ccwfaces(k));
    return s / n.numfaces;
}
template <class G1, class G2>
void avgnodefromfaces2(const GridGeometry& g, int32_t p, const G1& g1, const G2& g2, double& r1, double& r2) {
    r1 = avgnodefromfaces(g, p, g1);
    r2 = avgnodefromfaces(g, p, g2);
}

template <class W, class G>
double faceinterpcell(const GridGeometry& g, int32_t c, const W& w, const G& gf) {
    const GridCellData& cd = g.celldata(c);
    return detail::weightedsum(cd.numfaces, w, [&](int32_t k) { return gf(cd.ccwfaces(k)); });
}
template <class F, class W, class G>
double faceinterpfaces(const GridGeometry& /*g*/, const F& faces, const W& w, const G& gf) {
    return detail::weightedsum(detail::count(faces), w, [&](int32_t k) { return gf(faces(k)); });
}
template <class W, class S>
double faceinterpcelloriented(const GridGeometry& g, int32_t c, const W& w, const S& sv) {
    const GridCellData& cd = g.celldata(c);
    return detail::weightedsum(cd.numfaces, w,
                               [&](int32_t k) { return sv(cd.ccwfaceoriens(k) >= 1 ? 1 : 2, cd.ccwfaces(k)); });
}
template <class F, class O, class W, class S>
double faceinterpfacesoriented(const GridGeometry& /*g*/, const F& faces, const O& o, const W& w, const S& sv) {
    return detail::weightedsum(detail::count(faces), w, [&](int32_t k) { return sv(o(k) >= 1 ? 1 : 2, faces(k)); });
}
template <class F, class R, class W, class S>
double faceinterpfacesindexed(const GridGeometry& /*g*/, const F& faces, const R& rows, const W& w, const S& sv) {
    return detail::weightedsum(detail::count(faces), w, [&](int32_t k) { return sv(rows(k), faces(k)); });
}

// Mean of x(1..n).
template <class X>
double avgarray(const X& x) {
    double s = 0.0;
    const int32_t n = static_cast<int32_t>(x.size());
    for (int32_t k = 1; k <= n; ++k) s += x(k);
    return s / n;
}

// Area centroid of the polygon (x(k), y(k)) by a fan from vertex 1; the vertex mean for
// two vertices or fewer.
template <class X, class Y>
std::pair<double, double> centroid(const X& x, const Y& y) {
    const int32_t n = static_cast<int32_t>(x.size());
    if (n <= 2) {
        double sx = 0.0, sy = 0.0;
        for (int32_t k = 1; k <= n; ++k) {
            sx += x(k);
            sy += y(k);
        }
        return {sx / n, sy / n};
    }
    double sx = 0.0, sy = 0.0, s = 0.0;
    for (int32_t k = 2; k <= n - 1; ++k) {
        const double ax = x(k) - x(1), ay = y(k) - y(1), bx = x(k + 1) - x(1), by = y(k + 1) - y(1);
        const double a = ax * by - ay * bx;
        sx += a * (ax + bx) / 3.0;
        sy += a * (ay + by) / 3.0;
        s += a;
    }
    return {x(1) + sx / s, y(1) + sy / s};
}

// Signed area: positive for counter-clockwise vertices, 0 below three vertices.
template <class X, class Y>
double area(const X& x, const Y& y) {
    const int32_t n = static_cast<int32_t>(x.size());
    if (n < 3) return 0.0;
    double s = 0.0;
    for (int32_t k = 2; k <= n - 1; ++k)
        s += (x(k) - x(1)) * (y(k + 1) - y(1)) - (y(k) - y(1)) * (x(k + 1) - x(1));
    return 0.5 * s;
}

// Cyclic half differences d(k) = (x(k+1) - x(k-1)) / 2; zeros below three values.
template <class X, class D>
void edged(const X& x, D& d) {
    const int32_t n = static_cast<int32_t>(x.size());
    if (n < 3) {
        for (int32_t k = 1; k <= n; ++k) d(k) = 0.0;
        return;
    }
    d(1) = (x(2) - x(n)) / 2.0;
    for (int32_t k = 2; k <= n - 1; ++k) d(k) = (x(k + 1) - x(k - 1)) / 2.0;
    d(n) = (x(1) - x(n - 1)) / 2.0;
}

}  // namespace wep::gridgeometry
