// Look-ups in families of rating curves, the rows of a family structure where its free-flow
// and submerged forms switch, the weir submergence ratio and the gate helpers. Truth: families built from straight lines hw = TW + a Q (so the submerged
// flow between two curves is (zh - zt)/a with dQ/dzh = 1/a and dQ/dzt = -1/a), free-flow
// curves of Q = c (h - z0)^1.5 read at their own points, the weir equation C L H^1.5, and
// gate movements worked by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/run_stop.h"
#include "network/gate_helpers.h"
#include "network/network_rows_context.h"
#include "network/rating_families.h"
#include "network/rating_family_fixture.h"
#include "network/reach_fixture.h"
#include "network/storage_connections.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace wep;

using test::line_family;

// Free flow is exact at the table's points; at a point the slope is the mean of the two
// neighbouring interval slopes; above the table the flow is extrapolated and flagged.
TEST(RatingFamilies, FreeFlowAtTablePoints) {
    fam_rc f = line_family({102.0f, 104.0f}, 0.01f);
    const rc_free q4 = rating_curve_get_flow_free(104.0f, f);
    EXPECT_REL(q4.q, 30.0 * 8.0, 1e-6);
    const double s_lo = 30.0 * (8.0 - std::pow(3.0, 1.5)), s_hi = 30.0 * (std::pow(5.0, 1.5) - 8.0);
    EXPECT_REL(q4.dq_dzh, 0.5 * (s_lo + s_hi), 1e-5);
    EXPECT_FALSE(q4.is_extrapolated_q);
    EXPECT_TRUE(rating_curve_get_flow_free(110.5f, f).is_extrapolated_q);
}

// Between two straight submerged curves the flow is (zh - zt)/a, with dQ/dzh = 1/a and
// dQ/dzt = -1/a, for tailwaters anywhere between the curves (also with "NO_SPECIAL").
TEST(RatingFamilies, SubmergedFlowBetweenTwoCurves) {
    const float a = 0.01f;
    for (bool no_special : {false, true}) {
        mod_un_custom::custom(42) = no_special;
        for (float zt : {102.2f, 103.0f, 103.7f}) {
            SCOPED_TRACE("tailwater " + std::to_string(zt));
            fam_rc f = line_family({102.0f, 104.0f, 106.0f}, a);
            const float zh = 105.2f;
            const rc_flow r = rating_curve_get_flow(zh, zt, f);
            EXPECT_FALSE(r.is_extrapolated_tw);
            EXPECT_FALSE(r.is_extrapolated_q);
            EXPECT_REL(r.q, (zh - zt) / a, 1e-4);
            EXPECT_REL(r.dq_dzh, 1.0 / a, 1e-3);
            EXPECT_REL(r.dq_dzt, -1.0 / a, 1e-3);
            // The inverse look-up gives the headwater back, with its derivatives.
            const rc_wsel w = rating_curve_get_wsel(r.q, zt, f);
            EXPECT_ABS(w.zh, zh, 1e-3);
            EXPECT_REL(w.dzh_dq, a, 1e-3);
            EXPECT_REL(w.dzh_dzt, 1.0, 1e-3);
        }
    }
    mod_un_custom::custom(42) = false;
}

// A tailwater below the lowest curve gives no submerged flow (the free flow governs); a
// headwater above the upper curve's highest point counts as outside the curves.
TEST(RatingFamilies, OutsideTheSubmergedCurves) {
    fam_rc f = line_family({102.0f, 104.0f}, 0.01f);
    const rc_flow below = rating_curve_get_flow(105.0f, 101.0f, f);
    EXPECT_TRUE(below.is_extrapolated_tw);
    EXPECT_EQ(below.q, 0.0f);
    // The inverse look-up says so too (the free-flow curve governs there).
    EXPECT_TRUE(rating_curve_get_wsel(100.0f, 101.0f, f).is_extrapolated_tw);
    EXPECT_FALSE(rating_curve_get_wsel(100.0f, 103.0f, f).is_extrapolated_tw);
    const rc_flow above = rating_curve_get_flow(108.5f, 103.0f, f);
    EXPECT_TRUE(above.is_extrapolated_tw);
    EXPECT_EQ(above.q, 0.0f);
}

// Families the searches cannot use stop the run with a message: a free-flow curve of one
// point, a single submerged curve, a curve of one point, tailwaters that do not rise.
TEST(RatingFamilies, FamilyCheckRejectsUnusableTables) {
    mod_data::fam_rc_a.allocate(1);
    struct Case {
        const char* what;
        void (*spoil)(fam_rc&);
    };
    const Case cases[] = {
        {"one free-flow point", [](fam_rc& f) { f.num_free = 1; }},
        {"one submerged curve", [](fam_rc& f) { f.num_curves = 1; }},
        {"curve of one point", [](fam_rc& f) { f.curve(2).num_pt = 1; }},
        {"tailwaters not rising", [](fam_rc& f) { f.curve(2).tw_elev = f.curve(1).tw_elev; }},
    };
    mod_data::fam_rc_a(1) = line_family({102.0f, 104.0f}, 0.01f);
    {
        test::CaptureOutput out;
        EXPECT_NO_THROW(family_check(1, "culvert"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mod_data::fam_rc_a(1) = line_family({102.0f, 104.0f}, 0.01f);
        c.spoil(mod_data::fam_rc_a(1));
        test::CaptureOutput out;
        EXPECT_THROW(family_check(1, "culvert"), RunStop);
        EXPECT_NE(out.text().find("culvert"), std::string::npos);
    }
    test::CaptureOutput out;
    EXPECT_THROW(family_check(2, "culvert"), RunStop);
}

// The submergence ratio of a weir: tailwater above the crest over the head, 0 with the
// tailwater at or below the crest.
TEST(WeirCrestFlow, SubmergenceRatio) {
    EXPECT_EQ(subratio(104.0f, 101.0f, 101.0f), 0.0f);
    EXPECT_REL(subratio(104.0f, 102.0f, 101.0f), 1.0 / 3.0, 1e-6);
}

// A desired opening is clipped to the limits, then reached at the opening or closing rate
// (per minute) within the step; without a rate it is reached at once.
TEST(GateHelpers, DesiredOpeningMovesWithinTheRates) {
    mod_time::time_delta = 0.1f;  // 6 minutes
    gate_con g;
    g.opening_min = 0.0f;
    g.opening_max = 8.0f;
    g.opening_prev = g.opening = 2.0f;
    g.rate_open = 0.5f;
    g.rate_close = 0.25f;
    g.opening_target = 10.0f;
    EXPECT_EQ(gate_con_desired_open_adj(g, step_clock_of_step()), 8.0f);
    EXPECT_NEAR(g.opening, 5.0f, 1e-6);
    EXPECT_TRUE(g.is_target_off);
    g.opening_prev = g.opening = 2.0f;
    g.opening_target = 1.0f;
    gate_con_desired_open_adj(g, step_clock_of_step());
    EXPECT_NEAR(g.opening, 1.0f, 1e-6);
    EXPECT_FALSE(g.is_target_off);
    g.opening_prev = g.opening = 4.0f;
    g.opening_target = -1.0f;
    EXPECT_EQ(gate_con_desired_open_adj(g, step_clock_of_step()), 0.0f);
    EXPECT_NEAR(g.opening, 2.5f, 1e-6);
    g.rate_open = 3.4e38f;
    g.opening_prev = g.opening = 1.0f;
    g.opening_target = 7.0f;
    gate_con_desired_open_adj(g, step_clock_of_step());
    EXPECT_EQ(g.opening, 7.0f);
    EXPECT_FALSE(g.is_target_off);
}

// The two momentum rows of a family structure meet where they switch: the submerged row's
// stage is the curves' headwater for the flow and tailwater, which already holds the change
// of velocity head between the two sections, so it carries no momentum-flux change of its
// own. Truth: with curves hw = TW + a Q and the free flow Q = 30 (h - 100)^1.5, the stage of
// the section before the structure is max(free-flow headwater, TW + a Q) for any approach
// section; here the approach carries a fifth of the exit's area, about five times its velocity.
namespace {

void setup_fast_approach(float a) {
    test::reach_setup s;
    s.n = 2;
    s.s0 = 0.0;
    test::setup_reach(s);
    cvar_xs& t = mod_data::cvar_xs_a(1);
    for (int k = 1; k <= t.np; ++k) {
        t.area_ch(k) *= 0.2f;
        t.conv_ch(k) *= 0.2f;
    }
    mod_ibc::nibc = 1;
    varo_ibc::ibc_con.allocate(1);
    ibc_con_rec& c = varo_ibc::ibc_con(1);
    c.ibc_kind = 5;
    c.table_pt = 1;
    c.node_num = 1;
    mod_data::fam_rc_a.allocate(1);
    mod_data::fam_rc_a(1) = line_family({103.0f, 106.0f}, a);
    mod_qvx_best::ibc_qvx_a.allocate(1);
    mod_qvx_best::ibc_qvx_best_a.allocate(1);
}

// The stage of section 1 that zeroes the structure's momentum row, by Newton's method on that
// stage alone (flows q at both ends, tailwater zt).
float row_stage(float q, float zt) {
    mod_ccomp::z(1) = 104.0f;
    mod_ccomp::z(2) = zt;
    for (int i = 1; i <= 2; ++i) {
        mod_ccomp::q(i) = q;
        mod_ccomp::dz(i) = mod_ccomp::dq(i) = 0.0f;
    }
    const int r = mod_ccomp::irowz(1) + 1;
    for (int it = 0; it < 30; ++it) {
        mod_ccomp::sky_clear();
        rchy(rows_context_of(step_clock{}), 1, 1, 1, 1);
        const float d = mod_ccomp::b(r) / mod_ccomp::skyget(r, r - 1);
        mod_ccomp::z(1) += d;
        if (std::fabs(d) < 1e-5f) break;
    }
    return mod_ccomp::z(1);
}

}  // namespace

TEST(RatingFamilies, SubmergedAndFreeRowsMeetWhereTheySwitch) {
    const float a = 0.001f, q = 200.0f;
    setup_fast_approach(a);
    // The free-flow headwater on the table's straight piece between 103 and 104 ft: 103.52, the
    // switch at a tailwater of 103.32.
    const double q103 = 30.0 * std::pow(3.0, 1.5), zhf = 103.0 + (q - q103) / (240.0 - q103);
    double last = 0.0;
    for (int k = 0; k <= 40; ++k) {
        const float zt = 103.30f + 0.0025f * static_cast<float>(k);
        SCOPED_TRACE("tailwater " + std::to_string(zt));
        const float z1 = row_stage(q, zt);
        EXPECT_ABS(z1, std::max(zhf, static_cast<double>(zt) + a * q), 2e-3);
        if (k > 0) EXPECT_LT(std::fabs(z1 - last), 0.004);
        last = z1;
    }
}
