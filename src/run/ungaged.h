// Estimation of ungaged lateral inflows from the flows that gages add to the network.
//
// A gage is an observed-data interior boundary: while its switch is on it imposes its
// observed stage upstream and its observed flow downstream, so the flow it adds between
// the two cross sections is what the model misses upstream. The estimation repeats the
// whole run from the state saved at the window start, each time adding the missing flow
// (shifted by each lateral's time offset, limited) to the estimated series of the gage's
// lateral inflows, until the root-mean-square added flow is within the tolerance.
//
//   varo_init_ungaged()          set-up at the unsteady set-up: title, intervals, switches,
//                                recording arrays and the laterals' estimated series
//   ungaged_update(t, dt)        record one step: time and the volume added at every gage
//   ungaged_control(unit, areas) the whole estimation after the main run, then the final run
//                                with every gage off and the store output
//   ungaged_con2(unit, areas)    one estimation of the active gages (iterations and re-runs)
//   us_unga(areas)               one re-run of the simulation from save slot 1
//   ungaged_q_pre_divy(g, c)     the gage's flow-difference series from its recorded volumes
//   ungaged_q_check(g, c)        RMS of that series against the tolerance
//   ungaged_q_disrt(g, unit)     spreading over the gage's laterals, with the listing
//   ungaged_qvx()                the estimated series of every lateral to the time-series store
//   ungaged_qvx_write(...)       the series of one gage's laterals
//
// areas: the run's 2D areas, which every re-run steps with (nullptr: none).
//
// Module data: mod_un_data (ungaged, unga_a, ungaged_total, hydro_kib_a, hydro_lat_a,
// lat_total, lat_user_total, lat_unga_total, file_name_qvx), mod_ccomp (q, t),
// mod_time (d_time_stop, date_start, ch_time_start), c_job_cont (hydrograph output interval),
// mod_misc::is_unstable.
// Units: times and intervals in hours, flows cfs, volumes ft3 (vol = sum of q * dt * 3600).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace wep {

struct q2d_run;
struct unga;
struct ungaged_rec;

void varo_init_ungaged();
void ungaged_update(float t, double dt);
void ungaged_control(int32_t unit, q2d_run* areas);
void ungaged_con2(int32_t unit, q2d_run* areas);
void us_unga(q2d_run* areas);
void ungaged_q_pre_divy(unga& g, const ungaged_rec& c);
// Returns the root-mean-square of the series (cfs).
double ungaged_q_check(unga& g, ungaged_rec& c);
void ungaged_q_disrt(unga& g, int32_t unit);
void ungaged_qvx();
void ungaged_qvx_write(std::span<int32_t> ifltab, const std::string& start_date, const std::string& start_time,
                       const unga& g, float interval_hours);

}  // namespace wep
