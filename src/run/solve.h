// The Newton iteration of one time step of the 1D network.
//
//   solve(ops, net, rec, first)   preparation of the step (date stamp, warm-up progress,
//                       detailed window, operation rules once), then passes of equation
//                       building, solution, changes, stability, limits and minimum-error
//                       bookkeeping until convergence, the limit, breakdown or a stalled error
//
// Module data: c_iter (limit and tolerances), c_job_cont (detailed-output window),
// mod_ccomp (largest changes, iterlast, t), mod_misc (instability and per-pass
// diagnostics), mod_un_data::is_iterating, mod_global (stall rule), rule sets.
// The unknowns are not changed here: the step results apply the changes. The phases of a
// pass hand each other their working state in net (network/network_work.h).
#pragma once

#include "run/time_step.h"

namespace wep {

struct network_work;
struct q1d_step_state;
struct run_ops;
struct step_clock;

void solve(const run_ops& ops, network_work& net, q1d_step_state& fv, iter_record& rec, bool first,
           const step_clock& clock);

}  // namespace wep
