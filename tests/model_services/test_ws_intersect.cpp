// Water-surface intersections on drawn sections whose wet ranges are the crossings
// of a horizontal line with straight ground segments, worked out by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "model_services/ws_intersect.h"
#include "se_line_fixture.h"
#include "test_util.h"

using namespace wep;

namespace {
using Pairs = std::vector<std::pair<float, float>>;
se_record make(std::initializer_list<std::pair<float, float>> pts) { return test::se_line_of(pts); }
Pairs ranges(const pslice& ps) {
    Pairs v;
    for (int k = 1; k <= ps.num; ++k) v.push_back({ps.sta_beg(k), ps.sta_end(k)});
    return v;
}
struct Fixture {
    xs_c xc;
    levee lv;
    encrbl en;
    clip_list ca, cb;
    std::unique_ptr<pslice> ps = std::make_unique<pslice>();
};
}  // namespace

// watint from a point below, at and above the water surface (truth: crossings by hand).
TEST(WsIntersect, Walk) {
    const se_record se = make({{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    const xs_c xc;
    int idx = 0;
    watint_result r = watint(5, xc, se, 0, +1, false, false, false, false, idx);
    EXPECT_FALSE(r.not_found);
    EXPECT_EQ(r.x, 5.0f);
    r = watint(5, xc, se, 30, -1, false, false, false, false, idx);
    EXPECT_EQ(r.x, 25.0f);
    r = watint(5, xc, se, 12, +1, false, false, false, false, idx);  // start under water
    EXPECT_EQ(r.x, 12.0f);
    r = watint(-1, xc, se, 0, +1, false, false, false, false, idx);  // below the bed
    EXPECT_TRUE(r.not_found);
    r = watint(5, xc, se, 30, +1, false, false, false, false, idx);  // at the end, walking out
    EXPECT_TRUE(r.not_found);
    // A start on a point at the water surface between two lower points is accepted as is.
    const se_record peak = make({{0, 10}, {10, 0}, {15, 5}, {20, 0}, {30, 10}});
    r = watint(5, xc, peak, 15, +1, false, true, false, true, idx);
    EXPECT_EQ(r.x, 15.0f);
}

// A trapezoid gives one range; a water surface above both ends spills at both ends unless
// the ends are walls (truth: crossings by hand).
TEST(WsIntersect, OuterEndsAndSpill) {
    const se_record se = make({{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    Fixture f;
    wet_flags w = watbreak(5, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_FALSE(w.dry);
    EXPECT_FALSE(w.spill_l || w.spill_r);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{5, 25}}));
    w = watbreak(12, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_TRUE(w.spill_l && w.spill_r);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{0, 30}}));
    f.ps->is_wall_slice[0] = true;
    w = watbreak(12, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_FALSE(w.spill_l || w.spill_r);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{0, 30}}));
    w = watbreak(-1, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_TRUE(w.dry);
}

// Water between two humps gives two ranges; a left levee at the water surface holds the
// water behind it; an encroachment narrows the section (truth: crossings by hand).
TEST(WsIntersect, HumpsLeveesEncroachments) {
    const se_record se = make({{0, 2}, {3, 1}, {5, 6}, {8, 4}, {10, 0}, {20, 0}, {30, 10}});
    Fixture f;
    wet_flags w = watbreak(3, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_TRUE(w.spill_l);
    const Pairs two = ranges(*f.ps);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].first, 0.0f);
    EXPECT_ABS(two[0].second, 3.8, 1e-5);
    EXPECT_ABS(two[1].first, 8.5, 1e-5);
    EXPECT_ABS(two[1].second, 23.0, 1e-5);

    f.lv.is_l = true;
    f.lv.sta_l = 5;
    f.lv.el_l = 3;  // equal to the water surface: still holds
    w = watbreak(3, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_FALSE(w.spill_l);
    ASSERT_EQ(f.ps->num, 1);
    EXPECT_ABS(f.ps->sta_beg(1), 8.5, 1e-5);
    f.lv.el_l = 2.9f;  // overtopped: no longer holds
    watbreak(3, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_EQ(f.ps->num, 2);

    Fixture g;
    g.en.is_sta = g.en.is_sta_r = true;
    g.en.sta_r = 15;
    w = watbreak(5, g.xc, make({{0, 10}, {10, 0}, {20, 0}, {30, 10}}), g.lv, g.en, *g.ps, g.ca, g.cb);
    EXPECT_TRUE(w.spill_r);  // water stands against the encroachment
    EXPECT_EQ(ranges(*g.ps), (Pairs{{5, 15}}));
}

// A hump touching the water surface does not split the range; one standing above it
// does (truth: crossings by hand).
TEST(WsIntersect, TouchingHump) {
    const se_record se = make({{0, 10}, {10, 0}, {15, 5}, {20, 0}, {30, 10}});
    Fixture f;
    watbreak(5, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{5, 25}}));
    watbreak(4.99995f, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_EQ(f.ps->num, 1);
    watbreak(4.5f, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{5.5f, 14.5f}, {15.5f, 24.5f}}));
}

// A range narrower than 0.03 is dry, except in lid mode (truth: width 0.02).
TEST(WsIntersect, NarrowRange) {
    const se_record se = make({{0, 10}, {10, 0}, {20, 10}});
    Fixture f;
    wet_flags w = watbreak(0.01f, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_TRUE(w.dry);
    f.ps->is_lid = true;
    w = watbreak(0.01f, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_FALSE(w.dry);
}

// A clip-out stretch holding the water's end moves the end beyond it (truth: crossings by hand).
TEST(WsIntersect, ClipStretch) {
    const se_record se = make({{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    Fixture f;
    f.ca.is_on = true;
    f.ca.num = 1;
    f.ca.sta_beg(1) = 4;
    f.ca.sta_end(1) = 8;
    watbreak(5, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{8, 25}}));
    f.ca.sta_beg(1) = 0;  // first station clipped
    f.ca.sta_end(1) = 12;
    watbreak(5, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_EQ(ranges(*f.ps), (Pairs{{12, 25}}));
}

// Under ice a dry main channel between two wet overbanks contributes no range; each
// overbank uses its own water surface (truth: crossings by hand).
TEST(WsIntersect, IceSubsections) {
    const se_record se = make({{0, 10}, {5, 2}, {10, 8}, {20, 8}, {25, 2}, {30, 10}});
    Fixture f;
    f.xc.is_ice = true;
    f.xc.chst_l = 10;
    f.xc.chst_r = 20;
    f.xc.wsel_ice_l = 5;
    f.xc.wsel_ice_ch = 1;
    f.xc.wsel_ice_r = 5;
    const wet_flags w = watbreak(0, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
    EXPECT_FALSE(w.dry);
    const Pairs r = ranges(*f.ps);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_ABS(r[0].first, 3.125, 1e-5);
    EXPECT_ABS(r[0].second, 7.5, 1e-5);
    EXPECT_ABS(r[1].first, 22.5, 1e-5);
    EXPECT_ABS(r[1].second, 26.875, 1e-5);
    f.xc.wsel_ice_l = f.xc.wsel_ice_r = 1;
    EXPECT_TRUE(watbreak(0, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb).dry);
}

// Vertical walls: the water meets a wall at the wall's station, whichever end of the
// wall a walk starts from, also when a levee stands on the wall (truth: the wall
// stations of the drawn sections).
TEST(WsIntersect, VerticalWalls) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> pts;
        float ws;
        float lev_l_sta, lev_r_sta;  // levee stations (0: none), levee crest 12
        Pairs want;
    } cases[] = {
        {"rectangle", {{0, 10}, {0, 0}, {10, 0}, {10, 10}}, 2, 0, 0, {{0, 10}}},
        {"rectangle full to the top", {{0, 10}, {0, 0}, {10, 0}, {10, 10}}, 10, 0, 0, {{0, 10}}},
        {"left levee on a wall", {{0, 5}, {10, 5}, {10, 0}, {20, 0}, {20, 10}}, 3, 10, 0, {{10, 20}}},
        {"left levee on a wall, bank under water", {{0, 5}, {10, 5}, {10, 0}, {20, 0}, {20, 10}}, 7, 10, 0,
         {{10, 20}}},
        {"right levee on a wall", {{0, 10}, {0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 10}}, 3, 0, 10, {{0, 10}}},
        {"step below the water surface", {{0, 10}, {0, 0}, {5, 0}, {5, 4}, {10, 4}, {10, 10}}, 6, 0, 0, {{0, 10}}},
        {"step above the water surface", {{0, 10}, {0, 0}, {5, 0}, {5, 4}, {10, 4}, {10, 10}}, 3, 0, 0, {{0, 5}}},
        {"block with walls inside the water",
         {{0, 10}, {0, 0}, {4, 0}, {4, 5}, {6, 5}, {6, 0}, {10, 0}, {10, 10}}, 2, 0, 0, {{0, 4}, {6, 10}}},
        {"walls of three points", {{0, 10}, {0, 5}, {0, 0}, {10, 0}, {10, 3}, {10, 10}}, 4, 0, 0, {{0, 10}}},
        {"stairs walked down from the top", {{0, 10}, {0, 6}, {2, 6}, {2, 4}, {4, 4}, {4, 2}, {6, 2}, {6, 0}, {8, 0},
                                              {8, 10}}, 3, 0, 0, {{4, 8}}},
    };
    for (const Case& c : cases) {
        se_record se;
        for (auto [s, e] : c.pts) {
            ++se.num;
            se.sta(se.num) = s;
            se.el(se.num) = e;
        }
        Fixture f;
        if (c.lev_l_sta != 0) {
            f.lv.is_l = true;
            f.lv.sta_l = c.lev_l_sta;
            f.lv.el_l = 12;
        }
        if (c.lev_r_sta != 0) {
            f.lv.is_r = true;
            f.lv.sta_r = c.lev_r_sta;
            f.lv.el_r = 12;
        }
        const wet_flags w = watbreak(c.ws, f.xc, se, f.lv, f.en, *f.ps, f.ca, f.cb);
        EXPECT_FALSE(w.dry) << c.what;
        EXPECT_EQ(ranges(*f.ps), c.want) << c.what;
    }

    // Under a lid the rectangle is one range as well, not a single wall slice.
    Fixture lid;
    lid.ps->is_lid = true;
    const wet_flags wl = watbreak(5, lid.xc, make({{0, 10}, {0, 0}, {10, 0}, {10, 10}}), lid.lv, lid.en, *lid.ps,
                                  lid.ca, lid.cb);
    EXPECT_FALSE(wl.dry || wl.wall_only);
    EXPECT_EQ(ranges(*lid.ps), (Pairs{{0, 10}}));

    // Walks that start at the top of a wall falling below the water surface.
    const se_record rect = make({{0, 10}, {0, 0}, {10, 0}, {10, 10}});
    const se_record step = make({{0, 10}, {0, 0}, {5, 0}, {5, 4}, {10, 4}, {10, 10}});
    const xs_c xc;
    int idx = 0;
    EXPECT_EQ(watint(2, xc, rect, 0, +1, false, false, false, false, idx).x, 0.0f);
    EXPECT_EQ(watint(2, xc, rect, 10, -1, false, false, false, false, idx).x, 10.0f);
    EXPECT_EQ(watint(3, xc, step, 5, -1, false, false, false, false, idx).x, 5.0f);
    EXPECT_EQ(watint(3, xc, step, 5, -1, false, false, true, false, idx).x, 5.0f);
    // A wall rising in the walking direction is climbed with the wall check: the ground
    // beyond it stays dry.
    EXPECT_TRUE(watint(3, xc, make({{0, 0}, {10, 0}, {10, 5}, {20, 5}}), 10, +1, false, false, true, false, idx)
                    .not_found);
}
