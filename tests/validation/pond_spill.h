// A pond spilling out of the model over a weir while it heads a reach, as a plan-builder
// description: its steps converge after one to three solves, the later ones relaxed, so that
// an accepted step's pond row owes the next step water (the books of the validations of ponds
// heading reaches and of restart files).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace wep::test::pond_spill {

using nlohmann::json;

// The date and time of 01JAN2001 0000 plus `hours` (whole minutes).
inline std::string date_of(double hours) {
    const long m = std::lround(hours * 60.0);
    char when[32];
    std::snprintf(when, sizeof when, "01JAN2001,%02ld%02ld", m / 60, m % 60);
    return when;
}

// A pond (150 ac-ft at 5 ft above its bottom at 96 ft, then 45 and 60 ac-ft per ft) heading a
// reach of five trapezoids (20 ft bed, 2:1 sides) 500 ft apart from its head bed at 100 ft,
// slope 0.001, 50 cfs at the start to a normal-depth end; a 150 ft weir at 100 ft takes the
// pond's water out of the model; into the pond 200 cfs rising to 2,000 cfs at 30 minutes and
// falling to none at 2 hours, given by date and time from 01JAN2001 0000 (a plan started later
// reads the same series). From `start` to 01JAN2001 0400 at 2-minute steps, results every 10
// minutes, both tolerances tol.
inline json plan(double tol, const std::string& start = "01JAN2001,0000") {
    json xs = json::array();
    for (int k = 0; k < 5; ++k) {
        const double len = k < 4 ? 500.0 : 0.0;
        xs.push_back({{"station", std::to_string(500 * (4 - k))},
                      {"shape", {{"type", "trapezoid"}, {"bottom_width", 20.0}, {"side_slope", 2.0}, {"height", 10.0},
                                 {"invert", 100.0 - 0.5 * k}}},
                      {"n", {0.035, 0.035, 0.035}},
                      {"lengths", {len, len, len}}});
    }
    json series = json::array();
    for (const auto& [h, q] : std::vector<std::pair<double, double>>{{0, 200}, {0.5, 2000}, {2, 0}, {4, 0}})
        series.push_back(json::array({date_of(h), q}));
    json reach{{"name", "Main"},
               {"initial_flow", 50.0},
               {"cross_sections", xs},
               {"upstream", {{"type", "storage_area"}, {"name", "Pond"}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"units", "us"},
                {"stem", "pondbooks"},
                {"storage_areas", json::array({json{{"name", "Pond"},
                                                    {"curve", {{96.0, 0.0}, {101.0, 150.0}, {111.0, 600.0}, {126.0, 1500.0}}},
                                                    {"initial_elevation", 103.0}}})},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", json::array({json{{"type", "connection"}, {"name", "Spill"}, {"from", "Pond"},
                                                 {"weir", {{"coefficient", 3.0}, {"crest", {{0, 100.0}, {150, 100.0}}}}}}})},
                {"lateral_inflows", json::array({json{{"storage_area", "Pond"}, {"name", "Pond inflow"}, {"series", series}}})},
                {"simulation",
                 {{"start", start}, {"end", "01JAN2001,0400"}, {"interval", "2MIN"}, {"hydrograph_output", "10MIN"},
                  {"tolerance_storage", tol}, {"tolerance_wsel", tol}, {"max_iterations", 30}}}};
}

}  // namespace wep::test::pond_spill
