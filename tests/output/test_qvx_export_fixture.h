// Fixture of the store-export tests: a small result file written through the HDF5 C API
// with the datasets of a hydrograph block ("Time" with its row count, "Water Surface",
// "Flow", "Flow Volume Cumulative"), the identifiers put where the result writer keeps
// them (mod_hdf::ob_hdf_a), the block records and nodes set up as the block registration
// leaves them, and the store file read back through the test-side decoder.
#pragma once

#include <hdf5.h>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/text.h"
#include "output/hdf_xs_results.h"
#include "output/qvx_export.h"
#include "qvx/store_open.h"
#include "qvx/store_test_read.h"
#include "services/calendar.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep::test::qvxfix {

// One hydrograph block of the fixture: the stored times (days) and, per cross section,
// its stages, flows and cumulative volumes (ft^3 or m^3) at those times.
struct BlockData {
    std::vector<double> time;                      // days from the simulation start
    std::vector<std::vector<float>> stage, flow;   // [section][row]
    std::vector<std::vector<double>> volume;       // [section][row]
    int32_t rows_attr = -1;                        // the row-count attribute; -1: time.size()
    int32_t extra_rows = 2;                        // rows beyond those written (planned rows)
    double interval_h = 1.0;                       // the block's output interval
};

class ExportFixture {
public:
    TempDir dir;
    hid_t file = -1;
    std::string hdf_path, store_path;

    // The files in the fixture's own directory, or in `base` when given.
    explicit ExportFixture(const std::string& base = "") {
        const std::string at = base.empty() ? dir.path().string() : base;
        hdf_path = at + "/plan.p01.tmp.hdf";
        store_path = at + "/plan.qvx";
        file = H5Fcreate(hdf_path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        mod_data::short_id = "Export Test";
        mod_un_data::file_name_qvx = store_path;
        mod_data::job_c_sav.is_unsteady = true;
        mod_hdf_output::hdf_c.is_qvx = true;
        // simulation start 01JAN2001 0000
        mod_hdf_output::hdf_julian_start = iymdjl(2001, 1, 1);
        mod_hdf_output::hdf_hr_start = 0.0;
        mod_time::date_start = "01JAN2001     ";
        mod_time::ch_time_start = "0000";
        mod_time::date_end = "01JAN2001     ";
        mod_time::ch_time_end = "0600";
        mod_qvx::ch_hydrograph_out = fit("1HOUR", 16);
    }
    ~ExportFixture() {
        // the store file is closed here unless a run stop is under way (the failure ending
        // leaves it as the failed write left it)
        std::array<int32_t, 1200>& t = mod_qvx::ifltab;
        if (t[0] != 0 && std::uncaught_exceptions() == 0) qvx::zclose(t);
        for (hid_t id : ids)
            if (id > 0) H5Dclose(id);
        if (file >= 0) H5Fclose(file);
    }

    // Nodes 1..n: river "River", reach "Reach", stations "100", "200", ...
    static void nodes(int n, const std::string& river = "River", const std::string& reach = "Reach") {
        mod_data::node_a.allocate(n);
        for (int k = 1; k <= n; ++k) {
            mod_data::node_a(k) = node{};
            mod_data::node_a(k).river_name = fit(river, 16);
            mod_data::node_a(k).reach_name = fit(reach, 16);
            mod_data::node_a(k).rs_text = fit(std::to_string(100 * k), 8);
        }
    }

    // Blocks 1..nb, each an empty one; the hydrograph blocks are added by `block`.
    void blocks(int nb) {
        mod_hdf_output::hdf_c.num_ob = nb;
        mod_hdf_output::mod_hdf_ob_init(nb);
        mod_hdf::mod_hdf_ob_hdf_init(nb);
    }

    // Block nh as a hydrograph block with the data given, sections 1..n.
    void block(int nh, const BlockData& d) {
        ob& b = mod_hdf_output::ob_a(nh);
        b.is_qvx_hydro = true;
        b.window[0].interval = d.interval_h;
        const int n = static_cast<int>(d.stage.size());
        mod_hdf_output::mod_hdf_ob_node_norm_pt_init(nh, n);
        for (int k = 1; k <= n; ++k) b.node_norm_pt_a(k) = k;
        b.num_node_norm = n;
        const std::string g = "block" + std::to_string(nh);
        const hid_t grp = H5Gcreate2(file, g.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const hsize_t rows = d.time.size(), planned = rows + static_cast<hsize_t>(d.extra_rows);
        ob_hdf& h = mod_hdf::ob_hdf_a(nh);
        {
            const hsize_t dims[1] = {planned};
            std::vector<double> t(planned, 0.0);
            std::copy(d.time.begin(), d.time.end(), t.begin());
            h.time_dset_id = dataset(grp, "Time", H5T_NATIVE_DOUBLE, 1, dims, t.data());
            const hsize_t one[1] = {1};
            const hid_t sp = H5Screate_simple(1, one, nullptr);
            const hid_t a = H5Acreate2(h.time_dset_id, "Number of actual Time Steps", H5T_NATIVE_INT32, sp,
                                       H5P_DEFAULT, H5P_DEFAULT);
            const int32_t count = d.rows_attr >= 0 ? d.rows_attr : static_cast<int32_t>(rows);
            H5Awrite(a, H5T_NATIVE_INT32, &count);
            H5Aclose(a);
            H5Sclose(sp);
        }
        if (n > 0) {
            const hsize_t dims[2] = {planned, static_cast<hsize_t>(n)};
            std::vector<float> ws(planned * n, 0.0f), q(planned * n, 0.0f);
            std::vector<double> v(planned * n, 0.0);
            for (int c = 0; c < n; ++c)
                for (hsize_t r = 0; r < rows; ++r) {
                    ws[r * n + c] = d.stage[c][r];
                    q[r * n + c] = d.flow[c][r];
                    v[r * n + c] = d.volume[c][r];
                }
            h.xs_dset_a[xs_slot::wsel] = dataset(grp, "Water Surface", H5T_NATIVE_FLOAT, 2, dims, ws.data());
            h.xs_dset_a[xs_slot::flow] = dataset(grp, "Flow", H5T_NATIVE_FLOAT, 2, dims, q.data());
            h.xs_dset_a[xs_slot::flow_cum] = dataset(grp, "Flow Volume Cumulative", H5T_NATIVE_DOUBLE, 2, dims, v.data());
        }
        H5Gclose(grp);
    }

    // The store file read back (the export leaves it open; its writes are on disk).
    qvxdecode::cat::Image store() const { return storeread::load(store_path); }

    // A series of the store: A part "RIVER REACH", station B, C part, E "1HOUR", F "EXPORT TEST".
    storeread::Series series(const std::string& b, const std::string& c, const std::string& e = "1HOUR") const {
        return storeread::regular_series(store(), "RIVER REACH", b, c, e, "EXPORT TEST");
    }

    // The values of a series at 01JAN2001 0000 + k * step minutes, k = 0..n-1 (NaN where no
    // block holds the time).
    static std::vector<double> values(const storeread::Series& s, int n, int step_min, int64_t start_min = 0) {
        std::vector<double> out;
        const int64_t day = storeread::day_number(2001, 1, 1);
        for (int k = 0; k < n; ++k) {
            const auto v = s.at(day, start_min + int64_t{k} * step_min);
            out.push_back(v ? *v : std::nan(""));
        }
        return out;
    }

private:
    std::vector<hid_t> ids;
    hid_t dataset(hid_t grp, const char* name, hid_t type, int rank, const hsize_t* dims, const void* data) {
        const hid_t sp = H5Screate_simple(rank, dims, nullptr);
        const hid_t d = H5Dcreate2(grp, name, type, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
        H5Sclose(sp);
        ids.push_back(d);
        return d;
    }
};

// Block data of n sections at the given times: stage 100 + s + 0.5 t, flow 1000 s + 10 t,
// volume 43560 (s + t) with t in hours (linear in time, so resampling is exact).
inline BlockData linear_block(const std::vector<double>& days, int n) {
    BlockData d;
    d.time = days;
    d.stage.resize(n);
    d.flow.resize(n);
    d.volume.resize(n);
    for (int s = 1; s <= n; ++s)
        for (double t : days) {
            const double h = 24.0 * t;
            d.stage[s - 1].push_back(static_cast<float>(100.0 + s + 0.5 * h));
            d.flow[s - 1].push_back(static_cast<float>(1000.0 * s + 10.0 * h));
            d.volume[s - 1].push_back(43560.0 * (s + h));
        }
    return d;
}

inline std::vector<double> hours_to_days(const std::vector<double>& h) {
    std::vector<double> d;
    for (double x : h) d.push_back(x / 24.0);
    return d;
}

}  // namespace wep::test::qvxfix
