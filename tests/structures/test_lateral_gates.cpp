// Gate groups of a lateral structure: river-side gates against the gate equations at the
// interpolated stages, reverse flow, 2D sides with window-averaged stages and spreading,
// cell groups, critical-depth caps stored for remote openings, the dry structure, and the
// tailwater derivative ramp of weir flow.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "state/mod_data.h"
#include "state/unsteady_arrays.h"
#include "structures/gate_flow.h"
#include "structures/lateral_gates.h"
#include "test_util.h"

namespace wep {
namespace {

float total(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

gate_i sluice(float width, float opening, float invert) {
    gate_i g{};
    g.width = width;
    g.opening = opening;
    g.invert = invert;
    g.coef_discharge = 0.6f;
    g.coef_orifice = 0.8f;
    g.opening_exp = 1.0f;
    g.head_exp = 0.5f;
    g.coef_weir = 3.0f;
    g.name = "G1";
    return g;
}

// One gate of g at the given stages by the gate equations.
gate2_result by_hand(gate_i g, float us, float ds) {
    g.num_open = 1;
    return wi_gate2(true, us, 0.0f, us, ds, ds, g);
}

// Stations 0, 10, 20, 30; headwater rising from 104 to 107 along the stationing.
struct Fixture {
    lw_layout l;
    lw_calc c;
    lw_out o;
    lw_opening_env env;
    std::vector<lw_gate_group> groups;
    Fixture() {
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f};
        l.hw_cell = {0, 1, 2};
        l.tw_cell = {0, 0, 0};
        l.hw_sta = {0.0f, 10.0f, 20.0f, 30.0f};
        l.tw_sta = {0.0f, 30.0f};
        c.size_for(l);
        c.ws_sta_hw = {104.0f, 105.0f, 106.0f, 107.0f};
        c.ws_sta_tw = {101.0f, 101.0f, 101.0f, 101.0f};
        c.is_gate_flow = true;
        c.el_gate_min = 100.0f;
        lw_gate_group g;
        g.g = sluice(4.0f, 2.0f, 100.0f);
        g.g.num_open = 2;
        g.sta_hw[0] = g.sta_tw[0] = 5.0f;
        g.sta_hw[1] = 25.0f;
        g.sta_tw[1] = 25.0f;
        groups.push_back(g);
    }
    void run(float eg_max = 107.0f) { lw_q_g(l, c, o, env, groups, eg_max); }
};

TEST(LateralGates, RiverSideGatesMatchTheGateEquations) {
    Fixture f;
    f.run();
    const float q1 = by_hand(f.groups[0].g, 104.5f, 101.0f).q, q2 = by_hand(f.groups[0].g, 106.5f, 101.0f).q;
    ASSERT_GT(q1, 0.0f);
    EXPECT_REL(f.c.gate_grp_q[0][0], q1, 1e-6);
    EXPECT_REL(f.c.gate_grp_q[0][1], q2, 1e-6);
    EXPECT_REL(f.o.q_gate, q1 + q2, 1e-6);
    EXPECT_REL(f.o.gate_o[0].q, q1 + q2, 1e-6);
    EXPECT_REL(f.c.q_sta[0], q1, 1e-6);
    EXPECT_EQ(f.c.q_sta[1], 0.0f);
    EXPECT_REL(f.c.q_gate_sta_hw[2], q2, 1e-6);
    EXPECT_REL(f.c.q_gate_sta_tw[2], q2, 1e-6);
    EXPECT_REL(total(f.c.q_sta_tw), -(q1 + q2), 1e-6);
    EXPECT_TRUE(f.o.gate_o[0].is_flow);
    EXPECT_FALSE(f.c.is_dry);
    EXPECT_REL(f.o.gate_o[0].ws_hw, 106.5f, 1e-6);
}

TEST(LateralGates, ReverseFlowSwapsSignsAndDerivatives) {
    Fixture f;
    f.c.ws_sta_tw = {108.0f, 108.0f, 108.0f, 108.0f};
    f.groups[0].g.num_open = 1;
    f.run(108.0f);
    const gate2_result h = by_hand(f.groups[0].g, 108.0f, 104.5f);
    EXPECT_REL(f.o.q_gate, -h.q, 1e-6);
    EXPECT_REL(f.c.q_sta[0], -h.q, 1e-6);
    EXPECT_REL(f.c.q_sta_tw[0], h.q, 1e-6);
    EXPECT_REL(f.o.gate_o[0].dqdz_hw, -h.dq_dn, 1e-6);
    EXPECT_REL(f.o.gate_o[0].dqdz_tw, -h.dq_up, 1e-6);
    EXPECT_REL(f.o.gate_o[0].ws_hw, 104.5f, 1e-6);  // the unswapped stages are reported
    EXPECT_REL(f.o.gate_o[0].ws_tw, 108.0f, 1e-6);
}

TEST(LateralGates, NothingComputedBelowTheLowestInvert) {
    struct Case {
        float eg_max, hw;
    };
    for (const Case k : {Case{100.0f, 104.0f}, Case{107.0f, 99.0f}}) {
        Fixture f;
        f.c.ws_sta_hw.assign(4, k.hw);
        f.c.ws_sta_tw.assign(4, 99.0f);
        f.run(k.eg_max);
        EXPECT_EQ(f.o.q_gate, 0.0f);
        EXPECT_EQ(f.o.gate_o[0].q, 0.0f);
        EXPECT_EQ(f.o.gate_o[0].open_ht, 2.0f);
        EXPECT_EQ(f.o.gate_o[0].n_gates, 2);
        EXPECT_EQ(f.c.gate_grp_q[0], (std::vector<float>{0.0f, 0.0f}));
        EXPECT_TRUE(f.c.is_dry);
        EXPECT_EQ(total(f.c.q_sta), 0.0f);
    }
}

TEST(LateralGates, NoGateFlowLeavesTheTotalUndefined) {
    Fixture f;
    f.c.is_gate_flow = false;
    f.run();
    EXPECT_GT(f.o.q_gate, 1e38f);
    EXPECT_GT(f.o.gate_o[0].q, 1e38f);
    EXPECT_EQ(f.o.gate_o[0].name, "G1");
}

TEST(LateralGates, TwoDimensionalHeadwaterAveragesTheCellsUnderTheWindow) {
    Fixture f;
    f.l.is_hw_2d = true;
    f.c.ws_cell_hw = {105.0f, 106.0f, 103.0f};
    f.groups[0].g.width = 10.0f;
    f.groups[0].sta_hw[0] = f.groups[0].sta_tw[0] = 10.0f;  // window 5..15: half in cell 1, half in cell 2
    f.groups[0].sta_hw[1] = f.groups[0].sta_tw[1] = 25.0f;  // window 20..30: wholly in cell 3
    f.run();
    const float q1 = by_hand(f.groups[0].g, 105.5f, 101.0f).q, q2 = by_hand(f.groups[0].g, 103.0f, 101.0f).q;
    EXPECT_REL(f.c.gate_grp_q[0][0], q1, 1e-6);
    EXPECT_REL(f.c.gate_grp_q[0][1], q2, 1e-6);
    // The first gate is spread over segments 1 and 2 on the headwater side; the tailwater side
    // is a river and takes it at its own segment.
    EXPECT_REL(f.c.q_sta[0], 0.5f * q1, 1e-6);
    EXPECT_REL(f.c.q_sta[1], 0.5f * q1, 1e-6);
    EXPECT_REL(f.c.q_sta[2], q2, 1e-6);
    EXPECT_REL(f.c.area_sta_hw[0], 0.5f * by_hand(f.groups[0].g, 105.5f, 101.0f).area, 1e-6);
    EXPECT_REL(f.c.q_sta_tw[1], -q1, 1e-6);
    // A cell excluded from the window leaves the other one alone.
    f.c.is_hw_bad[1] = true;
    EXPECT_REL(lw_window_wsel(f.l.hw_sta, f.c.ws_cell_hw, f.c.is_hw_bad, 10.0f, 10.0f, 100.0f), 105.0f, 1e-6);
    // Nothing wet under the window: the invert.
    EXPECT_REL(lw_window_wsel(f.l.hw_sta, f.c.ws_cell_hw, f.c.is_hw_bad, 10.0f, 10.0f, 107.0f), 107.0f, 1e-6);
}

TEST(LateralGates, CellGroupWaterSurfaceAndShares) {
    const std::vector<double> ws = {104.0, 102.0, 99.0, 101.0};
    const std::vector<double> el = {98.0, 98.0, 98.0, 101.5};
    const lw_cells_2d cells{ws, el};
    struct Case {
        std::vector<int32_t> cell;
        std::vector<float> sta;
        float ws;
        std::vector<float> frac;
    };
    const Case cases[] = {
        {{2}, {0.0f, 4.0f}, 102.0f, {1.0f}},
        // cells 1 and 2 wet above 100 (4 ft and 2 ft deep over 10 and 30 ft), cell 3 below the
        // outlet, cell 4 below its own bottom
        {{1, 2, 3, 4}, {0.0f, 10.0f, 40.0f, 50.0f, 60.0f}, 100.0f + (4.0f * 10.0f + 2.0f * 30.0f) / 40.0f,
         {0.25f, 0.75f, 0.0f, 0.0f}},
        {{3, 4}, {0.0f, 10.0f, 30.0f}, 100.0f, {0.5f, 0.5f}},
    };
    for (const Case& k : cases) {
        lw_group g;
        g.el_up = 100.0f;
        g.barrel_a.allocate(1);
        lw_conn& o = g.barrel_a(1);
        const int n = static_cast<int>(k.sta.size());
        o.num_pt_us = n;
        o.sta_us.allocate(n);
        o.cell_us.allocate(n - 1);
        o.frac_us.allocate(n - 1);
        for (int i = 1; i <= n; ++i) o.sta_us(i) = k.sta[static_cast<std::size_t>(i - 1)];
        for (int i = 1; i < n; ++i) o.cell_us(i) = k.cell[static_cast<std::size_t>(i - 1)];
        float us = 0.0f, ds = -1.0f;
        lw_q_q2d_group_wsel(g, 0, true, false, cells, cells, us, ds);
        EXPECT_REL(us, k.ws, 1e-6);
        EXPECT_EQ(ds, -1.0f);
        EXPECT_REL(o.wsel_us, k.ws, 1e-6);
        for (int i = 1; i < n; ++i) EXPECT_REL(o.frac_us(i), k.frac[static_cast<std::size_t>(i - 1)], 1e-6);
    }
}

TEST(LateralGates, RemoteOpeningsKeepCappedStages) {
    Fixture f;
    f.env.is_remote = true;
    std::vector<lw_group> links(1);
    links[0].barrel_a.allocate(2);
    f.env.gate_links = links;
    f.c.ws_sta_tw.assign(4, 99.0f);  // below the invert: the critical water surface governs
    f.run();
    for (int j = 0; j < 2; ++j) {
        const float q = f.c.gate_grp_q[0][static_cast<std::size_t>(j)];
        const float ws_cr = 100.0f + std::cbrt(q * q / (16.0f * mod_data::gravity));
        const float hw = j == 0 ? 104.5f : 106.5f;
        EXPECT_REL(links[0].barrel_a(j + 1).wsel_hw, std::min(hw, 102.0f), 1e-6);
        EXPECT_REL(links[0].barrel_a(j + 1).wsel_tw, std::min(std::max(100.0f, ws_cr), 102.0f), 1e-6);
    }
}

TEST(LateralGates, WeirFlowTailwaterDerivativeRamps) {
    gate_i g = sluice(4.0f, 3.0f, 100.0f);
    struct Case {
        float ds, ramp;
        bool is_free;
    };
    for (const Case k : {Case{100.5f, 0.0f, true}, Case{101.75f, 0.5f, false}}) {
        const lw_gate_flow r = lw_gate(102.0f, k.ds, g);
        ASSERT_GT(r.q, 0.0f);
        EXPECT_REL(r.dqdz_ds, -k.ramp * r.dqdz_us, 1e-6);
        EXPECT_EQ(r.is_free, k.is_free);
        EXPECT_EQ(r.sub, (k.ds - 100.0f) / 2.0f);
    }
    // With "LW_DZ" the derivatives come from the differenced submergence instead, and the
    // switch of the inline gates is left as it was.
    mod_un_custom::custom(7) = true;
    const lw_gate_flow d = lw_gate(102.0f, 101.75f, g);
    mod_un_custom::custom(7) = false;
    EXPECT_LT(d.dqdz_ds, 0.0f);
    EXPECT_TRUE(d.is_free);
    EXPECT_FALSE(mod_un_custom::custom(9));
}

}  // namespace
}  // namespace wep
