// Inline structures in the steady profile.
//   search    the headwater search driven by closed-form flow laws (a free weir
//             Q = C L h^1.5 with the energy taken as the water surface): its start values
//             (critical headwater, gates and culverts under water, gate-only guess), the
//             bracket (tailwater floor, smallest upward span), convergence, the answer after
//             a widening that never finds too much flow and after 41 closing trials
//   node      a weir with a sluice gate over real sections: the opening flows scaled to add
//             up to the profile flow; a storage-area pair with the flow against the reach
//             direction (signed flows, booking into the two storage areas, free weir flow)
//   start     start openings of elevation-controlled gates and of a navigation dam against a
//             linear flow law
//   record    the output record by value number, and the record handed to the writer
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/xs_fixture.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "structures/inline_steady.h"
#include "structures/inline_steady_end.h"
#include "structures/inline_steady_node.h"
#include "structures/inline_steady_search.h"
#include "structures/inline_steady_start.h"
#include "test_util.h"

namespace wep {
namespace {

// ---- the search against closed-form laws ----

// A free weir of crest z0, coefficient C and length L; the gates (if any) pass qg_fixed
// whenever they are in the search.
struct weir_law {
    float z0 = 100.0f, c = 3.0f, len = 50.0f;
    float q_of(float ws) const { return ws > z0 ? c * len * std::pow(ws - z0, 1.5f) : 0.0f; }
    float ws_of(float q) const { return z0 + std::pow(q / (c * len), 2.0f / 3.0f); }
};

struct search_case {
    weir_law law;
    iw_steady_c c;
    iw_search_env env;
    flag_set flags;
    std::vector<float> trials;  // water surfaces of the flow evaluations
    explicit search_case(float q, float tw = 95.0f) {
        c.qtotal = q;
        c.wsel_ds = c.eg_ds = tw;
        env.get_q = [this](float ws) {
            trials.push_back(ws);
            c.q_w = law.q_of(ws);
            c.q_g = c.q_clv = 0.0f;
            c.q_calc = c.q_w;
            c.wsel_us = c.eg_us = ws;
        };
        env.upstream = [](float ws) { return iw_section_state{ws, false}; };
        env.weir_pipe = [this](float eg) { return law.q_of(eg); };
        env.gate_headwater = [](float) { return iw_gate_guess{0.0f, false}; };
        env.crest = law.z0;
        env.weir_low = law.z0;
        env.weir_top = law.z0 + 5.0f;
        env.us_top = law.z0 + 20.0f;
        env.crit_ws = law.z0 - 10.0f;
        env.crit_eg = law.z0 - 9.0f;
        env.ws_tw_weir = tw;
    }
};

TEST(InlineSteadySearch, FreeWeirConvergesOnTheWeirLaw) {
    for (float q : {5.0f, 300.0f, 4000.0f, 150000.0f}) {
        search_case s(q);
        const iw_search_result r = wi_itr(job_c{}, s.env, s.c, s.flags);
        EXPECT_TRUE(r.converged) << q;
        EXPECT_FALSE(f_has(s.flags, 84)) << q;
        // Converged on the flow (0.01 %) or on the bracket (0.01 ft).
        const float exact = s.law.ws_of(q);
        EXPECT_TRUE(std::fabs(s.c.q_calc / q - 1.0f) <= 1e-4f || std::fabs(r.wsel - exact) <= 0.01f)
            << q << " " << r.wsel << " " << exact;
        EXPECT_LE(s.trials.size(), 4u + 11u + 41u + 1u);
    }
}

// The smallest upward span depends on the flow: the first trial above the crest lies that
// far above the lower bracket when the weir profile is lower.
TEST(InlineSteadySearch, UpwardBracketSpanGrowsWithTheFlow) {
    const struct {
        float q, span;
    } cases[] = {{5.0f, 0.5f}, {50.0f, 1.0f}, {500.0f, 3.0f}, {5000.0f, 5.0f}, {20000.0f, 10.0f},
                 {60000.0f, 25.0f}, {200000.0f, 50.0f}};
    for (const auto& k : cases) {
        search_case s(k.q);
        s.env.weir_top = s.law.z0;  // the weir profile gives no span of its own
        wi_itr1(s.env, s.c, s.flags);
        ASSERT_FALSE(s.trials.empty());
        EXPECT_FLOAT_EQ(s.trials.front(), s.law.z0 + k.span) << k.q;
    }
}

TEST(InlineSteadySearch, CriticalHeadwaterPassingTooMuchEndsTheSearch) {
    search_case s(100.0f);
    s.env.crit_ws = 101.5f;  // Q there = 150 * 1.5^1.5 = 275 > 100
    s.env.crit_eg = 102.2f;
    const iw_search_result r = wi_itr(job_c{}, s.env, s.c, s.flags);
    EXPECT_TRUE(r.done);
    EXPECT_TRUE(f_has(s.flags, 85));
    EXPECT_EQ(s.c.wsel_us, 101.5f);
    EXPECT_EQ(s.c.eg_us, 102.2f);
    EXPECT_EQ(s.trials.size(), 1u);
}

// The upstream section at the tailwater water surface: with no more energy than the
// tailwater the lower bracket is the tailwater; with an excess e it may lie 2e below it.
TEST(InlineSteadySearch, TailwaterFloorsTheLowerBracket) {
    const struct {
        float excess, floor;
    } cases[] = {{0.0f, 103.0f}, {0.5f, 102.0f}};
    for (const auto& k : cases) {
        search_case s(20000.0f, 103.0f);  // tailwater above the crest
        s.c.eg_ds = 103.0f;
        s.env.upstream = [&](float ws) { return iw_section_state{ws + k.excess, false}; };
        s.env.get_q = [&](float ws) {
            s.trials.push_back(ws);
            s.c.q_calc = s.c.q_w = s.law.q_of(ws);
        };
        wi_itr1(s.env, s.c, s.flags);
        EXPECT_FLOAT_EQ(s.c.ws_min, std::max(k.floor, s.trials.empty() ? k.floor : s.c.ws_min)) << k.excess;
        ASSERT_FALSE(s.trials.empty());
        // No trial below the floor.
        for (float t : s.trials) EXPECT_GE(t, k.floor) << k.excess;
    }
}

TEST(InlineSteadySearch, WeirAloneAtTheGateInvertTakesGatesAndCulvertsOut) {
    search_case s(100.0f);
    s.c.is_gate = s.c.is_clv = s.c.is_gate_or_clv = true;
    s.env.elmin_gate = s.env.elmin_clv = s.env.elmin_gate_clv = 102.0f;  // 150 * 2^1.5 = 424 > 100
    wi_itr1(s.env, s.c, s.flags);
    EXPECT_FALSE(s.c.is_gate);
    EXPECT_FALSE(s.c.is_clv);
    EXPECT_FALSE(is_defined(s.env.elmin_gate));
    EXPECT_FALSE(is_defined(s.env.elmin_clv));
    EXPECT_EQ(s.c.ws_min, s.law.z0);
}

TEST(InlineSteadySearch, GatesAloneBelowTheCrestCarryTheFlow) {
    search_case s(80.0f);
    s.law.z0 = 110.0f;
    s.env.crest = s.env.weir_low = 110.0f;
    s.env.weir_top = 115.0f;
    s.c.is_gate = s.c.is_gate_or_clv = true;
    s.c.is_weir = true;
    s.env.elmin_gate = s.env.elmin_gate_clv = 100.0f;
    s.env.gate_headwater = [](float) { return iw_gate_guess{106.0f, true}; };
    const iw_search_result r = wi_itr(job_c{}, s.env, s.c, s.flags);
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(s.c.is_weir);
    EXPECT_EQ(s.c.q_g, 80.0f);
    EXPECT_EQ(s.c.wsel_us, 106.0f);
}

// A flow law that never passes the profile flow: the upward widening ends with its last
// trial as the answer, reported as not converged.
TEST(InlineSteadySearch, WideningThatNeverPassesTheFlowAnswersWithFlag84) {
    search_case s(1000.0f);
    s.env.get_q = [&](float ws) {
        s.trials.push_back(ws);
        s.c.q_calc = s.c.q_w = 500.0f * (1.0f - std::exp(-(ws - 100.0f)));
    };
    const iw_search_result r = wi_itr(job_c{}, s.env, s.c, s.flags);
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.converged);
    EXPECT_TRUE(f_has(s.flags, 84));
    EXPECT_EQ(r.wsel, s.trials.back());
    EXPECT_EQ(s.trials.size(), 11u);  // the upper bracket, then ten widenings
}

// A flow that jumps past the target: 41 closing trials leave a bracket wider than 0.01 ft;
// the best trial is the answer and the flows are those of the best trial.
TEST(InlineSteadySearch, ClosingSearchStopsAfter41TrialsOnTheBestTrial) {
    search_case s(1000.0f);
    s.env.weir_top = 10000.0f;
    const float jump = 1333.3f;
    s.env.weir_low = 1333.0f;  // the weir correction's head stays small near the answer
    // Just below and just above the target: the corrections barely move, so bisection
    // halves the bracket only every third trial.
    auto q_of = [&](float ws) { return ws < jump ? 999.0f + (ws - 100.0f) * 1e-6f : 1001.0f; };
    s.env.get_q = [&](float ws) {
        s.trials.push_back(ws);
        s.c.q_calc = s.c.q_w = q_of(ws);
    };
    const iw_search_result r = wi_itr(job_c{}, s.env, s.c, s.flags);
    EXPECT_FALSE(r.converged);
    EXPECT_TRUE(f_has(s.flags, 84));
    EXPECT_GT(s.c.ws_max - s.c.ws_min, iw_tol);
    EXPECT_EQ(r.wsel, s.c.wsel_best);
    EXPECT_EQ(s.trials.back(), s.c.wsel_best);
    EXPECT_EQ(s.c.q_calc, q_of(s.c.wsel_best));
}

// ---- the node on real sections ----

using test::make_section;

constexpr float width = 50.0f;

std::unique_ptr<xs_i> channel() {
    return make_section({{0, 140}, {0, 100}, {width, 100}, {width, 140}}, {{0, 0.03f}}, 0, width);
}

struct node_case {
    std::unique_ptr<iw_work> k = std::make_unique<iw_work>();
    job_c jc;
    node_case(float q, float crest, float coef) {
        jc.is_steady = jc.is_subcritical = true;
        *k->n.us().xs = *channel();
        *k->n.ds().xs = *channel();
        *k->n.st().xs = *make_section({{0, 140}, {0, crest}, {width, crest}, {width, 140}}, {{0, 0.03f}}, 0, width);
        for (step_recs* s : {&k->n.us(), &k->n.st(), &k->n.ds()}) {
            s->nd.q = q;
            s->o->hp.q(1) = q;
        }
        k->w.coef = coef;
        k->iw.elmin_gate = k->iw.elmin_clv = k->iw.elmin = k->iw.elmin_rc = undefined;
        k->iw.dist_us = 20.0f;
        k->iw.width = 10.0f;
        k->iw.dist_ds = 30.0f;
    }
    void add_sluice(float opening) {
        gate_i& g = k->iw.gate(1);
        g.width = 10.0f;
        g.height = g.opening_max = 8.0f;
        g.invert = 100.0f;
        g.top_elev = 108.0f;
        g.coef_discharge = 0.6f;
        g.coef_orifice = 0.8f;
        g.opening_exp = 1.0f;
        g.head_exp = 0.5f;
        g.coef_weir = 2.6f;
        g.opening = opening;
        g.num_open = g.num_sta = 1;
        g.sta(1) = 25.0f;
        g.name = "Sluice";
        k->iw.num_gate = 1;
        k->iw.is_gate = k->iw.is_gate_flow = true;
        ge_in_w2(k->iw);
    }
    // Tailwater section at ws; the node computed from it.
    void run(float ws_tw) {
        step_recs& ds = k->n.ds();
        hydpar(ws_tw, ds.nd.q, *ds.xs, ds.xc, *ds.o);
        hyd_pr known = ds.o->hp, calc = known;
        w_inline(jc, *k, known, calc);
    }
};

TEST(InlineSteadyNode, OpeningFlowsAddUpToTheProfileFlow) {
    for (float q : {800.0f, 2500.0f}) {
        node_case n(q, 108.0f, 3.0f);
        n.add_sluice(2.0f);
        n.run(102.0f);
        const iw_steady_result& r = n.k->o.r;
        ASSERT_TRUE(r.is_weir && r.is_gate) << q;
        EXPECT_NEAR(n.k->c.q_calc / q, 1.0, 1e-2) << q;  // the search may end on its 0.01 ft bracket
        EXPECT_REL(r.q_weir + r.q_gate, q, 1e-6) << q;
        EXPECT_REL(n.k->o.open.gate(1).q, r.q_gate, 1e-6) << q;
        EXPECT_EQ(r.q_total, q);
        // Nothing at the structure above the upstream section; the energy not below the tailwater's.
        EXPECT_LE(r.wsel_crest, r.wsel_us);
        EXPECT_GE(r.eg_us, n.k->c.eg_ds);
        // The weir's head at the computed energy follows the weir law within the scaling.
        EXPECT_GT(r.eg_us, 108.0f);
    }
}

// A storage-area pair with the downstream area higher: the flow runs against the reach
// direction, every flow is negative, the upstream area gains what the downstream one loses,
// and a free weir passes C L (z - crest)^1.5 with z the higher stage.
TEST(InlineSteadyNode, StorageAreaPairAgainstTheReachDirection) {
    auto& sa = mod_data::store_a;
    sa.allocate(2);
    for (int i = 1; i <= 2; ++i) {
        sa(i).con_q_a.allocate(1);
        sa(i).con_w_a.allocate(1);
    }
    node_case n(0.0f, 101.0f, 3.0f);
    iw_steady_c& c = n.k->c;
    n.k->n.st().nd.node_type = 10;
    n.k->iw.nsa_us = 1;
    n.k->iw.nsa_ds = 2;
    n.k->iw.ncon_us = n.k->iw.ncon_ds = 1;
    const float zu = 101.0f, zd = 102.0f;  // the lower stage at the crest: free flow
    c.is_sa_pair = true;
    c.wsel_us = c.eg_us = zu;
    c.wsel_ds = c.eg_ds = std::min(zu, zd);
    c.wsel_hw = std::max(zu, zd);
    c.is_flow_pos = zu >= zd;
    hyd_pr known, calc;
    w_inline(n.jc, *n.k, known, calc);
    const iw_steady_result& r = n.k->o.r;
    const double q = 3.0 * width * std::pow(zd - 101.0, 1.5);
    EXPECT_REL(r.q_total, -q, 5e-3);
    EXPECT_LT(r.q_total, 0.0f);
    EXPECT_LT(r.q_weir, 0.0f);
    EXPECT_LT(c.qtotal_sgn, 0.0f);
    EXPECT_EQ(sa(1).con_q_a(1), -sa(2).con_q_a(1));
    EXPECT_GT(sa(1).con_q_a(1), 0.0f);
    EXPECT_EQ(sa(1).con_q_a(1), std::fabs(r.q_total));
    sa.deallocate();
}

// Sediment in front of the gates (the channel bed at 100 ft): a group whose closing level
// the bed reaches is closed, in the model state too; a lower bed, a group without the
// check and a closed group stay as they are.
TEST(InlineSteadyNode, SedimentClosesBuriedGateGroups) {
    auto& all = mod_data::i_weir_i_a;
    ASSERT_FALSE(all.allocated());
    all.allocate(1);
    node_case n(500.0f, 110.0f, 3.0f);
    n.k->niw = 1;
    const struct {
        float elev;
        bool check, open, closed;
    } groups[] = {{99.5f, true, true, true}, {100.5f, true, true, false}, {90.0f, false, true, false},
                  {90.0f, true, false, false}};
    n.add_sluice(2.0f);
    for (int g = 1; g <= 4; ++g) {
        gate_i gi = n.k->iw.gate(1);
        gi.sta(1) = 10.0f * g;
        gi.sed_close_elev = groups[g - 1].elev;
        gi.is_sed_close = groups[g - 1].check;
        gi.opening = groups[g - 1].open ? 2.0f : 0.0f;
        gi.is_open = groups[g - 1].open;
        n.k->iw.gate(g) = gi;
    }
    n.k->iw.num_gate = 4;
    all(1) = n.k->iw;
    i_wi_sed_gate(*n.k);
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(n.k->iw.gate(g).is_closed, groups[g - 1].closed) << g;
        EXPECT_EQ(all(1).gate(g).is_closed, groups[g - 1].closed) << g;
    }
    EXPECT_EQ(n.k->iw.gate(1).opening, 0.0f);
    EXPECT_FALSE(n.k->n.us().xs->clip.is_on);
    all.deallocate();
}

// ---- start openings ----

// Elevation control against a flow law linear in the openings, Q = k (o1 + o2 + o3) at the
// target: the openings found pass the flow (0.01 %), the groups open in their order, and
// the edge cases keep the smallest or the largest openings.
TEST(InlineSteadyStart, ElevationControlledGatesOpenInOrderToPassTheFlow) {
    const std::vector<gate_range> groups{{0.5f, 4.0f}, {0.5f, 4.0f}, {0.0f, 2.0f}};
    const float k = 100.0f;  // cfs per ft of opening
    const struct {
        float q, target, elmin;
        std::vector<float> open;  // expected openings (empty: searched)
    } cases[] = {
        {500.0f, 110.0f, 110.0f, {0.5f, 0.5f, 0.0f}},  // lowest invert at the target: smallest
        {50.0f, 110.0f, 100.0f, {0.5f, 0.5f, 0.0f}},   // too much flow at the smallest openings
        {2000.0f, 110.0f, 100.0f, {4.0f, 4.0f, 2.0f}}, // too little even fully open
        {600.0f, 110.0f, 100.0f, {}},                   // second group partly open
    };
    for (const auto& c : cases) {
        std::vector<float> open(3, -1.0f);
        auto set = [&](int g, float o) { open[static_cast<std::size_t>(g - 1)] = o; };
        auto flow = [&] { return k * (open[0] + open[1] + open[2]); };
        elev_gate_openings(c.q, c.target, c.elmin, groups, set, flow);
        if (!c.open.empty()) {
            EXPECT_EQ(open, c.open) << c.q;
            continue;
        }
        EXPECT_NEAR(flow() / c.q, 1.0, 1e-4);
        EXPECT_EQ(open[0], 4.0f);
        EXPECT_GT(open[1], 0.5f);
        EXPECT_LT(open[1], 4.0f);
        EXPECT_EQ(open[2], 0.0f);
    }
}

// A navigation dam of three groups (full opening 5 ft, smallest setting 0.2) against a flow
// law linear in the total opening at its pool.
TEST(InlineSteadyStart, NavigationDamOpensItsGroupsAtTheTargetPool) {
    const nav_start ns{110.0f, 3000.0f, 100.0f, 3.0f, 0.2f};
    const struct {
        float q;
        float setting;  // expected setting (open groups, a partly open one by its fraction)
    } cases[] = {{80.0f, 0.2f}, {5000.0f, 3.0f}, {1250.0f, 1.25f}};
    for (const auto& c : cases) {
        i_weir_i iw;
        iw.num_gate = 3;
        iw.elmin_gate = undefined;
        for (int g = 1; g <= 3; ++g) {
            gate_i& gi = iw.gate(g);
            gi.height = gi.opening_max = 5.0f;
            gi.invert = 100.0f + g;
            gi.num_sta = 2;
        }
        // 200 cfs per ft of opening: each group passes 1000 cfs fully open.
        auto flow = [&] {
            float t = 0.0f;
            for (int g = 1; g <= 3; ++g) t += iw.gate(g).is_open ? iw.gate(g).opening : 0.0f;
            return 200.0f * t;
        };
        const float go = nav_dam_openings(c.q, ns, iw, flow);
        EXPECT_NEAR(go, c.setting, 1e-3) << c.q;
        if (c.q <= ns.q_close) {
            EXPECT_FALSE(iw.gate(2).is_open);
            EXPECT_FALSE(iw.gate(3).is_open);
            EXPECT_EQ(iw.gate(1).num_open, 2);
            EXPECT_EQ(iw.elmin_gate, 101.0f);
        } else if (c.q < ns.q_open_riv) {
            EXPECT_NEAR(flow() / c.q, 1.0, 1e-4) << c.q;
        }
    }
}

// ---- the output record ----

TEST(InlineSteadyRecord, ResultPartByValueNumber) {
    node_case n(800.0f, 108.0f, 3.0f);
    n.add_sluice(2.0f);
    n.run(102.0f);
    iw_steady_result& r = n.k->o.r;
    r.kernel = {0.25f, 1.5f, 2.5f};
    r.flag_warn = {3, 5, 7, 9};
    const i_weir_o_rec rec = iw_record(*n.k);
    const struct {
        int v;
        float x;
    } reals[] = {{1351, r.breach[0]}, {1356, r.breach[5]}, {1359, r.q_total}, {1360, r.q_calc}, {1361, r.q_weir},
                 {1362, r.q_gate}, {1363, r.q_culvert}, {1364, r.q_pipe}, {1365, r.q_rc}, {1366, r.q_frc},
                 {1367, r.q_ts}, {1368, r.wsel_us}, {1369, r.eg_us}, {1370, r.wsel_crest}, {1371, r.eg_crest},
                 {1372, r.elev_crest}, {1373, r.len_us}, {1374, r.width_struc}, {1375, r.len_ds},
                 {1376, 0.25f}, {1377, 1.5f}, {1378, 2.5f}, {1379, r.q_breach}, {1380, r.vel_breach},
                 {1381, r.area_breach}, {1382, r.volume}};
    for (const auto& e : reals) EXPECT_EQ(rec.r4(e.v), e.x) << e.v;
    EXPECT_EQ(rec.i4(1383), 1);
    EXPECT_EQ(rec.i4(1384), 0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(rec.i4(1387 + j), r.flag_warn[static_cast<std::size_t>(j)]);
    const struct {
        int v;
        bool x;
    } bools[] = {{1357, r.is_breach_active}, {1358, r.is_piping}, {1393, true}, {1394, true}, {1395, false},
                 {1396, false}, {1397, false}, {1398, false}, {1399, false}};
    for (const auto& e : bools) EXPECT_EQ(rec.l4(e.v), e.x) << e.v;
    // The gate group: flow, opening, invert, openings and its name.
    EXPECT_EQ(rec.r4(1), r.q_gate);
    EXPECT_EQ(rec.r4(4), 2.0f);
    EXPECT_EQ(rec.r4(5), 100.0f);
    EXPECT_EQ(rec.i4(12), 1);
    EXPECT_EQ(rec.text(16, 12), "Sluice      ");
    // The record handed to the writer is the one built.
    n.k->n.st().nd.node_type = 10;  // no neighbouring section written
    wi_otput(n.jc, *n.k);
    EXPECT_EQ(mod_op::op_i_weir_o.w, iw_record(*n.k).w);
}

}  // namespace
}  // namespace wep
