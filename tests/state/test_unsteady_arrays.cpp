// Per-section unsteady arrays, the progress pacer and the custom-flag values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/clock.h"
#include "services/host_protocol.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace wep;
namespace ud = wep::mod_un_data;

namespace {
// The pacer's reports as the host reads them: the values of the progress lines.
struct PacerFixture : ::testing::Test {
    FakeClock clock;
    std::vector<float> reports;
    test::CaptureOutput out;
    void SetUp() override {
        reset_host_protocol();
        set_wall_clock(&clock);
        clock.set_seconds(1000.0);
        ud::prog_un_reset();
        read_reports();
    }
    void TearDown() override { set_wall_clock(nullptr); }
    // Every line is a progress line " PROGRESS= v", v as the protocol writes it.
    void read_reports() {
        reports.clear();
        const std::string text = out.text();
        const std::string key = " PROGRESS= ";
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            EXPECT_EQ(line.rfind(key, 0), 0u) << line;
            const std::string value = line.substr(key.size());
            reports.push_back(std::stof(value));
            last_text = value;
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    std::string last_text;
};
}  // namespace

// The reset reports 0 and sets the rate; truth: the reset rule.
TEST_F(PacerFixture, ResetReportsZero) {
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], 0.0f);
    EXPECT_EQ(last_text, general_real_text(0.0f));
    EXPECT_EQ(ud::prog_un_rate, 10.0f);
}

// Updates within 0.1 s change nothing; small gains accumulate silently and are
// reported once above 0.01; truth: the pacer rules with rate 10 s per unit.
TEST_F(PacerFixture, QuietUpdatesAndAccumulation) {
    clock.advance(0.05);
    ud::prog_un_update();
    EXPECT_EQ(ud::prog_un, 0.0f);
    EXPECT_EQ(ud::prog_un_seconds_old, 0.0f);
    clock.advance(0.07);  // 0.12 s: gain 0.012 > 0.01 -> reported
    ud::prog_un_update();
    read_reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_ABS(reports[1], 0.012, 1e-5);
    EXPECT_EQ(last_text, general_real_text(ud::prog_un));
    clock.advance(0.06);  // not past 0.1 s since the last advance
    ud::prog_un_update();
    clock.advance(0.06);  // 0.12 s since the last advance: gain 0.012, reported
    ud::prog_un_update();
    read_reports();
    EXPECT_EQ(reports.size(), 3u);
    clock.advance(0.11);  // gain 0.011 over 0.024 -> 0.035 > 0.034 reported
    ud::prog_un_update();
    read_reports();
    EXPECT_EQ(reports.size(), 4u);
}

// Progress never passes 0.95: it wraps to 0.05 and the rate doubles.
TEST_F(PacerFixture, WrapsBelowTheEnd) {
    clock.advance(9.0);
    ud::prog_un_update();
    EXPECT_ABS(ud::prog_un, 0.9, 1e-5);
    clock.advance(1.0);
    ud::prog_un_update();
    EXPECT_EQ(ud::prog_un, 0.05f);
    EXPECT_EQ(ud::prog_un_rate, 20.0f);
    read_reports();
    EXPECT_EQ(last_text, general_real_text(0.05f));
}

// A small gain below 0.01 updates prog_un without a report.
TEST_F(PacerFixture, SmallGainSilent) {
    ud::prog_un_rate = 100.0f;
    clock.advance(0.5);  // gain 0.005
    ud::prog_un_update();
    EXPECT_ABS(ud::prog_un, 0.005, 1e-6);
    read_reports();
    EXPECT_EQ(reports.size(), 1u);
}

// Allocators replace their arrays; custom values start as stated.
TEST(UnsteadyArrays, AllocatorsAndCustomDefaults) {
    ud::mod_q_lat_ics_a_alloc(3);
    ud::q_lat_ics_best_a(3) = 1.0f;
    ud::mod_q_lat_ics_a_alloc(5);
    EXPECT_EQ(ud::q_lat_ics_prev_a.size(), 5);
    ud::mod_coef_un_a_alloc(-1);
    EXPECT_EQ(ud::coef_un_ics_a.extent(1), 0);
    EXPECT_EQ(ud::coef_un_ics_a.extent(2), 2);
    ud::num_gw_xs = 2;
    ud::num_gw_sa = 0;
    ud::mod_gw_pt_alloc();
    EXPECT_EQ(ud::gw_xs_pt_a.size(), 2);
    EXPECT_EQ(ud::gw_sa_pt_a.size(), 0);
    EXPECT_TRUE(ud::is_vol_act_first);
    EXPECT_EQ(mod_un_custom::dz_factor, 1.0f);
    EXPECT_EQ(mod_un_custom::dq_maximum, 3.4e38f);
    mod_un_custom::custom(66) = true;
    EXPECT_TRUE(mod_un_custom::is_custom_a[65]);
}
