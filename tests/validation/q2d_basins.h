// The two closed basins of the validations of structures between 2D cells: "West" and "East"
// (1000 x 500 ft each, 100 ft cells, flat ground at 0 ft, 100 ft apart) joined by the
// storage-area connection "Link" (2D only, one-minute steps), as plan-builder descriptions.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "validation_fixture.h"

namespace wep::test::q2d_basins {

using nlohmann::json;
using ::wep::test::validation::side_river;

constexpr double rise = 2.0, span = 2.0, len = 100.0, n_barrel = 0.013, ke = 0.5, kx = 1.0, inv = 0.5;
constexpr int cell_w = 29, cell_e = 20;  // (950, 250) in West, (1150, 250) in East, counted from 0

inline json basin(const char* name, double x0, double ws) {
    return json{{"name", name},
                {"initial_elevation", ws},
                {"area_2d",
                 {{"rectangle", {x0, 0, x0 + 1000, 500}},
                  {"cell_size", 100},
                  {"terrain", {{"plane", {{"elevation", 0.0}}}}},
                  {"mannings_n", 0.04},
                  {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}}}}}};
}

// The connection "Link" from West to East: its side lines on the two facing perimeters, a
// weir at crest (crest 20 ft long), and the culvert when asked for.
inline json plan(double ws_west, double ws_east, double crest, bool culvert, const std::string& end) {
    json link{{"type", "connection"},
              {"name", "Link"},
              {"from", "West"},
              {"to", "East"},
              {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest}, {20, crest}}}}},
              {"headwater_2d", {{"from", {1000, 300}}, {"to", {1000, 200}}}},
              {"tailwater_2d", {{"from", {1100, 200}}, {"to", {1100, 300}}}}};
    if (culvert) {
        link["culverts"] = json::array({json{{"name", "Box"},
                                             {"rise", rise},
                                             {"span", span},
                                             {"length", len},
                                             {"n", n_barrel},
                                             {"entrance_loss", ke},
                                             {"exit_loss", kx},
                                             {"inverts", {inv, inv}},
                                             {"stations", {{10, 10}}}}});
        link["links_2d"] = {{"culverts", {{json{{"upstream", {{cell_w, 0, 100}}}, {"downstream", {{cell_e, 0, 100}}}}}}}};
    }
    return json{{"title", "Two basins"},
                {"units", "us"},
                {"stem", "basins"},
                {"rivers", side_river(10.0)},
                {"storage_areas", json::array({basin("West", 0, ws_west), basin("East", 1100, ws_east)})},
                {"structures", json::array({link})},
                {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", end}, {"interval", "1MIN"}}}};
}

// "Basin" (2000 x 500 ft, ws of water) split along x = 1000 ft by a connection from the area
// to itself whose crest (500 ft at `crest`) follows the faces of that line: the cells on its
// west are the headwater, those on its east the tailwater.
inline json inside_plan(double ws, double crest, const std::string& end) {
    json d = plan(ws, ws, crest, false, end);
    json basin_area = basin("Basin", 0, ws);
    basin_area["area_2d"]["rectangle"] = {0, 0, 2000, 500};
    d["storage_areas"] = json::array({basin_area});
    json& s = d["structures"][0];
    s["from"] = s["to"] = "Basin";
    s.erase("headwater_2d");
    s.erase("tailwater_2d");
    s["internal_2d"] = {{"from", {1000, 0}}, {"to", {1000, 500}}};
    s["weir"]["crest"] = {{0, crest}, {500, crest}};
    return d;
}

// The plan `d` of plan() with the basins as storage areas of constant plan area (5e5 ft2,
// bottom 0 ft) instead of 2D flow areas, and "Link" a lateral-structure record between them.
inline void as_plain_storage_areas(json& d) {
    for (json& a : d["storage_areas"]) {
        a.erase("area_2d");
        a["area"] = 5.0e5;
        a["min_elevation"] = 0.0;
    }
    d.erase("settings_2d");
    json& s = d["structures"][0];
    s.erase("headwater_2d");
    s.erase("tailwater_2d");
    s["inline_record"] = false;
}

// The water of the east half of "Basin" (flat ground: a cell holds its depth times 1e4 ft2).
inline double east_half_volume(const solverregion2d::SolverRegion2D& reg) {
    double v = 0.0;
    for (int32_t j = 0; j < 5; ++j)
        for (int32_t i = 10; i < 20; ++i) v += reg.wsel(j * 20 + i + 1) * 1.0e4;
    return v;
}

// The water held by 2D area n of the run (ft3).
inline double volume(q2d_run& run, int32_t n) { return solvermultiple2d::getoneregionvolume(run.multi, n); }

}  // namespace wep::test::q2d_basins
