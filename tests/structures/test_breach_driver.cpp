// The structure breach driver: growth of the opening step by step against the rates worked
// out by hand, the pipe, triggers, the once-per-step guard, repair and re-arming, and the
// "Breach at" message.
#include <vector>

#include "core/markers.h"
#include "hydraulics/pump_stations.h"
#include "services/mod_writ.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/step_clock.h"
#include "structures/breach_adaptors.h"
#include "structures/breach_driver.h"
#include "structures/breach_lateral.h"
#include "input/read_un_values.h"
#include "state/lateral_structure.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr float dt = 1800.0f;  // half-hour steps

// A dam 100 ft high at the centreline, final opening 50 ft wide at elevation 90 with 2H:1V
// walls, formed in 5 h by equal rates: the width (50 ft) governs, 10 ft/h each way.
levee_breach_con dam() {
    levee_breach_con b;
    b.is_armed = true;
    b.time_update = -1.0e38f;
    b.time_repair = undefined;
    b.top = 100.0f;
    b.bottom_final = 90.0f;
    b.bottom_repair = 90.0f;
    b.width_max = 50.0f;
    b.slope_l_final = b.slope_r_final = 2.0f;
    b.formation_time = 5.0f;
    b.rate_down = b.rate_wide = 10.0f;
    b.is_trigger_wsel = true;
    b.trigger_wsel = 95.0f;
    return b;
}

TEST(BreachDriver, OpenGrowthFollowsTheRatesByHand) {
    levee_breach_con b = dam();
    struct row {
        float time, stage, bottom, width;
        bool formed;
    } rows[] = {
        {0.5f, 94.0f, 0.0f, 0.0f, false},      // below the trigger: closed
        {1.0f, 95.5f, 95.0f, 5.0f, false},     // starts at the top and grows in the same call
        {1.5f, 96.0f, 90.0f, 10.0f, false},    // bottom reaches the final elevation
        {2.0f, 96.0f, 90.0f, 15.0f, false},    // the width goes on alone
        {3.5f, 96.0f, 90.0f, 30.0f, false},
        {5.5f, 96.0f, 90.0f, 50.0f, false},    // width limited; time_end = 6.0
        {6.0f, 96.0f, 90.0f, 50.0f, true},
    };
    float t_prev = 0.0f;
    for (const row& r : rows) {
        for (float t = t_prev + 0.5f; t <= r.time + 1e-4f; t += 0.5f)
            levee_con(step_clock_of_step(), t, dt, t == r.time ? r.stage : 96.0f, b, 0);
        t_prev = r.time;
        if (r.time == 0.5f) {
            EXPECT_FALSE(b.is_breaching);
            continue;
        }
        EXPECT_TRUE(b.is_breaching) << r.time;
        EXPECT_FLOAT_EQ(b.bottom, r.bottom) << r.time;
        EXPECT_FLOAT_EQ(b.width, r.width) << r.time;
        EXPECT_EQ(b.is_full, r.formed) << r.time;
        EXPECT_EQ(b.slope_l, 2.0f);  // open start: final slopes from the start
    }
    EXPECT_EQ(b.time_start, 1.0f);
    EXPECT_EQ(b.time_full, 6.0f);
    EXPECT_EQ(b.pipe_top, undefined);
}

TEST(BreachDriver, ProgressionCurveScalesTheStepHours) {
    levee_breach_con b = dam();
    b.is_curve = true;
    b.num_curve = 3;
    b.curve_time_a(1) = 0.0f, b.curve_time_a(2) = 0.5f, b.curve_time_a(3) = 1.0f;
    b.curve_frac_a(1) = 0.0f, b.curve_frac_a(2) = 0.2f, b.curve_frac_a(3) = 1.0f;
    b.is_trigger_wsel = false;
    b.is_trigger_time = true;
    b.time_start = 0.25f;  // between two steps: starts at 0.5, the curve counts from 0.25
    levee_con(step_clock_of_step(), 0.5f, dt, 0.0f, b, 0);
    // t1 = 0.25/5 = 0.05, t2 = 0.15: F = 0.02 .. 0.06, T = 0.04 * 5 = 0.2 h: 2 ft each way.
    EXPECT_TRUE(b.is_breaching);
    EXPECT_FLOAT_EQ(b.width, 2.0f);
    EXPECT_FLOAT_EQ(b.bottom, 98.0f);
    EXPECT_EQ(b.time_full, 5.5f);
}

TEST(BreachDriver, OnlyTheFirstCallOfAStepActs) {
    levee_breach_con b = dam();
    levee_con(step_clock_of_step(), 1.0f, dt, 96.0f, b, 0);
    const float w = b.width;
    levee_con(step_clock_of_step(), 1.0f, dt, 96.0f, b, 0);
    levee_con(step_clock_of_step(), 1.2f, dt, 96.0f, b, 0);  // not later than half a step after the last update
    EXPECT_EQ(b.width, w);
    levee_con(step_clock_of_step(), 1.3f, dt, 96.0f, b, 0);
    EXPECT_GT(b.width, w);
}

TEST(BreachDriver, DurationTriggers) {
    mod_time::time_delta = 0.5f;
    struct d_case {
        bool cumulative;
        std::vector<float> stages;  // one a step, from t = 0.5
        float start;                // 0: never
    } cases[] = {
        // Cumulative, 1 h: 0.5 + 0.5 equals 1 (not above), the third step at the stage starts it.
        {true, {92, 91, 92, 80, 92, 92}, 2.5f},
        // Continuous, 1 h: a dip restarts the count.
        {false, {92, 92, 80, 92, 92, 92}, 3.0f},
        {false, {92, 80, 92, 80, 92, 80}, 0.0f},
    };
    for (const auto& c : cases) {
        levee_breach_con b = dam();
        b.is_trigger_wsel = false;
        b.is_trigger_dur = true;
        b.is_dur_cumulative = c.cumulative;
        b.trigger_wsel_dur = 91.5f;
        b.trigger_duration = 1.0f;
        float t = 0.0f;
        for (float s : c.stages) levee_con(step_clock_of_step(), t += 0.5f, dt, s, b, 0);
        EXPECT_EQ(b.is_breaching, c.start > 0.0f) << c.cumulative;
        if (c.start > 0.0f) {
            EXPECT_EQ(b.time_start, c.start) << c.cumulative;
        }
    }
}

TEST(BreachDriver, PipeGrowsThenOpensWithSlopesFromZero) {
    levee_breach_con b = dam();
    b.is_piping = true;
    b.pipe_elev = 94.0f;
    b.rate_down = 4.0f;
    b.rate_wide = 2.0f;
    levee_con(step_clock_of_step(), 1.0f, dt, 99.0f, b, 0);
    // Start: bottom = top = 94, then grows by 2 ft: room above 6 >= room below 4, so the
    // bottom drops by 1 and the top rises by 1.
    EXPECT_TRUE(b.is_pipe_flow);
    EXPECT_FLOAT_EQ(b.bottom, 93.0f);
    EXPECT_FLOAT_EQ(b.pipe_top, 95.0f);
    EXPECT_FLOAT_EQ(b.width, 1.0f);
    EXPECT_EQ(b.slope_l, undefined);
    levee_con(step_clock_of_step(), 1.5f, dt, 99.0f, b, 0);  // 92 .. 96
    levee_con(step_clock_of_step(), 2.0f, dt, 99.0f, b, 0);  // 91 .. 97
    levee_con(step_clock_of_step(), 2.5f, dt, 96.5f, b, 0);  // 90 .. 98: higher (8) than the depth (6.5): opens
    EXPECT_FALSE(b.is_pipe_flow);
    EXPECT_EQ(b.pipe_top, undefined);
    EXPECT_EQ(b.slope_l, 0.0f);
    // 3.5 h left to the end of formation.
    EXPECT_FLOAT_EQ(b.slope_rate_l, 2.0f / 3.5f);
    EXPECT_FLOAT_EQ(b.rate_down, 0.0f);  // the bottom is already final
    levee_con(step_clock_of_step(), 3.0f, dt, 96.5f, b, 0);
    EXPECT_FLOAT_EQ(b.slope_l, 0.5f * 2.0f / 3.5f);
}

TEST(BreachDriver, PipeAtTheBottomGrowsUpwards) {
    levee_breach_con b = dam();
    b.pipe_top = 91.0f;
    b.bottom = 90.0f;
    EXPECT_FALSE(levee_con_pipe(b, 3.0f));
    EXPECT_EQ(b.bottom, 90.0f);
    EXPECT_EQ(b.pipe_top, 94.0f);
    EXPECT_TRUE(levee_con_pipe(b, 7.0f));  // more than the room above
}

TEST(BreachDriver, RepairAndRearm) {
    for (bool time_trigger : {false, true}) {
        levee_breach_con b = dam();
        b.formation_time = 1.0f;
        b.is_repair = b.is_rearm = true;
        b.delay_repair = 1.0f;
        b.duration_repair = 2.0f;
        b.bottom_repaired = 100.0f;
        b.rate_down2 = b.rate_wide2 = 5.0f;
        b.is_trigger_time = time_trigger;
        b.time_start = time_trigger ? 1.0f : 1.0e30f;
        float t = 0.0f;
        auto step = [&](float stage) { levee_con(step_clock_of_step(), t += 0.5f, dt, stage, b, 0); };
        step(94.0f);
        step(96.0f);  // 1.0: starts, ends at 2.0; repair 3.0 .. 5.0
        EXPECT_EQ(b.time_repair, 3.0f);
        EXPECT_EQ(b.time_repair_end, 5.0f);
        step(94.0f);
        step(94.0f);  // 2.0: formed
        EXPECT_TRUE(b.is_full);
        step(94.0f);
        step(94.0f);  // 3.0: not yet after the start of repair
        EXPECT_FALSE(b.is_repairing);
        step(94.0f);  // 3.5: a quarter of the way
        EXPECT_TRUE(b.is_repairing);
        EXPECT_FLOAT_EQ(b.bottom_repair, 92.5f);
        EXPECT_FLOAT_EQ(b.bottom, 92.5f);
        for (int i = 0; i < 3; ++i) step(94.0f);  // 5.0: at the end
        EXPECT_FLOAT_EQ(b.bottom_repair, 100.0f);
        EXPECT_FALSE(b.is_repair_done);  // the next call completes it
        step(94.0f);
        EXPECT_TRUE(b.is_repair_done);
        EXPECT_EQ(b.is_armed, !time_trigger);
        step(96.0f);
        EXPECT_EQ(b.is_secondary, !time_trigger);
        if (!time_trigger) {
            EXPECT_FLOAT_EQ(b.bottom2, 100.0f - 2.5f);  // from the repaired fill, 5 ft/h
            EXPECT_FLOAT_EQ(b.width2, 2.5f);
            EXPECT_EQ(b.bottom, 100.0f);  // the repaired section stays
        }
    }
}

TEST(BreachDriver, BreachAtMessage) {
    mod_data::node_a.allocate(2);
    mod_data::node_a(1).river_name = "Big Creek";
    mod_data::node_a(1).reach_name = "Lower";
    mod_data::node_a(1).rs_text = "1000";
    mod_data::node_a(2).node_name = "Levee 7";
    mod_time::year_beg = 1999;
    mod_time::month_beg = 1;
    mod_time::day_of_month_beg = 5;
    mod_time::d_hour_of_day_beg = 13.0 + 7.0 / 60.0 + 45.0 / 3600.0;
    EXPECT_EQ(breach_message(1), "Breach at   Big Creek Lower 1000   at   05JAN1999 13:07:45");
    EXPECT_EQ(breach_message(2), "Breach at   Levee 7   at   05JAN1999 13:07:45");
    test::CaptureOutput out;
    levee_breach_con b = dam();
    levee_con(step_clock_of_step(), 1.0f, dt, 96.0f, b, 2);
    EXPECT_NE(out.text().find("Breach at   Levee 7   at   05JAN1999 13:07:45"), std::string::npos);
}

// Inline structure: the higher of the stages (z + theta dz) before and after the structure
// starts the breach; the opening lands in the structure's breach block.
TEST(BreachDriver, InlineAdaptorTakesTheHigherStageAndCopiesTheOpening) {
    mod_un_data::levee_breach_con_a.allocate(1);
    levee_breach_con& b = mod_un_data::levee_breach_con_a(1) = dam();
    b.ref_ics = 3;
    b.ref_ics_tw = 4;
    b.sta_cl = 250.0f;
    Array1<float> z, dz, zsa, dzsa;
    z.allocate(5);
    dz.allocate(5);
    z(3) = 90.0f, dz(3) = 2.0f;  // 91 with theta 0.5
    z(4) = 94.0f, dz(4) = 2.0f;  // 95: the tailwater side is higher and reaches the trigger
    i_weir_i iw;
    iw.is_breach = true;
    iw.breach.breach_pt = 1;
    levee_con_i(step_clock_of_step(), 1.0f, dt, z, dz, zsa, dzsa, 0.5f, iw, 1);
    EXPECT_TRUE(b.is_breaching);
    EXPECT_TRUE(iw.breach.is_active);
    EXPECT_EQ(iw.breach.sta_cl, 250.0f);
    EXPECT_FLOAT_EQ(iw.breach.width, 5.0f);
    EXPECT_FLOAT_EQ(iw.breach.elev, 95.0f);
    EXPECT_EQ(iw.breach.ss_left, 2.0f);
    EXPECT_EQ(iw.breach.elev_pipe_top, undefined);
    b.is_repairing = true;
    b.bottom_repair = 93.0f;
    copy_opening(b, iw.breach, 1, false);
    EXPECT_EQ(iw.breach.elev, 93.0f);
}

// Lateral structure: the headwater is the stage weighted between the two reach sections around
// the centre line (weight of the upper one 0.25), or a storage area; the tailwater a cross
// section or a storage area; the higher of the two reaches the trigger (95 ft) or not. Stages
// z + theta dz with theta 0.5. The opening then lands in the primary and secondary fields of
// the structure's breach block with the breach's weir coefficient.
TEST(BreachDriver, LateralAdaptorWeighsTheHeadwaterAndTakesTheHigherSide) {
    struct Case {
        const char* what;
        bool hw_store;
        int tw_kind;  // 0 none, 1 cross section, 2 storage area, 3 cell 7 of 2D area 1 (95.5 ft)
        float z1, z2, zsa1, zsa2;
        bool fires;
    };
    // Reach headwater: 0.25 z1 + 0.75 z2 (dz 2 ft each, half taken).
    const Case cases[] = {
        {"reach headwater 94.5", false, 0, 98.0f, 92.0f, 0, 0, false},
        {"reach headwater 95.0", false, 0, 100.0f, 92.0f, 0, 0, true},
        {"storage-area headwater", true, 0, 0, 0, 94.5f, 0, true},
        {"cross-section tailwater higher", false, 1, 80.0f, 80.0f, 0, 0, true},
        {"storage-area tailwater higher", false, 2, 80.0f, 80.0f, 0, 94.0f, true},
        // a 2D area is a storage record too: its cell counts, not the record's stage
        {"2D tailwater cell higher", false, 3, 80.0f, 80.0f, 0, 0.0f, true},
    };
    const auto hook = pump_q2d_hooks::cell_stage;
    float cell_ws = 95.5f;
    pump_q2d_hooks::cell_stage = [&](int32_t nqd, int32_t cell, double& ws, double& el_min) {
        if (nqd != 1 || cell != 7) return false;
        ws = cell_ws;
        el_min = 80.0;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mod_un_data::levee_breach_con_a.allocate(1);
        read_un_values::breach_is_tw_store_a.allocate(1);
        read_un_values::breach_is_tw_store_a(1) = c.tw_kind >= 2;
        levee_breach_con& b = mod_un_data::levee_breach_con_a(1) = dam();
        b.weir_coef = 2.2f;
        b.ref_ics = 1;  // the first section, or the first storage area
        b.ref_ics2 = 2;
        b.hw_weight = 0.25f;
        b.is_tw_xs = c.tw_kind == 1;
        b.ref_ics_tw = c.tw_kind == 1 ? 3 : c.tw_kind == 3 ? 7 : 2;
        Array1<float> z, dz, zsa, dzsa;
        z.allocate(3);
        dz.allocate(3);
        zsa.allocate(2);
        dzsa.allocate(2);
        z(1) = c.z1, z(2) = c.z2, z(3) = c.tw_kind == 1 ? 94.0f : 0.0f;
        dz(1) = dz(2) = dz(3) = 2.0f;
        zsa(1) = c.zsa1, zsa(2) = c.zsa2;
        dzsa(1) = dzsa(2) = 2.0f;
        l_weir_i rec;
        rec.is_breach = true;
        rec.is_hw_store() = c.hw_store;
        rec.is_tw_2d = c.tw_kind == 3;
        rec.nqd_tw = c.tw_kind == 3 ? 1 : 0;
        rec.breach.breach_pt = 1;
        levee_con_l(step_clock_of_step(), 1.0f, dt, z, dz, zsa, dzsa, 0.5f, rec, 1);
        EXPECT_EQ(b.is_breaching, c.fires);
        EXPECT_EQ(rec.breach.is_active, c.fires);
        EXPECT_EQ(rec.breach.coef, 2.2f);
        if (!c.fires) continue;
        EXPECT_FLOAT_EQ(rec.breach.width, 5.0f);  // 10 ft/h for half an hour
        EXPECT_FLOAT_EQ(rec.breach.elev, 95.0f);
        EXPECT_EQ(rec.breach.ss_right, 2.0f);
        EXPECT_EQ(rec.breach.elev_2, b.bottom2);
        EXPECT_FALSE(rec.breach.is_second);
    }
    // A 2D tailwater cell below the trigger does not fire, whatever the area's storage record holds.
    {
        mod_un_data::levee_breach_con_a.allocate(1);
        read_un_values::breach_is_tw_store_a.allocate(1);
        read_un_values::breach_is_tw_store_a(1) = true;
        levee_breach_con& b = mod_un_data::levee_breach_con_a(1) = dam();
        b.ref_ics = 1;
        b.ref_ics2 = 2;
        b.ref_ics_tw = 7;
        Array1<float> z, dz, zsa, dzsa;
        z.allocate(7);
        dz.allocate(7);
        zsa.allocate(7);
        dzsa.allocate(7);
        z(1) = z(2) = 80.0f;
        zsa(7) = 99.0f;
        cell_ws = 90.0f;
        l_weir_i rec;
        rec.is_breach = true;
        rec.is_tw_2d = true;
        rec.nqd_tw = 1;
        rec.breach.breach_pt = 1;
        levee_con_l(step_clock_of_step(), 1.0f, dt, z, dz, zsa, dzsa, 0.5f, rec, 1);
        EXPECT_FALSE(b.is_breaching);
    }
    pump_q2d_hooks::cell_stage = hook;
    // Nothing happens at time 0 of a run that does not start from a restart file.
    levee_breach_con& b = mod_un_data::levee_breach_con_a(1) = dam();
    Array1<float> z, dz, zsa, dzsa;
    z.allocate(2);
    dz.allocate(2);
    z(1) = z(2) = 99.0f;
    b.ref_ics = 1;
    b.ref_ics2 = 2;
    l_weir_i rec;
    rec.is_breach = true;
    rec.breach.breach_pt = 1;
    levee_con_l(step_clock_of_step(), 0.0f, dt, z, dz, zsa, dzsa, 0.5f, rec, 1);
    EXPECT_FALSE(b.is_breaching);
}

}  // namespace
}  // namespace wep
