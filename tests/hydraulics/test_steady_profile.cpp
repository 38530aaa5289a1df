// Steady backwater profiles that start an unsteady run, on plans from the plan
// builder read through the engine's readers. Truths: Manning's normal depth of a
// prismatic channel (bisection in double precision), an independent gradually-
// varied-flow integration (fourth-order Runge-Kutta of dy/dx = (S0 - Sf)/(1 - F^2)
// in double precision), mass balance at junctions, the stage of a storage area.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "hydraulics/steady_icond.h"
#include "input/read_siz.h"
#include "hydraulics/steady_profile.h"
#include "hydraulics/steady_records.h"
#include "model_services/file_set.h"
#include "network/run_startup_standin.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;
namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

constexpr double g_us = 32.174;
constexpr double kn_us = 1.486;

// ---- independent hydraulics of a rectangular or trapezoidal channel (US units)
struct Channel {
    double b = 50;   // bottom width (ft)
    double m = 0;    // side slope (H:V)
    double n = 0.03;
    double area(double y) const { return (b + m * y) * y; }
    double perim(double y) const { return b + 2 * y * std::sqrt(1 + m * m); }
    double top(double y) const { return b + 2 * m * y; }
    double conv(double y) const { return kn_us / n * area(y) * std::pow(area(y) / perim(y), 2.0 / 3.0); }
};

double bisect(const std::function<double(double)>& f, double lo, double hi) {
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((f(lo) > 0) == (f(mid) > 0)) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

double normal_depth(const Channel& c, double q, double s) {
    return bisect([&](double y) { return c.conv(y) * std::sqrt(s) - q; }, 1e-4, 200);
}

// Depths along a channel from a downstream depth, integrated upstream over distance
// len: dy/dx (x upstream) = -(S0 - Sf) / (1 - F^2), returned at every `step` feet.
std::vector<double> gvf_upstream(const Channel& c, double q, double s0, double y_ds, double len, double step) {
    const auto dydx = [&](double y) {
        const double a = c.area(y), k = c.conv(y);
        const double sf = (q / k) * (q / k);
        const double fr2 = q * q * c.top(y) / (g_us * a * a * a);
        return -(s0 - sf) / (1 - fr2);
    };
    std::vector<double> out{y_ds};
    double y = y_ds;
    const int sub = 100;
    const double h = step / sub;
    for (double x = 0; x < len - 1e-9; x += step) {
        for (int i = 0; i < sub; ++i) {
            const double k1 = dydx(y), k2 = dydx(y + 0.5 * h * k1), k3 = dydx(y + 0.5 * h * k2), k4 = dydx(y + h * k3);
            y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        }
        out.push_back(y);
    }
    return out;  // out[0] downstream end, out[k] k steps upstream
}

// ---- plan descriptions
json rect_shape(double w, double h, double invert) {
    return {{"type", "rectangle"}, {"width", w}, {"height", h}, {"invert", invert}};
}
json trap_shape(double b, double m, double h, double invert) {
    return {{"type", "trapezoid"}, {"bottom_width", b}, {"side_slope", m}, {"height", h}, {"invert", invert}};
}

// n sections dx apart, invert falling by s0 per foot from invert_us.
json sections(int n, double dx, double s0, double invert_us, double nman, const std::function<json(double)>& shape,
              double station_us) {
    json xs = json::array();
    for (int i = 0; i < n; ++i) {
        const double inv = invert_us - s0 * dx * i;
        const double len = i + 1 < n ? dx : 0.0;
        xs.push_back({{"station", std::to_string(static_cast<int>(station_us - dx * i))},
                      {"shape", shape(inv)},
                      {"n", {nman, nman, nman}},
                      {"lengths", {len, len, len}},
                      {"contraction", 0.0},
                      {"expansion", 0.0}});
    }
    return xs;
}

json flow_end(double q) { return {{"type", "flow_hydrograph"}, {"series", {{0, q}, {10, q}}}}; }

json plan(const json& rivers, const std::string& units = "us") {
    return {{"title", "steady test"},
            {"plan_title", "steady test plan"},
            {"short_id", "steady"},
            {"units", units},
            {"stem", "steady"},
            {"plan_number", "01"},
            {"run_number", "01"},
            {"rivers", rivers},
            {"simulation", {{"start", "01JAN2020,0000"}, {"end", "01JAN2020,0200"}, {"interval", "1MIN"}}}};
}

// Builds the plan, reads it through the engine's readers and computes the initial
// conditions. Returns the run-control record.
job_c run_icond_plan(const json& description, const test::TempDir& dir) {
    const pb::Description d = pb::parse_description(description);
    const pb::PlanFileNames names = pb::build_plan(d, dir.path().string());
    units::close_all();
    set_command_line({dir.file(names.table), names.run_arg});
    file_set_hooks::read_sizes = read_siz;
    openfiles("", false);
    read_model();
    job_c jc = mod_tepo::job_c;
    jc.is_unsteady = true;
    jc.is_subcritical = true;
    mod_data::job_c_sav = jc;
    icond(jc);
    units::close_all();
    return jc;
}

// The same; a stop of the run fails the test with the host lines.
job_c run_icond(const json& description, const test::TempDir& dir) {
    test::CaptureOutput out;
    job_c jc;
    try {
        jc = run_icond_plan(description, dir);
    } catch (const RunStop&) {
        units::close_all();
        ADD_FAILURE() << "the run stopped:\n" << out.text();
    }
    return jc;
}

// Node numbers of the cross sections of reach r, upstream to downstream.
std::vector<int32_t> xs_nodes(int32_t r) {
    std::vector<int32_t> v;
    for (int32_t n = mod_data::reach(r).node_first; n <= mod_data::reach(r).node_last; ++n)
        if (mod_data::node_a(n).node_type == 1) v.push_back(n);
    return v;
}

float ws_at(int32_t n) { return mod_data::wsprof(mod_data::node_a(n).nxs).wsel; }
float invert_at(int32_t n) {
    static xs_i xs;
    md_xs_i(n, xs);
    return xs.elmin.w(1);
}

}  // namespace

// Uniform flow: a prismatic channel at normal depth downstream keeps Manning's normal
// depth at every section (within 0.5%), for rectangles and trapezoids.
TEST(SteadyProfile, PrismaticChannelAtNormalDepthStaysUniform) {
    struct Case {
        const char* name;
        Channel c;
        double q, s0;
    };
    const Case cases[] = {{"rectangle", {50, 0, 0.03}, 1000, 0.001},
                          {"trapezoid", {20, 2, 0.035}, 800, 0.0005},
                          {"steeper rectangle", {30, 0, 0.025}, 500, 0.002}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TempDir dir;
        const double dx = 500, inv_us = 100;
        const auto shape = [&](double inv) { return k.c.m > 0 ? trap_shape(k.c.b, k.c.m, 20, inv) : rect_shape(k.c.b, 20, inv); };
        json reach = {{"name", "Main"},
                      {"initial_flow", k.q},
                      {"upstream", flow_end(k.q)},
                      {"downstream", {{"type", "normal_depth"}, {"slope", k.s0}}},
                      {"cross_sections", sections(11, dx, k.s0, inv_us, k.c.n, shape, 10000)}};
        run_icond(plan(json::array({{{"name", "Creek"}, {"reaches", json::array({reach})}}})), dir);
        const double yn = normal_depth(k.c, k.q, k.s0);
        for (int32_t n : xs_nodes(1)) {
            const double y = ws_at(n) - invert_at(n);
            EXPECT_REL(y, yn, 0.005) << "node " << n << " depth " << y << " normal " << yn;
            EXPECT_REL(mod_data::node_a(n).q, k.q, 1e-6);
        }
    }
}

// Backwater: a mild channel held at a downstream stage well above normal depth. The
// depths of the profile agree with an independent GVF integration within 1% of
// depth at every section (norm: largest relative depth error).
TEST(SteadyProfile, MildChannelBelowAStageFollowsTheGvfProfile) {
    struct Case {
        const char* name;
        Channel c;
        double q, s0, depth_ratio, dx;
        int nxs;
    };
    const Case cases[] = {{"rectangle, twice normal depth", {50, 0, 0.03}, 1000, 0.0005, 2.0, 200, 41},
                          {"trapezoid, 1.5 normal depth", {20, 2, 0.035}, 600, 0.001, 1.5, 250, 31}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TempDir dir;
        const double inv_us = 100, inv_ds = inv_us - k.s0 * k.dx * (k.nxs - 1);
        const double yn = normal_depth(k.c, k.q, k.s0);
        const double y_ds = k.depth_ratio * yn;
        const auto shape = [&](double inv) { return k.c.m > 0 ? trap_shape(k.c.b, k.c.m, 30, inv) : rect_shape(k.c.b, 30, inv); };
        json reach = {{"name", "Main"},
                      {"initial_flow", k.q},
                      {"upstream", flow_end(k.q)},
                      {"downstream", {{"type", "stage_hydrograph"}, {"series", {{0, inv_ds + y_ds}, {10, inv_ds + y_ds}}}}},
                      {"cross_sections", sections(k.nxs, k.dx, k.s0, inv_us, k.c.n, shape, 20000)}};
        run_icond(plan(json::array({{{"name", "Creek"}, {"reaches", json::array({reach})}}})), dir);
        const std::vector<double> truth = gvf_upstream(k.c, k.q, k.s0, y_ds, k.dx * (k.nxs - 1), k.dx);
        const std::vector<int32_t> nodes = xs_nodes(1);
        ASSERT_EQ(nodes.size(), truth.size());
        double worst = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const int32_t n = nodes[nodes.size() - 1 - i];  // from the downstream end
            const double y = ws_at(n) - invert_at(n);
            worst = std::max(worst, std::fabs(y - truth[i]) / truth[i]);
        }
        EXPECT_LT(worst, 0.01);
        // the profile really is a backwater curve: depth falls toward normal depth upstream
        EXPECT_GT(ws_at(nodes.back()) - invert_at(nodes.back()), ws_at(nodes.front()) - invert_at(nodes.front()));
        EXPECT_GT(ws_at(nodes.front()) - invert_at(nodes.front()), yn);
    }
}
