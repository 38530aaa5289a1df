// A shallow-water test area: a mesh with flat cells (bottom 0) and rectangular faces, its
// coefficient record, the region's boundary store (every virtual cell closed until
// declared otherwise) and settings, the engine's arrays, and a coefficient matrix whose
// structure holds every entry the continuity rows touch.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "solver/grid_bathymetry.h"
#include "solver/grid_mesh_builder.h"
#include "solver/sw_coeff.h"
#include "test_grid_ops_fixture.h"
#include "test_util.h"

namespace wep::test {

// Rows: the diagonal, the interior cell of a virtual cell, the stencils of a real cell's
// faces in the normal-gradient matrix.
inline void coeff_structure(const geometry2d::Geometry2D& geo, const matrices::SparseMatrix_d& gradn,
                            matrices::SparseMatrix_d& a) {
    const int32_t nc = geo.grid.ncells;
    std::vector<int32_t> ia{1}, ja;
    for (int32_t cell = 1; cell <= nc; ++cell) {
        std::set<int32_t> cols{cell};
        if (geo.bdry.isbdrycell(cell)) {
            cols.insert(geo.bdry.bdryinteriorcell(cell));
        } else {
            for (int32_t f : gridgeometry::getccwfacesaroundcell(geo.grid, cell))
                for (int32_t j : matrices::getrowidx_d(gradn, f)) cols.insert(j);
        }
        ja.insert(ja.end(), cols.begin(), cols.end());
        ia.push_back(static_cast<int32_t>(ja.size()) + 1);
    }
    matrices::hardbuildmatrix_d(a, matrices::VecView<const int32_t>(ia.data(), static_cast<long>(ia.size())),
                                matrices::VecView<const int32_t>(ja.data(), static_cast<long>(ja.size())));
}

struct SwArea {
    TestMesh mesh;
    std::unique_ptr<geometry2d::Geometry2D> geo = std::make_unique<geometry2d::Geometry2D>();
    solvercoeffsv::SolverCoeffSV c;
    hydraulicsetup::HydraulicSetup s;
    solvercontrol::SolverControl ctl;
    solverpartialgrid::SolverPartialGrid pgs;
    matrices::SparseMatrix_d a;
    Array1<double> b;
    // the engine's arrays
    Array1<double> w, vn;
    Array2<double> u, v, pu, pv;

    explicit SwArea(TestMesh m, double n = 0.035) : mesh(std::move(m)) {
        flat_tables(mesh, [](int) { return 0.0; }, n);
        build_grid(mesh, geo->grid);
        bdrygeometry::initbdrygeometry(geo->bdry, geo->grid);
        gridbathymetry::buildbathymetry(geo->bath, to_bath_datasets(mesh), geo->grid, geo->bdry);
        solvercoeffsv::initcoeffsvdata(c, *geo, "Test Area");
        const int32_t nc = g().ncells, nf = g().nfaces, np = g().nfacepoints;
        hydraulicsetup::inithydraulicsetup(s, &geo->bdry.isbdrycell, nc, nf, 0, true, true);
        solvercontrol::initsolvercontrolcomputtl(ctl, 2, 2, 4, 1.0, 0.01, 0.01, 20, true, true, 1);
        set_step(10.0, 1.0);
        pgs.face_flows.allocate(nf);
        pgs.face_flows.fill(hydraulicsetup::huge_value);
        coeff_structure(*geo, c.face_grad.gradn, a);
        b.allocate(nc);
        w.allocate(nc);
        vn.allocate(nf);
        u.allocate(2, nf);
        v.allocate(2, nf);
        pu.allocate(8, np);
        pv.allocate(8, np);
    }
    const gridgeometry::GridGeometry& g() const { return geo->grid; }
    bool is_virtual(int32_t cell) const { return geo->bdry.isbdrycell(cell); }
    std::vector<int32_t> virtual_cells() const {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= g().ncells; ++i)
            if (is_virtual(i)) out.push_back(i);
        return out;
    }

    void set_step(double dt, double theta) {
        solvercontrol::initsolvercontroldt(ctl, dt);
        solvercontrol::initsolvercontrolcn(ctl, theta);
        solvercontrol::updatesolvercontrol(ctl);
    }

    // Start of a step as the engine makes it: the start-of-step surfaces and normal
    // velocities, then the start-of-step vectors of the record (init type 1: rebuilt from
    // vn0).
    void start(const Array1<double>& w0, const Array1<double>& vn0, int32_t init_type = 1) {
        s.wsel_start = w0;
        s.face_vel_start = vn0;
        w = w0;
        vn = vn0;
        ctl.init_type = init_type;
        solvercoeffsv::preprocesssv(c, ctl, s.wsel_start, s.face_vel_start, u, v, pu, pv);
        solvercoeffsv::computeinivelsv(c, ctl, s.face_vel_start, vn, u, v, pu, pv);
    }

    // The outer-iteration update and the continuity rows at the engine's current state.
    void outer(bool iterating) {
        Array1<double> zb(g().ncells), vol(g().ncells);
        solvercoeffsv::precoeffsv(c, ctl, s, w, zb, vol, vn, u, v, pgs, 1, {}, iterating);
        solvercoeffsv::computecoeffsv(c, a, b, ctl, s, pgs);
    }

    // (A x)_c
    double ax(int32_t cell, const Array1<double>& x) const {
        return matrices::prodentry_mv_d(a, matrices::VecView<const double>(x), cell);
    }
    // Entry (i, j) of A, 0 when the structure does not hold it.
    double at(int32_t i, int32_t j) const {
        int32_t w0 = 0;
        const int32_t k = matrices::findentry(a, i, j, w0);
        return k == 0 ? 0.0 : a.a(k);
    }

    Array1<double> flat(double z) const {
        Array1<double> x(g().ncells);
        x.fill(z);
        return x;
    }
};

}  // namespace wep::test
