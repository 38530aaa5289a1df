// The walk rules of the water-surface intersections that only lids, retries and
// clip-out stretches reach, each on a drawn section where the rule decides the
// answer (truth: the rule applied by hand to the drawn points).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "model_services/ws_intersect.h"
#include "se_line_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

se_record line(std::initializer_list<std::pair<float, float>> pts) { return test::se_line_of(pts); }

struct walk_case {
    const char* what;
    se_record se;
    float ws, x1;
    int dir;
    bool lid, start_check, wall_check, range_split;
    bool found;
    float x;  // expected station when found
};

// Sum of k^2 for k = 1..21: the 21 nudges of the retry move the start by 3.311 in all.
constexpr float all_nudges = 0.001f * 3311.0f;

TEST(WsIntersectRules, Walks) {
    const se_record shelf = line({{0, 8}, {2, 5}, {6, 5}, {8, 8}});
    const se_record ledge = line({{0, 8}, {2, 7}, {4, 5}, {6, 5}, {8, 8}});
    const se_record riser = line({{0, 2}, {5, 2}, {5, 10}, {10, 10}});
    const se_record vee = line({{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    const se_record peak = line({{0, 10}, {10, 0}, {15, 5}, {20, 0}, {30, 10}});
    const se_record step = line({{0, 3}, {4, 3}, {4, 0}, {10, 0}, {10, 10}});
    const walk_case cases[] = {
        // Start on a point at the water surface: the next point exactly at it counts as
        // wet only under a lid.
        {"shelf, open", shelf, 5, 2, +1, false, false, false, false, false, 0},
        {"shelf, lid", shelf, 5, 2, +1, true, false, false, false, true, 2},
        // From the middle of the shelf (ground at the water surface, no point there):
        // under a lid the water starts there, not back at the shelf's first point.
        {"mid shelf, open", shelf, 5, 4, +1, false, false, false, false, false, 0},
        {"mid shelf, lid", shelf, 5, 4, +1, true, false, false, false, true, 4},
        // Under a lid a point at the water surface is wet when the one before it is at
        // or below it too; the answer is then that previous point (4), not the point (6).
        {"ledge, open", ledge, 5, 0, +1, false, false, false, false, false, 0},
        {"ledge, lid", ledge, 5, 0, +1, true, false, false, false, true, 4},
        // Wall check at a wall rising in the walking direction: climbed in the open
        // (dry beyond), looked at backwards under a lid (the foot of the wall is wet).
        {"riser, open", riser, 5, 5, +1, false, false, true, false, false, 0},
        {"riser, lid", riser, 5, 5, +1, true, false, true, false, true, 5},
        // A start check whose walk stops at its own start is nudged right 21 times.
        {"retry", vee, 5, 5, +1, false, true, false, false, true, 5 + all_nudges},
        // The nudges stop before the start would pass the last station (10.01): three
        // nudges, 9.99 + 0.001 + 0.004 + 0.009.
        {"retry at the end", line({{0, 10}, {10, 0}, {10.01f, 0}}), 5, 9.99f, +1, false, true, false, false, true,
         10.004f},
        // ...but not when the next point lies exactly at the water surface.
        {"no retry before a point at the water surface", peak, 5, 12.5f, +1, false, true, false, false, true, 12.5f},
        // Range split at a wall falling below the water: more of the wall under water
        // than above it ends the walk at the wall; otherwise the nudges run.
        {"range split, wall mostly under water", step, 2, 4, +1, false, true, false, true, true, 4},
        {"range split, wall mostly above water", step, 1, 4, +1, false, true, false, true, true, 4 + all_nudges},
    };
    for (const walk_case& c : cases) {
        int idx = 0;
        const watint_result r = watint(c.ws, xs_c{}, c.se, c.x1, c.dir, c.lid, c.start_check, c.wall_check,
                                       c.range_split, idx);
        EXPECT_EQ(!r.not_found, c.found) << c.what;
        if (c.found && !r.not_found) {
            EXPECT_TRUE(test::near(r.x, c.x, 0.0, 2e-4)) << c.what << ": " << r.x;
        }
    }
}

// A crossing exactly at the near edge of a clip-out stretch where the section has a
// vertical wall: under a lid it is not clipped (the water stands at the wall, 10);
// in the open the search starts again beyond the stretch (15). The right end is the
// crossing of the slope, 25.
TEST(WsIntersectRules, ClipEdgeAtAWallUnderALid) {
    const se_record se = line({{0, 10}, {10, 10}, {10, 0}, {20, 0}, {30, 10}});
    for (bool lid : {false, true}) {
        auto ps = std::make_unique<pslice>();
        ps->is_lid = lid;
        levee lv;
        encrbl en;
        clip_list ca, cb;
        ca.is_on = true;
        ca.num = 1;
        ca.sta_beg(1) = 10;
        ca.sta_end(1) = 15;
        const wet_flags w = wssend(5, xs_c{}, se, lv, en, *ps, ca, cb);
        ASSERT_FALSE(w.dry) << lid;
        EXPECT_EQ(ps->sta_beg(1), lid ? 10.0f : 15.0f) << lid;
        EXPECT_EQ(ps->sta_end(1), 25.0f) << lid;
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Under a lid whose left end of the water lies on a vertical wall standing above the
// water surface (points 10, 2, 8 at station 5, water at 5): the wall becomes a range
// of its own, [5, 5], and the next range starts where the outline falls below the
// water again, between (10, 8) and (12, 2): at 11. In the open the water is one range
// from the wall on.
TEST(WsIntersectRules, WallFirstUnderALid) {
    const se_record se = line({{0, 10}, {5, 10}, {5, 2}, {5, 8}, {10, 8}, {12, 2}, {20, 2}, {20, 10}});
    auto ps = std::make_unique<pslice>();
    ps->is_lid = true;
    levee lv;
    encrbl en;
    clip_list ca, cb;
    const wet_flags w = watbreak(5, xs_c{}, se, lv, en, *ps, ca, cb);
    ASSERT_FALSE(w.dry);
    ASSERT_EQ(ps->num, 2);
    EXPECT_EQ(ps->sta_beg(1), 5.0f);
    EXPECT_EQ(ps->sta_end(1), 5.0f);
    EXPECT_TRUE(test::near(ps->sta_beg(2), 11.0, 0.0, 1e-5)) << ps->sta_beg(2);
    EXPECT_EQ(ps->sta_end(2), 20.0f);
}

}  // namespace
}  // namespace wep
