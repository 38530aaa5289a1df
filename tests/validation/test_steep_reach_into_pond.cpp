// A steep reach ending in a storage area that stands below the reach's supercritical flow.
//
// "Creek"/"Main": rectangles 40 ft wide (n 0.035) on a bed slope s, 300 cfs rising to 900 cfs
// at 1 h and back to 300 cfs at 2 h; its end flows into "Pond" (lowest elevation -2 ft below
// the end's bed at 0 ft, 300 acre-ft at 2 ft, then about 225 acres), which starts at 1 ft and
// rises about a foot. The reach's flow is supercritical (its normal depth at 300 cfs lies
// under its critical depth), and the pond's stage lies under the bed of the section above the
// end: the flow enters the pond at its normal depth, the pond drowning none of the reach
// above its last section. Tied to the pond's stage, the end stood above the reach's flow, the
// section above it was drawn down to its bed and the head rose by 40 to 80 ft (steps at the
// iteration limit).
// Truth: Manning's normal depth in the rectangle at 300 cfs (hydraulic radius of the full
// wetted perimeter), by bisection. Norms, at 3 h (300 cfs for an hour): the depth of every
// section above the end within 3 % of it, the end's between it and the pond's stage; no step
// at the iteration limit; the volume accounting error below 0.05 % (iteration tolerances
// 0.001 ft). Measured before -> after: 2 x 1,000 ft at 0.05: the head 65.6 ft deep -> at
// normal depth, 87 of 90 steps at the limit -> none; 4 x 500 ft at 0.02 met the norms before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "validation_fixture.h"

using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double width = 40.0, n_manning = 0.035;

// Manning's normal depth of flow q in the rectangle on slope s (US units).
double normal_depth(double q, double s) {
    auto flow = [s](double y) {
        const double a = width * y, r = a / (width + 2.0 * y);
        return 1.486 / n_manning * a * std::pow(r, 2.0 / 3.0) * std::sqrt(s);
    };
    double lo = 0.0, hi = 20.0;
    for (int k = 0; k < 100; ++k) {
        const double mid = 0.5 * (lo + hi);
        (flow(mid) < q ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

json steep_plan(int segments, double spacing, double slope, const std::string& interval) {
    json xs = json::array();
    for (int k = 0; k <= segments; ++k) {
        const double len = k < segments ? spacing : 0.0;
        xs.push_back({{"station", std::to_string(static_cast<int>(spacing * (segments - k)))},
                      {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 12}, {"invert", slope * spacing * (segments - k)}}},
                      {"n", {n_manning, n_manning, n_manning}},
                      {"lengths", {len, len, len}}});
    }
    json reach{{"name", "Main"},
               {"initial_flow", 300},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 900}, {2, 300}, {3, 300}}}}},
               {"downstream", {{"type", "storage_area"}, {"name", "Pond"}}}};
    return json{{"stem", "steeppond"},
                {"storage_areas", json::array({json{{"name", "Pond"},
                                                    {"curve", {{-2, 0}, {2, 300}, {6, 1200}, {10, 3000}, {30, 20000}}},
                                                    {"initial_elevation", 1.0}}})},
                {"rivers", {{{"name", "Creek"}, {"reaches", {reach}}}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", interval},
                  {"tolerance_storage", 0.001}, {"tolerance_wsel", 0.001}}}};
}

}  // namespace

TEST(SteepReachIntoPond, FlowEntersThePondAtNormalDepth) {
    struct Case {
        const char* what;
        int segments;
        double spacing, slope;
        const char* interval;
    };
    for (const Case c : {Case{"2 x 1,000 ft at 0.05, 2-minute steps", 2, 1000.0, 0.05, "2MIN"},
                         Case{"4 x 500 ft at 0.02, 1-minute steps", 4, 500.0, 0.02, "1MIN"}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = run_plan_in(dir, steep_plan(c.segments, c.spacing, c.slope, c.interval));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(steps_at_limit_text(r.text), "0");
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.05);
        const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series";
        std::vector<hsize_t> dims;
        const std::vector<double> ws = h5_dataset(r.hdf_path, ts + "/Cross Sections/Water Surface", dims);
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_EQ(dims[1], static_cast<hsize_t>(c.segments + 1));
        const std::vector<double> pond = h5_dataset(r.hdf_path, ts + "/Storage Areas/Water Surface", dims);
        ASSERT_FALSE(pond.empty());
        const double yn = normal_depth(300.0, c.slope);
        for (int k = 0; k <= c.segments; ++k) {
            SCOPED_TRACE("section " + std::to_string(k + 1));
            const double bed = c.slope * c.spacing * (c.segments - k);
            const double depth = ws[static_cast<std::size_t>((dims[0] - 1) * (c.segments + 1) + k)] - bed;
            if (k < c.segments) {
                EXPECT_NEAR(depth, yn, 0.03 * yn);
            } else {
                // the end: between the reach's normal depth and the pond's stage
                EXPECT_GE(depth, 0.97 * yn);
                EXPECT_LE(depth, pond.back() - bed + 0.01);
            }
        }
    }
}
