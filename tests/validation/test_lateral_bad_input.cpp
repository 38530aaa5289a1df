// Bad lateral-structure data through the program: plans written by the plan builder (where
// the builder refuses the data itself, its geometry file changed afterwards) and run whole in
// a child process. Each case must end with the structure's message lines, the failure ending
// to the host ("FONT= RED LARGE", "Unsteady flow encountered an error.") and exit status 1,
// never a crash (a signal), another exception or a run that ends well.
//   - a crest that runs past the end of the reach, its headwater sections found by walking
//     down the reach from the section before the structure;
//   - given headwater stations that end before the crest does (the crest lies partly outside
//     the sections given for it);
//   - given headwater stations that do not increase.
// Overlapping gate openings along a lateral crest are no error: their cut stretches are joined
// for the weir (they run in the weir tests).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "validation/child_run.h"

namespace wep {
namespace {

using nlohmann::json;
using test::validation::expect_lines;
using test::validation::run_child_built;

// Rectangular sections 50 ft wide, 400 ft apart (stations 2400 .. 400, slope 0.001), 300 cfs,
// normal depth downstream; a lateral weir at station 1800 (between the sections at 2000 and
// 1600) into storage area "Pond", its crest at 103 ft from 0 to `length` ft.
json plan_with(double length, const json& extra) {
    json xs = json::array();
    for (int i = 0; i < 6; ++i) {
        const double inv = 100.0 - 0.4 * i, len = i < 5 ? 400.0 : 0.0;
        xs.push_back({{"station", std::to_string(2400 - 400 * i)},
                      {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 30}, {"invert", inv}}},
                      {"n", {0.03, 0.03, 0.03}},
                      {"lengths", {len, len, len}}});
    }
    const json reach{{"name", "Main"},
                     {"initial_flow", 300},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 300}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}},
                     {"cross_sections", xs}};
    json lat{{"type", "lateral"},
             {"name", "Spill"},
             {"river", "Creek"},
             {"reach", "Main"},
             {"station", "1800"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, 103.0}, {length, 103.0}}}}},
             {"to", "Pond"}};
    lat.update(extra);
    return {{"title", "bad lateral"},
            {"plan_title", "bad lateral plan"},
            {"short_id", "badl"},
            {"units", "us"},
            {"stem", "badl"},
            {"plan_number", "01"},
            {"run_number", "01"},
            {"storage_areas", {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 90}}}},
            {"rivers", json::array({{{"name", "Creek"}, {"reaches", {reach}}}})},
            {"structures", {lat}},
            {"simulation", {{"start", "01JAN2020,0000"}, {"end", "01JAN2020,0100"}, {"interval", "1MIN"}}}};
}

// Replaces the one line of the geometry file equal to `from` by `to`; fails the test when the
// builder wrote no such line.
void replace_geometry_line(const test::TempDir& dir, const std::string& file, const std::string& from,
                           const std::string& to) {
    const std::string path = dir.file(file);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    int found = 0;
    for (std::string& l : lines)
        if (l == from) {
            l = to;
            ++found;
        }
    ASSERT_EQ(found, 1) << "line '" << from << "' in " << path;
    std::ofstream out(path);
    for (const std::string& l : lines) out << l << '\n';
}

// The headwater points the builder writes for stations 0, 200 and 500: the section before the
// structure (node 3) and the two after it (nodes 5 and 6), five pairs of (node, station) a line.
const std::string given_points = "       3      0.       5    200.       6    500.";

TEST(LateralBadInput, CrestsOutsideTheirSectionsAndStationsOutOfOrderStopTheRun) {
    struct Case {
        const char* what;
        double length;
        json extra;
        std::string edit_to;  // the given headwater points written instead ("" : as built)
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"crest past the end of the reach", 2000.0, {{"walk_sections", true}}, "",
         {"In reach Main             in river Creek", "Lateral Weir at station 1800", "extends past the end of the reach"}},
        {"given stations end before the crest", 500.0, {{"headwater_stations", {0, 200, 500}}},
         "       3      0.       5    200.       6    400.",
         {"FONT= RED", "For the Lateral Structure at", "Creek            Main             1800",
          "there is an error with the model data.", "If the LS extends past the last cross section in the reach,",
          "Shorten the LS or adjust the User Specified Intersections."}},
        {"given stations that do not increase", 500.0, {{"headwater_stations", {0, 200, 500}}},
         "       3      0.       5    600.       6    500.",
         {"For the Lateral weir at station 1800", "in reach Main             in river Creek",
          "the user specified intersection for weir stationing versus river station",
          "is not in numerical order.  Please check your data."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto files =
            planbuilder::build_plan(planbuilder::parse_description(plan_with(c.length, c.extra)), dir.path().string());
        if (!c.edit_to.empty()) replace_geometry_line(dir, "badl.x01", given_points, c.edit_to);
        const auto r = run_child_built(dir, files);
        EXPECT_EQ(r.status, 1) << "exit 1 after the stop (97: another exception, 98: a stop with status 0)";
        std::vector<std::string> lines = c.lines;
        lines.insert(lines.end(), {"Lateral structure set-up found errors in the geometry data.", "FONT= RED LARGE",
                                   "Unsteady flow encountered an error.", "FONT= NORMAL"});
        expect_lines(r.text, lines);
        EXPECT_EQ(r.text.find("Unsteady Flow Computations"), std::string::npos) << "the run went past job start";
    }
}

}  // namespace
}  // namespace wep
