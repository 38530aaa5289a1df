// The partial grid of a 2D area (the part of the mesh an outer iteration works on), and
// the loop helper every mesh operator uses to visit either the whole mesh or the
// partial grid's lists.
//
//   gridpartialgeometry::GridPartialGeometry   counts and lists of its cells, face points
//                                              and faces (full-mesh numbers), and the
//                                              cell and face maps over the whole mesh
//   gridops::Members                           the elements a loop visits: 1..n, or a list
//   gridops::members(partial, list, n)         the whole range, or the partial grid's list
//   gridops::for_each_member(r, body)          body(element) in a parallel loop whose
//                                              chunks (taken_chunk_for(n)) are dealt by
//                                              shares (TeamShares: each thread its own
//                                              share first, the others' as it comes free)
//   gridops::for_each_member_team(r, body)     the same by the threads of the calling team
//                                              (no barrier at its end)
//
// A loop over members writes only the entries of the element it visits, so results do not
// depend on the thread count. Ids are 1-based.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/loop_chunk.h"

namespace wep {

namespace gridpartialgeometry {

struct GridPartialGeometry {
    int32_t ncells = 0;           // cells of the partial grid
    int32_t nfacepoints = 0;      // face points of the partial grid
    int32_t nfaces = 0;           // faces of the partial grid
    Array1<int32_t> cells;        // mesh cell of each position 1..ncells
    Array1<int32_t> facepoints;   // mesh face point of each position 1..nfacepoints
    Array1<int32_t> faces;        // mesh face of each position 1..nfaces
    Array1<int32_t> cellmap;      // per mesh cell: its position in cells, <= 0 for a cell outside
    Array1<int32_t> facemap;      // per mesh face: its position in faces; -1 a face of a partial-grid
                                  // cell leading outside; 0 a face touching no partial-grid cell
};

}  // namespace gridpartialgeometry

namespace gridops {

using gridpartialgeometry::GridPartialGeometry;

// The elements one loop visits: element k (1..n) is list[k-1], or k without a list.
struct Members {
    const int32_t* list = nullptr;
    int32_t n = 0;
    int32_t operator()(int32_t k) const { return list != nullptr ? list[k - 1] : k; }
};

// 1..n when partial is false; otherwise the first count entries of list (the partial
// grid's cells, face points or faces). A missing partial grid visits nothing.
inline Members members(bool partial, const GridPartialGeometry* pg, const Array1<int32_t> GridPartialGeometry::*list,
                       int32_t GridPartialGeometry::*count, int32_t n) {
    if (!partial) return Members{nullptr, n};
    if (pg == nullptr || pg->*count <= 0) return Members{nullptr, 0};
    return Members{(pg->*list).data(), pg->*count};
}
inline Members cell_members(bool partial, const GridPartialGeometry* pg, int32_t ncells) {
    return members(partial, pg, &GridPartialGeometry::cells, &GridPartialGeometry::ncells, ncells);
}
inline Members facepoint_members(bool partial, const GridPartialGeometry* pg, int32_t nfacepoints) {
    return members(partial, pg, &GridPartialGeometry::facepoints, &GridPartialGeometry::nfacepoints, nfacepoints);
}
inline Members face_members(bool partial, const GridPartialGeometry* pg, int32_t nfaces) {
    return members(partial, pg, &GridPartialGeometry::faces, &GridPartialGeometry::nfaces, nfaces);
}

// body(element) for every member, as one parallel loop over the current team.
template <class F>
void for_each_member(const Members& r, F&& body) {
    TeamShares shares;
#pragma omp parallel
    shares.deal_each(1, r.n, [&](long k) { body(r(static_cast<int32_t>(k))); });
}

// The same as a worksharing loop of the calling team, without a barrier at its end.
template <class F>
void for_each_member_team(const Members& r, F&& body) {
    const int chunk = taken_chunk_for(r.n);
#pragma omp for schedule(dynamic, chunk) nowait
    for (int32_t k = 1; k <= r.n; ++k) body(r(k));
}

}  // namespace gridops

}  // namespace wep
