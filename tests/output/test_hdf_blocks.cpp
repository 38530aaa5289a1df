// Registration of the output blocks: block counts and names by run type, the object
// lists of each block, and the planned rows of the windows. Truth: the worked cases of
// the registration rules (hand-computed periods over the simulation window).
#include <gtest/gtest.h>

#include "core/text.h"
#include "output/hdf_blocks.h"
#include "output/hdf_layout_hooks.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;

class HdfBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        ho::mod_hdf_output_reset();
        mod_data::job_c_sav.sed_results = nullptr;  // no sediment results' writers
        mod_un_custom::is_custom_a.fill(false);
        mod_un_custom::is_custom1 = false;
        ho::is_use_hdf5 = true;
        ho::is_hdf_hydro_interval = true;
        ho::hdf_hydro_output = 1.0;
        ho::hdf_detailed_output = 6.0;
        mod_un_con::tabinc_db = 0.25;
        mod_un_data::time_steps_total = 48 * 60;
        window("01JAN2000", "03JAN2000");  // 48 hours
        mod_data::is_no_1d_xsec = false;
        mod_data::is_skip_qvx_writer = false;
        mod_pump::num_pump = 0;
        mod_qvx_best::num_gw_qvx = 0;
        // nodes: 1 XS, 2 XS, 3 storage area, 4 XS, 5 lateral structure
        mod_data::node_a.allocate(5);
        for (int k : {1, 2, 4}) mod_data::node_a(k).node_type = 1;
        mod_data::node_a(3).node_type = 8;
        mod_data::node_a(5).node_type = 6;
        mod_data::store_a.allocate(2);
        mod_data::store_a(1).is_q2d = false;
        mod_data::store_a(2).is_q2d = true;  // a 2D flow area: never listed
        mod_ibc::num_of_ics = 3;
        mod_ibc::ics2node.allocate(3);
        mod_ibc::ics2node(1) = 1;
        mod_ibc::ics2node(2) = 2;
        mod_ibc::ics2node(3) = 4;
        hy_tepo::num_hy = 1;
        hy_tepo::hy_tepo_a.allocate(1);
        hy_tepo::hy_tepo_a(1) = 4;
        job = job_c{};
        job.is_unsteady = true;
        job.num_node = 5;
        job.num_xs = 3;
        job.num_store = 2;
        job.num_l_weir = 1;
        job.num_i_weir = 2;
    }
    void TearDown() override {
        mod_un_custom::is_custom_a.fill(false);
        mod_un_custom::is_custom1 = false;
    }
    static void window(const char* start, const char* end) {
        mod_time::date_start = fit(start, 14);
        mod_time::date_end = fit(end, 14);
        mod_time::ch_time_start = "0000";
        mod_time::ch_time_end = "0000";
    }
    job_c job;
};

TEST_F(HdfBlocks, PlainUnsteadyRunHasThreeBlocksAndItsFamilies) {
    jobinit_hdf(job, ho::hdf_c);
    ASSERT_EQ(ho::hdf_c.num_ob, 3);
    EXPECT_EQ(rtrim(ho::ob_a(1).name), "Base Output");
    EXPECT_EQ(rtrim(ho::ob_a(2).name), "QVX Hydrograph Output");
    EXPECT_EQ(rtrim(ho::ob_a(3).name), "QVX Profile Output");
    EXPECT_EQ(ho::ob_a(1).name.size(), 32u);
    const ob& b1 = ho::ob_a(1);
    const ob& b2 = ho::ob_a(2);
    const ob& b3 = ho::ob_a(3);
    // base block: every cross-section node, 48 hourly rows plus the start
    ASSERT_EQ(b1.num_node_norm, 3);
    EXPECT_EQ(b1.node_norm_pt_a(3), 4);
    EXPECT_EQ(b1.num_times, 49);
    EXPECT_TRUE(b1.is_un_real && b1.is_q_cum && b1.is_max_min && b1.is_summary && b1.is_vel_total);
    EXPECT_EQ(b1.window[0].time_next, 1.0);
    EXPECT_EQ(b1.window[0].time_end, static_cast<double>(1e34f));
    EXPECT_EQ(rtrim(ho::hdf_un_real_name_a(1, 1)), "Stage");
    EXPECT_EQ(rtrim(ho::hdf_un_real_name_a(2, 2)), "CFS");
    EXPECT_EQ(ho::hdf_un_wsel_min, 3.4e38f);
    EXPECT_EQ(ho::hdf_un_flow_max, -3.4e38f);
    // hydrograph export block: the output locations at 15 minutes
    EXPECT_TRUE(b2.is_qvx_hydro);
    ASSERT_EQ(b2.num_node_norm, 1);
    EXPECT_EQ(b2.node_norm_pt_a(1), 4);
    EXPECT_EQ(b2.num_times, 48 * 4 + 1);
    // profile export block: every section of the network in computation order, 6-hourly
    EXPECT_TRUE(b3.is_qvx_prof);
    ASSERT_EQ(b3.num_node_norm, 3);
    EXPECT_EQ(b3.node_norm_pt_a(2), 2);
    EXPECT_EQ(b3.num_times, 9);
    EXPECT_FALSE(b3.is_q_cum);
    // storage area 1 only (area 2 is a 2D area) in blocks 1 and 2
    ASSERT_EQ(b1.num_store, 1);
    EXPECT_EQ(b1.store_pt_a(1), 1);
    EXPECT_TRUE(b1.is_store_var && b1.is_store_con && b1.is_fam_store);
    ASSERT_EQ(b2.num_store, 1);
    EXPECT_FALSE(b2.is_store_var);
    // lateral structures in blocks 1 and 2; inline structures in block 2 only
    EXPECT_EQ(b1.num_lat, 1);
    EXPECT_EQ(b2.num_lat, 1);
    EXPECT_EQ(b1.lat_a.size(), 1);
    EXPECT_EQ(b1.num_i_weir, 0);
    ASSERT_EQ(b2.num_i_weir, 2);
    EXPECT_EQ(b2.i_weir_pt_a(2), 2);
    EXPECT_EQ(b3.num_store + b3.num_lat + b3.num_i_weir, 0);
}

TEST_F(HdfBlocks, PlannedRowsOfTheBaseWindow) {
    struct Case {
        const char* what;
        double interval;
        bool month, window;
        const char* end;
        int32_t rows;
        double next;
    };
    const Case cases[] = {
        {"hourly over 48 h", 1.0, false, false, "03JAN2000", 49, 1.0},
        {"Max Profile", 3.4e38, false, false, "03JAN2000", 2, static_cast<double>(3.1e38f)},
        {"HDF_MONTH over 30 days", 1.0, true, false, "31JAN2000", 3, static_cast<double>(3.1e38f)},
        {"HDF_WINDOW 10 to 20 h every 15 min", 1.0, false, true, "03JAN2000", 79, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        window("01JAN2000", c.end);
        ho::hdf_hydro_output = c.interval;
        mod_un_custom::custom(27) = c.month;
        mod_un_custom::is_custom1 = c.window;
        mod_un_custom::real1 = 10.0f;
        mod_un_custom::real2 = 20.0f;
        mod_un_custom::real3 = 15.0f;
        jobinit_hdf(job, ho::hdf_c);
        const ob& b1 = ho::ob_a(1);
        EXPECT_EQ(b1.num_times, c.rows);
        EXPECT_EQ(b1.window[0].time_next, c.next);
        EXPECT_EQ(b1.num_window, c.window ? 2 : 1);
        if (c.window) {
            EXPECT_EQ(b1.window[1].time_start, 10.0);
            EXPECT_EQ(b1.window[1].interval, 0.25);
        }
    }
}

TEST_F(HdfBlocks, SedimentAndExportVariants) {
    // an unsteady sediment run: 4 blocks, block 4 "Sediment" on block 1's clock
    job.is_sed = true;
    jobinit_hdf(job, ho::hdf_c);
    ASSERT_EQ(ho::hdf_c.num_ob, 4);
    EXPECT_EQ(rtrim(ho::ob_a(4).name), "Sediment");
    EXPECT_TRUE(ho::ob_a(4).is_sed);
    EXPECT_EQ(ho::ob_a(4).num_times, ho::ob_a(1).num_times);
    EXPECT_EQ(ho::ob_a(4).window[0].interval, 1.0);

    // a steady run with profile results: one block, P rows, 35 named steady variables
    SetUp();
    job.is_unsteady = false;
    job.is_steady = job.is_hdf_steady = true;
    job.num_prof = 4;
    mod_data::si_ch_feet = fit("ft", 16);
    mod_data::si_ch_cfs = fit("cfs", 16);
    mod_data::si_ch_area = fit("sq ft", 16);
    jobinit_hdf(job, ho::hdf_c);
    ASSERT_EQ(ho::hdf_c.num_ob, 1);
    const ob& b1 = ho::ob_a(1);
    EXPECT_EQ(b1.num_times, 4);
    EXPECT_TRUE(b1.is_sn_real);
    EXPECT_EQ(b1.num_sn_var, 34);
    EXPECT_EQ(ho::hdf_c.num_sn_var, 40);
    EXPECT_EQ(rtrim(ho::hdf_sn_real_name_a(1, 6)), "EG Slope");
    EXPECT_EQ(rtrim(ho::hdf_sn_real_name_a(2, 6)), "ft/ft");
    EXPECT_EQ(rtrim(ho::hdf_sn_real_name_a(2, 7)), "ft/Sec");
    EXPECT_EQ(rtrim(ho::hdf_sn_real_name_a(2, 8)), "");
    EXPECT_EQ(rtrim(ho::hdf_sn_real_name_a(1, 35)), "Top Width Right");
    EXPECT_EQ(ho::hdf_sn_real_name_a(1, 36), "");  // never filled

    // without HDF5 output: one block with an unfilled node list
    SetUp();
    ho::is_use_hdf5 = false;
    jobinit_hdf(job, ho::hdf_c);
    EXPECT_EQ(ho::hdf_c.num_ob, 1);
    EXPECT_EQ(ho::ob_a(1).node_norm_pt_a.size(), 5);
}

}  // namespace
}  // namespace wep
