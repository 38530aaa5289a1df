// Pieces of plan descriptions for the builder tests: rectangular sections, reaches of
// them with falling inverts, reach-end conditions and a simulation window.
//
//   rect(station, invert, length[, width])   a rectangle 8 ft high, n 0.04/0.03/0.04
//   reach(name, invert, sections, up, down[, flow])   sections 1000 ft apart, stations
//                                            1000 * (count .. 1), inverts falling 0.5 ft
//   flow_bc, stage_bc, normal_bc, rating_bc, junc, store   reach ends
//   sim()                                    one day from 01MAR2001, 30 s steps
//   river(name, reaches)
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace wep::test::networks {

using nlohmann::json;

inline json rect(const std::string& st, double inv, double len, double width = 30) {
    return json{{"station", st},
                {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 8}, {"invert", inv}}},
                {"n", {0.04, 0.03, 0.04}},
                {"lengths", {len, len, len}}};
}
inline json reach(const std::string& name, double inv0, int nxs, json up, json down, double q = 50) {
    json xs = json::array();
    for (int i = 0; i < nxs; ++i) xs.push_back(rect(std::to_string(1000 * (nxs - i)), inv0 - 0.5 * i, i + 1 < nxs ? 1000 : 0));
    return json{{"name", name}, {"initial_flow", q}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
}
// The hydrographs reach the end of the window of sim().
inline json flow_bc() { return json{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {1, 80}, {3, 50}, {24, 50}}}}; }
inline json stage_bc(double z) { return json{{"type", "stage_hydrograph"}, {"series", {{0, z}, {5, z + 0.5}, {24, z + 0.5}}}}; }
inline json normal_bc() { return json{{"type", "normal_depth"}, {"slope", 0.0005}}; }
inline json rating_bc() { return json{{"type", "rating_curve"}, {"points", {{5, 0}, {8, 100}, {12, 400}}}}; }
inline json junc(const std::string& n) { return json{{"type", "junction"}, {"name", n}}; }
inline json store(const std::string& n) { return json{{"type", "storage_area"}, {"name", n}}; }
inline json sim() { return json{{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "30SEC"}}; }
inline json river(const std::string& name, json reaches) { return json{{"name", name}, {"reaches", reaches}}; }

}  // namespace wep::test::networks
