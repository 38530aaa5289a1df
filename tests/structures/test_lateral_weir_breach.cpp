// Breach opening cut into a lateral weir crest: the outline of one opening by hand, the
// rebuilt crest with its crossing stations and coefficient stretch, two openings, repeated
// rebuilds, and crest points added at stations.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "structures/lateral_weir_breach.h"
#include "test_util.h"

namespace wep {
namespace {

using Points = std::vector<std::pair<float, float>>;

lat_profile profile(const Points& p) {
    lat_profile l;
    l.sta_a.allocate(1, static_cast<long>(p.size()));
    l.elev_a.allocate(1, static_cast<long>(p.size()));
    for (std::size_t i = 0; i < p.size(); ++i) {
        l.sta_a(static_cast<int>(i) + 1) = p[i].first;
        l.elev_a(static_cast<int>(i) + 1) = p[i].second;
    }
    l.num_pt = l.num_alloc = static_cast<int>(p.size());
    return l;
}

void expect_points(const lat_profile& l, const Points& p, const char* what) {
    ASSERT_EQ(l.num_pt, static_cast<int>(p.size())) << what;
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_ABS(l.sta_a(static_cast<int>(i) + 1), p[i].first, 1e-4) << what << " point " << i + 1;
        EXPECT_ABS(l.elev_a(static_cast<int>(i) + 1), p[i].second, 1e-4) << what << " point " << i + 1;
    }
}

// Outline between stations 0 and 100 with shoulders at 110 and the bottom at 100.
TEST(LateralBreach, Outline) {
    struct Case {
        const char* what;
        float sta_cl;
        lw_breach_shape s;
        Points expect;
    };
    const Case cases[] = {
        {"trapezoid", 50.0f, {10.0f, 100.0f, 1.0f, 2.0f}, {{0, 110}, {35, 110}, {45, 100}, {55, 100}, {75, 110}, {100, 110}}},
        {"wider than the structure", 50.0f, {200.0f, 100.0f, 1.0f, 1.0f}, {{0, 110}, {0, 100}, {100, 100}, {100, 110}}},
        {"slope reaching the ends", 50.0f, {92.0f, 100.0f, 2.0f, 2.0f}, {{0, 102}, {4, 100}, {96, 100}, {100, 102}}},
        {"V notch", 50.0f, {0.0f, 100.0f, 1.0f, 1.0f}, {{0, 110}, {40, 110}, {50, 100}, {50, 100}, {60, 110}, {100, 110}}},
        {"vertical walls", 50.0f, {10.0f, 100.0f, 0.0f, 1.0e38f}, {{0, 110}, {45, 110}, {45, 100}, {55, 100}, {55, 110}, {100, 110}}},
    };
    for (const Case& c : cases) {
        lat_profile l;
        lw_lev_breach_se(0.0f, 100.0f, 110.0f, c.sta_cl, c.s, l);
        expect_points(l, c.expect, c.what);
    }
}

// A flat crest at 100 read from station 1000 to 1100, an opening at working station 50 of
// width 10, bottom 96 and slopes 1: it meets the crest at 41 and 59; the interior sections at
// 30 and 50 go back in, the end ones do not.
TEST(LateralBreach, CrestRebuild) {
    const lat_profile base = profile({{1000, 100}, {1100, 100}});
    const std::vector<float> hw{1000.0f - 1000.0f, 30.0f, 50.0f, 100.0f}, none;
    const lw_breach_shape open{10.0f, 96.0f, 1.0f, 1.0f};
    lat_profile w;
    lw_breach_cut cut = lw_breach_crest(base, 50.0f, open, nullptr, hw, none, w);
    const Points lowered{{0, 100}, {30, 100}, {41, 100}, {45, 96}, {50, 96}, {55, 96}, {59, 100}, {100, 100}};
    expect_points(w, lowered, "one opening");
    EXPECT_ABS(cut.edges.left, 41.0f, 1e-4);
    EXPECT_ABS(cut.edges.right, 59.0f, 1e-4);
    ASSERT_TRUE(cut.is_span);
    EXPECT_ABS(cut.sta1, 41.0f, 1e-4);
    EXPECT_ABS(cut.sta2, 59.0f, 1e-4);

    // The same geometry again gives the same crest.
    lw_breach_crest(base, 50.0f, open, nullptr, hw, none, w);
    expect_points(w, lowered, "repeated");

    // A deeper, narrow secondary opening with vertical walls lowers its own stretch further.
    const lw_breach_shape slot{2.0f, 94.0f, 0.0f, 0.0f};
    cut = lw_breach_crest(base, 50.0f, open, &slot, none, none, w);
    expect_points(w, {{0, 100}, {41, 100}, {45, 96}, {49, 96}, {49, 94}, {51, 94}, {51, 96}, {55, 96}, {59, 100}, {100, 100}},
                  "two openings");

    // A bottom above the crest leaves it unchanged and has no crossings.
    cut = lw_breach_crest(base, 50.0f, {10.0f, 101.0f, 1.0f, 1.0f}, nullptr, none, none, w);
    expect_points(w, {{0, 100}, {100, 100}}, "bottom above the crest");
    EXPECT_EQ(cut.edges.left, undefined);
    EXPECT_EQ(cut.edges.right, -undefined);
    EXPECT_FALSE(cut.is_span);

    // An opening wider than the structure lowers the whole crest, with vertical steps at its
    // ends where it crosses.
    cut = lw_breach_crest(base, 50.0f, {300.0f, 97.0f, 1.0f, 1.0f}, nullptr, none, none, w);
    expect_points(w, {{0, 100}, {0, 97}, {100, 97}, {100, 100}}, "wide opening");
    EXPECT_ABS(cut.edges.left, 0.0f, 1e-4);
    EXPECT_ABS(cut.edges.right, 100.0f, 1e-4);
}

// The opening of CrestRebuild stands on the ground of the structure's sides where it reaches
// below it: a ground rising from 97 at station 0 to 98 at 100 lifts the opening's points at 45,
// 50 and 55 to 97.45, 97.5 and 97.55; the crossings with the crest stay at 41 and 59. A
// ground below the opening's bottom changes nothing.
TEST(LateralBreach, OpeningStandsOnTheGround) {
    const lat_profile base = profile({{1000, 100}, {1100, 100}});
    const std::vector<float> hw{0.0f, 30.0f, 50.0f, 100.0f}, none;
    const lw_breach_shape open{10.0f, 96.0f, 1.0f, 1.0f};
    lat_profile w;
    lw_breach_ground ground{{0.0f, 100.0f}, {97.0f, 98.0f}};
    const lw_breach_cut cut = lw_breach_crest(base, 50.0f, open, nullptr, hw, none, w, ground);
    expect_points(w, {{0, 100}, {30, 100}, {41, 100}, {45, 97.45f}, {50, 97.5f}, {55, 97.55f}, {59, 100}, {100, 100}},
                  "on a rising ground");
    EXPECT_ABS(cut.edges.left, 41.0f, 1e-4);
    EXPECT_ABS(cut.edges.right, 59.0f, 1e-4);
    ground = {{0.0f}, {90.0f}};  // one point: level ground
    EXPECT_EQ(ground.at(-5.0f), 90.0f);
    EXPECT_EQ(ground.at(500.0f), 90.0f);
    lw_breach_crest(base, 50.0f, open, nullptr, hw, none, w, ground);
    expect_points(w, {{0, 100}, {30, 100}, {41, 100}, {45, 96}, {50, 96}, {55, 96}, {59, 100}, {100, 100}},
                  "ground below the bottom");
}

// A station already on the crest adds nothing; a new one takes the interpolated elevation once.
TEST(LateralBreach, CrestPointAtStation) {
    lat_profile c = profile({{0, 100}, {10, 102}});
    lw_crest_add_sta(c, 10.0f);
    expect_points(c, {{0, 100}, {10, 102}}, "existing");
    lw_crest_add_sta(c, 2.5f);
    lw_crest_add_sta(c, 2.5f);
    expect_points(c, {{0, 100}, {2.5f, 100.5f}, {10, 102}}, "added");
}

}  // namespace
}  // namespace wep
