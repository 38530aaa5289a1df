// The 2D flow areas advanced over one 1D time step.
//
//   q2d_solve(run, clock, time, slice_out)   the step of clock: resets the 2D diagnostics; then either
//       all areas together (each prepared by q2d_solve_area, one step of the multi-area
//       solver over the whole 1D step, the end-of-step processing of each area), or, as
//       soon as one area has more than one time slice, the areas one after another, each
//       alone in its own number of equal sub-steps (result rows at the sub-step times of a
//       single-area 2D-only plan that writes every step, through slice_out; an "ITER2D="
//       line when water is in the areas); finally q2d_solve_end
//   q2d_solve_area(dt, r, a, st, run, fraction, time, clock)   one area for one 2D step: its
//       equation set, its start-of-step boundary values; a dry area gets equation set 0
//       (skipped by the solver); a wet one the initialisation type (3 while the 1D/2D redo
//       restarts the 2D step, else 2) and the time step dt; the area's control holds clock
//       (control.clock, read by the call-ups into the coupling) until the areas' solve is done
//   q2d_solve_beg(r, a, st, run)   "2D_INIT": the first call gives the first area the sloped
//       starting surfaces; every later call restarts it from its last surfaces, corrected in
//       cells whose face flows are out of balance by more than 10 % (only when the area keeps
//       its face flows and face water surfaces), and runs the engine's pre-step again
//   q2d_solve_end(run)   the largest Courant number over all areas, its face, cell and area
//
// Module data: mod_q2d diagnostics (reset here; written by the end-of-step processing and
// q2d_solve_end), mod_q2d::is_q2d_wet, the step clock handed in (length, begin), mod_time
// (date of the begin), mod_redo::is_redo_q2d_restart, mod_hdf_output::is_hdf_write_every,
// mod_data::is_q2d_only, custom flags "MAX_SHEAR" (51) and "2D_INIT" (70).
// Units: dt in s, times in h; flows ft^3/s.
#pragma once

#include <cstdint>
#include <functional>

#include "coupling/q2d_run.h"

namespace wep {

struct step_clock;

// Writes result rows at a 2D sub-step time t_end (h) with the date of that time (the run's
// output driver: stamp, due blocks, one output).
using q2d_slice_output = std::function<void(double t_end, int32_t year, int32_t month, int32_t day, double hour)>;

void q2d_solve(q2d_run& run, const step_clock& clock, float& time, const q2d_slice_output& slice_out = {});
void q2d_solve_area(double dt, solverregion2d::SolverRegion2D& r, q2d_area& a, q2d_area_state& st, q2d_run& run,
                    float fraction, float& time, const step_clock& clock);
void q2d_solve_beg(solverregion2d::SolverRegion2D& r, const q2d_area_state& st, q2d_run& run);
void q2d_solve_end(q2d_run& run);

}  // namespace wep
