// Routines of the ungaged-inflow estimation on hand-built records: the step recording, the
// flow-difference series from recorded volumes, the RMS check and the spreading over the
// laterals with offsets and limits. Truth: the values worked by hand from the rules of the
// estimation (windows, offsets in whole intervals, limits after each addition).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/ungaged.h"
#include "services/unit_table.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "state/network_unknowns.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ud = mod_un_data;

// One gage between sections 1 and 2 with one lateral (record 1 of hydro_lat_a); the
// estimated series hold n values at an interval of 1 h.
unga& one_gage(int n) {
    ud::ungaged_total = 1;
    ud::unga_a.allocate(1);
    ud::mod_unga_lat_alloc(1, 1);
    unga& g = ud::unga_a(1);
    g.num_lat = 1;
    g.lat_a(1) = 1;
    g.frac_a(1) = 1.0f;
    g.offset_a(1) = 0.0f;
    g.flow_min_a(1) = -3.4e38f;
    g.flow_max_a(1) = 3.4e38f;
    g.lat_name_a(1) = "Side";
    g.interval = 1.0f;
    g.smooth = 1.0f;
    g.num_interval = n;
    g.ics_up = 1;
    g.ics = 2;
    g.flow_corr_a.allocate_fill(1, n, 0.0f);
    ud::hydro_lat_a.allocate(1);
    hydro_lat& l = ud::hydro_lat_a(1);
    l.unga_time_a.allocate_fill(1, n, 0.0f);
    l.unga_q_a.allocate_fill(1, n, 0.0f);
    l.num_unga_t = 0;
    l.is_unga = false;
    ud::lat_user_total = 0;
    ud::lat_unga_total = 1;
    ud::lat_total = 0;
    ud::ungaged = ungaged_rec{};
    return g;
}

void set_series(unga& g, const std::vector<float>& q) {
    for (int k = 1; k <= static_cast<int>(q.size()); ++k) g.flow_corr_a(k) = q[static_cast<std::size_t>(k - 1)];
}

std::vector<float> estimate() {
    const hydro_lat& l = ud::hydro_lat_a(1);
    std::vector<float> v;
    for (int k = 1; k <= l.num_unga_t; ++k) v.push_back(l.unga_q_a(k));
    return v;
}

}  // namespace

// Recording: one time and one cumulative volume per step, (q downstream - q upstream) x step
// in seconds; the arrays grow by half when full and keep what they hold.
TEST(UngagedRecording, VolumesAccumulateAndArraysGrow) {
    unga& g = one_gage(4);
    ud::ungaged.time_a.allocate(2);
    g.volume_a.allocate(2);
    mod_ccomp::q.allocate(2);
    const std::vector<std::pair<float, float>> steps{{100.0f, 110.0f}, {100.0f, 130.0f}, {90.0f, 90.0f}, {50.0f, 40.0f}, {0.0f, 5.0f}};
    double v = 0.0;
    for (std::size_t m = 0; m < steps.size(); ++m) {
        mod_ccomp::q(1) = steps[m].first;
        mod_ccomp::q(2) = steps[m].second;
        ungaged_update(0.5f * static_cast<float>(m), 0.5);
        v += (steps[m].second - steps[m].first) * 1800.0;
    }
    EXPECT_EQ(ud::ungaged.num_time, 5);
    EXPECT_GE(ud::ungaged.time_a.size(), 5);
    const std::vector<double> expected{18000.0, 72000.0, 72000.0, 54000.0, 63000.0};
    for (int m = 1; m <= 5; ++m) {
        EXPECT_EQ(ud::ungaged.time_a(m), 0.5f * static_cast<float>(m - 1)) << m;
        EXPECT_EQ(g.volume_a(m), expected[static_cast<std::size_t>(m - 1)]) << m;
    }
    EXPECT_EQ(g.volume_a(5), v);
}

// Flow differences from volumes: half-hour steps over 4 h, no flow added up to 2 h and
// 20 cfs after; series interval 1 h, window 1 h. Worked by hand: windows [0,0.5], [0.5,1.5],
// [1.5,2.5], [2.5,3.5] give 0, 0, 0, 20; the series stops at the last recorded time and the
// remaining values repeat the last one. RMS = sqrt(4 x 400 / 7) = 15.119 cfs.
TEST(UngagedSeries, WindowedDifferencesAndTheirCheck) {
    unga& g = one_gage(7);
    ungaged_rec& c = ud::ungaged;
    c.time_a.allocate(9);
    g.volume_a.allocate(9);
    double v = 0.0;
    for (int m = 1; m <= 9; ++m) {
        c.time_a(m) = 0.5f * static_cast<float>(m - 1);
        v += (m >= 6 ? 20.0 : 0.0) * 1800.0;
        g.volume_a(m) = v;
    }
    c.num_time = 9;
    ungaged_q_pre_divy(g, c);
    const std::vector<float> expected{0, 0, 0, 20, 20, 20, 20};
    for (int k = 1; k <= 7; ++k) EXPECT_FLOAT_EQ(g.flow_corr_a(k), expected[static_cast<std::size_t>(k - 1)]) << k;

    struct Case {
        float tol;
        bool converged;
    };
    for (const Case& t : {Case{15.0f, false}, Case{15.2f, true}}) {
        c.flow_tol = t.tol;
        c.is_converged = true;
        EXPECT_NEAR(ungaged_q_check(g, c), 15.1186, 1e-4);
        EXPECT_EQ(g.is_converged, t.converged) << t.tol;
        EXPECT_EQ(c.is_converged, t.converged) << t.tol;
    }
}

// Spreading: the share of the difference found `offset` later (whole intervals, truncated);
// the last `offset` values take the share of the last difference; limits after the addition.
TEST(UngagedSpreading, OffsetsAndLimits) {
    struct Case {
        const char* what;
        float frac, offset, q_min, q_max;
        std::vector<float> q, expected;
    };
    const std::vector<float> rising{1, 2, 3, 4, 5, 6, 7};
    const std::vector<Case> cases{
        {"no offset", 0.5f, 0.0f, -3.4e38f, 3.4e38f, rising, {0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}},
        {"three intervals", 0.5f, 3.0f, -3.4e38f, 3.4e38f, rising, {2, 2.5f, 3, 3.5f, 3.5f, 3.5f, 3.5f}},
        {"2.9 h is two intervals", 0.5f, 2.9f, -3.4e38f, 3.4e38f, rising, {1.5f, 2, 2.5f, 3, 3.5f, 3.5f, 3.5f}},
        {"offset of the whole series", 0.5f, 7.0f, -3.4e38f, 3.4e38f, rising, {3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f}},
        {"offset beyond the series", 0.5f, 10.0f, -3.4e38f, 3.4e38f, rising, {3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f}},
        {"limits 0 and 5", 1.0f, 0.0f, 0.0f, 5.0f, {-4, -2, 0, 2, 4, 6, 8}, {0, 0, 0, 2, 4, 5, 5}},
    };
    for (const Case& t : cases) {
        unga& g = one_gage(7);
        g.frac_a(1) = t.frac;
        g.offset_a(1) = t.offset;
        g.flow_min_a(1) = t.q_min;
        g.flow_max_a(1) = t.q_max;
        set_series(g, t.q);
        ungaged_q_disrt(g, 0);
        EXPECT_EQ(estimate(), t.expected) << t.what;
        const hydro_lat& l = ud::hydro_lat_a(1);
        EXPECT_TRUE(l.is_unga) << t.what;
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(l.unga_time_a(k), static_cast<float>(k - 1)) << t.what;
        EXPECT_EQ(ud::lat_total, 1) << t.what;
    }
}

// The estimate accumulates the corrections of every pass, the limit applying to the sum.
TEST(UngagedSpreading, PassesAccumulate) {
    unga& g = one_gage(3);
    g.flow_max_a(1) = 2.5f;
    set_series(g, {1, 1, -1});
    ungaged_q_disrt(g, 0);
    EXPECT_EQ(estimate(), (std::vector<float>{1, 1, -1}));
    set_series(g, {1, 2, -0.5f});
    ungaged_q_disrt(g, 0);
    EXPECT_EQ(estimate(), (std::vector<float>{2, 2.5f, -1.5f}));
}

// Listing on the text output: with "WRITE_UNGA" the heading, each lateral's offset line, one
// line per spread value and the line of the first end value, then the table; with detailed
// print only the heading and the table (series time, difference, estimate per lateral).
TEST(UngagedSpreading, Listing) {
    struct Case {
        bool write_unga, detail;
        int lines;
    };
    test::TempDir dir;
    for (const Case& c : {Case{true, false, 3 + 1 + 2 + 1 + 1 + 3 + 3}, Case{false, true, 3 + 3 + 3}}) {
        unga& g = one_gage(3);
        g.offset_a(1) = 1.0f;
        set_series(g, {2, 4, 6});
        mod_un_custom::custom(16) = c.write_unga;
        mod_un_con::is_bco_print = c.detail;
        const std::string path = dir.file("listing.txt");
        units::open(77, path, UnitForm::text, OpenStatus::replace);
        ungaged_q_disrt(g, 77);
        units::close(77);
        mod_un_custom::custom(16) = false;
        mod_un_con::is_bco_print = false;
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << c.write_unga;
        EXPECT_EQ(lines[1], "UNGAGED INFLOW Side");
        // The table: time, difference, estimate (offset 1: 4, 6, 6).
        const std::vector<std::vector<double>> table{{0, 2, 4}, {1, 4, 6}, {2, 6, 6}};
        for (int k = 0; k < 3; ++k) {
            std::istringstream row(lines[lines.size() - 3 + static_cast<std::size_t>(k)]);
            std::vector<double> v;
            for (double x; row >> x;) v.push_back(x);
            EXPECT_EQ(v, table[static_cast<std::size_t>(k)]) << "row " << k;
        }
    }
}

}  // namespace wep
