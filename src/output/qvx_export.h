// Export of the run's results into the time-series store, after the time loop
// (namespace wep::qvx_export; the store library itself is wep::qvx).
//
// The export reads its data back from the HDF5 result file, through the identifiers
// the result writer keeps open (mod_hdf::ob_hdf_a), block by block:
//   qvx(elapsed)                      the export: skip switch, host lines, store open,
//                                     block walk, summary profiles, timing line
//   qvx_progress_bar()                one step of the time-based (log-linear) progress bar
//   qvx_open(name)                    opens the export's store file on mod_qvx::ifltab,
//                                     for exclusive access
//   qvx_close()                       closes it (the end of the export, its failure endings)
//   qvx_store_interval(text, hours)   the store interval of a hydrograph output interval
//   qvx_check_hydro_interval(b)       before the time loop: the warning of a replaced interval
//   qvx_write(job, hdf_c, b, nh)      exports block nh (profiles or hydrographs)
//   qvx_write_hydro(...)              the hydrographs of block nh in their fixed order
//   qvx_write_hydro_ib(...)           the interior-boundary kinds of block nh
//   qvx_write_hydro_i_weir_a / _lat_a / _pump_a   loops over a block's structures, pumps
//   qvx_write_hydro_time(...)         block times, regular store grid, series start
//   qvx_write_hydro_time_hdf_get(...) row count and times of a block from the result file
//   qvx_write_time_interpolate(...)   puts one series read back on the regular grid
//   qvx_write_hydro_to_file(...)      writes one regular-interval series (-901 for NaN)
//   qvx_write_hydro_norm(...)         stage, flow and cumulative volume of cross sections
//   qvx_hdf_get_column(...)           one column of a [rows][columns] result dataset
//   qvx_hdf_fail(routine), qvx_store_fail(routine)   the two failure endings
//
// Per-kind writers (their own files): storage areas, connections, 2D boundary lines,
// pumps, groundwater, inline and lateral structures (qvx_export_objects*.cpp),
// profiles (qvx_export_profiles*.cpp), plot definitions (plot_definitions*.cpp).
//
// Module data read: mod_hdf_output::hdf_c, ob_a, hdf_julian_start, hdf_hr_start;
// mod_hdf::ob_hdf_a; mod_data::is_skip_hdf_qvx, is_no_1d_xsec, is_q2d, is_vs, is_metric,
// short_id, job_c_sav, node_a; mod_q2d::num_q2d; mod_un_custom (flag 48 "QVX_STORE_NEW");
// mod_un_con::is_adapt_time_step; mod_misc::is_unstable; mod_time::date_start, date_end,
// ch_time_start, ch_time_end; mod_qvx::qvx_filename, ch_hydrograph_out;
// mod_un_data::file_name_qvx.
// Module data written: the blocks' export fields (below), mod_qvx::ifltab, d1_a, dd1_a,
// mod_misc::is_write_progress, mod_wrt_hdf::line_a.
//
// The block record `ob` names some export fields differently from the export's own
// routines; the accessors below give the export's names:
//   num_written   = ob::num_times_read    rows written to the block's datasets
//   time_hdf_a    = ob::time_a            stored times (days), regridded blocks only
//   time_qvx_a    = ob::time_qvx_a        regular store times (days), regridded blocks only
//   num_qvx       = size of time_qvx_a    regular store times
//   hr_interval   = ob::window[0].interval  the block's output interval (h)
//   hour_first    = ob::time_base         hour of the day (0..24) of the first value
//   ch_date_first = ob::date_start        (9) ddMMMyyyy of the first value
//   ch_hhmm_first = ob::ch_time_start     (4) hhmm of the first value
//   ch_epart      = ob::qvx_e_part        (64) E part of the block's pathnames
//   ch_fpart      = ob::qvx_f_part        (64) F part of the block's pathnames
//   is_summary_output = ob::is_summary    the block holds maxima and minima
//   num_sa_conn, sa_conn_pt_a = ob::num_spec_con9, spec_con9_pt_a
//   i_weir_info_a, lat_info_a, pump_info_a = ob::i_weir_a, lat_a, pump_a
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/array.h"
#include "qvx/store_wrappers.h"
#include "state/mod_hdf_output.h"
#include "state/scratch.h"

namespace wep {

struct job_c;
struct i_weir_i;
struct l_weir_i;
struct pump_i;

namespace qvx_export {

// ---- the block fields under the export's names
inline int32_t& num_written(ob& b) { return b.num_times_read; }
inline int32_t num_written(const ob& b) { return b.num_times_read; }
inline int32_t num_qvx(const ob& b) { return static_cast<int32_t>(b.time_qvx_a.size()); }
inline double hr_interval(const ob& b) { return b.window[0].interval; }
// Values per exported series: the regular times of a block put on a regular grid
// (is_regridded), else the rows.
int32_t num_out(const ob& b);

// ---- the store interval of the hydrograph blocks
// The interval a hydrograph block is stored at. The store takes only its standard
// intervals (E parts "1MIN" to "1YEAR"). An output interval whose text the store takes is
// kept as it is; any other (such as 30SEC) is replaced by the shortest standard interval
// of fixed length (1MIN .. 1WEEK) not shorter than the output interval (1WEEK when the
// output interval is longer), and the block's series are put on the regular grid of that
// interval by the resampling of adaptive steps.
struct store_interval {
    std::string e_part;          // E part of the block's pathnames
    double hours = 0.0;          // the interval (h)
    bool is_substitute = false;  // the output interval is not one the store takes
};
store_interval qvx_store_interval(std::string_view text, double hours);
// The store interval of hydrograph block b (from the run's hydrograph output interval).
store_interval qvx_block_interval(const ob& b);
// Block b's series are resampled onto a regular grid: adaptive steps, or a hydrograph
// interval the store does not take.
bool is_regridded(const ob& b);
// Before the time loop: when the hydrograph output interval is not one the store takes,
// one warning line saying the interval its hydrographs will be stored at.
void qvx_check_hydro_interval(const ob& b);

// The clock of one hydrograph block: when the block began (wall-clock seconds) and whether
// its one-time progress line (storage areas or lateral structures) may still be shown.
struct block_clock {
    double time_start = 0.0;  // wall-clock seconds at the start of the block
    bool is_first = true;     // the block's one-time line has not been shown yet
};

// Delay (s) before the export shows its label and progress.
inline constexpr double progress_delay = 15.0;
// Tolerance (days) within which a stored time counts as a regular store time (7.2 s).
inline constexpr double time_tol = 1.0 / 12000.0;
// The store's missing-value marker.
inline constexpr float missing_value = -901.0f;

// ---- driver and progress
// The export. elapsed: wall-clock seconds of the export; untouched when skipped.
void qvx(double& elapsed);
void qvx_progress_bar();
void qvx_open(std::string_view name);
// Closes the export's store file when it is open (the end of the export and its failure
// endings): its buffers are written back and the file flushed to the disk.
void qvx_close();
// The store file the export opened (named by the store's write failure).
extern std::string store_file;
void qvx_write(const job_c& job, hdf_c_rec& hdf_c, ob& b, int32_t nh);
void qvx_write_hydro(const job_c& job, hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk);
void qvx_write_hydro_ib(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk);
void qvx_write_hydro_i_weir_a(hdf_c_rec& hdf_c, ob& b, int32_t nh);
void qvx_write_hydro_lat_a(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk);
void qvx_write_hydro_pump_a(hdf_c_rec& hdf_c, ob& b, int32_t nh);
// Forget the progress bar's state (a new run in the same process; tests).
void qvx_progress_reset();
// The timing text of the export's last line: hours (4 wide) ":" mm ":" ss when an hour or
// more, else minutes (2 wide) ":" ss.
std::string qvx_timing_text(float seconds);

// ---- series timing, resampling and writing
void qvx_write_hydro_time(int32_t julian_start, double hr_start, const hdf_c_rec& hdf_c, ob& b, int32_t nh);
// Reads the row count (into num_written) and the times (into mod_qvx::dd1_a(1..)) of block nh.
void qvx_write_hydro_time_hdf_get(const hdf_c_rec& hdf_c, int32_t nh, int32_t& num_written);
// values(1..num_written) at the stored times -> values(1..num_qvx) at time_qvx_a; values
// is the caller's buffer of num_max >= max(num_qvx, num_written) elements (1-based at
// values.data()[0]).
void qvx_write_time_interpolate(const ob& b, std::span<float> values, int32_t num_written, int32_t num_max);
// Writes values(1..n) as one regular-interval series on mod_qvx::ifltab; NaN and infinite
// values become -901 in the caller's buffer. A store failure ends the run.
void qvx_write_hydro_to_file(std::span<float> values, int32_t n, std::string_view pathname, std::string_view date,
                             std::string_view hhmm, std::string_view units, std::string_view type);

// ---- cross sections
void qvx_write_hydro_norm(const job_c& job, hdf_c_rec& hdf_c, ob& b, int32_t nh);

// ---- reading the result file
// Rows 0..nrow-1 of column slot (1-based) of a dataset of nrow x ncol (times by objects),
// as native float or double into values[0..nrow-1]. The file space is built from nrow
// and ncol, not asked of the dataset. A failed HDF5 call ends the run naming routine
// (in capitals, as in "QVX_WRITE_HYDRO_NORM_HDF_GET").
void qvx_hdf_get_column(hid_t dset_id, int32_t ncol, int32_t nrow, int32_t slot, float* values,
                        std::string_view routine);
void qvx_hdf_get_column(hid_t dset_id, int32_t ncol, int32_t nrow, int32_t slot, double* values,
                        std::string_view routine);
// The columns are read a slab of neighbouring columns at a time and handed out from memory
// (the result datasets are chunked by rows across all columns); qvx_hdf_forget_columns
// drops the slab (done at every block's times and at the end of the export).
void qvx_hdf_forget_columns();
extern std::size_t column_slab_bytes;  // largest slab read at once (bytes; at least one column)
// Rows 0..nrow-1, all ncol columns, of a nrow x ncol dataset (row-major into values).
void qvx_hdf_get_rows(hid_t dset_id, int32_t ncol, int32_t nrow, float* values, std::string_view routine);

// ---- failure endings (never return)
// "HDF_ERROR trying to use HDF output file" and "Subroutine <routine>", then the failure ending.
[[noreturn]] void qvx_hdf_fail(std::string_view routine);
// "ERROR trying to write to  QVX file" and "Subroutine <routine>", then the failure ending.
[[noreturn]] void qvx_store_fail(std::string_view routine);

// ---- per-kind writers built in their own files
// storage areas (chunked and per-area writers), connections, 2D boundary lines
void qvx_write_hydro_store(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk);
void qvx_write_hydro_store_old(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk);
void qvx_write_hydro_spec_con9(hdf_c_rec& hdf_c, ob& b, int32_t nh);
// area: entry i of the block's 2D list b.q2d_a (its .area is the 2D area's index, i itself
// in the blocks the registration lays out); called only when one of its four line switches is on.
void qvx_write_hydro_q2d_bc_hdf(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t area);
// pumps, groundwater, inline and lateral structures (slot: position in the block's list)
void qvx_write_hydro_pump(hdf_c_rec& hdf_c, ob& b, int32_t nh, const pump_i& pump, int32_t slot);
void qvx_write_hydro_gw(hdf_c_rec& hdf_c, ob& b, int32_t nh);
void qvx_write_hydro_i_weir(hdf_c_rec& hdf_c, ob& b, int32_t nh, const i_weir_i& weir, int32_t slot);
void qvx_write_hydro_lat(hdf_c_rec& hdf_c, ob& b, int32_t nh, const l_weir_i& lat, int32_t slot);
// profiles: time profiles of a profile block; maximum/minimum profiles of block 1
void qvx_write_prof_norm(hdf_c_rec& hdf_c, ob& b, int32_t nh);
void qvx_write_prof_norm_summary(hdf_c_rec& hdf_c, ob& b, int32_t nh);

}  // namespace qvx_export

// ---- plot definitions (written at the start of an unsteady run)
// hplotd(short identifier): the hydrograph-location blocks and spplotd; sizes the
// connection-state table. graph_definition / graph_definition3 are its record writers.
void hplotd(std::string_view short_id);

}  // namespace wep
