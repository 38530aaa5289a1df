// Cross-section time series of the 1D unsteady results.
#include "output/hdf_xs_results.h"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_access.h"
#include "output/hdf_diagnostics.h"
#include "output/hdf_geometry_info.h"
#include "output/hdf_gw_results.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_maxima.h"
#include "output/hdf_rule_results.h"
#include "output/hdf_rows.h"
#include "output/hdf_structure_entry.h"
#include "output/hdf_un_hooks.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;
namespace uh = hdf_un_hooks;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Work rows of the section datasets, shared by the blocks: sized at the layout of each
// block for its columns, so that writing a row allocates nothing.
std::vector<int32_t> row_ics;      // per column, the section of the network
std::vector<float> row_values;     // one row of a float dataset
std::vector<double> row_cum;       // one row of "Flow Volume Cumulative"

// Sizes the work rows for n columns (they only grow).
void size_rows(std::size_t n) {
    if (row_ics.size() < n) row_ics.resize(n);
    if (row_values.size() < n) row_values.resize(n);
    if (row_cum.size() < n) row_cum.resize(n);
}

void write_row(const ob& block, hsize_t cols, hid_t dset, hid_t mem_type, const void* values,
               std::string_view routine) {
    hdf_write_row(block.row, cols, dset, mem_type, values, routine);
}

// The largest and smallest value of n values, NaN ignored; `any` is false when every
// value is NaN (or there are none).
struct row_extremes {
    float max = -std::numeric_limits<float>::max();
    float min = std::numeric_limits<float>::max();
    bool any = false;
};
row_extremes extremes_of(const float* v, long n) {
    row_extremes r;
    for (long k = 0; k < n; ++k) {
        if (std::isnan(v[k])) continue;
        r.max = std::max(r.max, v[k]);
        r.min = std::min(r.min, v[k]);
        r.any = true;
    }
    return r;
}

// Moves the running extremes of one dataset and rewrites its attributes when a row goes
// beyond them. Each dataset is compared with its own attributes: the blocks share their
// cross sections, so a block written after another one at the same time would never go
// beyond extremes shared by the run and would keep NaN. The module keeps the run's
// extremes over all blocks.
void update_running(hid_t dset, const row_extremes& r, float& max, float& max_prev, float& min, float& min_prev,
                    std::string_view routine) {
    if (!r.any) return;
    hdf_extend_attr_real(dset, "Maximum Value of Data Set", r.max, true, routine);
    hdf_extend_attr_real(dset, "Minimum Value of Data Set", r.min, false, routine);
    if (r.max > max_prev) max_prev = max = r.max;
    if (r.min < min_prev) min_prev = min = r.min;
}

// Hard link `name` at the root of the file to the group.
void root_link(hid_t group, const char* name, std::string_view routine) {
    hdf_check(H5Lcreate_hard(group, ".", mod_hdf::hdf_file_id, name, H5P_DEFAULT, H5P_DEFAULT), routine);
}

std::string unit32(const std::string& text) { return fit(rtrim(text), 32); }

}  // namespace

void hdf_open_un(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_un";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    // 2: the time-series group (the time datasets go into it too)
    h.un_ts_group_id = hdf_create_group(h.group_id, "Unsteady Time Series", routine);
    // 3: links at the root
    const job_c& job = mod_data::job_c_sav;
    if (job.is_unsteady && !mod_data::is_vs && mod_q2d::is_q2d_soft_link) {
        if (b == 1) root_link(h.un_ts_group_id, "Unsteady Time Series", routine);
        if (b == 4 && job.is_s2d) root_link(h.un_ts_group_id, "Sed Hydro Time Series", routine);
        if (b == 5 && job.is_s2d) root_link(h.un_ts_group_id, "Sed Proc Time Series", routine);
    }
    // 4-8
    if (block.is_un_real) hdf_open_un_real(hdf_c, block, b);
    if (block.is_summary) hdf_open_un_non_time(hdf_c, block, b);
    if (block.is_un_ib) {
        h.struct_parent_id = h.un_ts_group_id;
        hdf_open_ib(b);
    }
    if (block.is_rules) {
        h.rule_parent_id = h.un_ts_group_id;
        hdf_open_rules(b);
    }
    if (ho::is_hdf_write_vel_distr_fly) hdf_open_flow_distr(b);
}

void hdf_open_un_real(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_un_real";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const int32_t nx = std::max<int32_t>(block.num_node_norm, 0);
    const hsize_t cols = static_cast<hsize_t>(nx);
    // 1: the group and its node list
    h.un_xs_group_id = hdf_create_group_wide_attrs(h.un_ts_group_id, "Cross Sections", routine);
    const hid_t g = h.un_xs_group_id;
    hdf_attri_array_i(g, "Node Pointers", nx > 0 ? block.node_norm_pt_a.data() : nullptr, nx);
    // 2: the labels of the columns
    if (!mod_data::is_no_1d_xsec) {
        std::string labels;
        labels.reserve(cols * 42);
        for (int32_t j = 1; j <= nx; ++j) labels += xs_label(mod_data::node_a(block.node_norm_pt_a(j)));
        const hid_t t = H5Tcopy(H5T_C_S1);
        hdf_check(t, routine);
        hdf_check(H5Tset_size(t, 42), routine);
        hsize_t dims[1] = {cols};
        const hid_t s = H5Screate_simple(1, dims, nullptr);
        hdf_check(s, routine);
        const hid_t d = H5Dcreate2(g, "Cross Section Only", t, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const herr_t e = d < 0 ? -1 : H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, labels.data());
        if (d > 0) H5Dclose(d);
        H5Sclose(s);
        H5Tclose(t);
        hdf_check(d < 0 ? -1 : e, routine);
    }
    // 3: the cells of the finite-volume network
    size_rows(cols);
    auto& ds = h.xs_dset_a;
    auto& dims = h.xs_dims_a;
    if (mod_q1d::is_q1d) {
        const hsize_t cells = static_cast<hsize_t>(std::max<int32_t>(mod_q1d::num_of_q1d_cells, 0));
        size_rows(cells);
        ds[xs_slot::cells] = hdf_create_series(g, "Cells", cells, block, routine);
        dims[xs_slot::cells] = {cells, static_cast<hsize_t>(block.num_times)};
    }
    // 4-5: the section datasets
    auto make = [&](int slot, const char* name, hid_t type) {
        ds[slot] = hdf_create_series(g, name, cols, block, routine, type);
        dims[slot] = {cols, static_cast<hsize_t>(block.num_times)};
    };
    make(xs_slot::wsel, "Water Surface", H5T_NATIVE_FLOAT);
    make(xs_slot::flow, "Flow", H5T_NATIVE_FLOAT);
    if (block.is_vel_total) {
        make(xs_slot::vel_total, "Velocity Total", H5T_NATIVE_FLOAT);
        hdf_attri_scalar_text(ds[xs_slot::vel_total], "Velocity", mod_data::si_ch_vel);
    }
    if (block.is_vel_channel) {
        make(xs_slot::vel_channel, "Velocity Channel", H5T_NATIVE_FLOAT);
        hdf_attri_scalar_text(ds[xs_slot::vel_channel], "Velocity", mod_data::si_ch_vel);
    }
    if (block.is_q_cum) {
        make(xs_slot::flow_cum, "Flow Volume Cumulative", H5T_NATIVE_DOUBLE);
        const std::string vol = rtrim(mod_data::si_ch_feet_full) + "^3";
        hdf_attri_scalar_ch(ds[xs_slot::flow_cum], "Cumulative Volumetric Flow", vol, vol.size());
        make(xs_slot::flow_lateral, "Flow Lateral", H5T_NATIVE_FLOAT);
        hdf_attri_scalar_ch(ds[xs_slot::flow_lateral], "Lateral Flow", mod_data::si_ch_cfs, 16);
    }
    // 6: names, units and the running extremes (NaN until a row is written)
    const std::string len_u = unit32(mod_data::si_ch_feet_full), flow_u = unit32(mod_data::si_ch_cfs);
    hdf_attri_scalar_name_units(ds[xs_slot::wsel], fit("Stage", 32), len_u);
    hdf_attri_scalar_name_units(ds[xs_slot::flow], fit("Flow", 32), flow_u);
    hdf_attri_array_ch1(ds[xs_slot::wsel], "Variable", {"Stage", len_u}, 32, 2);
    hdf_attri_array_ch1(ds[xs_slot::flow], "Variable", {"Flow", flow_u}, 32, 2);
    hdf_attri_scalar_r(ds[xs_slot::wsel], "Maximum Value of Data Set", nan_f);
    hdf_attri_scalar_r(ds[xs_slot::wsel], "Minimum Value of Data Set", nan_f);
    hdf_attri_scalar_r(ds[xs_slot::flow], "Maximum Value of Data Set", nan_f);
    hdf_attri_scalar_r(ds[xs_slot::flow], "Minimum Value of Data Set", nan_f);
}

void hdf_un_pack(const hdf_c_rec& hdf_c, const ob& block) { hdf_un_pack2(hdf_c, ho::hdf_un_real_a, block); }

void hdf_un_pack2(const hdf_c_rec& /*hdf_c*/, Array2<float>& buffer, const ob& block) {
    const int32_t nx = std::min<int32_t>(block.num_node_norm, static_cast<int32_t>(buffer.extent(1)));
    if (nx < 1 || buffer.extent(2) < 2) return;
    const float fz = mod_data::si_feet, fq = mod_data::si_cfs;
    for (int32_t j = 1; j <= nx; ++j) {
        const int32_t i = mod_ibc::node2ics(block.node_norm_pt_a(j));
        buffer(j, 1) = hdf_value_at(mod_ccomp::z, i) * fz;
        buffer(j, 2) = hdf_value_at(mod_ccomp::q, i) * fq;
    }
}

void hdf_un_write(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    // 1: the base block brings the derived state up to date, and writes its summary at
    // the final output
    if (b == 1 && (block.is_write || (block.is_summary && block.is_last))) {
        if (!mod_data::is_no_1d_xsec) uh::s_u_update_unknowns_q_vel_loop();
        if (mod_data::is_q2d && !mod_misc::is_unstable) uh::s_u_q2d_solve_shear_dv();
        if (block.is_summary && block.is_last) hdf_un_write_non_time(hdf_c, block, b);
    }
    // 2-5
    if (!block.is_write) return;
    if (block.is_un_real) hdf_un_write_real(hdf_c, ho::hdf_un_real_a, block, b);
    if (block.is_un_ib) hdf_write_ib(b);
    if (block.is_rules) hdf_write_rules(b);
}

void hdf_un_write_real(hdf_c_rec& /*hdf_c*/, const Array2<float>& buffer, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_un_write_real";
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const auto& ds = h.xs_dset_a;
    const int32_t nx = std::max<int32_t>(block.num_node_norm, 0);
    const hsize_t cols = static_cast<hsize_t>(nx);
    if (nx > buffer.extent(1) || buffer.extent(2) < 2) hdf_fail(routine);
    size_rows(cols);  // sized at the layout already: nothing grows here
    // 1: cells of the finite-volume network, as they stand (no unit factor)
    if (mod_q1d::is_q1d && ds[xs_slot::cells] > 0) {
        const hsize_t cells = h.xs_dims_a[xs_slot::cells][0];
        size_rows(cells);
        const std::vector<double> ws = uh::q1d_cell_wsel();
        for (std::size_t k = 0; k < cells; ++k) row_values[k] = k < ws.size() ? static_cast<float>(ws[k]) : nan_f;
        write_row(block, cells, ds[xs_slot::cells], H5T_NATIVE_FLOAT, row_values.data(), routine);
    }
    float* const row = row_values.data();
    const float* stage = nx > 0 ? &buffer(1, 1) : nullptr;
    const float* flow = nx > 0 ? &buffer(1, 2) : nullptr;
    // 2-5: stages and their running extremes, then the flow extremes
    write_row(block, cols, ds[xs_slot::wsel], H5T_NATIVE_FLOAT, stage, routine);
    update_running(ds[xs_slot::wsel], extremes_of(stage, nx), ho::hdf_un_wsel_max, ho::hdf_un_wsel_max_prev,
                   ho::hdf_un_wsel_min, ho::hdf_un_wsel_min_prev, routine);
    update_running(ds[xs_slot::flow], extremes_of(flow, nx), ho::hdf_un_flow_max, ho::hdf_un_flow_max_prev,
                   ho::hdf_un_flow_min, ho::hdf_un_flow_min_prev, routine);
    // 6
    write_row(block, cols, ds[xs_slot::flow], H5T_NATIVE_FLOAT, flow, routine);
    // 7-9: column j is the block's j-th cross section (in the base block, the j-th of the
    // network; the hydrograph block lists its own locations)
    int32_t* const ics = row_ics.data();
    for (int32_t j = 1; j <= nx; ++j) ics[j - 1] = mod_ibc::node2ics(block.node_norm_pt_a(j));
    const float fz = mod_data::si_feet, fq = mod_data::si_cfs;
    auto section_row = [&](const Array1<float>& v, float factor) {
        for (int32_t j = 1; j <= nx; ++j) row[j - 1] = hdf_value_at(v, ics[j - 1]) * factor;
    };
    if (block.is_vel_total && ds[xs_slot::vel_total] > 0) {
        section_row(mod_ccomp::vel_total_best_a, fz);
        write_row(block, cols, ds[xs_slot::vel_total], H5T_NATIVE_FLOAT, row, routine);
    }
    if (block.is_vel_channel && ds[xs_slot::vel_channel] > 0) {
        section_row(mod_ccomp::vel_ch_best_a, fz);
        write_row(block, cols, ds[xs_slot::vel_channel], H5T_NATIVE_FLOAT, row, routine);
    }
    if (block.is_q_cum && ds[xs_slot::flow_cum] > 0) {
        double* const cum = row_cum.data();
        for (int32_t j = 1; j <= nx; ++j)
            cum[j - 1] = hdf_value_at(mod_un_data::q_cum_ics_a, ics[j - 1]) * static_cast<double>(fq);
        write_row(block, cols, ds[xs_slot::flow_cum], H5T_NATIVE_DOUBLE, cum, routine);
        section_row(mod_un_data::q_lat_ics_best_a, fq);
        write_row(block, cols, ds[xs_slot::flow_lateral], H5T_NATIVE_FLOAT, row, routine);
    }
}

}  // namespace wep

namespace wep {
// The work rows go back to empty on a state reset.
WEP_KEEP_INITIAL(row_ics, row_values, row_cum);
}  // namespace wep
