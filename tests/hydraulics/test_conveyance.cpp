// Conveyance subdivision: channel slicing with n breakpoints, composite n by the
// Horton-Einstein formula, channel classification, ground breaks, target stations.
#include <cmath>
#include <string>
#include <vector>

#include "hydraulics/conveyance.h"
#include "hydraulics/hydpar.h"
#include "core/run_stop.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;

// V-shaped channel between banks 0 and 100 with n breakpoints at 30 and 70.
std::unique_ptr<xs_i> v_channel() {
    return make_section({{-10, 10}, {0, 5}, {50, 0}, {100, 5}, {110, 10}},
                        {{-10, 0.05f}, {30, 0.03f}, {70, 0.04f}}, 0, 100);
}

// Not composite: three channel conveyance slices (cut at 30 and 70); composite: one
// channel conveyance slice while the property slices are still cut at 30 and 70.
TEST(Conveyance, ChannelSlicesWithBreakpoints) {
    auto xs = v_channel();
    xs->is_channel_subdivided = true;
    auto o = make_result();
    xs_ctl xc;
    xc.chst_l = 0;
    xc.chst_r = 100;
    kbreak(4.0f, xc, xs->se, *xs, o->ksl, o->sl);
    ASSERT_EQ(o->ksl.num, 3);
    EXPECT_EQ(o->ksl.sta_end(1), 30.0f);
    EXPECT_EQ(o->ksl.sta_end(2), 70.0f);

    xs->is_channel_composite = true;
    kbreak(4.0f, xc, xs->se, *xs, o->ksl, o->sl);
    ASSERT_EQ(o->ksl.num, 1);
    EXPECT_EQ(o->ksl.sta_beg(1), 0.0f);
    EXPECT_EQ(o->ksl.sta_end(1), 100.0f);
    ASSERT_EQ(o->sl.num, 3);
    EXPECT_EQ(o->sl.sta_end(1), 30.0f);
    EXPECT_EQ(o->sl.sta_end(2), 70.0f);
}

// Composite n of two halves with equal perimeters and n 0.02 and 0.04 is
// ((0.02^1.5 + 0.04^1.5)/2)^(2/3) (the formula, not a rounded example value).
TEST(Conveyance, CompositeNByFormula) {
    auto xs = make_section({{0, 5}, {0, 0}, {100, 0}, {100, 5}}, {{0, 0.02f}, {50, 0.04f}}, 0, 100);
    auto sl = std::make_unique<prop_slices>();
    sl->num = 2;
    sl->sta_beg(1) = 0;
    sl->sta_end(1) = 50;
    sl->sta_beg(2) = 50;
    sl->sta_end(2) = 100;
    sl->wp(1) = sl->wp(2) = 52;
    bool valid = false;
    const float n = mann_ch(*xs, *sl, 0, 100, valid);
    EXPECT_REL(n, std::pow((std::pow(0.02, 1.5) + std::pow(0.04, 1.5)) / 2, 2.0 / 3.0), 1e-6);
    EXPECT_TRUE(valid);
}

// Composite channel through hydpar: the channel conveyance is Manning with the
// perimeter-weighted composite n of the three regions (perimeters from the V sides).
TEST(Conveyance, CompositeChannelConveyanceThroughHydpar) {
    auto xs = v_channel();
    xs->is_channel_subdivided = true;
    xs->is_channel_composite = true;
    auto o = make_result();
    xs_ctl xc;
    hydpar(4.0f, 100.0f, *xs, xc, *o);
    // Water from 10 to 90; side slope 10 H : 1 V, so perimeter per unit station sqrt(1.01).
    const double s = std::sqrt(1.01);
    const double p1 = 20 * s, p2 = 40 * s, p3 = 20 * s;
    const double n = std::pow((std::pow(0.05, 1.5) * p1 + std::pow(0.03, 1.5) * p2 + std::pow(0.04, 1.5) * p3) /
                                  (p1 + p2 + p3), 2.0 / 3.0);
    const double a = 4.0 * 80 / 2;
    EXPECT_REL(o->hp.area(3), a, 1e-6);
    EXPECT_REL(o->hp.k(3), test::manning_k(n, a, p1 + p2 + p3), 2e-5);
    EXPECT_TRUE(o->is_composite);
}

// Channel classification: a breakpoint on a flat bottom (|dy| < 0.01 on both pieces)
// is no reason for a composite n; a steep side piece is.
TEST(Conveyance, Chaninit) {
    const float sta_flat[] = {0, 0, 100, 100}, el_flat[] = {5, 0, 0, 5};
    const float n_sta[] = {0, 50};
    chaninit_result r = chaninit(sta_flat, el_flat, 4, n_sta, 2, 5.0f, 0, 100);
    EXPECT_TRUE(r.has_breaks);
    EXPECT_FALSE(r.is_composite);
    const float sta_v[] = {0, 50, 100}, el_v[] = {5, 0, 5};
    const float n_sta_v[] = {0, 20};
    r = chaninit(sta_v, el_v, 3, n_sta_v, 2, 5.0f, 0, 100);
    EXPECT_TRUE(r.has_breaks);
    EXPECT_FALSE(r.is_composite);  // 20 H over 2 V is flatter than 5
    r = chaninit(sta_v, el_v, 3, n_sta_v, 2, 20.0f, 0, 100);
    EXPECT_TRUE(r.is_composite);
    const float n_one[] = {0};
    r = chaninit(sta_v, el_v, 3, n_one, 1, 20.0f, 0, 100);
    EXPECT_FALSE(r.has_breaks);
}

// A slightly negative slice area (-0.3) is taken as 0 without a message.
TEST(Conveyance, SmallNegativeAreaBecomesZero) {
    auto xs = make_section({{0, 5}, {0, 0}, {10, 0}, {10, 5}}, {{0, 0.03f}}, 0, 10);
    kslice k;
    k.num = 1;
    k.sta_beg(1) = 0;
    k.sta_end(1) = 10;
    k.area(1) = -0.3f;
    k.wp(1) = 1.0f;
    test::CaptureOutput cap;
    convey(k, *xs, 0, 10);
    EXPECT_EQ(k.area(1), 0.0f);
    EXPECT_EQ(k.k(1), 0.0f);
    EXPECT_EQ(cap.text(), "");
}

// One conveyance slice over 0-10 ft with an area of -2 ft2, below what the computation
// takes as 0.
kslice negative_slice() {
    kslice k;
    k.num = 1;
    k.sta_beg(1) = 0;
    k.sta_end(1) = 10;
    k.area(1) = -2.0f;
    k.wp(1) = 1.0f;
    return k;
}

// A negative area below -0.5 stops the run with the message block.
TEST(Conveyance, NegativeAreaStopsTheRun) {
    auto xs = make_section({{0, 5}, {0, 0}, {10, 0}, {10, 5}}, {{0, 0.03f}}, 0, 10);
    kslice k = negative_slice();
    test::CaptureOutput cap;
    EXPECT_THROW(convey(k, *xs, 0, 10), RunStop);
    EXPECT_NE(cap.text().find("NEGATIVE AREA IN SUBROUTINE CONVEY"), std::string::npos);
    EXPECT_NE(cap.text().find("BETWEEN STATION 0.00 AND 10.00"), std::string::npos);
}

// The stop message names the section of the node computed or named last; a node number
// outside the nodes names none and leaves the last one.
TEST(Conveyance, NegativeAreaNamesTheSectionNamedLast) {
    struct Case {
        std::vector<int32_t> named;  // the nodes named in turn (the first by a computation)
        std::string where;           // the names the message prints
    };
    const Case cases[] = {
        {{2}, "Big Creek Lower 200"},
        {{2, 1}, "Big Creek Upper 1200"},
        {{1, 7}, "Big Creek Upper 1200"},
        {{1, 0, 2}, "Big Creek Lower 200"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        mod_data::node_a.allocate(2);
        mod_data::node_a(1).river_name = "Big Creek       ";
        mod_data::node_a(1).reach_name = "Upper";
        mod_data::node_a(1).rs_text = "1200    ";
        mod_data::node_a(2).river_name = "Big Creek";
        mod_data::node_a(2).reach_name = "Lower";
        mod_data::node_a(2).rs_text = "200";
        mod_data::hydpar_named_node = 0;
        mod_data::hydpar_river_name = mod_data::hydpar_reach_name = mod_data::hydpar_river_station = "";
        auto xs = make_section({{0, 5}, {0, 0}, {10, 0}, {10, 5}}, {{0, 0.03f}}, 0, 10);
        for (std::size_t i = 0; i < c.named.size(); ++i) {
            if (i > 0) {
                hyd_node_names(c.named[i]);
                continue;
            }
            xs->ns = c.named[0];
            auto o = make_result();
            xs_ctl xc;
            hydpar(2.0f, 10.0f, *xs, xc, *o);
        }
        kslice k = negative_slice();
        test::CaptureOutput cap;
        EXPECT_THROW(convey(k, *xs, 0, 10), RunStop);
        if (c.where.empty())
            EXPECT_EQ(cap.text().find("Big Creek"), std::string::npos) << cap.text();
        else
            EXPECT_NE(cap.text().find("\n" + c.where + "\n"), std::string::npos) << c.where << "\n" << cap.text();
    }
}

// Ground breaks with criteria 0: every interior ground point of a slice cuts it
// (the test at the slice's end point cuts at the last interior point).
TEST(Conveyance, SebrekWithoutCriteriaCutsAtEveryPoint) {
    auto xs = make_section({{0, 5}, {10, 3}, {20, 1}, {30, 0}, {40, 2}, {50, 5}}, {{0, 0.03f}}, 0, 50);
    kslice k;
    k.num = 1;
    k.sta_beg(1) = 0;
    k.sta_end(1) = 50;
    sebrek(xs->se, k, 0.0f, 0.0f);
    ASSERT_EQ(k.num, 5);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(k.sta_end(i), 10.0f * i);
}

// A slice that ends at a water's edge inside a ground segment (a V at half depth, 5..15):
// with criteria 0 its last interior ground point cuts it too, one slice per wetted segment.
TEST(Conveyance, SebrekCutsAtTheLastPointBeforeAWaterEdge) {
    auto xs = make_section({{0, 102}, {10, 100}, {20, 102}}, {{0, 0.03f}}, 0, 20);
    kslice k;
    k.num = 1;
    k.sta_beg(1) = 5;
    k.sta_end(1) = 15;
    sebrek(xs->se, k, 0.0f, 0.0f);
    ASSERT_EQ(k.num, 2);
    EXPECT_EQ(k.sta_end(1), 10.0f);
    EXPECT_EQ(k.sta_beg(2), 10.0f);
    EXPECT_EQ(k.sta_end(2), 15.0f);
    // A distance criterion wider than the last segment leaves it with the one before.
    kslice w;
    w.num = 1;
    w.sta_beg(1) = 5;
    w.sta_end(1) = 15;
    sebrek(xs->se, w, 6.0f, 0.0f);
    EXPECT_EQ(w.num, 1);
}

// k_find on four equal slices 25 wide (conveyance 100, area 50 each): half the
// conveyance from the left is reached at station 50, 150 from the right at 62.5
// (uniform conveyance per area); a target above the total gives the end station.
TEST(Conveyance, KFind) {
    auto ksl = std::make_unique<kslice>();
    auto sl = std::make_unique<prop_slices>();
    ksl->num = sl->num = 4;
    for (int i = 1; i <= 4; ++i) {
        ksl->sta_beg(i) = sl->sta_beg(i) = 25.0f * static_cast<float>(i - 1);
        ksl->sta_end(i) = sl->sta_end(i) = 25.0f * static_cast<float>(i);
        ksl->k(i) = 100.0f;
        ksl->area(i) = sl->area(i) = 50.0f;
    }
    EXPECT_REL(k_find(*ksl, *sl, 0.0f, 200.0f, +1), 50.0, 1e-6);
    EXPECT_REL(k_find(*ksl, *sl, 100.0f, 150.0f, -1), 62.5, 1e-6);
    EXPECT_REL(k_find(*ksl, *sl, 10.0f, 50.0f, +1), 22.5, 1e-6);  // 2 cfs per ft2: 25 ft2 beyond 10
    EXPECT_EQ(k_find(*ksl, *sl, 0.0f, 1000.0f, +1), 100.0f);
    EXPECT_EQ(k_find(*ksl, *sl, 100.0f, 1000.0f, -1), 0.0f);
}

}  // namespace
}  // namespace wep
