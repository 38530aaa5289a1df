// Bathymetry of a 1D finite-volume grid. See fv1d_bathymetry.h.
#include "solver/fv1d_bathymetry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace wep::gridbathymetry1d {

void allocatebathcells(GridBathymetry1D& b, int32_t ncells) {
    deallocatebathcells(b);
    allocate_all(std::max(ncells, 0), b.cellminelev, b.bathcells);
}

void allocatebathfaces(GridBathymetry1D& b, int32_t nfaces) {
    deallocatebathfaces(b);
    allocate_all(std::max(nfaces, 0), b.faceminelev, b.faceminelevdiff, b.bathfaces);
}

void allocatebathymetry(GridBathymetry1D& b, const gridgeometry1d::GridGeometry1D& grid, int32_t nfaces) {
    allocatebathcells(b, grid.ncells);
    allocatebathfaces(b, nfaces);
}

void deallocatebathcells(GridBathymetry1D& b) {
    b.cellminelev.deallocate();
    for (gridbathcell1d::GridBathCell1D& c : b.bathcells) gridbathcell1d::deallocatebathcell(c);
    b.bathcells.deallocate();
}

void deallocatebathfaces(GridBathymetry1D& b) {
    deallocate_all(b.faceminelev, b.faceminelevdiff);
    b.facemaypool.deallocate();
    for (gridbathface1d::GridBathFace1D& f : b.bathfaces) gridbathface1d::deallocatebathface(f);
    b.bathfaces.deallocate();
    b.facecell_ds = b.facecell_us = b.bdrycellflag = nullptr;
    b.celltype = b.cellface_ds = b.cellface_us = nullptr;
    b.celllength_chan = nullptr;
    b.facelength_chan = b.facelength_left = b.facelength_right = nullptr;
}

void deallocatebath(GridBathymetry1D& b) {
    deallocatebathcells(b);
    deallocatebathfaces(b);
}

void releasetables(GridBathymetry1D& b) {
    for (gridbathcell1d::GridBathCell1D& c : b.bathcells) {
        gridbathcell1d::deallocatebathcell(c);
        c.npts = 0;
        c.lastidx = 0;
    }
    for (gridbathface1d::GridBathFace1D& f : b.bathfaces) {
        gridbathface1d::deallocatebathface(f);
        f.npts = 0;
        f.lastidx = 0;
    }
}

void bindviews(GridBathymetry1D& b, const gridgeometry1d::GridGeometry1D& grid, const bdrygeometry1d::BdryGeometry1D& bdry) {
    b.facecell_ds = &grid.facecell_ds;
    b.facecell_us = &grid.facecell_us;
    b.facelength_chan = &grid.facelength_chan;
    b.facelength_left = &grid.facelength_left;
    b.facelength_right = &grid.facelength_right;
    b.bdrycellflag = &bdry.bdrycellflag;
    b.celltype = &grid.celltype;
    b.cellface_ds = &grid.cellface_ds;
    b.cellface_us = &grid.cellface_us;
    b.celllength_chan = &grid.celllength_chan;
}

void rescalebath(GridBathymetry1D& b, double f) {
    for (double& x : b.cellminelev) x *= f;
    for (gridbathcell1d::GridBathCell1D& c : b.bathcells) gridbathcell1d::rescalebathcell(c, f);
    for (double& x : b.faceminelev) x *= f;
    for (double& x : b.faceminelevdiff) x *= f;
    for (gridbathface1d::GridBathFace1D& t : b.bathfaces) gridbathface1d::rescalebathface(t, f);
    if (b.facemaypool.allocated()) markpoolfaces(b);
}

void updatecellwsel(GridBathymetry1D& b, const Array1<double>& cellws, Array1<double>& cellwsel,
                    Array1<double>& cellsurfarea, Array1<double>& cellvolume, int32_t icell) {
    gridbathcell1d::updatebathcell(b.bathcells(icell), cellws(icell), cellwsel(icell), cellsurfarea(icell), cellvolume(icell));
}

namespace {

// Lookups a few elements ahead whose table rows are asked for from memory while the current
// one is looked up: each table is a block of its own, so the rows of its remembered segment
// lie far from those of the neighbouring element. Only a hint to the cache. The face table
// records themselves (several cache lines each) are asked for twice as far ahead, so that the
// hint for their rows does not wait for the record to arrive (the smaller cell records gain
// nothing from it).
constexpr int32_t lookahead = 8;

template <class Table>
[[gnu::always_inline]] inline void prefetch_record(const Table& t) {
    const char* p = reinterpret_cast<const char*>(&t);
    // one hint per cache line of the record, the count known when compiled (no loop)
    [p]<std::size_t... L>(std::index_sequence<L...>) {
        (__builtin_prefetch(p + 64 * L), ...);
    }(std::make_index_sequence<(sizeof(Table) + 63) / 64>{});
}

[[gnu::always_inline]] inline void prefetch_rows(const gridbathcell1d::GridBathCell1D& c) {
    if (c.source() && c.npts > 0) __builtin_prefetch(c.src.data() + 3 * static_cast<std::size_t>(std::max(c.lastidx - 2, 0)));
}
[[gnu::always_inline]] inline void prefetch_rows(const gridbathface1d::GridBathFace1D& t) {
    if (t.npts <= 0) return;
    const std::size_t at = static_cast<std::size_t>(std::max(t.lastidx - 2, 0)) * static_cast<std::size_t>(t.width);
    if (t.source())
        __builtin_prefetch(t.source_start(std::max(t.lastidx - 1, 1)));
    else
        __builtin_prefetch(t.rows.data() + at);
}

}  // namespace

void updatecellwselall(GridBathymetry1D& b, const Array1<double>& cellws, Array1<double>& cellwsel,
                       Array1<double>& cellsurfarea, Array1<double>& cellvolume) {
    const int32_t n = static_cast<int32_t>(b.bathcells.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) {
        if (i + lookahead <= n) prefetch_rows(b.bathcells(i + lookahead));
        updatecellwsel(b, cellws, cellwsel, cellsurfarea, cellvolume, i);
    }
}

namespace {

// A reach cell's fall counts as milder than the step across a face below this share of it.
constexpr double milder_fall = 0.999;

// Depth at the upper face of a reach cell whose bottom falls s from that face to its lower
// face, from the cell's level h above its bottom, while that level stands less than the fall
// above the face's invert: the mean depth of the wedge of water the level gives while it
// covers the cell only in part (h <= s), and half the fall above (where the level itself
// stands less than half the fall over the face).
double inflow_face_depth(double h, double s) {
    if (h <= 0.0) return 0.0;
    if (h <= s) return h * h / (2.0 * s);
    return 0.5 * s;
}

// The bed falls more steeply beyond the face than along the upwind reach cell u: the slope of
// u's own fall over its length is milder than that of the step s across the face over the
// downwind reach cell d's length (a slope break, the head of a steeper stretch). On a uniform
// slope the two agree whatever the cells' lengths. Without the lengths the falls compare.
bool steeper_beyond(const GridBathymetry1D& b, int32_t u, int32_t d, double fall, double s) {
    double lu = 1.0, ld = 1.0;
    if (b.celllength_chan && (*b.celllength_chan)(u) > 0.0 && (*b.celllength_chan)(d) > 0.0) {
        lu = (*b.celllength_chan)(u);
        ld = (*b.celllength_chan)(d);
    }
    return fall * ld < milder_fall * s * lu;
}

// A real fall from the upwind reach cell u (own fall `fall`) across a face of step s: a drop
// into a cell of another kind (a junction), or the head of a steeper stretch.
bool real_fall(const GridBathymetry1D& b, int32_t u, int32_t d, double fall, double s) {
    return cellbottomfall(b, d) < 0.0 || steeper_beyond(b, u, d, fall, s);
}

// Whether reach cell u (the upwind side of face i) has a fall that may hold its own water over
// the face: its bottom falls, and really beyond the face (the test the face level makes of
// its upwind cell, on the same values).
bool fall_may_pool(const GridBathymetry1D& b, int32_t u, int32_t d, int32_t i) {
    const double fall = cellbottomfall(b, u);
    return fall >= 0.0 && real_fall(b, u, d, fall, std::fabs(b.faceminelevdiff(i)));
}

// The face level; with_pooled: also whether it is the upwind cell's own water over a real
// fall (the level alone does not need it).
template <bool with_pooled>
FaceLevel level_from_cells(const GridBathymetry1D& b, const Array1<double>& cellws, int32_t i) {
    const int32_t c1 = (*b.facecell_ds)(i), c2 = (*b.facecell_us)(i);
    const double w1 = cellws(c1), w2 = cellws(c2), dz = b.faceminelevdiff(i);
    const int32_t u = w1 < w2 ? c2 : c1;  // upwind cell; equal surfaces: the to-cell
    const int32_t d = u == c2 ? c1 : c2;
    const double wu = cellws(u);
    if ((w2 - w1) * dz <= 0.0) return {wu, false};  // the upwind bottom is not above the other
    if (wu <= b.faceminelev(i)) return {wu, false};
    // At a real fall from the upwind reach cell the bottom beyond the face falls along the
    // next cell, not at the face: the level of the upwind cell is spread over no more than
    // its own fall (a cell of milder fall stands over the face as it is), and the face carries
    // the upwind cell's own water. Elsewhere (uniform slopes included, whatever the spacing)
    // the step across the face is spread as it is.
    const double step = std::fabs(dz);
    const double fall = cellbottomfall(b, u);
    const bool own = fall >= 0.0 && fall < milder_fall * step && real_fall(b, u, d, fall, step);
    const double s = own ? fall : step;
    const double h = wu - b.cellminelev(u);
    if (h >= 2.0 * s) return {wu, with_pooled && (own || fall_may_pool(b, u, d, i))};
    // Downwind level: mirrored below a boundary from-cell that the flow leaves.
    const bool from_bdry = ((*b.bdrycellflag)(c2) & 1) != 0;
    const double wd = from_bdry && w1 > w2 ? w2 + (w2 - w1) : std::min(w1, w2);
    const double w0 = std::max(b.faceminelev(i), wd);
    const double dw0 = w0 - b.cellminelev(u);
    const double wf = w0 + (h * h - dw0 * dw0) / (2.0 * s);
    double level = h > s ? ((2.0 * s - h) * wf + (h - s) * wu) / s : wf;  // blend reaching wu at h = 2 s
    // Between two reach cells the downwind cell's level stands over that cell's own falling
    // bottom: where it stands over the face as well as the spread upwind water (upwind depths
    // between 1.5 and 2 steps), the two together would lift the face above its upwind level,
    // which then holds.
    if (level > wu && fall >= 0.0 && cellbottomfall(b, d) >= 0.0) level = wu;
    return {level, own};
}

// The inflow face of a reach: its upstream end cell holds no level of its own where it
// follows the first cell (or rests on its bottom, the face's invert). While the first cell's
// depth is less than its fall, the face would stand less than half that fall deep, dry where
// the first cell's level lies in its fall: it stands at least as deep as the water the first
// cell holds gives its upper end.
template <bool with_pooled>
FaceLevel level_of_face(const GridBathymetry1D& b, const Array1<double>& cellws, int32_t i) {
    FaceLevel r = level_from_cells<with_pooled>(b, cellws, i);
    const int32_t c1 = (*b.facecell_ds)(i), c2 = (*b.facecell_us)(i);
    if (!b.celltype || (*b.celltype)(c2) != -3) return r;
    const double s1 = cellbottomfall(b, c1), h1 = cellws(c1) - b.cellminelev(c1);
    if (!(s1 > 0.0) || !(h1 < 2.0 * s1)) return r;  // above, the first cell's level covers the face
    const double inflow = b.faceminelev(i) + inflow_face_depth(h1, s1);
    if (inflow > r.level) r = {inflow, false};
    return r;
}

}  // namespace

FaceLevel facelevel(const GridBathymetry1D& b, const Array1<double>& cellws, int32_t i) {
    return level_of_face<true>(b, cellws, i);
}

void markpoolfaces(GridBathymetry1D& b) {
    const int32_t n = static_cast<int32_t>(b.faceminelevdiff.size());
    b.facemaypool.allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t c1 = (*b.facecell_ds)(i), c2 = (*b.facecell_us)(i);
        const int32_t nc = b.celltype ? static_cast<int32_t>(b.celltype->size()) : 0;
        if (c1 < 1 || c2 < 1 || c1 > nc || c2 > nc) {  // a face without its two cells is not judged
            b.facemaypool(i) = 1;
            continue;
        }
        b.facemaypool(i) = fall_may_pool(b, c1, c2, i) || fall_may_pool(b, c2, c1, i) ? 1 : 0;
    }
}

double facewaterlevel(const GridBathymetry1D& b, const Array1<double>& cellws, int32_t i) {
    return level_of_face<false>(b, cellws, i).level;
}

void updatefacewsel(GridBathymetry1D& b, const Array1<double>& cellws, const FaceStateArrays& s, int32_t iface) {
    updatefacewselat(b, iface, facewaterlevel(b, cellws, iface), s);
}

void updatefacewselat(GridBathymetry1D& b, int32_t iface, double level, const FaceStateArrays& s) {
    const int32_t i = iface;
    gridbathface1d::updatebathface(b.bathfaces(i), level, (*b.facelength_chan)(i), (*b.facelength_left)(i),
                                   (*b.facelength_right)(i), s.facewsel(i),
                                   {s.facearea_chan(i), s.facehydrad_chan(i), s.facemann_chan(i), s.facearea_left(i),
                                    s.facehydrad_left(i), s.facemann_left(i), s.facearea_right(i), s.facehydrad_right(i),
                                    s.facemann_right(i)});
}

void updatefacewselall(GridBathymetry1D& b, const Array1<double>& cellws, const FaceStateArrays& s) {
    const int32_t n = static_cast<int32_t>(b.bathfaces.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= n; ++i) {
        if (i + 2 * lookahead <= n) prefetch_record(b.bathfaces(i + 2 * lookahead));
        if (i + lookahead <= n) prefetch_rows(b.bathfaces(i + lookahead));
        updatefacewsel(b, cellws, s, i);
    }
}

}  // namespace wep::gridbathymetry1d
