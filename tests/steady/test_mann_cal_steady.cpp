// Manning's n calibration in steady profiles: the trial values of a region against a
// stand-in profile whose computed water surface is a known function of the value (truth:
// the next-value rules worked by hand), the gage interpolation between two sections, the
// per-profile reset and the hand-over from one region to the next.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "steady/mann_cal_steady.h"
#include "hydraulics/steady_records.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/xs_record.h"
#include "steady/profile_records.h"

using namespace wep;

namespace {

constexpr float undef = 3.4e38f;

// Two cross sections 400 ft apart (nodes 1 and 2 of reach 1), one profile, and regions
// that each have one observation at node 1 with the given observed water surface.
void model(int regions, float observed, float dist = undef) {
    mod_data::npr = 1;
    mod_data::node_a.allocate(2);
    for (int k = 1; k <= 2; ++k) {
        node& n = mod_data::node_a(k);
        n = node{};
        n.node_type = 1;
        n.nxs = k;
        n.reach_pt = 1;
        n.len_ch = k == 1 ? 400.0f : 0.0f;
    }
    mod_data::wsprof.allocate(2);
    mod_data::wsel_obs_a.allocate(1);
    wsel_obs& o = mod_data::wsel_obs_a(1);
    o.wsel_a.allocate(1);
    o.wsel_a(1) = observed;
    o.ns = 1;
    o.dist = dist;
    mod_steady::reach_a.allocate(1);
    mod_cal::is_mann_cal_un = false;
    mod_cal::is_mann_cal_finished = false;
    mod_cal::mann_cal_num = regions;
    mod_cal::mann_cal_a.allocate(regions);
    for (int k = 1; k <= regions; ++k) {
        mod_cal::mod_cal_alloc_mann_cal_prof(k, 1, 1, 1);
        mann_cal& m = mod_cal::mann_cal_a(k);
        m.is_prof_a(1) = true;
        m.val_max_prof_a(1) = 2.0f;
        m.val_min_prof_a(1) = 0.5f;
        m.val_start_prof_a(1) = 1.0f;
        m.wsel_obs_pt_a(1) = 1;
        m.weight_a(1) = 3.0f;  // normalised to 1 by the reset
        m.num_trial_max = 10;
        m.cal_tol = 0.001f;
    }
}

// Runs passes until the calibration of the profile has finished; before each pass the
// profile's water surface at node 1 is ws(value of the active region). Returns the values
// the passes were computed with.
std::vector<float> passes(const std::function<float(float)>& ws, int max_passes = 20) {
    job_c jc;
    std::vector<float> values;
    for (int i = 0; i < max_passes && !mod_cal::is_mann_cal_finished; ++i) {
        float v = 0.0f;
        for (int k = 1; k <= mod_cal::mann_cal_num; ++k)
            if (mod_cal::mann_cal_a(k).is_active) v = mod_cal::mann_cal_a(k).cal_factor;
        values.push_back(v);
        mod_data::wsprof(1).wsel = ws(v);
        mod_data::wsprof(2).wsel = ws(v) - 0.4f;
        mod_steady::reach_a(1).is_done_sub = true;
        bool finished = true;
        net_mann_cal(jc, finished);
        // While the calibration goes on, another pass is asked for and every reach is
        // computed again.
        if (!mod_cal::is_mann_cal_finished) {
            EXPECT_FALSE(finished) << "pass " << i;
            EXPECT_FALSE(mod_steady::reach_a(1).is_done_sub) << "pass " << i;
        }
    }
    return values;
}

}  // namespace

// A region whose computed water surface rises 5 ft per unit of its value and lies 1 ft
// below the observed one at the start value 1.0: the first trial moves 10 % of the way to
// the upper limit 2.0 (1.1), the second follows the line through the two errors to 1.2
// (at least 1.1 + 0.1 x 0.9), where the error is 0 and the region converges.
TEST(MannCalSteady, MovesTheValueTowardsTheObservedWaterSurface) {
    model(1, 106.0f);
    mann_cal_prof_reset(1);
    const mann_cal& m = mod_cal::mann_cal_a(1);
    EXPECT_TRUE(m.is_active);
    EXPECT_FLOAT_EQ(m.weight_work_a(1), 1.0f);
    const std::vector<float> v = passes([](float x) { return 100.0f + 5.0f * x; });
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_NEAR(v[1], 1.1f, 1e-6);
    EXPECT_NEAR(v[2], 1.2f, 1e-5);
    EXPECT_TRUE(m.is_converged);
    EXPECT_FALSE(m.is_active);
    EXPECT_TRUE(mod_cal::is_mann_cal_finished);
    EXPECT_EQ(m.num_trial, 3);
}

// The next-value rules by the signs of the errors (truth: the rules worked by hand).
TEST(MannCalSteady, NextValueRules) {
    struct Case {
        const char* what;
        float start;
        std::function<float(float)> ws;  // computed water surface of the value; observed 106
        std::vector<float> expect;        // values of the first passes
    };
    const std::vector<Case> cases = {
        // Always far too low: 10 % towards the upper limit (1.1); then the secant lies beyond
        // the limit, so the middle of the limit and the best value (1.55); then the limit.
        {"rising to the upper limit", 1.0f, [](float x) { return 100.0f + 0.1f * x; }, {1.0f, 1.1f, 1.55f, 2.0f, 2.0f}},
        // Too high at 1.5 and 1.4: 10 % towards the lower limit 0.5 (1.4), then the secant
        // zero 1.2, which is within the step of at least 0.09; the error there is 0.
        {"falling by secant", 1.5f, [](float x) { return 100.0f + 5.0f * x; }, {1.5f, 1.4f, 1.2f}},
        // Too high with a start outside the limits: the start is the middle (1.25), then 10 %
        // of the way to 0.5 (1.175).
        {"start outside the limits", 2.5f, [](float x) { return 110.0f + x; }, {1.25f, 1.175f}},
        // Bracketed: 1.0 too low (-1), 1.1 too high (+1.5 from a steep rise): false position
        // between the best values (1.04, still 0.2 too low); every third trial bisects the
        // best values of both sides (1.07).
        {"bracketed", 1.0f, [](float x) { return x < 1.05f ? 105.0f + 20.0f * (x - 1.0f) : 106.0f + 15.0f * (x - 1.0f); },
         {1.0f, 1.1f, 1.04f, 1.07f}},
    };
    for (const Case& c : cases) {
        model(1, 106.0f);
        mod_cal::mann_cal_a(1).val_start_prof_a(1) = c.start;
        mann_cal_prof_reset(1);
        const std::vector<float> v = passes(c.ws, static_cast<int>(c.expect.size()));
        ASSERT_GE(v.size(), c.expect.size()) << c.what;
        for (std::size_t i = 0; i < c.expect.size(); ++i) EXPECT_NEAR(v[i], c.expect[i], 2e-5) << c.what << ", pass " << i;
    }
}

// The computed water surface of a gage between two sections (water surfaces 105 and 104.6,
// 400 ft apart): at distance 0 the first section's, at 400 ft the second's, halfway the
// mean; without a distance the first section's (truth: linear interpolation by hand).
TEST(MannCalSteady, GageBetweenTwoSections) {
    struct Case {
        float dist, expect_error;
    };
    for (const Case c : {Case{0.0f, -1.0f}, Case{400.0f, -1.4f}, Case{200.0f, -1.2f}, Case{undef, -1.0f}}) {
        model(1, 106.0f, c.dist);
        mod_cal::mann_cal_a(1).cal_tol = 10.0f;  // converges at once; the error is kept
        mann_cal_prof_reset(1);
        passes([](float) { return 105.0f; }, 1);
        EXPECT_NEAR(mod_cal::mann_cal_a(1).err_total, c.expect_error, 1e-5) << "distance " << c.dist;
    }
}

// Two regions: the last one is calibrated first; when it has converged the region before it
// becomes active and is adjusted in the same call. A region without an observed value in
// the profile (weights summing to 0) is switched off for the profile and handed over.
TEST(MannCalSteady, RegionsHandOverFromTheLast) {
    model(2, 106.0f);
    mann_cal_prof_reset(1);
    EXPECT_FALSE(mod_cal::mann_cal_a(1).is_active);
    EXPECT_TRUE(mod_cal::mann_cal_a(2).is_active);
    mod_cal::mann_cal_a(2).cal_tol = 10.0f;
    job_c jc;
    mod_data::wsprof(1).wsel = 105.0f;
    bool finished = true;
    net_mann_cal(jc, finished);
    EXPECT_TRUE(mod_cal::mann_cal_a(2).is_converged);
    EXPECT_EQ(mod_cal::mann_cal_a(1).num_trial, 1);
    EXPECT_NEAR(mod_cal::mann_cal_a(1).cal_factor, 1.1f, 1e-6);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(mod_cal::is_mann_cal_finished);

    model(2, undef);
    mann_cal_prof_reset(1);
    EXPECT_FALSE(mod_cal::mann_cal_a(1).is_prof_a(1));
    EXPECT_FALSE(mod_cal::mann_cal_a(2).is_prof_a(1));
    finished = true;
    net_mann_cal(jc, finished);
    EXPECT_TRUE(mod_cal::is_mann_cal_finished);
    EXPECT_EQ(mod_cal::mann_cal_a(1).num_trial, 0);
    EXPECT_EQ(mod_cal::mann_cal_a(2).num_trial, 0);
}
