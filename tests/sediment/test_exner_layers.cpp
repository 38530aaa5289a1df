// Layer thickness and unit weight, user bed-layer thickness, the equilibrium depth, the
// cover limit and the Thomas erosion limit. Truth: the layer formulas by hand, the
// equilibrium depth of a one-class bed in closed form (the covered fraction reaches 1
// inside the first band of the class), the cover limit's kept mass 0.1 x limit x area x
// unit weight.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exner_fixture.h"
#include "sediment/exner_layers.h"
#include "test_util.h"

namespace wep {
namespace {

using ExnerLayers = test::ExnerSection;

// Thickness counts the classes in use, the total all 20; an empty layer and a section
// without bed area give thickness 0 and the last class's unit weight.
TEST_F(ExnerLayers, ThicknessAndUnitWeightByHand) {
    mod_sed::unit_weight_tons_a(7) = 0.04f;
    mod_sed::unit_weight_tons_a(8) = 0.06f;
    xs.bed_area = 100.0f;
    xs.cover.mass_a(6) = 10.0f;
    xs.cover.mass_a(7) = 8.0f;
    xs.cover.mass_a(3) = 5.0f;  // outside the classes in use
    const sed_layer_measure m = sed_depth_uw_cover(con, set, xs);
    EXPECT_REL(xs.cover.mass_total, 23.0, 1e-6);
    EXPECT_REL(m.thickness, 10.0 / (100 * 0.05) + 8.0 / (100 * 0.04), 1e-6);
    EXPECT_REL(m.unit_wt, 23.0 / (100 * 4.0), 1e-6);
    EXPECT_EQ(xs.cover.unit_wt, m.unit_wt);

    sed_ly ly = xs.cover;
    sed_depth_uw_layer(con, xs, ly);
    EXPECT_REL(ly.thickness, 4.0, 1e-6);
    EXPECT_EQ(ly.unit_wt_calc, m.unit_wt);
    EXPECT_EQ(ly.unit_wt, m.unit_wt);

    const sed_layer_measure e = sed_depth_uw_surface(con, set, xs);
    EXPECT_EQ(e.thickness, 0.0f);
    EXPECT_EQ(e.unit_wt, 0.06f);

    // No bed area: an empty measure, never a division by 0.
    xs.bed_area = 0.0f;
    const sed_layer_measure z = sed_depth_uw_cover(con, set, xs);
    EXPECT_EQ(z.thickness, 0.0f);
    EXPECT_EQ(z.unit_wt, 0.06f);
    EXPECT_REL(xs.cover.mass_total, 23.0, 1e-6);
}

TEST_F(ExnerLayers, UserBedLayerThickness) {
    EXPECT_EQ(sed_depth_bed_layers(xs), 0.0f);
    xs.bed_ly_a.allocate(3);
    xs.bed_ly_a(1).thickness = 1.5f;
    xs.bed_ly_a(2).thickness = 0.25f;
    xs.bed_ly_a(3).thickness = 9.0f;
    xs.num_bed_ly = 2;
    EXPECT_EQ(sed_depth_bed_layers(xs), 0.0f);  // is_bed_ly off
    xs.is_bed_ly = true;
    EXPECT_REL(sed_depth_bed_layers(xs), 1.75, 1e-7);
    xs.num_bed_ly = 0;
    EXPECT_EQ(sed_depth_bed_layers(xs), 0.0f);
}

// One class in use (8, 0.25-0.5 mm): the first two bands add nothing (d1 = d2, and the
// largest-class band carries 1 - dp2 - fr = 0), so the covered fraction grows only in the
// class's own band from ded1 = ded(1.4142 rep) to ded2 = ded(0.7071 rep) with tff = 0.5:
// saa = 0.75 (ded2 - ded1) / rep, and depth_equil = ded1 + rep / 0.75.
class EquilibriumDepth : public test::ExnerSection {
protected:
    void SetUp() override {
        test::ExnerSection::SetUp();
        con.class_first = con.class_sand_first = con.class_last = con.last_armor_class = 8;
        xs.class_max = 8;
        frac.fill(0.0f);
        frac(8) = 1.0f;
        hyd.q_sub_a(2) = 1000.0f;
        hyd.eff_width_a(2) = 100.0f;
        hyd.eff_depth_a(2) = 2.0f;
    }
    double udf() const {
        const double suk = 29.3 * 1.49 * std::sqrt(1.65 / 30.0);
        return std::pow(10.0 / suk, 3.0);
    }
    double ded(double d) const { return std::pow(udf() / d, 2.0 / 7.0); }
    Fixed1<float, 21> frac;
};

TEST_F(EquilibriumDepth, OneClassBedClosedForm) {
    const double rep = mod_sed::class_size_a(8).mean;
    const double ded1 = ded(1.4142 * rep);
    ASSERT_GT(0.75 * (ded(0.5 * 1.4142 * rep) - ded1) / rep, 1.0);  // the band completes the cover
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    const double de = ded1 + rep / 0.75;
    EXPECT_REL(hyd.depth_equil, de, 2e-5);
    EXPECT_REL(xs.d_stable, udf() / std::pow(de, 3.5), 1e-4);
}

// A flow deeper than every band's equilibrium depth: the last depth of the halving and
// the representative diameter of the first sand class.
TEST_F(EquilibriumDepth, NoBandCompletesTheCover) {
    hyd.eff_depth_a(2) = 100.0f;
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    EXPECT_REL(hyd.depth_equil, ded(0.5 * 1.4142 * mod_sed::class_size_a(8).mean), 2e-5);
    EXPECT_EQ(xs.d_stable, mod_sed::class_size_a(8).mean);
}

// A first section with an empty base leaves class_max at 0: the last class in use stands
// in for it.
TEST_F(EquilibriumDepth, ClassMaxBelowOneTakesTheLastClass) {
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    const float de = hyd.depth_equil, ds = xs.d_stable;
    xs.class_max = 0;
    hyd.depth_equil = -1.0f;
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    EXPECT_EQ(hyd.depth_equil, de);
    EXPECT_EQ(xs.d_stable, ds);
}

// A dry subsection (no width, no depth) gives a finite equilibrium depth of 0.
TEST_F(EquilibriumDepth, DrySectionIsFinite) {
    hyd.q_sub_a(2) = 0.0f;
    hyd.eff_width_a(2) = 0.0f;
    hyd.eff_depth_a(2) = 0.0f;
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    EXPECT_TRUE(std::isfinite(hyd.depth_equil));
    EXPECT_EQ(hyd.depth_equil, 0.0f);
    EXPECT_TRUE(std::isfinite(xs.d_stable));
}

// Three classes: the result lies between the flow depth and the largest band depth, and
// a coarser bed armours at a shallower depth.
TEST_F(EquilibriumDepth, CoarserBedArmoursShallower) {
    con.class_first = con.class_sand_first = 6;
    xs.class_max = 8;
    frac.fill(0.0f);
    frac(6) = 0.6f, frac(7) = 0.3f, frac(8) = 0.1f;
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    const float fine = hyd.depth_equil;
    frac(6) = 0.1f, frac(7) = 0.3f, frac(8) = 0.6f;
    sed_depth_equil(con, set, hyd, xs, mod_sed::class_size_a, frac);
    const float coarse = hyd.depth_equil;
    EXPECT_GT(fine, hyd.eff_depth_a(2));
    EXPECT_GT(coarse, hyd.eff_depth_a(2));
    EXPECT_LT(coarse, fine);
}

// The depth is kept with its inputs and given again only when all of them stand: after a
// first call, each case changes one input (one that moves the depth or the stable size)
// and calls again on the same record; the result must be a fresh computation's (a record
// without a kept depth), bit for bit, and a call with nothing changed must give the kept
// result. Two beds: a fifth of it coarser than sand (the coarse bands' bounds count), and
// a bed all sand with hardly any of class 8 (the cover completes in class 7's band, so
// that class's size counts).
TEST_F(EquilibriumDepth, KeptDepthFollowsEveryInput) {
    con.class_first = con.class_sand_first = 6;
    xs.class_max = 8;
    const float sg_all = mod_sed::g_spec_g_a(21);
    using sizes_t = Fixed1<sed_class_size, 20>;
    struct change {
        const char* name;
        bool is_sand_bed;
        std::function<void(sed_con_rec&, sed_c&, sed_xs&, Fixed1<float, 21>&, sizes_t&)> apply;
    };
    const std::vector<change> cases = {
        {"nothing", false, [](auto&, auto&, auto&, auto&, auto&) {}},
        {"nothing, sand bed", true, [](auto&, auto&, auto&, auto&, auto&) {}},
        {"depth", false, [](auto&, sed_c& h, auto&, auto&, auto&) { h.eff_depth_a(2) = 7.0f; }},
        {"flow", false, [](auto&, sed_c& h, auto&, auto&, auto&) { h.q_sub_a(2) = 1200.0f; }},
        {"width", false, [](auto&, sed_c& h, auto&, auto&, auto&) { h.eff_width_a(2) = 80.0f; }},
        {"fraction", false, [](auto&, auto&, auto&, Fixed1<float, 21>& f, auto&) { f(6) = 0.4f, f(8) = 0.2f; }},
        {"largest class", false, [](auto&, auto&, sed_xs& x, auto&, auto&) { x.class_max = 7; }},
        {"armour class", false, [](sed_con_rec& c, auto&, auto&, auto&, auto&) { c.last_armor_class = 7; }},
        {"last class", false, [](sed_con_rec& c, auto&, auto&, auto&, auto&) { c.class_last = 7; }},
        {"first sand class", false, [](sed_con_rec& c, auto&, auto&, auto&, auto&) { c.class_sand_first = 7; }},
        {"class size", true, [](auto&, auto&, auto&, auto&, sizes_t& z) { z(7).mean *= 1.1f; }},
        {"last class size", false, [](auto&, auto&, auto&, auto&, sizes_t& z) { z(8).mean *= 1.1f; }},
        {"band bound", false, [](auto&, auto&, auto&, auto&, sizes_t& z) { z(8).upper *= 1.2f; }},
        {"specific gravity", false, [](auto&, auto&, auto&, auto&, auto&) { mod_sed::g_spec_g_a(21) = 2.5f; }},
    };
    for (const change& c : cases) {
        SCOPED_TRACE(c.name);
        sed_con_rec con1 = con;
        sed_c hyd1 = hyd;
        sed_xs xs1 = xs;
        Fixed1<float, 21> frac1;
        frac1.fill(0.0f);
        if (c.is_sand_bed) {
            frac1(6) = 0.6999f, frac1(7) = 0.3f, frac1(8) = 0.0001f;
        } else {
            frac1(6) = 0.5f, frac1(7) = 0.2f, frac1(8) = 0.1f;
        }
        sizes_t sizes1 = mod_sed::class_size_a;
        sed_depth_equil(con1, set, hyd1, xs1, sizes1, frac1);
        const float de0 = hyd1.depth_equil, ds0 = xs1.d_stable;
        c.apply(con1, hyd1, xs1, frac1, sizes1);
        sed_c hyd2 = hyd1;
        sed_xs xs2 = xs1;
        xs2.equil_kept = sed_equil_kept{};
        sed_depth_equil(con1, set, hyd2, xs2, sizes1, frac1);  // fresh
        hyd1.depth_equil = -1.0f;
        xs1.d_stable = -1.0f;
        sed_depth_equil(con1, set, hyd1, xs1, sizes1, frac1);  // on the kept record
        mod_sed::g_spec_g_a(21) = sg_all;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(hyd1.depth_equil), std::bit_cast<std::uint32_t>(hyd2.depth_equil));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(xs1.d_stable), std::bit_cast<std::uint32_t>(xs2.d_stable));
        if (std::string(c.name).starts_with("nothing")) {
            EXPECT_EQ(hyd1.depth_equil, de0);
            EXPECT_EQ(xs1.d_stable, ds0);
        } else {
            EXPECT_TRUE(hyd2.depth_equil != de0 || xs2.d_stable != ds0) << "the change moves nothing";
        }
    }
}

// The cover limit: at the limit nothing moves; above it the cover keeps
// 0.1 x limit x area x unit weight, every class in the same proportion.
TEST_F(ExnerLayers, CoverLimit) {
    xs.bed_area = 100.0f;
    xs.cover.mass_a(6) = 3.0f;
    xs.cover.mass_a(7) = 1.0f;
    xs.cover.mass_total = 4.0f;
    xs.inactive.mass_a(6) = 10.0f;
    const sed_xs before = xs;
    hyd.wt_trans_max = 55.0f;
    sed_cover_check(con, set, hyd, xs, 2.0f, 0.05f);
    EXPECT_EQ(xs.cover.mass_a, before.cover.mass_a);
    EXPECT_EQ(hyd.wt_trans_max, 55.0f);

    sed_cover_check(con, set, hyd, xs, 2.01f, 0.05f);
    const double w_new = 0.1 * 2.0 * 100.0 * 0.05;
    EXPECT_REL(hyd.wt_trans_max, w_new, 1e-6);
    EXPECT_REL(xs.cover.mass_a(6), 3.0 * w_new / 4.0, 1e-6);
    EXPECT_REL(xs.cover.mass_a(7), 1.0 * w_new / 4.0, 1e-6);
    EXPECT_REL(xs.cover.mass_total, w_new, 1e-6);
    EXPECT_REL(xs.cover.mass_total_noncoh, w_new, 1e-6);
    EXPECT_REL(xs.inactive.mass_a(6), 10.0 + 3.0 * (1 - w_new / 4.0), 1e-6);
    EXPECT_REL(xs.inactive.mass_a(7), 3000.0 + 1.0 * (1 - w_new / 4.0), 1e-6);
    for (int k = 6; k <= 8; ++k) EXPECT_REL(layers(xs, k), layers(before, k), 1e-7);
    EXPECT_REL(xs.inactive.mass_total, xs.inactive.mass_a(6) + xs.inactive.mass_a(7) + xs.inactive.mass_a(8), 1e-7);
}

// A cover of at most mass_tol moves nothing, yet sets the limit and its totals.
TEST_F(ExnerLayers, CoverLimitWithAnEmptyCover) {
    xs.cover.mass_a(6) = 5e-8f;
    xs.cover.mass_total = 5e-8f;
    sed_cover_check(con, set, hyd, xs, 3.0f, 0.05f);
    EXPECT_REL(hyd.wt_trans_max, 0.1 * 2.0 * 1000.0 * 0.05, 1e-6);
    EXPECT_EQ(xs.cover.mass_a(6), 0.0f);  // below the tolerance
    EXPECT_EQ(xs.cover.mass_total, 0.0f);
    EXPECT_REL(xs.inactive.mass_total, 6000.0, 1e-7);
}

// Erosion limit of the Thomas transfer: nothing without scour, everything when the scour
// depth passes both layers, else the cover and the inactive material above the depth.
TEST_F(ExnerLayers, ErosionLimitAboveTheEquilibriumDepth) {
    xs.bed_area = 100.0f;
    xs.cover.mass_a.fill(0.0f);
    xs.inactive.mass_a.fill(0.0f);
    xs.cover.mass_a(6) = 5.0f;      // 1 ft
    xs.inactive.mass_a(7) = 20.0f;  // 4 ft
    const struct {
        float depth_equil;
        double expect;
    } cases[] = {{4.0f, 0.0}, {5.0f, 0.0}, {5.5f, 5.0}, {8.0f, 5.0 + 20.0 * 0.5}, {10.0f, 25.0}, {20.0f, 25.0}};
    for (const auto& c : cases) {
        hyd.eff_depth_a(2) = 5.0f;
        hyd.depth_equil = c.depth_equil;
        sed_xsec_layer(con, set, hyd, xs);
        EXPECT_REL(hyd.wt_trans_max, c.expect, 1e-6) << "depth_equil " << c.depth_equil;
    }
}

}  // namespace
}  // namespace wep
