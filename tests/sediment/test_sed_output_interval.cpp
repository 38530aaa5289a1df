// The sediment results of an unsteady sediment run are written at the plan's output interval:
// every n computation increments (timing code 1; an increment is one time step of the run) or
// every n hours (code 3) or days (code 4). Plan: three rectangular sand sections 1000 ft
// apart (sand_creek_sections.h), a flood of 100 - 300 - 100 cfs over 6 h, a rating-curve load
// at the head, 10-minute steps. Truth: the rows of the sediment block's time line and of every
// sediment dataset are the window over the interval plus the row at time 0, at the times of
// that interval; before, the block wrote a row at every step whatever the plan asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sediment/sand_creek_sections.h"
#include "sediment/sed_run_results.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;

constexpr int num_xs = 3;

json plan(int timing_code, int interval) {
    std::vector<double> grad(20, 100.0);  // classes 7 and 8: fine and medium sand
    for (int k = 0; k < 6; ++k) grad[static_cast<std::size_t>(k)] = 0.0;
    grad[6] = 50.0;
    const test::sand_creek_sections sections = test::sand_creek(num_xs, grad);
    std::vector<double> low(22, 0.0);  // 200 tons/day at 1 cfs to 2000 at 1000 cfs, fine sand
    low[0] = 1.0;
    low[1] = 200.0;
    low[2 + 6] = 1.0;
    std::vector<double> high = low;
    high[0] = 1000.0;
    high[1] = 2000.0;
    json reach{{"name", "Main"},
               {"initial_flow", 100},
               {"cross_sections", sections.xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 100}, {1, 100}, {3, 300}, {5, 100}, {6, 100}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "soi"},
                {"rivers", {{{"name", "Sand Creek"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0600"}, {"interval", "10MIN"}}},
                {"sediment",
                 {{"run", "unsteady"},
                  {"transport_function", "Engelund-Hansen"},
                  {"output", {{"log_level", 4}, {"timing_code", timing_code}, {"interval", interval}}},
                  {"loads", {{{"kind", "RC"}, {"river", "Sand Creek"}, {"reach", "Main"}, {"station", "2000"},
                              {"table", {low, high}}}}},
                  {"cross_sections", sections.sed_xs}}}};
}

struct Case {
    const char* what;
    int timing_code, interval;
    double hours;  // between rows
};

TEST(SedOutputInterval, RowsFollowThePlansOutputInterval) {
    const std::vector<Case> cases = {
        {"every increment (the default)", 1, 1, 1.0 / 6.0},
        {"every 3 increments", 1, 3, 0.5},
        {"every hour", 3, 1, 1.0},
        {"every 2 hours", 3, 2, 2.0},
        {"every day: longer than the window", 4, 1, 24.0},
    };
    const double window = 6.0;  // hours
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(c.timing_code, c.interval));
        ASSERT_EQ(r.status, 0) << r.text;
        const auto rows = static_cast<std::size_t>(std::floor(window / c.hours + 1e-9)) + 1;
        const std::vector<float> t =
            test::read_floats(r.hdf_path, "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Time");
        ASSERT_EQ(t.size(), rows);
        for (std::size_t k = 0; k < rows; ++k)  // the time line is in days
            EXPECT_NEAR(t[k] * 24.0, static_cast<double>(k) * c.hours, 1e-3) << k;
        for (const char* name : {"Invert Elevation", "Mass In Cum"})
            EXPECT_EQ(test::sediment_dataset(r.hdf_path, name).size(), rows * num_xs) << name;
    }
}

}  // namespace
}  // namespace wep
