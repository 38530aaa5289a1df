// Velocity vectors at cells and face points fitted to the face normal velocities around
// them by weighted least squares (module `fitinterp`).
//
//   FitInterp                          per cell or face point the 2x2 normal matrix of its
//                                      fit divided by its determinant (Axx, Axy, Ayy)
//   allocatefitinterp(fi, n), deallocatefitinterp(fi)
//   initfitinterpcells / initfitinterponecell     cells: faces of the cell, weight = length;
//                                      a one-face (virtual) cell holds 1/L, 0, 1/L
//   initfitinterpnodes / initfitinterponenode     face points: faces meeting there, weight
//                                      = 1/length
//   computefitinterpcells / computefitinterponecell, computefitinterpnodes /
//   computefitinterponenode            (u, v) minimising sum w_k (u nx_k + v ny_k - vn_k)^2
//
// When the normals around an element are (nearly) all parallel, D <= 1e-12 (Sxx + Syy)^2,
// the entries are the pseudo-inverse form Syy/W^2, -Sxy/W^2, Sxx/W^2 (W the weight sum):
// the fit is then the weighted mean normal velocity along the common normal, with no
// tangential part, the same limit as the one-face rule. The loops visit every element,
// or with the partial switch on the partial grid's cells (face points); other entries
// keep what they held.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_partial.h"

namespace wep::fitinterp {

using gridgeometry::GridGeometry;
using gridpartialgeometry::GridPartialGeometry;

struct FitInterp {
    Array1<double> axx;  // Sxx / D
    Array1<double> axy;  // Sxy / D
    Array1<double> ayy;  // Syy / D
};

void allocatefitinterp(FitInterp& fi, int32_t n);
void deallocatefitinterp(FitInterp& fi);
void initfitinterpcells(FitInterp& fi, const GridGeometry& g);
void initfitinterponecell(FitInterp& fi, const GridGeometry& g, int32_t c);
void initfitinterpnodes(FitInterp& fi, const GridGeometry& g);
void initfitinterponenode(FitInterp& fi, const GridGeometry& g, int32_t p);

void computefitinterpcells(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                           Array1<double>& v, bool partial, const GridPartialGeometry* pg);
void computefitinterponecell(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                             Array1<double>& v, int32_t c);
void computefitinterpnodes(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                           Array1<double>& v, bool partial, const GridPartialGeometry* pg);
void computefitinterponenode(const FitInterp& fi, const GridGeometry& g, const Array1<double>& vn, Array1<double>& u,
                             Array1<double>& v, int32_t p);

}  // namespace wep::fitinterp
