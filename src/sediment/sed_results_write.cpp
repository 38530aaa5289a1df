// Writing of the sediment results at an output time: one row of every result dataset of
// the block, and the station-elevation lines of every cross section with the
// "River Reach Station" names.
#include <algorithm>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "output/hdf_access.h"
#include "sediment/sed_results.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_sed.h"
#include "state/topology.h"
#include "state/xs_clip.h"

namespace wep {

namespace {

// Writes one output time of a block to the datasets that the layout created. hdf_sed_write does
// nothing unless a row is due; otherwise it calls hdf_sed_write_real for the section results and
// hdf_sed_write_se for the station-elevation lines, as the block's switches ask. The first appends
// a row to each open dataset from the shared result buffers, which must already hold the values of
// this time. The second creates a new pair of datasets named after the time stamp, and adds the
// section names the first time it runs.
constexpr std::string_view routine_real = "hdf_sed_write_real";
constexpr std::string_view routine_se = "hdf_sed_write_se";

// Kept for the whole run rather than for a single call, which is why it takes part in the state
// reset at the end of the file. If it stayed false across a reset, a new result file would get no
// section names.
bool is_first_se = true;  // "River Reach Station" not written yet

// Grows dataset `id` to `rows` rows of `cols` values and writes row `rows` from `values`.
void write_row(hid_t id, hsize_t rows, hsize_t cols, hid_t mem_space, const float* values) {
    // The extent is set to exactly this many rows, so rows have to arrive in rising order: a
    // smaller number would shrink the dataset and drop what lies beyond. For row 3 of 50 sections
    // the extent is 3 by 50, the selection starts at (2, 0) and covers 1 by 50 values.
    const hsize_t ext[2] = {rows, cols};
    hdf_check(H5Dset_extent(id, ext), routine_real);
    // The file space is fetched after the extent is set, because a space taken earlier would still
    // describe the old size and the new row would lie outside it.
    const hid_t fs = H5Dget_space(id);
    hdf_check(fs, routine_real);
    const hsize_t start[2] = {rows - 1, 0}, count[2] = {1, cols};
    herr_t e = H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
    // The result of the selection is carried on so that a failed one skips the write. The space is
    // then closed before the check, which may end the run.
    if (e >= 0) e = H5Dwrite(id, H5T_NATIVE_FLOAT, mem_space, fs, H5P_DEFAULT, values);
    H5Sclose(fs);
    hdf_check(e, routine_real);
}

}  // namespace

void hdf_sed_pack(const hdf_c_rec&, const ob&) {}

void hdf_sed_write(const hdf_c_rec& hdf_c, const ob& block, int32_t b) {
    if (!block.is_write) return;
    if (block.is_sed_xs) hdf_sed_write_real(hdf_c, block, b);
    if (block.is_sed_se) hdf_sed_write_se(hdf_c, block, b);
}

// Goes through the identifiers in the record and writes those that the layout opened. Switches and
// output levels need no second look here, because a dataset that was not created has the
// identifier 0.
void hdf_sed_write_real(const hdf_c_rec& /*hdf_c*/, const ob& block, int32_t b) {
    using namespace mod_hdf_output;
    const ob_sed_hdf& e = mod_hdf::ob_hdf_a(b).sed;
    // Rows count from 1. Row 0 would make the start offset rows - 1 wrap around in the unsigned
    // type.
    if (block.row < 1) hdf_fail(routine_real);
    const hsize_t rows = static_cast<hsize_t>(block.row);
    // Taken from the layout's record rather than from the block, so the row has the width the
    // datasets and the memory space were made with.
    const hsize_t cols = e.sed_dims[0];
    const hid_t ms = e.sed_mem_space_id;
    // every buffer must hold a value for each column of the row
    if (hdf_sed_bottom_a.size() < static_cast<long>(cols)) hdf_fail(routine_real);
    // Hands over the address of the first element, so the buffer has to hold its values one after
    // another from index 1.
    auto one = [&](hid_t id, const Array1<float>& a) {
        if (id > 0) write_row(id, rows, cols, ms, &a(1));
    };
    // column j of a (num_xs, columns) buffer, gathered into a row
    std::vector<float> row(static_cast<std::size_t>(cols));
    // The values of one class are copied into a plain row first, so the write does not depend on
    // how the two-dimensional buffer is stored. The scratch row is shared with the zone writer
    // below; this works because each write is finished before the next copy starts.
    auto col = [&](hid_t id, const Array2<float>& a, long j) {
        if (id <= 0) return;
        for (hsize_t i = 0; i < cols; ++i) row[i] = a(static_cast<long>(i) + 1, j);
        write_row(id, rows, cols, ms, row.data());
    };
    auto zone = [&](hid_t id, long j, int z) {
        if (id <= 0) return;
        for (hsize_t i = 0; i < cols; ++i) row[i] = hdf_sed_g_toff_zone_class_a(static_cast<long>(i) + 1, j, z);
        write_row(id, rows, cols, ms, row.data());
    };
    const sed_con_rec& s = mod_sed::sed_con;
    // The same clamp as in the layout, so that the totals are found in entry and buffer column n +
    // 1. With 6 classes that is 7.
    const long n = std::clamp<int32_t>(s.num_class, 0, mod_sed::num_class_max);
    const long all = n + 1;
    // section values ("Invert Elevation" always)
    write_row(e.bottom_id, rows, cols, ms, &hdf_sed_bottom_a(1));
    one(e.bottom_delta_id, hdf_sed_bottom_delta_a);
    one(e.frac_move_id, hdf_sed_frac_move_a);
    one(e.area_inside_move_id, hdf_sed_area_inside_move_a);
    one(e.area_conv_move_id, hdf_sed_area_conv_move_a);
    one(e.area_total_id, hdf_sed_area_total_a);
    one(e.obs_id, hdf_sed_obs_a);
    one(e.eff_bottom_id, hdf_sed_eff_bottom_a);
    one(e.eff_bottom_delta_id, hdf_sed_eff_bottom_delta_a);
    // totals
    col(e.mass_out_id[all], hdf_sed_mass_out_a, all);
    col(e.mass_in_id[all], hdf_sed_mass_in_a, all);
    col(e.mass_out_cum_id[all], hdf_sed_mass_out_cum_a, all);
    col(e.mass_in_cum_id[all], hdf_sed_mass_in_cum_a, all);
    col(e.mass_bed_change_id[all], hdf_sed_mass_bed_change_a, all);
    col(e.mass_bed_change_cum_id[all], hdf_sed_mass_bed_change_cum_a, all);
    col(e.mass_bed_change_move_id[all], hdf_sed_mass_bed_change_move_a, all);
    col(e.mass_bed_change_cum_move_id[all], hdf_sed_mass_bed_change_cum_move_a, all);
    col(e.mass_capacity_id[all], hdf_sed_mass_capacity_a, all);
    col(e.mass_capacity_cum_id[all], hdf_sed_mass_capacity_cum_a, all);
    col(e.long_cum_mass_change_id[all], hdf_sed_long_cum_mass_change_a, all);
    col(e.long_cum_mass_mov_lim_id[all], hdf_sed_long_cum_mass_mov_lim_a, all);
    col(e.lat_struc_mass_div_id[all], hdf_sed_lat_struc_mass_div_a, all);
    col(e.lat_struc_mass_div_cum_id[all], hdf_sed_lat_struc_mass_div_cum_a, all);
    // layers
    if (s.is_thomas || s.is_copeland) {
        col(e.cover_id[all], hdf_sed_cover_a, all);
        one(e.cover_thickness_id, hdf_sed_cover_thickness_a);
    }
    col(e.subsurface_id[all], hdf_sed_subsurface_a, all);
    col(e.inactive_id[all], hdf_sed_inactive_a, all);
    one(e.subsurface_thickness_id, hdf_sed_subsurface_thickness_a);
    one(e.inactive_thickness_id, hdf_sed_inactive_thickness_a);
    // armour, dredging, Toffaleti zones, concentration, fall velocity
    col(e.armor_reduction_id[all], hdf_sed_armor_reduction_a, all);
    one(e.dredge_id, hdf_sed_dredge_a);
    one(e.dredge_cum_id, hdf_sed_dredge_cum_a);
    for (int z = 1; z <= 4; ++z) zone(e.g_toff_zone_class_id[all][z], all, z);
    col(e.concentration_id[all], hdf_sed_concentration_a, all);
    col(e.fall_vel_id[all], hdf_sed_fall_vel_a, all);
    // hydraulics
    one(e.mann_n_ch_id, hdf_sed_mann_n_ch_a);
    one(e.froude_ch_id, hdf_sed_froude_ch_a);
    one(e.wsel_id, hdf_sed_wsel_a);
    one(e.slope_id, hdf_sed_slope_a);
    one(e.eff_depth_id, hdf_sed_eff_depth_a);
    one(e.eff_width_id, hdf_sed_eff_width_a);
    one(e.shear_vel_id, hdf_sed_shear_vel_a);
    one(e.shear_stress_id, hdf_sed_shear_stress_a);
    one(e.hyd_rad_id, hdf_sed_hyd_rad_a);
    one(e.q_id, hdf_sed_q_a);
    one(e.vel_id, hdf_sed_vel_a);
    one(e.temperature_id, hdf_sed_temperature_a);
    // movable limits
    one(e.move_toe_sta_l_id, hdf_sed_move_toe_sta_l_a);
    one(e.move_toe_sta_r_id, hdf_sed_move_toe_sta_r_a);
    one(e.move_toe_elv_l_id, hdf_sed_move_toe_elv_l_a);
    one(e.move_toe_elv_r_id, hdf_sed_move_toe_elv_r_a);
    // bank failure (its datasets exist only with the bank model, which sizes the buffers)
    if (s.is_bank) {
        one(e.bank_failure_l_id, hdf_sed_bank_failure_l_a);
        one(e.bank_failure_r_id, hdf_sed_bank_failure_r_a);
        one(e.bank_failure_l_cum_id, hdf_sed_bank_failure_l_cum_a);
        one(e.bank_failure_r_cum_id, hdf_sed_bank_failure_r_cum_a);
        one(e.bank_toe_l_id, hdf_sed_bank_toe_l_a);
        one(e.bank_toe_r_id, hdf_sed_bank_toe_r_a);
        one(e.bank_toe_l_cum_id, hdf_sed_bank_toe_l_cum_a);
        one(e.bank_toe_r_cum_id, hdf_sed_bank_toe_r_cum_a);
        one(e.bank_toe_sta_l_id, hdf_sed_bank_toe_sta_l_a);
        one(e.bank_toe_sta_r_id, hdf_sed_bank_toe_sta_r_a);
        one(e.bank_top_sta_l_id, hdf_sed_bank_top_sta_l_a);
        one(e.bank_top_sta_r_id, hdf_sed_bank_top_sta_r_a);
        one(e.bank_toe_elv_l_id, hdf_sed_bank_toe_elv_l_a);
        one(e.bank_toe_elv_r_id, hdf_sed_bank_toe_elv_r_a);
        one(e.bank_top_elv_l_id, hdf_sed_bank_top_elv_l_a);
        one(e.bank_top_elv_r_id, hdf_sed_bank_top_elv_r_a);
        one(e.bank_fos_l_id, hdf_sed_bank_fos_l_a);
        one(e.bank_fos_r_id, hdf_sed_bank_fos_r_a);
        one(e.bank_gw_id, hdf_sed_bank_gw_a);
        col(e.bank_id[all], hdf_sed_bank_a, all);
        col(e.bank_cum_id[all], hdf_sed_bank_cum_a, all);
        col(e.bank_long_cum_id[all], hdf_sed_bank_long_cum_a, all);
    }
    // by class
    for (long j = 1; j <= n; ++j) {
        if (s.is_bank) {
            col(e.bank_id[j], hdf_sed_bank_a, j);
            col(e.bank_cum_id[j], hdf_sed_bank_cum_a, j);
            col(e.bank_long_cum_id[j], hdf_sed_bank_long_cum_a, j);
        }
        col(e.mass_out_id[j], hdf_sed_mass_out_a, j);
        col(e.mass_in_id[j], hdf_sed_mass_in_a, j);
        col(e.mass_out_cum_id[j], hdf_sed_mass_out_cum_a, j);
        col(e.mass_in_cum_id[j], hdf_sed_mass_in_cum_a, j);
        col(e.mass_bed_change_id[j], hdf_sed_mass_bed_change_a, j);
        col(e.mass_bed_change_cum_id[j], hdf_sed_mass_bed_change_cum_a, j);
        col(e.mass_capacity_id[j], hdf_sed_mass_capacity_a, j);
        col(e.mass_capacity_cum_id[j], hdf_sed_mass_capacity_cum_a, j);
        col(e.long_cum_mass_change_id[j], hdf_sed_long_cum_mass_change_a, j);
        col(e.long_cum_mass_mov_lim_id[j], hdf_sed_long_cum_mass_mov_lim_a, j);
        col(e.lat_struc_mass_div_id[j], hdf_sed_lat_struc_mass_div_a, j);
        col(e.lat_struc_mass_div_cum_id[j], hdf_sed_lat_struc_mass_div_cum_a, j);
        // Needs no test of the sorting method: the layout opens cover datasets only for the
        // methods with a cover layer, and the identifier is 0 otherwise.
        col(e.cover_id[j], hdf_sed_cover_a, j);
        col(e.subsurface_id[j], hdf_sed_subsurface_a, j);
        col(e.inactive_id[j], hdf_sed_inactive_a, j);
        col(e.armor_reduction_id[j], hdf_sed_armor_reduction_a, j);
        for (int z = 1; z <= 4; ++z) zone(e.g_toff_zone_class_id[j][z], j, z);
        col(e.concentration_id[j], hdf_sed_concentration_a, j);
        col(e.fall_vel_id[j], hdf_sed_fall_vel_a, j);
    }
    // diameters
    for (int p = 1; p <= 5; ++p) {
        if (s.is_thomas || s.is_copeland) col(e.cover_diam_id[p], hdf_sed_cover_diam_a, p);
        col(e.subsurface_diam_id[p], hdf_sed_subsurface_diam_a, p);
        col(e.inactive_diam_id[p], hdf_sed_inactive_diam_a, p);
    }
}

// Counts the points of all sections, creates an info and a values dataset sized to fit, fills both
// in a second pass, and finally writes the section names if that has not been done. The group of
// the block must have been created by hdf_open_sed.
void hdf_sed_write_se(const hdf_c_rec& hdf_c, const ob& block, int32_t b) {
    ob_sed_hdf& e = mod_hdf::ob_hdf_a(b).sed;
    // 1
    e.sed_dims = {static_cast<hsize_t>(std::max<int32_t>(block.num_node_norm, 0)),
                  static_cast<hsize_t>(std::max<int32_t>(block.num_times, 0))};
    // 2: the 18-character stamp of the output time. An unsteady sediment run takes the
    // output clock's stamp as well: its sediment clock runs a step ahead of the output time
    // and holds no date before the first sediment step.
    std::string stamp;
    // The stamp becomes part of the dataset names, so it decides whether this call writes
    // anything: two output times with equal stamps share one pair of datasets.
    if (mod_data::job_c_sav.is_quasi_steady_sed || mod_data::job_c_sav.is_unsteady_sed) {
        stamp = fit(hdf_c.ch_stamp, 18);
    } else {
        const sed_con_rec& s = mod_sed::sed_con;
        // Time 0 takes the start of the sediment record's clock and later times take its end, so
        // the initial geometry is labelled with the moment the run begins.
        const bool at_start = hdf_c.time == 0.0;
        std::string date(9, ' '), hms(8, ' ');
        int32_t nchar = 0, status = 0;
        jov_ymddat(at_start ? s.year_start : s.year_end, at_start ? s.month_start : s.month_end,
                   at_start ? s.day_start : s.day_end, 104, date, nchar, status);
        hours_to_ch_h_m_s(static_cast<double>(at_start ? s.hour_start : s.hour_end), hms);
        // A date of 9 characters, one blank and a time of 8 characters make up the 18 of the
        // stamp.
        stamp = fit(fit(date, 9) + " " + fit(hms, 8), 18);
    }
    // 3: points of the first line of every cross section
    const int32_t nx = mod_ibc::num_of_ics;
    // Returns null for a section whose node has no valid station-elevation entry or whose entry
    // has no line. Both passes below use it, and such a section counts as having no points.
    auto line_of = [](int32_t ics) -> const se_data_line* {
        const int32_t node = mod_ibc::ics2node(ics);
        const int32_t nxs = mod_data::node_a(node).nxs;
        if (nxs < 1 || nxs > static_cast<int32_t>(mod_data::se_data_a.ubound())) return nullptr;
        const se_data& d = mod_data::se_data_a(nxs);
        if (d.line_a.ubound() < 1) return nullptr;
        return &d.line_a(1);
    };
    // This count fixes the size of the values dataset and of its buffer. The filling pass must use
    // the same rule for the number of points, negative counts taken as 0 included, or it would run
    // past the end of the buffer.
    long points = 0;
    for (int32_t i = 1; i <= nx; ++i)
        if (const se_data_line* l = line_of(i)) points += std::max<int32_t>(l->num, 0);
    // 4
    const std::string info_name = "Station Elevation (" + stamp + ") info";
    const std::string values_name = "Station Elevation (" + stamp + ") values";
    // 5: once per stamp
    const hid_t g = e.sed_se_grp_id;
    // A negative answer is a failed query and ends the run. A positive one means this stamp has
    // been written already, and the lines stored first are kept; creating the name again would
    // fail.
    const int exists = hdf_link_exists(g, info_name);
    if (exists < 0) hdf_fail(routine_se);
    if (exists == 0) {
        const hsize_t info_dims[2] = {static_cast<hsize_t>(nx), 2};
        const hid_t info_space = H5Screate_simple(2, info_dims, nullptr);
        hdf_check(info_space, routine_se);
        const hid_t info =
            H5Dcreate2(g, info_name.c_str(), H5T_NATIVE_INT, info_space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (info < 0) H5Sclose(info_space);
        hdf_check(info, routine_se);
        const hsize_t val_dims[2] = {static_cast<hsize_t>(points), 2};
        const hid_t val_space = H5Screate_simple(2, val_dims, nullptr);
        hdf_check(val_space, routine_se);
        const hid_t val =
            H5Dcreate2(g, values_name.c_str(), H5T_NATIVE_FLOAT, val_space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        hdf_check(val, routine_se);
        // The rows of both datasets: station, elevation per point; first point (from 0)
        // and number of points per cross section.
        std::vector<float> se_values(static_cast<std::size_t>(2 * std::max<long>(points, 1)));
        std::vector<int32_t> se_info(static_cast<std::size_t>(2 * nx));
        // Running index of the next point, over all sections. Sections with 3, 0 and 4 points give
        // the info rows (0, 3), (3, 0) and (3, 4), and the index ends at 7, the number of rows in
        // the values dataset.
        long at = 0;
        for (int32_t i = 1; i <= nx; ++i) {
            const se_data_line* l = line_of(i);
            const int32_t np = l ? std::max<int32_t>(l->num, 0) : 0;
            // Written for sections without points as well, so that row i of the info dataset stays
            // with section i.
            se_info[static_cast<std::size_t>(2 * (i - 1))] = static_cast<int32_t>(at);
            se_info[static_cast<std::size_t>(2 * (i - 1) + 1)] = np;
            // The point index moves along with k and is not reset between sections. Point 3 fills
            // elements 6 and 7 of the flat buffer, station first and elevation second.
            for (int32_t k = 1; k <= np; ++k, ++at) {
                se_values[static_cast<std::size_t>(2 * at)] = l->sta_a(k) * mod_data::si_feet;
                se_values[static_cast<std::size_t>(2 * at + 1)] = l->el_a(k) * mod_data::si_feet;
            }
        }
        hdf_check(H5Dwrite(val, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, se_values.data()), routine_se);
        hdf_check(H5Dwrite(info, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, se_info.data()), routine_se);
        H5Dclose(val);
        H5Sclose(val_space);
        H5Dclose(info);
        H5Sclose(info_space);
    }
    // 6: the names of the cross sections, once
    if (is_first_se) {
        std::string names;
        names.reserve(static_cast<std::size_t>(40 * nx));
        // Uses the same section order as the info rows, which is what lets a reader match a name
        // to its points by row number.
        for (int32_t i = 1; i <= nx; ++i) {
            const ::wep::node& nd = mod_data::node_a(mod_ibc::ics2node(i));
            // Each name has to take exactly 40 characters, because the names are joined without
            // separators and HDF5 cuts the buffer into pieces of the type's size. Name 2 starts at
            // character 40, counted from 0.
            names += fit(rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text), 40);
        }
        // blank-padded fixed strings of 40 characters
        const hid_t t = H5Tcopy(H5T_C_S1);
        hdf_check(t, routine_se);
        hdf_check(H5Tset_size(t, 40), routine_se);
        hdf_check(H5Tset_strpad(t, H5T_STR_SPACEPAD), routine_se);
        const hsize_t dims[1] = {static_cast<hsize_t>(nx)};
        const hid_t sp = H5Screate_simple(1, dims, nullptr);
        hdf_check(sp, routine_se);
        const hid_t d = H5Dcreate2(g, "River Reach Station", t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        hdf_check(d, routine_se);
        // With no sections the dataset is still created, with no elements, and there is nothing to
        // write.
        if (nx > 0) hdf_check(H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, names.data()), routine_se);
        H5Dclose(d);
        H5Sclose(sp);
        H5Tclose(t);
        // Cleared last, after the dataset has been written and closed.
        is_first_se = false;
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(is_first_se);
}  // namespace wep
