// Bad crossing data through the program: plans written by the plan builder and run whole in a
// child process. Each case must end with its message lines to the host and a non-zero exit
// status, never a crash (a signal) or a run that ends well.
//   - culvert groups of a node of several openings: a chart number outside the coefficient
//     table, a chart and scale whose table entry is empty (no coefficients), an arch span
//     outside the arch size table; all stopped by the engine's job set-up, at the run's
//     start or, where the builder computes the node's rating curves with the engine,
//     already there (the builder then refuses the plan with the engine's lines)
//   - a culvert crossing with the same arch span, and a bridge whose road dips below the
//     bottom of its opening while the water downstream stays below the opening: the
//     builder computes such crossings' rating curves with the engine, which stops with the
//     same lines; the builder refuses the plan and passes the engine's lines on.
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

// Rectangular sections 50 ft wide, 400 ft apart, bed falling by `slope`, 200 cfs, normal
// depth downstream; a structure at station 1800 between the sections at 2000 and 1600.
json plan_with(const json& structure, double slope = 0.001) {
    json xs = json::array();
    for (int i = 0; i < 6; ++i) {
        const double inv = 101.0 - slope * 400.0 * i;
        xs.push_back({{"station", std::to_string(2400 - 400 * i)},
                      {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 30}, {"invert", inv}}},
                      {"n", {0.03, 0.03, 0.03}},
                      {"lengths", {i < 5 ? 400 : 0, i < 5 ? 400 : 0, i < 5 ? 400 : 0}}});
    }
    const json reach{{"name", "Main"},
                     {"initial_flow", 200},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {10, 200}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}},
                     {"cross_sections", xs}};
    json s = structure;
    s["name"] = "Road";
    s["river"] = "Creek";
    s["reach"] = "Main";
    s["station"] = "1800";
    if (!s.contains("weir")) s["weir"] = {{"coefficient", 2.6}, {"crest", {{0, 115.0}, {50, 115.0}}}};
    return {{"title", "bad crossing"},
            {"plan_title", "bad crossing plan"},
            {"short_id", "bad"},
            {"units", "us"},
            {"stem", "bad"},
            {"plan_number", "01"},
            {"run_number", "01"},
            {"rivers", json::array({{{"name", "Creek"}, {"reaches", {reach}}}})},
            {"structures", {s}},
            {"simulation", {{"start", "01JAN2020,0000"}, {"end", "01JAN2020,0100"}, {"interval", "1MIN"}}}};
}

json group(const std::string& shape, double rise, double span, int chart = 1, int scale = 1) {
    return {{"name", "Barrel"}, {"shape", shape},        {"rise", rise},           {"span", span},
            {"length", 40},     {"inverts", {99.3, 99.2}}, {"stations", {{12, 12}}}, {"chart", chart},
            {"scale", scale}};
}

// A node of a culvert opening (0-25 ft) and a conveyance opening (25-50 ft).
json openings_with(const json& g) {
    json s{{"type", "multiple_opening"}};
    s["openings"] = {{{"type", "culvert"}, {"stagnation", {0, 25, 0, 25}}, {"culverts", {g}}},
                     {{"type", "conveyance"}, {"stagnation", {25, 50, 25, 50}}, {"lengths", {20, 30, 20}}}};
    return s;
}

TEST(CrossingBadInput, StopsAtTheStartOfTheRun) {
    const std::string where = "Culvert data error at river station 1800 of reach Main:";
    struct Case {
        const char* what;
        json group;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"chart outside the table",
         group("box", 4, 6, 66),
         {where, "culvert group 1 (Barrel): chart 66 with scale 1 selects no inlet-control coefficients"}},
        {"chart and scale without coefficients",
         group("box", 4, 6, 3, 3),
         {where, "culvert group 1 (Barrel): chart 3 with scale 3 selects no inlet-control coefficients"}},
        {"arch span below its table",
         group("arch", 6, 15),
         {"Span of    15.000 is less than minimum span of    20.083", "C_ARCH_F"}},
        {"arch span above its table",
         group("arch", 10, 40),
         {"Span of    40.000 is greater than maximum span of    35.333", "C_ARCH_F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::string text;
        try {
            const auto r = run_child(dir, plan_with(openings_with(c.group)));
            EXPECT_NE(r.status, 0);
            EXPECT_GT(r.status, 0) << "a normal exit, not a signal or a crash";
            EXPECT_NE(r.status, 97) << "an exception other than the run's stop";
            text = r.text;
        } catch (const std::runtime_error& e) {
            text = e.what();
        }
        expect_lines(text, c.lines);
        expect_lines(text, {"Unsteady flow encountered an error."});
    }
}

TEST(CrossingBadInput, BuilderPassesTheEnginesStopOn) {
    struct Case {
        const char* what;
        json plan;
        std::vector<std::string> lines;
    };
    // The bridge sections copy the sections on either side (bed 99 upstream, 97 downstream
    // on the 0.005 slope); the road lies at 98, below the upstream face's bed, while the
    // shallow water downstream (about 1 ft deep) keeps its energy below that bed.
    json bridge{{"type", "bridge"},
                {"weir", {{"coefficient", 2.6}, {"crest", {{0, 98.0}, {50, 98.0}}}}},
                {"low_chord", {{0, 112.0}, {50, 112.0}}},
                {"bridge_width", 30},
                {"low_flow_method", 5}};
    const Case cases[] = {
        {"culvert crossing, arch span below its table",
         plan_with({{"type", "culvert"}, {"culverts", {group("arch", 6, 15)}}}),
         {"the engine stopped while computing the rating curves of structure \"Road\"",
          "Span of    15.000 is less than minimum span of    20.083", "C_ARCH_F"}},
        {"bridge, road below the opening",
         plan_with(bridge, 0.005),
         {"the engine stopped while computing the rating curves of structure \"Road\"", "ERROR  AT  BRIDGE",
          "the road/weir is lower than the bottom of the bridge opening."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        try {
            planbuilder::build_plan(planbuilder::parse_description(c.plan), dir.path().string());
            ADD_FAILURE() << "the plan was built";
        } catch (const std::runtime_error& e) {
            expect_lines(e.what(), c.lines);
        }
    }
}

}  // namespace
}  // namespace wep
