// Lateral structures through a restart: a reach carrying a flood spills over a lateral weir
// into a pond; the same with a sluice gate cut into the crest, and with a levee breach that
// has begun to grow when the file is written. The run continued from the file written
// mid-flood matches the uninterrupted run (truth: the uninterrupted run).
#include <gtest/gtest.h>

#include "run/restart_fixture.h"
#include "test_util.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;

// The reach of 9 rectangular sections (stations 3200 .. 0) with the flood at its head and a
// lateral weir at station 1800 (crest 200 ft long at crest ft) into "Pond" (100 acres,
// starting at 96 ft); the window starts shift hours after the flood's.
json lateral_plan(const std::string& start, double shift, double crest, const json& extra) {
    const json inflow = shifted({{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}}, shift);
    json lat{{"type", "lateral"},
             {"name", "Spill"},
             {"river", "Creek"},
             {"reach", "Main"},
             {"station", "1800"},
             {"to", "Pond"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest}, {200, crest}}}}}};
    lat.update(extra);
    return json{{"units", "us"},
                {"stem", "spill"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {spill_reach(inflow)}}}})},
                {"storage_areas", json::array({json{{"name", "Pond"}, {"curve", {{95, 0}, {115, 2000}}},
                                                    {"initial_elevation", 96.0}}})},
                {"structures", json::array({lat})},
                {"simulation",
                 {{"start", start}, {"end", "01JAN2001,0800"}, {"interval", "2MIN"}, {"hydrograph_output", "10MIN"}, {"mapping_output", "10MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

// Restarted at 3.5 h, on the rising flood: the weir spills, the gate passes flow, the breach
// (trigger 104 ft, reached at 3.3 h) grows. Norms: every later output of the continued run against the
// uninterrupted run's at the same hour: stages within 1e-4 ft, flows within 1e-4 cfs + 1e-4
// of the flow.
TEST(RestartLateral, StructuresRestartedMidFloodMatchTheUninterruptedRun) {
    constexpr double t_write = 3.5;  // hours
    struct Case {
        std::string name;
        double crest;
        json extra;
    };
    const json gate{{"name", "Sluice"}, {"width", 10}, {"height", 3}, {"sill", 99.5}, {"stations", {100}},
                    {"coefficient", 0.6}, {"initial_opening", 1.0}};
    json controlled = gate;
    controlled["elevation_control"] = {{"open_elevation", 103.5}, {"close_elevation", 103.2}, {"rate_open", 0.05},
                                       {"rate_close", 0.05}, {"max_opening", 3.0}, {"initial_opening", 0.0}};
    const json breach{{"center_station", 100.0}, {"final_width", 40.0}, {"final_bottom", 100.0},
                      {"side_slopes", {1.0, 1.0}}, {"form_time", 1.0}, {"trigger", {{"elevation", 104.0}}}};
    const std::vector<Case> cases = {
        {"weir", 103.0, json::object()},
        {"gate", 103.0, json{{"gates", json::array({gate})}}},
        {"gate under elevation control", 103.0, json{{"gates", json::array({controlled})}}},
        {"breach", 108.0, json{{"breach", breach}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            expect_continued(lateral_plan("01JAN2001,0000", 0.0, c.crest, c.extra),
                             lateral_plan("01JAN2001,0330", t_write, c.crest, c.extra), t_write,
                             {{"Cross Sections/Water Surface", 1e-4, 0.0}, {"Cross Sections/Flow", 1e-4, 1e-4},
                              {"Storage Areas/Water Surface", 1e-4, 0.0}});
        if (c.name == "breach") {
            // The breach began before the file was written (its start stamp "hh:mm:ss").
            const std::size_t at = text.find("Breach at   Creek Main 1800   at   01JAN2001 ");
            ASSERT_NE(at, std::string::npos) << tail_of(text);
            const std::string stamp = text.substr(at + 46, 5);
            EXPECT_LT(std::stod(stamp.substr(0, 2)) + std::stod(stamp.substr(3, 2)) / 60.0, t_write) << stamp;
        }
    }
}

}  // namespace
}  // namespace wep::test::validation
