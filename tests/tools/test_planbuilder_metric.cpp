// A plan described in metric units reaches the run files in feet and cfs like the same plan
// described in US units: one description written once with every length, flow, volume and
// weir coefficient times its unit factor (1 for the US plan), its geometry and unsteady-flow
// files compared field by field. The plan holds the structure records whose values are
// stations, lengths, stages and flows: an inline structure with a culvert (fill, bottom
// roughness depth, tolerance), a lateral weir with given headwater stations, a lateral weir
// into a 2D flow area (the face-point stations of its tailwater line), a connection from a
// storage area to a 2D area (its 2D line), a connection between two 2D areas (its two lines),
// a structure inside a 2D area (its crest line), a diversion with its series and a pump station with trigger rules.
// Truth: the US plan's files (the run files always carry feet and cfs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d_struc.h"
#include "planbuilder/plan_model.h"
#include "planbuilder/plan_writer.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

// Helpers in a namespace of their own: the test sources are compiled in unity batches.
namespace metric_twin {

struct Units {
    double L = 1, Q = 1, V = 1, C = 1;  // length, flow, storage volume, weir coefficient
    bool metric = false;
};
const Units us{};
const Units metric{0.3048, 0.3048 * 0.3048 * 0.3048, 1.2334818375475203, std::sqrt(0.3048), true};

json sections(const Units& u, int count, double top_station, double invert, double width) {
    json xs = json::array();
    for (int i = 0; i < count; ++i) {
        const double len = i + 1 < count ? 1000.0 * u.L : 0.0;
        xs.push_back({{"station", std::to_string(static_cast<int>(top_station) - 1000 * i)},
                      {"shape", {{"type", "rectangle"}, {"width", width * u.L}, {"height", 10 * u.L}, {"invert", (invert - 0.5 * i) * u.L}}},
                      {"n", {0.04, 0.03, 0.04}},
                      {"lengths", {len, len, len}}});
    }
    return xs;
}

json reach(const Units& u, const char* name, json xs, double q) {
    return {{"name", name},
            {"initial_flow", q * u.Q},
            {"cross_sections", std::move(xs)},
            {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q * u.Q}, {6, 2 * q * u.Q}}}}},
            {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
}

json at(const char* river, const char* reach, const char* station) {
    return {{"river", river}, {"reach", reach}, {"station", station}};
}

json plan(const Units& u) {
    const double L = u.L, Q = u.Q;
    auto crest = [&](double z, double len) { return json::array({{0.0, z * L}, {len * L, z * L}}); };
    const json culvert{{"name", "Box"},     {"shape", "box"},        {"rise", 4 * L},        {"span", 6 * L},
                       {"length", 60 * L},  {"inverts", {98.4 * L, 98.2 * L}}, {"stations", {{20 * L, 20 * L}}},
                       {"fill", 0.5 * L},   {"bottom_n", {0.3 * L, 0.02}},     {"tolerance", 0.02 * L}};
    const json structures = json::array({
        {{"type", "inline"}, {"name", "Dam"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "5500"},
         {"weir", {{"coefficient", 3.0 * u.C}, {"crest", {{0, 106 * L}, {0, 100 * L}, {40 * L, 100 * L}, {40 * L, 106 * L}}}}},
         {"culverts", {culvert}}},
        {{"type", "lateral"}, {"name", "Side spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "4500"},
         {"weir", {{"coefficient", 2.0 * u.C}, {"crest", crest(104, 200)}}}, {"to", "Pond"},
         {"headwater_stations", {0.0, 150 * L, 200 * L}}},
        {{"type", "lateral"}, {"name", "Split"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3500"},
         {"weir", {{"coefficient", 2.6 * u.C}, {"crest", crest(103, 100)}}},
         {"diversion", {{"tributary", at("Canal", "Cut", "4000")}, {"outlet", at("Canal", "Cut", "3000")}, {"fraction", 0.25},
                        {"mode", "flow"}, {"series", {{0, 10 * Q, 0.25}, {5, 20 * Q, 0.25}}}}}},
        {{"type", "lateral"}, {"name", "Field spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "2500"},
         {"weir", {{"coefficient", 2.6 * u.C}, {"crest", crest(102, 300)}}}, {"to", "Field"},
         {"tailwater_2d", {{"from", {0.0, 400 * L}}, {"to", {0.0, 100 * L}}}}},
        {{"type", "connection"}, {"name", "Pond to Field"}, {"from", "Pond"}, {"to", "Field"},
         {"weir", {{"coefficient", 2.5 * u.C}, {"crest", crest(99, 300)}}},
         {"tailwater_2d", {{"from", {600 * L, 0.0}}, {"to", {900 * L, 0.0}}}}},
        {{"type", "connection"}, {"name", "Field to East"}, {"from", "Field"}, {"to", "East"},
         {"weir", {{"coefficient", 2.5 * u.C}, {"crest", crest(98, 300)}}},
         {"headwater_2d", {{"from", {1000 * L, 100 * L}}, {"to", {1000 * L, 400 * L}}}},
         {"tailwater_2d", {{"from", {1100 * L, 400 * L}}, {"to", {1100 * L, 100 * L}}}}},
        {{"type", "connection"}, {"name", "Across"}, {"from", "Field"}, {"to", "Field"},
         {"weir", {{"coefficient", 2.5 * u.C}, {"crest", crest(97, 500)}}},
         {"internal_2d", {{"from", {500 * L, 0.0}}, {"to", {500 * L, 500 * L}}}}},
        {{"type", "pump"}, {"name", "Lift"}, {"inlet", at("Creek", "Main", "1000")}, {"outlet", {{"storage_area", "Pond"}}},
         {"groups", {{{"name", "Small"}, {"curve", {{30 * Q, 5 * L}, {20 * Q, 15 * L}}},
                      {"pumps", {{{"name", "P1"}, {"on", 99 * L}, {"off", 98 * L}}}}}}},
         {"trigger_rules", {{{"max", 20 * Q}, {"at", at("Creek", "Main", "2000")}, {"ws_above", 101 * L}},
                            {{"min", 5 * Q}, {"at", at("Creek", "Main", "2000")}, {"q_above", 300 * Q}, {"ws_below", 96 * L}}}}},
    });
    const json field{{"rectangle", {0.0, 0.0, 1000 * L, 500 * L}},
                     {"cell_size", 100 * L},
                     {"terrain", {{"plane", {{"elevation", 95 * L}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}}};
    json east = field;
    east["rectangle"] = {1100 * L, 0.0, 1600 * L, 500 * L};
    return {{"units", u.metric ? "metric" : "us"},
            {"rivers", {{{"name", "Creek"}, {"reaches", {reach(u, "Main", sections(u, 6, 6000, 100, 40), 200)}}},
                        {{"name", "Canal"}, {"reaches", {reach(u, "Cut", sections(u, 4, 4000, 95, 20), 50)}}}}},
            {"storage_areas", {{{"name", "Pond"}, {"curve", {{90 * L, 0.0}, {100 * L, 500 * u.V}, {110 * L, 2000 * u.V}}}},
                               {{"name", "Field"}, {"area_2d", field}},
                               {{"name", "East"}, {"area_2d", east}}}},
            {"structures", structures},
            {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0600"}, {"interval", "1MIN"},
                            {"dz_max_abort", 100 * L}, {"tolerance_wsel", 0.02 * L}, {"tolerance_storage", 0.05 * L}}}};
}

std::vector<std::string> split_lines(const std::string& t) {
    std::vector<std::string> v;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// The 8-column fields of a line (the last one may be shorter), each stripped of its blanks.
std::vector<std::string> fields8(const std::string& l) {
    std::vector<std::string> v;
    for (std::size_t at = 0; at < l.size(); at += 8) {
        std::string f = l.substr(at, 8);
        const std::size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
        v.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
    }
    return v;
}

bool number(const std::string& t, double& v) {
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end != t.c_str() && *end == '\0';
}

// Compares two run files field by field: equal texts, and numbers within the rounding of their
// 8-column fields; `flag_lines` counts the lines that differ only in switches (T against F).
void expect_same_fields(const std::string& what, const std::string& a, const std::string& b, int& flag_lines) {
    const auto la = split_lines(a), lb = split_lines(b);
    ASSERT_EQ(la.size(), lb.size()) << what;
    for (std::size_t i = 0; i < la.size(); ++i) {
        const auto ta = fields8(la[i]), tb = fields8(lb[i]);
        ASSERT_EQ(ta.size(), tb.size()) << what << " line " << i + 1 << "\n  US:     " << la[i] << "\n  metric: " << lb[i];
        bool flags = false;
        for (std::size_t k = 0; k < ta.size(); ++k) {
            double x = 0, y = 0;
            if (number(ta[k], x) && number(tb[k], y)) {
                EXPECT_LE(std::fabs(x - y), 2e-5 * std::max(1.0, std::fabs(x)))
                    << what << " line " << i + 1 << " field " << k + 1 << "\n  US:     " << la[i] << "\n  metric: " << lb[i];
            } else if (ta[k] != tb[k]) {
                EXPECT_TRUE((ta[k] == "F" && tb[k] == "T") || (ta[k] == "T" && tb[k] == "F"))
                    << what << " line " << i + 1 << "\n  US:     " << la[i] << "\n  metric: " << lb[i];
                flags = true;
            }
        }
        flag_lines += flags ? 1 : 0;
    }
}


TEST(PlanBuilderMetric, EveryStructureValueReachesTheRunFilesInFeetAndCfs) {
    const pb::PlanModel m_us = pb::build_model(pb::parse_description(plan(us)));
    const pb::PlanModel m_si = pb::build_model(pb::parse_description(plan(metric)));
    int flag_lines = 0;
    expect_same_fields("geometry file", pb::geometry_file_text(m_us), pb::geometry_file_text(m_si), flag_lines);
    EXPECT_EQ(flag_lines, 1) << "only the geometry file's metric switch differs";
    flag_lines = 0;
    expect_same_fields("unsteady-flow file", pb::unsteady_file_text(m_us), pb::unsteady_file_text(m_si), flag_lines);
    EXPECT_EQ(flag_lines, 0);
}

// The 2D lines of a description are shared with every model built from it: building twice
// converts each model's own copy once, and the description keeps its metric stations.
TEST(PlanBuilderMetric, BuildingTwiceFromOneDescriptionConvertsOnce) {
    const pb::Description d = pb::parse_description(plan(metric));
    const std::vector<double> before = d.structures[3].tailwater_2d->stations;
    ASSERT_EQ(before.size(), 4u);
    EXPECT_DOUBLE_EQ(before.back(), 300 * 0.3048);
    const std::string first = pb::geometry_file_text(pb::build_model(d));
    const std::string second = pb::geometry_file_text(pb::build_model(d));
    EXPECT_EQ(first, second);
    EXPECT_EQ(d.structures[3].tailwater_2d->stations, before);
}

}  // namespace metric_twin
