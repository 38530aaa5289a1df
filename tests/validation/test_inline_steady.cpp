// Inline structures in a whole steady profile built by the plan builder: a reach of 50 ft
// wide rectangular sections with an inline structure between two of them, computed by the
// structure-node dispatcher. Truth: closed-form hydraulics evaluated here.
//   weir      a free broad-crested weir across the channel: headwater energy
//             = crest + (Q / (C L))^(2/3)
//   gate      a sluice gate in free flow (upstream energy above 1.25 openings over the sill,
//             tailwater depth over the sill below 0.67 of it): Q = Cd W B sqrt(2g H), H the
//             upstream energy above the sill
//   gates     sluice and radial gates in free flow and drowned by the tailwater: the gate
//             equations by regime of submergence (gate_equations.h)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gate_equations.h"
#include "steady/steady_test_plans.h"
#include "structures/structure_node_open.h"

namespace wep {
namespace {

using steady_test::json;

constexpr double g = 32.174;  // ft/s2
constexpr double width = 50;  // channel width (ft)

json reach_plan(double q, double stage_ds, const json& structure) {
    const json xs = steady_test::rect_sections(6, 200, 0.0, 100.0, width, 0.03, 2400);
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches",
         {steady_test::reach_json("Main", q, steady_test::flow_end(q), steady_test::stage_end(stage_ds), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["structures"] = {structure};
    return plan;
}

json inline_structure(double crest, double coef) {
    return {{"type", "inline"},
            {"name", "Dam"},
            {"river", "Creek"},
            {"reach", "Main"},
            {"station", "1500"},
            {"weir", {{"coefficient", coef}, {"crest", {{0, crest}, {width, crest}}}}}};
}


using test::gate_equations::gate_data;

struct sides {
    double ws1 = 0, eg1 = 0;  // section just upstream
    double ws3 = 0, eg3 = 0;  // section just downstream
};

sides run_case(const json& plan) {
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    int32_t n = 0;
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == 5) n = k;
    sides s;
    EXPECT_GT(n, 1);
    if (n <= 1) return s;
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    s.ws1 = up.wsel, s.eg1 = up.egl, s.ws3 = dn.wsel, s.eg3 = dn.egl;
    return s;
}

// Free weir flow. Norm: relative error of the headwater energy's head above the crest
// against (Q / (C L))^(2/3); threshold 1 %.
TEST(InlineSteady, FreeWeirHeadwaterFollowsTheWeirEquation) {
    struct weir_case {
        double q, crest, coef, stage_ds;
    };
    for (const weir_case& c : {weir_case{1500, 110, 2.6, 103}, weir_case{4000, 108, 3.0, 104},
                               weir_case{300, 112, 2.8, 101.5}}) {
        SCOPED_TRACE(c.q);
        const sides s = run_case(reach_plan(c.q, c.stage_ds, inline_structure(c.crest, c.coef)));
        const double head = std::pow(c.q / (c.coef * width), 2.0 / 3.0);
        EXPECT_NEAR(s.eg1 - c.crest, head, 0.01 * head) << "ws1 " << s.ws1 << " eg1 " << s.eg1;
    }
}

// Free sluice-gate flow under a gated spillway whose weir stays dry. Norm: relative error
// of the flow the gate equation gives at the computed upstream energy against the
// profile's flow; threshold 1 %.
TEST(InlineSteady, GatedSpillwayInFreeFlowFollowsTheGateEquation) {
    struct gate_case {
        double q, opening, cd;
    };
    const double w = 10, sill = 100;
    for (const gate_case& c : {gate_case{300, 2.0, 0.6}, gate_case{600, 3.0, 0.7}}) {
        SCOPED_TRACE(c.q);
        json s = inline_structure(125, 2.6);
        s["gates"] = {{{"name", "Sluice"},
                       {"width", w},
                       {"height", 8},
                       {"sill", sill},
                       {"stations", {25}},
                       {"coefficient", c.cd},
                       {"initial_opening", c.opening}}};
        const sides r = run_case(reach_plan(c.q, 101, s));
        const double h = r.eg1 - sill;
        ASSERT_GT(h, 1.25 * c.opening);
        ASSERT_LT(r.ws3 - sill, 0.67 * h);
        const double q = c.cd * w * c.opening * std::sqrt(2 * g * h);
        EXPECT_NEAR(q, c.q, 0.01 * c.q) << "ws1 " << r.ws1 << " eg1 " << r.eg1;
    }
}

// Sluice and radial (trunnion) gates in free flow and drowned by a high tailwater held by the
// stage boundary downstream, under a spillway whose weir stays dry. Each case pins its regime
// (submergence S of the tailwater depth over the upstream depth, both above the sill, and the
// upstream depth above 1.25 openings, so no weir flow over the sill). Norm: relative error
// of the flow the gate equations give at the computed energies and tailwater against the
// profile's flow; threshold 1 %.
TEST(InlineSteady, SluiceAndRadialGatesFreeAndDrownedFollowTheGateEquations) {
    struct gate_case {
        const char* what;
        double q, stage_ds;
        gate_data g;
        double s_lo, s_hi;  // submergence band of the regime the case is built for
    };
    const double sill = 100;
    const gate_data sluice{10, 2.0, sill, 0.6, 0.8, 0, 0, 1, 0.5};
    const gate_data radial{10, 2.0, sill, 0.7, 0.8, 6.0, 0.16, 0.72, 0.62};
    const gate_case cases[] = {
        {"radial, free", 300, 101, radial, 0.0, 0.67},
        {"sluice, orifice", 150, 108, sluice, 0.8, 1.0},
        {"radial, orifice", 150, 108, radial, 0.8, 1.0},
        {"sluice, blend", 250, 106.5, sluice, 0.67, 0.8},
        {"radial, blend", 250, 106.5, radial, 0.67, 0.8},
    };
    for (const gate_case& c : cases) {
        SCOPED_TRACE(c.what);
        json s = inline_structure(125, 2.6);
        json gate{{"name", "Gate"},
                  {"width", c.g.w},
                  {"height", 8},
                  {"sill", c.g.sill},
                  {"stations", {25}},
                  {"coefficient", c.g.cd},
                  {"orifice_coefficient", c.g.co},
                  {"opening_exponent", c.g.be},
                  {"head_exponent", c.g.he},
                  {"initial_opening", c.g.b}};
        if (c.g.trunnion > 0) gate.update({{"trunnion_height", c.g.trunnion}, {"trunnion_exponent", c.g.te}});
        s["gates"] = {gate};
        const sides r = run_case(reach_plan(c.q, c.stage_ds, s));
        const double du = r.eg1 - sill, sub = test::gate_equations::submergence(c.g, r.eg1, r.ws3);
        ASSERT_GT(du, 1.25 * c.g.b) << "weir flow over the sill";
        ASSERT_GT(sub, c.s_lo);
        ASSERT_LT(sub, c.s_hi);
        const double q = test::gate_equations::flow(c.g, r.eg1, r.eg3, r.ws3);
        EXPECT_NEAR(q, c.q, 0.01 * c.q) << "S " << sub << " eg1 " << r.eg1 << " eg3 " << r.eg3 << " ws3 " << r.ws3;
    }
}

}  // namespace
}  // namespace wep
