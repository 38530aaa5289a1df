// End-to-end validation of lateral structures in the unsteady network. Each case builds a plan
// with the plan builder, runs it through the program's run sequence and checks what the run
// computed against an independent truth:
//   2. a flood spills over a lateral weir into a storage area: the run's volume accounting
//      error below 0.01% of the inflow volume; the storage area's volume gain (from its own
//      elevation-volume curve at the computed stages) equals the time integral of the
//      structure's flow within 0.1%; the same with a sluice gate cut into the crest;
//   2b. a steady flow passes a lateral weir whose spill leaves the model: at the end the
//      flow below the weir equals the flow above it less the spilled flow within 0.5% of the
//      spill, and the spill equals the closed-form integral of C h^1.5 along the crest under
//      the straight water-surface line between the two computed section stages within 1%;
//   3. lateral gates and a culvert with a flap gate between the river and a storage area: at
//      the run's own stages the gate flow is within 1% of the free sluice-gate equation and
//      the culvert flow within 1% of the full-barrel outlet-control equation, in both
//      directions; with the flap gate closed to reverse flow the culvert passes exactly 0
//      while the storage area stands above the river;
//   3b. an outlet rating curve and a flow series of a lateral structure feed a storage area:
//      the rating-curve flow equals the curve at the river's stage at the outlet within 0.1%,
//      the series flow equals the series within 0.1%, and the storage area's volume gain
//      equals the time integral of the structure's flow within 0.1%;
//   2c. the same spill taken out of the reach by the starting profile, with 20 warm-up
//      steps: the first warm-up step's flow lies within 1% of the flow the starting profile
//      gave the structure, and every warm-up flow between that starting flow and the flow
//      the structure settles at (1% margin): the warm-up moves it from one to the other;
//   4. two reaches joined by a lateral weir exchange flow in both directions as each carries
//      its flood in turn: volume accounting error below 0.01% of the inflow volume.
//   5. a piping breach of a levee drains the river into a storage area: the pipe's flow at
//      the run's stages equals the orifice / weir pipe equations within 1%, the storage
//      area's gain the integral of the flow within 0.1%, volume error below 0.01%;
//   6. a simple connection to a storage area passes its share of the volume between the two
//      levels each way within 1%, with the same volume checks; 6b. the starting profile's
//      simple connection at its own stages within 1%;
//   7. the starting profile computes a lateral sluice gate, free and submerged, at its own
//      stages within 1% of the gate and orifice equations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/volume_accounting.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "culvert_equations.h"
#include "structures/lateral_steady_node.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double c_weir = 2.6, weir_len = 200.0, crest = 103.0;

// A rectangular reach of 9 sections 400 ft apart (stations 3200 .. 0, invert 100 ft at the
// top, slope 0.001) with an upstream flow hydrograph, a normal-depth end and a lateral weir
// at station 1800 (between the sections at 2000 and 1600, crest 200 ft long at 103 ft).
json lateral_plan(const json& inflow, const json* storage, const std::string& end) {
    json reach = spill_reach(inflow);
    json lat{{"type", "lateral"},
             {"name", "Spill"},
             {"river", "Creek"},
             {"reach", "Main"},
             {"station", "1800"},
             {"weir", {{"coefficient", c_weir}, {"crest", {{0, crest}, {weir_len, crest}}}}}};
    json plan{{"units", "us"},
              {"stem", "spill"},
              {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
              {"structures", json::array({lat})},
              {"simulation",
               {{"start", "01JAN2001,0000"}, {"end", end}, {"interval", "2MIN"},
                {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
    if (storage) {
        plan["storage_areas"] = json::array({*storage});
        plan["structures"][0]["to"] = (*storage)["name"];
    }
    return plan;
}

// Cross-section numbers of the sections at stations 2000 and 1600 (the plan's 4th and 5th).
constexpr int xs_above = 4, xs_below = 5;

// Free flow over the level crest with a head varying linearly from z1 - crest to z2 - crest
// over its length: Q = C L (h2^2.5 - h1^2.5) / (2.5 (h2 - h1)).
double weir_closed_form(double z1, double z2) {
    const double h1 = z1 - crest, h2 = z2 - crest;
    if (std::fabs(h2 - h1) < 1e-6) return c_weir * weir_len * std::pow(h1, 1.5);
    return c_weir * weir_len * (std::pow(h2, 2.5) - std::pow(h1, 2.5)) / (2.5 * (h2 - h1));
}

// The run's volume accounting error below 0.01% of the inflow volume.
void expect_accounting_closes() {
    const double inflow_vol = cvol_act.tqus + cvol_act.tqlat;
    ASSERT_GT(inflow_vol, 0.0);
    EXPECT_LT(std::fabs(mod_un_data::vol_act_err_d), 1e-4 * inflow_vol)
        << "volume accounting error " << mod_un_data::vol_act_err_d << " acre-ft of " << inflow_vol;
}

// A storage area's gain (acre-ft, from its own curve) against the time integral of the
// structure's flow within 0.1%, and the run's accounting.
void expect_volumes_close(double v_store, double v_flow) {
    EXPECT_REL(v_store, v_flow, 1e-3) << "storage volume against the integral of the structure's flow";
    expect_accounting_closes();
}

// Runs the plan with its structure's flow taken out of the reach by the starting profile;
// the structure's steady records as the starting profile left them (null: the run failed).
const lw_steady_struct* starting_profile_records(json plan) {
    plan["structures"][0]["split_flow"] = true;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [] {});
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    return r.status == 0 ? lw_steady_struct_if_set(1) : nullptr;
}

}  // namespace

// Case 2: the storage area (100 acres, flat bottom curve) starts at 96 ft, below the crest,
// and stays below it: the spill is free, and all of it must show up in the storage area. The
// same with a sluice gate (10 ft wide, sill at 99.5 ft, opened 1 ft) cut into the crest, which
// passes flow before the river reaches the crest.
namespace {

struct SpillRun {
    double q_max = 0.0, v_flow = 0.0, v_store = 0.0, v_in = 0.0, v_err = 0.0, q_first = 0.0;
    bool ok = false;
};

SpillRun run_spill(const json& gates) {
    const double area = 100.0, z0 = 96.0;
    const json storage{{"name", "Pond"}, {"curve", {{95, 0}, {110, area * 15}}}, {"initial_elevation", z0}};
    const json inflow{{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}};
    json plan = lateral_plan(inflow, &storage, "01JAN2001,1000");
    if (!gates.empty()) plan["structures"][0]["gates"] = gates;

    SpillRun out;
    double z_end = z0;
    bool first = true;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        if (first) out.q_first = q;
        first = false;
        out.q_max = std::max(out.q_max, q);
        out.v_flow += q * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
    });
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    out.ok = r.status == 0;
    out.v_store = area * (z_end - z0);  // acre-ft, from the pond's own curve
    out.v_in = cvol_act.tqus + cvol_act.tqlat;
    out.v_err = mod_un_data::vol_act_err_d;
    return out;
}

}  // namespace

TEST(ValidationLateral, FloodSpillsIntoStorageArea) {
    const SpillRun weir = run_spill(json::array());
    ASSERT_TRUE(weir.ok);
    const json gate{{"name", "Sluice"}, {"width", 10}, {"height", 3}, {"sill", 99.5}, {"stations", {100}},
                    {"initial_opening", 1.0}};
    const SpillRun gated = run_spill(json::array({gate}));
    ASSERT_TRUE(gated.ok);
    // The weir alone is dry at the start (the river at 200 cfs lies below the crest); the gate
    // below the crest passes flow from the first step, and more water spills in all.
    EXPECT_EQ(weir.q_first, 0.0);
    EXPECT_GT(gated.q_first, 1.0);
    EXPECT_GT(gated.v_flow, weir.v_flow);
    for (const SpillRun* run : {&weir, &gated}) {
        EXPECT_GT(run->q_max, 300.0);
        EXPECT_GT(run->v_store, 20.0);
        EXPECT_REL(run->v_store, run->v_flow, 1e-3) << "storage volume against the integral of the structure's flow";
        ASSERT_GT(run->v_in, 0.0);
        EXPECT_LT(std::fabs(run->v_err), 1e-4 * run->v_in)
            << "volume accounting error " << run->v_err << " acre-ft of " << run->v_in;
    }
}

// Case 2b: 1200 cfs held for 6 hours; the spill leaves the model.
TEST(ValidationLateral, SteadySpillLeavesTheRiver) {
    const json inflow{{0, 1200}, {6, 1200}};
    const json plan = lateral_plan(inflow, nullptr, "01JAN2001,0600");
    double q_weir = 0.0, q_up = 0.0, q_dn = 0.0, z_up = 0.0, z_dn = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        q_weir = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        q_up = mod_ccomp::q(xs_above);
        q_dn = mod_ccomp::q(xs_below);
        z_up = mod_ccomp::z(xs_above);
        z_dn = mod_ccomp::z(xs_below);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(q_weir, 50.0);
    EXPECT_ABS(q_dn, q_up - q_weir, 0.005 * q_weir) << "river flow below the weir";

    ASSERT_GT(z_up, crest);
    ASSERT_GT(z_dn, crest);
    EXPECT_REL(q_weir, weir_closed_form(z_up, z_dn), 0.01) << "spill against the weir equation";
}

// Case 2c: the river stays at 1200 cfs, so the structure's flow neither rises nor falls.
TEST(ValidationLateral, WarmUpHoldsTheStartingFlow) {
    const json inflow{{0, 1200}, {2, 1200}};
    json plan = lateral_plan(inflow, nullptr, "01JAN2001,0200");
    plan["structures"][0]["split_flow"] = true;
    plan["simulation"]["warmup_steps"] = 20;
    std::vector<double> warm;
    double q_end = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        q_end = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        if (mod_time::is_warmup) warm.push_back(q_end);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const lw_steady_struct* st = lw_steady_struct_if_set(1);
    ASSERT_NE(st, nullptr);
    const double q_start = st->c.q_total;
    ASSERT_GT(q_start, 50.0);
    ASSERT_GE(warm.size(), 10u);
    EXPECT_REL(warm[0], q_start, 0.01) << "first warm-up step against the starting flow";
    const double lo = std::min(q_start, q_end) * 0.99, hi = std::max(q_start, q_end) * 1.01;
    for (std::size_t i = 0; i < warm.size(); ++i) {
        EXPECT_GE(warm[i], lo) << "warm-up step " << i + 1;
        EXPECT_LE(warm[i], hi) << "warm-up step " << i + 1;
    }
}

// Case 3: a sluice gate (10 ft wide, sill 99.5 ft, opened 1 ft, at crest station 100) and a
// box culvert (3 ft span, 2 ft rise, 50 ft long, inverts 95 ft, at crest station 150, outlet
// control) join the river, held at 1200 cfs, to a 100-acre storage area; the crest lies far
// above the water. With the storage area low (98 ft) both pass flow into it; with it high
// (106 ft, above the river) the flow reverses, and the culvert's flap gate, when it closes to
// reverse flow, stops the culvert. Stages: the river's at the two sections around the
// structure, interpolated along the crest to each opening; the storage area's own.
namespace {

constexpr double gate_w = 10.0, gate_b = 1.0, gate_sill = 99.5, gate_c = 0.6, gate_sta = 100.0;
constexpr double clv_span = 3.0, clv_rise = 2.0, clv_len = 50.0, clv_n = 0.013, clv_inv = 95.0, clv_sta = 150.0;
constexpr double clv_ke = 0.5, clv_kx = 1.0;

struct ComponentSample {
    double t, z_up, z_dn, z_pond, q_gate, q_clv;
};

std::vector<ComponentSample> run_components(double pond0, const std::string& flap) {
    const json storage{{"name", "Pond"}, {"curve", {{90, 0}, {115, 100.0 * 25}}}, {"initial_elevation", pond0}};
    const json inflow{{0, 1200}, {4, 1200}};
    json plan = lateral_plan(inflow, &storage, "01JAN2001,0400");
    json& lat = plan["structures"][0];
    lat["weir"]["crest"] = {{0, 112}, {200, 112}};
    lat["gates"] = json::array({json{{"name", "Sluice"}, {"width", gate_w}, {"height", 3}, {"sill", gate_sill},
                                     {"stations", {gate_sta}}, {"coefficient", gate_c}, {"initial_opening", gate_b}}});
    lat["culverts"] = json::array({json{{"name", "Box"}, {"shape", "box"}, {"rise", clv_rise}, {"span", clv_span},
                                        {"length", clv_len}, {"n", clv_n}, {"entrance_loss", clv_ke},
                                        {"exit_loss", clv_kx}, {"inverts", {clv_inv, clv_inv}}, {"control", "outlet"},
                                        {"stations", {{clv_sta, clv_sta}}}}});
    lat["flap_gates"] = flap;
    std::vector<ComponentSample> out;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const l_weir_qvx& q = mod_qvx_best::l_weir_qvx_a(1);
        out.push_back({mod_ccomp::t, mod_ccomp::z(xs_above), mod_ccomp::z(xs_below), mod_storage::zsa_d_a(1),
                       q.gate(1, 1), q.flow_culvert});
    });
    EXPECT_EQ(r.status, 0) << tail_of(r.text);
    return out;
}

// Free flow under a sluice gate: Q = C W B sqrt(2 g H), H the headwater above the sill.
double sluice_free(double hw) { return gate_c * gate_w * gate_b * std::sqrt(2.0 * g_us * (hw - gate_sill)); }

// Full box barrel in outlet control, energy = water surface on both sides:
// dH = (ke + kx) v^2 / 2g + friction, solved for Q.
double box_full(double dh) {
    namespace ce = test::culvert_equations;
    const double a = clv_span * clv_rise, r = a / (2.0 * (clv_span + clv_rise));
    const double unit = ce::full_barrel_head(1.0, a, r, clv_len, clv_n, clv_ke, clv_kx, 0.0);  // head of 1 cfs
    return std::sqrt(dh / unit);
}

}  // namespace

TEST(ValidationLateral, GatesAndCulvertWithFlapGate) {
    struct Case {
        const char* what;
        double pond0;
        const char* flap;
        int sign;  // expected flow direction: +1 river to pond, -1 back
    };
    const Case cases[] = {{"pond low, flap closed to reverse flow", 98.0, "reverse", +1},
                          {"pond high, no flap", 106.0, "none", -1},
                          {"pond high, flap closed to reverse flow", 106.0, "reverse", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ComponentSample> run = run_components(c.pond0, c.flap);
        ASSERT_FALSE(run.empty());
        int n_gate = 0, n_clv = 0;
        for (const ComponentSample& s : run) {
            if (s.t < 1.0) continue;  // past the warm-up of the first hour
            const double hw_gate = s.z_up + (s.z_dn - s.z_up) * gate_sta / weir_len;
            const double hw_clv = s.z_up + (s.z_dn - s.z_up) * clv_sta / weir_len;
            const double dh = hw_clv - s.z_pond;
            ASSERT_GT(c.sign * dh, 0.5) << "t = " << s.t;
            // The gate, free while the downstream side stays below the sill.
            if (c.sign > 0 && s.z_pond < gate_sill) {
                EXPECT_REL(s.q_gate, sluice_free(hw_gate), 0.01) << "gate at t = " << s.t;
                ++n_gate;
            }
            if (c.sign < 0) {
                EXPECT_LT(s.q_gate, 0.0) << "the gate has no flap: reverse flow at t = " << s.t;
            }
            // The culvert, full at both ends.
            ASSERT_GT(std::min(hw_clv, s.z_pond), clv_inv + clv_rise);
            if (c.sign < 0 && std::string(c.flap) == "reverse") {
                EXPECT_EQ(s.q_clv, 0.0) << "flap gate at t = " << s.t;
            } else {
                EXPECT_REL(s.q_clv, c.sign * box_full(std::fabs(dh)), 0.01) << "culvert at t = " << s.t;
            }
            ++n_clv;
        }
        EXPECT_GT(n_clv, 10);
        if (c.sign > 0) {
            EXPECT_GT(n_gate, 10);
        }
    }
}

// Case 3b: a rating curve rising linearly by 20 cfs per ft above 99 ft at the structure's
// first station and a flow series of 50 cfs rising to 80 cfs, over a crest far above the
// water, into a storage area far below the river.
TEST(ValidationLateral, OutletRatingCurveAndFlowSeries) {
    const double area = 100.0, z0 = 95.0;
    const json storage{{"name", "Pond"}, {"curve", {{90, 0}, {115, area * 25}}}, {"initial_elevation", z0}};
    const json inflow{{0, 1200}, {4, 1200}};
    json plan = lateral_plan(inflow, &storage, "01JAN2001,0400");
    json& lat = plan["structures"][0];
    lat["weir"]["crest"] = {{0, 112}, {200, 112}};
    lat["rating_curve"] = {{99, 0}, {110, 220}};
    lat["flow_series"] = {{0, 50}, {2, 50}, {3, 80}, {4, 80}};
    double v_flow = 0.0, z_end = z0;
    int n = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const l_weir_qvx& q = mod_qvx_best::l_weir_qvx_a(1);
        v_flow += q.flow_total * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
        if (mod_ccomp::t < 1.0) return;  // past the warm-up of the first hour
        const double t = mod_ccomp::t;
        const double series = t <= 2.0 ? 50.0 : t >= 3.0 ? 80.0 : 50.0 + 30.0 * (t - 2.0);
        EXPECT_REL(q.flow_rating, 20.0 * (mod_ccomp::z(xs_above) - 99.0), 1e-3) << "rating curve at t = " << t;
        EXPECT_REL(q.flow_series, series, 1e-3) << "flow series at t = " << t;
        EXPECT_REL(q.flow_total, q.flow_rating + q.flow_series, 1e-3) << "total at t = " << t;
        ++n;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(n, 10);
    EXPECT_REL(area * (z_end - z0), v_flow, 1e-3) << "storage volume against the integral of the structure's flow";
}

// Case 4: "Main" floods first and spills into "Side"; later "Side" floods and spills back.
TEST(ValidationLateral, TwoReachesExchangeFlowBothWays) {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    auto river = [&](const std::string& name, const json& inflow) {
        json reach{{"name", "Reach"},
                   {"initial_flow", 200},
                   {"cross_sections", prismatic_sections(ch, 9, 400.0, 100.0, 0.001, 20.0)},
                   {"upstream", {{"type", "flow_hydrograph"}, {"series", inflow}}},
                   {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
        return json{{"name", name}, {"reaches", {reach}}};
    };
    const json plan{
        {"units", "us"},
        {"stem", "twin"},
        {"rivers", json::array({river("Main", json{{0, 200}, {1, 200}, {3, 1500}, {5, 200}, {12, 200}}),
                                river("Side", json{{0, 200}, {6, 200}, {8, 1500}, {10, 200}, {12, 200}})})},
        {"structures",
         json::array({json{{"type", "lateral"},
                           {"name", "Link"},
                           {"river", "Main"},
                           {"reach", "Reach"},
                           {"station", "1800"},
                           {"weir", {{"coefficient", c_weir}, {"crest", {{0, crest}, {weir_len, crest}}}}},
                           {"tailwater", {{"river", "Side"}, {"reach", "Reach"}, {"station", "2000"}}}}})},
        {"simulation",
         {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "2MIN"},
          {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
    double q_max = 0.0, q_min = 0.0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        q_max = std::max(q_max, q);
        q_min = std::min(q_min, q);
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(q_max, 100.0) << "Main into Side";
    EXPECT_LT(q_min, -100.0) << "Side into Main";
    expect_accounting_closes();
}


// Case 2d: the starting profile and the unsteady run each evaluate the weir at their own water
// surfaces. The plan of case 2c, with the crest above the water (no spill) and at 103 ft:
//   - dry crest: the reach carries 1200 cfs past the structure in both, and both stand at the
//     same stages at the two sections around it (within 0.001 ft);
//   - spilling crest: the starting profile's weir flow equals the closed-form integral at the
//     profile's own stages at the two sections, and the settled unsteady flow the same at the
//     run's stages, each within 1%.
// The two flows themselves differ with the stages: the starting profile balances energy across
// the weir's reach, the unsteady run momentum with the spill leaving only the continuity of its
// reach segment, which holds the upstream water surface lower by some hundredths of a foot.
TEST(ValidationLateral, StartingProfileAndRunEachMatchTheWeirAtTheirStages) {
    struct Case {
        double crest_el;
        bool spills;
    };
    for (const Case& cs : {Case{112.0, false}, Case{crest, true}}) {
        SCOPED_TRACE(cs.crest_el);
        json plan = lateral_plan(json{{0, 1200}, {2, 1200}}, nullptr, "01JAN2001,0200");
        plan["structures"][0]["weir"]["crest"] = {{0, cs.crest_el}, {weir_len, cs.crest_el}};
        plan["structures"][0]["split_flow"] = true;
        plan["simulation"]["warmup_steps"] = 20;
        double q_run = 0.0, z_up = 0.0, z_dn = 0.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            q_run = mod_qvx_best::l_weir_qvx_a(1).flow_total;
            z_up = mod_ccomp::z(xs_above);
            z_dn = mod_ccomp::z(xs_below);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const lw_steady_struct* st = lw_steady_struct_if_set(1);
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(st->c.hw_xs_ws.size(), 2u) << "the structure lies between two sections";
        const double zs_up = st->c.hw_xs_ws[0], zs_dn = st->c.hw_xs_ws[1];
        if (!cs.spills) {
            EXPECT_EQ(st->c.q_total, 0.0f);
            EXPECT_EQ(q_run, 0.0);
            EXPECT_ABS(zs_up, z_up, 1e-3) << "stage above the structure";
            EXPECT_ABS(zs_dn, z_dn, 1e-3) << "stage below the structure";
            continue;
        }
        ASSERT_GT(std::min(zs_dn, z_dn), crest);
        EXPECT_REL(st->c.q_total, weir_closed_form(zs_up, zs_dn), 0.01) << "starting profile at its own stages";
        EXPECT_REL(q_run, weir_closed_form(z_up, z_dn), 0.01) << "settled run at its own stages";
    }
}

// Case 5: a levee (top 108 ft) along the reach with a piping breach at its middle: when the
// river reaches 102 ft there, a pipe opens at 99 ft and grows 1 ft/h (toward a 20 ft wide
// opening down to 96 ft in 20 h) into a 200-acre storage area that stays far below it. While
// the opening is a pipe the structure passes the pipe's flow alone; after every step it is
// checked against the pipe equations at the run's stages (the river's at the breach, between
// the two sections around the levee; the storage area's), with the pipe's geometry of the
// step: orifice flow C A sqrt(2g (h - max(tw, centre))) from 1.25 pipe heights of water above
// its bottom, weir flow Cw w d^1.5 (Cw the levee's 2.6) below one height, linear in the ratio
// between; within 1%. The storage area gains the time integral of the structure's flow within
// 0.1%, and the run's volume accounting error stays below 0.01% of the inflow volume.
TEST(ValidationLateral, PipingBreachDrainsTheRiverThroughItsPipe) {
    const double top = 108.0, pipe_el = 99.0, c_pipe = 0.5, area = 200.0, z0 = 90.0;
    json plan = lateral_plan(json{{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}}, nullptr, "01JAN2001,1000");
    plan["storage_areas"] = json::array({json{{"name", "Pond"}, {"curve", {{85, 0}, {115, area * 30}}},
                                              {"initial_elevation", z0}}});
    json& lat = plan["structures"][0];
    lat["to"] = "Pond";
    lat["weir"]["crest"] = {{0, top}, {weir_len, top}};
    lat["breach"] = {{"center_station", 100.0}, {"final_width", 20.0}, {"final_bottom", 96.0},
                     {"form_time", 20.0}, {"trigger", {{"elevation", 102.0}}}, {"piping", true},
                     {"pipe_coefficient", c_pipe}, {"pipe_elevation", pipe_el}};
    double v_flow = 0.0, z_end = z0;
    int n_orifice = 0, n_weir = 0, n_blend = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const l_weir_qvx& q = mod_qvx_best::l_weir_qvx_a(1);
        v_flow += q.flow_total * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
        const breach_i& b = mod_data::l_weir_i_a(1).breach;
        if (!b.is_active) {
            EXPECT_EQ(q.flow_total, 0.0) << "no flow before the breach, t = " << mod_ccomp::t;
            return;
        }
        if (!b.is_piping) return;
        const double hw = 0.5 * (mod_ccomp::z(xs_above) + mod_ccomp::z(xs_below)), tw = mod_storage::zsa_d_a(1);
        const double bot = b.elev, ht = b.elev_pipe_top - b.elev, w = b.width;
        ASSERT_LT(tw, bot);
        const double d = hw - bot, ratio = d / ht;
        const double q_orf = c_pipe * ht * w * std::sqrt(2.0 * g_us * (hw - std::max(tw, bot + 0.5 * ht)));
        const double q_weir = c_weir * w * std::pow(std::max(d, 0.0), 1.5);
        double expected = 0.0;
        if (d <= 0.0 || ht <= 0.0) {
            expected = 0.0;
        } else if (ratio >= 1.25) {
            expected = q_orf;
            ++n_orifice;
        } else if (ratio <= 1.0) {
            expected = q_weir;
            ++n_weir;
        } else {
            expected = q_weir + (q_orf - q_weir) * (ratio - 1.0) / 0.25;
            ++n_blend;
        }
        EXPECT_NEAR(q.flow_total, expected, 0.01 * expected + 1e-3) << "pipe flow at t = " << mod_ccomp::t;
        EXPECT_NEAR(q.flow_piping, q.flow_total, 1e-3 * std::fabs(q.flow_total) + 1e-3) << "t = " << mod_ccomp::t;
        // The breach record holds what the pipe passed (the structure's last evaluation before
        // the step's final one): the breach's own flow, and its velocity over the pipe's area.
        const levee_breach_con& rb = mod_un_data::levee_breach_con_a(1);
        EXPECT_NEAR(rb.q_breach, q.flow_total, 0.01 * std::fabs(q.flow_total) + 0.01) << "t = " << mod_ccomp::t;
        if (ht * w > 0.0) {
            EXPECT_NEAR(rb.vel_now, rb.q_breach / (ht * w), 1e-3 * std::fabs(rb.vel_now) + 1e-4);
        }
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(n_orifice, 10);
    EXPECT_GT(v_flow, 10.0);
    expect_volumes_close(area * (z_end - z0), v_flow);
}

// Case 6: a simple connection from the river to a 100-acre storage area (a curve of constant
// area) that starts at 102 ft: per hour 0.05 of the volume between the river's water surface
// and the area's passes toward the area, 0.02 back, nothing while both lie below 101 ft. Its
// headwater is the section before the structure. As the flood passes the river rises above
// the area and falls below it again; after every step whose two levels differ by more than
// 0.2 ft the flow is c / 3600 x (higher - max(lower, 101)) x 100 x 43560 with the direction's
// coefficient, within 1%; the storage area gains the time integral of the flow within 0.1%,
// and the run's volume accounting error stays below 0.01% of the inflow volume.
TEST(ValidationLateral, SimpleConnectionPassesAShareOfTheVolumeBetweenTheLevels) {
    const double area = 100.0, z0 = 102.0, c_pos = 0.05, c_neg = 0.02, el_min = 101.0;
    const json storage{{"name", "Pond"}, {"curve", {{95, 0}, {115, area * 20}}}, {"initial_elevation", z0}};
    json plan = lateral_plan(json{{0, 200}, {1, 200}, {3, 1500}, {5, 200}, {10, 200}}, &storage, "01JAN2001,1000");
    plan["structures"][0]["weir"]["simple"] = {{"positive", c_pos}, {"negative", c_neg}, {"min_elevation", el_min}};
    plan["structures"][0]["walk_sections"] = true;
    double v_flow = 0.0, z_end = z0, q_max = 0.0, q_min = 0.0;
    int n = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_flow += q * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
        q_max = std::max(q_max, q);
        q_min = std::min(q_min, q);
        const double hw = mod_ccomp::z(xs_above), tw = z_end;
        if (mod_ccomp::t < 1.0 || std::fabs(hw - tw) < 0.2) return;  // past the warm-up of the first hour
        const double hi = std::max(hw, tw), lo = std::max(std::min(hw, tw), el_min);
        const double expected = hi <= el_min ? 0.0 : (hw >= tw ? c_pos : -c_neg) / 3600.0 * (hi - lo) * area * sqft_per_acre;
        EXPECT_NEAR(q, expected, 0.01 * std::fabs(expected) + 1e-3) << "t = " << mod_ccomp::t;
        ++n;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(n, 50);
    EXPECT_GT(q_max, 20.0) << "river into the storage area";
    EXPECT_LT(q_min, -5.0) << "storage area back into the river";
    expect_volumes_close(area * (z_end - z0), v_flow);
}

// Case 7: the starting profile computes the sluice gate of case 3 (crest far above the water,
// the structure's flow taken out of the reach by trials) at the profile's own stages: free
// into a storage area at 95 ft (below the sill), C W B sqrt(2 g (h - sill)); submerged under a
// storage area at 103.5 ft (more than 0.8 of the head above the sill), Co W B sqrt(2 g (h - tw))
// with the orifice coefficient 0.8; h the river's stage at the gate between the profile's two
// sections around the structure. Within 1%.
TEST(ValidationLateral, StartingProfileComputesTheGatesAtItsStages) {
    struct Case {
        double pond;
        bool submerged;
    };
    for (const Case& k : {Case{95.0, false}, Case{103.5, true}}) {
        SCOPED_TRACE(k.pond);
        const json storage{{"name", "Pond"}, {"curve", {{90, 0}, {115, 100.0 * 25}}}, {"initial_elevation", k.pond}};
        json plan = lateral_plan(json{{0, 1200}, {1, 1200}}, &storage, "01JAN2001,0100");
        json& lat = plan["structures"][0];
        lat["weir"]["crest"] = {{0, 112}, {weir_len, 112}};
        lat["gates"] = json::array({json{{"name", "Sluice"}, {"width", gate_w}, {"height", 3}, {"sill", gate_sill},
                                         {"stations", {gate_sta}}, {"coefficient", gate_c},
                                         {"initial_opening", gate_b}}});
        const lw_steady_struct* st = starting_profile_records(plan);
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(st->c.hw_xs_ws.size(), 2u);
        ASSERT_FALSE(st->o.gate_o.empty());
        const double hw = st->c.hw_xs_ws[0] + (st->c.hw_xs_ws[1] - st->c.hw_xs_ws[0]) * gate_sta / weir_len;
        const double tw = st->c.ws_sta_tw[0];
        EXPECT_NEAR(tw, k.pond, 1e-4) << "the storage area's stage";
        ASSERT_GT(hw - gate_sill, 1.25 * gate_b) << "the gate flows as a gate, not as a weir";
        const double expected = k.submerged ? 0.8 * gate_w * gate_b * std::sqrt(2.0 * g_us * (hw - tw)) : sluice_free(hw);
        if (k.submerged) {
            ASSERT_GT((tw - gate_sill) / (hw - gate_sill), 0.8);
        }
        EXPECT_REL(st->o.gate_o[0].q, expected, 0.01);
        EXPECT_REL(st->c.q_total, expected, 0.01) << "the gate is the structure's only flow";
    }
}

// Case 6b: the starting profile computes the simple connection of case 6 at its own stages
// (the structure's flow taken out of the reach by trials): with the river at 1200 cfs above
// the storage area at 102 ft, c / 3600 x (river - area) x 100 x 43560, the river's stage that
// of the profile's section before the structure; within 1%.
TEST(ValidationLateral, StartingProfileComputesTheSimpleConnection) {
    const double area = 100.0, z0 = 102.0, c_pos = 0.05;
    const json storage{{"name", "Pond"}, {"curve", {{95, 0}, {115, area * 20}}}, {"initial_elevation", z0}};
    json plan = lateral_plan(json{{0, 1200}, {1, 1200}}, &storage, "01JAN2001,0100");
    json& lat = plan["structures"][0];
    lat["weir"]["simple"] = {{"positive", c_pos}, {"negative", 0.02}, {"min_elevation", 101.0}};
    lat["walk_sections"] = true;
    const lw_steady_struct* st = starting_profile_records(plan);
    ASSERT_NE(st, nullptr);
    ASSERT_FALSE(st->c.hw_xs_ws.empty());
    const double hw = st->c.hw_xs_ws[0];
    ASSERT_GT(hw - z0, 0.5);
    EXPECT_REL(st->c.q_total, c_pos / 3600.0 * (hw - z0) * area * sqft_per_acre, 0.01);
}
