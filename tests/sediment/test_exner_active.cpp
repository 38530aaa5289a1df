// The active-layer bed update of one section and increment, and the thickness rules and
// resizing of its active layer. Truth: the per-class mass balance (inflow + mass held from
// the last increment = outflow + change of all layers + change of the overbank deposit +
// mass held back, within the layer floors of mass_tol), the thickness rules and the dune
// polynomial by hand, layer moves by hand (mass = thickness x bed area x unit weight, the
// bed-area ratio), the growth steps of the layer array (max(4, half its size)), and the
// Partheniades mass-erosion share 1 - m1 (tau_cm - tau_ce) / m.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "exner_fixture.h"
#include "sediment/exner_active.h"
#include "sediment/exner_active_layer.h"
#include "sediment/exner_layers.h"
#include "sediment/exner_setup.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

class ActiveLayer : public test::ExnerSection {
protected:
    void SetUp() override {
        test::ExnerSection::SetUp();
        active_reset();
    }
    // The fixture's section as element 1 of the model's sections (the layer array grows there).
    void active_reset() {
        reset();
        con.is_active_layer = true;
        con.is_active_x_d90 = true;
        con.active_mult = 2.0f;
        set.is_eh = true;
        mod_sed::sed_xs_a.allocate(1);
        xs.sed_pt = 1;
        xs.bed_area_0 = xs.bed_area;
        mod_sed::sed_xs_a(1) = xs;
    }
    sed_xs& X() { return mod_sed::sed_xs_a(1); }

    // User bed layers, each with the given thickness and class masses (tons over the bed area).
    void add_bed_layers(int alloc, const std::vector<float>& thick, const std::vector<std::vector<float>>& m,
                        float thick_max = 0.0f) {
        sed_xs& x = X();
        mod_sed::ms_init_sed_xs_bed_ly(1, alloc);
        x.is_bed_ly = true;
        x.num_bed_ly = static_cast<int32_t>(thick.size());
        x.bed_area_ly = x.bed_area;
        x.bed_ly_thick_max = thick_max;
        for (size_t j = 0; j < thick.size(); ++j) {
            sed_bed& b = x.bed_ly_a(static_cast<long>(j) + 1);
            b.thickness = thick[j];
            b.thick_max = thick_max;
            for (size_t k = 0; k < m[j].size(); ++k) b.mass_a(static_cast<long>(k) + con.class_first) = m[j][k];
            for (int k = 1; k <= 20; ++k) b.mass_total += b.mass_a(k);
        }
    }

    // All bed mass of class k, bed layers at bed_area / bed_area_ly.
    double bed_mass(const sed_xs& x, int k) const {
        double t = double(x.cover.mass_a(k)) + x.surface.mass_a(k) + x.inactive.mass_a(k);
        if (x.is_bed_ly && x.bed_ly_a.allocated()) {
            const double a = x.bed_area_ly > 0 ? double(x.bed_area) / x.bed_area_ly : 1.0;
            for (long j = 1; j <= x.bed_ly_a.ubound(); ++j) t += a * x.bed_ly_a(j).mass_a(k);
        }
        return t;
    }
    void run() {
        sed_xs& x = X();
        for (int k = 1; k <= 20; ++k) {
            inflow[k] = double(mass.mass_in_a(k)) + mass.mass_bank_a(k);
            bed0[k] = bed_mass(x, k);
            ob0[k] = x.mass_overbank_a(k);
            held0[k] = x.mass_held_a(k);
            ch0[k] = x.mass_adj_ch_a(k);
            obp0[k] = x.mass_adj_ob_a(k);
        }
        if (is_ad) sed_exner_active_ad(con, set, grade, hyd, cap, x, sta, mod_sed::class_size_a, mass, qw, "");
        else sed_exner_active(con, set, grade, hyd, cap, x, sta, mod_sed::class_size_a, mass, qw, "");
    }
    bool is_ad = false;  // run the second form of the update
    // Per-class balance within the layer floors: at most (2N + 1) resizings add mass_tol to a class.
    void expect_balance(int lo = 6, int hi = 8) {
        const sed_xs& x = X();
        const double allowance = (2.0 * std::max(con.num_exch, 1) + 1.0) * con.mass_tol;
        for (int k = lo; k <= hi; ++k) {
            const double d_bed = bed_mass(x, k) - bed0[k];
            const double d_ob = double(x.mass_overbank_a(k)) - ob0[k];
            const double lhs = inflow[k] + held0[k];
            const double rhs = double(mass.mass_out_a(k)) + d_bed + d_ob + x.mass_held_a(k);
            // Float round-off of the stored masses: 2e-6 of the largest of them.
            const double scale = std::max({std::fabs(lhs), bed0[k], ob0[k], 1.0});
            EXPECT_ABS(lhs, rhs, allowance + 2e-6 * scale) << "class " << k;
            // The booked bed change and its hand-over to the bed adjustment.
            EXPECT_ABS(x.mass_bed_change_a(k), d_bed + d_ob, allowance + 2e-6 * scale) << "class " << k;
            EXPECT_ABS(double(x.mass_adj_ob_a(k)) - obp0[k], d_ob, 2e-6 * scale) << "class " << k;
            EXPECT_ABS(double(x.mass_adj_ch_a(k)) - ch0[k], d_bed, allowance + 2e-6 * scale) << "class " << k;
            EXPECT_EQ(x.mass_out_a(k), mass.mass_out_a(k));
        }
        double sum = 0;
        for (int k = con.class_first; k <= con.class_last; ++k) sum += mass.mass_out_a(k);
        EXPECT_ABS(mass.mass_out_a(21), sum, 1e-6 * std::max(sum, 1.0));
    }
    void expect_finite() {
        const sed_xs& x = X();
        const Fixed1<float, 21>* arrays[] = {&x.mass_out_a,   &x.mass_bed_change_a, &x.mass_capacity_a,
                                             &x.concentration_a, &x.mass_adj_ch_a,  &x.mass_adj_ob_a,
                                             &mass.mass_out_a, &x.subsurface_a,     &x.inactive_a};
        for (const auto* a : arrays)
            for (int k = 1; k <= 21; ++k) EXPECT_TRUE(std::isfinite((*a)(k))) << k;
        for (int k = 1; k <= 20; ++k) EXPECT_TRUE(std::isfinite(bed_mass(x, k))) << k;
        EXPECT_TRUE(std::isfinite(x.subsurface_thickness) && std::isfinite(x.inactive_thickness));
        EXPECT_TRUE(std::isfinite(x.fall_vel) && std::isfinite(hyd.active_depth));
        for (int l = 1; l <= 3; ++l)
            for (int j = 1; j <= 5; ++j) EXPECT_TRUE(std::isfinite(x.diam_a(l, j)));
    }
    void set_inflow(float a, float b, float c) {
        mass.mass_in_a(6) = a, mass.mass_in_a(7) = b, mass.mass_in_a(8) = c;
        mass.mass_in_a(21) = a + b + c;
    }
    // Thickness (ft) of the surface layer over the section's bed area.
    float surface_thickness() { return sed_depth_uw_surface(con, set, X()).thickness; }

    sed_qw_xs qw;
    double inflow[21] = {}, bed0[21] = {}, ob0[21] = {}, held0[21] = {}, ch0[21] = {}, obp0[21] = {};
};

// Target thickness by rule, by hand; the first rule that applies wins.
TEST_F(ActiveLayer, TargetThicknessRules) {
    hyd.d90_active = 0.01f;
    hyd.depth_a(2) = 4.0f;
    hyd.eff_depth_a(2) = 5.0f;
    hyd.depth_equil = 3.0f;
    hyd.slope = 0.001f;
    grade.d50_a(2) = 0.002f;
    struct Case {
        const char* name;
        bool d90, x_d90, x_depth, equil, bedform;
        int depth_method;
        double want;
    } cases[] = {
        {"none", false, false, false, false, false, 0, 0.0},
        {"d90", true, false, false, false, false, 0, 0.01},
        {"X d90", false, true, false, false, false, 0, 0.02},
        {"X d90 before X depth", false, true, true, false, false, 0, 0.02},
        {"X depth", false, false, true, false, false, 0, 2.0 * 4.0},
        {"equilibrium depth", false, false, false, true, false, 0, 3.0},
        {"bed forms, effective depth", false, false, false, false, true, 0, 2.5 * 5.0 * std::pow(0.002 / 5.0, 0.3)},
        {"bed forms, method depth", false, false, false, false, true, 2, 2.5 * 4.0 * std::pow(0.002 / 4.0, 0.3)},
    };
    for (const Case& c : cases) {
        con.is_active_d90 = c.d90;
        con.is_active_x_d90 = c.x_d90;
        con.is_active_x_depth = c.x_depth;
        con.is_active_equil = c.equil;
        con.is_active_bedform = c.bedform;
        set.depth_method = c.depth_method;
        sed_active_surface_depth(con, set, grade, hyd, X());
        EXPECT_REL(hyd.active_depth, c.want, 1e-5) << c.name;
    }
    // The test override of the model's second node.
    mod_data::node_a.allocate(2);
    mod_data::node_a(2).node_name = "ACTIVELAYER     ";
    sed_active_surface_depth(con, set, grade, hyd, X());
    EXPECT_REL(hyd.active_depth, 0.01, 1e-7);
}

// Dune height: theta = D S / ((sg - 1) d50); 0 outside 0.25 .. 1.5; at theta 0.75 H/D = 0.269485.
TEST_F(ActiveLayer, DuneHeight) {
    const float d50 = 0.001f, sg = 2.65f;
    auto depth_for = [&](double theta) { return float(theta * (sg - 1.0) * d50 / 0.01); };
    EXPECT_REL(sed_active_surface_bedform(d50, depth_for(0.75), 0.01f, sg), 0.269485 * depth_for(0.75), 1e-4);
    EXPECT_EQ(sed_active_surface_bedform(d50, depth_for(0.2499), 0.01f, sg), 0.0f);
    EXPECT_EQ(sed_active_surface_bedform(d50, depth_for(1.5001), 0.01f, sg), 0.0f);
    EXPECT_GT(sed_active_surface_bedform(d50, depth_for(0.2501), 0.01f, sg), 0.0f);
    EXPECT_EQ(sed_active_surface_bedform(0.0f, 1.0f, 0.01f, sg), 0.0f);  // no grain size: no NaN
    // Through the rule: dune height with the set's depth.
    con.is_active_x_d90 = false;
    con.is_active_bedform = con.is_bedform_dune = true;
    mod_sed::g_spec_g_a(21) = sg;
    grade.d50_a(2) = d50;
    hyd.eff_depth_a(2) = depth_for(0.75);
    hyd.slope = 0.01f;
    sed_active_surface_depth(con, set, grade, hyd, X());
    EXPECT_REL(hyd.active_depth, 0.269485 * depth_for(0.75), 1e-4);
}

// Resizing against the inactive layer, by hand (unit weight 0.05 tons/ft3, bed 1000 ft2).
TEST_F(ActiveLayer, ResizingAgainstTheInactiveLayer) {
    con.is_active_x_d90 = false;
    con.is_active_d90 = true;
    sed_xs& x = X();
    // Growth of an empty active layer to 0.02 ft: 1 ton by the inactive fractions (1/3, 1/2, 1/6).
    hyd.d90_active = 0.02f;
    sed_active_surface_check(con, set, grade, hyd, x);
    const double f[3] = {1.0 / 3, 0.5, 1.0 / 6}, ina[3] = {2000, 3000, 1000};
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(x.surface.mass_a(k), f[k - 6], 1e-5) << k;
        EXPECT_REL(x.inactive.mass_a(k), ina[k - 6] - f[k - 6], 1e-6) << k;
    }
    EXPECT_REL(surface_thickness(), 0.02, 1e-5);
    EXPECT_REL(x.surface.mass_total, 1.0, 1e-5);
    // Within 5 %: 0.0196 ft against 0.02 ft changes nothing.
    for (int k = 6; k <= 8; ++k) x.surface.mass_a(k) = float(0.98 * f[k - 6]);
    const sed_xs keep = x;
    sed_active_surface_check(con, set, grade, hyd, x);
    EXPECT_EQ(x.surface.mass_a, keep.surface.mass_a);
    EXPECT_EQ(x.inactive.mass_a, keep.inactive.mass_a);
    // Shrink to 0.01 ft: half a ton back to the inactive layer.
    for (int k = 6; k <= 8; ++k) x.surface.mass_a(k) = float(f[k - 6]);
    hyd.d90_active = 0.01f;
    const float ina6 = x.inactive.mass_a(6);
    sed_active_surface_check(con, set, grade, hyd, x);
    EXPECT_REL(surface_thickness(), 0.01, 1e-5);
    EXPECT_REL(x.inactive.mass_a(6) - ina6, 0.5 * f[0], 1e-3);
    // No rule: the whole active layer goes down, each class keeping mass_tol.
    con.is_active_d90 = false;
    sed_active_surface_check(con, set, grade, hyd, x);
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(x.surface.mass_a(k), con.mass_tol) << k;
    EXPECT_EQ(hyd.active_depth, 0.0f);
}

// Growth from the bed layers (layers 0.5, 0.3, 0.2 ft from the top down; 25 tons per ft):
// the top alone, two layers with a partial, all layers, and the bed-area ratio.
TEST_F(ActiveLayer, GrowthFromTheBedLayers) {
    struct Case {
        float target;  // ft
        float area_ly;
        int top_after;
        double r;  // thickness left in the partial layer
    } cases[] = {{0.1f, 1000.0f, 3, 0.4}, {0.7f, 1000.0f, 2, 0.1}, {1.5f, 1000.0f, 1, 0.0}, {0.1f, 500.0f, 3, 0.4}};
    for (const Case& c : cases) {
        active_reset();
        con.is_active_x_d90 = false;
        con.is_active_d90 = true;
        // 25 tons per ft of layer over 1000 ft2 at 0.05 tons/ft3 = 50 tons/ft; one class (7).
        add_bed_layers(3, {0.2f, 0.3f, 0.5f}, {{0, 10, 0}, {0, 15, 0}, {0, 25, 0}});
        sed_xs& x = X();
        x.bed_area_ly = c.area_ly;
        hyd.d90_active = c.target;
        sed_active_surface_check(con, set, grade, hyd, x);
        SCOPED_TRACE(c.target);
        EXPECT_EQ(x.num_bed_ly, c.top_after);
        const double a = 1000.0 / c.area_ly;
        const double taken = std::min(double(c.target), 1.0) * 50.0;  // tons over bed_area_ly
        EXPECT_REL(x.surface.mass_a(7), a * taken, 1e-5);
        EXPECT_REL(x.bed_ly_a(c.top_after).thickness, c.r, 1e-5);
        for (int j = c.top_after + (c.r > 0 ? 1 : 0); j <= 3; ++j) {
            EXPECT_TRUE(x.bed_ly_a(j).is_emptied) << j;
            EXPECT_EQ(x.bed_ly_a(j).mass_a(7), 0.0f) << j;
        }
        if (c.r > 0) {
            EXPECT_TRUE(x.bed_ly_a(c.top_after).is_open);
            EXPECT_FALSE(x.bed_ly_a(c.top_after).is_emptied);
            EXPECT_REL(x.bed_ly_a(c.top_after).mass_a(7), c.r * 50.0, 1e-4);
        }
    }
}

// Stacking an excess: the top layer is filled to thick_max, new layers take thick_max each,
// the array grows by max(4, half its size), and the layers below the top stay as they were.
TEST_F(ActiveLayer, StackingGrowsTheLayerArrayKeepingOldLayers) {
    con.is_active_x_d90 = false;
    con.is_active_d90 = true;
    add_bed_layers(2, {0.3f, 0.1f}, {{5, 5, 5}, {1, 2, 2}}, 0.2f);
    sed_xs& x = X();
    x.bed_ly_a(1).krone_shear = 0.7f;
    x.bed_ly_a(2).krone_shear = 0.9f;
    const sed_bed layer1 = x.bed_ly_a(1);
    // An active layer of 1.0 ft (50 tons by 1/3 each) shrinks to 0.05 ft: 0.95 ft goes down:
    // 0.1 ft into layer 2, then 4 new layers of 0.2 ft and one of 0.05 ft.
    for (int k = 6; k <= 8; ++k) x.surface.mass_a(k) = 50.0f / 3.0f;
    hyd.d90_active = 0.05f;
    sed_active_surface_check(con, set, grade, hyd, x);
    EXPECT_EQ(x.num_bed_ly, 7);
    EXPECT_EQ(x.num_bed_ly_alloc, 2 + 4 + 4);  // 2 -> 6 -> 10
    EXPECT_EQ(x.bed_ly_a(1), layer1);
    EXPECT_REL(x.bed_ly_a(2).thickness, 0.2, 1e-6);
    for (int j = 3; j <= 6; ++j) EXPECT_REL(x.bed_ly_a(j).thickness, 0.2, 1e-5) << j;
    EXPECT_REL(x.bed_ly_a(7).thickness, 0.05, 1e-4);
    const double per_ft = 50.0 / 3.0 / 1.0;  // tons of a class per ft moved
    EXPECT_REL(x.bed_ly_a(2).mass_a(6), 1.0 + 0.1 * per_ft, 1e-5);
    for (int j = 3; j <= 6; ++j) {
        EXPECT_REL(x.bed_ly_a(j).mass_a(7), 0.2 * per_ft, 1e-4) << j;
        EXPECT_EQ(x.bed_ly_a(j).krone_shear, 0.9f) << j;  // copied from the layer below
        EXPECT_EQ(x.bed_ly_a(j).thick_max, 0.2f) << j;
    }
    EXPECT_REL(surface_thickness(), 0.05, 1e-4);
    // Mass kept, class by class.
    for (int k = 6; k <= 8; ++k) {
        double t = x.surface.mass_a(k);
        for (int j = 1; j <= 7; ++j) t += x.bed_ly_a(j).mass_a(k);
        const double want = 50.0 / 3.0 + (k == 6 ? 6 : 7);
        EXPECT_REL(t, want, 1e-5) << k;
    }
    // A larger array grows by half its size: 0.85 ft down, 0.15 ft into layer 7, then
    // 0.2 ft into each of layers 8 to 10 and 0.1 ft into layer 11.
    const int32_t alloc = x.num_bed_ly_alloc;
    for (int k = 6; k <= 8; ++k) x.surface.mass_a(k) = 15.0f;  // 0.9 ft
    sed_active_surface_check(con, set, grade, hyd, x);
    EXPECT_EQ(x.num_bed_ly_alloc, alloc + 5);  // 10 -> 15
    EXPECT_EQ(x.num_bed_ly, 11);
    EXPECT_REL(x.bed_ly_a(11).thickness, 0.1, 1e-4);
    EXPECT_EQ(x.bed_ly_a(1), layer1);
}

// The adjustment after a step stacks the inactive layer's content: receiving layers are
// open or full, new layers take the set's cohesive values, the inactive layer ends empty.
TEST_F(ActiveLayer, AdjustmentStacksWithFlagsAndSetValues) {
    con.is_active_x_d90 = false;
    con.is_active_d90 = true;
    add_bed_layers(1, {0.1f}, {{1, 1, 1}}, 0.2f);
    sed_xs& x = X();
    set.krone_shear = 0.4f;
    set.mass_rate = 3.0f;
    x.inactive.mass_a.fill(0.0f);
    // 0.5 ft of deposits in the cover against a target of 0.05 ft: 0.45 ft down.
    for (int k = 6; k <= 8; ++k) x.cover.mass_a(k) = 25.0f / 3.0f;
    hyd.d90_active = 0.05f;
    grade = sed_grade{};
    // The grain sizes of the adjustment come from the layer; fix the target by the rule input.
    con.is_active_d90 = false;
    con.is_active_x_depth = true;
    con.active_mult = 0.0125f;
    hyd.depth_a(2) = 4.0f;  // target 0.05 ft
    sed_active_surface_adj(con, set, grade, hyd, x);
    EXPECT_EQ(x.num_bed_ly, 3);  // 0.1 ft into layer 1, 0.2 ft in layer 2, 0.15 ft in layer 3
    EXPECT_TRUE(x.bed_ly_a(1).is_full && !x.bed_ly_a(1).is_open);
    EXPECT_TRUE(x.bed_ly_a(2).is_full);
    EXPECT_TRUE(x.bed_ly_a(3).is_open && !x.bed_ly_a(3).is_full && !x.bed_ly_a(3).is_emptied);
    EXPECT_EQ(x.bed_ly_a(3).krone_shear, 0.4f);
    EXPECT_EQ(x.bed_ly_a(3).mass_rate, 3.0f);
    EXPECT_REL(x.bed_ly_a(3).thickness, 0.15, 1e-4);
    EXPECT_EQ(x.inactive.mass_total, 0.0f);
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(x.cover.mass_a(k), 0.0f);
    EXPECT_REL(surface_thickness(), 0.05, 1e-4);
}

// With the weighted exchange and exch_bed_frac 0.3, a shrink takes 30 % of each class's
// share from the old active material and 70 % from the step's deposits.
TEST_F(ActiveLayer, WeightedExchangeSplitsTheShrink) {
    sed_xs& x = X();
    con.is_active_x_d90 = false;
    con.is_active_x_depth = true;
    con.active_mult = 0.05f;
    hyd.depth_a(2) = 4.0f;  // target 0.2 ft = 10 tons
    con.is_exch_weighted = true;
    con.exch_bed_frac = 0.3f;
    // 0.2 ft old surface + 0.2 ft deposits, all of class 7: 0.2 ft (10 tons) goes down.
    x.surface.mass_a(7) = 10.0f;
    x.cover.mass_a(7) = 10.0f;
    const float ina7 = x.inactive.mass_a(7);
    sed_active_surface_adj(con, set, grade, hyd, x);
    EXPECT_REL(x.inactive.mass_a(7) - ina7, 10.0, 1e-5);
    // Surface after: (10 - 3) old + (10 - 7) deposits joined.
    EXPECT_REL(x.surface.mass_a(7), 10.0, 1e-5);
    // Without the weighting the deposits go first: here that is all of them.
    active_reset();
    sed_xs& y = X();
    con.is_active_x_d90 = false;
    con.is_active_x_depth = true;
    con.active_mult = 0.025f;  // target 0.1 ft
    hyd.depth_a(2) = 4.0f;
    // 0.28 ft against 0.1 ft: 9 tons go down, 4 from the cover and the shortfall 5 from the surface.
    y.surface.mass_a(7) = 10.0f;
    y.cover.mass_a(7) = 4.0f;
    const float ina7b = y.inactive.mass_a(7);
    sed_active_surface_adj(con, set, grade, hyd, y);
    EXPECT_REL(y.surface.mass_a(7), 5.0, 1e-5);
    EXPECT_REL(y.inactive.mass_a(7) - ina7b, 9.0, 1e-4);
    EXPECT_EQ(y.cover.mass_a(7), 0.0f);
}

// One increment closes the per-class balance: overload and clear water, overbank switch off
// and on, without and with user bed layers (which take the scour and the deposits).
TEST_F(ActiveLayer, IncrementBalanceByClass) {
    for (const bool beds : {false, true}) {
        for (const bool reduce_ob : {false, true}) {
            for (const bool overload : {true, false}) {
                active_reset();
                mod_sed::is_sed_reduce_ob = reduce_ob;
                con.active_mult = 20.0f;
                if (beds) {
                    add_bed_layers(2, {0.4f, 0.2f}, {{4, 8, 8}, {2, 4, 4}}, 30.0f);
                    // The inactive layer above the bed layers holds mass of its own.
                }
                sed_xs& x = X();
                for (int k = 6; k <= 8; ++k) x.mass_overbank_a(k) = 400.0f;
                if (overload) set_inflow(20000.0f, 20000.0f, 20000.0f);
                SCOPED_TRACE(::testing::Message()
                             << "beds " << beds << " reduce_ob " << reduce_ob << " overload " << overload);
                run();
                expect_balance();
                expect_finite();
                for (int k = 6; k <= 8; ++k) {
                    ASSERT_GT(x.mass_capacity_a(k), 0.0f);
                    if (overload) {
                        EXPECT_GT(x.mass_bed_change_a(k), 0.0f);
                        EXPECT_LT(mass.mass_out_a(k), inflow[k]);
                    } else {
                        EXPECT_LT(x.mass_bed_change_a(k), 0.0f);
                        EXPECT_GT(mass.mass_out_a(k), 0.0f);
                    }
                    if (reduce_ob && !overload) {
                        EXPECT_LT(x.mass_overbank_a(k), 400.0f);
                    }
                    if (!reduce_ob && !overload) {
                        EXPECT_EQ(x.mass_overbank_a(k), 400.0f);
                    }
                }
                if (beds && overload) {
                    EXPECT_GT(x.num_bed_ly, 2);  // the deposits stacked new layers
                }
                // The next increment starts from this one's state and closes as well.
                mass.mass_out_a.fill(0.0f);
                run();
                expect_balance();
            }
        }
    }
}

// The second form of the update: one exchange over the whole increment against the active
// layer of its start, no adjustment of the active layer afterwards, nothing packed. Truth:
// the per-class balance as above; the capacity of the increment is the dispatcher's rate
// times the active fraction (not divided among sub-steps, two of which the settings ask
// for), and its mass that rate x dt / 24; deposits stay in the cover layer (the surface
// layer keeps its mass under deposition); no result row is packed.
TEST_F(ActiveLayer, SecondFormExchangesOnceOverTheIncrement) {
    const bool hdf = mod_hdf_output::is_use_hdf5_sed;
    mod_hdf_output::is_use_hdf5_sed = true;
    result_rows();
    for (const bool overload : {true, false}) {
        SCOPED_TRACE(overload);
        active_reset();
        con.num_exch = 2;
        con.active_mult = 20.0f;
        if (overload) set_inflow(20000.0f, 20000.0f, 20000.0f);
        is_ad = true;
        Fixed1<float, 21> cum0 = X().mass_capacity_cum_a;
        run();
        is_ad = false;
        expect_balance();
        expect_finite();
        const sed_xs& x = X();
        for (int k = 6; k <= 8; ++k) {
            SCOPED_TRACE(k);
            const float rate = cap.cap(2, k, 0) * grade.grad_a(2, k);
            ASSERT_GT(rate, 0.0f);
            EXPECT_REL(x.mass_capacity_a(k), rate, 1e-6);
            EXPECT_REL(x.mass_capacity_cum_a(k) - cum0(k), rate * con.dt / 24.0f, 1e-5);
            if (overload) {
                EXPECT_GT(x.cover.mass_a(k), 0.0f);
            }
        }
    }
    EXPECT_EQ(rows_packed(), 0);
    // The update itself packs.
    active_reset();
    run();
    EXPECT_EQ(rows_packed(), 1);
    restore_rows();
    mod_hdf_output::is_use_hdf5_sed = hdf;
}

// Clear-water scour of a sand-gravel bed (MPM: the gravel of class 14 does not move): the
// sand leaves the active layer, the surface coarsens and the scour rate falls.
TEST_F(ActiveLayer, CoarseBedArmoursUnderClearWaterScour) {
    set.is_eh = false;
    set.is_mpm = true;
    con.mpm_tc = 0.047f;
    con.mpm_c = 8.0f;
    con.mpm_m = 1.5f;
    con.class_last = con.class_sand_last = con.last_armor_class = 14;
    con.class_first = con.class_sand_first = 8;
    con.active_mult = 2.0f;
    sed_xs& x = X();
    x.inactive.mass_a.fill(0.0f);
    x.inactive.mass_a(8) = 5000.0f;
    x.inactive.mass_a(14) = 5000.0f;
    x.inactive.mass_total = 10000.0f;
    x.class_max = 14;
    std::vector<double> scour, coarse;
    for (int inc = 0; inc < 6; ++inc) {
        mass.mass_in_a.fill(0.0f);
        mass.mass_out_a.fill(0.0f);
        run();
        expect_balance(8, 14);
        double s = 0;
        for (int k = 8; k <= 14; ++k) s += -x.mass_bed_change_a(k);
        scour.push_back(s);
        coarse.push_back(x.surface.mass_a(14) / std::max(x.surface.mass_total, 1e-30f));
        EXPECT_ABS(mass.mass_out_a(14), 0.0, 1e-6);  // the gravel stays
    }
    ASSERT_GT(scour[0], 0.0);
    for (size_t i = 1; i < scour.size(); ++i) {
        EXPECT_LT(scour[i], scour[i - 1]) << i;
        EXPECT_GE(coarse[i], coarse[i - 1] - 1e-6) << i;
    }
    EXPECT_GT(coarse.back(), 0.9);
    EXPECT_LT(scour.back(), 0.5 * scour.front());
}

// Cohesive erosion with the mass-erosion split: the top bed layer sends frac_mass of the
// eroded class 3 to class 7 of the outflow. Partheniades with tau 0.312, tau_ce 0.1,
// tau_cm 0.2, m1 1, m2 2: m = 0.1 + 2 x 0.112 = 0.324, frac_mass = 1 - 0.1 / 0.324, and
// per 6-hour step over 1500 ft2 the eroded mass is 0.324 x 1500 x 6 / 2000 tons.
TEST_F(ActiveLayer, MassErosionSplitOfACohesiveClass) {
    double out3[2], out7[2];
    for (const bool split : {false, true}) {
        active_reset();
        con.class_first = 3;
        con.class_coh_last = 5;
        con.is_cohesive = true;
        set.is_cohesive_set = true;
        con.is_active_x_d90 = false;
        con.is_active_x_depth = true;
        con.active_mult = 0.1f;  // 0.5 ft active layer
        add_bed_layers(1, {2.0f}, {{30, 0, 0, 30, 30, 10}});
        sed_xs& x = X();
        sed_bed& top = x.bed_ly_a(1);
        top.krone_shear = 0.1f;
        top.krone_mass = 0.2f;
        top.erosion_rate = 1.0f;
        top.mass_rate = 2.0f;
        top.is_mass_ero_class = split;
        top.mass_ero_class = 7;
        run();
        // Classes 3 and 7 exchange mass through the split; the others balance by themselves.
        expect_balance(4, 6);
        expect_balance(8, 8);
        out3[split] = mass.mass_out_a(3);
        out7[split] = mass.mass_out_a(7);
        // All classes together balance either way.
        double lhs = 0, rhs = 0;
        for (int k = 3; k <= 8; ++k) {
            lhs += inflow[k];
            rhs += double(mass.mass_out_a(k)) + bed_mass(x, k) - bed0[k];
        }
        EXPECT_ABS(lhs, rhs, 2e-6 * 6100.0);  // round-off of about 6100 tons of bed
        // The increment erodes class 3 at the Partheniades rate in each of the 4 steps.
        EXPECT_REL(-x.mass_bed_change_a(3), 4 * 0.324 * 1500 * 6 / 2000.0, 1e-4);
    }
    const double eroded = 4 * 0.324 * 1500 * 6 / 2000.0, frac_mass = 1.0 - 0.1 / 0.324;
    EXPECT_REL(out3[0], eroded, 1e-4);
    EXPECT_REL(out3[0] - out3[1], eroded * frac_mass, 1e-4);
    EXPECT_REL(out7[1] - out7[0], eroded * frac_mass, 1e-4);
}

// Pass-through and equilibrium-load sections, and a hold-back of half the outflow.
TEST_F(ActiveLayer, PassThroughEquilibriumLoadAndHoldBack) {
    X().is_pass_through = true;
    set_inflow(10.0f, 20.0f, 30.0f);
    mass.mass_bank_a(7) = 5.0f;
    mass.mass_bank_a(21) = 5.0f;
    mass.mass_out_a(8) = 1.0f;  // a previous outflow is kept
    mass.mass_out_a(21) = 1.0f;
    run();
    EXPECT_EQ(mass.mass_out_a(6), 10.0f);
    EXPECT_EQ(mass.mass_out_a(7), 25.0f);
    EXPECT_EQ(mass.mass_out_a(8), 31.0f);
    EXPECT_EQ(mass.mass_out_a(21), 66.0f);
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(bed_mass(X(), k), bed0[k]);

    active_reset();
    X().is_bc_load = true;
    set_inflow(5.0f, 5.0f, 5.0f);
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_GT(mass.mass_out_a(k), 0.0f);
        EXPECT_EQ(mass.mass_in_a(k), mass.mass_out_a(k));
        EXPECT_EQ(X().mass_bed_change_a(k), 0.0f);
        EXPECT_ABS(bed_mass(X(), k), bed0[k], 1e-6 * bed0[k] + 3 * con.mass_tol * 9);
    }

    // With the whole capacity partitioned by the inflow's gradation, a class absent from
    // the inflow has no equilibrium load: each class delivers dt / 24 x its potential rate
    // x its load fraction (0.5, 0.5, 0).
    active_reset();
    mod_sed::capacity_with_bed_frac = 0.0f;
    mod_sed::capacity_with_load_frac = 1.0f;
    X().is_bc_load = true;
    set_inflow(5.0f, 5.0f, 0.0f);
    run();
    EXPECT_REL(mass.mass_out_a(6), cap.cap(2, 6, 0) * 0.5 * con.dt / 24.0, 1e-5);
    EXPECT_REL(mass.mass_out_a(7), cap.cap(2, 7, 0) * 0.5 * con.dt / 24.0, 1e-5);
    EXPECT_GT(cap.cap(2, 8, 0), 0.0f);
    EXPECT_EQ(mass.mass_out_a(8), 0.0f);
    mod_sed::capacity_with_bed_frac = 1.0f;
    mod_sed::capacity_with_load_frac = 0.0f;

    active_reset();
    X().is_hold_back = true;
    X().residence_hours = 48.0f;
    set_inflow(300.0f, 200.0f, 100.0f);
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) EXPECT_REL(X().mass_held_a(k), mass.mass_out_a(k), 1e-6);
    mass.mass_in_a.fill(0.0f);
    mass.mass_out_a.fill(0.0f);
    run();  // the held mass enters this increment
    expect_balance();
}

// Empty layers, no bed area, a bed-layer area never set and no exchange steps: finite
// results and a closed balance.
TEST_F(ActiveLayer, EmptyLayersAndZeroAreasStayFinite) {
    for (const int kind : {0, 1, 2, 3}) {
        active_reset();
        sed_xs& x = X();
        set_inflow(50.0f, 40.0f, 30.0f);
        if (kind == 0) {
            x.inactive.mass_a.fill(0.0f);
            x.inactive.mass_total = 0.0f;
            x.frac_a.fill(0.0f);
        } else if (kind == 1) {
            x.bed_area = x.bed_area_out = x.bed_area_inside = 0.0f;
        } else if (kind == 2) {
            add_bed_layers(1, {0.5f}, {{5, 10, 10}});
            X().bed_area_ly = 0.0f;  // the start-up area stands in
        } else {
            con.num_exch = 0;
        }
        SCOPED_TRACE(kind);
        run();
        expect_finite();
        expect_balance();
        if (kind == 2) {
            EXPECT_EQ(X().bed_area_ly, X().bed_area_0);
        }
    }
}

// An entered bed layer has no thickness limit (thick_max 0): an excess goes into it whole,
// and the stacking ends.
TEST_F(ActiveLayer, StackingOntoALayerWithoutLimit) {
    con.is_active_x_d90 = false;
    con.is_active_d90 = true;
    add_bed_layers(1, {0.5f}, {{5, 10, 10}}, 0.0f);
    sed_xs& x = X();
    for (int k = 6; k <= 8; ++k) x.surface.mass_a(k) = 10.0f;  // 0.6 ft
    hyd.d90_active = 0.1f;
    sed_active_surface_check(con, set, grade, hyd, x);
    EXPECT_EQ(x.num_bed_ly, 1);
    EXPECT_REL(x.bed_ly_a(1).thickness, 1.0, 1e-5);
    for (int k = 6; k <= 8; ++k) EXPECT_GE(x.bed_ly_a(1).mass_a(k), 5.0f);
    EXPECT_REL(x.bed_ly_a(1).mass_total, 25.0 + 25.0, 1e-5);
}

// A section whose own index was never recorded still grows its layer array (it is found
// among the model's sections); a record outside them keeps the excess in its last layer.
TEST_F(ActiveLayer, StackingFindsTheSectionsIndex) {
    con.is_active_x_d90 = false;
    con.is_active_d90 = true;
    add_bed_layers(1, {0.1f}, {{1, 1, 1}}, 0.2f);
    hyd.d90_active = 0.05f;
    // As element 2 of the sections, with no own index.
    const sed_xs one = X();
    mod_sed::sed_xs_a.allocate(2);
    mod_sed::sed_xs_a(2) = one;
    sed_xs& x = mod_sed::sed_xs_a(2);
    x.sed_pt = 0;
    for (int k = 6; k <= 8; ++k) x.surface.mass_a(k) = 10.0f;  // 0.6 ft, 0.55 ft go down
    sed_active_surface_check(con, set, grade, hyd, x);
    EXPECT_EQ(x.sed_pt, 2);
    EXPECT_EQ(x.num_bed_ly, 4);  // 0.1 + 0.2 + 0.2 + 0.05 ft
    EXPECT_EQ(x.num_bed_ly_alloc, 5);
    // A copy outside the model's sections: the second layer it cannot make is not made.
    sed_xs copy = one;
    copy.sed_pt = 0;
    for (int k = 6; k <= 8; ++k) copy.surface.mass_a(k) = 10.0f;
    sed_active_surface_check(con, set, grade, hyd, copy);
    EXPECT_EQ(copy.num_bed_ly, 1);
    EXPECT_EQ(copy.num_bed_ly_alloc, 1);
    EXPECT_REL(copy.bed_ly_a(1).thickness, 0.65, 1e-5);
    double t = 0;
    for (int k = 6; k <= 8; ++k) t += double(copy.surface.mass_a(k)) + copy.bed_ly_a(1).mass_a(k);
    EXPECT_REL(t, 30.0 + 3.0, 1e-5);
}

// Median diameters of the bed layers for output: an emptied layer reports 0; a layer of
// class 7 alone has the D50 of that gradation.
TEST_F(ActiveLayer, BedLayerMedianDiameters) {
    add_bed_layers(2, {0.2f, 0.1f}, {{0, 10, 0}, {5, 0, 0}});
    sed_xs& x = X();
    x.bed_ly_a(2).is_emptied = true;
    x.bed_ly_a(1).w26 = 9.0f;
    sed_exner_active_bed_qw(con, grade, x, mod_sed::class_size_a);
    EXPECT_EQ(x.bed_ly_a(2).d50, 0.0f);
    sed_grade g;
    g.grad_a(2, 7) = 1.0f;  // the layer's gradation
    sed_get_diam(g, mod_sed::class_size_a);
    EXPECT_GT(x.bed_ly_a(1).d50, 0.0f);
    EXPECT_EQ(x.bed_ly_a(1).d50, g.d50_a(2));
    EXPECT_EQ(x.bed_ly_a(1).w26, 0.0f);
}

}  // namespace
}  // namespace wep
