// Writers of the 2D flow-area results.
#include "output/hdf_2d_write.h"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "input/hdf_read.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_access.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_rows.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// NaN fails both comparisons in range_of, so padded entries never reach the extreme-value
// attributes.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float float_max = std::numeric_limits<float>::max();
constexpr float shear_si = 47.880173f;  // lbf/ft^2 to N/m^2

// n values of a model array times a factor. Values the array does not reach are NaN (a
// column without a value shows as such instead of a made-up number). In US plans a
// complete array is handed over as it stands.
const float* scaled(const Array1<float>& a, std::size_t n, float factor, std::vector<float>& buf) {
    const long lo = a.lbound();
    // The result points either into the model array or into buf, so callers treat it as read-only
    // and keep both alive while they use it. An empty row (n = 0) goes through buf.
    if (factor == 1.0f && a.size() >= static_cast<long>(n) && n > 0) return &a(lo);
    buf.assign(n, nan_f);
    // A short array fills only the front of the row: with n = 5 and three model values, entries 0
    // to 2 are scaled and 3 and 4 stay NaN.
    const long m = std::min<long>(static_cast<long>(n), std::max<long>(a.size(), 0));
    for (long j = 0; j < m; ++j) buf[static_cast<std::size_t>(j)] = a(lo + j) * factor;
    return buf.data();
}

// Largest and smallest of n values (NaN ignored); the float range limits when none.
struct row_range {
    // The range starts inverted so that the first real value sets both ends. A row of nothing but
    // NaN leaves it inverted, and the callers' tests against their running extremes then fail.
    float max = -float_max;
    float min = float_max;
};
row_range range_of(const float* v, std::size_t n) {
    row_range r;
    for (std::size_t j = 0; j < n; ++j) {
        // Two separate tests, not an else-if: a first value of 3 has to raise max and lower min as
        // well.
        if (v[j] > r.max) r.max = v[j];
        if (v[j] < r.min) r.min = v[j];
    }
    return r;
}

// Writes one row at the block's current row straight away, so the caller may reuse its buffer
// afterwards. A dataset that was not made (id 0 or below) is passed over.
void append(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, const float* values,
            std::string_view routine) {
    if (dset > 0) hdf_write_row(block.row, dims[0], dset, H5T_NATIVE_FLOAT, values, routine);
}

// Output-time face shear of a wet area (the 2D step keeps its maxima).
void output_time_shear(int32_t nqd, q2d_area_state& s) {
    if (!mod_q2d::is_q2d_shear || !s.is_wet || s.is_shear_suppressed || mod_un_custom::custom(custom_slot::max_shear))
        return;
    // The solver fills a double array that must cover the area's faces; a shorter answer is
    // refused as a whole, so the state never holds a mix of old and new shear. On success the
    // values overwrite face_shear_a, which the series writer reads next.
    const long n = std::max<long>(s.face_shear_a.size(), 0);
    std::vector<double> shear(static_cast<std::size_t>(n), 0.0);
    if (!hdf_2d_source::face_shear(nqd, shear) || static_cast<long>(shear.size()) < n) return;
    for (long j = 0; j < n; ++j) s.face_shear_a(s.face_shear_a.lbound() + j) = static_cast<float>(shear[static_cast<std::size_t>(j)]);
}

// The batches of an area's series rows at an output and of its summaries (their buffers
// kept from one output to the next)
HdfRowBatch series_rows, extreme_rows;
WEP_KEEP_INITIAL(series_rows);
WEP_KEEP_INITIAL(extreme_rows);

// Rows 0 (values times factor, never-reached maxima as 0 when asked) and 1 (times) of a
// [2][n] summary dataset, added to a batch.
void summary_rows(HdfRowBatch& rows, hid_t dset, hsize_t n, const Array1<float>& value, const Array1<float>& time,
                  float factor, bool zero_unreached) {
    if (dset <= 0) return;
    std::vector<float>& row = rows.slot();
    // Factor 1 keeps the raw model values for the unreached test below. When scaled hands back the
    // model array itself, the values are copied first, because the loop changes them in place and
    // the state must stay as it is.
    const float* v = scaled(value, n, 1.0f, row);
    if (v != row.data()) row.assign(v, v + n);
    for (float& x : row) {
        // A maximum still near its starting value of about -3.4e38 becomes 0. NaN fails the test
        // and stays NaN.
        if (zero_unreached && x < -1.0e38f) x = 0.0f;
        x *= factor;
    }
    // The batch's rows 1 and 2 are the dataset's rows 0 and 1. The times take a slot of their own
    // because the value row is still waiting to be written.
    rows.add_fixed(dset, n, 1, row.data());
    rows.add_fixed(dset, n, 2, scaled(time, n, 1.0f, rows.slot()));
}

}  // namespace

// Runs once per output of a block. Area k here is the k-th entry of the block, while e.area is the
// 2D area's own number, used to find its run state.
void hdf_q2d_write(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_q2d_write";
    const int32_t n = std::clamp<int32_t>(block.num_q2d, 0, static_cast<int32_t>(std::max<long>(block.q2d_a.size(), 0)));
    // 1: the summaries come before the last rows
    if (block.is_summary && block.is_last && b == 1)
        for (int32_t k = 1; k <= n; ++k) {
            const ob_q2d& e = block.q2d_a(k);
            // Stands ahead of the is_write test, so the last call of block 1 still writes the
            // summaries when it has no series row to add.
            hdf_q2d_write_nt_max(hdf_c, b, k, e.num_cell, e.num_face, hdf_2d_source::registered_state(e.area, routine));
        }
    // 2
    if (!block.is_write) return;
    // 3
    for (int32_t k = 1; k <= n; ++k) {
        const ob_q2d& e = block.q2d_a(k);
        if (e.is_write_area) {
            q2d_area_state& s = hdf_2d_source::registered_state(e.area, routine);
            // Must come before the series writer, which takes its shear row from the array
            // refreshed here.
            output_time_shear(e.area, s);
            hdf_q2d_write_real(hdf_c, block, b, k, s);
        }
        // Tested apart from is_write_area: an area whose own rows are switched off still gets its
        // boundary-line rows.
        if (q2d_has_bc(e)) hdf_q2d_write_bc(hdf_c, block, b, k);
    }
}

// Adds one row to each dataset the layout made for area k, skipping ids of 0 or below. Rows are
// collected in a batch and written together at the end, except the single time-step value. The
// extremes kept in s are in output units, after scaling.
void hdf_q2d_write_real(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b, int32_t k, q2d_area_state& s) {
    constexpr std::string_view routine = "hdf_q2d_write_real";
    const q2d_hdf& q = mod_hdf::ob_hdf_a(b).q2d_hdf_a(k);
    const auto& ds = q.dset_a;
    const float fz = mod_data::si_feet, fq = mod_data::si_cfs;
    const float fs = mod_data::is_metric ? shear_si : 1.0f;
    // Row lengths come from the datasets, not from the state arrays, so an array shorter than its
    // dataset is padded instead of read past its end.
    const std::size_t cells = q.dims_cell[0], faces = q.dims_face[0], nodes = q.dims_node[0];
    // the area's series rows, deflated side by side and written at the end
    HdfRowBatch& rows = series_rows;
    // The batch is shared by all areas and outputs; without clearing it, rows of the previous area
    // would still be in it.
    rows.clear();
    // This reference is used again at step 8, after more slots have been taken, so the batch has
    // to keep earlier slots in place.
    std::vector<float>& buf = rows.slot();  // the face operators' and select cells' rows
    // 2: water surfaces and their running extremes
    if (ds[q2d_slot::ws] > 0) {
        const float* v = scaled(s.cell_ws_a, cells, fz, rows.slot());
        rows.add(ds[q2d_slot::ws], q.dims_cell[0], v);
        const row_range r = range_of(v, cells);
        // The attribute is rewritten only when the record is beaten: with 12.0 stored, a row
        // maximum of 12.5 replaces it, and a later 12.2 leaves it alone.
        if (r.max > s.hdf_ws_max) {
            s.hdf_ws_max = r.max;
            hdf_replace_attr_real(ds[q2d_slot::ws], "Maximum Value of Data Set", r.max, routine);
        }
        if (r.min < s.hdf_ws_min) {
            s.hdf_ws_min = r.min;
            hdf_replace_attr_real(ds[q2d_slot::ws], "Minimum Value of Data Set", r.min, routine);
        }
    }
    // 3: depths (their extreme at 6)
    row_range depth;
    if (ds[q2d_slot::depth] > 0) {
        const float* v = scaled(s.cell_depth_a, cells, fz, rows.slot());
        rows.add(ds[q2d_slot::depth], q.dims_cell[0], v);
        depth = range_of(v, cells);
    }
    // 4: the area's time step (s)
    if (ds[q2d_slot::time_step] > 0) hdf_write_row_1(block.row, ds[q2d_slot::time_step], H5T_NATIVE_FLOAT, &s.dt_sec, routine);
    // 5
    if (ds[q2d_slot::q_net] > 0) rows.add(ds[q2d_slot::q_net], q.dims_cell[0], scaled(s.cell_net_flow_a, cells, fq, rows.slot()));
    // 6
    if (ds[q2d_slot::depth] > 0 && depth.max > s.hdf_depth_max) {
        s.hdf_depth_max = depth.max;
        hdf_replace_attr_real(ds[q2d_slot::depth], "Maximum Value of Data Set", depth.max, routine);
    }
    // 7: face-point velocities
    if (ds[q2d_slot::node_x] > 0) {
        // The id of the x dataset decides for both components. Velocities take the length factor,
        // since the time unit stays the same.
        rows.add(ds[q2d_slot::node_x], q.dims_node[0], scaled(s.node_vx_a, nodes, fz, rows.slot()));
        rows.add(ds[q2d_slot::node_y], q.dims_node[0], scaled(s.node_vy_a, nodes, fz, rows.slot()));
    }
    // 8: the non-face flow of the select cells
    if (ds[q2d_slot::nonface] > 0) {
        const std::size_t nsel = q.dims_sel[0];
        // The row follows the select list, not the cell order: a list of cells 4 and 9 gives two
        // values, the flow of cell 4 and then of cell 9. Positions past the end of the list stay
        // NaN.
        buf.assign(nsel, nan_f);
        for (std::size_t j = 0; j < nsel && static_cast<long>(j) < s.select_cell_a.size(); ++j)
            buf[j] = hdf_value_at(s.cell_nonface_flow_a, s.select_cell_a(s.select_cell_a.lbound() + static_cast<long>(j))) * fq;
        rows.add(ds[q2d_slot::nonface], q.dims_sel[0], buf.data());
    }
    // 9
    if (ds[q2d_slot::face_vel] > 0) rows.add(ds[q2d_slot::face_vel], q.dims_face[0], scaled(s.face_vel_a, faces, fz, rows.slot()));
    // 10: face operators, as they stand
    for (int32_t j = 1; j <= q.num_face_op && j <= q.face_op_dset_a.ubound(); ++j) {
        std::vector<float>& op = rows.slot();
        op.assign(faces, nan_f);
        // Operator j is column j of the array. When that column does not exist the row is still
        // added, all NaN, so the dataset has a row for this output.
        const bool has = s.face_op_a.allocated() && j >= s.face_op_a.lbound(2) && j <= s.face_op_a.ubound(2);
        if (has) {
            const long m = std::min<long>(static_cast<long>(faces), s.face_op_a.extent(1));
            std::copy(s.face_op_a.column(j), s.face_op_a.column(j) + m, op.begin());
        }
        rows.add(q.face_op_dset_a(j), q.dims_face[0], op.data());
    }
    // 11-13
    for (int slot : {q2d_slot::face_shear, q2d_slot::face_ws, q2d_slot::face_q}) {
        if (ds[slot] <= 0) continue;
        // Array and factor are picked by the same slot and must stay paired: shear with fs, water
        // surface with fz, flow with fq.
        const Array1<float>& a = slot == q2d_slot::face_shear ? s.face_shear_a : slot == q2d_slot::face_ws ? s.face_ws_a : s.face_flow_a;
        const float f = slot == q2d_slot::face_shear ? fs : slot == q2d_slot::face_ws ? fz : fq;
        rows.add(ds[slot], q.dims_face[0], scaled(a, faces, f, rows.slot()));
    }
    rows.write(block.row, routine);
}

// Writes a flow row and a stage row for each boundary line of area k, kind by kind. These go out
// one at a time through append, not through the batch, which is why one buffer serves both.
void hdf_q2d_write_bc(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b, int32_t k) {
    constexpr std::string_view routine = "hdf_q2d_write_bc";
    const ob_q2d& e = block.q2d_a(k);
    q2d_hdf& q = mod_hdf::ob_hdf_a(b).q2d_hdf_a(k);
    std::vector<float> buf;
    for (int kind = 0; kind < q2d_bc_kinds; ++kind) {
        const Array1<ob_q2d_bc>& list = q2d_bc_lines(e, kind);
        const Array1<q2d_bc_hdf>& lines = q2d_bc_hdf_lines(q, kind);
        // Stops at the shorter of the block's line list and the opened datasets, so the two can be
        // walked in step.
        const int32_t m = std::min<int32_t>(q2d_bc_count(e, kind), static_cast<int32_t>(std::max<long>(lines.size(), 0)));
        for (int32_t j = 1; j <= m; ++j) {
            // The line list may start at any lower bound, while the dataset records are counted
            // from 1.
            const ob_q2d_bc& entry = list(list.lbound() + j - 1);
            const q2d_line_view v = q2d_line(entry.area, kind, entry.nslot);
            const q2d_bc_hdf& lh = lines(j);
            const std::size_t n = lh.dims[0];
            append(block, lh.dims, lh.dset_id, scaled(*v.val_a, n, mod_data::si_cfs, buf), routine);
            // the stage at the line's cells: their water surfaces as the 2D step left them (the
            // line's own array holds the bottoms its step computes from, which never change)
            const q2d_area_state& st = hdf_2d_source::registered_state(entry.area, routine);
            if (st.cell_ws_a.allocated() && v.cell_a && v.cell_a->allocated()) {
                // Each entry is looked up by cell number: line cells 7 and 8 give the water
                // surfaces of cells 7 and 8. Entries beyond the line's cell list stay NaN.
                buf.assign(n, nan_f);
                const long cells = std::min<long>(static_cast<long>(n), v.cell_a->size());
                for (long c = 0; c < cells; ++c)
                    buf[static_cast<std::size_t>(c)] =
                        hdf_value_at(st.cell_ws_a, (*v.cell_a)(v.cell_a->lbound() + c)) * mod_data::si_feet;
                append(block, lh.dims, lh.stage_dset_id, buf.data(), routine);
            } else {
                // Used when the area has no water-surface array or the line no cell list; the
                // line's own elevations are written instead.
                append(block, lh.dims, lh.stage_dset_id, scaled(*v.cell_z_a, n, mod_data::si_feet, buf), routine);
            }
        }
    }
}

// Writes the end-of-run summaries of area k: the extremes with their times, the iteration counts
// and the volume balance. Meant to run once per area, because HDF5 refuses to create "Cumulative
// Cell Iter" a second time in the same group.
void hdf_q2d_write_nt_max(hdf_c_rec& /*hdf_c*/, int32_t b, int32_t k, int32_t num_cell, int32_t num_face,
                          const q2d_area_state& s) {
    constexpr std::string_view routine = "hdf_q2d_write_nt_max";
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    if (k < 1 || k > h.q2d_hdf_a.ubound()) hdf_fail(routine);
    const float fz = mod_data::si_feet;
    const float fs = mod_data::is_metric ? shear_si : 1.0f;
    const hsize_t nc = static_cast<hsize_t>(std::max<int32_t>(num_cell, 0));
    const hsize_t nf = static_cast<hsize_t>(std::max<int32_t>(num_face, 0));
    // 1-2: the extremes and their times, deflated side by side
    HdfRowBatch& extremes = extreme_rows;
    extremes.clear();
    summary_rows(extremes, h.q2d_max_wsel_a(k), nc, s.cell_ws_max_a, s.cell_ws_max_time_a, fz, false);
    summary_rows(extremes, h.q2d_min_wsel_a(k), nc, s.cell_ws_min_a, s.cell_ws_min_time_a, fz, false);
    summary_rows(extremes, h.q2d_max_cell_courant_a(k), nc, s.cell_courant_max_a, s.cell_courant_max_time_a, 1.0f, false);
    // The only summary that shows unreached values as 0. Courant numbers have no unit and so take
    // a factor of 1.
    summary_rows(extremes, h.q2d_max_face_vel_a(k), nf, s.face_vel_max_a, s.face_vel_max_time_a, fz, true);
    summary_rows(extremes, h.q2d_min_face_vel_a(k), nf, s.face_vel_min_a, s.face_vel_min_time_a, fz, false);
    summary_rows(extremes, h.q2d_max_face_courant_a(k), nf, s.face_courant_max_a, s.face_courant_max_time_a, 1.0f, false);
    summary_rows(extremes, h.q2d_max_face_shear_a(k), nf, s.face_shear_max_a, s.face_shear_max_time_a, fs, false);
    // Each row was added with its own fixed row number, so the common row given here is 0.
    extremes.write(0, routine);
    const hid_t g = h.q2d_hdf_a(k).summary_group_id;
    if (g <= 0) return;
    // 3: cells that reached the iteration limit, as (0-based cell, count)
    std::vector<int32_t> rows;
    long total = 0;
    const long lo = s.cell_max_iter_count_a.lbound();
    const long ncount = std::min<long>(static_cast<long>(nc), std::max<long>(s.cell_max_iter_count_a.size(), 0));
    for (long j = 0; j < ncount; ++j) total += s.cell_max_iter_count_a(lo + j);
    if (total > 0)
        for (long j = 0; j < ncount; ++j)
            if (s.cell_max_iter_count_a(lo + j) > 0) {
                // Counts of 0, 3, 0, 1 give the pairs (1, 3) and (3, 1), a dataset of two rows.
                rows.push_back(static_cast<int32_t>(j));
                rows.push_back(s.cell_max_iter_count_a(lo + j));
            }
    const int32_t num = static_cast<int32_t>(rows.size() / 2);
    // With no such cell the dataset still gets one row of zeros; the attribute below then says 0,
    // which tells that row from a real entry for cell 0.
    if (num == 0) rows = {0, 0};
    hsize_t dims[2] = {static_cast<hsize_t>(std::max<int32_t>(num, 1)), 2};
    const hid_t sp = H5Screate_simple(2, dims, nullptr);
    hdf_check(sp, routine);
    const hid_t d = H5Dcreate2(g, "Cumulative Cell Iter", H5T_NATIVE_INT32, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // The handle is closed before the result is checked, so a failed creation does not leave it
    // open. The dataset below is handled the same way after its write.
    H5Sclose(sp);
    hdf_check(d, routine);
    hdf_attri_scalar_i(d, "Number of different Cells that went to Maximum Iterations", num);
    hdf_attri_scalar_text(d, "Column 1", "Cell Number");
    hdf_attri_scalar_text(d, "Column 2", "Cumulative number of Max Iterations");
    const herr_t w = H5Dwrite(d, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data());
    H5Dclose(d);
    hdf_check(w, routine);
    // 4: volume accounting
    const bool metric = mod_data::is_metric;
    // From cubic feet: 435600 ft^3 is 10 acre-feet, or about 12.33 thousand m^3.
    const double f = metric ? 0.028316846592 / 1000.0 : 1.0 / 43560.0;
    const double inflow = s.vol_in + s.vol_reach_in, outflow = s.vol_out + s.vol_reach_out;
    // A net loss of storage counts as water supplied, so an area that only drains still has a base
    // for its percentage.
    const double supplied = inflow + std::max(0.0, s.vol_start - s.vol_end);
    // Storage change less net inflow. Start 100, end 130, inflow 50 and outflow 18 give 30 - 32 =
    // -2; supplied is 50, so the percentage is 4. The error keeps its sign, the percentage does
    // not.
    const double error = (s.vol_end - s.vol_start) - (inflow - outflow);
    // With nothing supplied the percentage is 0, which avoids a division by zero. As a ratio it
    // needs no unit factor.
    const double percent = supplied > 0.0 ? std::abs(error / supplied) * 100.0 : 0.0;
    hdf_attri_scalar_text(g, "Vol Accounting", metric ? "Volume Accounting in 1000 m^3" : "Volume Accounting in Acre Feet");
    const std::pair<const char*, double> terms[] = {
        {"Vol Accounting External Inflow", f * s.vol_in},   {"Vol Accounting External Outflow", f * s.vol_out},
        {"Vol Accounting Internal Inflow", f * s.vol_reach_in}, {"Vol Accounting Internal Outflow", f * s.vol_reach_out},
        {"Vol Accounting Starting Volume", f * s.vol_start}, {"Vol Accounting Ending Volume", f * s.vol_end},
        {"Vol Accounting Error", f * error},                {"Vol Accounting Error Percentage", percent}};
    for (const auto& [name, value] : terms) hdf_attri_scalar_r(g, name, static_cast<float>(value));
}

// Summaries of a single area, outside the block loop. An index outside the block's list returns
// quietly, whereas hdf_q2d_write_nt_max fails on one outside its own records.
void hdf_q2d_write_nt_area(hdf_c_rec& hdf_c, const ob& block, int32_t b, int32_t k) {
    if (k < 1 || k > block.q2d_a.ubound()) return;
    const ob_q2d& e = block.q2d_a(k);
    hdf_q2d_write_nt_max(hdf_c, b, k, e.num_cell, e.num_face, hdf_2d_source::registered_state(e.area, "hdf_q2d_write_nt_max"));
}

}  // namespace wep
