// Output timing and per-interval writing of the HDF5 results.
#include "output/hdf_output.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "output/hdf_2d_write.h"
#include "output/hdf_access.h"
#include "output/hdf_blocks.h"
#include "output/hdf_diagnostics.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_steady_results.h"
#include "output/hdf_xs_results.h"
#include "services/host_protocol.h"
#include "services/sim_time_text.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// A first interval above 600 hours and below this bound means output at month ends instead of at a
// fixed spacing.
const double monthly_upper = static_cast<double>(1.0e38f);  // single-precision 1.0e38 as stored

bool done = false;            // shared by every block and window for the whole run
bool is_first_call = true;    // the saved copies are taken after the first output call
std::vector<ob> saved_timing; // per block: the timing state after the first output call

// Whether the advanced end date of the current step lies in another month.
bool month_ends_within_step() {
    // A step that begins at or before time zero never counts as a month end.
    if (!(mod_time::d_time_step_beg > 0.0)) return false;
    // The date is advanced on local copies, so the run's own clock stays where it is; only the
    // month before and after is compared.
    int32_t day = mod_time::day_of_month_end, month = mod_time::month_end, year = mod_time::year_end;
    int32_t doy = c_job_cont.day_of_year;
    double hour = mod_time::d_hour_of_day_end;
    std::string text;
    ddate(mod_time::d_time_delta, day, hour, month, year, doy, text);
    return month != mod_time::month_end;
}

// Advances t_next by the interval until it exceeds t.
void advance_past(ob_window& w, double t) {
    // With an interval of zero or less the loop below would never end, so the next time is set
    // once instead. Otherwise the times stay on their grid: from 2 with interval 1, t = 4.5 gives
    // 5, and t = 4 also gives 5, as the result must lie beyond t.
    if (!(w.interval > 0.0)) {
        w.time_next = t + w.interval;
        return;
    }
    while (w.time_next <= t) w.time_next += w.interval;
}

// The time-series group of the block for its time datasets: the one its family layout
// made, or made here when that layout has not made it.
hid_t time_group(hid_t parent, hid_t& id, const char* name) {
    if (id > 0) return id;
    // Creating a group whose name is taken would fail, so an existing link is opened instead. The
    // id is stored through the reference, and later calls return it at once.
    const int e = hdf_link_exists(parent, name);
    if (e < 0) hdf_fail("hdf_open_time");
    id = e > 0 ? H5Gopen2(parent, name, H5P_DEFAULT) : H5Gcreate2(parent, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_check(id, "hdf_open_time");
    return id;
}

// Creates an extendable dataset that write_row_1d grows row by row. HDF5 requires chunks both for
// growing and for deflate. The caller owns the returned id.
hid_t create_1d(hid_t g, const char* name, hid_t type, const ob& block) {
    hid_t space = 0;
    hdf_props props;
    hdf_open_compression_1(1, space, props);
    // one chunk holds up to 16384 rows
    H5Pclose(props.create);
    // Replaces the creation list closed just above, so chunk size and compression are set here. A
    // num_times of 0 gives a chunk of 1, 500 gives 500 and 100000 gives 16384.
    props.create = H5Pcreate(H5P_DATASET_CREATE);
    hsize_t chunk[1] = {static_cast<hsize_t>(std::clamp<int32_t>(block.num_times, 1, 16384))};
    hdf_check(props.create, "hdf_open_time");
    hdf_check(H5Pset_chunk(props.create, 1, chunk), "hdf_open_time");
    hdf_check(H5Pset_deflate(props.create, static_cast<unsigned>(std::max<int32_t>(ho::hdf_compression, 1))),
              "hdf_open_time");
    const hid_t d = H5Dcreate2(g, name, type, space, props.link, props.create, props.access);
    H5Sclose(space);
    hdf_close_props(props);
    hdf_check(d, "hdf_open_time");
    return d;
}

// The type is used both for the stamp dataset and for the buffer written to it, so its id is kept
// in the block's record for later rows.
hid_t string_type(std::size_t n) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    hdf_check(t, "hdf_open_time");
    hdf_check(H5Tset_size(t, n), "hdf_open_time");
    return t;
}

// The first n characters of text into dst, padded with blanks to n (as fit(text, n)).
void fill_field(char* dst, std::string_view text, std::size_t n) {
    const std::size_t k = std::min(n, text.size());
    std::copy_n(text.data(), k, dst);
    std::fill(dst + k, dst + n, ' ');
}

// Grows a 1-D dataset to r rows and writes one element into row r.
void write_row_1d(hid_t dset, int32_t r, hid_t mem_type, const void* value) {
    constexpr std::string_view routine = "hdf_write_time";
    // The extent is set to exactly r. After a restart has moved the row counter back, this also
    // cuts off the rows beyond r that an earlier pass left.
    hsize_t ext[1] = {static_cast<hsize_t>(r)};
    hdf_check(H5Dset_extent(dset, ext), routine);
    // Fetched after the change of extent, because the selection must lie within the new size.
    const hid_t fs = H5Dget_space(dset);
    hdf_check(fs, routine);
    // Rows count from 1 and HDF5 offsets from 0.
    hsize_t start[1] = {static_cast<hsize_t>(r - 1)}, count[1] = {1};
    herr_t e = H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
    const hid_t ms = H5Screate_simple(1, count, nullptr);
    if (e >= 0 && ms >= 0) e = H5Dwrite(dset, mem_type, ms, fs, H5P_DEFAULT, value);
    if (ms > 0) H5Sclose(ms);
    H5Sclose(fs);
    // Checked only after both spaces are closed, so that a failure leaves neither open.
    hdf_check(ms < 0 ? -1 : e, routine);
}

}  // namespace

void hdf_timing_reset() {
    done = false;
    is_first_call = true;
    saved_timing.clear();
}

// Decides for each block whether a row is due at hdf_c.time and records it in is_write, which
// hdf_call_output acts on. It also moves the windows' next output times, so a second call for the
// same time can give another answer.
void hdf_call_is_ob_write(hdf_c_rec& hdf_c, bool is_request) {
    const double t = hdf_c.time;
    for (int32_t b = 1; b <= hdf_c.num_ob; ++b) {
        ob& o = ho::ob_a(b);
        // With an adaptive time step the steps need not end on output times. Blocks with these
        // results keep time_next on its fixed grid and look one step ahead.
        const bool store_timed = mod_un_con::is_adapt_time_step && (o.is_qvx_hydro || o.is_qvx_prof);
        bool due = false;
        if (o.is_write_every) {
            due = true;
        } else {
            o.is_write = false;
            // These cases make a row due without looking at the windows, so time_next stays
            // unchanged. Time zero is matched exactly.
            if ((o.is_write_first && is_request) || (o.is_write_warmup && t < 0.0) || t == 0.0) {
                due = true;
            } else {
                for (int32_t j = 1; j <= o.num_window && j <= 2; ++j) {
                    ob_window& w = o.window[static_cast<std::size_t>(j - 1)];
                    const double first_int = o.window[0].interval;
                    // The first window's interval decides for both windows. Month-end output
                    // ignores the window's start and end and does not move time_next; block 2 is
                    // exempt.
                    if (b != 2 && first_int > 600.0 && first_int < monthly_upper) {
                        if (month_ends_within_step()) due = true;
                        continue;
                    }
                    if (!(w.time_start <= t && t <= w.time_end)) continue;
                    // The small tolerance accepts a step that ends just short of the output time
                    // through rounding: with time_next = 6, t = 5.9999999 is due.
                    if (t + 1e-6 >= w.time_next) {
                        due = true;
                        done = false;
                        if (store_timed) {
                            advance_past(w, t);
                            done = true;
                        } else {
                            // Counts from the actual time, unlike the grid above: for time_next =
                            // 6, interval 1 and t = 6.2 this gives 7.2, where advance_past gives
                            // 7.
                            w.time_next = t + w.interval;
                        }
                    } else if (store_timed) {
                        // The coming step would jump over the output time, so a row is written
                        // before it as well. At t = 5.8 with a next step of 0.5 and time_next = 6,
                        // a row is due now; time_next stays at 6, so the step ending at 6.3 is due
                        // too and the two rows enclose the output time.
                        if (t + static_cast<double>(mod_un_con::d_adapt_time_step_delta_next) > w.time_next + 2e-5) {
                            due = true;
                            done = true;
                        } else if (due && !done) {
                            advance_past(w, t);
                            done = true;
                        }
                    } else if (due) {
                        // Reached when the first window has already made the row due: the second
                        // window then counts its interval from this row, so a row at 5 with
                        // interval 3 puts its next one at 8.
                        w.time_next = t + w.interval;
                    }
                }
            }
        }
        if (due) {
            o.is_write = true;
            // Kept in the first window whichever window made the row due, since the tests for an
            // already written time look only there.
            o.window[0].time_last = t;
        }
    }
}

void hdf_call_output(bool is_last, const hdf_block_writers& writers) {
    hdf_c_rec& hdf_c = ho::hdf_c;
    if (is_last) {
        // Taken from block 1 and applied to every block: a run that ends in mid-month still gets
        // its last state as a row. If that time has been written already, hdf_output2 drops the
        // row again for unsteady runs.
        const bool monthly = hdf_c.num_ob >= 1 && ho::ob_a(1).window[0].interval > 600.0;
        for (int32_t b = 1; b <= hdf_c.num_ob; ++b) {
            ob& o = ho::ob_a(b);
            o.is_last = true;
            if (monthly) o.is_write = true;
            // A run that went unstable before a block's first row (in its warm-up) writes the
            // state it ended in as that row, at the time it ended: the block's time series
            // would otherwise hold only the unwritten row they are made with, all zeros.
            if (mod_misc::is_unstable && o.row == 0 && o.is_time_series && (o.is_unsteady || o.is_q2d))
                o.is_write = true;
        }
    }
    // Bed-layer output takes the place of all block output, so hdf_output2 is not reached.
    if (hdf_c.is_sed_ly) {
        const sed_result_writers* sed = mod_data::job_c_sav.sed_results;
        if (sed && sed->write_layer) sed->write_layer();
        return;
    }
    hdf_output2(hdf_c, is_last, writers);
}

// Tells hdf_output2 to leave the row out. Normally that is the final call at the time last
// recorded as due; in unsteady sediment runs it is a block whose rows have reached num_times,
// unless is_time_ts_slice is set.
bool hdf_output2_max_time(const hdf_c_rec& hdf_c, const ob& block) {
    const job_c& job = mod_data::job_c_sav;
    if (!job.is_unsteady_sed) return block.is_last && block.window[0].time_last == hdf_c.time;
    return block.row >= block.num_times && !mod_un_con::is_time_ts_slice;
}

void hdf_output2(hdf_c_rec& hdf_c, bool is_last, const hdf_block_writers& writers) {
    // Without HDF5 output the timing state is not saved either.
    if (!ho::is_use_hdf5) return;
    const job_c& job = mod_data::job_c_sav;
    if (job.is_unsteady && !is_last) hdf_un_write_iter(hdf_c);
    for (int32_t b = 1; b <= hdf_c.num_ob; ++b) {
        ob& o = ho::ob_a(b);
        // Clearing the flag does not skip the block at the final call: it then takes the is_last
        // branch below, where hdf_write can still put out the results that have no time row.
        if (job.is_unsteady && o.is_write && hdf_output2_max_time(hdf_c, o)) o.is_write = false;
        if (o.is_write) {
            // Packing comes before hdf_write and only when a row is to be written.
            if (o.is_steady) hdf_sn_pack(hdf_c, o);
            if (o.is_unsteady) hdf_un_pack(hdf_c, o);
            hdf_write(hdf_c, o, b, writers);
        } else if (o.is_last) {
            hdf_write(hdf_c, o, b, writers);
        }
    }
    if (is_first_call) {
        is_first_call = false;
        // Done once, after the first output, so the copies include what that output changed, such
        // as the row counter. hdf_restore_saved_timing puts them back.
        saved_timing.assign(static_cast<std::size_t>(std::max<int32_t>(hdf_c.num_ob, 0)), ob{});
        for (int32_t b = 1; b <= hdf_c.num_ob; ++b)
            take_block_timing(saved_timing[static_cast<std::size_t>(b - 1)], ho::ob_a(b));
    }
}

void hdf_restore_saved_timing() {
    // The copies count from 0 and the blocks from 1. The loop stops at the shorter of the two and
    // does nothing if no output has been saved.
    for (std::size_t k = 0; k < saved_timing.size() && static_cast<long>(k) < ho::ob_a.ubound(); ++k)
        take_block_timing(ho::ob_a(static_cast<long>(k) + 1), saved_timing[k]);
}

void hdf_write(hdf_c_rec& hdf_c, ob& block, int32_t b, const hdf_block_writers& writers) {
    // 1: the final call at a time already written: the non-time results only
    if (block.is_last && block.window[0].time_last == mod_time::d_time_step_end) {
        // Only the first block with a summary has anything left to write: the 1D extremes and then
        // the summaries of each 2D area. The return also passes over the flush below.
        if (block.is_summary && b == 1) {
            writers.write_nt_1d(b);
            for (int32_t k = 1; k <= block.num_q2d; ++k) hdf_q2d_write_nt_area(hdf_c, block, b, k);
        }
        return;
    }
    // 2: the time row, then the family writers
    if (block.is_write) hdf_write_time(hdf_c, block, b);
    // The writers come after hdf_write_time because that call moves block.row on to the new row.
    // At a final call without a row the counter stays as it is.
    if (block.is_steady) hdf_sn_write(hdf_c, block, b);
    if (block.is_sed) {
        const sed_result_writers* sed = mod_data::job_c_sav.sed_results;
        if (sed && sed->write) sed->write(b);
    }
    if (block.is_unsteady) writers.write_un(b);
    if (block.is_q2d) hdf_q2d_write(hdf_c, block, b);
    // 3
    if (ho::is_hdf_flush && H5Fflush(mod_hdf::hdf_file_id, H5F_SCOPE_GLOBAL) < 0) {
        // A failed flush ends the run: the message goes out first, then the closing notice, and
        // the exception stops any further writing.
        mod_wrt_hdf::line(1) = "HDF_ERROR trying to FLUSH HDF buffer";
        mod_wrt_hdf::mwr_l_all(1);
        wepappfinished(false, std::string(4, ' '));
        throw RunStop(1, "HDF_ERROR trying to FLUSH HDF buffer");
    }
}

void hdf_write_time(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_write_time";
    // The counters advance before any of the returns below, so blocks without time datasets count
    // their rows too. row_max keeps the highest row reached, even after a restart lowers row.
    const int32_t r = block.row + 1;
    block.row = r;
    block.row_max = std::max(block.row_max, r);
    const job_c& job = mod_data::job_c_sav;
    const bool sed_run = job.is_sed_transport || job.is_unsteady_sed || job.is_quasi_steady_sed;
    if (!(sed_run || (job.is_unsteady && block.is_time_series))) return;
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    if (h.time_dset_id <= 0) return;  // a block without time datasets
    // Times are held in hours and stored in days.
    const double days = hdf_c.time / 24.0;
    write_row_1d(h.time_dset_id, r, H5T_NATIVE_DOUBLE, &days);
    if (h.time_step_dset_id > 0) {
        // The step is held in hours and stored in seconds, so 0.005 becomes 18.
        const float seconds = static_cast<float>(hdf_c.dt * 3600.0);
        write_row_1d(h.time_step_dset_id, r, H5T_NATIVE_FLOAT, &seconds);
    }
    if (hdf_c.is_time_stamp && h.stamp_dset_id > 0) {
        // the 18-character stamp and a blank, and the stamp with milliseconds, built in
        // place (no text is allocated at an output)
        std::array<char, 19> s19;
        std::array<char, 22> s22;
        fill_field(s19.data(), hdf_c.ch_stamp, 18);
        s19[18] = ' ';
        fill_field(s22.data(), hdf_c.ch_stamp_ms, 22);
        write_row_1d(h.stamp_dset_id, r, h.stamp_type_id, s19.data());
        write_row_1d(h.stamp_ms_dset_id, r, h.stamp_ms_type_id, s22.data());
    }
    // Overwritten at every row, so the attribute follows the rows really written and falls back
    // with the counter after a restart.
    const hid_t a = H5Aopen(h.time_dset_id, "Number of actual Time Steps", H5P_DEFAULT);
    hdf_check(a, routine);
    const herr_t e = H5Awrite(a, H5T_NATIVE_INT32, &r);
    H5Aclose(a);
    hdf_check(e, routine);
    h.time_rows = static_cast<hsize_t>(r);
    // Keeps the first row at or after time zero, counted from 1. After three warm-up rows at
    // negative times, a row at 0 gives 4; the value 0 means there is none yet.
    if (block.row_time0 == 0 && hdf_c.time >= 0.0) block.row_time0 = r;
}

void hdf_open_time(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_time";
    const job_c& job = mod_data::job_c_sav;
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    if (!(job.is_unsteady || job.is_quasi_steady_sed)) {
        // steady and post-processing runs: no time rows (the block's profile names are not
        // written here: no writer of them exists yet)
        return;
    }
    // 1
    h.time_dset_id = 0;
    // The id was set to 0 just before, so for a block that leaves here hdf_write_time and
    // hdf_restart_time find no time dataset and write or read nothing.
    if (block.is_unsteady && !block.is_time_series) return;
    const bool has_un = block.is_unsteady || block.is_q2d;
    if (!has_un && !block.is_sed) return;
    // 2-4
    h.num_times = block.num_times;
    hid_t g = 0;
    // A block with both unsteady and sediment results has its time rows in the unsteady group. A
    // block with sediment results alone gets no "Time Step" dataset.
    if (has_un) {
        g = time_group(h.group_id, h.un_ts_group_id, "Unsteady Time Series");
        h.time_dset_id = create_1d(g, "Time", H5T_NATIVE_DOUBLE, block);
        h.time_step_dset_id = create_1d(g, "Time Step", H5T_NATIVE_FLOAT, block);
        hdf_attri_scalar_ch(g, "Time Step", "Seconds", 7);
    } else {
        g = time_group(h.group_id, h.sed_ts_group_id, "Sediment Time Series");
        h.time_dset_id = create_1d(g, "Time", H5T_NATIVE_DOUBLE, block);
    }
    hdf_attri_scalar_ch(h.time_dset_id, "Time", "Days", 4);
    // 5: date stamps
    if (hdf_c.is_time_stamp) {
        // These lengths must equal the buffers in hdf_write_time: 18 characters and a blank, and
        // 22 characters with milliseconds.
        h.stamp_type_id = string_type(19);
        h.stamp_ms_type_id = string_type(22);
        h.stamp_dset_id = create_1d(g, "Time Date Stamp", h.stamp_type_id, block);
        h.stamp_ms_dset_id = create_1d(g, "Time Date Stamp (ms)", h.stamp_ms_type_id, block);
    }
    // 6
    block.row = 0;
    block.row_max = 0;
    block.window[0].time_last = -never_d;
    block.window[1].time_last = -never_d;
    // 7
    hsize_t one[1] = {1};
    const hid_t sp = H5Screate_simple(1, one, nullptr);
    hdf_check(sp, routine);
    const hid_t a = H5Acreate2(h.time_dset_id, "Number of actual Time Steps", H5T_NATIVE_INT32, sp, H5P_DEFAULT,
                               H5P_DEFAULT);
    H5Sclose(sp);
    hdf_check(a, routine);
    // The attribute has to exist from the start, because hdf_write_time only opens it; it reads 0
    // until the first row is written.
    const int32_t zero = 0;
    const herr_t e = H5Awrite(a, H5T_NATIVE_INT32, &zero);
    H5Aclose(a);
    hdf_check(e, routine);
}

// Moves the block's row counter and output times back to the restart time. The file itself is only
// read here; the next row written replaces the old one and shortens the dataset.
void hdf_restart_time(ob& block, int32_t b, double t_restart) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    if (h.time_dset_id <= 0) return;
    const std::vector<hsize_t> dims = hdf_dataset_dims(h.time_dset_id);
    if (mod_hdf::hdf_error < 0 || dims.size() != 1) hdf_fail("hdf_restart_time");
    // the rows written so far (the dataset may hold rows of a longer earlier pass)
    const hsize_t count = std::min<hsize_t>(dims[0], static_cast<hsize_t>(std::max(block.row_max, block.row)));
    // With no rows written the timing state stays as it is.
    if (count == 0) return;
    // The whole dataset is read, so the buffer needs its full length even when fewer rows count.
    std::vector<double> times(dims[0]);
    hdf_check(H5Dread(h.time_dset_id, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, times.data()),
              "hdf_restart_time");
    const double x = t_restart / 24.0;
    // Counts the rows up to and including the restart time, relying on rising times. With rows at
    // 0, 0.25, 0.5 and 0.75 days, a restart at 12 hours gives x = 0.5 and n = 3; time_last becomes
    // 12 and, with an interval of 6, time_next becomes 18.
    int32_t n = 0;
    while (static_cast<hsize_t>(n) < count && times[static_cast<std::size_t>(n)] <= x) ++n;
    block.row = n;
    // If every row lies after the restart time, the last output time is taken as 0 and the next
    // row is row 1.
    block.window[0].time_last = n > 0 ? times[static_cast<std::size_t>(n - 1)] * 24.0 : 0.0;
    block.window[0].time_next = block.window[0].time_last + block.window[0].interval;
}

void hdf_call_restart(double t_restart) {
    for (int32_t b = 1; b <= ho::hdf_c.num_ob; ++b) {
        ob& o = ho::ob_a(b);
        // Each time-series block searches its own time dataset, since blocks may have written
        // different rows.
        if (o.is_time_series) hdf_restart_time(o, b, t_restart);
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(saved_timing, done, is_first_call);
}  // namespace wep
