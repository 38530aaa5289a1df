// The old-river structure: the blending table over the iterations against hand-computed
// values, the band around the desired diversion, the floor at 0 and the cap at 0.9 times the
// river flow, the prescribed flow, the flow stored in segment 2 alone, the theta-weighted
// river flows from the network unknowns, and the set-up check of the segment count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "structures/lateral_old_river.h"
#include "test_util.h"

namespace wep {
namespace {

// Main river 1000 cfs, branch 100 cfs above the diversion, branch share 0.4: the split asks
// for 0.4 * 1100 - 100 = 340 cfs; the last check found 300 necessary with 280 present.
old_river_split split(float d = 300.0f, float act = 280.0f) {
    old_river_split s;
    s.is_split = true;
    s.div_fraction = 0.4f;
    s.q_miss_us = 1000.0f;
    s.q_atch_us = 100.0f;
    s.q_div_desired = d;
    s.q_div_act = act;
    return s;
}

TEST(LateralOldRiver, BlendingOverTheIterations) {
    struct Case {
        int iter;
        float want;
    };
    // d = 300, q_diff = 20, split 340; 0.3 * 340 + 0.7 * 300 = 312.
    for (const Case k : {Case{0, 340.0f}, Case{1, 340.0f}, Case{2, 320.0f}, Case{3, 320.0f}, Case{4, 330.0f},
                         Case{5, 312.0f}, Case{6, 312.0f}, Case{7, 322.0f}, Case{8, 316.0f}, Case{9, 332.0f},
                         Case{10, 300.0f}, Case{11, 332.0f}, Case{12, 316.0f}, Case{15, 300.0f}, Case{20, 300.0f}}) {
        SCOPED_TRACE(k.iter);
        EXPECT_REL(old_river_flow(split(), k.iter, 1000.0f), k.want, 1e-6);
    }
}

TEST(LateralOldRiver, BandFloorAndCap) {
    struct Case {
        const char* what;
        old_river_split s;
        int iter;
        float q_riv, want;
    };
    old_river_split fixed;
    fixed.q_fixed = 500.0f;
    old_river_split fixed_neg = fixed;
    fixed_neg.q_fixed = -5.0f;
    old_river_split capped = split();
    capped.q_miss_us = 100.0f;
    capped.q_atch_us = 0.0f;
    capped.div_fraction = 0.9f;
    old_river_split negative = split();
    negative.q_atch_us = 800.0f;  // 0.4 * 1800 - 800 = -80
    for (const Case k : {
             Case{"band top: 0.5 * 340 + 50 above 1.2 d", split(100.0f), 2, 1000.0f, 120.0f},
             Case{"band bottom: 102 + 70 - 180 below 0.8 d", split(100.0f), 9, 1000.0f, 80.0f},
             Case{"negative d: band then floor", split(-50.0f), 3, 1000.0f, 0.0f},
             Case{"prescribed flow, any iteration", fixed, 9, 1000.0f, 500.0f},
             Case{"prescribed flow capped", fixed, 0, 400.0f, 360.0f},
             Case{"prescribed flow floored", fixed_neg, 0, 1000.0f, 0.0f},
             Case{"split at most 0.7 of the main river", capped, 0, 1000.0f, 70.0f},
             Case{"branch above its share: none", negative, 1, 1000.0f, 0.0f},
             Case{"cap at 0.9 of the river flow", split(), 0, 200.0f, 180.0f},
             Case{"headwater not a river: none", split(), 0, 0.0f, 0.0f},
             Case{"negative river flow: cap after the floor", split(), 0, -100.0f, -90.0f},
         }) {
        SCOPED_TRACE(k.what);
        EXPECT_REL(old_river_flow(k.s, k.iter, k.q_riv), k.want, 1e-6);
    }
}

// The whole flow goes into segment 2 with no stage derivatives; other segments are untouched.
TEST(LateralOldRiver, FlowStoredInTheSecondSegment) {
    lw_layout l;
    l.sta = {0.0f, 10.0f, 20.0f, 30.0f};
    lw_calc c;
    c.size_for(l);
    for (auto* v : {&c.q_sta, &c.q_sta_hw, &c.q_sta_tw, &c.q_weir_sta, &c.dqdz_hw_sta, &c.dqdz_tw_sta})
        v->assign(3, 7.0f);
    const float q = wl_un_old_river(split(), 0, 1000.0f, c);
    EXPECT_REL(q, 340.0f, 1e-6);
    EXPECT_EQ(c.q_total, q);
    EXPECT_EQ(c.q_sta, (std::vector<float>{7.0f, q, 7.0f}));
    EXPECT_EQ(c.q_sta_hw, (std::vector<float>{7.0f, q, 7.0f}));
    EXPECT_EQ(c.q_sta_tw, (std::vector<float>{7.0f, -q, 7.0f}));
    for (auto* v : {&c.q_weir_sta, &c.dqdz_hw_sta, &c.dqdz_tw_sta}) EXPECT_EQ(*v, (std::vector<float>{7.0f, 0.0f, 7.0f}));
}

// River flows at the two nodes above the diversion are theta dq + q at their sections.
TEST(LateralOldRiver, SplitInputsFromTheModel) {
    const Array1<int32_t> keep_map = mod_tepo::node2ics;
    const Array1<float> keep_q = mod_ccomp::q, keep_dq = mod_ccomp::dq;
    mod_tepo::node2ics.allocate(3);
    mod_tepo::node2ics(1) = 0;
    mod_tepo::node2ics(2) = 1;
    mod_tepo::node2ics(3) = 2;
    mod_ccomp::q.allocate(2);
    mod_ccomp::dq.allocate(2);
    mod_ccomp::q(1) = 1000.0f;
    mod_ccomp::dq(1) = 50.0f;
    mod_ccomp::q(2) = 100.0f;
    mod_ccomp::dq(2) = -10.0f;
    old_river_rec rec;
    rec.is_active = true;
    rec.frac = 0.4f;
    rec.node_div_us = 2;
    rec.node_out_us = 3;
    rec.q_div_desired = 300.0f;
    rec.q_div_act = 280.0f;
    const old_river_split s = old_river_split_of(rec, 12.0f, 0.6f);
    EXPECT_TRUE(s.is_split);
    EXPECT_REL(s.q_miss_us, 1030.0f, 1e-6);
    EXPECT_REL(s.q_atch_us, 94.0f, 1e-6);
    EXPECT_EQ(s.div_fraction, 0.4f);
    EXPECT_EQ(s.q_fixed, 12.0f);
    EXPECT_EQ(s.q_div_desired, 300.0f);
    EXPECT_EQ(s.q_div_act, 280.0f);
    EXPECT_EQ(old_river_node_flow(1, 0.6f), 0.0f);  // no cross section
    EXPECT_EQ(old_river_node_flow(9, 0.6f), 0.0f);  // beyond the node table
    mod_tepo::node2ics = keep_map;
    mod_ccomp::q = keep_q;
    mod_ccomp::dq = keep_dq;
}

// The flow needs a second segment and a second headwater cell: set-up refuses less.
TEST(LateralOldRiver, SetUpNeedsTwoSegmentsAndTwoHeadwaterCells) {
    lw_layout l;
    l.sta = {0.0f, 10.0f, 20.0f};
    l.hw_sta = {0.0f, 10.0f, 20.0f};
    EXPECT_NO_THROW(lw_old_river_check(l, "OLD RIVER"));
    for (int k = 0; k < 2; ++k) {
        lw_layout bad;
        bad.sta = l.sta;
        bad.hw_sta = l.hw_sta;
        (k == 0 ? bad.sta : bad.hw_sta) = {0.0f, 20.0f};
        test::CaptureOutput out;
        EXPECT_THROW(lw_old_river_check(bad, "OLD RIVER"), RunStop);
        EXPECT_NE(out.text().find("OLD RIVER"), std::string::npos);
    }
}

}  // namespace
}  // namespace wep
