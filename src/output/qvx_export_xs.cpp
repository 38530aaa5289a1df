// Cross-section hydrographs of the store export: stage, flow and cumulative flow volume of
// every cross section of a hydrograph block, read back column by column from the block's
// "Cross Sections" datasets.
//   qvx_write_hydro_norm           the writer loop over the block's cross sections
//   qvx_write_hydro_norm_hdf_get   (file-local) one column of "Water Surface", "Flow" or
//                                  "Flow Volume Cumulative" (doubles, ft^3 or m^3)
//   qvx_write_hydro_norm_var       (file-local) pathname, units and type of one series, and
//                                  its write
// Units: stage ft / m, flow cfs / m^3/s, cumulative volume acre-ft (ft^3 / 43560) or m^3.
#include <algorithm>
#include <span>
#include <string>

#include "core/text.h"
#include "output/hdf_xs_results.h"
#include "output/qvx_export.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/node.h"
#include "state/run_options.h"

namespace wep {
namespace qvx_export {

namespace {

constexpr std::string_view read_routine = "QVX_WRITE_HYDRO_NORM_HDF_GET";

// variable 1: "Water Surface", 2: "Flow"; is_cumulative: "Flow Volume Cumulative" (doubles).
void qvx_write_hydro_norm_hdf_get(int32_t nh, int32_t slot, int32_t variable, bool is_cumulative, int32_t ncol,
                                  int32_t nrow, float* single, double* dbl) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    if (is_cumulative) {
        qvx_hdf_get_column(h.xs_dset_a[xs_slot::flow_cum], ncol, nrow, slot, dbl, read_routine);
    } else {
        const hid_t d = variable == 1 ? h.xs_dset_a[xs_slot::wsel] : h.xs_dset_a[xs_slot::flow];
        qvx_hdf_get_column(d, ncol, nrow, slot, single, read_routine);
    }
}

void qvx_write_hydro_norm_var(const ob& b, const node& nd, int32_t variable, bool is_cumulative, int32_t n,
                              std::span<float> values) {
    const bool metric = mod_data::is_metric;
    std::string_view c, units, type = "INST-VAL";
    if (is_cumulative) {
        c = "FLOW-CUM";
        units = metric ? "M3" : "ACRE-FT";
        type = "INST-CUM";
    } else if (variable == 1) {
        c = "STAGE";
        units = metric ? "METERS" : "FEET";
    } else {
        c = "FLOW";
        units = metric ? "M3/S" : "CFS";
    }
    const std::string a = rtrim(cut(nd.river_name, 16)) + " " + rtrim(cut(nd.reach_name, 16));
    std::string path(511, ' ');
    int32_t npath = 0;
    jov_zpath(fit(a, 33), fit(nd.rs_text, 16), fit(c, 8), fit(b.date_start, 9), fit(b.qvx_e_part, 64),
              fit(b.qvx_f_part, 64), path, npath);
    qvx_write_hydro_to_file(values, n, path, b.date_start, b.ch_time_start, fit(units, 8), fit(type, 8));
}

}  // namespace

void qvx_write_hydro_norm(const job_c& /*job*/, hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh) {
    const bool adaptive = is_regridded(b);
    const int32_t n_read = num_written(b);
    const int32_t n_out = adaptive ? num_qvx(b) : n_read;
    const int32_t room = adaptive ? std::max(num_qvx(b), n_read) : n_read;
    mod_qvx::mqvx_init_dd1(room);
    mod_qvx::mqvx_init_d1(room);
    if (room < 1) return;
    const int32_t ncol = b.num_node_norm;
    const std::span<float> d1(&mod_qvx::d1_a(1), static_cast<std::size_t>(mod_qvx::d1_a.size()));
    double* const dd1 = &mod_qvx::dd1_a(1);
    for (int32_t i = 1; i <= b.num_node_norm; ++i) {
        qvx_progress_bar();
        const node& nd = mod_data::node_a(b.node_norm_pt_a(i));
        for (int32_t variable = 1; variable <= 2; ++variable) {
            qvx_write_hydro_norm_hdf_get(nh, i, variable, false, ncol, n_read, d1.data(), dd1);
            if (adaptive) qvx_write_time_interpolate(b, d1, n_read, room);
            qvx_write_hydro_norm_var(b, nd, variable, false, n_out, d1);
        }
        qvx_write_hydro_norm_hdf_get(nh, i, 0, true, ncol, n_read, d1.data(), dd1);
        const bool metric = mod_data::is_metric;
        for (int32_t k = 0; k < n_read; ++k)
            d1[static_cast<std::size_t>(k)] = metric ? static_cast<float>(dd1[k]) : static_cast<float>(dd1[k] / 43560.0);
        if (adaptive) qvx_write_time_interpolate(b, d1, n_read, room);
        qvx_write_hydro_norm_var(b, nd, 0, true, n_out, d1);
    }
}

}  // namespace qvx_export
}  // namespace wep
