// End to end: the plot definitions of a plan-builder plan (one reach of eleven sections
// ending in a storage area, two hydrograph output locations) run through the engine, with
// and without the custom flag "WRITE_QVX".
// Truth: the records of the hydrograph-location and storage-area blocks as the layouts give
// them for the plan's names, written out here by hand; the connection-state table sized
// for the plan's interior boundaries (none).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../run/run_fixture.h"
#include "core/text.h"
#include "output/connection_report.h"
#include "state/topology.h"

namespace wep {
namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
}

std::string i10(long v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), ' ') + s;
}

nlohmann::json plan(bool write_qvx) {
    nlohmann::json p = test::uniform::plan();
    p["short_id"] = "Uniform run";
    auto& reach = p["rivers"][0]["reaches"][0];
    reach["downstream"] = {{"type", "storage_area"}, {"name", "Pond"}};
    p["storage_areas"] = {{{"name", "Pond"}, {"area", 100.0}, {"min_elevation", 80.0}, {"initial_elevation", 95.0}}};
    p["simulation"]["end"] = "01JAN2001,0100";
    p["simulation"]["output_locations"] = {"Channel/Reach/5000", "Channel/Reach/2500"};
    if (write_qvx) p["custom_flags"] = {"WRITE_QVX"};
    return p;
}

TEST(PlotDefinitionsRun, WriteQvxGivesTheBlocksOfThePlan) {
    test::TempDir dir;
    const test::run_result r = test::run_plan_in(dir, plan(true));
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    std::vector<std::string> hy;
    const struct {
        int loc, ics;
        const char* rs;
    } locs[2] = {{1, 1, "5000"}, {2, 6, "2500"}};
    for (const auto& l : locs) {
        const std::string prefix = "/Channel Reach/" + std::string(l.rs);
        const std::vector<std::string> block = {
            "HY" + i10(l.loc) + i10(l.ics), "T1 Channel Reach", "T2 " + prefix, "T3 Uniform run",
            "AJ      0.00    1.0000", "NP" + i10(2), "IX" + i10(2 * l.loc - 1) + i10(2 * l.loc),
            "PA " + upper(prefix) + "/STAGE///UNIFORM RUN/", "PU FEET", "PT INST-VAL",
            "PA " + upper(prefix) + "/FLOW///Uniform run/", "PU CFS", "PT INST-VAL", "NO" + i10(0)};
        hy.insert(hy.end(), block.begin(), block.end());
    }
    EXPECT_EQ(lines_of(dir.file("uniform.pdhy01")), hy);
    const std::string t3 = std::string(80 - 11, ' ') + "Uniform run";
    const std::vector<std::string> ib = {
        "ST" + i10(1) + i10(1) + i10(0) + "   F   F   F   F", "T1 " + std::string(80 - 12, ' ') + "STORAGE AREA",
        "T2 " + std::string(80 - 4, ' ') + "Pond", "T3 " + t3, "AJ", "NP" + i10(2), "IX" + i10(1) + i10(2),
        "PA /STORAGE AREA/Pond/NET INFLOW///Uniform run/", "PU CFS", "PT INST-VAL",
        "PA /STORAGE AREA/Pond/STAGE///Uniform run/", "PU FEET", "PT INST-VAL"};
    EXPECT_EQ(lines_of(dir.file("uniform.pdib01")), ib);
    EXPECT_EQ(connection_update::msc, mod_ibc::nibc);
}

TEST(PlotDefinitionsRun, DefaultRunWritesNoRecords) {
    test::TempDir dir;
    const test::run_result r = test::run_plan_in(dir, plan(false));
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    EXPECT_FALSE(std::filesystem::exists(dir.file("uniform.pdhy01")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("uniform.pdib01")));
    EXPECT_EQ(connection_update::msc, mod_ibc::nibc);
}

}  // namespace
}  // namespace wep
