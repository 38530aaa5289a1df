// The 1D result writers read back through the HDF5 C API (not through the writers' own
// access layer): cross-section time series and their running extremes, maxima and
// minima with their times, the run diagnostics rows, the geometry tables and the run
// summary. Truth: the values put into the model state, converted by hand.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/text.h"
#include "model_services/file_set.h"
#include "output/hdf_file.h"
#include "output/hdf_rows.h"
#include "output/hdf_diagnostics.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_geometry_info.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_output.h"
#include "output/hdf_summary.h"
#include "output/hdf_un_hooks.h"
#include "output/hdf_xs_results.h"
#include "services/host_protocol.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "output/h5_readback.h"
#include "test_util.h"
// the replacements of operator new are in test_hdf_lateral_results.cpp of this program
#define WEP_ALLOC_COUNTER_COUNT_ONLY
#include "alloc_counter.h"
#undef WEP_ALLOC_COUNTER_COUNT_ONLY
#include "malloc_counter.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;
namespace mc = mod_ccomp;
using test::h5file;

const std::string base = "/Results/Unsteady/Output/Output Blocks/Base Output/";
const std::string xs = base + "Unsteady Time Series/Cross Sections/";
const std::string sum = base + "Summary Output/";
const std::string comp = "/Results/Unsteady/Output/Output Blocks/Computation Block/Global/";
const std::string geo = "/Results/Unsteady/Geometry Info/";

// ---------------------------------------------------------------- the model
// Five nodes on river "Main", reach "Upper": cross sections at nodes 1, 3 and 4, an
// inline structure "Weir A" at node 2 and storage area 1 at node 5.
class Results : public ::testing::Test {
protected:
    void SetUp() override {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        mod_hdf::mod_hdf_reset();
        ho::mod_hdf_output_reset();
        ho::is_use_hdf5 = true;
        mod_data::job_c_sav.sed_results = nullptr;  // no sediment results' writers
        hdf_un_hooks::reset();
        hdf_timing_reset();
        reset_host_protocol();
        mod_un_con::is_adapt_time_step = false;
        mod_un_con::is_courant_travel_time = mod_un_con::is_courant_residence_time = false;
        mod_q2d::is_q2d_soft_link = false;
        mod_q2d::num_q2d = 0;
        mod_q1d::is_q1d = false;
        mod_data::is_vs = false;
        mod_data::is_q2d = false;
        mod_data::is_no_1d_xsec = false;
        mod_data::is_metric = false;
        mod_data::set_unit_factors(false);
        mod_misc::is_unstable = false;
        mod_un_data::time_steps_total = 24;
        mod_data::job_c_sav = job_c{};
        mod_data::job_c_sav.is_unsteady = true;
        mod_data::job_c_sav.num_node = 5;
        // nodes
        mod_data::node_a.allocate(5);
        const int types[5] = {1, 5, 1, 1, 8};
        const char* rs[5] = {"1200", "1150", "1100", "1000", ""};
        for (int i = 1; i <= 5; ++i) {
            node& n = mod_data::node_a(i);
            n.node_type = types[i - 1];
            n.river_name = fit("Main", 16);
            n.reach_name = fit("Upper", 16);
            n.rs_text = fit(rs[i - 1], 8);
            n.node_name = fit(i == 2 ? "Weir A" : (i == 5 ? "Pond" : ""), 16);
        }
        mod_data::store_a.allocate(5);  // indexed by node number for the node-type test
        mod_ibc::allocate_ibc_to_node(5);
        mod_tepo::alloc_node2ics(5);
        const int n2i[5] = {1, 1, 2, 3, 0};
        for (int i = 1; i <= 5; ++i) mod_ibc::node2ics(i) = mod_tepo::node2ics(i) = n2i[i - 1];
        mod_ibc::num_of_ics = 3;
        mod_ibc::ics2node.allocate(3);
        mod_ibc::ics2node(1) = 1;
        mod_ibc::ics2node(2) = 3;
        mod_ibc::ics2node(3) = 4;
        mc::md_ccomp_init_ncs(5, 3, 1);
        mod_un_data::q_cum_ics_a.allocate_fill(1, 3, 0.0);
        mod_un_data::q_lat_ics_best_a.allocate_fill(1, 3, 0.0f);
        mod_qvx_best::mod_qvx_alloc(3, 0, 0, 0, 1, 0);
        mod_qvx_best::num_ics_qvx = 3;
        // output blocks: the base block as the job set-up makes it, and one more
        ho::hdf_c = hdf_c_rec{};
        ho::hdf_c.num_ob = 2;
        ho::hdf_c.num_node = 5;
        ho::hdf_c.num_un_var = 2;
        ho::hdf_c.is_time_stamp = true;
        ho::mod_hdf_ob_init(2);
        ho::mod_hdf_un_real_init();
        ho::hdf_un_wsel_min = ho::hdf_un_wsel_min_prev = ho::hdf_un_flow_min = ho::hdf_un_flow_min_prev = 3.4e38f;
        ho::hdf_un_wsel_max = ho::hdf_un_wsel_max_prev = ho::hdf_un_flow_max = ho::hdf_un_flow_max_prev = -3.4e38f;
        for (int b = 1; b <= 2; ++b) {
            ob& o = ho::ob_a(b);
            o.name = fit(b == 1 ? "Base Output" : "QVX Hydrograph Output", 32);
            o.num_window = 1;
            o.window[0] = ob_window{-3.4e38, 1.0, 0.0, 24.0, 1.0};
            o.num_times = 25;
            o.is_unsteady = o.is_time_series = true;
        }
        ob& b1 = ho::ob_a(1);
        b1.is_vel_total = b1.is_vel_channel = b1.is_un_real = b1.is_q_cum = true;
        b1.is_summary = b1.is_max_min = true;
        ho::mod_hdf_ob_node_norm_pt_init(1, 3);
        b1.node_norm_pt_a(1) = 1;
        b1.node_norm_pt_a(2) = 3;
        b1.node_norm_pt_a(3) = 4;
        b1.num_node_norm = 3;
        ho::mod_hdf_ob_store_pt_init(1, 1);
        b1.store_pt_a(1) = 1;
        b1.num_store = 1;
        ho::hdf_q_dist_num_sta_max = 0;
    }
    void TearDown() override {
        hdf_call_close();
        mod_data::job_c_sav.sed_results = nullptr;  // no sediment results' writers
        hdf_un_hooks::reset();
    }
    void open_file() { path = test::open_result_file(dir); }
    // A plan of two 2D areas, "North" and "South".
    static void two_areas() {
        mod_data::is_q2d = true;
        mod_q2d::num_q2d = 2;
        mod_q2d::q2d_area_a.allocate(2);
        mod_q2d::q2d_area_a(1).name = fit("North", 64);
        mod_q2d::q2d_area_a(2).name = fit("South", 64);
    }
    // The state at time t (h): stages, flows, velocities, lateral and cumulative flows.
    void state(double t, const std::vector<float>& z, const std::vector<float>& q) {
        for (int i = 1; i <= 3; ++i) {
            mc::z(i) = z[i - 1];
            mc::q(i) = q[i - 1];
            mc::vel_total_best_a(i) = 2.0f + i;
            mc::vel_ch_best_a(i) = 3.0f + i;
            mc::courant_channel_a(i) = 0.1f * i;
            mod_un_data::q_cum_ics_a(i) = 1.0e9 + i;  // beyond single precision
            mod_un_data::q_lat_ics_best_a(i) = 10.0f * i;
        }
        ho::hdf_c.time = t;
        ho::hdf_c.dt = 1.0;
        ho::hdf_c.ch_stamp_ms = fit("01JAN2001 00:00:00:000", 22);
        mod_time::d_time_step_end = t;
    }
    void offer(double t, const std::vector<float>& z, const std::vector<float>& q) {
        state(t, z, q);
        mc::iter_last_time_step = 3;
        mc::nz_max_last = 2;
        mc::dz_max = 0.01f;
        mc::dq_max = 2.0f;
        hdf_call_is_ob_write(ho::hdf_c, false);
        hdf_call_output(false);
    }
    test::TempDir dir;
    std::string path;
};

// Rows of a [rows][cols] float dataset as read.
float at(const std::vector<float>& v, int cols, int row, int col) { return v[static_cast<std::size_t>(row * cols + col)]; }

TEST_F(Results, CrossSectionSeriesLayoutRowsAndRunningExtremes) {
    // rows from the packed stages and flows of the state; extremes move only upward/downward
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    offer(1.0, {102.5f, 101.0f, 99.5f}, {600.0f, 490.0f, 505.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    offer(2.0, {nan, nan, nan}, {nan, nan, nan});  // a row of NaN leaves the extremes alone
    hdf_call_close();
    h5file f(path);
    ASSERT_GE(f.id, 0);
    EXPECT_EQ(f.dims(xs + "Water Surface"), (std::vector<hsize_t>{3, 3}));
    const auto ws = f.floats(xs + "Water Surface");
    const auto fl = f.floats(xs + "Flow");
    EXPECT_EQ(at(ws, 3, 0, 0), 101.0f);
    EXPECT_EQ(at(ws, 3, 1, 2), 99.5f);
    EXPECT_EQ(at(fl, 3, 1, 0), 600.0f);
    EXPECT_TRUE(std::isnan(at(ws, 3, 2, 1)));
    EXPECT_EQ(f.attr_float(xs + "Water Surface", "Maximum Value of Data Set"), 102.5f);
    EXPECT_EQ(f.attr_float(xs + "Water Surface", "Minimum Value of Data Set"), 99.0f);
    EXPECT_EQ(f.attr_float(xs + "Flow", "Maximum Value of Data Set"), 600.0f);
    EXPECT_EQ(f.attr_float(xs + "Flow", "Minimum Value of Data Set"), 490.0f);
    // attributes and labels
    EXPECT_EQ(f.attr_values<int32_t>(xs, "Node Pointers", H5T_NATIVE_INT32), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(f.attr_text(xs + "Water Surface", "Variable Name"), fit("Stage", 32));
    EXPECT_EQ(f.attr_text(xs + "Water Surface", "Variable Units"), fit("Feet", 32));
    EXPECT_EQ(f.attr_strings(xs + "Flow", "Variable"), (std::vector<std::string>{fit("Flow", 32), fit("cfs", 32)}));
    EXPECT_EQ(f.attr_text(xs + "Velocity Total", "Velocity"), "ft/s");
    EXPECT_EQ(f.attr_text(xs + "Flow Volume Cumulative", "Cumulative Volumetric Flow"), "Feet^3");
    EXPECT_EQ(f.attr_text(xs + "Flow Lateral", "Lateral Flow"), fit("cfs", 16));
    const auto labels = f.strings(xs + "Cross Section Only");
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1], fit("Main", 16) + " " + fit("Upper", 16) + " " + fit("1100", 8));
    // the other series: column j is cross section j; the cumulative volume keeps double precision
    EXPECT_EQ(at(f.floats(xs + "Velocity Channel"), 3, 0, 2), 6.0f);
    EXPECT_EQ(at(f.floats(xs + "Flow Lateral"), 3, 1, 1), 20.0f);
    EXPECT_EQ(f.doubles(xs + "Flow Volume Cumulative")[2], 1.0e9 + 3);
    EXPECT_FALSE(f.exists(xs + "Cells"));
    EXPECT_FALSE(f.exists("/Unsteady Time Series"));  // no root link without the keyword
    // the time rows of the block sit in the same group
    EXPECT_EQ(f.doubles(base + "Unsteady Time Series/Time"), (std::vector<double>{0.0, 1.0 / 24.0, 2.0 / 24.0}));
}

// The output after the first calls operator new nothing: the time row with both date
// stamps, the stage and flow rows with running extremes that move both ways (rewritten
// in place), the velocity, cumulative and lateral flow rows of the base block and the
// time row of the second block, in one output call counted through the global allocation
// functions of this test program. Truth: the values put into the model state.
TEST_F(Results, SecondOutputRowAllocatesNothing) {
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    state(1.0, {102.5f, 98.5f, 99.5f}, {600.0f, 480.0f, 505.0f});
    mc::vel_total_best_a(2) = 7.5f;
    mod_un_data::q_cum_ics_a(3) = 2.0e9 + 1;
    mod_un_data::q_lat_ics_best_a(1) = 12.5f;
    ho::hdf_c.ch_stamp = fit("01JAN2001 01:00:00", 18);
    ho::hdf_c.ch_stamp_ms = fit("01JAN2001 01:00:00:250", 22);
    EXPECT_EQ(test::alloc_counter::during([] {
                  hdf_call_is_ob_write(ho::hdf_c, false);
                  hdf_call_output(false);
              }),
              0);
    hdf_call_close();
    h5file f(path);
    ASSERT_EQ(f.dims(xs + "Water Surface"), (std::vector<hsize_t>{2, 3}));
    const auto ws = f.floats(xs + "Water Surface");
    EXPECT_EQ(at(ws, 3, 1, 0), 102.5f);
    EXPECT_EQ(at(ws, 3, 1, 1), 98.5f);
    EXPECT_EQ(at(f.floats(xs + "Flow"), 3, 1, 1), 480.0f);
    EXPECT_EQ(at(f.floats(xs + "Velocity Total"), 3, 1, 1), 7.5f);
    EXPECT_EQ(at(f.floats(xs + "Velocity Channel"), 3, 1, 2), 6.0f);
    EXPECT_EQ(f.doubles(xs + "Flow Volume Cumulative")[3 + 2], 2.0e9 + 1);
    EXPECT_EQ(at(f.floats(xs + "Flow Lateral"), 3, 1, 0), 12.5f);
    EXPECT_EQ(f.attr_float(xs + "Water Surface", "Maximum Value of Data Set"), 102.5f);
    EXPECT_EQ(f.attr_float(xs + "Water Surface", "Minimum Value of Data Set"), 98.5f);
    EXPECT_EQ(f.attr_float(xs + "Flow", "Maximum Value of Data Set"), 600.0f);
    EXPECT_EQ(f.attr_float(xs + "Flow", "Minimum Value of Data Set"), 480.0f);
    const std::string ts = base + "Unsteady Time Series/";
    EXPECT_EQ(f.doubles(ts + "Time"), (std::vector<double>{0.0, 1.0 / 24.0}));
    const auto stamps = f.strings(ts + "Time Date Stamp");
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[1], "01JAN2001 01:00:00 ");
    const auto stamps_ms = f.strings(ts + "Time Date Stamp (ms)");
    ASSERT_EQ(stamps_ms.size(), 2u);
    EXPECT_EQ(stamps_ms[1], "01JAN2001 01:00:00:250");
    EXPECT_EQ(f.attr_values<int32_t>(ts + "Time", "Number of actual Time Steps", H5T_NATIVE_INT32),
              (std::vector<int32_t>{2}));
    const std::string t2 = "/Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output/Unsteady Time Series/Time";
    EXPECT_EQ(f.doubles(t2), (std::vector<double>{0.0, 1.0 / 24.0}));
}

TEST_F(Results, RunningExtremesStayNaNUntilARowHoldsNumbers) {
    open_file();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    offer(0.0, {nan, nan, nan}, {nan, nan, nan});
    hdf_call_close();
    h5file f(path);
    EXPECT_TRUE(std::isnan(f.attr_float(xs + "Water Surface", "Maximum Value of Data Set")));
    EXPECT_TRUE(std::isnan(f.attr_float(xs + "Flow", "Minimum Value of Data Set")));
}

// A second block listing its own locations (cross sections 3 and 2, as the hydrograph
// block lists its output locations): every series holds those sections, and its running
// extremes are its own, though the base block, written first at the same times, has
// already reached larger and equal values.
TEST_F(Results, SecondBlockSeriesHoldItsOwnSectionsAndExtremes) {
    ob& b2 = ho::ob_a(2);
    b2.is_un_real = b2.is_q_cum = true;
    ho::mod_hdf_ob_node_norm_pt_init(2, 2);
    b2.node_norm_pt_a(1) = 4;  // cross section 3
    b2.node_norm_pt_a(2) = 3;  // cross section 2
    b2.num_node_norm = 2;
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    offer(1.0, {102.5f, 101.0f, 99.5f}, {600.0f, 490.0f, 505.0f});
    hdf_call_close();
    h5file f(path);
    const std::string x2 = "/Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output/Unsteady Time Series/"
                           "Cross Sections/";
    EXPECT_EQ(f.floats(x2 + "Water Surface"), (std::vector<float>{99.0f, 100.0f, 99.5f, 101.0f}));
    EXPECT_EQ(f.doubles(x2 + "Flow Volume Cumulative"), (std::vector<double>{1.0e9 + 3, 1.0e9 + 2, 1.0e9 + 3, 1.0e9 + 2}));
    EXPECT_EQ(f.floats(x2 + "Flow Lateral"), (std::vector<float>{30.0f, 20.0f, 30.0f, 20.0f}));
    EXPECT_EQ(f.attr_float(x2 + "Water Surface", "Maximum Value of Data Set"), 101.0f);
    EXPECT_EQ(f.attr_float(x2 + "Water Surface", "Minimum Value of Data Set"), 99.0f);
    EXPECT_EQ(f.attr_float(x2 + "Flow", "Maximum Value of Data Set"), 520.0f);
    EXPECT_EQ(f.attr_float(x2 + "Flow", "Minimum Value of Data Set"), 490.0f);
    // the base block's own
    EXPECT_EQ(f.attr_float(xs + "Water Surface", "Maximum Value of Data Set"), 102.5f);
    EXPECT_EQ(f.attr_float(xs + "Flow", "Minimum Value of Data Set"), 490.0f);
}

TEST_F(Results, MetricPlanConvertsAtOutputAndLabelsItsUnits) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    mod_q2d::is_q2d_soft_link = true;
    open_file();
    offer(0.0, {100.0f, 100.0f, 100.0f}, {1000.0f, 1000.0f, 1000.0f});
    hdf_call_close();
    h5file f(path);
    EXPECT_EQ(f.floats(xs + "Water Surface")[0], 100.0f * 0.3048f);
    EXPECT_EQ(f.floats(xs + "Flow")[0], 1000.0f * 0.02831684f);
    EXPECT_EQ(f.floats(xs + "Velocity Total")[0], 3.0f * 0.3048f);
    EXPECT_EQ(f.doubles(xs + "Flow Volume Cumulative")[0], (1.0e9 + 1) * static_cast<double>(0.02831684f));
    EXPECT_EQ(f.attr_text(xs + "Water Surface", "Variable Units"), fit("Meters", 32));
    EXPECT_EQ(f.attr_text(xs + "Flow Volume Cumulative", "Cumulative Volumetric Flow"), "Meters^3");
    EXPECT_EQ(f.attr_text(xs + "Velocity Channel", "Velocity"), "m/s");
    // the soft-link keyword links block 1's series and the diagnostics at the root
    EXPECT_TRUE(f.exists("/Unsteady Time Series/Cross Sections/Flow"));
    EXPECT_TRUE(f.exists("/Computation Block/Global/Time"));
}

// The storage-area series of a metric plan: metres and cubic metres per second, and
// their "Units" say so.
TEST_F(Results, MetricStorageAreaSeriesNameTheirUnits) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    ob& b1 = ho::ob_a(1);
    b1.is_un_ib = b1.is_fam_store = true;
    mod_data::store_a(1).name = fit("Pond", 16);
    mod_data::store_a(1).num_con = 0;  // the block-wide series only
    mod_storage::zsa.allocate_fill(1, 1, 100.0f);
    mod_qvx_best::store_qvx_best_a(1).flow_net = 10.0f;
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    hdf_call_close();
    h5file f(path);
    const std::string s = base + "Unsteady Time Series/Storage Areas/";
    EXPECT_EQ(f.floats(s + "Water Surface"), std::vector<float>{100.0f * 0.3048f});
    EXPECT_EQ(f.floats(s + "Flow"), std::vector<float>{10.0f * 0.02831684f});
    EXPECT_EQ(f.attr_text(s + "Water Surface", "Units"), "Meters");
    EXPECT_EQ(f.attr_text(s + "Flow", "Units"), "m3/s");
}

// ---------------------------------------------------------------- maxima and minima
TEST_F(Results, MaximaAndMinimaWithTheirTimesAtTheFinalOutput) {
    // section 2 rose to 101.5 ft at hour 36: row 1 holds 101.5, row 3 holds 1.5 days
    open_file();
    for (int i = 1; i <= 3; ++i) {
        mc::zmax(i) = 100.0f + i;
        mc::flow_at_zmax(i) = 50.0f * i;
        mc::time_at_zmax(i) = 12.0f * i;
        mc::zmin_a(i) = 90.0f + i;
        mc::qmax(i) = 1000.0f + i;
        mc::stage_at_qmax(i) = 95.0f + i;
        mc::time_at_qmax(i) = 6.0f;
        mc::qmin_a(i) = -5.0f;
        mc::vmax(i) = 4.0f + i;
        mc::time_at_vmax(i) = 48.0f;
        mc::vmin_a(i) = 0.5f;
    }
    mc::zmax(2) = 101.5f;
    mc::time_at_zmax(2) = 36.0f;
    mc::zsamax(1) = 88.0f;
    mc::time_at_zsamax(1) = 12.0f;
    mc::zsamin(1) = 80.0f;
    mc::time_at_zsamin(1) = 0.0f;
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    // nothing before the final output
    offer(1.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    hdf_call_output(true);  // final call at the time just written: the maxima only
    hdf_call_close();
    h5file f(path);
    const std::string c = sum + "Cross Sections/";
    EXPECT_EQ(f.dims(c + "Maximum Water Surface"), (std::vector<hsize_t>{3, 3}));
    const auto mw = f.floats(c + "Maximum Water Surface");
    EXPECT_EQ(at(mw, 3, 0, 1), 101.5f);
    EXPECT_EQ(at(mw, 3, 1, 1), 100.0f);
    EXPECT_EQ(at(mw, 3, 2, 1), 1.5f);
    EXPECT_EQ(at(mw, 3, 2, 0), 0.5f);
    const auto mf = f.floats(c + "Maximum Flow");
    EXPECT_EQ(at(mf, 3, 0, 2), 1003.0f);
    EXPECT_EQ(at(mf, 3, 1, 2), 98.0f);
    EXPECT_EQ(at(mf, 3, 2, 2), 0.25f);
    EXPECT_EQ(at(f.floats(c + "Minimum Flow"), 3, 0, 0), -5.0f);
    EXPECT_EQ(f.dims(c + "Maximum Channel Velocity"), (std::vector<hsize_t>{4, 3}));
    const auto mv = f.floats(c + "Maximum Channel Velocity");
    EXPECT_EQ(at(mv, 3, 0, 0), 5.0f);
    EXPECT_EQ(at(mv, 3, 3, 0), 2.0f);
    const auto vars = f.attr_strings(c + "Maximum Flow", "Variables");
    ASSERT_EQ(vars.size(), 6u);
    EXPECT_EQ(vars[0], fit("Max Flow", 32));
    EXPECT_EQ(vars[1], fit("cfs", 32));
    EXPECT_EQ(vars[2], fit("WSEL at Max Flow", 32));
    EXPECT_EQ(vars[5], fit("Days", 32));
    // the storage area
    const std::string s = sum + "Storage Areas/";
    EXPECT_EQ(f.floats(s + "Maximum Water Surface"), (std::vector<float>{88.0f, 0.5f}));
    EXPECT_EQ(f.floats(s + "Minimum Water Surface"), (std::vector<float>{80.0f, 0.0f}));
    EXPECT_EQ(f.attr_text(s + "Maximum Water Surface", "Row 0:  WSEL"), fit("Feet", 16));
    EXPECT_EQ(f.attr_text(s + "Minimum Water Surface", "Row 1:  Time"), "Days");
    // no flow-distribution stations in this plan: no station datasets
    EXPECT_FALSE(f.exists(c + "Maximum Velocity Flow Distribution"));
    // the final call wrote no further time row
    EXPECT_EQ(f.dims(xs + "Water Surface")[0], 2u);
}

TEST_F(Results, MetricMaximaAndStationVelocitiesWithoutStorageAreas) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    ho::ob_a(1).num_store = 0;
    ho::hdf_q_dist_num_sta_max = 2;
    ho::hdf_q_dist_vel_max_a.allocate(2, 3);
    ho::hdf_q_dist_vel_max_a.fill(0.0f);
    ho::hdf_q_dist_vel_min_a.allocate(2, 3);
    ho::hdf_q_dist_vel_min_a.fill(3.4e38f);
    ho::hdf_q_dist_vel_max_a(2, 3) = 7.5f;  // station 2 of section 3, the only one updated
    ho::hdf_q_dist_vel_min_a(2, 3) = 1.5f;
    for (int i = 1; i <= 3; ++i) {
        mc::qmax(i) = 1000.0f;
        mc::stage_at_qmax(i) = 100.0f;
        mc::time_at_qmax(i) = 24.0f;
        mc::vmax(i) = 4.0f + i;
        mc::stage_at_vmax(i) = 90.0f;
        mc::flow_at_vmax(i) = 200.0f;
        mc::time_at_vmax(i) = 12.0f;
        mc::vmin_a(i) = 0.5f;
    }
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    state(0.5, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    hdf_call_is_ob_write(ho::hdf_c, false);  // not due at 0.5 h
    hdf_call_output(true);  // final call at a time not written: the maxima, no row
    hdf_call_close();
    h5file f(path);
    const std::string c = sum + "Cross Sections/";
    const auto mf = f.floats(c + "Maximum Flow");
    EXPECT_EQ(at(mf, 3, 0, 0), 1000.0f * 0.02831684f);
    EXPECT_EQ(at(mf, 3, 1, 0), 100.0f * 0.3048f);
    EXPECT_EQ(at(mf, 3, 2, 0), 1.0f);  // times stay in days
    // velocities in m/s: ft/s times the length factor
    const auto mv = f.floats(c + "Maximum Channel Velocity");
    EXPECT_EQ(at(mv, 3, 0, 1), 6.0f * 0.3048f);
    EXPECT_EQ(at(mv, 3, 1, 1), 90.0f * 0.3048f);
    EXPECT_EQ(at(mv, 3, 2, 1), 200.0f * 0.02831684f);
    EXPECT_EQ(at(mv, 3, 3, 1), 0.5f);
    EXPECT_EQ(at(f.floats(c + "Minimum Channel Velocity"), 3, 0, 2), 0.5f * 0.3048f);
    EXPECT_EQ(f.attr_strings(c + "Maximum Channel Velocity", "Variables")[1], fit("m/s", 32));
    EXPECT_FALSE(f.exists(sum + "Storage Areas"));
    EXPECT_EQ(f.dims(c + "Maximum Velocity Flow Distribution"), (std::vector<hsize_t>{3, 2}));
    const auto sv = f.floats(c + "Maximum Velocity Flow Distribution");
    EXPECT_EQ(sv[2 * 2 + 1], 7.5f);  // row: section 3, column: station 2, no unit factor
    // the stations never updated hold no value: NaN in both, not the start values 0 and
    // the undefined 3.4e38
    const auto sn = f.floats(c + "Minimum Velocity Flow Distribution");
    ASSERT_EQ(sn.size(), 6u);
    EXPECT_EQ(sn[2 * 2 + 1], 1.5f);
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(std::isnan(sv[k]));
        EXPECT_TRUE(std::isnan(sn[k]));
    }
    EXPECT_EQ(f.attr_strings(c + "Minimum Velocity Flow Distribution", "Variables"),
              (std::vector<std::string>{fit("Min Velocity", 32), fit("m/s", 32)}));
    EXPECT_EQ(f.dims(xs + "Water Surface")[0], 1u);
}

// A storage-area connection of type 9: its total flow, headwater and tailwater stage per
// output row; a flow not computed (3.4e38) is written as 0.
TEST_F(Results, StorageConnectionFlowNotComputedIsWrittenAsZero) {
    mod_qvx_best::mod_qvx_alloc(3, 1, 0, 0, 1, 0);
    mod_qvx_best::num_ics_qvx = 3;
    mod_ibc::node2ibc(5) = 1;
    ibc_qvx& r = mod_qvx_best::ibc_qvx_best_a(1);
    r.flow = 3.4e38f;
    r.stage_hw = 101.0f;
    r.stage_tw = 99.0f;
    ob& b1 = ho::ob_a(1);
    b1.is_un_ib = b1.is_fam_spec_con9 = true;
    b1.num_spec_con9 = 1;
    b1.spec_con9_pt_a.allocate(1);
    b1.spec_con9_pt_a(1) = 5;  // node "Pond"
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    r.flow = 250.0f;
    offer(1.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    hdf_call_close();
    h5file f(path);
    const std::string d = base + "Unsteady Time Series/SA 2D Area Conn/Pond/Structure Variables";
    ASSERT_TRUE(f.exists(d));
    const auto v = f.floats(d);
    ASSERT_GE(v.size(), 6u);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 101.0f);
    EXPECT_EQ(v[2], 99.0f);
    EXPECT_EQ(v[3], 250.0f);
}

// ---------------------------------------------------------------- run diagnostics
TEST_F(Results, ComputationBlockGetsOneRowPerOutputCallAfterTheWarmUp) {
    open_file();
    offer(-1.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});  // warm-up: no row
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    offer(0.25, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});  // block not due, diagnostics row
    hdf_call_output(true);  // the final call adds none
    hdf_call_close();
    h5file f(path);
    EXPECT_EQ(f.doubles(comp + "Time"), (std::vector<double>{0.0, 0.25 / 24.0}));
    EXPECT_EQ(f.ints(comp + "1D Iterations"), (std::vector<int32_t>{3, 1, 3, 1}));
    EXPECT_EQ(f.floats(comp + "1D Iteration Error"), (std::vector<float>{0.01f, 2.0f, 0.01f, 2.0f}));
    EXPECT_EQ(f.strings(comp + "Time Date Stamp (ms)"),
              (std::vector<std::string>(2, "01JAN2001 00:00:00:000")));
    EXPECT_EQ(f.attr_strings(comp + "1D Iteration Error", "Variables"),
              (std::vector<std::string>{fit("1D Iteration Error Feet", 32), fit("1D Iteration Error cfs", 32)}));
    EXPECT_EQ(f.attr_strings(comp + "1D Iterations", "Variables"),
              (std::vector<std::string>{fit("Number of Iterations", 32), fit("Cross Section pointer", 32)}));
    // fixed step: no Courant series; 1D only: no 2D groups
    EXPECT_FALSE(f.exists(comp + "1D Max Courant"));
    EXPECT_FALSE(f.exists("/Results/Unsteady/Output/Output Blocks/Computation Block/2D Global"));
    EXPECT_FALSE(f.exists("/Results/Unsteady/Output/Output Blocks/Computation Block/2D Flow Areas"));
}

// A computation-block row after the first calls no malloc at all (neither the engine nor
// the library: the row writers keep their dataspaces), with every 1D series of the
// adaptive step. Counted in a second file, after the kept dataspaces were closed (as the
// state reset closes them) and made again at its first row: the first file's second row
// also fills a free list of the library once per process. Both files read back the
// values put into the model state.
TEST_F(Results, SecondComputationBlockRowCallsNoMalloc) {
    mod_un_con::is_adapt_time_step = true;
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    const auto second_row = [this](double t, int32_t iters, bool counted) {
        state(t, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
        mc::courant_channel_a(2) = 0.9f;
        mc::iter_last_time_step = iters;
        mc::nz_max_last = 3;
        mc::dz_max = 0.5f;
        mc::dq_max = 4.0f;
        ho::hdf_c.ch_stamp_ms = fit("01JAN2001 01:00:00:250", 22);
        const long calls = test::malloc_counter::during([] { hdf_un_write_iter(ho::hdf_c); });
        if (counted) {
            EXPECT_EQ(calls, 0);
        }
    };
    second_row(1.0, 7, false);
    hdf_call_close();
    const auto read_back = [this] {
        h5file f(path);
        EXPECT_EQ(f.doubles(comp + "Time"), (std::vector<double>{0.0, 1.0 / 24.0}));
        EXPECT_EQ(f.ints(comp + "1D Iterations"), (std::vector<int32_t>{3, 1, 7, 2}));
        EXPECT_EQ(f.floats(comp + "1D Iteration Error"), (std::vector<float>{0.01f, 2.0f, 0.5f, 4.0f}));
        EXPECT_EQ(f.ints(comp + "1D Max Courant Cross Section"), (std::vector<int32_t>{2, 1}));
        EXPECT_EQ(f.floats(comp + "1D Max Courant"), (std::vector<float>{0.3f, 0.9f}));
        EXPECT_EQ(f.strings(comp + "Time Date Stamp (ms)"),
                  (std::vector<std::string>{"01JAN2001 00:00:00:000", "01JAN2001 01:00:00:250"}));
    };
    read_back();
    // the kept dataspaces closed (as by the state reset): the next file writes the same
    hdf_release_row_spaces();
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    second_row(1.0, 7, true);
    hdf_call_close();
    read_back();
}

TEST_F(Results, AdaptiveStepRecordsTheLargestChannelCourantNumberAndItsSection) {
    mod_un_con::is_adapt_time_step = true;
    open_file();
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});  // 0.1, 0.2, 0.3
    const float nan = std::numeric_limits<float>::quiet_NaN();
    state(1.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    mc::courant_channel_a(1) = 0.7f;
    mc::courant_channel_a(3) = 0.7f;  // a tie: the first section counts
    hdf_call_output(false);
    for (int i = 1; i <= 3; ++i) mc::courant_channel_a(i) = nan;
    mod_time::d_time_step_end = 2.0;
    hdf_call_output(false);
    hdf_call_close();
    h5file f(path);
    EXPECT_EQ(f.ints(comp + "1D Max Courant Cross Section"), (std::vector<int32_t>{2, 0, -1}));
    const auto c = f.floats(comp + "1D Max Courant");
    EXPECT_EQ(c[0], 0.3f);
    EXPECT_EQ(c[1], 0.7f);
    EXPECT_TRUE(std::isnan(c[2]));
    EXPECT_EQ(f.attr_strings(comp + "1D Max Courant Cross Section", "Variables"),
              (std::vector<std::string>{fit("Cross Section pointer", 32)}));
}

// The 2D series of the run diagnostics, with the adaptive time step and both Courant
// methods, for two areas and two steps: per area its iteration count with its worst cell
// (from 0), its error and its largest Courant number at its face (from 0; the face series
// gets the rows, the cell series keeps its single first row); in "2D Global" the step's
// totals with the area number (from 1), and the area names of "2D Areas". An area without
// run state writes zeros. Truth: the values set for each step, by hand.
TEST_F(Results, TwoDimensionalSeriesOfTheRunDiagnostics) {
    two_areas();
    mod_un_con::is_adapt_time_step = true;
    mod_un_con::is_courant_travel_time = mod_un_con::is_courant_residence_time = true;
    open_file();
    std::vector<q2d_area_state> st(2);
    bool second_run = false;
    hdf_2d_source::area_state = [&](int32_t n) { return n == 2 && !second_run ? nullptr : &st[n - 1]; };
    namespace q = mod_q2d;
    st[0] = q2d_area_state{};
    st[0].iter_max = 3, st[0].err_cell = 7, st[0].err_max = 0.02, st[0].courant_max = 0.8f, st[0].courant_max_face = 12;
    q::q2d_iter = 3, q::q2d_err_nqd = 1, q::q2d_err_cell = 7, q::q2d_err = 0.02;
    q::q2d_courant_nqd = 1, q::q2d_courant_face = 12, q::q2d_courant_val = 0.8f;
    offer(0.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    second_run = true;
    st[1].iter_max = 5, st[1].err_cell = 4, st[1].err_max = 0.05, st[1].courant_max = 1.5f, st[1].courant_max_face = 17;
    q::q2d_iter = 5, q::q2d_err_nqd = 2, q::q2d_err_cell = 4, q::q2d_err = 0.05;
    q::q2d_courant_nqd = 2, q::q2d_courant_face = 17, q::q2d_courant_val = 1.5f;
    offer(1.0, {101.0f, 100.0f, 99.0f}, {500.0f, 510.0f, 520.0f});
    hdf_2d_source::reset();
    hdf_call_close();
    h5file f(path);
    const std::string cb = "/Results/Unsteady/Output/Output Blocks/Computation Block/";
    const std::string north = cb + "2D Flow Areas/North/", south = cb + "2D Flow Areas/South/", g = cb + "2D Global/";
    EXPECT_EQ(f.ints(north + "2D Iterations"), (std::vector<int32_t>{3, 6, 3, 6}));
    EXPECT_EQ(f.floats(north + "2D Iteration Error"), (std::vector<float>{0.02f, 0.02f}));
    EXPECT_EQ(f.ints(south + "2D Iterations"), (std::vector<int32_t>{0, -1, 5, 3}));
    EXPECT_EQ(f.floats(south + "2D Iteration Error"), (std::vector<float>{0.0f, 0.05f}));
    EXPECT_EQ(f.ints(south + "2D Max Courant Face"), (std::vector<int32_t>{-1, 16}));
    EXPECT_EQ(f.floats(south + "2D Max Courant"), (std::vector<float>{0.0f, 1.5f}));
    EXPECT_EQ(f.dims(south + "2D Max Courant Cell"), (std::vector<hsize_t>{1}));
    EXPECT_EQ(f.attr_text(north + "2D Iterations", "# of 2D Iterations"), "Cell #");
    EXPECT_EQ(f.attr_text(north + "2D Iteration Error", "2D Iteration Error"), fit("Feet", 16));
    EXPECT_EQ(f.ints(g + "2D Iterations"), (std::vector<int32_t>{3, 1, 6, 5, 2, 3}));
    EXPECT_EQ(f.floats(g + "2D Iteration Error"), (std::vector<float>{0.02f, 0.05f}));
    EXPECT_EQ(f.ints(g + "2D Max Courant Face"), (std::vector<int32_t>{1, 11, 2, 16}));
    EXPECT_EQ(f.floats(g + "2D Max Courant"), (std::vector<float>{0.8f, 1.5f}));
    EXPECT_EQ(f.dims(g + "2D Max Courant Cell"), (std::vector<hsize_t>{1, 2}));
    EXPECT_EQ(f.attr_strings(g + "2D Iterations", "Variables"),
              (std::vector<std::string>{fit("Number of Iterations", 32), fit("2D Area pointer", 32), fit("Cell #", 32)}));
    EXPECT_EQ(f.attr_strings(g + "2D Iterations", "2D Areas"),
              (std::vector<std::string>{fit("North", 32), fit("South", 32)}));
    EXPECT_EQ(f.attr_strings(g + "2D Max Courant Face", "Variables"),
              (std::vector<std::string>{fit("2D Area pointer", 32), fit("Face #", 32)}));
    EXPECT_EQ(f.attr_strings(g + "2D Max Courant Cell", "Variables"),
              (std::vector<std::string>{fit("2D Area pointer", 32), fit("Cell #", 32)}));
}

TEST_F(Results, PlanWithoutCrossSectionsHasOnlyTimeAndStampsInGlobal) {
    mod_data::is_no_1d_xsec = true;
    ho::ob_a(1).is_un_real = ho::ob_a(1).is_q_cum = false;
    ho::ob_a(1).is_max_min = false;
    open_file();
    EXPECT_EQ(mod_hdf::computation_block_global_id, 0);
    offer(0.0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    hdf_call_close();
    h5file f(path);
    EXPECT_EQ(f.doubles(comp + "Time"), (std::vector<double>{0.0}));
    EXPECT_TRUE(f.exists(comp + "Time Date Stamp (ms)"));
    EXPECT_FALSE(f.exists(comp + "1D Iterations"));
    EXPECT_FALSE(f.exists(comp + "Cross Section Only"));
    EXPECT_FALSE(f.exists(geo + "Node Info"));
    EXPECT_FALSE(f.exists(geo + "Cross Section Only"));
    EXPECT_FALSE(f.exists(xs));
}

// ---------------------------------------------------------------- geometry tables
TEST_F(Results, NodeRowsAndTheirTypeCodes) {
    // the worked rows: an inline structure with a name, a cross section without one
    node n;
    n.river_name = fit("Main", 16);
    n.reach_name = fit("Upper", 16);
    n.rs_text = fit("1200", 8);
    n.node_name = fit("Weir A", 16);
    n.node_type = 5;
    EXPECT_EQ(node_info_row(n, false), fit("Main Upper 1200 Weir A IS", 132));
    n.node_name = std::string(16, ' ');
    n.node_type = 1;
    EXPECT_EQ(node_info_row(n, false), fit("Main Upper 1200 XS", 132));
    struct tc {
        int type;
        bool is_2d;
        const char* code;
    };
    for (const tc& c : {tc{2, false, "CV"}, tc{3, false, "BR"}, tc{4, false, "MO"}, tc{6, false, "LS"},
                        tc{7, false, "IB"}, tc{8, false, "SA"}, tc{8, true, "2D"}, tc{9, false, "SC"},
                        tc{10, false, "SC"}, tc{11, false, "SC"}}) {
        n.node_type = c.type;
        EXPECT_EQ(rtrim(node_info_row(n, c.is_2d)), std::string("Main Upper 1200 ") + c.code) << c.type;
    }
    EXPECT_EQ(xs_label(n), fit("Main", 16) + " " + fit("Upper", 16) + " " + fit("1200", 8));
}

TEST_F(Results, GeometryInfoTablesAndTheirLinkIntoTheDiagnostics) {
    mod_data::store_a(5).is_q2d = false;
    open_file();
    hdf_call_close();
    h5file f(path);
    const auto rows = f.strings(geo + "Node Info");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], fit("Node Pointer   River   Reach   RiverStation   Name   Type", 132));
    EXPECT_EQ(rows[2], fit("Main Upper 1150 Weir A IS", 132));
    EXPECT_EQ(rows[4], fit("Main Upper 1000 XS", 132));
    EXPECT_EQ(rows[5], fit("Main Upper  Pond SA", 132));
    const auto labels = f.strings(geo + "Cross Section Only");
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[2], fit("Main", 16) + " " + fit("Upper", 16) + " " + fit("1000", 8));
    EXPECT_EQ(f.strings(comp + "Cross Section Only"), labels);  // the same dataset, linked
    EXPECT_FALSE(f.exists(geo + "2D Area(s)"));
}

TEST_F(Results, TwoDimensionalAreaNamesKeepElementZeroAtTheFillValue) {
    two_areas();
    open_file();
    hdf_call_close();
    h5file f(path);
    const auto names = f.strings(geo + "2D Area(s)");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], std::string(64, '\0'));
    EXPECT_EQ(names[2], fit("South", 64));
    EXPECT_TRUE(f.exists("/Results/Unsteady/Output/Output Blocks/Computation Block/2D Global/2D Area(s)"));
}

// ---------------------------------------------------------------- run summary
TEST_F(Results, SummaryOfAStableUsRun) {
    open_file();
    mod_qvx_best::xs_qvx_best_a(1).dz_error_max = 0.02f;
    mod_qvx_best::xs_qvx_best_a(2).dz_error_max = 0.07f;
    cvol_act = cvol_act_t{};
    cvol_act.tqus = 100.0;
    cvol_act.tqds = 90.0;
    cvol_act.tqlat = 5.0;
    cvol_act.tqlost = -1.0;
    cvol_act.vol_store_beg = 20.0;
    cvol_act.vol_store_end = 30.0;
    mod_un_data::qgw_total_d = 0.5;
    mod_un_data::vol_act_err_d = 0.25;
    mod_un_data::vol_acc_err_per_d = 0.125;
    mod_time::ch_run_time_start = fit("17DEC2026 10:00:00", 18);
    double qvx = 7200.0;
    hdf_call_header_final(ho::hdf_c, false, 0.0f, 5400, qvx);
    EXPECT_EQ(qvx, 2.0);  // hours, in place
    hdf_call_close();
    h5file f(path);
    const std::string s = "/Results/Unsteady/Summary";
    EXPECT_EQ(f.attr_text(s, "Solution"), "Unsteady Finished Successfully");
    EXPECT_EQ(f.attr_text(s, "Time Stamp Solution Went Unstable"), "Not Applicable");
    EXPECT_EQ(f.attr_float(s, "Maximum WSEL Error"), 0.07f);
    EXPECT_TRUE(std::isnan(f.attr_float(s, "Time Solution Went Unstable")));
    EXPECT_EQ(f.attr_text(s, "Vol Accounting"), "Volume Accounting in Acre Feet");
    EXPECT_EQ(f.attr_float(s, "Vol Accounting US Inflow"), 100.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting DS Outflow"), 90.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting Lat Hydro"), 5.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting Groundwater"), 0.5f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting LS, Pump Div"), -1.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting 2D Bdry"), 0.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting Cell Start"), 20.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting Cell End"), 30.0f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting Error"), 0.25f);
    EXPECT_EQ(f.attr_float(s, "Vol Accounting Error Percentage"), 0.125f);
    EXPECT_EQ(f.attr_text(s, "Computation Time Total"), "01:30:00");
    EXPECT_EQ(f.attr_text(s, "Computation Time QVX"), "02:00:00");
    // the window: the recorded start, " to ", a date and a time (wall clock: format only)
    const std::string w = f.attr_text(s, "Run Time Window");
    ASSERT_GE(w.size(), 22u + 4u + 9u);
    EXPECT_EQ(w.substr(0, 22), "17DEC2026 10:00:00 to ");
    EXPECT_EQ(w[w.size() - 9], ' ');
    EXPECT_EQ(w[w.size() - 6], ':');
}

// A stable metric run: the largest water-surface error, kept in feet, is stored in metres
// (0.25 ft = 0.0762 m; truth: the unit factor).
TEST_F(Results, SummaryOfAStableMetricRunGivesTheErrorInMetres) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    open_file();
    mod_qvx_best::xs_qvx_best_a(1).dz_error_max = 0.25f;
    mod_qvx_best::xs_qvx_best_a(2).dz_error_max = 0.1f;
    cvol_act = cvol_act_t{};
    double qvx = 0.0;
    hdf_call_header_final(ho::hdf_c, false, 0.0f, 0, qvx);
    hdf_call_close();
    h5file f(path);
    EXPECT_REL(f.attr_float("/Results/Unsteady/Summary", "Maximum WSEL Error"), 0.25 * 0.3048, 1e-6);
}

TEST_F(Results, SummaryOfAnUnstableMetricRun) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    open_file();
    cvol_act = cvol_act_t{};
    cvol_act.tqus = 1.0;  // one acre-foot
    mod_time::year_beg = 2001;
    mod_time::month_beg = 3;
    mod_time::day_of_month_beg = 5;
    mod_time::d_hour_of_day_beg = 9.5;
    double qvx = 0.0;
    hdf_call_header_final(ho::hdf_c, true, 12.25f, 0, qvx);
    hdf_call_close();
    h5file f(path);
    const std::string s = "/Results/Unsteady/Summary";
    EXPECT_EQ(f.attr_text(s, "Solution"), "Unsteady Went Unstable");
    EXPECT_EQ(f.attr_text(s, "Time Stamp Solution Went Unstable"), "05MAR2001 09:30:00");
    EXPECT_TRUE(std::isnan(f.attr_float(s, "Maximum WSEL Error")));
    EXPECT_EQ(f.attr_float(s, "Time Solution Went Unstable"), 12.25f);
    EXPECT_EQ(f.attr_text(s, "Vol Accounting"), "Volume Accounting in 1000 m^3");
    EXPECT_EQ(f.attr_float(s, "Vol Accounting US Inflow"), static_cast<float>(1.2334818375475203));
    EXPECT_ABS(f.attr_float(s, "Vol Accounting US Inflow"), 1.2334818, 1e-7);
    EXPECT_EQ(f.attr_text(s, "Computation Time Total"), "00:00:00");
}

}  // namespace
}  // namespace wep
