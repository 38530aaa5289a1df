// Step-end update of the 1D network unknowns and the best-pass copy.
//
//   update_unknowns(ends, stores, clock, first_node)  applies the accepted changes dz, dq, dzsa
//                           of the step of clock:
//                           previous-step copies, invert floor, reach ends (into ends), extremes
//                           with their times, storage-area stages, volumes (the start volumes of
//                           the next step into stores) and flows with their warnings, cumulative
//                           volumes, abort on a too large stage change (its message names
//                           first_node, the section where the unconverged steps before it began,
//                           or, when 0, the section of the step's largest change)
//   copy_best(lat)          the current pass becomes the best one (result records, Modified
//                           Puls sections, what the lateral structures' rows in lat carried)
//   update_dq_error(dt_h)   volume error of every reach segment over the step (volume check)
// When the network is solved by its finite-volume region, the run's step-end update follows
// update_unknowns with the region's own face water surfaces, flows and storage-area stages
// (q1d_solve_copy_back of the finite-volume step, coupling/q1d_solve.h).
//
// Module data read and written: mod_ccomp (z, z_d_a, q, dz, dq, best/prev copies, extremes),
// mod_storage (zsa, zsa_d_a, dzsa, vsa, dvsa, qsa), mod_data::store_a, mod_un_data lateral
// and cumulative arrays, hy_tepo volumes, mod_misc (unstable, abort); the step's
// reach_end_work, storage_work and lateral_rows_work (network/network_work.h).
// Units: stages ft, flows cfs, times h, volumes ft3 (vsa, dq_error_fix_a) or acre-ft.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "network/network_work.h"
#include "state/mod_data.h"
#include "state/xs_tables.h"

namespace wep {

struct step_clock;

// The lowest stage a step's end leaves section n at: one and a tenth of the water-surface
// tolerance tol above its invert.
inline float stage_floor(int32_t n, float tol) { return 1.1f * tol + mod_data::table_invert(n); }

// Marks section n as held at a floor by a row in the present step (a dry head kept at its bed
// + the tolerance). The step's end lifts to stage_floor a section under it unless the rows
// settled it there carrying water downstream: a section whose flow was downstream at the
// step's start and is at its end, not held at a floor (by a row, or by the last iteration's
// changes, stage_floor_lift), above its invert, whose table conveys its flow at its stage and
// which lies in no reach the floor holds whole (one a lateral structure draws from or a storage
// area heads) keeps its stage. Such a section carries the water the boundaries brought it at
// that depth (a creek at a few cfs whose table depth is under the floor), and lifting it made
// water every step; a section drying with its flow still, or again, running back up the reach
// (a tributary draining from its starting profile) keeps the floor.
void stage_floor_hold(int32_t n);
// Section n lifted from at or under its invert by the present iteration's changes; the lifts
// of the iteration before are forgotten by stage_floor_lifts_clear, called before each
// iteration's changes are applied: a section lifted in an earlier iteration and solved for
// since is not held.
void stage_floor_lift(int32_t n);
void stage_floor_lifts_clear();
// Whether an iteration of the present step has lifted section n from at or under its invert
// (kept to the step's end, unlike the lifts stage_floor_lifts_clear forgets).
bool is_lifted_in_step(int32_t n);
// Whether the last iteration of the step before lifted section n from at or under its invert
// back to its floor (its correction asked it below the floor then).
bool was_pushed_under_floor(int32_t n);
// Those marks by node from 1 (1: lifted), for a restart file to keep and restore.
std::vector<int32_t>& pushed_under_floor_nodes();
// Whether flow q at stage z lies beyond what section n's table conveys there under a friction
// slope of one (Q^2 > K^2): a depth no flow of that size can have, which the rows reach only
// where they failed to hold the section (hundreds of cfs at a few thousandths of a foot).
bool is_beyond_its_table(int32_t n, float z, float q);
// Whether the step's end lifts section n, ending the step at stage z with flow q (q_start at
// the step's start), to its floor (stage_floor(n, tol)), by the marks of the present step.
bool is_lifted_to_floor(int32_t n, float z, float q_start, float q, float tol);

void update_unknowns(reach_end_work& ends, storage_work& stores, const step_clock& clock, int32_t first_node = 0);
void copy_best(lateral_rows_work& lat);
void update_dq_error(float dt_h);

}  // namespace wep
