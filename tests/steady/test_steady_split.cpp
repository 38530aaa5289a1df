// Split-flow optimisation at a dividing junction and the flow distribution over the
// network. Truths: symmetry; equal energies at the first sections of the downstream
// reaches (the split criterion) computed here from the profile's water surfaces and
// flows of rectangles; conservation of flow at the junction.
#include <gtest/gtest.h>

#include <cmath>

#include "steady/steady_flow_dist.h"
#include "steady/steady_split.h"
#include "state/xs_tables.h"
#include "steady/profile_records.h"
#include "steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

constexpr double g_us = 32.174;

// Upper reach (1000 cfs) divides at S into Left and Right, both to normal depth.
json split_plan(double w_left, double w_right, double q_left0, double q_right0, double n_right = 0.03) {
    const double s0 = 0.001, dx = 250, lj = 20, q = 1000;
    const double inv_ds = 100 - 8 * dx * s0 - lj * s0;
    json right_xs = rect_sections(9, dx, s0, inv_ds, w_right, n_right, 3000);
    json d = plan_json(json::array(
        {{{"name", "Main"},
          {"reaches", json::array({reach_json("Upper", q, flow_end(q), junction_end("S"),
                                              rect_sections(9, dx, s0, 100, 50, 0.03, 9000)),
                                   reach_json("Left", q_left0, junction_end("S"), normal_end(s0),
                                              rect_sections(9, dx, s0, inv_ds, w_left, 0.03, 5000))})}},
         {{"name", "Side"},
          {"reaches", json::array({reach_json("Right", q_right0, junction_end("S"), normal_end(s0), right_xs)})}}}));
    d["junctions"] = json::array({{{"name", "S"}, {"length", lj}}});
    return d;
}

constexpr float split_tol = 0.02f;

void optimise_split(job_c& jc) {
    jc.is_split_opt = true;
    junction& jn = mod_data::junction(1);
    jn.is_split_opt = true;
    jn.w49 = split_tol;
}

struct Branch {
    double q, ws, eg;
};
Branch first_section(const std::string& river, const std::string& reach, double width) {
    const int32_t r = reach_named(river, reach);
    const int32_t n = xs_nodes(r).front();
    const double q = mod_data::node_a(n).q, ws = ws_at(n), y = ws - invert_at(n);
    const double v = q / (width * y);
    return {q, ws, ws + v * v / (2 * g_us)};
}

}  // namespace

// Identical downstream reaches started from a 700/300 guess: the optimisation divides
// the flow equally (within 0.5%), the flows add up to the inflow, and it finishes.
TEST(SteadySplit, SymmetricSplitDividesTheFlowEqually) {
    test::TempDir dir;
    const job_c jc = run_plan(split_plan(30, 30, 700, 300), dir, optimise_split);
    const Branch l = first_section("Main", "Left", 30), r = first_section("Side", "Right", 30);
    EXPECT_REL(l.q, 500, 0.005);
    EXPECT_REL(r.q, 500, 0.005);
    EXPECT_REL(l.q + r.q, 1000, 1e-4);
    EXPECT_TRUE(jc.is_split_opt_done) << "the flows still changed in the last pass";
    for (int32_t n : xs_nodes(reach_named("Side", "Right"))) EXPECT_REL(mod_data::node_a(n).q, r.q, 1e-5);
}

// A wide smooth and a narrow rough reach: the flows converge to a split whose
// energies at the two first sections agree within the split tolerance (0.02 ft),
// within the iteration maximum; the wider reach takes the larger flow.
TEST(SteadySplit, AsymmetricSplitEqualisesTheEnergies) {
    test::TempDir dir;
    const job_c jc = run_plan(split_plan(40, 20, 500, 500, 0.04), dir, optimise_split);
    const Branch l = first_section("Main", "Left", 40), r = first_section("Side", "Right", 20);
    EXPECT_LE(std::fabs(l.eg - r.eg), split_tol + 1e-3) << "energies " << l.eg << " and " << r.eg;
    EXPECT_REL(l.q + r.q, 1000, 2e-4);  // shares normalised in single precision
    EXPECT_GT(l.q, 1.5 * r.q);
    EXPECT_TRUE(jc.is_split_opt_done);
}

// Split update rules on hand-set records: all reaches at the same energy are
// converged, every exponent becomes 0.5 and the ratio is 1, so the fractions move
// only by the averaging with the previous fractions; a bracket narrower than 0.01
// puts the fraction in its middle.
TEST(SteadySplit, UpdateRulesOnHandSetRecords) {
    mod_data::junction.allocate(1, 1);
    junction& jn = mod_data::junction(1);
    jn.num_ds = 2;
    jn.w49 = 0.02f;
    split_rec sr;
    for (int k = 1; k <= 5; ++k) {
        sr.frac_prev(k) = 3.4e38f;
        sr.power(k) = 2.0f;
        sr.frac_max(k) = 1.0f;
        sr.frac_min(k) = 0.0f;
    }
    sr.eg(1) = sr.eg(2) = 105.0f;
    sr.invert(1) = sr.invert(2) = 100.0f;
    sr.eg_mean = 105.0f;
    sr.frac(1) = 0.6f;
    sr.frac(2) = 0.4f;
    sr.frac_prev(1) = 0.5f;
    sr.frac_prev(2) = 0.5f;
    EXPECT_TRUE(sq_2(1, sr, false));
    EXPECT_FLOAT_EQ(sr.power(1), 0.5f);
    EXPECT_FLOAT_EQ(sr.power(2), 0.5f);
    // averaged with the previous fractions: (0.55, 0.45); the first reach is both the
    // highest and the lowest energy (ties keep the first), so its bracket closes at
    // 0.6 and it takes the middle 0.6; normalised: 0.6/1.05 and 0.45/1.05
    EXPECT_NEAR(sr.frac(1), 0.6f / 1.05f, 1e-5f);
    EXPECT_NEAR(sr.frac(2), 0.45f / 1.05f, 1e-5f);
    EXPECT_FLOAT_EQ(sr.frac_prev(1), sr.frac(1));
}

// The distribution ends with every node at least min(0.001 x its profile flow, 10):
// a node whose distributed flow is 0 gets 10 for a profile flow of 50000 and 0.5 for
// one of 500; larger flows stay.
TEST(SteadySplit, DistributedFlowsKeepTheirMinimum) {
    mod_data::reach.allocate(1, 0);
    mod_data::junction.allocate(1, 0);
    mod_data::node_a.allocate(1, 3);
    mod_data::node_a(1).q_prof = 50000.0f;
    mod_data::node_a(2).q_prof = 500.0f;
    mod_data::node_a(3).q_prof = 500.0f;
    mod_v_q::mvq_init(3);
    mod_v_q::q_nsec_a(3) = 200.0f;
    job_c jc;
    net_rec net;
    net.is_finished = true;
    net_v_q(jc, net);
    EXPECT_FLOAT_EQ(mod_v_q::q_nsec_a(1), 10.0f);
    EXPECT_FLOAT_EQ(mod_v_q::q_nsec_a(2), 0.5f);
    EXPECT_FLOAT_EQ(mod_v_q::q_nsec_a(3), 200.0f);
    EXPECT_FALSE(net.is_finished);  // the traversal restarts
}
