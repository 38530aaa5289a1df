// The connection report after the last step gets the run's detailed-output switch: with
// detailed output on over the whole window its last call asks for the detailed tables, and
// with detailed output off it does not. Each test runs a whole plan (its own process).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "output/connection_report.h"
#include "run/run_ops.h"
#include "run_fixture.h"
#include "services/unit_table.h"
#include "state/shared_blocks.h"

using namespace wep;

namespace {

// Runs the uniform-flow plan, detailed output switched on over the whole window when asked,
// and returns the (time, detailed) arguments of every connection report call.
std::vector<std::pair<float, bool>> report_calls(bool detailed) {
    std::vector<std::pair<float, bool>> calls;
    run_ops ops;
    ops.report_connections = [&calls, real_report = ops.report_connections](float t, bool is_detail) {
        calls.emplace_back(t, is_detail);
        real_report(t, is_detail);
    };
    // The run file has been read when the initial conditions are computed.
    ops.icond = [real_icond = ops.icond, detailed](q2d_run* areas) {
        c_job_cont.is_detail = detailed;
        c_job_cont.t_detail_beg = -1.0e30f;
        c_job_cont.t_detail_end = 1.0e30f;
        real_icond(areas);
    };
    const test::run_result r = test::run_plan(test::uniform::plan(), ops);
    EXPECT_EQ(r.status, 0) << test::tail(r.text);
    return calls;
}

}  // namespace

TEST(FinalConnectionReport, DetailedWhenDetailedOutputIsOn) {
    const auto calls = report_calls(true);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, 0.0f);
    EXPECT_TRUE(calls.back().second) << "the last report gets the detailed-output switch";
}

// With a lateral weir from the reach into a storage area and a weir between two storage
// areas (an inline structure between them), the report written after the last step holds
// the lateral-weir table and the storage-area connection table (captured on a unit of the
// test's own).
TEST(FinalConnectionReport, LastReportHoldsTheLateralWeirTable) {
    nlohmann::json plan = test::uniform::plan();
    plan["storage_areas"] = {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 90}, {"initial_elevation", 104}},
                             {{"name", "Lake"}, {"area", 30}, {"min_elevation", 90}, {"initial_elevation", 100}}};
    plan["structures"] = {{{"type", "lateral"}, {"name", "Side spill"}, {"river", "Channel"}, {"reach", "Reach"},
                           {"station", "2750"}, {"to", "Lake"},
                           {"weir", {{"coefficient", 2.0}, {"crest", {{0, 106}, {200, 106}}}}}},
                          {{"type", "connection"}, {"name", "Pond to Lake"}, {"from", "Pond"}, {"to", "Lake"},
                           {"weir", {{"coefficient", 2.0}, {"crest", {{0, 101}, {200, 101}}}}}}};
    test::TempDir dir;
    const std::string path = dir.file("report.txt");
    constexpr int unit = 931;
    run_ops ops;
    ops.report_connections = [&path](float t, bool is_detail) {
        if (!units::is_open(unit)) units::open(unit, path, UnitForm::text, OpenStatus::replace);
        units::write_line(unit, "CALL");
        ::wep::report_connections(t, is_detail, unit);
    };
    ops.icond = [real_icond = ops.icond](q2d_run* areas) {
        c_job_cont.is_detail = true;
        c_job_cont.t_detail_beg = -1.0e30f;
        c_job_cont.t_detail_end = 1.0e30f;
        real_icond(areas);
    };
    const test::run_result r = test::run_plan(plan, ops);
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    std::ifstream f(path);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t last = text.rfind("CALL\n");
    ASSERT_NE(last, std::string::npos) << "no report";
    EXPECT_NE(text.find("Lateral Weirs", last), std::string::npos) << text.substr(last);
    const std::size_t sa = text.find("SA Connections", last);
    ASSERT_NE(sa, std::string::npos) << text.substr(last);
    EXPECT_NE(text.find("Pond to Lake", sa), std::string::npos) << text.substr(last);
}

TEST(FinalConnectionReport, NotDetailedWhenDetailedOutputIsOff) {
    const auto calls = report_calls(false);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, 0.0f);
    EXPECT_FALSE(calls.back().second);
}
