// Reading the mesh of a 2D area: the five mesh datasets, the cell and face-point
// connectivity, the edge vectors, dual edges and dual areas, every dataset checked first.
#include "core/text.h"
#include "solver/grid_geometry_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "solver/mesh_errors.h"

namespace wep::gridgeometry {

namespace {

constexpr std::string_view ctx_mesh = "READGridGeometry";
constexpr std::string_view ctx_cells = "READCellDataInfo";
constexpr std::string_view ctx_nodes = "READNodeDataInfo";

constexpr const char* ds_cellcenter = "Cells Center Coordinate";
constexpr const char* ds_cellarea = "Cells Surface Area";
constexpr const char* ds_fpcoord = "FacePoints Coordinate";
constexpr const char* ds_facenormal = "Faces NormalUnitVector and Length";
constexpr const char* ds_facefp = "Faces FacePoint Indexes";
constexpr const char* ds_cellfaceinfo = "Cells Face and Orientation Info";
constexpr const char* ds_cellfacevalues = "Cells Face and Orientation Values";
constexpr const char* ds_cellfp = "Cells FacePoint Indexes";
constexpr const char* ds_fpfaceinfo = "FacePoints Face and Orientation Info";
constexpr const char* ds_fpfacevalues = "FacePoints Face and Orientation Values";
constexpr const char* ds_fpcellinfo = "FacePoints Cell Info";
constexpr const char* ds_fpcellvalues = "FacePoints Cell Index Values";

constexpr double unit_normal_tolerance = 1.0e-3;  // |n| - 1 of a stored unit normal (32-bit values)
constexpr double length_tolerance = 1.0e-3;       // relative, of lengths and areas compared with the face points
constexpr double extent_margin = 1.0e-2;          // real cell centres: part of the extent's diagonal

// Ends the run: the reader's word, the dataset with its 0-based row (row < 0: no row) and
// the fault, and the place of the area.
[[noreturn]] void bad(std::string_view ctx, const GridMeshDatasets& ds, const char* dataset, long row, const std::string& what) {
    mesh_dataset_stop(ctx, dataset, row, what, ds.where);
}

std::string range(long n) { return n > 0 ? "0 to " + std::to_string(n - 1) : "none"; }

// The shape of a dataset: rank, at least min_cols columns and min_rows rows, and values
// for every element.
template <class T>
void check_shape(std::string_view ctx, const GridMeshDatasets& ds, const char* name, const HdfArray<T>& a, int rank,
                 hsize_t min_cols, hsize_t min_rows) {
    hsize_t count = 1;
    for (hsize_t d : a.dims) count *= d;
    const std::string shape = a.dims.size() == 1 ? "[" + std::to_string(a.rows()) + "]"
                                                 : "[" + std::to_string(a.rows()) + "][" + std::to_string(a.cols()) + "]";
    if (static_cast<int>(a.dims.size()) != rank || count != a.v.size())
        bad(ctx, ds, name, -1, "expected rank " + std::to_string(rank) + ", found " + shape);
    if (rank == 2 && a.cols() < min_cols)
        bad(ctx, ds, name, -1, "at least " + std::to_string(min_cols) + " columns needed, found " + shape);
    if (a.rows() < min_rows)
        bad(ctx, ds, name, -1, "at least " + std::to_string(min_rows) + " rows needed, found " + shape);
}

int32_t as_count(std::string_view ctx, const GridMeshDatasets& ds, const char* name, hsize_t rows) {
    if (rows > static_cast<hsize_t>(INT32_MAX)) bad(ctx, ds, name, -1, std::to_string(rows) + " rows is too many");
    return static_cast<int32_t>(rows);
}

// Steps 1 to 7 of the mesh: counts, allocation, centres, areas, face points, faces.
void buildmesh(GridGeometry& g, const GridMeshDatasets& ds) {
    check_shape(ctx_mesh, ds, ds_cellcenter, ds.cellcenter, 2, 2, 0);
    check_shape(ctx_mesh, ds, ds_fpcoord, ds.facepointcoord, 2, 2, 0);
    check_shape(ctx_mesh, ds, ds_facenormal, ds.facenormal, 2, 3, 0);
    const int32_t nc = as_count(ctx_mesh, ds, ds_cellcenter, ds.cellcenter.rows());
    const int32_t np = as_count(ctx_mesh, ds, ds_fpcoord, ds.facepointcoord.rows());
    const int32_t nf = as_count(ctx_mesh, ds, ds_facenormal, ds.facenormal.rows());
    check_shape(ctx_mesh, ds, ds_cellarea, ds.cellarea, 1, 0, static_cast<hsize_t>(nc));
    check_shape(ctx_mesh, ds, ds_facefp, ds.facefacepoints, 2, 2, static_cast<hsize_t>(nf));
    for (int32_t i = 0; i < nf; ++i)
        for (hsize_t col = 0; col < 2; ++col) {
            const int32_t p = ds.facefacepoints.at(static_cast<hsize_t>(i), col);
            if (p < 0 || p >= np)
                bad(ctx_mesh, ds, ds_facefp, i, "face point " + std::to_string(p) + ", the mesh has " + range(np));
        }

    // every coordinate, normal, length and area is a number; areas and lengths are not
    // negative; a normal is a unit vector
    for (int32_t i = 0; i < nc; ++i) {
        const auto r = static_cast<hsize_t>(i);
        const double x = ds.cellcenter.at(r, 0), y = ds.cellcenter.at(r, 1);
        if (!std::isfinite(x) || !std::isfinite(y))
            bad(ctx_mesh, ds, ds_cellcenter, i, "centre (" + g7_text(x) + ", " + g7_text(y) + ") is not a number");
        const double a = ds.cellarea.v[r];
        if (!std::isfinite(a) || a < 0.0) bad(ctx_mesh, ds, ds_cellarea, i, "surface area " + g7_text(a) + " of cell " + std::to_string(i));
    }
    for (int32_t i = 0; i < np; ++i) {
        const auto r = static_cast<hsize_t>(i);
        const double x = ds.facepointcoord.at(r, 0), y = ds.facepointcoord.at(r, 1);
        if (!std::isfinite(x) || !std::isfinite(y))
            bad(ctx_mesh, ds, ds_fpcoord, i, "face point (" + g7_text(x) + ", " + g7_text(y) + ") is not a number");
    }
    for (int32_t i = 0; i < nf; ++i) {
        const auto r = static_cast<hsize_t>(i);
        const double nx = ds.facenormal.at(r, 0), ny = ds.facenormal.at(r, 1), len = ds.facenormal.at(r, 2);
        const double norm = std::hypot(nx, ny);
        if (!(std::fabs(norm - 1.0) <= unit_normal_tolerance))
            bad(ctx_mesh, ds, ds_facenormal, i, "normal (" + g7_text(nx) + ", " + g7_text(ny) + ") is not a unit vector");
        if (!std::isfinite(len) || len < 0.0) bad(ctx_mesh, ds, ds_facenormal, i, "length " + g7_text(len));
    }

    allocategridgeometry(g, nc, np, nf);
    for (int32_t i = 1; i <= nc; ++i) {
        const auto r = static_cast<hsize_t>(i - 1);
        g.cellx(i) = ds.cellcenter.at(r, 0);
        g.celly(i) = ds.cellcenter.at(r, 1);
        g.cellinvarea(i) = 1.0 / static_cast<double>(ds.cellarea.v[r]);
    }
    for (int32_t i = 1; i <= np; ++i) {
        const auto r = static_cast<hsize_t>(i - 1);
        g.facepointx(i) = ds.facepointcoord.at(r, 0);
        g.facepointy(i) = ds.facepointcoord.at(r, 1);
    }
    for (int32_t i = 1; i <= nf; ++i) {
        const auto r = static_cast<hsize_t>(i - 1);
        g.facenormalx(i) = ds.facenormal.at(r, 0);
        g.facenormaly(i) = ds.facenormal.at(r, 1);
        g.facelength(i) = static_cast<double>(ds.facenormal.at(r, 2));
        g.facepointa(i) = ds.facefacepoints.at(r, 0) + 1;
        g.facepointb(i) = ds.facefacepoints.at(r, 1) + 1;
    }
}

// An entry list: row `row` of an info dataset holds a first row and a count that must
// lie inside the values (nvalues rows).
void check_span(std::string_view ctx, const GridMeshDatasets& ds, const char* info, const HdfArray<int32_t>& a,
                hsize_t row, hsize_t nvalues) {
    const int64_t first = a.at(row, 0), count = a.at(row, 1);
    if (first < 0 || count < 0 || first + count > static_cast<int64_t>(nvalues))
        bad(ctx, ds, info, static_cast<long>(row),
            "first row " + std::to_string(first) + " and count " + std::to_string(count) + " do not fit the " +
                std::to_string(nvalues) + " stored entries");
}

// The entries of all lists of one kind together must fit a 32-bit position (the counts
// are checked to be at least 0 already).
void check_total(std::string_view ctx, const GridMeshDatasets& ds, const char* info, const std::vector<int32_t>& counts,
                 const char* what) {
    int64_t total = 0;
    for (const int32_t n : counts) total += n;
    if (total > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) - 1)
        bad(ctx, ds, info, -1, std::to_string(total) + " " + what + " listed in all, more than can be stored");
}

// A (face, orientation) pair of a values dataset.
void check_face_pair(std::string_view ctx, const GridMeshDatasets& ds, const char* values, const HdfArray<int32_t>& a,
                     hsize_t row, int32_t nf) {
    const int32_t f = a.at(row, 0), o = a.at(row, 1);
    if (f < 0 || f >= nf)
        bad(ctx, ds, values, static_cast<long>(row), "face " + std::to_string(f) + ", the mesh has faces " + range(nf));
    if (o != 1 && o != -1)
        bad(ctx, ds, values, static_cast<long>(row), "orientation " + std::to_string(o) + ", expected 1 or -1");
}

// Whether a count of an info dataset (its column 1) is above limit, over every row.
bool count_above(const HdfArray<int32_t>& info, int32_t limit) {
    bool over = false;
    for (hsize_t r = 0; r < info.rows(); ++r) over = over || info.at(r, 1) > limit;
    return over;
}

// The counts of an info dataset, row by row.
std::vector<int32_t> counts_of(const HdfArray<int32_t>& info) {
    std::vector<int32_t> counts(static_cast<std::size_t>(info.rows()));
    for (hsize_t r = 0; r < info.rows(); ++r) counts[r] = info.at(r, 1);
    return counts;
}

// Cells: connectivity records, left and right cells of the faces, edge vectors.
void buildcells(GridGeometry& g, const GridMeshDatasets& ds, std::string_view area) {
    const int32_t nc = g.ncells, nf = g.nfaces, np = g.nfacepoints;
    const HdfArray<int32_t>& info = ds.cellfaceinfo;
    const HdfArray<int32_t>& vals = ds.cellfacevalues;
    const HdfArray<int32_t>& fps = ds.cellfacepoints;
    check_shape(ctx_cells, ds, ds_cellfaceinfo, info, 2, 2, static_cast<hsize_t>(nc));
    // the limit of faces per cell, over every row, before anything of the cells is stored
    if (count_above(info, max_cell_faces)) err_mod_write_maxcell(area, counts_of(info));
    check_shape(ctx_cells, ds, ds_cellfacevalues, vals, 2, 2, 0);
    check_shape(ctx_cells, ds, ds_cellfp, fps, 2, 1, static_cast<hsize_t>(nc));

    bool seen_virtual = false;
    std::vector<int32_t> nnodes(static_cast<std::size_t>(nc));
    for (int32_t c = 0; c < nc; ++c) {
        const auto r = static_cast<hsize_t>(c);
        check_span(ctx_cells, ds, ds_cellfaceinfo, info, r, vals.rows());
        const int32_t first = info.at(r, 0), count = info.at(r, 1);
        for (int32_t k = 0; k < count; ++k) check_face_pair(ctx_cells, ds, ds_cellfacevalues, vals, static_cast<hsize_t>(first + k), nf);
        int32_t nn = 0;
        bool filler = false;
        for (hsize_t col = 0; col < fps.cols(); ++col) {
            const int32_t p = fps.at(r, col);
            if (p == -1) {
                filler = true;
            } else if (p < 0 || p >= np) {
                bad(ctx_cells, ds, ds_cellfp, c, "face point " + std::to_string(p) + ", the mesh has " + range(np));
            } else if (filler) {
                bad(ctx_cells, ds, ds_cellfp, c, "face point " + std::to_string(p) + " after a -1 filler");
            } else {
                ++nn;
            }
        }
        // a closed cell has one face point per face; the one-face boundary cell has the two
        // ends of its face
        if (nn != (count == 1 ? 2 : count))
            bad(ctx_cells, ds, ds_cellfp, c,
                std::to_string(nn) + " face points for " + std::to_string(count) + " faces (a cell has as many face " +
                    "points as faces, a one-face boundary cell two)");
        if (count == 1) {
            seen_virtual = true;
        } else if (seen_virtual) {
            bad(ctx_cells, ds, ds_cellfaceinfo, c,
                "a cell of " + std::to_string(count) + " faces after the one-face boundary cells");
        }
        nnodes[static_cast<std::size_t>(c)] = nn;
    }

    std::vector<int32_t> nfaces(static_cast<std::size_t>(nc));
    for (int32_t c = 0; c < nc; ++c) nfaces[static_cast<std::size_t>(c)] = info.at(static_cast<hsize_t>(c), 1);
    check_total(ctx_cells, ds, ds_cellfaceinfo, nfaces, "faces");
    gridcelldata::allocatecelldata(g.celldata, nfaces, nnodes);
    for (int32_t c = 1; c <= nc; ++c) {
        const auto r = static_cast<hsize_t>(c - 1);
        const int32_t nfc = info.at(r, 1), s = info.at(r, 0);
        const int32_t nn = nnodes[r];
        const gridcelldata::GridCellDataEdit cd = g.celldata.edit(c);
        for (int32_t k = 1; k <= nn; ++k) cd.ccwnodes(k) = fps.at(r, static_cast<hsize_t>(k - 1)) + 1;
        for (int32_t k = 1; k <= nfc; ++k) {
            const auto vr = static_cast<hsize_t>(s + k - 1);
            cd.ccwfaces(k) = vals.at(vr, 0) + 1;
            cd.ccwfaceoriens(k) = static_cast<int8_t>(vals.at(vr, 1));  // +1 or -1 (checked)
            const int32_t f = cd.ccwfaces(k);
            int32_t& side = cd.ccwfaceoriens(k) > 0 ? g.faceleftcell(f) : g.facerightcell(f);
            if (side != 0 && side != c)
                bad(ctx_cells, ds, ds_cellfacevalues, static_cast<long>(vr),
                    "face " + std::to_string(f - 1) + " is already the " + (cd.ccwfaceoriens(k) > 0 ? "left" : "right") +
                        " face of cell " + std::to_string(side - 1) + ", cell " + std::to_string(c - 1) + " lists it again");
            side = c;
        }
        const bool closed = nn == nfc;
        for (int32_t k = 1; k <= nfc; ++k) {
            const int32_t a = cd.ccwnodes(k), b = cd.ccwnodes(closed && k == nfc ? 1 : k + 1);
            cd.ccwfacedxs(k) = g.facepointx(b) - g.facepointx(a);
            cd.ccwfacedys(k) = g.facepointy(b) - g.facepointy(a);
        }
    }
    for (int32_t f = 1; f <= nf; ++f) {
        if (g.faceleftcell(f) == 0 || g.facerightcell(f) == 0)
            bad(ctx_cells, ds, ds_cellfacevalues, -1,
                "face " + std::to_string(f - 1) + " has no " + (g.faceleftcell(f) == 0 ? "left" : "right") +
                    " cell: no cell lists it with orientation " + (g.faceleftcell(f) == 0 ? "1" : "-1"));
    }
}

// Face points: connectivity records, dual edges and inverse dual areas.
void buildnodes(GridGeometry& g, const GridMeshDatasets& ds, std::string_view area) {
    const int32_t nc = g.ncells, nf = g.nfaces, np = g.nfacepoints;
    const HdfArray<int32_t>& finfo = ds.nodefaceinfo;
    const HdfArray<int32_t>& fvals = ds.nodefacevalues;
    const HdfArray<int32_t>& cinfo = ds.nodecellinfo;
    const HdfArray<int32_t>& cvals = ds.nodecellvalues;
    check_shape(ctx_nodes, ds, ds_fpfaceinfo, finfo, 2, 2, static_cast<hsize_t>(np));
    check_shape(ctx_nodes, ds, ds_fpfacevalues, fvals, 2, 2, 0);
    check_shape(ctx_nodes, ds, ds_fpcellinfo, cinfo, 2, 2, static_cast<hsize_t>(np));
    check_shape(ctx_nodes, ds, ds_fpcellvalues, cvals, 1, 0, 0);
    if (count_above(cinfo, max_node_cells)) err_mod_write_maxfacepoint(area, counts_of(cinfo));
    for (int32_t j = 0; j < np; ++j) {
        const auto r = static_cast<hsize_t>(j);
        check_span(ctx_nodes, ds, ds_fpfaceinfo, finfo, r, fvals.rows());
        check_span(ctx_nodes, ds, ds_fpcellinfo, cinfo, r, cvals.rows());
        const int32_t fs = finfo.at(r, 0), nfp = finfo.at(r, 1), cs = cinfo.at(r, 0), ncp = cinfo.at(r, 1);
        for (int32_t k = 0; k < nfp; ++k) check_face_pair(ctx_nodes, ds, ds_fpfacevalues, fvals, static_cast<hsize_t>(fs + k), nf);
        for (int32_t l = 0; l < ncp; ++l) {
            const int32_t c = cvals.v[static_cast<std::size_t>(cs + l)];
            if (c < 0 || c >= nc)
                bad(ctx_nodes, ds, ds_fpcellvalues, cs + l, "cell " + std::to_string(c) + ", the mesh has cells " + range(nc));
        }
        // an interior face point has as many cells as faces, a perimeter face point one more
        if (ncp != nfp && ncp != nfp + 1)
            bad(ctx_nodes, ds, ds_fpcellinfo, j,
                std::to_string(ncp) + " cells for " + std::to_string(nfp) + " faces (as many cells as faces, or one " +
                    "more on the perimeter)");
    }

    std::vector<int32_t> nfaces(static_cast<std::size_t>(np)), ncells(static_cast<std::size_t>(np));
    for (int32_t j = 0; j < np; ++j) {
        nfaces[static_cast<std::size_t>(j)] = finfo.at(static_cast<hsize_t>(j), 1);
        ncells[static_cast<std::size_t>(j)] = cinfo.at(static_cast<hsize_t>(j), 1);
    }
    check_total(ctx_nodes, ds, ds_fpfaceinfo, nfaces, "faces");
    check_total(ctx_nodes, ds, ds_fpcellinfo, ncells, "cells");
    gridnodedata::allocatenodedata(g.nodedata, nfaces, ncells);
    std::vector<double> xc, yc;
    for (int32_t j = 1; j <= np; ++j) {
        const auto r = static_cast<hsize_t>(j - 1);
        const int32_t fs = finfo.at(r, 0), nfp = finfo.at(r, 1), cs = cinfo.at(r, 0), ncp = cinfo.at(r, 1);
        const gridnodedata::GridNodeDataEdit n = g.nodedata.edit(j);
        for (int32_t l = 1; l <= ncp; ++l) n.ccwcells(l) = cvals.v[static_cast<std::size_t>(cs + l - 1)] + 1;
        for (int32_t k = 1; k <= nfp; ++k) {
            n.ccwfaces(k) = fvals.at(static_cast<hsize_t>(fs + k - 1), 0) + 1;
            n.ccwfaceoriens(k) = static_cast<int8_t>(fvals.at(static_cast<hsize_t>(fs + k - 1), 1));  // +1 or -1 (checked)
        }
        xc.assign(static_cast<std::size_t>(ncp) + 1, 0.0);
        yc.assign(static_cast<std::size_t>(ncp) + 1, 0.0);
        for (int32_t l = 1; l <= ncp; ++l) {
            xc[static_cast<std::size_t>(l)] = g.cellx(n.ccwcells(l));
            yc[static_cast<std::size_t>(l)] = g.celly(n.ccwcells(l));
        }
        const bool closed = ncp == nfp;
        for (int32_t k = 1; k <= nfp; ++k) {
            const auto a = static_cast<std::size_t>(k), b = static_cast<std::size_t>(closed && k == nfp ? 1 : k + 1);
            n.ccwdualdxs(k) = xc[b] - xc[a];
            n.ccwdualdys(k) = yc[b] - yc[a];
        }
        double s = 0.0;
        for (int32_t i = 2; i <= ncp - 1; ++i) {
            const auto u = static_cast<std::size_t>(i), w = static_cast<std::size_t>(i + 1);
            s += (xc[u] - xc[1]) * (yc[w] - yc[1]) - (yc[u] - yc[1]) * (xc[w] - xc[1]);
        }
        g.facepointinvdualarea(j) = 1.0 / (0.5 * s);
    }
}

// The topology of the mesh, once every record is filled: the lists of cells and of face
// points describe one and the same mesh, counter-clockwise.
//   a face has two different cells; a one-face boundary cell is the right cell of its face;
//   face k of a cell joins its face points k and k+1 (either way round) and no face or
//   face point repeats in a cell's lists;
//   every face of a face point ends there, no face or cell repeats in its lists, every cell
//   around it has it among its face points, and every cell that has it is around it;
//   around a face point, the face after cell k is the face of cell k that ends at the point
//   and the face before it the face that starts there (counter-clockwise, as the cell's own
//   list runs); a boundary cell sits at an open end of a perimeter fan with its face there;
//   the orientation of face k at a face point is +1 exactly when cell k is its left cell.
void checkconnectivity(const GridGeometry& g, const GridMeshDatasets& ds) {
    const int32_t nc = g.ncells, nf = g.nfaces, np = g.nfacepoints;
    auto cell_row = [&](int32_t c, int32_t k) { return static_cast<long>(ds.cellfaceinfo.at(static_cast<hsize_t>(c - 1), 0)) + k - 1; };
    auto fp_face_row = [&](int32_t p, int32_t k) { return static_cast<long>(ds.nodefaceinfo.at(static_cast<hsize_t>(p - 1), 0)) + k - 1; };
    auto fp_cell_row = [&](int32_t p, int32_t l) { return static_cast<long>(ds.nodecellinfo.at(static_cast<hsize_t>(p - 1), 0)) + l - 1; };
    const std::string c_ = "cell ", f_ = "face ", p_ = "face point ";
    auto id = [](int32_t i) { return std::to_string(static_cast<int64_t>(i) - 1); };

    for (int32_t f = 1; f <= nf; ++f)
        if (g.faceleftcell(f) == g.facerightcell(f))
            bad(ctx_cells, ds, ds_cellfacevalues, -1, f_ + id(f) + " has " + c_ + id(g.faceleftcell(f)) + " on both sides");
    for (int32_t c = 1; c <= nc; ++c) {
        const GridCellData& cd = g.celldata(c);
        const bool closed = cd.numnodes == cd.numfaces;
        for (int32_t k = 1; k <= cd.numnodes; ++k)
            for (int32_t l = 1; l < k; ++l)
                if (cd.ccwnodes(k) == cd.ccwnodes(l))
                    bad(ctx_cells, ds, ds_cellfp, c - 1, p_ + id(cd.ccwnodes(k)) + " appears twice in " + c_ + id(c));
        for (int32_t k = 1; k <= cd.numfaces; ++k) {
            const int32_t f = cd.ccwfaces(k);
            for (int32_t l = 1; l < k; ++l)
                if (cd.ccwfaces(l) == f)
                    bad(ctx_cells, ds, ds_cellfacevalues, cell_row(c, k), f_ + id(f) + " appears twice in " + c_ + id(c));
            const int32_t a = cd.ccwnodes(k), b = cd.ccwnodes(closed && k == cd.numfaces ? 1 : k + 1);
            const int32_t fa = g.facepointa(f), fb = g.facepointb(f);
            if (!((a == fa && b == fb) || (a == fb && b == fa)))
                bad(ctx_cells, ds, ds_cellfacevalues, cell_row(c, k),
                    f_ + id(f) + " joins face points " + id(fa) + " and " + id(fb) + ", but face " + std::to_string(k - 1) +
                        " of " + c_ + id(c) + " runs from its face point " + id(a) + " to " + id(b));
        }
        if (cd.numfaces == 1 && cd.ccwfaceoriens(1) != -1)
            bad(ctx_cells, ds, ds_cellfacevalues, cell_row(c, 1),
                "the one-face boundary " + c_ + id(c) + " must be the right cell of " + f_ + id(cd.ccwfaces(1)) +
                    " (orientation -1)");
    }

    // the face of cell c that starts (from = true) or ends at face point p, 0 for none
    auto face_at = [&](int32_t c, int32_t p, bool from) {
        const GridCellData& cd = g.celldata(c);
        const bool closed = cd.numnodes == cd.numfaces;
        for (int32_t k = 1; k <= cd.numfaces; ++k) {
            const int32_t a = cd.ccwnodes(k), b = cd.ccwnodes(closed && k == cd.numfaces ? 1 : k + 1);
            if ((from ? a : b) == p) return cd.ccwfaces(k);
        }
        return 0;
    };
    for (int32_t p = 1; p <= np; ++p) {
        const GridNodeData& n = g.nodedata(p);
        for (int32_t k = 1; k <= n.numfaces; ++k) {
            const int32_t f = n.ccwfaces(k);
            if (g.facepointa(f) != p && g.facepointb(f) != p)
                bad(ctx_nodes, ds, ds_fpfacevalues, fp_face_row(p, k), f_ + id(f) + " does not end at " + p_ + id(p));
            for (int32_t l = 1; l < k; ++l)
                if (n.ccwfaces(l) == f)
                    bad(ctx_nodes, ds, ds_fpfacevalues, fp_face_row(p, k), f_ + id(f) + " appears twice at " + p_ + id(p));
        }
        for (int32_t l = 1; l <= n.numcells; ++l) {
            const int32_t c = n.ccwcells(l);
            for (int32_t m = 1; m < l; ++m)
                if (n.ccwcells(m) == c)
                    bad(ctx_nodes, ds, ds_fpcellvalues, fp_cell_row(p, l), c_ + id(c) + " appears twice at " + p_ + id(p));
            const GridCellData& cd = g.celldata(c);
            bool has = false;
            for (int32_t k = 1; k <= cd.numnodes; ++k) has = has || cd.ccwnodes(k) == p;
            if (!has)
                bad(ctx_nodes, ds, ds_fpcellvalues, fp_cell_row(p, l), c_ + id(c) + " does not have " + p_ + id(p) + " among its face points");
            const NodeCellFaces s = nodecellfaces(g, p, l);
            const int32_t before = s.before > 0 ? n.ccwfaces(s.before) : 0, after = s.after > 0 ? n.ccwfaces(s.after) : 0;
            bool fits;
            if (cd.numfaces == 1) {
                // at an open end of the fan, with its face
                fits = (before == 0) != (after == 0) && (before == cd.ccwfaces(1) || after == cd.ccwfaces(1));
            } else {
                fits = before != 0 && after != 0 && before == face_at(c, p, true) && after == face_at(c, p, false);
            }
            if (!fits)
                bad(ctx_nodes, ds, ds_fpcellvalues, fp_cell_row(p, l),
                    c_ + id(c) + " at " + p_ + id(p) + " lies between faces " + (before ? id(before) : std::string("(none)")) +
                        " and " + (after ? id(after) : std::string("(none)")) + ", but its own faces there are " +
                        (face_at(c, p, true) ? id(face_at(c, p, true)) : std::string("(none)")) + " and " +
                        (face_at(c, p, false) ? id(face_at(c, p, false)) : std::string("(none)")) +
                        " (counter-clockwise)");
        }
        for (int32_t k = 1; k <= n.numfaces; ++k) {
            const int32_t f = n.ccwfaces(k), c = n.ccwcells(nodefacecells(g, p, k).before);
            if ((n.ccwfaceoriens(k) > 0) != (g.faceleftcell(f) == c))
                bad(ctx_nodes, ds, ds_fpfacevalues, fp_face_row(p, k),
                    "orientation " + std::to_string(n.ccwfaceoriens(k)) + " of " + f_ + id(f) + " at " + p_ + id(p) + ", but " +
                        c_ + id(c) + " before it is its " + (g.faceleftcell(f) == c ? "left" : "right") + " cell");
        }
    }
    // every cell is around each of its face points
    for (int32_t c = 1; c <= nc; ++c) {
        const GridCellData& cd = g.celldata(c);
        for (int32_t k = 1; k <= cd.numnodes; ++k) {
            const GridNodeData& n = g.nodedata(cd.ccwnodes(k));
            bool found = false;
            for (int32_t l = 1; l <= n.numcells && !found; ++l) found = n.ccwcells(l) == c;
            if (!found)
                bad(ctx_nodes, ds, ds_fpcellinfo, cd.ccwnodes(k) - 1,
                    p_ + id(cd.ccwnodes(k)) + " does not list " + c_ + id(c) + ", which has it among its face points");
        }
    }
}

// The values of the mesh, once its topology holds.
//   a real cell's face points run counter-clockwise around a positive area;
//   no face is shorter than the distance between its face points (a face may bend, never
//   be shorter than its chord), and its normal points out of its left cell;
//   a real cell's surface area is positive and not above that of a circle with the cell's
//   perimeter (the sum of its face lengths): no shape of the faces can enclose more;
//   the centre of a real cell lies within the extent of the face points (with a margin of
//   a hundredth of its diagonal), that of a boundary cell within one diagonal of it.
void checkmeshvalues(const GridGeometry& g, const GridMeshDatasets& ds) {
    const int32_t nc = g.ncells, nf = g.nfaces, np = g.nfacepoints;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int32_t p = 1; p <= np; ++p) {
        const double x = g.facepointx(p), y = g.facepointy(p);
        x0 = p == 1 ? x : std::min(x0, x);
        x1 = p == 1 ? x : std::max(x1, x);
        y0 = p == 1 ? y : std::min(y0, y);
        y1 = p == 1 ? y : std::max(y1, y);
    }
    const double diag = std::hypot(x1 - x0, y1 - y0);
    for (int32_t f = 1; f <= nf; ++f) {
        const int32_t a = g.facepointa(f), b = g.facepointb(f);
        const double chord = std::hypot(g.facepointx(b) - g.facepointx(a), g.facepointy(b) - g.facepointy(a));
        const double len = g.facelength(f);
        if (chord > len * (1.0 + length_tolerance) + 1.0e-9 * diag)
            bad(ctx_mesh, ds, ds_facenormal, f - 1,
                "length " + g7_text(len) + " of face " + std::to_string(f - 1) + " is shorter than the distance " + g7_text(chord) +
                    " between its face points " + std::to_string(a - 1) + " and " + std::to_string(b - 1));
    }
    for (int32_t c = 1; c <= nc; ++c) {
        const GridCellData& cd = g.celldata(c);
        const double area = ds.cellarea.v[static_cast<std::size_t>(c - 1)];
        const std::string cell = "cell " + std::to_string(c - 1);
        if (cd.numfaces >= 2) {
            double a2 = 0.0, perimeter = 0.0;
            const double xr = g.facepointx(cd.ccwnodes(1)), yr = g.facepointy(cd.ccwnodes(1));
            for (int32_t k = 1; k <= cd.numfaces; ++k) {
                const int32_t p = cd.ccwnodes(k);
                a2 += (g.facepointx(p) - xr) * cd.ccwfacedys(k) - (g.facepointy(p) - yr) * cd.ccwfacedxs(k);
                perimeter += g.facelength(cd.ccwfaces(k));
            }
            if (!(a2 > 0.0))
                bad(ctx_cells, ds, ds_cellfp, c - 1,
                    "the face points of " + cell + " do not run counter-clockwise around an area (twice its area: " + g7_text(a2) + ")");
            for (int32_t k = 1; k <= cd.numfaces; ++k) {
                // the outward normal of face k of the cell is (dy, -dx) of its edge vector
                const int32_t f = cd.ccwfaces(k);
                const double out = (g.facenormalx(f) * cd.ccwfacedys(k) - g.facenormaly(f) * cd.ccwfacedxs(k)) *
                                   static_cast<double>(cd.ccwfaceoriens(k));
                if (!(out > 0.0))
                    bad(ctx_mesh, ds, ds_facenormal, f - 1,
                        "the normal of face " + std::to_string(f - 1) + " does not point from its left cell " +
                            std::to_string(g.faceleftcell(f) - 1) + " to its right cell " + std::to_string(g.facerightcell(f) - 1));
            }
            const double most = perimeter * perimeter / (4.0 * 3.141592653589793) * (1.0 + length_tolerance);
            if (!(area > 0.0) || area > most)
                bad(ctx_mesh, ds, ds_cellarea, c - 1,
                    "surface area " + g7_text(area) + " of " + cell + ", which needs an area above 0 and at most " + g7_text(most) +
                        " (a circle of its perimeter " + g7_text(perimeter) + ")");
        }
        const double m = cd.numfaces == 1 ? diag : extent_margin * diag;
        const double x = g.cellx(c), y = g.celly(c);
        if (!(x >= x0 - m && x <= x1 + m && y >= y0 - m && y <= y1 + m))
            bad(ctx_mesh, ds, ds_cellcenter, c - 1,
                "centre (" + g7_text(x) + ", " + g7_text(y) + ") of " + cell + " lies outside the extent of the mesh's face points, (" +
                    g7_text(x0) + ", " + g7_text(y0) + ") to (" + g7_text(x1) + ", " + g7_text(y1) + ")" +
                    (cd.numfaces == 1 ? ", by more than its diagonal" : ""));
    }
}

void fetchmesh(hid_t group, GridMeshDatasets& ds) {
    const HdfReader r(ctx_mesh, mesh_hdf_line);
    ds.cellcenter = r.doubles(r.dataset(group, ds_cellcenter), 2, 2);
    ds.cellarea = r.reals(r.dataset(group, ds_cellarea), 1, 0);
    ds.facepointcoord = r.doubles(r.dataset(group, ds_fpcoord), 2, 2);
    ds.facenormal = r.reals(r.dataset(group, ds_facenormal), 2, 3);
    ds.facefacepoints = r.ints(r.dataset(group, ds_facefp), 2, 2);
}

void fetchcells(hid_t group, GridMeshDatasets& ds) {
    const HdfReader r(ctx_cells, mesh_hdf_line);
    ds.cellfaceinfo = r.ints(r.dataset(group, ds_cellfaceinfo), 2, 2);
    ds.cellfacevalues = r.ints(r.dataset(group, ds_cellfacevalues), 2, 2);
    ds.cellfacepoints = r.ints(r.dataset(group, ds_cellfp), 2, 1);
}

void fetchnodes(hid_t group, GridMeshDatasets& ds) {
    const HdfReader r(ctx_nodes, mesh_hdf_line);
    ds.nodefaceinfo = r.ints(r.dataset(group, ds_fpfaceinfo), 2, 2);
    ds.nodefacevalues = r.ints(r.dataset(group, ds_fpfacevalues), 2, 2);
    ds.nodecellinfo = r.ints(r.dataset(group, ds_fpcellinfo), 2, 2);
    ds.nodecellvalues = r.ints(r.dataset(group, ds_fpcellvalues), 1, 0);
}

}  // namespace

std::string mesh_place(hid_t obj) {
    std::string file = "?";
    const ssize_t n = H5Fget_name(obj, nullptr, 0);
    if (n > 0) {
        file.assign(static_cast<std::size_t>(n) + 1, '\0');
        if (H5Fget_name(obj, file.data(), file.size()) >= 0) file.resize(static_cast<std::size_t>(n));
    }
    return "\"" + file + "\" \"" + hdf_path(obj) + "\"";
}

void readcelldatainfo(GridGeometry& g, hid_t group, std::string_view area) {
    GridMeshDatasets ds;
    ds.where = mesh_place(group);
    fetchcells(group, ds);
    buildcells(g, ds, area);
}

void readnodedatainfo(GridGeometry& g, hid_t group) {
    GridMeshDatasets ds;
    ds.where = mesh_place(group);
    fetchnodes(group, ds);
    buildnodes(g, ds, "");
}

void readgridgeometry(GridGeometry& g, hid_t group, std::string_view area) {
    GridMeshDatasets ds;
    ds.where = mesh_place(group);
    fetchmesh(group, ds);
    buildmesh(g, ds);
    fetchcells(group, ds);
    buildcells(g, ds, area);
    fetchnodes(group, ds);
    buildnodes(g, ds, area);
    checkconnectivity(g, ds);
    checkmeshvalues(g, ds);
    computeallcellccwindexaroundccwnodes(g);
    computeallcelllrindexaroundccwfaces(g);
}

void buildgridgeometry(GridGeometry& g, const GridMeshDatasets& ds, std::string_view area) {
    buildmesh(g, ds);
    buildcells(g, ds, area);
    buildnodes(g, ds, area);
    checkconnectivity(g, ds);
    checkmeshvalues(g, ds);
    computeallcellccwindexaroundccwnodes(g);
    computeallcelllrindexaroundccwfaces(g);
}

}  // namespace wep::gridgeometry
