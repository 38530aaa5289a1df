// Flow distribution along a boundary line. Truth: Manning's law for flat rectangular
// faces (K = L d^(5/3) / n at depth d, the tables' hydraulic radius growing with the depth),
// so the common water surface carrying Q at slope S is d = (Q n / (S^(1/2) sum w L))^(3/5).
#include <gtest/gtest.h>

#include <cmath>

#include "coupling/q2d_fixture.h"
#include "coupling/q2d_line_flow.h"
#include "test_util.h"

using namespace wep;

namespace {

constexpr double n_stored = 0.04;
const double n_used = n_stored * 0.6729843777970063;

// Three cells of widths 100, 100 and 200 ft (50 ft deep in y), flat at 0; a flow line on
// their south faces.
struct Line : test::Areas {
    q2d_area area;
    hydro h;
    Line() : test::Areas({[] {
          test::TestMesh m = test::strip_mesh({0, 100, 200, 400}, 50.0);
          test::flat_tables(m, [](int) { return 0.0; }, n_stored);
          return m;
      }()}) {
        area.bc_hydro_a.allocate(1);
        area.num_hydro = 1;
        area.is_bc_hydro = true;
        q2d_bc_flow& l = area.bc_hydro_a(1);
        l.num = 3;
        l.cell_a.allocate(3);
        l.face_a.allocate(3);
        l.face_frac_a.allocate(3);
        l.val_a.allocate(3);
        for (int32_t c = 1; c <= 3; ++c) {
            l.cell_a(c) = test::virtual_cell(region(), c, 's');
            l.face_a(c) = region().geometry.bdry.bdrycellface(l.cell_a(c));
            l.face_frac_a(c) = 1.0f;
        }
        l.eg_slope = 0.001f;
        l.is_eg_slope = true;
        l.min_cell_z = 0.0;
        l.wsel = l.wsel_prev = -3.4e38f;
        l.nh_pt = 1;
        h.is_flow = true;
        h.bc_line = 1;
        h.num_cell = 3;
        h.frac_a.allocate(3);
        h.vel_a.allocate(3);
        region().wsel.fill(0.0);
    }
    q2d_bc_flow& line() { return area.bc_hydro_a(1); }
};

}  // namespace

TEST(Q2dLineFlow, CommonWaterSurfaceReproducesManningsLaw) {
    struct Case {
        double depth;                 // depth the flow is made for (ft)
        float w1, w2, w3;             // face fractions
    };
    for (const Case c : {Case{2.0, 1, 1, 1}, Case{0.3, 1, 1, 1}, Case{6.0, 1, 1, 0.5f}}) {
        Line a;
        a.line().face_frac_a(1) = c.w1;
        a.line().face_frac_a(2) = c.w2;
        a.line().face_frac_a(3) = c.w3;
        const double lengths[] = {100, 100, 200};
        const double wl = c.w1 * 100 + c.w2 * 100 + c.w3 * 200;
        const float q = static_cast<float>(std::sqrt(0.001) * wl * std::pow(c.depth, 5.0 / 3.0) / n_used);
        q2d_solve_area_beg_flow(a.h, a.area, 1, q, a.region());
        const double d = std::pow(q * n_used / (std::sqrt(static_cast<double>(0.001f)) * wl), 0.6);
        EXPECT_NEAR(a.line().wsel, d, 0.005 + 1e-3 * d) << c.depth;
        EXPECT_EQ(a.line().wsel_prev, -3.4e38f);
        const float w[] = {c.w1, c.w2, c.w3};
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) {
            const double share = w[j - 1] * lengths[j - 1] / wl;  // equal depth: shares by w L
            EXPECT_REL(a.h.frac_a(j), share, 1e-6);
            EXPECT_REL(a.h.vel_a(j), q * share / (lengths[j - 1] * a.line().wsel), 2e-3);
            sum += a.h.frac_a(j);
        }
        EXPECT_REL(sum, 1.0, 1e-6);
        // the faces are left at their cells' water surfaces, in the face state the solver reads
        const gridbathstate::GridBathState& fs = solverregion2d::activefacestate(a.region(), false);
        EXPECT_EQ(fs.facewsel(a.line().face_a(1)), 0.0);
        EXPECT_EQ(fs.facearea(a.line().face_a(3)), 0.0);
        // the next search starts from the last surface and finds it again
        const float first = a.line().wsel;
        q2d_solve_area_beg_flow(a.h, a.area, 1, q, a.region());
        EXPECT_EQ(a.line().wsel_prev, first);
        EXPECT_NEAR(a.line().wsel, d, 0.005 + 1e-3 * d);
    }
}

TEST(Q2dLineFlow, OutflowCheckTailwaterAndNoSolve) {
    Line a;
    // the boundary cells at 1, 1 and 3 ft: an outflow is shared at their own surfaces
    const int32_t c3 = a.line().cell_a(3);
    a.region().wsel(a.line().cell_a(1)) = 1.0;
    a.region().wsel(a.line().cell_a(2)) = 1.0;
    a.region().wsel(c3) = 3.0;
    q2d_solve_area_beg_flow(a.h, a.area, 1, -50.0f, a.region());
    const double k1 = 100 * 1.0 / n_used, k3 = 200 * std::pow(3.0, 5.0 / 3.0) / n_used, total = 2 * k1 + k3;
    EXPECT_REL(a.h.frac_a(1), k1 / total, 1e-6);
    EXPECT_REL(a.h.frac_a(3), k3 / total, 1e-6);
    EXPECT_LT(a.h.vel_a(3), 0.0f);
    EXPECT_REL(a.h.vel_a(3), -50.0 * k3 / total / 600.0, 1e-5);
    EXPECT_EQ(a.line().wsel, -3.4e38f);  // no search
    // the solver's face state holds each face at its cell's surface: flow area L d by hand
    const gridbathstate::GridBathState& fs = solverregion2d::activefacestate(a.region(), false);
    EXPECT_EQ(fs.facewsel(a.line().face_a(3)), 3.0);
    EXPECT_REL(fs.facearea(a.line().face_a(3)), 200.0 * 3.0, 1e-12);
    EXPECT_REL(fs.facearea(a.line().face_a(1)), 100.0 * 1.0, 1e-12);

    // "Check TW Stage": cells already carrying the flow give their conveyance-weighted surface
    a.line().is_check_tw = true;
    a.region().wsel(c3) = 1.0;
    q2d_solve_area_beg_flow(a.h, a.area, 1, 10.0f, a.region());
    EXPECT_REL(a.line().wsel, 1.0f, 1e-6);
    EXPECT_REL(a.h.frac_a(3), 0.5, 1e-6);

    // no flow, an internal line, or no equation set: velocities cleared, shares kept
    a.h.frac_a.fill(0.2f);
    a.h.vel_a.fill(9.0f);
    q2d_solve_area_beg_flow(a.h, a.area, 1, 0.0f, a.region());
    EXPECT_EQ(a.h.vel_a(2), 0.0f);
    EXPECT_EQ(a.h.frac_a(2), 0.2f);
    a.line().is_check_tw = false;
    a.region().control.solver_type = 0;
    const float before = a.line().wsel;
    q2d_solve_area_beg_flow(a.h, a.area, 1, 10.0f, a.region());
    EXPECT_EQ(a.h.frac_a(2), 0.2f);
    EXPECT_EQ(a.line().wsel, before);
    double area_out = -1.0;
    EXPECT_EQ(q2d_solve_area_beg_flow_k2(1.0, 1, a.line().face_a(1), a.region(), false, area_out), 0.0);
    EXPECT_EQ(area_out, -1.0);
}
