// The sections of the small sand reaches of the unsteady sediment tests: n rectangles 30 ft
// wide and 12 ft high, 1000 ft apart on a bed falling 1 ft a section from invert 100 (n
// 0.04 / 0.03 / 0.04), stations 1000 (n - 1) down to 0, on reach "Main" of river "Sand
// Creek"; each a sediment section 3 ft deep of the given base gradation (percent finer of
// the 20 classes).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace wep::test {

struct sand_creek_sections {
    nlohmann::json xs = nlohmann::json::array();      // the cross sections of the reach
    nlohmann::json sed_xs = nlohmann::json::array();  // their sediment sections
};

inline sand_creek_sections sand_creek(int n, const std::vector<double>& gradation) {
    using nlohmann::json;
    sand_creek_sections s;
    for (int i = 0; i < n; ++i) {
        const std::string st = std::to_string(1000 * (n - 1 - i));
        const double len = i + 1 < n ? 1000.0 : 0.0;
        s.xs.push_back(json{{"station", st},
                            {"shape", {{"type", "rectangle"}, {"width", 30}, {"height", 12}, {"invert", 100.0 - i}}},
                            {"n", {0.04, 0.03, 0.04}},
                            {"lengths", {len, len, len}}});
        s.sed_xs.push_back(json{{"river", "Sand Creek"}, {"reach", "Main"}, {"station", st}, {"bottom", {{"max_depth", 3}}},
                                {"base_gradation", gradation}});
    }
    return s;
}

}  // namespace wep::test
