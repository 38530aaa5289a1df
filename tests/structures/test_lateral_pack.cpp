// Packing one evaluation of a lateral structure into its result record: every field by hand,
// the markers of absent components and breach values, the water surfaces at the lowest
// openings, the storage-area connection accounts and the best-iteration copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "state/mod_data.h"
#include "structures/lateral_pack.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float u = 3.4e38f;

std::vector<float> list(const Dyn1<float>& a, long n) {
    std::vector<float> v;
    for (long i = 1; i <= n; ++i) v.push_back(a(i));
    return v;
}

// A river headwater of three sections over four segments, a river tailwater of five
// sections, two gate groups and two culvert groups.
struct LateralPack : ::testing::Test {
    lw_layout l;
    lw_calc c;
    lw_out o;
    lw_pack_info s;
    job_c jc{};
    l_weir_qvx r, best;

    void SetUp() override {
        mod_qvx_best::store_qvx_a.deallocate();
        mod_data::is_q1d = false;
        l.sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
        l.hw_cell = {0, 0, 1, 1};
        l.tw_cell = {0, 1, 2, 3};
        l.hw_sta = {0.0f, 20.0f, 40.0f};
        l.tw_sta = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
        l.is_tw_reach = true;
        c.size_for(l);
        c.ws_sta_hw = {106.0f, 106.2f, 106.4f, 106.6f, 106.8f};
        c.ws_sta_tw = {101.0f, 101.5f, 102.0f, 102.5f, 103.0f};
        c.hw_xs_ws = {106.0f, 106.4f, 106.8f};
        c.tw_xs_ws = {101.0f, 101.5f, 102.0f, 102.5f, 103.0f};
        c.q_sta = {1.0f, 2.0f, 3.0f, 4.0f};
        c.hw_cell_q = {3.0f, 7.0f};
        c.tw_cell_q = {-1.0f, -2.0f, -3.0f, -4.0f};
        c.hw_cell_dq_own = {0.5f, 0.25f};
        c.tw_cell_dq_own = {-0.1f, -0.2f, -0.3f, -0.4f};
        c.q_total = 10.0f;
        o.q_weir = 6.0f;
        o.q_gate = 3.0f;
        o.q_pipe = u;
        o.q_lrc = u;
        o.q_ts = 0.0f;
        o.is_gate_open = true;
        o.weir.w_sta_start = 5.0f;
        o.weir.w_sta_end = 35.0f;
        o.weir.w_length = 30.0f;
        o.weir.w_dh_max = 1.5f;
        o.weir.w_depth_avg = 0.8f;
        o.weir.w_area = 24.0f;
        o.weir.w_coef = 2.6f;
        o.weir.w_sub = 0.4f;
        o.gate_o.resize(2);
        o.gate_o[0].q = 3.0f;
        o.gate_o[0].area = 8.0f;
        o.gate_o[0].sub = 0.3f;
        o.gate_o[0].ws_hw = 106.1f;
        o.gate_o[0].ws_tw = 101.2f;
        o.gate_o[1].q = u;
        o.gate_o[1].area = u;
        o.gate_o[1].sub = 0.0f;
        o.clv_o.resize(2);
        o.clv_o[0].q = 1.0f;
        o.clv_o[0].ws_hw = 106.3f;
        o.clv_o[0].ws_tw = 101.8f;
        o.clv_o[1].q = u;
        s.n_gate_grp = 2;
        s.n_clv_grp = 2;
        s.open_ht[0] = 2.0f;
        s.open_ht[1] = 0.0f;
        s.hw_sta_low = 15.0f;
        s.tw_sta_low = 25.0f;
    }
    void TearDown() override {
        mod_qvx_best::store_qvx_a.deallocate();
        mod_data::is_q1d = false;
    }
    void pack(const levee_breach_con* b = nullptr) {
        l_weir_qvx_pack(jc, r, s, l, c, o, b, 50.0f, 40.0f, 5.0f, 15.0f, best);
    }
};

TEST_F(LateralPack, EveryFieldOfARiverStructure) {
    best.conn2d_flow = 11.0f;
    best.conn2d_weir_flow = 12.0f;
    best.conn2d_submergence = 0.7f;
    best.conn2d_coef = 2.9f;
    r.flow_routing = 77.0f;  // not the packing's
    pack();

    EXPECT_EQ(r.num, 5);
    EXPECT_EQ(r.num_hw, 3);
    EXPECT_EQ(r.num_tw, 5);
    EXPECT_EQ(r.flow_total, 10.0f);
    EXPECT_EQ(r.flow_weir, 6.0f);
    EXPECT_EQ(r.flow_gate, 3.0f);
    EXPECT_EQ(r.flow_gate2, 3.0f);
    EXPECT_EQ(r.flow_rating, u);  // no rating curve
    EXPECT_EQ(r.flow_series, u);  // no time series
    EXPECT_EQ(r.flow_culvert, 1.0f);
    EXPECT_EQ(r.flow_routing, 77.0f);
    EXPECT_EQ(r.flow_hw_us, 50.0f);
    EXPECT_EQ(r.flow_hw_ds, 40.0f);
    EXPECT_EQ(r.flow_tw_us, 5.0f);
    EXPECT_EQ(r.flow_tw_ds, 15.0f);
    EXPECT_EQ(r.num_gate, 2);
    EXPECT_EQ(r.num_culvert, 2);
    EXPECT_EQ(r.weir_sta_us, 5.0f);
    EXPECT_EQ(r.weir_sta_ds, 35.0f);
    EXPECT_EQ(r.weir_top_width, 30.0f);
    EXPECT_EQ(r.weir_depth_max, 1.5f);
    EXPECT_EQ(r.weir_depth_avg, 0.8f);
    EXPECT_EQ(r.weir_flow_area, 24.0f);
    EXPECT_EQ(r.weir_coef, 2.6f);
    EXPECT_EQ(r.weir_submergence, 0.4f);
    EXPECT_EQ(r.submergence, 0.4f);
    EXPECT_EQ(r.flow_piping, u);
    EXPECT_FALSE(r.is_breach);
    // Derivatives: the cells' own-surface derivatives summed per side.
    EXPECT_ABS(r.dflow_dstage_hw, 0.75f, 1e-6);
    EXPECT_ABS(r.dflow_dstage_tw, -1.0f, 1e-6);
    // Ends and means of the water surfaces; the lowest openings interpolated at their stations.
    EXPECT_EQ(r.wsel_hw_first, 106.0f);
    EXPECT_EQ(r.wsel_hw_last, 106.8f);
    EXPECT_ABS(r.wsel_hw_mean, 106.4f, 1e-4);
    EXPECT_EQ(r.wsel_tw_first, 101.0f);
    EXPECT_EQ(r.wsel_tw_last, 103.0f);
    EXPECT_ABS(r.wsel_tw_mean, 102.0f, 1e-4);
    EXPECT_ABS(r.wsel_hw_ref, 106.3f, 1e-4);
    EXPECT_ABS(r.wsel_tw_ref, 102.25f, 1e-4);
    // Gate groups: an undefined flow and area pack as 0.
    EXPECT_EQ(r.gate(1, 1), 3.0f);
    EXPECT_EQ(r.gate(2, 1), 2.0f);
    EXPECT_EQ(r.gate(3, 1), 8.0f);
    EXPECT_EQ(r.gate(4, 1), 0.3f);
    EXPECT_EQ(r.gate(5, 1), 106.1f);
    EXPECT_EQ(r.gate(6, 1), 101.2f);
    EXPECT_EQ(r.gate_submergence(1), 0.3f);
    EXPECT_EQ(r.gate(1, 2), 0.0f);
    EXPECT_EQ(r.gate(3, 2), 0.0f);
    // Culverts: the undefined one packs 0 and adds nothing.
    EXPECT_EQ(r.culvert(1, 1), 1.0f);
    EXPECT_EQ(r.culvert(2, 1), 106.3f);
    EXPECT_EQ(r.culvert(3, 1), 101.8f);
    EXPECT_EQ(r.culvert(1, 2), 0.0f);
    // The station lists.
    EXPECT_EQ(list(r.flow_xs_a, 2), (std::vector<float>{3.0f, 7.0f}));
    EXPECT_EQ(list(r.dyn2_a, 2), (std::vector<float>{3.0f, 7.0f}));
    EXPECT_EQ(list(r.dyn3_a, 4), c.tw_cell_q);
    EXPECT_EQ(list(r.dyn4_a, 3), c.hw_xs_ws);
    EXPECT_EQ(list(r.dyn5_a, 5), c.tw_xs_ws);
    EXPECT_EQ(list(r.dyn6_a, 4), c.q_sta);
    EXPECT_EQ(list(r.dyn7_a, 5), c.ws_sta_hw);
    EXPECT_EQ(list(r.dyn8_a, 5), c.ws_sta_tw);
    EXPECT_FALSE(r.dyn9_a.allocated());
    EXPECT_FALSE(r.dyn10_a.allocated());
    // The 2D coupling's values come from the best record, which is otherwise left alone.
    EXPECT_EQ(r.conn2d_flow, 11.0f);
    EXPECT_EQ(r.conn2d_weir_flow, 12.0f);
    EXPECT_EQ(r.conn2d_submergence, 0.7f);
    EXPECT_EQ(r.conn2d_coef, 2.9f);
    EXPECT_EQ(best.flow_total, 0.0f);
    EXPECT_FALSE(best.flow_xs_a.allocated());
}

TEST_F(LateralPack, AbsentAndUndefinedComponents) {
    o.is_gate_open = false;
    o.q_gate = u;
    o.q_weir = u;
    s.is_lrc = true;
    o.q_lrc = u;
    s.is_ts = true;
    o.q_ts = 4.0f;
    o.weir.w_sub = std::numeric_limits<float>::quiet_NaN();
    pack();
    EXPECT_EQ(r.flow_gate2, u);   // no open gate
    EXPECT_EQ(r.flow_gate, 0.0f); // the raw total, undefined as 0
    EXPECT_EQ(r.flow_weir, 0.0f);
    EXPECT_EQ(r.flow_rating, 0.0f);
    EXPECT_EQ(r.flow_series, 4.0f);
    EXPECT_EQ(r.submergence, 0.0f);
    EXPECT_TRUE(std::isnan(r.weir_submergence));
}

TEST_F(LateralPack, TailwaterAsOneLevel) {
    s.is_tw_avg = true;
    c.ws_sta_tw = {102.0f, 102.0f, 102.0f, 102.0f, 102.0f};
    l_weir_qvx_size(r, l, true);
    r.dyn5_a.fill(-5.0f);
    r.dyn3_a.fill(-5.0f);
    pack();
    EXPECT_EQ(r.wsel_tw_first, 102.0f);
    EXPECT_EQ(r.wsel_tw_last, 102.0f);
    EXPECT_EQ(list(r.dyn5_a, 5), std::vector<float>(5, -5.0f));
    EXPECT_EQ(list(r.dyn3_a, 5), std::vector<float>(5, -5.0f));
}

TEST_F(LateralPack, UndefinedLowTailwaterAtTheStart) {
    c.ws_sta_tw[0] = -3.4e38f;
    pack();
    EXPECT_EQ(r.wsel_tw_first, u);
}

// The segment of a lowest opening: its own, or the first / last when it lies outside.
TEST_F(LateralPack, LowestOpeningOutsideTheStationing) {
    struct Case {
        float x;
        float ws;
    } cases[] = {{-5.0f, 105.9f}, {40.0f, 106.8f}, {45.0f, 106.9f}, {0.0f, 106.0f}};
    for (const Case& k : cases) {
        s.hw_sta_low = k.x;
        pack();
        EXPECT_ABS(r.wsel_hw_ref, k.ws, 1e-4) << "x = " << k.x;
    }
}

TEST_F(LateralPack, TwoDimensionalSidesTakeTheirCells) {
    l.is_hw_2d = true;
    l.is_tw_2d = true;
    l.is_tw_reach = false;
    c.size_for(l);
    c.ws_sta_hw = {106.0f, 106.2f, 106.4f, 106.6f, 106.8f};
    c.ws_sta_tw = {101.0f, 101.5f, 102.0f, 102.5f, 103.0f};
    c.ws_cell_hw = {105.5f, 105.9f};
    c.ws_cell_tw = {100.1f, 100.2f, 100.3f, 100.4f};
    s.hw_sta_low = 25.0f;  // segment 2 feeds headwater cell 1
    s.tw_sta_low = 25.0f;
    s.tw_low_cell = 3;     // a gate's cell holds the tailwater level
    c.ws_low_cell_tw = 99.0f;
    mod_data::is_q1d = false;
    pack();
    EXPECT_EQ(r.wsel_hw_ref, 105.9f);
    EXPECT_EQ(r.wsel_hw_first, 105.9f);
    EXPECT_EQ(r.wsel_hw_last, 105.9f);
    EXPECT_EQ(r.wsel_hw_mean, 105.9f);
    EXPECT_EQ(r.wsel_tw_ref, 99.0f);
    EXPECT_EQ(r.wsel_tw_first, 99.0f);
    EXPECT_EQ(r.wsel_tw_mean, 99.0f);
    EXPECT_EQ(list(r.dyn9_a, 2), c.ws_cell_hw);
    EXPECT_EQ(list(r.dyn10_a, 4), c.ws_cell_tw);
    // Between two 2D areas the best record becomes a full copy, lists included.
    EXPECT_EQ(best.flow_total, 10.0f);
    EXPECT_EQ(best.wsel_tw_mean, 99.0f);
    EXPECT_EQ(best.num, 5);
    EXPECT_EQ(list(best.dyn10_a, 4), c.ws_cell_tw);
    EXPECT_EQ(list(best.dyn7_a, 5), c.ws_sta_hw);
}

TEST_F(LateralPack, FiniteVolumeRunCopiesToBest) {
    mod_data::is_q1d = true;
    pack();
    EXPECT_EQ(best.flow_total, 10.0f);
    EXPECT_EQ(list(best.dyn6_a, 4), c.q_sta);
}

// Breach values by the state of the breach.
TEST_F(LateralPack, BreachValuesByState) {
    levee_breach_con b{};
    b.width = 12.0f;
    b.bottom = 98.0f;
    b.slope_l = 1.5f;
    b.slope_r = 2.0f;
    b.pipe_top = 103.0f;
    b.width2 = 6.0f;
    b.bottom2 = 99.0f;
    b.slope_l2 = 0.5f;
    b.slope_r2 = 0.75f;
    b.pipe_top2 = 104.0f;
    b.vel_now = 3.5f;
    o.q_brch = 0.0f;
    o.weir.q_brch = 8.0f;
    o.weir.a_brch = 4.0f;
    o.q_pipe = 2.5f;
    s.is_breach = true;
    s.brch_sta_cl = 25.0f;
    const float n = -901.0f;

    {  // not started: every geometry value and the breach flows -901
        s.is_brch_on = false;
        pack(&b);
        EXPECT_TRUE(r.is_breach);
        for (float v : {r.breach_bottom_width, r.breach_top_elev, r.breach_bottom_elev, r.breach_side_slope_left,
                        r.breach_side_slope_right, r.flow_breach, r.breach_velocity, r.breach_flow_area,
                        r.breach2_bottom_width, r.breach2_top_elev, r.breach2_bottom_elev,
                        r.breach2_side_slope_left, r.breach2_side_slope_right})
            EXPECT_EQ(v, n);
        // The water surfaces at the breach centre, between the stations around it.
        EXPECT_ABS(r.wsel_us, 106.5f, 1e-4);
        EXPECT_ABS(r.wsel_ds, 102.25f, 1e-4);
    }
    {  // started, open at the top: both tops and the piping flow -901
        s.is_brch_on = true;
        pack(&b);
        EXPECT_EQ(r.breach_bottom_width, 12.0f);
        EXPECT_EQ(r.breach_bottom_elev, 98.0f);
        EXPECT_EQ(r.breach_side_slope_left, 1.5f);
        EXPECT_EQ(r.breach_side_slope_right, 2.0f);
        EXPECT_EQ(r.breach_top_elev, n);
        EXPECT_EQ(r.breach2_top_elev, n);
        EXPECT_EQ(r.flow_piping, n);
        EXPECT_EQ(r.flow_breach, 8.0f);
        EXPECT_EQ(r.breach_flow_area, 4.0f);
        EXPECT_EQ(r.breach_velocity, 3.5f);
        EXPECT_FALSE(r.breach_flag);
    }
    {  // a pipe through the primary opening
        b.is_pipe_flow = true;
        b.is_piping = true;
        pack(&b);
        EXPECT_EQ(r.breach_top_elev, 103.0f);
        EXPECT_EQ(r.breach2_top_elev, n);
        EXPECT_EQ(r.flow_piping, 2.5f);
        EXPECT_TRUE(r.breach_flag);
        EXPECT_EQ(r.breach2_bottom_width, n);
    }
    {  // the secondary opening growing as a pipe
        b.is_secondary = true;
        pack(&b);
        EXPECT_EQ(r.breach_top_elev, n);
        EXPECT_EQ(r.breach2_top_elev, 104.0f);
        EXPECT_EQ(r.breach2_bottom_width, 6.0f);
        EXPECT_EQ(r.breach2_bottom_elev, 99.0f);
        EXPECT_EQ(r.breach2_side_slope_left, 0.5f);
        EXPECT_EQ(r.breach2_side_slope_right, 0.75f);
    }
}

TEST_F(LateralPack, BreachCentreInsideOne2DArea) {
    s.is_breach = true;
    s.is_2d_internal = true;
    s.brch_sta_cl = 25.0f;
    levee_breach_con b{};
    pack(&b);
    // Both ends of the interpolation take the segment's first station.
    EXPECT_EQ(r.wsel_us, 106.4f);
    EXPECT_EQ(r.wsel_ds, 102.0f);
}

TEST_F(LateralPack, WithoutBreachTheCentreValuesKeepTheirEarlierValues) {
    r.wsel_us = 55.0f;
    r.wsel_ds = 44.0f;
    pack();
    EXPECT_EQ(r.wsel_us, 55.0f);
    EXPECT_EQ(r.wsel_ds, 44.0f);
    EXPECT_EQ(r.breach_bottom_width, -901.0f);
}

// Connection accounts: a positive flow leaves the headwater area and enters the tailwater
// area; a negative one the other way. Slots are set only in an unsteady run and not for a
// structure inside one 2D area.
TEST_F(LateralPack, StorageAreaAccounts) {
    struct Case {
        float q;
        bool is_unsteady, is_internal;
        float hw_in, hw_out, tw_in, tw_out;
        bool slot;
    } cases[] = {
        {10.0f, true, false, 0.0f, 10.0f, 10.0f, 0.0f, true},
        {-4.0f, true, false, 4.0f, 0.0f, 0.0f, 4.0f, true},
        {10.0f, false, false, 0.0f, 10.0f, 10.0f, 0.0f, false},
        {10.0f, true, true, 0.0f, 10.0f, 10.0f, 0.0f, false},
    };
    for (const Case& k : cases) {
        mod_qvx_best::store_qvx_a.deallocate();
        mod_qvx_best::store_qvx_a.allocate(3);
        for (int a = 1; a <= 3; ++a) mod_qvx_best::store_qvx_a(a).num_slot = 2;
        mod_qvx_best::store_qvx_a(1).flow_in = 1.0f;  // the accounts only grow
        s.is_hw_area = s.is_tw_area = true;
        s.nst_hw = 1;
        s.nslot_hw = 2;
        s.nst_tw = 3;
        s.nslot_tw = 1;
        s.is_2d_internal = k.is_internal;
        jc.is_unsteady = k.is_unsteady;
        c.q_total = k.q;
        pack();
        const store_qvx& hw = mod_qvx_best::store_qvx_a(1);
        const store_qvx& tw = mod_qvx_best::store_qvx_a(3);
        EXPECT_EQ(hw.flow_in, 1.0f + k.hw_in) << k.q;
        EXPECT_EQ(hw.flow_out, k.hw_out) << k.q;
        EXPECT_EQ(tw.flow_in, k.tw_in) << k.q;
        EXPECT_EQ(tw.flow_out, k.tw_out) << k.q;
        EXPECT_EQ(hw.slot_flow(2), k.slot ? k.q : 0.0f);
        EXPECT_EQ(tw.slot_flow(1), k.slot ? k.q : 0.0f);
        EXPECT_EQ(mod_qvx_best::store_qvx_a(2).flow_in + mod_qvx_best::store_qvx_a(2).flow_out, 0.0f);
    }
}

TEST_F(LateralPack, SlotBeyondTheAreasSlotsIsLeftAlone) {
    mod_qvx_best::store_qvx_a.allocate(1);
    mod_qvx_best::store_qvx_a(1).num_slot = 1;
    s.is_hw_area = true;
    s.nst_hw = 1;
    s.nslot_hw = 2;
    jc.is_unsteady = true;
    pack();
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).slot_flow(2), 0.0f);
    EXPECT_EQ(mod_qvx_best::store_qvx_a(1).flow_out, 10.0f);
}

TEST(LateralPackSize, ListsFollowTheCounts) {
    lw_layout l;
    l.sta = {0.0f, 5.0f, 10.0f};
    l.hw_sta = {0.0f, 2.0f, 5.0f, 8.0f, 10.0f};  // more headwater cells than stations
    l.tw_sta = {0.0f, 10.0f};
    l.is_hw_2d = true;
    l_weir_qvx r;
    l_weir_qvx_size(r, l, false);
    EXPECT_EQ(r.num, 0);
    EXPECT_EQ(r.flow_xs_a.ubound(), 4);
    EXPECT_EQ(r.dyn2_a.ubound(), 5);
    EXPECT_EQ(r.dyn3_a.ubound(), 2);
    EXPECT_EQ(r.dyn6_a.ubound(), 3);
    EXPECT_EQ(r.dyn9_a.ubound(), 4);
    EXPECT_FALSE(r.dyn10_a.allocated());
    l_weir_qvx_size(r, l, true);
    EXPECT_EQ(r.num, 3);
    EXPECT_EQ(r.num_hw, 5);
    EXPECT_EQ(r.num_tw, 2);
}

}  // namespace
}  // namespace wep
