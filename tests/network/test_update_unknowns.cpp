// Step-end update: changes applied with previous-step copies, the invert floor, extremes
// only from time 0 on, the abort limit (equality passes, slicing short of its finest level
// defers; the kept pass of a 1D/2D redo at its limit measured by the step's change too), storage-area stages, volumes and net flows, warm-up hold, and segment volume
// errors. Truth: hand-computed stages, volumes and flows.
#include <gtest/gtest.h>

#include <cmath>

#include "netbound_fixture.h"
#include "network/network_work.h"
#include "state/q2d_area.h"
#include "state/step_clock_fixture.h"
#include "test_util.h"

using namespace netbound_test;

namespace {

void two_points() {
    toy_network(2, 1, 0, 0);
    set_reach(1, 1, 2, "RIVER");
    c_iter.tol_ws = 0.1f;
    for (int n = 1; n <= 2; ++n) {
        mod_data::cvar_xs_a(n).z_min = 10.0f;
        cc::z(n) = 12.0f;
        cc::z_d_a(n) = 12.0;
        cc::q(n) = 50.0f;
    }
    mod_un_con::is_time_slicing = false;
}

}  // namespace

// Changes applied, start-of-step copies kept; a stage that falls below the invert plus
// 1.1 x tolerance (10.11) is raised there and its rise becomes the largest change.
TEST(UpdateUnknowns, AppliesChangesWithInvertFloor) {
    network_work net;  // the network's step record
    two_points();
    cc::dz(1) = 0.5f;
    cc::dq(1) = -5.0f;
    cc::dz(2) = -1.95f;  // 10.05: below the floor, where the step's last iteration lifted it
    stage_floor_lift(2);
    cc::dz_max = 0.01f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(cc::z(1), 12.5f);
    EXPECT_EQ(cc::q(1), 45.0f);
    EXPECT_EQ(cc::z_prev_a(1), 12.0f);
    EXPECT_EQ(cc::q_prev_a(1), 50.0f);
    EXPECT_EQ(cc::dz(1), 0.0f);
    EXPECT_EQ(cc::dq(1), 0.0f);
    EXPECT_ABS(cc::z(2), 10.11, 1e-6);
    EXPECT_EQ(cc::z_d_a(2), static_cast<double>(cc::z(2)));
    EXPECT_ABS(mod_qvx_best::xs_qvx_a(2).dz_error, 0.06, 1e-5);
    EXPECT_EQ(cc::nz_max, 2);
    // Reach-end records follow.
    EXPECT_EQ(net.reach_ends.us_a(1).stage, 12.5f);
    EXPECT_EQ(net.reach_ends.ds_a(1).flow, 50.0f);
    // Exactly at the floor: raised by 0, the largest change is left alone.
    cc::dz_max = 0.01f;
    cc::nz_max = 0;
    cc::dz(2) = 0.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_ABS(cc::z(2), 10.11, 1e-6);
    EXPECT_EQ(cc::nz_max, 0);
}

// Which sections under the floor (10.11) the step's end lifts to it: those at or under their
// invert, those the step held at a floor (a row's dry head, the last iteration's lift), those
// whose flow their table cannot convey at their stage under a friction slope of one (the table:
// 1,000 cfs of conveyance a foot of depth, 50 cfs at 10.05) and those whose flow is not
// downstream (none, or running back up the reach); one the rows settled between its invert and
// the floor carrying water downstream keeps its stage, which carries the water the boundaries
// brought. A lift of an earlier iteration is forgotten once the rows solve for the section
// again, and every mark ends with the step.
TEST(UpdateUnknowns, StepEndFloorLiftsOnlyHeldOrImpossibleSections) {
    struct Case {
        const char* what;
        float stage, flow;
        int mark;  // 0 none, 1 a row's hold, 2 the last iteration's lift, 3 a lift forgotten
        float expected;
    } cases[] = {{"settled by its rows", 10.05f, 20.0f, 0, 10.05f},
                 {"under its invert", 9.95f, 20.0f, 0, 10.11f},
                 {"a dry head held by its row", 10.05f, 20.0f, 1, 10.11f},
                 {"lifted by the last iteration", 10.05f, 20.0f, 2, 10.11f},
                 {"lifted by an iteration before the last", 10.05f, 20.0f, 3, 10.05f},
                 {"500 cfs at 0.05 ft", 10.05f, 500.0f, 0, 10.11f},
                 {"draining back up the reach", 10.05f, -20.0f, 0, 10.11f},
                 {"no flow", 10.05f, 0.0f, 0, 10.11f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        network_work net;
        two_points();
        linear_table(1, 10.0f, 2);
        linear_table(2, 10.0f, 2);
        cc::q(2) = k.flow;
        cc::dz(2) = k.stage - 12.0f;
        if (k.mark == 1) stage_floor_hold(2);
        if (k.mark >= 2) stage_floor_lift(2);
        if (k.mark == 3) stage_floor_lifts_clear();
        update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
        EXPECT_ABS(cc::z(2), k.expected, 1e-5);
        // the step's marks end with it
        cc::dz(2) = k.stage - cc::z(2);
        update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
        EXPECT_ABS(cc::z(2), k.stage <= 10.0f || k.flow > 50.0f || !(k.flow > 0.0f) ? 10.11f : k.stage, 1e-5);
    }
}

// Extremes only from time 0 on.
TEST(UpdateUnknowns, ExtremesOnlyFromTimeZero) {
    network_work net;  // the network's step record
    two_points();
    cc::zmax.fill(-3.4e38f);
    cc::t = -1.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(cc::zmax(1), -3.4e38f);
    cc::t = 2.0f;
    cc::dz(1) = 1.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(cc::zmax(1), 13.0f);
    EXPECT_EQ(cc::time_at_zmax(1), 2.0f);
}

// A largest change equal to the limit passes; one above it ends the run with the solver
// failure lines, unless time slicing is short of its finest level or a 1D/2D redo pass is
// running short of its last.
TEST(UpdateUnknowns, AbortLimit) {
    network_work net;  // the network's step record
    two_points();
    mod_data::node_a.allocate(2);
    mod_tepo::ics2node.allocate(2);
    mod_tepo::ics2node(1) = 1;
    mod_data::node_a(1).river_name = "RIVER";
    ccdate = "01JAN2020";
    mod_misc::dz_max_abort = 2.0f;
    cc::dz_max = 2.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_FALSE(mod_misc::is_unstable);
    mod_un_con::is_time_slicing = true;
    mod_un_con::is_time_slice_final = false;
    cc::dz_max = 2.5f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_FALSE(mod_misc::is_unstable);
    mod_un_con::is_time_slicing = false;
    mod_redo::is_redo_in_progress = true;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_FALSE(mod_misc::is_unstable);
    mod_redo::is_redo_in_progress = false;
    cc::nz_max = 1;
    c_iter.iter_max = 20;
    wep::test::CaptureOutput out;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_TRUE(mod_misc::is_unstable);
    EXPECT_EQ(c_iter.iter_max, 0);
    EXPECT_NE(out.text().find("****   ERROR:  Solution Solver Failed   ****"), std::string::npos);
    EXPECT_NE(out.text().find("Minimum error exceeds allowable tolerance at   01JAN2020"), std::string::npos);
    EXPECT_NE(out.text().find("RIVER"), std::string::npos);
    mod_misc::is_unstable = false;
}

// The pass a 1D/2D redo keeps at its iteration limit is judged like a step outside the redo,
// and by the stage change of the whole step too: a step whose network iterations settled (largest correction
// 0.01 ft below the limit of 2 ft) on a change of 3 ft ends the run there, as does a change
// that is not a number; an earlier pass of the redo and a step outside it are judged by the
// corrections.
TEST(UpdateUnknowns, KeptRedoPassAtItsLimitIsMeasuredByTheStepsChange) {
    network_work net;  // the network's step record
    struct Case {
        const char* what;
        bool in_redo, is_last;
        float dz1;
        bool unstable;
    } cases[] = {{"outside a redo", false, false, 3.0f, false},
                 {"a pass short of the limit", true, false, 3.0f, false},
                 {"the kept pass, 3 ft", true, true, 3.0f, true},
                 {"the kept pass, 2 ft (the limit passes)", true, true, -2.0f, false},
                 {"the kept pass, not a number", true, true, std::nanf(""), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        two_points();
        mod_data::node_a.allocate(2);
        mod_tepo::ics2node.allocate(2);
        mod_tepo::ics2node(1) = mod_tepo::ics2node(2) = 1;
        mod_data::node_a(1).river_name = "RIVER";
        ccdate = "01JAN2020";
        mod_misc::dz_max_abort = 2.0f;
        mod_misc::is_unstable = false;
        c_iter.iter_max = 20;
        cc::dz_max = 0.01f;
        cc::nz_max = 1;
        cc::dz(1) = 0.0f;
        cc::dz(2) = c.dz1;
        mod_redo::is_redo_in_progress = c.in_redo;
        mod_redo::is_redo_last_pass = c.is_last;
        wep::test::CaptureOutput out;
        update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
        EXPECT_EQ(mod_misc::is_unstable, c.unstable);
        if (c.unstable) {
            EXPECT_EQ(cc::nz_max, 2) << "the place of the change";
            EXPECT_NE(out.text().find("****   ERROR:  Solution Solver Failed   ****"), std::string::npos);
        }
        mod_redo::is_redo_in_progress = mod_redo::is_redo_last_pass = false;
        mod_misc::is_unstable = false;
    }
}

// Storage areas: the new stage (never below the minimum elevation), the volume at it and
// the net flow (V - V_prev)/dt; held during warm-up with the hold switch; a 2D flow area
// keeps its stage; every change is cleared.
TEST(UpdateUnknowns, StorageAreas) {
    network_work net;  // the network's step record
    toy_network(0, 0, 0, 2);
    cc::t = 1.0f;
    for (int s = 1; s <= 2; ++s) {
        mod_data::store_a(s).el_min = 100.0f;
        mod_storage::surfa(s) = 1000.0f;
        mod_storage::z0sa(s) = 100.0f;
        mod_storage::zsa(s) = 101.0f;
        mod_storage::zsa_d_a(s) = 101.0;
        mod_storage::vsa(s) = 1000.0f;
        mod_storage::dzsa(s) = 0.36f;
    }
    mod_data::store_a(2).is_q2d = true;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_ABS(mod_storage::zsa(1), 101.36, 1e-5);
    EXPECT_ABS(mod_storage::vsa(1), 1360.0, 1e-2);
    EXPECT_ABS(mod_storage::qsa(1), 0.1, 1e-5);  // 360 ft3 in 3600 s
    EXPECT_EQ(mod_storage::zsa(2), 101.0f);
    EXPECT_EQ(mod_storage::dzsa(1), 0.0f);
    EXPECT_EQ(mod_storage::dzsa(2), 0.0f);
    EXPECT_ABS(cc::zsamax(1), 101.36, 1e-5);
    // Below the bottom: held at the minimum elevation.
    mod_storage::dzsa(1) = -5.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(mod_storage::zsa(1), 100.0f);
    EXPECT_EQ(mod_storage::vsa(1), 0.0f);
    // Warm-up with the hold switch: stage kept, change cleared.
    mod_time::is_warmup = true;
    mod_un_con::is_keep_store_wsel_warmup = true;
    mod_storage::dzsa(1) = 1.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(mod_storage::zsa(1), 100.0f);
    EXPECT_EQ(mod_storage::dzsa(1), 0.0f);
    mod_time::is_warmup = false;
    mod_un_con::is_keep_store_wsel_warmup = false;
}

// Segment volume error of a rectangular channel 50 ft wide, 1000 ft long: both ends rise
// 0.1 ft (stored 5000 ft3) while 5000/3600 cfs more enters than leaves: error 0; with no
// flow difference the error is the -5000 ft3 stored without inflow.
TEST(UpdateUnknowns, SegmentVolumeError) {
    two_points();
    for (int n = 1; n <= 2; ++n) linear_table(n, 10.0f, 2);
    mod_cxs::slgch(1) = 1000.0f;
    mod_cxs::slgv(1) = 1000.0f;
    cc::md_dq_error_fix_init(2);
    cc::z_prev_a(1) = cc::z_prev_a(2) = 12.0f;
    cc::z(1) = cc::z(2) = 12.1f;
    const float d = 5000.0f / 3600.0f;
    cc::q_prev_a(1) = 50.0f + d;
    cc::q_prev_a(2) = 50.0f;
    cc::q(1) = 60.0f + d;
    cc::q(2) = 60.0f;
    update_dq_error(1.0f);
    EXPECT_ABS(cc::dq_error_fix_a(1), 0.0, 0.5);
    cc::q(1) = 60.0f;
    cc::q_prev_a(1) = 50.0f;
    update_dq_error(1.0f);
    EXPECT_ABS(cc::dq_error_fix_a(1), -5000.0, 0.5);
    cc::is_dq_error_fix = false;
}

// The previous step's changes and errors of the sections are kept for the rules' section
// values: with such a value in the catalogue they take the step's best; with none the copies
// are left out (nothing else reads them).
TEST(UpdateUnknowns, PreviousChangesKeptForSectionRules) {
    network_work net;
    two_points();
    mod_data::var_get_misc_a.allocate(2);
    cc::dz_best(1) = 0.25f;
    cc::dq_best(2) = -4.0f;
    cc::dz_error_best_a(1) = 0.5f;
    cc::dq_error_best_a(2) = 3.0f;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(cc::dz_prev(1), 0.0f);
    EXPECT_EQ(cc::dq_error_prev_a(2), 0.0f);
    mod_data::var_get_misc_a(2).is_xs = true;
    update_unknowns(net.reach_ends, net.storage, test::clock_as_stored());
    EXPECT_EQ(cc::dz_prev(1), 0.25f);
    EXPECT_EQ(cc::dq_prev(2), -4.0f);
    EXPECT_EQ(cc::dz_error_prev_a(1), 0.5f);
    EXPECT_EQ(cc::dq_error_prev_a(2), 3.0f);
    mod_data::var_get_misc_a.deallocate();
}
