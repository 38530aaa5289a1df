// Dredging through the bed adjustment: an elevation cut on a rectangular channel removes the
// closed-form volume and books its mass at the section and down its reach (not into a bridge
// section or another reach), stations are narrowed to the section, a cut above the ground
// removes nothing, a windowed cut at both ends and in the middle of its window, a template
// node's recorded profile, and the reintroduced share.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bed_adjust_fixture.h"
#include "sediment/sed_dredging.h"
#include "state/reach_records.h"
#include "test_util.h"

namespace wep {
namespace {

using test::OneSection;

// A rectangle 100 ft wide (bed at 0, a point at 50) whose node 1 dredges 40..60 in block 1;
// the inactive layer is all class 1 (0.05 tons/ft3). Nodes 2 (plain) and 3 (bridge) follow
// in reach 1, node 4 is in reach 2.
std::unique_ptr<OneSection> dredged(float el_target, float sta_l = 40, float sta_r = 60) {
    auto s = std::make_unique<OneSection>(std::initializer_list<std::pair<float, float>>{
                                              {0, 20}, {0, 0}, {50, 0}, {100, 0}, {100, 20}},
                                          5.0f, 0.0f, 100.0f);
    mod_data::node_a.reallocate(4);
    const int types[4] = {1, 1, 3, 1};
    for (int k = 2; k <= 4; ++k) {
        mod_data::node_a(k) = node{};
        mod_data::node_a(k).node_type = types[k - 1];
        mod_data::node_a(k).nxs = k;
        mod_data::node_a(k).reach_pt = k <= 3 ? 1 : 2;
    }
    mod_data::reach.allocate(2);
    mod_data::reach(1).node_first = 1;
    mod_data::reach(1).node_last = 3;
    mod_data::reach(2).node_first = 4;
    mod_data::reach(2).node_last = 4;
    mod_sed::sed_xs_a.reallocate(4);
    s->sx().inactive.mass_a(1) = 100.0f;
    mod_sed::is_dredge = true;
    mod_sed::is_dredge_this_timestep = true;
    mod_sed::sed_dredge_a.allocate(1);
    mod_sed::sed_node_dredge_a.allocate(1);
    sed_node_dredge& nd = mod_sed::sed_node_dredge_a(1);
    nd.num_event = 1;
    nd.i_event_now = 1;
    nd.is_dredge_now = true;
    nd.ev_a.allocate(1);
    sed_node_dredge_ev& ev = nd.ev_a(1);
    ev.i_event = 1;
    ev.sta_l = sta_l;
    ev.sta_r = sta_r;
    ev.el_target = el_target;
    ev.is_el_target = true;
    ev.is_now = true;
    return s;
}

sed_node_dredge_ev& entry() { return mod_sed::sed_node_dredge_a(1).ev_a(1); }

// 2 ft over 20 ft and half-lengths 500 ft: 20,000 ft3, 1,000 tons of class 1.
TEST(SedDredging, ElevationCutRemovesTheClosedFormVolume) {
    auto s = dredged(-2.0f);
    s->adjust_as_is();  // no pending mass: the adjustment only dredges
    const sed_xs& sx = s->sx();
    EXPECT_REL(sx.dredge, 1000.0, 1e-4);
    EXPECT_REL(sx.mass_dredge_a(1), 1000.0, 1e-4);
    EXPECT_REL(sx.dredge_cum, 1000.0, 1e-4);
    EXPECT_REL(sx.mass_bed_change_a(1), -1000.0, 1e-4);
    EXPECT_REL(sx.mass_bed_change_a(21), -1000.0, 1e-4);
    EXPECT_REL(sx.mass_bed_change_cum_a(1), -1000.0, 1e-4);
    EXPECT_REL(sx.long_cum_mass_change_a(21), -1000.0, 1e-4);
    EXPECT_EQ(sx.bottom, -2.0f);
    // Down the reach: the plain section takes the dredged mass, the bridge and reach 2 do not.
    EXPECT_REL(mod_sed::sed_xs_a(2).long_cum_mass_change_a(1), -1000.0, 1e-4);
    EXPECT_EQ(mod_sed::sed_xs_a(3).long_cum_mass_change_a(1), 0.0f);
    EXPECT_EQ(mod_sed::sed_xs_a(4).long_cum_mass_change_a(1), 0.0f);
    // The stored line: the ground outside the stations, the cut flat at -2 between them.
    const se_data_line& l = s->stored();
    for (int i = 1; i <= l.num; ++i) {
        const float x = l.sta_a(i);
        const float want = (x > 40 && x < 60) ? -2.0f : 0.0f;
        if (x > 0 && x < 100 && x != 40 && x != 60) {
            EXPECT_EQ(l.el_a(i), want) << x;
        }
    }
    EXPECT_EQ(s->xs->se.num, l.num);
}

// A cut above the ground removes nothing; stations beyond the section are narrowed to it
// and stored back in the entry.
TEST(SedDredging, AboveTheGroundAndNarrowedStations) {
    auto s = dredged(1.0f);
    s->adjust_as_is();
    EXPECT_EQ(s->sx().dredge, 0.0f);
    EXPECT_EQ(s->stored().num, 5);
    auto t = dredged(-1.0f, -50.0f, 200.0f);
    t->adjust_as_is();
    EXPECT_EQ(entry().sta_l, 0.0f);
    EXPECT_EQ(entry().sta_r, 100.0f);
    EXPECT_REL(t->sx().dredge, 1.0 * 100 * 500 * 0.05, 1e-4);
}

// A windowed cut falls from the highest ground between the stations (0 ft) to the target
// (-2 ft) as the window elapses: nothing at 0, half at 0.5, all at 1.
TEST(SedDredging, WindowedCut) {
    for (const float frac : {0.0f, 0.5f, 1.0f}) {
        auto s = dredged(-2.0f);
        mod_sed::sed_dredge_a(1).is_time_end = true;
        mod_sed::sed_dredge_a(1).frac_done = frac;
        s->adjust_as_is();
        EXPECT_ABS(s->sx().dredge, 1000.0 * frac, 0.1) << frac;
        EXPECT_EQ(entry().el_start, 0.0f);
        EXPECT_EQ(entry().el_now, -2.0f * frac);
        EXPECT_ABS(entry().amount_done, 1000.0 * frac, 0.1);
    }
}

// A template node records the ground between the stations before the cut.
TEST(SedDredging, TemplateNodeRecordsTheProfile) {
    auto s = dredged(-2.0f);
    sed_node_dredge& nd = mod_sed::sed_node_dredge_a(1);
    nd.is_template = true;
    s->adjust_as_is();
    ASSERT_EQ(nd.num_tmpl, 3);
    const float sta[] = {40, 50, 60};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(nd.tmpl_sta_a(i), sta[i - 1]);
        EXPECT_EQ(nd.tmpl_el_a(i), 0.0f);
    }
    EXPECT_EQ(nd.tmpl_lo, 40.0f);
    EXPECT_EQ(nd.tmpl_hi, 60.0f);
    EXPECT_NE(nd.tmpl_state, 0);
}

// Reintroduction: classes 1..num_reintro go to the receiving node's section, scaled.
TEST(SedDredging, ReintroducedShare) {
    auto s = dredged(-2.0f);
    s->sx().inactive.mass_a(2) = 100.0f;  // half class 1, half class 2
    mod_sed::unit_weight_tons_a(2) = 0.05f;
    mod_sed::sed_con.class_last = 2;
    sed_dredge& blk = mod_sed::sed_dredge_a(1);
    blk.is_reintro = true;
    blk.node_reintro = 2;
    blk.num_reintro = 1;
    blk.frac_reintro = 0.5f;
    mod_sed::sed_dredge_extra_a.allocate(4);
    mod_sed::sed_dredge_extra_a(2).mass_a.allocate(20);
    s->adjust_as_is();
    EXPECT_REL(s->sx().mass_dredge_a(1), 500.0, 1e-4);
    EXPECT_REL(s->sx().mass_dredge_a(2), 500.0, 1e-4);
    EXPECT_REL(mod_sed::sed_dredge_extra_a(2).mass_a(1), 250.0, 1e-4);
    EXPECT_EQ(mod_sed::sed_dredge_extra_a(2).mass_a(2), 0.0f);
}

// Cut by mass: 500 tons at 0.05 tons/ft3 is 10,000 ft3, 1 ft over 20 ft x 500 ft. The search
// ends within the 0.1 ft bracket tolerance.
TEST(SedDredging, MassSearchFindsTheCutElevation) {
    auto s = dredged(-50.0f);
    s->sx().inactive.unit_wt = 0.05f;
    entry().is_el_target = false;
    entry().is_amount_target = true;
    entry().amount_step = 500.0f;
    s->adjust_as_is();
    EXPECT_NEAR(s->sx().dredge, 500.0f, 50.0f);
    EXPECT_NEAR(s->sx().bottom, -1.0f, 0.1f);
    EXPECT_NEAR(entry().amount_done, s->sx().dredge, 1e-3f);
    // An elevation limit that cannot be met: cut to the limit, the entry limited.
    auto t = dredged(-0.5f);
    t->sx().inactive.unit_wt = 0.05f;
    entry().is_amount_target = true;
    entry().is_mass_due = true;
    entry().amount_step = 500.0f;
    t->adjust_as_is();
    EXPECT_TRUE(entry().is_limited);
    EXPECT_FALSE(entry().is_mass_due);
    EXPECT_REL(t->sx().dredge, 250.0, 1e-3);
    EXPECT_EQ(t->sx().bottom, -0.5f);
}

// A control volume without length, or an inactive layer without unit weight, is not cut by
// mass (the depth for the mass would be unbounded): the bed stays and no mass is booked.
TEST(SedDredging, MassCutWithoutBoundedDepthCutsNothing) {
    for (const bool no_length : {true, false}) {
        auto s = dredged(-50.0f);
        s->sx().inactive.unit_wt = 0.05f;
        // No unit weight: the cut measures the inactive layer afresh, which over no class in
        // use gives none.
        if (!no_length) mod_sed::sed_con.class_last = 0;
        if (no_length) s->sx().length_us = s->sx().length_ds = 0.0f;
        entry().is_el_target = false;
        entry().is_amount_target = true;
        entry().is_method_5_6 = no_length;
        entry().amount_step = 500.0f;
        s->adjust_as_is();
        EXPECT_EQ(s->sx().dredge, 0.0f);
        EXPECT_EQ(s->stored().num, 5);
        EXPECT_EQ(s->stored().el_a(3), 0.0f);
    }
}

// Uniform-depth cut: stations between points give two points each, a station on a point one,
// a station on a vertical step none; the ground outside never moves.
TEST(SedDredging, UniformDepthCutPoints) {
    const struct {
        float sta_l, sta_r, depth;
        std::vector<std::pair<float, float>> want;
    } cases[] = {
        {40, 60, 1.0f, {{0, 20}, {0, 0}, {40, 0}, {40, -1}, {50, -1}, {60, -1}, {60, 0}, {100, 0}, {100, 20}}},
        {50, 100, 0.4f, {{0, 20}, {0, 0}, {50, 0}, {50, -0.4f}, {100, -0.4f}, {100, 20}}},
    };
    for (const auto& k : cases) {
        auto s = dredged(-50.0f, k.sta_l, k.sta_r);
        s->sx().inactive.unit_wt = 0.05f;
        entry().is_el_target = false;
        entry().is_amount_target = true;
        entry().is_method_5_6 = true;
        entry().amount_step = 500.0f;
        s->adjust_as_is();
        const se_data_line& l = s->stored();
        ASSERT_EQ(l.num, static_cast<int>(k.want.size())) << k.sta_l;
        for (int i = 1; i <= l.num; ++i) {
            EXPECT_EQ(l.sta_a(i), k.want[i - 1].first) << k.sta_l << " point " << i;
            EXPECT_ABS(l.el_a(i), k.want[i - 1].second, 1e-6) << k.sta_l << " point " << i;
        }
        EXPECT_REL(s->sx().dredge, 500.0, 1e-3);
    }
}

}  // namespace
}  // namespace wep
