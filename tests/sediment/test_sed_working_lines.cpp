// Station-elevation working copies: wall flags at the movable limits, extra points beside
// ineffective-area ends and movable-range gaps, the copy without inner wall points, the
// line lengths, the trimming of vertical walls on the second line, and the 750-point
// capacity (an addition that finds no room is skipped with one warning naming the section).
// Truth: stations and elevations interpolated by hand on the lines below.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host_lines.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "sediment/sed_working_lines.h"
#include "state/xs_clip.h"
#include "state/xs_record.h"
#include "test_util.h"

namespace wep {
namespace {

using Pts = std::vector<std::pair<float, float>>;

void put(se_line& l, const Pts& p) {
    l.num = static_cast<int32_t>(p.size());
    for (int k = 1; k <= l.num; ++k) {
        l.sta(k) = p[k - 1].first;
        l.el(k) = p[k - 1].second;
    }
}
Pts points(const se_data_line& l) {
    Pts p;
    for (int k = 1; k <= l.num; ++k) p.emplace_back(l.sta_a(k), l.el_a(k));
    return p;
}
void expect_points(const Pts& got, const Pts& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_ABS(got[k].first, want[k].first, 1e-4);
        EXPECT_ABS(got[k].second, want[k].second, 1e-4);
    }
}

class SedWorkingLines : public ::testing::Test {
protected:
    job_c job;
    std::unique_ptr<xs_i> owner = std::make_unique<xs_i>();
    xs_i& xs = *owner;
    sed_sta sta;
    void SetUp() override {
        test::sed_two_reach_model(job);
        mod_data::md_init_se_data(8);
        xs.ns = 2;
        xs.nxs = 2;
    }
    // One line (also the hydraulic line 0) and the movable limits.
    void one_line(const Pts& p, float left, float right) {
        put(xs.se_set(1), p);
        xs.se = xs.se_set(1);
        xs.num_se = 1;
        sta.ls_sed = left;
        sta.rs_sed = right;
    }
    const se_data_line& build(int lines = 1) {
        mod_data::md_init_se_data_line(2, lines);
        sed_data_se_init2(2, 0, xs, sta, mod_data::se_data_a(2));
        return mod_data::se_data_a(2).line_a(1);
    }
};

const Pts v_line = {{0.0f, 10.0f}, {50.0f, 0.0f}, {100.0f, 10.0f}};

// Ineffective areas: points 0.1 ft either side of each end inside the section, none at an
// end within 0.15 ft of the section's first or last station.
TEST_F(SedWorkingLines, PointsBesideIneffectiveAreas) {
    one_line(v_line, 40.0f, 60.0f);
    xs.ineff.is_on = true;
    xs.ineff.num = 2;
    xs.ineff.sta_beg(1) = 10.0f;
    xs.ineff.sta_end(1) = 30.0f;
    xs.ineff.sta_beg(2) = 99.9f;  // begins 0.1 ft inside the last station, ends beyond it
    xs.ineff.sta_end(2) = 120.0f;
    const se_data_line& l = build();
    // 0.2 ft per ft on the left slope: 10 - 0.2 s.
    expect_points(points(l), {{0.0f, 10.0f},
                              {9.9f, 8.02f},
                              {10.1f, 7.98f},
                              {29.9f, 4.02f},
                              {30.1f, 3.98f},
                              {50.0f, 0.0f},
                              {99.8f, 9.96f},
                              {100.0f, 10.0f}});
    EXPECT_EQ(l.num_max, 8 + 100 + 10);
    EXPECT_EQ(l.sta_a.ubound(), 8 + 100 + 10);
}

// Gaps between movable ranges: the gap ends and 0.1 ft either side of them.
TEST_F(SedWorkingLines, PointsAtMovableRangeGaps) {
    one_line(v_line, 20.0f, 80.0f);
    sta.is_multi_range = true;
    sta.num_mov_range = 2;
    sta.mov_range_a(1, 1) = 20.0f;
    sta.mov_range_a(2, 1) = 40.0f;
    sta.mov_range_a(1, 2) = 60.0f;
    sta.mov_range_a(2, 2) = 80.0f;
    const se_data_line& l = build();
    expect_points(points(l), {{0.0f, 10.0f},
                              {39.9f, 2.02f},
                              {40.0f, 2.0f},
                              {40.1f, 1.98f},
                              {50.0f, 0.0f},
                              {59.9f, 1.98f},
                              {60.0f, 2.0f},
                              {60.1f, 2.02f},
                              {100.0f, 10.0f}});
}

// Walls at the movable limits: one falling toward the channel sets the flag with its top
// elevation, one rising toward it does not; the middle of three points at one station is
// not copied.
TEST_F(SedWorkingLines, WallFlagsAndInnerWallPoints) {
    one_line({{0.0f, 12.0f}, {20.0f, 10.0f}, {20.0f, 2.0f}, {50.0f, 0.0f}, {80.0f, 2.0f}, {80.0f, 10.0f},
              {90.0f, 5.0f}, {90.0f, 6.0f}, {90.0f, 9.0f}, {100.0f, 12.0f}},
             20.0f, 80.0f);
    const se_data_line& l = build();
    EXPECT_TRUE(sta.is_wall_left);
    EXPECT_EQ(sta.el_wall_left, 10.0f);
    EXPECT_TRUE(sta.is_wall_right);
    EXPECT_EQ(sta.el_wall_right, 10.0f);
    expect_points(points(l), {{0.0f, 12.0f}, {20.0f, 10.0f}, {20.0f, 2.0f}, {50.0f, 0.0f}, {80.0f, 2.0f},
                              {80.0f, 10.0f}, {90.0f, 5.0f}, {90.0f, 9.0f}, {100.0f, 12.0f}});
    // The same walls the other way round: rising toward the channel on the left, falling
    // on the right.
    one_line({{0.0f, 12.0f}, {20.0f, 2.0f}, {20.0f, 10.0f}, {50.0f, 0.0f}, {80.0f, 10.0f}, {80.0f, 2.0f},
              {100.0f, 12.0f}},
             20.0f, 80.0f);
    build();
    EXPECT_FALSE(sta.is_wall_left);
    EXPECT_FALSE(sta.is_wall_right);
    // A limit off every point is no wall.
    one_line(v_line, 25.0f, 75.0f);
    build();
    EXPECT_FALSE(sta.is_wall_left || sta.is_wall_right);
}

// The second line's walls at the movable limits are trimmed: the left wall keeps its last
// point and raises line 1's first point, the right wall ends at its first point and extends
// line 1 at its last station.
TEST_F(SedWorkingLines, WallTrimmingOfTheSecondLine) {
    put(xs.se_set(1), {{0.0f, 3.0f}, {50.0f, 0.0f}, {100.0f, 3.0f}});
    put(xs.se_set(2), {{20.0f, 15.0f}, {20.0f, 12.0f}, {20.0f, 5.0f}, {50.0f, 1.0f}, {80.0f, 6.0f}, {80.0f, 14.0f}});
    xs.se = xs.se_set(1);
    xs.num_se = 2;
    sta.ls_sed = 20.0f;
    sta.rs_sed = 80.0f;
    build(2);
    expect_points(points(mod_data::se_data_a(2).line_a(1)),
                  {{0.0f, 5.0f}, {0.0f, 3.0f}, {50.0f, 0.0f}, {100.0f, 3.0f}, {100.0f, 6.0f}});
    expect_points(points(mod_data::se_data_a(2).line_a(2)), {{20.0f, 5.0f}, {50.0f, 1.0f}, {80.0f, 6.0f}});
    // A second line whose walls are not at the limits is left as it is.
    put(xs.se_set(1), {{0.0f, 3.0f}, {50.0f, 0.0f}, {100.0f, 3.0f}});
    put(xs.se_set(2), {{20.0f, 15.0f}, {20.0f, 5.0f}, {50.0f, 1.0f}, {80.0f, 6.0f}, {80.0f, 14.0f}});
    sta.ls_sed = 10.0f;
    sta.rs_sed = 90.0f;
    build(2);
    EXPECT_EQ(mod_data::se_data_a(2).line_a(1).num, 3);
    EXPECT_EQ(mod_data::se_data_a(2).line_a(2).num, 5);
}

// Line lengths: p + 100 + min(max(p, 10), 50), at most 750.
TEST_F(SedWorkingLines, LineLengths) {
    for (auto [p, n] : std::vector<std::pair<int, int>>{{2, 112}, {30, 160}, {200, 350}, {600, 750}, {700, 750}}) {
        SCOPED_TRACE(p);
        Pts line;
        for (int k = 0; k < p; ++k) line.emplace_back(static_cast<float>(k), static_cast<float>(k % 3));
        one_line(line, 0.0f, static_cast<float>(p - 1));
        const se_data_line& l = build();
        EXPECT_EQ(l.num, p);
        EXPECT_EQ(l.num_max, n);
    }
}

// A full line: the points that find no room are skipped, the line keeps 750 points, one
// warning line names the section, and the run goes on; the same for the wall insertion.
TEST_F(SedWorkingLines, FullLineSkipsPointsWithOneWarning) {
    Pts line;
    for (int k = 0; k < se_line_max; ++k) line.emplace_back(static_cast<float>(k), 1.0f);
    one_line(line, 0.0f, 749.0f);
    xs.ineff.is_on = true;
    xs.ineff.num = 1;
    xs.ineff.sta_beg(1) = 100.5f;  // four new stations, none within 0.01 ft of a point
    xs.ineff.sta_end(1) = 200.5f;
    test::CaptureOutput out;
    const se_data_line& l = build();
    EXPECT_EQ(l.num, se_line_max);
    EXPECT_EQ(l.num_max, se_line_max);
    EXPECT_EQ(l.sta_a(101), 100.0f);
    EXPECT_EQ(l.sta_a(102), 101.0f);
    const std::string t = test::host(out.text());
    EXPECT_EQ(t,
              "WARNING: sediment working line of the cross section at river station 400 in reach Upper in river "
              "Creek is full (750 points); further points are not added\n");

    // On a full line of points 0.1 ft apart the extra stations are already there: no room
    // is needed and no warning is sent.
    Pts dense;
    for (int k = 0; k < se_line_max; ++k) dense.emplace_back(0.1f * static_cast<float>(k), 1.0f);
    one_line(dense, 0.0f, dense.back().first);
    xs.ineff.sta_beg(1) = 10.0f;
    xs.ineff.sta_end(1) = 30.0f;
    {
        test::CaptureOutput quiet;
        EXPECT_EQ(build().num, se_line_max);
        EXPECT_EQ(quiet.text().find("WARNING"), std::string::npos) << quiet.text();
    }

    // The wall insertion into a full line 1: skipped with the warning, the trim still done.
    put(xs.se_set(2), {{0.0f, 5.0f}, {0.0f, 4.0f}, {10.0f, 0.0f}});
    xs.num_se = 2;
    xs.ineff.is_on = false;
    test::CaptureOutput wall;
    build(2);
    EXPECT_EQ(mod_data::se_data_a(2).line_a(1).num, se_line_max);
    EXPECT_EQ(mod_data::se_data_a(2).line_a(1).el_a(1), 1.0f);
    expect_points(points(mod_data::se_data_a(2).line_a(2)), {{0.0f, 4.0f}, {10.0f, 0.0f}});
    EXPECT_EQ(test::host(wall.text()),
              "WARNING: sediment working line of the cross section at river station 400 in reach Upper in river "
              "Creek is full (750 points); further points are not added\n");
}

}  // namespace
}  // namespace wep
