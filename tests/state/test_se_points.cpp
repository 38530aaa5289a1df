// Station-elevation point operations: look-ups, insertion, bank-face simplification
// and band extraction on small hand-drawn profiles whose answers are computed by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "state/se_points.h"
#include "services/mod_writ.h"
#include "model_services/se_line_fixture.h"
#include "test_util.h"

using namespace wep;

namespace {
se_record make(std::initializer_list<std::pair<float, float>> pts) { return test::se_line_of(pts); }
std::vector<std::pair<float, float>> points(const se_record& se) {
    std::vector<std::pair<float, float>> v;
    for (int k = 1; k <= se.num; ++k) v.push_back({se.sta(k), se.el(k)});
    return v;
}
}  // namespace

// At a vertical wall seintr gives the wall's first point and seintr_r its last; outside
// the profile each extrapolates on its own side and is undefined on the other (truth: hand values).
TEST(SePoints, GroundFromLeftAndRight) {
    const se_record se = make({{0, 10}, {10, 8}, {10, 2}, {20, 2}, {30, 12}});
    se_at l = seintr(se, 10.0f);
    EXPECT_EQ(l.y, 8.0f);
    EXPECT_TRUE(l.on_point);
    EXPECT_EQ(l.next, 3);
    se_at r = seintr_r(se, 10.0f);
    EXPECT_EQ(r.y, 2.0f);
    EXPECT_EQ(r.next, 4);
    EXPECT_EQ(seintr(se, 25.0f).y, 7.0f);
    EXPECT_EQ(seintr_r(se, 25.0f).y, 7.0f);
    EXPECT_EQ(seintr(se, 5.0f).next, 2);
    EXPECT_EQ(seintr_r(se, 5.0f).next, 1);

    EXPECT_EQ(seintr(se, -5.0f).y, 11.0f);  // first segment extrapolated
    se_at lb = seintr(se, 35.0f);
    EXPECT_EQ(lb.y, undefined);
    EXPECT_EQ(lb.sta_next, undefined);
    EXPECT_EQ(seintr_r(se, 35.0f).y, 17.0f);  // last segment extrapolated
    se_at rb = seintr_r(se, -5.0f);
    EXPECT_EQ(rb.y, undefined);
    EXPECT_EQ(rb.sta_next, 0.0f);
    EXPECT_EQ(rb.el_next, 10.0f);
    se_at last = seintr(se, 30.0f);  // on the last point: next is the point itself
    EXPECT_EQ(last.sta_next, 30.0f);
    EXPECT_EQ(last.el_next, 12.0f);
}

// se_high interpolates on a segment and takes the higher end of a vertical one (truth: hand values).
TEST(SePoints, SegmentElevation) {
    const se_record se = make({{0, 10}, {10, 8}, {10, 2}, {20, 2}});
    EXPECT_EQ(se_high(se, 2, 5.0f), 9.0f);
    EXPECT_EQ(se_high(se, 2, 20.0f), 6.0f);  // extrapolated
    EXPECT_EQ(se_high(se, 3, 10.0f), 8.0f);  // vertical
    lat_profile lp;
    lp.sta_a.allocate(0, 2);
    lp.elev_a.allocate(0, 2);
    lp.sta_a(0) = 0, lp.sta_a(1) = 4, lp.sta_a(2) = 8;
    lp.elev_a(0) = 1, lp.elev_a(1) = 3, lp.elev_a(2) = 3;
    lp.num_pt = 3;
    EXPECT_EQ(se_high_lse(lp, 1, 2.0f), 2.0f);
}

// Insertion shifts the tail, advances the position and stops the run on a full line (truth: limit of 750).
TEST(SePoints, InsertAndCapacity) {
    se_record se = make({{0, 1}, {10, 2}});
    int p = 2;
    se_ad_pt(se, p, 4, 5);
    se_ad_pt(se, p, 6, 7);
    EXPECT_EQ(points(se), (std::vector<std::pair<float, float>>{{0, 1}, {4, 5}, {6, 7}, {10, 2}}));
    EXPECT_EQ(p, 4);
    se_record full;
    full.num = se_line_max;
    test::CaptureOutput cap;
    int q = 1;
    EXPECT_THROW(se_ad_pt(full, q, 0, 0), RunStop);
    EXPECT_NE(cap.text().find("750"), std::string::npos);
    EXPECT_EQ(cap.text().find(" Cross section"), std::string::npos);  // no section known: none named
}

// A capacity stop names the cross section being worked on when one is known.
TEST(SePoints, CapacityStopNamesTheCrossSection) {
    se_record full;
    full.num = se_line_max;
    mod_writ::section_context = " at river station 1250.5   in reach Upper          ";
    test::CaptureOutput cap;
    int q = 1;
    EXPECT_THROW(se_ad_pt(full, q, 0, 0), RunStop);
    mod_writ::section_context.clear();
    EXPECT_NE(cap.text().find(" Cross section at river station 1250.5   in reach Upper"), std::string::npos)
        << cap.text();
}

// se_add_if_check finds a near point or inserts an interpolated one; a station midway
// between two points is compared with the lower-numbered one (truth: hand values).
TEST(SePoints, AddIfCheck) {
    se_record se = make({{0, 0}, {10, 10}, {20, 0}});
    EXPECT_EQ(se_add_if_check(se, 10.05f, 0.1f), 2);
    EXPECT_EQ(se.num, 3);
    EXPECT_EQ(se_add_if_check(se, 5.0f, 5.0f), 1);  // midway: lower-numbered point, within tolerance
    EXPECT_EQ(se.num, 3);
    EXPECT_EQ(se_add_if_check(se, 15.0f, 0.1f), 3);  // nearest is point 2 (tie), inserted after it
    EXPECT_EQ(points(se), (std::vector<std::pair<float, float>>{{0, 0}, {10, 10}, {15, 5}, {20, 0}}));
    EXPECT_EQ(se_add_if_check(se, 2.0f, 0.1f), 2);
    EXPECT_EQ(se.sta(2), 2.0f);
    EXPECT_EQ(se.el(2), 2.0f);
}

// Bank-face simplification keeps points farther than the tolerance from the refined
// face and drops the rest; the same for stations beyond 1000; unchanged without
// undecided points (truth: perpendicular distances computed by hand).
TEST(SePoints, FilterTopToe) {
    // Face from (10,10) to (20,0); (12,8) 1.455 off chord (10,10)-(14,9); (14,9) 2.12 off the
    // full chord; (16,6.02) 0.011 off chord (14,9)-(20,0); (18,3) on it.
    const std::vector<std::pair<float, float>> want = {{0, 10}, {10, 10}, {12, 8}, {14, 9}, {20, 0}, {30, 0}};
    for (float shift : {0.0f, 100000.0f}) {
        se_record se = make({{0, 10}, {10, 10}, {12, 8}, {14, 9}, {16, 6.02f}, {18, 3}, {20, 0}, {30, 0}});
        for (int k = 1; k <= se.num; ++k) se.sta(k) += shift;
        se_filter_top_toe(se, 0.1f, false, 10.0f + shift, 20.0f + shift);
        auto got = points(se);
        for (auto& p : got) p.first -= shift;
        EXPECT_EQ(got, want) << "shift " << shift;
    }
    // all interior points within tolerance of the chord: all dropped
    se_record line = make({{0, 10}, {10, 10}, {12, 8}, {14, 6.05f}, {16, 4}, {20, 0}, {30, 0}});
    se_filter_top_toe(line, 0.1f, false, 10.0f, 20.0f);
    EXPECT_EQ(points(line), (std::vector<std::pair<float, float>>{{0, 10}, {10, 10}, {20, 0}, {30, 0}}));
    // reverse search keeps the point before a and the point at or before it
    se_record rev = make({{0, 10}, {10, 10}, {12, 8}, {14, 6.05f}, {16, 4}, {20, 0}, {30, 0}});
    se_filter_top_toe(rev, 0.1f, true, 13.0f, 20.0f);
    EXPECT_EQ(points(rev), (std::vector<std::pair<float, float>>{{0, 10}, {10, 10}, {12, 8}, {20, 0}, {30, 0}}));
    // no undecided point between the stations: unchanged
    se_record none = make({{0, 10}, {10, 10}, {20, 0}});
    se_filter_top_toe(none, 0.1f, false, 10.0f, 20.0f);
    EXPECT_EQ(none.num, 3);
}

// se_region cuts the band between two elevations; a walk that never falls to the lower
// elevation ends at its last walked point (truth: hand values).
TEST(SePoints, Region) {
    const se_record se = make({{0, 10}, {5, 6}, {10, 0}, {20, 0}, {30, 10}});
    float s[10], e[10];
    int n = 1;
    se_region(se, s, e, n, 10, 8.0f, 4.0f, -1e30f, true);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(s[0], 2.5f);
    EXPECT_EQ(e[0], 8.0f);
    EXPECT_ABS(s[1], 20.0 / 3.0, 1e-5);
    EXPECT_EQ(e[1], 4.0f);
    // from the right the entry segment falls through the whole band: the band is its two
    // crossings and holds no point below the lower elevation
    n = 1;
    se_region(se, s, e, n, 10, 8.0f, 4.0f, -1e30f, false);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(s[0], 28.0f);
    EXPECT_EQ(s[1], 24.0f);
    EXPECT_EQ(e[1], 4.0f);
    // lower elevation below the bed: the walk ends inside the band at its last walked point
    n = 1;
    se_region(se, s, e, n, 10, 8.0f, -5.0f, -1e30f, false);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(s[1], 20.0f);
    EXPECT_EQ(s[2], 10.0f);
    EXPECT_EQ(s[3], 5.0f);
    EXPECT_EQ(e[3], 6.0f);
    // station limit: points left of it are passed over
    n = 1;
    se_region(se, s, e, n, 10, 8.0f, -5.0f, 4.0f, true);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(s[1], 10.0f);
    EXPECT_EQ(s[2], 20.0f);
    // the output polyline is bounded
    n = 9;
    test::CaptureOutput cap;
    EXPECT_THROW(se_region(se, s, e, n, 10, 8.0f, -5.0f, -1e30f, true), RunStop);
}

// se_remove_points drops repeats of the last kept point (truth: hand values).
TEST(SePoints, RemovePoints) {
    se_record se = make({{0, 5}, {0.001f, 5.001f}, {10, 0}, {20, 5}});
    se_remove_points(se, 0.01f, -1e30f, -1e30f);
    EXPECT_EQ(points(se), (std::vector<std::pair<float, float>>{{0, 5}, {10, 0}, {20, 5}}));
}

// se_add_if_check at the edges: a station on a vertical wall finds the wall's first
// point without inserting; a full line still finds an existing point but stops the run
// on a new one; an empty line is left as it is and gives 0 (truth: hand values, limit 750).
TEST(SePoints, AddIfCheckAtWallsAndLimits) {
    se_record se = make({{0, 10}, {10, 8}, {10, 2}, {20, 2}});
    EXPECT_EQ(se_add_if_check(se, 10.0f, 0.0f), 2);
    EXPECT_EQ(se.num, 4);

    se_record full;
    full.num = se_line_max;
    for (int k = 1; k <= se_line_max; ++k) {
        full.sta(k) = static_cast<float>(k);
        full.el(k) = 0.0f;
    }
    EXPECT_EQ(se_add_if_check(full, 5.0f, 0.0f), 5);
    test::CaptureOutput cap;
    EXPECT_THROW(se_add_if_check(full, 5.5f, 0.0f), RunStop);
    EXPECT_EQ(full.num, se_line_max);

    se_record empty;
    EXPECT_EQ(se_add_if_check(empty, 3.0f, 0.1f), 0);
    EXPECT_EQ(empty.num, 0);
}
