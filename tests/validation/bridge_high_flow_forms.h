// What the steady bridge tests share: the plan of a reach of 50 ft wide rectangular sections
// (six, 200 ft apart, level) with a bridge at station 1500 whose deck and road span the
// opening, its run as a steady profile with the values on either side of the bridge
// (section 1 just upstream, section 4 just downstream), the velocity head, and the check
// that pressure flow with flow over the deck splits the given flow into the orifice flow
// through the full opening, Q_o = C_o A sqrt(2 g (E1 - WS4)), and the weir flow over the
// deck, Q_w = C_w L (E1 - z_crest)^1.5, within 2 % of the weir's share.
#ifndef WEP_TEST_VALIDATION_BRIDGE_HIGH_FLOW_FORMS_H
#define WEP_TEST_VALIDATION_BRIDGE_HIGH_FLOW_FORMS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/structure_node_open.h"
#include "test_util.h"

namespace wep::test::bridge_forms {

using steady_test::json;

constexpr double g = 32.174;     // ft/s2
constexpr double width = 50;     // channel and bridge opening width (ft)

// The reach's flow q, Manning's n, bed, downstream stage and loss coefficients, and the
// bridge "Deck" with its deck weir (coefficient, crest) and low chord; a caller adds its
// own keys to plan["structures"][0].
inline json bridge_plan(double q, double n, double invert, double stage_ds, double c_contr, double c_exp,
                        double weir_c, double crest, double low_chord) {
    json xs = steady_test::rect_sections(6, 200, 0.0, invert, width, n, 2400);
    for (json& x : xs) {
        x["contraction"] = c_contr;
        x["expansion"] = c_exp;
    }
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches",
         {steady_test::reach_json("Main", q, steady_test::flow_end(q), steady_test::stage_end(stage_ds), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["structures"] = {json{{"type", "bridge"},
                               {"name", "Deck"},
                               {"river", "Creek"},
                               {"reach", "Main"},
                               {"station", "1500"},
                               {"weir", {{"coefficient", weir_c}, {"crest", {{0, crest}, {width, crest}}}}},
                               {"low_chord", {{0, low_chord}, {width, low_chord}}},
                               {"bridge_width", 30}}};
    return plan;
}

struct sides {
    double ws1 = 0, eg1 = 0;  // section 1 (just upstream of the bridge)
    double ws4 = 0, eg4 = 0;  // section 4 (just downstream)
};

// Runs the plan as a steady profile, with the structure nodes connected, and returns the
// values on either side of the bridge.
inline sides run_steady(const json& plan) {
    TempDir dir;
    {
        steady_test::run_plan(plan, dir, [](job_c& jc) {
            jc.is_unsteady = false;
            jc.is_steady = true;
        });
    }
    int32_t n = 0;
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == 3) n = k;
    sides s;
    EXPECT_GT(n, 2);
    if (n <= 2) return s;
    const wsprof& up = steady_test::mix_at(n - 1);
    const wsprof& dn = steady_test::mix_at(n + 1);
    s.ws1 = up.wsel, s.eg1 = up.egl, s.ws4 = dn.wsel, s.eg4 = dn.egl;
    return s;
}

// Velocity head of flow q through area a (ft).
inline double vhead(double q, double a) { return q * q / (a * a) / (2 * g); }

// Flow q split between the orifice (coefficient c_orifice, opening area) and the weir over
// the deck (coefficient c_weir, length, crest), from the energy upstream eg1 and the water
// surface downstream ws4 of the bridge.
inline void expect_orifice_and_weir(double q, double c_orifice, double area, double c_weir, double length,
                                    double crest, double eg1, double ws4) {
    ASSERT_GT(eg1, crest);
    const double q_orifice = c_orifice * area * std::sqrt(2 * g * (eg1 - ws4));
    const double q_weir = c_weir * length * std::pow(eg1 - crest, 1.5);
    EXPECT_NEAR(q - q_orifice, q_weir, 0.02 * q_weir) << "eg1 " << eg1 << " ws4 " << ws4;
}

}  // namespace wep::test::bridge_forms

#endif  // WEP_TEST_VALIDATION_BRIDGE_HIGH_FLOW_FORMS_H
