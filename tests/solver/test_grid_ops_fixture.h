// Meshes for the tests of the mesh operators: a test mesh built into an area geometry
// (mesh and boundary), fields sampled from closed forms, and a partial grid made of a
// chosen set of cells.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_mesh_builder.h"
#include "solver/grid_ops_partial.h"
#include "test_util.h"

namespace wep::test {

using gridgeometry::GridGeometry;
using gridpartialgeometry::GridPartialGeometry;

struct OpsMesh {
    std::unique_ptr<geometry2d::Geometry2D> geo = std::make_unique<geometry2d::Geometry2D>();
    std::string name;

    OpsMesh(const TestMesh& m, std::string n) : name(std::move(n)) {
        build_grid(m, geo->grid, name);
        bdrygeometry::initbdrygeometry(geo->bdry, geo->grid);
    }
    GridGeometry& g() { return geo->grid; }
    const GridGeometry& g() const { return geo->grid; }
    const bdrygeometry::BdryGeometry& b() const { return geo->bdry; }
    bool is_virtual(int32_t c) const { return geo->bdry.isbdrycell(c); }
    // Midpoint of a face.
    double mid_x(int32_t f) const { return 0.5 * (g().facepointx(g().facepointa(f)) + g().facepointx(g().facepointb(f))); }
    double mid_y(int32_t f) const { return 0.5 * (g().facepointy(g().facepointa(f)) + g().facepointy(g().facepointb(f))); }
};

// The fixture meshes: squares, rectangles, triangles (6 around an interior point), and
// the same triangles with every cell list and interior fan rotated.
inline std::vector<std::pair<std::string, TestMesh>> fixture_meshes() {
    return {{"squares", cartesian_mesh(4, 4, 2.0, 2.0)},
            {"rectangles", cartesian_mesh(5, 3, 3.0, 1.5, -2.0, 1.0, 1)},
            {"triangles", triangle_mesh(4, 4, 1.5)},
            {"rotated triangles", triangle_mesh(4, 3, 1.0, 2)},
            {"fan", fan_mesh(7, 10.0, 3)}};
}

// Per face: vn of the uniform velocity (u0, v0).
inline Array1<double> uniform_vn(const GridGeometry& g, double u0, double v0) {
    Array1<double> vn(g.nfaces);
    for (int32_t f = 1; f <= g.nfaces; ++f) vn(f) = u0 * g.facenormalx(f) + v0 * g.facenormaly(f);
    return vn;
}

inline Array1<double> random_array(long n, unsigned seed, double lo = -1.0, double hi = 1.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    Array1<double> a(n);
    for (long i = 1; i <= n; ++i) a(i) = d(rng);
    return a;
}

// A partial grid of the given cells: its faces are every face of those cells, its face
// points every face point of those cells.
inline GridPartialGeometry partial_of(const GridGeometry& g, const std::vector<int32_t>& cells) {
    GridPartialGeometry pg;
    std::set<int32_t> faces, points;
    for (int32_t c : cells) {
        for (int32_t f : gridgeometry::getccwfacesaroundcell(g, c)) faces.insert(f);
        for (int32_t p : gridgeometry::getccwnodesaroundcell(g, c)) points.insert(p);
    }
    pg.ncells = static_cast<int32_t>(cells.size());
    pg.nfaces = static_cast<int32_t>(faces.size());
    pg.nfacepoints = static_cast<int32_t>(points.size());
    pg.cells.allocate(pg.ncells);
    pg.faces.allocate(pg.nfaces);
    pg.facepoints.allocate(pg.nfacepoints);
    pg.cellmap.allocate(g.ncells);
    pg.facemap.allocate(g.nfaces);
    for (int32_t k = 1; k <= pg.ncells; ++k) {
        pg.cells(k) = cells[static_cast<std::size_t>(k - 1)];
        pg.cellmap(pg.cells(k)) = k;
    }
    int32_t k = 0;
    for (int32_t f : faces) {
        pg.faces(++k) = f;
        pg.facemap(f) = k;
    }
    k = 0;
    for (int32_t p : points) pg.facepoints(++k) = p;
    return pg;
}

}  // namespace wep::test
