// What the unsteady sediment step of the time loop calls in the sediment core and the
// suspended-sediment solver, as replaceable links (a test records the calls); the
// values of the step that no module keeps are state/sed_step_values.h. The clock, increments and output counters of
// the step are those of the sediment control record mod_sed::sed_con: the step's start
// time_beg (and time_step_beg), its length dt and end time_end (h; 3.4e38: no further
// step), the calendar hour_start/hour_end, year_start/... of its start and end, the
// result-record counter qw_step_count of qw_step_interval (counted while is_qw_step), the
// geometry-output counter xsec_step_count of xsec_step_interval (while is_xsec_out), and
// the own computation increments prof_inc_a (mod_sed::num_un_profile of them).
//
// Links (std::function, each defaulting to the routine named):
//   sed_transport_init()       start of one sediment step (sed_transport_init)
//   sed_trans(is_pre_adv)      transport and bed change of one pass (sed_trans)
//   sed_write_xsec()           cross-section geometry output (connected with the files)
//   sed_qw_write_record()      one record of the binary result file (connected with the files)
//   init_sky_sed_geom(n), solve_sky_sed_step(s)
//                              the suspended-sediment solver: geometry for n grain classes,
//                              one step of s seconds
// Units: times in hours, water surfaces in ft, flows in cfs.
#pragma once

#include <cstdint>
#include <functional>

#include "state/sed_step_values.h"

namespace wep::sed_step_links {

extern std::function<void()> sed_transport_init;
extern std::function<void(bool is_pre_adv)> sed_trans;
extern std::function<void()> sed_write_xsec;
extern std::function<void()> sed_qw_write_record;
extern std::function<void(int32_t num_class)> init_sky_sed_geom;
extern std::function<void(double seconds)> solve_sky_sed_step;

// Every value and link back to its start (tests).
void reset();

}  // namespace wep::sed_step_links
