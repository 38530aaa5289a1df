// Boundary values of a 2D area at the start of a step. Fixture: three flat cells in a row
// (x 0-100, 100-200, 200-400 ft, 50 ft wide; plan areas 5000, 5000, 10000 ft^2) with their
// boundary lists registered by hand. Truth: hand values of rain x area, hydrograph
// blends, the solver's sign rule (inflow stored negated), slice intervals of the worked
// example, and conservation of a reach end's flow over its cells.
#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "coupling/q2d_step_fixture.h"
#include "coupling/q2d_step_beg.h"
#include "state/fv_settings.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;
namespace hs = hydraulicsetup;

namespace {

constexpr double dt = 30.0;  // s

struct Basin : test::StepBasin {
    q2d_section_slices slices;
    explicit Basin(std::vector<double> bottoms = {0, 0, 0}) : test::StepBasin(std::move(bottoms)) {}
    void begin(float fraction = 1.0f) {
        q2d_solve_area_beg(dt, region(), a, st(), hydros, links, s, slices, fraction, step_clock_of_step());
    }
    hs::ValueView qv_flow() { return hs::gethydraulicsextbdryflowvelvalonlyflow(region().setup); }
    hs::ValueView qv_vel() { return hs::gethydraulicsextbdryflowvelvalonlyvel(region().setup); }
    hs::ValueView int_flow() { return hs::gethydraulicsintbdryflowval(region().setup); }
    hs::ValueView ext_flow() { return hs::gethydraulicsextbdryflowval(region().setup); }
    hs::ValueView stage() { return hs::gethydraulicsextbdryhval(region().setup); }
};

// A flow hydrograph of area 1 on the given line slot and cells.
hydro& add_flow_hydro(Basin& b, int32_t k, std::vector<int32_t> cells, std::vector<float> frac,
                      std::vector<float> vel, bool internal) {
    hydro& h = b.line_hydro(k, k, cells, 'q');
    h.is_internal = internal;
    for (int32_t j = 1; j <= h.num_cell; ++j) {
        h.frac_a(j) = frac[static_cast<std::size_t>(j - 1)];
        h.vel_a(j) = vel[static_cast<std::size_t>(j - 1)];
    }
    q2d_bc_flow& l = b.a.bc_hydro_a(k);
    l.num = h.num_cell;
    l.cell_a = h.cell_a;
    l.val_a.allocate(l.num);
    l.val_a.fill(-99.0f);
    l.nh_pt = k;
    l.is_internal = internal;
    return h;
}

// Rain falls on every real cell, wet or dry, as rate x plan area taken out of the
// internal-flow list (an inflow, so negative); only outside warm-up.
TEST(Q2dStepBeg, PrecipitationFallsOnWetAndDryCells) {
    struct Case {
        double t_beg;   // h
        float rate;     // ft/h
        bool rains;
    } cases[] = {{0.0, 0.36f, true}, {5.0, 0.36f, true}, {-2.0, 0.36f, false}, {5.0, 0.0f, false}};
    for (const Case& c : cases) {
        Basin b;
        b.a.bc_hydro_a.allocate(1);
        b.a.num_hydro = 1;
        b.a.is_bc_hydro = true;
        q2d_bc_flow& l = b.a.bc_hydro_a(1);
        l.is_precip = true;
        l.nh_pt = 1;
        l.precip_q_a.allocate(3);
        l.precip_q_a.fill(-1.0);
        b.hydros.allocate(1);
        b.hydros(1).is_precip = true;
        b.hydros(1).area_2d = 1;
        b.hydros(1).flow = c.rate;
        hs::sethydraulicsintbdryflow(b.region().setup, hs::list_of(std::vector<int32_t>{1, 2, 3}));
        b.int_flow().fill(7.0);  // left from the last step: cleared first
        b.region().wsel(1) = 2.0;  // cell 1 wet, cells 2 and 3 dry
        mod_time::d_time_step_beg = c.t_beg;
        b.begin();
        SCOPED_TRACE(c.t_beg);
        const double r = static_cast<double>(c.rate) / 3600.0;  // ft/s
        const double q[] = {r * 5000, r * 5000, r * 10000};
        for (int32_t i = 1; i <= 3; ++i) {
            const double want = c.rains ? -q[i - 1] : 0.0;
            EXPECT_ABS(b.int_flow()(i), want, 1e-6);
            EXPECT_EQ(l.precip_q_a(i), c.t_beg >= 0.0 ? b.int_flow()(i) : -1.0);
        }
        const double vol = c.rains ? (q[0] + q[1] + q[2]) * dt : 0.0;
        EXPECT_REL(b.st().vol_in + 1.0, vol + 1.0, 1e-6);
        EXPECT_REL(l.work1 + 1.0, vol + 1.0, 1e-6);
        EXPECT_EQ(b.st().is_wet, c.rains);
        EXPECT_EQ(mod_q2d::is_q2d_wet, c.rains);
        mod_q2d::is_q2d_wet = false;
    }
}

// A flow hydrograph at part f of the step gives f x end + (1 - f) x begin, shared by the
// line's fractions; inflow is stored negated with its velocity negated, outflow positive;
// its volume goes to vol_in or vol_out and only inflow wets the area.
TEST(Q2dStepBeg, FlowHydrographFractionsAndSigns) {
    struct Case {
        float fraction, beg, end, q;
        bool internal;
    } cases[] = {{1.0f, 40, 80, 80, false}, {0.5f, 40, 80, 60, false}, {0.25f, 40, 80, 50, false},
                 {1.0f, 10, -20, -20, false}, {0.5f, 40, 80, 60, true}, {1.0f, 30, 0, 0, false}};
    for (const Case& c : cases) {
        Basin b;
        b.a.bc_hydro_a.allocate(1);
        b.a.num_hydro = 1;
        b.a.is_bc_hydro = true;
        b.hydros.allocate(1);
        const int32_t s1 = b.v(1, 's'), s2 = b.v(2, 's');
        const std::vector<int32_t> cells = c.internal ? std::vector<int32_t>{1, 3} : std::vector<int32_t>{s1, s2};
        hydro& h = add_flow_hydro(b, 1, cells, {0.25f, 0.75f}, {1.5f, 2.0f}, c.internal);
        h.flow_prev = c.beg;
        h.flow = c.end;
        if (c.internal) {
            hs::sethydraulicsintbdryflow(b.region().setup, hs::list_of(cells));
        } else {
            const int32_t faces[] = {b.region().geometry.bdry.bdrycellface(s1),
                                     b.region().geometry.bdry.bdrycellface(s2)};
            hs::sethydraulicsextbdryflowvel(b.region().setup, hs::list_of(cells), hs::list_of(faces, 2));
        }
        b.begin(c.fraction);
        SCOPED_TRACE(testing::Message() << c.fraction << " " << c.end << " internal " << c.internal);
        const hs::ValueView flows = c.internal ? b.int_flow() : b.qv_flow();
        const float share[] = {0.25f, 0.75f}, vel[] = {1.5f, 2.0f};
        for (int32_t j = 1; j <= 2; ++j) {
            EXPECT_ABS(flows(j), -c.q * share[j - 1], 1e-5);
            EXPECT_ABS(b.a.bc_hydro_a(1).val_a(j), c.q * share[j - 1], 1e-5);
            if (!c.internal) {
                EXPECT_EQ(b.qv_vel()(j), c.q != 0.0f ? -vel[j - 1] : 0.0);
            }
        }
        EXPECT_ABS(b.st().vol_in, c.q > 0 ? c.q * dt : 0.0, 1e-6);
        EXPECT_ABS(b.st().vol_out, c.q < 0 ? -c.q * dt : 0.0, 1e-6);
        EXPECT_ABS(b.a.bc_hydro_a(1).work1, c.q * dt, 1e-6);
        EXPECT_EQ(b.st().is_wet, c.q > 0);
    }
}

// A stage hydrograph sets the stage of the cells whose bottom lies below it; a cell at or
// above it keeps its stage; the line takes the stage either way. A hydrograph of another
// area is skipped; two flows on one cell add up.
TEST(Q2dStepBeg, StageHydrographAndOwnership) {
    Basin b({0, 3, 1});
    const std::vector<int32_t> cells = {1, 2, 3};
    hs::sethydraulicsextbdryh(b.region().setup, hs::list_of(cells));
    b.stage().fill(-5.0);
    b.a.bc_stage_a.allocate(1);
    b.a.num_stage = 1;
    b.a.is_bc_stage = true;
    b.a.bc_stage_a(1).num = 3;
    b.hydros.allocate(3);
    hydro& h = b.line_hydro(1, 1, cells, 's');
    h.stage_prev = 2.0f;
    h.stage = 4.0f;
    // hydrograph 2 belongs to area 2 and hydrograph 3 to no area: neither touches area 1
    b.hydros(2) = h;
    b.hydros(2).area_2d = 2;
    b.hydros(2).stage = 9.0f;
    b.hydros(3) = h;
    b.hydros(3).area_2d = 0;
    b.hydros(3).stage = 9.0f;
    b.begin(0.5f);  // stage 3: above the bottoms 0 and 1, at the bottom 3
    EXPECT_EQ(b.stage()(1), 3.0);
    EXPECT_EQ(b.stage()(2), -5.0);
    EXPECT_EQ(b.stage()(3), 3.0);
    ASSERT_EQ(b.st().stage_line_ws_a.size(), 1u);
    EXPECT_EQ(b.st().stage_line_ws_a[0], (std::vector<float>{3.0f, 3.0f, 3.0f}));
    EXPECT_TRUE(b.st().is_wet);
    // a stage at or below every bottom wets nothing and writes no stage
    Basin dry({5, 5, 5});
    hs::sethydraulicsextbdryh(dry.region().setup, hs::list_of(cells));
    dry.stage().fill(-5.0);
    dry.a.bc_stage_a.allocate(1);
    dry.a.num_stage = 1;
    dry.a.bc_stage_a(1).num = 3;
    dry.hydros.allocate(1);
    dry.hydros(1) = h;
    dry.begin(1.0f);
    for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(dry.stage()(j), -5.0);
    EXPECT_FALSE(dry.st().is_wet);
    EXPECT_EQ(dry.st().stage_line_ws_a[0][0], 4.0f);
}

// Pump flows: the intake cell gives water (positive value), the outlet cell receives it
// (negative value) and wets the area; a station with both ends in one cell cancels; a
// zero or negative flow does nothing.
TEST(Q2dStepBeg, PumpSources) {
    Basin b;
    hs::sethydraulicsintbdryflow(b.region().setup, hs::list_of(std::vector<int32_t>{1, 2, 3}));
    b.links.pumps = {{true, 1, 1, true, 2, 5},   // 1: intake here, outlet in area 2
                     {true, 2, 7, true, 1, 3},   // 2: intake in area 2, outlet here
                     {true, 1, 2, true, 1, 2},   // 3: both ends in cell 2
                     {true, 1, 3, true, 1, 1},   // 4: no flow
                     {true, 1, 1, true, 1, 3}};  // 5: negative flow
    mod_pump::pump_c_a.allocate(5);
    const float q[] = {12.0f, 5.0f, 8.0f, 0.0f, -4.0f};
    for (int32_t k = 1; k <= 5; ++k) mod_pump::pump_c_a(k).q = q[k - 1];
    b.begin();
    EXPECT_EQ(b.int_flow()(1), 12.0);
    EXPECT_EQ(b.int_flow()(2), 0.0);
    EXPECT_EQ(b.int_flow()(3), -5.0);
    EXPECT_TRUE(b.st().is_wet);
    // only the intake in this area: the area stays dry
    Basin only_in;
    hs::sethydraulicsintbdryflow(only_in.region().setup, hs::list_of(std::vector<int32_t>{1, 2, 3}));
    only_in.links.pumps = {{true, 1, 1, true, 2, 5}};
    only_in.begin();
    EXPECT_EQ(only_in.int_flow()(1), 12.0);
    EXPECT_FALSE(only_in.st().is_wet);
}

// Slice stations and the interval of each slice. Worked example: section 0-100, line
// stations -10, 40, 70, 120 give stations 0, 40, 70, 100 and intervals 1, 2, 3.
TEST(Q2dStepBeg, SliceStationsAndIntervals) {
    struct Case {
        std::vector<float> line;
        std::vector<float> stations;
        std::vector<int32_t> cells;
    } cases[] = {
        {{-10, 40, 70, 120}, {0, 40, 70, 100}, {1, 2, 3}},      // the worked example
        {{0.0005f, 50, 99.9995f}, {0, 50, 100}, {1, 2}},        // stations at the ends start no slice
        {{0, 50, 100}, {0, 50, 100}, {1, 2}},                   // line on the section's ends
        {{-10, 120}, {0, 100}, {1}},                            // one slice
        {{20, 60}, {0, 20, 60, 100}, {1, 1, 1}},                // line inside the section: its one interval
        {{-50, -20, 10, 30}, {0, 10, 30, 100}, {2, 3, 3}},      // section starts in interval 2
    };
    for (const Case& c : cases) {
        const int32_t nl = static_cast<int32_t>(c.line.size());
        EXPECT_EQ(q2d_slice_stations(0.0f, 100.0f, c.line, nl), c.stations);
        const int32_t slices = static_cast<int32_t>(c.stations.size()) - 1;
        EXPECT_EQ(q2d_slice_cells(0.0f, 100.0f, c.line, nl, slices, nl - 1), c.cells);
    }
    // a line of more stations than slices allowed: at most 800 slices
    std::vector<float> many(2000);
    std::iota(many.begin(), many.end(), 0.0f);
    const std::vector<float> st = q2d_slice_stations(-1.0f, 5000.0f, many, 2000);
    EXPECT_EQ(st.size(), 801u);
    EXPECT_EQ(st.back(), 5000.0f);
}

// Reach ends: the upstream end puts the theta-weighted 1D stage on its cells (blended
// with the warm-up base during a ramped warm-up); the downstream end spreads its
// theta-weighted flow over its cells slice by slice, all of it and once, and counts its
// volume by sign.
struct ReachBasin : Basin {
    std::vector<int32_t> in_cells;
    ReachBasin() {
        a.num_reach_con = 1;
        a.reach_con_a = Array1<int32_t>{1};
        links.reaches.resize(1);
        q2d_reach_link& rl = links.reaches[0];
        rl.node_us = 1;
        rl.node_ds = 2;
        rl.us.is_2d = true;
        rl.us.nqd = 1;
        rl.us.link_cell = {v(1, 'w')};
        rl.ds.is_2d = true;
        rl.ds.nqd = 1;
        in_cells = {v(1, 's'), v(2, 's'), v(3, 's')};
        rl.ds.link_cell = in_cells;
        rl.ds_sta = {-10, 40, 70, 120};
        hs::sethydraulicsextbdryh(region().setup, hs::list_of(rl.us.link_cell));
        std::vector<int32_t> faces;
        for (int32_t c : in_cells) faces.push_back(region().geometry.bdry.bdrycellface(c));
        hs::sethydraulicsextbdryflowvel(region().setup, hs::list_of(in_cells), hs::list_of(faces));
        hs::sethydraulicsextbdryflow(region().setup, hs::list_of(in_cells));
        mod_tepo::node2ics = Array1<int32_t>{1, 2};
        for (Array1<float>* x : {&mod_ccomp::z, &mod_ccomp::dz, &mod_ccomp::q, &mod_ccomp::dq}) {
            x->allocate(2);
            x->fill(0.0f);
        }
        c_job_cont.theta = 0.6f;
        // the section from 0 to 100 shares the flow by slice width; velocity = slice number
        slices.ends = [](int32_t, float& ls, float& rs) { ls = 0.0f, rs = 100.0f; };
        slices.split = [](int32_t, float, float, const std::vector<float>& sta, std::vector<float>& frac,
                          std::vector<float>& vel) {
            for (std::size_t k = 0; k + 1 < sta.size(); ++k) {
                frac[k] = (sta[k + 1] - sta[k]) / 100.0f;
                vel[k] = static_cast<float>(k + 1);
            }
        };
    }
};

TEST(Q2dStepBeg, ReachEndFlowIsConservedSliceBySlice) {
    struct Case {
        std::vector<float> sta;
        float q, dq;  // flow at the begin and change: Q = q + 0.6 dq
        bool vel_off;
    } cases[] = {{{-10, 40, 70, 120}, 100, 50, false},  // three slices
                 {{-10, 40, 70, 120}, -40, 0, false},   // reversed: outflow
                 {{-10, 40, 70, 120}, 100, 50, true},   // "1D_Q2D_VEL_OFF"
                 {{-10, 200, 300, 400}, 100, 50, false}};  // one slice: given once
    for (const Case& c : cases) {
        ReachBasin b;
        b.s.is_vel_off = c.vel_off;
        b.links.reaches[0].ds_sta = c.sta;
        mod_ccomp::q(2) = c.q;
        mod_ccomp::dq(2) = c.dq;
        b.begin();
        const double q = c.q + 0.6 * c.dq;
        SCOPED_TRACE(q);
        const hs::ValueView flows = c.vel_off ? b.ext_flow() : b.qv_flow();
        double sum = 0.0, slices = 0.0;
        for (int32_t j = 1; j <= 3; ++j) {
            sum += flows(j);
            slices += b.links.reaches[0].ds_q_slice[static_cast<std::size_t>(j - 1)];
            EXPECT_EQ(b.links.reaches[0].ds_q_slice[static_cast<std::size_t>(j - 1)], -static_cast<float>(flows(j)));
        }
        EXPECT_ABS(sum, -q, 1e-4);
        EXPECT_ABS(slices, q, 1e-4);
        if (c.sta[1] == 40) {  // slices 0-40, 40-70, 70-100 to cells 1, 2, 3
            EXPECT_ABS(flows(2), -0.3 * q, 1e-4);
            if (!c.vel_off) {
                EXPECT_EQ(b.qv_vel()(2), -2.0);
            }
        }
        for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ((c.vel_off ? b.qv_flow() : b.ext_flow())(j), 0.0);
        EXPECT_ABS(b.st().vol_reach_in, q > 0 ? q * dt : 0.0, 1e-3);
        EXPECT_ABS(b.st().vol_reach_out, q < 0 ? -q * dt : 0.0, 1e-3);
        EXPECT_EQ(b.st().vol_in, 0.0);
    }
}

TEST(Q2dStepBeg, ReachEndStageWithWarmupBlend) {
    ReachBasin b;
    mod_ccomp::z(1) = 5.0f;
    mod_ccomp::dz(1) = 2.0f;
    b.begin();
    EXPECT_ABS(b.stage()(1), 6.2, 1e-6);  // 5 + 0.6 x 2
    EXPECT_EQ(b.links.reaches[0].us_wsel_warmup, q2d_unset);
    EXPECT_TRUE(b.st().is_wet);
    mod_time::is_ratio_warmup_flow = true;
    mod_time::ratio_warmup_flow = 0.25f;
    b.begin();  // the first warm-up step takes its own stage as the base
    EXPECT_ABS(b.links.reaches[0].us_wsel_warmup, 6.2, 1e-6);
    EXPECT_ABS(b.stage()(1), 6.2, 1e-6);
    mod_ccomp::z(1) = 7.0f;
    mod_ccomp::dz(1) = 0.0f;
    b.begin();  // 0.25 x 6.2 + 0.75 x 7
    EXPECT_ABS(b.stage()(1), 6.8, 1e-5);
    // a stage below the cell's bottom leaves the stage value alone
    mod_time::is_ratio_warmup_flow = false;
    mod_ccomp::z(1) = -1.0f;
    b.begin();
    EXPECT_ABS(b.stage()(1), 6.8, 1e-5);
}

}  // namespace

namespace {

// Cell minima at the start of a step (outside warm-up, time in days), and normal-depth
// slopes (negated) into the friction-slope list, or the water-surface-slope list when the
// cells were registered that way.
TEST(Q2dStepBeg, MinimaAndNormalDepthSlopes) {
    for (const bool ws_slope : {false, true}) {
        Basin b;
        q2d_area_state& st = b.st();
        st.cell_ws_a = Array1<float>{1.0f, 2.0f, 3.0f};
        st.cell_ws_min_a = Array1<float>{q2d_unset, 1.5f, 3.0f};
        st.cell_ws_min_time_a = Array1<float>{0.0f, 0.5f, 0.5f};
        const int32_t w = b.v(1, 'w');
        b.a.bc_nd_a.allocate(1);
        b.a.num_nd = 1;
        b.a.is_bc_nd = true;
        b.a.bc_nd_a(1).num = 1;
        b.a.bc_nd_a(1).cell_a = Array1<int32_t>{w};
        b.a.bc_nd_a(1).slope = 0.002f;
        if (ws_slope)
            hs::sethydraulicsextbdrygrad(b.region().setup, hs::list_of(&w, 1));
        else
            hs::sethydraulicsextbdryfgrad(b.region().setup, hs::list_of(&w, 1));
        mod_time::d_time_step_beg = -3.0;  // warm-up: no minimum changes
        b.begin();
        EXPECT_EQ(st.cell_ws_min_a(1), q2d_unset);
        mod_time::d_time_step_beg = 0.0;
        b.begin();
        mod_time::d_time_step_beg = 36.0;
        st.cell_ws_a(1) = 0.5f;
        st.cell_ws_a(3) = 3.0f;  // equal: keeps its time
        b.begin();
        EXPECT_EQ(st.cell_ws_min_a, (Array1<float>{0.5f, 1.5f, 3.0f}));
        EXPECT_EQ(st.cell_ws_min_time_a, (Array1<float>{1.5f, 0.5f, 0.5f}));
        const hs::ValueView slope = ws_slope ? hs::gethydraulicsextbdrygradval(b.region().setup)
                                             : hs::gethydraulicsextbdryfgradval(b.region().setup);
        EXPECT_DOUBLE_EQ(slope(1), -static_cast<double>(0.002f));
    }
}

}  // namespace
