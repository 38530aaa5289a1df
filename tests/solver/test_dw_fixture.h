// A diffusion-wave test area: a mesh with flat cells (bottom 0) and rectangular faces,
// its coefficient record, a boundary store with every virtual cell closed, settings, and
// a coefficient matrix whose structure holds every entry the continuity rows touch.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "solver/dw_coeff.h"
#include "solver/grid_bathymetry.h"
#include "solver/grid_mesh_builder.h"
#include "test_grid_ops_fixture.h"
#include "test_util.h"

namespace wep::test {

// Sets up a small mesh and runs the diffusion-wave update and matrix assembly on it, so that tests
// can compare the rows with hand values. The constructor builds geometry, coefficient record,
// empty boundary lists and matrix structure in that order, since later stages read earlier ones. A
// test then sets the time step and theta, declares boundary conditions and calls outer, which
// leaves the rows in a and b. Cells and faces count from 1, and virtual cells share the cell
// numbering. For partial-grid runs, edge_partial makes the maps and the test attaches them through
// pgs.
struct DwArea {
    TestMesh mesh;
    // Held by pointer so that the geometry keeps its address if the area is moved; addresses taken
    // from it during set-up would otherwise dangle.
    std::unique_ptr<geometry2d::Geometry2D> geo = std::make_unique<geometry2d::Geometry2D>();
    solvercoeffdw::SolverCoeffDW c;
    hydraulicsetup::HydraulicSetup s;
    solvercontrol::SolverControl ctl;
    solverpartialgrid::SolverPartialGrid pgs;
    matrices::SparseMatrix_d a;
    Array1<double> b;

    // rescale: the metric factor for a mesh given in metres, 0 for feet.
    explicit DwArea(TestMesh m, double n = 0.035, double rescale = 0.0) : mesh(std::move(m)) {
        flat_tables(mesh, [](int) { return 0.0; }, n);
        build_grid(mesh, geo->grid);
        bdrygeometry::initbdrygeometry(geo->bdry, geo->grid);
        gridbathymetry::buildbathymetry(geo->bath, to_bath_datasets(mesh), geo->grid, geo->bdry);
        // Must come before initcoeffdwdata, which derives the coefficient record from this
        // geometry.
        if (rescale > 0.0) geometry2d::rescalegeometry2d(*geo, rescale);
        solvercoeffdw::initcoeffdwdata(c, *geo, "Test Area");
        const int32_t nc = g().ncells;
        s.wsel_start.allocate(nc);
        s.cell_type.allocate(nc);
        s.cell_pos.allocate(nc);
        for (int32_t i = 1; i <= nc; ++i) s.cell_type(i) = is_virtual(i) ? hydraulicsetup::cell_closed : hydraulicsetup::cell_interior;
        // Length 0 rather than unallocated: declare takes size() + 1 as the next position, so a
        // first entry lands at 1.
        for (auto* l : {&s.int_flow_cells, &s.stage_cells, &s.flow_cells, &s.grad_cells, &s.fgrad_cells,
                        &s.igrad_cells, &s.ratc_cells, &s.ratc_curve})
            l->allocate(0);
        for (auto* v : {&s.int_flow_val, &s.stage_val, &s.flow_val, &s.grad_val, &s.fgrad_val, &s.igrad_val,
                        &s.ratc_val})
            v->allocate(0);
        s.flowvel_cells.allocate(2, 0);
        s.flowvel_val.allocate(2, 0);
        s.source_flow.allocate(nc);
        pgs.face_flows.allocate(g().nfaces);
        // Marks faces that hold no edge flow yet. computebcfaceprtflowsdw leaves values already
        // set alone, so flows from a new iterate need this fill again.
        pgs.face_flows.fill(solverpartialgrid::unset_flow);
        build_matrix();
        b.allocate(nc);
    }
    const gridgeometry::GridGeometry& g() const { return geo->grid; }
    bool is_virtual(int32_t cell) const { return geo->bdry.isbdrycell(cell); }
    bool interior_face(int32_t f) const { return geo->bdry.facebdrycell(f) == 0; }

    void set_theta(double theta) {
        // Both weights are stored, so they must change together: theta 0.6 needs 0.4 beside it, or
        // the old and new surfaces no longer share a total weight of 1.
        ctl.theta = theta;
        ctl.one_minus_theta = 1.0 - theta;
    }

    // Rows: the diagonal, the interior cell of a virtual cell, the stencils of a real
    // cell's faces.
    void build_matrix() {
        const int32_t nc = g().ncells;
        std::vector<int32_t> ia{1}, ja;
        for (int32_t cell = 1; cell <= nc; ++cell) {
            // The set sorts the columns and drops repeats, which arise because the stencils of a
            // cell's faces overlap.
            std::set<int32_t> cols{cell};
            if (is_virtual(cell)) {
                // Virtual cell 3 beside cell 1 gets columns {1, 3}, room for the closed row's -1
                // and 1.
                cols.insert(geo->bdry.bdryinteriorcell(cell));
            } else {
                // The assembly stops the run if an entry it needs is absent, so stencil columns
                // are kept even where their value may end as 0.
                for (int32_t f : gridgeometry::getccwfacesaroundcell(g(), cell))
                    for (int32_t j : matrices::getrowidx_d(c.facegrad.gradn, f)) cols.insert(j);
            }
            ja.insert(ja.end(), cols.begin(), cols.end());
            // Start of the next row, counted from 1: a first row of 5 columns gives ia = {1, 6},
            // and 2 more give 8. The last entry is the number of nonzeros plus 1.
            ia.push_back(static_cast<int32_t>(ja.size()) + 1);
        }
        matrices::hardbuildmatrix_d(a, matrices::VecView<const int32_t>(ia.data(), static_cast<long>(ia.size())),
                                    matrices::VecView<const int32_t>(ja.data(), static_cast<long>(ja.size())));
    }

    // Declares a boundary condition of the given code at a cell (appended to its kind).
    void declare(int8_t code, int32_t cell, double value, double value2 = 0.0, int32_t face = 0) {
        // Cell and value go to the same index, which is returned as the position; earlier entries
        // must survive the reallocation.
        auto push = [&](Array1<int32_t>& l, Array1<double>& v) {
            const long n = l.size() + 1;
            l.reallocate(n);
            v.reallocate(n);
            l(n) = cell;
            v(n) = value;
            return n;
        };
        long n = 0;
        switch (code) {
            case hydraulicsetup::cell_int_flow: n = push(s.int_flow_cells, s.int_flow_val); break;
            case hydraulicsetup::cell_stage: n = push(s.stage_cells, s.stage_val); break;
            case hydraulicsetup::cell_flow: n = push(s.flow_cells, s.flow_val); break;
            case hydraulicsetup::cell_grad: n = push(s.grad_cells, s.grad_val); break;
            case hydraulicsetup::cell_fgrad: n = push(s.fgrad_cells, s.fgrad_val); break;
            case hydraulicsetup::cell_igrad: n = push(s.igrad_cells, s.igrad_val); break;
            case hydraulicsetup::cell_ratc:
                n = push(s.ratc_cells, s.ratc_val);
                s.ratc_curve.reallocate(n);
                s.ratc_curve(n) = 1;
                break;
            case hydraulicsetup::cell_flowvel:
                // Conditions run along the second extent: row 1 holds the cell and its flow, row 2
                // the face and its velocity.
                n = s.flowvel_cells.extent(2) + 1;
                s.flowvel_cells.reallocate(2, n);
                s.flowvel_val.reallocate(2, n);
                s.flowvel_cells(1, n) = cell;
                s.flowvel_cells(2, n) = face;
                s.flowvel_val(1, n) = value;
                s.flowvel_val(2, n) = value2;
                break;
            // A kind without a list, such as cell_closed, leaves n at 0, which is then stored as
            // the cell's position.
            default: break;
        }
        // Declaring a cell again keeps both list entries, but type and position follow the latest
        // call: internal flows at cells 3, 5, 3 take positions 1, 2, 3 and leave cell_pos(3) = 3.
        s.cell_type(cell) = code;
        s.cell_pos(cell) = static_cast<int32_t>(n);
    }

    // Water surfaces ws(x, y) at every cell centre.
    template <class F>
    Array1<double> field(F&& ws) const {
        Array1<double> w(g().ncells);
        for (int32_t i = 1; i <= g().ncells; ++i) w(i) = ws(g().cellx(i), g().celly(i));
        return w;
    }

    // The outer-iteration update and the continuity rows at start-of-step surfaces w0
    // and current surfaces w.
    void outer(const Array1<double>& w0, const Array1<double>& w, bool notfirst = false) {
        // computecoeffdw has no argument for the start surface; it gets it through s.
        s.wsel_start = w0;
        Array1<double> zb(g().ncells), vol(g().ncells), vn(g().nfaces);
        // Must run before the assembly, which reads the face terms this call updates in c.
        solvercoeffdw::precoeffdw(c, ctl, s, w0, w, zb, vol, vn, pgs, 1, {}, notfirst);
        solvercoeffdw::computecoeffdw(c, a, b, ctl, s, pgs);
    }

    // (A w)_c
    double aw(int32_t cell, const Array1<double>& w) const {
        return matrices::prodentry_mv_d(a, matrices::VecView<const double>(w), cell);
    }
};

// A partial grid of the given cells: faces with both cells inside are its faces, faces
// with one cell inside are its edge faces (map -1).
inline gridpartialgeometry::GridPartialGeometry edge_partial(const gridgeometry::GridGeometry& g,
                                                             const std::vector<int32_t>& cells) {
    gridpartialgeometry::GridPartialGeometry pg;
    pg.cellmap.allocate(g.ncells);
    pg.facemap.allocate(g.nfaces);
    pg.ncells = static_cast<int32_t>(cells.size());
    pg.cells.allocate(pg.ncells);
    for (int32_t k = 1; k <= pg.ncells; ++k) {
        pg.cells(k) = cells[static_cast<std::size_t>(k - 1)];
        // Local numbers start at 1 because 0 means outside. The cells must be distinct: a repeat
        // would overwrite its number and still count in ncells.
        pg.cellmap(pg.cells(k)) = k;
    }
    std::vector<int32_t> faces;
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        // Boundary faces also have a cell on both sides, one of them virtual, so they become edge
        // faces unless that virtual cell is listed too.
        const bool l = pg.cellmap(g.faceleftcell(f)) > 0, r = pg.cellmap(g.facerightcell(f)) > 0;
        if (l && r) {
            faces.push_back(f);
            // Taken after the push, so the first face gets 1. With cells {1, 2} of a row of four,
            // face 1-2 maps to a positive number, 2-3 to -1, and 3-4 stays 0.
            pg.facemap(f) = static_cast<int32_t>(faces.size());
        } else if (l || r) {
            pg.facemap(f) = -1;
        }
    }
    pg.nfaces = static_cast<int32_t>(faces.size());
    pg.faces.allocate(pg.nfaces);
    for (int32_t k = 1; k <= pg.nfaces; ++k) pg.faces(k) = faces[static_cast<std::size_t>(k - 1)];
    return pg;
}

}  // namespace wep::test
