// Slice-list operations and region sums against hand-built slice lists and the
// closed forms of Manning's formula and the velocity head.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/markers.h"
#include "core/run_stop.h"
#include "model_services/slices.h"
#include "model_services/ws_intersect.h"
#include "state/mod_data.h"
#include "test_util.h"

using namespace wep;

namespace {
using Pairs = std::vector<std::pair<float, float>>;
std::unique_ptr<pslice> slices(const Pairs& s) {
    auto ps = std::make_unique<pslice>();
    for (auto [b, e] : s) {
        ++ps->num;
        ps->sta_beg(ps->num) = b;
        ps->sta_end(ps->num) = e;
    }
    return ps;
}
std::unique_ptr<pslice> slices(std::initializer_list<std::pair<float, float>> s) { return slices(Pairs(s)); }
Pairs list(const pslice& ps, int count) {
    Pairs v;
    for (int k = 1; k <= count; ++k) v.push_back({ps.sta_beg(k), ps.sta_end(k)});
    return v;
}
clip_list stretches(std::initializer_list<std::pair<float, float>> s) {
    clip_list c;
    for (auto [b, e] : s) {
        ++c.num;
        c.sta_beg(c.num) = b;
        c.sta_end(c.num) = e;
    }
    c.is_on = c.num > 0;
    return c;
}
Pairs list(const clip_list& c) {
    Pairs v;
    for (int k = 1; k <= c.num; ++k) v.push_back({c.sta_beg(k), c.sta_end(k)});
    return v;
}
se_record trapezoid() {
    se_record se;
    const float pts[][2] = {{0, 10}, {10, 0}, {20, 0}, {30, 10}};
    for (auto& p : pts) {
        ++se.num;
        se.sta(se.num) = p[0];
        se.el(se.num) = p[1];
    }
    return se;
}
}  // namespace

// sl_break splits only strictly inside a slice (truth: hand-built lists).
TEST(Slices, Break) {
    auto ps = slices({{0, 10}, {10, 20}});
    int count = 2;
    const float table[] = {5, -3, 10, 15};  // rows (5, 10) and (-3, 15) with stride 2
    sl_break(*ps, count, table, 2, 2);
    EXPECT_EQ(list(*ps, count), (Pairs{{0, 5}, {5, 10}, {10, 15}, {15, 20}}));
    auto full = std::make_unique<pslice>();
    int n = slice_max;
    full->sta_beg(n) = 0;
    full->sta_end(n) = 10;
    test::CaptureOutput cap;
    EXPECT_THROW(new_sl(*full, n, n, 5.0f), RunStop);
}

// sl_break with stations given more than once: a table read with stride 0 (each station
// twice), neighbouring rows sharing a station, a station repeated after others, and a list
// long enough to be searched by bisection. Each station splits once (truth: hand-built lists).
TEST(Slices, BreakAtRepeatedStations) {
    struct Case {
        Pairs start;
        std::vector<float> table;
        int n, stride;
        Pairs want;
    };
    const Case cases[] = {
        // stride 0: the rows (4, 4), (12, 12), (15, 15)
        {{{0, 10}, {10, 20}}, {4, 12, 15}, 3, 0, {{0, 4}, {4, 10}, {10, 12}, {12, 15}, {15, 20}}},
        // rows (2, 6), (6, 8), (8, 8): each row's end is the next one's start
        {{{0, 10}}, {2, 6, 8, 6, 8, 8}, 3, 3, {{0, 2}, {2, 6}, {6, 8}, {8, 10}}},
        // a station met again after another one, and one at a slice end
        {{{0, 10}, {10, 20}}, {5, 15, 5, 10}, 2, 2, {{0, 5}, {5, 10}, {10, 15}, {15, 20}}},
        // eight slices (the search bisects): stations inside, repeated and at ends
        {{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}},
         {6.5f, 6.5f, 2.5f, 2.5f, 7, 7},
         3,
         0,
         {{0, 1}, {1, 2}, {2, 2.5f}, {2.5f, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 6.5f}, {6.5f, 7}, {7, 8}}},
    };
    for (const auto& c : cases) {
        auto ps = slices(c.start);
        int count = static_cast<int>(c.start.size());
        sl_break(*ps, count, c.table.data(), c.n, c.stride);
        EXPECT_EQ(list(*ps, count), c.want);
    }
}

// sl_check: a stretch inside a slice leaves two slices, a stretch over every slice none,
// partial overlaps trim (truth: hand-built lists).
TEST(Slices, ClipCheck) {
    const se_record se = trapezoid();
    struct Case {
        Pairs clip, want;
    } cases[] = {
        {{{12, 18}}, {{0, 10}, {10, 12}, {18, 20}, {20, 30}}},
        {{{-1, 31}}, {}},
        {{{5, 25}}, {{0, 5}, {25, 30}}},
        {{{0, 10}, {25, 26}}, {{10, 20}, {20, 25}, {26, 30}}},
    };
    for (const auto& c : cases) {
        auto ps = slices({{0, 10}, {10, 20}, {20, 30}});
        int count = 3;
        clip_list cl;
        for (auto [b, e] : c.clip) {
            ++cl.num;
            cl.sta_beg(cl.num) = b;
            cl.sta_end(cl.num) = e;
        }
        cl.is_on = true;
        sl_check(*ps, count, 5.0f, se, cl);
        EXPECT_EQ(list(*ps, count), c.want);
    }
}

// In lid mode a clipped edge at a wetted vertical wall keeps a zero-width wall slice
// (truth: wall at station 10 of the drawn section).
TEST(Slices, WallSlice) {
    se_record se;
    const float pts[][2] = {{0, 10}, {10, 10}, {10, 0}, {20, 0}, {30, 10}};
    for (auto& p : pts) {
        ++se.num;
        se.sta(se.num) = p[0];
        se.el(se.num) = p[1];
    }
    auto ps = slices({{10, 20}});
    int count = 1, pos = 1;
    sl_chk_v(10.0f, 5.0f, se, true, *ps, pos, count);
    EXPECT_EQ(list(*ps, count), (Pairs{{10, 10}, {10, 20}}));
    EXPECT_TRUE(ps->is_wall_slice[1]);
    EXPECT_TRUE(ps->is_wall_left[1]);
    EXPECT_EQ(pos, 2);
    sl_chk_v(20.0f, 5.0f, se, false, *ps, pos, count);  // no wall there
    EXPECT_EQ(count, 2);

    auto lid = slices({{5, 15}});
    lid->is_lid = true;
    count = 1;
    sl_check(*lid, count, 5.0f, se, stretches({{0, 10}}));
    EXPECT_EQ(list(*lid, count), (Pairs{{10, 15}}));
    auto lid2 = slices({{10, 15}});
    lid2->is_lid = true;
    count = 1;
    sl_check(*lid2, count, 5.0f, se, stretches({{10, 12}}));
    EXPECT_EQ(list(*lid2, count), (Pairs{{10, 10}, {12, 15}}));
}

// sl_combine unites station-ordered stretch lists (truth: listed cases).
TEST(Slices, Combine) {
    clip_list a = stretches({{0, 10}});
    sl_combine(a, stretches({{20, 30}, {40, 50}}));
    EXPECT_EQ(list(a), (Pairs{{0, 10}, {20, 30}, {40, 50}}));
    a = stretches({{0, 10}});
    sl_combine(a, stretches({{10, 20}}));
    EXPECT_EQ(list(a), (Pairs{{0, 20}}));
    a = stretches({{0, 5}, {8, 12}, {30, 40}});
    sl_combine(a, stretches({{4, 9}, {11, 20}, {35, 36}}));
    EXPECT_EQ(list(a), (Pairs{{0, 20}, {30, 40}}));
}

// The clip-stretch look-up merges the stretches of both active lists where they overlap
// or touch, and answers in either direction (truth: the hand-merged list (0,12),(30,40)).
TEST(Slices, ClipStretchLookUp) {
    const clip_list a = stretches({{0, 5}, {30, 40}});
    const clip_list b = stretches({{9, 12}, {4, 9}});
    struct Case {
        float x;
        int dir;
        bool clipped;
        float near_edge, far_edge, next_start, next_end;
    };
    const Case cases[] = {
        {6, 1, true, 0, 12, 30, 40},
        {20, 1, false, undefined, undefined, 30, 40},
        {12, 1, false, undefined, undefined, 30, 40},
        {20, -1, false, -undefined, -undefined, 12, 0},
        {12, -1, true, 12, 0, -undefined, -undefined},
        {35, -1, true, 40, 30, 12, 0},
    };
    for (const Case& c : cases) {
        const clip_hit h = cl_st_ch(a, b, c.x, c.dir);
        EXPECT_EQ(h.clipped, c.clipped) << c.x << " " << c.dir;
        EXPECT_EQ(h.near_edge, c.near_edge) << c.x << " " << c.dir;
        EXPECT_EQ(h.far_edge, c.far_edge) << c.x << " " << c.dir;
        EXPECT_EQ(h.next_start, c.next_start) << c.x << " " << c.dir;
        EXPECT_EQ(h.next_end, c.next_end) << c.x << " " << c.dir;
    }
    // A list that is off takes no part: only the stretches of a are left.
    clip_list off = b;
    off.is_on = false;
    const clip_hit h = cl_st_ch(a, off, 7, 1);
    EXPECT_FALSE(h.clipped);
    EXPECT_EQ(h.next_start, 30);
    EXPECT_EQ(h.next_end, 40);
}

// Permanent ineffective areas under water split where their elevation meets the ground;
// active areas split at their edges; inactive ones do nothing (truth: the trapezoid).
TEST(Slices, IneffectiveSplits) {
    const se_record se = trapezoid();
    const xs_c xc{};
    struct Case {
        float beg, end, el;
        bool perm;
        Pairs want;
    } cases[] = {
        {12, 18, 1, true, {{2, 12}, {12, 18}, {18, 28}}},   // edges on ground below the area
        {5, 25, 2, true, {{2, 8}, {8, 22}, {22, 28}}},      // edges walked to the ground at 2
        {5, 25, 2, false, {{2, 28}}},                       // under water, not permanent
        {-5, 12, 6, false, {{2, 12}, {12, 28}}},            // active, clamped to the section
    };
    for (const auto& c : cases) {
        ineff inf;
        inf.is_on = true;
        inf.num = 1;
        inf.sta_beg(1) = c.beg;
        inf.sta_end(1) = c.end;
        inf.el(1) = c.el;
        inf.is_perm(1) = c.perm;
        auto ps = slices({{2, 28}});
        int count = 1;
        sl_ineff(5.0f, inf, xc, se, false, *ps, count);
        EXPECT_EQ(list(*ps, count), c.want) << c.beg << " " << c.el;
    }
}

// sumawp and sumk: region sums, Manning's n-free conveyance with the 0.1 perimeter
// threshold, and equivalent n (truth: Manning's formula by hand).
TEST(Slices, RegionSums) {
    mod_data::mann_coef = 1.486f;
    auto ks = std::make_unique<kslice>();
    const float v[][5] = {{0, 10, 10, 11, 300}, {10, 20, 100, 30, 4000}, {20, 30, 20, 0.05f, 200}};
    for (auto& s : v) {
        ++ks->num;
        ks->sta_beg(ks->num) = s[0];
        ks->sta_end(ks->num) = s[1];
        ks->area(ks->num) = s[2];
        ks->wp(ks->num) = s[3];
        ks->k(ks->num) = s[4];
    }
    region4 a, p;
    sumawp(*ks, a, p, 10, 20);
    EXPECT_EQ(a(1), 130.0f);
    EXPECT_EQ(a(2), 10.0f);
    EXPECT_EQ(a(3), 100.0f);
    EXPECT_EQ(p(4), 0.05f);
    auto xs = std::make_unique<xs_i>();
    const double kf_l = 1.486 * std::pow(10.0, 5.0 / 3.0) / std::pow(11.0, 2.0 / 3.0);
    const double kf_m = 1.486 * std::pow(100.0, 5.0 / 3.0) / std::pow(30.0, 2.0 / 3.0);
    // not subdivided: the channel keeps the hydraulics' values
    region4 k, n;
    k(3) = 5000;
    n(3) = 0.035f;
    sumk(*ks, *xs, 10, 20, k, n);
    EXPECT_EQ(k(1), 5500.0f);
    EXPECT_EQ(k(3), 5000.0f);
    EXPECT_REL(n(2), kf_l / 300, 1e-5);
    EXPECT_EQ(n(4), 0.0f);  // perimeter 0.05: no n-free conveyance
    EXPECT_REL(n(1), (0.035 * 5000 + kf_l) / 5500, 1e-5);
    // subdivided: the channel is summed from its slices
    xs->is_channel_subdivided = true;
    sumk(*ks, *xs, 10, 20, k, n);
    EXPECT_EQ(k(3), 4000.0f);
    EXPECT_REL(n(3), kf_m / 4000, 1e-5);
    EXPECT_REL(n(1), (kf_l + kf_m) / 4500, 1e-5);
    // a region of conveyance 0.01 or less keeps its raw sum
    ks->k(1) = 0.005f;
    sumk(*ks, *xs, 10, 20, k, n);
    EXPECT_REL(n(2), kf_l, 1e-5);
}

// sumaitw: set 1 - set 2 + set 3, undefined values skipped, non-positive totals undefined
// (truth: hand arithmetic).
TEST(Slices, CombineSets) {
    prop_block p1, p2, p3, t;
    for (int i = 1; i <= 48; ++i) {
        p1.w(i) = 10;
        p2.w(i) = 3;
        p3.w(i) = 1;
    }
    p2.w(2) = undefined;
    p2.w(4) = 20;
    sumaitw(true, true, true, p1, p2, p3, t);
    EXPECT_EQ(t.w(1), 8.0f);
    EXPECT_EQ(t.w(2), 11.0f);
    EXPECT_EQ(t.w(4), undefined);  // 10 - 20 + 1 < 0
    EXPECT_EQ(t.w(9), 8.0f);
    EXPECT_EQ(t.w(34), 8.0f);
}

// xstlmr: a dry overbank is undefined, the flow goes to the wet regions by conveyance,
// the sums add the velocity head alpha Q^2 / (2 g A^2) (truth: closed form).
TEST(Slices, FlowDistribution) {
    mod_data::mann_coef = 1.486f;
    mod_data::gravity = 32.174f;
    region4 q, a, p, k, v;
    q(1) = 1000;
    a(1) = 100, a(2) = 20, a(3) = 80, a(4) = 0;
    p(1) = 40, p(2) = 10, p(3) = 30, p(4) = 0;
    k(1) = 5000, k(2) = 1000, k(3) = 4000, k(4) = 0;
    float n = -1;
    const xstlmr_sums s = xstlmr(1.1f, q, a, p, k, v, n, 50.0f, 49.0f);
    EXPECT_EQ(q(2), 200.0f);
    EXPECT_EQ(q(3), 800.0f);
    EXPECT_EQ(v(2), 10.0f);
    EXPECT_EQ(v(3), 10.0f);
    EXPECT_EQ(v(1), 10.0f);
    for (float* x : {&a(4), &p(4), &k(4), &q(4), &v(4)}) EXPECT_EQ(*x, undefined);
    const double head = 1.1 * 1000.0 * 1000.0 / (2 * 32.174 * 100.0 * 100.0);
    EXPECT_REL(s.s1, 50.0 + head, 1e-6);
    EXPECT_REL(s.s2, 50.0 + head, 1e-6);
    EXPECT_REL(s.s3, 49.0 + head, 1e-6);
    EXPECT_REL(n, 1.486 * std::pow(100.0, 5.0 / 3.0) / std::pow(40.0, 2.0 / 3.0) / 5000.0, 1e-5);
    // a dry section: no velocity head
    region4 q0, a0, p0, k0, v0;
    q0(1) = 10;
    a0.fill(0), p0.fill(0), k0.fill(0);
    const xstlmr_sums d = xstlmr(1.0f, q0, a0, p0, k0, v0, n, 3.0f, 2.0f);
    EXPECT_EQ(v0(1), 0.0f);
    EXPECT_EQ(d.s1, 3.0f);
    EXPECT_EQ(d.s3, 2.0f);
}

namespace {
// Area and wetted perimeter of slice [a, b] under ws on a piecewise-linear ground:
// exact for straight segments (trapezoid rule on the depth, segment lengths).
std::pair<double, double> slice_props(const se_record& se, float ws, float a, float b) {
    std::vector<double> xs{a};
    for (int k = 1; k <= se.num; ++k)
        if (se.sta(k) > a && se.sta(k) < b) xs.push_back(se.sta(k));
    xs.push_back(b);
    auto ground = [&se](double x) { return static_cast<double>(seintr(se, static_cast<float>(x)).y); };
    double area = 0, wp = 0;
    for (size_t i = 1; i < xs.size(); ++i) {
        const double g0 = ground(xs[i - 1]), g1 = ground(xs[i]), dx = xs[i] - xs[i - 1];
        area += dx * ((ws - g0) + (ws - g1)) / 2;
        wp += std::hypot(dx, g1 - g0);
    }
    return {area, wp};
}

// Wet ranges of a section, split at the bank stations, summed by region.
void region_sums(const se_record& se, float ws, float chst_l, float chst_r, region4& a, region4& p, region4& k,
                 region4& n) {
    auto ps = std::make_unique<pslice>();
    xs_c xc;
    levee lv;
    encrbl en;
    clip_list ca, cb;
    const wet_flags f = watbreak(ws, xc, se, lv, en, *ps, ca, cb);
    ASSERT_FALSE(f.dry);
    int count = ps->num;
    const float banks[] = {chst_l, chst_r};
    sl_break(*ps, count, banks, 1, 1);
    auto ks = std::make_unique<kslice>();
    ks->num = count;
    for (int s = 1; s <= count; ++s) {
        const auto [area, wp] = slice_props(se, ws, ps->sta_beg(s), ps->sta_end(s));
        ks->sta_beg(s) = ps->sta_beg(s);
        ks->sta_end(s) = ps->sta_end(s);
        ks->area(s) = static_cast<float>(area);
        ks->wp(s) = static_cast<float>(wp);
        ks->k(s) = static_cast<float>(1.486 / 0.04 * std::pow(area, 5.0 / 3.0) / std::pow(wp, 2.0 / 3.0));
    }
    sumawp(*ks, a, p, chst_l, chst_r);
    auto xs = std::make_unique<xs_i>();
    xs->is_channel_subdivided = true;
    sumk(*ks, *xs, chst_l, chst_r, k, n);
}
}  // namespace

// Trapezoid (bed width 10, side slopes 1:1, banks at the toes) at depth 4: areas, wetted
// perimeters, conveyances and equivalent n by region (truth: closed form of the trapezoid).
TEST(Slices, TrapezoidClosedForm) {
    mod_data::mann_coef = 1.486f;
    se_record se = trapezoid();
    region4 a, p, k, n;
    region_sums(se, 4.0f, 10, 20, a, p, k, n);
    const double y = 4, r2 = std::sqrt(2.0);
    EXPECT_REL(a(1), 10 * y + y * y, 1e-6);
    EXPECT_REL(a(2), y * y / 2, 1e-6);
    EXPECT_REL(a(3), 10 * y, 1e-6);
    EXPECT_REL(p(1), 10 + 2 * r2 * y, 1e-6);
    EXPECT_REL(p(4), r2 * y, 1e-6);
    auto conv = [](double area, double wp) { return 1.486 / 0.04 * std::pow(area, 5.0 / 3.0) / std::pow(wp, 2.0 / 3.0); };
    EXPECT_REL(k(3), conv(10 * y, 10), 1e-5);
    EXPECT_REL(k(1), conv(10 * y, 10) + 2 * conv(y * y / 2, r2 * y), 1e-5);
    for (int r = 1; r <= 4; ++r) EXPECT_REL(n(r), 0.04, 1e-5);  // one n everywhere
}

// W section (two V channels and a hump of 6): at 4 two wet ranges, two triangles; at 8 one
// range over the hump (truth: closed form).
TEST(Slices, WSectionClosedForm) {
    mod_data::mann_coef = 1.486f;
    se_record se;
    const float pts[][2] = {{0, 10}, {10, 0}, {20, 6}, {30, 0}, {40, 10}};
    for (auto& q : pts) {
        ++se.num;
        se.sta(se.num) = q[0];
        se.el(se.num) = q[1];
    }
    region4 a, p, k, n;
    // ws 4: two triangles of depth 4, widths 4 + 4*10/6 each
    region_sums(se, 4.0f, 15, 25, a, p, k, n);
    const double w = 4 + 4 * 10.0 / 6;
    EXPECT_REL(a(1), 2 * (4 * w / 2), 1e-5);
    EXPECT_REL(p(1), 2 * (std::hypot(4.0, 4.0) + std::hypot(4 * 10.0 / 6, 4.0)), 1e-5);
    // ws 8: one range over the hump; each half: a triangle (2..10) and a trapezoid (10..20)
    region_sums(se, 8.0f, 15, 25, a, p, k, n);
    EXPECT_REL(a(1), 2 * (0.5 * 8 * 8 + 0.5 * (8 + 2) * 10), 1e-5);
}

// At the slice capacity every slice keeps its wall flags: splitting with 749 slices
// moves the last slice's flags to slice 750, a wall slice can be inserted as slice 750,
// removing a slice from a full list moves slice 750's flags down, and one more slice
// stops the run (truth: hand-built lists of unit slices).
TEST(Slices, WallFlagsAtCapacity) {
    auto ps = std::make_unique<pslice>();
    int count = slice_max - 1;
    for (int k = 1; k <= count; ++k) {
        ps->sta_beg(k) = static_cast<float>(k - 1);
        ps->sta_end(k) = static_cast<float>(k);
    }
    ps->is_wall_slice[count] = ps->is_wall_left[count] = true;
    new_sl(*ps, count, count - 1, static_cast<float>(count - 1) - 0.5f);
    ASSERT_EQ(count, slice_max);
    EXPECT_EQ(ps->sta_beg(slice_max), static_cast<float>(slice_max - 2));
    EXPECT_EQ(ps->sta_end(slice_max), static_cast<float>(slice_max - 1));
    EXPECT_TRUE(ps->is_wall_slice[slice_max] && ps->is_wall_left[slice_max]);
    EXPECT_FALSE(ps->is_wall_slice[slice_max - 1] || ps->is_wall_left[slice_max - 1]);

    // A clip-out stretch over the first slice removes it; the flags follow their slices.
    sl_check(*ps, count, 5.0f, trapezoid(), stretches({{-1, 1}}));
    ASSERT_EQ(count, slice_max - 1);
    EXPECT_TRUE(ps->is_wall_slice[slice_max - 1] && ps->is_wall_left[slice_max - 1]);

    // A wall slice inserted as the 750th slice.
    se_record wall;
    const float pts[][2] = {{0, 10}, {0, 0}, {800, 0}, {800, 10}};
    for (auto& p : pts) {
        ++wall.num;
        wall.sta(wall.num) = p[0];
        wall.el(wall.num) = p[1];
    }
    int pos = count + 1;
    sl_chk_v(800.0f, 5.0f, wall, false, *ps, pos, count);
    ASSERT_EQ(count, slice_max);
    EXPECT_TRUE(ps->is_wall_slice[slice_max]);
    EXPECT_FALSE(ps->is_wall_left[slice_max]);

    test::CaptureOutput cap;
    int p2 = 1;
    EXPECT_THROW(sl_chk_v(0.0f, 5.0f, wall, true, *ps, p2, count), RunStop);
    EXPECT_THROW(new_sl(*ps, count, 1, 0.5f), RunStop);
}
