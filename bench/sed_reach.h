// The reach of the sediment benchmarks: n rectangular sections 30 ft wide and 8 ft deep,
// 1000 ft apart on a bed slope of 0.0005 (inverts from 100 ft at the downstream end), on
// river "River", reach "Main", each a sediment section with the given bed gradation and a
// bed 3 ft deep.
#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace wep::bench {

// {cross sections of the reach, sediment sections of the plan}
inline std::pair<nlohmann::json, nlohmann::json> sed_reach_sections(int n, const nlohmann::json& gradation) {
    using nlohmann::json;
    json xs = json::array(), sed_xs = json::array();
    for (int i = 0; i < n; ++i) {
        const std::string st = std::to_string(1000 * (n - i));
        const double inv = 100.0 + 0.5 * (n - 1 - i);
        const double len = i + 1 < n ? 1000.0 : 0.0;
        xs.push_back(json{{"station", st},
                          {"shape", {{"type", "rectangle"}, {"width", 30}, {"height", 8}, {"invert", inv}}},
                          {"n", {0.04, 0.03, 0.04}},
                          {"lengths", {len, len, len}}});
        sed_xs.push_back(json{{"river", "River"},
                              {"reach", "Main"},
                              {"station", st},
                              {"bottom", {{"max_depth", 3}}},
                              {"base_gradation", gradation}});
    }
    return {xs, sed_xs};
}

}  // namespace wep::bench
