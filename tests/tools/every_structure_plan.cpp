// The out-of-line bodies of the helpers declared in every_structure_plan.h, compiled once.
#include "every_structure_plan.h"

namespace wep::test::every_structure {

// Every call gives the same shape, 40 wide and 10 high, so only the station label and the invert
// differ: an invert of 98.5 puts the top at 108.5. The width equals the default w of crest(), so
// crest(102) is as wide as the section. Change the two together.
json rect(const std::string& st, double inv) {
    // The station is kept as text because the structures, hydrographs and other parts of a
    // description refer to a section by that string, such as "4000". All three lengths are equal
    // here; description() overwrites them for the last section.
    return json{{"station", st},
                {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 10}, {"invert", inv}}},
                {"n", {0.04, 0.03, 0.04}},
                {"lengths", {500, 500, 500}}};
}

// The flag position counts from 0 to 11, while the word numbers of the reals count from 1. With on
// = 0 the first flag is true, with on = 11 the last one; -1, or any other value outside that
// range, matches no k and leaves all twelve false.
json contracted_block(int on) {
    // Starting from json::array() makes this a list from the outset, not a null value. The loop
    // gives 19 reals: k = 4 adds 4.5, k = 5 adds 1.23456789 in place of 5.5, and k = 19 adds 19.5.
    // The long fraction sits alone among short values, so a rounding difference can only come from
    // that word.
    json r = json::array();
    for (int k = 1; k <= 19; ++k) r.push_back(k == 5 ? 1.23456789 : k + 0.5);
    json f = json::array();
    for (int k = 0; k < 12; ++k) f.push_back(k == on);
    return json{{"reals", r}, {"integers", {3, 2}}, {"flags", f}};  // abutment types left and right (1-4)
}

// The whole value is built anew on each call and nothing is shared between calls, so a test can
// change or drop parts of its own copy without affecting another test. The parts made first are
// copied into the large literal at the end.
json description() {
    // The index i gives both label and level: i = 0 is station 6000 at invert 100, i = 3 is 3000
    // at 98.5, and i = 5 is 1000 at 97.5. The inline structures, bridge and culvert crossing stand
    // halfway between these labels (5500, 4500 and so on), and many entries below name a section
    // by its exact label, so a new count or spacing means changing those too. The last section
    // gets zero lengths because none follows it.
    json xs = json::array();
    for (int i = 0; i < 6; ++i) xs.push_back(rect(std::to_string(6000 - 1000 * i), 100 - 0.5 * i));
    xs[5]["lengths"] = {0, 0, 0};
    // Two openings go with two stations, one for each. The series begins at 1, the same as the
    // initial opening, and its largest value of 2 stays below the gate height of 5.
    json gate_coef = {{"name", "Sluice"}, {"openings", 2}, {"width", 8}, {"height", 5}, {"sill", 99.5}, {"stations", {10, 30}}, {"initial_opening", 1},
                      {"series", {{0, 1}, {2, 1.5}, {4, 2}, {6, 2}, {8, 1}, {10, 0.5}}}};
    // In this gate "openings" inside the rating is a list of opening sizes, not a count as in the
    // gate above. Each row's flows match that list by position: at elevation 103, opening 2 gives
    // 35. A row therefore needs as many flows as there are openings, here three.
    json gate_rc = {{"name", "Radial"}, {"width", 6}, {"height", 4}, {"sill", 99.5}, {"stations", {20}},
                    {"rating", {{"openings", {1, 2, 3}},
                                {"rows", {{{"elevation", 101}, {"flows", {10, 15, 18}}}, {{"elevation", 103}, {"flows", {20, 35, 45}}}}}}}};
    // Both the farm crossing and the mill dam take a copy of this culvert, so an edit here changes
    // two structures. The two barrels need two station pairs, and the inverts fall 0.2 over the
    // length of 60.
    json box = {{"name", "Box 1"}, {"shape", "box"}, {"barrels", 2}, {"rise", 4}, {"span", 6}, {"length", 60}, {"inverts", {98.4, 98.2}}, {"stations", {{12, 12}, {28, 28}}}};
    // The first number of the table rows climbs from 0 to 3, which is the rise, so a new rise
    // needs a new last row. The double braces around the single station pair keep it a list of
    // pairs, [[20, 20]], like the two pairs of the box.
    json user = {{"name", "User"}, {"shape", "table"}, {"rise", 3}, {"span", 3}, {"length", 60}, {"inverts", {98.6, 98.4}}, {"stations", {{20, 20}}},
                 {"table", {{0, 0, 0, 3, 0}, {1.5, 4, 6, 3, 0}, {3, 7, 9, 0, 0}}}};
    // Braces decide the JSON type: a list whose elements are all pairs starting with a string
    // becomes an object, and other lists become arrays. So {{"elevation", 104}} is an object with
    // one key, while {"elevation", 104} as a value would be a two-element array. Parts refer to
    // each other by text, so renaming Creek, Main, Pond or Lake must be done in every place. The
    // simulation covers one day; the upstream hydrograph runs from 0 to 24 to span it, and the
    // calibration span of 1 to 20 and the time slicing window of 2 to 4 fall inside.
    return json{
        {"storage_areas", {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 95}}, {{"name", "Lake"}, {"curve", {{90, 0}, {100, 500}, {110, 2000}}}}}},
        {"rivers", {{{"name", "Creek"}, {"reaches", {{{"name", "Main"}, {"initial_flow", 200}, {"cross_sections", xs},
                                                        {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {5, 400}, {24, 400}}}}},
                                                        {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}}}}}}},
        {"structures",
         {{{"type", "bridge"}, {"name", "Road bridge"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "5500"},
           {"weir", {{"coefficient", 2.6}, {"crest", crest(108)}}}, {"low_chord", {{0, 106}, {40, 106}}}, {"bridge_width", 30},
           {"piers", {{{"centerline", 20}, {"widths", {{3, 99}, {3, 104}, {2, 106}}}}}}},
          {{"type", "culvert"}, {"name", "Farm crossing"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4500"},
           {"weir", {{"coefficient", 2.8}, {"crest", crest(105)}}}, {"culverts", {box, user}}},
          {{"type", "inline"}, {"name", "Mill dam"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3500"},
           {"weir", {{"coefficient", 3.1}, {"crest", crest(102)}, {"ogee", true}, {"design_head", 2}}},
           {"gates", {gate_coef, gate_rc}}, {"culverts", {box}}, {"rating_curve", {{98.5, 0}, {100, 50}, {102, 200}}},
           {"breach", {{"center_station", 20}, {"final_width", 30}, {"final_bottom", 98}, {"side_slopes", {1, 1}}, {"form_time", 2},
                       {"trigger", {{"elevation", 104}}}, {"curve", {{0, 0}, {0.5, 0.3}, {1, 1}}}}}},
          {{"type", "lateral"}, {"name", "Side spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3200"},
           {"weir", {{"coefficient", 2.0}, {"crest", {{100, 104}, {300, 104}}}}}, {"to", "Pond"}, {"rule_set", true}, {"rating_curve", {{104, 0}, {105, 30}, {106, 90}}}, {"flow_series", {{0, 0}, {6, 20}, {12, 0}}}, {"max_flow_change", 5},
           {"breach", {{"center_station", 200}, {"final_width", 50}, {"final_bottom", 100}, {"form_time", 1}, {"piping", true}, {"pipe_elevation", 101},
                       {"trigger", {{"duration_elevation", 103.5}, {"duration", 3}}}, {"repair", {{"delay", 12}, {"time", 24}, {"elevation", 104}}}}},
           {"gates", {{{"name", "Lat gate"}, {"width", 4}, {"height", 3}, {"sill", 101}, {"stations", {150}},
                       {"elevation_control", {{"open_elevation", 105}, {"close_elevation", 103}, {"rate_open", 0.1}, {"rate_close", 0.2},
                                              {"initial_opening", 0.5}, {"reference", {{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}}},
                                              {"difference_reference", {{"storage_area", "Pond"}}}, {"difference_open", 1}, {"difference_close", 0.5}}},
                       {"rule", {{"rate_open", 0.05}, {"max_opening", 2.5}}}}}}},
          {{"type", "inline"}, {"name", "Weir on tables"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"}, {"hydraulic_tables", true},
           {"weir", {{"coefficient", 3.0}, {"crest", crest(100)}}}},
          {{"type", "inline"}, {"name", "Lock and dam"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1500"},
           {"weir", {{"coefficient", 3.2}, {"crest", crest(101)}}},
           {"gates", {{{"name", "Tainter"}, {"width", 10}, {"height", 6}, {"sill", 97.5}, {"stations", {20}}}}},
           {"navigation", {{"control_points", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"},
                                                {"levels", {106, 105, 104.5, 104, 103.5, 103, 102.5, 102, 101}}, {"flows", {900, 700, 500, 300, 200, 50}}}}},
                           {"hinge", {{0, 104, 103}, {100, 104, 102.8}, {200, 104.2, 102.6}, {300, 104.4, 102.4}, {400, 104.6, 102.2}, {500, 104.8, 102}, {600, 105, 101.8}}},
                           {"flow_locations", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}}}},
                           {"time_of_day", 600}, {"interval", 6}, {"lag", 2}, {"scheduled", true}, {"min_opening", 0.5}, {"max_opening", 5},
                           {"rate_open", 0.1}, {"rate_close", 0.1}, {"pool", 103.5}}}},
          {{"type", "connection"}, {"name", "Pond to Lake"}, {"from", "Pond"}, {"to", "Lake"}, {"weir", {{"coefficient", 2.5}, {"crest", {{0, 99}, {50, 99}}}}}},
          {{"type", "pump"}, {"name", "Lift"}, {"rule_set", true}, {"inlet", {{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}}}, {"outlet", {{"storage_area", "Lake"}}},
           {"groups", json::array({json{{"name", "Small"}, {"curve", {{30, 5}, {20, 15}}},
                                        {"pumps", {{{"name", "P1"}, {"on", 99}, {"off", 98}}, {{"name", "P2"}, {"on", 99.5}, {"off", 98}}}},
                                        {"start_minutes", 30}}})}}}},
        {"interior_hydrographs",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"kind", "stage_and_flow"}, {"switch_time", 2},
           {"series", {{0, 101, 150}, {1, 101.5, 180}, {2, 102, 220}, {3, 102, 230}}}},
          {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}, {"kind", "flow"},
           {"series", {{0, 10}, {1, 12}, {2, 14}, {3, 16}, {4, 18}, {5, 20}}}}}},
        {"observed",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"name", "Gauge 7"}, {"series", {{0, 100.2}, {12, 101.1}}}},
          {{"storage_area", "Lake"}, {"quantity", "flow"}, {"name", "Lake outflow"}, {"series", {{0, 5}, {24, 6}}}}}},
        {"groundwater",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}, {"to_station", "3000"}, {"seepage_length", 200}, {"conductivity", 0.5},
           {"series", {{0, 97}, {24, 97.5}}}},
          {{"storage_area", "Pond"}, {"seepage_length", 100}, {"conductivity", 0.2}, {"series", {{0, 94}}}}}},
        {"interior_points",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"},
           {"ungaged", {{"averaging_window", 2},
                        {"laterals", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}, {"to_station", "3000"}, {"fraction", 0.7}, {"name", "Side valley"}},
                                      {{"river", "Creek"}, {"reach", "Main"}, {"station", "6000"}, {"fraction", 0.3}, {"min_flow", 0}}}}}}},
          {{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"observed", true}}}},
        {"ungaged", {{"all_at_once", true}, {"max_passes", 4}, {"tolerance", 2}}},
        {"encroachments", {{{"river", "Creek"}, {"reach", "Main"}, {"station", "4000"}, {"method", 1}, {"values", {5, 35}}}}},
        {"observed_water_surfaces",
         {{{"river", "Creek"}, {"reach", "Main"}, {"station", "5000"}, {"wsel", 103.2}},
          {{"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"rating", {{99, 0}, {100, 40}, {101, 120}, {102, 250}, {103, 400}, {104, 600}, {105, 850}}}}}},
        {"calibration", {{"max_trials", 6}, {"tolerance", 0.05}, {"start", 1}, {"end", 20},
                         {"sets", {{{"table", 1}, {"observed", 0}}, {{"plan", true}, {"table", 0}, {"observed", 1}}}}}},
        {"roughness_tables",
         {{"geometry", {{{"river", "Creek"}, {"reach", "Main"}, {"from_station", "6000"}, {"to_station", "4000"}, {"by_date", {{1, 1, 1.1}, {7, 1, 0.9}}}},
                        {{"river", "Creek"}, {"reach", "Main"}, {"from_station", "3000"}, {"to_station", "1000"}, {"by_flow", {{0, 1.2}, {500, 1.0}}}}}},
          {"plan", {{{"river", "Creek"}, {"reach", "Main"}, {"from_station", "5000"}, {"to_station", "5000"}, {"by_flow", {{0, 1.0}, {1000, 0.8}}}}}}}},
        {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "30SEC"},
                        {"time_slicing", {{"min_step", 0.001}, {"iteration_limit", 8}, {"window", {{"start", 2}, {"end", 4}, {"step", 0.002}}}}}}},
        {"table", {{"rows", 20}}}};
}

}  // namespace wep::test::every_structure
