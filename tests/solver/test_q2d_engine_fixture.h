// A standalone diffusion-wave area for the engine tests: a region built from an in-memory
// mesh with flat cells at given bottoms and rectangular faces (R = depth), every virtual
// cell closed until a test declares another boundary, stepped as the run steps it.
//
//   build_dw_region(r, mesh, zcell, n, metric), start_region(r, ws)   the same on a region in place
//   uneven(c), sloped(x, y)           bottoms and a starting surface
//   NamedMesh                          a named mesh case
//   DwRegion(mesh, zcell, n, metric, set, threads)   zcell(c): bottom of real cell c
//                                      (0-based); metric: mesh in metres, rescaled to feet
//                                      as the run does; set 2: shallow water
//   start(ws)                          starting surfaces ws(x, y) at the cell centres (a
//                                      virtual cell takes its interior cell's), pre-solve
//   step()                             one time step continuing from the engine's state
//   virtual_cells(side)                the virtual cells on side 'w' (smallest x) or 'e'
//   declare_flow(cells, q), declare_grad(cells, s)   boundary kinds with one value each
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "solver/grid_bathymetry.h"
#include "solver/grid_mesh_builder.h"
#include "solver/q2d_region.h"
#include "test_util.h"

namespace wep::test {

// A mesh case of a table.
struct NamedMesh {
    const char* name;
    TestMesh mesh;
};

// Uneven bottoms between 0 and 1.8 ft; a gently sloped surface around 3 ft.
inline double uneven(int c) { return 0.2 * ((c * 7) % 10); }
inline double sloped(double x, double y) { return 3.0 + 1e-3 * x - 1e-4 * y; }

// Builds region r of an area of equation set solver_type (1 diffusion wave, 2 shallow
// water) on the mesh (tables added to it) with the given thread count: time step 60 s.
inline void build_dw_region(solverregion2d::SolverRegion2D& r, TestMesh& mesh, const std::function<double(int)>& zcell,
                            double n = 0.035, bool metric = false, int32_t solver_type = 1, int32_t threads = 1) {
    r.control.solver_type = solver_type;
    r.control.num_threads = threads;
    flat_tables(mesh, zcell, n);
    geometry2d::Geometry2D& geo = r.geometry;
    build_grid(mesh, geo.grid);
    bdrygeometry::initbdrygeometry(geo.bdry, geo.grid);
    gridbathymetry::buildbathymetry(geo.bath, to_bath_datasets(mesh), geo.grid, geo.bdry);
    if (metric) geometry2d::rescalegeometry2d(geo, geometry2d::metric_factor);
    solvercontrol::initsolvercontroldt(r.control, 60.0);
    solverregion2d::initregionsolver(r);
}

// Starting surfaces ws(x, y) at the cell centres (a virtual cell takes its interior
// cell's) and water at rest, then the pre-solve and initial velocities as the area set-up
// does them.
inline void start_region(solverregion2d::SolverRegion2D& r, const std::function<double(double, double)>& ws) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    for (int32_t c = 1; c <= g.ncells; ++c) {
        const int32_t i = r.geometry.bdry.isbdrycell(c) ? r.geometry.bdry.bdryinteriorcell(c) : c;
        r.setup.wsel_start(c) = ws(g.cellx(i), g.celly(i));
    }
    if (r.setup.face_vel_start.size() > 0) r.setup.face_vel_start.fill(0.0);
    r.control.init_type = 1;
    solverregion2d::presolveregion(r);
    solverregion2d::getinivelregion(r);
    r.control.init_type = 2;
}

struct DwRegion {
    TestMesh mesh;
    std::unique_ptr<solverregion2d::SolverRegion2D> r = std::make_unique<solverregion2d::SolverRegion2D>();

    DwRegion(TestMesh m, const std::function<double(int)>& zcell, double n = 0.035, bool metric = false,
             int32_t solver_type = 1, int32_t threads = 1)
        : mesh(std::move(m)) {
        build_dw_region(*r, mesh, zcell, n, metric, solver_type, threads);
    }
    const gridgeometry::GridGeometry& g() const { return r->geometry.grid; }
    solverengine::SolverEngine& e() { return r->engine; }
    bool is_virtual(int32_t c) const { return r->geometry.bdry.isbdrycell(c); }
    int32_t interior(int32_t c) const { return is_virtual(c) ? r->geometry.bdry.bdryinteriorcell(c) : c; }
    double bottom(int32_t c) const { return r->geometry.bath.cellminelev(c); }

    void start(const std::function<double(double, double)>& ws) { start_region(*r, ws); }
    void step() { solverregion2d::solveregion(*r); }
    double volume() { return solverregion2d::getregionvolume(*r); }

    std::vector<int32_t> virtual_cells(char side) const {
        std::vector<int32_t> out;
        for (int32_t c = 1; c <= g().ncells; ++c) {
            if (!is_virtual(c)) continue;
            const double dx = g().cellx(c) - g().cellx(interior(c));
            if ((side == 'e' && dx > 1e-6) || (side == 'w' && dx < -1e-6)) out.push_back(c);
        }
        return out;
    }
    void declare_flow(const std::vector<int32_t>& cells, double q) {
        hydraulicsetup::sethydraulicsextbdryflow(r->setup, hydraulicsetup::list_of(cells));
        hydraulicsetup::gethydraulicsextbdryflowval(r->setup).fill(q);
    }
    void declare_grad(const std::vector<int32_t>& cells, double s) {
        hydraulicsetup::sethydraulicsextbdrygrad(r->setup, hydraulicsetup::list_of(cells));
        hydraulicsetup::gethydraulicsextbdrygradval(r->setup).fill(s);
    }
};

// A channel of nx x ny square cells of side dx (m or ft) on a bed slope `slope`, built by
// the caller in `a`, fed at the west boundary with q = 200 ft^3/s (6 m^3/s) and leaving
// through a normal-depth boundary at the east, run from half the normal depth for `steps`
// steps of dt seconds. Checks each middle-half cell's depth against Manning's normal depth
// of a wide rectangle, Q = (k / n) W h^(5/3) sqrt(S), within 2 %, and returns the values
// the caller's further checks use.
struct UniformChannel {
    double q = 0.0, q_ft = 0.0;  // inflow (m^3/s or ft^3/s) and in ft^3/s
    double width = 0.0, h = 0.0;  // channel width and normal depth (m or ft)
    double to_ft = 1.0;           // length factor to ft
};
inline UniformChannel run_uniform_channel(DwRegion& a, int nx, int ny, double dx, double slope, double n,
                                          bool metric, double dt, int steps) {
    UniformChannel u;
    u.width = ny * dx;
    u.q = metric ? 6.0 : 200.0;
    const double k = metric ? 1.0 : std::cbrt(geometry2d::metric_factor);
    u.h = std::pow(u.q * n / (k * u.width * std::sqrt(slope)), 0.6);
    u.to_ft = metric ? geometry2d::metric_factor : 1.0;
    u.q_ft = u.q * u.to_ft * u.to_ft * u.to_ft;
    a.declare_flow(a.virtual_cells('w'), -u.q_ft / ny);
    a.declare_grad(a.virtual_cells('e'), -slope);
    a.r->control.dt = dt;
    a.start([&](double x, double) { return (10.0 - slope * x / u.to_ft + 0.5 * u.h) * u.to_ft; });  // half the depth
    for (int s = 0; s < steps; ++s) a.step();
    int checked = 0;
    for (int32_t c = 1; c <= a.g().ncells; ++c) {
        if (a.is_virtual(c)) continue;
        const double x = a.g().cellx(c) / u.to_ft;
        if (x < 0.25 * nx * dx || x > 0.75 * nx * dx) continue;
        EXPECT_REL((a.r->wsel(c) - a.bottom(c)) / u.to_ft, u.h, 0.02) << "cell " << c << " at x " << x;
        ++checked;
    }
    EXPECT_EQ(checked, ny * nx / 2);
    return u;
}

}  // namespace wep::test
