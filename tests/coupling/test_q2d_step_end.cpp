// What a 2D area keeps of a step. Fixture: three flat cells in a row (x 0-100, 100-200,
// 200-400 ft, 50 ft wide, bottom 0; plan areas 5000, 5000, 10000 ft^2) with boundary lines
// registered by hand and the engine's end-of-step results written by hand. Truth: the
// volume stored in the cells' tables against the boundary volumes (mass balance), Courant
// numbers and drain times by hand, the extremes rules, the exact host lines.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "coupling/q2d_step_fixture.h"
#include "coupling/q2d_step_beg.h"
#include "coupling/q2d_step_end.h"
#include "services/host_protocol.h"
#include "solver/grid_bath_state.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/reach_2d_link.h"
#include "state/reach_records.h"
#include "state/step_clock.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;
namespace hs = hydraulicsetup;

namespace {

constexpr double dt = 30.0;  // s

template <class T>
void sized(Array1<T>& a, long n, T v) {
    a.deallocate();
    a.allocate(n);
    a.fill(v);
}

struct Basin : test::StepBasin {
    q2d_engine_step eng;
    Basin() {
        a.name = "Lower Basin";
        a.ws_tol = 0.01;
        const gridgeometry::GridGeometry& g = region().geometry.grid;
        q2d_area_state& t = st();
        t.num_cell = g.ncells;
        t.num_face = g.nfaces;
        t.num_cell_interior = 3;
        for (Array1<float>* x : {&t.cell_ws_a, &t.cell_depth_a, &t.cell_ws_max_time_a, &t.cell_ws_min_time_a,
                                 &t.cell_courant_max_a, &t.cell_courant_max_time_a})
            sized(*x, g.ncells, 0.0f);
        sized(t.cell_ws_max_a, g.ncells, 0.0f);
        sized(t.cell_ws_min_a, g.ncells, q2d_unset);
        sized(t.cell_bc_flow_a, g.ncells, 0.0);
        sized(t.cell_max_iter_count_a, g.ncells, 0);
        for (Array1<float>* x : {&t.face_vel_a, &t.face_flow_a, &t.face_vx_a, &t.face_vy_a, &t.face_courant_max_a,
                                 &t.face_courant_max_time_a, &t.face_vel_max_time_a, &t.face_vel_min_time_a,
                                 &t.face_shear_a, &t.face_shear_max_a, &t.face_shear_max_time_a})
            sized(*x, g.nfaces, 0.0f);
        sized(t.face_vel_max_a, g.nfaces, -q2d_unset);
        sized(t.face_vel_min_a, g.nfaces, q2d_unset);
        sized(t.face_dist_a, g.nfaces, q2d_unset);
    }
    // the face between two real cells, and its sign for a flow from a to b
    int32_t face_between(int32_t a_, int32_t b_, double& sign) {
        const gridgeometry::GridGeometry& g = region().geometry.grid;
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            if (g.faceleftcell(f) == a_ && g.facerightcell(f) == b_) return sign = 1.0, f;
            if (g.faceleftcell(f) == b_ && g.facerightcell(f) == a_) return sign = -1.0, f;
        }
        return 0;
    }
    void end() { q2d_solve_area_end(dt, region(), a, st(), hydros, links, s, eng); }
    double stored() {
        gridbathstate::GridBathState& cells = region().engine.bath_state;
        gridbathstate::updatecellstate(cells, region().wsel);
        double v = 0.0;
        for (int32_t c = 1; c <= 3; ++c) v += cells.cellvol(c);
        return v;
    }
};

// One step by hand: rain and a flow hydrograph at the start; at the end a normal-depth
// line letting 30 cfs out, a stage line letting 10 cfs in, a rating-curve line with 25 out
// and 5 in. The engine's surfaces rise by the net volume over the plan area. The stored
// change must equal vol_in - vol_out (no imbalance), with every line's own volume.
TEST(Q2dStepEnd, VolumeAccountingCloses) {
    Basin b;
    solverregion2d::SolverRegion2D& r = b.region();
    const int32_t v_nd = b.v(1, 'w'), v_st = b.v(3, 'e'), v_rc1 = b.v(1, 'n'), v_rc2 = b.v(2, 'n'),
                  v_in = b.v(2, 's');
    // lists as the set-up registers them
    hs::sethydraulicsintbdryflow(r.setup, hs::list_of(std::vector<int32_t>{1, 2, 3}));
    const int32_t in_face = b.face_of(v_in);
    hs::sethydraulicsextbdryflowvel(r.setup, hs::list_of(&v_in, 1), hs::list_of(&in_face, 1));
    hs::sethydraulicsextbdryfgrad(r.setup, hs::list_of(&v_nd, 1));
    hs::sethydraulicsextbdryh(r.setup, hs::list_of(&v_st, 1));
    hs::sethydraulicsextbdryratc(r.setup, hs::list_of(std::vector<int32_t>{v_rc1, v_rc2}),
                                 hs::list_of(std::vector<int32_t>{1, 1}));
    q2d_area& a = b.a;
    a.bc_hydro_a.allocate(2);  // flow line, precipitation
    a.num_hydro = 2;
    a.is_bc_hydro = true;
    b.put_line(a.bc_hydro_a(1), {v_in});
    a.bc_hydro_a(1).nh_pt = 1;
    a.bc_hydro_a(2).is_precip = true;
    a.bc_hydro_a(2).nh_pt = 2;
    a.bc_nd_a.allocate(1);
    a.num_nd = 1;
    a.is_bc_nd = true;
    b.put_line(a.bc_nd_a(1), {v_nd});
    a.bc_nd_a(1).slope = 0.001f;
    a.bc_stage_a.allocate(1);
    a.num_stage = 1;
    a.is_bc_stage = true;
    b.put_line(a.bc_stage_a(1), {v_st});
    a.bc_rc_a.allocate(1);
    a.num_rc = 1;
    a.is_bc_rc = true;
    b.put_line(a.bc_rc_a(1), {v_rc1, v_rc2});
    b.hydros.allocate(3);
    hydro& hq = b.line_hydro(1, 1, {v_in}, 'q');
    hq.frac_a(1) = 1.0f;
    hq.vel_a(1) = 0.5f;
    hq.flow = hq.flow_prev = 120.0f;
    b.hydros(2).is_precip = true;
    b.hydros(2).area_2d = 1;
    b.hydros(2).flow = 0.36f;  // ft/h: 1e-4 ft/s, 2 cfs over 20000 ft^2
    b.line_hydro(3, 1, {v_st}, 's').stage = 1.1f;
    mod_time::d_time_step_beg = 1.0;
    mod_time::time_step_end = 1.0f + static_cast<float>(dt / 3600.0);
    b.s.is_hdf_extra = true;
    r.wsel.fill(1.0);
    const double v0 = b.stored();
    q2d_section_slices none;
    q2d_solve_area_beg(dt, r, a, b.st(), b.hydros, b.links, b.s, none, 1.0f, step_clock_of_step());
    // the engine's step: 82 cfs net into 20000 ft^2
    const double net = 120.0 + 2.0 + 10.0 - 30.0 - (25.0 - 5.0);
    r.wsel.fill(1.0 + net * dt / 20000.0);
    b.eng.postprocessbcflow = [&](solverregion2d::SolverRegion2D&, Array1<double>& q) {
        q(v_nd) = 30.0;
        q(v_st) = -10.0;
        q(v_rc1) = 25.0;
        q(v_rc2) = -5.0;
        q(v_in) = -120.0;
    };
    // the equation set's face state as the step's outer iterations left it: at the
    // start-of-step surfaces, 1 ft over the flat faces
    Array1<double> w0(r.wsel.size());
    w0.fill(1.0);
    gridbathstate::updatefacestate(r.engine.coeff_dw.facestate, w0);
    b.end();
    const q2d_area_state& st = b.st();
    EXPECT_REL(b.stored() - v0, st.vol_in - st.vol_out, 1e-6);
    EXPECT_REL(st.vol_in, (120.0 + 2.0 + 10.0) * dt, 1e-6);
    EXPECT_REL(st.vol_out, (30.0 + 20.0) * dt, 1e-6);  // the rating line counts its net outflow only
    EXPECT_REL(a.bc_nd_a(1).work1, -30.0 * dt, 1e-9);
    EXPECT_REL(a.bc_stage_a(1).work1, 10.0 * dt, 1e-9);
    EXPECT_REL(a.bc_rc_a(1).work1, -20.0 * dt, 1e-9);
    EXPECT_REL(a.bc_hydro_a(1).work1, 120.0 * dt, 1e-9);
    EXPECT_REL(a.bc_hydro_a(2).work1, 2.0 * dt, 1e-6);
    EXPECT_EQ(a.bc_rc_a(1).val_a(1), 25.0f);
    EXPECT_EQ(a.bc_rc_a(1).val_a(2), -5.0f);
    EXPECT_EQ(a.bc_nd_a(1).val_a(1), 30.0f);
    // boundary faces: flow over the face's area in that state (50 ft x 1 ft), and the face
    // flow itself
    const int32_t f_nd = b.face_of(v_nd);
    EXPECT_FLOAT_EQ(st.face_vel_a(f_nd), static_cast<float>(30.0 / 50.0));
    EXPECT_FLOAT_EQ(st.face_vel_a(b.face_of(v_st)), static_cast<float>(-10.0 / 50.0));
    EXPECT_EQ(st.face_flow_a(f_nd), 30.0f);
    // internal-flow results are positive into the area: the rain
    ASSERT_EQ(st.int_flow_a.size(), 0);  // not sized by this fixture: nothing written
    EXPECT_FLOAT_EQ(st.cell_ws_a(2), static_cast<float>(r.wsel(2)));
    EXPECT_FLOAT_EQ(st.cell_depth_a(3), static_cast<float>(r.wsel(3)));
}

// Faces of an external flow line take, for the next step, minus the line's flow over the
// face's area at the boundary cell's surface, limited to the hydrograph's face velocity;
// no flow gives 0, a dry face the full hydrograph velocity. The face is brought to that
// surface in the equation set's face state (left at 1 ft by the step), so the face flow
// of the step's results is that velocity times that area: minus the line's flow, or the
// limited velocity's share of it.
TEST(Q2dStepEnd, FlowLineFaceVelocities) {
    struct Case {
        float q;           // line flow at the face
        double ws;         // boundary cell's water surface (bottom 0)
        double want;       // face normal velocity
        double want_flow;  // face flow (velocity x area at ws on the 200 ft face)
    } cases[] = {{0.0f, 1.0, 0.0, 0.0},
                 {-5.0f, 1.0, 0.0, 0.0},
                 {10.0f, 0.0, -2.0, 0.0},
                 {30.0f, 0.5, -30.0 / (0.5 * 200.0), -30.0},
                 {500.0f, 0.5, -2.0, -2.0 * 0.5 * 200.0}};
    for (const Case& c : cases) {
        Basin b;
        const int32_t vc = b.v(3, 's');  // face 200 ft long
        b.a.bc_hydro_a.allocate(1);
        b.a.num_hydro = 1;
        b.a.is_bc_hydro = true;
        b.put_line(b.a.bc_hydro_a(1), {vc});
        b.a.bc_hydro_a(1).nh_pt = 1;
        b.a.bc_hydro_a(1).val_a(1) = c.q;
        b.hydros.allocate(1);
        b.hydros(1).vel_a = Array1<float>{2.0f};
        b.st().is_wet = true;
        b.region().wsel.fill(0.0);
        b.region().wsel(vc) = c.ws;
        b.region().face_vel.fill(9.0);
        Array1<double> w0(b.region().wsel.size());
        w0.fill(1.0);
        gridbathstate::updatefacestate(b.region().engine.coeff_dw.facestate, w0);
        b.s.is_hdf_extra = true;
        b.end();
        const int32_t f = b.face_of(vc);
        SCOPED_TRACE(c.q);
        EXPECT_NEAR(b.region().face_vel(f), c.want, 1e-6);
        EXPECT_NEAR(b.st().face_vel_a(f), c.want, 1e-6);
        EXPECT_NEAR(b.st().face_flow_a(f), c.want_flow, 1e-4);
    }
}

// A dry area keeps its results and skips its normal-depth lines but still counts its
// rating-curve lines; "SKIP_OUTPUT" stops before any line.
TEST(Q2dStepEnd, DryAreaAndSkipOutput) {
    for (const bool skip : {false, true}) {
        Basin b;
        const int32_t v_nd = b.v(1, 'w'), v_rc = b.v(3, 'e');
        b.a.bc_nd_a.allocate(1);
        b.a.num_nd = 1;
        b.a.is_bc_nd = true;
        b.put_line(b.a.bc_nd_a(1), {v_nd});
        b.a.bc_rc_a.allocate(1);
        b.a.num_rc = 1;
        b.a.is_bc_rc = true;
        b.put_line(b.a.bc_rc_a(1), {v_rc});
        b.st().cell_bc_flow_a(v_nd) = 4.0;  // left from the last wet step
        b.st().cell_bc_flow_a(v_rc) = 6.0;
        b.st().cell_ws_a.fill(0.25f);
        b.region().wsel.fill(3.0);
        mod_time::time_step_end = 2.0f;
        mod_un_custom::custom(89) = skip;
        b.end();
        EXPECT_EQ(b.st().cell_ws_a(1), 0.25f);
        EXPECT_EQ(b.st().cell_ws_max_a(1), 0.0f);
        EXPECT_EQ(b.a.bc_nd_a(1).work1, 0.0);
        EXPECT_EQ(b.a.bc_rc_a(1).work1, skip ? 0.0 : -6.0 * dt);
        EXPECT_EQ(b.st().vol_out, skip ? 0.0 : 6.0 * dt);
        EXPECT_EQ(b.st().dt_sec, static_cast<float>(dt));
    }
}

// Courant numbers. Travel time: speed x dt / distance between the cell centres, 0 at a face
// whose two reconstructions differ and at a virtual cell's face. Residence time: dt over
// the drain time volume / outflow. The step's largest changes in warm-up too; the running
// maxima only outside it, with their time in days.
TEST(Q2dStepEnd, CourantNumbersByBothMethods) {
    for (const float t_end : {6.0f, -1.0f}) {
        Basin b;
        b.s.is_adapt_time_step = b.s.is_courant_travel_time = b.s.is_courant_residence_time = true;
        mod_time::time_step_end = t_end;
        double s12 = 0, s23 = 0;
        const int32_t f12 = b.face_between(1, 2, s12), f23 = b.face_between(2, 3, s23);
        const int32_t fw = b.face_of(b.v(1, 'w'));
        q2d_area_state& st = b.st();
        st.face_dist_a(f12) = 100.0f;
        st.face_dist_a(f23) = 150.0f;
        const long nf = b.region().geometry.grid.nfaces;
        for (Array2<double>* x : {&b.eng.face_vx2, &b.eng.face_vy2}) {
            x->allocate(2, nf);
            x->fill(0.0);
        }
        b.eng.face_vx2(1, f12) = b.eng.face_vx2(2, f12) = 3.0;  // speed 5
        b.eng.face_vy2(1, f12) = b.eng.face_vy2(2, f12) = 4.0;
        b.eng.face_vx2(1, f23) = 9.0;  // differs from row 2: no Courant number
        b.eng.face_vx2(1, fw) = b.eng.face_vx2(2, fw) = 50.0;  // virtual cell's face
        // cell 2 at 2 ft holds 10000 ft^3; 300 cfs come in from cell 1, 500 leave to cell 3
        b.region().wsel.fill(0.0);
        b.region().wsel(2) = 2.0;
        st.face_flow_a(f12) = static_cast<float>(300.0 * s12);
        st.face_flow_a(f23) = static_cast<float>(500.0 * s23);
        q2d_step_courant(10.0, b.region(), st, b.s, b.eng);
        SCOPED_TRACE(t_end);
        EXPECT_FLOAT_EQ(st.face_vx_a(f12), 3.0f);
        EXPECT_EQ(st.face_vx_a(f23), 0.0f);
        EXPECT_EQ(st.face_vy_a(f23), 0.0f);
        const bool out = t_end >= 0.0f;
        EXPECT_FLOAT_EQ(st.face_courant_max_a(f12), out ? 0.5f : 0.0f);  // 5 x 10 / 100
        EXPECT_EQ(st.face_courant_max_a(fw), 0.0f);
        EXPECT_FLOAT_EQ(st.face_courant_max_time_a(f12), out ? 0.25f : 0.0f);
        // cell 2: drain time 10000 / 500 = 20 s, Courant 10 / 20; cell 1 (dry) and cell 3 (no outflow) 0
        EXPECT_FLOAT_EQ(st.cell_courant_max_a(2), out ? 0.5f : 0.0f);
        EXPECT_EQ(st.cell_courant_max_a(1), 0.0f);
        EXPECT_EQ(st.cell_courant_max_a(3), 0.0f);
        EXPECT_FLOAT_EQ(st.courant_max, 0.5f);
        EXPECT_EQ(st.courant_max_face, f12);  // the face came first; the cell's equal value does not replace it
        EXPECT_EQ(st.courant_max_cell, 0);
    }
}

// Running extremes over a sequence of steps (time in hours; warm-up before 0).
TEST(Q2dStepEnd, ExtremesAndTheirTimesInDays) {
    Basin b;
    q2d_area_state& st = b.st();
    struct Step {
        float t, ws, v;
        float ws_max, ws_max_t, ws_min, ws_min_t;
        float v_max, v_max_t, v_min, v_min_t;
    } steps[] = {
        // warm-up: nothing changes however high the water
        {-2.0f, 9.0f, 3.0f, 0.0f, 0.0f, q2d_unset, 0.0f, -q2d_unset, 0.0f, q2d_unset, 0.0f},
        // first step with flow arms the maximum at 0 without a time
        {6.0f, 1.0f, 1.5f, 1.0f, 0.25f, 1.0f, 0.25f, 0.0f, 0.0f, 1.5f, 0.25f},
        {12.0f, 2.0f, 1.5f, 2.0f, 0.5f, 1.0f, 0.25f, 1.5f, 0.5f, 1.5f, 0.25f},
        // a larger magnitude of the other sign; an equal water surface keeps its time
        {18.0f, 2.0f, -2.0f, 2.0f, 0.5f, 1.0f, 0.25f, -2.0f, 0.75f, 1.5f, 0.25f},
        {24.0f, 0.5f, 0.0f, 2.0f, 0.5f, 0.5f, 1.0f, -2.0f, 0.75f, 0.0f, 1.0f},
        {30.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f, 0.5f, 0.5f, 1.0f, -2.0f, 0.75f, 0.0f, 1.0f},
    };
    for (const Step& s : steps) {
        mod_time::time_step_end = s.t;
        st.cell_ws_a(1) = s.ws;
        st.face_vel_a(1) = s.v;
        st.face_vel_a(2) = 0.0f;  // a face that never moves
        if (s.t >= 0.0f) {
            q2d_step_ws_extremes(st);
            q2d_step_vel_extremes(st);
        }
        SCOPED_TRACE(s.t);
        EXPECT_EQ(st.cell_ws_max_a(1), s.ws_max);
        EXPECT_EQ(st.cell_ws_max_time_a(1), s.ws_max_t);
        EXPECT_EQ(st.cell_ws_min_a(1), s.ws_min);
        EXPECT_EQ(st.cell_ws_min_time_a(1), s.ws_min_t);
        EXPECT_EQ(st.face_vel_max_a(1), s.v_max);
        EXPECT_EQ(st.face_vel_max_time_a(1), s.v_max_t);
        EXPECT_EQ(st.face_vel_min_a(1), s.v_min);
        EXPECT_EQ(st.face_vel_min_time_a(1), s.v_min_t);
    }
    EXPECT_EQ(st.face_vel_max_a(2), -q2d_unset);
    EXPECT_EQ(st.face_vel_min_a(2), 0.0f);
    EXPECT_EQ(st.face_vel_min_time_a(2), 0.25f);
    // the whole end-of-step routine in warm-up leaves every extreme alone
    Basin w;
    w.st().is_wet = true;
    w.region().wsel.fill(5.0);
    w.region().face_vel.fill(1.0);
    mod_time::time_step_end = -0.5f;
    w.end();
    EXPECT_EQ(w.st().cell_ws_a(1), 5.0f);
    EXPECT_EQ(w.st().cell_ws_max_a(1), 0.0f);
    EXPECT_EQ(w.st().face_vel_min_a(1), q2d_unset);
}

// The first non-finite water surface of the run marks it unstable at the step's begin and
// tells the host once, naming that area; later ones, in any area, say nothing.
TEST(Q2dStepEnd, InstabilityMessageOncePerRun) {
    reset_host_protocol();
    test::CaptureOutput out;
    Basin upper, lower;
    upper.a.name = "Upper";
    mod_time::year_beg = 1999;
    mod_time::month_beg = 1;
    mod_time::day_of_month_beg = 5;
    mod_time::d_hour_of_day_beg = 13.5;
    mod_time::time_step_beg = 36.0f;
    upper.st().cell_ws_a(2) = std::numeric_limits<float>::quiet_NaN();
    lower.st().cell_ws_a(1) = std::numeric_limits<float>::infinity();
    q2d_step_instability(lower.a, lower.st(), 3);
    const std::string first = out.text();
    EXPECT_EQ(first,
              "FONT= RED LARGE\n\n2D flow went unstable\n\nFONT= RED\n2D flow area Lower Basin  at 05JAN1999 13:30:00\n\n"
              "Cell 1: its water surface is not a finite number.\n\n");
    EXPECT_TRUE(mod_misc::is_unstable);
    EXPECT_EQ(mod_misc::time_unstable, 36.0f);
    mod_time::time_step_beg = 40.0f;
    q2d_step_instability(upper.a, upper.st(), 3);
    q2d_step_instability(lower.a, lower.st(), 3);
    EXPECT_EQ(out.text(), first);
    EXPECT_EQ(mod_misc::time_unstable, 36.0f);
}

// The whole end-of-step routine, outside warm-up, on the surfaces the engine left: every
// cell's result, its extremes at the step's end (6 h = 0.25 days) and, for the cell whose
// surface is not a number, the run marked unstable and the host told once. Truth: the
// surfaces set by hand and the message of the instability test above; on 1 and 3 threads.
TEST(Q2dStepEnd, StepEndChecksAndRecordsTheSurfacesItWrites) {
    const int threads = omp_get_max_threads();
    for (int nt : {1, 3}) {
        omp_set_num_threads(nt);
        reset_run_state();
        reset_host_protocol();
        test::CaptureOutput out;
        mod_misc::is_unstable = false;
        mod_time::year_beg = 1999;
        mod_time::month_beg = 1;
        mod_time::day_of_month_beg = 5;
        mod_time::d_hour_of_day_beg = 13.5;
        mod_time::time_step_beg = 5.5f;
        mod_time::time_step_end = 6.0f;
        Basin b;
        b.st().is_wet = true;
        const long n = b.region().wsel.size();
        for (long i = 1; i <= n; ++i) b.region().wsel(i) = 100.0 + static_cast<double>(i);
        b.region().wsel(2) = std::numeric_limits<double>::quiet_NaN();
        b.region().face_vel.fill(0.0);
        b.end();
        SCOPED_TRACE(nt);
        for (long i = 1; i <= std::min<long>(n, 3); ++i) {
            if (i == 2) {
                EXPECT_TRUE(std::isnan(b.st().cell_ws_a(i)));
                EXPECT_EQ(b.st().cell_ws_max_a(i), 0.0f);  // a NaN is no extreme
                continue;
            }
            const float w = 100.0f + static_cast<float>(i);
            EXPECT_EQ(b.st().cell_ws_a(i), w);
            EXPECT_EQ(b.st().cell_ws_max_a(i), w);
            EXPECT_EQ(b.st().cell_ws_max_time_a(i), 0.25f);
            EXPECT_EQ(b.st().cell_ws_min_a(i), w);
            EXPECT_EQ(b.st().cell_ws_min_time_a(i), 0.25f);
        }
        EXPECT_TRUE(mod_misc::is_unstable);
        EXPECT_EQ(mod_misc::time_unstable, 5.5f);
        const std::string first = out.text();
        EXPECT_NE(first.find("2D flow went unstable\n\nFONT= RED\n2D flow area Lower Basin  at 05JAN1999 13:30:00\n"),
                  std::string::npos);
        // the cell at the centre of the strip's second rectangle (100 to 200 ft by 50 ft)
        EXPECT_NE(first.find("Cell 2 at (150.0, 25.0), bottom 0.00 ft: its water surface is not a finite number.\n"),
                  std::string::npos);
        b.end();  // the same surfaces again: no second message
        EXPECT_EQ(out.text(), first);
    }
    omp_set_num_threads(threads);
}

// The instability message says what fed the cell that failed first: the downstream end of
// a reach joined to the area that lists it among its cells (with the flow the end gave over
// its cells), else a face around it whose velocity failed. Truth: the links and values set by hand.
TEST(Q2dStepEnd, InstabilityNamesTheCellsCause) {
    struct Case {
        bool is_reach;
        const char* cause;
    } cases[] = {
        {true, "Cause: it lies at the downstream end of reach Valley Gorge, whose flow it takes (500.0 cfs over the "
               "reach end's cells).\n"},
        {false, "Cause: the velocity of its face "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        reset_run_state();
        reset_host_protocol();
        test::CaptureOutput out;
        Basin b;
        b.st().is_wet = true;
        b.region().wsel.fill(1.0);
        b.region().wsel(2) = std::numeric_limits<double>::quiet_NaN();
        b.region().face_vel.fill(0.5);
        if (c.is_reach) {
            mod_data::reach.allocate(1);
            mod_data::reach(1).river_name = "Valley";
            mod_data::reach(1).reach_name = "Gorge";
            mod_reach2d::link_a.allocate(1);
            reach_2d_link& d = mod_reach2d::link_a(1).ds;
            d.is_linked = true;
            d.nqd = 1;
            d.cell_in_a = {3, 2};
            b.links.reaches.resize(1);
            b.links.reaches[0].ds_q_slice = {300.0f, 200.0f};
        } else {
            const gridgeometry::GridGeometry& g = b.region().geometry.grid;
            b.region().face_vel(gridgeometry::getccwfacesaroundcell(g, 2)(1)) = std::numeric_limits<double>::quiet_NaN();
        }
        b.end();
        EXPECT_NE(out.text().find(": its water surface is not a finite number.\n" + std::string(c.cause)), std::string::npos)
            << out.text();
    }
    mod_reach2d::link_a.allocate(0);
    mod_data::reach.allocate(0);
}

// Convergence status of a step by the engine's flags, the run-wide worst error and the
// per-cell count of steps ended at or beyond the tolerance (ws_tol 0.01 ft).
TEST(Q2dStepEnd, ConvergenceStatusTable) {
    struct Case {
        bool not_conv;
        int32_t cell;
        bool restored, trim_differs;
        double err;
        int32_t status;
        int32_t count;  // count of the cell afterwards
    } cases[] = {{false, 2, false, false, 0.5, 0, 0}, {true, 0, true, true, 0.5, 0, 0},
                 {true, 2, false, false, 0.02, 1, 1}, {true, 2, true, false, 0.02, 2, 1},
                 {true, 2, true, true, 0.02, 3, 1},  {true, 2, false, true, 0.02, 4, 1},
                 {true, 2, false, false, 0.01, 1, 1}, {true, 2, false, false, 0.005, 1, 0}};
    for (const Case& c : cases) {
        Basin b;
        solverconvergence::SolverConvergence& cv = b.region().convergence;
        cv.not_converged = c.not_conv;
        cv.outer_cell = c.cell;
        cv.restored = c.restored;
        cv.trimmed_differs = c.trim_differs;
        cv.outer_correction_trimmed = c.err;
        cv.num_iter = 1;
        b.st().conv_status = 9;
        mod_q2d::q2d_err_ratio = 0.0f;
        mod_q2d::q2d_err_cell = 0;
        q2d_step_convergence(b.region(), b.a, b.st());
        SCOPED_TRACE(c.status);
        EXPECT_EQ(b.st().conv_status, c.status);
        EXPECT_EQ(b.st().cell_max_iter_count_a(2), c.count);
        const bool recorded = c.status != 0;
        EXPECT_EQ(b.st().err_cell, recorded ? 2 : 0);
        EXPECT_EQ(mod_q2d::q2d_err_cell, recorded ? 2 : 0);
        EXPECT_FLOAT_EQ(mod_q2d::q2d_err_ratio, recorded ? static_cast<float>(c.err / 0.01) : 0.0f);
        EXPECT_EQ(b.st().iter_max, 0);  // one iteration counts as 0
    }
    // iterations: the largest of the time step, run-wide too
    Basin b;
    mod_q2d::q2d_iter = 4;
    for (const int32_t n : {3, 8, 6}) {
        b.region().convergence.num_iter = n;
        q2d_step_convergence(b.region(), b.a, b.st());
    }
    EXPECT_EQ(b.st().iter_max, 7);
    EXPECT_EQ(mod_q2d::q2d_iter, 7);
}

// Face bed shear: the signed value of largest magnitude with its time (warm-up included);
// nothing with the shear output off, for a dry area or an equation set of 0.
TEST(Q2dStepEnd, ShearMaximumByMagnitude) {
    Basin b;
    b.st().is_wet = true;
    b.region().control.solver_type = 1;
    double next = 0.0;
    b.eng.facebedshear = [&](solverregion2d::SolverRegion2D&, Array1<double>& out) { out(1) = next; };
    struct Call {
        double shear;
        float t;
        bool on, wet;
        int32_t type;
        float max, max_t;
    } calls[] = {{2.0, -6.0f, true, true, 1, 2.0f, -0.25f}, {-3.0, 12.0f, true, true, 2, -3.0f, 0.5f},
                 {3.0, 24.0f, true, true, 1, -3.0f, 0.5f},  {-9.0, 36.0f, false, true, 1, -3.0f, 0.5f},
                 {-9.0, 36.0f, true, false, 1, -3.0f, 0.5f}, {-9.0, 36.0f, true, true, 0, -3.0f, 0.5f}};
    for (const Call& c : calls) {
        next = c.shear;
        mod_time::time_step_end = c.t;
        b.s.is_shear = c.on;
        b.st().is_wet = c.wet;
        b.region().control.solver_type = c.type;
        q2d_solve_shear(b.region(), b.st(), b.s, b.eng);
        SCOPED_TRACE(c.shear);
        EXPECT_EQ(b.st().face_shear_max_a(1), c.max);
        EXPECT_EQ(b.st().face_shear_max_time_a(1), c.max_t);
    }
    EXPECT_EQ(b.st().face_shear_a(1), 3.0f);  // the last computed value
}

}  // namespace

namespace {

// "HDF_EXTRA": the net flow into each cell is its source flow (the later entry of a cell
// listed twice) plus its face flows oriented into it; face flows are velocity x area.
// Face-point velocities: kept only where every adjacent face gives the same vector and
// carries flow.
TEST(Q2dStepEnd, NetCellFlowsAndFacePointVelocities) {
    Basin b;
    solverregion2d::SolverRegion2D& r = b.region();
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    b.s.is_hdf_extra = b.s.is_node_x_y = true;
    b.st().is_wet = true;
    sized(b.st().cell_net_flow_a, g.ncells, -1.0f);
    sized(b.st().face_ws_a, g.nfaces, 0.0f);
    sized(b.st().node_vx_a, g.nfacepoints, -1.0f);
    sized(b.st().node_vy_a, g.nfacepoints, -1.0f);
    hs::sethydraulicsintbdryflow(r.setup, hs::list_of(std::vector<int32_t>{2, 2}));
    b.st().num_int_cell = 2;
    hs::gethydraulicsintbdryflowval(r.setup)(1) = -3.0;
    hs::gethydraulicsintbdryflowval(r.setup)(2) = -7.0;
    double s12 = 0, s23 = 0;
    const int32_t f12 = b.face_between(1, 2, s12), f23 = b.face_between(2, 3, s23);
    r.face_vel.fill(0.0);
    // face flows take the flow areas of the face state of the area's equation set
    gridbathstate::GridBathState& faces = r.engine.coeff_dw.facestate;
    ASSERT_FALSE(b.a.is_momentum);
    ASSERT_EQ(faces.facearea.size(), g.nfaces);
    faces.facearea.fill(0.0);
    faces.facearea(f12) = faces.facearea(f23) = 100.0;
    r.face_vel(f12) = 3.0 * s12;  // 300 cfs from cell 1 to cell 2
    r.face_vel(f23) = 5.0 * s23;  // 500 cfs from cell 2 to cell 3
    // every face point: the same vector from every face
    const long np = g.nfacepoints;
    for (Array2<double>* x : {&b.eng.node_vx8, &b.eng.node_vy8}) {
        x->allocate(8, np);
        x->fill(0.0);
    }
    for (int32_t p = 1; p <= np; ++p)
        for (int32_t k = 1; k <= 8; ++k) {
            b.eng.node_vx8(k, p) = 1.0;
            b.eng.node_vy8(k, p) = 2.0;
        }
    // the face points of the face between cells 2 and 3 keep their vector only when all
    // their faces carry flow: give their other faces flow as well, then break one point
    const int32_t pa = g.facepointa(f23), pb = g.facepointb(f23);
    for (int32_t p : {pa, pb})
        for (int32_t f : gridgeometry::getccwfacesaroundnode(g, p))
            if (r.face_vel(f) == 0.0) r.face_vel(f) = 0.001;
    b.eng.node_vy8(2, pb) = 2.5;  // two faces at pb reconstruct different vectors
    faces.facearea.fill(0.0);  // the small velocities carry no flow
    faces.facearea(f12) = faces.facearea(f23) = 100.0;
    b.end();
    const q2d_area_state& st = b.st();
    EXPECT_FLOAT_EQ(st.cell_net_flow_a(1), -300.0f);
    EXPECT_FLOAT_EQ(st.cell_net_flow_a(2), 7.0f + 300.0f - 500.0f);
    EXPECT_FLOAT_EQ(st.cell_net_flow_a(3), 500.0f);
    EXPECT_EQ(st.node_vx_a(pa), 1.0f);
    EXPECT_EQ(st.node_vy_a(pa), 2.0f);
    EXPECT_EQ(st.node_vx_a(pb), 0.0f);
    EXPECT_EQ(st.node_vy_a(pb), 0.0f);
    // a face point with a still face reports (0, 0)
    int32_t still = 0;
    for (int32_t p = 1; p <= np && still == 0; ++p)
        if (p != pa && p != pb) still = p;
    EXPECT_EQ(st.node_vx_a(still), 0.0f);
    EXPECT_EQ(st.node_vy_a(still), 0.0f);
}

}  // namespace
