// The Newton iteration of one time step of the 1D network.
//
//   solve(ops, rec, first)   preparation of the step (date stamp, warm-up progress, detailed
//                       window, operation rules once), then passes of equation building,
//                       solution, changes, stability, limits and minimum-error bookkeeping
//                       until convergence, the limit, breakdown or a stalled error
//
// Module data: c_iter (limit and tolerances), c_job_cont (detailed-output window),
// mod_ccomp (largest changes, iterlast, t), mod_misc (instability and per-pass
// diagnostics), mod_un_data::is_iterating, mod_global (stall rule), rule sets.
// The unknowns are not changed here: the step results apply the changes.
#pragma once

#include "run/time_step.h"

namespace wep {

struct run_ops;

void solve(const run_ops& ops, iter_record& rec, bool first);

}  // namespace wep
