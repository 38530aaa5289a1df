// The clock and the output decisions of the quasi-unsteady sediment run, observed through
// the run's table of phases: the increments of a profile with the 1.2-increment rule, the
// hydraulics refresh, and the result output by count of increments, by profile ends and by
// time. Truth: the schedules worked out by hand from the durations and increments.
#include <gtest/gtest.h>

#include <vector>

#include <fstream>
#include <iterator>

#include "core/state_reset.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "sediment/sed_run.h"
#include "state/node.h"
#include "test_util.h"

namespace wep {
namespace {

struct increment_seen {
    float time_beg, dt, time_end;
    bool is_prof_end;
    bool is_hyd_new;
    int32_t profile;
};

struct run_record {
    std::vector<increment_seen> inc;
    std::vector<bool> sed_forced;  // per increment: the result block forced
    int num_profile_calls = 0;
    int num_xsec = 0;
};

// Runs the clock over the profiles (duration, increment) with every phase recorded; the
// step sets the bed change of each increment from bed_change (0 when the list is short).
run_record run_clock(const std::vector<std::pair<float, float>>& profiles, const std::vector<float>& bed_change = {}) {
    using namespace mod_sed;
    sed_con_rec& c = sed_con;
    c.prof_dur_a.allocate(static_cast<long>(profiles.size()));
    c.prof_inc_a.allocate(static_cast<long>(profiles.size()));
    for (std::size_t p = 0; p < profiles.size(); ++p) {
        c.prof_dur_a(static_cast<long>(p + 1)) = profiles[p].first;
        c.prof_inc_a(static_cast<long>(p + 1)) = profiles[p].second;
    }
    c.year_end = 2001;
    c.month_end = 3;
    c.day_end = 1;
    c.hour_end = 0.0f;
    c.dz_hyd_update = 0.1f;
    job_c job;
    job.num_prof = static_cast<int32_t>(profiles.size());
    run_record r;
    sed_run_ops ops = sed_run_ops_default();
    ops.profile = [&](job_c&) { ++r.num_profile_calls; };
    ops.step_init = [](job_c&) {};
    ops.step = [&](job_c& j) {
        r.inc.push_back({c.time_beg, c.dt, c.time_end, c.is_prof_end, c.is_hyd_new, j.npr});
        const std::size_t n = r.inc.size() - 1;
        c.dz_bed_max = n < bed_change.size() ? bed_change[n] : 0.0f;
    };
    ops.write_xsec = [&] { ++r.num_xsec; };
    ops.hdf_output = [&](bool s, bool) { r.sed_forced.push_back(s); };
    sed_transport(job, ops);
    return r;
}

std::vector<float> lengths(const run_record& r) {
    std::vector<float> v;
    for (const auto& i : r.inc) v.push_back(i.dt);
    return v;
}

TEST(SedRunClock, TheLastIncrementOfAProfileTakesWhatIsLeftWithinOnePointTwoIncrements) {
    struct c_t {
        float duration, increment;
        std::vector<float> dts;  // by hand
    };
    const std::vector<c_t> cases = {
        {10.1f, 1.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f}},     // nine of 1 h, the last 1.1 h
        {10.3f, 1.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.3f}},  // ten of 1 h, the last 0.3 h
        {1.2f, 1.0f, {1.2f}},                                 // at most 1.2 increments: one
        {24.0f, 6.0f, {6, 6, 6, 6}},
        {5.0f, 5.0f, {5.0f}},
    };
    for (const c_t& k : cases) {
        SCOPED_TRACE(k.duration);
        reset_run_state();
        const run_record r = run_clock({{k.duration, k.increment}});
        const std::vector<float> got = lengths(r);
        ASSERT_EQ(got.size(), k.dts.size());
        float t = 0.0f;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_ABS(got[i], k.dts[i], 1e-5);
            EXPECT_ABS(r.inc[i].time_beg, t, 1e-5);
            t += k.dts[i];
            EXPECT_EQ(r.inc[i].is_prof_end, i + 1 == got.size());
        }
        EXPECT_ABS(r.inc.back().time_end, k.duration, 1e-5);
        EXPECT_EQ(r.num_profile_calls, 1);  // no bed change: the hydraulics once per profile
        EXPECT_EQ(r.num_xsec, 2);           // at the start and after the last increment
    }
}

TEST(SedRunClock, ProfilesFollowEachOtherAndTheHydraulicsRefreshAfterALargeBedChange) {
    reset_run_state();
    // Profile 1: 3 increments of 2 h, the second with a bed change at the threshold; profile
    // 2: 2 increments of 1 h.
    const run_record r = run_clock({{6.0f, 2.0f}, {2.0f, 1.0f}}, {0.05f, 0.1f, 0.0f, 0.0f, 0.0f});
    ASSERT_EQ(r.inc.size(), 5u);
    const float beg[5] = {0, 2, 4, 6, 7};
    const int prof[5] = {1, 1, 1, 2, 2};
    const bool fresh[5] = {true, false, true, true, false};  // profile starts and after the 0.1 ft change
    for (int i = 0; i < 5; ++i) {
        EXPECT_ABS(r.inc[i].time_beg, beg[i], 1e-6);
        EXPECT_EQ(r.inc[i].profile, prof[i]);
        EXPECT_EQ(r.inc[i].is_hyd_new, fresh[i]) << i;
    }
    EXPECT_EQ(r.num_profile_calls, 3);
    EXPECT_ABS(mod_sed::sed_con.time_beg, 8.0f, 1e-6);
}

TEST(SedRunClock, ResultOutputByCountByProfileEndsAndByTime) {
    using namespace mod_sed;
    {
        SCOPED_TRACE("every 3 increments");
        reset_run_state();
        sed_con.is_qw_step = true;
        sed_con.qw_step_interval = 3;
        const run_record r = run_clock({{7.0f, 1.0f}});
        const std::vector<bool> want = {false, false, true, false, false, true, false};
        EXPECT_EQ(r.sed_forced, want);
    }
    {
        SCOPED_TRACE("every 2 profiles");
        reset_run_state();
        sed_con.is_qw_prof = true;
        sed_con.qw_step_interval = 2;
        const run_record r = run_clock({{2, 1}, {2, 1}, {2, 1}, {2, 1}});
        // The count grows only at profile ends: forced after the second and fourth.
        const std::vector<bool> want = {false, false, false, true, false, false, false, true};
        EXPECT_EQ(r.sed_forced, want);
    }
    {
        SCOPED_TRACE("every 5 hours from hour 5");
        reset_run_state();
        sed_con.is_qw_time = true;
        sed_con.time_qw = 5.0f;
        sed_con.time_qw_delta = 5.0f;
        const run_record r = run_clock({{12.0f, 2.0f}});
        // Ends 2, 4, 6, 8, 10, 12: due at 6 (>= 5), then 10 (>= 10); the next is 15.
        const std::vector<bool> want = {false, false, true, false, true, false};
        EXPECT_EQ(r.sed_forced, want);
        EXPECT_ABS(sed_con.time_qw, 15.0f, 1e-6);
    }
}

// Echo at log level 3: per increment the window line before the step, then the window
// again and the bottom elevation of every cross-section node, an empty line after each
// node number that is a multiple of 3. Truth: the lines written out by hand.
TEST(SedRunClock, EchoLinesOfEachIncrement) {
    using namespace mod_sed;
    reset_run_state();
    test::TempDir dir;
    const std::string path = (dir.path() / "echo.txt").string();
    units::open(97, path, UnitForm::text, OpenStatus::replace);
    sed_con.log_level = 3;
    sed_con.log_unit = 97;
    mod_data::node_a.allocate(4);
    const int types[4] = {1, 1, 1, 6};
    const char* rs[4] = {"300", "200", "150", "100"};
    for (int k = 1; k <= 4; ++k) {
        mod_data::node_a(k) = node{};
        mod_data::node_a(k).node_type = types[k - 1];
        mod_data::node_a(k).nxs = types[k - 1] == 1 ? k : 0;
        mod_data::node_a(k).rs_text = rs[k - 1];
    }
    sed_xs_a.allocate(4);
    for (int k = 1; k <= 4; ++k) sed_xs_a(k).bottom = 100.0f - k;
    run_clock({{36.0f, 36.0f}});
    units::close(97);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string window = "Simulation Window (Days)   0.0000 TO   1.5000";
    const std::string want = "\n" + window + "\n\n" + "\n" + window + "\n\n" + " BOTTOM\n\n" +
                             "300           99.000\n" + "200           98.000\n" + "150           97.000\n\n";
    EXPECT_EQ(text, want);
}

TEST(SedRunClock, EchoLineShowsDaysWithFourDecimals) {
    EXPECT_EQ(sed_echo_window(36.0f, 48.0f), "Simulation Window (Days)   1.5000 TO   2.0000");
    const sed_increment a = sed_increment_end(9.0f, 1.0f, 10.1f);
    EXPECT_ABS(a.dt, 1.1f, 1e-6);
    EXPECT_TRUE(sed_is_profile_done(10.1f, 1.1f, 10.1f));
    EXPECT_FALSE(sed_is_profile_done(8.0f, 1.0f, 10.1f));
}

}  // namespace
}  // namespace wep
