// 2D areas for the set-up tests: regions built from in-memory meshes with flat cells at
// given bottoms and rectangular faces (tests/solver/grid_mesh_builder.h).
//
//   Areas(meshes)          one region per mesh, set up as the run does (diffusion wave)
//   strip_mesh(xs, height) one row of rectangles between the given x coordinates
#pragma once

#include <vector>

#include "state/q2d_area_state.h"
#include "solver/grid_mesh_builder.h"
#include "solver/q2d_region.h"

namespace wep::test {

struct Areas {
    solvermultiple2d::SolverMultiple2D multi;
    Array1<q2d_area_state> states;
    std::vector<TestMesh> meshes;
    explicit Areas(std::vector<TestMesh> ms) : meshes(std::move(ms)) {
        const int32_t n = static_cast<int32_t>(meshes.size());
        multi.regions.allocate(n);
        multi.num_regions = n;
        states.allocate(n);
        for (int32_t k = 1; k <= n; ++k) {
            solverregion2d::SolverRegion2D& r = multi.regions(k);
            const TestMesh& m = meshes[static_cast<std::size_t>(k - 1)];
            build_grid(m, r.geometry.grid);
            bdrygeometry::initbdrygeometry(r.geometry.bdry, r.geometry.grid);
            gridbathymetry::buildbathymetry(r.geometry.bath, to_bath_datasets(m), r.geometry.grid, r.geometry.bdry);
            solverregion2d::initregionsolver(r);
            r.nqd = k;
        }
    }
    solverregion2d::SolverRegion2D& region(int32_t k = 1) { return multi.regions(k); }
};

inline TestMesh strip_mesh(const std::vector<double>& xs, double height) {
    std::vector<std::pair<double, double>> pts;
    for (double x : xs) pts.emplace_back(x, 0.0);
    for (double x : xs) pts.emplace_back(x, height);
    const int n = static_cast<int>(xs.size());
    std::vector<std::vector<int>> polys;
    for (int i = 0; i + 1 < n; ++i) polys.push_back({i, i + 1, n + i + 1, n + i});
    return polygon_mesh(pts, polys);
}

// The boundary cell of region r behind the perimeter face of real cell c on the given
// side ('s' y = 0, 'n' top, 'w' smallest x, 'e' largest x).
inline int32_t virtual_cell(const solverregion2d::SolverRegion2D& r, int32_t c, char side) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    for (int32_t f : gridgeometry::getccwfacesaroundcell(g, c)) {
        const int32_t v = r.geometry.bdry.facebdrycell(f);
        if (v == 0) continue;
        const double xa = g.facepointx(g.facepointa(f)), xb = g.facepointx(g.facepointb(f));
        const double ya = g.facepointy(g.facepointa(f)), yb = g.facepointy(g.facepointb(f));
        const bool horizontal = ya == yb;
        const double cy = g.celly(c), cx = g.cellx(c);
        if ((side == 's' && horizontal && ya < cy) || (side == 'n' && horizontal && ya > cy) ||
            (side == 'w' && !horizontal && xa < cx && xb < cx) || (side == 'e' && !horizontal && xa > cx && xb > cx))
            return v;
    }
    return 0;
}

}  // namespace wep::test
