// Bad inline-structure gate data through the program: plans written by the plan builder and
// run whole in a child process. Each case must end with the structure's message lines, the
// failure ending to the host ("FONT= RED LARGE", "Unsteady flow encountered an error.") and
// a non-zero exit status, never a crash (a signal) or a run that ends well.
//   - two overflow (open-top) gate groups whose bays overlap on the crest;
//   - two overflow gates whose bays touch (the right end of one is the left end of the next);
//   - more overflow gate openings (230) than the crest's list of cut stretches holds (227).
// The builder accepts such gates (it checks only that each station lies on the crest), so
// the engine meets them when it first computes the weir flow.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "validation/child_run.h"

namespace wep {
namespace {

using nlohmann::json;
using test::validation::expect_lines;
using test::validation::run_child;

// Rectangular sections 300 ft wide, 400 ft apart (slope 0.001), 600 cfs, normal depth
// downstream; an inline structure at station 1800 with a crest at 102 ft over its width,
// below the starting water surface, so its weir flow is computed from the first profile on.
json plan_with(const json& gates) {
    json xs = json::array();
    for (int i = 0; i < 6; ++i) {
        const double inv = 100.0 - 0.4 * i;
        xs.push_back({{"station", std::to_string(2400 - 400 * i)},
                      {"shape", {{"type", "rectangle"}, {"width", 300}, {"height", 30}, {"invert", inv}}},
                      {"n", {0.03, 0.03, 0.03}},
                      {"lengths", {i < 5 ? 400 : 0, i < 5 ? 400 : 0, i < 5 ? 400 : 0}}});
    }
    const json reach{{"name", "Main"},
                     {"initial_flow", 600},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 600}, {1, 600}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}},
                     {"cross_sections", xs}};
    const json dam{{"type", "inline"},
                   {"name", "Dam"},
                   {"river", "Creek"},
                   {"reach", "Main"},
                   {"station", "1800"},
                   {"weir", {{"coefficient", 3.0}, {"crest", {{0, 102.0}, {300, 102.0}}}}},
                   {"gates", gates}};
    return {{"title", "bad inline gates"},
            {"plan_title", "bad inline gates plan"},
            {"short_id", "badg"},
            {"units", "us"},
            {"stem", "badg"},
            {"plan_number", "01"},
            {"run_number", "01"},
            {"rivers", json::array({{{"name", "Creek"}, {"reaches", {reach}}}})},
            {"structures", {dam}},
            {"simulation", {{"start", "01JAN2020,0000"}, {"end", "01JAN2020,0100"}, {"interval", "1MIN"}}}};
}

// An overflow gate group of equal openings at the given centre stations.
json overflow_group(const std::string& name, double width, const std::vector<double>& stations) {
    return {{"name", name},          {"openings", static_cast<int>(stations.size())},
            {"width", width},        {"height", 4.0},
            {"sill", 99.0},          {"stations", stations},
            {"overflow", true},      {"initial_opening", 1.0}};
}

TEST(InlineBadInput, OverflowGateBaysThatOverlapOrOverfillTheCrestStopTheRun) {
    const std::vector<std::string> overlap{"there are open top overflow gates that overlap.",
                                           "The program does not allow for this.", "Change the gates to closed top or",
                                           "adjust the stationg/width so that they", "do not overlap."};
    // 10 groups of 23 openings 0.5 ft wide, 1 ft apart: 230 bays, none touching.
    json many = json::array();
    for (int k = 0; k < 10; ++k) {
        std::vector<double> st;
        for (int i = 0; i < 23; ++i) st.push_back(10.0 + 23.0 * k + i);
        many.push_back(overflow_group("G" + std::to_string(k + 1), 0.5, st));
    }
    struct Case {
        const char* what;
        json gates;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"overlapping groups", json::array({overflow_group("Left", 10.0, {100.0}), overflow_group("Right", 4.0, {200.0, 106.0})}), overlap},
        {"touching bays", json::array({overflow_group("Pair", 10.0, {100.0, 110.0})}), overlap},
        {"230 bays", many, {"there are more open top gate openings than the 227 the crest can hold.", "Reduce the number of open top gates."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto r = run_child(dir, plan_with(c.gates));
        EXPECT_GT(r.status, 0) << "a non-zero exit, not a signal or a crash";
        EXPECT_NE(r.status, 97) << "an exception other than the run's stop";
        EXPECT_NE(r.status, 98) << "a stop with status 0";
        std::vector<std::string> lines{"FONT= RED LARGE", "ERROR  AT  INLINE STRUCTURE", "FONT= RED",
                                       "For the inline structure at Main 1800"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        lines.insert(lines.end(), {"FONT= RED LARGE", "Unsteady flow encountered an error.", "FONT= NORMAL"});
        expect_lines(r.text, lines);
    }
}

}  // namespace
}  // namespace wep
