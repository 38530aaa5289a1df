// The 2D solve of a 1D time step: areas together or one by one in time slices, dry areas
// skipped, the "ITER2D=" line, result rows at sub-step times, the Courant summary and the
// "2D_INIT" restart of the first area. Fixture: areas of three flat cells in a row (x 0-100,
// 100-200, 200-400 ft, 50 ft wide, bottom 0), closed, water at rest at 2 ft when wet; a
// 1D step of 0.1 h starting at 2 h. Truth: the step lengths and sub-step times by hand,
// the equation sets the regions are left with, the exact host line, and the restart
// surfaces worked by hand from the face flows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "coupling/q2d_fixture.h"
#include "coupling/q2d_redo.h"
#include "coupling/q2d_solve.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "state/step_clock.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace wep;

namespace {

// A run of n strip areas, the first `wet` of them holding water at 2 ft at rest.
struct Areas2D {
    q2d_run run;
    std::vector<test::TestMesh> meshes;
    explicit Areas2D(int32_t n, int32_t wet) {
        run.multi.regions.allocate(n);
        run.multi.num_regions = n;
        run.states.allocate(n);
        run.links.stores.resize(static_cast<std::size_t>(n));
        mod_q2d::num_q2d = n;
        mod_q2d::q2d_area_a.allocate(n);
        for (int32_t k = 1; k <= n; ++k) {
            test::TestMesh m = test::strip_mesh({0, 100, 200, 400}, 50.0);
            test::flat_tables(m, [](int) { return 0.0; }, 0.04);
            meshes.push_back(m);
            solverregion2d::SolverRegion2D& r = run.multi.regions(k);
            test::build_grid(m, r.geometry.grid);
            bdrygeometry::initbdrygeometry(r.geometry.bdry, r.geometry.grid);
            gridbathymetry::buildbathymetry(r.geometry.bath, test::to_bath_datasets(m), r.geometry.grid,
                                            r.geometry.bdry);
            solverregion2d::initregionsolver(r);
            q2d_area& a = mod_q2d::q2d_area_a(k);
            a.nqd = k;
            a.name = "Area " + std::to_string(k);
            a.ws_tol = 0.01;
            a.num_slice = 1;
        }
        run.settings.dt_hours = 0.1;
        q2d_wsel_list list;
        jobinit_q2d(run.multi, run.states, run.links.stores, run.settings, list);
        for (int32_t k = 1; k <= wet; ++k) {
            solverregion2d::SolverRegion2D& r = run.multi.regions(k);
            r.setup.wsel_start.fill(2.0);
            solvercontrol::initsolvercontrolinittype(r.control, 1);
            solverregion2d::presolveregion(r);
            run.states(k).is_wet = true;
        }
        mod_time::d_time_delta = 0.1;
        mod_time::d_time_step_beg = 2.0;
        mod_time::time_step_end = 2.1f;
        mod_time::year_beg = 2000;
        mod_time::month_beg = 1;
        mod_time::day_of_month_beg = 1;
        mod_time::d_hour_of_day_beg = 2.0;
    }
    void slices(int32_t k, int32_t n) {
        mod_q2d::q2d_area_a(k).num_slice = n;
        mod_q2d::q2d_area_a(k).is_slice = n > 1;
    }
    int32_t eq(int32_t k) { return run.multi.regions(k).control.solver_type; }
    void solve(const q2d_slice_output& out = {}) {
        float t = 2.0f;
        q2d_solve(run, step_clock_of_step(), t, out);
    }
};

// Together: every area takes one step of the whole 1D step; a dry area that receives no
// water is skipped (equation set 0, its surfaces untouched) but still ends its step.
TEST(Q2dSolve, TogetherEveryWetAreaTakesTheWholeStepAndADryOneIsSkipped) {
    Areas2D r(2, 1);
    const Array1<double> dry_ws = r.run.multi.regions(2).wsel;
    test::CaptureOutput out;
    r.solve();
    EXPECT_EQ(r.eq(1), 1);
    EXPECT_EQ(r.run.multi.regions(1).control.init_type, 2);
    EXPECT_DOUBLE_EQ(r.run.multi.regions(1).control.dt, 360.0);
    EXPECT_FLOAT_EQ(r.run.states(1).dt_sec, 360.0f);
    EXPECT_EQ(r.eq(2), 0);
    EXPECT_FLOAT_EQ(r.run.states(2).dt_sec, 360.0f);  // its end of step ran
    for (int32_t c = 1; c <= dry_ws.size(); ++c) EXPECT_EQ(r.run.multi.regions(2).wsel(c), dry_ws(c));
    // lake at rest: the wet area stays at 2 ft
    for (int32_t c = 1; c <= 3; ++c) EXPECT_ABS(r.run.states(1).cell_ws_a(c), 2.0, 1e-6);
    EXPECT_EQ(out.text().find("ITER2D"), std::string::npos);  // no line on this path
}

// The 1D/2D redo restarts a wet area's 2D step from its start: initialisation type 3.
TEST(Q2dSolve, RedoRestartGivesInitialisationType3) {
    Areas2D r(1, 1);
    mod_redo::is_redo_q2d_restart = true;
    r.solve();
    mod_redo::is_redo_q2d_restart = false;
    EXPECT_EQ(r.run.multi.regions(1).control.init_type, 3);
}

// Areas 1 and 2 with 1 and 3 slices: area 1 alone in one step of the whole length, then
// area 2 alone in three steps of a third; area 1 keeps equation set 0 afterwards. Counts
// below 1 behave as 1. With water in the areas one line " ITER2D= " + I3 is written.
TEST(Q2dSolve, TimeSlicesSolveEachAreaAloneInItsOwnSubSteps) {
    const struct {
        int32_t slices1;
        double dt1;
    } cases[] = {{1, 360.0}, {0, 360.0}, {-3, 360.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slices1);
        Areas2D r(2, 2);
        r.slices(1, c.slices1);
        r.slices(2, 3);
        test::CaptureOutput out;
        mod_q2d::is_q2d_wet = true;
        r.solve();
        EXPECT_FLOAT_EQ(r.run.states(1).dt_sec, static_cast<float>(c.dt1));
        EXPECT_FLOAT_EQ(r.run.states(2).dt_sec, 120.0f);
        EXPECT_DOUBLE_EQ(r.run.multi.regions(2).control.dt, 120.0);
        EXPECT_EQ(r.eq(1), 0);
        EXPECT_EQ(r.eq(2), 1);
        EXPECT_EQ(out.text(), " ITER2D= " + std::string(3 - std::to_string(mod_q2d::q2d_iter).size(), ' ') +
                                  std::to_string(mod_q2d::q2d_iter) + "\n");
    }
}

// Every call-up of a wet area's outer iterations into the coupling finds the clock that the
// solve was handed in the area's control (no clock of its own from the run's clock), together
// and in time slices; once the solve is done no control keeps it.
TEST(Q2dSolve, CallUpsReadTheClockTheSolveWasHanded) {
    const struct {
        int32_t slices2;
        int32_t wet;
    } cases[] = {{1, 2}, {3, 2}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices2 << " slices, " << c.wet << " wet");
        Areas2D r(2, c.wet);
        r.slices(2, c.slices2);
        std::vector<int32_t> areas;
        std::vector<const step_clock*> seen;
        for (int32_t k = 1; k <= 2; ++k)
            r.run.multi.regions(k).compute1d = [&](int32_t area, solvercontrol::SolverControl& control,
                                                   gridbathstate::GridBathState&, hydraulicsetup::HydraulicSetup&,
                                                   const Array1<double>&, const Array1<double>&, int32_t,
                                                   const Array1<double>&, int32_t) {
                areas.push_back(area);
                seen.push_back(control.clock);
            };
        const step_clock clock = step_clock_of_step();
        float t = 2.0f;
        test::CaptureOutput out;
        q2d_solve(r.run, clock, t, {});
        ASSERT_FALSE(seen.empty());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i], &clock) << "call " << i << " of area " << areas[i];
            EXPECT_LE(areas[i], c.wet) << "a dry area does not iterate";
        }
        EXPECT_GT(std::count(areas.begin(), areas.end(), 1), 0);
        for (int32_t k = 1; k <= 2; ++k) EXPECT_EQ(r.run.multi.regions(k).control.clock, nullptr) << k;
    }
}

// The line shows asterisks when the count does not fit in 3 characters, and is not
// written while no area holds water.
TEST(Q2dSolve, Iter2dLineFieldAndDryRun) {
    {
        Areas2D r(1, 1);
        r.slices(1, 2);
        mod_q2d::is_q2d_wet = false;
        test::CaptureOutput out;
        r.solve();
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(" ITER2D= " + fmt::I(1000, 3), " ITER2D= ***");
}

// A single area with 4 slices in a 2D-only plan written at every step: rows at the step
// begin plus 1/4, 1/2 and 3/4 of the step (2.025, 2.05, 2.075 h, dated 02:01:30, 02:03:00,
// 02:04:30 on 01JAN2000); the row at the step end is the time loop's.
TEST(Q2dSolve, SubStepRowsOfASingleArea2DOnlyPlan) {
    Areas2D r(1, 1);
    r.slices(1, 4);
    mod_hdf_output::is_hdf_write_every = true;
    mod_data::is_q2d_only = true;
    struct Row {
        double t, hour;
        int32_t y, m, d;
    };
    std::vector<Row> rows;
    test::CaptureOutput out;
    r.solve([&](double t, int32_t y, int32_t m, int32_t d, double h) { rows.push_back({t, h, y, m, d}); });
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(rows[j].t, 2.0 + 0.025 * static_cast<double>(j + 1), 1e-12);
        EXPECT_NEAR(rows[j].hour, 2.0 + 0.025 * static_cast<double>(j + 1), 1e-9);
        EXPECT_EQ(rows[j].y, 2000);
        EXPECT_EQ(rows[j].m, 1);
        EXPECT_EQ(rows[j].d, 1);
    }
    // not a 2D-only plan: no rows
    rows.clear();
    mod_data::is_q2d_only = false;
    r.solve([&](double t, int32_t y, int32_t m, int32_t d, double h) { rows.push_back({t, h, y, m, d}); });
    EXPECT_TRUE(rows.empty());
}

// The largest Courant number over the areas; ties keep the lower area; with none positive
// the value is 0 and the face, cell and area of the last report stay.
TEST(Q2dSolve, CourantSummaryOverTheAreas) {
    const struct {
        const char* what;
        float c1, c2;
        float val;
        int32_t nqd, face;
    } cases[] = {
        {"second larger", 0.5f, 0.8f, 0.8f, 2, 22},
        {"tie keeps the first", 0.8f, 0.8f, 0.8f, 1, 11},
        {"none positive", 0.0f, -1.0f, 0.0f, 7, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Areas2D r(2, 0);
        mod_q2d::q2d_courant_nqd = 7;
        mod_q2d::q2d_courant_face = 77;
        r.run.states(1).courant_max = c.c1;
        r.run.states(1).courant_max_face = 11;
        r.run.states(2).courant_max = c.c2;
        r.run.states(2).courant_max_face = 22;
        q2d_solve_end(r.run);
        EXPECT_FLOAT_EQ(mod_q2d::q2d_courant_val, c.val);
        EXPECT_EQ(mod_q2d::q2d_courant_nqd, c.nqd);
        EXPECT_EQ(mod_q2d::q2d_courant_face, c.face);
    }
}

// "2D_INIT" after its first call: the first area restarts from its own surfaces, corrected
// in cells whose face flows are out of balance. Cell 2 (bottom 0) with the face to cell 1
// bringing Q_in into it at face depth 3 ft and the face to cell 3 taking Q_out out at
// depth 1 ft: Q_in = 3, Q_out = 1 gives F = 2/3 and 2/3 x 3 + 1/3 x 1 = 7/3 ft; inflow only
// gives 3 ft; 1.05 against 1.0 (within 10 %) keeps the engine's 2 ft. Cells 1 and 3 each
// see one face only and take that face's depth. Without the face arrays every cell keeps
// the engine's surface.
TEST(Q2dSolve, InitRestartCorrectsCellsOutOfBalance) {
    const struct {
        const char* what;
        float q12, q23;  // flows from cell 1 to 2 and from 2 to 3
        bool arrays;
        double ws2;
    } cases[] = {
        {"in 3, out 1", 3.0f, 1.0f, true, 7.0 / 3.0},
        {"inflow only", 3.0f, 0.0f, true, 3.0},
        {"within 10 %", 1.05f, 1.0f, true, 2.0},
        {"no face arrays", 3.0f, 1.0f, false, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Areas2D r(1, 1);
        solverregion2d::SolverRegion2D& reg = r.run.multi.regions(1);
        q2d_area_state& st = r.run.states(1);
        const gridgeometry::GridGeometry& g = reg.geometry.grid;
        if (c.arrays) {
            st.face_flow_a.allocate(g.nfaces);
            st.face_ws_a.allocate(g.nfaces);
            st.face_flow_a.fill(0.0f);
            st.face_ws_a.fill(0.0f);
            for (int32_t f = 1; f <= g.nfaces; ++f) {
                const int32_t l = g.faceleftcell(f), rr = g.facerightcell(f);
                // a positive face flow goes from its left cell to its right cell
                const auto set = [&](int32_t from, int32_t to, float q, float ws) {
                    if (l == from && rr == to) st.face_flow_a(f) = q;
                    if (l == to && rr == from) st.face_flow_a(f) = -q;
                    if ((l == from && rr == to) || (l == to && rr == from)) st.face_ws_a(f) = ws;
                };
                set(1, 2, c.q12, 3.0f);
                set(2, 3, c.q23, 1.0f);
            }
        }
        r.run.is_solve_beg_called = true;
        q2d_solve_beg(reg, st, r.run);
        EXPECT_EQ(reg.control.init_type, 1);
        EXPECT_NEAR(reg.setup.wsel_start(2), c.ws2, 1e-6);
        EXPECT_NEAR(reg.setup.wsel_start(1), c.arrays && c.q12 > 0 ? 3.0 : 2.0, 1e-6);
        EXPECT_NEAR(reg.wsel(2), c.ws2, 1e-6);  // the pre-step took the restart surfaces
    }
}

}  // namespace
