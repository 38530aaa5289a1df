// Run diagnostics series "Computation Block".
#include "output/hdf_diagnostics.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/text.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_access.h"
#include "output/hdf_rows.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/q2d_area.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

namespace hh = mod_hdf;

// Planned rows of the series: the steps of the run and one (bounds the chunk rows).
hsize_t planned_rows() { return static_cast<hsize_t>(std::max<int32_t>(mod_un_data::time_steps_total, 0)) + 1; }

// Rows of cols values each. The planned row count goes along so that chunks suit the expected
// length of the run.
hid_t create_2(hid_t g, const char* name, hid_t type, hsize_t cols, std::string_view routine) {
    return hdf_create_chunked(g, name, type, cols, planned_rows(), routine);
}

// Makes a one-column series that starts with one row and has no upper limit, so it can grow with
// the run. The data space and property lists are closed before the new dataset is checked, so they
// are released even when its creation fails.
hid_t create_1(hid_t g, const char* name, hid_t type, std::string_view routine) {
    hsize_t cur[1] = {1}, max[1] = {H5S_UNLIMITED};
    const hid_t space = H5Screate_simple(1, cur, max);
    hdf_check(space, routine);
    hdf_props props;
    hdf_set_compression_1(planned_rows(), props);
    const hid_t d = H5Dcreate2(g, name, type, space, props.link, props.create, props.access);
    H5Sclose(space);
    hdf_close_props(props);
    hdf_check(d, routine);
    return d;
}

hid_t group(hid_t parent, const char* name, std::string_view routine) {
    const hid_t g = hdf_create_group(parent, name, routine);
    return g;
}

// The largest channel Courant number and the first cross section (from 0) holding it:
// -3.4028235e38 and -1 for no sections; NaN and -1 when every value is NaN.
struct courant_max {
    float value = -std::numeric_limits<float>::max();
    int32_t xs = -1;
};
// Works in two passes over the channel Courant numbers: the first finds the largest value, the
// second its first position. For 0.4, NaN, 0.9, 0.9 the result is value 0.9 and xs 2, the lower of
// the two equal sections.
courant_max largest_courant() {
    const Array1<float>& c = mod_ccomp::courant_channel_a;
    courant_max r;
    bool any = false;
    for (long k = c.lbound(); k <= c.ubound(); ++k) {
        // A NaN must be left out here: once taken as the maximum, no later comparison with it
        // would be true and larger values would be lost.
        if (std::isnan(c(k))) continue;
        // The first usable number is taken whatever its size, so the result does not depend on the
        // start value of the record.
        if (!any || c(k) > r.value) r.value = c(k);
        any = true;
    }
    if (!any) {
        // Sections exist but none has a usable number, so NaN is reported; with no sections the
        // start value stays. Either way xs remains -1.
        if (c.size() > 0) r.value = std::numeric_limits<float>::quiet_NaN();
        return r;
    }
    for (long k = c.lbound(); k <= c.ubound(); ++k)
        if (c(k) == r.value) {
            // Subtracting the lower bound makes the position count from 0 whatever the array's
            // first index is.
            r.xs = static_cast<int32_t>(k - c.lbound());
            break;
        }
    return r;
}

// The series of the 2D areas: per area in its group of "2D Flow Areas" and the step's
// totals in "2D Global"; the Courant series only with the adaptive time step, the face
// ones with the travel-time method, the cell ones with the residence-time method.
void open_q2d_series(hid_t areas, hid_t global, std::string_view routine) {
    auto& oh = hh::ob_header_hdf;
    // The area count comes from the identifier arrays, so hdf_open_un_run must size them before
    // this call; an empty array gives no area series.
    const int32_t nq = static_cast<int32_t>(std::max<long>(oh.iter_2d_a.size(), 0));
    const bool adapt = mod_un_con::is_adapt_time_step;
    // Both method switches count only together with the adaptive step, so a switch left on in a
    // fixed-step run creates no series.
    const bool travel = adapt && mod_un_con::is_courant_travel_time;
    const bool residence = adapt && mod_un_con::is_courant_residence_time;
    const std::string unit = fit(mod_data::si_ch_feet_full, 16);
    std::vector<std::string> names;
    for (int32_t n = 1; n <= nq; ++n) {
        const std::string name = q2d_area_group_name(n, routine);
        names.push_back(fit(name, 32));
        const hid_t g = group(areas, name.c_str(), routine);
        // A positive identifier stored here is also the mark by which write_q2d_series knows that
        // the area has series to write.
        oh.iter_2d_a(n) = create_2(g, "2D Iterations", H5T_NATIVE_INT32, 2, routine);
        hdf_attri_scalar_ch(oh.iter_2d_a(n), "# of 2D Iterations", "Cell #", 6);
        oh.iter_err_2d_a(n) = create_1(g, "2D Iteration Error", H5T_NATIVE_FLOAT, routine);
        hdf_attri_scalar_ch(oh.iter_err_2d_a(n), "2D Iteration Error", unit, 16);
        if (travel) oh.courant_face_2d_a(n) = create_1(g, "2D Max Courant Face", H5T_NATIVE_INT32, routine);
        if (residence) oh.courant_cell_2d_a(n) = create_1(g, "2D Max Courant Cell", H5T_NATIVE_INT32, routine);
        if (adapt) oh.courant_2d_a(n) = create_1(g, "2D Max Courant", H5T_NATIVE_FLOAT, routine);
        // The datasets stay usable through their own identifiers after the area's group is closed.
        H5Gclose(g);
    }
    oh.iter_2d_id = create_2(global, "2D Iterations", H5T_NATIVE_INT32, 3, routine);
    // The order of these labels must match the order of the values that write_q2d_series puts into
    // each row.
    hdf_attri_array_ch1(oh.iter_2d_id, "Variables", {"Number of Iterations", "2D Area pointer", "Cell #"}, 32, 3);
    // Area pointers in the rows count from 1 and refer to this list: pointer 2 means the second
    // name.
    hdf_attri_array_ch1(oh.iter_2d_id, "2D Areas", names, 32, nq);
    oh.iter_err_2d_id = create_1(global, "2D Iteration Error", H5T_NATIVE_FLOAT, routine);
    hdf_attri_scalar_ch(oh.iter_err_2d_id, "2D Iteration Error", unit, 16);
    if (travel) {
        oh.courant_face_2d_id = create_2(global, "2D Max Courant Face", H5T_NATIVE_INT32, 2, routine);
        hdf_attri_array_ch1(oh.courant_face_2d_id, "Variables", {"2D Area pointer", "Face #"}, 32, 2);
    }
    if (residence) {
        oh.courant_cell_2d_id = create_2(global, "2D Max Courant Cell", H5T_NATIVE_INT32, 2, routine);
        hdf_attri_array_ch1(oh.courant_cell_2d_id, "Variables", {"2D Area pointer", "Cell #"}, 32, 2);
    }
    if (adapt) oh.courant_2d_id = create_1(global, "2D Max Courant", H5T_NATIVE_FLOAT, routine);
}

// One row of every area's series (each at its own row) and of the global Courant and
// iteration series (row r). An area without run state (not run) writes zeros.
void write_q2d_series(int32_t r, std::string_view routine) {
    auto& oh = hh::ob_header_hdf;
    const int32_t nq = static_cast<int32_t>(std::max<long>(oh.iter_2d_a.size(), 0));
    for (int32_t n = 1; n <= nq; ++n) {
        if (oh.iter_2d_a(n) <= 0) continue;
        const q2d_area_state* st = hdf_2d_source::state_of(n);
        // Each area keeps its own count of rows written, apart from the global row r; the first
        // row is number 1.
        const int32_t row = oh.area_iter_rows(n) + 1;
        // Cell numbers are held from 1 and written from 0, so cell 57 is stored as 56. An area
        // without run state gives 0 iterations and cell -1, because the shift applies to its zero
        // too.
        const int32_t iters[2] = {st != nullptr ? st->iter_max : 0, (st != nullptr ? st->err_cell : 0) - 1};
        hdf_write_row(row, 2, oh.iter_2d_a(n), H5T_NATIVE_INT32, iters, routine);
        const float err = st != nullptr ? static_cast<float>(st->err_max) * mod_data::si_feet : 0.0f;
        hdf_write_row_1(row, oh.iter_err_2d_a(n), H5T_NATIVE_FLOAT, &err, routine);
        const bool face = oh.courant_face_2d_a(n) > 0, cell = oh.courant_cell_2d_a(n) > 0;
        if (face || cell) {
            // The location comes from the face when a face series is open and from the cell
            // otherwise, shifted to count from 0 like the worst cell above.
            const int32_t at = (st == nullptr ? 0 : face ? st->courant_max_face : st->courant_max_cell) - 1;
            hdf_write_row_1(row, face ? oh.courant_face_2d_a(n) : oh.courant_cell_2d_a(n), H5T_NATIVE_INT32, &at,
                            routine);
            const float c = st != nullptr ? st->courant_max : 0.0f;
            hdf_write_row_1(row, oh.courant_2d_a(n), H5T_NATIVE_FLOAT, &c, routine);
        }
        // The count moves on after the area's writes, so all its series share one row number
        // within a step.
        oh.area_iter_rows(n) = row;
    }
    namespace q = mod_q2d;
    const bool face = oh.courant_face_2d_id > 0, cell = oh.courant_cell_2d_id > 0;
    if (face || cell) {
        // The area number stays counted from 1, while the face or cell number is shifted to count
        // from 0.
        const int32_t at[2] = {q::q2d_courant_nqd, (face ? q::q2d_courant_face : q::q2d_courant_cell) - 1};
        hdf_write_row(r, 2, face ? oh.courant_face_2d_id : oh.courant_cell_2d_id, H5T_NATIVE_INT32, at, routine);
        hdf_write_row_1(r, oh.courant_2d_id, H5T_NATIVE_FLOAT, &q::q2d_courant_val, routine);
    }
    if (oh.iter_2d_id > 0) {
        const int32_t iters[3] = {q::q2d_iter, q::q2d_err_nqd, q::q2d_err_cell - 1};
        hdf_write_row(r, 3, oh.iter_2d_id, H5T_NATIVE_INT32, iters, routine);
    }
}

}  // namespace

void hdf_open_un_run(hdf_c_rec& /*hdf_c*/) {
    constexpr std::string_view routine = "hdf_open_un_run";
    auto& oh = hh::ob_header_hdf;
    const job_c& job = mod_data::job_c_sav;
    // 1-2
    hh::computation_block_global_id = 0;
    oh.comp_block_id = group(oh.output_blocks_id, "Computation Block", routine);
    const bool sed_run = job.is_sed_transport || job.is_unsteady_sed || job.is_quasi_steady_sed;
    // The hard link gives the same group a second path at the root of the file; no data is copied.
    // Runs with sediment do not get this second path.
    if (mod_q2d::is_q2d_soft_link && !sed_run)
        hdf_check(H5Lcreate_hard(oh.comp_block_id, ".", hh::hdf_file_id, "Computation Block", H5P_DEFAULT, H5P_DEFAULT),
                  routine);
    // 3: the 2D series start empty
    oh.iter_rows = 0;
    oh.q2d_totals_id = 0;
    // Zero means "not created": the writers test these identifiers for being above zero, so values
    // left from an earlier run would be taken for open datasets.
    oh.iter_2d_id = oh.iter_err_2d_id = oh.courant_2d_id = oh.courant_face_2d_id = oh.courant_cell_2d_id = 0;
    const int32_t nq = mod_data::is_q2d ? std::max<int32_t>(mod_q2d::num_q2d, 0) : 0;
    for (auto* a : {&oh.iter_2d_a, &oh.iter_err_2d_a, &oh.courant_2d_a, &oh.courant_face_2d_a, &oh.courant_cell_2d_a,
                    &oh.extra_2d_a})
        a->allocate_fill(1, nq, 0);
    // The row counts restart with the new datasets, so each area's first write goes to row 1.
    oh.area_iter_rows.allocate_fill(1, nq, 0);
    hid_t areas = 0;
    if (mod_data::is_q2d) areas = group(oh.comp_block_id, "2D Flow Areas", routine);
    // 5
    oh.comp_block_1d_id = group(oh.comp_block_id, "Global", routine);
    oh.comp_block_2d_id = 0;
    hh::q2d_global_id = 0;
    if (mod_data::is_q2d) hh::q2d_global_id = oh.comp_block_2d_id = group(oh.comp_block_id, "2D Global", routine);
    // 6: the 1D series
    const hid_t g = oh.comp_block_1d_id;
    oh.iter_1d_id = oh.iter_err_1d_id = oh.courant_1d_id = oh.courant_xs_1d_id = 0;
    // Without 1D sections these identifiers stay zero, and hdf_un_write_iter then ends after the
    // time, stamp and 2D series.
    if (!mod_data::is_no_1d_xsec) {
        hh::computation_block_global_id = g;
        oh.iter_1d_id = create_2(g, "1D Iterations", H5T_NATIVE_INT32, 2, routine);
        hdf_attri_array_ch1(oh.iter_1d_id, "Variables", {"Number of Iterations", "Cross Section pointer"}, 32, 2);
        oh.iter_err_1d_id = create_2(g, "1D Iteration Error", H5T_NATIVE_FLOAT, 2, routine);
        // The label is 19 characters and the unit field up to 16, together 35, so the cut at 32
        // leaves room for 13 characters of the unit.
        const std::string e1 = cut("1D Iteration Error " + fit(mod_data::si_ch_feet_full, 16), 32);
        const std::string e2 = cut("1D Iteration Error " + fit(mod_data::si_ch_cfs, 16), 32);
        hdf_attri_array_ch1(oh.iter_err_1d_id, "Variables", {e1, e2}, 32, 2);
        if (mod_un_con::is_adapt_time_step) {
            oh.courant_xs_1d_id = create_1(g, "1D Max Courant Cross Section", H5T_NATIVE_INT32, routine);
            hdf_attri_array_ch1(oh.courant_xs_1d_id, "Variables", {"Cross Section pointer"}, 32, 1);
            oh.courant_1d_id = create_1(g, "1D Max Courant", H5T_NATIVE_FLOAT, routine);
        }
    }
    // 4, 7: the series of the 2D areas
    if (mod_data::is_q2d) open_q2d_series(areas, hh::q2d_global_id, routine);
    if (areas > 0) H5Gclose(areas);
    // 8: time and stamp
    oh.time_id = create_1(g, "Time", H5T_NATIVE_DOUBLE, routine);
    {
        const hid_t t = H5Tcopy(H5T_C_S1);
        hdf_check(t, routine);
        hdf_check(H5Tset_size(t, 22), routine);
        // Unlike the other series, this one is created with all planned rows at once: 100 steps
        // give 101 rows. It may still grow beyond them.
        hsize_t cur[1] = {planned_rows()}, max[1] = {H5S_UNLIMITED};
        const hid_t space = H5Screate_simple(1, cur, max);
        hdf_check(space, routine);
        const hid_t cp = H5Pcreate(H5P_DATASET_CREATE);
        hdf_check(cp, routine);
        // HDF5 requires chunks for a dataset that can grow or is compressed, and a chunk needs at
        // least one row. A run of 100 steps gets chunks of 100, one of 0 steps gets 1, and one of
        // 20000 gets 16384. planned_rows is at least 1, so the unsigned subtraction cannot wrap.
        hsize_t chunk[1] = {std::clamp<hsize_t>(planned_rows() - 1, 1, 16384)};
        hdf_check(H5Pset_chunk(cp, 1, chunk), routine);
        hdf_check(H5Pset_deflate(cp, 1), routine);
        oh.stamp_ms_id = H5Dcreate2(g, "Time Date Stamp (ms)", t, space, H5P_DEFAULT, cp, H5P_DEFAULT);
        H5Pclose(cp);
        H5Sclose(space);
        H5Tclose(t);
        hdf_check(oh.stamp_ms_id, routine);
    }
}

// Expects the layout of hdf_open_un_run and appends one row per call. The global series share row
// r, so equal row numbers in time, stamp, iterations and errors belong to the same step.
void hdf_un_write_iter(hdf_c_rec& hdf_c) {
    constexpr std::string_view routine = "hdf_un_write_iter";
    auto& oh = hh::ob_header_hdf;
    // 1: nothing in warm-up
    if (mod_time::d_time_step_end < 0.0) return;
    if (oh.time_id <= 0) return;  // no layout made
    const int32_t r = oh.iter_rows + 1;
    // 2-4: the 2D series
    if (mod_data::is_q2d) write_q2d_series(r, routine);
    // 5: time, the 2D iteration error and the stamp
    const double days = mod_time::d_time_step_end / 24.0;
    hdf_write_row_1(r, oh.time_id, H5T_NATIVE_DOUBLE, &days, routine);
    if (oh.iter_err_2d_id > 0) {
        const float err = static_cast<float>(mod_q2d::q2d_err) * mod_data::si_feet;
        hdf_write_row_1(r, oh.iter_err_2d_id, H5T_NATIVE_FLOAT, &err, routine);
    }
    {
        std::array<char, 22> stamp;  // the stamp blank-padded to 22, without a heap copy
        stamp.fill(' ');
        // At most 22 characters are copied and no terminator is added: a longer stamp is cut and a
        // shorter one keeps its trailing blanks.
        hdf_c.ch_stamp_ms.copy(stamp.data(), stamp.size());
        const hid_t t = H5Tcopy(H5T_C_S1);
        hdf_check(t, routine);
        // The size equals that of the dataset's text type and of the buffer, and must change
        // together with both.
        hdf_check(H5Tset_size(t, 22), routine);
        hdf_write_row_1(r, oh.stamp_ms_id, t, stamp.data(), routine);
        H5Tclose(t);
    }
    // The row count is stored before the early returns below, so it also advances in runs without
    // 1D or Courant series.
    oh.iter_rows = r;
    // 6: the 1D iterations and errors
    if (oh.iter_1d_id <= 0) return;
    // The section number is shifted to count from 0, as in the Courant section series.
    const int32_t iters[2] = {mod_ccomp::iter_last_time_step, mod_ccomp::nz_max_last - 1};
    hdf_write_row(r, 2, oh.iter_1d_id, H5T_NATIVE_INT32, iters, routine);
    const float errs[2] = {mod_ccomp::dz_max * mod_data::si_feet, mod_ccomp::dq_max * mod_data::si_cfs};
    hdf_write_row(r, 2, oh.iter_err_1d_id, H5T_NATIVE_FLOAT, errs, routine);
    // 7: the largest channel Courant number
    if (oh.courant_1d_id <= 0) return;
    const courant_max c = largest_courant();
    hdf_write_row_1(r, oh.courant_xs_1d_id, H5T_NATIVE_INT32, &c.xs, routine);
    hdf_write_row_1(r, oh.courant_1d_id, H5T_NATIVE_FLOAT, &c.value, routine);
}

}  // namespace wep
