// Totals of a lateral structure: cell sums against the structure total (balance of the two
// sides), blocked segments, 2D cell limits worked by hand, the whole evaluation scaled, flow split; rule limits with the
// segment flows rebuilt to the limited total and the tailwater side mirroring the headwater.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "state/rules.h"
#include "structures/lateral_totals.h"
#include "test_util.h"

namespace wep {
namespace {

// The float initial value makes the accumulation run in single precision, the type of the arrays
// summed, so results are compared with a relative tolerance.
float total(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

// Stations 0..n_seg*10, headwater cells and tailwater cells given per segment.
struct Fixture {
    lw_layout l;
    lw_calc c;
    lw_out o;
    Fixture(std::vector<int> hw, std::vector<int> tw, int hw_n, int tw_n) {
        // One more station than segments: segment i lies between stations i and i + 1.
        for (std::size_t i = 0; i <= hw.size(); ++i) l.sta.push_back(10.0f * static_cast<float>(i));
        l.hw_cell = hw;
        l.tw_cell = tw;
        // The headwater and tailwater stations bound the cells, so hw_n stations give hw_n - 1
        // cells. A cell index in hw must stay below that count, and likewise for tw and tw_n.
        for (int k = 0; k < hw_n; ++k) l.hw_sta.push_back(static_cast<float>(k) * 100.0f);
        for (int k = 0; k < tw_n; ++k) l.tw_sta.push_back(static_cast<float>(k) * 100.0f);
        // The calculation arrays take their sizes from the layout, so this has to come after the
        // stations and cells are filled in. A test that replaces the layout's stations later must
        // keep their number.
        c.size_for(l);
    }
    // A weir flow q and a gate flow g on segment i (tailwater side mirrored), derivatives d.
    void put(std::size_t i, float q, float g = 0.0f, float d = 0.0f) {
        // Everything is added, so repeated calls on one segment pile up. Positive flow leaves the
        // headwater: q_sta and q_sta_hw gain it while q_sta_tw loses it, which is the balance the
        // tests check on the cell sums.
        c.q_weir_sta[i] += q;
        c.q_gate_sta_hw[i] += g;
        c.q_gate_sta_tw[i] += g;
        c.q_sta[i] += q + g;
        c.q_sta_hw[i] += q + g;
        c.q_sta_tw[i] -= q + g;
        c.dqdz_hw_sta[i] += d;
        // The tailwater derivative has the opposite sign and half the size, so a mix-up of the two
        // sides shows in the sums.
        c.dqdz_tw_sta[i] -= 0.5f * d;
        c.seg_area_hw[i] += 2.0f;
        c.area_sta_hw[i] += 2.0f;
        c.area_sta_tw[i] += 2.0f;
        // A weir total above 1e38 counts as not yet set and starts from 0. Only the weir flow
        // reaches the structure's results here; a test that needs gate results fills gate_o
        // itself.
        o.q_weir = (o.q_weir > 1e38f ? 0.0f : o.q_weir) + q;
    }
};

TEST(LateralTotals, CellsBalanceTheStructureTotal) {
    // Headwater cell 0 holds segments 0 and 1, and tailwater cell 1 holds segments 1 to 3, so the
    // two sides group the same flows differently and must still give the same total, 3 - 1.5 +
    // 7.25 + 0.5 = 9.25.
    Fixture f({0, 0, 1, 2}, {0, 1, 1, 1}, 4, 3);
    const float q[] = {3.0f, -1.5f, 7.25f, 0.5f};
    for (std::size_t i = 0; i < 4; ++i) f.put(i, q[i], 0.0f, 1.0f);
    lw_q_sum(f.l, f.c, f.o, false, nullptr);
    EXPECT_REL(f.o.q_total, 9.25f, 1e-6);
    EXPECT_REL(total(f.c.hw_cell_q), f.o.q_total, 1e-6);
    EXPECT_REL(total(f.c.tw_cell_q), -f.o.q_total, 1e-6);
    EXPECT_REL(f.c.hw_cell_q[0], 1.5f, 1e-6);
    EXPECT_REL(f.c.tw_cell_q[1], -(-1.5f + 7.25f + 0.5f), 1e-6);
    // The tailwater cells carry minus the derivatives of what they receive.
    EXPECT_REL(f.c.tw_cell_dq_tw[1], 1.5f, 1e-6);
    EXPECT_REL(f.c.hw_cell_area[2], 2.0f, 1e-6);
    EXPECT_FALSE(f.c.is_q_limited);
}

TEST(LateralTotals, BlockedSegmentsAreSilencedButKeepTheirComponents) {
    Fixture f({0, 0, 1}, {0, 0, 0}, 3, 2);
    for (std::size_t i = 0; i < 3; ++i) f.put(i, 4.0f, 1.0f);
    // The pipe flow is set on its own and not added to q_sta, so it shows only that blocking
    // leaves this component alone.
    f.c.q_pipe_sta[1] = 2.0f;
    f.l.is_blocked = true;
    f.l.blocked.assign(3, false);
    f.l.blocked[1] = true;
    lw_q_sum(f.l, f.c, f.o, false, nullptr);
    // Each segment carries 4 + 1 = 5. With the middle one blocked the total is 2 x 5 = 10 and the
    // weir total drops from 12 to 2 x 4 = 8.
    EXPECT_REL(f.o.q_total, 10.0f, 1e-6);
    EXPECT_REL(f.o.q_weir, 8.0f, 1e-6);
    EXPECT_EQ(f.c.q_sta[1], 0.0f);
    EXPECT_EQ(f.c.seg_area_hw[1], 0.0f);
    EXPECT_EQ(f.c.q_gate_sta_hw[1], 1.0f);
    EXPECT_EQ(f.c.q_pipe_sta[1], 2.0f);
    // Segments 0 and 1 share this cell, and only the open one still counts.
    EXPECT_REL(f.c.hw_cell_q[0], 5.0f, 1e-6);
}

TEST(LateralTotals, HeadwaterCellLimitScalesItsSegments) {
    Fixture f({0, 0, 1}, {0, 1, 1}, 3, 3);
    f.put(0, 6.0f, 0.0f, 1.0f);
    f.put(1, 4.0f, 0.0f, 1.0f);
    f.put(2, 3.0f, 0.0f, 1.0f);
    f.c.hw_draw.is_q_max = true;
    // Cell 0 would give 6 + 4 = 10 but may give only 4, so its two segments are scaled by 0.4 to
    // 2.4 and 1.6. Segment 2 draws on cell 1 and keeps its 3.
    f.c.hw_draw.q_max[0] = 4.0f;
    lw_q_sum(f.l, f.c, f.o, false, nullptr);
    EXPECT_REL(f.c.q_sta[0], 2.4f, 1e-6);
    EXPECT_REL(f.c.q_sta[1], 1.6f, 1e-6);
    EXPECT_REL(f.c.hw_cell_q[0], 4.0f, 1e-6);
    EXPECT_REL(f.c.tw_cell_q[0], -2.4f, 1e-6);
    // The tailwater sums have to be formed from the scaled flows: 1.6 + 3 = 4.6 arrives here, not
    // 4 + 3.
    EXPECT_REL(f.c.tw_cell_q[1], -4.6f, 1e-6);
    // A capped flow no longer follows the stage, so its derivative is dropped, while the segment
    // outside the capped cell keeps its own.
    EXPECT_EQ(f.c.dqdz_hw_sta[0], 0.0f);
    EXPECT_EQ(f.c.dqdz_hw_sta[2], 1.0f);
    EXPECT_REL(f.o.q_total, 7.0f, 1e-6);
    EXPECT_TRUE(f.c.is_q_limited);
}

TEST(LateralTotals, TailwaterCellLimitScalesFlowsAndAreas) {
    struct Case {
        float q_max, q_after;
    };
    // The flow is negative, so the tailwater cell is the one giving water, 5 in all. A cap of 2
    // scales by 0.4 and takes the area from 2 to 0.8, a cap of 0 stops the flow, and a cap of 7
    // does not bind.
    for (const Case k : {Case{2.0f, -2.0f}, Case{0.0f, 0.0f}, Case{7.0f, -5.0f}}) {
        Fixture f({0}, {0}, 2, 2);
        f.put(0, -5.0f);
        f.c.tw_draw.is_q_max = true;
        f.c.tw_draw.q_max[0] = k.q_max;
        lw_q_sum(f.l, f.c, f.o, false, nullptr);
        EXPECT_REL(f.c.q_sta[0], k.q_after, 1e-6) << k.q_max;
        EXPECT_REL(f.c.tw_cell_q[0], -k.q_after, 1e-6) << k.q_max;
        EXPECT_REL(f.c.area_sta_tw[0], 2.0f * k.q_after / -5.0f, 1e-6) << k.q_max;
    }
}

// The whole evaluation scaled to a share r of its flow (a storage area that holds less than
// the structure would draw): segments, components, gate and culvert results, cell sums and
// totals all take r of what they were; no derivatives remain. Truth: r times the sums of the
// unscaled evaluation.
TEST(LateralTotals, ScaledEvaluationKeepsItsShapeWithoutDerivatives) {
    Fixture f({0, 0, 1}, {0, 1, 1}, 3, 3);
    const float q[] = {3.0f, 5.0f, 2.0f}, g[] = {1.0f, 0.0f, 4.0f};
    for (std::size_t i = 0; i < 3; ++i) f.put(i, q[i], g[i], 2.0f);
    // The gate result matches the sum of the gate flows on the segments, 1 + 0 + 4.
    f.o.gate_o.resize(1);
    f.o.gate_o[0].q = 5.0f;
    f.o.clv_o.resize(1);
    f.o.clv_o[0].q = undefined;  // no culvert flow: stays undefined
    lw_q_sum(f.l, f.c, f.o, true, nullptr);
    // The scaling works in place, so the unscaled sums are copied first. The total is 10 of weir
    // flow plus 5 of gate flow, and a quarter of it, 3.75, must remain.
    const float total0 = f.o.q_total, weir0 = f.o.q_weir, hw1 = f.c.hw_cell_q[1], tw1 = f.c.tw_cell_q[1];
    EXPECT_REL(total0, 15.0f, 1e-6);
    constexpr float r = 0.25f;
    lw_q_sum_scale(f.l, f.c, f.o, r);
    EXPECT_REL(f.o.q_total, r * total0, 1e-6);
    EXPECT_REL(f.c.q_total, r * total0, 1e-6);
    EXPECT_REL(f.o.q_weir, r * weir0, 1e-6);
    EXPECT_REL(f.c.hw_cell_q[1], r * hw1, 1e-6);
    EXPECT_REL(f.c.tw_cell_q[1], r * tw1, 1e-6);
    EXPECT_REL(total(f.c.tw_cell_q), -f.o.q_total, 1e-6);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_REL(f.c.q_sta[i], r * (q[i] + g[i]), 1e-6);
        EXPECT_REL(f.c.q_gate_sta_hw[i], r * g[i], 1e-6);
        EXPECT_EQ(f.c.dqdz_hw_sta[i], 0.0f);
        EXPECT_EQ(f.c.dqdz_tw_sta[i], 0.0f);
    }
    for (float d : f.c.hw_cell_dq_hw) EXPECT_EQ(d, 0.0f);
    for (float d : f.c.tw_cell_dq_tw) EXPECT_EQ(d, 0.0f);
    EXPECT_REL(f.o.gate_o[0].q, r * 5.0f, 1e-6);
    EXPECT_EQ(f.o.clv_o[0].q, undefined);
}

TEST(LateralTotals, FlowSplit) {
    struct Case {
        bool is_tw_reach;
        float hw_us, hw_ds, tw_ds, split;
    };
    // With a tailwater reach the split is 10 / (30 + 10) = 0.25; otherwise it is the share lost
    // along the headwater, (100 - 80) / 100 = 0.2. In the last two cases the divisor is zero and
    // the split keeps its earlier value, marked here by -7.
    for (const Case k : {Case{true, 0.0f, 30.0f, 10.0f, 0.25f}, Case{false, 100.0f, 80.0f, 0.0f, 0.2f},
                         Case{false, 0.0f, 80.0f, 0.0f, -7.0f}, Case{true, 5.0f, 0.0f, 0.0f, -7.0f}}) {
        Fixture f({0}, {0}, 2, 2);
        f.l.is_tw_reach = k.is_tw_reach;
        f.c.q_split = -7.0f;
        f.o.q_hw_us = k.hw_us;
        f.o.q_hw_ds = k.hw_ds;
        f.o.q_tw_ds = k.tw_ds;
        lw_q_sum(f.l, f.c, f.o, false, nullptr);
        EXPECT_REL(f.c.q_split, k.split, 1e-6);
        // No segment was given a flow, yet the weir total must come out as a plain 0.
        EXPECT_EQ(f.o.q_weir, 0.0f);
    }
}

// A structure of three segments with a weir flow and two gate groups.
struct RuleFixture : Fixture {
    rule_con rc{};
    RuleFixture() : Fixture({0, 1, 1}, {0, 0, 1}, 3, 3) {
        // The weir flows add up to 8 and the gate flows to 8, in all 16. The results of the two
        // gate groups, 6 and 2, must add up to the same 8 as the segments' gate flows.
        put(0, 4.0f, 6.0f);
        put(1, 2.0f, 0.0f);
        put(2, 2.0f, 2.0f);
        o.gate_o.resize(2);
        o.gate_o[0].q = 6.0f;
        o.gate_o[1].q = 2.0f;
        rc.has_gates = true;
    }
};

TEST(LateralRuleCheck, NoActiveLimitLeavesEverythingAlone) {
    struct Case {
        bool max_on;
        float add;
    };
    // The limits are either off or have no effect: a maximum of 100 lies above the total of 16,
    // and the added flow is 0 although its flag is on.
    for (const Case k : {Case{false, 0.0f}, Case{true, 0.0f}}) {
        RuleFixture f;
        f.rc.is_lw_q_max = k.max_on;
        f.rc.lw_q_max = 100.0f;
        f.rc.is_lw_q_additional = true;
        f.rc.lw_q_additional = k.add;
        f.c.q_remote_us = 3.0f;
        // Copies are needed because the check edits the arrays in place. They are compared
        // exactly, so even a rebuild that only changed the rounding would fail.
        const std::vector<float> q = f.c.q_sta, tw = f.c.q_sta_tw;
        lw_q_sum_rule_check(f.l, true, f.c, f.o, f.rc);
        EXPECT_EQ(f.c.q_sta, q);
        EXPECT_EQ(f.c.q_sta_tw, tw);
        EXPECT_EQ(f.c.q_remote_us, 3.0f);
    }
}

TEST(LateralRuleCheck, LimitedTotalsRebuildTheSegments) {
    // Expected total after the limits (weir 8, gates 6 + 2 before them).
    struct Case {
        const char* what;
        float total;
        void (*set)(rule_con&);
    };
    // A limit on one part leaves the others: gate max gives 8 + 4 + 2 = 14, gate total min 8 + 12
    // = 20, weir max 5 + 8 = 13. Limits on the total replace the whole sum.
    const Case cases[] = {
        {"gate max", 14.0f, [](rule_con& r) { r.gate_group_rule(1).is_q_gate_max = true, r.gate_group_rule(1).q_gate_max = 4.0f; }},
        {"gate set wins", 17.0f,
         [](rule_con& r) {
             // Both limits act on the same group, and the set value of 7 holds although it exceeds
             // the maximum of 4: 8 + 7 + 2 = 17.
             r.gate_group_rule(1).is_q_gate_max = true, r.gate_group_rule(1).q_gate_max = 4.0f;
             r.gate_group_rule(1).is_q_gate = true, r.gate_group_rule(1).q_gate = 7.0f;
         }},
        {"gate total min", 20.0f, [](rule_con& r) { r.is_lw_q_gate_total_min = true, r.lw_q_gate_total_min = 12.0f; }},
        {"weir max", 13.0f, [](rule_con& r) { r.is_lw_q_weir_max = true, r.lw_q_weir_max = 5.0f; }},
        {"added", 19.0f, [](rule_con& r) { r.is_lw_q_additional = true, r.lw_q_additional = 3.0f; }},
        {"total max", 9.0f, [](rule_con& r) { r.is_lw_q_max = true, r.lw_q_max = 9.0f; }},
        {"total set", 30.0f, [](rule_con& r) { r.is_lw_q_min = true, r.lw_q_min = 20.0f, r.is_lw_q_total_fixed = true, r.lw_q_total_fixed = 30.0f; }},
    };
    for (const Case& k : cases) {
        RuleFixture f;
        k.set(f.rc);
        f.c.q_remote_us = 3.0f;
        lw_q_sum_rule_check(f.l, true, f.c, f.o, f.rc);
        EXPECT_REL(total(f.c.q_sta), k.total, 1e-5) << k.what;
        EXPECT_REL(total(f.c.q_sta_hw), k.total, 1e-5) << k.what;
        EXPECT_REL(total(f.c.q_sta_tw), -k.total, 1e-5) << k.what;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_REL(f.c.q_sta_tw[i], -f.c.q_sta[i], 1e-5) << k.what << i;
        // Once a limit has changed the totals the remote flow is cleared; when none acts it keeps
        // its 3.
        EXPECT_EQ(f.c.q_remote_us, 0.0f) << k.what;
    }
}

TEST(LateralRuleCheck, GateGroupLimitReachesItsResultAndShapesTheSegments) {
    RuleFixture f;
    f.rc.gate_group_rule(1).is_q_gate_max = true;
    f.rc.gate_group_rule(1).q_gate_max = 4.0f;
    lw_q_sum_rule_check(f.l, true, f.c, f.o, f.rc);
    // Gate groups count from 1 in the rules and from 0 in the results, so the rule for group 1
    // lands in entry 0.
    EXPECT_EQ(f.o.gate_o[0].q, 4.0f);
    // The gate distribution 6, 0, 2 is scaled to 6: 4.5, 0, 1.5 on both sides.
    EXPECT_REL(f.c.q_gate_sta_hw[0], 4.5f, 1e-6);
    EXPECT_REL(f.c.q_gate_sta_tw[2], 1.5f, 1e-6);
    // The weir part is untouched, so the segment carries 4 + 4.5.
    EXPECT_REL(f.c.q_sta[0], 8.5f, 1e-6);
    EXPECT_REL(f.c.q_sta_tw[0], -8.5f, 1e-6);
}

TEST(LateralRuleCheck, OneIntervalTakesTheWholeTotal) {
    Fixture f({0}, {0}, 2, 2);
    f.put(0, 4.0f);
    rule_con rc{};
    rc.is_lw_q_gate_total = true;  // a gate set value on a structure without gates
    rc.lw_q_gate_total = 2.5f;
    lw_q_sum_rule_check(f.l, false, f.c, f.o, rc);
    // The set gate flow joins the weir flow, 4 + 2.5, and a single segment takes all of it.
    EXPECT_REL(f.c.q_sta[0], 6.5f, 1e-6);
    EXPECT_REL(f.c.q_sta_tw[0], -6.5f, 1e-6);
    EXPECT_REL(f.c.q_gate_sta_hw[0], 2.5f, 1e-6);
}

TEST(LateralRuleCheck, TinyDistributionFallsBackToCrestLength) {
    Fixture f({0, 0, 0}, {0, 0, 0}, 2, 2);
    // The segments are now 10, 30 and 10 ft long and carry no flow to share by, so the fixed total
    // of 50 is divided by length into 10, 30 and 10.
    f.l.sta = {0.0f, 10.0f, 40.0f, 50.0f};
    rule_con rc{};
    rc.is_lw_q_total_fixed = true;
    rc.lw_q_total_fixed = 50.0f;
    lw_q_sum_rule_check(f.l, false, f.c, f.o, rc);
    EXPECT_REL(f.c.q_sta[0], 10.0f, 1e-6);
    EXPECT_REL(f.c.q_sta[1], 30.0f, 1e-6);
    EXPECT_REL(f.c.q_sta_tw[2], -10.0f, 1e-6);
    // The steady distribution is used instead when there is one.
    f.c.q_sta_steady = {0.0f, 5.0f, 5.0f};
    // The segments still hold 10, 30 and 10 from the first call, but the result must follow the
    // steady shares 0, 5 and 5, which give 0, 25 and 25.
    lw_q_sum_rule_check(f.l, false, f.c, f.o, rc);
    EXPECT_REL(f.c.q_sta[0], 0.0f, 1e-6);
    EXPECT_REL(f.c.q_sta[1], 25.0f, 1e-6);
}

TEST(LateralRuleCheck, ThroughTheTotalsTheCellsBalance) {
    RuleFixture f;
    f.rc.is_lw_q_weir_max = true;
    f.rc.lw_q_weir_max = 5.0f;
    // The rules have to act before the cells are summed. Otherwise the cells would still add up to
    // 16 while the structure's total was 5 + 8 = 13.
    lw_q_sum(f.l, f.c, f.o, true, &f.rc);
    EXPECT_REL(f.o.q_total, 13.0f, 1e-5);
    EXPECT_REL(total(f.c.hw_cell_q), 13.0f, 1e-5);
    EXPECT_REL(total(f.c.tw_cell_q), -13.0f, 1e-5);
}

}  // namespace
}  // namespace wep
