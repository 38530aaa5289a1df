// Slice-list operations and region sums against hand-built slice lists and the
// closed forms of Manning's formula and the velocity head.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "services/slices.h"
#include "state/mod_data.h"
#include "test_util.h"

using namespace wep;

namespace {
using Pairs = std::vector<std::pair<float, float>>;
std::unique_ptr<pslice> slices(std::initializer_list<std::pair<float, float>> s) {
    auto ps = std::make_unique<pslice>();
    for (auto [b, e] : s) {
        ++ps->num;
        ps->sta_beg(ps->num) = b;
        ps->sta_end(ps->num) = e;
    }
    return ps;
}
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
