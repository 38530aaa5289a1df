// Flow-distribution tables written after the steady run of a planbuilder plan: slice
// flows of a unit flow sum to 1 at every level, the tables read back through the plan
// file's flow-distribution reader with the offsets, counts and factors written (checked
// against an HDF5 decoder of this test), and station velocities from the read tables
// are Q times the factors at a tabulated level and 0 at the invert. A slice factor pair
// is checked against a hand-worked value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <hdf5.h>
#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/hyd_records.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reader.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/read_model.h"
#include "network/station_velocities.h"
#include "output/hdf_flow_distribution.h"
#include "run/run_sequence.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"
#include "state/flow_dist_stations.h"
#include "state/xs_record.h"
#include "test_util.h"

using namespace wep;
namespace pb = wep::planbuilder;
using nlohmann::json;

namespace {

// A slice of 0.25 of a unit flow over 50 ft2 with 20 ft of perimeter and K = 10000:
// V/Q = 0.25/50 = 0.005 1/ft2; tau/Q^2 = 0.25^2 * 62.4 * 2.5 / 1e8 = 9.75e-8.
TEST(FlowDistributionTables, SliceFactorsByHand) {
    mod_data::is_metric = false;
    mod_data::set_unit_factors(false);
    float v = 0, s = 0;
    q_distr_factors(0.25f, 50.0f, 20.0f, 10000.0f, v, s);
    EXPECT_REL(v, 0.005, 1e-6);
    EXPECT_REL(s, 9.75e-8, 1e-5);
    q_distr_factors(3.4e38f, 50.0f, 20.0f, 10000.0f, v, s);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(s, 0.0f);
    q_distr_factors(0.25f, 50.0f, 0.0f, 10000.0f, v, s);
    EXPECT_REL(v, 0.005, 1e-6);
    EXPECT_EQ(s, 0.0f);
}

json plan3() {
    json xs = json::array();
    for (int i = 0; i < 3; ++i) {
        xs.push_back({{"station", std::to_string(2000 - 1000 * i)},
                      {"shape", {{"type", "rectangle"}, {"width", 100.0}, {"height", 10.0}, {"invert", 100.0 - 1.0 * i}}},
                      {"n", {0.03, 0.03, 0.03}},
                      {"lengths", {i < 2 ? 1000.0 : 0.0, i < 2 ? 1000.0 : 0.0, i < 2 ? 1000.0 : 0.0}},
                      {"contraction", 0.0},
                      {"expansion", 0.0}});
    }
    json reach = {{"name", "Main"},
                  {"initial_flow", 500.0},
                  {"cross_sections", xs},
                  {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 500.0}, {10, 500.0}}}}},
                  {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return {{"title", "fd test"},       {"plan_title", "fd test plan"}, {"short_id", "fd"},
            {"units", "us"},            {"stem", "fd"},                 {"plan_number", "01"},
            {"run_number", "01"},       {"rivers", json::array({{{"name", "River"}, {"reaches", json::array({reach})}}})},
            {"simulation", {{"start", "01JAN2020,0000"}, {"end", "01JAN2020,0100"}, {"interval", "1MIN"}}}};
}

// The "Attributes" table of the cross sections with the slice counts (written here).
void write_attributes(hid_t cs, int n, int lob, int chan, int rob) {
    struct Row {
        int32_t lob, chan, rob, count;
        float start, incr;
    };
    const hid_t t = H5Tcreate(H5T_COMPOUND, sizeof(Row));
    H5Tinsert(t, "HP LOB Slices", HOFFSET(Row, lob), H5T_NATIVE_INT32);
    H5Tinsert(t, "HP Chan Slices", HOFFSET(Row, chan), H5T_NATIVE_INT32);
    H5Tinsert(t, "HP ROB Slices", HOFFSET(Row, rob), H5T_NATIVE_INT32);
    H5Tinsert(t, "HP Count", HOFFSET(Row, count), H5T_NATIVE_INT32);
    H5Tinsert(t, "HP Start Elev", HOFFSET(Row, start), H5T_NATIVE_FLOAT);
    H5Tinsert(t, "HP Vert Incr", HOFFSET(Row, incr), H5T_NATIVE_FLOAT);
    std::vector<Row> rows(static_cast<std::size_t>(n), Row{lob, chan, rob, 20, 100.0f, 0.5f});
    const hsize_t dims[1] = {static_cast<hsize_t>(n)};
    const hid_t sp = H5Screate_simple(1, dims, nullptr);
    const hid_t d = H5Dcreate2(cs, "Attributes", t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data());
    H5Dclose(d);
    H5Sclose(sp);
    H5Tclose(t);
}

// Decoder of this test: a whole 2-D dataset, row-major.
template <class T>
std::vector<T> read_all(hid_t g, const char* name, hid_t type, hsize_t& rows, hsize_t& cols) {
    const hid_t d = H5Dopen2(g, name, H5P_DEFAULT);
    const hid_t sp = H5Dget_space(d);
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(sp, dims, nullptr);
    rows = dims[0];
    cols = dims[1];
    std::vector<T> v(static_cast<std::size_t>(rows * cols));
    if (!v.empty()) H5Dread(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(sp);
    H5Dclose(d);
    return v;
}

// Builds and reads the plan of three sections (US units) and numbers its three sections
// as the unknowns' cross sections. False (a failure added) when the reading stops.
bool read_plan3(const test::TempDir& dir, test::CaptureOutput& out, pb::PlanFileNames& names, job_c& jc) {
    mod_data::is_metric = false;
    mod_data::set_unit_factors(false);
    const pb::Description d = pb::parse_description(plan3());
    names = pb::build_plan(d, dir.path().string());
    units::close_all();
    set_command_line({dir.file(names.table), names.run_arg});
    try {
        openfiles("", false, {.read_sizes = read_siz});
        read_model();
        jc = mod_tepo::job_c;
    } catch (const RunStop&) {
        ADD_FAILURE() << out.text();
        return false;
    }
    if (mod_ibc::num_of_ics != 3) {
        mod_ibc::num_of_ics = 3;
        mod_ibc::ics2node.allocate(3);
        int k = 0;
        for (int n = 1; n <= static_cast<int>(mod_data::node_a.ubound()); ++n)
            if (mod_data::node_a(n).node_type == 1 && k < 3) mod_ibc::ics2node(++k) = n;
    }
    return true;
}

TEST(FlowDistributionTables, WrittenAfterTheSteadyRunAndReadBack) {
    test::TempDir dir;
    test::CaptureOutput out;
    pb::PlanFileNames names;
    job_c jc;
    if (!read_plan3(dir, out, names, jc)) return;
    // Plan file: the cross-section attribute table, no flow-distribution group yet.
    const hid_t f = H5Fopen(dir.file(names.hdf).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t cs = H5Gopen2(f, "Geometry/Cross Sections", H5P_DEFAULT);
    H5Ldelete(cs, "Flow Distribution", H5P_DEFAULT);
    write_attributes(cs, 3, 0, 10, 0);
    // Three steady profiles, given out of order; levels of section n are those minus n-1.
    jc.num_prof = 3;
    Array2<float> wsel(3, 3);
    const float lev[3] = {106.0f, 102.0f, 104.0f};
    for (int n = 1; n <= 3; ++n)
        for (int j = 1; j <= 3; ++j) wsel(n, j) = lev[j - 1] - static_cast<float>(n - 1);
    mod_hdf::hdf_file_id = f;
    try {
        tepo_hdf_q_distr(jc, 0, wsel);
    } catch (const RunStop&) {
        FAIL() << out.text();
    }
    // Independent decoding of the tables.
    const hid_t fd = H5Gopen2(cs, "Flow Distribution", H5P_DEFAULT);
    ASSERT_GE(fd, 0);
    hsize_t ir = 0, ic = 0, sr = 0, sc = 0, wr = 0, wc = 0, vr = 0, vc = 0;
    const std::vector<int32_t> info = read_all<int32_t>(fd, "Info", H5T_NATIVE_INT32, ir, ic);
    const std::vector<float> sta = read_all<float>(fd, "Stations", H5T_NATIVE_FLOAT, sr, sc);
    const std::vector<float> ws = read_all<float>(fd, "Water Surface", H5T_NATIVE_FLOAT, wr, wc);
    const std::vector<float> vf = read_all<float>(fd, "Flow Normalized Velocity Factor", H5T_NATIVE_FLOAT, vr, vc);
    H5Gclose(fd);
    ASSERT_EQ(ir, 3u);
    ASSERT_EQ(ic, 3u);
    const int m = mod_hdf::num_q_distr_max;
    EXPECT_EQ(m, 10 + 2 * 0 + 4 + 10);  // ten slices, no ineffective areas, margin
    EXPECT_EQ(sc, static_cast<hsize_t>(m + 1));
    EXPECT_EQ(vc, static_cast<hsize_t>(m));
    EXPECT_EQ(wr, 3u * 3u + 1u);  // one row more than the last block
    for (int n = 1; n <= 3; ++n) {
        const std::size_t r = static_cast<std::size_t>(n - 1);
        EXPECT_EQ(info[r * 3 + 0], 3 * (n - 1));
        EXPECT_EQ(info[r * 3 + 1], 3);
        const int nq = info[r * 3 + 2];
        EXPECT_GE(nq, 10);
        const float invert = 100.0f - static_cast<float>(n - 1);
        for (int j = 0; j < 3; ++j) {
            const std::size_t row = static_cast<std::size_t>(3 * (n - 1) + j);
            const float z = ws[row * 3];
            EXPECT_EQ(z, 102.0f + 2.0f * static_cast<float>(j) - static_cast<float>(n - 1));  // ascending
            EXPECT_EQ(ws[row * 3 + 1], 0.0f);
            EXPECT_EQ(ws[row * 3 + 2], 100.0f);
            // Slice flows of a unit flow: velocity factor times slice area, summed.
            double sum = 0.0;
            for (int k = 0; k < nq; ++k) {
                const double width = sta[r * static_cast<std::size_t>(m + 1) + static_cast<std::size_t>(k + 1)] -
                                     sta[r * static_cast<std::size_t>(m + 1) + static_cast<std::size_t>(k)];
                sum += vf[row * static_cast<std::size_t>(m) + static_cast<std::size_t>(k)] * width * (z - invert);
            }
            EXPECT_ABS(sum, 1.0, 1e-5) << "section " << n << " level " << z;
        }
    }
    // The slice flows of the hydraulic computation itself sum to the total at every level.
    {
        auto xs = std::make_unique<xs_i>();
        auto o = std::make_unique<xs_o>();
        md_xs_i(mod_ibc::ics2node(2), *xs);
        xs->q_dist.is_on = true;
        xs->q_dist.num_sub(1) = 0;
        xs->q_dist.num_sub(2) = 10;
        xs->q_dist.num_sub(3) = 0;
        xs->q_dist.num = 10;
        q_d_sta(xs->chst_l, xs->chst_r, xs->se, xs->ineff, xs->levee, xs->clip, xs->q_dist);
        xs_ctl xc;
        u_xs_c(xc);
        xc.is_q_dist = true;
        for (float z : {99.5f, 101.0f, 103.0f, 105.0f, 108.5f}) {
            hydpar(z, 1.0f, *xs, xc, *o);
            double sum = 0.0;
            for (int k = 1; k <= o->q_dist.num; ++k) sum += o->q_dist.val(k, 2);
            EXPECT_ABS(sum, 1.0, 1e-5) << "level " << z;
        }
    }
    // Read back through the plan file's reader: same offsets, counts and factors.
    try {
        read_un_hdf_q_distr(jc, f);
    } catch (const RunStop&) {
        FAIL() << out.text();
    }
    namespace ho = mod_hdf_output;
    ASSERT_EQ(ho::hdf_q_dist_a.ubound(), 3);
    for (int n = 1; n <= 3; ++n) {
        const q_dist_tab& t = ho::hdf_q_dist_a(n);
        const std::size_t r = static_cast<std::size_t>(n - 1);
        EXPECT_EQ(t.num_ws, info[r * 3 + 1]);
        EXPECT_EQ(t.num_station, info[r * 3 + 2]);
        for (int j = 1; j <= t.num_ws; ++j) {
            const std::size_t row = static_cast<std::size_t>(info[r * 3]) + static_cast<std::size_t>(j - 1);
            EXPECT_EQ(t.ws(j), ws[row * 3]);
            for (int k = 1; k <= t.num_station; ++k)
                EXPECT_EQ(t.vel_factor(k, j), vf[row * static_cast<std::size_t>(m) + static_cast<std::size_t>(k - 1)]);
        }
    }
    // Station velocities: Q times the factors at a tabulated level, 0 at the invert.
    q_dist_tab& t = ho::hdf_q_dist_a(2);
    Array1<float> v(t.num_station);
    std::vector<float> mx(static_cast<std::size_t>(t.num_station), 0.0f), mn(mx.size(), 3.4e38f);
    update_unknowns_q_vel(t.ws(2), 500.0f, 99.0f, t, mx.data(), mn.data(), v);
    for (int k = 1; k <= t.num_station; ++k) EXPECT_REL(v(k), 500.0f * t.vel_factor(k, 2), 1e-6);
    update_unknowns_q_vel(99.0f, 500.0f, 99.0f, t, mx.data(), mn.data(), v);
    for (int k = 1; k <= t.num_station; ++k) EXPECT_EQ(v(k), 0.0f);
    H5Gclose(cs);
    H5Fflush(f, H5F_SCOPE_GLOBAL);
    if (mod_hdf::hdf_htab_id > 0) H5Gclose(mod_hdf::hdf_htab_id);
    mod_hdf::hdf_htab_id = 0;
    H5Fclose(f);
    if (std::getenv("WEP_KEEP_FD")) std::filesystem::copy_file(dir.file(names.hdf), std::getenv("WEP_KEEP_FD"));
    mod_hdf::hdf_file_id = 0;
    units::close_all();
}

// An attribute table whose slice counts do not fit a section stops the run with the
// writer's lines and a message naming the table row; the plan file stays readable.
TEST(FlowDistributionTables, SliceCountsThatDoNotFitStopTheRun) {
    test::TempDir dir;
    test::CaptureOutput out;
    const std::string path = (dir.path() / "plan.hdf").string();
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t geo = H5Gcreate2(f, "Geometry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t cs = H5Gcreate2(geo, "Cross Sections", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    write_attributes(cs, 2, 0, 900, 0);
    mod_hdf::hdf_file_id = f;
    mod_data::is_vs = false;
    job_c jc;
    jc.num_prof = 1;
    Array2<float> wsel(2, 1);
    bool stopped = false;
    try {
        tepo_hdf_q_distr(jc, 0, wsel);
    } catch (const RunStop&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_NE(out.text().find("Subroutine TEPO_HDF_Q_DISTR"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("Attributes row 1"), std::string::npos) << out.text();
    EXPECT_EQ(hdf_link_exists(cs, "Flow Distribution"), 0);
    H5Gclose(cs);
    H5Gclose(geo);
    H5Fclose(f);
    mod_hdf::hdf_file_id = 0;
}

}  // namespace

namespace {

// The run driver's call after the steady profiles: nothing without steady HDF5 results;
// with them, the tables over the levels of the steady block's "Water Surface" dataset.
TEST(FlowDistributionTables, RunDriverWritesThemAfterSteadyHdfResultsOnly) {
    test::TempDir dir;
    test::CaptureOutput out;
    pb::PlanFileNames names;
    job_c jc;
    if (!read_plan3(dir, out, names, jc)) return;
    const hid_t f = H5Fopen(dir.file(names.hdf).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t cs = H5Gopen2(f, "Geometry/Cross Sections", H5P_DEFAULT);
    H5Ldelete(cs, "Flow Distribution", H5P_DEFAULT);
    write_attributes(cs, 3, 0, 10, 0);
    // A steady block with two profiles (rows) of the three sections (columns).
    const hid_t sb = H5Gcreate2(f, "Steady Block", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t sbx = H5Gcreate2(sb, "Cross Sections", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const float ws[2][3] = {{105.0f, 104.0f, 103.0f}, {102.0f, 101.0f, 100.5f}};
    const hsize_t dims[2] = {2, 3};
    const hid_t sp = H5Screate_simple(2, dims, nullptr);
    const hid_t ds = H5Dcreate2(sbx, "Water Surface", H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, ws);
    H5Dclose(ds);
    H5Sclose(sp);
    H5Gclose(sbx);
    mod_hdf::ob_hdf_a.allocate(1);
    mod_hdf::ob_hdf_a(1).sn_group_id = sb;
    mod_hdf::hdf_file_id = f;
    jc.num_prof = 2;
    jc.is_sed_transport = jc.is_unsteady_sed = jc.is_quasi_steady_sed = false;
    try {
        jc.is_hdf_steady = false;
        steady_flow_distribution(jc);
        EXPECT_EQ(H5Lexists(cs, "Flow Distribution", H5P_DEFAULT), 0);
        jc.is_hdf_steady = true;
        jc.is_sed_transport = true;
        steady_flow_distribution(jc);
        EXPECT_EQ(H5Lexists(cs, "Flow Distribution", H5P_DEFAULT), 0);
        jc.is_sed_transport = false;
        steady_flow_distribution(jc);
    } catch (const RunStop&) {
        FAIL() << out.text();
    }
    ASSERT_GT(H5Lexists(cs, "Flow Distribution", H5P_DEFAULT), 0);
    const hid_t fd = H5Gopen2(cs, "Flow Distribution", H5P_DEFAULT);
    hsize_t ir = 0, ic = 0, wr = 0, wc = 0;
    const std::vector<int32_t> info = read_all<int32_t>(fd, "Info", H5T_NATIVE_INT32, ir, ic);
    const std::vector<float> lv = read_all<float>(fd, "Water Surface", H5T_NATIVE_FLOAT, wr, wc);
    H5Gclose(fd);
    ASSERT_EQ(ir, 3u);
    ASSERT_EQ(wr, 3u * 2u + 1u);
    for (int n = 1; n <= 3; ++n) {
        const std::size_t r = static_cast<std::size_t>(n - 1);
        EXPECT_EQ(info[r * 3 + 0], 2 * (n - 1));
        EXPECT_EQ(info[r * 3 + 1], 2);
        // Levels of section n ascending: profile 2 then profile 1.
        EXPECT_EQ(lv[(2 * r) * 3], ws[1][r]);
        EXPECT_EQ(lv[(2 * r + 1) * 3], ws[0][r]);
    }
    mod_hdf::ob_hdf_a.allocate(1);
    H5Gclose(sb);
    H5Gclose(cs);
    H5Fclose(f);
    mod_hdf::hdf_file_id = 0;
}

}  // namespace
