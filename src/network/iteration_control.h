// Changes of a time step from the Newton corrections, failed-solution detection and
// the convergence test of the 1D network iterations.
//
//   max_change_iter0()          after iteration 0: changes := corrections, largest changes
//   max_change_itern(i)         after iteration i >= 1: changes += 0.7 corrections
//   check_stability(i)          a correction that is NaN or beyond 1e38 is a failed solution
//   constrain_change()          optional limit of the stage change per step
//   invert_at_nodes()           invert elevation of every node (after the initial conditions)
//   changes_within_tolerances() the largest changes of the iteration within their
//                               tolerances (strict) and no stage below an invert
//   iteration_converged(i)      that test with the Modified Puls and diversion rules
//   converged_with_residuals(res)   the step driver's test: the changes within their
//                               tolerances and the rows' residuals res too (network/row_residuals.h);
//                               changes within while a residual is not count as a stall
//   residual_stalled_segment()  the upstream node of the segment whose residual stood largest
//                               when the tenth iteration of this step (counted from its first)
//                               found its changes within their tolerances and a row's residual
//                               over its own; held for the rest of the step (0: none)
//   step_corrections_turned()   whether a stage correction of this step turned back
//
// Module data read: mod_ccomp::dd, irowz, irowzsa, z, zminnode; c_iter (tolerances);
// mod_storage::sfareal, dzsacorl; mod_un_data::modpuls_ics_pt_a; mod_misc switches.
// Written: mod_ccomp::dz, dq, dz_error_a, dq_error_a, the largest changes (dz_max,
// nz_max, dq_max, nq_max, dzsa_max, nzsa_max); mod_storage::dzsa, dvsa; the first
// value of each section's and the correction of each storage area's result record;
// mod_misc::is_iter_unstable, is_unstable, time_unstable.
//
// Units: stages ft, flows cfs, volumes ft3.
#pragma once

#include <algorithm>
#include <cstdint>

#include "state/shared_blocks.h"

namespace wep {

// The depth under which a section counts as dry (a dry head, a section at its floor): twice the
// water-surface tolerance, at least 0.01 ft.
inline float head_dry_depth() { return std::max(2.0f * c_iter.tol_ws, 0.01f); }

// Whether section k, inside a reach, stood at the step's start no deeper than head_dry_depth
// while both its neighbours stood wet (deeper than that) and above it by more than that depth:
// a dry pool water runs into from both sides, which cannot stay dry through the step.
bool is_dry_pool_at_start(int32_t k);

inline constexpr float change_relaxation = 0.7f;  // share of a later iteration's correction applied

void max_change_iter0();
void max_change_itern(int32_t iteration);
// The fewest nodes of a network whose change scans (max_change_iter0, max_change_itern) a team
// of threads runs, outside a parallel region with more than one thread (a test lowers it).
extern int32_t change_scan_team_nodes;
void check_stability(int32_t iteration);
void constrain_change();
void invert_at_nodes();
struct residual_max;

bool changes_within_tolerances();
bool iteration_converged(int32_t iteration);
bool converged_with_residuals(const residual_max& res);
int32_t residual_stalled_segment();
// Whether a stage correction of this step's iterations turned back (the turn that damps the
// corrections).
bool step_corrections_turned();
// Whether a stall of the rows of reach `reach` is held in a plan with storage areas: a reach a
// storage area (not a 2D area) heads.
bool is_stall_held_reach(int32_t reach);

}  // namespace wep
