// The plan builder's sediment loads in the unsteady sediment run ("run": "unsteady"): their
// records follow the unsteady-flow data of the unsteady-flow file; a load given per profile
// holds one value per computation step of the simulation window (a number repeated, 10 to a
// line), a class series its class, interval text and value count before its values, and no
// flow-profile records follow the loads. The truth is the record layout the sediment reader
// takes (columns counted by hand here).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/plan_writer.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep::test::networks;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::string cols(const std::string& l, std::size_t a, std::size_t b) {
    std::string s = l.size() >= a ? l.substr(a - 1, b - a + 1) : "";
    s.resize(b - a + 1, ' ');
    return s;
}
double f8(const std::string& l, std::size_t k) { return std::stod(cols(l, 8 * k - 7, 8 * k)); }

json row(std::initializer_list<double> lead) {
    json r = json::array();
    for (double x : lead) r.push_back(x);
    for (int k = 0; k < 20; ++k) r.push_back(k == 8 ? 1.0 : 0.0);
    return r;
}

// 12 steps of 10 minutes on one reach of 3 sections; a TS load (a number), a TS load (a list
// of 12), a QVX_GC load of two class series.
json unsteady_loads_plan(const json& second_values) {
    json ts1{{"kind", "TS"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3000"}, {"profile_loads", 7.5},
             {"table", {row({1.0})}}};
    json ts2{{"kind", "TS"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}, {"profile_loads", second_values},
             {"table", {row({1.0})}}};
    json gc{{"kind", "QVX_GC"},
            {"river", "Creek"},
            {"reach", "Main"},
            {"station", "2000"},
            {"classes", {{{"class", 9}, {"interval", "10MIN"}, {"values", {1.5, 2.5, 3.5}}}, {{"class", 10}, {"values", {4.0}}}}}};
    return json{{"rivers", {river("Creek", {reach("Main", 100, 3, flow_bc(), normal_bc(), 50)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0200"}, {"interval", "10MIN"}}},
                {"sediment", {{"run", "unsteady"}, {"loads", {ts1, ts2, gc}}}}};
}

TEST(PlanBuilderSedimentLoads, UnsteadyRunWritesLoadsPerStepAndClassSeries) {
    json values = json::array();
    for (int k = 1; k <= 12; ++k) values.push_back(k);
    const auto u = lines_of(pb::unsteady_file_text(pb::build_model(pb::parse_description(unsteady_loads_plan(values)))));
    std::size_t k = 0;
    while (k < u.size() && u[k] != "Section - Lateral Structures") ++k;
    ASSERT_LT(k + 3, u.size());
    k += 3;  // structure count, label line
    ASSERT_EQ(cols(u[k], 1, 8), "       3");  // three loads
    // TS at node 1: 12 values of 7.5, 10 to a line; its table.
    EXPECT_EQ(cols(u[++k], 1, 16), "       1      TS");
    ASSERT_EQ(u[++k].size(), 80u);
    for (std::size_t j = 1; j <= 10; ++j) EXPECT_DOUBLE_EQ(f8(u[k], j), 7.5);
    ASSERT_EQ(u[++k].size(), 16u);
    EXPECT_DOUBLE_EQ(f8(u[k], 2), 7.5);
    EXPECT_EQ(u[++k], "       1       0");
    EXPECT_EQ(u[++k].size(), 21u * 8u);
    // TS at node 2: the values as given.
    EXPECT_EQ(cols(u[++k], 1, 16), "       2      TS");
    EXPECT_DOUBLE_EQ(f8(u[++k], 1), 1.0);
    EXPECT_DOUBLE_EQ(f8(u[k], 10), 10.0);
    EXPECT_DOUBLE_EQ(f8(u[++k], 2), 12.0);
    EXPECT_EQ(u[++k], "       1       0");
    ++k;
    // QVX_GC: two rows, each class (I8), interval (A8, right-justified), count (I8), values.
    EXPECT_EQ(cols(u[++k], 1, 16), "       2  QVX_GC");
    EXPECT_EQ(u[++k], "       2");
    EXPECT_EQ(u[++k], "       9   10MIN       3");
    EXPECT_DOUBLE_EQ(f8(u[++k], 3), 3.5);
    EXPECT_EQ(u[++k], "      10   1HOUR       1");
    EXPECT_DOUBLE_EQ(f8(u[++k], 1), 4.0);
    // No flow profiles: the dredging count follows.
    EXPECT_EQ(u[++k], "       0");
}

// A per-step list of another length than the window's step count is refused, by its path.
TEST(PlanBuilderSedimentLoads, PerStepListOfTheWrongLengthIsRefused) {
    for (int n : {11, 13}) {
        json values = json::array();
        for (int k = 1; k <= n; ++k) values.push_back(k);
        try {
            (void)pb::parse_description(unsteady_loads_plan(values));
            ADD_FAILURE() << n << " values taken";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("sediment.loads[1].profile_loads"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
