// Look-ups in families of rating curves, the rows of two family structures evaluated in
// turn, the weir submergence ratio and the gate helpers. Truth: families built from straight lines hw = TW + a Q (so the submerged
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

// Two structures given by families of rating curves: the conveyance share and momentum
// coefficient an end keeps when its section has no conveyance belong to that structure, so
// two structures evaluated in turn each get the rows they get alone. Truth: each
// structure's own first evaluation (a structure whose sections convey nothing keeps the
// starting coefficient 1, whatever the other one computed).
namespace {

// Four sections: structure 1 spans segment 1-2, whose sections carry overbank flow (a
// momentum coefficient above 1); structure 2 spans segment 3-4, whose sections convey
// nothing (their coefficients keep their previous values).
void setup_two_structures() {
    test::reach_setup s;
    s.n = 4;
    s.s0 = 0.0;
    test::setup_reach(s);
    for (int i = 1; i <= 2; ++i) {
        cvar_xs& t = mod_data::cvar_xs_a(i);
        t.elv = t.z_min;
        for (int k = 1; k <= t.np; ++k) {
            t.area_ob(k) = 2.0f * t.area_ch(k);
            t.conv_ob(k) = 0.3f * t.conv_ch(k);
        }
    }
    for (int i = 3; i <= 4; ++i) {
        cvar_xs& t = mod_data::cvar_xs_a(i);
        for (int k = 1; k <= t.np; ++k) t.conv_ch(k) = 0.0f;
    }

    mod_ibc::nibc = 2;
    varo_ibc::ibc_con.allocate(2);
    for (int k = 1; k <= 2; ++k) {
        ibc_con_rec& c = varo_ibc::ibc_con(k);
        c.ibc_kind = 5;
        c.table_pt = 1;
        c.node_num = 2 * k - 1;
    }
    mod_data::fam_rc_a.allocate(1);
    mod_data::fam_rc_a(1) = line_family({103.0f, 106.0f}, 0.01f);
    mod_qvx_best::ibc_qvx_a.allocate(2);
    mod_qvx_best::ibc_qvx_best_a.allocate(2);
    // Submerged: headwater 105 and tailwater 104 at 100 cfs (submerged headwater 105 above
    // the free-flow headwater 102.23).
    for (int i = 1; i <= 4; ++i) {
        mod_ccomp::z(i) = i % 2 == 1 ? 105.0f : 104.0f;
        mod_ccomp::q(i) = 100.0f;
        mod_ccomp::dz(i) = 0.0f;
        mod_ccomp::dq(i) = 0.0f;
    }
}

// The momentum row of structure k (its four coefficients and right-hand side).
std::array<float, 5> momentum_row(int k) {
    const int i = 2 * k - 1;
    const int r = mod_ccomp::irowz(i) + 1;
    mod_ccomp::sky_clear();
    rchy(rows_context_of(step_clock{}), k, 1, i, i);
    using mod_ccomp::skyget;
    return {skyget(r, r - 2), skyget(r, r - 1), skyget(r, r), skyget(r, r + 1), mod_ccomp::b(r)};
}

}  // namespace

TEST(RatingFamilies, EachStructureKeepsItsOwnEndCoefficients) {
    setup_two_structures();
    const std::array<float, 5> alone2 = momentum_row(2);
    varo_ibc::family_ends_a.allocate(2);  // fresh coefficients
    const std::array<float, 5> alone1 = momentum_row(1);
    ASSERT_NE(alone1[0], 0.0f);  // a submerged momentum row was written
    ASSERT_NE(alone2[0], 0.0f);

    varo_ibc::family_ends_a.allocate(2);
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::array<float, 5> now1 = momentum_row(1);
        const std::array<float, 5> now2 = momentum_row(2);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(now1[c], alone1[c]) << "entry " << c;
            EXPECT_EQ(now2[c], alone2[c]) << "entry " << c;
        }
    }
}
