// The plan builder's unsteady sediment plans ("run": "unsteady"): the kind of run in the
// plan HDF5 file, the sediment records after the unsteady-flow data instead of after the
// geometry file's node records, no flow-profile records, per-step loads, and the
// refusals of keys that do not fit the mode. The truth is the record layout the engine's
// unsteady sediment reader takes.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/plan_writer.h"
#include "test_util.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

json plan() {
    std::ifstream f(std::string(WEP_SOURCE_DIR) + "/tests/fixtures/sediment/unsteady_one_reach.json");
    return json::parse(f);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::size_t index_of(const std::vector<std::string>& v, const std::string& line) {
    for (std::size_t k = 0; k < v.size(); ++k)
        if (v[k] == line) return k;
    return v.size();
}

std::string run_kind(const std::string& path) {
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t g = H5Gopen2(f, "Plan Data/Plan Information", H5P_DEFAULT);
    std::string v;
    if (H5Aexists(g, "Type of Run") > 0) {
        const hid_t a = H5Aopen(g, "Type of Run", H5P_DEFAULT);
        const hid_t t = H5Aget_type(a);
        v.resize(H5Tget_size(t));
        H5Aread(a, t, v.data());
        H5Tclose(t);
        H5Aclose(a);
    }
    H5Gclose(g);
    H5Fclose(f);
    return v;
}

}  // namespace

TEST(PlanBuilderUnsteadySed, RecordsFollowTheUnsteadyFlowData) {
    json d = plan();
    // A "TS" load of 5 T/day at every computation step: 24 h at 10 minutes = 144 values,
    // ten to a line.
    d["sediment"]["loads"].push_back(json{{"kind", "TS"}, {"river", "Sand Creek"}, {"reach", "Main"}, {"station", "5000"},
                                          {"profile_loads", 5}, {"table", json::array({json::array({1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.7, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0})})}});
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const auto geo = lines_of(pb::geometry_file_text(m));
    const auto un = lines_of(pb::unsteady_file_text(m));
    EXPECT_EQ(index_of(geo, "Sediment Grain Classes"), geo.size());  // nothing after the node records
    const std::size_t custom = index_of(un, "CUSTOM FLAGS");
    const std::size_t classes = index_of(un, "Sediment Grain Classes");
    const std::size_t loads = index_of(un, "Sediment Loads");
    const std::size_t banks = index_of(un, "Sediment Bank Data");
    ASSERT_LT(custom, un.size());
    ASSERT_LT(classes, un.size());
    EXPECT_LT(custom, classes);
    ASSERT_LT(loads, banks);
    ASSERT_LT(banks, un.size());
    // After the loads: the load count, the RC block (node and keyword, table count and
    // method, two rows), the TS block (node and keyword, 15 lines of per-step loads, table
    // count and method, one row), then the dredging count right before the bank label: no
    // duration, increment or temperature lines.
    const std::size_t ts = loads + 1 + 1 + 1 + 2 + 1;
    EXPECT_EQ(un[ts].substr(8, 8), "      TS");
    for (std::size_t k = ts + 1; k <= ts + 15; ++k) EXPECT_EQ(un[k].substr(0, 8), "      5.") << k;
    EXPECT_EQ(un[ts + 15].size(), 32u);  // the last line holds the 141st to the 144th value
    EXPECT_EQ(un[ts + 16].substr(0, 16), "       1       0");
    EXPECT_EQ(ts + 18, banks - 1);
    EXPECT_EQ(un[banks - 1], "       0");  // no dredging event

    wep::test::TempDir dir;
    const std::string hdf = dir.file("u.hdf");
    pb::write_plan_hdf(m, hdf);
    EXPECT_EQ(run_kind(hdf), "Unsteady Sediment Transport Analysis");

    // The quasi-unsteady plan keeps its records in the geometry file and names no kind.
    json q = plan();
    q["sediment"].erase("run");
    const pb::PlanModel mq = pb::build_model(pb::parse_description(q));
    EXPECT_LT(index_of(lines_of(pb::geometry_file_text(mq)), "Sediment Grain Classes"), lines_of(pb::geometry_file_text(mq)).size());
    const auto unq = lines_of(pb::unsteady_file_text(mq));
    EXPECT_EQ(index_of(unq, "Sediment Grain Classes"), unq.size());
    pb::write_plan_hdf(mq, hdf);
    EXPECT_EQ(run_kind(hdf), "");
}

TEST(PlanBuilderUnsteadySed, KeysThatDoNotFitTheModeAreRefused) {
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* field;
    };
    const Case cases[] = {
        {"unknown run", [](json& s) { s["run"] = "steady"; }, "sediment.run"},
        {"not selected", [](json& s) { s["selected"] = false; }, "sediment.run"},
        {"profiles", [](json& s) { s["profiles"] = json::array({json{{"duration", 24}, {"increment", 6}}}); }, "sediment.profiles"},
    };
    for (const Case& c : cases) {
        json d = plan();
        c.edit(d["sediment"]);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_EQ(e.field(), c.field) << c.what;
        }
    }
}
