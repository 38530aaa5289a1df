// The shared set-up of a bed update: active-layer fractions and their fallbacks, capacity
// partitioning between bed and load gradations, exchange-step masses and the transfer
// weight, pass-through, equilibrium load, local loads and cohesive supply. Truth: hand
// fractions and the formulas of the set-up evaluated on the capacity the dispatcher
// returned (slot 0 of subsection 2).
#include <gtest/gtest.h>

#include <cmath>

#include "exner_fixture.h"
#include "sediment/exner_thomas.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float sentinel = -7.0f;

class ExnerSetup : public test::ExnerSection {
protected:
    void SetUp() override {
        test::ExnerSection::SetUp();
        set.is_eh = true;
    }
    void run() { sed_exner_beg(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, out, ""); }
    sed_exner_beg_out out;
};

// An empty active layer over a full inactive layer takes the inactive fractions; the
// first fractions computed are kept as the fallback.
TEST_F(ExnerSetup, ActiveFractionsAndTheirFallbacks) {
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_EQ(out.frac_active_a(k), xs.frac_a(k));
        EXPECT_EQ(xs.grad_active_last_a(k), xs.frac_a(k));
        EXPECT_EQ(grade.grad_a(2, k), xs.frac_a(k));
    }
    EXPECT_REL(out.wt_active, 1.0, 1e-6);
    EXPECT_EQ(hyd.d50_active, grade.d50_a(2));

    // Cover plus surface: 1 + 0 and 1 + 2 tons of classes 6 and 7.
    xs.cover.mass_a(6) = 1.0f;
    xs.cover.mass_a(7) = 1.0f;
    xs.surface.mass_a(7) = 2.0f;
    run();
    EXPECT_REL(out.frac_active_a(6), 0.25, 1e-6);
    EXPECT_REL(out.frac_active_a(7), 0.75, 1e-6);
    EXPECT_EQ(out.frac_active_a(8), 0.0f);
    EXPECT_EQ(xs.grad_active_last_a(7), xs.frac_a(7));  // set once only

    // Everything empty on the first call: zeros, kept as the fallback; no capacity share.
    reset();
    set.is_eh = true;
    xs.inactive = sed_ly{};
    run();
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(out.frac_active_a(k), 0.0f);
        EXPECT_EQ(xs.grad_active_last_a(k), 0.0f);
        EXPECT_EQ(out.g_rate_capacity_a(k), 0.0f);
    }
    EXPECT_EQ(out.wt_active, 0.0f);

    // Everything empty later in the run: the stored fractions stand in.
    xs.grad_active_last_a.fill(0.0f);
    xs.grad_active_last_a(6) = 0.5f;
    xs.grad_active_last_a(8) = 0.5f;
    run();
    EXPECT_EQ(out.wt_active, 0.0f);
    EXPECT_EQ(out.frac_active_a(6), 0.5f);
    EXPECT_EQ(out.frac_active_a(8), 0.5f);
    EXPECT_EQ(grade.grad_a(2, 8), 0.5f);
}

// Capacity by class: (f_bed x w_bed + f_load x w_load) x potential; with no inflow the load
// fractions are 0.
TEST_F(ExnerSetup, CapacityPartitioning) {
    mod_sed::capacity_with_bed_frac = 0.7f;
    mod_sed::capacity_with_load_frac = 0.3f;
    run();
    for (int k = 6; k <= 8; ++k) {
        EXPECT_GT(out.g_rate_pot_a(k), 0.0f);
        EXPECT_EQ(out.g_rate_pot_a(k), cap.cap(2, k, 0));
        EXPECT_REL(out.g_rate_capacity_a(k), 0.7 * xs.frac_a(k) * out.g_rate_pot_a(k), 1e-6);
    }
    mass.mass_in_a(6) = 10.0f;
    mass.mass_in_a(7) = 30.0f;
    run();
    const double fl[3] = {0.25, 0.75, 0.0};
    for (int k = 6; k <= 8; ++k)
        EXPECT_REL(out.g_rate_capacity_a(k), (0.7 * xs.frac_a(k) + 0.3 * fl[k - 6]) * out.g_rate_pot_a(k), 1e-6);
}

// Exchange step of dt / (24 n) days; incoming and held mass by step; the transfer weight
// is the largest deficit over the inactive fraction.
TEST_F(ExnerSetup, ExchangeStepMassesAndTransferWeight) {
    mass.mass_in_a(6) = 40.0f;
    mass.mass_in_a(7) = 4.0f;
    xs.mass_held_a(7) = 8.0f;
    run();
    EXPECT_REL(out.time_delta_day, 0.25, 1e-7);
    EXPECT_REL(out.wt_mass_in, 52.0, 1e-6);
    EXPECT_REL(out.mass_incoming_a(6), 10.0, 1e-6);
    EXPECT_REL(out.mass_incoming_a(7), 3.0, 1e-6);
    EXPECT_EQ(out.mass_incoming_a(8), 0.0f);
    double wt = 0;
    for (int k = 6; k <= 8; ++k) {
        EXPECT_REL(out.mass_capacity_a(k), out.g_rate_capacity_a(k) * 0.25, 1e-6);
        EXPECT_EQ(out.ly_wt_supply_a(k), out.g_rate_capacity_a(k));
        const double deficit = out.g_rate_capacity_a(k) * 0.25 - out.mass_incoming_a(k);
        if (deficit > 0) wt = std::max(wt, deficit / xs.frac_a(k));
    }
    ASSERT_GT(wt, 0.0);
    EXPECT_REL(out.wt_trans, wt, 1e-6);
    EXPECT_EQ(xs.armor_reduction, undefined);
    EXPECT_FALSE(out.is_pass_through);
}

// Pass-through: outflow = inflow + bank-failure mass in every class and the total, the
// results keep their contents; the run-wide switch acts at the reach's pass-through node.
TEST_F(ExnerSetup, PassThrough) {
    for (const int kind : {0, 1, 2}) {
        reset();
        set.is_eh = true;
        if (kind == 0) xs.is_pass_through = true;
        con.is_pass_through_run = kind >= 1;
        exner_hooks::is_reach_pass_through_node = [kind](int32_t node) { return kind == 1 && node == 1; };
        mass.mass_in_a(7) = 6.0f;
        mass.mass_in_a(21) = 6.0f;
        mass.mass_bank_a(7) = 1.5f;
        mass.mass_bank_a(21) = 1.5f;
        out.g_rate_pot_a.fill(sentinel);
        out.mass_incoming_a.fill(sentinel);
        run();
        const bool pass = kind <= 1;
        EXPECT_EQ(out.is_pass_through, pass) << kind;
        EXPECT_EQ(xs.mass_in_a(7), 6.0f);
        EXPECT_EQ(mass.mass_in_a(7), 7.5f);
        EXPECT_EQ(mass.mass_out_a(7), pass ? 7.5f : 0.0f);
        EXPECT_EQ(mass.mass_out_a(21), pass ? 7.5f : 0.0f);
        EXPECT_EQ(out.g_rate_pot_a(7) == sentinel, pass);
        EXPECT_EQ(out.mass_incoming_a(7) == sentinel, pass);
    }
}

// Equilibrium load: no inflow after the set-up, so the supply deficit is the whole
// capacity (held mass aside).
TEST_F(ExnerSetup, EquilibriumLoadStartsFromNoInflow) {
    xs.is_bc_load = true;
    mass.mass_in_a(7) = 100.0f;
    xs.mass_held_a(8) = 4.0f;
    run();
    for (int k = 1; k <= 21; ++k) {
        EXPECT_EQ(mass.mass_in_a(k), 0.0f);
        EXPECT_EQ(xs.mass_in_a(k), 0.0f);
    }
    EXPECT_EQ(out.mass_incoming_a(7), 0.0f);
    EXPECT_EQ(out.mass_incoming_a(8), 1.0f);
    EXPECT_REL(out.ly_wt_trans_a(7) - out.mass_incoming_a(7), out.mass_capacity_a(7), 1e-7);
}

// Local loads: the shared set-up takes series, rating-curve and diversion loads; only the
// diversion's change joins the lateral group as lateral-structure mass (a load is inflow,
// not diversion); the Thomas update takes series and rating-curve loads only, keeps the
// lateral group as lateral mass and adds it to its running total. Record 1 is a lateral
// structure taking 240 of the channel's 1200 cfs, with all of class 7 in its gradation:
// it takes 240 / 1200 of the 10 tons entering, 2 tons; record 2 a load of 5 tons/day over
// the 24-hour increment, all in class 7: 5 tons; record 3 an equilibrium load, not taken.
TEST_F(ExnerSetup, LocalLoads) {
    mod_sed::sed_load_a.reallocate(3);
    sed_load& div = mod_sed::sed_load_a(1) = sed_load{};
    div.is_lw_div = true;
    div.num_rat = 1;
    mod_sed::ms_init_sed_load_rat(div);
    div.rat_q_a(1) = 100.0f;
    for (int k = 1; k <= 20; ++k) div.rat_grad_a(1, k) = k == 7 ? 1.0f : 0.0f;
    mod_ibc::node2ics.reallocate(1);
    mod_ibc::node2ics(1) = 2;  // the section's interval above it is interval 1
    mod_un_data::q_lat_ics_a.reallocate(1);
    mod_un_data::q_lat_ics_a(1) = -240.0f;
    sed_load& ts = mod_sed::sed_load_a(2) = sed_load{};
    ts.is_ts = true;
    ts.is_by_profile = true;
    ts.num_prof_load = 1;
    mod_sed::ms_init_sed_load_only_prof(ts);
    ts.prof_load_a(1) = 5.0f;
    ts.num_rat = 2;
    mod_sed::ms_init_sed_load_rat(ts);
    for (int r = 1; r <= 2; ++r) {
        ts.rat_load_a(r) = r == 1 ? 1.0f : 100.0f;
        ts.rat_ln_load_a(r) = std::log(ts.rat_load_a(r));
        for (int k = 1; k <= 20; ++k) ts.rat_grad_a(r, k) = k == 7 ? 1.0f : 0.0f;
    }
    mod_sed::sed_load_a(3) = sed_load{};
    mod_sed::sed_load_a(3).is_eq = true;
    auto prepare = [&] {
        reset();
        set.is_eh = true;
        con.dt = 24.0f;
        xs.is_lat_load = true;
        xs.num_lat_load = 3;
        xs.lat_load_a(1) = 1, xs.lat_load_a(2) = 2, xs.lat_load_a(3) = 3;
        mass.mass_in_a(7) = 10.0f;
        mass.mass_in_a(21) = 10.0f;
        mass.mass_extra_a(7) = 1.0f;
        mass.mass_extra_a(21) = 1.0f;
    };
    prepare();
    run();
    EXPECT_EQ(hyd.q_sub_a(2), 1200.0f);  // the channel's flow is the diversion's, unchanged
    EXPECT_EQ(mass.mass_in_a(7), 13.0f);
    EXPECT_EQ(xs.mass_in_a(7), 13.0f);
    EXPECT_EQ(xs.lat_struc_mass_div_a(7), -1.0f);  // the lateral group 1, the diversion -2
    EXPECT_EQ(xs.lat_struc_mass_div_a(21), 1.0f);   // the load routine leaves the totals
    EXPECT_EQ(xs.lat_mass_cum_a(7), 0.0f);

    // The section's load flag off: no local load.
    prepare();
    xs.is_lat_load = false;
    run();
    EXPECT_EQ(mass.mass_in_a(7), 10.0f);
    EXPECT_EQ(xs.lat_struc_mass_div_a(7), 1.0f);

    prepare();
    sed_qw_xs qw;
    sed_exner5(con, set, grade, hyd, cap, xs, sta, mod_sed::class_size_a, mass, qw, "");
    EXPECT_EQ(xs.mass_in_a(7), 15.0f);
    EXPECT_EQ(xs.lat_struc_mass_div_a(7), 1.0f);
    EXPECT_EQ(xs.lat_mass_cum_a(7), 1.0f);
}

// Cohesive classes under erosion with the JOV6 method: the supply is never negative, and
// the capacity is the incoming and held mass plus the supply; under deposition capacity
// and supply are equal and not negative.
TEST_F(ExnerSetup, CohesiveSupply) {
    con.class_first = 3;
    con.is_cohesive = true;
    set.is_cohesive_set = true;
    set.is_cohesive_jov6 = true;
    xs.krone_shear = 0.05f;
    xs.krone_mass = 0.5f;
    xs.erosion_rate = 0.01f;
    xs.mass_rate = 0.05f;
    for (int k = 3; k <= 5; ++k) {
        xs.inactive.mass_a(k) = 100.0f;
        mass.mass_in_a(k) = k == 3 ? 1.0e6f : 0.0f;
    }
    hyd.shear_stress = 0.3f;
    run();
    EXPECT_GT(out.parth_delta, 0.0f);
    EXPECT_EQ(out.ngs_start_norm, 6);
    for (int k = 3; k <= 5; ++k) {
        EXPECT_GE(out.ly_wt_supply_a(k), 0.0f) << k;
        EXPECT_REL(out.g_rate_capacity_a(k), mass.mass_in_a(k) + out.ly_wt_supply_a(k), 1e-6) << k;
    }
    EXPECT_EQ(out.ly_wt_supply_a(3), 0.0f);
    hyd.shear_stress = 0.01f;
    run();
    for (int k = 3; k <= 5; ++k) {
        EXPECT_TRUE(std::isfinite(out.g_rate_capacity_a(k)));
        EXPECT_GE(out.g_rate_capacity_a(k), 0.0f);
        EXPECT_EQ(out.g_rate_capacity_a(k), out.ly_wt_supply_a(k));
    }
}

}  // namespace
}  // namespace wep
