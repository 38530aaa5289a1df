// The 2D flow-area results read back through the HDF5 C API (not through the writers'
// access layer): registration of the areas in the blocks, the layout of their groups and
// datasets, two output rows with their running extremes, the area summaries at the
// final output and the boundary-line series. Truth: the values put into the area states,
// converted by hand.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_2d_write.h"
#include "output/hdf_file.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_output.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "output/h5_readback.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;
using h5 = test::h5file;

// Row r (from 0) of a [rows][cols] float dataset.
std::vector<float> row_of(const std::vector<float>& all, std::size_t cols, std::size_t r) {
    // Row r is the half-open range from r * cols to (r + 1) * cols, so row 1 of a 10-column
    // dataset is elements 10 to 19. Nothing is checked here: the vector must hold at least r + 1
    // full rows, which is why callers assert the dataset's dimensions where a missing row would
    // otherwise be read past the end.
    return {all.begin() + static_cast<long>(r * cols), all.begin() + static_cast<long>((r + 1) * cols)};
}

// The paths end in a slash so that an area or dataset name can be appended directly. The three
// paths below are built from this one during static initialisation, which runs in the order of
// definition within a translation unit, so this string has to stay first.
const std::string blocks = "/Results/Unsteady/Output/Output Blocks/";
const std::string ts1 = blocks + "Base Output/Unsteady Time Series/2D Flow Areas/";
const std::string ts2 = blocks + "QVX Hydrograph Output/Unsteady Time Series/2D Flow Areas/";
const std::string sum1 = blocks + "Base Output/Summary Output/2D Flow Areas/";

// Builds first, first + step, first + 2 * step and so on; values(10, 101, 1) is 101 to 110. Each
// element is computed from its index and not by repeated addition, and calling it again with the
// same arguments gives the same floats. That is what lets the tests compare stored rows for exact
// equality.
Array1<float> values(std::size_t n, float first, float step) {
    Array1<float> a(static_cast<long>(n));
    // The array is 1-based, so element j + 1 takes the j-th term and the first element is exactly
    // `first`.
    for (std::size_t j = 0; j < n; ++j) a(static_cast<long>(j) + 1) = first + step * static_cast<float>(j);
    return a;
}
template <class T>
Array1<T> list(std::initializer_list<T> v) {
    return Array1<T>(v);
}
// Copies the array's contiguous storage into a standard vector, so that it can be compared with
// the rows sliced from a file by row_of.
template <class T>
std::vector<T> vec(const Array1<T>& a) {
    return std::vector<T>(a.data(), a.data() + a.size());
}

// ---------------------------------------------------------------- the model
// Two 2D areas: "North" (10 cells, 4 faces, 3 face points) with a normal-depth line
// "Outlet", a flow line "Inflow L" followed by the area's precipitation slot, and the
// stage-line switch without lines; "South" (2 cells, 1 face) whose flow list holds only
// its precipitation. Blocks: "Base Output" (with a summary) and "QVX Hydrograph Output".
class Results2D : public ::testing::Test {
protected:
    // Rebuilds the global model state for a test: plan switches, stores, areas with their lines,
    // then run states and blocks. It stops short of calling jobinit_hdf_q2d, because many tests
    // change counts, units or switches first and those have to be in place before registration
    // copies them.
    void SetUp() override {
        // Turns off HDF5's automatic printing of its error stack. Failed calls still return their
        // error codes, but probing for absent objects does not fill the test log.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        ho::is_use_hdf5 = true;
        writers.open_comp_block = [] {};  // the run diagnostics are not under test
        mod_data::job_c_sav = job_c{};
        mod_data::job_c_sav.is_unsteady = mod_data::job_c_sav.is_q2d = true;
        mod_data::is_q2d = true;
        // Selects the feet-based units, so in a test that does not go metric the values in the
        // file equal the values in the states and can be compared bit for bit.
        mod_data::set_unit_factors(false);
        mod_q2d::is_q2d_shear = true;
        mod_q2d::num_q2d = 2;
        mod_data::store_a.allocate(2);
        mod_data::store_a(1).name = fit("North", 16);
        mod_data::store_a(2).name = fit("South", 16);
        mod_q2d::q2d_area_a.allocate(2);
        // Both index fields equal the area's position, and its name matches the store at the same
        // position. A change to one of the two name lists needs the same change in the other,
        // except where a test separates them on purpose.
        for (int k = 1; k <= 2; ++k) {
            q2d_area& a = mod_q2d::q2d_area_a(k);
            a.nqd = a.nst = k;
            a.name = fit(k == 1 ? "North" : "South", 64);
        }
        q2d_area& north = mod_q2d::q2d_area_a(1);
        north.is_bc_nd = true;
        north.num_nd = 1;
        north.bc_nd_a.allocate(1);
        north.bc_nd_a(1).name = fit("Outlet", 64);
        north.bc_nd_a(1).num = 2;
        // Cell numbers are 1-based here, so these are the last two of North's ten cells. The file
        // lists them 0-based, as 8 and 9.
        north.bc_nd_a(1).cell_a = list<int32_t>({9, 10});
        north.is_bc_hydro = true;
        north.num_hydro = 2;
        north.bc_hydro_a.allocate(2);
        north.bc_hydro_a(1).name = fit("Inflow L", 64);
        north.bc_hydro_a(1).num = 3;
        north.bc_hydro_a(1).cell_a = list<int32_t>({2, 3, 4});
        north.bc_hydro_a(2).name = fit("North Precipitation", 64);
        // The slot counts in num_hydro but is not a boundary line, so two entries here give one
        // registered flow line. Its value and cell arrays stay unallocated.
        north.bc_hydro_a(2).is_precip = true;
        north.is_bc_stage = true;  // the switch without lines
        q2d_area& south = mod_q2d::q2d_area_a(2);
        south.is_bc_hydro = true;
        south.num_hydro = 1;
        south.bc_hydro_a.allocate(1);
        south.bc_hydro_a(1).is_precip = true;
        south.bc_hydro_a(1).name = fit("South Precipitation", 64);
        // run states
        states.allocate(2);
        states(1).num_cell = 10, states(1).num_face = 4, states(1).num_face_point = 3;
        states(2).num_cell = 2, states(2).num_face = 1, states(2).num_face_point = 0;
        // The hook hands out pointers into the fixture's own array, not copies. Tests therefore
        // change `states` between outputs and the next row shows the new values. The lambda holds
        // `this`, so it is valid for the current fixture object and is set again in the next
        // SetUp.
        hdf_2d_source::area_state = [this](int32_t n) { return &states(n); };
        // The record is cleared before make_blocks, which stores the block count in it; in the
        // other order the count would be lost.
        ho::hdf_c = hdf_c_rec{};
        make_blocks();
    }
    // Blocks 1 and 2, the first with a summary.
    static void make_blocks() {
        // Starts from freshly initialised blocks, so a test can call this again in a loop to drop
        // the previous pass's registration. Block settings made by a test, such as is_unsteady,
        // must come after the call, and jobinit_hdf_q2d has to run again before the file is
        // opened.
        ho::hdf_c.num_ob = 2;
        ho::mod_hdf_ob_init(2);
        for (int b = 1; b <= 2; ++b) {
            ob& o = ho::ob_a(b);
            o.name = fit(b == 1 ? "Base Output" : "QVX Hydrograph Output", 32);
            o.num_window = 1;
            // The planned number of outputs sets the initial length of the "Time Step" dataset. A
            // run that writes fewer rows ends with a shorter dataset: after two outputs it reads
            // back two values, not five.
            o.num_times = 5;
            o.is_time_series = true;
        }
        ho::ob_a(1).is_summary = true;
    }
    // Closes whatever a test left open, for example after a failed ASSERT returned early. Tests
    // that closed the file themselves reach this call a second time.
    void TearDown() override { hdf_call_close(); }

    // Lays out the file from what registration left in the blocks, so it follows jobinit_hdf_q2d.
    // The path is kept for reading the file back after hdf_call_close.
    void open_file() { path = test::open_result_file(dir, writers); }
    hdf_block_writers writers;  // the layout's block writers
    // One output call of both blocks at time t (h); `last`: the run's final call.
    void output(double t, bool last) {
        // The time goes into both the time module and the output record, so that the two agree
        // during the write.
        mod_time::d_time_step_end = t;
        ho::hdf_c.time = t;
        ho::hdf_c.dt = 1.0;
        for (int b = 1; b <= 2; ++b) {
            ob& o = ho::ob_a(b);
            o.is_write = true;
            o.is_last = last;
            hdf_write(ho::hdf_c, o, b);
            // Recorded after hdf_write, so during the call the window still holds the time of the
            // previous output. The test of a final call at an already written time depends on this
            // value being left behind.
            o.window[0].time_last = t;
        }
    }
    // The area states of row 1 and row 2 of "North".
    void north_row(int row) {
        // Fills North alone; South keeps whatever the test gave it. The call replaces whole
        // arrays, so single-element overrides and a different is_wet must be set after it.
        q2d_area_state& s = states(1);
        s.is_wet = true;
        s.dt_sec = row == 1 ? 30.0f : 15.0f;
        s.cell_ws_a = row == 1 ? values(10, 101.0f, 1.0f) : values(10, 102.5f, 1.0f);  // max 110 then 111.5
        // Depths fall from row 1 (up to about 1.0) to row 2 (up to about 0.5), while water
        // surfaces rise. Taken together, the rows show that the stored extremes run over all
        // outputs: a maximum taken from the last row alone would fail for depth, and such a
        // minimum would fail for water surface.
        s.cell_depth_a = row == 1 ? values(10, 0.1f, 0.1f) : values(10, 0.05f, 0.05f);
        s.face_vel_a = values(4, 0.5f * row, -0.25f);
        s.face_shear_a = values(4, 0.1f * row, 0.1f);
        s.node_vx_a = values(3, 1.0f * row, 1.0f);
        s.node_vy_a = values(3, -1.0f * row, -1.0f);
        q2d_area& a = mod_q2d::q2d_area_a(1);
        a.bc_nd_a(1).val_a = values(2, 5.0f * row, 1.0f);
        // The kept cell elevations lie far from the water surfaces at the same cells (40 and 40.5
        // against 109 and 110 in row 1), so a stage series filled from the wrong array cannot
        // pass.
        a.bc_nd_a(1).cell_z_a = values(2, 40.0f, 0.5f);
        a.bc_hydro_a(1).val_a = values(3, 10.0f * row, 10.0f);
        a.bc_hydro_a(1).cell_z_a = values(3, 50.0f + row, 1.0f);
    }
    // Sets the run-long extremes, iteration counts and volumes that the summary is built from. It
    // has to be called before the output that carries the final flag, as that is when they are
    // written.
    void north_summary() {
        q2d_area_state& s = states(1);
        s.cell_ws_max_a = values(10, 105.0f, 1.0f);
        s.cell_ws_max_time_a = values(10, 0.5f, 0.01f);
        s.cell_ws_min_a = values(10, 99.0f, 0.5f);
        s.cell_ws_min_time_a = values(10, 0.0f, 0.02f);
        // Face 2 carries the huge start value of an extreme that was never updated. The maximum
        // comes back from the file as 0, while the matching start value in the minimum array comes
        // back unchanged.
        s.face_vel_max_a = list<float>({1.0f, -3.4e38f, 2.0f, 3.0f});
        s.face_vel_max_time_a = values(4, 0.25f, 0.25f);
        s.face_vel_min_a = list<float>({-1.0f, 3.4e38f, -2.0f, 0.0f});
        s.face_vel_min_time_a = values(4, 0.75f, 0.0f);
        s.face_shear_max_a = values(4, 0.5f, 0.5f);
        s.face_shear_max_time_a = values(4, 1.0f, 0.0f);
        // Indices 1 to 10 start at zero, and a zero count keeps a cell out of the iteration list.
        // Two cells are then raised, so the list has two rows and not ten.
        s.cell_max_iter_count_a.allocate_fill(1, 10, 0);
        s.cell_max_iter_count_a(3) = 2;
        s.cell_max_iter_count_a(10) = 5;
        s.vol_start = 1000.0, s.vol_end = 900.0, s.vol_in = 200.0, s.vol_out = 310.0;
        // South gains 100 without any inflow, so its supplied volume is zero. That is the case in
        // which an error percentage has nothing to be divided by.
        states(2).vol_start = 100.0, states(2).vol_end = 200.0;  // no inflow, rising volume
    }

    Array1<q2d_area_state> states;
    test::TempDir dir;
    std::string path;
};

// ---------------------------------------------------------------- registration
TEST_F(Results2D, RegistrationListsTheAreasAndTheirBoundaryLinesPerBlock) {
    struct tc {
        int32_t num_ob;
        bool is_s2d;
    };
    // One block, the usual two, and five with the is_s2d switch, which brings blocks 4 and 5 into
    // play. The last case also passes through the checks for block 2.
    for (const tc c : {tc{1, false}, tc{2, false}, tc{5, true}}) {
        SCOPED_TRACE(c.num_ob);
        ho::hdf_c.num_ob = c.num_ob;
        // Replaces the blocks made in SetUp, so the counts checked below come from this pass's
        // registration and not from the pass before.
        ho::mod_hdf_ob_init(c.num_ob);
        mod_data::job_c_sav.is_s2d = c.is_s2d;
        jobinit_hdf_q2d(ho::hdf_c);
        const ob& b1 = ho::ob_a(1);
        // Asserted, not just expected, because the lines below index into q2d_a and would read
        // outside it if the areas had not been registered.
        ASSERT_TRUE(b1.is_q2d);
        ASSERT_EQ(b1.num_q2d, 2);
        const ob_q2d& n1 = b1.q2d_a(1);
        EXPECT_EQ(n1.area, 1);
        EXPECT_TRUE(n1.is_write_area);
        EXPECT_EQ(n1.num_cell, 10);
        EXPECT_EQ(n1.num_node, 3);
        EXPECT_EQ(n1.num_face, 4);
        // The switches are copied from the area independently of the counts: is_stage is true
        // although num_stage is 0.
        EXPECT_TRUE(n1.is_norm && n1.is_flow && n1.is_stage);
        EXPECT_FALSE(n1.is_rc);
        EXPECT_EQ(n1.num_norm, 1);
        EXPECT_EQ(n1.num_flow, 1);  // the precipitation slot is not a line
        EXPECT_EQ(n1.num_stage, 0);
        EXPECT_EQ(n1.flow_a(1).area, 1);
        // The slot is the line's position in the area's own list. Together with the area number it
        // leads from the registered line back to its entry in bc_hydro_a.
        EXPECT_EQ(n1.flow_a(1).nslot, 1);
        const ob_q2d& s1 = b1.q2d_a(2);
        EXPECT_TRUE(s1.is_flow);  // only precipitation: the switch with no line
        EXPECT_EQ(s1.num_flow, 0);
        EXPECT_EQ(ho::hdf_c.num_q2d_cell, 2);  // sized by the last area
        EXPECT_EQ(ho::hdf_c.num_q2d_var, 1);
        // the variable table: one variable, its name and units blank-padded to 32; the
        // buffers of the last area ("South": 2 cells, 1 face, no face point)
        ASSERT_EQ(ho::hdf_q2d_real_name_a.extent(1), 2);
        ASSERT_EQ(ho::hdf_q2d_real_name_a.extent(2), 1);
        EXPECT_EQ(ho::hdf_q2d_real_name_a(1, 1), fit("Stage", 32));
        EXPECT_EQ(ho::hdf_q2d_real_name_a(2, 1), fit("Feet", 32));
        EXPECT_EQ(ho::hdf_q2d_real_a.size(), 2);
        EXPECT_EQ(ho::hdf_q2d_real_depth_a.size(), 2);
        EXPECT_EQ(ho::hdf_q2d_real_face_vel_a.size(), 1);
        EXPECT_EQ(ho::hdf_q2d_real_node_u_a.size(), 0);
        EXPECT_EQ(ho::hdf_q2d_real_node_v_a.size(), 0);
        if (c.num_ob >= 2) {
            const ob& b2 = ho::ob_a(2);
            EXPECT_TRUE(b2.is_q2d);
            const ob_q2d& n2 = b2.q2d_a(1);
            // Block 2 carries boundary lines but no area series, so the area is marked as not
            // written and its cell count stays 0 although the area has ten cells.
            EXPECT_FALSE(n2.is_write_area);
            EXPECT_EQ(n2.num_cell, 0);
            EXPECT_EQ(n2.num_norm, 1);
            EXPECT_EQ(n2.num_flow, 1);
            EXPECT_EQ(n2.norm_a(1).nslot, 1);
            EXPECT_TRUE(n2.is_stage);
        } else {
            EXPECT_EQ(ho::ob_a.size(), 1);
        }
        if (c.is_s2d) {
            for (int b = 4; b <= 5; ++b) {
                const ob& o = ho::ob_a(b);
                // In blocks 4 and 5 the areas are listed with their sizes while the block's own 2D
                // switch stays off and no lines are attached. Code that walks q2d_a must therefore
                // not take a filled list as a sign that is_q2d is set.
                EXPECT_FALSE(o.is_q2d);
                ASSERT_EQ(o.num_q2d, 2);
                EXPECT_EQ(o.q2d_a(1).num_cell, 10);
                EXPECT_EQ(o.q2d_a(2).num_face, 1);
                EXPECT_FALSE(o.q2d_a(1).is_write_area || o.q2d_a(1).is_flow);
            }
        }
    }
}

TEST_F(Results2D, ASourceWithoutTheStateOfAnAreaStopsTheRegistration) {
    // A hook that exists but returns null for a known area is an error and stops the run. That
    // differs from having no hook at all, which the next test shows to register nothing without
    // stopping.
    hdf_2d_source::area_state = [this](int32_t n) { return n == 1 ? &states(1) : nullptr; };
    test::CaptureOutput out;
    EXPECT_THROW(jobinit_hdf_q2d(ho::hdf_c), RunStop);
    EXPECT_NE(out.text().find("2D flow area 2 has no run state"), std::string::npos) << out.text();
}

TEST_F(Results2D, WithoutAreaStatesOrWithoutAreasNothingIsRegisteredOrLaidOut) {
    // a plan whose 2D areas are not run, then a plan without 2D areas
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Fresh blocks are needed in the second pass, which skips registration: is_q2d and num_q2d
        // are then exactly what the block initialisation left.
        make_blocks();
        for (int b = 1; b <= 2; ++b) ho::ob_a(b).is_unsteady = true;
        if (pass == 0) {
            hdf_2d_source::area_state = nullptr;
        } else {
            mod_data::job_c_sav.is_q2d = mod_data::is_q2d = false;
            mod_q2d::num_q2d = 0;
        }
        if (mod_data::job_c_sav.is_q2d) jobinit_hdf_q2d(ho::hdf_c);
        EXPECT_FALSE(ho::ob_a(1).is_q2d || ho::ob_a(2).is_q2d);
        EXPECT_EQ(ho::ob_a(1).num_q2d, 0);
        ho::ob_a(1).is_summary = false;  // no 1D model to summarise
        // An empty hook stands in for the 1D layout, since the fixture has no 1D model. The "Time"
        // dataset is still expected, so it must not depend on this hook.
        writers.open_un = [](int32_t) {};
        open_file();
        output(1.0, false);
        hdf_call_close();
        h5 f(path);
        EXPECT_TRUE(f.exists(blocks + "Base Output/Unsteady Time Series/Time"));
        EXPECT_FALSE(f.exists(ts1));
        EXPECT_FALSE(f.exists(ts2));
    }
}

// ---------------------------------------------------------------- layout and rows
TEST_F(Results2D, TwoRowsAndTheFinalSummaryReadBackFieldByField) {
    mod_q2d::is_q2d_node_x_y = true;
    jobinit_hdf_q2d(ho::hdf_c);
    open_file();
    // "Time Step" of an area starts with one element per planned output
    const hid_t ts = mod_hdf::ob_hdf_a(1).q2d_hdf_a(1).dset_a[q2d_slot::time_step];
    // The dataset handle belongs to the layout and is only borrowed here. H5Dget_space returns a
    // new handle owned by the caller, which is why the space is closed below and the dataset is
    // not.
    const hid_t sp = H5Dget_space(ts);
    EXPECT_EQ(H5Sget_simple_extent_npoints(sp), 5);
    H5Sclose(sp);
    north_row(1);
    output(1.0, false);
    north_row(2);
    // Set between the two outputs because the first call is not final and writes no summary; the
    // second call writes its row and the summary together.
    north_summary();
    output(2.0, true);
    // The file is closed before it is read, so that the datasets have their final lengths and
    // everything has reached the disk.
    hdf_call_close();

    h5 f(path);
    const std::string a = ts1 + "North/";
    // cells: rows as written, bit for bit, with their units and running extremes
    ASSERT_EQ(f.dims(a + "Water Surface"), (std::vector<hsize_t>{2, 10}));
    const auto ws = f.floats(a + "Water Surface");
    EXPECT_EQ(row_of(ws, 10, 0), vec(values(10, 101.0f, 1.0f)));
    EXPECT_EQ(row_of(ws, 10, 1), vec(values(10, 102.5f, 1.0f)));
    EXPECT_EQ(f.attr_text(a + "Water Surface", "WSEL"), fit("Feet", 16));
    // the variable table names the stage in the units the dataset carries
    EXPECT_EQ(ho::hdf_q2d_real_name_a(1, 1), fit("Stage", 32));
    EXPECT_EQ(rtrim(ho::hdf_q2d_real_name_a(2, 1)), rtrim(f.attr_text(a + "Water Surface", "WSEL")));
    // Row 1 spans 101 to 110 and row 2 spans 102.5 to 111.5, so the maximum comes from the second
    // row and the minimum from the first.
    EXPECT_EQ(f.attr_float(a + "Water Surface", "Maximum Value of Data Set"), 111.5f);
    EXPECT_EQ(f.attr_float(a + "Water Surface", "Minimum Value of Data Set"), 101.0f);  // row 2 went no lower
    EXPECT_EQ(row_of(f.floats(a + "Depth"), 10, 1), vec(values(10, 0.05f, 0.05f)));
    // The expected maximum is the tenth value of row 1, computed by the same function that filled
    // the state. Writing 1.0f instead could differ in the last bit, as 0.1 has no exact float
    // form.
    EXPECT_EQ(f.attr_float(a + "Depth", "Maximum Value of Data Set"), values(10, 0.1f, 0.1f)(10));
    EXPECT_EQ(f.attr_text(a + "Depth", "Depth"), fit("Feet", 16));
    EXPECT_EQ(f.floats(a + "Time Step"), (std::vector<float>{30.0f, 15.0f}));
    EXPECT_EQ(f.attr_text(a + "Time Step", "Time Step"), "Seconds");
    // face points and faces
    EXPECT_EQ(row_of(f.floats(a + "Node Y Vel"), 3, 1), vec(values(3, -2.0f, -1.0f)));
    EXPECT_EQ(f.attr_text(a + "Node X Vel", "Velocity"), fit("ft/s", 16));
    const std::string note = f.attr_text(a + "Node X Vel", "Note:");
    // The exact length fixes the whole note, including the two spaces checked below, without
    // repeating its text.
    EXPECT_EQ(note.size(), 116u);
    EXPECT_NE(note.find("value.  WEP Mapper"), std::string::npos);
    EXPECT_EQ(row_of(f.floats(a + "Face Velocity"), 4, 0), vec(values(4, 0.5f, -0.25f)));
    EXPECT_EQ(f.attr_text(a + "Face Velocity", "Face Normal Velocity"), fit("ft/s", 16));
    EXPECT_EQ(row_of(f.floats(a + "Face Shear Stress"), 4, 1), vec(values(4, 0.2f, 0.1f)));  // no shear source
    EXPECT_EQ(f.attr_text(a + "Face Shear Stress", "Face Normal Shear Stress"), "lbf/ft^2");
    for (const char* absent : {"Q Net", "Cell Rise Fall", "Face Q", "Face WSEL", "Non-Face Cell FLow", "2D Hyd Conn"})
        EXPECT_FALSE(f.exists(a + absent)) << absent;
    // boundary lines: two datasets per line, none for the precipitation slot
    const std::string bc = a + "Boundary Conditions/";
    EXPECT_EQ(f.members(bc), 4u);
    ASSERT_EQ(f.dims(bc + "Inflow L - Flow"), (std::vector<hsize_t>{2, 3}));
    // The attribute holds 0-based cell indices: the line's cells 2, 3, 4 become 1, 2, 3. Both the
    // flow and the stage dataset of a line carry it.
    EXPECT_EQ(f.attr_values<int32_t>(bc + "Inflow L - Flow", "Cells", H5T_NATIVE_INT32), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(f.attr_values<int32_t>(bc + "Inflow L - Stage", "Cells", H5T_NATIVE_INT32), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(row_of(f.floats(bc + "Inflow L - Flow"), 3, 1), (std::vector<float>{20.0f, 30.0f, 40.0f}));
    // the stage at the line's cells 2, 3, 4: their water surfaces at each output, not the
    // bottoms the line keeps (51 to 53 ft)
    EXPECT_EQ(row_of(f.floats(bc + "Inflow L - Stage"), 3, 0), (std::vector<float>{102.0f, 103.0f, 104.0f}));
    // In row 2 the water surface of cell n is 101.5 + n, so cell 2 gives 103.5 and cell 4 gives
    // 105.5. Outlet's cells 9 and 10 give 110.5 and 111.5 in the same way.
    EXPECT_EQ(row_of(f.floats(bc + "Inflow L - Stage"), 3, 1), (std::vector<float>{103.5f, 104.5f, 105.5f}));
    EXPECT_EQ(row_of(f.floats(bc + "Outlet - Stage"), 2, 1), (std::vector<float>{110.5f, 111.5f}));
    EXPECT_EQ(f.attr_values<int32_t>(bc + "Outlet - Stage", "Cells", H5T_NATIVE_INT32), (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(row_of(f.floats(bc + "Outlet - Flow"), 2, 1), (std::vector<float>{10.0f, 11.0f}));
    // each line series names its quantity and unit as a cross-section series does
    for (const char* line : {"Inflow L", "Outlet"}) {
        SCOPED_TRACE(line);
        const std::string q = bc + line + " - Flow", z = bc + line + " - Stage";
        EXPECT_EQ(f.attr_text(q, "Variable Name"), fit("Flow", 32));
        EXPECT_EQ(f.attr_text(q, "Variable Units"), fit("cfs", 32));
        EXPECT_EQ(f.attr_strings(q, "Variable"), (std::vector<std::string>{fit("Flow", 32), fit("cfs", 32)}));
        EXPECT_EQ(f.attr_text(z, "Variable Name"), fit("Stage", 32));
        EXPECT_EQ(f.attr_text(z, "Variable Units"), fit("Feet", 32));
        EXPECT_EQ(f.attr_strings(z, "Variable"), (std::vector<std::string>{fit("Stage", 32), fit("Feet", 32)}));
    }
    EXPECT_EQ(f.members(ts1 + "South/Boundary Conditions"), 0u);  // a switch without lines
    // the second block: boundary lines at its own rows, no area series, no summary
    EXPECT_TRUE(f.exists(ts2 + "North"));
    EXPECT_FALSE(f.exists(ts2 + "North/Water Surface"));
    // Both blocks were written at the same two times, so their series for one line must be equal
    // element by element.
    EXPECT_EQ(f.floats(ts2 + "North/Boundary Conditions/Inflow L - Flow"), f.floats(bc + "Inflow L - Flow"));
    EXPECT_FALSE(f.exists(blocks + "QVX Hydrograph Output/Summary Output"));
    // the summary: value row and time row
    const std::string s = sum1 + "North/";
    ASSERT_EQ(f.dims(s + "Maximum Water Surface"), (std::vector<hsize_t>{2, 10}));
    const auto wmax = f.floats(s + "Maximum Water Surface");
    EXPECT_EQ(row_of(wmax, 10, 0), vec(values(10, 105.0f, 1.0f)));
    // The second row holds the time at which each extreme occurred, in the same column order as
    // the values above it.
    EXPECT_EQ(row_of(wmax, 10, 1), vec(values(10, 0.5f, 0.01f)));
    EXPECT_EQ(row_of(f.floats(s + "Minimum Water Surface"), 10, 0), vec(values(10, 99.0f, 0.5f)));
    EXPECT_EQ(f.attr_text(s + "Minimum Water Surface", "Row 0:  WSEL"), fit("Feet", 16));
    EXPECT_EQ(f.attr_text(s + "Minimum Water Surface", "Row 1:  Time"), "Days");
    EXPECT_EQ(row_of(f.floats(s + "Maximum Face Velocity"), 4, 0), (std::vector<float>{1.0f, 0.0f, 2.0f, 3.0f}));
    EXPECT_EQ(row_of(f.floats(s + "Minimum Face Velocity"), 4, 0), (std::vector<float>{-1.0f, 3.4e38f, -2.0f, 0.0f}));
    EXPECT_EQ(f.attr_text(s + "Maximum Face Velocity", "Row 0:  Velocity"), fit("ft/s", 16));
    EXPECT_EQ(row_of(f.floats(s + "Maximum Face Shear Stress"), 4, 0), vec(values(4, 0.5f, 0.5f)));
    EXPECT_EQ(f.attr_text(s + "Maximum Face Shear Stress", "Row 0:  Shear Stress"), "lbf/ft^2");
    EXPECT_FALSE(f.exists(s + "Maximum Cell Courant"));
    EXPECT_FALSE(f.exists(s + "Maximum Face Courant"));
    // iteration-limit cells 3 and 10 (1-based) with counts 2 and 5
    EXPECT_EQ(f.dims(s + "Cumulative Cell Iter"), (std::vector<hsize_t>{2, 2}));
    // Read as rows of cell index and count: cell 3 is stored as index 2 with count 2, and cell 10
    // as index 9 with count 5.
    EXPECT_EQ(f.ints(s + "Cumulative Cell Iter"), (std::vector<int32_t>{2, 2, 9, 5}));
    EXPECT_EQ(f.attr_values<int32_t>(s + "Cumulative Cell Iter", "Number of different Cells that went to Maximum Iterations",
                              H5T_NATIVE_INT32),
              (std::vector<int32_t>{2}));
    EXPECT_EQ(f.attr_text(s + "Cumulative Cell Iter", "Column 2"), "Cumulative number of Max Iterations");
    // An area without any such cell gets a pair of zeros instead of an empty dataset. Those zeros
    // look like cell index 0 with count 0, so a reader has to go by the count.
    EXPECT_EQ(f.ints(sum1 + "South/Cumulative Cell Iter"), (std::vector<int32_t>{0, 0}));
    // volume accounting: supplied 200 + 100, error -100 - (200 - 310) = 10 (ft^3)
    EXPECT_EQ(f.attr_text(sum1 + "North", "Vol Accounting"), "Volume Accounting in Acre Feet");
    // 43560 cubic feet make one acre-foot. The division is done in double and narrowed once at the
    // end, and exact equality here requires the writer to round in the same way.
    EXPECT_EQ(f.attr_float(sum1 + "North", "Vol Accounting Error"), static_cast<float>(10.0 / 43560.0));
    EXPECT_EQ(f.attr_float(sum1 + "North", "Vol Accounting External Outflow"), static_cast<float>(310.0 / 43560.0));
    EXPECT_EQ(f.attr_float(sum1 + "North", "Vol Accounting Starting Volume"), static_cast<float>(1000.0 / 43560.0));
    // The error of 10 over the supplied 300 is 3.33 percent. A tolerance is used because the
    // writer may order the arithmetic differently.
    EXPECT_REL(f.attr_float(sum1 + "North", "Vol Accounting Error Percentage"), 10.0 / 3.0, 1e-6);
    EXPECT_EQ(f.attr_float(sum1 + "South", "Vol Accounting Error Percentage"), 0.0f);  // nothing supplied
}

TEST_F(Results2D, TheFinalCallAtAWrittenTimeWritesTheSummaryOnly) {
    jobinit_hdf_q2d(ho::hdf_c);
    open_file();
    north_row(1);
    output(1.0, false);
    north_summary();
    // The time equals the one that output() recorded for the window. hdf_write is called directly
    // because output() would set is_write again and add a second row.
    mod_time::d_time_step_end = 1.0;  // the last output time is already written
    ho::ob_a(1).is_last = true;
    ho::ob_a(1).is_write = false;
    hdf_write(ho::hdf_c, ho::ob_a(1), 1);
    hdf_call_close();
    h5 f(path);
    EXPECT_EQ(f.dims(ts1 + "North/Water Surface"), (std::vector<hsize_t>{1, 10}));
    EXPECT_EQ(row_of(f.floats(sum1 + "North/Maximum Water Surface"), 10, 0), vec(values(10, 105.0f, 1.0f)));
}

// ---------------------------------------------------------------- metric plans and optional datasets
TEST_F(Results2D, MetricPlanConvertsEveryValueByItsKind) {
    // Units are switched before registration, because the unit names are copied into the variable
    // table there. The states stay in feet and pounds; conversion happens when values are written.
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    // This slot brings in the net flow, face flow and face water surface datasets. With the
    // selected cells below it also brings in the non-face flow of those cells.
    mod_un_custom::custom(69) = true;
    mod_un_con::is_courant_residence_time = mod_un_con::is_courant_travel_time = true;
    mod_q2d::is_q2d_face_op = true;
    mod_q2d::num_face_op_var = 1;
    mod_q2d::face_op_name_a = list<std::string>({fit("Laplacian Scalar U", 64)});
    q2d_area_state& s = states(1);
    // The selection must be known before the layout is made: it fixes the two columns of the
    // non-face flow dataset and its "Cells" list, stored 0-based as 4 and 8.
    s.select_cell_a = list<int32_t>({5, 9});
    jobinit_hdf_q2d(ho::hdf_c);
    open_file();
    north_row(1);
    // Round inputs make the conversions easy to follow: 100 ft must come back as 30.48 m. These
    // overrides come after north_row, which would replace them.
    s.cell_ws_a(1) = 100.0f;
    s.cell_net_flow_a = values(10, 100.0f, 0.0f);
    s.cell_nonface_flow_a = values(10, 1.0f, 1.0f);
    s.face_shear_a(1) = 1.0f;
    s.face_flow_a = values(4, 100.0f, 0.0f);
    s.face_ws_a = values(4, 100.0f, 0.0f);
    // Bounds are faces 1 to 4 by operators 1 to 1, matching num_face_op_var; the operator's name
    // becomes the name of its dataset.
    s.face_op_a.allocate(1, 4, 1, 1);
    s.face_op_a.fill(7.5f);
    mod_q2d::q2d_area_a(1).bc_hydro_a(1).val_a(1) = 100.0f;
    s.cell_ws_a(2) = 100.0f;  // the first cell of "Inflow L"
    north_summary();
    s.cell_ws_max_a(1) = 100.0f;
    s.face_shear_max_a(1) = 2.0f;
    s.cell_courant_max_a = values(10, 0.9f, 0.0f);
    s.cell_courant_max_time_a = values(10, 0.1f, 0.0f);
    s.face_courant_max_a = values(4, 1.1f, 0.0f);
    s.face_courant_max_time_a = values(4, 0.2f, 0.0f);
    output(1.0, true);
    hdf_call_close();

    h5 f(path);
    const std::string a = ts1 + "North/", sm = sum1 + "North/";
    struct tc {
        std::string path;
        std::size_t cols, col;
        float expected;
    };
    // `cols` is the row width and `col` the 0-based column, read from the first row. For the
    // non-face flow, column 1 is selected cell 9, whose value is 9, so 9 * 0.02831684 is expected.
    for (const tc& c : {tc{a + "Water Surface", 10, 0, 30.48f},
                        tc{a + "Q Net", 10, 0, 100.0f * 0.02831684f},
                        tc{a + "Face Q", 4, 3, 100.0f * 0.02831684f},
                        tc{a + "Face WSEL", 4, 0, 30.48f},
                        tc{a + "Face Shear Stress", 4, 0, 47.880173f},
                        tc{a + "Non-Face Cell FLow/Non-Face Cell FLow", 2, 1, 9.0f * 0.02831684f},
                        tc{a + "Laplacian Scalar U", 4, 2, 7.5f},  // face operators as they stand
                        tc{a + "Boundary Conditions/Inflow L - Flow", 3, 0, 100.0f * 0.02831684f},
                        tc{a + "Boundary Conditions/Inflow L - Stage", 3, 0, 30.48f},
                        tc{sm + "Maximum Water Surface", 10, 0, 30.48f},
                        tc{sm + "Maximum Face Shear Stress", 4, 0, 95.760346f},
                        tc{sm + "Maximum Cell Courant", 10, 4, 0.9f},  // Courant numbers as kept
                        tc{sm + "Maximum Face Courant", 4, 1, 1.1f}}) {
        SCOPED_TRACE(c.path);
        const auto v = f.floats(c.path);
        ASSERT_GT(v.size(), c.col);
        EXPECT_REL(v[c.col], c.expected, 1e-6);
        // Checks that the dataset holds whole rows of the stated width; without it a wrong width
        // could go unnoticed, since one element alone is compared.
        EXPECT_EQ(v.size() % c.cols, 0u);
    }
    EXPECT_EQ(row_of(f.floats(sm + "Maximum Face Courant"), 4, 1), vec(values(4, 0.2f, 0.0f)));  // times unchanged
    EXPECT_EQ(f.ints(a + "Non-Face Cell FLow/Cells"), (std::vector<int32_t>{4, 8}));
    EXPECT_EQ(f.attr_text(a + "Water Surface", "WSEL"), fit("Meters", 16));
    EXPECT_EQ(ho::hdf_q2d_real_name_a(2, 1), fit("Meters", 32));
    EXPECT_EQ(rtrim(ho::hdf_q2d_real_name_a(2, 1)), rtrim(f.attr_text(a + "Water Surface", "WSEL")));
    EXPECT_EQ(f.attr_text(a + "Q Net", "Flow"), fit("m3/s", 16));
    EXPECT_EQ(f.attr_text(a + "Boundary Conditions/Inflow L - Flow", "Variable Units"), fit("m3/s", 32));
    EXPECT_EQ(f.attr_text(a + "Boundary Conditions/Inflow L - Stage", "Variable Units"), fit("Meters", 32));
    EXPECT_EQ(f.attr_text(a + "Face Shear Stress", "Face Normal Shear Stress"), "N/m^2");
    EXPECT_EQ(f.attr_text(sm + "Maximum Face Shear Stress", "Row 0:  Shear Stress"), "N/m^2");
    EXPECT_EQ(f.attr_text(sum1 + "North", "Vol Accounting"), "Volume Accounting in 1000 m^3");
    // The 10 cubic feet of error become cubic metres and are then divided by 1000, because the
    // metric accounting is kept in units of 1000 m^3.
    EXPECT_EQ(f.attr_float(sum1 + "North", "Vol Accounting Error"), static_cast<float>(10.0 * 0.028316846592 / 1000.0));
}

TEST_F(Results2D, OptionalDatasetsFollowTheirSwitches) {
    struct tc {
        bool slot69, slot70, select;
        std::vector<std::string> present, absent;
    };
    // The first case shows that selected cells alone add nothing. The second shows which datasets
    // slot 69 adds by itself, and the third adds the rise and fall dataset of slot 70 and the
    // selected cells.
    const std::vector<tc> cases = {
        {false, false, true, {}, {"Q Net", "Cell Rise Fall", "Non-Face Cell FLow", "Face Q", "Face WSEL"}},
        {true, false, false, {"Q Net", "Face Q", "Face WSEL"}, {"Cell Rise Fall", "Non-Face Cell FLow"}},
        {true, true, true, {"Q Net", "Cell Rise Fall", "Non-Face Cell FLow/Cells", "Face Q", "Face WSEL"}, {}},
    };
    for (const tc& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot69) + std::to_string(c.slot70) + std::to_string(c.select));
        // Each case lays out a new file, so the HDF5 bookkeeping, the blocks and the registration
        // are all renewed first.
        mod_hdf::mod_hdf_reset();
        mod_un_custom::custom(69) = c.slot69;
        mod_un_custom::custom(70) = c.slot70;
        mod_q2d::is_q2d_shear = false;
        states(1).select_cell_a = c.select ? list<int32_t>({5, 9}) : Array1<int32_t>{};
        make_blocks();
        jobinit_hdf_q2d(ho::hdf_c);
        open_file();
        EXPECT_FALSE(mod_un_custom::custom(41));  // the chunk switch is back as it was
        // No output is made: the datasets are created when the file is opened, so their presence
        // can be checked without writing rows.
        hdf_call_close();
        h5 f(path);
        for (const auto& p : c.present) EXPECT_TRUE(f.exists(ts1 + "North/" + p)) << p;
        for (const auto& p : c.absent) EXPECT_FALSE(f.exists(ts1 + "North/" + p)) << p;
        EXPECT_FALSE(f.exists(ts1 + "North/Face Shear Stress"));
        EXPECT_TRUE(f.exists(sum1 + "North/Maximum Face Shear Stress"));  // the summary keeps it
    }
}

TEST_F(Results2D, OutputTimeShearComesFromTheRegionUnlessSwitchedOff) {
    struct tc {
        bool wet, suppressed, slot51;
        bool recomputed;
    };
    // Recomputation needs a wet area, no suppression and slot 51 off. The first case meets all
    // three, and the others break one condition each.
    for (const tc c : {tc{true, false, false, true}, tc{false, false, false, false}, tc{true, true, false, false},
                       tc{true, false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.wet) + std::to_string(c.suppressed) + std::to_string(c.slot51));
        mod_hdf::mod_hdf_reset();
        make_blocks();
        mod_un_custom::custom(51) = c.slot51;
        // The hook fills a vector already sized to the area's faces and reports by its return
        // value whether the result counts. For South it writes 20 but returns false, so 20 in the
        // file would mean that the return value had been ignored.
        hdf_2d_source::face_shear = [](int32_t n, std::vector<double>& v) {
            for (std::size_t j = 0; j < v.size(); ++j) v[j] = 10.0 * n + static_cast<double>(j);
            return n == 1;
        };
        jobinit_hdf_q2d(ho::hdf_c);
        open_file();
        north_row(1);
        // Must follow north_row, which marks the area as wet and would undo the dry case.
        states(1).is_wet = c.wet;
        states(1).is_shear_suppressed = c.suppressed;
        states(2).is_wet = true;
        states(2).face_shear_a = values(1, 4.0f, 0.0f);  // its region gives no shear: kept
        output(1.0, false);
        hdf_call_close();
        h5 f(path);
        const std::vector<float> expected = c.recomputed ? std::vector<float>{10.0f, 11.0f, 12.0f, 13.0f}
                                                         : vec(values(4, 0.1f, 0.1f));
        EXPECT_EQ(f.floats(ts1 + "North/Face Shear Stress"), expected);
        EXPECT_EQ(f.floats(ts1 + "South/Face Shear Stress"), (std::vector<float>{4.0f}));
    }
}

TEST_F(Results2D, HydraulicConnectionsLinkToTheirConnectionResults) {
    // lateral structures 1 and 2 at nodes 1 and 2 join "North"; only the first has results
    mod_data::node_a.allocate(2);
    mod_data::node_a(1).node_name = fit("Weir 1", 16);
    mod_data::node_a(2).node_name = fit("Weir 2", 16);
    mod_data::l_weir_i_a.allocate(2);
    mod_data::l_weir_i_a(1).nsec = 1;
    mod_data::l_weir_i_a(2).nsec = 2;
    store& sa = mod_data::store_a(1);
    // The store lists structure numbers, each structure's nsec gives a node, and the node's name
    // becomes the link name, here "Weir 1".
    sa.is_hyd_lat = true;
    sa.num_hyd_lat = 2;
    sa.hyd_lat_a.allocate(2);
    sa.hyd_lat_a(1) = 1;
    sa.hyd_lat_a(2) = 2;
    // Takes the place of the 1D layout and creates the groups that the 2D layout links to, leaving
    // their ids in the block's record. Only "North Weir 1" is made, so the second structure finds
    // no target.
    writers.open_un = [](int32_t b) {
        ob_hdf& h = mod_hdf::ob_hdf_a(b);
        h.un_ts_group_id = H5Gcreate2(h.group_id, "Unsteady Time Series", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        h.sa_2d_conn_group_id = H5Gcreate2(h.un_ts_group_id, "SA 2D Area Conn", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        // The group is created just to exist in the file, so its handle is closed at once. The two
        // handles above stay open because the layout needs them later.
        H5Gclose(H5Gcreate2(h.sa_2d_conn_group_id, "North Weir 1", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    };
    for (int b = 1; b <= 2; ++b) ho::ob_a(b).is_unsteady = true;
    ho::ob_a(1).is_summary = false;  // no 1D model to summarise
    jobinit_hdf_q2d(ho::hdf_c);
    ho::ob_a(1).is_summary = true;
    open_file();
    hdf_call_close();
    h5 f(path);
    const std::string links = ts1 + "North/2D Hyd Conn/";
    // One member and not two: a structure whose results group is absent is skipped, not linked to
    // nothing.
    EXPECT_EQ(f.members(links), 1u);
    H5O_info_t target{}, link{};
    ASSERT_GE(H5Oget_info_by_name2(f.id, (blocks + "Base Output/Unsteady Time Series/SA 2D Area Conn/North Weir 1").c_str(),
                                   &target, H5O_INFO_BASIC, H5P_DEFAULT),
              0);
    ASSERT_GE(H5Oget_info_by_name2(f.id, (links + "Weir 1").c_str(), &link, H5O_INFO_BASIC, H5P_DEFAULT), 0);
    // Within one file an object has one address, so equal addresses mean that both paths lead to
    // the same group and nothing was copied.
    EXPECT_EQ(link.addr, target.addr);  // a hard link to the connection's results
    EXPECT_FALSE(f.exists(ts2 + "North/2D Hyd Conn"));  // block 1 only
}

// ---------------------------------------------------------------- failures and empty areas
TEST_F(Results2D, ANameHoldingASlashStopsTheRunNamingTheObject) {
    struct tc {
        bool area;  // else a boundary line
        std::string expected;
    };
    for (const tc& c : {tc{true, "For 2D flow area  South/East"}, tc{false, "For 2D boundary condition line  In/Out"}}) {
        SCOPED_TRACE(c.expected);
        // HDF5 reads a slash as a path separator, so such a name would turn into nested groups.
        // Each pass puts the slash in one name and restores the other. The area's name is changed
        // in the store alone, which shows that the layout takes it from there.
        mod_data::store_a(2).name = fit(c.area ? "South/East" : "South", 16);
        mod_q2d::q2d_area_a(1).bc_hydro_a(1).name = fit(c.area ? "Inflow L" : "In/Out", 64);
        make_blocks();
        jobinit_hdf_q2d(ho::hdf_c);
        test::CaptureOutput out;
        // The names are checked while the file is laid out, so registration passes and opening
        // throws.
        EXPECT_THROW(open_file(), RunStop);
        EXPECT_NE(out.text().find(c.expected), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("The / is not allowed in the name."), std::string::npos);
        // The failed layout leaves the file partly built; it is closed here so that the next pass
        // can open its own.
        hdf_call_close();
    }
}

TEST_F(Results2D, AnAreaWithoutCellsOrFacesGetsEmptyRows) {
    // Changed before registration, which copies the counts into the blocks and sizes the buffers
    // from them.
    states(2).num_cell = states(2).num_face = 0;
    jobinit_hdf_q2d(ho::hdf_c);
    open_file();
    north_row(1);
    output(1.0, true);
    hdf_call_close();
    h5 f(path);
    // The row count still follows the outputs, so an empty area gets a dataset of one row by zero
    // columns instead of none.
    EXPECT_EQ(f.dims(ts1 + "South/Water Surface"), (std::vector<hsize_t>{1, 0}));
    EXPECT_EQ(f.dims(ts1 + "South/Face Velocity"), (std::vector<hsize_t>{1, 0}));
    EXPECT_EQ(f.dims(sum1 + "South/Maximum Water Surface"), (std::vector<hsize_t>{2, 0}));
    EXPECT_EQ(f.ints(sum1 + "South/Cumulative Cell Iter"), (std::vector<int32_t>{0, 0}));
    // With no cell there is no value to start the running extreme from, and it reads back as NaN.
    // An equality check would not work here, as NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(f.attr_float(ts1 + "South/Water Surface", "Maximum Value of Data Set")));
}

}  // namespace
}  // namespace wep
