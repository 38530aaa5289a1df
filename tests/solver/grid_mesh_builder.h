// In-memory 2D meshes for tests: a generator of the mesh datasets of the plan HDF5 file
// from polygons, and the step that turns them into the engine's mesh record.
//
//   TestMesh                     the datasets of one area by name: shape, element type and
//                                values in file (row-major) order, ids 0-based
//   polygon_mesh(pts, polys, r)  any mesh of counter-clockwise polygons: faces in order of
//                                first appearance, a virtual cell (centre at the face's
//                                midpoint, area 0) after the real cells for every perimeter
//                                face, fans around face points in counter-clockwise order;
//                                r rotates the start of every cell list and of every
//                                interior fan (perimeter fans start at the perimeter face
//                                that has a virtual cell clockwise of it)
//   cartesian_mesh(nx, ny, dx, dy, x0, y0, r)   nx x ny rectangles
//   triangle_mesh(nx, ny, d, r)  squares of side d cut by the rising diagonal (interior
//                                points meet 6 triangles)
//   fan_mesh(n, radius, r)       n triangles around one interior face point at the origin
//   polygon_cell(n, radius)      one regular n-gon and its virtual cells
//   set_tables(m, cells, faces)  the four sub-grid table datasets from per-cell and
//                                per-face points
//   flat_tables(m, zcell, n)     flat cells and rectangular faces
//   to_datasets(m), build_grid(m, g), to_bath_datasets(m)   the engine's dataset records,
//                                and the mesh built from them by the engine's
//                                arrays-to-records stage
//
// Truth is computed here independently of the engine: areas by the shoelace formula,
// centroids by the shoelace centroid, the fan order by angle. The layout follows the
// description of the file: "face k of a face point separates its cells k and k+1".
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "solver/grid_geometry.h"
#include "solver/grid_bathymetry.h"
#include "solver/grid_geometry_read.h"

namespace wep::test {

struct TestDataset {
    char type = 'd';              // 'd' 64-bit real, 'f' 32-bit real, 'i' 32-bit integer
    std::vector<hsize_t> dims;    // rows first
    std::vector<double> values;   // row-major
    double& at(std::size_t r, std::size_t c) { return values[r * (dims.size() > 1 ? dims[1] : 1) + c]; }
    double at(std::size_t r, std::size_t c) const { return values[r * (dims.size() > 1 ? dims[1] : 1) + c]; }
};

struct TestMesh {
    int real_cells = 0;                          // polygons; virtual cells follow them
    std::vector<std::pair<double, double>> pts;  // face-point coordinates
    std::vector<std::vector<int>> cell_nodes;    // face points of every cell, as stored
    std::vector<std::pair<double, double>> centres;  // cell centres
    std::vector<double> areas;                   // cell plan areas
    std::vector<int> face_a, face_b, face_left, face_right;  // per face, 0-based
    std::map<std::string, TestDataset> ds;       // by dataset name
    int ncells() const { return static_cast<int>(centres.size()); }
    int nfaces() const { return static_cast<int>(face_a.size()); }
};

namespace mesh_detail {
inline TestDataset table(char type, std::size_t rows, std::size_t cols, const std::vector<double>& v) {
    TestDataset d;
    d.type = type;
    d.dims = cols == 0 ? std::vector<hsize_t>{rows} : std::vector<hsize_t>{rows, cols};
    d.values = v;
    return d;
}
}  // namespace mesh_detail

inline TestMesh polygon_mesh(const std::vector<std::pair<double, double>>& pts,
                             const std::vector<std::vector<int>>& polys, unsigned rotation = 0) {
    using mesh_detail::table;
    TestMesh m;
    m.pts = pts;
    m.real_cells = static_cast<int>(polys.size());
    std::map<std::pair<int, int>, int> face_of;
    std::vector<std::vector<int>> cell_faces(polys.size());
    for (std::size_t c = 0; c < polys.size(); ++c) {
        const auto& v = polys[c];
        for (std::size_t k = 0; k < v.size(); ++k) {
            const int a = v[k], b = v[(k + 1) % v.size()];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = face_of.find(key);
            if (it == face_of.end()) {
                face_of[key] = m.nfaces();
                cell_faces[c].push_back(m.nfaces());
                m.face_a.push_back(a);
                m.face_b.push_back(b);
                m.face_left.push_back(static_cast<int>(c));
                m.face_right.push_back(-1);
            } else {
                if (m.face_right[it->second] != -1 || m.face_a[it->second] != b) throw std::logic_error("bad polygons");
                m.face_right[it->second] = static_cast<int>(c);
                cell_faces[c].push_back(it->second);
            }
        }
    }
    // real cells: shoelace area and centroid
    for (const auto& v : polys) {
        double a2 = 0, cx = 0, cy = 0;
        for (std::size_t k = 0; k < v.size(); ++k) {
            const auto [x0, y0] = pts[v[k]];
            const auto [x1, y1] = pts[v[(k + 1) % v.size()]];
            const double cr = x0 * y1 - x1 * y0;
            a2 += cr;
            cx += (x0 + x1) * cr;
            cy += (y0 + y1) * cr;
        }
        m.areas.push_back(a2 / 2);
        m.centres.emplace_back(cx / (3 * a2), cy / (3 * a2));
    }
    // virtual cells on the perimeter faces, right of their face
    std::vector<int> virtual_face;
    for (int f = 0; f < m.nfaces(); ++f) {
        if (m.face_right[f] != -1) continue;
        m.face_right[f] = m.ncells();
        virtual_face.push_back(f);
        m.areas.push_back(0.0);
        m.centres.emplace_back((pts[m.face_a[f]].first + pts[m.face_b[f]].first) / 2,
                               (pts[m.face_a[f]].second + pts[m.face_b[f]].second) / 2);
    }
    const int nc = m.ncells(), nf = m.nfaces(), np = static_cast<int>(pts.size());
    // cell lists, each rotated to start at another face point
    std::vector<double> cinfo, cvals;
    std::vector<std::vector<int>> cnodes;
    for (int c = 0; c < nc; ++c) {
        std::vector<int> nodes, faces;
        if (c < m.real_cells) {
            const std::size_t n = polys[c].size(), r = (rotation + static_cast<unsigned>(c)) % n;
            for (std::size_t k = 0; k < n; ++k) {
                nodes.push_back(polys[c][(k + r) % n]);
                faces.push_back(cell_faces[c][(k + r) % n]);
            }
        } else {
            const int f = virtual_face[static_cast<std::size_t>(c - m.real_cells)];
            nodes = {m.face_b[f], m.face_a[f]};
            faces = {f};
        }
        cinfo.push_back(static_cast<double>(cvals.size() / 2));
        cinfo.push_back(static_cast<double>(faces.size()));
        for (int f : faces) {
            cvals.push_back(f);
            cvals.push_back(m.face_left[f] == c ? 1 : -1);
        }
        cnodes.push_back(nodes);
    }
    std::size_t kmax = 0;
    for (const auto& n : cnodes) kmax = std::max(kmax, n.size());
    std::vector<double> cfp;
    for (const auto& n : cnodes)
        for (std::size_t k = 0; k < kmax; ++k) cfp.push_back(k < n.size() ? n[k] : -1);
    m.cell_nodes = cnodes;

    // fans around the face points
    std::vector<std::vector<int>> incident(static_cast<std::size_t>(np));
    for (int f = 0; f < nf; ++f) {
        incident[m.face_a[f]].push_back(f);
        incident[m.face_b[f]].push_back(f);
    }
    std::vector<double> finfo, fvals, pcinfo, pcvals;
    for (int p = 0; p < np; ++p) {
        auto& fs = incident[static_cast<std::size_t>(p)];
        auto angle = [&](int f) {
            const int o = m.face_a[f] == p ? m.face_b[f] : m.face_a[f];
            return std::atan2(pts[o].second - pts[p].second, pts[o].first - pts[p].first);
        };
        std::sort(fs.begin(), fs.end(), [&](int a, int b) { return angle(a) < angle(b); });
        auto ccw_side = [&](int f) { return m.face_a[f] == p ? m.face_left[f] : m.face_right[f]; };
        auto cw_side = [&](int f) { return m.face_a[f] == p ? m.face_right[f] : m.face_left[f]; };
        const std::size_t n = fs.size();
        std::size_t start = 0;
        bool perimeter = false;
        for (std::size_t k = 0; k < n; ++k)
            if (cw_side(fs[k]) >= m.real_cells) {
                start = k;
                perimeter = true;
            }
        if (!perimeter && n > 0) start = (rotation + static_cast<unsigned>(p)) % n;
        std::rotate(fs.begin(), fs.begin() + static_cast<long>(start), fs.end());
        std::vector<int> cells;
        for (std::size_t k = 0; k < n; ++k) cells.push_back(cw_side(fs[k]));
        if (perimeter) cells.push_back(ccw_side(fs[n - 1]));
        for (std::size_t k = 0; k + 1 < n; ++k)
            if (ccw_side(fs[k]) != cw_side(fs[k + 1])) throw std::logic_error("fan does not close");
        finfo.push_back(static_cast<double>(fvals.size() / 2));
        finfo.push_back(static_cast<double>(n));
        for (std::size_t k = 0; k < n; ++k) {
            fvals.push_back(fs[k]);
            fvals.push_back(m.face_left[fs[k]] == cells[k] ? 1 : -1);
        }
        pcinfo.push_back(static_cast<double>(pcvals.size()));
        pcinfo.push_back(static_cast<double>(cells.size()));
        for (int c : cells) pcvals.push_back(c);
    }

    std::vector<double> cc, ca, pc, fn, ffp;
    for (int c = 0; c < nc; ++c) {
        cc.push_back(m.centres[c].first);
        cc.push_back(m.centres[c].second);
        ca.push_back(m.areas[c]);
    }
    for (const auto& [x, y] : pts) {
        pc.push_back(x);
        pc.push_back(y);
    }
    for (int f = 0; f < nf; ++f) {
        const double dx = pts[m.face_b[f]].first - pts[m.face_a[f]].first;
        const double dy = pts[m.face_b[f]].second - pts[m.face_a[f]].second;
        const double l = std::hypot(dx, dy);
        fn.push_back(dy / l);
        fn.push_back(-dx / l);
        fn.push_back(l);
        ffp.push_back(m.face_a[f]);
        ffp.push_back(m.face_b[f]);
    }
    m.ds["Cells Center Coordinate"] = table('d', nc, 2, cc);
    m.ds["Cells Surface Area"] = table('f', nc, 0, ca);
    m.ds["FacePoints Coordinate"] = table('d', np, 2, pc);
    m.ds["Faces NormalUnitVector and Length"] = table('f', nf, 3, fn);
    m.ds["Faces FacePoint Indexes"] = table('i', nf, 2, ffp);
    m.ds["Cells Face and Orientation Info"] = table('i', nc, 2, cinfo);
    m.ds["Cells Face and Orientation Values"] = table('i', cvals.size() / 2, 2, cvals);
    m.ds["Cells FacePoint Indexes"] = table('i', nc, kmax, cfp);
    m.ds["FacePoints Face and Orientation Info"] = table('i', np, 2, finfo);
    m.ds["FacePoints Face and Orientation Values"] = table('i', fvals.size() / 2, 2, fvals);
    m.ds["FacePoints Cell Info"] = table('i', np, 2, pcinfo);
    m.ds["FacePoints Cell Index Values"] = table('i', pcvals.size(), 0, pcvals);
    return m;
}

// Sub-grid tables: per cell its points (elevation, volume), none for a virtual cell; per
// face its points (elevation, flow area, wetted perimeter, Manning's n as stored).
struct CellPoint {
    double elev, vol;
};
struct FacePoint {
    double elev, area, perim, n;
};
inline void set_tables(TestMesh& m, const std::vector<std::vector<CellPoint>>& cells,
                       const std::vector<std::vector<FacePoint>>& faces) {
    using mesh_detail::table;
    std::vector<double> ci, cv, fi, fv;
    for (const auto& t : cells) {
        ci.push_back(static_cast<double>(cv.size() / 2));
        ci.push_back(static_cast<double>(t.size()));
        for (const CellPoint& p : t) {
            cv.push_back(p.elev);
            cv.push_back(p.vol);
        }
    }
    for (const auto& t : faces) {
        fi.push_back(static_cast<double>(fv.size() / 4));
        fi.push_back(static_cast<double>(t.size()));
        for (const FacePoint& p : t) {
            fv.insert(fv.end(), {p.elev, p.area, p.perim, p.n});
        }
    }
    m.ds["Cells Volume Elevation Info"] = table('i', cells.size(), 2, ci);
    m.ds["Cells Volume Elevation Values"] = table('f', cv.size() / 2, 2, cv);
    m.ds["Faces Area Elevation Info"] = table('i', faces.size(), 2, fi);
    m.ds["Faces Area Elevation Values"] = table('f', fv.size() / 4, 4, fv);
}

// Flat cells at bottom zcell(c) (one interval of 10 depth units) and rectangular faces at
// the higher bottom of their two cells (the real cell's for a perimeter face), n as given.
template <class Z>
void flat_tables(TestMesh& m, const Z& zcell, double n) {
    std::vector<std::vector<CellPoint>> cells(static_cast<std::size_t>(m.ncells()));
    for (int c = 0; c < m.real_cells; ++c) cells[c] = {{zcell(c), 0.0}, {zcell(c) + 10, 10 * m.areas[c]}};
    std::vector<std::vector<FacePoint>> faces;
    for (int f = 0; f < m.nfaces(); ++f) {
        const double z = m.face_right[f] < m.real_cells ? std::max(zcell(m.face_left[f]), zcell(m.face_right[f]))
                                                        : zcell(m.face_left[f]);
        const auto [xa, ya] = m.pts[m.face_a[f]];
        const auto [xb, yb] = m.pts[m.face_b[f]];
        const double l = std::hypot(xb - xa, yb - ya);
        faces.push_back({{z, 0, 0, n}, {z + 10, 10 * l, l, n}});
    }
    set_tables(m, cells, faces);
}

inline TestMesh cartesian_mesh(int nx, int ny, double dx = 1.0, double dy = 1.0, double x0 = 0.0, double y0 = 0.0,
                               unsigned rotation = 0) {
    std::vector<std::pair<double, double>> pts;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) pts.emplace_back(x0 + i * dx, y0 + j * dy);
    auto id = [&](int i, int j) { return j * (nx + 1) + i; };
    std::vector<std::vector<int>> polys;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) polys.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
    return polygon_mesh(pts, polys, rotation);
}

inline TestMesh triangle_mesh(int nx, int ny, double d = 1.0, unsigned rotation = 0) {
    std::vector<std::pair<double, double>> pts;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) pts.emplace_back(i * d, j * d);
    auto id = [&](int i, int j) { return j * (nx + 1) + i; };
    std::vector<std::vector<int>> polys;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            polys.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            polys.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    return polygon_mesh(pts, polys, rotation);
}

// n triangles around the origin; the outer points lie on a circle, unevenly spaced so
// that no two cells are alike.
inline TestMesh fan_mesh(int n, double radius = 10.0, unsigned rotation = 0) {
    std::vector<std::pair<double, double>> pts{{0.0, 0.0}};
    const double pi = std::acos(-1.0);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * pi * (k + 0.25 * std::sin(1.7 * k)) / n;
        const double r = radius * (1.0 + 0.2 * std::cos(2.3 * k));
        pts.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    std::vector<std::vector<int>> polys;
    for (int k = 0; k < n; ++k) polys.push_back({0, 1 + k, 1 + (k + 1) % n});
    return polygon_mesh(pts, polys, rotation);
}

inline TestMesh polygon_cell(int n, double radius = 10.0) {
    std::vector<std::pair<double, double>> pts;
    const double pi = std::acos(-1.0);
    std::vector<int> poly;
    for (int k = 0; k < n; ++k) {
        pts.emplace_back(radius * std::cos(2 * pi * k / n), radius * std::sin(2 * pi * k / n));
        poly.push_back(k);
    }
    return polygon_mesh(pts, {poly});
}

template <class T>
HdfArray<T> to_array(const TestDataset& d) {
    HdfArray<T> a;
    a.dims = d.dims;
    for (double v : d.values) a.v.push_back(static_cast<T>(v));
    return a;
}

inline gridgeometry::GridMeshDatasets to_datasets(const TestMesh& m) {
    gridgeometry::GridMeshDatasets d;
    d.where = "(test mesh)";
    auto get = [&](const char* name) -> const TestDataset& {
        static const TestDataset none{'d', {0}, {}};
        auto it = m.ds.find(name);
        return it == m.ds.end() ? none : it->second;
    };
    d.cellcenter = to_array<double>(get("Cells Center Coordinate"));
    d.cellarea = to_array<float>(get("Cells Surface Area"));
    d.facepointcoord = to_array<double>(get("FacePoints Coordinate"));
    d.facenormal = to_array<float>(get("Faces NormalUnitVector and Length"));
    d.facefacepoints = to_array<int32_t>(get("Faces FacePoint Indexes"));
    d.cellfaceinfo = to_array<int32_t>(get("Cells Face and Orientation Info"));
    d.cellfacevalues = to_array<int32_t>(get("Cells Face and Orientation Values"));
    d.cellfacepoints = to_array<int32_t>(get("Cells FacePoint Indexes"));
    d.nodefaceinfo = to_array<int32_t>(get("FacePoints Face and Orientation Info"));
    d.nodefacevalues = to_array<int32_t>(get("FacePoints Face and Orientation Values"));
    d.nodecellinfo = to_array<int32_t>(get("FacePoints Cell Info"));
    d.nodecellvalues = to_array<int32_t>(get("FacePoints Cell Index Values"));
    return d;
}

inline gridbathymetry::GridBathDatasets to_bath_datasets(const TestMesh& m) {
    gridbathymetry::GridBathDatasets d;
    d.where = "(test mesh)";
    d.cellinfo = to_array<int32_t>(m.ds.at("Cells Volume Elevation Info"));
    d.cellvalues = to_array<float>(m.ds.at("Cells Volume Elevation Values"));
    d.faceinfo = to_array<int32_t>(m.ds.at("Faces Area Elevation Info"));
    d.facevalues = to_array<float>(m.ds.at("Faces Area Elevation Values"));
    return d;
}

inline void build_grid(const TestMesh& m, gridgeometry::GridGeometry& g, std::string_view area = "Test Area") {
    gridgeometry::buildgridgeometry(g, to_datasets(m), area);
}

}  // namespace wep::test
