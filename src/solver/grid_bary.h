// Locating a point inside a cell of a 2D mesh by weights.
//
//   barycoords(g, c, px, py)            Wachspress weights of the cell's face points (new array)
//   computebarycoords(g, c, px, py, w)  the same into w(1..n)
//   facecoords(g, c, px, py)            face weights: face length over distance, normalised;
//                                       all weight on faces the point lies on (new array)
//   computefacecoords(g, c, px, py, w)  the same into w(1..n)
//   combinedcoords(lambda, nu, phi, n)  vertex weights split into vertex and face weights
//                                       with the same total
//   baryinterpcell(g, c, w, v)          sum of w(k) v(ccwnodes(k))
//   baryinterpnodes(g, N, w, v)         sum of w(k) v(N(k))
//   baryinterpnodesindexed(g, N, r, w, s)  sum of w(k) s(r(k), N(k))
//
// The point is given by its offset (px, py) from the cell's first face point (ft). Raw
// Wachspress weights are products of scaled triangle areas, with no division by them, so
// points on a face or at a face point give finite weights; weights whose sum is not
// positive (one- and two-face cells) are returned unnormalised.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_interp.h"

namespace wep::gridgeometry {

Array1<double> barycoords(const GridGeometry& g, int32_t c, double px, double py);
void computebarycoords(const GridGeometry& g, int32_t c, double px, double py, double* w);
Array1<double> facecoords(const GridGeometry& g, int32_t c, double px, double py);
void computefacecoords(const GridGeometry& g, int32_t c, double px, double py, double* w);
// lambda, nu, phi: at least n entries each (0-based storage of weights 1..n).
void combinedcoords(const double* lambda, double* nu, double* phi, int32_t n);

template <class W, class V>
double baryinterpcell(const GridGeometry& g, int32_t c, const W& w, const V& v) {
    const GridCellData& cd = g.celldata(c);
    return detail::weightedsum(cd.numnodes, w, [&](int32_t k) { return v(cd.ccwnodes(k)); });
}
template <class N, class W, class V>
double baryinterpnodes(const GridGeometry& /*g*/, const N& nodes, const W& w, const V& v) {
    return detail::weightedsum(detail::count(nodes), w, [&](int32_t k) { return v(nodes(k)); });
}
template <class N, class R, class W, class S>
double baryinterpnodesindexed(const GridGeometry& /*g*/, const N& nodes, const R& rows, const W& w, const S& s) {
    return detail::weightedsum(detail::count(nodes), w, [&](int32_t k) { return s(rows(k), nodes(k)); });
}

}  // namespace wep::gridgeometry
