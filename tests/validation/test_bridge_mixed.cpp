// Validation of a bridge in a mixed-regime steady profile: a plan written by the plan builder
// with the mixed-regime switch on, a 20 ft rectangular channel (n 0.013, 600 cfs) on a steep
// slope (0.02), five sections 100 ft apart from invert 110 (stations 2100 to 1700), a bridge
// without piers at 1850 between the sections at 1900 (invert 106) and 1800 (invert 104), its
// deck far above the water. The reach ends in a pool whose subcritical profile reaches into
// the bridge, so that the supercritical pass meets the bridge with a supercritical section
// above it and a held subcritical water surface below it.
//   The supercritical pass computes the bridge against the water surface the profile holds
//   for the section below it: where the flow jumps inside the bridge the bridge's answer
//   for the section below is that held water surface and its energy, the closed form
//   ws + (Q / (b y))^2 / 2g of the rectangle at depth y = ws - invert.
//   Norm: |WS - held WS| exact (the same single-precision value), |E - closed form| relative
//   1e-4 (single-precision arithmetic).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "hydraulics/steady_output.h"
#include "steady/steady_test_plans.h"
#include "output/steady_results_file.h"
#include "test_util.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double width = 20.0, q_total = 600.0, slope = 0.02, g_acc = 32.174;

json bridge_mixed_plan(double pool) {
    const json xs = steady_test::rect_sections(5, 100, slope, 110, width, 0.013, 2100);
    json rivers = json::array({json{
        {"name", "Chute"},
        {"reaches",
         {steady_test::reach_json("Main", q_total, steady_test::flow_end(q_total), steady_test::stage_end(pool), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["simulation"]["mixed_regime"] = true;
    plan["structures"] = {{{"type", "bridge"},
                           {"name", "Deck"},
                           {"river", "Chute"},
                           {"reach", "Main"},
                           {"station", "1850"},
                           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 130.0}, {width, 130.0}}}}},
                           {"low_chord", {{0, 125.0}, {width, 125.0}}},
                           {"bridge_width", 20},
                           {"low_flow_method", 5}}};
    return plan;
}

// What the supercritical pass did at the bridge node.
struct sup_at_bridge {
    int calls = 0;          // supercritical computations of the bridge node
    float ws_held = 0.0f;   // the water surface held for the section below, before the node
    hyd_pr answer{};        // the block the node handed on (the section below)
};

// The bridge writes its record once per computation of the node, then the sections it
// computed: in the supercritical pass the section below is its answer. The water surface held
// for that section is its subcritical answer, which the supercritical pass leaves alone.
sup_at_bridge run_bridge_mixed(double pool, int trace_level = 0) {
    sup_at_bridge r;
    test::TempDir dir;
    int32_t bridge = 0;
    steady_writers wrapped;  // the results file's writers, the bridge's writes noted
    const auto adjust = [trace_level, &r, &bridge, &wrapped](job_c& jc) {
        jc.is_unsteady = false;
        jc.is_steady = true;
        if (trace_level > 0) {
            jc.log_level = trace_level;
            jc.unit_log = 6;  // a run without a log file
        }
        wrapped = steady_results_writers();
        op_head_of_run(jc);
        for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
            if (mod_data::node_a(k).node_type == 3) bridge = k;
        const auto write_node = wrapped.md_op_r_node;
        wrapped.md_op_r_node = [write_node, &r](op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& j,
                                                const node& nd, flag_set& f) {
            write_node(op, kind, c, j, nd, f);
            if (nd.node_type == 3 && !j.is_subcritical) ++r.calls;
        };
        const auto write = wrapped.md_op_r;
        wrapped.md_op_r = [write, &r, &bridge](op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& j,
                                               step_recs& s) {
            write(op, kind, c, j, s);
            if (!j.is_subcritical && bridge > 0 && s.nd.ns == bridge + 1) r.answer = s.o->hp;
        };
        jc.writers = &wrapped;
    };
    // A traced run leaves its host lines in the caller's capture.
    if (trace_level > 0) steady_test::run_plan_or_stop(bridge_mixed_plan(pool), dir, adjust);
    else steady_test::run_plan(bridge_mixed_plan(pool), dir, adjust);
    if (bridge > 0) r.ws_held = steady_test::mix_at(bridge + 1).wsel_sub;
    return r;
}

double force(double y) { return q_total * q_total / (g_acc * width * y) + width * y * y / 2.0; }

// Two pools: one whose held surface below the bridge carries less specific force than the
// jet (the supercritical answer goes on below the bridge), one whose held surface carries
// more (the flow jumps inside the bridge and the answer below is the held surface).
TEST(BridgeMixed, SupercriticalPassEndsOnTheHeldTailwater) {
    const double invert_below = 104.0, y_crit = std::cbrt(q_total * q_total / (g_acc * width * width));
    const struct {
        double pool;
        bool is_jump;
    } cases[] = {{109.0, false}, {110.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        const sup_at_bridge r = run_bridge_mixed(c.pool);
        ASSERT_EQ(r.calls, 1) << "the supercritical pass computes the bridge";
        const double y_held = r.ws_held - invert_below, y = r.answer.wsel - invert_below;
        ASSERT_GT(y_held, y_crit) << "the section below holds a subcritical answer";
        if (c.is_jump) {
            EXPECT_EQ(r.answer.wsel, r.ws_held);
            const double e = r.ws_held + std::pow(q_total / (width * y_held), 2) / (2 * g_acc);
            EXPECT_NEAR(r.answer.eg, e, 1e-4 * e);
        } else {
            ASSERT_GT(y, 0.0);
            EXPECT_LT(y, y_crit) << "the jet leaves the bridge";
            EXPECT_GT(force(y), 1.01 * force(y_held));
        }
    }
}

// A run without a log file traces to standard output: at trace level 1 the bridge node's
// result line for the section above it reaches the host's output sink, once per pass that
// computes the node, as a line of its own.
TEST(BridgeMixed, TraceWithoutLogFileGoesToStandardOutput) {
    test::CaptureOutput out;
    const sup_at_bridge r = run_bridge_mixed(110.0, 1);
    ASSERT_EQ(r.calls, 1);
    std::istringstream lines(out.text());
    int n = 0;
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(" For cross section 1900     the WSEL and EG is ", 0) == 0) {
            ++n;
            EXPECT_EQ(l.size(), 19u + 8u + 20u + 20u) << l;
        }
    EXPECT_EQ(n, 2) << "the subcritical and the supercritical pass";
}

}  // namespace
}  // namespace wep
