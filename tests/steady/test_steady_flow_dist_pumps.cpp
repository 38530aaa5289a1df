// Flow distribution of a steady profile with pump stations: a station whose flows per
// profile are given enters the flow balance (its current flow leaves the reach at the
// inlet section and joins the other reach at the outlet section); a station without them
// leaves the reach flows alone. Truth: the hand-summed flows of the plan, and Manning's
// normal depth of those flows in the uniform channels below the pump ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "steady/steady_test_plans.h"
#include "state/pump_storage.h"
#include "state/xs_tables.h"

namespace wep {
namespace {

using namespace steady_test;

constexpr double width = 50.0, n_mann = 0.03, s0 = 0.001, dx = 500.0;

// Manning's normal depth of flow q in the plans' rectangular channel (US units).
double normal_depth(double q) {
    const auto conv = [](double y) {
        const double a = width * y;
        return 1.486 / n_mann * a * std::pow(a / (width + 2 * y), 2.0 / 3.0);
    };
    return bisect([&](double y) { return conv(y) * std::sqrt(s0) - q; }, 1e-4, 30);
}

json pump_json(const std::string& name, const json& inlet, const json& outlet, double q) {
    return {{"type", "pump"},
            {"name", name},
            {"inlet", inlet},
            {"outlet", outlet},
            {"groups", {{{"name", "Main"},
                         {"curve", {{q, 0.0}, {q, 100.0}}},  // the same flow at every head
                         {"pumps", {{{"name", "P1"}, {"on", 60.0}, {"off", 50.0}}}}}}}};
}

json at(const std::string& river, const std::string& station) {
    return {{"river", river}, {"reach", "Main"}, {"station", station}};
}

// Gives the pump station `index` (0-based, in file order) of a geometry file a first-guess
// flow for the one profile: the per-profile switch of its station line (columns 57-64) is
// set and the line of flows follows the station line.
void give_first_guess(const std::string& geometry, int index, double q) {
    std::ifstream in(geometry);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    int seen = -1;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].rfind("PUMP GROUPS", 0) != 0 || ++seen != index) continue;
        std::string& st = lines[k - 1];
        ASSERT_GE(st.size(), 64u);
        st.replace(56, 8, "       T");
        char flow[16];
        std::snprintf(flow, sizeof flow, "%8.1f", q);
        lines.insert(lines.begin() + static_cast<long>(k), flow);
        std::ofstream out(geometry, std::ios::trunc);
        for (const auto& l : lines) out << l << '\n';
        return;
    }
    FAIL() << "no pump station line " << index << " in " << geometry;
}

constexpr double q_east = 100.0, q_west = 50.0, q_drain = 20.0, q_guess = 20.0;

// Two separate rivers of uniform rectangular channel, each ending at normal depth: East
// carries 100 cfs, West 50 cfs. "Transfer" lifts q_transfer from East 1500 into West 1500
// and takes part in the balance (its first guess, 20 cfs, is not its flow: the curve gives
// q_transfer at every head); "Drain" lifts 20 cfs from East 1000 into a pond and does not
// take part. Runs the initial-conditions profile; returns the station numbers.
std::pair<int32_t, int32_t> run_two_rivers(const test::TempDir& dir, double q_transfer) {
    const auto river = [&](const std::string& name, double q) {
        return json{{"name", name},
                    {"reaches", json::array({reach_json("Main", q, flow_end(q), normal_end(s0),
                                                        rect_sections(6, dx, s0, 100.0, width, n_mann, 2500.0))})}};
    };
    json d = plan_json(json::array({river("East", q_east), river("West", q_west)}));
    d["storage_areas"] = json::array({{{"name", "Pond"}, {"area", 10.0}, {"min_elevation", 80.0}, {"initial_elevation", 90.0}}});
    d["structures"] = json::array({pump_json("Transfer", at("East", "1500"), at("West", "1500"), q_transfer),
                                   pump_json("Drain", at("East", "1000"), {{"storage_area", "Pond"}}, q_drain)});
    test::CaptureOutput out;
    try {
        run_plan_or_stop(d, dir, {}, [&](const planbuilder::PlanFileNames& names) {
            // the stations are written in the order of the description
            give_first_guess(dir.file(names.geometry), 0, q_guess);
        });
    } catch (const RunStop&) {
        units::close_all();
        ADD_FAILURE() << "the run stopped:\n" << out.text();
        return {0, 0};
    }
    int32_t transfer = 0, drain = 0;
    for (int32_t k = 1; k <= mod_data::pump_i_a.ubound(); ++k) {
        const std::string name = rtrim(mod_data::node_a(mod_data::pump_i_a(k).node_no).node_name);
        if (name == "Transfer") transfer = k;
        if (name == "Drain") drain = k;
    }
    // The reader took the per-profile flows of the one station only.
    EXPECT_TRUE(transfer > 0 && mod_data::pump_i_a(transfer).is_q_first_prof);
    EXPECT_TRUE(drain > 0 && !mod_data::pump_i_a(drain).is_q_first_prof);
    return {transfer, drain};
}

struct Expect {
    const char* river;
    double q_above, q_below;  // flow above the pump end, and from it down
    bool normal;              // check the depth below the pump end against normal depth
};

void expect_flows(const Expect& e) {
    const int32_t r = reach_named(e.river, "Main");
    ASSERT_GT(r, 0);
    for (int32_t n : xs_nodes(r)) {
        const double station = std::stod(rtrim(mod_data::node_a(n).rs_text));
        const double q = station > 1500.0 ? e.q_above : e.q_below;
        EXPECT_REL(mod_v_q::q_nsec_a(n), q, 1e-6) << e.river << " " << station;
        // Below the pump end the channel runs at the normal depth of the changed flow.
        if (e.normal && station <= 1500.0) {
            EXPECT_REL(ws_at(n) - invert_at(n), normal_depth(q), 0.005) << e.river << " " << station;
        }
    }
}

// The balanced station's 30 cfs leave East from 1500 down and join West from 1500 down;
// the other station's 20 cfs at East 1000 change nothing.
TEST(SteadyFlowDistPumps, BalancedStationMovesItsFlowBetweenReachesOtherStationLeavesFlows) {
    const double q_transfer = 30.0;
    test::TempDir dir;
    const auto [transfer, drain] = run_two_rivers(dir, q_transfer);
    ASSERT_GT(transfer, 0);
    EXPECT_EQ(mod_pump::pump_c_a(transfer).q, static_cast<float>(q_transfer));  // the curve's flow, not the guess
    expect_flows({"East", q_east, q_east - q_transfer, true});
    expect_flows({"West", q_west, q_west + q_transfer, true});
}

// A station lifting more than the river carries: the flow below its inlet is held at 0 and
// then raised to the least flow of 0.001 x the profile flow (100 cfs: 0.1 cfs); the
// receiving river still gains the station's whole flow.
TEST(SteadyFlowDistPumps, WithdrawalBeyondTheRiverFlowLeavesTheLeastFlow) {
    const double q_transfer = 120.0;
    test::TempDir dir;
    const auto [transfer, drain] = run_two_rivers(dir, q_transfer);
    ASSERT_GT(transfer, 0);
    expect_flows({"East", q_east, 0.001 * q_east, false});
    expect_flows({"West", q_west, q_west + q_transfer, true});
}

}  // namespace
}  // namespace wep
