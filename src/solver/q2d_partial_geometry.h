// Building one partial (active) grid of a 2D mesh (module `gridpartialgeometry`): from
// seed cells marked in its cell map, the grid grows by layers of face neighbours, takes
// the faces and face points of the cells it computes, marks the faces at its edge, and
// numbers its members in ascending mesh order. The record is the one the mesh operators
// read (grid_ops_partial.h).
//
//   allocategridprtgeometry(g, nc, np, nf)   counts 0; cell and face maps and the three
//                                            lists of the mesh sizes (zeroed), kept for
//                                            every later build
//   deallocategridprtgeometry(g)             everything released, counts 0
//   allocateprtdynamic(g, nc, np, nf)        counts set; a list is sized anew only when
//                                            shorter than its count (positions above the
//                                            count hold nothing of the grid)
//   deallocateprtdynamic(g)                  lists released, counts 0
//   initprtdynamic(g, pmark, mesh, bdry, layers, limit)
//                                            the whole build; false (scratch left) as soon
//                                            as more than limit cells are marked
//   initprtdynamicindices(g, pmark[, nc])    the numbering of cells, face points and faces
//   initidxfromprtidx(list, map)             positions 1, 2, ... to the entries > 0 of map
//   initprtdynamicfaceboolean, initprtdynamiccellboolean, initprtdynamicbdryboolean,
//   initprtdynamicnodeboolean                the expand, reach, edge and face-point steps
//
// Marks while building. Cell: 0 outside; 1..8 reached and not yet expanded (the number of
// faces it was reached through in that pass; 8 for a boundary cell added at the edge);
// above 8 expanded. Face: 0 untouched; 1 or 2 touched by that many expanded cells; 3 and
// above processed (both cells reached); 2 after the edge step for the face of an added
// boundary cell; -1 edge face. Face point: 1 member.
//
// Result, with d(i) the fewest face steps from a seed to cell i and L the layers: the
// cells with d <= L, plus each boundary cell that is the right cell of a still untouched
// face of a cell with d = L; the faces of the cells with d <= L - 1 and of the added
// boundary cells; the edge faces (map -1): every other face of a cell with d = L; the
// face points of the faces. A completed grid holds positions in its maps (cell map 0 for
// a cell outside; face map 0 outside, -1 edge).
//
// The face-point marks and positions live in an array the caller keeps (pmark, one per
// face point): the grid itself keeps only its face-point list.
// Passes are static parallel loops over the mesh in which each mark is written only by the
// thread that visits its element (a face's new mark counted from its cells' marks, a cell's
// from its faces'); the numbering is serial, so the result does not depend on the thread
// count.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_partial.h"

namespace wep::gridpartialgeometry {

inline constexpr int32_t edge_face = -1;  // face map of a face whose flow is held

void allocategridprtgeometry(GridPartialGeometry& g, int32_t ncells, int32_t nfacepoints, int32_t nfaces);
void deallocategridprtgeometry(GridPartialGeometry& g);
void allocateprtdynamic(GridPartialGeometry& g, int32_t nc, int32_t np, int32_t nf);
void deallocateprtdynamic(GridPartialGeometry& g);

bool initprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                    const Array1<bool>& is_bdry_cell, int32_t layers, int32_t limit);
// nc < 0: count the cell map's entries > 0.
void initprtdynamicindices(GridPartialGeometry& g, Array1<int32_t>& pmark, int32_t nc = -1);
void initidxfromprtidx(Array1<int32_t>& list, Array1<int32_t>& map);

void initprtdynamicfaceboolean(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh);
void initprtdynamiccellboolean(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh);
void initprtdynamicbdryboolean(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh,
                               const Array1<bool>& is_bdry_cell);
void initprtdynamicnodeboolean(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh);

}  // namespace wep::gridpartialgeometry
