// Laplacians of a face field along a 1D finite-volume grid (module `facelaplace1d`): three
// sparse operators, rows and columns the cross-section faces, for the channel, the left and
// the right overbank (`chan` owns the structure, `floodl` and `floodr` share it). Row f holds
// its diagonal and the faces that share an interior reach cell or a junction with f, columns
// ascending. Through an interior reach cell k the row adds (x(g) - x(f)) / L_s(k), g the cell's
// other face; through a junction it adds (mean of x over the branch faces - x(f)) / Lb_s; the
// row is then divided by the face's dual length D_s(f). A length that is not positive gives
// the coefficient 0. A face with no interior or junction cell on either side keeps one free
// slot (column 0) and has Laplacian 0.
//
//   initfacelaplace(lap, geom)          capacity, allocation, structure, values
//   initmatrixlaplacestruct(m, geom), initmatrixlaplacecoeff(lap, geom)   the two build passes
//   getmatrixlaplacenz(geom)            nfaces + sum over cells of e (e - 1), e faces around a cell
//   allocatefacelaplace, deallocatefacelaplace
//   computelaplacian{chan,floodl,floodr}(lap, x, i), computelaplacian(result, lap, x, i)
//   computelaplacian{chan,floodl,floodr}all(lap, out, x), computelaplacianall(lap, outc, outl, outr, x)
//   computelaplacianaweighted(lap, facestate, x, i), computelaplacianaweightedall(lap, facestate, out, x)
//     (Ac Lc + Al Ll + Ar Lr) / (Ac + Al + Ar) with the face state's flow areas; 0 at a dry face
#pragma once

#include <array>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_grid_geometry.h"
#include "solver/matrices.h"

namespace wep::facelaplace1d {

struct FaceLaplace1D {
    matrices::SparseMatrix_d chan;    // channel; owns the structure
    matrices::SparseMatrix_d floodl;  // left overbank; shares chan's structure
    matrices::SparseMatrix_d floodr;  // right overbank; shares chan's structure
};

int32_t getmatrixlaplacenz(const gridgeometry1d::GridGeometry1D& geom);
void allocatefacelaplace(FaceLaplace1D& lap, int32_t nrows, int32_t capacity);
void deallocatefacelaplace(FaceLaplace1D& lap);
void initfacelaplace(FaceLaplace1D& lap, const gridgeometry1d::GridGeometry1D& geom);
void initmatrixlaplacestruct(matrices::SparseMatrix_d& m, const gridgeometry1d::GridGeometry1D& geom);
void initmatrixlaplacecoeff(FaceLaplace1D& lap, const gridgeometry1d::GridGeometry1D& geom);

// One row times x; free slots (column 0) are passed over.
template <class X>
inline double rowprod(const matrices::SparseMatrix_d& m, const X& x, int32_t i) {
    double s = 0.0;
    for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k)
        if (m.ja(k) > 0) s += m.a(k) * x(m.ja(k));
    return s;
}
inline double computelaplacianchan(const FaceLaplace1D& l, const Array1<double>& x, int32_t i) { return rowprod(l.chan, x, i); }
inline double computelaplacianfloodl(const FaceLaplace1D& l, const Array1<double>& x, int32_t i) { return rowprod(l.floodl, x, i); }
inline double computelaplacianfloodr(const FaceLaplace1D& l, const Array1<double>& x, int32_t i) { return rowprod(l.floodr, x, i); }
std::array<double, 3> computelaplacian(const FaceLaplace1D& l, const Array1<double>& x, int32_t i);
void computelaplacianchanall(const FaceLaplace1D& l, Array1<double>& out, const Array1<double>& x);
void computelaplacianfloodlall(const FaceLaplace1D& l, Array1<double>& out, const Array1<double>& x);
void computelaplacianfloodrall(const FaceLaplace1D& l, Array1<double>& out, const Array1<double>& x);
void computelaplacianall(const FaceLaplace1D& l, Array1<double>& outc, Array1<double>& outl, Array1<double>& outr,
                         const Array1<double>& x);
double computelaplacianaweighted(const FaceLaplace1D& l, const gridbathstate1d::GridBathState1D& fs,
                                 const Array1<double>& x, int32_t i);
void computelaplacianaweightedall(const FaceLaplace1D& l, const gridbathstate1d::GridBathState1D& fs, Array1<double>& out,
                                  const Array1<double>& x);

}  // namespace wep::facelaplace1d
