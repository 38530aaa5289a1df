// Flow-distribution tables of the plan HDF5 file ("Geometry"/"Cross Sections"/"Flow
// Distribution"): per cross section its stations and, per water-surface elevation, the
// velocity per unit flow at each station; and the station-velocity extremes of the run.
// Values as stored (no unit conversion).
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reader.h"
#include "services/mod_writ.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"

namespace wep {

namespace {

[[noreturn]] void fail() {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_HDF_Q_DISTR"});
}
[[noreturn]] void fail_item(const std::string& what) {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_HDF_Q_DISTR", what});
}

constexpr const char* fd_path = "Geometry/Cross Sections/Flow Distribution/";

// A 2-D table read whole, row-major, with its shape.
template <class T>
struct Table {
    hsize_t rows = 0, cols = 0;
    std::vector<T> v;
    T at(hsize_t r, hsize_t c) const { return v[r * cols + c]; }  // 0-based
};

template <class T>
Table<T> read_table(hid_t g, const char* name, hid_t mem_type) {
    const hid_t d = H5Dopen2(g, name, H5P_DEFAULT);
    mod_hdf::hdf_error = d < 0 ? -1 : 0;
    if (d < 0) fail();
    const std::vector<hsize_t> dims = hdf_dataset_dims(d);
    if (mod_hdf::hdf_error < 0 || dims.size() != 2) {
        H5Dclose(d);
        if (mod_hdf::hdf_error < 0) fail();
        fail_item(std::string(fd_path) + name + " is not a two-dimensional table");
    }
    Table<T> t;
    t.rows = dims[0];
    t.cols = dims[1];
    t.v.resize(static_cast<std::size_t>(t.rows * t.cols));
    const herr_t e = t.v.empty() ? 0 : H5Dread(d, mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, t.v.data());
    H5Dclose(d);
    mod_hdf::hdf_error = e < 0 ? -1 : 0;
    if (e < 0) fail();
    return t;
}

}  // namespace

void read_un_hdf_q_distr(const job_c& /*job*/, hid_t file) {
    using namespace mod_hdf_output;
    // 1: "Geometry" stays open for the finite-volume 1D set-up.
    const hid_t geo = H5Gopen2(file, "Geometry", H5P_DEFAULT);
    mod_hdf::hdf_error = geo < 0 ? -1 : 0;
    if (geo < 0) fail();
    if (mod_hdf::hdf_htab_id > 0) H5Gclose(mod_hdf::hdf_htab_id);
    mod_hdf::hdf_htab_id = geo;
    const hid_t cs = H5Gopen2(geo, "Cross Sections", H5P_DEFAULT);
    if (cs < 0) fail();
    const hid_t fd = H5Gopen2(cs, "Flow Distribution", H5P_DEFAULT);
    H5Gclose(cs);
    if (fd < 0) fail();
    struct Closer {
        hid_t g;
        ~Closer() { H5Gclose(g); }
    } closer{fd};

    // 2-5, 7: the four tables.
    const Table<int32_t> info = read_table<int32_t>(fd, "Info", H5T_NATIVE_INT32);
    const Table<float> sta = read_table<float>(fd, "Stations", H5T_NATIVE_FLOAT);
    const Table<float> ws = read_table<float>(fd, "Water Surface", H5T_NATIVE_FLOAT);
    const Table<float> vf = read_table<float>(fd, "Flow Normalized Velocity Factor", H5T_NATIVE_FLOAT);
    const hsize_t c = info.rows;
    const hsize_t s_max = vf.cols;

    // The tables must agree before anything is copied: every row of "Info" within the
    // extents of the other three.
    if (c > 0 && info.cols < 3)
        fail_item(std::string(fd_path) + "Info has " + std::to_string(info.cols) + " columns; 3 are needed");
    if (sta.rows < c)
        fail_item(std::string(fd_path) + "Stations has " + std::to_string(sta.rows) + " rows for " +
                  std::to_string(c) + " cross sections");
    if (c > 0 && ws.cols < 1) fail_item(std::string(fd_path) + "Water Surface has no column");
    for (hsize_t i = 0; i < c; ++i) {
        const long long h = info.at(i, 0), w = info.at(i, 1), s = info.at(i, 2);
        const std::string row = std::string(fd_path) + "Info row " + std::to_string(i + 1);
        if (h < 0 || w < 0 || s < 0)
            fail_item(row + " has a negative offset or count");
        if (h + w > static_cast<long long>(ws.rows))
            fail_item(row + ": water-surface rows " + std::to_string(h + 1) + " to " + std::to_string(h + w) +
                      " beyond the " + std::to_string(ws.rows) + " rows of Water Surface");
        if (h + w > static_cast<long long>(vf.rows))
            fail_item(row + ": water-surface rows " + std::to_string(h + 1) + " to " + std::to_string(h + w) +
                      " beyond the " + std::to_string(vf.rows) + " rows of Flow Normalized Velocity Factor");
        if (s > static_cast<long long>(sta.cols) || s > static_cast<long long>(s_max))
            fail_item(row + ": " + std::to_string(s) + " stations; Stations has " + std::to_string(sta.cols) +
                      " columns and Flow Normalized Velocity Factor " + std::to_string(s_max));
    }

    // 6: station-velocity extremes.
    hdf_q_dist_num_sta_max = static_cast<int32_t>(s_max);
    hdf_q_dist_vel_max_a.deallocate();
    hdf_q_dist_vel_min_a.deallocate();
    hdf_q_dist_vel_max_a.allocate(static_cast<long>(s_max), static_cast<long>(c));
    hdf_q_dist_vel_min_a.allocate(static_cast<long>(s_max), static_cast<long>(c));
    hdf_q_dist_vel_max_a.fill(0.0f);
    hdf_q_dist_vel_min_a.fill(3.4e38f);

    // 8-9: one record per cross section.
    hdf_q_dist_a.deallocate();
    hdf_q_dist_a.allocate(static_cast<long>(c));
    for (hsize_t i = 0; i < c; ++i) {
        const hsize_t h = static_cast<hsize_t>(info.at(i, 0));
        const int32_t w = info.at(i, 1), s = info.at(i, 2);
        q_dist_tab& t = hdf_q_dist_a(static_cast<long>(i) + 1);
        t.num_station = s;
        t.station_a.allocate(s);
        for (int32_t k = 1; k <= s; ++k) t.station_a(k) = sta.at(i, static_cast<hsize_t>(k - 1));
        t.num_ws = w;
        t.ws_a.allocate(w);
        t.vel_factor_a.allocate(s, w);
        for (int32_t j = 1; j <= w; ++j) {
            const hsize_t r = h + static_cast<hsize_t>(j - 1);
            t.ws_a(j) = ws.at(r, 0);
            for (int32_t k = 1; k <= s; ++k) t.vel_factor_a(k, j) = vf.at(r, static_cast<hsize_t>(k - 1));
        }
        t.np = 2;
    }
}

}  // namespace wep
