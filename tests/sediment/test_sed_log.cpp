// The sediment text log of a quasi-unsteady run: six rectangles 1000 ft apart (inverts
// 100 ... 97.5 ft, bottom of the movable bed 3 ft below), two increments of 12 h, the run's
// log file on. The sediment start-up sets the log level to 0 and nothing in a run raises
// it; the test raises it at the first snapshot poll of the run (the start of the first
// sediment step). Truth: the echo lines in the log's formats by hand (window in days F8.4,
// river station A8 and bottom F12.3, a blank line after every third node; the inverts of
// the builder's rectangles, the first section raised by its deposit); the class
// tables of the Thomas update against the run's own layers (the last table of a section
// holds its final cover, its step bed changes sum to the increment's bed change); the
// active-layer header once per section and increment; nothing at level 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "state/mod_sed.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;

constexpr int num_xs = 6;

json plan(const std::string& sorting) {
    json xs = json::array(), cls = json::array();
    for (int k = 1; k <= 20; ++k) cls.push_back(k < 9 ? 0.0 : 100.0);
    for (int i = 0; i < num_xs; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", cls}});
    json lo = json::array({1.0, 300.0}), hi = json::array({1000.0, 300.0});
    for (int k = 1; k <= 20; ++k) {
        lo.push_back(k == 9 ? 1.0 : 0.0);
        hi.push_back(k == 9 ? 1.0 : 0.0);
    }
    json sed{{"transport_function", "Engelund-Hansen"},
             {"sorting_method", sorting},
             {"sorting_substeps", 2},
             {"cross_sections", xs},
             {"loads", json::array({json{{"kind", "RC"},
                                         {"river", "Creek"},
                                         {"reach", "Main"},
                                         {"station", std::to_string(1000 * num_xs)},
                                         {"table", {lo, hi}}}})},
             {"profiles", {{{"duration", 24}, {"increment", 12}}}}};
    json up{{"type", "flow_hydrograph"}, {"series", {{0, 50.0}, {24, 50.0}}}};
    namespace nw = test::networks;
    return json{{"log_file", true},
                {"rivers", {nw::river("Creek", {nw::reach("Main", 100, num_xs, up, nw::normal_bc(), 50.0)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

struct logged {
    int status = -1;
    std::string text;
    std::vector<std::string> lines;  // the log file
    float cover9 = 0, bed9 = 0;      // last section: final cover and last bed change of class 9 (tons)
    float rise[2] = {0, 0};          // first two sections: their deposits over their bed areas (ft)
};

logged run(const std::string& sorting, int level) {
    test::TempDir dir;
    run_ops ops;
    ops.stdin_line_waiting = [level](std::string&) {
        mod_sed::sed_con.log_level = level;
        return false;
    };
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(sorting), ops);
    logged o;
    o.status = r.status;
    o.text = test::validation::tail_of(r.text);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".log") {
            std::ifstream f(e.path());
            for (std::string l; std::getline(f, l);) o.lines.push_back(l);
        }
    if (o.status == 0) {
        o.cover9 = mod_sed::sed_xs_a(num_xs).cover.mass_a(9);
        o.bed9 = mod_sed::sed_xs_a(num_xs).mass_bed_change_a(9);
        for (int k = 1; k <= 2; ++k) {
            const sed_xs& x = mod_sed::sed_xs_a(k);
            o.rise[k - 1] = x.mass_bed_change_cum_a(9) / (mod_sed::unit_weight_tons_a(9) * x.bed_area);
        }
    }
    return o;
}

int count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& l : v) n += l == s ? 1 : 0;
    return n;
}

// The row of class k in a class table starting at line i (heading at i + 1; the run uses
// class 9 only).
std::vector<double> row(const std::vector<std::string>& v, std::size_t i, int k) {
    std::istringstream in(v.at(i + 2));
    int cls = 0;
    std::vector<double> r(5);
    in >> cls;
    for (double& x : r) in >> x;
    EXPECT_EQ(cls, k);
    return r;
}

TEST(SedLog, ThomasRunAtLevelThreeWritesTheEchoAndTheClassTables) {
    const logged o = run("Thomas (Ex5)", 3);
    ASSERT_EQ(o.status, 0) << o.text;
    ASSERT_FALSE(o.lines.empty());
    EXPECT_EQ(o.lines.front(), "OPENED LOG FILE");
    // The window of each increment: at the end of the first (after its step) and at the
    // start and end of the second.
    EXPECT_EQ(count(o.lines, "Simulation Window (Days)   0.0000 TO   0.5000"), 1);
    EXPECT_EQ(count(o.lines, "Simulation Window (Days)   0.5000 TO   1.0000"), 2);
    // The bottom table after each increment: river station A8, the section's bottom F12.3,
    // a blank line after nodes 3 and 6. At the end of the run the sections below the second
    // keep their inverts (99 ... 97.5 ft: the load deposits in the first two); the first two
    // have risen by their deposits over their bed areas.
    EXPECT_EQ(count(o.lines, " BOTTOM"), 2);
    std::size_t b = o.lines.size();
    for (std::size_t i = 0; i < o.lines.size(); ++i)
        if (o.lines[i] == " BOTTOM") b = i;
    ASSERT_LT(b + 9, o.lines.size());
    const std::vector<std::string> want = {"",
                                           "",
                                           "",
                                           "4000          99.000",
                                           "",
                                           "3000          98.500",
                                           "2000          98.000",
                                           "1000          97.500",
                                           ""};
    for (std::size_t i = 0; i < want.size(); ++i)
        if (i != 1 && i != 2) {
            EXPECT_EQ(o.lines[b + 1 + i], want[i]) << i;
        }
    for (int k = 1; k <= 2; ++k) {
        const std::string line = o.lines[b + 1 + static_cast<std::size_t>(k)];
        ASSERT_EQ(line.size(), 20u) << line;
        EXPECT_EQ(line.substr(0, 8), std::to_string(7000 - 1000 * k) + "    ");
        EXPECT_ABS(std::stod(line.substr(8)), 100.5 - 0.5 * k + o.rise[k - 1], 2e-3) << k;
    }
    EXPECT_GT(o.rise[0], 0.1);
    // Two exchange steps per section and increment, each with its class table.
    EXPECT_EQ(count(o.lines, " Exchange step   1"), 2 * num_xs);
    EXPECT_EQ(count(o.lines, " Exchange step   2"), 2 * num_xs);
    EXPECT_EQ(count(o.lines, "  Class         Cover       Surface      Inactive    Bed change       Outflow"), 4 * num_xs);
    // The last two tables are those of the last section's second increment.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < o.lines.size(); ++i)
        if (o.lines[i].rfind(" Exchange step", 0) == 0) at.push_back(i);
    ASSERT_GE(at.size(), 2u);
    const std::vector<double> s1 = row(o.lines, at[at.size() - 2], 9), s2 = row(o.lines, at.back(), 9);
    EXPECT_REL(s2[0], o.cover9, 1e-5);           // cover after the last step
    EXPECT_REL(s1[3] + s2[3], o.bed9, 1e-4);      // bed change of the two steps
    EXPECT_EQ(o.lines.at(at.back() + 2).substr(0, 7), "      9");
    EXPECT_EQ(o.lines.at(at.back() + 3), "");  // one class in use: one row
}

TEST(SedLog, ActiveLayerHeaderOncePerSectionAndIncrement) {
    const logged o = run("Active Layer", 3);
    ASSERT_EQ(o.status, 0) << o.text;
    for (int i = 0; i < num_xs; ++i)
        EXPECT_EQ(count(o.lines, " Active layer bed update at river station " + std::to_string(1000 * (num_xs - i)) +
                                     "   reach Main"),
                  2)
            << i;
    EXPECT_EQ(count(o.lines, " Exchange step   1"), 0);
}

TEST(SedLog, LevelTwoWritesNothing) {
    const logged o = run("Thomas (Ex5)", 2);
    ASSERT_EQ(o.status, 0) << o.text;
    EXPECT_EQ(count(o.lines, " BOTTOM"), 0);
    EXPECT_EQ(count(o.lines, " Exchange step   1"), 0);
    for (const auto& l : o.lines) EXPECT_EQ(l.find("Simulation Window"), std::string::npos) << l;
}

}  // namespace
}  // namespace wep
