// A lateral structure that gives its 2D tailwater a stage: the water surface that turns a
// face's table into a flow area, the warm-up blend, the boundary stages at the start of a step
// and the segment flows taken back from the boundary flows after it. The area is the
// three-cell basin of q2d_lat_fixture.h, its tailwater line on the south faces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q2d_lat_fixture.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_lateral_stage_breach.h"
#include "coupling/q2d_step_beg.h"
#include "solver/grid_bath_tables.h"
#include "state/fv_settings.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "structures/breach_lateral.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "test_util.h"

namespace wep {
namespace {

namespace hs = hydraulicsetup;
using test::LatBasin;

gridbathface::GridBathFace table(const std::vector<double>& elev, const std::vector<double>& area) {
    gridbathface::GridBathFace t;
    gridbathface::allocatebathface(t, static_cast<int32_t>(elev.size()));
    for (std::size_t k = 0; k < elev.size(); ++k) {
        t.elev(static_cast<int32_t>(k + 1)) = elev[k];
        t.area(static_cast<int32_t>(k + 1)) = area[k];
    }
    return t;
}

// The stage of a flow area on a face table (a 20 ft face whose area grows by 20 ft^2 per foot
// from 10 to 11 ft, then by 60 ft^2 per foot to 12 ft); hand values.
TEST(Q2dLateralStage, FlowAreaBecomesTheStageOnTheFaceTable) {
    const gridbathface::GridBathFace t = table({10.0, 11.0, 12.0}, {0.0, 20.0, 80.0});
    struct Case {
        const char* what;
        double area, z;
    } cases[] = {
        {"no area: the face's bottom", 0.0, 10.0},
        {"negative area: the face's bottom", -5.0, 10.0},
        {"inside the first step", 5.0, 10.25},
        {"at a table point", 20.0, 11.0},
        {"inside the second step", 50.0, 11.5},
        {"at the table's top: the wall starts", 80.0, 12.0},
        {"above the top: a wall of the face's length", 120.0, 14.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(q2d_lat_stage_of_area(t, 20.0, c.area), c.z, 1e-12);
    }
    // a one-point table (a level crest) is a wall from its only point
    const gridbathface::GridBathFace flat = table({103.0}, {0.0});
    EXPECT_NEAR(q2d_lat_stage_of_area(flat, 100.0, 150.0), 104.5, 1e-12);
    EXPECT_NEAR(q2d_lat_stage_of_area(flat, 100.0, 0.0), 103.0, 1e-12);
}

// The warm-up blend: the start stage at ratio 1, the computed stage at ratio 0; hand values.
TEST(Q2dLateralStage, WarmupBlendsTowardTheStartStage) {
    EXPECT_DOUBLE_EQ(q2d_lat_stage_warmup(5.0f, 9.0, 1.0f), 5.0);
    EXPECT_DOUBLE_EQ(q2d_lat_stage_warmup(5.0f, 9.0, 0.0f), 9.0);
    EXPECT_DOUBLE_EQ(q2d_lat_stage_warmup(5.0f, 9.0, 0.25f), 8.0);
}

// The basin's tailwater line with a level crest at 10 ft along the whole stationing, its
// headwater a storage area at `hw`; the boundary cells declared as stage cells.
struct StageBasin : LatBasin {
    explicit StageBasin(float hw) {
        side(false);
        lat().is_q2d_stage = true;
        hs::sethydraulicsextbdryh(region().setup, hs::list_of(bcells));
        hs::gethydraulicsextbdryhval(region().setup).fill(-99.0);
        mod_data::l_weir_i_a.allocate(1);
        mod_data::l_weir_i_a(1).nlw = 0;
        lw_un_rec& u = rec();
        u.in.is_lat_stage = true;
        u.hw = lw_un_side::storage_area;
        u.tw = lw_un_side::area_2d;
        u.in.hw.nst = 1;
        u.in.weir_coef = 2.6f;
        u.su.hw.sta = u.l.hw_sta;
        u.st.hw_eg.assign(u.su.hw.sta.size(), undefined);
        // the working crest has a point at every station of the stationing
        u.su.wcrest_sta = u.l.sta;
        u.su.n_wcrest = static_cast<int32_t>(u.l.sta.size());
        u.su.wcrest_el.assign(u.l.sta.size(), 10.0f);
        u.st.crest.assign(u.l.sta.size() - 1, lw_line{});
        u.st.lines.assign(4, lw_seg_lines{});
        // stationing segments 0-50 and 50-100 feed the first tailwater segment, 100-300 the
        // second, 300-400 the third
        u.l.tw_cell = {0, 0, 1, 2};
        u.l.hw_cell = {0, 0, 0, 0};
        mod_storage::zsa.allocate(1);
        mod_storage::dzsa.allocate(1);
        mod_storage::zsa(1) = hw;
        mod_storage::dzsa(1) = 0.0f;
        mod_time::is_ratio_warmup_flow = false;
    }
    ~StageBasin() {
        mod_time::is_ratio_warmup_flow = false;
        mod_storage::zsa.deallocate();
        mod_storage::dzsa.deallocate();
        mod_data::l_weir_i_a.deallocate();
    }
    // The stage values of the three boundary cells after the start of a step.
    std::vector<double> stages() {
        const q2d_step_lists v = q2d_step_lists_of(region());
        q2d_solve_area_beg_lat_stage(region(), st(), lat(), 1, v);
        std::vector<double> z;
        for (int32_t c : bcells) z.push_back(v.stage(region().setup.cell_pos(c)));
        return z;
    }
    double face_bottom(std::size_t k) { return region().geometry.bath.faces(face_of(bcells[k])).elev(1); }
};

// A storage area 2 ft over the level crest: the flow areas 2 ft times each stationing segment's
// length, summed per tailwater segment (200, 400, 200 ft^2), on faces of 100, 100 and 200 ft
// whose tables grow by their length per foot from the cells' bottom 0: stages 2, 4 and 1 ft.
// Blocked stationing segments pass nothing, an excluded tailwater segment takes no stage, a
// storage area at the crest none of the area, and the warm-up blends toward the water surface
// of the cell behind each segment taken at the first blended step.
TEST(Q2dLateralStage, BoundaryStagesFromTheWeirsFlowAreas) {
    struct Case {
        const char* what;
        float hw;
        std::vector<bool> blocked;     // per stationing segment (empty: none)
        std::vector<bool> tw_skip;     // per tailwater segment (empty: none)
        float ratio;                   // warm-up ratio (negative: no warm-up)
        std::vector<double> z;         // expected stages (-99: untouched)
        bool wet;
    } cases[] = {
        {"head of 2 ft", 12.0f, {}, {}, -1.0f, {2.0, 4.0, 1.0}, true},
        {"stationing segment 100-300 blocked", 12.0f, {false, false, true, false}, {}, -1.0f, {2.0, 0.0, 1.0}, true},
        {"second tailwater segment left out", 12.0f, {}, {false, true, false}, -1.0f, {2.0, -99.0, 1.0}, true},
        {"storage area at the crest", 10.0f, {}, {}, -1.0f, {0.0, 0.0, 0.0}, false},
        // start stages 0.5 (the cells' water surface above the faces' bottom 0)
        {"warm-up at ratio 0.25", 12.0f, {}, {}, 0.25f, {1.625, 3.125, 0.875}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageBasin b(c.hw);
        for (std::size_t k = 0; k < 3; ++k) ASSERT_NEAR(b.face_bottom(k), 0.0, 1e-9);
        lw_un_rec& u = b.rec();
        if (!c.blocked.empty()) {
            u.l.is_blocked = true;
            u.l.blocked.assign(c.blocked.size(), false);
            for (std::size_t k = 0; k < c.blocked.size(); ++k) u.l.blocked[k] = c.blocked[k];
        }
        if (!c.tw_skip.empty()) {
            u.su.tw.any_blocked = true;
            u.su.tw.xs_blocked = c.tw_skip;
        }
        for (int32_t i = 1; i <= 3; ++i) b.region().wsel(i) = 0.5;
        if (c.ratio >= 0.0f) {
            mod_time::is_ratio_warmup_flow = true;
            mod_time::ratio_warmup_flow = c.ratio;
        }
        mod_q2d::is_q2d_wet = false;
        const std::vector<double> z = b.stages();
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(z[k], c.z[k], 1e-5) << "segment " << k;
        EXPECT_EQ(b.st().is_wet, c.wet);
        if (c.ratio < 0.0f) continue;
        // the start stages stay those of the first blended step
        for (int32_t i = 1; i <= 3; ++i) b.region().wsel(i) = 3.0;
        const std::vector<double> again = b.stages();
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(again[k], c.z[k], 1e-5) << "segment " << k;
    }
}

// A structure that works on energies needs the sections' properties of the river's evaluation:
// asked for its stage before the river was solved, it stops the run naming itself.
TEST(Q2dLateralStage, EnergiesBeforeTheRiverWasSolvedStopTheRun) {
    StageBasin b(12.0f);
    b.lat().location = "Creek Main 1800";
    b.rec().is_use_ws = false;
    test::CaptureOutput cap;
    EXPECT_THROW(b.stages(), RunStop);
    EXPECT_NE(cap.text().find("Lateral structure Creek Main 1800: its stage onto the 2D area is wanted"),
              std::string::npos)
        << cap.text();
}

// After a step: each boundary cell's flow (positive out of the area) back onto the stationing
// segments it covers, shared by their flow areas over the crest (one segment alone, or no
// area: all on the first; a cell covering no segment: the nearest), positive into the area;
// the area counts what it exchanged, and the volumes gathered for the river are the flows
// times the step; the structure's flows and results are what the area took over the 1D step
// so far (an earlier 2D sub-step's volume with this one's) over their time.
TEST(Q2dLateralStage, SegmentFlowsFromTheBoundaryFlows) {
    struct Case {
        const char* what;
        std::vector<int> tw_cell;        // tailwater segment of each stationing segment
        std::vector<float> area_seg;     // flow area of each stationing segment
        std::vector<double> f;           // boundary flow of each tailwater cell
        std::vector<float> q;            // expected segment flows
        double reach_in, reach_out;      // expected volumes over 10 s
    } cases[] = {
        {"shared by flow area", {0, 0, 1, 2}, {1, 3, 2, 2}, {-8, -4, 0}, {2, 6, 4, 0}, 120, 0},
        {"no flow area: all on the first", {0, 0, 1, 2}, {0, 0, 2, 2}, {-8, 0, 0}, {8, 0, 0, 0}, 80, 0},
        {"water back to the river", {0, 0, 1, 2}, {1, 1, 1, 1}, {0, 0, 5}, {0, 0, 0, -5}, 0, 50},
        {"a cell covering no segment: the nearest", {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, -6}, {0, 0, 0, 6}, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageBasin b(12.0f);
        mod_data::l_weir_i_a(1).nlw = 1;
        mod_qvx_best::l_weir_qvx_a.allocate(1);
        mod_qvx_best::l_weir_qvx_best_a.allocate(1);
        lw_un_rec& u = b.rec();
        u.l.tw_cell = c.tw_cell;
        u.stage.area_seg = c.area_seg;
        u.stage.vol_took.assign(4, 1.0);  // what earlier 2D sub-steps of the 1D step gathered
        u.stage.dt_took = 10.0;           // over their 10 s
        b.st().cell_bc_flow_a.allocate(b.region().geometry.grid.ncells);
        b.st().cell_bc_flow_a.fill(0.0);
        for (std::size_t k = 0; k < 3; ++k) b.st().cell_bc_flow_a(b.bcells[k]) = c.f[k];
        for (int32_t i = 1; i <= 3; ++i) b.region().wsel(i) = 0.7;
        q2d_solve_area_end_lat_stage(10.0, b.region(), b.st(), b.lat(), 1);
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_NEAR(u.stage.q_seg[j], c.q[j], 1e-6) << "segment " << j;
            EXPECT_NEAR(u.stage.vol_took[j], 1.0 + 10.0 * c.q[j], 1e-5) << "segment " << j;
            // nothing owed from before: in flight is what the area took
            EXPECT_NEAR(u.stage.vol[j], 1.0 + 10.0 * c.q[j], 1e-5) << "segment " << j;
        }
        EXPECT_DOUBLE_EQ(b.st().vol_reach_in, c.reach_in);
        EXPECT_DOUBLE_EQ(b.st().vol_reach_out, c.reach_out);
        // the tailwater values are the cells' water surfaces; the structure's results are the
        // area's flows over the 1D step so far: the volume of both sub-steps over their 20 s
        EXPECT_NEAR(u.st.c.ws_cell_tw[1], 0.7f, 1e-6);
        const float q_sum = c.q[0] + c.q[1] + c.q[2] + c.q[3];
        const double q_mean = (4.0 + 10.0 * q_sum) / 20.0;
        EXPECT_NEAR(mod_qvx_best::l_weir_qvx_a(1).flow_total, q_mean, 1e-5);
        EXPECT_NEAR(mod_qvx_best::l_weir_qvx_best_a(1).flow_weir, q_mean, 1e-5);
        EXPECT_NEAR(u.st.c.q_sta[0], (1.0 + 10.0 * c.q[0]) / 20.0, 1e-6);
    }
}

// The stages need an equation set to solve: with the area's control at 0 (nothing to solve)
// or at an unknown set the stage values stay as they were and the area is not marked wet,
// while the headwater values are still taken; with either set (1, 2) the head of 2 ft gives
// the stages 2, 4 and 1 ft of the case above.
TEST(Q2dLateralStage, NoStageWithoutAnEquationSet) {
    struct Case {
        int32_t solver_type;
        std::vector<double> z;
        bool wet;
    } cases[] = {{0, {-99.0, -99.0, -99.0}, false},
                 {3, {-99.0, -99.0, -99.0}, false},
                 {1, {2.0, 4.0, 1.0}, true},
                 {2, {2.0, 4.0, 1.0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solver_type);
        StageBasin b(12.0f);
        b.region().control.solver_type = c.solver_type;
        for (int32_t i = 1; i <= 3; ++i) b.region().wsel(i) = 0.5;
        const std::vector<double> z = b.stages();
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(z[k], c.z[k], 1e-5) << "segment " << k;
        EXPECT_EQ(b.st().is_wet, c.wet);
        EXPECT_NEAR(b.rec().st.c.ws_sta_hw[0], 12.0f, 1e-6) << "the headwater values are taken";
    }
}

// Once the area's cells are declared, a stage-form tailwater must have its boundary cells among
// the stage cells (those the set-up leaves out need not be) and the cells behind them among
// the internal-flow cells; otherwise the run stops naming the structure and the cell.
TEST(Q2dLateralStage, UndeclaredCellsStopTheRun) {
    struct Case {
        const char* what;
        bool declare_stage, declare_internal;
        bool stops;
    } cases[] = {
        {"both declared", true, true, false},
        {"no stage cells", false, true, true},
        {"no internal-flow cells behind", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageBasin b(12.0f);
        b.lat().location = "Creek Main 1800";
        b.lat().cell_tw = {1, 2, 3};
        if (!c.declare_stage) hs::sethydraulicsextbdryh(b.region().setup, hs::list_of(std::vector<int32_t>{}));
        if (c.declare_internal) hs::sethydraulicsintbdryflow(b.region().setup, hs::list_of(b.lat().cell_tw));
        std::string text;
        EXPECT_EQ(b.check_cells_stops(text), c.stops);
        if (c.stops) {
            EXPECT_NE(text.find("Lateral structure Creek Main 1800, tailwater side"), std::string::npos) << text;
        }
    }
    // a boundary cell the set-up leaves out takes no stage and is not asked for
    StageBasin b(12.0f);
    b.lat().cell_tw = {1, 2, 3};
    hs::sethydraulicsextbdryh(b.region().setup, hs::list_of(std::vector<int32_t>{b.bcells[0], b.bcells[2]}));
    hs::sethydraulicsintbdryflow(b.region().setup, hs::list_of(b.lat().cell_tw));
    b.lat().is_seg_skip_tw = true;
    b.lat().seg_skip_tw = {false, true, false};
    std::string text;
    EXPECT_FALSE(b.check_cells_stops(text)) << text;
}

// What the river still owes, step by step (truth: hand sums over a 10 s step): a new step
// owes what was in flight after the step before; in flight after it is that, less what the
// river gave up, plus what the area took. The redo's view of the step is the flows the river
// gave up and the area took; the step solved again owes the same and the river gives up the
// relaxed flows over the step, or what the area took; a check of another step sees nothing.
TEST(Q2dLateralStage, VolumeInFlightAcrossStepsAndRedoPasses) {
    StageBasin b(12.0f);
    mod_data::l_weir_i_a(1).nlw = 1;
    mod_qvx_best::l_weir_qvx_a.allocate(1);
    mod_qvx_best::l_weir_qvx_best_a.allocate(1);
    lw_un_rec& u = b.rec();
    lw_stage_2d& g = u.stage;
    u.stage.area_seg = {1, 3, 2, 2};
    b.st().cell_bc_flow_a.allocate(b.region().geometry.grid.ncells);
    b.st().cell_bc_flow_a.fill(0.0);
    const double f[] = {-8, -4, 0};  // the area takes 2, 6, 4, 0 cfs on the four segments
    for (std::size_t k = 0; k < 3; ++k) b.st().cell_bc_flow_a(b.bcells[k]) = f[k];
    const auto solve_2d = [&] {
        q2d_lat_stage_solve_beg(b.links);
        q2d_solve_area_end_lat_stage(10.0, b.region(), b.st(), b.lat(), 1);
    };
    const double t0 = 1.0, t1 = 1.0 + 10.0 / 3600.0;
    mod_time::d_time_step_beg = t0;
    mod_time::d_time_step_end = t1;
    g.vol = {4, 8, 0, 0};
    g.t_end = t0;
    g.vol_use = g.vol;  // the river's first solve gave up what was in flight
    g.t_use = t0;
    solve_2d();
    EXPECT_EQ(g.vol_owed, (std::vector<double>{4, 8, 0, 0}));
    const auto expect_near = [](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-9) << what << " segment " << j;
    };
    expect_near(g.vol_took, {20, 60, 40, 0}, "taken");
    EXPECT_EQ(g.vol, g.vol_took) << "all that was owed was given up";
    EXPECT_EQ(q2d_lat_stage_in_flight(1), (std::vector<double>(4, 0.0))) << "not for the step beginning now";

    std::vector<float> given, taken;
    ASSERT_TRUE(q2d_lat_stage_redo_flows(1, given, taken));
    ASSERT_EQ(given.size(), 4u);
    ASSERT_EQ(taken.size(), 4u);
    const float g_hand[] = {0.4f, 0.8f, 0.0f, 0.0f}, t_hand[] = {2.0f, 6.0f, 4.0f, 0.0f};
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR(given[j], g_hand[j], 1e-5);
        EXPECT_NEAR(taken[j], t_hand[j], 1e-5);
    }
    const std::vector<float> relaxed{1.25f, 3.5f, 2.0f, 0.0f};
    q2d_lat_stage_redo_assume(1, &relaxed);
    expect_near(g.vol_use, {12.5, 35, 20, 0}, "given up when solved again");

    // the step solved again: the river gives up the relaxed volumes, the rest stays in flight
    solve_2d();
    EXPECT_EQ(g.vol_owed, (std::vector<double>{4, 8, 0, 0}));
    expect_near(g.vol, {4 - 12.5 + 20, 8 - 35 + 60, 0 - 20 + 40, 0}, "in flight");
    q2d_lat_stage_redo_assume(1, nullptr);
    EXPECT_EQ(g.vol_use, g.vol_took) << "a structure that passes: the area's volumes";

    // the next step owes what is in flight; the check of another step sees nothing
    const std::vector<double> in_flight = g.vol;
    mod_time::d_time_step_beg = t1;
    EXPECT_EQ(q2d_lat_stage_in_flight(1), in_flight);
    EXPECT_FALSE(q2d_lat_stage_redo_flows(1, given, taken));
    EXPECT_TRUE(given.empty() && taken.empty());
    mod_time::d_time_step_end = t1 + 10.0 / 3600.0;
    solve_2d();
    EXPECT_EQ(g.vol_owed, in_flight);
    mod_time::d_time_step_beg = mod_time::d_time_step_end = 0.0;
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// The basin's structure after a start-of-step stage with its storage area 2 ft over the level
// crest at 10 ft (flow areas 200, 400 and 200 ft^2 over the three tailwater segments, stations
// 0-100, 100-200, 200-400), its tailwater faces carrying the level crest (a wall of the face's
// length from 10 ft: stages 12 ft on every segment), the boundary flows -8, -4 and 2 cfs
// (negative into the area).
struct BreachBasin : StageBasin {
    BreachBasin() : StageBasin(12.0f) {
        stages();
        for (int32_t c : bcells) region().geometry.bath.faces(face_of(c)) = table({10.0}, {0.0});
        st().cell_bc_flow_a.allocate(region().geometry.grid.ncells);
        st().cell_bc_flow_a.fill(0.0);
        const double f[] = {-8.0, -4.0, 2.0};
        for (std::size_t k = 0; k < 3; ++k) st().cell_bc_flow_a(bcells[k]) = f[k];
    }
    ~BreachBasin() {
        mod_lw_breach::window_a.clear();
        mod_un_data::levee_breach_con_a.deallocate();
    }
    // The structure with breach record 1.
    levee_breach_con& with_breach() {
        l_weir_i& rec = mod_data::l_weir_i_a(1);
        rec.is_breach = true;
        rec.breach.breach_pt = 1;
        mod_un_data::levee_breach_con_a.allocate(1);
        return mod_un_data::levee_breach_con_a(1);
    }
    q2d_stage_breach_flow through(float sta_l, float sta_r) {
        return q2d_lat_stage_breach_flow(region(), st(), lat(), 1, sta_l, sta_r);
    }
};

// Openings that cover whole tailwater segments take those segments' boundary flows (into the
// area positive) and their flow areas over the crest; overlap is strict, cover inclusive; the
// velocity is the magnitude of flow over area; hand values.
TEST(Q2dLateralStageBreach, WholeSegmentsUnderTheOpeningGiveTheirFlowAndArea) {
    struct Case {
        const char* what;
        float sta_l, sta_r;
        float q, area;
    } cases[] = {
        {"the middle segment exactly", 100.0f, 200.0f, 4.0f, 400.0f},
        {"the last two segments", 100.0f, 400.0f, 2.0f, 600.0f},
        {"the whole line", 0.0f, 400.0f, 10.0f, 800.0f},
        {"beyond the line", 500.0f, 600.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreachBasin b;
        const q2d_stage_breach_flow f = b.through(c.sta_l, c.sta_r);
        EXPECT_NEAR(f.q, c.q, 1e-5);
        EXPECT_NEAR(f.area, c.area, 1e-3);
        EXPECT_NEAR(f.vel, c.area > 0.0f ? std::fabs(c.q) / c.area : 0.0f, 1e-6);
    }
}

// A segment the opening covers in part gives the share that a conveyance split of its crest
// profile gives the covered part: the shares of the parts of a segment add up to the whole
// segment, and on the level crest at a uniform depth the parts beside the ends mirror each
// other (the lower quarter takes what the upper quarter takes); the part inside is the rest.
TEST(Q2dLateralStageBreach, PartlyCoveredSegmentTakesItsConveyanceShare) {
    BreachBasin b;
    const q2d_stage_breach_flow low = b.through(-1000.0f, 25.0f);     // first segment, lower quarter
    const q2d_stage_breach_flow mid = b.through(25.0f, 75.0f);        // its middle half
    const q2d_stage_breach_flow up = b.through(75.0f, 1000.0f);       // its upper quarter and the rest
    const q2d_stage_breach_flow rest = b.through(100.0f, 1000.0f);    // the other two segments
    const q2d_stage_breach_flow lower_half = b.through(-1000.0f, 50.0f);
    const q2d_stage_breach_flow upper_half = b.through(50.0f, 1000.0f);
    // the first segment's flow 8 cfs and area 200 ft^2 split between its parts: exactly for
    // the two parts of one split; over three splits within 1e-3, as the distribution takes the
    // conveyance of the section's last slice apart from the rest of its interval
    EXPECT_NEAR(lower_half.q + upper_half.q, 10.0f, 1e-4);
    EXPECT_NEAR(lower_half.area + upper_half.area, 800.0f, 1e-2);
    EXPECT_NEAR(low.q + mid.q + up.q, 10.0f, 1e-2);
    EXPECT_NEAR(low.area + mid.area + up.area, 800.0f, 0.8);
    // the mirrored quarters, the halves
    EXPECT_NEAR(low.q, up.q - rest.q, 1e-4);
    EXPECT_NEAR(lower_half.q, upper_half.q - rest.q, 1e-4);
    EXPECT_NEAR(lower_half.q, 4.0f, 1e-4);
    // a quarter takes some but less than half, the middle half more than a quarter
    EXPECT_GT(low.q, 0.5f);
    EXPECT_LT(low.q, 4.0f);
    EXPECT_GT(mid.q, 2.0f);
    // the area of a part goes with its flow share: the same velocity as the whole segment
    EXPECT_NEAR(low.vel, 8.0f / 200.0f, 1e-6);
    EXPECT_NEAR(mid.vel, 8.0f / 200.0f, 1e-6);
}


// The breach record takes the flow, area and velocity of the opening the crest marks only for a
// breach that grows by velocity, with more than one tailwater segment and flow through the
// structure; otherwise it keeps its values (7 here). The middle segment under the opening:
// hand values as above.
TEST(Q2dLateralStageBreach, BreachRecordTakesTheOpeningsFlowWhenItGrowsByVelocity) {
    struct Case {
        const char* what;
        bool velocity, window, flow, one_segment;
        bool written;
    } cases[] = {
        {"velocity breach", true, true, true, false, true},
        {"grown over its formation time", false, true, true, false, false},
        {"no opening marked on the crest", true, false, true, false, false},
        {"no flow through the structure", true, true, false, false, false},
        {"a single tailwater segment", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreachBasin b;
        levee_breach_con& br = b.with_breach();
        br.is_velocity = c.velocity;
        br.q_breach = br.area_breach = br.vel_now = 7.0f;
        mod_lw_breach::window_a.assign(1, lw_breach_window{c.window, 100.0f, 200.0f});
        b.rec().st.c.q_total = c.flow ? 5.0f : 0.0f;
        if (c.one_segment) b.lat().seg_cell_tw.resize(1);
        EXPECT_EQ(q2d_lat_wsel_stage_breach(b.region(), b.st(), b.lat(), 1), c.written);
        EXPECT_NEAR(br.q_breach, c.written ? 4.0f : 7.0f, 1e-5);
        EXPECT_NEAR(br.area_breach, c.written ? 400.0f : 7.0f, 1e-3);
        EXPECT_NEAR(br.vel_now, c.written ? 0.01f : 7.0f, 1e-6);
    }
}

// Once the breach is open the tailwater faces are laid out anew from the working crest (here
// lowered to 8 ft at station 50: the first face's table starts there); a breach not yet open,
// or still a pipe, leaves the level crest's tables.
TEST(Q2dLateralStageBreach, TailwaterFacesFollowTheOpenCrest) {
    struct Case {
        const char* what;
        bool active, piping;
        double bottom;
    } cases[] = {
        {"open", true, false, 8.0},
        {"not started", false, false, 10.0},
        {"a pipe", true, true, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreachBasin b;
        b.with_breach();
        l_weir_i& rec = mod_data::l_weir_i_a(1);
        rec.breach.is_active = c.active;
        rec.breach.is_piping = c.piping;
        b.rec().su.wcrest_el = {10.0f, 8.0f, 10.0f, 10.0f, 10.0f};
        q2d_lat_stage_breach_faces(b.region(), b.lat(), 1);
        const gridbathface::GridBathFace& t = b.region().geometry.bath.faces(b.face_of(b.bcells[0]));
        EXPECT_NEAR(t.elev(1), c.bottom, 1e-6);
        // the other faces hold the level crest either way
        EXPECT_NEAR(b.region().geometry.bath.faces(b.face_of(b.bcells[1])).elev(1), 10.0, 1e-6);
    }
}

}  // namespace
}  // namespace wep
