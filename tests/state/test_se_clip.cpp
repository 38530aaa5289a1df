// Polyline intersection, clipping and envelopes on hand-drawn lines whose crossings
// and envelopes are worked out by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "state/se_clip.h"
#include "model_services/se_line_fixture.h"
#include "test_util.h"

using namespace wep;

namespace {
using Pts = std::vector<std::pair<float, float>>;
se_record make(std::initializer_list<std::pair<float, float>> pts) { return test::se_line_of(pts); }
Pts points(const se_record& se) {
    Pts v;
    for (int k = 1; k <= se.num; ++k) v.push_back({se.sta(k), se.el(k)});
    return v;
}
std::vector<std::pair<float, float>> stretches(const clip_list& cl) {
    std::vector<std::pair<float, float>> v;
    for (int k = 1; k <= cl.num; ++k) v.push_back({cl.sta_beg(k), cl.sta_end(k)});
    return v;
}
}  // namespace

// line_int: crossing of the diagonals, parallel lines undefined, vertical segments exact,
// and the same crossing far from the origin (truth: hand values; shift invariance).
TEST(SeClip, LineIntersection) {
    xy_point p = line_int(0, 0, 10, 10, 0, 10, 10, 0);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 5.0f);
    p = line_int(0, 0, 10, 10, 0, 1, 10, 11);
    EXPECT_EQ(p.x, undefined);
    EXPECT_EQ(p.y, undefined);
    p = line_int(3.3f, 0, 3.3f, 10, 0, 1, 10, 2);
    EXPECT_EQ(p.x, 3.3f);
    EXPECT_ABS(p.y, 1.33, 1e-5);
    p = line_int(0, 1, 10, 2, 7.7f, 0, 7.7f, 10);
    EXPECT_EQ(p.x, 7.7f);
    // a shallow crossing at large stations: same as at the origin, shifted
    const float sx = 100000.0f, sy = 5000.0f;
    const xy_point o = line_int(0, 0, 8, 1, 0, 0.75f, 8, 0.25f);
    const xy_point f = line_int(sx, sy, sx + 8, sy + 1, sx, sy + 0.75f, sx + 8, sy + 0.25f);
    EXPECT_EQ(f.x, o.x + sx);
    EXPECT_EQ(f.y, o.y + sy);
    EXPECT_EQ(o.x, 4.0f);
    EXPECT_EQ(o.y, 0.5f);
    const xy_point d = line_int_old(0, 0, 8, 1, 0, 0.75f, 8, 0.25f);
    EXPECT_EQ(d.x, 4.0f);
}

// lineclip: stretches where A lies above B (truth: crossings worked by hand).
TEST(SeClip, Clip) {
    const se_record flat = make({{0, 2}, {10, 2}});
    clip_list cl;
    lineclip(make({{0, 5}, {4, 6}, {10, 5}}), flat, cl);  // wholly above
    EXPECT_EQ(stretches(cl), (Pts{{0, 10}}));
    EXPECT_TRUE(cl.is_on);
    lineclip(make({{0, 1}, {10, 0}}), flat, cl);  // wholly below
    EXPECT_EQ(cl.num, 0);
    EXPECT_FALSE(cl.is_on);
    lineclip(make({{0, 5}, {5, 0}, {10, 5}}), flat, cl);  // V dipping below: two stretches
    EXPECT_EQ(stretches(cl), (Pts{{0, 3}, {7, 10}}));
    lineclip(make({{0, 5}, {5, 2}, {10, 5}}), flat, cl);  // touching vertex: not split
    EXPECT_EQ(stretches(cl), (Pts{{0, 10}}));
    lineclip(make({{0, 0}, {4, 4}, {10, 4}}), make({{0, 2}, {2, 2}, {10, 2}}), cl);  // crossing at a B vertex
    EXPECT_EQ(stretches(cl), (Pts{{2, 10}}));
    // A running on B from x = 4 to 6 counts as clipped
    lineclip(make({{0, 0}, {4, 2}, {6, 2}, {10, 0}}), flat, cl);
    EXPECT_EQ(stretches(cl), (Pts{{4, 6}}));
}

// linehigh: self envelope, a pier inside a section joined by horizontal extensions,
// the lower envelope in true elevations, a crossing point (truth: envelopes by hand).
TEST(SeClip, Envelope) {
    const se_record sec = make({{0, 10}, {10, 0}, {20, 0}, {30, 10}});
    se_record r;
    touch_range t = linehigh(sec, sec, true, r);
    EXPECT_EQ(points(r), points(sec));
    EXPECT_EQ(t.left, 0.0f);
    EXPECT_EQ(t.right, 30.0f);

    const se_record pier = make({{12, 0}, {12, 5}, {14, 5}, {14, 0}});
    t = linehigh(sec, pier, true, r);
    EXPECT_EQ(points(r), (Pts{{0, 10}, {10, 0}, {12, 0}, {12, 5}, {14, 5}, {14, 0}, {20, 0}, {30, 10}}));
    EXPECT_EQ(t.left, 10.0f);
    EXPECT_EQ(t.right, 20.0f);
    t = linehigh(sec, pier, false, r);
    EXPECT_EQ(points(r), (Pts{{0, 0}, {10, 0}, {12, 0}, {14, 0}, {20, 0}, {30, 0}}));

    t = linehigh(make({{0, 0}, {10, 10}}), make({{0, 5}, {10, 5}}), true, r);
    EXPECT_EQ(points(r), (Pts{{0, 5}, {5, 5}, {10, 10}}));
    EXPECT_EQ(t.left, 5.0f);
    EXPECT_EQ(t.right, 5.0f);
    t = linehigh(make({{0, 0}, {10, 10}}), make({{0, 5}, {10, 5}}), false, r);
    EXPECT_EQ(points(r), (Pts{{0, 0}, {5, 5}, {10, 5}}));
}

// The lateral-structure forms give the same answers on arrays with their own lower bounds
// (truth: the se_record forms above).
TEST(SeClip, LateralProfileForms) {
    auto lp = [](std::initializer_list<std::pair<float, float>> pts, long lo) {
        lat_profile p;
        p.sta_a.allocate(lo, lo + static_cast<long>(pts.size()) - 1);
        p.elev_a.allocate(lo, lo + static_cast<long>(pts.size()) - 1);
        long k = lo;
        for (auto [s, e] : pts) {
            p.sta_a(k) = s;
            p.elev_a(k) = e;
            ++k;
        }
        p.num_pt = static_cast<int>(pts.size());
        return p;
    };
    clip_list cl;
    lineclip_lse(lp({{0, 5}, {5, 0}, {10, 5}}, 0), lp({{0, 2}, {10, 2}}, 3), cl);
    EXPECT_EQ(stretches(cl), (Pts{{0, 3}, {7, 10}}));
    lat_profile out;
    linehigh_lse(lp({{0, 0}, {10, 10}}, 0), lp({{0, 5}, {10, 5}}, 1), true, out);
    ASSERT_EQ(out.num_pt, 3);
    EXPECT_EQ(out.sta_a(2), 5.0f);
    EXPECT_EQ(out.elev_a(3), 10.0f);
}

// Capacities: an envelope of two interleaved 750-point lines and a 228th stretch stop the
// run through the failure path (truth: limits 750 and 227).
TEST(SeClip, Capacities) {
    se_record a, b, r;
    for (int k = 1; k <= se_line_max; ++k) {
        a.sta(k) = static_cast<float>(k);
        a.el(k) = 0.0f;
        b.sta(k) = k + 0.5f;
        b.el(k) = (k % 2) ? 1.0f : -1.0f;
    }
    a.num = b.num = se_line_max;
    test::CaptureOutput cap;
    EXPECT_THROW(linehigh(a, b, true, r), RunStop);
    EXPECT_NE(cap.text().find("LINEHIGH"), std::string::npos);
    se_record saw;
    for (int k = 1; k <= 460; ++k) {
        saw.sta(k) = static_cast<float>(k);
        saw.el(k) = (k % 2) ? 1.0f : -1.0f;
    }
    saw.num = 460;
    se_record zero = make({{0, 0}, {500, 0}});
    clip_list cl;
    EXPECT_THROW(lineclip(saw, zero, cl), RunStop);
}
