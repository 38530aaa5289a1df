// Building one partial grid of a 2D mesh; see q2d_partial_geometry.h.
#include "solver/q2d_partial_geometry.h"

#include <algorithm>

namespace wep::gridpartialgeometry {

namespace {

inline constexpr int32_t expanded = 8;  // a cell mark above this: its faces are touched

int32_t count_positive(const Array1<int32_t>& map) {
    int32_t n = 0;
    const long m = map.size();
#pragma omp parallel for schedule(static) reduction(+ : n)
    for (long i = 1; i <= m; ++i) n += map(i) > 0 ? 1 : 0;
    return n;
}

}  // namespace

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

// ---- the steps
// Each pass is a pair of static parallel loops in which every element is written by the
// thread that visits it: a face's or cell's new mark is counted from its neighbours'
// marks before the second loop moves those on.

namespace {
bool unexpanded(int32_t m) { return m >= 1 && m <= expanded; }
}  // namespace

// Expand: every face gains 1 for each of its cells reached and not yet expanded; those
// cells are then expanded.
void initprtdynamicfaceboolean(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh) {
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= mesh.nfaces; ++f) {
        const int32_t l = mesh.faceleftcell(f), r = mesh.facerightcell(f);
        const int32_t add = (l >= 1 && unexpanded(g.cellmap(l)) ? 1 : 0) + (r >= 1 && unexpanded(g.cellmap(r)) ? 1 : 0);
        g.facemap(f) += add;
    }
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= mesh.ncells; ++i)
        if (unexpanded(g.cellmap(i))) g.cellmap(i) += expanded;
}

// Reach: every cell gains 1 for each of its faces touched once or twice; those faces are
// then processed.
void initprtdynamiccellboolean(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh) {
    auto touched = [&](int32_t f) { return g.facemap(f) == 1 || g.facemap(f) == 2; };
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= mesh.ncells; ++i) {
        int32_t add = 0;
        for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, i)) add += touched(f) ? 1 : 0;
        g.cellmap(i) += add;
    }
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= mesh.nfaces; ++f)
        if (touched(f)) g.facemap(f) += 2;
}

// Edge: an untouched face of a cell reached and not yet expanded joins as the face of its
// right cell when that is a boundary cell (added with mark 8), else as an edge face. The
// boundary cell has that one face, so each element is written from one face only.
void initprtdynamicbdryboolean(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh,
                               const Array1<bool>& is_bdry_cell) {
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= mesh.nfaces; ++f) {
        if (g.facemap(f) > 0) continue;
        const int32_t l = mesh.faceleftcell(f), r = mesh.facerightcell(f);
        if (!(l >= 1 && unexpanded(g.cellmap(l))) && !(r >= 1 && unexpanded(g.cellmap(r)))) continue;
        if (is_bdry_cell(r)) {
            g.facemap(f) = 2;
            g.cellmap(r) = expanded;
        } else {
            g.facemap(f) = edge_face;
        }
    }
}

// Face points: every face point of a member face (marked 1 by each such face: a store of
// one value, nothing added).
void initprtdynamicnodeboolean(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh) {
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= mesh.nfaces; ++f) {
        if (g.facemap(f) <= 0) continue;
        for (int32_t p : {mesh.facepointa(f), mesh.facepointb(f)}) {
            int32_t& m = pmark(p);
#pragma omp atomic write
            m = 1;
        }
    }
}

// ---- numbering and the whole build

void initidxfromprtidx(Array1<int32_t>& list, Array1<int32_t>& map) {
    int32_t p = 0;
    for (long i = 1; i <= map.size(); ++i) {
        if (map(i) <= 0) continue;
        map(i) = ++p;
        list(p) = static_cast<int32_t>(i);
    }
}

void initprtdynamicindices(GridPartialGeometry& g, Array1<int32_t>& pmark, int32_t nc) {
    if (nc < 0) nc = count_positive(g.cellmap);
    allocateprtdynamic(g, nc, count_positive(pmark), count_positive(g.facemap));
    initidxfromprtidx(g.cells, g.cellmap);
    initidxfromprtidx(g.facepoints, pmark);
    initidxfromprtidx(g.faces, g.facemap);
}

bool initprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                    const Array1<bool>& is_bdry_cell, int32_t layers, int32_t limit) {
    int32_t n = count_positive(g.cellmap);
    if (n > limit) return false;
    g.facemap.fill(0);
    pmark.fill(0);
    for (int32_t pass = 1; pass <= layers; ++pass) {
        initprtdynamicfaceboolean(g, mesh);
        initprtdynamiccellboolean(g, mesh);
        if (pass == layers) initprtdynamicbdryboolean(g, mesh, is_bdry_cell);
        n = count_positive(g.cellmap);
        if (n > limit) return false;
    }
    initprtdynamicnodeboolean(g, pmark, mesh);
    initprtdynamicindices(g, pmark, n);
    return true;
}

}  // namespace wep::gridpartialgeometry
