// Sections with a lid: a 10 ft rectangle whose lid underside lies at 4 ft (set 2, a
// box outline rising to the walls) and a bridge deck over the middle of a wider
// rectangle; truth: area = rectangle minus the submerged lid, wetted perimeter =
// ground plus the lid's wetted outline, computed by hand.
#include <algorithm>
#include <cmath>
#include <memory>

#include "hydraulics/hydpar.h"
#include "hydraulics/lids_piers.h"
#include "hydraulics/steady_friction.h"
#include "model_services/xs_elev_summary.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::lidded_box;

// Below the lid the section is the plain rectangle (regime 1); at the underside the
// lid set is active with no area (its underside adds 10 ft of perimeter); above it
// the submerged lid is taken out of the area and its wetted outline (underside and
// the faces up to the water) is added to the perimeter (regime 2).
TEST(Lidded, AreaAndPerimeterUnderALid) {
    auto xs = lidded_box();
    auto o = test::make_result();
    struct c {
        float ws;
        double area, wp;
        int regime;
    };
    for (const c& k : {c{3.0f, 30, 16, 1}, c{4.0f, 40, 28, 1}, c{5.0f, 40, 20 + 10 + 2, 2}, c{8.0f, 40, 26 + 18, 2}}) {
        xs_ctl xc;
        hydpar(k.ws, 100.0f, *xs, xc, *o);
        ASSERT_FALSE(o->is_dry) << k.ws;
        EXPECT_REL(o->hp.area(1), k.area, 1e-6) << k.ws;
        EXPECT_REL(o->hp.wp(1), k.wp, 1e-6) << k.ws;
        EXPECT_REL(o->hp.k(1), test::manning_k(0.03, k.area, k.wp), 1e-5) << k.ws;
        EXPECT_EQ(xc.regime, k.regime) << k.ws;
    }
    // Set 1 alone (method 1) ignores the lid and keeps regime 1.
    xs_ctl xc;
    xc.method = 1;
    hydpar(8.0f, 100.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.area(1), 80.0, 1e-6);
    EXPECT_EQ(xc.regime, 1);
}

// A calibration factor acts once on a lidded section, as on a single set: the
// conveyance of the combination is Manning with n x 1.2 (water at 5: A 40, P 32).
TEST(Lidded, RoughnessFactorActsOnce) {
    auto xs = lidded_box();
    xs->is_n_cal = true;
    xs->n_fac_cal = 1.2f;
    auto o = test::make_result();
    xs_ctl xc;
    hydpar(5.0f, 100.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.k(1), test::manning_k(0.03 * 1.2, 40, 32), 1e-5);
    EXPECT_EQ(xs->n_val(1), 0.03f);
}

// Froude number under a lid: on a call that follows one at or above the lid (regime
// carried on the control record), the depth is taken above the mean bed
// ELMAX - A/T of set 1 at its top (20 - 200/10 = 0): Fr = V / sqrt(g d), by the section
// hydraulics and by froude().
TEST(Lidded, FroudeAboveTheMeanBed) {
    auto xs = lidded_box();
    auto o = test::make_result();
    xs_ctl xc;
    hydpar(8.0f, 100.0f, *xs, xc, *o);
    ASSERT_EQ(xc.regime, 2);
    hydpar(8.0f, 100.0f, *xs, xc, *o);
    EXPECT_REL(o->mrb, 0.0, 1e-6);
    const double v = 100.0 / 40.0;
    const double fr = std::sqrt(std::max(1.0, static_cast<double>(o->hp.alpha))) * v / std::sqrt(32.174 * 8.0);
    EXPECT_REL(o->hp.fr_t, fr, 1e-5);
    EXPECT_EQ(o->hp.fr_t, o->hp.fr_m);
    // froude() of the section at that water surface follows the same rule (not the
    // top-width form of the whole section) and leaves the record's numbers as they were;
    // below the lid (regime 1) it is V / sqrt(g A / T).
    o->hp.fr_t = 0.5f;
    const froude_pair f = froude(8.0f, 100.0f, *xs, xc, *o);
    EXPECT_REL(f.total, fr, 1e-5);
    EXPECT_EQ(f.channel, f.total);
    EXPECT_EQ(o->hp.fr_t, 0.5f);
    xs_ctl xc1;
    EXPECT_REL(froude(3.0f, 100.0f, *xs, xc1, *o).total, (100.0 / 30.0) / std::sqrt(32.174 * 3.0), 1e-5);
}

// Debris outline: one raft 10 wide (half width 5) centred at 50, 3 deep below the
// water at 6 (ground 0): the line runs at ELMAX and drops to the raft bottom 3 under
// it. Two overlapping rafts with equal bottoms merge into one drop.
TEST(Lidded, DebrisOutline) {
    p_debris_set d;
    d.num = 1;
    d.sta(1) = 50;
    d.half_width(1) = 10;  // raft width
    d.val_2(1) = 3;        // raft depth
    d.el_gr(1) = 20;       // top of the raft search
    d.el_beg(1) = 0;       // floor
    se_line set2;
    set2.num = 2;
    set2.sta(1) = 0;
    set2.sta(2) = 100;
    se_line out;
    p_d_lid(6.0f, 21.0f, d, set2, out);
    const float want[][2] = {{0, 21}, {45, 21}, {45, 3}, {55, 3}, {55, 21}, {100, 21}};
    ASSERT_EQ(out.num, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out.sta(i + 1), want[i][0]) << i;
        EXPECT_EQ(out.el(i + 1), want[i][1]) << i;
    }
    d.num = 2;
    d.sta(2) = 58;
    d.half_width(2) = 10;
    d.val_2(2) = 3;
    d.el_gr(2) = 20;
    d.el_beg(2) = 0;
    p_d_lid(6.0f, 21.0f, d, set2, out);
    const float merged[][2] = {{0, 21}, {45, 21}, {45, 3}, {63, 3}, {63, 21}, {100, 21}};
    ASSERT_EQ(out.num, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out.sta(i + 1), merged[i][0]) << i;
        EXPECT_EQ(out.el(i + 1), merged[i][1]) << i;
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// A bridge deck over the middle of a 40 ft rectangle: the deck spans 10..30 with its
// underside at 4 (set 2 rises to the top of the walls outside it). Truth by hand:
// below the underside the plain rectangle (A = 40 y, P = 40 + 2 y); at the underside
// the deck adds its 20 ft underside to the perimeter; above it the submerged part of
// the deck, 20 (y - 4), is taken out of the area, and the underside and the two deck
// faces, 20 + 2 (y - 4), are added to the perimeter. Conveyance by Manning on the
// combined area and perimeter.
TEST(Lidded, BridgeDeckOverTheChannel) {
    auto xs = test::bridge_deck_rectangle();
    auto o = test::make_result();
    for (double y : {3.0, 4.0, 5.0, 6.5}) {
        double a = 40 * y, p = 40 + 2 * y;
        if (y >= 4) p += 20;
        if (y > 4) {
            a -= 20 * (y - 4);
            p += 2 * (y - 4);
        }
        xs_ctl xc;
        hydpar(static_cast<float>(y), 500.0f, *xs, xc, *o);
        ASSERT_FALSE(o->is_dry) << y;
        EXPECT_REL(o->hp.area(1), a, 1e-6) << y;
        EXPECT_REL(o->hp.wp(1), p, 1e-6) << y;
        EXPECT_REL(o->hp.k(1), test::manning_k(0.03, a, p), 1e-5) << y;
        EXPECT_REL(o->hp.vel(1), 500.0 / a, 1e-5) << y;
    }
}

// The counted-slice copy: every field of the first num slices (wall flags 0..num), the
// count and the switches come from the source; the entries beyond the count keep the
// destination's values. Checked field by field against records filled with distinct
// values.
TEST(Lidded, SliceCopyTakesTheCountedSlices) {
    constexpr int num = 5;
    auto from = std::make_unique<prop_slices>(), to = std::make_unique<prop_slices>();
    auto kfrom = std::make_unique<kslice>(), kto = std::make_unique<kslice>();
    const auto val = [](int field, int s, float base) { return base + 100.0f * field + s; };
    for (int s = 1; s <= slice_max; ++s) {
        for (auto* r : {from.get(), to.get()}) {
            const float base = r == from.get() ? 1.0e5f : 2.0e5f;
            int f = 0;
            for (auto* a : {&r->sta_beg, &r->sta_end, &r->area, &r->area_all, &r->wp, &r->wp_all, &r->mom,
                            &r->mom_all, &r->el_ineff})
                (*a)(s) = val(++f, s, base);
            const bool on = r == from.get();
            r->is_ineff(s) = on;
            r->is_ineff_full(s) = on;
            r->is_ineff_perm(s) = on;
            r->is_wall_slice[static_cast<std::size_t>(s)] = on;
            r->is_wall_left[static_cast<std::size_t>(s)] = on;
        }
        for (auto* r : {kfrom.get(), kto.get()}) {
            const float base = r == kfrom.get() ? 1.0e5f : 2.0e5f;
            int f = 0;
            for (auto* a : {&r->sta_beg, &r->sta_end, &r->area, &r->wp, &r->k}) (*a)(s) = val(++f, s, base);
        }
    }
    from->is_wall_slice[0] = from->is_wall_left[0] = true;
    from->num = kfrom->num = num;
    from->is_lid = from->is_lid_set = true;
    to->num = kto->num = 40;

    copy_used(*to, *from);
    copy_used(*kto, *kfrom);
    EXPECT_EQ(to->num, num);
    EXPECT_EQ(kto->num, num);
    EXPECT_TRUE(to->is_lid);
    EXPECT_TRUE(to->is_lid_set);
    for (int s = 0; s <= slice_max; ++s) {
        const bool in = s <= num;
        const auto i = static_cast<std::size_t>(s);
        EXPECT_EQ(to->is_wall_slice[i], in) << s;
        EXPECT_EQ(to->is_wall_left[i], in) << s;
        if (s == 0) continue;
        const float base = in ? 1.0e5f : 2.0e5f;
        int f = 0;
        for (auto* a : {&to->sta_beg, &to->sta_end, &to->area, &to->area_all, &to->wp, &to->wp_all, &to->mom,
                        &to->mom_all, &to->el_ineff})
            EXPECT_EQ((*a)(s), val(++f, s, base)) << "field " << f << " slice " << s;
        EXPECT_EQ(to->is_ineff(s), in) << s;
        EXPECT_EQ(to->is_ineff_full(s), in) << s;
        EXPECT_EQ(to->is_ineff_perm(s), in) << s;
        f = 0;
        for (auto* a : {&kto->sta_beg, &kto->sta_end, &kto->area, &kto->wp, &kto->k})
            EXPECT_EQ((*a)(s), val(++f, s, base)) << "conveyance field " << f << " slice " << s;
    }
}

// The result of a lidded section does not depend on what the result record held
// before: a record that last held a computation with more slices and a flow
// distribution gives, field by field, what a fresh record gives (the flow
// distribution all zero when none is asked for).
TEST(Lidded, ResultIndependentOfThePreviousRecord) {
    auto xs = test::bridge_deck_rectangle();
    auto used = test::make_result(), fresh = test::make_result();
    xs->q_dist.num = 4;
    for (int i = 1; i <= 5; ++i) xs->q_dist.sta(i) = 10.0f * static_cast<float>(i - 1);
    xs_ctl first;
    first.is_q_dist = true;
    hydpar(6.5f, 500.0f, *xs, first, *used);
    ASSERT_GT(used->q_dist.num, 0);
    for (float ws : {5.0f, 4.0f, 3.0f}) {
        xs_ctl a, b;
        hydpar(ws, 500.0f, *xs, a, *used);
        hydpar(ws, 500.0f, *xs, b, *fresh);
        ASSERT_FALSE(fresh->is_dry) << ws;
        EXPECT_EQ(a.regime, b.regime) << ws;
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(used->hp.area(r), fresh->hp.area(r)) << ws;
            EXPECT_EQ(used->hp.wp(r), fresh->hp.wp(r)) << ws;
            EXPECT_EQ(used->hp.k(r), fresh->hp.k(r)) << ws;
            EXPECT_EQ(used->hp.q(r), fresh->hp.q(r)) << ws;
            EXPECT_EQ(used->tw(r), fresh->tw(r)) << ws;
        }
        EXPECT_EQ(used->hp.alpha, fresh->hp.alpha) << ws;
        EXPECT_EQ(used->m_static, fresh->m_static) << ws;
        ASSERT_EQ(used->ksl.num, fresh->ksl.num) << ws;
        ASSERT_EQ(used->sl.num, fresh->sl.num) << ws;
        for (int s = 1; s <= fresh->ksl.num; ++s) {
            EXPECT_EQ(used->ksl.sta_beg(s), fresh->ksl.sta_beg(s)) << ws;
            EXPECT_EQ(used->ksl.k(s), fresh->ksl.k(s)) << ws;
        }
        for (int s = 1; s <= fresh->sl.num; ++s) {
            EXPECT_EQ(used->sl.sta_beg(s), fresh->sl.sta_beg(s)) << ws;
            EXPECT_EQ(used->sl.area(s), fresh->sl.area(s)) << ws;
            EXPECT_EQ(used->sl.wp_all(s), fresh->sl.wp_all(s)) << ws;
        }
        ASSERT_EQ(used->q_dist.num, fresh->q_dist.num) << ws;
        int differ = 0;
        for (int i = 1; i <= q_dist_sub_max; ++i)
            for (int c = 1; c <= 9; ++c) differ += used->q_dist.val(i, c) != fresh->q_dist.val(i, c);
        EXPECT_EQ(differ, 0) << ws;
    }
}

}  // namespace
}  // namespace wep
