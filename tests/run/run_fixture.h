// Shared fixture of the whole-run tests: a prismatic rectangular channel carrying a
// steady flow to a normal-depth downstream end, its normal depth by Manning's equation,
// and a run of a plan through the run sequence with the host lines captured.
#pragma once

#include <cmath>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "run/run_ops.h"
#include "services/unit_table.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep::test {

namespace uniform {
constexpr double width = 50.0;     // ft
constexpr double n_manning = 0.035;
constexpr double slope = 0.001;
constexpr double flow = 1000.0;    // cfs
constexpr int sections = 11;
constexpr double spacing = 500.0;  // ft
constexpr double invert_top = 100.0;

// Normal depth of the rectangular channel by bisection of Manning's equation (US units).
inline double normal_depth() {
    auto q_of = [](double y) {
        const double a = width * y;
        const double r = a / (width + 2.0 * y);
        return 1.486 / n_manning * a * std::pow(r, 2.0 / 3.0) * std::sqrt(slope);
    };
    double lo = 0.01, hi = 30.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (q_of(mid) < flow ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Eleven sections 500 ft apart, six hours of constant inflow, 5-minute steps.
inline nlohmann::json plan() {
    using nlohmann::json;
    json xs = json::array();
    for (int i = 0; i < sections; ++i) {
        const double len = i + 1 < sections ? spacing : 0.0;
        xs.push_back(json{{"station", std::to_string(static_cast<int>(spacing * (sections - 1 - i)))},
                          {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 20}, {"invert", invert_top - slope * spacing * i}}},
                          {"n", {n_manning, n_manning, n_manning}},
                          {"lengths", {len, len, len}}});
    }
    json reach{{"name", "Reach"},
               {"initial_flow", flow},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, flow}, {6, flow}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    return json{{"stem", "uniform"},
                {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "5MIN"}}}};
}
}  // namespace uniform

struct run_result {
    int status = -1;   // what the program entry returns; -1 when the run threw
    std::string text;  // the host lines
};

// Builds the plan into dir and runs it as the program entry does, with the run's calls
// into the network, steady profile and output taken from ops; files gets the names of the
// plan's files when given.
inline run_result run_plan_in(const TempDir& dir, const nlohmann::json& desc,
                              ::wep::planbuilder::PlanFileNames* files = nullptr, const run_ops& ops = run_ops()) {
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    if (files) *files = f;
    run_result r;
    CaptureOutput out;
    units::close_all();
    file_set_hooks::read_sizes = read_siz;
    try {
        r.status = run_program({dir.file(f.table), f.run_arg}, ops);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << out.text();
    }
    units::close_all();
    r.text = out.text();
    return r;
}

// Builds the plan into a fresh directory and runs it as the program entry does.
inline run_result run_plan(const nlohmann::json& desc, const run_ops& ops = run_ops()) {
    TempDir dir;
    return run_plan_in(dir, desc, nullptr, ops);
}

// Makes a run with ops go unstable at its first stability check at or after time t (h),
// through the network's stability check.
inline void force_instability_at(run_ops& ops, float t) {
    const auto real_check = ops.check_stability;
    ops.check_stability = [real_check, t](int32_t iter) {
        real_check(iter);
        if (mod_ccomp::t >= t && !mod_misc::is_unstable) {
            mod_misc::is_unstable = true;
            mod_misc::is_iter_unstable = true;
            mod_misc::time_unstable = mod_ccomp::t;
        }
    };
}

namespace uniform {
// After a run of the plan: the inflow at every section within 0.5%, the depth within 1%
// of the normal depth (the network keeps stages in feet and flows in cfs in every unit
// system).
inline void expect_uniform_flow() {
    const double yn = normal_depth();
    ASSERT_EQ(mod_cxs::ncs, sections);
    for (int i = 1; i <= sections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_REL(mod_ccomp::q(i), flow, 0.005);
        EXPECT_REL(mod_ccomp::z(i) - (invert_top - slope * spacing * (i - 1)), yn, 0.01);
    }
}
}  // namespace uniform

// The last n characters of a text (all of it when shorter), for failure messages.
inline std::string tail(const std::string& t, std::size_t n = 2000) { return t.size() > n ? t.substr(t.size() - n) : t; }

// A reach of five 40-ft rectangles 1000 ft apart into a storage area with an
// elevation-volume curve, a constant 500 cfs inflow over the window of `hours` hours.
inline nlohmann::json pond_plan(int hours, const std::string& interval) {
    using nlohmann::json;
    json xs = json::array();
    for (int i = 0; i < 5; ++i) {
        const double len = i < 4 ? 1000.0 : 0.0;
        xs.push_back(json{{"station", std::to_string(1000 * (4 - i))},
                          {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 15}, {"invert", 100.0 - 0.5 * i}}},
                          {"n", {0.035, 0.035, 0.035}},
                          {"lengths", {len, len, len}}});
    }
    const std::string end = "01JAN2001," + std::string(hours < 10 ? "0" : "") + std::to_string(hours) + "00";
    return json{
        {"stem", "pond"},
        {"storage_areas", {{{"name", "Pond"}, {"curve", {{95, 0}, {100, 200}, {105, 1200}, {110, 3000}}}, {"initial_elevation", 101}}}},
        {"rivers", {{{"name", "Creek"},
                     {"reaches", {{{"name", "Lower"},
                                   {"initial_flow", 500},
                                   {"cross_sections", xs},
                                   {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 500}, {hours, 500}}}}},
                                   {"downstream", {{"type", "storage_area"}, {"name", "Pond"}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", end}, {"interval", interval}}}};
}

}  // namespace wep::test
