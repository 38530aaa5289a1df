// Navigation dams: gate-setting moves at the rates with time carried into the next group,
// openings from a setting with the corrections of a gate clear of the water, the first
// scheduled decision aligned to its clock time, and target flows of pool and hinge control
// worked by hand from the limit set.
#include <gtest/gtest.h>

#include <vector>

#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "structures/nav_dam.h"
#include "test_util.h"

namespace wep {
namespace {

// A dam of four gate groups (sills at 90, largest opening 4 ft, rates 0.4 ft/min = 0.1 group
// per minute) at node 2 between the sections of nodes 1 and 3 of one reach.
class NavDam : public ::testing::Test {
protected:
    void SetUp() override {
        c_job_cont.theta = 1.0f;
        c_job_cont.dt_sec = 300.0f;
        mod_un_data::gate_con_a.allocate(4);
        mod_profile::gate_num_prof_a.allocate(1, 4);
        iw.num_gate = 4;
        iw.is_nav_dam = true;
        for (int k = 1; k <= 4; ++k) {
            gate_i& g = iw.gate(k);
            g.invert = 90.0f;
            g.top_elev = 100.0f;
            g.opening_max = 4.0f;
            g.gate_no = k;
            g.gate_con_pt = k;
            gate_con& gc = mod_un_data::gate_con_a(k);
            gc.opening_max = 4.0f;
            gc.opening_min = 0.0f;
            gc.rate_open = gc.rate_close = 0.4f;
            mod_profile::gate_num_prof_a(1, k) = 1;
        }
        nav.set_min = 0.0f;
        nav.set_max = 4.0f;
        nav.tol = 0.01f;
        // Network: node 1 and 3 sections 1 and 2, the dam at node 2; 200 cfs at the dam and
        // 50 cfs of lateral inflow at its headwater section.
        mod_data::node_a.allocate(3);
        for (int n = 1; n <= 3; ++n) mod_data::node_a(n).reach_pt = 1;
        mod_data::node_a(2).node_type = 5;
        mod_tepo::node2ics.allocate(3);
        mod_tepo::node2ics(1) = mod_tepo::node2ics(2) = 1;
        mod_tepo::node2ics(3) = 2;
        for (auto* a : {&mod_ccomp::z, &mod_ccomp::dz, &mod_ccomp::q, &mod_ccomp::dq}) a->allocate(2);
        mod_ccomp::q(1) = mod_ccomp::q(2) = 200.0f;
        mod_un_data::q_lat_ics_a.allocate(2);
        mod_un_data::q_lat_ics_a(1) = 50.0f;
        mod_data::reach.allocate(1);
        mod_data::reach(1).node_first = 1;
        mod_data::reach(1).node_last = 3;
        // Limit set 1 at node 1: stages 110 (open river) down to 99 (closed), target band
        // 102..104; open-river flow 5000, factors 1.5, 1.2, 0.5, 0.8, closed flow 10.
        const float v[15] = {110, 108, 106, 104, 103, 102, 101, 100, 99, 5000, 1.5f, 1.2f, 0.5f, 0.8f, 10};
        for (int k = 1; k <= 15; ++k) nav.point(1).setting(k) = v[k - 1];
        nav.point(1).node = 1;
        nav.num_point = 1;
        nav.num_sum_node = 1;
        nav.sum_node(1) = 1;
        nav.is_scheduled = true;
        nav.hr_between_sets = 24.0f;
    }
    i_weir_i iw;
    nav_dam_op nav;
};

// Moves over a step: a group needs 10 minutes; a finished group hands the rest of the step to
// the next; a search asking for the other direction holds a pass.
TEST_F(NavDam, SettingMovesCarryTimeIntoTheNextGroup) {
    struct Case {
        float start, dt;
        bool need_open, need_close;
        float go_open, go_close;
    };
    const std::vector<Case> cases{
        {2.0f, 600.0f, false, false, 3.0f, 1.0f},  // whole setting: opening works group 3, closing group 2
        {2.8f, 300.0f, false, false, 3.3f, 2.3f},  // 2 minutes finish group 3, 3 more open group 4
        {0.0f, 300.0f, false, false, 0.5f, 0.0f},  // nothing open: closing stays at 0
        {2.8f, 300.0f, false, true, 2.8f, 2.3f},
        {2.8f, 300.0f, true, false, 3.3f, 2.8f},
        {3.8f, 300.0f, false, false, 4.0f, 3.3f},  // the last group ends the move
    };
    for (const Case& k : cases) {
        nav.set_now = k.start;
        nav_sw::set(nav, nav_sw::need_open, k.need_open);
        nav_sw::set(nav, nav_sw::need_close, k.need_close);
        const nav_moves m = nav_setting_move(nav, iw, k.dt);
        EXPECT_ABS(m.go_open, k.go_open, 1e-5) << "from " << k.start;
        EXPECT_ABS(m.go_close, k.go_close, 1e-5) << "from " << k.start;
    }
}

// Setting 2.25 in deep water: groups 1 and 2 fully open, group 3 a quarter, group 4 shut.
// In 1 ft of water a half-open under-flow gate (2 ft > 1.2 ft) opens fully when the dam opens
// and drops to 1.2 ft when it closes; an overflow gate whose crest stands above the water is
// lowered to it.
TEST_F(NavDam, OpeningsFromASetting) {
    EXPECT_EQ(un_gate_open_get(2.25f, iw, 100.0f, nav), 90.0f);
    const float expect[4] = {4.0f, 4.0f, 1.0f, 0.0f};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_FLOAT_EQ(iw.gate(k).opening, expect[k - 1]);
        EXPECT_FLOAT_EQ(mod_un_data::gate_con_a(k).opening, expect[k - 1]);
        EXPECT_EQ(iw.gate(k).is_open, k <= 3);
    }
    nav.is_opening = true;
    un_gate_open_get(2.5f, iw, 91.0f, nav);
    EXPECT_FLOAT_EQ(iw.gate(3).opening, 4.0f);
    EXPECT_FLOAT_EQ(nav.set_now, 3.0f);
    nav.is_opening = false;
    nav.is_closing = true;
    un_gate_open_get(2.5f, iw, 91.0f, nav);
    EXPECT_FLOAT_EQ(iw.gate(3).opening, 1.2f);
    EXPECT_FLOAT_EQ(nav.set_now, 2.3f);

    nav.is_closing = false;
    nav.is_opening = true;
    iw.gate(1).is_overflow = true;
    EXPECT_FLOAT_EQ(un_gate_open_get(0.25f, iw, 98.0f, nav), 98.0f);  // crest at 99 lowered to the water
    EXPECT_FLOAT_EQ(iw.gate(1).opening, 2.0f);
    EXPECT_FLOAT_EQ(nav.set_now, 0.5f);
}

// The first call aligns the first decision to the clock time within the interval (the current
// hour of the day is 8): 10:00 gives 2 h, 06:00 gives 22 h; without a schedule it stays as it
// falls. The first call also asks the search for the dam's present flow.
TEST_F(NavDam, FirstDecisionAlignedToItsClockTime) {
    struct Case {
        float hhmm, inc, next;
    };
    for (const Case& k : std::vector<Case>{{1000, 24, 2}, {600, 24, 22}, {600, 0, -2}, {830, 0.25f, 0.25f}}) {
        nav_dam_op d = nav;
        d.is_first_pending = true;
        d.time_next_set = k.hhmm;
        d.hr_between_sets = k.inc;
        d.time_last_solution = undefined;
        c_job_cont.hour = 8.0;
        un_nav_go(-1.0f, c_job_cont.dt_sec, 0, 2, iw, 100.0f, d);  // warm-up time: no decision
        EXPECT_FLOAT_EQ(d.time_next_set, k.next) << k.hhmm << " every " << k.inc << " h";
        EXPECT_TRUE(nav_sw::get(d, nav_sw::q_set));
        EXPECT_FLOAT_EQ(d.q_set, 200.0f);
        EXPECT_FALSE(d.is_first_pending);
    }
}

// Scheduled decisions by hand (dam flow 200, control-point flow 250, band 102..104).
TEST_F(NavDam, TargetFlowsOfPoolAndHingeControl) {
    struct Case {
        const char* what;
        bool is_pool;
        float z, z_last, q_last;
        float q_set;
        bool opening;
    };
    const std::vector<Case> cases{
        {"pool, in the band", true, 103.0f, 103.0f, 200.0f, 225.0f, true},      // (250 + 200) / 2
        {"pool, above the band", true, 105.0f, 104.5f, 200.0f, 300.0f, true},   // 250 x 1.2
        {"pool, low", true, 100.5f, 100.5f, 200.0f, 130.0f, false},             // 200 x (0.8 + 0.5) / 2
        {"pool, above open river", true, 111.0f, 111.0f, 200.0f, undefined, true},
        {"hinge only, capped", false, 105.0f, 104.5f, 220.0f, 264.0f, true},    // 300 capped at 1.2 x 220
    };
    for (const Case& k : cases) {
        nav_dam_op d = nav;
        d.is_pool = k.is_pool;
        d.time_next_set = 0.0f;
        d.time_last_solution = undefined;
        d.ws_target_last = d.ws_dam_last = k.z_last;
        d.q_target_last = d.q_dam_last = k.q_last;
        mod_ccomp::z(1) = k.z;
        un_nav_go(1.0f, c_job_cont.dt_sec, 0, 2, iw, k.z, d);
        EXPECT_REL(d.q_set, k.q_set, 1e-5) << k.what;
        EXPECT_EQ(d.is_opening, k.opening) << k.what;
        EXPECT_EQ(d.is_closing, !k.opening) << k.what;
        EXPECT_FLOAT_EQ(d.time_next_set, 24.0f) << k.what;  // the next scheduled decision
        EXPECT_FLOAT_EQ(d.set_now, k.opening ? 0.5f : 0.0f) << k.what;  // one step's move from shut
    }
}

}  // namespace
}  // namespace wep
