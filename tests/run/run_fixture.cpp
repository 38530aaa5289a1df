// The out-of-line bodies of the helpers declared in run_fixture.h, compiled once.
#include "run_fixture.h"

namespace wep::test::uniform {

// Conveyed flow rises with depth, so one depth in the bracket 0.01 to 30 ft matches flow. A flow
// outside what those two depths carry would end silently at one of the bounds.
double normal_depth() {
    auto q_of = [](double y) {
        const double a = width * y;
        const double r = a / (width + 2.0 * y);
        return 1.486 / n_manning * a * std::pow(r, 2.0 / 3.0) * std::sqrt(slope);
    };
    double lo = 0.01, hi = 30.0;
    // The first mid, 15.005 ft, carries about 4480 cfs, more than 1000, so hi drops to it. Well
    // before 200 halvings the bracket is as narrow as doubles allow, so no tolerance is tested.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (q_of(mid) < flow ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

nlohmann::json plan() {
    using nlohmann::json;
    json xs = json::array();
    for (int i = 0; i < sections; ++i) {
        const double len = i + 1 < sections ? spacing : 0.0;
        // Stations fall downstream while i rises: i = 0 gives station 5000 and invert 100, i = 10
        // gives station 0, invert 95 and, with no section below it, zero lengths.
        xs.push_back(json{{"station", std::to_string(static_cast<int>(spacing * (sections - 1 - i)))},
                          {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 20}, {"invert", invert_top - slope * spacing * i}}},
                          {"n", {n_manning, n_manning, n_manning}},
                          {"lengths", {len, len, len}}});
    }
    // Initial flow, inflow and downstream slope all agree with the channel constants, which makes
    // normal depth the steady state. Changing one alone breaks expect_uniform_flow.
    json reach{{"name", "Reach"},
               {"initial_flow", flow},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, flow}, {6, flow}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    return json{{"stem", "uniform"},
                {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0600"}, {"interval", "5MIN"}}}};
}

}  // namespace wep::test::uniform

namespace wep::test {

run_result run_plan_in(const TempDir& dir, const nlohmann::json& desc,
                       ::wep::planbuilder::PlanFileNames* files, const run_ops& ops) {
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    // Filled before the run, so the caller has the names even when the run throws.
    if (files) *files = f;
    run_result r;
    CaptureOutput out;
    units::close_all();
    // A throw becomes a test failure with status left at -1. Control still reaches the closing of
    // the units and the copy of the host lines.
    try {
        r.status = run_program({dir.file(f.table), f.run_arg}, ops);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << out.text();
    }
    units::close_all();
    r.text = out.text();
    return r;
}

run_result run_plan(const nlohmann::json& desc, const run_ops& ops) {
    TempDir dir;
    return run_plan_in(dir, desc, nullptr, ops);
}

void after_max_change(run_ops& ops, const std::function<void()>& after) {
    // The init-capture copies the present routine before the assignment replaces it. Calling
    // through ops instead would recurse, and repeated use stacks the after calls.
    ops.max_change_iter0 = [f = ops.max_change_iter0, after](int32_t i) {
        f(i);
        after();
    };
    ops.max_change_itern = [f = ops.max_change_itern, after](int32_t i) {
        f(i);
        after();
    };
}

void force_instability_at(run_ops& ops, float t) {
    const auto real_check = ops.check_stability;
    ops.check_stability = [real_check, t](int32_t iter) {
        real_check(iter);
        // The real check has already run, so an instability it found keeps its own time. The
        // recorded time is that of the check: with t = 1.02 and checks at 1.0 and 1.083 h, it is
        // 1.083.
        if (mod_ccomp::t >= t && !mod_misc::is_unstable) {
            mod_misc::is_unstable = true;
            mod_misc::is_iter_unstable = true;
            mod_misc::time_unstable = mod_ccomp::t;
        }
    };
}

}  // namespace wep::test

namespace wep::test::uniform {

void expect_uniform_flow() {
    const double yn = normal_depth();
    // Fatal, so a wrong section count stops here before the loop indexes the arrays.
    ASSERT_EQ(mod_cxs::ncs, sections);
    for (int i = 1; i <= sections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_REL(mod_ccomp::q(i), flow, 0.005);
        // Network arrays count from 1, hence i - 1: section 11 has its invert at 100 - 0.001 * 500
        // * 10 = 95.
        EXPECT_REL(mod_ccomp::z(i) - (invert_top - slope * spacing * (i - 1)), yn, 0.01);
    }
}

}  // namespace wep::test::uniform

namespace wep::test {

nlohmann::json pond_plan(int hours, const std::string& interval) {
    using nlohmann::json;
    json xs = json::array();
    for (int i = 0; i < 5; ++i) {
        const double len = i < 4 ? 1000.0 : 0.0;
        xs.push_back(json{{"station", std::to_string(1000 * (4 - i))},
                          {"shape", {{"type", "rectangle"}, {"width", 40}, {"height", 15}, {"invert", 100.0 - 0.5 * i}}},
                          {"n", {0.035, 0.035, 0.035}},
                          {"lengths", {len, len, len}}});
    }
    // 6 gives 0600 and 12 gives 1200. The date is fixed, so hours must stay within one day.
    const std::string end = "01JAN2001," + std::string(hours < 10 ? "0" : "") + std::to_string(hours) + "00";
    // The pond starts at 101, 3 ft above the last section's invert of 98, so the reach begins with
    // water at its lower end.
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
