// The roughness-calibration section (truth: the section layout and rules; two sets,
// one on a geometry table of 5 rows, one on a plan table of 4 rows).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/run_stop.h"
#include "input/read_calibration.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "test_util.h"

using namespace wep;
using wep::test::CaptureOutput;
using wep::test::TempDir;

namespace {

void cal_model() {
    mod_cal::mann_cal_num = 2;
    mod_cal::mann_cal_a.allocate(2);
    mod_data::mann_tab_flow_geo_a.allocate(2);
    mod_data::mann_tab_flow_geo_a(2).num = 5;
    mod_data::mann_tab_flow_plan_a.allocate(1);
    mod_data::mann_tab_flow_plan_a(1).num = 4;
    mod_un_data::other_total = 2;
    mod_un_data::hydro_other_a.allocate(2);
    for (int k = 1; k <= 2; ++k) {
        hydro_other& h = mod_un_data::hydro_other_a(k);
        h.is_observed = k == 2;
        h.num_pt = 3;
        h.time_a.allocate(3);
        h.time_a(1) = 0.5f;
    }
    mod_time::d_time_stop = 24.0;
}

void read_lines(const std::vector<std::string>& lines) {
    TempDir dir;
    const std::string path = dir.file("cal.b01");
    {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
    }
    TextFile f(path);
    job_c job;
    read_mann_cal_us(f, job);
}

std::vector<std::string> section(const std::string& start, const std::string& trials = "      10") {
    return {"CALIBRATION",
            trials + "     0.1     1.5     0.5    0.01       T       F       T" + start + "    24.0",
            "       2       2       F", "       1       2       T"};
}

}  // namespace

// Settings copied into every set, tables sized from the table rows and the observed
// series, calibration on inside the run and off when it starts after the run's end.
TEST(ReadUnCalibration, SetsAndSettings) {
    cal_model();
    CaptureOutput cap;
    read_lines(section("     0.0"));
    EXPECT_TRUE(mod_cal::is_mann_cal && mod_cal::is_mann_cal_un && !mod_cal::is_mann_cal_sn);
    EXPECT_EQ(mod_cal::mann_cal_ntrl_max, 10);
    EXPECT_TRUE(mod_cal::is_average_error && !mod_cal::is_squared_error && mod_cal::is_sequential);
    for (int k = 1; k <= 2; ++k) {
        const mann_cal& m = mod_cal::mann_cal_a(k);
        EXPECT_FLOAT_EQ(m.cal_max, 1.5f);
        EXPECT_FLOAT_EQ(m.cal_min, 0.5f);
        EXPECT_FLOAT_EQ(m.cal_adj_limit, 0.1f);
        EXPECT_FLOAT_EQ(m.cal_tol, 0.01f);
        EXPECT_EQ(m.hydro_pt, 2);
        EXPECT_EQ(m.num_obs, 3);
        EXPECT_FLOAT_EQ(m.t_obs_next, 0.5f);
    }
    EXPECT_EQ(mod_cal::mann_cal_a(1).num_band, 5);  // geometry table 2
    EXPECT_TRUE(mod_cal::mann_cal_a(2).is_tab_plan);
    EXPECT_EQ(mod_cal::mann_cal_a(2).num_band, 4);  // plan table 1

    cal_model();
    read_lines(section("    30.0"));
    EXPECT_FALSE(mod_cal::is_mann_cal || mod_cal::is_mann_cal_un);
}

// Indices naming nothing, a negative trial limit and a negative adjustment limit stop the
// run naming the record.
TEST(ReadUnCalibration, BadIndicesStop) {
    struct Case {
        std::vector<std::string> lines;
        const char* expect;
    };
    std::vector<Case> cases;
    cases.push_back({section("     0.0"), "names no table"});
    cases.back().lines[2] = "       3       2       F";
    cases.push_back({section("     0.0"), "no observed series"});
    cases.back().lines[3] = "       1       1       T";  // series 1 is not observed
    cases.push_back({section("     0.0", "      -1"), "negative trial limit"});
    cases.push_back({section("     0.0"), "negative adjustment limit"});
    cases.back().lines[1].replace(8, 8, "    -0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        cal_model();
        CaptureOutput cap;
        EXPECT_THROW(read_lines(c.lines), RunStop);
        EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
    }
}
