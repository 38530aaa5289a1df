// Optimisation loops of the steady profile: groundwater interflow and navigation-dam
// control. Truths: Darcy's law worked by hand at the computed water surfaces of a
// rectangular channel; the settling rules of the exchange loop; the fixed fractions of the
// gate search; the opening of a sluice gate that passes a given flow at the target pool
// (orifice law solved in closed form).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/run_stop.h"
#include "steady/steady_groundwater.h"
#include "steady/steady_nav_dam.h"
#include "hydraulics/steady_records.h"
#include "input/plan_reading.h"
#include "network/groundwater_rows.h"
#include "run/node_setup.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "steady_test_plans.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

// ---------------------------------------------------------------- groundwater

// One segment by hand: head = ws - gw, an outflow head at most the hydraulic depth a / t
// (t at least 0.001), exchange = 0.5 c L (h1 t1 + h2 t2).
TEST(SteadyGroundwater, SegmentExchangeFollowsDarcysLaw) {
    struct Case {
        const char* what;
        float len, ws1, ws2, gw, t1, t2, a1, a2, c;
        double expect;
    };
    const float c = 1.0e-4f;
    const Case cases[] = {
        {"heads below the hydraulic depth", 400, 101, 100.5f, 100, 50, 40, 150, 100, c,
         0.5 * 1e-4 * 400 * (1.0 * 50 + 0.5 * 40)},
        {"outflow heads limited to the hydraulic depth", 400, 110, 109, 100, 50, 40, 100, 40, c,
         0.5 * 1e-4 * 400 * (2.0 * 50 + 1.0 * 40)},
        {"water table above the river: a gain, not limited", 400, 95, 94, 100, 50, 40, 100, 40, c,
         0.5 * 1e-4 * 400 * (-5.0 * 50 - 6.0 * 40)},
        {"one end losing, the other gaining", 200, 101, 99, 100, 20, 20, 60, 60, c,
         0.5 * 1e-4 * 200 * (1.0 * 20 - 1.0 * 20)},
        {"no width: 0.001 ft and the depth limit", 100, 101, 101, 100, 0, 0, 0, 0, c, 0.0},
        {"undefined coefficient", 400, 110, 109, 100, 50, 40, 100, 40, undefined, 0.0},
        {"coefficient not a number", 400, 110, 109, 100, 50, 40, 100, 40, std::nanf(""), 0.0},
    };
    for (const Case& k : cases) {
        const float q = gw_loss(k.len, k.ws1, k.ws2, k.gw, k.gw, k.t1, k.t2, k.a1, k.a2, k.c);
        EXPECT_ABS(q, k.expect, 1e-6 + 1e-5 * std::fabs(k.expect)) << k.what;
    }
}

// A link of three segments over sections 2..5 of a five-section model, one node per section.
struct GwModel {
    GwModel() {
        mod_tepo::node2ics.allocate(5);
        mod_tepo::ics2node.allocate(5);
        for (int i = 1; i <= 5; ++i) mod_tepo::node2ics(i) = mod_tepo::ics2node(i) = i;
        mod_data::node_a.allocate(5);
        mod_v_q::mvq_init(5);
        mod_qvx_best::mod_gw_qvx_alloc(1, 3);
        gw_qvx& r = mod_qvx_best::gw_qvx_a(1);
        r.is_active = true;
        r.node = 2;
        r.num_xs = 3;
    }
    ~GwModel() {
        mod_qvx_best::mod_gw_qvx_alloc(0, 1);
        mod_v_q::mvq_init(0);
    }
    gw_qvx& link() { return mod_qvx_best::gw_qvx_a(1); }
};

// The settling test of one section (change D at a node carrying Q, larger exchange M) and
// of the totals, on the last iteration also warning 102; the assumed exchanges take the new
// ones, at the node at the downstream end of each segment.
TEST(SteadyGroundwater, SettlingRulesOfTheExchangeLoop) {
    struct Case {
        const char* what;
        float q, assumed, computed;
        bool settled;
        float other = 100.0f;  // a settled exchange of another segment (keeps the totals test quiet)
    };
    const Case cases[] = {
        {"both below 0.01 never blocks", 0.1f, 0.009f, 0.0f, true},
        {"D = 1 at 40 cfs: D >= 0.02 Q", 40, 4, 5, false},
        {"D = 1 at 100 cfs, larger exchange 5: D >= 0.2 M", 100, 4, 5, false},
        {"D = 1 at 100 cfs, larger exchange 6", 100, 5, 6, true},
        {"D = 1 at 1000 cfs", 1000, 4, 5, true},
        {"no change", 50, 3, 3, true},
        {"totals alone: 1.0 against 0.79 at a large flow", 1.0e5f, 1.0f, 0.79f, false, 0.0f},
        {"totals within a fifth", 1.0e5f, 1.0f, 0.81f, true, 0.0f},
    };
    for (const Case& k : cases) {
        for (bool is_last : {false, true}) {
            GwModel m;
            for (int j = 1; j <= 5; ++j) mod_v_q::q_nsec_a(j) = k.q;
            // segment 2 (sections 3 to 4) carries the case; segment 1 is settled
            mod_v_q::q_nsec_gw_loss_a(4) = k.assumed;
            m.link().flow_xs_a(2) = k.computed;
            mod_v_q::q_nsec_gw_loss_a(3) = m.link().flow_xs_a(1) = k.other;
            flag_set f;
            const bool ok = gw_optimize(1, mod_qvx_best::gw_qvx_a, mod_v_q::q_nsec_gw_loss_a, is_last, f);
            EXPECT_EQ(ok, k.settled) << k.what;
            EXPECT_EQ(f.has_warn(102), is_last && !k.settled) << k.what;
            EXPECT_EQ(mod_v_q::q_nsec_gw_loss_a(4), k.computed) << k.what;
            EXPECT_EQ(mod_v_q::q_nsec_gw_loss_a(2), 0.0f) << "the first section takes no exchange";
        }
    }
}

// Totals after a pass; a link without a groundwater elevation contributes nothing.
TEST(SteadyGroundwater, TotalsAndALinkWithoutGroundwater) {
    GwModel m;
    m.link().flow_xs_a(1) = 1.5f;
    m.link().flow_xs_a(2) = -0.5f;
    m.link().flow_xs_a(3) = 2.0f;
    gw_sum_a();
    EXPECT_FLOAT_EQ(m.link().flow_total, 3.0f);
    m.link().stage_flag = -99999.0f;
    gw_sum_a();
    EXPECT_EQ(m.link().flow_total, 0.0f);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(m.link().flow_xs_a(e), 0.0f);
    flag_set f;
    EXPECT_TRUE(gw_optimize(1, mod_qvx_best::gw_qvx_a, mod_v_q::q_nsec_gw_loss_a, true, f));
}

// A 50 ft rectangular channel (n 0.03) carrying 100 cfs over six sections exchanges water
// with a water table through a 10 ft layer along its first five sections: the upper sections
// lose (heads limited to the depth), the lower ones gain. Two cases: a mild reach (slope
// 0.001, sections 500 ft apart, table at 99.5 ft, conductivity 5 ft/h) in a subcritical
// profile, and a steep one (slope 0.05, 50 ft apart, table at 93 ft, 80 ft/h) whose
// supercritical pass of a mixed-regime profile walks downstream. At the profile the loop
// settles on, every segment's exchange is Darcy's law at the computed water surfaces (0.1%),
// and the flows the profile carries lose the exchanges section by section: each segment's
// exchange, read from the drop in flow, passes the loop's own settling test against Darcy's
// law at the final water surfaces.
TEST(SteadyGroundwater, ProfileSettlesOnDarcyExchangesAtItsWaterSurfaces) {
    struct Case {
        const char* what;
        double s0, dx, gw, cond;
        bool mixed;
    };
    const Case cases[] = {
        {"mild reach, subcritical profile", 0.001, 500, 99.5, 5, false},
        {"steep reach, mixed-regime profile", 0.05, 50, 93, 80, true},
    };
    for (const Case& c : cases) {
        const double q = 100, width = 50, thick = 10;
        json d = plan_json(json::array(
            {{{"name", "Brook"},
              {"reaches", json::array({reach_json("Main", q, flow_end(q), normal_end(c.s0),
                                                  rect_sections(6, c.dx, c.s0, 100, width, 0.03, 5 * c.dx))})}}}));
        d["groundwater"] = json::array({{{"river", "Brook"}, {"reach", "Main"}, {"station", std::to_string(int(5 * c.dx))},
                                         {"to_station", std::to_string(int(c.dx))}, {"seepage_length", thick},
                                         {"conductivity", c.cond}, {"series", {{0, c.gw}, {10, c.gw}}}}});
        test::TempDir dir;
        plan_reading links;  // the unsteady reader numbers the groundwater links
        links.hydro_ground_init = [] { return hydro_ground_init(); };
        mod_tepo::job_c.reading = &links;
        run_plan(d, dir, [&](job_c& jc) {
            jobinit_gw();
            jc.is_split_opt = true;
            jc.is_mixflow = c.mixed;
        });
        ASSERT_TRUE(mod_v_q::is_optimize_gw) << c.what;
        ASSERT_EQ(mod_qvx_best::num_gw_qvx, 1) << c.what;
        const std::vector<int32_t> nodes = xs_nodes(reach_named("Brook", "Main"));
        ASSERT_EQ(nodes.size(), 6u) << c.what;
        const gw_qvx& link = mod_qvx_best::gw_qvx_a(1);
        ASSERT_EQ(link.num_xs, 4) << c.what;

        const double k = c.cond / 3600 / thick;
        const auto head = [&](int32_t n) {
            const double depth = ws_at(n) - invert_at(n);
            return std::min(ws_at(n) - c.gw, depth);  // rectangle: hydraulic depth = depth
        };
        int losing = 0, gaining = 0;
        for (int e = 1; e <= 4; ++e) {
            const int32_t up = nodes[e - 1], dn = nodes[e];
            const double darcy = 0.5 * c.dx * k * (head(up) * width + head(dn) * width);
            EXPECT_REL(link.flow_xs_a(e), darcy, 1e-3) << c.what << ", segment " << e;
            (darcy > 0 ? losing : gaining) += 1;
            // The exchange the flows carry, against the same truth by the loop's settling test.
            const double carried = mod_v_q::q_nsec_a(up) - mod_v_q::q_nsec_a(dn);
            const double dq = std::fabs(carried - darcy), big = std::max(std::fabs(carried), std::fabs(darcy));
            const double qn = mod_v_q::q_nsec_a(dn);
            EXPECT_TRUE(big < 0.01 || (dq < 0.02 * qn && (dq < 0.005 * qn || dq < 0.2 * big)))
                << c.what << ", segment " << e << ": carried " << carried << " Darcy " << darcy;
        }
        EXPECT_GE(losing, 1) << c.what;
        EXPECT_GE(gaining, 1) << c.what;
        EXPECT_TRUE(mod_v_q::has_gw_converged) << c.what;
        EXPECT_FLOAT_EQ(mod_v_q::q_nsec_a(nodes[0]), static_cast<float>(q)) << c.what;
        EXPECT_FLOAT_EQ(mod_v_q::q_nsec_a(nodes[5]), mod_v_q::q_nsec_a(nodes[4])) << c.what << ": no exchange past the link";
        if (c.mixed) {
            const double yc = std::cbrt(std::pow(q / width, 2) / 32.174);
            EXPECT_LT(ws_at(nodes[2]) - invert_at(nodes[2]), yc) << "the steep reach runs supercritical";
        }
    }
}

// ---------------------------------------------------------------- navigation dams

// One navigation dam (inline structure 1) of three gate groups, each 20 ft wide and opening
// 10 ft, its control section at node 2, target 100 ft within 0.05 ft in profile 1.
struct NavModel {
    static constexpr float target = 100.0f, tol = 0.05f;
    NavModel(const std::vector<float>& openings = {10, 10, 10}) {
        mod_data::i_weir_i_a.allocate(1);
        i_weir_i& rec = mod_data::i_weir_i_a(1);
        rec.is_nav_dam = rec.is_gate = true;
        rec.num_gate = 3;
        rec.niw = 1;
        rec.nsec_hg = 2;
        rec.nav_tol = tol;
        for (int k = 1; k <= 3; ++k) {
            rec.gate(k).gate_no = k;
            rec.gate(k).opening_max = 10.0f;
            rec.gate(k).width = 20.0f;
        }
        mod_iw::i_weir_c_a.deallocate();
        mod_iw::m_i_weir_init(1);
        mod_profile::gate_open_prof_a.allocate(1, 3);
        for (int k = 1; k <= 3; ++k) mod_profile::gate_open_prof_a(1, k) = openings[static_cast<std::size_t>(k - 1)];
        mod_profile::iw_wsel_nav_prof_a.allocate(1, 1);
        mod_profile::iw_wsel_nav_prof_a(1, 1) = target;
        mod_data::npr = 1;
        mod_data::node_a.allocate(2);
        mod_data::node_a(2).nxs = 1;
        mod_data::wsprof.allocate(1);
        nav_dam_prof_ini(1);
    }
    i_weir_c& entry() { return mod_iw::i_weir_c_a(1); }
    // One pass: the control section at ws, then the dam's adjustment.
    bool pass(float ws, int32_t iter, bool is_last, flag_set& f) {
        mod_data::wsprof(1).wsel = ws;
        return m_nav_dam(job_c{}, iter, is_last, f);
    }
};

// Start of a profile: fully open groups count 1 each, the first partly open group its
// fraction, and the groups after it nothing.
TEST(SteadyNavDam, StartOpeningFromTheProfileGateOpenings) {
    struct Case {
        std::vector<float> openings;
        float total;
    };
    for (const Case& k : {Case{{10, 10, 10}, 3.0f}, Case{{10, 5, 7}, 1.5f}, Case{{0, 10, 10}, 0.0f},
                          Case{{10, 10, 2.5f}, 2.25f}}) {
        NavModel m(k.openings);
        EXPECT_FLOAT_EQ(m.entry().open_total, k.total);
        EXPECT_EQ(m.entry().open_lo, 0.0f);
        EXPECT_EQ(m.entry().open_hi, 3.0f);
        EXPECT_EQ(m.entry().ws_hi, undefined);
        EXPECT_EQ(m.entry().ws_lo, -undefined);
    }
}

// A pool too high on every pass closes the closed fraction to 90, 72 and 36 % of its start
// value, then opens fully; one too low on every pass closes the opening to 90, 72, 36, 7.2
// and 0.36 % of its start value, then fully. Both start half open (1.5 of 3 groups).
TEST(SteadyNavDam, OneSidedPassesStepByFixedFractions) {
    struct Case {
        const char* what;
        float ws;
        std::vector<double> fraction;  // of the full opening after passes 1, 2, ...
    };
    const Case cases[] = {
        {"too high", NavModel::target + 1.0f, {1 - 0.45, 1 - 0.36, 1 - 0.18, 1.0, 1.0}},
        {"too low", NavModel::target - 1.0f, {0.45, 0.36, 0.18, 0.036, 0.0018, 0.0, 0.0}},
    };
    for (const Case& k : cases) {
        NavModel m({10, 5, 0});
        for (std::size_t t = 1; t <= k.fraction.size(); ++t) {
            flag_set f;
            EXPECT_FALSE(m.pass(k.ws, static_cast<int32_t>(t), false, f)) << k.what;
            EXPECT_ABS(m.entry().open_total / 3.0, k.fraction[t - 1], 1e-6) << k.what << ", pass " << t;
            EXPECT_FALSE(f.has_warn(101)) << "not the last iteration";
        }
    }
}

// Once both sides are bracketed, an odd pass interpolates the target between the brackets,
// an even pass bisects, and a pass that comes no closer bisects. Brackets before the pass:
// 0.6 groups left the pool at 100.8 (too high), 1.4 groups at 99.6 (too low); the pass
// itself has 1.0 groups open. A pool within the tolerance still moves the gates.
TEST(SteadyNavDam, BracketedPassesInterpolateOrBisect) {
    struct Case {
        const char* what;
        float ws;
        int32_t iter;
        double open_total;
        bool finished;
    };
    // too high at 100.2: brackets become (1.0, 100.2) and (1.4, 99.6), fractions 1/3 and 1.4/3
    const double g_max = 1.0 / 3, g_min = 1.4 / 3;
    const double false_pos = g_min - (99.6 - 100.0) * (g_min - g_max) / (99.6 - 100.2);
    const Case cases[] = {
        {"odd pass: false position", 100.2f, 3, 3 * false_pos, false},
        {"even pass: bisection", 100.2f, 4, 3 * 0.5 * (g_max + g_min), false},
        {"no closer than before: bisection", 100.9f, 3, 3 * 0.5 * (g_max + g_min), false},
        {"within the tolerance", 100.03f, 4, 3 * 0.5 * (g_max + g_min), true},
    };
    for (const Case& k : cases) {
        NavModel m;
        i_weir_c& c = m.entry();
        c.open_total = 1.0f;
        c.open_lo = 0.6f;
        c.ws_hi = 100.8f;
        c.open_hi = 1.4f;
        c.ws_lo = 99.6f;
        flag_set f;
        EXPECT_EQ(m.pass(k.ws, k.iter, true, f), k.finished) << k.what;
        EXPECT_EQ(f.has_warn(101), !k.finished) << k.what << ": warning 101 on the last iteration";
        EXPECT_ABS(c.open_total, k.open_total, 1e-5) << k.what;
    }
}

// The pool behind the dam from a sluice-gate stand-in for the gate flow: 1000 cfs through
// the open area (200 ft2 per group) with a coefficient of 0.6 over a sill at 90 ft,
// pool = 90 + (Q / (0.6 A))^2 / 2g. The gates start fully open (pool far too low); within
// the flow-optimisation maximum of 30 passes the pool comes within the tolerance of the
// target, at the opening the orifice law gives for a 10 ft head.
TEST(SteadyNavDam, HoldsItsPoolWithinTheTolerance) {
    const double g = 32.174, q = 1000, cd = 0.6, sill = 90;
    const auto pool = [&](double groups) {
        const double a = std::max(groups, 1e-6) * 200;
        return sill + std::pow(q / (cd * a), 2) / (2 * g);
    };
    const double groups_exact = q / (cd * std::sqrt(2 * g * (NavModel::target - sill))) / 200;
    NavModel m;
    int32_t passes = 0;
    bool finished = false;
    double ws = 0;
    while (!finished && passes < 30) {
        ++passes;
        ws = pool(m.entry().open_total);
        flag_set f;
        const double used = m.entry().open_total;
        finished = m.pass(static_cast<float>(ws), passes, false, f);
        if (finished) {
            EXPECT_REL(used, groups_exact, 0.01) << "opening at the target pool";
        }
    }
    EXPECT_TRUE(finished) << "after " << passes << " passes the pool is at " << ws;
    EXPECT_LE(std::fabs(ws - NavModel::target), NavModel::tol);
}

// A dam whose control point is not a cross section, or without a target for the profile,
// stops the run with a message naming the structure.
TEST(SteadyNavDam, MissingControlPointOrTargetStopsTheRun) {
    struct Case {
        const char* what;
        int32_t hinge, npr;
        const char* text;
    };
    const Case cases[] = {
        {"no control node", 0, 1, "control point (node 0) is not a node"},
        {"control node past the model", 7, 1, "control point (node 7) is not a node"},
        {"control node without a section", 1, 1, "control point (node 1) is not a cross section"},
        {"no target for profile 2", 2, 2, "no target water surface is given for profile 2"},
    };
    for (const Case& k : cases) {
        NavModel m;
        mod_data::i_weir_i_a(1).nsec_hg = k.hinge;
        mod_data::npr = k.npr;
        test::CaptureOutput out;
        flag_set f;
        EXPECT_THROW(m.pass(100.0f, 1, false, f), RunStop) << k.what;
        EXPECT_NE(out.text().find("Navigation dam of inline structure 1"), std::string::npos) << k.what;
        EXPECT_NE(out.text().find(k.text), std::string::npos) << k.what << "\n" << out.text();
    }
}

}  // namespace
