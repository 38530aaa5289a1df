// Steady backwater profiles that start an unsteady run, on plans from the plan
// builder read through the engine's readers. Truths: Manning's normal depth of a
// prismatic channel (bisection in double precision), an independent gradually-
// varied-flow integration (fourth-order Runge-Kutta of dy/dx = (S0 - Sf)/(1 - F^2)
// in double precision), mass balance at junctions, the stage of a storage area.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "steady/steady_icond.h"
#include "hydraulics/steady_output.h"
#include "input/read_siz.h"
#include "steady/steady_profile.h"
#include "hydraulics/steady_records.h"
#include "model_services/file_set.h"
#include "network/read_model.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "steady_test_plans.h"
#include "test_util.h"

using namespace wep;
namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

using steady_test::bisect;
using steady_test::flow_end;
using steady_test::junction_end;
using steady_test::normal_end;
using steady_test::reach_named;
using steady_test::rect_shape;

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
// conditions; `after_read` runs between the reading and the computation.
job_c run_icond_plan(const json& description, const test::TempDir& dir, const std::function<void()>& after_read) {
    return steady_test::run_plan_or_stop(description, dir, [&](job_c&) {
        if (after_read) after_read();
    });
}

// The same; a stop of the run fails the test with the host lines.
job_c run_icond(const json& description, const test::TempDir& dir, const std::function<void()>& after_read = {}) {
    return steady_test::run_plan(description, dir, [&](job_c&) {
        if (after_read) after_read();
    });
}

using steady_test::invert_at;
using steady_test::ws_at;
using steady_test::xs_nodes;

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

namespace {

json reach_of(const std::string& name, double q, const json& up, const json& down, int nxs, double dx, double s0,
              double inv_us, const Channel& c, double station_us) {
    const auto shape = [&](double inv) { return c.m > 0 ? trap_shape(c.b, c.m, 30, inv) : rect_shape(c.b, 30, inv); };
    return {{"name", name}, {"initial_flow", q}, {"upstream", up}, {"downstream", down},
            {"cross_sections", sections(nxs, dx, s0, inv_us, c.n, shape, station_us)}};
}

double energy_of(const Channel& c, double q, double ws, double invert) {
    const double v = q / c.area(ws - invert);
    return ws + v * v / (2 * g_us);
}
double sf_of(const Channel& c, double q, double y) { return (q / c.conv(y)) * (q / c.conv(y)); }

// Depths of a reach against a GVF integration started from its own downstream depth.
double worst_gvf_error(int32_t r, const Channel& c, double q, double s0, double dx) {
    const std::vector<int32_t> nodes = xs_nodes(r);
    const int32_t last = nodes.back();
    const std::vector<double> truth =
        gvf_upstream(c, q, s0, ws_at(last) - invert_at(last), dx * static_cast<double>(nodes.size() - 1), dx);
    double worst = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int32_t n = nodes[nodes.size() - 1 - i];
        worst = std::max(worst, std::fabs(ws_at(n) - invert_at(n) - truth[i]) / truth[i]);
    }
    return worst;
}

// The energy at the upstream section exceeds the energy at the downstream section by
// the friction loss over the junction length, with a slope between the two end slopes
// (tolerance 0.01 ft).
void expect_junction_loss(const Channel& cu, double qu, int32_t n_up, const Channel& cd, double qd, int32_t n_dn, double lj) {
    const double drop = energy_of(cu, qu, ws_at(n_up), invert_at(n_up)) - energy_of(cd, qd, ws_at(n_dn), invert_at(n_dn));
    const double sf_u = sf_of(cu, qu, ws_at(n_up) - invert_at(n_up));
    const double sf_d = sf_of(cd, qd, ws_at(n_dn) - invert_at(n_dn));
    EXPECT_GT(drop, lj * std::min(sf_u, sf_d) - 0.01) << "nodes " << n_up << ", " << n_dn;
    EXPECT_LT(drop, lj * std::max(sf_u, sf_d) + 0.01) << "nodes " << n_up << ", " << n_dn;
}

}  // namespace

// A combining junction (reaches numbered out of flow order): the flows add up below
// the junction, the lower reach is at normal depth, the energy across the junction
// falls by the friction loss over its length, and each upstream reach follows the GVF
// profile from its junction water surface (within 1%).
TEST(SteadyProfile, CombiningJunctionCarriesTheEnergyAcrossAndAddsTheFlows) {
    test::TempDir dir;
    const Channel main{50, 0, 0.03}, trib{30, 0, 0.03};
    const double s0 = 0.001, dx = 300, lj = 100;
    const double q_up = 500, q_trib = 300, q_low = 800;
    json d = plan(json::array(
        {{{"name", "Main"},
          {"reaches", json::array({reach_of("Upper", q_up, flow_end(q_up), junction_end("J"), 11, dx, s0, 110, main, 9000),
                                   reach_of("Lower", q_low, junction_end("J"), normal_end(s0), 11, dx, s0,
                                            110 - 10 * dx * s0 - lj * s0, main, 5000)})}},
         {{"name", "Trib"},
          {"reaches", json::array({reach_of("T", q_trib, flow_end(q_trib), junction_end("J"), 9, dx, s0, 109, trib, 3000)})}}}));
    d["junctions"] = json::array({{{"name", "J"}, {"length", lj}}});
    run_icond(d, dir);
    const int32_t r_up = reach_named("Main", "Upper"), r_low = reach_named("Main", "Lower"), r_t = reach_named("Trib", "T");
    ASSERT_GT(r_up, 0);
    ASSERT_GT(r_low, 0);
    ASSERT_GT(r_t, 0);
    for (int32_t n : xs_nodes(r_low)) EXPECT_REL(mod_data::node_a(n).q, q_up + q_trib, 1e-6);
    const double yn = normal_depth(main, q_low, s0);
    for (int32_t n : xs_nodes(r_low)) EXPECT_REL(ws_at(n) - invert_at(n), yn, 0.005);

    const int32_t first_low = xs_nodes(r_low).front();
    for (auto [r, c, q] : {std::tuple{r_up, main, q_up}, std::tuple{r_t, trib, q_trib}}) {
        expect_junction_loss(c, q, xs_nodes(r).back(), main, q_low, first_low, lj);
        EXPECT_LT(worst_gvf_error(r, c, q, s0, dx), 0.01) << "reach " << r;
    }
}

// Initial conditions of an unsteady run: across a combining junction the contraction or
// expansion loss of each incoming reach is scaled by the ratio of the smaller to the larger
// of its flow and the outgoing flow (option code 6): 25/100 for the tributary, 75/100 for
// the main stem. Truth: the energy drop from each incoming reach's last section to the
// outgoing reach's first one is the friction loss over the junction length by average
// conveyance, ((Q1 + Q2)/(K1 + K2))^2 L, plus ratio x 0.5 x the difference of the velocity
// heads (within the step's energy tolerance).
TEST(SteadyProfile, JunctionLossScaledByTheFlowRatio) {
    test::TempDir dir;
    const Channel main{50, 0, 0.03}, trib{6, 0, 0.03};
    const double s0 = 0.001, dx = 300, lj = 2;
    const double q_up = 75, q_trib = 25, q_low = 100;
    auto with_losses = [](json r) {
        for (json& x : r["cross_sections"]) x["contraction"] = x["expansion"] = 0.5;
        return r;
    };
    json d = plan(json::array(
        {{{"name", "Main"},
          {"reaches", json::array({with_losses(reach_of("Upper", q_up, flow_end(q_up), junction_end("J"), 6, dx, s0, 110, main, 9000)),
                                   with_losses(reach_of("Lower", q_low, junction_end("J"), normal_end(s0), 6, dx, s0,
                                                        110 - 5 * dx * s0 - lj * s0, main, 5000))})}},
         {{"name", "Trib"},
          {"reaches", json::array({with_losses(reach_of("T", q_trib, flow_end(q_trib), junction_end("J"), 6, dx, s0, 110, trib, 3000))})}}}));
    d["junctions"] = json::array({{{"name", "J"}, {"length", lj}}});
    run_icond(d, dir);
    const int32_t first_low = xs_nodes(reach_named("Main", "Lower")).front();
    const double y_low = ws_at(first_low) - invert_at(first_low);
    const double vh_low = std::pow(q_low / main.area(y_low), 2) / (2 * g_us);
    for (auto [r, c, q] : {std::tuple{reach_named("Main", "Upper"), main, q_up}, std::tuple{reach_named("Trib", "T"), trib, q_trib}}) {
        SCOPED_TRACE("flow " + std::to_string(q));
        const int32_t n = xs_nodes(r).back();
        const double y = ws_at(n) - invert_at(n);
        const double vh = std::pow(q / c.area(y), 2) / (2 * g_us);
        const double hf = std::pow((q + q_low) / (c.conv(y) + main.conv(y_low)), 2) * lj;
        const double drop = energy_of(c, q, ws_at(n), invert_at(n)) - energy_of(main, q_low, ws_at(first_low), invert_at(first_low));
        const double ratio = q / q_low;
        EXPECT_NEAR(drop, hf + ratio * 0.5 * std::fabs(vh - vh_low), 0.01);
        if (q == q_trib) {
            EXPECT_GT(std::fabs(vh - vh_low) * 0.5 * (1.0 - ratio), 0.02);  // the ratio shows
        }
    }
}

// A dividing junction: each downstream reach keeps its own flow, the upstream reach's
// last section takes the energy of the downstream section with the larger specific
// force plus the friction loss across the junction.
TEST(SteadyProfile, DividingJunctionStartsFromTheLargerSpecificForce) {
    test::TempDir dir;
    const Channel c{40, 0, 0.03};
    const double s0 = 0.001, dx = 300, lj = 50;
    const double q_in = 1000, q_left = 650, q_right = 350;
    json d = plan(json::array(
        {{{"name", "Main"},
          {"reaches", json::array({reach_of("Upper", q_in, flow_end(q_in), junction_end("S"), 8, dx, s0, 110, c, 9000),
                                   reach_of("Left", q_left, junction_end("S"), normal_end(s0), 8, dx, s0,
                                            110 - 7 * dx * s0 - lj * s0, c, 5000)})}},
         {{"name", "Side"},
          {"reaches", json::array({reach_of("Right", q_right, junction_end("S"), normal_end(s0), 8, dx, s0,
                                            110 - 7 * dx * s0 - lj * s0, c, 3000)})}}}));
    d["junctions"] = json::array({{{"name", "S"}, {"length", lj}}});
    run_icond(d, dir);
    const int32_t r_up = reach_named("Main", "Upper"), r_l = reach_named("Main", "Left"), r_r = reach_named("Side", "Right");
    ASSERT_GT(r_up * r_l * r_r, 0);
    for (int32_t n : xs_nodes(r_up)) EXPECT_REL(mod_data::node_a(n).q, q_in, 1e-6);
    for (int32_t n : xs_nodes(r_l)) EXPECT_REL(mod_data::node_a(n).q, q_left, 1e-6);
    for (int32_t n : xs_nodes(r_r)) EXPECT_REL(mod_data::node_a(n).q, q_right, 1e-6);
    for (auto [r, q] : {std::pair{r_l, q_left}, std::pair{r_r, q_right}})
        for (int32_t n : xs_nodes(r)) EXPECT_REL(ws_at(n) - invert_at(n), normal_depth(c, q, s0), 0.005);
    // the larger flow has the larger specific force at equal geometry: the left reach is known
    expect_junction_loss(c, q_in, xs_nodes(r_up).back(), c, q_left, xs_nodes(r_l).front(), lj);
    EXPECT_LT(worst_gvf_error(r_up, c, q_in, s0, dx), 0.01);
}

// Flows solved from the hydrographs (the plan gives no initial flows): the first value
// of each upstream flow hydrograph enters at its reach, flows add at a combining
// junction and split in equal shares at a dividing one.
TEST(SteadyProfile, FlowsFromTheFirstHydrographValues) {
    test::TempDir dir;
    const Channel c{40, 0, 0.03};
    const double s0 = 0.001, dx = 300;
    const auto hydro = [](double q0) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {2, 3 * q0}, {10, q0}}}}; };
    json d = plan(json::array(
        {{{"name", "A"}, {"reaches", json::array({reach_of("A1", 0, hydro(400), junction_end("J1"), 5, dx, s0, 120, c, 9000)})}},
         {{"name", "B"}, {"reaches", json::array({reach_of("B1", 0, hydro(200), junction_end("J1"), 5, dx, s0, 120, c, 9000)})}},
         {{"name", "C"},
          {"reaches", json::array({reach_of("C1", 0, junction_end("J1"), junction_end("J2"), 5, dx, s0, 118.7, c, 7000)})}},
         {{"name", "D"}, {"reaches", json::array({reach_of("D1", 0, junction_end("J2"), normal_end(s0), 5, dx, s0, 117.4, c, 5000)})}},
         {{"name", "E"}, {"reaches", json::array({reach_of("E1", 0, junction_end("J2"), normal_end(s0), 5, dx, s0, 117.4, c, 5000)})}}}));
    d["junctions"] = json::array({{{"name", "J1"}, {"length", 20}}, {{"name", "J2"}, {"length", 20}}});
    d["custom_flags"] = json::array({"COMPUTE_INITIAL"});
    run_icond(d, dir);
    const struct {
        const char* river;
        double q;
    } expect[] = {{"A", 400}, {"B", 200}, {"C", 600}, {"D", 300}, {"E", 300}};
    for (const auto& e : expect) {
        const int32_t r = reach_named(e.river, std::string(e.river) + "1");
        ASSERT_GT(r, 0) << e.river;
        for (int32_t n : xs_nodes(r)) EXPECT_REL(mod_data::node_a(n).q, e.q, 1e-5) << e.river << " node " << n;
    }
    for (const char* rv : {"D", "E"}) {
        const int32_t r = reach_named(rv, std::string(rv) + "1");
        for (int32_t n : xs_nodes(r)) EXPECT_REL(ws_at(n) - invert_at(n), normal_depth(c, 300, s0), 0.005);
    }
}

// Storage areas at reach ends: a reach fed by a storage area carries its initial flow
// at normal depth; a reach ending in a storage area starts from the area's stage and
// follows the GVF profile upstream (within 1%); an area whose start water surface is
// to be found takes the water surface of the section its outflowing reach starts at.
TEST(SteadyProfile, StorageAreasAtReachEnds) {
    const Channel c{40, 0, 0.03};
    const double s0 = 0.0008, dx = 300, q = 600;
    const double inv_ds = 110 - 10 * dx * s0;
    const double stage = inv_ds + 2.2 * normal_depth(c, q, s0);
    for (bool to_be_found : {false, true}) {
        SCOPED_TRACE(to_be_found ? "start water surface found from the connection" : "given start water surface");
        test::TempDir dir;
        json d = plan(json::array(
            {{{"name", "In"}, {"reaches", json::array({reach_of("R", q, flow_end(q), {{"type", "storage_area"}, {"name", "Pond"}}, 11, dx, s0, 110, c, 9000)})}},
             {{"name", "Out"}, {"reaches", json::array({reach_of("R", q, {{"type", "storage_area"}, {"name", "Lake"}}, normal_end(s0), 11, dx, s0, 100, c, 5000)})}}}));
        d["storage_areas"] = json::array({{{"name", "Pond"}, {"area", 40}, {"min_elevation", inv_ds - 2}, {"initial_elevation", stage}},
                                          {{"name", "Lake"}, {"curve", {{90, 0}, {100, 100}, {120, 2000}}}, {"initial_elevation", 105}}});
        int32_t lake = 0;
        run_icond(d, dir, [&] {
            for (int32_t s = 1; s <= static_cast<int32_t>(mod_data::store_a.size()); ++s)
                if (rtrim(mod_data::store_a(s).name) == "Lake") lake = s;
            if (to_be_found && lake > 0) {
                mod_data::store_a(lake).is_wsel_default = true;
                mod_data::store_a(lake).wsel = mod_data::store_a(lake).el_min;
                mod_storage::is_store_wsel_init = true;
            }
        });
        mod_storage::is_store_wsel_init = false;
        const int32_t r_in = reach_named("In", "R"), r_out = reach_named("Out", "R");
        ASSERT_GT(r_in * r_out, 0);
        ASSERT_GT(lake, 0);
        const int32_t last_in = xs_nodes(r_in).back();
        EXPECT_NEAR(ws_at(last_in), stage, 1e-3);
        EXPECT_LT(worst_gvf_error(r_in, c, q, s0, dx), 0.01);
        for (int32_t n : xs_nodes(r_out)) {
            EXPECT_REL(mod_data::node_a(n).q, q, 1e-6);
            EXPECT_REL(ws_at(n) - invert_at(n), normal_depth(c, q, s0), 0.005);
        }
        if (to_be_found) {
            EXPECT_NEAR(mod_data::store_a(lake).wsel, ws_at(xs_nodes(r_out).front()), 1e-3);
        }
        else EXPECT_FLOAT_EQ(mod_data::store_a(lake).wsel, 105.0f);
    }
}

// A downstream rating curve starts the profile at the curve's stage for the flow
// (linear between its points).
TEST(SteadyProfile, DownstreamRatingCurveGivesTheStartingStage) {
    test::TempDir dir;
    const Channel c{40, 0, 0.03};
    const double s0 = 0.0008, dx = 300, q = 500;
    const double inv_ds = 110 - 8 * dx * s0;
    const json rating = {{"type", "rating_curve"},
                         {"points", {{inv_ds + 1, 0}, {inv_ds + 6, 300}, {inv_ds + 10, 700}, {inv_ds + 14, 1500}}}};
    json d = plan(json::array({{{"name", "R"}, {"reaches", json::array({reach_of("A", q, flow_end(q), rating, 9, dx, s0, 110, c, 9000)})}}}));
    run_icond(d, dir);
    const int32_t r = reach_named("R", "A");
    ASSERT_GT(r, 0);
    const double expect = inv_ds + 6 + (q - 300) / (700 - 300) * 4;
    EXPECT_NEAR(ws_at(xs_nodes(r).back()), expect, 0.01);
    EXPECT_LT(worst_gvf_error(r, c, q, s0, dx), 0.01);
}

// Metric plan: the uniform-flow case in SI units gives Manning's normal depth in metres.
TEST(SteadyProfile, MetricPlanGivesTheNormalDepthInMetres) {
    test::TempDir dir;
    const double b = 15, n = 0.03, q = 28, s0 = 0.001, dx = 150;
    json xs = json::array();
    for (int i = 0; i < 11; ++i) {
        const double len = i < 10 ? dx : 0;
        xs.push_back({{"station", std::to_string(3000 - 150 * i)},
                      {"shape", rect_shape(b, 6, 30 - s0 * dx * i)},
                      {"n", {n, n, n}},
                      {"lengths", {len, len, len}},
                      {"contraction", 0.0},
                      {"expansion", 0.0}});
    }
    json reach = {{"name", "Main"}, {"initial_flow", q}, {"upstream", flow_end(q)}, {"downstream", normal_end(s0)}, {"cross_sections", xs}};
    run_icond(plan(json::array({{{"name", "Creek"}, {"reaches", json::array({reach})}}}), "metric"), dir);
    const double yn = bisect([&](double y) { return 1.0 / n * b * y * std::pow(b * y / (b + 2 * y), 2.0 / 3.0) * std::sqrt(s0) - q; }, 1e-4, 50);
    for (int32_t nd : xs_nodes(1)) {
        const double y_m = (ws_at(nd) - invert_at(nd)) * 0.3048;  // the engine computes in feet
        EXPECT_REL(y_m, yn, 0.005) << "node " << nd;
    }
}

// The profile moves into the unsteady state: stages and flows of every cross section,
// their previous-step copies, maxima and minima at time 0, the channel velocity,
// the storage-area stages and the node labels.
TEST(SteadyProfile, InitialConditionsMoveIntoTheUnsteadyState) {
    test::TempDir dir;
    const Channel c{40, 0, 0.03};
    const double s0 = 0.0008, dx = 300, q = 600;
    const double inv_ds = 110 - 6 * dx * s0;
    const double stage = inv_ds + 7.5;
    json d = plan(json::array({{{"name", "In"},
                                {"reaches", json::array({reach_of("R", q, flow_end(q), {{"type", "storage_area"}, {"name", "Pond"}},
                                                                  7, dx, s0, 110, c, 9000)})}}}));
    d["storage_areas"] = json::array({{{"name", "Pond"}, {"area", 40}, {"min_elevation", inv_ds - 2}, {"initial_elevation", stage}}});
    run_icond(d, dir);
    mod_time::is_warmup = false;
    icond_end(steady_calls{});
    for (int32_t n : xs_nodes(1)) {
        const int32_t ics = mod_tepo::node2ics(n);
        ASSERT_GE(ics, 1);
        EXPECT_FLOAT_EQ(mod_ccomp::z(ics), ws_at(n)) << "node " << n;
        EXPECT_DOUBLE_EQ(mod_ccomp::z_d_a(ics), static_cast<double>(mod_ccomp::z(ics)));
        EXPECT_FLOAT_EQ(mod_ccomp::q(ics), static_cast<float>(q));
        EXPECT_FLOAT_EQ(mod_ccomp::z_prev_a(ics), mod_ccomp::z(ics));
        EXPECT_FLOAT_EQ(mod_ccomp::q_prev_a(ics), mod_ccomp::q(ics));
        EXPECT_FLOAT_EQ(mod_ccomp::zmax(ics), mod_ccomp::z(ics));
        EXPECT_FLOAT_EQ(mod_ccomp::zmin_a(ics), mod_ccomp::z(ics));
        EXPECT_FLOAT_EQ(mod_ccomp::qmax(ics), mod_ccomp::q(ics));
        EXPECT_EQ(mod_ccomp::time_at_zmax(ics), 0.0f);
        const double v = q / c.area(ws_at(n) - invert_at(n));
        EXPECT_REL(mod_ccomp::vmax(ics), v, 1e-3);
        EXPECT_NE(mod_ccomp::hyname(ics).find("In"), std::string::npos);
    }
    ASSERT_GE(mod_storage::zsa.size(), 1);
    EXPECT_FLOAT_EQ(mod_storage::zsa(1), static_cast<float>(stage));
}

// A steep channel computed as subcritical (the initial conditions always are): normal
// depth lies below critical, so the start and every step take critical depth
// (q^2/(g b^2))^(1/3) of the rectangle; every step written out has result code 3 (critical
// depth taken) with warning 4, and warning 44 where the trials fell to critical depth more
// than five times.
TEST(SteadyProfile, SteepChannelTakesCriticalDepth) {
    test::TempDir dir;
    const Channel c{30, 0, 0.03};
    const double s0 = 0.02, dx = 200, q = 900;
    json reach = {{"name", "Main"}, {"initial_flow", q}, {"upstream", flow_end(q)}, {"downstream", normal_end(s0)},
                  {"cross_sections", sections(8, dx, s0, 150, c.n, [&](double inv) { return rect_shape(c.b, 20, inv); }, 5000)}};
    struct written {
        int32_t code = 0;
        bool warn4 = false, warn44 = false;
    };
    std::map<int32_t, written> steps;  // by profile record of the section
    steady_writers w;  // the run's writers, each node write noted first
    steady_test::run_plan(plan(json::array({{{"name", "Creek"}, {"reaches", json::array({reach})}}})), dir,
                          [&](job_c& run) {
        w = steady_writers_of(run);
        const auto real = w.md_op_r;
        w.md_op_r = [&steps, real](op_hdr& op, const op_kind& k, const op_ctl& oc, const job_c& jc, step_recs& s) {
            steps[s.nd.nxs] = written{s.so.code, f_has(s.flags, 4 + 30), f_has(s.flags, 44 + 30)};
            real(op, k, oc, jc, s);
        };
        run.writers = &w;
    });
    const std::vector<int32_t> nodes = xs_nodes(1);
    ASSERT_EQ(nodes.size(), 8u);
    int n44 = 0;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {  // every section but the downstream start
        const int32_t nxs = mod_data::node_a(nodes[i]).nxs;
        ASSERT_EQ(steps.count(nxs), 1u) << "node " << nodes[i];
        EXPECT_EQ(steps[nxs].code, 3) << "node " << nodes[i];
        EXPECT_TRUE(steps[nxs].warn4) << "node " << nodes[i];
        n44 += steps[nxs].warn44 ? 1 : 0;
    }
    EXPECT_GT(n44, 0);
    const double yc = std::cbrt(q * q / (g_us * c.b * c.b));
    ASSERT_LT(normal_depth(c, q, s0), yc);
    for (int32_t n : xs_nodes(1)) {
        EXPECT_NEAR(ws_at(n) - invert_at(n), yc, 0.02) << "node " << n;
        EXPECT_TRUE(mod_data::wsprof(mod_data::node_a(n).nxs).is_crit_sub) << "node " << n;
        EXPECT_FLOAT_EQ(mod_data::un_bck_log_a(3, n), ws_at(n));  // the log's critical water surface
    }
}

// A downstream boundary that cannot start the profile stops the run through the
// failure path with the boundary's message (a missing boundary type, a normal-depth
// slope of 0, a negative slope).
TEST(SteadyProfile, BadDownstreamBoundaryStopsTheRun) {
    struct Case {
        const char* name;
        std::function<void(bc_block&)> spoil;
        const char* message;
    };
    const Case cases[] = {{"missing type", [](bc_block& b) { b.bc_type_a(1) = 0; }, "MISSING EXTERNAL BOUNDARY CONDITION"},
                          {"zero slope", [](bc_block& b) { b.bc_val2_a(1) = 0; }, "HOWEVER, THE SLOPE HAS NOT BEEN DEFINED"},
                          {"negative slope", [](bc_block& b) { b.bc_val2_a(1) = -0.001f; }, "HOWEVER, THE SLOPE IS NOT POSITIVE"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TempDir dir;
        const Channel c{30, 0, 0.03};
        json reach = reach_of("Main", 300, flow_end(300), normal_end(0.001), 4, 300, 0.001, 100, c, 5000);
        test::CaptureOutput out;
        EXPECT_THROW(run_icond_plan(plan(json::array({{{"name", "Creek"}, {"reaches", json::array({reach})}}})), dir,
                                    [&] { k.spoil(mod_data::reach(1).bc_ds); }),
                     RunStop);
        units::close_all();
        EXPECT_NE(out.text().find(k.message), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
    }
}

// Sections with levees and ineffective areas above the water go through the search
// between elevation breaks; with the water inside the main channel the answer is the
// normal depth of the channel alone (within 0.5%).
TEST(SteadyProfile, LeveesAndIneffectiveAreasAboveTheWater) {
    const double s0 = 0.001, dx = 300, q = 600;
    const Channel ch{40, 0, 0.03};  // the main channel: 40 ft wide, vertical banks 6 ft high
    for (bool levees : {true, false}) {
        SCOPED_TRACE(levees ? "levees" : "ineffective areas");
        test::TempDir dir;
        json xs = json::array();
        for (int i = 0; i < 9; ++i) {
            const double inv = 100 - s0 * dx * i, len = i < 8 ? dx : 0;
            json x = {{"station", std::to_string(8000 - 300 * i)},
                      {"shape", {{"type", "compound"}, {"invert", inv}, {"channel_width", 40}, {"channel_depth", 6},
                                 {"side_slope", 0}, {"floodplain_left", 100}, {"floodplain_right", 100},
                                 {"floodplain_height", 6}}},
                      {"n", {0.06, ch.n, 0.06}},
                      {"lengths", {len, len, len}},
                      {"contraction", 0.0},
                      {"expansion", 0.0}};
            if (levees)
                x["levees"] = {{"left", {{"station", 50}, {"elevation", inv + 10}}}, {"right", {{"station", 190}, {"elevation", inv + 10.5}}}};
            else
                x["ineffective"] = json::array({{{"left", 0}, {"right", 100}, {"elevation", inv + 9}},
                                                {{"left", 140}, {"right", 240}, {"elevation", inv + 9.5}}});
            xs.push_back(x);
        }
        json reach = {{"name", "Main"}, {"initial_flow", q}, {"upstream", flow_end(q)}, {"downstream", normal_end(s0)}, {"cross_sections", xs}};
        run_icond(plan(json::array({{{"name", "Creek"}, {"reaches", json::array({reach})}}})), dir);
        const double yn = normal_depth(ch, q, s0);
        ASSERT_LT(yn, 6.0);
        for (int32_t n : xs_nodes(1)) EXPECT_REL(ws_at(n) - invert_at(n), yn, 0.005) << "node " << n;
    }
}

// Flows solved from the hydrographs with lateral inflows: a point inflow enters at the
// section after the one it is given at, a uniform inflow enters along its stretch in
// proportion to the segment lengths (its whole flow by the end of the stretch); the
// sum of the first values leaves the reach.
TEST(SteadyProfile, LateralInflowsInTheSolvedFlows) {
    test::TempDir dir;
    const Channel c{40, 0, 0.03};
    const double s0 = 0.001, dx = 300;
    json d = plan(json::array({{{"name", "R"},
                                {"reaches", json::array({reach_of("A", 0, {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {5, 900}}}},
                                                                  normal_end(s0), 11, dx, s0, 110, c, 5000)})}}}));
    d["lateral_inflows"] = json::array(
        {{{"river", "R"}, {"reach", "A"}, {"station", "4700"}, {"name", "point"}, {"series", {{0, 100}, {5, 100}}}},
         {{"river", "R"}, {"reach", "A"}, {"station", "3800"}, {"to_station", "2600"}, {"name", "spread"}, {"series", {{0, 200}, {5, 50}}}}});
    d["custom_flags"] = json::array({"COMPUTE_INITIAL"});
    run_icond(d, dir);
    const std::vector<int32_t> nodes = xs_nodes(1);
    ASSERT_EQ(nodes.size(), 11u);
    // stations 5000, 4700, ..., 2000: index i has station 5000 - 300 i
    const auto q_at = [&](int i) { return mod_data::node_a(nodes[static_cast<std::size_t>(i)]).q; };
    EXPECT_REL(q_at(0), 300, 1e-5);
    EXPECT_REL(q_at(1), 300, 1e-5);   // the point inflow at 4700 enters at the next section
    EXPECT_REL(q_at(2), 400, 1e-5);
    EXPECT_REL(q_at(4), 400, 1e-5);   // 3800: the stretch starts here
    for (int i = 5; i <= 7; ++i) EXPECT_REL(q_at(i), 400 + 50 * (i - 4), 1e-5) << "section " << i;  // 300 ft of 1200
    for (int i = 8; i < 11; ++i) EXPECT_REL(q_at(i), 600, 1e-5) << "section " << i;  // 2600 and below
    for (int i = 1; i < 11; ++i) EXPECT_GE(q_at(i), q_at(i - 1));
}

// Flows solved from hydrographs cannot give a reach that leaves a storage area a flow:
// the run stops and asks for an initial flow.
TEST(SteadyProfile, ReachFromAStorageAreaWithoutAFlowStopsTheRun) {
    test::TempDir dir;
    const Channel c{30, 0, 0.03};
    json d = plan(json::array({{{"name", "Out"},
                                {"reaches", json::array({reach_of("R", 0, {{"type", "storage_area"}, {"name", "Lake"}},
                                                                  normal_end(0.001), 5, 300, 0.001, 100, c, 5000)})}}}));
    d["storage_areas"] = json::array({{{"name", "Lake"}, {"area", 100}, {"min_elevation", 95}, {"initial_elevation", 104}}});
    d["custom_flags"] = json::array({"COMPUTE_INITIAL"});
    test::CaptureOutput out;
    EXPECT_THROW(run_icond_plan(d, dir, {}), RunStop);
    units::close_all();
    EXPECT_NE(out.text().find("ERROR with Initial Flow for Reach"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("is directly connected to a storage area."), std::string::npos);
}

// The initial-conditions tables of the text output: the flow distribution and, per
// reach, one row per cross section in the stated columns (station, flow F11.2, water
// surface F10.2, critical water surface, slope F12.7, area F12.2, top width F10.2,
// velocity F10.3, error F10.5, convergence text).
TEST(SteadyProfile, InitialConditionsTableInTheTextOutput) {
    test::TempDir dir;
    const Channel c{40, 0, 0.03};
    const double s0 = 0.001, dx = 300, q = 500;
    json d = plan(json::array({{{"name", "Creek"},
                                {"reaches", json::array({reach_of("Main", q, flow_end(q), normal_end(s0), 4, dx, s0, 100, c, 5000)})}}}));
    run_icond(d, dir);
    job_c& jc = mod_data::job_c_sav;
    jc.unit_out = 16;
    const std::string path = dir.file("table.txt");
    units::open(16, path, UnitForm::text, OpenStatus::replace);
    mod_un_con::is_bco_print = mod_un_con::is_parameter_print = true;
    icond_end(steady_calls{});
    mod_un_con::is_bco_print = mod_un_con::is_parameter_print = false;
    units::close_all();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const auto find = [&](const std::string& t) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(t) != std::string::npos) return static_cast<long>(i);
        return -1L;
    };
    ASSERT_GE(find(" Initial Flow Distribution"), 0);
    const long head = find("Riv. Sta.      Flow      WSEL   Crit Depth   EG Slope         Area     Topwidth   Velocity    Error   Converged");
    ASSERT_GE(head, 0);
    ASSERT_GE(find("Initial Conditions from Backwater Solution"), 0);
    // no storage areas in this plan: the storage heading has no rows under it
    const long st = find(" Initial Storage Area Elevations");
    ASSERT_GE(st, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(st + 3)], "");
    EXPECT_EQ(lines[static_cast<std::size_t>(st + 4)], "Initial Conditions from Backwater Solution");
    // first row: the upstream section 5000, flow 500.00 in 11 columns after the station
    const std::string& row = lines[static_cast<std::size_t>(head + 1)];
    ASSERT_GE(row.size(), 8u + 1 + 11 + 1 + 10);
    EXPECT_EQ(row.substr(0, 8), "5000    ");
    EXPECT_EQ(row.substr(9, 11), "     500.00");
    const int32_t n = xs_nodes(1).front();
    char ws[16];
    std::snprintf(ws, sizeof ws, "%10.2f", ws_at(n));
    EXPECT_EQ(row.substr(21, 10), ws);
    EXPECT_NE(row.find("T"), std::string::npos);
}
