// Profiles exported as paired data: time profiles of a profile block (fixed and adaptive
// steps, reach runs, stations), the maximum/minimum profiles and the .blf file.
// Truth: a result file written by the test with known rows (HDF5 C API), the interpolated
// rows computed here from the result times, the store file read back by the independent
// decoder of the layout tables (qvxdump/store_decode.h) and the .blf bytes decoded here.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/binary_stream.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "output/qvx_export_profiles.h"
#include "qvxdump/store_decode.h"
#include "services/clock.h"
#include "services/unit_table.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep {
namespace {

namespace qf = wep::qvxdecode::file;
namespace qc = wep::qvxdecode::cat;
namespace qs = wep::qvxdecode::series;
namespace qe = wep::qvx_export;

// ---- the result file of the test

struct ResultFile {
    hid_t file = -1;
    std::vector<hid_t> ids;  // datasets and types to close
    explicit ResultFile(const std::string& path) {
        file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    }
    ~ResultFile() {
        for (hid_t id : ids)
            if (H5Iget_type(id) == H5I_DATATYPE)
                H5Tclose(id);
            else
                H5Dclose(id);
        H5Fclose(file);
    }
    hid_t times(const std::string& name, const std::vector<double>& v) {
        hsize_t d[1] = {v.size()};
        const hid_t s = H5Screate_simple(1, d, nullptr);
        const hid_t ds = H5Dcreate2(file, name.c_str(), H5T_NATIVE_DOUBLE, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (!v.empty()) H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(s);
        ids.push_back(ds);
        return ds;
    }
    // a [rows][cols] float dataset, value(r, c) for r, c from 1
    template <class F>
    hid_t table(const std::string& name, hsize_t rows, hsize_t cols, F value) {
        std::vector<float> v(rows * cols);
        for (hsize_t r = 0; r < rows; ++r)
            for (hsize_t c = 0; c < cols; ++c) v[r * cols + c] = value(static_cast<int>(r + 1), static_cast<int>(c + 1));
        hsize_t d[2] = {rows, cols};
        const hid_t s = H5Screate_simple(2, d, nullptr);
        const hid_t ds = H5Dcreate2(file, name.c_str(), H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(s);
        ids.push_back(ds);
        return ds;
    }
    // 19-character stamps; returns the dataset, type in `type`
    hid_t stamps(const std::vector<std::string>& v, hid_t& type) {
        type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, 19);
        std::string raw;
        for (const std::string& s : v) raw += fit(s, 19);
        hsize_t d[1] = {v.size()};
        const hid_t s = H5Screate_simple(1, d, nullptr);
        const hid_t ds = H5Dcreate2(file, "Time Date Stamp", type, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data());
        H5Sclose(s);
        ids.push_back(ds);
        ids.push_back(type);
        return ds;
    }
};

// ---- model of the test: two reaches of one river

struct Point {
    std::string river, reach, rs;
};

// Stage of column c at time t (hours): a linear signal in time; flow likewise.
float stage_at(int c, double t_hours) { return static_cast<float>(100.0 + 10.0 * c + 2.0 * t_hours); }
float flow_at(int c, double t_hours) { return static_cast<float>(1000.0 + 100.0 * c - 8.0 * t_hours); }

struct ProfileExport : ::testing::Test {
    test::TempDir dir;
    FakeClock clock;
    ScopedClock use{clock};
    std::string store_path;
    std::unique_ptr<ResultFile> h5;
    std::vector<double> t_days;  // result times

    ProfileExport() {
        LocalTime lt;
        lt.year = 2024;
        lt.month = 3;
        lt.day = 5;
        lt.hour = 14;
        clock.set_local_time(lt);
        store_path = dir.file("plan.qvx");
        file_set::names.blf_filename = dir.file("plan.p01.blf");
        mod_time::date_start = "01JAN2024";
        mod_time::ch_time_start = "0000";
        mod_time::date_end = "01JAN2024";
        mod_time::ch_time_end = "0300";
        c_job_cont.year_start = 2024;
        c_job_cont.month_start = 1;
        c_job_cont.day_start = 1;
        c_job_cont.hour_win_start = 0.0;
    }
    ~ProfileExport() override {
        units::close(qe::blf_unit);
        h5.reset();
    }

    // Nodes 1..n from the points; reaches as node ranges.
    void model(const std::vector<Point>& pts, const std::vector<std::pair<int, int>>& reaches, bool metric = false) {
        mod_data::node_a.allocate(static_cast<long>(pts.size()));
        for (std::size_t k = 0; k < pts.size(); ++k) {
            node& n = mod_data::node_a(static_cast<long>(k) + 1);
            n.node_type = 1;
            n.river_name = fit(pts[k].river, 16);
            n.reach_name = fit(pts[k].reach, 16);
            n.rs_text = fit(pts[k].rs, 8);
        }
        mod_data::reach.allocate(static_cast<long>(reaches.size()));
        for (std::size_t r = 0; r < reaches.size(); ++r) {
            mod_data::reach(static_cast<long>(r) + 1).node_first = reaches[r].first;
            mod_data::reach(static_cast<long>(r) + 1).node_last = reaches[r].second;
        }
        mod_data::job_c_sav.num_reach = static_cast<int32_t>(reaches.size());
        mod_data::is_metric = metric;
    }

    // Block nh of the output points 1..npt with its result rows at t_days.
    ob& block(int nh, int npt) {
        mod_hdf_output::hdf_c.num_ob = 3;
        mod_hdf_output::mod_hdf_ob_init(3);
        mod_hdf::mod_hdf_ob_hdf_init(3);
        mod_hdf_output::hdf_c.num_xs = npt;
        ob& b = mod_hdf_output::ob_a(nh);
        mod_hdf_output::mod_hdf_ob_node_norm_pt_init(nh, npt);
        for (int k = 1; k <= npt; ++k) b.node_norm_pt_a(k) = k;
        b.num_node_norm = npt;
        b.is_un_real = true;
        b.is_qvx_prof = true;
        b.window[0].interval = 1.0;
        b.qvx_f_part = fit("Plan 1", 64);
        return b;
    }

    void results(int nh, int npt, const std::vector<double>& t) {
        t_days = t;
        h5 = std::make_unique<ResultFile>(dir.file("results.hdf"));
        ob_hdf& h = mod_hdf::ob_hdf_a(nh);
        h.time_dset_id = h5->times("Time", t);
        std::vector<std::string> st;
        for (double d : t) {
            // the stamp of a time within 1 January 2024, to the second
            const long sec = std::lround(d * 86400.0);
            char buf[64];
            std::snprintf(buf, sizeof buf, "01JAN2024 %02ld:%02ld:%02ld", sec / 3600, sec / 60 % 60, sec % 60);
            st.push_back(buf);
        }
        h.stamp_dset_id = h5->stamps(st, h.stamp_type_id);
        const hsize_t rows = t.size();
        h.xs_dset_a[0] = h5->table("Water Surface", rows, npt, [&](int r, int c) { return stage_at(c, 24.0 * t[r - 1]); });
        h.xs_dset_a[1] = h5->table("Flow", rows, npt, [&](int r, int c) { return flow_at(c, 24.0 * t[r - 1]); });
    }

    void open_store(bool read_only = false) {
        jov_zset("MLEVEL", "", 0);
        int32_t st = 0;
        if (read_only) {
            jov_zopen(mod_qvx::ifltab, store_path, st);
            ASSERT_EQ(st, 0);
            jov_zclose(mod_qvx::ifltab);
            jov_zset("READ", "ON", 0);
        }
        jov_zopen(mod_qvx::ifltab, store_path, st);
        ASSERT_EQ(st, 0);
    }

    // The store file as it stands once closed.
    qc::Image image() {
        jov_zclose(mod_qvx::ifltab);
        return qf::read_bytes(store_path);
    }
};

// Every live pathname of a store file image.
std::vector<std::string> pathnames(const qc::Image& img) {
    std::vector<std::string> out;
    for (int32_t h = 1; h <= qc::hash_size(img); ++h)
        for (const qc::Entry& e : qc::chain(img, h))
            if (e.status == 1 || e.status == 11) out.push_back(e.path);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string path(const std::string& a, const std::string& c, const std::string& e, const std::string& f = "PLAN 1") {
    return upper("/" + a + "//" + c + "//" + e + "/" + f + "/");
}

// The record of `p`: ordinates and curve checked against the expected stations and values.
void expect_profile(const qc::Image& img, const std::string& p, const std::vector<float>& stations,
                    const std::vector<float>& values, const std::string& y_units, double tol = 0.0) {
    SCOPED_TRACE(p);
    const qs::Paired r = qs::paired(img, p);
    ASSERT_EQ(r.nord, static_cast<int32_t>(stations.size()));
    EXPECT_EQ(r.ncurve, 1);
    EXPECT_EQ(r.horiz, 1);
    EXPECT_EQ(r.x_units, "Riv Sta ");
    EXPECT_EQ(r.y_units, fit(y_units, 8));
    EXPECT_EQ(r.x_type, "UNT     ");
    EXPECT_EQ(r.y_type, "UNT     ");
    EXPECT_TRUE(r.labels.empty());
    ASSERT_EQ(r.values.size(), 2 * stations.size());
    for (std::size_t k = 0; k < stations.size(); ++k) {
        EXPECT_EQ(r.values[k], stations[k]) << "ordinate " << k;
        if (tol == 0.0) {
            EXPECT_EQ(r.values[stations.size() + k], values[k]) << "value " << k;
        } else {
            EXPECT_ABS(r.values[stations.size() + k], values[k], tol);
        }
    }
}

// ---- small rules

TEST(ProfileStation, TextsAsTheyRead) {
    // Truth: the station rule (a trailing "*" cuts at the first "*", one free-format real).
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {{"1000", true, 1000.0f}, {"950.5*", true, 950.5f}, {"12*3*", true, 12.0f},
                 {"  7.25  ", true, 7.25f}, {"1.5D2", true, 150.0f}, {"12 34", true, 12.0f},
                 {"ABC", false, 0.0f},      {"        ", false, 0.0f}, {"*", false, 0.0f}};
    for (const Case& c : cases) {
        float v = -1.0f;
        EXPECT_EQ(qe::qvx_prof_station(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ProfileRow, ChoiceAmongResultTimes) {
    // Truth: hand-worked positions of store times among result times (days).
    const std::vector<double> T = {0.0, 0.5, 1.0 + 1.0e-9, 1.5};
    struct Case {
        double t;
        int row;
        bool ratio;
        float weight;
    } cases[] = {
        {0.0, 1, false, 1.0f},        // exact hit
        {1.0, 3, false, 1.0f},        // within 0.0024 s of row 3
        {0.75, 2, true, 0.5f},        // halfway: the mean
        {1.125, 3, true, 0.75f},      // a quarter of the way: weight 0.75 on row 3
        {2.0, 4, false, 1.0f},        // after the last row: the last row holds
        {-0.25, 1, false, 1.0f},      // before the first row: the first row
    };
    for (const Case& c : cases) {
        const qe::prof_row r = qe::qvx_prof_row(T.data(), 4, c.t);
        EXPECT_EQ(r.time_pt, c.row) << c.t;
        EXPECT_EQ(r.is_ratio, c.ratio) << c.t;
        if (c.ratio) {
            EXPECT_ABS(r.ratio, c.weight, 1e-6);
        }
    }
    // a single stored row serves every store time
    const double one[1] = {0.0};
    EXPECT_EQ(qe::qvx_prof_row(one, 1, 0.25).time_pt, 1);
    EXPECT_FALSE(qe::qvx_prof_row(one, 1, 0.25).is_ratio);
}

// ---- time profiles

const std::vector<Point> two_reaches = {
    {"Big River", "Upper", "300"}, {"Big River", "Upper", "200"}, {"Big River", "Upper", "150.5*"},
    {"Big River", "Lower", "100"}, {"Big River", "Lower", "50"},
};

// Also with the rows held a few points at a time (3 rows: a block of one point, smaller
// than a reach run, and of four points, which ends inside the second run): every profile
// is still its own reach's row.
TEST_F(ProfileExport, FixedStepGivesOneElevationAndFlowProfilePerReachAndRow) {
    for (const int64_t held : {qe::prof_block_values, int64_t{3}, int64_t{12}}) {
        SCOPED_TRACE(held);
        qe::prof_block_values = held;
        store_path = dir.file("plan" + std::to_string(held) + ".qvx");
        model(two_reaches, {{1, 3}, {4, 5}});
        ob& b = block(3, 5);
        results(3, 5, {0.0, 1.0 / 24.0, 2.0 / 24.0});
        open_store();
        qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
        const qc::Image img = image();
        const std::vector<std::string> stamps = {"01JAN2024 0000", "01JAN2024 0100", "01JAN2024 0200"};
        std::vector<std::string> expected;
        const std::vector<std::pair<std::string, std::vector<int>>> runs = {{"Big River Upper", {1, 2, 3}},
                                                                             {"Big River Lower", {4, 5}}};
        const std::map<int, float> station = {{1, 300.f}, {2, 200.f}, {3, 150.5f}, {4, 100.f}, {5, 50.f}};
        for (const auto& [a, cols] : runs) {
            std::vector<float> st;
            for (int c : cols) st.push_back(station.at(c));
            for (std::size_t r = 0; r < stamps.size(); ++r) {
                std::vector<float> z, q;
                for (int c : cols) {
                    z.push_back(stage_at(c, static_cast<double>(r)));
                    q.push_back(flow_at(c, static_cast<double>(r)));
                }
                expect_profile(img, path(a, "LOCATION-ELEV", stamps[r]), st, z, "FEET");
                expect_profile(img, path(a, "LOCATION-FLOW", stamps[r]), st, q, "CFS");
                expected.push_back(path(a, "LOCATION-ELEV", stamps[r]));
                expected.push_back(path(a, "LOCATION-FLOW", stamps[r]));
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(pathnames(img), expected);
        EXPECT_EQ(qe::num_written(b), 3);
        EXPECT_FALSE(units::is_open(qe::blf_unit));  // no .blf file is due
        h5.reset();
    }
}

TEST_F(ProfileExport, AdaptiveStepTakesNearRowsAndInterpolatesBetweenRows) {
    // Store times 0, 1, 2, 3 h (window 00:00-03:00 at 1 h). Result times: 1 h is 1 ms
    // off row 3 (taken as it is); 2 h lies between rows 4 and 5 (interpolated); 3 h is
    // after the last row (the last row holds). The signal is linear in time, so the
    // interpolated profile is the signal at 2 h to rounding.
    model(two_reaches, {{1, 3}, {4, 5}}, true);
    mod_un_con::is_adapt_time_step = true;
    ob& b = block(3, 5);
    const std::vector<double> th = {0.0, 0.7, 1.0 + 1.0e-3 / 3600.0, 1.6, 2.5};
    std::vector<double> td;
    for (double h : th) td.push_back(h / 24.0);
    results(3, 5, td);
    open_store();
    qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
    const qc::Image img = image();
    ASSERT_EQ(b.time_qvx_a.size(), 4u);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(b.time_qvx_a(i), (i - 1) * 3600.0 / 86400.0);
    const std::vector<float> st = {300.f, 200.f, 150.5f};
    const int cols[3] = {1, 2, 3};
    auto row_values = [&](int row, bool elev) {
        std::vector<float> v;
        for (int c : cols) v.push_back(elev ? stage_at(c, th[row - 1]) : flow_at(c, th[row - 1]));
        return v;
    };
    for (bool elev : {true, false}) {
        const std::string cp = elev ? "LOCATION-ELEV" : "LOCATION-FLOW";
        const std::string u = elev ? "METERS" : "M3/S";
        expect_profile(img, path("Big River Upper", cp, "01JAN2024 0000"), st, row_values(1, elev), u);
        expect_profile(img, path("Big River Upper", cp, "01JAN2024 0100"), st, row_values(3, elev), u);
        expect_profile(img, path("Big River Upper", cp, "01JAN2024 0300"), st, row_values(5, elev), u);
        // the weighted rows, as the test computes them from the result times
        const double w = (td[4] - 2.0 / 24.0) / (td[4] - td[3]);
        const float wf = static_cast<float>(w);
        std::vector<float> v4 = row_values(4, elev), v5 = row_values(5, elev), mix, line;
        for (int k = 0; k < 3; ++k) {
            mix.push_back(wf * v4[static_cast<std::size_t>(k)] + (1.0f - wf) * v5[static_cast<std::size_t>(k)]);
            line.push_back(elev ? stage_at(cols[k], 2.0) : flow_at(cols[k], 2.0));
        }
        expect_profile(img, path("Big River Upper", cp, "01JAN2024 0200"), st, mix, u);
        // norm: the largest error against the linear signal below 1e-3 (rounding of 4-byte reals)
        expect_profile(img, path("Big River Upper", cp, "01JAN2024 0200"), st, line, u, 1.0e-3);
    }
    EXPECT_EQ(pathnames(img).size(), 2u * 4u * 2u);
}

TEST_F(ProfileExport, UnstableAdaptiveRunEndsAtTheIntervalNearestItsLastRow) {
    // Last row at 2.4 h: nint(2.4 / 1 h) = 2 intervals, so store times 0, 1, 2 h only
    // (the window alone would give 3 intervals).
    model(two_reaches, {{1, 3}, {4, 5}});
    mod_un_con::is_adapt_time_step = true;
    mod_misc::is_unstable = true;
    ob& b = block(3, 5);
    results(3, 5, {0.0, 1.0 / 24.0, 2.4 / 24.0});
    open_store();
    qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
    EXPECT_EQ(b.time_qvx_a.size(), 3u);
    const std::vector<std::string> names = pathnames(image());
    EXPECT_EQ(names.size(), 2u * 3u * 2u);
    for (const std::string& n : names) EXPECT_EQ(n.find("0300"), std::string::npos) << n;
}

TEST_F(ProfileExport, PointsInNoReachAndStationsThatAreNoNumberAreLeftOut) {
    // Node 3 lies in no reach (a run of its own, skipped); the reach of nodes 4-5 has a
    // station text that is no number (skipped with one warning naming node 5). The run
    // of nodes 1-2 and of node 6 are written.
    model({{"R", "A", "300"}, {"R", "A", "200"}, {"R", "X", "250"}, {"R", "B", "120"}, {"R", "B", "XYZ"},
           {"R", "C", "10"}},
          {{1, 2}, {4, 5}, {6, 6}});
    ob& b = block(3, 6);
    results(3, 6, {0.0});
    open_store();
    test::CaptureOutput out;
    qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
    const qc::Image img = image();
    const std::vector<std::string> expected = {
        path("R A", "LOCATION-ELEV", "01JAN2024 0000"), path("R A", "LOCATION-FLOW", "01JAN2024 0000"),
        path("R C", "LOCATION-ELEV", "01JAN2024 0000"), path("R C", "LOCATION-FLOW", "01JAN2024 0000")};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(pathnames(img), sorted);
    expect_profile(img, expected[0], {300.f, 200.f}, {stage_at(1, 0), stage_at(2, 0)}, "FEET");
    expect_profile(img, expected[2], {10.f}, {stage_at(6, 0)}, "FEET");
    const std::string text = out.text();
    EXPECT_NE(text.find("node 5"), std::string::npos) << text;
    EXPECT_EQ(text.find("node 5"), text.rfind("node 5"));  // one warning
}

TEST_F(ProfileExport, StoreWriteFailureEndsTheRun) {
    // A store open for reading only refuses the record: the run ends with the export's
    // failure lines and the failure ending.
    model(two_reaches, {{1, 3}, {4, 5}});
    ob& b = block(3, 5);
    results(3, 5, {0.0});
    open_store(true);
    test::CaptureOutput out;
    EXPECT_THROW(qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3), RunStop);
    const std::string text = out.text();
    const std::size_t a = text.find("ERROR trying to write to  QVX file\n");
    const std::size_t s = text.find("Subroutine QVX_WRITE_PROF_FILE\n");
    const std::size_t e = text.find("Unsteady flow encountered an error.");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(s, std::string::npos) << text;
    ASSERT_NE(e, std::string::npos) << text;
    EXPECT_LT(a, s);
    EXPECT_LT(s, e);
}

TEST_F(ProfileExport, FailedTimeReadEndsTheRunNamingTheWriter) {
    model(two_reaches, {{1, 3}, {4, 5}});
    ob& b = block(3, 5);
    open_store();
    mod_hdf::ob_hdf_a(3).time_dset_id = 0;  // no "Time" dataset to read
    test::CaptureOutput out;
    EXPECT_THROW(qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3), RunStop);
    EXPECT_NE(out.text().find("ERROR trying to write to  QVX file\nSubroutine QVX_WRITE_PROF_NORM\n"),
              std::string::npos)
        << out.text();
}

// ---- the .blf file

struct Blf {
    std::string lead;
    std::vector<std::string> stamps;
    int32_t flag = 0;
    float time_unstable = 0.0f;
    std::vector<std::string> eparts;
    bool ok = false;
};

// Decodes a .blf file of `n` store times: 4 blanks, n stamps of 14, "DONE" padded to
// 14, a 4-byte logical, a 4-byte real, then 14-byte E parts to the end.
Blf read_blf(const std::string& p, int n) {
    const std::vector<unsigned char> b = qf::read_bytes(p);
    Blf f;
    const std::size_t head = 4 + 14 * static_cast<std::size_t>(n) + 14 + 8;
    if (b.size() < head || (b.size() - head) % 14 != 0) return f;
    auto text = [&](std::size_t at, std::size_t len) { return std::string(b.begin() + at, b.begin() + at + len); };
    f.lead = text(0, 4);
    for (int i = 0; i < n; ++i) f.stamps.push_back(text(4 + 14 * static_cast<std::size_t>(i), 14));
    std::size_t at = 4 + 14 * static_cast<std::size_t>(n);
    if (text(at, 14) != fit("DONE", 14)) return f;
    at += 14;
    f.flag = decode_i4(b.data() + at);
    f.time_unstable = decode_r4(b.data() + at + 4);
    for (at += 8; at < b.size(); at += 14) f.eparts.push_back(text(at, 14));
    f.ok = true;
    return f;
}

TEST_F(ProfileExport, BlfFileListsStoreTimesThenTheEPartsOfEveryProfile) {
    model(two_reaches, {{1, 3}, {4, 5}});
    ob& b = block(3, 5);
    b.is_blf = true;
    results(3, 5, {0.0, 1.0 / 24.0});
    open_store();
    qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
    const Blf f = read_blf(file_set::names.blf_filename, 2);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.lead, "    ");
    EXPECT_EQ(f.stamps, (std::vector<std::string>{"01JAN2024 0000", "01JAN2024 0100"}));
    EXPECT_EQ(f.flag, -1);  // the run stayed stable
    EXPECT_EQ(f.time_unstable, 0.0f);
    // reach runs in point order, store times ascending
    EXPECT_EQ(f.eparts, (std::vector<std::string>{"01JAN2024 0000", "01JAN2024 0100", "01JAN2024 0000",
                                                  "01JAN2024 0100"}));
    EXPECT_EQ(pathnames(image()).size(), 8u);
}

TEST_F(ProfileExport, PostProcessingPlanWritesTheBlfHeadOnly) {
    // No 1D cross sections but lateral structures, and the block's switch off: the head
    // of the file and no profile; an unstable run records its flag 0 and time.
    model(two_reaches, {{1, 3}, {4, 5}});
    mod_q2d::is_q2d_only_with_post = true;
    mod_misc::is_unstable = true;
    mod_misc::time_unstable = 1.25f;
    ob& b = block(3, 5);
    results(3, 5, {0.0, 1.0 / 24.0, 2.0 / 24.0});
    open_store();
    qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
    const Blf f = read_blf(file_set::names.blf_filename, 3);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.stamps.back(), "01JAN2024 0200");
    EXPECT_EQ(f.flag, 0);
    EXPECT_EQ(f.time_unstable, 1.25f);
    EXPECT_TRUE(f.eparts.empty());
    EXPECT_TRUE(pathnames(image()).empty());
}

TEST_F(ProfileExport, BlockWithoutRealVariablesWritesNoProfile) {
    model(two_reaches, {{1, 3}, {4, 5}});
    ob& b = block(3, 5);
    b.is_un_real = false;
    results(3, 5, {0.0});
    open_store();
    qe::qvx_write_prof_norm(mod_hdf_output::hdf_c, b, 3);
    EXPECT_TRUE(pathnames(image()).empty());
}

// ---- maximum and minimum profiles

// Also with the datasets' rows held a few points at a time (3 values: blocks of one point,
// smaller than a reach run; 12: four points of the three-row datasets and three of the
// velocity's, blocks that end inside the second run): every profile is still its own
// reach's values.
TEST_F(ProfileExport, MaximumMinimumProfilesOfEveryReachRun) {
    for (const int64_t held : {qe::max_min_block_values, int64_t{3}, int64_t{12}}) {
        SCOPED_TRACE(held);
        qe::max_min_block_values = held;
        store_path = dir.file("summary" + std::to_string(held) + ".qvx");
        // Block 1's summary datasets: value v of point p of kind k is 1000 k + 100 v + p
        // (times in days: value 3); the velocity dataset 5000 + 100 v + p. Metric units.
        model(two_reaches, {{1, 3}, {4, 5}}, true);
        ob& b = block(1, 5);
        b.is_summary = true;
        h5 = std::make_unique<ResultFile>(dir.file("results.hdf"));
        auto& ds = mod_hdf::ob_hdf_a(1).max_min_dset_a;
        const char* names[4] = {"Maximum Water Surface", "Minimum Water Surface", "Maximum Flow", "Minimum Flow"};
        for (int k = 1; k <= 4; ++k)
            ds[static_cast<std::size_t>(k - 1)] =
                h5->table(names[k - 1], 3, 5, [k](int v, int p) { return static_cast<float>(1000 * k + 100 * v + p); });
        ds[4] = h5->table("Maximum Channel Velocity", 4, 5, [](int v, int p) { return static_cast<float>(5000 + 100 * v + p); });
        open_store();
        qe::qvx_write_prof_norm_summary(mod_hdf_output::hdf_c, b, 1);
        const qc::Image img = image();
        struct Rec {
            const char* c;
            const char* e;
            int kind;  // dataset: 1-4, 5 velocity
            int v;
            bool hours;
            const char* units;
        };
        const Rec recs[] = {
            {"LOCATION-ELEV", "MAX STAGE", 1, 1, false, "METERS"}, {"LOCATION-FLOW", "MAX STAGE", 1, 2, false, "M3/S"},
            {"LOCATION-TIME", "MAX STAGE", 1, 3, true, "HOURS"},   {"LOCATION-ELEV", "MIN STAGE", 2, 1, false, "METERS"},
            {"LOCATION-FLOW", "MIN STAGE", 2, 2, false, "M3/S"},   {"LOCATION-TIME", "MIN STAGE", 2, 3, true, "HOURS"},
            {"LOCATION-FLOW", "MAX FLOW", 3, 1, false, "M3/S"},    {"LOCATION-ELEV", "MAX FLOW", 3, 2, false, "METERS"},
            {"LOCATION-TIME", "MAX FLOW", 3, 3, true, "HOURS"},    {"LOCATION-FLOW", "MIN FLOW", 4, 1, false, "M3/S"},
            {"LOCATION-ELEV", "MIN FLOW", 4, 2, false, "METERS"},  {"LOCATION-TIME", "MIN FLOW", 4, 3, true, "HOURS"},
            {"LOCATION-VEL", "MAX CH VEL", 5, 1, false, "M/S"},    {"LOCATION-ELEV", "MAX CH VEL", 5, 2, false, "METERS"},
            {"LOCATION-FLOW", "MAX CH VEL", 5, 3, false, "M3/S"},  {"LOCATION-TIME", "MAX CH VEL", 5, 4, true, "HOURS"},
        };
        const std::vector<std::pair<std::string, std::vector<int>>> runs = {{"Big River Upper", {1, 2, 3}},
                                                                             {"Big River Lower", {4, 5}}};
        const std::map<int, float> station = {{1, 300.f}, {2, 200.f}, {3, 150.5f}, {4, 100.f}, {5, 50.f}};
        for (const auto& [a, pts] : runs) {
            std::vector<float> st;
            for (int p : pts) st.push_back(station.at(p));
            for (const Rec& r : recs) {
                std::vector<float> v;
                for (int p : pts) {
                    const float raw = static_cast<float>((r.kind == 5 ? 5000 : 1000 * r.kind) + 100 * r.v + p);
                    v.push_back(r.hours ? raw * 24.0f : raw);  // days to hours
                }
                expect_profile(img, path(a, r.c, r.e), st, v, r.units);
            }
        }
        EXPECT_EQ(pathnames(img).size(), 2u * 16u);
        h5.reset();
    }
}

}  // namespace
}  // namespace wep
