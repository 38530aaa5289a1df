// Junction rows of a dividing and a combining junction: with the switches the job
// initialisation sets, the reach-end rows form one flow balance and equal stages at the
// junction, and the whole system is solvable. Truth: the closed-form flows and stages of
// three one-segment reaches with a linear friction law (hand computed), and the junction
// conditions themselves.
#include <gtest/gtest.h>

#include "netbound_fixture.h"
#include "network/network_work.h"
#include "run/node_setup.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

constexpr float rf = 0.01f;  // friction: Z(k) - Z(k+1) = rf Q(k)

void set_hydro(int k, bool is_stage, float value) {
    if (mod_un_data::hydro_a.ubound() < k) mod_un_data::hydro_a.reallocate(1, k);
    hydro& h = mod_un_data::hydro_a(k);
    h = hydro{};
    h.is_stage_now = is_stage;
    h.is_flow_now = !is_stage;
    if (is_stage) h.stage = value;
    else h.flow = value;
}

void us_flow(int r, int h) {
    reach_un& ru = mod_un_data::reach_un_a(r);
    ru.is_us_bnd = true;
    ru.is_us_hydro = true;
    ru.is_us_flow = true;
    ru.hydro_us = h;
}
void ds_stage(int r, int h) {
    reach_un& ru = mod_un_data::reach_un_a(r);
    ru.is_ds_bnd = true;
    ru.is_ds_hydro = true;
    ru.is_ds_stage = true;
    ru.hydro_ds = h;
}

// Dividing junction: reach 1 (points 1-2) splits into reaches 2 (3-4) and 3 (5-6).
void dividing(float q_in) {
    toy_network(6, 3, 1, 0);
    split_junction();
    mod_un_data::total_un.n_hydro = 3;
    set_hydro(1, false, q_in);
    set_hydro(2, true, 10.0f);
    set_hydro(3, true, 10.0f);
    us_flow(1, 1);
    ds_stage(2, 2);
    ds_stage(3, 3);
}

// Combining junction: reaches 1 (1-2) and 2 (3-4) join into reach 3 (5-6).
void combining(float q1, float q2) {
    toy_network(6, 3, 1, 0);
    set_reach(1, 1, 2, "MAIN");
    set_reach(2, 3, 4, "TRIB");
    set_reach(3, 5, 6, "MAIN");
    junction& jn = mod_data::junction(1);
    jn.num_us = 2;
    jn.reach_us(1) = 1;
    jn.reach_us(2) = 2;
    jn.num_ds = 1;
    jn.reach_ds(1) = 3;
    mod_data::reach(1).jct_ds = 1;
    mod_data::reach(2).jct_ds = 1;
    mod_data::reach(3).jct_us = 1;
    for (int r : {1, 2}) {
        mod_cbnd::nndcon(r) = 1;
        mod_cbnd::ndcon(1, r) = 5;
        mod_cbnd::qsignd(1, r) = 1.0f;
    }
    mod_cbnd::nnucon(3) = 2;
    mod_cbnd::nucon(1, 3) = 2;
    mod_cbnd::qsignu(1, 3) = 1.0f;
    mod_cbnd::nucon(2, 3) = 4;
    mod_cbnd::qsignu(2, 3) = 1.0f;
    mod_cbnd::iustyp(3) = 2;
    mod_un_data::total_un.n_hydro = 3;
    set_hydro(1, false, q1);
    set_hydro(2, false, q2);
    set_hydro(3, true, 10.0f);
    us_flow(1, 1);
    us_flow(2, 2);
    ds_stage(3, 3);
}

void assemble(float a) {
    boundary_work w;  // what the reach-end rows keep from one call to the next
    cc::sky_clear();
    for (int r = 1; r <= mod_cbnd::nrch; ++r) {
        const int nf = mod_cbnd::nodeu(r), nl = mod_cbnd::noded(r);
        upbnd(rows_now(), w, cc::irowz(nf) - 1, r);
        toy_segment_rows(nf, nl, a, rf);
        dsbnd(rows_now(), w, cc::irowz(nl), r);
    }
    usb457(rows_now());
}

float qend(int n) { return cc::q(n) + cc::dq(n); }
float zend(int n) { return cc::z(n) + cc::dz(n); }

}  // namespace

// A split: the first upstream reach's downstream row carries Q1 = Q2 + Q3, the two
// downstream reaches equate stages; equal friction halves the flow (hand computed:
// Q2 = Q3 = 50, junction stage 10 + 50 rf, inflow stage 10 + 150 rf).
TEST(JunctionRows, DividingJunctionSolvesToBalancedSplit) {
    dividing(100.0f);
    jobinit_junction();
    EXPECT_TRUE(jct_un::is_flow_a(1));
    EXPECT_FALSE(jct_un::is_combining_a(1));
    assemble(0.0f);
    std::vector<double> x;
    ASSERT_TRUE(dense_solve(dense_matrix(), x));
    apply_corrections(x, 6, 0);
    EXPECT_ABS(qend(1), 100.0, 1e-3);
    EXPECT_ABS(qend(3), 50.0, 1e-3);
    EXPECT_ABS(qend(5), 50.0, 1e-3);
    EXPECT_ABS(zend(2), 10.5, 1e-4);
    EXPECT_ABS(zend(3), 10.5, 1e-4);
    EXPECT_ABS(zend(5), 10.5, 1e-4);
    EXPECT_ABS(zend(1), 11.5, 1e-4);
    // Junction end lists and the same-river pair (the MAIN reaches).
    EXPECT_EQ(mod_data::junction(1).node_us(1), 2);
    EXPECT_EQ(mod_data::junction(1).node_ds(2), 5);
    EXPECT_EQ(mod_data::junction(1).reach_main_us, 1);
    EXPECT_EQ(mod_data::junction(1).reach_main_ds, 2);
}

// A join: the downstream reach's upstream row carries Q3 = Q1 + Q2 and both upstream
// reaches equate their end stages with its start (hand computed: Q3 = 100, junction
// stage 10 + 100 rf = 11, upstream stages 11 + 60 rf and 11 + 40 rf).
TEST(JunctionRows, CombiningJunctionSolvesToBalancedJoin) {
    combining(60.0f, 40.0f);
    jobinit_junction();
    EXPECT_TRUE(jct_un::is_combining_a(1));
    EXPECT_FALSE(jct_un::is_flow_a(1));
    assemble(0.0f);
    std::vector<double> x;
    ASSERT_TRUE(dense_solve(dense_matrix(), x));
    apply_corrections(x, 6, 0);
    EXPECT_ABS(qend(5), 100.0, 1e-3);
    EXPECT_ABS(zend(2), 11.0, 1e-4);
    EXPECT_ABS(zend(4), 11.0, 1e-4);
    EXPECT_ABS(zend(5), 11.0, 1e-4);
    EXPECT_ABS(zend(1), 11.6, 1e-4);
    EXPECT_ABS(zend(3), 11.4, 1e-4);
    EXPECT_EQ(mod_data::junction(1).reach_main_us, 1);
    EXPECT_EQ(mod_data::junction(1).reach_main_ds, 3);
}

// With storage terms in the segment rows (a time step, not a steady state) both junction
// shapes still hold one flow balance and equal stages, also through the elimination
// without pivoting that the solver uses.
TEST(JunctionRows, JunctionConditionsHoldThroughSkylineElimination) {
    for (int shape = 0; shape < 2; ++shape) {
        if (shape == 0) dividing(100.0f);
        else combining(60.0f, 40.0f);
        for (int n = 1; n <= 6; ++n) {
            cc::z(n) = 12.0f;
            cc::z_d_a(n) = 12.0;
            cc::q(n) = 30.0f;
        }
        jobinit_junction();
        for (int it = 0; it < 2; ++it) {
            assemble(50.0f);
            ASSERT_TRUE(cc::sky_solve()) << "shape " << shape;
            std::vector<double> x(cc::dd.begin(), cc::dd.end());
            apply_corrections(x, 6, 0);
        }
        if (shape == 0) {
            EXPECT_ABS(qend(2), qend(3) + qend(5), 1e-3);
            EXPECT_ABS(zend(3), zend(2), 1e-4);
            EXPECT_ABS(zend(5), zend(2), 1e-4);
        } else {
            EXPECT_ABS(qend(5), qend(2) + qend(4), 1e-3);
            EXPECT_ABS(zend(2), zend(5), 1e-4);
            EXPECT_ABS(zend(4), zend(5), 1e-4);
        }
    }
}

// The same pair of switches for every junction (the combining switch on, the flow-junction
// switch off) gives a split two flow equations Q2 = Q1, Q3 = Q1 and loses the balance: the
// fault the job initialisation mends by setting the switches from the junction's shape.
TEST(JunctionRows, UniformSwitchesBreakTheSplit) {
    dividing(100.0f);
    jobinit_junction();
    jct_un::is_combining_a(1) = true;
    jct_un::is_flow_a(1) = false;
    assemble(0.0f);
    std::vector<double> x;
    ASSERT_TRUE(dense_solve(dense_matrix(), x));
    apply_corrections(x, 6, 0);
    EXPECT_GT(std::fabs(qend(3) + qend(5) - qend(2)), 50.0f);
    // Both switches on: flow equations only, the stages are left free (singular).
    dividing(100.0f);
    jobinit_junction();
    jct_un::is_combining_a(1) = true;
    jct_un::is_flow_a(1) = true;
    assemble(0.0f);
    EXPECT_FALSE(dense_solve(dense_matrix(), x));
}

// Two reaches in, two out (lists as the table file gives them: the first incoming reach
// carries the balance Q1 + Q2 - Q3 - Q4 = 0, the second equates its stage with the first,
// the outgoing reaches equate theirs with the first incoming one): one balance and three
// stage equations; equal friction splits 100 cfs evenly (hand computed: junction 10.5).
TEST(JunctionRows, TwoInTwoOutJunction) {
    toy_network(8, 4, 1, 0);
    set_reach(1, 1, 2, "A");
    set_reach(2, 3, 4, "B");
    set_reach(3, 5, 6, "A");
    set_reach(4, 7, 8, "C");
    junction& jn = mod_data::junction(1);
    jn.num_us = 2;
    jn.reach_us(1) = 1;
    jn.reach_us(2) = 2;
    jn.num_ds = 2;
    jn.reach_ds(1) = 3;
    jn.reach_ds(2) = 4;
    for (int r : {1, 2}) mod_data::reach(r).jct_ds = 1;
    for (int r : {3, 4}) mod_data::reach(r).jct_us = 1;
    mod_cbnd::nndcon(1) = 3;
    const int con[] = {4, 5, 7};
    const float sg[] = {1.0f, -1.0f, -1.0f};
    for (int k = 1; k <= 3; ++k) {
        mod_cbnd::ndcon(k, 1) = con[k - 1];
        mod_cbnd::qsignd(k, 1) = sg[k - 1];
    }
    mod_cbnd::nndcon(2) = 1;
    mod_cbnd::ndcon(1, 2) = 2;
    mod_cbnd::qsignd(1, 2) = 1.0f;
    for (int r : {3, 4}) {
        mod_cbnd::nnucon(r) = 1;
        mod_cbnd::nucon(1, r) = 2;
        mod_cbnd::qsignu(1, r) = 1.0f;
    }
    mod_un_data::total_un.n_hydro = 4;
    set_hydro(1, false, 60.0f);
    set_hydro(2, false, 40.0f);
    set_hydro(3, true, 10.0f);
    set_hydro(4, true, 10.0f);
    us_flow(1, 1);
    us_flow(2, 2);
    ds_stage(3, 3);
    ds_stage(4, 4);
    jobinit_junction();
    assemble(0.0f);
    std::vector<double> x;
    ASSERT_TRUE(dense_solve(dense_matrix(), x));
    apply_corrections(x, 8, 0);
    EXPECT_ABS(qend(5), 50.0, 1e-3);
    EXPECT_ABS(qend(7), 50.0, 1e-3);
    for (int p : {2, 4, 5, 7}) EXPECT_ABS(zend(p), 10.5, 1e-4) << p;
}
