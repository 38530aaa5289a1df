// Reading the mesh of a 2D area: the five mesh datasets, the cell and face-point
// connectivity, the edge vectors, dual edges and dual areas, every dataset checked first.
#include "solver/grid_geometry_read.h"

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
        g.facenormalx(i) = static_cast<double>(ds.facenormal.at(r, 0));
        g.facenormaly(i) = static_cast<double>(ds.facenormal.at(r, 1));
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

// A (face, orientation) pair of a values dataset.
void check_face_pair(std::string_view ctx, const GridMeshDatasets& ds, const char* values, const HdfArray<int32_t>& a,
                     hsize_t row, int32_t nf) {
    const int32_t f = a.at(row, 0), o = a.at(row, 1);
    if (f < 0 || f >= nf)
        bad(ctx, ds, values, static_cast<long>(row), "face " + std::to_string(f) + ", the mesh has faces " + range(nf));
    if (o != 1 && o != -1)
        bad(ctx, ds, values, static_cast<long>(row), "orientation " + std::to_string(o) + ", expected 1 or -1");
}

// Cells: connectivity records, left and right cells of the faces, edge vectors.
void buildcells(GridGeometry& g, const GridMeshDatasets& ds, std::string_view area) {
    const int32_t nc = g.ncells, nf = g.nfaces, np = g.nfacepoints;
    const HdfArray<int32_t>& info = ds.cellfaceinfo;
    const HdfArray<int32_t>& vals = ds.cellfacevalues;
    const HdfArray<int32_t>& fps = ds.cellfacepoints;
    check_shape(ctx_cells, ds, ds_cellfaceinfo, info, 2, 2, static_cast<hsize_t>(nc));
    // the limit of faces per cell, over every row, before anything of the cells is stored
    bool over = false;
    for (hsize_t r = 0; r < info.rows(); ++r) over = over || info.at(r, 1) > max_cell_faces;
    if (over) {
        std::vector<int32_t> counts(static_cast<std::size_t>(info.rows()));
        for (hsize_t r = 0; r < info.rows(); ++r) counts[r] = info.at(r, 1);
        err_mod_write_maxcell(area, counts);
    }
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
        if (nn < count)
            bad(ctx_cells, ds, ds_cellfp, c,
                std::to_string(nn) + " face points for " + std::to_string(count) + " faces");
        if (count == 1) {
            seen_virtual = true;
        } else if (seen_virtual) {
            bad(ctx_cells, ds, ds_cellfaceinfo, c,
                "a cell of " + std::to_string(count) + " faces after the one-face boundary cells");
        }
        nnodes[static_cast<std::size_t>(c)] = nn;
    }

    for (int32_t c = 1; c <= nc; ++c) {
        const auto r = static_cast<hsize_t>(c - 1);
        const int32_t nfc = info.at(r, 1), s = info.at(r, 0);
        const int32_t nn = nnodes[r];
        GridCellData& cd = g.celldata(c);
        gridcelldata::allocatecelldata(cd, nfc, nn);
        for (int32_t k = 1; k <= nn; ++k) cd.ccwnodes(k) = fps.at(r, static_cast<hsize_t>(k - 1)) + 1;
        for (int32_t k = 1; k <= nfc; ++k) {
            const auto vr = static_cast<hsize_t>(s + k - 1);
            cd.ccwfaces(k) = vals.at(vr, 0) + 1;
            cd.ccwfaceoriens(k) = vals.at(vr, 1);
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
    bool over = false;
    for (hsize_t r = 0; r < cinfo.rows(); ++r) over = over || cinfo.at(r, 1) > max_node_cells;
    if (over) {
        std::vector<int32_t> counts(static_cast<std::size_t>(cinfo.rows()));
        for (hsize_t r = 0; r < cinfo.rows(); ++r) counts[r] = cinfo.at(r, 1);
        err_mod_write_maxfacepoint(area, counts);
    }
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
        if (ncp < nfp)
            bad(ctx_nodes, ds, ds_fpcellinfo, j, std::to_string(ncp) + " cells for " + std::to_string(nfp) + " faces");
    }

    std::vector<double> xc, yc;
    for (int32_t j = 1; j <= np; ++j) {
        const auto r = static_cast<hsize_t>(j - 1);
        const int32_t fs = finfo.at(r, 0), nfp = finfo.at(r, 1), cs = cinfo.at(r, 0), ncp = cinfo.at(r, 1);
        GridNodeData& n = g.nodedata(j);
        gridnodedata::allocatenodedata(n, nfp, ncp);
        for (int32_t l = 1; l <= ncp; ++l) n.ccwcells(l) = cvals.v[static_cast<std::size_t>(cs + l - 1)] + 1;
        for (int32_t k = 1; k <= nfp; ++k) {
            n.ccwfaces(k) = fvals.at(static_cast<hsize_t>(fs + k - 1), 0) + 1;
            n.ccwfaceoriens(k) = fvals.at(static_cast<hsize_t>(fs + k - 1), 1);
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
    computeallcellccwindexaroundccwnodes(g);
    computeallcelllrindexaroundccwfaces(g);
}

void buildgridgeometry(GridGeometry& g, const GridMeshDatasets& ds, std::string_view area) {
    buildmesh(g, ds);
    buildcells(g, ds, area);
    buildnodes(g, ds, area);
    computeallcellccwindexaroundccwnodes(g);
    computeallcelllrindexaroundccwfaces(g);
}

}  // namespace wep::gridgeometry
