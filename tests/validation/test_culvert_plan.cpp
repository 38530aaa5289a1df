// Validation of culvert crossings in whole steady profiles: plans written by the plan builder
// with a culvert crossing in a 50 ft wide rectangular channel, the profile computed upstream
// through the structure node, the values on either side of the crossing checked by hand.
//   1. Box culvert, outlet control, full barrel (tailwater above the soffit):
//      EG_us - EG_ds = ke hv + kx (hv - hv_ds) + Manning friction over the barrel, and the
//      upstream water surface of the 50 ft rectangle for that energy. Norm: relative error
//      of the rise of the water surface over the tailwater; threshold 1%.
//   2. Circular culvert, inlet control (steep barrel, shallow tailwater): the headwater
//      energy above the upstream invert against the chart equations with the critical
//      depth solved independently. Norm: |HW - HW_chart| / HW_chart; threshold 2%.
#include <gtest/gtest.h>

#include <cmath>

#include "steady/steady_test_plans.h"
#include "structures/culvert_setup.h"
#include "structures/structure_node_open.h"
#include "test_util.h"
#include "validation/culvert_equations.h"

namespace wep {
namespace {

using steady_test::json;
using namespace test::culvert_equations;

constexpr double width = 50.0;  // channel width (ft)

// Six sections 400 ft apart from invert 101.0 falling 0.001; the crossing at 1800, between
// the sections at 2000 (invert 100.6) and 1600 (invert 100.2).
json culvert_plan(double q, const json& group, const json& downstream) {
    const json xs = steady_test::rect_sections(6, 400, 0.001, 101, width, 0.03, 2400);
    json rivers = json::array(
        {json{{"name", "Creek"},
              {"reaches", {steady_test::reach_json("Main", q, steady_test::flow_end(q), downstream, xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["structures"] = {{{"type", "culvert"},
                           {"name", "Road"},
                           {"river", "Creek"},
                           {"reach", "Main"},
                           {"station", "1800"},
                           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 116.0}, {width, 116.0}}}}},
                           {"culverts", {group}}}};
    return plan;
}

struct crossing_sides {
    wsprof up, dn;  // the sections before and after the culvert node
    bool ok = false;
};

crossing_sides run_crossing(const json& plan) {
    test::TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
            c_job_setup();
        });
    }
    crossing_sides s;
    for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k) {
        if (mod_data::node_a(k).node_type != 2) continue;
        s.up = steady_test::mix_at(k - 1);
        s.dn = steady_test::mix_at(k + 1);
        s.ok = is_defined(s.up.egl) && is_defined(s.dn.egl);
    }
    return s;
}

TEST(CulvertPlan, BoxFullBarrelOutletControl) {
    const json box{{"name", "Box"},   {"shape", "box"}, {"rise", 4},           {"span", 6},
                   {"length", 50},    {"n", 0.013},     {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                   {"inverts", {100.4, 100.3}},         {"stations", {{25, 25}}}};
    for (double q : {150.0, 200.0, 250.0}) {
        SCOPED_TRACE(q);
        const crossing_sides s = run_crossing(culvert_plan(q, box, steady_test::stage_end(108.0)));
        ASSERT_TRUE(s.ok);
        ASSERT_GT(s.dn.wsel, 104.3) << "tailwater above the soffit: the barrel runs full";
        const double hv_ds = s.dn.egl - s.dn.wsel;
        const double eg_us = s.dn.egl + full_barrel_head(q, 24.0, 24.0 / 20.0, 50.0, 0.013, 0.5, 1.0, hv_ds);
        // Water surface of the upstream rectangle (invert 100.6) for that energy.
        const double ws_us = steady_test::bisect(
            [&](double z) { return z + std::pow(q / (width * (z - 100.6)), 2) / (2 * g_acc) - eg_us; },
            eg_us - 1.0, eg_us);
        EXPECT_REL(s.up.wsel - s.dn.wsel, ws_us - s.dn.wsel, 0.01);
    }
}

TEST(CulvertPlan, CircularInletControlChart) {
    // Chart 1, scale 1 (concrete pipe, square edge with headwall).
    const double d = 4.0, k = 0.0098, m = 2.0, c = 0.0398, yy = 0.67;
    const double inv_us = 100.6, inv_ds = 100.2, len = 50.0;
    const json pipe{{"name", "Pipe"}, {"shape", "circular"}, {"rise", d},    {"length", len},
                    {"chart", 1},     {"scale", 1},          {"inverts", {inv_us, inv_ds}},
                    {"stations", {{25, 25}}}};
    const double area = 3.14159265 * d * d / 4, s = (inv_us - inv_ds) / std::sqrt(len * len - 0.16);
    for (double x : {1.5, 2.5}) {
        SCOPED_TRACE(x);
        const double q = x * area * std::sqrt(d);
        const crossing_sides r = run_crossing(culvert_plan(q, pipe, steady_test::normal_end(0.001)));
        ASSERT_TRUE(r.ok);
        const double hw = chart_headwater(x, d, s, critical_energy_circle(q, d), k, m, c, yy);
        EXPECT_REL(r.up.egl - inv_us, hw, 0.02);
    }
}

}  // namespace
}  // namespace wep
