// Sub-grid bathymetry of a 2D area: reading, checking, rescaling and the lookups of all
// cells and faces at the current water surfaces.
#include "core/text.h"
#include "solver/grid_bathymetry.h"
#include "solver/loop_chunk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "solver/grid_geometry_read.h"
#include "solver/mesh_errors.h"

namespace wep::gridbathymetry {

namespace {

constexpr std::string_view ctx_bath = "READBathymetry";
constexpr std::string_view ctx_cells = "READBathCellInfo";
constexpr std::string_view ctx_faces = "READBathFaceInfo";
constexpr const char* ds_cellinfo = "Cells Volume Elevation Info";
constexpr const char* ds_cellvalues = "Cells Volume Elevation Values";
constexpr const char* ds_faceinfo = "Faces Area Elevation Info";
constexpr const char* ds_facevalues = "Faces Area Elevation Values";

constexpr float undefined_from = 1.0e38f;  // a value at or above it is the marker of an undefined one

// A row of -1 means the complaint concerns the whole dataset; other rows are 0-based, as stored.
// Callers count on this not returning: they go on after the test without an else.
[[noreturn]] void bad(std::string_view ctx, const GridBathDatasets& ds, const char* dataset, long row, const std::string& what) {
    mesh_dataset_stop(ctx, dataset, row, what, ds.where);
}

// Makes the later at(row, column) reads valid by requiring that the two dimensions multiply to the
// number of values held. Columns beyond min_cols are accepted and ignored.
template <class T>
void check_table(std::string_view ctx, const GridBathDatasets& ds, const char* name, const HdfArray<T>& a,
                 hsize_t min_cols) {
    hsize_t count = 1;
    for (hsize_t d : a.dims) count *= d;
    // The rank is tested first, so cols() is only asked of an array that has two dimensions.
    if (a.dims.size() != 2 || count != a.v.size() || a.cols() < min_cols)
        bad(ctx, ds, name, -1, "expected rank 2 with at least " + std::to_string(min_cols) + " columns");
}

// The rows of an info dataset: one per cell or face of the mesh, each a first row and a
// count inside the values, a count of at least 1 where a table is required, and
// elevations (column 0 of the values) that do not descend within a table.
template <class V>
void check_info(std::string_view ctx, const GridBathDatasets& ds, const char* info_name, const HdfArray<int32_t>& info,
                const char* values_name, const HdfArray<V>& values, int32_t n, const std::vector<bool>& needs_table) {
    // With the row count equal to n, the loops over cells or faces can index the info rows without
    // a further test.
    if (info.rows() != static_cast<hsize_t>(n))
        bad(ctx, ds, info_name, -1, std::to_string(info.rows()) + " rows, the mesh has " + std::to_string(n));
    for (int32_t j = 0; j < n; ++j) {
        const auto r = static_cast<hsize_t>(j);
        // Held in 64 bits so that first + count cannot wrap for large 32-bit entries. With first
        // 10 and count 3 the table is rows 10 to 12, which just fits 13 stored rows.
        const int64_t first = info.at(r, 0), count = info.at(r, 1);
        if (first < 0 || count < 0 || first + count > static_cast<int64_t>(values.rows()))
            bad(ctx, ds, info_name, j,
                "first row " + std::to_string(first) + " and count " + std::to_string(count) + " do not fit the " +
                    std::to_string(values.rows()) + " stored rows");
        // A count of 0 passes where no table is needed, so later code must handle an empty table
        // there.
        if (count < 1 && needs_table[static_cast<std::size_t>(j)])
            bad(ctx, ds, info_name, j, "no table points");
        // Equal neighbours pass and give an interval of no width, which the plan areas must allow
        // for. A table of one point has nothing to compare.
        for (int64_t k = 1; k < count; ++k) {
            const auto vr = static_cast<hsize_t>(first + k);
            // Written as a negated >= so that a pair holding a value that is no number is refused
            // too; a plain < would let it through.
            if (!(values.at(vr, 0) >= values.at(vr - 1, 0)))
                bad(ctx, ds, values_name, static_cast<long>(vr),
                    "elevation " + std::to_string(values.at(vr, 0)) + " below the one before it");
        }
    }
}

// Each reader carries the context name of its own stage, so a failed read is reported under the
// counts, the cell tables or the face tables.
void fetch(hid_t group, GridBathDatasets& ds) {
    {
        const HdfReader r(ctx_bath, mesh_hdf_line);
        ds.cellinfo = r.ints(r.dataset(group, ds_cellinfo), 2, 2);
        ds.faceinfo = r.ints(r.dataset(group, ds_faceinfo), 2, 2);
    }
    {
        const HdfReader r(ctx_cells, mesh_hdf_line);
        ds.cellvalues = r.reals(r.dataset(group, ds_cellvalues), 2, 2);
    }
    {
        const HdfReader r(ctx_faces, mesh_hdf_line);
        ds.facevalues = r.reals(r.dataset(group, ds_facevalues), 2, 4);
    }
}

// Needs cells and cellminelev allocated already. It must run before the face tables are built,
// because the bottom steps of the faces use the cell elevations found here.
void readbathcellinfo(GridBathymetry& b, const GridBathDatasets& ds, const gridgeometry::GridGeometry& grid,
                      const bdrygeometry::BdryGeometry& bdry) {
    const int32_t nc = grid.ncells;
    check_table(ctx_cells, ds, ds_cellinfo, ds.cellinfo, 2);
    check_table(ctx_cells, ds, ds_cellvalues, ds.cellvalues, 2);
    // the undefined marker anywhere in the values stops the run before any table is built,
    // and so does a value that is no number, infinite or at the marker of an undefined
    // value (1e38 and above)
    for (hsize_t r = 0; r < ds.cellvalues.rows(); ++r)
        for (hsize_t c = 0; c < 2; ++c) {
            const float v = ds.cellvalues.at(r, c);
            // A value that is no number fails both comparisons and so reaches the messages, where
            // it gets the second one. Minus infinity gets the first, plus infinity the second.
            if (v >= -1.0e30f && v < undefined_from) continue;  // the message only for a value refused
            const std::string what = std::string(c == 0 ? "elevation" : "volume") + " " + g7_text(v);
            if (v < -1.0e30f)
                bad(ctx_cells, ds, ds_cellvalues, static_cast<long>(r), what + " is undefined (below -1e30)");
            bad(ctx_cells, ds, ds_cellvalues, static_cast<long>(r), what + " is not a defined value (below 1e38)");
        }
    // Only cells that are not boundary cells must have a table. The flags are 1-based in the mesh
    // and 0-based here, to match the dataset rows.
    std::vector<bool> real(static_cast<std::size_t>(nc));
    for (int32_t c = 1; c <= nc; ++c) real[static_cast<std::size_t>(c - 1)] = !bdry.isbdrycell(c);
    check_info(ctx_cells, ds, ds_cellinfo, ds.cellinfo, ds_cellvalues, ds.cellvalues, nc, real);
    // the volume below a level never shrinks as the level rises
    for (int32_t j = 0; j < nc; ++j) {
        const auto r = static_cast<hsize_t>(j);
        const int64_t first = ds.cellinfo.at(r, 0), count = ds.cellinfo.at(r, 1);
        for (int64_t k = 1; k < count; ++k) {
            const auto vr = static_cast<hsize_t>(first + k);
            // Equal volumes are allowed and give a plan area of 0 over an interval of some width.
            // The values were all found to be finite above, so a plain < is enough.
            if (ds.cellvalues.at(vr, 1) < ds.cellvalues.at(vr - 1, 1))
                bad(ctx_cells, ds, ds_cellvalues, static_cast<long>(vr),
                    "volume " + g7_text(ds.cellvalues.at(vr, 1)) + " below the one before it (cell " +
                        std::to_string(j + 1) + ")");
        }
    }

    // A first pass adds up the points so that the storage is allocated once; the pointers handed
    // to the tables below would not survive a later reallocation.
    long points = 0;
    for (int32_t i = 1; i <= nc; ++i) points += std::max(ds.cellinfo.at(static_cast<hsize_t>(i - 1), 1), 0);
    b.celltables.allocate(gridbathcell::cell_columns * points);
    double* next = b.celltables.data();
    for (int32_t i = 1; i <= nc; ++i) {
        const auto r = static_cast<hsize_t>(i - 1);
        // s is the 1-based first row, so point k lies in stored row s + k - 2: with a stored first
        // row of 10, s is 11 and point 1 is read from row 10.
        const int32_t s = ds.cellinfo.at(r, 0) + 1, m = ds.cellinfo.at(r, 1);
        gridbathcell::GridBathCell& t = b.cells(i);
        gridbathcell::placebathcell(t, next, m);
        next += static_cast<long>(gridbathcell::cell_columns) * std::max(m, 0);
        // A cell without points keeps its empty table and gets no lowest elevation here. For a
        // boundary cell on the right of a face, the face pass supplies it.
        if (m < 1) continue;
        for (int32_t k = 1; k <= m; ++k) {
            t.elev(k) = static_cast<double>(ds.cellvalues.at(static_cast<hsize_t>(s + k - 2), 0));
            t.vol(k) = static_cast<double>(ds.cellvalues.at(static_cast<hsize_t>(s + k - 2), 1));
        }
        // The top point has no interval above it, so it takes the whole plan area of the cell, the
        // inverse of the stored inverse.
        t.area(m) = 1.0 / grid.cellinvarea(i);
        // Runs from the top down because an interval of no width copies the area above it, which
        // must be known by then. Elevations 10, 10, 12 with volumes 0, 0, 8 and a whole area of 5
        // give area(3) = 5, area(2) = 8 / 2 = 4 and area(1) = 4.
        for (int32_t k = m - 1; k >= 1; --k) {
            const double w = t.elev(k + 1) - t.elev(k);
            // an interval of no width takes the plan area of the next interval above
            t.area(k) = w > 0.0 ? (t.vol(k + 1) - t.vol(k)) / w : t.area(k + 1);
        }
        b.cellminelev(i) = t.elev(1);
    }
}

// Runs after the cell tables and after the views of the record are set, since it reads cell
// bottoms, the tops of cell tables and the boundary flags. It also writes the lowest elevation of
// boundary cells.
void readbathfaceinfo(GridBathymetry& b, const GridBathDatasets& ds, const gridgeometry::GridGeometry& grid) {
    const int32_t nf = grid.nfaces;
    check_table(ctx_faces, ds, ds_faceinfo, ds.faceinfo, 2);
    check_table(ctx_faces, ds, ds_facevalues, ds.facevalues, 4);
    // a value that is no number or infinite stops the run before any table is built
    static const char* const face_cols[] = {"elevation", "area", "wetted perimeter", "Manning's n"};
    for (hsize_t r = 0; r < ds.facevalues.rows(); ++r)
        for (hsize_t c = 0; c < 4; ++c)
            if (!std::isfinite(ds.facevalues.at(r, c)))
                bad(ctx_faces, ds, ds_facevalues, static_cast<long>(r),
                    std::string(face_cols[c]) + " " + g7_text(ds.facevalues.at(r, c)) + " is not a finite number");
    // Every face must have at least one point, which is what lets elev(1) be read below without a
    // test.
    check_info(ctx_faces, ds, ds_faceinfo, ds.faceinfo, ds_facevalues, ds.facevalues, nf,
               std::vector<bool>(static_cast<std::size_t>(nf), true));
    const hsize_t nrows = ds.facevalues.rows();
    // The factor is applied in double and the product rounded once to 32 bits. All stored rows are
    // converted, including those no face refers to, so the test of n further down covers them as
    // well.
    std::vector<float> mann(static_cast<std::size_t>(nrows));
    for (hsize_t r = 0; r < nrows; ++r)
        mann[r] = static_cast<float>(static_cast<double>(ds.facevalues.at(r, 3)) * manning_factor);

    long points = 0;
    for (int32_t j = 1; j <= nf; ++j) points += std::max(ds.faceinfo.at(static_cast<hsize_t>(j - 1), 1), 0);
    b.facepool = std::make_shared<gridbathtable::FloatPool<gridbathface::face_columns>>();
    b.facepool->values.allocate(gridbathface::face_columns * points);
    float* pool = b.facepool->values.data();
    long next = 0;
    for (int32_t j = 1; j <= nf; ++j) {
        const auto r = static_cast<hsize_t>(j - 1);
        const int32_t s = ds.faceinfo.at(r, 0) + 1, m = ds.faceinfo.at(r, 1);
        gridbathface::GridBathFace& t = b.faces(j);
        gridbathface::placebathface(t, b.facepool.get(), static_cast<int32_t>(next), m);
        for (int32_t k = 1; k <= m; ++k) {
            const auto vr = static_cast<hsize_t>(s + k - 2);
            const float area = ds.facevalues.at(vr, 1), perim = ds.facevalues.at(vr, 2);
            // The pool holds elevation, area, hydraulic radius and n, whereas the file has the
            // wetted perimeter in third place. With next = 40 and m = 3 the elevations are values
            // 40 to 42, the areas 43 to 45, the radii 46 to 48 and n 49 to 51. Writing through the
            // pool leaves the table in it; a write through the table would give it storage of its
            // own.
            float* const col = pool + next + (k - 1);  // point k of the first column; column c lies c x m values on
            col[0] = ds.facevalues.at(vr, 0);
            col[m] = area;
            col[3 * static_cast<long>(m)] = mann[vr];
            // a point with flow area and no wetted perimeter takes the face length as perimeter
            const float p = perim > 0.0f || area == 0.0f ? perim : static_cast<float>(grid.facelength(j));
            // A point without area gets radius 0 and skips the division, which could otherwise be
            // 0 / 0. An area of 12 with perimeter 0 on a face of length 4 gives 12 / 4 = 3.
            col[2 * static_cast<long>(m)] = area == 0.0f ? 0.0f : area / p;
        }
        next += static_cast<long>(gridbathface::face_columns) * std::max(m, 0);
        const gridbathface::GridBathFace& tc = t;  // read only: the table stays in the pool
        b.faceminelev(j) = tc.elev(1);
        const int32_t c1 = grid.faceleftcell(j), c2 = grid.facerightcell(j);
        // A boundary cell takes its bottom from the face; when several faces share the cell, the
        // last one sets it. The step is then measured from the top point of the left cell's table,
        // not from its bottom: a face bottom of 101 and a table top of 108 give -7. A left cell
        // without points falls back on its lowest elevation.
        if (b.isbdrycell(c2)) {
            b.cellminelev(c2) = tc.elev(1);
            const gridbathcell::GridBathCell& left = b.cells(c1);
            b.facedzbot(j) = tc.elev(1) - (left.npts >= 1 ? left.elev(left.npts) : b.cellminelev(c1));
        } else {
            b.facedzbot(j) = b.cellminelev(c2) - b.cellminelev(c1);
        }
    }
    std::vector<int32_t> marks(static_cast<std::size_t>(nrows));
    bool any = false;
    for (hsize_t r = 0; r < nrows; ++r) {
        // Zero and negative n are marked, one mark per stored row, so that the report can cover
        // all of them at once instead of stopping at the first.
        marks[r] = !(mann[r] > 0.0f) ? 1 : 0;
        any = any || marks[r] > 0;
    }
    if (any) {
        // The report takes one flat list with two entries per face, the 1-based first row and the
        // count: a face stored as (0, 5) becomes 1, 5.
        std::vector<int32_t> info(static_cast<std::size_t>(2 * nf));
        for (int32_t j = 0; j < nf; ++j) {
            info[static_cast<std::size_t>(2 * j)] = ds.faceinfo.at(static_cast<hsize_t>(j), 0) + 1;
            info[static_cast<std::size_t>(2 * j + 1)] = ds.faceinfo.at(static_cast<hsize_t>(j), 1);
        }
        err_mod_write_manning(info, marks);
    }
}

}  // namespace

// Releases what is there first, so a repeated call is allowed and drops the old tables. A negative
// count is taken as 0.
void allocatebathcells(GridBathymetry& b, int32_t ncells) {
    deallocatebathcells(b);
    allocate_all(std::max(ncells, 0), b.cellminelev, b.cells);
}

void allocatebathnodes(GridBathymetry& b, int32_t nnodes) {
    deallocatebathnodes(b);
    b.nodes.allocate(std::max(nnodes, 0));
}

// The release also empties the views of the mesh, so they have to be set again after this call and
// before any face lookup.
void allocatebathfaces(GridBathymetry& b, int32_t nfaces) {
    deallocatebathfaces(b);
    allocate_all(std::max(nfaces, 0), b.faceminelev, b.facedzbot, b.faces);
}

void allocatebathymetry(GridBathymetry& b, int32_t ncells, int32_t nnodes, int32_t nfaces) {
    allocatebathcells(b, ncells);
    allocatebathnodes(b, nnodes);
    allocatebathfaces(b, nfaces);
}

// The shared storage goes last, after the tables that were placed in it.
void deallocatebathcells(GridBathymetry& b) {
    b.cellminelev.deallocate();
    for (auto& t : b.cells) gridbathcell::deallocatebathcell(t);
    b.cells.deallocate();
    b.celltables.deallocate();
}

void deallocatebathnodes(GridBathymetry& b) {
    for (auto& t : b.nodes) gridbathnode::deallocatebathnode(t);
    b.nodes.deallocate();
}

// The record gives up its share of the pool only after the face tables are gone, as they were
// placed with a plain pointer to it.
void deallocatebathfaces(GridBathymetry& b) {
    deallocate_all(b.faceminelev, b.facedzbot);
    for (auto& t : b.faces) gridbathface::deallocatebathface(t);
    b.faces.deallocate();
    b.facepool.reset();
    b.faceleftcell = {};
    b.facerightcell = {};
    b.facelength = {};
    b.isbdrycell = {};
}

void deallocatebath(GridBathymetry& b) {
    deallocatebathcells(b);
    deallocatebathnodes(b);
    deallocatebathfaces(b);
}

// Heights and bottom steps must scale along with the tables, because facewsel compares them
// directly with the water surfaces.
void rescalebath(GridBathymetry& b, double s) {
    for (double& v : b.cellminelev) v *= s;
    for (auto& t : b.cells) gridbathcell::rescalebathcell(t, s);
    for (auto& t : b.nodes) gridbathnode::rescalebathnode(t, s);
    for (double& v : b.faceminelev) v *= s;
    for (double& v : b.facedzbot) v *= s;
    // The face tables still in the pool take the rescale through its factors, set once
    // (a second rescale gives them storage of their own first: the product of two factors
    // would not round as two multiplications do).
    const bool by_factors = b.facepool && !b.facepool->scaled;
    if (by_factors) {
        // One factor per column in pool order: with s = 2 the elevations double, the areas grow
        // fourfold, the radii double and n stays.
        b.facepool->scale = {s, s * s, s, 1.0};
        b.facepool->scaled = true;
    }
    // On the first rescale this reaches only tables that have left the pool; on a later one it
    // reaches every face table.
    for (auto& t : b.faces)
        if (!(by_factors && t.cols.pooled())) gridbathface::rescalebathface(t, s);
}

// Replaces whatever the record held. The record keeps views of grid and bdry and not copies, so
// both must stay in place for as long as faces are looked up.
void buildbathymetry(GridBathymetry& b, const GridBathDatasets& ds, const gridgeometry::GridGeometry& grid,
                     const bdrygeometry::BdryGeometry& bdry) {
    // The info tables are checked before anything is released, since their row counts size the
    // arrays just below.
    check_table(ctx_bath, ds, ds_cellinfo, ds.cellinfo, 2);
    check_table(ctx_bath, ds, ds_faceinfo, ds.faceinfo, 2);
    deallocatebath(b);
    // The smaller of the two counts avoids allocating more than either side supports. When they
    // differ, the row check in check_info ends the run before a table is indexed.
    allocatebathcells(b, static_cast<int32_t>(std::min<hsize_t>(ds.cellinfo.rows(), static_cast<hsize_t>(grid.ncells))));
    allocatebathnodes(b, 0);
    allocatebathfaces(b, static_cast<int32_t>(std::min<hsize_t>(ds.faceinfo.rows(), static_cast<hsize_t>(grid.nfaces))));
    // Set after allocatebathfaces, which empties these views, and before the face tables are read,
    // which needs the boundary flags.
    b.faceleftcell = grid_view(grid.faceleftcell);
    b.facerightcell = grid_view(grid.facerightcell);
    b.facelength = grid_view(grid.facelength);
    b.isbdrycell = grid_view(bdry.isbdrycell);
    // Cells before faces: the bottom steps are differences of the cell elevations stored by the
    // first call.
    readbathcellinfo(b, ds, grid, bdry);
    readbathfaceinfo(b, ds, grid);
}

// The datasets live only during this call; the tables keep converted copies. The place is stored
// ahead of the checks, whose messages quote it.
void readbathymetry(GridBathymetry& b, hid_t group, const gridgeometry::GridGeometry& grid,
                    const bdrygeometry::BdryGeometry& bdry) {
    GridBathDatasets ds;
    ds.where = gridgeometry::mesh_place(group);
    fetch(group, ds);
    buildbathymetry(b, ds, grid, bdry);
}

// Returns the higher of the two cell surfaces unless shallow water runs down a bottom step. In
// that case the surface is lowered towards the lower side, and blended back to the higher one as
// the depth grows from one to two step heights.
double facewsel(const GridBathymetry& b, const Array1<double>& ws, int32_t i) {
    const int32_t c1 = b.faceleftcell(i), c2 = b.facerightcell(i);
    const double w1 = ws(c1), w2 = ws(c2);
    // The cell with the higher surface is the upstream one; on a tie it is the left cell.
    const int32_t u = w1 >= w2 ? c1 : c2;
    const double h = ws(u);
    const double d = b.facedzbot(i), zf = b.faceminelev(i), zc = b.cellminelev(u);
    const double y = h - zc;
    const double ad = std::fabs(d);
    // The product is positive only when the surface and the bottom step fall in the same
    // direction. A step of 0 also returns here, which keeps the divisions by ad below from
    // dividing by 0. A face bottom at or above the water and a depth of at least two steps need no
    // correction either.
    if (d * (w2 - w1) <= 0.0 || h <= zf || y >= 2.0 * ad) return h;
    // With flow out through a boundary face, the drop is carried on past the boundary surface by
    // the same amount: 13 inside and 12 at the boundary give 11.
    const double g = b.isbdrycell(c2) && w1 > w2 ? 2.0 * w2 - w1 : std::min(w1, w2);
    const double m = std::max(zf, g);
    // With zc = zf = 10, a step of -4 and surfaces 13 and 9 at an inner face, y is 3, m is 10 and
    // the result is 10 + 9 / 8 = 11.125.
    const double mp = m + (y * y - (m - zc) * (m - zc)) / (2.0 * ad);
    if (y <= ad) return mp;
    // Weights that meet both neighbours without a jump: mp at y = ad, h at y = 2 ad. With 16 in
    // place of 13 in the case above, y is 6, mp is 14.5 and the result is (2 x 14.5 + 2 x 16) / 4
    // = 15.25.
    return ((2.0 * ad - y) * mp + (y - ad) * h) / ad;
}

void updatecellwsel(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                    Array1<double>& vol, int32_t i) {
    gridbathcell::updatebathcell(b.cells(i), ws(i), wslast(i), area(i), vol(i));
}

void updatecellwselall(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                       Array1<double>& vol) {
    const int32_t n = static_cast<int32_t>(b.cells.size());
    // The iterations can be shared out because each one works on the table and the array entries
    // of its own cell and only reads ws.
    gridops::each_by_shares(1, n, [&](long pos) {
        const auto i = static_cast<int32_t>(pos);
        gridbathcell::updatebathcell(b.cells(i), ws(i), wslast(i), area(i), vol(i));
    });
}

void updatefacewsel(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                    Array1<double>& hydrad, Array1<double>& mann, int32_t i) {
    gridbathface::updatebathface(b.faces(i), facewsel(b, ws, i), b.facelength(i), wslast(i), area(i), hydrad(i),
                                 mann(i));
}

// Takes both ends as included and does nothing when hi is below lo. Ranges handled at the same
// time must not overlap, as each stores into the entries of its own faces.
void updatefacewselrange(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                         Array1<double>& hydrad, Array1<double>& mann, int32_t lo, int32_t hi) {
    // A block's lookups read everything first and keep what they find; its stores follow
    // together. A store and, at once, a read of the next face's entries on the same line wait
    // for that line each time (other threads' reads leave it shared); the block's stores do not.
    constexpr int32_t block = 64;
    double fws[block], fa[block], fr[block], fn[block];
    int32_t fi[block];
    int kind[block];
    for (int32_t first = lo; first <= hi; first += block) {
        // The last block may be short: faces 1 to 150 run as 1 to 64, 65 to 128 and 129 to 150,
        // the last with m = 22.
        const int32_t m = std::min(block, hi - first + 1);
        for (int32_t j = 0; j < m; ++j) {
            const int32_t i = first + j;
            // Putting the stores off changes no result: a lookup depends on ws, on fixed geometry
            // and on the face's own entries, never on what another face of the block has stored.
            fws[j] = facewsel(b, ws, i);
            kind[j] = gridbathface::bathfacelooked(b.faces(i), fws[j], b.facelength(i), wslast(i), fi[j], fa[j], fr[j],
                                                   fn[j]);
        }
        for (int32_t j = 0; j < m; ++j) {
            // Kind 0 stores nothing, kind 1 only the new water surface, and any other kind the
            // position and the three looked-up values as well. The buffers fi, fa, fr and fn are
            // read only in that last case.
            if (kind[j] == 0) continue;
            const int32_t i = first + j;
            wslast(i) = fws[j];
            if (kind[j] == 1) continue;
            b.faces(i).ilast = fi[j];
            area(i) = fa[j];
            hydrad(i) = fr[j];
            mann(i) = fn[j];
        }
    }
}

void updatefacewselall(GridBathymetry& b, const Array1<double>& ws, Array1<double>& wslast, Array1<double>& area,
                       Array1<double>& hydrad, Array1<double>& mann) {
    const int32_t n = static_cast<int32_t>(b.faces.size());
    // Looks up and stores face by face, without the block buffers of updatefacewselrange; each
    // iteration touches only its own face's entries.
    gridops::each_by_shares(1, n, [&](long pos) {
        const auto i = static_cast<int32_t>(pos);
        gridbathface::updatebathface(b.faces(i), facewsel(b, ws, i), b.facelength(i), wslast(i), area(i), hydrad(i),
                                     mann(i));
    });
}

// The caller's arrays come back unchanged, so nothing may rely on them being filled here.
void updatenodewselall(GridBathymetry& b, const Array1<double>& /*ws*/, Array1<double>& /*wslast*/,
                       Array1<double>& /*value1*/, Array1<double>& /*value2*/) {
    // the face-point tables are never filled: nothing to look up
    (void)b;
}

}  // namespace wep::gridbathymetry
