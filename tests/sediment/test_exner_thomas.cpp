// The Thomas bed update of one section and increment, and its "EXNER5_NEW" variant.
// Truth: the per-class mass balance (inflow + mass held from the last increment =
// outflow + change of the three layers + change of the overbank deposit + mass held
// back), hand totals of a deposit split by the conveying share of the bed area
// (1000 / 1500), the capacity of an equilibrium load (capacity rate x dt / 24), the
// overbank share of a scour (1 - 2/3 of the capacity), and the minimum transfer weight.
#include <gtest/gtest.h>

#include <cmath>

#include "exner_fixture.h"
#include "sediment/exner_thomas.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

// Per-class state the balance needs.
struct ExnerState {
    double layers[21] = {}, overbank[21] = {}, held[21] = {}, adj_ch[21] = {}, adj_ob[21] = {};
};

class Thomas : public test::ExnerSection {
protected:
    ExnerState state() const {
        ExnerState s;
        for (int k = 1; k <= 20; ++k) {
            s.layers[k] = layers(xs, k);
            s.overbank[k] = xs.mass_overbank_a(k);
            s.held[k] = xs.mass_held_a(k);
            s.adj_ch[k] = xs.mass_adj_ch_a(k);
            s.adj_ob[k] = xs.mass_adj_ob_a(k);
        }
        return s;
    }
    // One increment; returns the inflow of each class as the update received it.
    void run(bool variant = false) {
        for (int k = 1; k <= 20; ++k) inflow[k] = double(mass.mass_in_a(k)) + mass.mass_bank_a(k);
        before = state();
        if (variant) sed_exner5_new(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
        else sed_exner5(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
        after = state();
    }
    double d_layers(int k) const { return after.layers[k] - before.layers[k]; }
    double d_overbank(int k) const { return after.overbank[k] - before.overbank[k]; }
    // The balance of class k; the variant counts the layers only.
    void expect_balance(bool variant = false) const {
        for (int k = 6; k <= 8; ++k) {
            const double lhs = inflow[k] + before.held[k];
            const double rhs = double(mass.mass_out_a(k)) + d_layers(k) + (variant ? 0.0 : d_overbank(k)) +
                               (variant ? before.held[k] : after.held[k]);
            // Float round-off of the stored masses: 2e-6 of the largest of them.
            const double scale = std::max({std::fabs(lhs), before.layers[k], before.overbank[k], 1.0});
            EXPECT_ABS(lhs, rhs, 2e-6 * scale) << "class " << k;
            EXPECT_EQ(xs.mass_out_a(k), mass.mass_out_a(k));
            // The increment's bed change and its hand-over to the bed adjustment.
            const double bed = d_layers(k) + (variant ? 0.0 : d_overbank(k));
            EXPECT_ABS(xs.mass_bed_change_a(k), bed, 2e-6 * scale) << "class " << k;
            EXPECT_ABS(after.adj_ch[k] - before.adj_ch[k], d_layers(k), 2e-6 * scale) << "class " << k;
            EXPECT_ABS(after.adj_ob[k] - before.adj_ob[k], variant ? 0.0 : d_overbank(k), 2e-6 * scale)
                << "class " << k;
        }
    }
    // The outgoing group's total is the sum of its classes (the next section's inflow total).
    void expect_out_total() const {
        double sum = 0;
        for (int k = 6; k <= 8; ++k) sum += mass.mass_out_a(k);
        EXPECT_ABS(mass.mass_out_a(21), sum, 1e-6 * std::max(sum, 1.0));
        EXPECT_ABS(xs.mass_out_a(21), sum, 1e-6 * std::max(sum, 1.0));
    }
    void expect_finite() const {
        const Fixed1<float, 21>* arrays[] = {&xs.mass_out_a,      &xs.mass_bed_change_a, &xs.mass_capacity_a,
                                             &xs.concentration_a, &xs.armor_reduction_a, &xs.mass_adj_ch_a,
                                             &xs.mass_adj_ob_a,   &mass.mass_out_a};
        for (const auto* a : arrays)
            for (int k = 6; k <= 8; ++k) EXPECT_TRUE(std::isfinite((*a)(k))) << k;
        for (int k = 6; k <= 8; ++k) EXPECT_TRUE(std::isfinite(xs.cover.mass_a(k)) && std::isfinite(layers(xs, k)));
        EXPECT_TRUE(std::isfinite(xs.cover_thickness) && std::isfinite(xs.inactive_thickness));
        EXPECT_TRUE(std::isfinite(xs.fall_vel));
    }
    void set_inflow(float a, float b, float c) {
        mass.mass_in_a(6) = a, mass.mass_in_a(7) = b, mass.mass_in_a(8) = c;
        mass.mass_in_a(21) = a + b + c;
    }

    sed_qw_xs qw;
    double inflow[21] = {};
    ExnerState before, after;
};

// No transport function: no capacity, so the whole inflow deposits; 2/3 on the conveying
// bed (cover), 1/3 in the overbank deposit, nothing leaves; 1200/1500 of it inside the
// movable limits.
TEST_F(Thomas, OverloadWithoutCapacityDepositsByHand) {
    set_inflow(60.0f, 30.0f, 15.0f);
    run();
    expect_balance();
    const double in[3] = {60, 30, 15};
    for (int k = 6; k <= 8; ++k) {
        const double m = in[k - 6];
        EXPECT_ABS(mass.mass_out_a(k), 0.0, 1e-5);
        EXPECT_REL(d_layers(k), m * 2.0 / 3.0, 1e-5);
        EXPECT_REL(d_overbank(k), m / 3.0, 1e-5);
        EXPECT_REL(xs.mass_bed_change_a(k), m, 1e-5);
        EXPECT_REL(xs.mass_bed_change_move_a(k), m * 0.8, 1e-5);
        EXPECT_REL(con.mass_bed_change_run_a(k), m, 1e-5);
        EXPECT_REL(xs.mass_in_cum_a(k), m, 1e-6);
    }
    EXPECT_REL(xs.area_total, 1500.0, 1e-7);
    EXPECT_REL(xs.frac_move, 0.8, 1e-6);
    EXPECT_EQ(xs.surface.mass_total, 0.0f);  // the surface layer lives only within the call
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(xs.surface.mass_a(k), 0.0f);
    expect_finite();
}

// Engelund-Hansen capacity: an overloaded inflow aggrades, clear water scours; the balance
// closes in both, with the overbank switch off and on.
TEST_F(Thomas, AggradationUnderOverloadAndScourUnderClearWater) {
    for (const bool reduce_ob : {false, true}) {
        for (const bool overload : {true, false}) {
            reset();
            set.is_eh = true;
            mod_sed::is_sed_reduce_ob = reduce_ob;
            for (int k = 6; k <= 8; ++k) xs.mass_overbank_a(k) = 400.0f;
            if (overload) set_inflow(20000.0f, 20000.0f, 20000.0f);
            run();
            SCOPED_TRACE(::testing::Message() << "reduce_ob " << reduce_ob << " overload " << overload);
            expect_balance();
            expect_finite();
            expect_out_total();
            for (int k = 6; k <= 8; ++k) {
                ASSERT_GT(xs.mass_capacity_a(k), 0.0f);
                if (overload) {
                    EXPECT_GT(xs.mass_bed_change_a(k), 0.0f);
                    EXPECT_LT(mass.mass_out_a(k), inflow[k]);
                } else {
                    EXPECT_LT(xs.mass_bed_change_a(k), 0.0f);
                    EXPECT_LT(d_layers(k), 0.0);
                    EXPECT_GT(mass.mass_out_a(k), 0.0f);
                }
            }
        }
    }
}

// Overbank re-erosion under clear water: 1/3 (the share outside the conveying bed) of each
// step's capacity comes from the overbank deposit, leaves with the outflow and is negative
// bed change of the overbank part; the rest scours the layers as far as they are exposed.
TEST_F(Thomas, OverbankReErosionLeavesWithTheOutflow) {
    set.is_eh = true;
    mod_sed::is_sed_reduce_ob = true;
    for (int k = 6; k <= 8; ++k) xs.mass_overbank_a(k) = 5000.0f;
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) {
        const double eroded = double(xs.mass_capacity_a(k)) * con.dt / 24.0;  // the capacity met in full
        EXPECT_REL(d_overbank(k), -eroded / 3.0, 1e-4) << k;
        EXPECT_REL(xs.mass_adj_ob_a(k), -eroded / 3.0, 1e-4) << k;
        // The outflow carries the overbank part and the layers' part (balance above).
        EXPECT_GT(mass.mass_out_a(k), eroded / 3.0) << k;
        EXPECT_LT(d_layers(k), 0.0) << k;
    }
    // A deposit smaller than the overbank share is used up and no more.
    reset();
    set.is_eh = true;
    xs.mass_overbank_a(7) = 0.01f;
    run();
    expect_balance();
    EXPECT_EQ(xs.mass_overbank_a(7), 0.0f);
    EXPECT_REL(d_overbank(7), -0.01, 1e-4);
}

// Hold-back with a residence time of twice the increment: half of the outflow waits in
// the section and enters the next increment's inflow.
TEST_F(Thomas, HoldBackWaitsForTheNextIncrement) {
    set.is_eh = true;
    xs.is_hold_back = true;
    xs.residence_hours = 48.0f;
    set_inflow(300.0f, 200.0f, 100.0f);
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_GT(xs.mass_held_a(k), 0.0f);
        EXPECT_REL(xs.mass_held_a(k), mass.mass_out_a(k), 1e-6);  // ratio 1 - 24/48
    }
    // Second increment, from the held mass alone.
    mass.mass_in_a = Fixed1<float, 21>{};
    mass.mass_out_a = Fixed1<float, 21>{};
    run();
    expect_balance();
    // No finite residence time: nothing is held.
    xs.residence_hours = undefined;
    mass.mass_out_a = Fixed1<float, 21>{};
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) EXPECT_EQ(xs.mass_held_a(k), 0.0f);
}

// Pass-through: the outflow is the inflow plus the bank-failure mass, the bed does not
// change, the capacity results keep their values.
TEST_F(Thomas, PassThroughSection) {
    set.is_eh = true;
    xs.is_pass_through = true;
    set_inflow(10.0f, 20.0f, 30.0f);
    mass.mass_bank_a(7) = 5.0f;
    mass.mass_bank_a(21) = 5.0f;
    xs.mass_capacity_a.fill(-7.0f);
    run();
    expect_balance();
    EXPECT_EQ(mass.mass_out_a(6), 10.0f);
    EXPECT_EQ(mass.mass_out_a(7), 25.0f);
    EXPECT_EQ(mass.mass_out_a(8), 30.0f);
    EXPECT_EQ(mass.mass_out_a(21), 65.0f);
    for (int k = 6; k <= 8; ++k) {
        EXPECT_EQ(xs.mass_bed_change_a(k), 0.0f);
        EXPECT_EQ(d_layers(k), 0.0);
        EXPECT_EQ(xs.mass_capacity_a(k), -7.0f);
    }
    EXPECT_EQ(xs.mass_in_a(6), 10.0f);  // the inflow before the bank-failure mass
}

// Equilibrium load: the section receives what it delivers, each class its capacity of the
// increment; the bed does not change.
TEST_F(Thomas, EquilibriumLoadDeliversItsCapacity) {
    set.is_eh = true;
    xs.is_bc_load = true;
    set_inflow(5.0f, 5.0f, 5.0f);  // replaced by the equilibrium load
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(mass.mass_out_a(k), double(xs.mass_capacity_a(k)) * con.dt / 24.0, 1e-5);
        EXPECT_EQ(mass.mass_in_a(k), mass.mass_out_a(k));
        EXPECT_EQ(xs.mass_in_a(k), mass.mass_out_a(k));
        EXPECT_ABS(d_layers(k), 0.0, 1e-6 * before.layers[k]);
        EXPECT_EQ(xs.mass_bed_change_a(k), 0.0f);
    }
}

// A bed that may not erode passes a deficient inflow on unchanged; a surplus deposits.
TEST_F(Thomas, NoErosionBed) {
    set.is_eh = true;
    xs.is_no_erosion = true;
    set_inflow(1.0f, 1.0f, 1.0f);
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(mass.mass_out_a(k), 1.0, 1e-5);
        EXPECT_EQ(xs.mass_bed_change_a(k), 0.0f);
    }
    reset();
    set.is_eh = true;
    xs.is_no_erosion = true;
    set_inflow(20000.0f, 20000.0f, 20000.0f);
    run();
    expect_balance();
    for (int k = 6; k <= 8; ++k) EXPECT_GT(xs.mass_bed_change_a(k), 0.0f);
}

// The minimum transfer weight min(2 x rep. diameter of the last class, 0.08333 ft) x bed area
// x unit weight (0.0465 tons/ft3 for an empty cover): with an empty cover the first
// exchange step folds the transferred surface into the cover, so the cover after step 1
// holds wt_trans x fraction.
TEST_F(Thomas, MinimumTransferWeight) {
    struct Case {
        int class_last;
        float cover_unit_wt;
        double d;
    } cases[] = {{8, 0.0f, 2.0 * mod_sed::class_size_a(8).mean},
                 {16, 0.0f, 0.08333},
                 {8, 0.06f, 2.0 * mod_sed::class_size_a(8).mean}};
    for (const Case& c : cases) {
        reset();
        con.class_last = c.class_last;
        xs.cover.unit_wt = c.cover_unit_wt;
        run();
        const double u = c.cover_unit_wt > 0 ? c.cover_unit_wt : 0.0465;
        for (int k = 6; k <= 8; ++k)
            EXPECT_REL(qw(k, 1, 1), c.d * 1000.0 * u * xs.frac_a(k), 1e-5) << c.class_last << " " << k;
    }
}

// No bed area, and a dry section: finite results and a closed balance.
TEST_F(Thomas, ZeroBedAreaAndNoFlowStayFinite) {
    for (const int kind : {0, 1}) {
        reset();
        set.is_eh = true;
        set_inflow(50.0f, 40.0f, 30.0f);
        if (kind == 0) {
            xs.bed_area = 0.0f;
            xs.bed_area_out = 0.0f;
            xs.bed_area_inside = 0.0f;
        } else {
            hyd.q = 0.0f;
            hyd.q_sub_a.fill(0.0f);
            hyd.vel_a.fill(0.0f);
            hyd.eff_depth_a.fill(0.0f);
            hyd.depth_a.fill(0.0f);
        }
        run();
        SCOPED_TRACE(kind);
        expect_finite();
        expect_balance();
    }
}

// "EXNER5_NEW" in the node's second name field, with trailing blanks only, selects the
// variant (through the section's switch that the start-up sets from the name); other texts
// the Thomas update.
TEST_F(Thomas, VariantSelectedByTheNodeName) {
    const struct {
        const char* name;
        bool variant;
    } cases[] = {{"EXNER5_NEW", true}, {"EXNER5_NEW      ", true}, {"exner5_new", false}, {"EXNER5_NEWX", false},
                 {"", false}};
    for (const auto& c : cases) {
        reset();
        mod_data::node_a.reallocate(1);
        mod_data::node_a(1).node_name = c.name;
        EXPECT_EQ(sed_is_exner5_new(1), c.variant) << c.name;
        xs.is_exner5_new = sed_is_exner5_new(1);
        set_inflow(60.0f, 30.0f, 15.0f);
        run();
        // Without capacity the variant lets the overbank share leave; the Thomas update keeps it.
        EXPECT_REL(mass.mass_out_a(6), c.variant ? 20.0 : 0.0, 1e-5) << c.name;
    }
}

// The variant: 2/3 of a deposit into the cover, 1/3 tallied in mass_overbank_a and left in
// the outflow; the balance counts the layers only; no hold-back, no movable results.
TEST_F(Thomas, VariantDepositAndBalance) {
    mod_data::node_a.reallocate(1);
    mod_data::node_a(1).node_name = "EXNER5_NEW";
    set_inflow(60.0f, 30.0f, 15.0f);
    xs.is_hold_back = true;
    xs.residence_hours = 48.0f;
    xs.mass_bed_change_move_a.fill(-3.0f);
    run(true);
    expect_balance(true);
    const double in[3] = {60, 30, 15};
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(d_layers(k), in[k - 6] * 2.0 / 3.0, 1e-5);
        EXPECT_REL(mass.mass_out_a(k), in[k - 6] / 3.0, 1e-5);
        EXPECT_REL(d_overbank(k), in[k - 6] / 3.0, 1e-5);
        EXPECT_EQ(xs.mass_held_a(k), 0.0f);
        EXPECT_EQ(xs.mass_bed_change_move_a(k), -3.0f);
        EXPECT_EQ(xs.mass_adj_ob_a(k), 0.0f);
    }
    // Clear water with the overbank switch on: the variant never re-erodes the deposit.
    reset();
    set.is_eh = true;
    mod_sed::is_sed_reduce_ob = true;
    for (int k = 6; k <= 8; ++k) xs.mass_overbank_a(k) = 400.0f;
    run(true);
    expect_balance(true);
    for (int k = 6; k <= 8; ++k) {
        EXPECT_EQ(xs.mass_overbank_a(k), 400.0f);
        EXPECT_LT(d_layers(k), 0.0);
    }
    // Equilibrium load: mass_in_a shows the outflow, the incoming group keeps its zeros.
    reset();
    set.is_eh = true;
    xs.is_bc_load = true;
    set_inflow(5.0f, 5.0f, 5.0f);
    run(true);
    for (int k = 6; k <= 8; ++k) {
        EXPECT_GT(mass.mass_out_a(k), 0.0f);
        EXPECT_EQ(xs.mass_in_a(k), mass.mass_out_a(k));
        EXPECT_EQ(mass.mass_in_a(k), 0.0f);
    }
}

// The section's results are packed into the row of its computational index when the
// sediment results are on (its bottom in feet in a U.S. plan), and never by the variant.
TEST_F(Thomas, ResultsArePackedWithTheComputationalIndex) {
    result_rows();
    mod_hdf_output::is_use_hdf5_sed = true;
    run();
    EXPECT_EQ(rows_packed(), 1);
    EXPECT_EQ(mod_hdf_output::hdf_sed_bottom_a(7), xs.bottom * mod_data::si_feet);
    clear_rows();
    run(true);
    EXPECT_EQ(rows_packed(), 0);
    mod_hdf_output::is_use_hdf5_sed = false;
    run();
    EXPECT_EQ(rows_packed(), 0);
    restore_rows();
}

// The single-layer update: pass-through copies the inflow; without capacity the inflow
// deposits in the cover; clear water erodes the cover only, at most what it holds.
TEST_F(Thomas, SingleLayerUpdate) {
    xs.is_pass_through = true;
    set_inflow(3.0f, 2.0f, 1.0f);
    sed_exner1(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
    EXPECT_EQ(mass.mass_out_a, mass.mass_in_a);

    reset();
    set_inflow(3.0f, 2.0f, 1.0f);
    sed_exner1(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
    for (int k = 6; k <= 8; ++k) {
        EXPECT_ABS(xs.cover.mass_a(k), mass.mass_in_a(k), 1e-6);
        EXPECT_EQ(mass.mass_out_a(k), 0.0f);
        EXPECT_ABS(xs.mass_inside_cum_a(k), mass.mass_in_a(k), 1e-6);
    }

    reset();
    for (int k = 6; k <= 8; ++k) xs.cover.mass_a(k) = 0.5f;
    cap = sed_o{};
    for (int k = 6; k <= 8; ++k) cap.cap(2, k, 0) = 400.0f;  // the capacity the section holds
    sed_exner1(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
    for (int k = 6; k <= 8; ++k) {
        EXPECT_GT(mass.mass_out_a(k), 0.0f);
        EXPECT_GE(xs.cover.mass_a(k), 0.0f);
        EXPECT_ABS(double(mass.mass_out_a(k)) + xs.cover.mass_a(k), 0.5, 1e-6);  // balance of the cover
        EXPECT_REL(xs.mass_capacity_a(k), 400.0 / 3.0, 1e-6);  // capacity x cover fraction
    }
}

// Shielding: a class-8 cover spread over the whole bed (plan area two diameters thick
// above the bed area) leaves the finer classes no exposure, so once their own (empty)
// cover is used up nothing of them is taken from the surface layer; class 8 erodes.
TEST_F(Thomas, CoarserCoverShieldsTheFinerClasses) {
    set.is_eh = true;
    xs.cover.mass_a(8) = 1.0e4f;  // 1e4 x d_2si(8) / 1000 = 86000 bed areas, never eroded away
    xs.cover.mass_total = 1.0e4f;
    run();
    expect_balance();
    EXPECT_EQ(mass.mass_out_a(6), 0.0f);
    EXPECT_EQ(mass.mass_out_a(7), 0.0f);
    EXPECT_GT(mass.mass_out_a(8), 0.0f);
    EXPECT_EQ(xs.armor_reduction_a(7), 0.0f);
    EXPECT_EQ(xs.armor_reduction_a(8), 1.0f);
    EXPECT_EQ(xs.armor_reduction, 0.0f);
}

// The update computes the active gradation's diameters only where the capacity reads them.
// Under Meyer-Peter Mueller (which reads D90) an update that follows one under
// Engelund-Hansen, whose diameters were left unread and are spoiled here, computes the
// capacity of an update that starts from a fresh gradation record, and hands the D90 of
// its own active fractions to the hydraulics.
TEST_F(Thomas, CapacityThatReadsDiametersGetsThoseOfTheActiveGradation) {
    auto inputs = [this] {
        reset();
        con.mpm_tc = 0.047f;
        con.mpm_c = 8.0f;
        con.mpm_m = 1.5f;
        mass.mass_in_a(6) = mass.mass_in_a(7) = mass.mass_in_a(8) = 20.0f;
        xs.cover.mass_a(6) = 30.0f;
        xs.cover.mass_a(8) = 90.0f;
        xs.cover.mass_total = 120.0f;
    };
    inputs();
    set.is_mpm = true;
    run();
    float capacity[3], out[3];
    for (int k = 6; k <= 8; ++k) {
        capacity[k - 6] = xs.mass_capacity_a(k);
        out[k - 6] = mass.mass_out_a(k);
    }
    // The active fractions 1/4 and 3/4 of classes 6 and 8: their D90 by the gradation routine.
    sed_grade own;
    own.grad_a(2, 6) = 0.25f;
    own.grad_a(2, 8) = 0.75f;
    sed_get_diam(own, mod_sed::class_size_a);
    EXPECT_REL(hyd.d90_active, own.d90_a(2), 1e-6);
    EXPECT_GT(capacity[0], 0.0f);
    EXPECT_GT(capacity[2], 0.0f);

    inputs();
    set.is_eh = true;
    run();
    const sed_grade left = grade;
    inputs();
    grade = left;
    for (int g = 1; g <= 3; ++g)
        grade.d90_a(g) = grade.d84_a(g) = grade.d65_a(g) = grade.d50_a(g) = grade.d16_a(g) = grade.d10_a(g) = 9.0f;
    set.is_mpm = true;
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_EQ(xs.mass_capacity_a(k), capacity[k - 6]) << "class " << k;
        EXPECT_EQ(mass.mass_out_a(k), out[k - 6]) << "class " << k;
    }
    expect_balance();
}

}  // namespace
}  // namespace wep
