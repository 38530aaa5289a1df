// The Copeland bed update and its checks. Truth: the exposure polynomial at 1 and 2 grain
// layers (0.5855, 0.1866) and its ends; the per-class balance of one increment with the
// overbank switch on and off; a deposit split by the conveying share of the bed area
// (2/3) and by the movable width share (0.6); the overbank share of a scour; the cover
// and surface thicknesses the checks restore, in multiples of D90; the surface the layer
// check brings up for a deficit (largest potential x dt / 24 over bed area x unit weight).
#include <gtest/gtest.h>

#include <cmath>

#include "exner_fixture.h"
#include "sediment/exner_copeland.h"
#include "sediment/exner_layers.h"
#include "test_util.h"

namespace wep {
namespace {

class Copeland : public test::ExnerSection {
protected:
    void SetUp() override {
        test::ExnerSection::SetUp();
        prepare();
    }
    void prepare() {
        con.cover_max_d90 = 3.0f;
        con.cover_target_d90 = 2.0f;
        con.cover_min_d90 = 1.0f;
        con.surface_max_d90 = 3.0f;
        con.surface_min_d90 = 2.0f;
        con.gessler_limit = 0.5f;
        xs.d90_bed = 0.004f;  // ft
        xs.width_act_conv = 80.0f;
        xs.width_act_out = 20.0f;
        xs.width_inside_move = 60.0f;
    }
    double total_layers(int k) const { return layers(xs, k); }
    void run() {
        for (int k = 1; k <= 20; ++k) {
            inflow[k] = double(mass.mass_in_a(k)) + mass.mass_bank_a(k);
            l0[k] = layers(xs, k);
            ob0[k] = xs.mass_overbank_a(k);
            held0[k] = xs.mass_held_a(k);
            ch0[k] = xs.mass_adj_ch_a(k);
            obadj0[k] = xs.mass_adj_ob_a(k);
        }
        sed_exner7(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
    }
    double d_layers(int k) const { return layers(xs, k) - l0[k]; }
    double d_ob(int k) const { return double(xs.mass_overbank_a(k)) - ob0[k]; }
    void expect_balance() const {
        for (int k = 6; k <= 8; ++k) {
            const double lhs = inflow[k] + held0[k];
            const double rhs = double(mass.mass_out_a(k)) + d_layers(k) + d_ob(k) + xs.mass_held_a(k);
            // Float round-off of the stored masses: 2e-6 of the largest of them.
            const double scale = std::max({std::fabs(lhs), l0[k], ob0[k], 1.0});
            EXPECT_ABS(lhs, rhs, 2e-6 * scale) << "class " << k;
            EXPECT_ABS(xs.mass_bed_change_a(k), d_layers(k) + d_ob(k), 2e-6 * scale) << "class " << k;
            EXPECT_ABS(xs.mass_adj_ch_a(k) - ch0[k], d_layers(k), 2e-6 * scale) << "class " << k;
            EXPECT_ABS(xs.mass_adj_ob_a(k) - obadj0[k], d_ob(k), 2e-6 * scale) << "class " << k;
            EXPECT_TRUE(std::isfinite(xs.concentration_a(k)) && std::isfinite(xs.armor_reduction_a(k)));
        }
    }
    void set_inflow(float a, float b, float c) {
        mass.mass_in_a(6) = a, mass.mass_in_a(7) = b, mass.mass_in_a(8) = c;
        mass.mass_in_a(21) = a + b + c;
    }
    sed_qw_xs qw;
    double inflow[21] = {}, l0[21] = {}, ob0[21] = {}, held0[21] = {}, ch0[21] = {}, obadj0[21] = {};
};

TEST_F(Copeland, ExposurePolynomial) {
    EXPECT_ABS(sed_ex7_exposure(1.0f), 0.5855, 5e-5);
    EXPECT_ABS(sed_ex7_exposure(2.0f), 0.1866, 5e-5);
    EXPECT_EQ(sed_ex7_exposure(0.0f), 1.0f);
    EXPECT_EQ(sed_ex7_exposure(0.4f), 1.0f);
    EXPECT_ABS(sed_ex7_exposure(4.0f), 0.00046, 2e-5);
    EXPECT_EQ(sed_ex7_exposure(9.0f), sed_ex7_exposure(4.0f));
}

// No capacity: 2/3 of the inflow deposits in the cover, 1/3 in the overbank deposit, 0.6
// of it inside the movable limits; nothing leaves.
TEST_F(Copeland, DepositSplitByHand) {
    set_inflow(60.0f, 30.0f, 15.0f);
    run();
    expect_balance();
    const double in[3] = {60, 30, 15};
    for (int k = 6; k <= 8; ++k) {
        EXPECT_ABS(mass.mass_out_a(k), 0.0, 1e-5);
        EXPECT_REL(d_layers(k), in[k - 6] * 2.0 / 3.0, 1e-5);
        EXPECT_REL(d_ob(k), in[k - 6] / 3.0, 1e-5);
        EXPECT_REL(xs.mass_bed_change_move_a(k), in[k - 6] * 0.6, 1e-5);
    }
    EXPECT_REL(xs.frac_move, 0.6, 1e-6);
}

// Engelund-Hansen capacity: overload aggrades, clear water scours; the balance closes with
// the overbank switch off and on.
TEST_F(Copeland, BalanceUnderOverloadAndClearWater) {
    for (const bool reduce_ob : {false, true}) {
        for (const bool overload : {true, false}) {
            reset();
            prepare();
            set.is_eh = true;
            mod_sed::is_sed_reduce_ob = reduce_ob;
            for (int k = 6; k <= 8; ++k) xs.mass_overbank_a(k) = 400.0f;
            if (overload) set_inflow(20000.0f, 20000.0f, 20000.0f);
            run();
            SCOPED_TRACE(::testing::Message() << "reduce_ob " << reduce_ob << " overload " << overload);
            expect_balance();
            for (int k = 6; k <= 8; ++k) {
                ASSERT_GT(xs.mass_capacity_a(k), 0.0f);
                if (overload) {
                    EXPECT_GT(xs.mass_bed_change_a(k), 0.0f);
                } else {
                    EXPECT_LT(xs.mass_bed_change_a(k), 0.0f);
                }
                if (reduce_ob && !overload) {
                    EXPECT_LT(d_ob(k), 0.0);
                } else if (!overload) {
                    EXPECT_EQ(d_ob(k), 0.0);
                }
            }
        }
    }
}

// Overbank re-erosion: the share 1 - 2/3 of each sub-step's capacity comes from the
// overbank deposit and leaves with the outflow.
TEST_F(Copeland, OverbankReErosion) {
    set.is_eh = true;
    mod_sed::is_sed_reduce_ob = true;
    for (int k = 6; k <= 8; ++k) xs.mass_overbank_a(k) = 5000.0f;
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) {
        const double capacity = double(xs.mass_capacity_a(k)) * con.dt / 24.0;
        EXPECT_REL(d_ob(k), -capacity / 3.0, 1e-4) << k;
        EXPECT_GT(mass.mass_out_a(k), capacity / 3.0) << k;
    }
}

// Equilibrium load: the capacity passes, the bed keeps its mass, inflow equals outflow;
// hold-back: half of the outflow waits at a residence time of 2 dt.
TEST_F(Copeland, EquilibriumLoadAndHoldBack) {
    set.is_eh = true;
    xs.is_bc_load = true;
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(mass.mass_out_a(k), double(xs.mass_capacity_a(k)) * con.dt / 24.0, 1e-5);
        EXPECT_EQ(xs.mass_bed_change_a(k), 0.0f);
        EXPECT_EQ(xs.mass_in_a(k), xs.mass_out_a(k));
        EXPECT_EQ(mass.mass_in_a(k), mass.mass_out_a(k));
        EXPECT_ABS(d_layers(k), 0.0, 1e-6 * l0[k]);
    }
    reset();
    prepare();
    set.is_eh = true;
    xs.is_hold_back = true;
    xs.residence_hours = 48.0f;
    set_inflow(300.0f, 200.0f, 100.0f);
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) EXPECT_REL(xs.mass_held_a(k), mass.mass_out_a(k), 1e-6);
}

// Pass-through: outflow = inflow, the layers and capacity results stay, the exposure
// factors keep the undefined value.
TEST_F(Copeland, PassThrough) {
    xs.is_pass_through = true;
    xs.cover.mass_a(7) = 0.5f;  // would be reshaped by the cover check
    set_inflow(1.0f, 2.0f, 3.0f);
    xs.mass_capacity_a.fill(-7.0f);
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_EQ(mass.mass_out_a(k), mass.mass_in_a(k));
        EXPECT_EQ(xs.mass_capacity_a(k), -7.0f);
        EXPECT_EQ(xs.armor_reduction_a(k), undefined);
        EXPECT_EQ(xs.mass_bed_change_a(k), 0.0f);
        EXPECT_ABS(d_layers(k), 0.0, 1e-6 * std::max(l0[k], 1.0));
    }
}

// Cover check: an empty cover gets the target thickness 2 D90 from the inactive layer and
// the surface its minimum 2 D90; a cover above 3 D90 gives the surplus to the surface; one
// between 1 and 3 D90 is left alone.
TEST_F(Copeland, CoverCheckThicknesses) {
    hyd.shear_stress = 0.001f;  // a stable cover
    const double D = xs.d90_bed;
    const float sdm = sed_ex7_cover_check(con, set, hyd, xs, 0.0f, false);
    EXPECT_REL(sdm, 2.0 * D, 1e-6);
    EXPECT_REL(sed_depth_uw_cover(con, set, xs).thickness, 2.0 * D, 1e-4);
    EXPECT_REL(sed_depth_uw_surface(con, set, xs).thickness, 2.0 * D, 1e-4);
    for (int k = 6; k <= 8; ++k) EXPECT_REL(total_layers(k), (k == 6 ? 2000.0 : k == 7 ? 3000.0 : 1000.0), 1e-6);

    // A thick cover (5 D90 of class 8) keeps 3 D90.
    reset();
    prepare();
    hyd.shear_stress = 0.001f;
    xs.cover.mass_a(8) = float(5.0 * D * 1000.0 * 0.05);
    sed_ex7_cover_check(con, set, hyd, xs, 0.0f, false);
    EXPECT_REL(sed_depth_uw_cover(con, set, xs).thickness, 3.0 * D, 1e-4);

    // 2 D90: unchanged.
    reset();
    prepare();
    hyd.shear_stress = 0.001f;
    xs.cover.mass_a(8) = float(2.0 * D * 1000.0 * 0.05);
    xs.surface.mass_a(8) = float(2.5 * D * 1000.0 * 0.05);
    const sed_ly cover = xs.cover;
    sed_ex7_cover_check(con, set, hyd, xs, 0.0f, false);
    EXPECT_EQ(xs.cover.mass_a, cover.mass_a);
}

// Loop cover check: a cover too thin to armour merges the slice every sub-step and takes
// at most num_exch - 1 new slices; the caller returns the slice to the surface.
TEST_F(Copeland, LoopCoverCheckTakesAtMostNMinusOneSlices) {
    for (int k = 6; k <= 8; ++k) xs.surface.mass_a(k) = 4.0e-5f;
    Fixed1<float, 21> slice, top, active;
    for (int k = 6; k <= 8; ++k) slice(k) = 1.0e-5f;
    int32_t num_exchange = 0;
    int taken = 0;
    for (int step = 1; step <= con.num_exch; ++step) {
        for (int k = 1; k <= 20; ++k) {
            top(k) = std::min(slice(k), xs.surface.mass_a(k));
            xs.surface.mass_a(k) -= top(k);
        }
        const float before = xs.surface.mass_a(7);
        sed_ex7_loop_cover_check(con, set, hyd, xs, slice, top, active, num_exchange);
        if (xs.surface.mass_a(7) < before) ++taken;
        for (int k = 1; k <= 20; ++k) xs.surface.mass_a(k) += top(k);
    }
    EXPECT_EQ(num_exchange, con.num_exch);
    EXPECT_EQ(taken, con.num_exch - 1);
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(xs.cover.mass_a(k), 4.0e-5, 1e-5);
        EXPECT_ABS(xs.surface.mass_a(k), 0.0, 1e-10);
    }
}

// Layer check, second part: a deficit the whole bed cannot meet brings the whole inactive
// layer into the surface; one it can meet brings up the largest potential of the
// increment (400 tons/day x 1 day) as surface material.
TEST_F(Copeland, LayerCheckBringsUpTheDeficit) {
    Fixed1<float, 21> pot, frac;
    pot(6) = 100.0f, pot(7) = 400.0f, pot(8) = 50.0f;
    for (int k = 6; k <= 8; ++k) frac(k) = xs.frac_a(k);
    sed_ex7_layer_check_2(con, set, hyd, xs, mass, pot, 0.0f, false);
    const double depth = 400.0 * 1.0 / (1000.0 * 0.05);
    EXPECT_REL(sed_depth_uw_surface(con, set, xs).thickness, depth, 1e-5);
    double surface = 0;
    for (int k = 6; k <= 8; ++k) surface += xs.surface.mass_a(k);
    EXPECT_REL(surface, 400.0, 1e-5);

    reset();
    prepare();
    pot(7) = 1.0e9f;
    sed_ex7_layer_check_2(con, set, hyd, xs, mass, pot, 0.0f, false);
    EXPECT_REL(double(xs.surface.mass_a(6)) + xs.surface.mass_a(7) + xs.surface.mass_a(8), 6000.0, 1e-6);
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(xs.inactive.mass_a(k), 0.0f);
}

// Four grain layers of coarse cover armour the bed: the unmet deficit of a finer class
// then brings nothing up; with fewer layers the whole inactive layer comes up.
TEST_F(Copeland, ArmourOfFourGrainLayersStopsTheDeficitScan) {
    Fixed1<float, 21> pot;
    pot(7) = 1.0e9f;
    const double layers_per_ton = mod_sed::d_si_sq_ft_per_ton_a(8) / 1000.0;
    for (const double grain_layers : {17.0, 1.7}) {
        reset();
        prepare();
        xs.cover.mass_a(8) = float(grain_layers / layers_per_ton);
        sed_ex7_layer_check_2(con, set, hyd, xs, mass, pot, 0.0f, false);
        const double inactive = double(xs.inactive.mass_a(6)) + xs.inactive.mass_a(7) + xs.inactive.mass_a(8);
        EXPECT_REL(inactive, grain_layers > 4 ? 6000.0 : 0.0, 1e-6) << grain_layers;
    }
}

}  // namespace
}  // namespace wep
