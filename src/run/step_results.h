// The results of one time step or sub-step.
//
//   us_flow_results(ops, net, rec, first, is_time_slicing_needed, areas)   minimum-error fallback,
//        update of the unknowns (with the network's step record net), bookkeeping, host status
//        lines, the non-convergence table (the row of the 1D network and the row of the 2D area
//        of the run's areas with the largest error against its tolerance) and the progress of
//        the run; both rows are held back for a provisional step (to be sliced again, or a pass
//        of the 1D/2D redo that is not its last)
//   step_stamp()           the 18-character stamp of the step end shown to the host
//
// Module data: mod_ccomp (t, largest changes), mod_time (end calendar), c_iter
// (tolerances), mod_qvx_best (largest-error records), mod_misc (progress, heading
// switch, instability), mod_q2d (2D convergence summary, areas) with the areas' run states.
// Water surfaces and errors are shown in plan units.
#pragma once

#include <string>

#include "run/time_step.h"

namespace wep {

struct network_work;
struct q2d_run;
struct q1d_step_state;
struct run_ops;
struct step_clock;

// fv: the finite-volume network's step record; areas: the run's 2D areas (nullptr: none);
// clock: the step's clock.
void us_flow_results(const run_ops& ops, network_work& net, const q1d_step_state& fv, iter_record& rec, bool& first,
                     bool is_time_slicing_needed, const q2d_run* areas, const step_clock& clock);

// Number field of an error: F8.0 above 99999, else F8.1/F8.2/F8.3/F8.4 by the tolerance.
std::string error_field(float value, float tolerance);

}  // namespace wep
