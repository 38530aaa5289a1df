// The initial-conditions (ramp-up) run of a 2D area. Fixture: four flat 100 x 50 ft cells
// in a row (q2d_icond_fixture.h). Truth: ramp ratios and stage blends by hand, the host
// texts written from their fixed formats, the trial protocol step by step, conservation of
// a reach end's flow over its slices, and the volume and stage that a closed basin must
// reach under its ramped boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_icond_fixture.h"
#include "solver/grid_test_stop.h"
#include "state/node.h"
#include "state/run_options.h"
#include "test_util.h"

using namespace wep;
namespace hs = hydraulicsetup;

namespace {

// r = min(T/R, 1), r' = 1 - r clamped; R = 0 gives 1 from the first step.
TEST(Q2dIcond, RampRatio) {
    struct Case {
        double t, rr;
        float r, rp;
    } cases[] = {{0.0, 1800.0, 0.0f, 1.0f},    {450.0, 1800.0, 0.25f, 0.75f}, {1800.0, 1800.0, 1.0f, 0.0f},
                 {3600.0, 1800.0, 1.0f, 0.0f}, {60.0, 0.0, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        float r = -1.0f, rp = -1.0f;
        q2d_icond_ramp(c.t, c.rr, r, rp);
        EXPECT_EQ(r, c.r) << c.t << " " << c.rr;
        EXPECT_EQ(rp, c.rp) << c.t << " " << c.rr;
    }
}

// SIMTIME: (T - P)/3600 as F13.4 at the start of a 132-character text; ITER2D: the keyword
// and I3 (asterisks when it does not fit), trailing blanks removed.
TEST(Q2dIcond, HostTexts) {
    const std::string t1 = q2d_icond_simtime_text(360.0, 900.0);
    EXPECT_EQ(t1.size(), 132u);
    EXPECT_EQ(t1.substr(0, 14), "      -0.1500 ");
    EXPECT_EQ(q2d_icond_simtime_text(1080.0, 900.0).substr(0, 13), "       0.0500");
    EXPECT_EQ(q2d_icond_simtime_text(3600.0 * 48.0, 3600.0 * 1048.0).substr(0, 13), "   -1000.0000");
    EXPECT_EQ(q2d_icond_iter_line(7), "ITER2D=   7");
    EXPECT_EQ(q2d_icond_iter_line(0), "ITER2D=   0");
    EXPECT_EQ(q2d_icond_iter_line(999), "ITER2D= 999");
    EXPECT_EQ(q2d_icond_iter_line(1234), "ITER2D= ***");
}

// A dry area without boundaries over a period that is not a multiple of the step: every
// step reports, the last one past the period; one label line; the area is done and the
// results take the unsolved state. Later trials skip it; an area without a period is done
// at once without a line.
TEST(Q2dIcond, DryAreaReportsEveryStepAndIsDone) {
    test::IcArea b;
    b.ramp(0.25f, 0.5f, 0.1);  // P = 900 s, steps of 360 s: 3 steps
    b.capture();
    mod_un_con::is_icond_all_done = true;
    b.trial();
    EXPECT_TRUE(mod_un_con::is_icond_all_done);
    EXPECT_TRUE(b.ic.done[0]);
    EXPECT_EQ(b.lines("LABEL="), std::vector<std::string>{"LABEL= Basin initial conditions"});
    EXPECT_EQ(b.lines(" SIMTIME="), (std::vector<std::string>{" SIMTIME=       -0.1500", " SIMTIME=       -0.0500",
                                                               " SIMTIME=        0.0500"}));
    EXPECT_EQ(b.lines("ITER2D="), std::vector<std::string>(3, "ITER2D=   0"));
    EXPECT_EQ(b.st().dt_sec, 360.0f);
    EXPECT_EQ(b.region().control.solver_type, 0);
    for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(b.st().cell_depth_a(c), 0.0f);
    b.sink.clear();
    b.trial();
    EXPECT_EQ(b.sink.text(), "");
    test::IcArea none;
    none.capture();
    none.trial();
    EXPECT_TRUE(none.ic.done[0]);
    EXPECT_EQ(none.sink.text(), "");
}

// A warm-up step that gives no usable steps over the period (zero, negative, not a number)
// stops the run with a message naming the area and the values; nothing is stepped.
TEST(Q2dIcond, UnusableWarmupStepStopsTheRun) {
    for (const double dt_h : {0.0, -0.5, std::nan("")}) {
        test::IcArea b;
        b.ramp(2.0f, 0.5f, dt_h);
        const std::string out = test::stop_lines([&] { b.trial(); });
        EXPECT_NE(out.find("Error in the initial conditions of 2D area Basin"), std::string::npos) << out;
        EXPECT_NE(out.find("2D Initial Conditions Ramp Up Time (hrs)\" = 2"), std::string::npos) << out;
        EXPECT_EQ(out.find("ITER2D="), std::string::npos) << out;
        EXPECT_FALSE(b.ic.done[0]);
    }
}

// Boundary values of one ramp-up step: a flow hydrograph gives r x its flow, stored
// negated (zeros at r = 0, and the area stays dry); a stage hydrograph moves from the
// lowest starting surface of its cells, found at the first step and kept, to its stage;
// a cell whose bottom is at or above the stage keeps its stage value.
TEST(Q2dIcond, RampedHydrographValues) {
    test::IcArea b;
    const int32_t w1 = b.v(1, 'w');
    b.flow_line(1, {w1}, 40.0f);
    const std::vector<int32_t> north = {b.v(1, 'n'), b.v(2, 'n'), b.v(3, 'n')};
    b.stage_line(2, north, 4.0f);
    hs::ValueView stage = hs::gethydraulicsextbdryhval(b.region().setup);
    stage.fill(-5.0);
    hs::ValueView qv = hs::gethydraulicsextbdryflowvelvalonlyflow(b.region().setup);
    b.region().setup.wsel_start(north[0]) = 1.0;
    b.region().setup.wsel_start(north[1]) = 2.5;
    b.region().setup.wsel_start(north[2]) = 1.5;
    const double bottoms[] = {1.0, 1.8, 1.0};  // the middle one above the stage of the second step
    for (int32_t j = 0; j < 3; ++j) b.region().geometry.bath.cellminelev(north[static_cast<std::size_t>(j)]) = bottoms[j];

    q2d_icond_area_beg(60.0, b.region(), b.a(), b.st(), 0.0f, b.env);
    EXPECT_EQ(qv(1), 0.0);
    EXPECT_FALSE(b.st().is_wet);
    EXPECT_EQ(b.st().stage_line_ws_a[0], std::vector<float>(3, 1.0f));  // r = 0: the lowest starting surface
    EXPECT_EQ(stage(1), -5.0);  // at the bottom: not set

    q2d_icond_area_beg(60.0, b.region(), b.a(), b.st(), 0.25f, b.env);
    EXPECT_EQ(qv(1), -10.0);
    EXPECT_EQ(b.a().bc_hydro_a(1).val_a(1), 10.0f);
    EXPECT_TRUE(b.st().is_wet);
    EXPECT_EQ(stage(1), 1.75);  // 0.25 x 4 + 0.75 x 1
    EXPECT_EQ(stage(2), -5.0);
    EXPECT_EQ(stage(3), 1.75);
    EXPECT_EQ(b.st().stage_line_ws_a[0], std::vector<float>(3, 1.75f));

    b.region().setup.wsel_start(north[0]) = 3.0;  // the base found at the first step is kept
    q2d_icond_area_beg(60.0, b.region(), b.a(), b.st(), 0.5f, b.env);
    EXPECT_EQ(stage(1), 2.5);
    EXPECT_EQ(stage(2), 2.5);
    EXPECT_EQ(qv(1), -20.0);
}

// The trial protocol: the area waits for the inflow of the reach ending in it; then, while
// the stage of the single reach leaving it is unset, it hands that reach a starting flow
// once (inflow plus its flow lines) and waits; once the stage is known it is applied to
// the starting surfaces once and the area runs; later trials skip it.
struct Reaches : test::IcArea {
    Reaches() {
        ramp(0.25f, 0.0f, 0.125);  // two steps
        a().num_reach_con = 2;
        a().reach_con_a = Array1<int32_t>{1, 2};
        links.reaches.resize(2);
        ic.reaches.assign(2, q2d_icond_reach{});
        q2d_reach_link& in = links.reaches[0];  // ends in the area on the south of cell 1
        in.node_us = 1;
        in.node_ds = 2;
        in.ds = {true, 1, {v(1, 's')}, {face_of(v(1, 's'))}, q2d_unset};
        in.ds_sta = {-10, 120};
        q2d_reach_link& out = links.reaches[1];  // leaves the area on the east of cell 4
        out.node_us = 3;
        out.node_ds = 5;
        out.us = {true, 1, {v(4, 'e')}, {face_of(v(4, 'e'))}, q2d_unset};
        hs::sethydraulicsextbdryh(region().setup, hs::list_of(out.us.link_cell));
        hs::sethydraulicsextbdryflowvel(region().setup, hs::list_of(in.ds.link_cell),
                                        hs::list_of(in.ds.link_face));
        flow_line(1, {v(2, 's')}, 10.0f);
        mod_data::node_a.allocate(5);
    }
    bool trial_done() {
        mod_un_con::is_icond_all_done = true;
        trial();
        return mod_un_con::is_icond_all_done;
    }
};

TEST(Q2dIcond, WaitsForOneDimensionalValues) {
    Reaches b;
    b.capture();
    q2d_reach_link& out = b.links.reaches[1];
    // 1: no inflow yet: nothing happens
    EXPECT_FALSE(b.trial_done());
    EXPECT_FALSE(b.ic.done[0]);
    EXPECT_FALSE(out.is_q_ic_user);
    EXPECT_TRUE(b.lines("ITER2D=").empty());
    // 2: inflow known, leaving stage unset: a starting flow of 50 + 10 for the leaving reach
    b.ic.reaches[0].ds_q_bc = 50.0f;
    EXPECT_FALSE(b.trial_done());
    EXPECT_TRUE(out.is_q_ic_user);
    EXPECT_EQ(out.q_ic_user, 60.0f);
    EXPECT_TRUE(b.ic.reaches[1].is_q_prof_ic);
    EXPECT_EQ(b.ic.reaches[1].q_prof_ic, 60.0f);
    EXPECT_EQ(b.ic.reaches[1].us_q_bc, 60.0f);
    for (int32_t n = 3; n <= 5; ++n) EXPECT_EQ(mod_data::node_a(n).q_prof, 60.0f);
    EXPECT_EQ(mod_data::node_a(2).q_prof, 0.0f);
    // 3: still no stage: the flow is not given again
    b.ic.reaches[0].ds_q_bc = 70.0f;
    EXPECT_FALSE(b.trial_done());
    EXPECT_EQ(out.q_ic_user, 60.0f);
    EXPECT_FALSE(b.ic.done[0]);
    // 4: the stage is known: applied to the starting surfaces, and the area runs
    b.ic.reaches[1].us_wsel_bc = 2.0f;
    EXPECT_TRUE(b.trial_done());
    EXPECT_TRUE(b.ic.done[0]);
    EXPECT_EQ(b.ic.reaches[1].us_wsel_2d, 2.0f);
    EXPECT_TRUE(b.st().is_wet);  // filled to the stage, then run on from there
    for (int32_t c = 1; c <= 4; ++c) EXPECT_GT(b.region().wsel(c), 2.0 - 1e-6);
    EXPECT_EQ(b.lines("ITER2D=").size(), 2u);
    // 5: done: skipped
    b.sink.clear();
    b.ic.reaches[1].us_wsel_bc = 3.0f;
    EXPECT_TRUE(b.trial_done());
    EXPECT_EQ(b.sink.text(), "");
    EXPECT_EQ(b.ic.reaches[1].us_wsel_2d, 2.0f);
}

// Two reaches leaving the area, one stage unset: the area waits and gives no flow.
TEST(Q2dIcond, TwoLeavingReachesGetNoStartingFlow) {
    Reaches b;
    b.a().num_reach_con = 3;
    b.a().reach_con_a = Array1<int32_t>{1, 2, 3};
    b.links.reaches.push_back(b.links.reaches[1]);
    b.ic.reaches.assign(3, q2d_icond_reach{});
    b.ic.reaches[0].ds_q_bc = 50.0f;
    b.ic.reaches[1].us_wsel_bc = 2.0f;
    EXPECT_FALSE(b.trial_done());
    EXPECT_FALSE(b.links.reaches[1].is_q_ic_user);
    EXPECT_FALSE(b.links.reaches[2].is_q_ic_user);
    EXPECT_FALSE(b.ic.done[0]);
}

// A downstream reach end spreads r x its node's profile flow over its cells slice by slice,
// all of it and once (one slice included), at the conveyance-weighted water surface of the
// line's cells, which becomes the reach's downstream stage.
struct DownstreamEnd : test::IcArea {
    std::vector<int32_t> in_cells;
    DownstreamEnd() {
        a().num_reach_con = 1;
        a().reach_con_a = Array1<int32_t>{1};
        links.reaches.resize(1);
        ic.reaches.assign(1, q2d_icond_reach{});
        in_cells = {v(1, 's'), v(2, 's'), v(3, 's')};
        q2d_reach_link& rl = links.reaches[0];
        rl.node_us = 1;
        rl.node_ds = 2;
        rl.ds = {true, 1, in_cells, faces_of(in_cells), q2d_unset};
        rl.ds_sta = {-10, 40, 70, 120};
        hs::sethydraulicsextbdryflowvel(region().setup, hs::list_of(in_cells), hs::list_of(faces_of(in_cells)));
        hs::sethydraulicsextbdryflow(region().setup, hs::list_of(in_cells));
        mod_data::node_a.allocate(2);
        mod_data::node_a(2).q_prof = 100.0f;
        region().control.solver_type = 1;
    }
    void begin(float ratio) {
        q2d_icond_area_beg_reach(a(), st(), region(), ratio, env, q2d_step_lists_of(region()));
    }
    hs::ValueView qv() { return hs::gethydraulicsextbdryflowvelvalonlyflow(region().setup); }
    hs::ValueView ext() { return hs::gethydraulicsextbdryflowval(region().setup); }
};

TEST(Q2dIcond, DownstreamEndFlowIsConservedSliceBySlice) {
    struct Case {
        std::vector<float> sta;
        bool vel_off;
    } cases[] = {{{-10, 40, 70, 120}, false}, {{-10, 40, 70, 120}, true}, {{-10, 200, 300, 400}, false}};
    for (const Case& c : cases) {
        DownstreamEnd b;
        b.s.is_vel_off = c.vel_off;
        b.links.reaches[0].ds_sta = c.sta;
        for (int32_t k = 1; k <= 3; ++k) b.region().wsel(k) = 2.0;
        b.begin(0.5f);  // Q = 50
        SCOPED_TRACE(c.sta[1]);
        const hs::ValueView flows = c.vel_off ? b.ext() : b.qv();
        double sum = 0.0;
        for (int32_t j = 1; j <= 3; ++j) {
            sum += flows(j);
            EXPECT_EQ((c.vel_off ? b.qv() : b.ext())(j), 0.0);
        }
        EXPECT_ABS(sum, -50.0, 1e-4);
        if (c.sta[1] == 40) {
            EXPECT_ABS(flows(2), -15.0, 1e-4);  // slice 40-70
            if (!c.vel_off) {
                EXPECT_EQ(hs::gethydraulicsextbdryflowvelvalonlyvel(b.region().setup)(2), -2.0);
            }
        } else {
            EXPECT_ABS(flows(1), -50.0, 1e-4);  // one slice, given once
        }
        EXPECT_ABS(b.ic.reaches[0].ds_wsel_bc, 2.0, 1e-6);
        EXPECT_TRUE(b.crit_starts.empty());
        EXPECT_TRUE(b.st().is_wet);
    }
}

// Critical depth: a dry line takes critical depth alone; a section whose Froude number
// at the line's surface exceeds 0.8 takes the higher of the two; a previous stage is
// offered to the search as its start (3.4e38 is not). r = 0 or no flow: nothing at all.
TEST(Q2dIcond, DownstreamEndCriticalDepthFallback) {
    struct Case {
        double cell_ws;    // water surface of the line's cells (0: dry)
        float froude, crit;
        float ratio, q_prof;
        float want;        // downstream stage (unset: unchanged)
        bool searched;
    } cases[] = {{0.0, 0.3f, 1.2f, 1.0f, 100.0f, 1.2f, true},   {2.0, 0.3f, 2.5f, 1.0f, 100.0f, 2.0f, false},
                 {2.0, 0.9f, 2.5f, 1.0f, 100.0f, 2.5f, true},   {2.0, 0.9f, 1.5f, 1.0f, 100.0f, 2.0f, true},
                 {2.0, 0.3f, 1.5f, 0.0f, 100.0f, q2d_unset, false}, {2.0, 0.3f, 1.5f, 1.0f, -5.0f, q2d_unset, false}};
    for (const Case& c : cases) {
        DownstreamEnd b;
        b.froude = c.froude;
        b.crit_ws = c.crit;
        mod_data::node_a(2).q_prof = c.q_prof;
        for (int32_t k = 1; k <= 3; ++k) b.region().wsel(k) = c.cell_ws;
        b.begin(c.ratio);
        SCOPED_TRACE(testing::Message() << c.cell_ws << " " << c.froude << " " << c.ratio);
        EXPECT_ABS(b.ic.reaches[0].ds_wsel_bc, c.want, 1e-6);
        EXPECT_EQ(b.crit_starts.size(), c.searched ? 1u : 0u);
        if (c.searched) {
            EXPECT_EQ(b.crit_starts[0], q2d_unset);
        }
        EXPECT_EQ(b.st().is_wet, c.want != q2d_unset);
        if (c.want == q2d_unset) {
            for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(b.qv()(j), 0.0);
        } else if (c.searched) {  // a second step offers the stage held
            b.begin(c.ratio);
            ASSERT_EQ(b.crit_starts.size(), 2u);
            EXPECT_EQ(b.crit_starts[1], c.want);
        }
    }
}

// A closed basin fed by a constant flow line through a ramp over half its one-hour period
// (steps of 180 s): the stored volume equals the ramped inflow, Q dt sum(r_k) with
// r_k = min(k/10, 1) over 20 steps. Norm |dV - V| / V; threshold 1e-4 (the Newton
// tolerance of each step). The area's results take the final state.
TEST(Q2dIcond, RampedInflowFillsClosedBasin) {
    test::IcArea b;
    b.ramp(1.0f, 0.5f, 0.05);
    const float q = 30.0f;
    b.flow_line(1, {b.v(1, 'w')}, q);
    const double v0 = solverregion2d::getregionvolume(b.region());
    b.capture();
    b.trial();
    ASSERT_TRUE(b.ic.done[0]);
    const double want = q * 180.0 * 15.5;  // sum of r_k: 0.1 + ... + 1.0 + 10 x 1
    EXPECT_REL(solverregion2d::getregionvolume(b.region()) - v0, want, 1e-4);
    EXPECT_EQ(b.lines("ITER2D=").size(), 20u);
    for (int32_t c = 1; c <= 4; ++c) {
        EXPECT_EQ(b.st().cell_ws_a(c), static_cast<float>(b.region().wsel(c)));
        EXPECT_GT(b.st().cell_depth_a(c), 0.0f);
    }
    EXPECT_EQ(b.a().bc_hydro_a(1).ws_a(1), static_cast<float>(b.region().wsel(b.v(1, 'w'))));
    EXPECT_EQ(b.region().control.init_type, 2);
}

// A dry basin with a stage line at 2 ft ramped over the first quarter of two hours: the
// water surface of every cell reaches the stage. Norm max |W - 2|; threshold 0.01 ft.
TEST(Q2dIcond, RampedStageLineFillsBasinToItsStage) {
    test::IcArea b;
    b.ramp(2.0f, 0.25f, 0.05);
    b.stage_line(1, {b.v(1, 'w')}, 2.0f);
    b.capture();
    b.trial();
    ASSERT_TRUE(b.ic.done[0]);
    EXPECT_EQ(b.ic.stage_base[0], 0.0f);  // dry start: the ramp starts at the bottom
    for (int32_t c = 1; c <= 4; ++c) EXPECT_ABS(b.region().wsel(c), 2.0, 0.01) << "cell " << c;
}

}  // namespace

namespace {

// Lateral structures through their hooks: a structure between the area and a storage area
// puts its segment flows on the area's side (flow-and-velocity values with q / area as
// velocity, or external flow values) and wets the area when the net flow enters it; a
// stage-form or inside structure is not handled that way; a structure inside the area
// puts both sides' flows into the internal-flow values, with its remote outlets.
TEST(Q2dIcond, LateralStructureSegmentFlows) {
    test::IcArea b;
    const int32_t s1 = b.v(1, 's'), s2 = b.v(2, 's'), s3 = b.v(3, 's');
    hs::sethydraulicsextbdryflowvel(b.region().setup, hs::list_of(std::vector<int32_t>{s1, s2}),
                                    hs::list_of(b.faces_of({s1, s2})));
    hs::sethydraulicsextbdryflow(b.region().setup, hs::list_of(std::vector<int32_t>{s3}));
    hs::sethydraulicsintbdryflow(b.region().setup, hs::list_of(std::vector<int32_t>{1, 3}));
    b.links.lats.resize(5);
    q2d_lat_link& tw = b.links.lats[0];  // area on the tailwater side, with velocities
    tw.is_tw_q2d = tw.is_q2d_vel = true;
    tw.seg_cell_tw = {s1, s2};
    q2d_lat_link& hw = b.links.lats[1];  // area on the headwater side, plain flows
    hw.is_hw_q2d = true;
    hw.seg_cell_hw = {s3};
    b.links.lats[2] = tw;
    b.links.lats[2].is_q2d_stage = true;
    b.links.lats[3] = tw;
    b.links.lats[3].is_q2d_internal = true;
    q2d_lat_link& in = b.links.lats[4];
    in.is_q2d_internal = true;
    in.seg_cell_hw = {1};
    in.seg_cell_tw = {3};
    b.links.stores[0].lat_con = {1, 2, 3, 4};
    b.links.stores[0].hyd_lat = {5};
    b.links.stores[0].lat_stage = {3};
    std::vector<int32_t> side_calls, remote_calls, stage_calls;
    b.lat.side_flows = [&](int32_t lat, solverregion2d::SolverRegion2D&, q2d_area&, double, q2d_lat_segments& g) {
        side_calls.push_back(lat);
        g.is_hw_store = lat == 1;
        g.is_tw_store = lat == 2;
        g.q_tw = {-6.0f, -4.0f};
        g.area_tw = {2.0f, 0.0f};
        g.q_hw = {5.0f};
    };
    b.lat.inside_flows = [&](int32_t, solverregion2d::SolverRegion2D&, double, q2d_lat_segments& g) {
        g.q_hw = {2.0f};
        g.q_tw = {-2.5f};
        g.is_remote = true;
    };
    b.lat.remote = [&](int32_t lat, solverregion2d::SolverRegion2D&, q2d_area_state&, hs::ValueView, bool, bool) {
        remote_calls.push_back(lat);
    };
    b.lat.stage = [&](int32_t lat, solverregion2d::SolverRegion2D&, q2d_area&, q2d_area_state&, hs::ValueView) {
        stage_calls.push_back(lat);
    };
    std::vector<int32_t> wsel_calls;  // each before the structure's flows
    b.lat.side_wsel = [&](int32_t lat, solverregion2d::SolverRegion2D&, q2d_area&, q2d_area_state&) {
        EXPECT_EQ(side_calls.size(), wsel_calls.size()) << "structure " << lat;
        wsel_calls.push_back(lat);
    };
    q2d_icond_area_beg(60.0, b.region(), b.a(), b.st(), 1.0f, b.env);
    EXPECT_EQ(side_calls, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(wsel_calls, (std::vector<int32_t>{1, 2}));
    const hs::ValueView qv = hs::gethydraulicsextbdryflowvelvalonlyflow(b.region().setup);
    const hs::ValueView vel = hs::gethydraulicsextbdryflowvelvalonlyvel(b.region().setup);
    EXPECT_EQ(qv(1), -6.0);
    EXPECT_EQ(vel(1), -3.0);
    EXPECT_EQ(qv(2), -4.0);
    EXPECT_EQ(vel(2), 0.0);
    EXPECT_EQ(hs::gethydraulicsextbdryflowval(b.region().setup)(1), 5.0);
    const hs::ValueView internal = hs::gethydraulicsintbdryflowval(b.region().setup);
    EXPECT_EQ(internal(1), 2.0);
    EXPECT_EQ(internal(2), -2.5);
    EXPECT_EQ(remote_calls, std::vector<int32_t>{5});
    EXPECT_EQ(stage_calls, std::vector<int32_t>{3});
    EXPECT_TRUE(b.st().is_wet);  // 10 in on the tailwater structure
    // the headwater structure alone takes 5 out: the area stays dry
    b.st().is_wet = false;
    b.links.stores[0].lat_con = {2};
    b.links.stores[0].hyd_lat.clear();
    q2d_icond_area_beg(60.0, b.region(), b.a(), b.st(), 1.0f, b.env);
    EXPECT_FALSE(b.st().is_wet);
}

}  // namespace
