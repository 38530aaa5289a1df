// Save slots: allocation shapes and the unwritten marker, slot dimensions in library mode,
// the operation-state and result-record copies (breach prefix only), and save/restore of a
// whole instant restoring the same state twice.
#include <gtest/gtest.h>

#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

// Allocation: counts raised to at least 1, slot dimension num_tss, every slot marked unwritten;
// the cumulative pair only with is_q_cum.
TEST(SavedStep, AllocationShapes) {
    mod_tss::num_tss = 2;
    mod_tss::is_tss_any = false;
    mod_tss::q_cum_ics_tss_a.deallocate();
    mod_tss::mod_tss_alloc(0, 0, 3, false, false);
    EXPECT_TRUE(mod_tss::is_tss_any);
    EXPECT_EQ(mod_tss::z_d_tss_a.extent(1), 1);
    EXPECT_EQ(mod_tss::z_d_tss_a.extent(2), 2);
    EXPECT_EQ(mod_tss::cumulative_vol_tss_a.extent(1), 3);
    EXPECT_EQ(mod_tss::d_time_step_end_tss_a(2), undefined_d);
    EXPECT_FALSE(mod_tss::q_cum_ics_tss_a.allocated());
    mod_tss::mod_qvx_time_alloc(0, 2, 0, 99, 0, 0);
    EXPECT_EQ(mod_tss::pump_qvx_tss_a.extent(1), 1);
    EXPECT_EQ(mod_tss::i_weir_qvx_tss_a.extent(1), 2);
    // library mode: 10 slots for arrays allocated from then on; earlier ones keep 2
    mod_tss::mod_tss_alloc(4, 1, 1, true, true);
    EXPECT_EQ(mod_tss::num_tss, 10);
    EXPECT_EQ(mod_tss::q_tss_a.extent(2), 10);
    EXPECT_EQ(mod_tss::q_cum_ics_tss_a.extent(1), 4);
    EXPECT_EQ(mod_tss::pump_qvx_tss_a.extent(2), 2);
    mod_tss::num_tss = 2;
}

// Gate-series slots: allocated for every slot, never written.
TEST(SavedStep, GateSeriesSlots) {
    mod_tss::num_tss = 2;
    mod_tss::mod_tss_gate_alloc(0);
    EXPECT_EQ(mod_tss::gate_con_tss_a.extent(1), 1);
    mod_tss::mod_tss_gate_time_tss_alloc(1, 5);
    EXPECT_EQ(mod_tss::gate_time_tss_a(1, 2).opening_a.size(), 5);
}

// A small model: 3 sections, 1 storage area, 1 reach, 2 gates, 1 breach, 1 navigation dam,
// result records of one inline structure. Save slot 1, change everything, restore twice.
TEST(SavedStep, RestoreTwiceGivesTheSavedState) {
    namespace cc = mod_ccomp;
    mod_tss::num_tss = 2;
    cc::z.allocate(3);
    cc::z_d_a.allocate(3);
    cc::q.allocate(3);
    for (auto* a : {&cc::zmax, &cc::qmax, &cc::time_at_zmax, &cc::flow_at_zmax, &cc::time_at_qmax, &cc::stage_at_qmax,
                    &cc::zmin_a, &cc::qmin_a, &cc::time_at_zmin, &cc::flow_at_zmin, &cc::time_at_qmin,
                    &cc::stage_at_qmin})
        a->allocate(3);
    mod_storage::storage_alloc(1);
    hy_tepo::cumulative_vol_a.allocate(1);
    mod_un_data::is_q_cum = false;
    mod_un_data::mod_gate_alloc(2);
    mod_un_data::mod_levee_breach_alloc(1);
    mod_un_data::mod_nav_dam_alloc(1);
    mod_qvx_best::mod_qvx_alloc(3, 1, 1, 0, 1, 0);
    mod_tss::mod_tss_alloc(3, 1, 1, false, false);
    mod_tss::mod_qvx_time_alloc(1, 1, 0, 0, 1, 0);
    mod_tss::mod_tss_gate_alloc(2);
    mod_tss::mod_tss_levee_breach_alloc(1);
    mod_tss::mod_tss_nav_dam_alloc(1);

    auto set_state = [&](float v) {
        for (int i = 1; i <= 3; ++i) {
            cc::z_d_a(i) = 100.0 + v + i;
            cc::z(i) = static_cast<float>(cc::z_d_a(i));
            cc::q(i) = 10.0f * v + i;
            cc::zmax(i) = 200.0f + v;
            cc::stage_at_qmin(i) = v;
        }
        mod_storage::zsa_d_a(1) = 50.0 + v;
        mod_storage::zsa(1) = static_cast<float>(mod_storage::zsa_d_a(1));
        cc::t = 2.0f * v;
        mod_time::d_time_step_end = 2.0 * v;
        mod_time::time_step_end = static_cast<float>(2.0 * v);
        mod_time::julian_end = 40000 + static_cast<int>(v);
        c_job_cont.hour = 3.0 + v;
        c_job_cont.day = 1 + static_cast<int>(v);
        cvol_act.tqus = 1000.0 + v;
        mod_un_data::d_vol_sa_hydro = 6.0 * v;
        mod_time::qvx_output_time = 8.0 * v;
        mod_time::day_of_week_end = 1 + static_cast<int>(v);
        hy_tepo::cumulative_vol_a(1) = 7.0 * v;
        mod_un_data::gate_con_a(2).opening = v;
        mod_un_data::levee_breach_con_a(1).width = 3.0f * v;
        mod_un_data::nav_dam_con_a(1).set_now = v / 2.0f;
        mod_qvx_best::i_weir_qvx_best_a(1).flow_total = 9.0f * v;
        mod_qvx_best::store_qvx_best_a(1).stage = 4.0f * v;
    };
    set_state(1.0f);
    mod_un_data::levee_breach_con_a(1).vel_down_a.allocate(2);  // tables are not saved
    mod_tss::save_slot(1);
    EXPECT_EQ(mod_tss::d_time_step_end_tss_a(1), 2.0);
    EXPECT_EQ(mod_tss::d_time_step_end_tss_a(2), undefined_d);

    for (int pass = 0; pass < 2; ++pass) {
        set_state(5.0f);
        mod_un_data::levee_breach_con_a(1).num_vel_down = 2;
        mod_tss::restore_slot(1);
        EXPECT_EQ(cc::z_d_a(3), 104.0);
        EXPECT_EQ(cc::z(3), 104.0f);
        EXPECT_EQ(cc::q(2), 12.0f);
        EXPECT_EQ(cc::zmax(1), 201.0f);
        EXPECT_EQ(cc::stage_at_qmin(3), 1.0f);
        EXPECT_EQ(mod_storage::zsa(1), 51.0f);
        EXPECT_EQ(cc::t, 2.0f);
        EXPECT_EQ(mod_time::time_step_end, 2.0f);
        EXPECT_EQ(mod_time::julian_end, 40001);
        EXPECT_EQ(c_job_cont.hour, 4.0);
        EXPECT_EQ(c_job_cont.day, 2);
        EXPECT_EQ(cvol_act.tqus, 1001.0);
        EXPECT_EQ(mod_un_data::d_vol_sa_hydro, 6.0);
        EXPECT_EQ(mod_time::qvx_output_time, 8.0);
        EXPECT_EQ(mod_time::day_of_week_end, 2);
        EXPECT_EQ(hy_tepo::cumulative_vol_a(1), 7.0);
        EXPECT_EQ(mod_un_data::gate_con_a(2).opening, 1.0f);
        EXPECT_EQ(mod_un_data::levee_breach_con_a(1).width, 3.0f);
        EXPECT_EQ(mod_un_data::levee_breach_con_a(1).num_vel_down, 2);  // after the stored prefix
        EXPECT_TRUE(mod_un_data::levee_breach_con_a(1).vel_down_a.allocated());
        EXPECT_EQ(mod_un_data::nav_dam_con_a(1).set_now, 0.5f);
        EXPECT_EQ(mod_qvx_best::i_weir_qvx_best_a(1).flow_total, 9.0f);
        EXPECT_EQ(mod_qvx_best::store_qvx_best_a(1).stage, 4.0f);
    }
}

// After an output time, only written slots whose step end equals the old output clock take
// the current output clocks.
TEST(SavedStep, OutputClocksIntoWrittenSlots) {
    mod_tss::num_tss = 2;
    mod_tss::mod_tss_alloc(1, 1, 1, false, false);
    mod_tss::d_time_step_end_tss_a(1) = 6.0;
    mod_time::qvx_output_time_old = 6.0;
    mod_time::qvx_output_time = 7.0;
    mod_tss::save_prof_output_clocks();
    EXPECT_EQ(mod_tss::qvx_output_time_tss_a(1), 7.0);
    EXPECT_EQ(mod_tss::qvx_output_time_tss_a(2), 0.0);
}

}  // namespace
}  // namespace wep
