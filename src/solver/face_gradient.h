// Gradients of a cell field at the faces of a 2D mesh (module `facegradient`): sparse
// operators with one row per face and one column per cell, built once per area, and
// their evaluation.
//
// Building (face_gradient.cpp):
//   FaceGradient                  normal operator, optional tangential operator, and
//                                 references to the area's FaceInterp and mesh
//   initfacegrad(fg, grid, bdry, geom, tangential, fi, area)   the whole build below
//   deallocatefacegrad(fg, tangential, release)   matrices released when release is true;
//                                 references cleared always
//   allocatefacegrad, getgradnzbound, initgradstruct, initmatrixgradstruct,
//   initgradcoeff, initmatrixgradncoeff, initmatrixgradtcoeff, initgradpack,
//   initmatrixgradpack            the steps of the build
// Normal row of face f (first cell L, second cell R): (phi_R - phi_L) / |c_R - c_L|, or
// (phi_R - phi_L) / delta at a perimeter face, delta the virtual cell's normal distance.
// Tangential row: the Green-Gauss gradient over the two dual cells of the face's face
// points, along d = c_R - c_L turned a quarter turn, scaled by (n . d) / |d|^2; empty at
// a perimeter face. After the pack a row holds only its non-zero coefficients, columns
// ascending.
//
// A face whose normal row has no finite coefficient (two coinciding cell centres, or a
// virtual boundary cell at normal distance 0) gives no usable gradient: the build stops
// the run naming the area and the face (0-based).
//
// Evaluation (face_gradient_eval.cpp): single faces (computefacegradn, ...gradt,
// ...gradtaux, ...grad and their wet forms, 0 where the wet value is <= 1e-10) and whole
// mesh or partial grid (...all). The auxiliary tangential gradient of face f is the mean
// of the two sides' tangential fits of a face field (faceinterp::computeinterptanoneface).
// The normal-plus-auxiliary forms write every normal gradient before the first auxiliary
// one reads them.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/array.h"
#include "solver/face_interp.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_ops_partial.h"
#include "solver/matrices.h"

namespace wep::facegradient {

using bdrygeometry::BdryGeometry;
using faceinterp::FaceInterp;
using geometry2d::Geometry2D;
using gridgeometry::GridGeometry;
using gridpartialgeometry::GridPartialGeometry;
using matrices::SparseMatrix_d;

inline constexpr double wet_threshold = 1.0e-10;  // a face whose wet value is <= this is dry

struct FaceGradient {
    SparseMatrix_d gradn;                 // normal gradient: faces x cells
    SparseMatrix_d gradt;                 // tangential gradient: built on request only
    const FaceInterp* interp = nullptr;   // the area's face reconstruction (not owned)
    const GridGeometry* grid = nullptr;   // the area's mesh (not owned)
};

// ---- building
void initfacegrad(FaceGradient& fg, const GridGeometry& grid, const BdryGeometry& bdry, const Geometry2D& geom,
                  bool tangential, const FaceInterp& fi, std::string_view area = "");
void deallocatefacegrad(FaceGradient& fg, bool tangential, bool release = true);
void allocatefacegrad(FaceGradient& fg, int32_t nrows, int32_t capacity, bool tangential);
int32_t getgradnzbound(const GridGeometry& grid, const BdryGeometry& bdry);
void initgradstruct(FaceGradient& fg, const GridGeometry& grid, bool tangential);
void initmatrixgradstruct(SparseMatrix_d& m, const GridGeometry& grid);
void initgradcoeff(FaceGradient& fg, const GridGeometry& grid, const BdryGeometry& bdry, const Geometry2D& geom,
                   bool tangential, std::string_view area = "");
void initmatrixgradncoeff(SparseMatrix_d& m, const GridGeometry& grid, const BdryGeometry& bdry,
                          const Geometry2D& geom, std::string_view area = "");
void initmatrixgradtcoeff(SparseMatrix_d& m, const GridGeometry& grid, const BdryGeometry& bdry);
void initgradpack(FaceGradient& fg, bool tangential);
void initmatrixgradpack(SparseMatrix_d& m, double threshold);

// ---- single faces
double computefacegradn(const FaceGradient& fg, const Array1<double>& phi, int32_t f);
double computefacegradt(const FaceGradient& fg, const Array1<double>& phi, int32_t f);
double computefacegradtaux(const FaceGradient& fg, const Array1<double>& ff, int32_t f);
std::pair<double, double> computefacegrad(const FaceGradient& fg, const Array1<double>& phi, int32_t f);
double computefacewetgradn(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet, int32_t f);
double computefacewetgradt(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet, int32_t f);
double computefacewetgradtaux(const FaceGradient& fg, const Array1<double>& ff, const Array1<double>& wet,
                              int32_t f);
std::pair<double, double> computefacewetgrad(const FaceGradient& fg, const Array1<double>& phi,
                                             const Array1<double>& wet, int32_t f);

// ---- all faces, or the faces of the partial grid
void computefacegradnall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& out, bool partial,
                         const GridPartialGeometry* pg);
// computefacegradnall by the threads of the calling team (no barrier at its end)
void computefacegradnall_team(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& out, bool partial,
                              const GridPartialGeometry* pg);
void computefacegradtall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& out, bool partial,
                         const GridPartialGeometry* pg);
void computefacegradtauxall(const FaceGradient& fg, const Array1<double>& ff, Array1<double>& out, bool partial,
                            const GridPartialGeometry* pg);
void computefacegradall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& outn,
                        Array1<double>& outt, bool partial, const GridPartialGeometry* pg);
void computefacegradauxall(const FaceGradient& fg, const Array1<double>& phi, Array1<double>& outn,
                           Array1<double>& outt, bool partial, const GridPartialGeometry* pg);
void computefacewetgradnall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                            Array1<double>& out, bool partial, const GridPartialGeometry* pg);
// computefacewetgradnall by the threads of the calling team (no barrier at its end)
void computefacewetgradnall_team(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                                 Array1<double>& out, bool partial, const GridPartialGeometry* pg);
void computefacewetgradtall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                            Array1<double>& out, bool partial, const GridPartialGeometry* pg);
void computefacewetgradtauxall(const FaceGradient& fg, const Array1<double>& ff, const Array1<double>& wet,
                               Array1<double>& out, bool partial, const GridPartialGeometry* pg);
void computefacewetgradall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                           Array1<double>& outn, Array1<double>& outt, bool partial, const GridPartialGeometry* pg);
void computefacewetgradauxall(const FaceGradient& fg, const Array1<double>& phi, const Array1<double>& wet,
                              Array1<double>& outn, Array1<double>& outt, bool partial, const GridPartialGeometry* pg);

}  // namespace wep::facegradient
