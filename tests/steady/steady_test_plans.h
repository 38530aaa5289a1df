// Steady-profile test plans: JSON descriptions for the plan builder, a run of the
// unsteady initial conditions on them through the engine's readers, and look-ups of
// the computed profile. Shared by the mixed-regime, momentum and split-flow tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "steady/steady_icond.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/read_model.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep::steady_test {

using nlohmann::json;

inline json rect_shape(double w, double h, double invert) {
    return {{"type", "rectangle"}, {"width", w}, {"height", h}, {"invert", invert}};
}

// One cross section: station text, rectangle, n, length to the next section.
inline json rect_xs(double station, double width, double height, double invert, double n, double len) {
    return {{"station", std::to_string(static_cast<long>(station))},
            {"shape", rect_shape(width, height, invert)},
            {"n", {n, n, n}},
            {"lengths", {len, len, len}},
            {"contraction", 0.0},
            {"expansion", 0.0}};
}

// nxs rectangular sections dx apart falling by s0 per foot from inv_us.
inline json rect_sections(int nxs, double dx, double s0, double inv_us, double width, double n, double station_us) {
    json xs = json::array();
    for (int i = 0; i < nxs; ++i)
        xs.push_back(rect_xs(station_us - dx * i, width, 30, inv_us - s0 * dx * i, n, i + 1 < nxs ? dx : 0.0));
    return xs;
}

inline json flow_end(double q) { return {{"type", "flow_hydrograph"}, {"series", {{0, q}, {10, q}}}}; }
inline json stage_end(double z) { return {{"type", "stage_hydrograph"}, {"series", {{0, z}, {10, z}}}}; }
inline json normal_end(double s) { return {{"type", "normal_depth"}, {"slope", s}}; }
inline json junction_end(const std::string& n) { return {{"type", "junction"}, {"name", n}}; }

inline json reach_json(const std::string& name, double q, const json& up, const json& down, const json& xs) {
    return {{"name", name}, {"initial_flow", q}, {"upstream", up}, {"downstream", down}, {"cross_sections", xs}};
}

inline json plan_json(const json& rivers) {
    return {{"title", "steady test"},
            {"plan_title", "steady test plan"},
            {"short_id", "steady"},
            {"units", "us"},
            {"stem", "steady"},
            {"plan_number", "01"},
            {"run_number", "01"},
            {"rivers", rivers},
            {"simulation", {{"start", "01JAN2020,0000"}, {"end", "01JAN2020,0200"}, {"interval", "1MIN"}}}};
}

// Builds the plan (`edit` may then change its files), reads it, lets `adjust` change
// the run-control record and the model, and computes the initial conditions (with the
// steady results writers adjust puts in the record, none by default). A stop
// of the run propagates (RunStop).
inline job_c run_plan_or_stop(const json& description, const test::TempDir& dir,
                              const std::function<void(job_c&)>& adjust = {},
                              const std::function<void(const planbuilder::PlanFileNames&)>& edit = {},
                              const steady_calls& up = steady_calls{}) {
    namespace pb = wep::planbuilder;
    const pb::Description d = pb::parse_description(description);
    const pb::PlanFileNames names = pb::build_plan(d, dir.path().string());
    if (edit) edit(names);
    units::close_all();
    set_command_line({dir.file(names.table), names.run_arg});
    openfiles("", false, {.read_sizes = read_siz});
    read_model();
    job_c jc = mod_tepo::job_c;
    jc.is_unsteady = true;
    jc.is_subcritical = true;
    if (adjust) adjust(jc);
    // The run's own record takes the writers that adjust chose, for this run only (they
    // may be the test's).
    struct writers_kept {
        const steady_writers* kept = mod_tepo::job_c.writers;
        ~writers_kept() { mod_tepo::job_c.writers = mod_data::job_c_sav.writers = kept; }
    } restore;
    mod_tepo::job_c.writers = jc.writers;
    mod_data::job_c_sav = jc;
    icond(jc, up);
    units::close_all();
    return jc;
}

// The same; a stop of the run fails the test.
inline job_c run_plan(const json& description, const test::TempDir& dir,
                      const std::function<void(job_c&)>& adjust = {}, const steady_calls& up = steady_calls{}) {
    test::CaptureOutput out;
    job_c jc;
    try {
        jc = run_plan_or_stop(description, dir, adjust, {}, up);
    } catch (const RunStop&) {
        units::close_all();
        ADD_FAILURE() << "the run stopped:\n" << out.text();
    }
    return jc;
}

// Root of f between lo and hi (f changes sign there), by bisection in double precision.
inline double bisect(const std::function<double(double)>& f, double lo, double hi) {
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((f(lo) > 0) == (f(mid) > 0)) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

inline int32_t reach_named(const std::string& river, const std::string& reach) {
    for (int32_t r = 1; r <= static_cast<int32_t>(mod_data::reach.size()); ++r)
        if (rtrim(mod_data::reach(r).river_name) == river && rtrim(mod_data::reach(r).reach_name) == reach) return r;
    return 0;
}

// Cross-section nodes of reach r, upstream to downstream.
inline std::vector<int32_t> xs_nodes(int32_t r) {
    std::vector<int32_t> v;
    for (int32_t n = mod_data::reach(r).node_first; n <= mod_data::reach(r).node_last; ++n)
        if (mod_data::node_a(n).node_type == 1) v.push_back(n);
    return v;
}

inline const wsprof& mix_at(int32_t n) { return mod_data::wsprof(mod_data::node_a(n).nxs); }
inline float ws_at(int32_t n) { return mix_at(n).wsel; }
inline float invert_at(int32_t n) {
    static xs_i xs;
    md_xs_i(n, xs);
    return xs.elmin.w(1);
}

}  // namespace wep::steady_test
