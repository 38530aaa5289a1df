// Flow-distribution tables of the plan HDF5 file ("Geometry"/"Cross Sections"/"Flow
// Distribution"): per cross section its stations and, per water-surface elevation, the
// velocity per unit flow at each station; and the station-velocity extremes of the run.
// Values as stored (no unit conversion).
#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reader.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"

namespace wep {

namespace {

const HdfReader rd("READ_UN_HDF_Q_DISTR");

}  // namespace

void read_un_hdf_q_distr(const job_c& /*job*/, hid_t file) {
    using namespace mod_hdf_output;
    // 1: "Geometry" stays open for the finite-volume 1D set-up.
    HdfId geo = rd.group(file, "Geometry");
    if (mod_hdf::hdf_htab_id > 0) H5Gclose(mod_hdf::hdf_htab_id);
    mod_hdf::hdf_htab_id = geo.release();
    const HdfId cs = rd.group(mod_hdf::hdf_htab_id, "Cross Sections");
    const HdfId fd = rd.group(cs, "Flow Distribution");

    // 2-5, 7: the four tables.
    const HdfId info_d = rd.dataset(fd, "Info");
    const HdfArray<int32_t> info = rd.ints(info_d, 2, 0);
    const HdfId sta_d = rd.dataset(fd, "Stations");
    const HdfArray<float> sta = rd.reals(sta_d, 2, 0);
    const HdfId ws_d = rd.dataset(fd, "Water Surface");
    const HdfArray<float> ws = rd.reals(ws_d, 2, 0);
    const HdfId vf_d = rd.dataset(fd, "Flow Normalized Velocity Factor");
    const HdfArray<float> vf = rd.reals(vf_d, 2, 0);
    const hsize_t c = info.rows();
    const hsize_t s_max = vf.cols();

    // The tables must agree before anything is copied: every row of "Info" within the
    // extents of the other three.
    if (c > 0 && info.cols() < 3)
        rd.fail(hdf_dataset_label(info_d) + " has " + std::to_string(info.cols()) + " columns; 3 are needed");
    // one row of "Stations" per row of "Info", one row of factors per water surface
    if (sta.rows() != c)
        rd.fail(hdf_dataset_label(sta_d) + " has " + std::to_string(sta.rows()) + " rows; " +
                hdf_dataset_label(info_d) + " has " + std::to_string(c));
    if (vf.rows() != ws.rows())
        rd.fail(hdf_dataset_label(vf_d) + " has " + std::to_string(vf.rows()) + " rows; " + hdf_dataset_label(ws_d) +
                " has " + std::to_string(ws.rows()));
    if (c > 0 && ws.cols() < 1) rd.fail(hdf_dataset_label(ws_d) + " has no column");
    for (hsize_t i = 0; i < c; ++i) {
        const long long h = info.at(i, 0), w = info.at(i, 1), s = info.at(i, 2);
        const std::string row = hdf_dataset_label(info_d) + " row " + std::to_string(i + 1);
        if (h < 0 || w < 0 || s < 0) rd.fail(row + " has a negative offset or count");
        if (h + w > static_cast<long long>(ws.rows()))
            rd.fail(row + ": water-surface rows " + std::to_string(h + 1) + " to " + std::to_string(h + w) +
                    " beyond the " + std::to_string(ws.rows()) + " rows of " + hdf_dataset_label(ws_d));
        if (h + w > static_cast<long long>(vf.rows()))
            rd.fail(row + ": water-surface rows " + std::to_string(h + 1) + " to " + std::to_string(h + w) +
                    " beyond the " + std::to_string(vf.rows()) + " rows of " + hdf_dataset_label(vf_d));
        if (s > static_cast<long long>(sta.cols()) || s > static_cast<long long>(s_max))
            rd.fail(row + ": " + std::to_string(s) + " stations; " + hdf_dataset_label(sta_d) + " has " +
                    std::to_string(sta.cols()) + " columns and " + hdf_dataset_label(vf_d) + " " +
                    std::to_string(s_max));
    }

    // 6: station-velocity extremes.
    hdf_q_dist_num_sta_max = static_cast<int32_t>(s_max);
    hdf_q_dist_vel_max_a.deallocate();
    hdf_q_dist_vel_min_a.deallocate();
    hdf_q_dist_vel_max_a.allocate(static_cast<long>(s_max), static_cast<long>(c));
    hdf_q_dist_vel_min_a.allocate(static_cast<long>(s_max), static_cast<long>(c));
    hdf_q_dist_vel_max_a.fill(0.0f);
    hdf_q_dist_vel_min_a.fill(undefined);

    // 8-9: one record per cross section.
    hdf_q_dist_a.deallocate();
    hdf_q_dist_a.allocate(static_cast<long>(c));
    for (hsize_t i = 0; i < c; ++i) {
        const hsize_t h = static_cast<hsize_t>(info.at(i, 0));
        const int32_t w = info.at(i, 1), s = info.at(i, 2);
        q_dist_tab& t = hdf_q_dist_a(static_cast<long>(i) + 1);
        t.shape(s, w);
        for (int32_t k = 1; k <= s; ++k) t.station(k) = sta.at(i, static_cast<hsize_t>(k - 1));
        for (int32_t j = 1; j <= w; ++j) {
            const hsize_t r = h + static_cast<hsize_t>(j - 1);
            t.ws(j) = ws.at(r, 0);
            for (int32_t k = 1; k <= s; ++k) t.vel_factor(k, j) = vf.at(r, static_cast<hsize_t>(k - 1));
        }
        t.np = 2;
    }
}

}  // namespace wep

namespace wep {
// The reader of this file is constant once made; it is registered with the module state.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
