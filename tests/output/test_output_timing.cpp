// Output clocks and profile records: the time-series and detailed clocks on hand-worked
// step sequences (the third-of-a-step rule, the two monthly rules, the start of a run),
// the fmod tolerance of the detailed output, the drift-free hour of the day, and the
// profile records decoded byte by byte from their file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/text.h"
#include "input/read_un_values.h"
#include "output/output_timing.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

namespace mt = mod_time;

// One decoded profile record.
struct record {
    std::string name, label_x, label_y;
    int32_t n = 0;
    std::vector<double> stations;
    std::vector<float> values;
};

std::vector<record> decode(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<record> r;
    std::size_t p = 0;
    while (p + 532 <= b.size()) {
        record x;
        x.name.assign(&b[p], 512);
        x.label_x.assign(&b[p + 512], 8);
        x.label_y.assign(&b[p + 520], 8);
        std::memcpy(&x.n, &b[p + 528], 4);
        p += 532;
        for (int k = 0; k < x.n; ++k, p += 8) {
            double v;
            std::memcpy(&v, &b[p], 8);
            x.stations.push_back(v);
        }
        for (int k = 0; k < x.n; ++k, p += 4) {
            float v;
            std::memcpy(&v, &b[p], 4);
            x.values.push_back(v);
        }
        r.push_back(x);
    }
    EXPECT_EQ(p, b.size()) << "trailing bytes in the profile file";
    return r;
}

// Two reaches: "Reach One" with points 1-3, "Reach Two" with points 4-5; hourly
// time-series and detailed intervals; no output blocks.
class OutputTiming : public ::testing::Test {
protected:
    void SetUp() override {
        output_timing_reset();
        mod_data::is_skip_qvx_writer = false;
        mod_data::is_metric = false;
        mod_data::set_unit_factors(false);
        mod_data::job_c_sav = job_c{};
        mod_data::job_c_sav.is_unsteady = true;
        mod_hdf_output::hdf_c.num_ob = 0;
        mod_tss::num_tss = 0;
        mod_un_con::tabinc_db = 1.0;
        c_job_cont.dt_detail = 1.0;
        c_job_cont.dt_detail_r = 1.0f;
        cmain.is_detail_out = true;
        c_job_cont.year = 2001;
        c_job_cont.month = 3;
        c_job_cont.day = 5;
        c_job_cont.hour = 9.5;
        c_job_cont.hour_win_start = 0.0;
        mt::qvx_output_time = mt::qvx_output_time_old = 0.0;
        mt::profile_output_time = mt::profile_output_time_old = 0.0;
        mt::month_beg = mt::month_end = 3;
        mt::year_end = 2001;
        mt::day_of_month_end = 5;
        mt::day_of_year_end = 64;
        mt::d_hour_of_day_end = 9.5;
        cio.base_name = dir.file("plan");
        read_un_values::rtit[2] = "short";
        mod_cbnd::alloc_cbnd(2);
        mod_cbnd::nrch = 2;
        mod_cbnd::nodeu(1) = 1;
        mod_cbnd::noded(1) = 3;
        mod_cbnd::nodeu(2) = 4;
        mod_cbnd::noded(2) = 5;
        mod_cbnd::rname(1) = "Reach One";
        mod_cbnd::rname(2) = "Reach Two";
        mod_ccomp::md_ccomp_init_ncs(5, 5, 0);
        const char* rs[5] = {"300", "200", "100*", "50", "0"};
        for (int i = 1; i <= 5; ++i) {
            mod_ccomp::z(i) = 100.0f + i;
            mod_ccomp::q(i) = 1000.0f + i;
            mod_ccomp::ch_rmile(i) = fit(rs[i - 1], 8);
        }
    }
    // The clock as the run driver leaves it when it calls: the step about to be computed
    // begins at t and lasts dt.
    static void at(double t, double dt) {
        mod_ccomp::t = static_cast<float>(t);
        mt::d_time_step_beg = t;
        mt::d_time_delta = dt;
    }
    std::string file() const { return profile_file_name(); }
    test::TempDir dir;
};

TEST_F(OutputTiming, HourlyClocksWithAStepOfPointFourHours) {
    // t = 0 starts both clocks; 1.2 + 0.4/3 >= 1 reaches the next times, which then count
    // from 1.2 (2.2); 2.0 reaches neither (2.0 + 0.133 < 2.2)
    struct step {
        double t;
        bool due;
        double next;
    };
    for (const step& s : {step{0.0, true, 1.0}, step{0.4, false, 1.0}, step{0.8, false, 1.0}, step{1.2, true, 2.2},
                          step{1.6, false, 2.2}, step{2.0, false, 2.2}}) {
        at(s.t, 0.4);
        EXPECT_EQ(write_to_qvx(static_cast<float>(s.t)), s.due) << s.t;
        EXPECT_DOUBLE_EQ(mt::qvx_output_time, s.next) << s.t;
        EXPECT_DOUBLE_EQ(mt::profile_output_time, s.next) << s.t;
    }
    // a repeated call at a step already recorded answers true again
    at(1.2, 0.4);
    mt::qvx_output_time_old = 1.2;
    EXPECT_TRUE(write_to_qvx(1.2f));
    // warm-up and NaN times answer false and move nothing
    mt::qvx_output_time = 5.0;
    at(-0.5, 0.4);
    EXPECT_FALSE(write_to_qvx(-0.5f));
    EXPECT_FALSE(write_to_qvx(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(mt::qvx_output_time, 5.0);
}

TEST_F(OutputTiming, ProfilesAreWrittenWhenTheTimeFallsOnTheDetailedInterval) {
    // the same sequence through write_prof: only at 2.0 h, where fmod(2, 1) = 0 and the
    // clocks did not fire, are profile records written: two per reach
    c_job_cont.hour = 9.5 + 2e-9;  // drift that the whole-hour rounding removes
    for (int k = 0; k <= 4; ++k) {
        at(0.4 * k, 0.4);
        int32_t y = 2001, m = 3, d = 5;
        write_prof(y, m, d);
        EXPECT_FALSE(std::filesystem::exists(file())) << 0.4 * k;
    }
    at(0.4 * 5, 0.4);
    int32_t y = 2001, m = 3, d = 5;
    write_prof(y, m, d);
    EXPECT_EQ(c_job_cont.hour, 9.5);
    const std::vector<record> r = decode(file());
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].name, fit("/REACH ONE//LOCATION-ELEV//05MAR2001 0930/SHORT/", 512));
    EXPECT_EQ(r[1].name, fit("/REACH ONE//LOCATION-FLOW//05MAR2001 0930/SHORT/", 512));
    EXPECT_EQ(r[2].name, fit("/REACH TWO//LOCATION-ELEV//05MAR2001 0930/SHORT/", 512));
    EXPECT_EQ(r[0].label_x, "Riv Sta ");
    EXPECT_EQ(r[0].label_y, "FEET    ");
    EXPECT_EQ(r[1].label_y, "CFS     ");
    EXPECT_EQ(r[0].n, 3);
    EXPECT_EQ(r[0].stations, (std::vector<double>{300.0, 200.0, 100.0}));
    EXPECT_EQ(r[0].values, (std::vector<float>{101.0f, 102.0f, 103.0f}));
    EXPECT_EQ(r[3].values, (std::vector<float>{1004.0f, 1005.0f}));
    // the names stay upper case for the rest of the run
    EXPECT_EQ(mod_cbnd::rname(1), "REACH ONE");
    EXPECT_EQ(read_un_values::rtit[2], "SHORT");
}

TEST_F(OutputTiming, FmodToleranceOfTheDetailedInterval) {
    // a 0.5 h interval offered at times just off and well off its multiples
    c_job_cont.dt_detail_r = 0.5f;
    c_job_cont.dt_detail = 0.5;
    mt::qvx_output_time = mt::profile_output_time = 100.0;  // clocks far ahead
    struct tc {
        float t;
        bool written;
    };
    int records = 0;
    for (const tc& c : {tc{1.5f, true}, tc{1.500004f, true}, tc{1.49999f, false}, tc{1.4999995f, true},
                        tc{1.25f, false}}) {
        at(c.t, 0.1);
        int32_t y = 2001, m = 3, d = 5;
        write_prof(y, m, d);
        const std::size_t n = std::filesystem::exists(file()) ? decode(file()).size() : 0;
        EXPECT_EQ(n, static_cast<std::size_t>(records + (c.written ? 4 : 0))) << c.t;
        records = static_cast<int>(n);
    }
    // an undefined interval never writes
    c_job_cont.dt_detail_r = 3.4e38f;
    c_job_cont.dt_detail = 3.4e38;
    at(3.0, 0.1);
    int32_t y = 2001, m = 3, d = 5;
    write_prof(y, m, d);
    EXPECT_EQ(decode(file()).size(), static_cast<std::size_t>(records));
}

TEST_F(OutputTiming, SkippedStoreWriterMovesNothing) {
    mod_data::is_skip_qvx_writer = true;
    c_job_cont.hour = 9.50001;
    at(0.0, 0.4);
    int32_t y = 2001, m = 3, d = 5;
    write_prof(y, m, d);
    EXPECT_EQ(c_job_cont.hour, 9.50001);
    EXPECT_EQ(mt::qvx_output_time, 0.0);
    EXPECT_EQ(mt::profile_output_time, 0.0);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(OutputTiming, WarmUpRoundsTheHourAtEveryCall) {
    // fmod of a negative time is negative, so below the tolerance
    c_job_cont.hour = 9.50001;
    at(-0.3, 0.1);
    int32_t y = 2001, m = 3, d = 5;
    write_prof(y, m, d);
    EXPECT_EQ(c_job_cont.hour, 9.5);
    EXPECT_EQ(mt::qvx_output_time, 0.0);
}

TEST_F(OutputTiming, MonthlyDetailedIntervalOf744HoursMovesTheCallersDate) {
    c_job_cont.dt_detail_r = 744.0f;
    c_job_cont.dt_detail = 744.0;
    mt::qvx_output_time = mt::profile_output_time = 1.0e6;
    c_job_cont.hour_win_start = 9.5;
    at(5.0, 1.0);  // the end of the step stays within March
    int32_t y = 2001, m = 3, d = 5;
    write_prof(y, m, d);
    EXPECT_EQ(y, 2001);
    EXPECT_EQ(m, 4);
    EXPECT_EQ(d, 5);
    write_prof(y, m, d);  // the caller's date no longer matches the current date
    EXPECT_EQ(m, 4);
    c_job_cont.month = 4;
    c_job_cont.hour = 10.0;  // not the start hour
    write_prof(y, m, d);
    EXPECT_EQ(m, 4);
    EXPECT_FALSE(std::filesystem::exists(file()));  // a monthly interval writes no profiles
}

TEST_F(OutputTiming, MonthlyClocksFollowTheCalendar) {
    mod_un_con::tabinc_db = 720.0;
    c_job_cont.dt_detail = 720.0;
    // at the start of a run without warm-up: true (clocks recorded at beginning 0)
    at(0.0, 1.0);
    EXPECT_TRUE(write_to_qvx(0.0f));
    // the detailed clock fires one step early: a step ending 31 Jan 23:30 whose next step
    // would end in February; the time-series clock waits for the step that crosses
    mt::month_beg = mt::month_end = 1;
    mt::day_of_month_end = 31;
    mt::day_of_year_end = 31;
    mt::d_hour_of_day_end = 23.5;
    at(100.0, 1.0);
    EXPECT_TRUE(write_to_qvx(100.0f));
    EXPECT_EQ(mt::profile_output_time_old, 100.0);
    EXPECT_EQ(mt::profile_output_time, 820.0);
    EXPECT_EQ(mt::qvx_output_time_old, 0.0);
    mt::month_end = 2;
    mt::day_of_month_end = 1;
    mt::d_hour_of_day_end = 0.5;
    at(101.0, 1.0);
    EXPECT_TRUE(write_to_qvx(101.0f));
    EXPECT_EQ(mt::qvx_output_time_old, 101.0);
    EXPECT_EQ(mt::qvx_output_time, 821.0);
    EXPECT_EQ(mt::profile_output_time_old, 100.0);
    // a step within February: neither
    mt::month_beg = 2;
    mt::d_hour_of_day_end = 1.5;
    at(102.0, 1.0);
    EXPECT_FALSE(write_to_qvx(102.0f));
}

TEST_F(OutputTiming, UnstorableValuesAreWrittenAsMinus901AndLeftUndefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<double> sta{3.0, 2.0, 1.0, 0.0};
    std::vector<float> val{1.0f, nan, 2.0e15f, -3.0f};
    wprofile("a", "", "c", "", "t", "f", "Riv Sta", "FEET", 4, sta.data(), val.data());
    // a reach whose last point precedes its first: name, labels and count only
    wprofile("b", "", "c", "", "t", "f", "Riv Sta", "FEET", -1, nullptr, nullptr);
    const std::vector<record> r = decode(file());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].values, (std::vector<float>{1.0f, -901.0f, -901.0f, -3.0f}));
    EXPECT_EQ(r[1].n, -1);
    EXPECT_EQ(r[1].name, fit("/B//C//T/F/", 512));
    uint32_t bits;
    std::memcpy(&bits, &val[1], 4);
    EXPECT_EQ(bits, 0x7F7FC99Eu);
    EXPECT_EQ(val[2], 3.4e38f);
    EXPECT_EQ(val[0], 1.0f);
    EXPECT_EQ(val[3], -3.0f);
}

}  // namespace
}  // namespace wep
