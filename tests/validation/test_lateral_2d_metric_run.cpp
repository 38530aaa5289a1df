// End-to-end check of a lateral weir from a reach into a 2D flow area in a metric plan: the
// flood of spill_2d_plan (a weir of 200 ft at 103 ft beside "Floodplain", its headwater
// sections given at the crest's two ends) described once in US units and once in metric
// units (every length times 0.3048, every flow times 0.3048^3, the weir coefficient times
// 0.3048^0.5), each built by the plan builder and run whole in a child process of its own.
// Truth: the engine computes in feet and cfs, so the metric run must be the US run with its
// results converted.
//   a. the metric plan builds and runs (its headwater and 2D tailwater stations reach the
//      engine in the crest's own unit);
//   b. every row of the cross-section stages and flows, of the structure's flows and stages
//      and of the area's cell water surfaces, divided by the unit factors, is the US row;
//   c. the run summary's largest water-surface error is the US one in metres.
// Bad input: a 2D tailwater line that ends before the crest does stops the run with the
// face-point message, which names the side that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "planbuilder/fields.h"
#include "planbuilder/plan_2d_struc.h"
#include "planbuilder/plan_model.h"
#include "test_util.h"
#include "validation/child_run.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

// Helpers in a namespace of their own: the test sources are compiled in unity batches.
namespace lateral_2d_metric {

constexpr double m_per_ft = 0.3048, cms_per_cfs = m_per_ft * m_per_ft * m_per_ft;
constexpr double weir_len = 200.0;

json us_plan() {
    json d = spill_2d_plan(2.6, weir_len, 103.0, 95.0, false);
    d["structures"][0]["headwater_stations"] = {0.0, weir_len};
    return d;
}

// The same plan described in metric units.
json metric_twin(json d) {
    const double L = m_per_ft, Q = cms_per_cfs;
    auto scale = [](json& v, double f) { v = v.get<double>() * f; };
    d["units"] = "metric";
    json& reach = d["rivers"][0]["reaches"][0];
    scale(reach["initial_flow"], Q);
    for (json& p : reach["upstream"]["series"]) scale(p[1], Q);
    for (json& x : reach["cross_sections"]) {
        for (const char* k : {"width", "height", "invert"}) scale(x["shape"][k], L);
        for (json& l : x["lengths"]) scale(l, L);
    }
    json& s = d["structures"][0];
    scale(s["weir"]["coefficient"], std::sqrt(L));
    for (json& p : s["weir"]["crest"]) scale(p[0], L), scale(p[1], L);
    for (json& x : s["headwater_stations"]) scale(x, L);
    for (const char* k : {"from", "to"})
        for (json& c : s["tailwater_2d"][k]) scale(c, L);
    json& sa = d["storage_areas"][0];
    scale(sa["initial_elevation"], L);
    json& a = sa["area_2d"];
    for (json& c : a["rectangle"]) scale(c, L);
    scale(a["cell_size"], L);
    scale(a["terrain"]["plane"]["elevation"], L);
    for (const char* k : {"ws_tolerance", "volume_tolerance"}) scale(a["parameters"][k], L);
    for (const char* k : {"tolerance_storage", "tolerance_wsel"}) scale(d["simulation"][k], L);
    return d;
}

const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";

struct Series {
    const char* path;
    std::vector<double> factor;  // per column, cycled: metric value = US value * factor
    bool is_flow;                // compared relative to the US peak, else in feet
};


// Norms, over every row and column of each series: flows |Q_m / f - Q_us| <= 1e-5 max |Q_us|;
// stages |z_m / 0.3048 - z_us| <= 1e-4 ft; "Maximum WSEL Error" within 1e-3 relative of the US
// one times 0.3048.
TEST(ValidationLateral2dMetric, MetricPlanIsTheUsPlanConverted) {
    test::TempDir dir_us, dir_m;
    const ChildRun us = run_child(dir_us, us_plan());
    ASSERT_EQ(us.status, 0) << tail_of(us.text);
    const ChildRun metric = run_child(dir_m, metric_twin(us_plan()));
    ASSERT_EQ(metric.status, 0) << tail_of(metric.text);
    const std::string f_us = dir_us.file("spill2d.p01.tmp.hdf"), f_m = dir_m.file("spill2d.p01.tmp.hdf");

    const double L = m_per_ft, Q = cms_per_cfs;
    const Series series[] = {
        {"Cross Sections/Water Surface", {L}, false},
        {"Cross Sections/Flow", {Q}, true},
        // total flow, weir flow, stages HW and TW, flows HW US and DS, stages HW US and DS
        {"Lateral Structures/Creek Main 1800/Structure Variables", {Q, Q, L, L, Q, Q, L, L}, true},
        {"2D Flow Areas/Floodplain/Water Surface", {L}, false},
    };
    for (const Series& s : series) {
        SCOPED_TRACE(s.path);
        std::vector<hsize_t> dims_us, dims_m;
        const std::vector<double> a = h5_dataset(f_us, ts + s.path, dims_us);
        const std::vector<double> b = h5_dataset(f_m, ts + s.path, dims_m);
        ASSERT_EQ(dims_us.size(), 2u);
        ASSERT_EQ(dims_m, dims_us);
        ASSERT_GE(dims_us[0], 10u);
        const std::size_t cols = dims_us[1];
        double peak = 0.0, worst = 0.0, worst_stage = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            const double f = s.factor[(k % cols) % s.factor.size()];
            const double d = std::fabs(b[k] / f - a[k]);
            if (f == Q) {
                peak = std::max(peak, std::fabs(a[k]));
                worst = std::max(worst, d);
            } else {
                worst_stage = std::max(worst_stage, d);
            }
        }
        if (s.is_flow) {
            ASSERT_GT(peak, 300.0) << "the flood must spill well over the weir";
            EXPECT_LE(worst, 1e-5 * peak) << "flows";
        }
        EXPECT_LE(worst_stage, 1e-4) << "stages (ft)";
    }
    const std::string sum = "/Results/Unsteady/Summary";
    const double e_us = h5_attr_float(f_us, sum, "Maximum WSEL Error");
    ASSERT_GT(e_us, 0.0);
    EXPECT_REL(h5_attr_float(f_m, sum, "Maximum WSEL Error"), e_us * L, 1e-3);
}

// The US plan's tailwater line rewritten to end at crest station 150 ft instead of 200 ft: the
// 2D side fails the last-intersection check, and the message is the face-point one under the
// structure's reach header.
TEST(ValidationLateral2dMetric, ATailwaterLineShortOfTheCrestNamesThe2dSide) {
    namespace pb = ::wep::planbuilder;
    const pb::Description desc = pb::parse_description(us_plan());
    const pb::Tailwater2D& tw = *desc.structures[0].tailwater_2d;
    ASSERT_EQ(tw.face_points.size(), 3u);
    auto line = [&](double last) {
        pb::Line l;
        for (std::size_t k = 0; k < 3; ++k) l.i(tw.face_points[k]).r(k == 2 ? last : tw.stations[k]);
        return l.str();
    };
    test::TempDir dir;
    const auto files = pb::build_plan(desc, dir.path().string());
    {
        const std::string path = dir.file(files.geometry);
        std::ifstream in(path);
        std::vector<std::string> lines;
        int found = 0;
        for (std::string l; std::getline(in, l);) {
            if (l == line(weir_len)) l = line(150.0), ++found;
            lines.push_back(l);
        }
        in.close();
        ASSERT_EQ(found, 1) << "the tailwater line '" << line(weir_len) << "'";
        std::ofstream out(path);
        for (const std::string& l : lines) out << l << '\n';
    }
    const ChildRun r = run_child_built(dir, files);
    EXPECT_EQ(r.status, 1);
    expect_lines(r.text, {"FONT= RED", "For the Lateral Structure at", "Creek            Main             1800",
                          "there is an error with the model data.", "The weir station/elevation extends too far beyond",
                          "the last face point (face intersection).", "Shorten the weir stationing or adjust the cell mesh",
                          "Unsteady flow encountered an error."});
    EXPECT_EQ(r.text.find("If the LS extends past the last cross section in the reach"), std::string::npos);
}

}  // namespace lateral_2d_metric
