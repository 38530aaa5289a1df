// Warnings of the unsteady set-up, sent to the host before the time loop: a storage area
// that starts below the invert of the reach end flowing into it, and boundary or lateral
// inflow hydrographs that end before the simulation window does (their extrapolation is
// kept). A run with such a warning ends with the warnings banner. Truth: the plans' own
// numbers (pond reach: last invert 98; the window: 6 h).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "state/xs_tables.h"

using namespace wep;
using nlohmann::json;

namespace {

const std::string banner = "   ****   The Model Has One Or More Warning(s)   ****";

// The position of the first host line that starts with `start`, npos when none.
std::size_t line_starting(const std::string& text, const std::string& start) {
    if (text.compare(0, start.size(), start) == 0) return 0;
    const std::size_t p = text.find("\n" + start);
    return p == std::string::npos ? p : p + 1;
}

}  // namespace

TEST(RunSetupWarnings, StorageAreaBelowTheInvertOfTheReachEndFlowingIntoIt) {
    struct Case {
        double start;  // initial storage-area water surface
        bool warned;
    };
    // The reach's last section has its invert at 98.
    for (const Case c : {Case{96.0, true}, Case{101.0, false}}) {
        SCOPED_TRACE(c.start);
        json plan = test::pond_plan(1, "5MIN");
        plan["storage_areas"][0]["initial_elevation"] = c.start;
        mod_misc::is_write_warning_msg = false;  // runs in one process share the model state
        const test::run_result r = test::run_plan(plan);
        EXPECT_EQ(r.status, 0) << test::tail(r.text);
        const std::size_t w = line_starting(r.text, "Warning! Storage area Pond starts at 96.00, below the invert 98.00 "
                                                    "of the reach end that flows into it: River Creek  Reach Lower  RS 0.\n");
        EXPECT_EQ(w != std::string::npos, c.warned) << r.text.substr(0, 3000);
        EXPECT_EQ(r.text.find(banner) != std::string::npos, c.warned) << test::tail(r.text);
        if (c.warned) {
            // Sent at set-up, before the time loop starts.
            EXPECT_LT(w, r.text.find("LABEL= Unsteady Flow Computations"));
            EXPECT_NE(r.text.find("\n   That end takes the storage area's stage, which it cannot reach", w),
                      std::string::npos);
        }
    }
}

// The plan builder refuses series that end before the window, so the plan's series are
// cut short after its description has been read.
TEST(RunSetupWarnings, SeriesThatEndBeforeTheWindow) {
    namespace pb = ::wep::planbuilder;
    json plan = test::uniform::plan();  // a 6-hour window
    plan["lateral_inflows"] = {
        {{"river", "Channel"}, {"reach", "Reach"}, {"station", "2500"}, {"name", "Early"}, {"series", {{0, 20}, {6, 10}}}},
        {{"river", "Channel"}, {"reach", "Reach"}, {"station", "1500"}, {"name", "Whole"}, {"series", {{0, 20}, {6, 20}}}}};
    pb::Description d = pb::parse_description(plan);
    d.reaches[0].upstream.series = {{0, 1000}, {4, 950}};
    d.laterals[0].series = {{0, 20}, {5, 10}};
    mod_misc::is_write_warning_msg = false;
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(d, dir.path().string());
    test::run_result r;
    {
        test::CaptureOutput out;
        units::close_all();
        r.status = run_program({dir.file(f.table), f.run_arg});
        units::close_all();
        r.text = out.text();
    }
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    const std::size_t up =
        line_starting(r.text, "Warning! The flow hydrograph at River Channel  Reach Reach  RS 5000 ends at 4.00 h, "
                              "2.00 h before the end of the simulation window (6.00 h):\n"
                              "   its values over the last 2.00 h are extrapolated along its last interval.\n");
    EXPECT_NE(up, std::string::npos) << r.text.substr(0, 3000);
    EXPECT_LT(up, r.text.find("LABEL= Unsteady Flow Computations"));
    EXPECT_NE(line_starting(r.text, "Warning! The lateral inflow hydrograph at River Channel  Reach Reach  RS 2500 ends "
                                    "at 5.00 h, 1.00 h before the end of the simulation window (6.00 h):\n"),
              std::string::npos)
        << r.text.substr(0, 3000);
    EXPECT_EQ(r.text.find("RS 1500 ends"), std::string::npos);  // covers the window
    EXPECT_NE(r.text.find(banner), std::string::npos) << test::tail(r.text);
}

// The other series the engine extends past their last time warn as well: the flow series
// of a lateral structure, a groundwater stage series (the plan builder lets them end
// early) and the flow hydrograph of a 2D boundary line (the 2D example's, cut at 0.75 h of
// its 1-hour window). Truth: the plans' own times.
TEST(RunSetupWarnings, StructureGroundwaterAnd2DSeriesThatEndBeforeTheWindow) {
    struct Case {
        const char* what;
        json plan;
        std::string line;   // the first warning line
    };
    json river = test::uniform::plan();  // a 6-hour window
    river["structures"] = {{{"type", "lateral"}, {"name", "Side"}, {"river", "Channel"}, {"reach", "Reach"},
                            {"station", "2750"}, {"weir", {{"coefficient", 2.6}, {"crest", {{0, 130}, {100, 130}}}}},
                            {"flow_series", {{0, 5}, {4, 5}}}}};
    river["groundwater"] = {{{"river", "Channel"}, {"reach", "Reach"}, {"station", "4000"}, {"to_station", "3000"},
                             {"seepage_length", 10}, {"conductivity", 0.0001}, {"series", {{0, 90}, {3, 90}}}}};
    json two_d;
    {
        std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_2d.json");
        in >> two_d;
        for (json& l : two_d["storage_areas"][0]["area_2d"]["boundary_lines"])
            if (l["name"] == "Upstream") l["series"] = {{0, 200}, {0.25, 600}, {0.75, 400}};
    }
    const std::vector<Case> cases = {
        {"lateral structure", river,
         "Warning! The flow hydrograph of the structure at River Channel  Reach Reach  RS 2750 ends at 4.00 h, 2.00 h "
         "before the end of the simulation window (6.00 h):\n"
         "   its values over the last 2.00 h are extrapolated along its last interval.\n"},
        {"groundwater", river,
         "Warning! The groundwater stage series at River Channel  Reach Reach  RS 4000 ends at 3.00 h, 3.00 h before the "
         "end of the simulation window (6.00 h):\n"},
        {"2D boundary line", two_d,
         "Warning! The flow hydrograph at 2D boundary line Upstream of 2D flow area Floodplain ends at 0.75 h, 0.25 h "
         "before the end of the simulation window (1.00 h):\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mod_misc::is_write_warning_msg = false;
        const test::run_result r = test::run_plan(c.plan);
        EXPECT_EQ(r.status, 0) << test::tail(r.text);
        const std::size_t w = line_starting(r.text, c.line);
        EXPECT_NE(w, std::string::npos) << r.text.substr(0, 4000);
        EXPECT_LT(w, r.text.find("LABEL= Unsteady Flow Computations"));
        EXPECT_NE(r.text.find(banner), std::string::npos) << test::tail(r.text);
    }
}
