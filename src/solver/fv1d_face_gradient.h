// Gradients of a cell field at the cross-section faces of a 1D finite-volume grid (module
// `facegradient1d`): three sparse operators, one row per cross-section face and one column
// per cell, for the channel, the left and the right overbank. `chan` owns the structure,
// `floodl` and `floodr` share it and hold their own values, so the three rows of a face have
// their entries in the same slots: two per row, columns ascending.
//
// Row of face i with first cell a (its downstream cell, facecell_ds) and second cell b (its
// upstream cell, facecell_us): +1/L at a, -1/L at b, L the sub-section's dual length (ft), so
// the gradient is (x(a) - x(b)) / L. A sub-section whose dual length is not positive gets the
// coefficients 0 (no gradient along a sub-section of zero length); a face whose three dual
// lengths are all not positive stops the build naming the face.
//
//   initfacegrad(grad, geom)                the whole build
//   deallocatefacegrad(grad)                releases the owner and the sharers
//   allocatefacegrad, initgradstruct, initgradcoeff, getgradnzbound   the steps of the build
//   computefacegrad{chan,floodl,floodr}(grad, x, i)            one face
//   computefacewetgrad{chan,floodl,floodr}(grad, x, wet, i)    one face, 0 where wet(i) <= 1e-10
//   computefacegrad(result, grad, x, i), computefacewetgrad(result, ...)  the three at one face
//   rowprods(grad, x, i)                    the three rows of face i times x in one walk
//   computefacegrad{chan,floodl,floodr}all(grad, x, out)       all faces (first out.size() faces)
//   computefacewetgrad{chan,floodl,floodr}all(grad, x, wet, out)
//   computefacegradall, computefacewetgradall                  the three in turn
#pragma once

#include <array>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_grid_geometry.h"
#include "solver/matrices.h"

namespace wep::facegradient1d {

inline constexpr double wet_threshold = 1e-10;  // hydraulic radius (ft) at or below which a sub-section is dry

struct FaceGradient1D {
    matrices::SparseMatrix_d chan;    // channel; owns the row pointers and column indices
    matrices::SparseMatrix_d floodl;  // left overbank; shares chan's structure
    matrices::SparseMatrix_d floodr;  // right overbank; shares chan's structure
};

void initfacegrad(FaceGradient1D& grad, const gridgeometry1d::GridGeometry1D& geom);
void deallocatefacegrad(FaceGradient1D& grad);
void allocatefacegrad(FaceGradient1D& grad, int32_t nrows, int32_t capacity);
int32_t getgradnzbound(const gridgeometry1d::GridGeometry1D& geom);
void initgradstruct(matrices::SparseMatrix_d& m, const gridgeometry1d::GridGeometry1D& geom);
void initgradcoeff(FaceGradient1D& grad, const gridgeometry1d::GridGeometry1D& geom);

// One row times x (x any array indexed from 1 by cell).
template <class X>
inline double rowprod(const matrices::SparseMatrix_d& m, const X& x, int32_t i) {
    double s = 0.0;
    for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) s += m.a(k) * x(m.ja(k));
    return s;
}
// The three rows of face i times x in one walk over their shared structure: each sum in the
// order rowprod forms it, so each is the bits of its own rowprod.
template <class X>
inline std::array<double, 3> rowprods(const FaceGradient1D& g, const X& x, int32_t i) {
    double sc = 0.0, sl = 0.0, sr = 0.0;
    for (int32_t k = g.chan.ia(i); k < g.chan.ia(i + 1); ++k) {
        const double v = x(g.chan.ja(k));
        sc += g.chan.a(k) * v;
        sl += g.floodl.a(k) * v;
        sr += g.floodr.a(k) * v;
    }
    return {sc, sl, sr};
}
template <class X>
double computefacegradchan(const FaceGradient1D& g, const X& x, int32_t i) { return rowprod(g.chan, x, i); }
template <class X>
double computefacegradfloodl(const FaceGradient1D& g, const X& x, int32_t i) { return rowprod(g.floodl, x, i); }
template <class X>
double computefacegradfloodr(const FaceGradient1D& g, const X& x, int32_t i) { return rowprod(g.floodr, x, i); }
template <class X, class W>
double computefacewetgradchan(const FaceGradient1D& g, const X& x, const W& wet, int32_t i) {
    return wet(i) <= wet_threshold ? 0.0 : rowprod(g.chan, x, i);
}
template <class X, class W>
double computefacewetgradfloodl(const FaceGradient1D& g, const X& x, const W& wet, int32_t i) {
    return wet(i) <= wet_threshold ? 0.0 : rowprod(g.floodl, x, i);
}
template <class X, class W>
double computefacewetgradfloodr(const FaceGradient1D& g, const X& x, const W& wet, int32_t i) {
    return wet(i) <= wet_threshold ? 0.0 : rowprod(g.floodr, x, i);
}
std::array<double, 3> computefacegrad(const FaceGradient1D& g, const Array1<double>& x, int32_t i);
std::array<double, 3> computefacewetgrad(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wetc,
                                         const Array1<double>& wetl, const Array1<double>& wetr, int32_t i);

// All faces 1 .. out.size() (parallel over faces, static schedule).
void computefacegradchanall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& out);
void computefacegradfloodlall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& out);
void computefacegradfloodrall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& out);
void computefacegradall(const FaceGradient1D& g, const Array1<double>& x, Array1<double>& outc, Array1<double>& outl,
                        Array1<double>& outr);
void computefacewetgradchanall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wet,
                               Array1<double>& out);
void computefacewetgradfloodlall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wet,
                                 Array1<double>& out);
void computefacewetgradfloodrall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wet,
                                 Array1<double>& out);
void computefacewetgradall(const FaceGradient1D& g, const Array1<double>& x, const Array1<double>& wetc,
                           const Array1<double>& wetl, const Array1<double>& wetr, Array1<double>& outc,
                           Array1<double>& outl, Array1<double>& outr);

}  // namespace wep::facegradient1d
