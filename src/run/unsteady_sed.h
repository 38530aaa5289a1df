// Unsteady sediment step of the outer time loop: the hydraulics of the 1D network handed
// to the sediment core as a water-surface profile, the sediment clock, and the sediment
// step with its output counters. Two timing modes: a sediment step after every hydraulic
// step with the mean of the step's start and end values, or own computation increments
// with the hydraulics averaged in time over the hydraulic steps of each increment.
//
//   sed_step_state    what the sediment step keeps from one call to the next
//   sed_step_calls    what the step calls in the sediment core and the suspended-sediment
//                     solver, each entry defaulting to the routine named (run_ops::sed
//                     holds the run's; a test records or wraps an entry)
//   us_sed(sed, calls, clock)   after every hydraulic step of an unsteady sediment run, with
//                     the clock as it stands once the loop has moved it on
//   us_sed_tran(calls)     one sediment step through the sediment core
//   us_sed_qw_write_head()  the step header of the binary sediment result file, on result
//                     steps only (nothing while the file is not written)
//   us_sed_hand_over_state(restart)  the water surfaces and flows of the network as they
//                     stand into the sediment profile (a run started from a restart file: the
//                     hydraulics of its first sediment result row; the profile of the
//                     restart's run state where it holds one)
//
// Reads mod_ccomp::z, z_prev_a, q, q_prev_a (ft, cfs), the step clock handed in and the
// calendar of the mod_time clock (h),
// mod_data::gravity. Writes mod_data::wsprof(..).wsel and egl, mod_data::node_a(..).q
// of each section's node, and the sediment clock and counters of mod_sed::sed_con
// (sediment_step_links.h names the fields).
// The one-step routines move the clock on before the loop calls us_sed, so the clock handed
// in starts at the end of the step just computed (d_t_beg) and has the length of the next
// one (d_dt_hours).
#pragma once

#include <cstdint>
#include <functional>

#include "sediment/sed_run_state.h"

namespace wep {

struct step_clock;

// What the sediment step keeps from one call to the next (step_state::sed), and the run
// state a run continued from a bed-layer file takes up (read once the plan is read, before
// the sediment start-up; empty in a run that reads none: sed_run_state.h).
struct sed_step_state {
    bool is_first_call = true;      // the sediment computation has not started
    int32_t step_number = 1;        // number of the next sediment step
    float time_accumulated = 0.0f;  // hours since the last sediment step (own increments)
    sed_run_state::held restart;    // the restart's run state and the nodes the start-up restored
};

// The calls of the sediment step:
//   sed_transport_init()       start of one sediment step (sed_transport_init)
//   sed_trans(is_pre_adv)      transport and bed change of one pass (sed_trans)
//   sed_write_xsec()           cross-section geometry output (sed_write_xsec)
//   sed_qw_write_record()      one record of the binary result file (sed_qw_write_record)
//   init_sky_sed_geom(n), solve_sky_sed_step(s)
//                              the suspended-sediment solver: geometry for n grain classes,
//                              the start of a step of s seconds, whose concentrations the rows
//                              then take in the pass that changes the bed (initskysedgeom,
//                              startskysedstep)
struct sed_step_calls {
    sed_step_calls();  // every entry its routine
    std::function<void()> sed_transport_init;
    std::function<void(bool is_pre_adv)> sed_trans;
    std::function<void()> sed_write_xsec;
    std::function<void()> sed_qw_write_record;
    std::function<void(int32_t num_class)> init_sky_sed_geom;
    std::function<void(double seconds)> solve_sky_sed_step;
};

void us_sed(sed_step_state& sed, const sed_step_calls& calls, const step_clock& clock);
void us_sed_tran(const sed_step_calls& calls);
void us_sed_qw_write_head();
void us_sed_hand_over_state(const sed_run_state::held& restart);

}  // namespace wep
