// A culvert crossing on a steep chute with the mixed-regime switch on, shared by the
// mixed-regime culvert and starting-profile tests: a 20 ft rectangular channel on a slope of
// 0.02 (n 0.013, 600 cfs), five sections 100 ft apart from invert 110 (stations 2100 to
// 1700), the crossing at 1850 between the sections at 1900 (invert 106) and 1800 (invert
// 104). The 25 x 5 ft box (chart 8, scale 1, inverts 105.5 and 105.0 over 50 ft) lies 0.5 ft
// below the section above it and is wider than the channel, so that its headwater leaves
// that section near its critical depth and the supercritical pass reaches the crossing.
#pragma once

#include <nlohmann/json.hpp>

#include "steady/steady_test_plans.h"

namespace wep::test::validation {

inline constexpr double chute_width = 20.0, chute_q = 600.0, chute_slope = 0.02;

inline nlohmann::json chute_culvert_plan(const nlohmann::json& downstream) {
    using nlohmann::json;
    const json xs = steady_test::rect_sections(5, 100, chute_slope, 110, chute_width, 0.013, 2100);
    json rivers = json::array({json{
        {"name", "Chute"},
        {"reaches", {steady_test::reach_json("Main", chute_q, steady_test::flow_end(chute_q), downstream, xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["simulation"]["mixed_regime"] = true;
    const json box{{"name", "Box"},        {"shape", "box"}, {"rise", 5},           {"span", 25},
                   {"length", 50},         {"n", 0.013},     {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                   {"chart", 8},           {"scale", 1},     {"inverts", {105.5, 105.0}}, {"stations", {{10, 10}}}};
    plan["structures"] = {{{"type", "culvert"},
                           {"name", "Road"},
                           {"river", "Chute"},
                           {"reach", "Main"},
                           {"station", "1850"},
                           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 125.0}, {chute_width, 125.0}}}}},
                           {"culverts", {box}}}};
    return plan;
}

}  // namespace wep::test::validation
