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
//   addprtseeds(g, n, element, seed)         after beginprtdynamic: element(k), k = 1..n
//                                            (distinct cells), a seed when seed(cell)
//                                            holds; the list addprtseed gives in that
//                                            order, the tests run in parallel ranges
//   reseedprtdynamic(g, mesh)                the record's cells the seeds of the next build
//   initprtdynamic(g, pmark, mesh, bdry, layers, limit)
//                                            the whole build from the seeds; false as soon
//                                            as more than limit cells are reached
//   seededprtdynamic(g, pmark, mesh, bdry, n, element, seed, layers, limit)
//                                            beginprtdynamic, addprtseeds and
//                                            initprtdynamic in one team of threads
//   beginprtdynamic_team, reseedprtdynamic_team, addprtseeds_team, initprtdynamic_team
//                                            the same by every thread of a caller's team,
//                                            sharing its record (BuildTeam), each ended by
//                                            the team's barrier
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
// A build runs in one team of threads, started once for it (the calling thread alone on one
// thread, or for a build from a few seeds); its growth passes over a thousand or more
// elements run in parallel ranges of the team, each ended by the team's own barrier (a short
// spin before a thread sleeps), the shorter ones on its first thread, one run of them between
// two parallel passes ended by one such barrier: each mark a
// pass sets is claimed by one atomic exchange, so every member is listed once, by whichever
// thread claimed it; the positions in the lists then depend on the thread count, the member
// sets do not, and the lists are put into ascending mesh order at the end (a refused build's
// cell list, used only to clear its marks, keeps the order reached). The clearing and the
// seed tests run in parallel, each entry written by one thread or only ever set to 0, and the
// seeds are listed in the order given: the result does not depend on the thread count.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "core/array.h"
#include "solver/grid_geometry.h"
#include "solver/grid_ops_partial.h"
#include "solver/loop_chunk.h"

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
// The shared record of the threads of a team that runs a build (or its clearing and seeds)
// in one parallel region: the team's barrier and the published counts of its passes,
// declared before the region. The lengths of the two lists a growth pass grows are
// published in two slots used in turn (a thread reads one pass's lengths after the barrier
// that ends it, and the slot is written again two passes later, after a barrier that
// thread has to reach first); so is the state a run of short passes on the first thread
// ends in.
inline constexpr int max_parts = 256;
struct BuildTeam {
    gridops::TeamShares sync;
    int32_t ca[max_parts + 1] = {}, cb[max_parts + 1] = {};
    int32_t counts[3][max_parts + 1] = {};
    int32_t lengths[2][2] = {};
    int32_t state[2][8] = {};
};

// addprtseeds by every thread of the calling team (bt its record) onto the base seeds
// listed before (g.ncells, read by every thread before the team's first barrier here),
// ended by the team's barrier: each thread marks the seeds of its range of k, then lists
// them after the counts of the ranges before it (the elements are distinct and unmarked:
// no two threads write one entry)
template <class Element, class Seed>
void addprtseeds_team(BuildTeam& bt, GridPartialGeometry& g, int32_t base, int32_t n, const Element& element,
                      const Seed& seed) {
    int32_t* const counts = bt.counts[0];
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    const auto lo = static_cast<int32_t>(1 + static_cast<int64_t>(n) * t / nt);
    const auto hi = static_cast<int32_t>(static_cast<int64_t>(n) * (t + 1) / nt);
    int32_t c = 0;
    for (int32_t k = lo; k <= hi; ++k) {
        const int32_t i = element(k);
        if (g.cellmap(i) == 0 && seed(i)) {
            g.cellmap(i) = 1;
            ++c;
        }
    }
    counts[t + 1] = c;
    // every thread adds up the counts of the ranges before its own itself
    bt.sync.barrier();
    int32_t pos = base;
    for (int k = 1; k <= t; ++k) pos += counts[k];
    for (int32_t k = lo; k <= hi; ++k) {
        const int32_t i = element(k);
        if (g.cellmap(i) != 0) g.cells(++pos) = i;
    }
    if (t == nt - 1) g.ncells = pos;
    bt.sync.barrier();
}

template <class Element, class Seed>
void addprtseeds(GridPartialGeometry& g, int32_t n, const Element& element, const Seed& seed) {
    BuildTeam bt;
    const int32_t base = g.ncells;
#pragma omp parallel num_threads(std::min(omp_get_max_threads(), max_parts))
    addprtseeds_team(bt, g, base, n, element, seed);
}

// beginprtdynamic by every thread of the calling team, ended by its barrier, but for the
// counts (addprtseeds_team from base 0 sets the cells' count, initprtdynamic_team the others)
void beginprtdynamic_team(BuildTeam& bt, GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh);
// reseedprtdynamic by every thread of the calling team, ended by its barrier
void reseedprtdynamic_team(BuildTeam& bt, GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh);
// initprtdynamic by every thread of the calling team, every one of which returns the result,
// ended by its barrier (also for a build from a few seeds: the team is there already)
bool initprtdynamic_team(BuildTeam& bt, GridPartialGeometry& g, Array1<int32_t>& pmark,
                         const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell, int32_t layers,
                         int32_t limit);

void reseedprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh);
bool initprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                    const Array1<bool>& is_bdry_cell, int32_t layers, int32_t limit);

// beginprtdynamic, addprtseeds(g, n, element, seed) and initprtdynamic(g, pmark, mesh,
// bdry, layers, limit) in one team of threads, started once for the three
template <class Element, class Seed>
bool seededprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                      const Array1<bool>& is_bdry_cell, int32_t n, const Element& element, const Seed& seed,
                      int32_t layers, int32_t limit) {
    BuildTeam bt;
    bool built = false;
#pragma omp parallel num_threads(std::min(omp_get_max_threads(), max_parts))
    {
        beginprtdynamic_team(bt, g, &mesh);
        addprtseeds_team(bt, g, 0, n, element, seed);
        const bool b = initprtdynamic_team(bt, g, pmark, mesh, is_bdry_cell, layers, limit);
        if (omp_get_thread_num() == 0) built = b;
    }
    return built;
}

}  // namespace wep::gridpartialgeometry
