// Hand-off of an accepted time step to the output writers.
//
//   us_flow_hdf(ops, d_time)      stamps the HDF5 output clock and marks the due blocks
//   us_flow_hdf_q2d_slice(ops, d_time, year, month, day, hour)   re-stamps for a 2D sub-step
//   us_flow_output(ops, sw, rec, clock)  due HDF5 results, exchange-file record, storage-area
//                                 listing and connection report of the step
//   output_stamps(d_time, ...)    the 18- and 22-character stamps of a time
//
// Module data: mod_time (end calendar, step length), the HDF5 output clock record
// mod_hdf_output::hdf_c (time, dt, ch_stamp, ch_stamp_ms).
// Times in hours from the start of the simulation window (negative in warm-up).
#pragma once

#include <cstdint>
#include <string>

#include "run/time_step.h"

namespace wep {

struct listing_switches;
struct run_ops;
struct step_clock;

struct stamp_pair {
    std::string stamp;     // 18 characters
    std::string stamp_ms;  // 22 characters
};
// Stamps of a time given the end date and hour of the step; a negative time is
// counted back from that date and hour.
stamp_pair output_stamps(double d_time, int32_t year, int32_t month, int32_t day, double hour);
// The same into the caller's strings (kept strings keep their storage).
void output_stamps(double d_time, int32_t year, int32_t month, int32_t day, double hour, std::string& stamp,
                   std::string& stamp_ms);

void us_flow_hdf(const run_ops& ops, double d_time);
void us_flow_hdf_q2d_slice(const run_ops& ops, double d_time, int32_t year, int32_t month, int32_t day, double hour);
void us_flow_output(const run_ops& ops, listing_switches& sw, const iter_record& rec, const step_clock& clock);

}  // namespace wep
