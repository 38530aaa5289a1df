// Green-Gauss gradients of a face field at the cells and face points of a 2D mesh (module
// `gridgradient`), and the sparsity pattern of their matrix form.
//
//   computecellgradall / computecellgradone   per cell: sum over its faces of the face's
//                                 value on the cell's side times (dy, -dx) of the edge, times
//                                 the inverse cell area; 0 for a cell of one or two faces
//   computenodegradall / computenodegradone   per face point: sum over its faces of the
//                                 first-side value times (ddy, -ddx) of the dual edge that
//                                 crosses the face, times the inverse dual area; at a perimeter
//                                 point the open dual chain is closed by the straight segment
//                                 back to its start, carrying the mean of the first and last
//                                 face values
//   GridGradient                  x and y matrices (rows cells or face points, columns faces;
//                                 the y matrix shares the x matrix's structure), mesh reference
//   getcellgradnz, getnodegradnz, allocategridgrad, deallocategridgrad, initcellgrad,
//   initnodegrad, initcellgradstruct (= initcellmatrixgradstruct), initnodegradstruct
//   (= initnodematrixgradstruct), and the coefficient steps, which set no value: nothing in
//   the system reads the matrices' values
//
// The face field has shape (2, faces): row 1 the value belonging to the face's first cell,
// row 2 to its second. Loops visit every cell (face point), or with the partial switch the
// partial grid's list; other outputs keep what they held.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_partial.h"
#include "solver/matrices.h"

namespace wep::gridgradient {

using gridgeometry::GridGeometry;
using gridpartialgeometry::GridPartialGeometry;

void computecellgradall(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        bool partial, const GridPartialGeometry* pg);
void computecellgradone(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        int32_t c);
void computenodegradall(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        bool partial, const GridPartialGeometry* pg);
void computenodegradone(const GridGeometry& g, const Array2<double>& field, Array1<double>& gx, Array1<double>& gy,
                        int32_t p);

struct GridGradient {
    matrices::SparseMatrix_d gradx;   // x derivative; owns the structure
    matrices::SparseMatrix_d grady;   // y derivative; shares gradx's structure
    const GridGeometry* grid = nullptr;
};

int32_t getcellgradnz(const GridGeometry& g);
int32_t getnodegradnz(const GridGeometry& g);
void allocategridgrad(GridGradient& gg, int32_t nrows, int32_t nz);
void deallocategridgrad(GridGradient& gg);
void initcellgrad(GridGradient& gg, const GridGeometry& g);
void initnodegrad(GridGradient& gg, const GridGeometry& g);
void initcellgradstruct(matrices::SparseMatrix_d& m, const GridGeometry& g);
void initnodegradstruct(matrices::SparseMatrix_d& m, const GridGeometry& g);
inline void initcellmatrixgradstruct(matrices::SparseMatrix_d& m, const GridGeometry& g) { initcellgradstruct(m, g); }
inline void initnodematrixgradstruct(matrices::SparseMatrix_d& m, const GridGeometry& g) { initnodegradstruct(m, g); }
inline void initcellgradcoeff() {}
inline void initcellmatrixgradcoeff() {}
inline void initnodegradcoeff() {}
inline void initnodematrixgradcoeff() {}

}  // namespace wep::gridgradient
