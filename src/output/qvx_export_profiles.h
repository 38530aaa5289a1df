// Profiles of the 1D network exported to the time-series store as paired data, read
// back from the HDF5 result file: per reach run of a block's output points one record
// whose ordinates are the river stations and whose one curve is the value at each point.
//
//   qvx_write_prof_norm(hdf_c, b, nh)          time profiles (elevation and flow at every
//                                              store time) of a profile block; the .blf file
//   qvx_write_prof_norm_summary(hdf_c, b, nh)  maximum/minimum profiles of block 1
//   qvx_write_prof_norm_hdf_get_info           rows of the block's "Time" dataset -> num_written
//   qvx_write_prof_norm_var                    one time profile of one variable
//   qvx_write_prof_norm_var_hdf_get            one row section of "Water Surface" / "Flow"
//                                              (from all rows of a block of points held)
//   qvx_write_prof_norm_max_min / _vel         the stage and flow / velocity extreme
//                                              profiles of one reach run
//   qvx_write_prof_norm_max_min_hdf_get / _vel the points' section of one extreme dataset
//                                              (from all its rows of a block of points held)
//   qvx_write_prof_file                        one paired-data record into the store
//   qvx_write_prof_norm_time_stamp             stamps of a block's regular times
//   qvx_prof_reach_run, qvx_prof_station, qvx_prof_row   the reach run of a start point,
//                                              the station number of a node, the result
//                                              row (or pair of rows) of a store time
//
// Module data read: mod_hdf::ob_hdf_a (open identifiers of "Time", "Time Date Stamp",
// the cross-section datasets and the summary datasets), mod_data::node_a, reach,
// job_c_sav, is_metric; mod_un_con::is_adapt_time_step; mod_misc::is_unstable,
// time_unstable; mod_time::date_start, date_end, ch_time_start, ch_time_end;
// c_job_cont (simulation start date and hour); mod_q2d::is_q2d_only_with_post;
// file_set::names.blf_filename.
// Module data written: the block's time_a (result times, days), time_qvx_a (regular
// times, days, adaptive steps), num_times_read (num_written); mod_qvx::d1_a, d1b_a,
// d1c_a (grow-only scratch); unit 24 (the .blf file, left open).
//
// Units: times in days in the result file, hours in the "LOCATION-TIME" profiles;
// stations as the node's station text reads; values as the result file holds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/qvx_export.h"

namespace wep::qvx_export {

// Tolerance (days, about 0.0024 s) within which a result time counts as the store time.
inline constexpr double prof_d_tol = 2.7777777076e-8;
// Most values (rows x points) of one dataset the time profiles hold in memory at once: the
// row sections of neighbouring reach runs are read together (at least one run's points).
extern int64_t prof_block_values;
// The same for each of the extreme profiles' datasets (their rows of every point).
extern int64_t max_min_block_values;
// Unit of the .blf file.
inline constexpr int blf_unit = 24;

// One reach run of a block's output points: points pt_start..pt_end (1-based) whose
// nodes lie in reach `reach`; reach 0 when the start point's node lies in no reach
// (the run is then the start point alone).
struct prof_reach_run {
    int32_t pt_start = 0;
    int32_t pt_end = 0;
    int32_t reach = 0;
};
prof_reach_run qvx_prof_reach_run(const ob& b, int32_t pt_start);

// The river station of a node's 8-character station text: a text ending in "*" is cut
// before its first "*"; then read as one free-format real. False when it is no number.
bool qvx_prof_station(std::string_view rs_text, float& station);

// The result row of a store time t (days) among the result times T(1..num_written)
// with adaptive steps: one row, or rows time_pt and time_pt + 1 weighted by ratio
// (the weight of row time_pt) when is_ratio.
struct prof_row {
    int32_t time_pt = 0;
    bool is_ratio = false;
    float ratio = 1.0f;
};
prof_row qvx_prof_row(const double* T, int32_t num_written, double t);

void qvx_write_prof_norm_hdf_get_info(hdf_c_rec& hdf_c, ob& b, int32_t nh);

// One time profile of variable slot (1 elevation, 2 flow) of the run starting at
// pt_start with num_node points, at the row (or rows) `row` of store time qvx_pt.
// curve: num_node values; ord: 2 num_node values with the stations in 1..num_node;
// second: the second-row buffer; stamps: the 19-character stamps of the store times.
// epart receives the record's E part.
void qvx_write_prof_norm_var(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t num_node, int32_t num_node_total,
                             int32_t num_written, int32_t pt_start, const prof_row& row, int32_t slot, float* curve,
                             float* ord, std::string_view apart, std::string& epart,
                             const std::vector<std::string>& stamps, float* second, int32_t qvx_pt);
// Row `row` (1-based), points pt_start..pt_start+n-1 of "Water Surface" (slot 1) or
// "Flow" (slot 2) of block nh into out(1..n).
void qvx_write_prof_norm_var_hdf_get(const hdf_c_rec& hdf_c, int32_t nh, int32_t n, int32_t num_node_total,
                                     int32_t num_written, int32_t pt_start, int32_t row, int32_t slot, float* out);

void qvx_write_prof_norm_max_min(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t n, int32_t pt_start, float* curve,
                                 float* ord, float* work, std::string_view apart);
void qvx_write_prof_norm_max_min_vel(hdf_c_rec& hdf_c, ob& b, int32_t nh, int32_t n, int32_t pt_start, float* curve,
                                     float* ord, float* work, std::string_view apart);
// The n points' section of extreme dataset `kind` (1 "Maximum Water Surface", 2 "Minimum
// Water Surface", 3 "Maximum Flow", 4 "Minimum Flow") into out: value v of point p at
// out[(v - 1) n + p - 1] (3 values per point).
void qvx_write_prof_norm_max_min_hdf_get(const hdf_c_rec& hdf_c, int32_t nh, int32_t n, int32_t pt_start,
                                         int32_t kind, float* out);
// The same of "Maximum Channel Velocity" (4 values per point).
void qvx_write_prof_norm_max_min_hdf_get_vel(const hdf_c_rec& hdf_c, int32_t nh, int32_t n, int32_t pt_start,
                                             float* out);

// One record: the n curve values are copied after the n stations of ord (2n values),
// the pathname joined from parts a..f; a store failure ends the run.
void qvx_write_prof_file(int32_t n, const float* curve, float* ord, std::string_view a, std::string_view b,
                         std::string_view c, std::string_view d, std::string_view e, std::string_view f,
                         std::string_view x_units, std::string_view y_units);

// stamps(1..count) from the block's regular times (days from the simulation start).
void qvx_write_prof_norm_time_stamp(const ob& b, std::vector<std::string>& stamps, int32_t count);

}  // namespace wep::qvx_export
