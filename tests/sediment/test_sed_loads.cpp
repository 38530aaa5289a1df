// Boundary and lateral loads of one increment against hand-computed masses: rating-curve
// loads above, below and inside the table (log-log interpolation, gradation read at the
// load), each load kind's mass per increment (dt / 24 of a load in tons/day), lateral
// inflows (uniform share, negative-flow diversion) and the lateral-structure diversion.
// The node flows come from profile 1's flow table of the two-reach fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sed_model_fixture.h"
#include "sediment/sed_loads.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

struct Row {
    float q, load;
    std::vector<std::pair<int, float>> grad;  // (class, fraction)
};

class SedIncrementLoads : public ::testing::Test {
protected:
    job_c job;
    sed_load load;
    Fixed1<float, 21> mass;
    float q_ch = 0.0f;
    static constexpr float bottom[8] = {};
    void SetUp() override {
        test::sed_two_reach_model(job);
        test::sed_two_reach_geometry(bottom);
        mod_sed::sed_con.dt = 24.0f;
        mass.fill(0.0f);
        // Every run's flow run record says unsteady, the quasi-unsteady sediment run's too:
        // the loads follow the sediment mode (mod_sed::is_unsteady_sed), which is off.
        mod_data::job_c_sav.is_unsteady = true;
    }
    // The first rating table (logs of the nonzero values, as the reader stores them).
    void table(const std::vector<Row>& rows) {
        load.num_rat = static_cast<int32_t>(rows.size());
        mod_sed::ms_init_sed_load_rat(load);
        for (int32_t r = 1; r <= load.num_rat; ++r) {
            const Row& w = rows[static_cast<size_t>(r - 1)];
            load.rat_q_a(r) = w.q;
            load.rat_load_a(r) = w.load;
            load.rat_ln_q_a(r) = w.q != 0 ? std::log(w.q) : 0.0f;
            load.rat_ln_load_a(r) = w.load != 0 ? std::log(w.load) : 0.0f;
            for (int k = 1; k <= 20; ++k) load.rat_grad_a(r, k) = 0.0f;
            for (auto [k, v] : w.grad) load.rat_grad_a(r, k) = v;
        }
    }
    void get(int node = 1) { sed_get_load(mod_sed::sed_con, node, load, mass, q_ch); }
    static void node_flow(int node, float q) { mod_data::q_a(node, 1) = q; }
};

const std::vector<Row> rating = {{100, 10, {{6, 1.0f}}}, {1000, 200, {{6, 0.5f}, {7, 0.5f}}},
                                 {10000, 5000, {{7, 1.0f}}}};

// A load at a reach's first node, flow from the node: inside the table ln L is linear in
// ln Q (Q = sqrt(100 x 1000) gives L = sqrt(10 x 200)) and the gradation is read at ln L;
// above the table the last row's load and gradation; below the first flow the first row's
// load scaled by Q / Q1 with the first row's gradation; a table starting at Q = 0 scales
// from its second row; a first load of 0 gives nothing below the first flow.
TEST_F(SedIncrementLoads, RatingCurveInsideAboveAndBelowTheTable) {
    load.is_us_end = true;
    table(rating);
    mod_sed::sed_con.dt = 12.0f;  // half a day
    struct Case {
        float q;
        double m6, m7;  // tons added to classes 6 and 7
    } cases[] = {
        {std::sqrt(100.0f * 1000.0f), 0.5 * std::sqrt(2000.0) * 0.75, 0.5 * std::sqrt(2000.0) * 0.25},
        {20000.0f, 0.0, 0.5 * 5000},
        {50.0f, 0.5 * 10 * 50 / 100.0, 0.0},
    };
    for (const Case& c : cases) {
        mass.fill(1.0f);
        node_flow(1, c.q);
        get();
        EXPECT_REL(mass(6) - 1.0, c.m6, 1e-4) << c.q;
        EXPECT_ABS(mass(7) - 1.0, c.m7, 1e-3) << c.q;
        EXPECT_EQ(mass(5), 1.0f);
        EXPECT_EQ(mass(21), 1.0f);  // the total word is not touched
    }
    // First flow 0: the linear rule scales row 2's load, the gradation is row 1's.
    table({{0, 0, {{5, 1.0f}}}, {100, 10, {{6, 1.0f}}}, {1000, 100, {{6, 1.0f}}}});
    mass.fill(0.0f);
    node_flow(1, 40.0f);
    get();
    EXPECT_REL(mass(5), 0.5 * 10 * 40 / 100.0, 1e-5);
    EXPECT_EQ(mass(6), 0.0f);
    // A table whose first load is 0: nothing below its first flow.
    table({{100, 0, {{6, 1.0f}}}, {1000, 100, {{6, 1.0f}}}});
    mass.fill(0.0f);
    get();
    EXPECT_EQ(mass(6), 0.0f);
}

// Mass per increment of the other kinds: a load per profile (L of the current profile,
// gradation at ln L between the table's loads), a time series (the last entry at or before
// the time, clamped to the first and last), and loads by grain class (two rows naming the
// same class both add; the unsteady series by interval).
TEST_F(SedIncrementLoads, ProfileSeriesAndClassLoads) {
    load.is_by_profile = true;
    load.num_prof_load = 2;
    mod_sed::ms_init_sed_load_only_prof(load);
    load.prof_load_a(1) = 30.0f;
    load.prof_load_a(2) = 60.0f;
    table({{0, 10, {{6, 1.0f}}}, {0, 100, {{7, 1.0f}}}});
    mod_data::npr = 2;
    mod_sed::sed_con.dt = 6.0f;
    get();
    const double w = (std::log(100.0) - std::log(60.0)) / (std::log(100.0) - std::log(10.0));
    EXPECT_REL(mass(6), 60 * 6 / 24.0 * w, 1e-4);
    EXPECT_REL(mass(7), 60 * 6 / 24.0 * (1 - w), 1e-4);
    // Unsteady: the value of step floor(time_step_beg / dt), within 1..the values held.
    mod_sed::is_unsteady_sed = true;
    struct Step {
        float t_beg;
        float load;
    } steps[] = {{0.0f, 30}, {6.0f, 30}, {12.0f, 60}, {60.0f, 60}};
    for (const Step& st : steps) {
        mass.fill(0.0f);
        mod_sed::sed_con.time_step_beg = st.t_beg;
        get();
        EXPECT_REL(mass(6) + mass(7), st.load * 6 / 24.0, 1e-4) << st.t_beg;
    }
    mod_sed::is_unsteady_sed = false;

    load = sed_load{};
    load.is_time_series = true;
    load.num_ts = 3;
    load.ts_time_a.allocate(3);
    load.ts_load_a.allocate(3);
    const float times[3] = {0, 10, 20}, rates[3] = {5, 50, 500};
    for (int k = 1; k <= 3; ++k) {
        load.ts_time_a(k) = times[k - 1];
        load.ts_load_a(k) = rates[k - 1];
    }
    table({{0, 1, {{8, 1.0f}}}});
    struct Case {
        float t;
        float rate;
    } cases[] = {{-1, 5}, {10, 50}, {15, 50}, {25, 500}};
    for (const Case& c : cases) {
        mass.fill(0.0f);
        mod_sed::sed_con.time_beg = c.t;
        get();
        EXPECT_REL(mass(8), c.rate * 6 / 24.0, 1e-5) << c.t;
    }
    // Unsteady: the time is the middle of the step.
    mod_sed::is_unsteady_sed = true;
    mod_sed::sed_con.time_beg = 100.0f;
    mod_sed::sed_con.time_step_beg = 8.0f;  // 8 + 6 / 2 = 11
    mass.fill(0.0f);
    get();
    EXPECT_REL(mass(8), 50 * 6 / 24.0, 1e-5);
    mod_sed::is_unsteady_sed = false;

    load = sed_load{};
    load.is_qvx_gc = true;
    load.num_grain = 3;
    load.num_prof_load = 2;
    mod_sed::ms_init_sed_load_grain_prof(load, 3);
    const int cls[3] = {8, 8, 9};
    for (int m = 1; m <= 3; ++m) {
        load.i_class_a(m) = cls[m - 1];
        load.prof_grain_load_a(m, 1) = 1000.0f;
        load.prof_grain_load_a(m, 2) = 24.0f * m;
    }
    mass.fill(0.0f);
    get();
    EXPECT_REL(mass(8), 6 / 24.0 * (24 + 48), 1e-5);
    EXPECT_REL(mass(9), 6 / 24.0 * 72, 1e-5);
    // Unsteady: one series per class, value k = floor(t / interval) + 1 at the mid-time.
    mod_sed::is_unsteady_sed = true;
    load.grain_ts_a.allocate(1);
    sed_grain_ts& ts = load.grain_ts_a(1);
    ts.i_class = 4;
    ts.dt = 1.0f;
    ts.num_time = 3;
    ts.value_a.allocate(3);
    ts.value_a(1) = 10;
    ts.value_a(2) = 20;
    ts.value_a(3) = 30;
    mod_sed::sed_con.time_step_beg = 1.2f;
    mod_sed::sed_con.time_end = 2.2f;
    mod_sed::sed_con.dt = 1.0f;
    mass.fill(0.0f);
    get();
    EXPECT_REL(mass(4), 20 / 24.0, 1e-5);
}

// Lateral inflow hydrographs: a uniform inflow adds its share at the section's position
// (nothing at or before its first section, nothing for a negative flow); a negative flow
// with the second table is a diversion: |Q| / (|Q| + Qn) of every class by the table's
// gradation, or the second table's load shared by the class masses. (Qs <= 0 cannot be
// set up: the node flows of a profile are at least 0.1 cfs.)
TEST_F(SedIncrementLoads, LateralInflowsAndNegativeFlowDiversion) {
    mod_ibc::node2ics.allocate(8);
    for (int k = 1; k <= 8; ++k) mod_ibc::node2ics(k) = k;
    mod_un_data::hydro_lat_a.allocate(1);
    hydro_lat& h = mod_un_data::hydro_lat_a(1);
    h.is_uniform = true;
    h.ics = 1;
    h.flow_a.allocate(1);
    h.flow_a(1) = std::sqrt(100.0f * 1000.0f);
    h.length_a.allocate(3);
    h.length_a(1) = 0.0f;
    h.length_a(2) = 0.75f;
    h.length_a(3) = 0.25f;
    load.is_hydro_lat = true;
    load.i_hydro_lat = 1;
    table(rating);
    get(3);  // position 3: a quarter of the load
    EXPECT_REL(mass(6), std::sqrt(2000.0) * 0.75 * 0.25, 1e-4);
    EXPECT_REL(mass(7), std::sqrt(2000.0) * 0.25 * 0.25, 1e-4);
    mass.fill(0.0f);
    get(1);  // position 1: nothing
    EXPECT_EQ(mass(6), 0.0f);
    h.flow_a(1) = -50.0f;
    get(3);  // a negative flow without the second table: nothing
    EXPECT_EQ(mass(6), 0.0f);
    // A point inflow: the whole load; in an unsteady run its current flow, and nothing
    // when it enters at the load's own node.
    h.is_uniform = false;
    h.flow = std::sqrt(100.0f * 1000.0f);
    mod_sed::is_unsteady_sed = true;
    load.node = 3;
    h.node = 4;
    get(3);
    EXPECT_REL(mass(6), std::sqrt(2000.0) * 0.75, 1e-4);
    mass.fill(0.0f);
    h.node = 3;
    get(3);
    EXPECT_EQ(mass(6), 0.0f);
    mod_sed::is_unsteady_sed = false;
    // Quasi-unsteady: the hydrograph's flow of the profile, at the load's own node too.
    h.flow = 0.0f;
    h.flow_a(1) = std::sqrt(100.0f * 1000.0f);
    mod_data::npr = 1;
    mass.fill(0.0f);
    get(3);
    EXPECT_REL(mass(6), std::sqrt(2000.0) * 0.75, 1e-4);

    // A point inflow of -500 cfs at node 2 with a river flow of 150 cfs: Qs = 650.
    h.is_uniform = false;
    h.flow_a(1) = -500.0f;
    load.is_rat2 = true;
    load.num_rat = 3;
    load.rat2_q_a.allocate(3);
    load.rat2_ln_q_a.allocate(3);
    load.rat2_ln_load_a.allocate(3);
    load.rat2_grad_a.allocate(3, 20);
    load.rat2_grad_a.fill(1.0f);
    const float q2[3] = {-10, -100, -1000}, l2[3] = {1, 10, 100}, g2[3] = {1.0f, 0.5f, 0.0f};
    for (int r = 1; r <= 3; ++r) {  // sorted by the size of the flows
        load.rat2_q_a(r) = q2[r - 1];
        load.rat2_ln_q_a(r) = std::log(-q2[r - 1]);
        load.rat2_ln_load_a(r) = std::log(l2[r - 1]);
        load.rat2_grad_a(r, 6) = g2[r - 1];
    }
    node_flow(2, 150.0f);
    mass.fill(0.0f);
    mass(6) = 60.0f;
    mass(7) = 40.0f;
    get(2);
    EXPECT_EQ(q_ch, 150.0f);
    const double f = 500.0 / 650.0;
    const double g6 = 0.5 - 0.5 * 400.0 / 900.0;  // read at |Q| = 500 on the flows' sizes
    EXPECT_REL(mass(6), 60 * (1 - f * g6), 1e-5);
    EXPECT_REL(mass(7), 40 * (1 - f), 1e-5);
    // With the table's load: L(31.6) = sqrt(10) tons/day taken, shared by class mass.
    h.flow_a(1) = -std::sqrt(1000.0f);
    load.is_rat2_load = true;
    mass(6) = 60.0f;
    mass(7) = 40.0f;
    get(2);
    const double g6b = 1.0 - 0.5 * (std::sqrt(1000.0) - 10) / 90.0;
    EXPECT_REL(mass(6), 60 - std::sqrt(10.0) * 0.6 * g6b, 1e-4);
    EXPECT_REL(mass(7), 40 - std::sqrt(10.0) * 0.4, 1e-4);
}

// A lateral structure taking 30 cfs out of the interval above the section with 300 cfs
// in the river: f = 30 / 300, the gradation interpolated linearly at the river flow
// between the rows (w = (1000 - 300) / 900 for row 1); no diverted flow, no change.
TEST_F(SedIncrementLoads, LateralStructureDiversion) {
    mod_ibc::node2ics.allocate(8);
    for (int k = 1; k <= 8; ++k) mod_ibc::node2ics(k) = k;
    mod_un_data::q_lat_ics_a.allocate(8);
    mod_un_data::q_lat_ics_a.fill(0.0f);
    mod_un_data::q_lat_ics_a(1) = -30.0f;
    load.is_lw_div = true;
    table({{100, 0, {{6, 1.0f}, {7, 0.2f}}}, {1000, 0, {{6, 0.5f}, {7, 0.8f}}}});
    mass.fill(0.0f);
    mass(6) = 100.0f;
    mass(7) = 50.0f;
    mass(8) = 10.0f;
    q_ch = 300.0f;
    get(2);
    const double w = 700.0 / 900.0;
    EXPECT_REL(mass(6), 100 * (1 - (w * 1.0 + (1 - w) * 0.5) * 0.1), 1e-5);
    EXPECT_REL(mass(7), 50 * (1 - (w * 0.2 + (1 - w) * 0.8) * 0.1), 1e-5);
    EXPECT_EQ(mass(8), 10.0f);
    // Above the table: the last row; the diverted flow above the river flow takes f = 1.
    q_ch = 20.0f;
    mass(6) = 100.0f;
    get(2);  // at or below the first flow: row 1 alone, f = 1
    EXPECT_REL(mass(6), 0.0, 1e-6);
    mod_un_data::q_lat_ics_a(1) = 5.0f;  // inflow: no diversion
    mass(6) = 100.0f;
    get(2);
    EXPECT_EQ(mass(6), 100.0f);
}

}  // namespace
}  // namespace wep
