// A lateral structure at an iteration with its gate rules and as the old-river structure, both
// through wl_un: a rule's desired group flow or desired total flow is reached within the
// search tolerance at iteration 0 (truth: the free sluice-gate equation in closed form) with no
// trial flows left in the segments, the rules do not run at later iterations, and the
// old-river structure passes the share of the combined flow that the split asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/markers.h"
#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/rules.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"
#include "structures/lateral_unsteady_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float theta = 1.0f;

// A structure 100 ft long, crest at 120 ft (no weir flow), between river sections 1 and 2 at
// 110 ft spilling into storage area 1 at 99 ft, in two segments split at station 50. Node 3
// is a second river (the old-river branch). One sluice gate group of one gate 4 ft wide at
// station 25, sill at 100 ft, operated through control record 1 (openings 0 .. 6 ft, no rate
// limits) and rule set 1.
struct Structure {
    l_weir_i rec{};
    lw_un_rec s;
    iw_un_env env = test::with_run_clock<iw_un_env>();
    float keep_dt = 0.0f;

    Structure() {
        keep_dt = mod_time::time_delta;
        mod_time::time_delta = 0.1f;
        mod_ccomp::z.allocate(3);
        mod_ccomp::dz.allocate(3);
        mod_ccomp::q.allocate(3);
        mod_ccomp::dq.allocate(3);
        mod_tepo::node2ics.allocate(3);
        for (int32_t n = 1; n <= 3; ++n) {
            mod_tepo::node2ics(n) = n;
            mod_ccomp::z(n) = 110.0f;
        }
        mod_storage::zsa.allocate(1);
        mod_storage::dzsa.allocate(1);
        mod_storage::zsa(1) = 99.0f;
        rec.is_hw_ws() = true;  // works on water surfaces
        rec.num_gate = 1;
        gate_i& g = rec.gate(1);
        g.width = 4.0f;
        g.height = 8.0f;
        g.opening = 0.5f;
        g.invert = 100.0f;
        g.top_elev = 108.0f;
        g.coef_discharge = 0.6f;
        g.coef_orifice = 0.8f;
        g.opening_exp = 1.0f;
        g.head_exp = 0.5f;
        g.coef_weir = 3.0f;
        g.num_open = 1;
        g.num_sta = 1;
        g.sta(1) = 25.0f;
        g.is_open = true;
        g.gate_con_pt = 1;
        mod_un_data::gate_con_a.allocate(1);
        gate_con& cn = mod_un_data::gate_con_a(1);
        cn.opening = cn.opening_prev = 0.5f;
        cn.opening_max = 6.0f;
        cn.opening_min = 0.0f;
        cn.rate_open = cn.rate_close = undefined;
        cn.flow_tol = 0.001f;
        mod_data::rule_con_a.allocate(1);
        rec.is_rule = true;
        rec.rule_con_pt = 1;

        test::two_section_setup(s, 120.0f);
        lw_un_records(rec, s);
        s.weir.coef = 2.6f;
    }
    ~Structure() {
        mod_un_data::gate_con_a.deallocate();
        mod_data::rule_con_a.deallocate();
        mod_data::old_river = old_river_rec{};
        mod_time::time_delta = keep_dt;
    }
    rule_con& rule() { return mod_data::rule_con_a(1); }
    float run(int32_t iter) {
        wl_un_args a;
        a.nsec = 1;
        a.iter = iter;
        a.theta = theta;
        a.dt = 360.0f;
        return wl_un(mod_tepo::job_c, a, rec, s, env, 0.0f);
    }
};

// Free sluice flow of the gate: Q = Cd W B sqrt(2g H), head H = 10 ft above the sill.
double sluice_q(double b) { return 0.6 * 4.0 * b * std::sqrt(64.348 * 10.0); }

// A desired group flow and a desired total flow (the weir passes nothing) each open the gate
// until it passes that flow within the control record's tolerance; the structure's flow is the
// gate flow at the new opening alone, so no trial flow stays in the segments.
TEST(LateralUnsteadyRules, DesiredFlowReachedAtIterationZero) {
    struct Case {
        const char* what;
        bool is_total;
    };
    const double q_desired = sluice_q(2.5);
    for (const Case k : {Case{"group flow", false}, Case{"total flow", true}}) {
        SCOPED_TRACE(k.what);
        Structure f;
        if (k.is_total) {
            f.rule().is_lw_q_total_desired = true;
            f.rule().lw_q_total_desired = static_cast<float>(q_desired);
        } else {
            f.rule().gate_group_rule(1).is_q_gate_desired = true;
            f.rule().gate_group_rule(1).q_gate_desired = static_cast<float>(q_desired);
        }
        const float q = f.run(0);
        const float open = f.rec.gate(1).opening;
        EXPECT_GT(open, 0.5f);
        EXPECT_LE(std::fabs(sluice_q(open) - q_desired), 0.001 * q_desired);
        EXPECT_REL(q, sluice_q(open), 1e-4);
        EXPECT_REL(f.s.st.c.q_total, sluice_q(open), 1e-4);
        // The control record holds the opening the search found.
        EXPECT_EQ(mod_un_data::gate_con_a(1).opening, open);
    }
}

// After iteration 0 the rules do not run: a changed desired flow moves no gate.
TEST(LateralUnsteadyRules, RulesRunOnlyAtIterationZero) {
    Structure f;
    f.rule().gate_group_rule(1).is_q_gate_desired = true;
    f.rule().gate_group_rule(1).q_gate_desired = static_cast<float>(sluice_q(2.5));
    f.run(0);
    const float open = f.rec.gate(1).opening;
    f.rule().gate_group_rule(1).q_gate_desired = static_cast<float>(sluice_q(4.0));
    const float q = f.run(1);
    EXPECT_EQ(f.rec.gate(1).opening, open);
    EXPECT_REL(q, sluice_q(open), 1e-4);
}

// The old-river structure: main river 1000 cfs at node 1, branch 200 cfs at node 3, branch
// share 0.3. The split gives 0.3 * 1200 - 200 = 160 cfs, so that the branch then carries 0.3
// of the combined flow; without the split the prescribed flow; at iteration 10 the diversion
// the last convergence check asked for. The flow is the structure's total, in segment 2 alone,
// with no stage derivatives.
TEST(LateralUnsteadyOldRiver, SplitThroughTheStructure) {
    struct Case {
        const char* what;
        bool is_split;
        int32_t iter;
        float want;
    };
    for (const Case k : {Case{"split", true, 0, 160.0f}, Case{"prescribed", false, 0, 75.0f},
                         Case{"iteration 10", true, 10, 170.0f}}) {
        SCOPED_TRACE(k.what);
        Structure f;
        f.rec.is_div_rule() = true;
        f.rec.num_gate = 0;
        f.rec.is_rule = false;
        mod_ccomp::q(1) = 1000.0f;
        mod_ccomp::q(3) = 200.0f;
        old_river_rec& r = mod_data::old_river;
        r.is_active = k.is_split;
        r.frac = 0.3f;
        r.w2 = 75.0f;
        r.q_div_desired = 170.0f;
        r.q_div_act = 165.0f;
        r.node_div_us = 1;
        r.node_out_us = 3;
        const float q = f.run(k.iter);
        EXPECT_REL(q, k.want, 1e-6);
        const lw_calc& c = f.s.st.c;
        EXPECT_REL(c.q_total, k.want, 1e-6);
        EXPECT_EQ(c.q_sta[1], q);
        EXPECT_EQ(c.q_sta_tw[1], -q);
        EXPECT_EQ(c.dqdz_hw_sta[1], 0.0f);
        EXPECT_EQ(c.dqdz_tw_sta[1], 0.0f);
        if (k.is_split && k.iter == 0) {
            EXPECT_REL((200.0f + q) / 1200.0f, 0.3f, 1e-6);
        }
    }
}

}  // namespace
}  // namespace wep
