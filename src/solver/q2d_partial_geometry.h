// Building one partial (active) grid of a 2D mesh (module `gridpartialgeometry`): from
// seed cells, the grid grows by layers of face neighbours, takes the faces and face points
// of the cells it computes, marks the faces at its edge, and numbers its members in
// ascending mesh order. The record is the one the mesh operators read (grid_ops_partial.h).
//
//   allocategridprtgeometry(g, nc, np, nf)   counts 0; cell and face maps and the three
//                                            lists of the mesh sizes (zeroed), kept for
//                                            every later build
//   deallocategridprtgeometry(g)             everything released, counts 0
//   allocateprtdynamic(g, nc, np, nf)        counts set; a list is sized anew only when
//                                            shorter than its count (positions above the
//                                            count hold nothing of the grid)
//   deallocateprtdynamic(g)                  lists released, counts 0
//   beginprtdynamic(g, mesh)                 the marks of the record's last build cleared
//                                            (its listed cells and their faces), no seed
//   addprtseed(g, c)                         cell c a seed of the next build (once)
//   reseedprtdynamic(g, mesh)                the record's cells the seeds of the next build
//   initprtdynamic(g, pmark, mesh, bdry, layers, limit)
//                                            the whole build from the seeds; false as soon
//                                            as more than limit cells are reached
//
// The build visits only the grid's neighbourhood: the cells of each layer are listed as
// they are reached (in the cell list), the faces as they are touched (in the face list), so
// that every pass runs over the last layer's cells and faces and never over the mesh; the
// lists are sorted into ascending mesh order at the end. Result, with d(i) the fewest face
// steps from a seed to cell i and L the layers: the cells with d <= L, plus each boundary
// cell that is the right cell of a still untouched face of a cell with d = L; the faces of
// the cells with d <= L - 1 and of the added boundary cells; the edge faces (map -1):
// every other face of a cell with d = L; the face points of the faces. A completed grid
// holds positions in its maps (cell map 0 for a cell outside; face map 0 outside, -1 edge).
// Every map entry a build sets belongs to a listed cell or to one of its faces, also after
// a refused build (whose cell list then holds the cells it reached, in the order reached,
// and whose face and face-point counts are 0: not a grid); that is how the next build of
// the record clears them without a pass over the mesh. The record's maps must not be set
// otherwise.
//
// The face-point marks live in an array the caller keeps (pmark, one per face point), shared
// by the records it builds: all 0 between builds; the grid itself keeps its face-point list.
// The passes are serial over the lists, so the result does not depend on the thread count.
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

void beginprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh);
inline void addprtseed(GridPartialGeometry& g, int32_t c) {
    if (g.cellmap(c) != 0) return;
    g.cellmap(c) = 1;
    g.cells(++g.ncells) = c;
}
void reseedprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh);
bool initprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                    const Array1<bool>& is_bdry_cell, int32_t layers, int32_t limit);

}  // namespace wep::gridpartialgeometry
