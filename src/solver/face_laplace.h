// Laplacian of a face field at every face of a 2D mesh (module `facelaplace`), for the
// turbulent mixing of the shallow-water equations.
//
// Each face f has a diamond with corners A' and B' (the mean of the centres of the cells
// around its first and second face point) and L' and R' (the vertex averages of its first
// and second cell). The Laplacian is the contour integral of the gradient's outward
// normal component around A' -> R' -> B' -> L' (trapezoidal rule on each side, with the
// cell gradients at L', R' and the face-point gradients at A', B'), divided by the signed
// diamond area.
//
//   FaceLaplace                     per face the corner differences and the inverse
//                                   diamond area; references to the mesh and a face-point
//                                   fit; views of the faces' points and cells; the gradient
//                                   working arrays (zero until an evaluation covers them)
//   allocatefacelaplace, initfacelaplace, initfacelaplacefv, initonefacelaplacefv,
//   deallocatefacelaplace
//   computelaplacianall(fl, field, lap, partial, pg)        cell and face-point gradients,
//                                   then every face (or the partial grid's faces)
//   computelaplacianone(fl, cgx, cgy, pgx, pgy, f)          one face from given gradients
//   computelaplaciandoubleall(fl, u, v, lu, lv, pu, pv, partial, pg)   both fields, then
//                                   their Laplacians averaged to the face points
//                                   (faceinterp::computeinterpsimplenodes)
// Fields have shape (2, faces) (row 1 the first cell's value, row 2 the second's). On a
// partial grid a face reads the working-array entries of its cells and face points as the
// last evaluation that covered them left them.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_fit.h"
#include "solver/grid_ops_partial.h"
#include "solver/grid_view.h"

namespace wep::facelaplace {

using gridgeometry::GridGeometry;
using gridpartialgeometry::GridPartialGeometry;

struct FaceLaplace {
    Array1<double> dxab, dyab;   // B' - A' per face
    Array1<double> dxlr, dylr;   // R' - L' per face
    Array1<double> invarea;      // 1 / signed area of A', R', B', L'
    const GridGeometry* grid = nullptr;
    const fitinterp::FitInterp* nodefit = nullptr;  // kept for the owner; not read here
    GridView<const int32_t> facea, faceb, facel, facer;  // the mesh's per-face arrays
    Array1<double> cellgx, cellgy;  // working arrays: cell gradients
    Array1<double> nodegx, nodegy;  // working arrays: face-point gradients
};

void allocatefacelaplace(FaceLaplace& fl, int32_t nfaces, int32_t ncells, int32_t nfacepoints);
void initfacelaplace(FaceLaplace& fl, const GridGeometry& g, const fitinterp::FitInterp& nodefit);
void initfacelaplacefv(FaceLaplace& fl, const GridGeometry& g);
void initonefacelaplacefv(FaceLaplace& fl, const GridGeometry& g, int32_t f);
void deallocatefacelaplace(FaceLaplace& fl);

void computelaplacianall(FaceLaplace& fl, const Array2<double>& field, Array1<double>& lap, bool partial,
                         const GridPartialGeometry* pg);
double computelaplacianone(const FaceLaplace& fl, const Array1<double>& cgx, const Array1<double>& cgy,
                           const Array1<double>& pgx, const Array1<double>& pgy, int32_t f);
void computelaplaciandoubleall(FaceLaplace& fl, const Array2<double>& u, const Array2<double>& v, Array1<double>& lu,
                               Array1<double>& lv, Array1<double>& pu, Array1<double>& pv, bool partial,
                               const GridPartialGeometry* pg);

}  // namespace wep::facelaplace
