// End-to-end validation of the crest shapes and the lateral-weir coefficient of a lateral weir
// in the unsteady network. A steady 1200 cfs passes a 200 ft level crest at 103 ft between
// the sections at stations 2000 and 1600 of a rectangular reach (50 ft wide, inverts 98.8 ft
// and 98.4 ft there); at the end of the run the structure's flow is checked within 1% against
// the closed form evaluated at the run's own section stages, the head varying linearly along
// the crest from h1 to h2: Q = C F L (h2^2.5 - h1^2.5) / (2.5 (h2 - h1)), where F is
//   - ogee crest with a design head: the design-head factor C/Cd read off the published
//     curve of He/Hd (the ratio taken at the mean head over the crest);
//   - sharp crest drowned by a storage area standing above the crest: the submergence
//     factor (1 - r^1.5)^0.385 with r the tailwater's height above the crest over the mean
//     head;
//   - lateral-weir coefficient: C replaced by 0.6 sqrt(g) sqrt((1 - w)/(3 - 2y - w))
//     (1 - S sqrt(3 (1 - y)/(y - w))), y = (h + P)/(H + P), w = P/(H + P), with the mean
//     head h, the mean energy head H (velocity heads of the rectangular sections from the
//     run's own flows), crest height P and bed slope S.
// The starting profile, which takes the structure's flow out of the reach by trials, gives
// the ogee crest and the lateral-weir coefficient the same closed forms at its own stages.
// Without a given bed slope the coefficient takes the slope of the headwater reach, checked on
// a steeper reach whose sections are unevenly spaced (its own description below).
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_steady_node.h"
#include "structures/lateral_unsteady.h"
#include "lateral_coefficient.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double c_weir = 3.0, weir_len = 200.0, crest = 103.0, width = 50.0;
constexpr int xs_above = 4, xs_below = 5;  // sections at stations 2000 and 1600
constexpr double invert_above = 98.8, invert_below = 98.4;

json shapes_plan(const json& weir_extra, const json* storage) {
    const json inflow{{0, 1200}, {4, 1200}};
    json weir{{"coefficient", c_weir}, {"crest", {{0, crest}, {weir_len, crest}}}};
    weir.update(weir_extra);
    json lat{{"type", "lateral"}, {"name", "Spill"}, {"river", "Creek"}, {"reach", "Main"},
             {"station", "1800"},  {"weir", weir}};
    json plan{{"units", "us"},
              {"stem", "shapes"},
              {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {spill_reach(inflow)}}}})},
              {"structures", json::array({lat})},
              {"simulation",
               {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0400"}, {"interval", "2MIN"},
                {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
    if (storage) {
        plan["storage_areas"] = json::array({*storage});
        plan["structures"][0]["to"] = (*storage)["name"];
    }
    return plan;
}

// Integral of h^1.5 along the crest with the head linear from h1 to h2.
double head_integral(double h1, double h2) {
    if (std::fabs(h2 - h1) < 1e-6) return weir_len * std::pow(h1, 1.5);
    return weir_len * (std::pow(h2, 2.5) - std::pow(h1, 2.5)) / (2.5 * (h2 - h1));
}

// Design-head curve of an ogee crest: He/Hd against C/Cd.
double ogee_design_factor(double hr) {
    static constexpr double x[8] = {0.0, 0.04, 0.16, 0.31, 0.61, 1.0, 1.35, 1.6};
    static constexpr double y[8] = {0.785, 0.80, 0.84, 0.88, 0.94, 1.00, 1.04, 1.07};
    if (hr >= x[7]) return y[7];
    int k = 1;
    while (x[k] <= hr) ++k;
    return y[k - 1] + (hr - x[k - 1]) * (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
}

// The lateral-weir coefficient for mean head h, mean energy head big_h, crest height p and
// bed slope.
double lateral_coefficient(double h, double big_h, double p, double slope) {
    return lateral_weir_coefficient(h, big_h, p, slope, c_weir);
}

// Energy elevation of a rectangular section at stage z carrying q.
double energy(double z, double q, double invert) {
    const double v = q / (width * (z - invert));
    return z + v * v / (2.0 * g_us);
}

constexpr double coef_height = 2.0, coef_slope = 0.001;

// The structure at the end of a run: its flow, the stages and flows of the two headwater
// sections, the storage area's stage, and the bed slopes the unsteady weir read.
struct EndState {
    bool ok = false;
    double q = 0, z1 = 0, z2 = 0, q1 = 0, q2 = 0, tw = 0;
    std::vector<float> bed_slope;
};

EndState run_to_end(const json& plan) {
    EndState e;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        e.q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        e.z1 = mod_ccomp::z(xs_above);
        e.z2 = mod_ccomp::z(xs_below);
        e.q1 = mod_ccomp::q(xs_above);
        e.q2 = mod_ccomp::q(xs_below);
        if (mod_storage::zsa_d_a.ubound() >= 1) e.tw = mod_storage::zsa_d_a(1);
        e.bed_slope = lw_un_rec_of(1).su.hw.bed_slope;
    });
    EXPECT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
    e.ok = test::is_finished(r.status);  // the coefficient is checked, not the books
    return e;
}

}  // namespace

// Ogee crest, design head 2 ft: the heads (about 0.5 ft) lie well below it, so the factor
// (about 0.88) reduces the flow clearly below the plain weir equation.
TEST(ValidationLateralShapes, OgeeWithDesignHead) {
    const EndState e = run_to_end(shapes_plan({{"ogee", true}, {"design_head", 2.0}}, nullptr));
    ASSERT_TRUE(e.ok);
    const double h1 = e.z1 - crest, h2 = e.z2 - crest;
    ASSERT_GT(h1, 0.05);
    ASSERT_GT(h2, 0.05);
    const double f = ogee_design_factor((h1 + h2) / 2.0 / 2.0);
    EXPECT_LT(f, 0.97);
    EXPECT_REL(e.q, c_weir * f * head_integral(h1, h2), 0.01) << "ogee spill against the design-head curve";
}

// Sharp crest into a large storage area standing at 103.25 ft, above the crest.
TEST(ValidationLateralShapes, SharpCrestDrowned) {
    const json storage{{"name", "Pond"}, {"curve", {{95, 0}, {110, 1.0e6 * 15}}}, {"initial_elevation", 103.25}};
    const EndState e = run_to_end(shapes_plan({{"sharp", true}}, &storage));
    ASSERT_TRUE(e.ok);
    const double h1 = e.z1 - crest, h2 = e.z2 - crest, h = (h1 + h2) / 2.0;
    ASSERT_GT(h, e.tw - crest);
    const double r = (e.tw - crest) / h;
    ASSERT_GT(r, 0.2);
    ASSERT_LT(r, 0.95);  // below the energy-ratio blend
    const double s = std::pow(1.0 - std::pow(r, 1.5), 0.385);
    EXPECT_REL(e.q, c_weir * s * head_integral(h1, h2), 0.01) << "drowned sharp-crested spill";
}

// Lateral-weir coefficient: crest 2 ft above the ground, bed slope 0.001.
TEST(ValidationLateralShapes, LateralWeirCoefficient) {
    constexpr double p = coef_height, slope = coef_slope;
    json plan = shapes_plan(json::object(), nullptr);
    plan["structures"][0]["lateral_coefficient"] = {{"height", p}, {"slope", slope}};
    const EndState e = run_to_end(plan);
    ASSERT_TRUE(e.ok);
    const double h1 = e.z1 - crest, h2 = e.z2 - crest;
    const double h = (h1 + h2) / 2.0;
    const double big_h = (energy(e.z1, e.q1, invert_above) + energy(e.z2, e.q2, invert_below)) / 2.0 - crest;
    ASSERT_GT(big_h, h + 0.1);
    const double c = lateral_coefficient(h, big_h, p, slope);
    EXPECT_REL(e.q, c * head_integral(h1, h2), 0.01) << "spill with the lateral-weir coefficient";
}

// The starting profile: ogee crest with its design head, and the lateral-weir coefficient,
// each at the profile's own headwater stages and section flows.
TEST(ValidationLateralShapes, StartingProfile) {
    struct Case {
        const char* name;
        json weir;
        bool lateral_coef;
    };
    const Case cases[] = {{"ogee", {{"ogee", true}, {"design_head", 2.0}}, false},
                          {"lateral-weir coefficient", json::object(), true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        json plan = shapes_plan(k.weir, nullptr);
        plan["structures"][0]["split_flow"] = true;
        if (k.lateral_coef) plan["structures"][0]["lateral_coefficient"] = {{"height", coef_height}, {"slope", coef_slope}};
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const lw_steady_struct* st = lw_steady_struct_if_set(1);
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(st->c.hw_xs_ws.size(), 2u);
        const double z1 = st->c.hw_xs_ws[0], z2 = st->c.hw_xs_ws[1], q = st->c.q_total;
        const double h1 = z1 - crest, h2 = z2 - crest, h = (h1 + h2) / 2.0;
        ASSERT_GT(h1, 0.05);
        ASSERT_GT(q, 50.0);
        double c = c_weir;
        if (k.lateral_coef) {
            ASSERT_EQ(st->so->hw.node.size(), 2u);
            const double q1 = mod_data::node_a(st->so->hw.node[0]).q, q2 = mod_data::node_a(st->so->hw.node[1]).q;
            const double big_h = (energy(z1, q1, invert_above) + energy(z2, q2, invert_below)) / 2.0 - crest;
            c = lateral_coefficient(h, big_h, coef_height, coef_slope);
        } else {
            c *= ogee_design_factor(h / 2.0);
        }
        EXPECT_REL(q, c * head_integral(h1, h2), 0.01) << "starting profile's structure flow";
    }
}

// Lateral-weir coefficient without a given bed slope, spilling into a storage area far below the
// crest: the slope comes from the headwater reach. The reach (rectangular, 50 ft wide, n 0.03,
// inverts falling 0.004 ft/ft) has its sections 400 ft apart above the structure and 200 ft
// apart below it, so the headwater sections at 2000 and 1600 are 400 ft apart while the reach
// length stored with the lower one is 200 ft. Independent truth: the mean bed of a rectangle
// bank-full is its invert, so the bed slope is (invert at 2000 - invert at 1600) / 400 = 0.004.
// Checks at the end of the run: the stored slope against that hand value (relative 1e-4); the
// structure's flow against the weir equation with the lateral-weir coefficient at the run's own
// stages and that slope (1%); and the flow of the same plan with that slope given (relative
// 1e-4: the slope's share of the coefficient is asserted to be at least 0.5%, so a slope off by
// 2% or more fails). The same for the starting profile, with the structure's flow split out of
// the reach.
namespace {

constexpr double steep = 0.004, steep_crest_p = 2.0;
constexpr double steep_invert_up = 100.0;  // at station 3200

double steep_invert(double station) { return steep_invert_up - steep * (3200.0 - station); }

// The crest follows the bed 0.5 ft below the normal-depth water surface of 1200 cfs, from the
// section at 2000 (crest station 0) to the one at 1600 (crest station 200).
std::pair<double, double> steep_crest() {
    const double y_n = Channel{width, 0.0, 0.03, manning_us, g_us}.normal_depth(1200.0, steep);
    return {steep_invert(2000) + y_n - 0.5, steep_invert(1600) + y_n - 0.5};
}

json steep_plan(bool given_slope, bool split) {
    const double q = 1200.0;
    const double stations[] = {3200, 2800, 2400, 2000, 1600, 1400, 1200, 800, 400, 0};
    json xs = json::array();
    for (std::size_t i = 0; i < std::size(stations); ++i) {
        const double len = i + 1 < std::size(stations) ? stations[i] - stations[i + 1] : 0.0;
        xs.push_back(json{{"station", std::to_string(static_cast<long>(stations[i]))},
                          {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 20.0},
                                     {"invert", steep_invert(stations[i])}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {len, len, len}}});
    }
    const json reach{{"name", "Main"},
                     {"initial_flow", q},
                     {"cross_sections", xs},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {4, q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", steep}}}};
    const auto [c1, c2] = steep_crest();
    json lat{{"type", "lateral"}, {"name", "Spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "1800"},
             {"to", "Pond"},      {"weir", {{"coefficient", c_weir}, {"crest", {{0, c1}, {weir_len, c2}}}}}};
    lat["lateral_coefficient"] = {{"height", steep_crest_p}};
    if (given_slope) lat["lateral_coefficient"]["slope"] = steep;
    if (split) lat["split_flow"] = true;
    const json pond{{"name", "Pond"}, {"curve", {{70, 0}, {110, 1.0e6 * 40}}}, {"initial_elevation", 75.0}};
    return json{{"units", "us"},
                {"stem", "bedslope"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"storage_areas", json::array({pond})},
                {"structures", json::array({lat})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "2MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

}  // namespace

TEST(ValidationLateralShapes, CoefficientFromReachBedSlope) {
    const double s_hand = (steep_invert(2000) - steep_invert(1600)) / 400.0;
    const EndState e = run_to_end(steep_plan(false, false));
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.bed_slope.size(), 2u);  // one per headwater section, the first interval's in front
    EXPECT_REL(e.bed_slope[0], s_hand, 1e-4) << "bed slope of the headwater reach";
    const auto [c1, c2] = steep_crest();
    const double h1 = e.z1 - c1, h2 = e.z2 - c2, h = (h1 + h2) / 2.0;
    ASSERT_GT(h1, 0.05);
    ASSERT_GT(h2, 0.05);
    const double big_h = (energy(e.z1, e.q1, steep_invert(2000)) + energy(e.z2, e.q2, steep_invert(1600))) / 2.0 -
                         (c1 + c2) / 2.0;
    const double p = steep_crest_p, y = (h + p) / (big_h + p), w = p / (big_h + p);
    const double share = s_hand * std::sqrt(3.0 * (1.0 - y) / (y - w));
    ASSERT_GT(share, 0.005) << "the slope must weigh in the coefficient";
    EXPECT_REL(e.q, lateral_coefficient(h, big_h, p, s_hand) * head_integral(h1, h2), 0.01)
        << "spill with the lateral-weir coefficient from the reach's bed slope";
    const EndState g = run_to_end(steep_plan(true, false));
    ASSERT_TRUE(g.ok);
    EXPECT_REL(e.q, g.q, 1e-4) << "the same spill with the slope given";
}

TEST(ValidationLateralShapes, StartingProfileCoefficientFromReachBedSlope) {
    const double s_hand = (steep_invert(2000) - steep_invert(1600)) / 400.0;
    double q[2] = {0, 0};
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "slope given" : "slope from the reach");
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, steep_plan(given, true), [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const lw_steady_struct* st = lw_steady_struct_if_set(1);
        ASSERT_NE(st, nullptr);
        if (!given) {
            ASSERT_EQ(st->so->hw.bed_slope.size(), 2u);
            EXPECT_REL(st->so->hw.bed_slope[0], s_hand, 1e-4) << "the profile's bed slope";
        }
        q[given ? 1 : 0] = st->c.q_total;
    }
    ASSERT_GT(q[1], 50.0);
    EXPECT_REL(q[0], q[1], 1e-4) << "starting profile's structure flow with the slope from the reach and given";
}
