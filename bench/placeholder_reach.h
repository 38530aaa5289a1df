// The placeholder reach of a 2D-only benchmark plan (JSON for tools/planbuilder): three
// rectangular sections of a small brook away from the area, a steady 5 m3/s inflow and
// normal depth at its end.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

inline nlohmann::json placeholder_reach() {
    using nlohmann::json;
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 20}, {"height", 10}, {"invert", 50.0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    return json{{"name", "Side"},
                {"initial_flow", 5.0},
                {"cross_sections", xs},
                {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 5.0}, {48, 5.0}}}}},
                {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
}
