// The quasi-unsteady sediment run: the flow history as a series of steady flow profiles,
// each with a duration, a computation increment and a water temperature. Within a
// profile the flow is steady and the bed is updated increment by increment; the steady
// profile is recomputed at each profile start and after a bed change of at least
// sed_con.dz_hyd_update.
//
//   sed_transport          the whole run: per profile and increment the clock, the
//                          hydraulics refresh, the step initialisation, the echo lines,
//                          the output decisions and the step; at the end the store output
//                          and the bed-layer write (the export of the results into the
//                          time-series store follows in the run driver)
//   sed_increment_end      the end of an increment: the last one of a profile is stretched
//                          or shortened to end the profile when the profile ends within
//                          1.2 increments
//   sed_is_profile_done    the profile is done once less than 0.2 increments remain
//   sed_date_inc           the date advance of one increment
//   sed_echo_window        the "Simulation Window (Days) " echo line
//   sed_run_check          the methods this run can compute (the others stop it)
//   sed_unsteady_data_check  before the sediment records of an unsteady sediment run are
//                          read: the plan file holds sediment data (group "Sediment")
//   sed_unsteady_run_check the unsteady sediment run after reading: its sediment records
//                          were all read, and it has no 2D flow area (no sediment
//                          computation there)
//   sed_run_connect        the bed change's hooks to the routines of the sediment core
//
// Module data: mod_sed::sed_con (clock, dates, profiles, output counters), sed_xs_a
// (bottom elevations of the echo), mod_hdf_output (output clock, blocks 2 and 3 of the
// sediment results and cross sections), mod_data::node_a. Times in hours from the start
// of the run (reals), dates as integers and 9-character texts; 24 hours a day.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "state/mod_sed.h"

namespace wep {

struct job_c;

// The clock's decision for one increment.
struct sed_increment {
    float time_end = 0.0f;  // end of the increment (h)
    float dt = 0.0f;        // its length (h)
};

void sed_transport(job_c& job);
sed_increment sed_increment_end(float time_beg, float dt, float time_prof_end);
bool sed_is_profile_done(float time_beg, float dt, float time_prof_end);
void sed_date_inc(sed_con_rec& con);
std::string sed_echo_window(float time_beg, float time_end);
void sed_run_check();
void sed_unsteady_data_check(const job_c& job);
void sed_unsteady_run_check(const job_c& job);
// Connects the hooks through which the bed change reaches the loads, the section loader
// and the control-volume volume (hooks that tests replace; the bridge-internal method
// calls the section hydraulics directly; the bed update packs its results itself).
void sed_run_connect();

// The work the run calls, one entry per phase, each defaulting to its routine; a test
// replaces entries to watch the clock and the output decisions.
struct sed_run_ops {
    std::function<void(job_c&)> profile;          // steady hydraulics and bed roughness (the run
                                                  // passes its calls above the profile)
    std::function<void(job_c&)> step_init;        // sed_transport_init
    std::function<void(job_c&)> step;             // sed_trans
    std::function<void()> write_xsec;             // cross-section geometry output
    std::function<void()> qw_write_head;          // step header of the binary result file
    std::function<void()> qw_write_record;        // one sequential record of the binary buffer
    std::function<void(bool is_sed_forced, bool is_xs_forced)> hdf_output;  // one output time
    std::function<void()> qvx_out_time;           // store output: the increment's time
    std::function<bool()> qvx_out_is_full;        // store output: the buffer is full
    std::function<void(bool is_close)> qvx_out_write;  // store output: buffer to the store
    std::function<void()> write_ly;               // bed-layer restart
};
sed_run_ops sed_run_ops_default();
void sed_transport(job_c& job, const sed_run_ops& ops);

}  // namespace wep
