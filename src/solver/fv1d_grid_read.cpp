// Reading a 1D finite-volume grid and its tables from HDF5. See fv1d_grid_read.h.
#include "solver/fv1d_grid_read.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/hdf_read.h"
#include "solver/grid_geometry_read.h"
#include "solver/mesh_errors.h"

namespace wep {

namespace {

// Fills a 1D grid and its elevation tables from HDF5 datasets, turning the file's 0-based cell and
// face numbers into the 1-based ones used in memory. readgridgeometry loads cells, faces and
// sides, has readjunctiondata mark the junction cells and then derives the face and side links;
// celltype carries results from one step to the next, so their order is fixed. readbathymetry
// needs that finished grid: it compares table counts, binds the views, reads the cell tables and
// then the face tables, which use cell bottoms and tops. Input that fails a check goes to an error
// routine together with the reader's name.
constexpr const char* ctx_grid = "READGridGeometry";
constexpr const char* ctx_junc = "READJunctionDataInfo";
constexpr const char* ctx_faces = "ComputeCellFaces";
constexpr const char* ctx_bath = "READBathymetry";
constexpr const char* ctx_cells = "READBathCellInfo";
constexpr const char* ctx_facetab = "READBathFaceInfo";

constexpr const char* ds_celllen = "Cells Lengths";
constexpr const char* ds_cellarea = "Cells Surface Area";
constexpr const char* ds_facelen = "Faces Lengths";
constexpr const char* ds_facecells = "Faces Cell Indexes";
constexpr const char* ds_sidecells = "Sides Cell Indexes";
constexpr const char* ds_juncinfo = "Junction Info";
constexpr const char* ds_juncface = "Junction Face and Orientation Values";
constexpr const char* ds_juncnormal = "Junction Face Normals";
constexpr const char* ds_junclen = "Junction Branch Lengths";

constexpr double n_factor = 0.6729843777970063;  // 3.28084^(-1/3): Manning's constant folded into n

int32_t rows_of(const auto& a) { return static_cast<int32_t>(a.rows()); }

// A 0-based index of the file, checked against 0 .. n - 1, as a 1-based number.
int32_t checked_index(int32_t v, int32_t n, const char* ctx, const char* ds, long row, const char* what,
                      const std::string& where) {
    // With n = 5, the value 4 passes and comes back as 5, while 5 is refused; with n = 0 every
    // value is refused. The callers here use only the check and do the + 1 themselves when they
    // copy. The message shows the number as the file stores it.
    if (v < 0 || v >= n)
        mesh_dataset_stop(ctx, ds, row, std::string(what) + " " + std::to_string(v) + " outside 0 to " + std::to_string(n - 1),
                          where);
    return v + 1;
}

}  // namespace

namespace gridgeometry1d {

// The sizes of the grid come from the row counts of four datasets. "Junction Info" is opened here
// for its row count alone; readjunctiondata reads it again for its contents and compares the count
// with the one allocated here.
void readgridgeometry(GridGeometry1D& g, hid_t group, std::string_view area) {
    const std::string where = gridgeometry::mesh_place(group);
    const HdfReader r(ctx_grid, mesh_hdf_line);
    const HdfArray<float> cl = r.reals(r.dataset(group, ds_celllen), 2, 3);
    const HdfArray<float> fl = r.reals(r.dataset(group, ds_facelen), 2, 3);
    const HdfArray<int32_t> sc = r.ints(r.dataset(group, ds_sidecells), 2, 2);
    const HdfArray<int32_t> ji = r.ints(r.dataset(group, ds_juncinfo), 2, 3);
    const HdfArray<float> ca = r.reals(r.dataset(group, ds_cellarea), 1, 0);
    const HdfArray<int32_t> fc = r.ints(r.dataset(group, ds_facecells), 2, 2);
    const int32_t nc = rows_of(cl), nf = rows_of(fl), ns = rows_of(sc), nj = rows_of(ji);
    // Areas and lengths are copied with the same row index below, so a shorter area dataset would
    // be read past its end.
    if (rows_of(ca) != nc)
        mesh_dataset_stop(ctx_grid, ds_cellarea, -1, std::to_string(ca.rows()) + " values for " + std::to_string(nc) + " cells", where);
    if (rows_of(fc) != nf)
        mesh_dataset_stop(ctx_grid, ds_facecells, -1, std::to_string(fc.rows()) + " rows for " + std::to_string(nf) + " faces", where);
    // Every cell number before anything is written.
    for (int32_t f = 0; f < nf; ++f)
        for (int c = 0; c < 2; ++c) checked_index(fc.at(f, c), nc, ctx_grid, ds_facecells, f, "cell", where);
    // Sides join cells just as faces do, so both columns must name existing cells: they later
    // index celltype, cellsides and the work arrays directly.
    for (int32_t s = 0; s < ns; ++s)
        for (int c = 0; c < 2; ++c) checked_index(sc.at(s, c), nc, ctx_grid, ds_sidecells, s, "cell", where);

    allocategridgeometry(g, nc, nf, ns, nj);
    for (int32_t i = 1; i <= nc; ++i) {
        g.celllength_chan(i) = cl.at(i - 1, 0);
        g.celllength_left(i) = cl.at(i - 1, 1);
        g.celllength_right(i) = cl.at(i - 1, 2);
        g.cellarea(i) = ca.at(i - 1, 0);
        // Zero means "not classified yet". readjunctiondata overwrites it with a positive junction
        // number where one applies, and computecellfaces turns what is left into its negative
        // codes.
        g.celltype(i) = 0;
    }
    for (int32_t f = 1; f <= nf; ++f) {
        g.facelength_chan(f) = fl.at(f - 1, 0);
        g.facelength_left(f) = fl.at(f - 1, 1);
        g.facelength_right(f) = fl.at(f - 1, 2);
        // Column 0 holds the downstream cell and column 1 the upstream cell. The + 1 needs no
        // further check, because the loops above have tested both columns.
        g.facecell_ds(f) = fc.at(f - 1, 0) + 1;
        g.facecell_us(f) = fc.at(f - 1, 1) + 1;
    }
    for (int32_t s = 1; s <= ns; ++s) {
        // Sides share the facecell arrays with the cross-section faces and follow them: with nf =
        // 10, side 1 sits in slot 11. computecellsides relies on this offset.
        g.facecell_ds(nf + s) = sc.at(s - 1, 0) + 1;
        g.facecell_us(nf + s) = sc.at(s - 1, 1) + 1;
    }
    // Junctions go first because computecellfaces must already see their positive celltype, or it
    // would treat a junction's several faces as duplicates.
    readjunctiondata(g, group, area);
    computecellfaces(g);
    computecellsides(g);
}

// Works in two passes, one that checks every junction and one that fills them, so the filling loop
// can index without tests. The grid must already be allocated, since its cell, face and junction
// counts are the limits checked against.
void readjunctiondata(GridGeometry1D& g, hid_t group, std::string_view area) {
    const std::string where = gridgeometry::mesh_place(group);
    const HdfReader r(ctx_junc, mesh_hdf_line);
    const HdfArray<int32_t> ji = r.ints(r.dataset(group, ds_juncinfo), 2, 3);
    const HdfArray<int32_t> jf = r.ints(r.dataset(group, ds_juncface), 2, 2);
    const HdfArray<float> jn = r.reals(r.dataset(group, ds_juncnormal), 2, 2);
    const HdfArray<float> jl = r.reals(r.dataset(group, ds_junclen), 2, 3);
    const int32_t nj = rows_of(ji);
    if (nj != g.njunctions)
        mesh_dataset_stop(ctx_junc, ds_juncinfo, -1, std::to_string(nj) + " rows for " + std::to_string(g.njunctions) + " junctions",
                          where);
    // The branch count (third value) is limited to 8, as for the cells of a 2D mesh.
    std::vector<int32_t> counts(static_cast<std::size_t>(nj));
    // All counts are gathered first so that the error routine receives the whole list, not just
    // the first junction over the limit.
    for (int32_t j = 0; j < nj; ++j) counts[static_cast<std::size_t>(j)] = ji.at(j, 2);
    if (std::any_of(counts.begin(), counts.end(), [](int32_t n) { return n > max_cell_faces; }))
        err_mod_write_maxcell(area, counts);
    // One branch row is spread over three datasets, so a row is usable only if the shortest of
    // them contains it.
    const int32_t nrows = std::min({rows_of(jf), rows_of(jn), rows_of(jl)});
    for (int32_t j = 0; j < nj; ++j) {
        checked_index(ji.at(j, 0), g.ncells, ctx_junc, ds_juncinfo, j, "cell", where);
        // The first row counts from 1, unlike the cell and face numbers. first = 4 and n = 3 mean
        // rows 4 to 6, so nrows must be at least 6. A junction with no branches passes whatever
        // its first row says.
        const int32_t first = ji.at(j, 1), n = ji.at(j, 2);
        if (n < 0 || (n > 0 && (first < 1 || first + n - 1 > nrows)))
            mesh_dataset_stop(ctx_junc, ds_juncinfo, j,
                              "branch rows " + std::to_string(first) + " to " + std::to_string(first + n - 1) +
                                  " outside the branch datasets (1 to " + std::to_string(nrows) + ")",
                              where);
        for (int32_t b = 0; b < n; ++b)
            checked_index(jf.at(first - 1 + b, 0), g.nxsfaces, ctx_junc, ds_juncface, first - 1 + b, "face", where);
    }
    for (int32_t j = 1; j <= nj; ++j) {
        // A positive celltype is the junction's own number, which leads from the cell back to
        // g.junctions.
        g.celltype(ji.at(j - 1, 0) + 1) = j;
        const int32_t first = ji.at(j - 1, 1), n = ji.at(j - 1, 2);
        gridjunctiondata1d::GridJunctionData1D& d = g.junctions(j);
        gridjunctiondata1d::allocatejunctiondata(d, n);
        for (int32_t b = 1; b <= n; ++b) {
            // One 1 is taken off for the file's 1-based first row and one for the 1-based b: first
            // = 4 and b = 1 give array row 3.
            const hsize_t row = static_cast<hsize_t>(first - 1 + b - 1);
            d.branchface(b) = jf.at(row, 0) + 1;
            d.branchorien(b) = jf.at(row, 1);
            d.branchnormal_x(b) = jn.at(row, 0);
            d.branchnormal_y(b) = jn.at(row, 1);
            d.branchlength_chan(b) = jl.at(row, 0);
            d.branchlength_left(b) = jl.at(row, 1);
            d.branchlength_right(b) = jl.at(row, 2);
        }
    }
}

// Codes every cell that is not a junction by the cross-section faces it has: -1 none, -2 only an
// upstream one, -3 only a downstream one, -4 both. With face 1 from cell 1 to cell 2 and face 2
// from cell 2 to cell 3, cell 1 ends as -3, cell 2 goes from -1 over -2 to -4, and cell 3 ends as
// -2.
void computecellfaces(GridGeometry1D& g) {
    for (int32_t i = 1; i <= g.ncells; ++i) {
        // Any earlier negative code is reset too, so a repeated call starts afresh, while positive
        // junction numbers are kept.
        if (g.celltype(i) <= 0) g.celltype(i) = -1;
        g.cellface_ds(i) = g.cellface_us(i) = 0;
    }
    // The message goes back to 0-based numbers so that they match the file.
    auto second_face = [](int32_t cell, int32_t f, const char* side) {
        err_mod_write(ctx_faces, {"Cell " + std::to_string(cell - 1) + " has a second " + side + " cross-section face (face " +
                                  std::to_string(f - 1) + ")"});
    };
    for (int32_t f = 1; f <= g.nxsfaces; ++f) {
        const int32_t from = g.facecell_us(f);
        // This is a reference, so assigning to tf changes the stored code. The face lies at the
        // downstream end of its upstream cell and is therefore recorded in cellface_ds.
        int32_t& tf = g.celltype(from);
        // Codes -1 and -2 have no downstream face yet. A cell at -3 or -4 has one already and is
        // reported; a junction cell is passed over, since its faces are held in its branch list.
        if (tf == -1 || tf == -2) {
            tf = tf == -1 ? -3 : -4;
            g.cellface_ds(from) = f;
        } else if (tf <= 0) {
            second_face(from, f, "downstream");
        }
        const int32_t to = g.facecell_ds(f);
        int32_t& tt = g.celltype(to);
        // This mirrors the step above: -1 and -3 still lack an upstream face.
        if (tt == -1 || tt == -3) {
            tt = tt == -1 ? -2 : -4;
            g.cellface_us(to) = f;
        } else if (tt <= 0) {
            second_face(to, f, "upstream");
        }
    }
}

// Counts the sides of each cell, allocates lists of exactly that size and then fills them.
// facecell_us and facecell_ds must already hold the side slots after the faces.
void computecellsides(GridGeometry1D& g) {
    // There is one extra element because cells count from 1; element 0 stays unused.
    std::vector<int32_t> n(static_cast<std::size_t>(g.ncells) + 1, 0);
    for (int32_t s = 1; s <= g.nsides; ++s) {
        n[static_cast<std::size_t>(g.facecell_us(g.nxsfaces + s))] += 1;
        n[static_cast<std::size_t>(g.facecell_ds(g.nxsfaces + s))] += 1;
    }
    for (int32_t i = 1; i <= g.ncells; ++i) {
        struccelldata::allocatecellsdata(g.cellsides(i), n[static_cast<std::size_t>(i)]);
        // append uses count as its fill position, so it must start at zero and ends at the number
        // counted above.
        g.cellsides(i).count = 0;
    }
    auto append = [&](int32_t cell, int32_t f, int32_t orien) {
        struccelldata::StrucCellData& l = g.cellsides(cell);
        l.count += 1;
        l.idx(l.count) = f;
        l.orien(l.count) = orien;
    };
    for (int32_t s = 1; s <= g.nsides; ++s) {
        const int32_t f = g.nxsfaces + s;
        // The list stores the slot in the combined face numbering, not the side number. The
        // upstream cell gets +1 and the downstream cell -1, so a side appears with opposite signs
        // in its two lists.
        append(g.facecell_us(f), f, 1);
        append(g.facecell_ds(f), f, -1);
    }
}

}  // namespace gridgeometry1d

namespace gridbathymetry1d {

namespace {

constexpr const char* ds_cellinfo = "Cells Volume Elevation Info";
constexpr const char* ds_cellvalues = "Cells Volume Elevation Values";
constexpr const char* ds_sainfo = "Storage Areas Volume Elevation Info";
constexpr const char* ds_savalues = "Storage Areas Volume Elevation Values";
constexpr const char* ds_faceinfo = "Faces Area Elevation Info";
constexpr const char* ds_facevalues = "Faces Area Elevation Values";

// (start, count) of info row k as (first row counted from 1, count), checked inside values.
std::pair<int32_t, int32_t> table_rows(const HdfArray<int32_t>& info, int32_t k, int32_t nvalues, int32_t min_count,
                                       const char* ctx, const char* ds, const std::string& where) {
    // A start of 5 with a count of 3 becomes r0 = 6 and covers rows 6 to 8, so at least 8 value
    // rows are needed. With a count of 0 the start is not looked at, and min_count decides whether
    // an empty table is allowed.
    const int32_t r0 = info.at(k, 0) + 1, m = info.at(k, 1);
    if (m < min_count || (m > 0 && (r0 < 1 || r0 + m - 1 > nvalues)))
        mesh_dataset_stop(ctx, ds, k,
                          "rows " + std::to_string(r0 - 1) + " + " + std::to_string(m) + " outside its values (" +
                              std::to_string(nvalues) + " rows)" + (m < min_count ? " or too few points" : ""),
                          where);
    return {r0, m};
}

template <class Table>
void check_rising(const Table& elev, int32_t m, const char* ctx, const char* ds, long row, const std::string& where) {
    // The negated comparison refuses equal elevations and also NaN, which a plain "less or equal"
    // test would let through. A table with a single point always passes.
    for (int32_t j = 2; j <= m; ++j)
        if (!(elev(j) > elev(j - 1)))
            mesh_dataset_stop(ctx, ds, row, "elevations do not increase at point " + std::to_string(j), where);
}

}  // namespace

// Compares the table counts with the grid before allocating. The ordinary cells and the storage
// areas together must make up the grid's cells: 10 cell tables and 2 storage-area tables need
// ncells = 12.
void readbathymetry(GridBathymetry1D& b, hid_t group, const gridgeometry1d::GridGeometry1D& g,
                    const bdrygeometry1d::BdryGeometry1D& bdry) {
    const std::string where = gridgeometry::mesh_place(group);
    const HdfReader r(ctx_bath, mesh_hdf_line);
    const int32_t c = rows_of(r.ints(r.dataset(group, ds_cellinfo), 2, 2));
    const int32_t s = rows_of(r.ints(r.dataset(group, ds_sainfo), 2, 2));
    const int32_t f = rows_of(r.ints(r.dataset(group, ds_faceinfo), 2, 2));
    if (c + s != g.ncells)
        mesh_dataset_stop(ctx_bath, ds_cellinfo, -1,
                          std::to_string(c) + " cell and " + std::to_string(s) + " storage-area tables for " +
                              std::to_string(g.ncells) + " cells",
                          where);
    if (f != g.nxsfaces)
        mesh_dataset_stop(ctx_bath, ds_faceinfo, -1, std::to_string(f) + " tables for " + std::to_string(g.nxsfaces) + " faces",
                          where);
    allocatebathcells(b, c + s);
    allocatebathfaces(b, f);
    // readbathfaceinfo reaches the face cells and boundary flags through b, so the views must be
    // bound before it runs.
    bindviews(b, g, bdry);
    // Cells come before faces, because the face step reads cell bottoms and the top points of the
    // cell tables.
    readbathcellinfo(b, group, g);
    readbathfaceinfo(b, group);
}

void readbathcellinfo(GridBathymetry1D& b, hid_t group, const gridgeometry1d::GridGeometry1D& g) {
    const std::string where = gridgeometry::mesh_place(group);
    const HdfReader r(ctx_cells, mesh_hdf_line);
    int32_t offset = 0;
    // Storage areas are numbered after the ordinary cells. With 10 cell tables, offset is 10 in
    // the second round and the first storage area becomes cell 11.
    for (const auto& [info_name, values_name] : {std::pair{ds_cellinfo, ds_cellvalues}, std::pair{ds_sainfo, ds_savalues}}) {
        const HdfArray<int32_t> info = r.ints(r.dataset(group, info_name), 2, 2);
        const HdfArray<float> vals = r.reals(r.dataset(group, values_name), 2, 2);
        // Starting from the largest float keeps an empty value dataset from looking like no-data.
        // The scan covers elevations and volumes alike, including rows that no table refers to.
        float lowest = 3.4028235e38f;
        for (float v : vals.v) lowest = std::min(lowest, v);
        if (lowest < -1.0e30f) mesh_dataset_stop(ctx_cells, values_name, -1, "holds a no-data value", where);
        const int32_t rows = rows_of(info), nv = rows_of(vals);
        if (offset + rows > static_cast<int32_t>(b.bathcells.size()))
            mesh_dataset_stop(ctx_cells, info_name, -1, "more tables than cells", where);
        for (int32_t k = 0; k < rows; ++k) {
            const auto [r0, m] = table_rows(info, k, nv, 0, ctx_cells, info_name, where);
            const int32_t q = offset + k + 1;
            gridbathcell1d::GridBathCell1D& t = b.bathcells(q);
            gridbathcell1d::allocatebathcell(t, m);
            // An empty table is accepted here and leaves cellminelev alone; for a boundary cell
            // readbathfaceinfo can still set it from the face.
            if (m == 0) continue;
            for (int32_t j = 1; j <= m; ++j) {
                t.elev(j) = vals.at(static_cast<hsize_t>(r0 + j - 2), 0);
                t.volume(j) = vals.at(static_cast<hsize_t>(r0 + j - 2), 1);
            }
            // This must come before the division below, since two equal elevations would make its
            // divisor zero.
            check_rising(t.elev, m, ctx_cells, info_name, k, where);
            // The area at a point is the slope of the volume up to the next point: elevations 10
            // and 12 with volumes 0 and 50 give 50 / 2 = 25.
            for (int32_t j = 1; j < m; ++j) t.surfarea(j) = (t.volume(j + 1) - t.volume(j)) / (t.elev(j + 1) - t.elev(j));
            // The last point has no interval above it and takes the cell's surface area from the
            // grid instead.
            t.surfarea(m) = q <= g.ncells ? g.cellarea(q) : 0.0;
            b.cellminelev(q) = t.elev(1);
        }
        offset += rows;
    }
}

// Needs the cell tables, the bound views and allocated face tables. Besides filling each table it
// sets the face inverts and the bed steps across faces, and it replaces the bottom of boundary
// cells.
void readbathfaceinfo(GridBathymetry1D& b, hid_t group) {
    const std::string where = gridgeometry::mesh_place(group);
    const HdfReader r(ctx_facetab, mesh_hdf_line);
    const HdfArray<int32_t> info = r.ints(r.dataset(group, ds_faceinfo), 2, 2);
    HdfArray<float> vals = r.reals(r.dataset(group, ds_facevalues), 2, 10);
    const int32_t nf = rows_of(info), nv = rows_of(vals);
    if (nf > static_cast<int32_t>(b.bathfaces.size())) mesh_dataset_stop(ctx_facetab, ds_faceinfo, -1, "more tables than faces", where);
    // n is scaled once per value row, before the rows are dealt out to tables, so a row used by
    // two tables is not scaled twice. A value of 0.03 becomes about 0.0202.
    for (int32_t row = 0; row < nv; ++row)
        for (int c : {3, 6, 9}) {
            float& n = vals.v[static_cast<std::size_t>(row) * vals.cols() + static_cast<std::size_t>(c)];
            n = static_cast<float>(static_cast<double>(n) * n_factor);
        }
    std::vector<int32_t> pairs;
    pairs.reserve(static_cast<std::size_t>(nf) * 2);
    for (int32_t i = 0; i < nf; ++i) {
        // A face needs at least one point, because elev(1) is read as its invert below. All ranges
        // are checked before the first table is filled.
        const auto [r0, m] = table_rows(info, i, nv, 1, ctx_facetab, ds_faceinfo, where);
        pairs.push_back(r0);
        pairs.push_back(m);
    }
    for (int32_t i = 1; i <= nf; ++i) {
        // pairs is flat, with the first row and the count side by side: face 3 uses elements 4 and
        // 5.
        const int32_t r0 = pairs[2 * static_cast<std::size_t>(i - 1)], m = pairs[2 * static_cast<std::size_t>(i - 1) + 1];
        gridbathface1d::GridBathFace1D& t = b.bathfaces(i);
        gridbathface1d::allocatebathface(t, m);
        // hydraulic radius area / perimeter in single precision; 0 for no area or no perimeter
        auto radius = [](float a, float p) { return a == 0.0f || p == 0.0f ? 0.0 : static_cast<double>(a / p); };
        // A value row holds the elevation and then area, wetted perimeter and n for the channel,
        // the left and the right overbank. Perimeters are not stored; they only serve to form the
        // hydraulic radius.
        for (int32_t j = 1; j <= m; ++j) {
            const hsize_t rr = static_cast<hsize_t>(r0 + j - 2);
            t.elev(j) = vals.at(rr, 0);
            t.area_chan(j) = vals.at(rr, 1);
            t.hydrad_chan(j) = radius(vals.at(rr, 1), vals.at(rr, 2));
            t.mann_chan(j) = vals.at(rr, 3);
            t.area_left(j) = vals.at(rr, 4);
            t.hydrad_left(j) = radius(vals.at(rr, 4), vals.at(rr, 5));
            t.mann_left(j) = vals.at(rr, 6);
            t.area_right(j) = vals.at(rr, 7);
            t.hydrad_right(j) = radius(vals.at(rr, 7), vals.at(rr, 8));
            t.mann_right(j) = vals.at(rr, 9);
        }
        gridbathface1d::packbathface(t);
        check_rising([&t](int32_t j) { return t.elev(j); }, m, ctx_facetab, ds_faceinfo, i - 1, where);
        // Elevations rise, so the first point is the lowest.
        b.faceminelev(i) = t.elev(1);
        const int32_t c1 = (*b.facecell_ds)(i), c2 = (*b.facecell_us)(i);
        auto top_of = [&](int32_t cell) {
            const gridbathcell1d::GridBathCell1D& ct = b.bathcells(cell);
            if (ct.npts < 1)
                mesh_dataset_stop(ctx_facetab, ds_faceinfo, i - 1,
                                  "the cell " + std::to_string(cell - 1) + " beside a boundary cell has no volume table", where);
            return ct.elev(ct.npts);
        };
        // Only the lowest bit of the flag counts here: 1 and 3 select this case, 2 does not. The
        // boundary cell takes the face invert as its bottom, and the step uses the top of the
        // table of the cell across the face. If both cells are flagged, the downstream one
        // decides.
        if (((*b.bdrycellflag)(c1) & 1) != 0) {
            b.cellminelev(c1) = b.faceminelev(i);
            b.faceminelevdiff(i) = top_of(c2) - b.faceminelev(i);
        } else if (((*b.bdrycellflag)(c2) & 1) != 0) {
            b.cellminelev(c2) = b.faceminelev(i);
            // The sign stays upstream minus downstream: an invert of 100 and a top of 98 in the
            // downstream cell give 2.
            b.faceminelevdiff(i) = b.faceminelev(i) - top_of(c1);
        } else {
            // Between two other cells the step is the difference of their bottoms: 102 upstream
            // and 100 downstream give 2.
            b.faceminelevdiff(i) = b.cellminelev(c2) - b.cellminelev(c1);
        }
    }
    // Manning's n: the channel, then the left, then the right overbank; the first with a
    // value that is not positive is reported.
    std::vector<int32_t> marks(static_cast<std::size_t>(nv));
    // Every mark is rewritten for each column, so the report for one part of the section carries
    // nothing over from the part before. The negated test marks NaN as well.
    for (int c : {3, 6, 9}) {
        bool any = false;
        for (int32_t row = 0; row < nv; ++row) {
            const bool bad = !(vals.at(static_cast<hsize_t>(row), static_cast<hsize_t>(c)) > 0.0f);
            marks[static_cast<std::size_t>(row)] = bad ? 1 : 0;
            any = any || bad;
        }
        if (any) err_mod_write_manning(pairs, marks);
    }
}

}  // namespace gridbathymetry1d

}  // namespace wep
