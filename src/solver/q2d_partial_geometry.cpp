// Building one partial grid of a 2D mesh; see q2d_partial_geometry.h.
#include "solver/q2d_partial_geometry.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

namespace wep::gridpartialgeometry {

// A partial grid never holds more members than the mesh: its lists are sized once, to
// the mesh, so that no adoption allocates.
void allocategridprtgeometry(GridPartialGeometry& g, int32_t ncells, int32_t nfacepoints, int32_t nfaces) {
    deallocategridprtgeometry(g);
    g.cellmap.allocate(std::max(ncells, 0));
    g.facemap.allocate(std::max(nfaces, 0));
    g.cells.allocate(std::max(ncells, 0));
    g.facepoints.allocate(std::max(nfacepoints, 0));
    g.faces.allocate(std::max(nfaces, 0));
}

void deallocategridprtgeometry(GridPartialGeometry& g) {
    deallocateprtdynamic(g);
    g.cellmap.deallocate();
    g.facemap.deallocate();
}

void allocateprtdynamic(GridPartialGeometry& g, int32_t nc, int32_t np, int32_t nf) {
    g.ncells = std::max(nc, 0);
    g.nfacepoints = std::max(np, 0);
    g.nfaces = std::max(nf, 0);
    // The lists keep their storage when it holds the counts (always, once sized to the mesh).
    if (g.cells.size() < g.ncells) g.cells.allocate(g.ncells);
    if (g.facepoints.size() < g.nfacepoints) g.facepoints.allocate(g.nfacepoints);
    if (g.faces.size() < g.nfaces) g.faces.allocate(g.nfaces);
}

void deallocateprtdynamic(GridPartialGeometry& g) {
    g.cells.deallocate();
    g.facepoints.deallocate();
    g.faces.deallocate();
    g.ncells = g.nfacepoints = g.nfaces = 0;
}

// ---- the build

namespace {

// Marks while building. Cell: 0 outside; reached (the layer's cells, to be expanded next);
// expanded. Face: 0 untouched; touched (by an expanded cell, its far cell to be reached);
// -1 edge face. The numbering replaces the member marks by positions.
inline constexpr int32_t reached = 1, expanded = 2, touched = 1;

// list(1..n) in ascending order, n members of 1..m: a grid larger than 1/32 of the mesh
// is listed from the members' marks (member(i) true for exactly the listed i) by one pass
// over the mesh, its parts in parallel (each thread lists its own range of indices after
// the counts of the ranges before it: the same list for any thread count); a smaller one
// (or a count that disagrees with the marks) by sorting the list.
template <class Member>
void ascending(Array1<int32_t>& list, int32_t n, int32_t m, Member member) {
    constexpr int max_parts = 256;
    if (n <= 1) return;
    if (static_cast<int64_t>(n) * 32 > m) {
        int32_t counts[max_parts + 1] = {};
        int32_t total = 0;
        const int parts = std::min(omp_get_max_threads(), max_parts);
#pragma omp parallel num_threads(parts)
        {
            const int nt = omp_get_num_threads(), t = omp_get_thread_num();
            const auto lo = static_cast<int32_t>(1 + static_cast<int64_t>(m) * t / nt);
            const auto hi = static_cast<int32_t>(static_cast<int64_t>(m) * (t + 1) / nt);
            int32_t c = 0;
            for (int32_t i = lo; i <= hi; ++i)
                if (member(i)) ++c;
            counts[t + 1] = c;
#pragma omp barrier
#pragma omp single
            {
                for (int k = 0; k < nt; ++k) counts[k + 1] += counts[k];
                total = counts[nt];
            }
            if (total == n) {
                int32_t pos = counts[t];
                for (int32_t i = lo; i <= hi; ++i)
                    if (member(i)) list(++pos) = i;
            }
        }
        if (total == n) return;
    }
    std::sort(list.data(), list.data() + n);
}

}  // namespace

namespace {
// The marks of the record's listed cells set to v and those of their faces cleared, in
// parallel: a cell is listed once; a face shared by two listed cells is cleared by both,
// each store of the same 0 an atomic one.
void clear_marks(GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh, int32_t v) {
    const int32_t n = g.ncells;
#pragma omp parallel for schedule(static, gridops::element_chunk)
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t c = g.cells(k);
        g.cellmap(c) = v;
        if (mesh != nullptr)
            for (int32_t f : gridgeometry::getccwfacesaroundcell(*mesh, c))
                std::atomic_ref<int32_t>(g.facemap(f)).store(0, std::memory_order_relaxed);
    }
}
}  // namespace

void beginprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh) {
    clear_marks(g, mesh, 0);
    g.ncells = g.nfaces = g.nfacepoints = 0;
}

void reseedprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh) {
    clear_marks(g, &mesh, reached);
    g.nfaces = g.nfacepoints = 0;
}

bool initprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                    const Array1<bool>& is_bdry_cell, int32_t layers, int32_t limit) {
    // cells(1..n): every cell reached, layer after layer (the seeds first); faces(1..nf):
    // every face touched, then the faces of boundary cells added at the edge
    int32_t n = g.ncells, nf = 0;
    g.nfaces = g.nfacepoints = 0;
    if (n > limit) return false;
    int32_t first = 1;  // the layer to expand: cells(first..n)
    for (int32_t pass = 1; pass <= layers; ++pass) {
        const int32_t last = n, touched_from = nf + 1;
        // expand: the untouched faces of the layer's cells are touched
        for (int32_t k = first; k <= last; ++k) {
            const int32_t c = g.cells(k);
            g.cellmap(c) = expanded;
            for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, c))
                if (g.facemap(f) == 0) {
                    g.facemap(f) = touched;
                    g.faces(++nf) = f;
                }
        }
        // reach: the cells across the touched faces not reached before form the next layer
        for (int32_t k = touched_from; k <= nf; ++k) {
            const int32_t f = g.faces(k);
            for (int32_t c : {mesh.faceleftcell(f), mesh.facerightcell(f)})
                if (c >= 1 && g.cellmap(c) == 0) {
                    g.cellmap(c) = reached;
                    g.cells(++n) = c;
                }
        }
        first = last + 1;
        if (pass == layers) {
            // edge: an untouched face of the outermost layer joins with its right cell when
            // that is a boundary cell (which has that one face), else it is an edge face
            const int32_t outer_last = n;
            for (int32_t k = first; k <= outer_last; ++k) {
                for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, g.cells(k))) {
                    if (g.facemap(f) > 0) continue;
                    const int32_t r = mesh.facerightcell(f);
                    if (is_bdry_cell(r)) {
                        g.facemap(f) = touched;
                        g.faces(++nf) = f;
                        if (g.cellmap(r) == 0) {
                            g.cellmap(r) = reached;
                            g.cells(++n) = r;
                        }
                    } else {
                        g.facemap(f) = edge_face;
                    }
                }
            }
        }
        g.ncells = n;  // every marked cell listed, also when the build stops here
        if (n > limit) return false;
    }
    // the face points of the member faces, then every list in ascending mesh order with
    // its positions in the maps
    int32_t np = 0;
    for (int32_t k = 1; k <= nf; ++k) {
        const int32_t f = g.faces(k);
        for (int32_t q : {mesh.facepointa(f), mesh.facepointb(f)})
            if (pmark(q) == 0) {
                pmark(q) = 1;
                g.facepoints(++np) = q;
            }
    }
    allocateprtdynamic(g, n, np, nf);
    ascending(g.cells, n, static_cast<int32_t>(g.cellmap.size()), [&](int32_t c) { return g.cellmap(c) > 0; });
    ascending(g.faces, nf, static_cast<int32_t>(g.facemap.size()), [&](int32_t f) { return g.facemap(f) > 0; });
    ascending(g.facepoints, np, static_cast<int32_t>(pmark.size()), [&](int32_t q) { return pmark(q) == 1; });
    for (int32_t k = 1; k <= n; ++k) g.cellmap(g.cells(k)) = k;
    for (int32_t k = 1; k <= nf; ++k) g.facemap(g.faces(k)) = k;
    for (int32_t k = 1; k <= np; ++k) pmark(g.facepoints(k)) = 0;
    return true;
}

}  // namespace wep::gridpartialgeometry
