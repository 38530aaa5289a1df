// Junction routing against hand-computed splits: the load entering a segment, the
// flow-weighted, threshold and gradation-controlled divisions (each conserving every
// class), nothing collected (no 0/0), one division per step, and the unsteady fractions.
// Network: reach 1 (nodes 1-2) ends at junction 1, which feeds reach 2 (nodes 3-4) and
// reach 3 (nodes 5-6); the flows of profile 1 at nodes 3 and 5 give the split.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_junction.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

class SedJunction : public ::testing::Test {
protected:
    job_c job;
    sed_tran tran;
    sed_t_mass_rec mass;
    void SetUp() override {
        reset_run_state();
        mod_data::node_a.allocate(6);
        for (int k = 1; k <= 6; ++k) {
            mod_data::node_a(k).node_type = 1;
            mod_data::node_a(k).nxs = k;
        }
        mod_data::reach.allocate(3);
        for (int r = 1; r <= 3; ++r) {
            mod_data::reach(r).node_first = 2 * r - 1;
            mod_data::reach(r).node_last = 2 * r;
        }
        rivers("Creek", "Creek", "Trib");
        mod_data::junction.allocate(1);
        junction& jn = mod_data::junction(1);
        jn.num_us = 1;
        jn.reach_us(1) = 1;
        jn.num_ds = 2;
        jn.reach_ds(1) = 2;
        jn.reach_ds(2) = 3;
        mod_data::npr = 1;
        mod_data::job_c_sav.num_prof = 1;
        mod_data::q_num_a.allocate(1);
        mod_data::q_num_a(1) = 6;
        mod_data::q_node_a.allocate(6, 1);
        mod_data::q_a.allocate(6, 1);
        for (int k = 1; k <= 6; ++k) mod_data::q_node_a(k, 1) = k;
        flows(700.0f, 300.0f);
        mod_sed::ms_init_sed_struc(1, 0);
        mod_sed::sed_con.dt = 24.0f;
        tran.is_us_junc = true;
        tran.nj_us = 1;
        tran.i_slot_us = 1;
    }
    static void rivers(const char* r1, const char* r2, const char* r3) {
        mod_data::reach(1).river_name = r1;
        mod_data::reach(2).river_name = r2;
        mod_data::reach(3).river_name = r3;
    }
    static void flows(float q2, float q3) {
        mod_data::q_a(3, 1) = q2;
        mod_data::q_a(5, 1) = q3;
    }
    static sed_junction& sj() { return mod_sed::sed_junction_a(1); }
    // Collected mass: 10 k tons of class k.
    static void collect() {
        sj().mass_a.fill(0.0f);
        for (int k = 1; k <= 20; ++k) sj().mass_a(k) = 10.0f * k;
        sj().is_solved = false;
    }
    void solve() { sed_load_junc_solve(job, mod_sed::sed_con, sj(), 1); }
    // Every class arrives whole in the slots of the outgoing reaches.
    static void expect_conserved() {
        for (int k = 1; k <= 20; ++k) {
            double s = 0;
            for (int j = 1; j <= 5; ++j) s += sj().slot_a(j, k);
            EXPECT_REL(s, sj().mass_a(k), 1e-6) << k;
        }
    }
};

// A confluence passes the whole mass on; a 70/30 split sends 70 % and 30 % of every
// class; the entering load is the slot's classes (total word untouched); a segment at an
// external boundary starts from zero, whether or not a load enters at its first section.
TEST_F(SedJunction, EnteringLoadConfluenceAndFlowSplit) {
    mod_data::junction(1).num_ds = 1;
    collect();
    mass.mass_in_a.fill(99.0f);
    sed_trans_us_load(job, mod_sed::sed_con, tran, sed_xs{}, mass);
    EXPECT_TRUE(sj().is_solved);
    for (int k = 1; k <= 20; ++k) EXPECT_REL(mass.mass_in_a(k), 10.0 * k, 1e-6) << k;
    EXPECT_EQ(mass.mass_in_a(21), 99.0f);
    expect_conserved();

    mod_data::junction(1).num_ds = 2;
    collect();
    solve();
    for (int k = 1; k <= 20; ++k) {
        EXPECT_REL(sj().slot_a(1, k), 7.0 * k, 1e-5) << k;
        EXPECT_REL(sj().slot_a(2, k), 3.0 * k, 1e-5) << k;
    }
    expect_conserved();

    // An external boundary starts from nothing, with or without a load at its first section
    // (the record still holds the outflow of the segment swept before: another river's).
    sed_tran bc;
    bc.is_us_bc = true;
    for (bool has_load : {false, true}) {
        sed_xs first;
        first.is_lat_load = has_load;
        mass.mass_in_a.fill(5.0f);
        sed_trans_us_load(job, mod_sed::sed_con, bc, first, mass);
        for (int k = 1; k <= 21; ++k) EXPECT_EQ(mass.mass_in_a(k), 0.0f) << has_load << " " << k;
    }
    // Neither a boundary nor a junction: the record is left as it is.
    mass.mass_in_a.fill(5.0f);
    sed_trans_us_load(job, mod_sed::sed_con, sed_tran{}, sed_xs{}, mass);
    EXPECT_EQ(mass.mass_in_a(3), 5.0f);
}

// Threshold class 8: classes 9..20 go whole to the main stem, 1..8 split by flow. The main
// stem is the outgoing reach that continues the upstream river; when both do, the first
// only if it carries more.
TEST_F(SedJunction, ThresholdSplitFollowsTheMainStem) {
    sj().is_thresh = true;
    sj().threshold = 8;
    struct Case {
        const char *r2, *r3;
        float q2, q3;
        int main;
    } cases[] = {{"Creek", "Trib", 700, 300, 1},
                 {"Trib", "Creek", 700, 300, 2},
                 {"Creek", "Creek", 300, 700, 2},
                 {"Creek", "Creek", 700, 300, 1}};
    for (const Case& c : cases) {
        rivers("Creek", c.r2, c.r3);
        flows(c.q2, c.q3);
        collect();
        solve();
        const double f1 = c.q2 / (c.q2 + c.q3);
        for (int k = 1; k <= 20; ++k) {
            const double s1 = k > 8 ? (c.main == 1 ? 10.0 * k : 0.0) : 10.0 * k * f1;
            EXPECT_ABS(sj().slot_a(1, k), s1, 1e-4) << c.r2 << " " << k;
        }
        expect_conserved();
    }
}

// Gradation-controlled diversion into the tributary (reach 3, 30 % of 1000 cfs): the rating
// table's row weight r = (ln 1000 - ln 300) / (ln 1000 - ln 100), the gradation and the log
// load interpolated with it, T = L dt / 24 limited to the collected mass M, t(k) =
// m(k) g(k) T / M; below the first flow the first row, at the last flow the last; without a
// load t(k) = f m(k) g(k);
// nothing collected gives nothing (no 0/0).
TEST_F(SedJunction, GradationControlledDiversion) {
    sj().is_gc_load = true;
    sj().i_load = 1;
    mod_sed::ms_init_sed_load(1);
    sed_load& L = mod_sed::sed_load_a(1);
    auto rating = [&L](float l1, float l2) {
        L.num_rat = 2;
        mod_sed::ms_init_sed_load_rat(L);
        L.rat_q_a(1) = 100.0f;
        L.rat_q_a(2) = 1000.0f;
        L.rat_load_a(1) = l1;
        L.rat_load_a(2) = l2;
        for (int r = 1; r <= 2; ++r) {
            L.rat_ln_q_a(r) = std::log(L.rat_q_a(r));
            L.rat_ln_load_a(r) = L.rat_load_a(r) != 0 ? std::log(L.rat_load_a(r)) : 0.0f;
        }
        L.rat_grad_a.fill(0.0f);
        L.rat_grad_a(1, 6) = 0.8f;
        L.rat_grad_a(1, 7) = 0.2f;
        L.rat_grad_a(2, 6) = 0.4f;
        L.rat_grad_a(2, 7) = 0.6f;
    };
    auto collect67 = [] {
        sj().mass_a.fill(0.0f);
        sj().mass_a(6) = 50.0f;
        sj().mass_a(7) = 50.0f;
        sj().mass_a(9) = 20.0f;  // no share in the gradation: stays in the main stem
    };
    const double r = (std::log(1000.0) - std::log(300.0)) / (std::log(1000.0) - std::log(100.0));
    const double g6 = r * 0.8 + (1 - r) * 0.4, g7 = r * 0.2 + (1 - r) * 0.6;
    struct Case {
        float l1, l2, q2, q3;
        double t6, t7;  // tons into the tributary
    } cases[] = {
        {10, 100, 700, 300, 50 * g6 * std::pow(10.0, 2 - r) / 120, 50 * g7 * std::pow(10.0, 2 - r) / 120},
        {10, 100, 970, 30, 50 * 0.8 * 10 / 120.0, 50 * 0.2 * 10 / 120.0},  // below the first flow
        {1e4f, 1e5f, 700, 300, 50 * g6, 50 * g7},                          // the load exceeds M
        {0, 0, 700, 300, 0.3 * 50 * g6, 0.3 * 50 * g7},                    // no load: flow share
        {10, 100, 0, 1000, 50 * 0.4 * 100 / 120.0, 50 * 0.6 * 100 / 120.0},  // at the last flow: its row
    };
    for (const Case& c : cases) {
        rating(c.l1, c.l2);
        flows(c.q2, c.q3);
        collect67();
        solve();
        EXPECT_REL(sj().slot_a(2, 6), c.t6, 1e-4) << c.l1 << " " << c.q3;
        EXPECT_REL(sj().slot_a(2, 7), c.t7, 1e-4) << c.l1 << " " << c.q3;
        EXPECT_EQ(sj().slot_a(2, 9), 0.0f);
        expect_conserved();
    }
    // Nothing collected: nothing divided, and no NaN.
    rating(10, 100);
    flows(700, 300);
    sj().mass_a.fill(0.0f);
    solve();
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 20; ++k) EXPECT_EQ(sj().slot_a(j, k), 0.0f) << j << " " << k;
}

// The division is made once per step: mass arriving after it is not divided again; in the
// unsteady sediment mode the computed flows at the outgoing reaches' first sections replace
// the profile's when their sum exceeds 0.01, and otherwise the last fractions stay. The
// quasi-unsteady run, whose flow run record says unsteady as every run's does, keeps the
// profile's split (700/300) whatever the computed flows.
TEST_F(SedJunction, OneDivisionPerStepAndUnsteadyFractions) {
    collect();
    sed_load_junc(job, mod_sed::sed_con, tran, mass, sj(), 1);
    sj().mass_a(5) += 1000.0f;
    sed_load_junc(job, mod_sed::sed_con, tran, mass, sj(), 1);
    EXPECT_REL(mass.mass_in_a(5), 0.7 * 50, 1e-5);

    job.is_unsteady = true;
    mod_ibc::node2ics.allocate(6);
    for (int k = 1; k <= 6; ++k) mod_ibc::node2ics(k) = k;
    mod_ccomp::q.allocate(6);
    mod_ccomp::q(3) = 600.0f;
    mod_ccomp::q(5) = 400.0f;
    collect();
    solve();
    EXPECT_REL(sj().slot_a(1, 10), 0.7 * 100, 1e-5);  // quasi-unsteady: the profile's split
    EXPECT_REL(sj().slot_a(2, 10), 0.3 * 100, 1e-5);

    mod_sed::is_unsteady_sed = true;
    collect();
    solve();
    EXPECT_REL(sj().slot_a(1, 10), 0.6 * 100, 1e-5);
    mod_ccomp::q(3) = 0.004f;
    mod_ccomp::q(5) = 0.004f;
    collect();
    solve();
    EXPECT_REL(sj().slot_a(1, 10), 0.6 * 100, 1e-5);  // kept, not the profile's 0.7
    EXPECT_REL(sj().slot_a(2, 10), 0.4 * 100, 1e-5);
}

}  // namespace
}  // namespace wep
