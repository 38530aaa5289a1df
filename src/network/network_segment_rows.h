// The four-point implicit continuity and momentum rows of the reach segments of one Newton
// iteration, and the section values they leave.
//
//   segment_rows(cx, reach, first, last, node_first, checked)  the rows of the segments from
//                                  section first to last (points node_first..) of reach
//                                  `reach` (0: part of a reach); checked: the zero and
//                                  not-a-number fall-backs and the flow-error correction
//   segment_values(cx, reach)      only the section values of an ordinary reach's segment rows
//                                  (false, nothing done: a reach with a groundwater link)
//   is_reach_independent(cx, reach)  the reach's segment rows write nothing shared
//   segment_controls_prepare()     sizes the stores of the steep stretches' controls for the
//                                  network's reaches and sections (before the rows are written)
//   segment_end_conditions_prepare()  sizes only the reaches' store (the section values of a
//                                  finite-volume network read no section's control)
//   rows_last_step_converged()  whether the last step converged (the next step's choices relax
//       from its own only then), kept from step to step
//   segment_controls_step_table()  those records as the table "sections" of a restart file's
//                                  step-to-step states (output/restart_step_tables.h): one
//                                  record a section, by its index from 0
//   control_change_share(end, applied)  the share of an iteration's changes that keeps the
//                                  flow at the step's controls over supercritical stretches
//                                  within a bound
//   apply_end_condition(cx, reach) the downstream boundary row of the reach replaced by a
//                                  control's condition carried to its end
//   stretch_rows_in_order(cx)      the rows of the stretches below controls in the order the
//                                  elimination takes, once every row builder has written
//   stretch_rows_prepare()         sizes their record (by segment_controls_prepare)
//   matrix_reach_seg(cx, first, last)   segment rows of part of a reach, no boundary rows
//   matrix_slope(ics, v1, v2, dxe) contraction/expansion and minor-loss slope
//   exact_continuity(node)         continuity row replaced by exact flow continuity
//   section_velocities()           the sections' velocities at their current stages and flows
//   wetting_front_marks_clear()    clears the marks of the step for the next one
//   wetting_front_untested(cx)     the first iteration's solved change meets the wetting-front test
//   storage_split_prepare()        sizes the owed water, the stages' pieces and the wetting-front marks of the points
//   continuity_inflows()           the other inflows of the segments' continuity rows after an assembly
//   storage_owed_at_step_end(clock, is_converged)  water the continuity rows of an accepted step let through beyond the accounting's change
//
// The rows' rules: the stage derivatives of the friction mean the residual takes where the
// arithmetic mean's would turn a row around; friction leaning upstream on segments long
// against their flow's settling distance; the inertia of supercritical segments dropped; the
// critical stage held at the top of a steep stretch (steep_stretch_control), its condition
// carried down the stretch to the row the supercritical flow leaves free; the segment above
// such a control writes its momentum row with the area of the ends' mean velocity; a point
// ahead of a wetting front over shallow flow whose centred storage fails books its storage in
// the segment above it for the rest of the step; the storage of a section whose stage crosses
// a row, bank or storage elevation of its table is the tables' change of its areas, and what
// flowed into each segment of such a reach over the accepted step beyond the change of the
// water the volume accounting counts in it is owed to the next step.
//
// cx: the iteration's rows context (network_rows_context.h): stages, flows and their changes,
// theta, the step's clock, the right-hand side b, the row map and the section tables.
// Module data read besides: mod_cbnd (reaches); mod_cxs::slgch, slgv, xmile; mod_data::gravity;
// mod_tepo::sftype; mod_un_con (Froude reduction); mod_un_data (loss coefficients,
// groundwater links); mod_un_custom (dq factor). Written: mod_ccomp::asky, b,
// length_weighted_a, dxequiv, vob, vch, vavg, vel_total_a, vel_ch_a, xstw, the wetting-front
// marks, the floodplain storage's books (storage_owed_a, continuity_inflow_a, ...); the controls of the steep stretches (this file's stores, kept from step to step).
// Units: ft, cfs, ft2, seconds inside the rows; the step length dt_sec (s) from the step's clock.
#pragma once

#include <cstdint>

#include "network/network_rows_context.h"
#include "output/restart_step_tables.h"

namespace wep {

void segment_rows(const rows_context& cx, int32_t reach, int32_t ics_first, int32_t ics_last, int32_t node_first,
                  bool checked);
bool segment_values(const rows_context& cx, int32_t reach);
bool is_reach_independent(const rows_context& cx, int32_t reach);
void segment_controls_prepare();
void segment_end_conditions_prepare();
step_table segment_controls_step_table();
bool& rows_last_step_converged();
void apply_end_condition(const rows_context& cx, int32_t reach);
void stretch_rows_in_order(const rows_context& cx);
void stretch_rows_prepare();

// The share of an iteration's changes applied where a steep-stretch control decided for the
// step over a supercritical stretch (kind 1: its critical condition carried down the stretch)
// would move far: where that stretch runs near critical flow the rows' system is nearly
// singular, and one correction can throw the control's flow far off (doubled and more), from
// which the iterations do not come back. Each iteration's changes (applied times the
// corrections) are then applied in part, all by the same share, so that the flow at no such
// control moves by more than control_flow_change_share of its flow at the step's start in one
// iteration (or of the flow running down to it, where the stretch stood drained below it:
// drained_control_factor). A control whose flow jumps within the segment below (kind 2)
// carries no condition down and is left out. Returns that share (1: no control moves so far). step_end: the step's
// end (its clock's d_t_end), the stamp of the controls decided for it.
inline constexpr float control_flow_change_share = 0.3f;
// A control whose flow at the step's start stood under the largest flow above it in its reach by
// more than this factor (a stretch drained below a returning inflow) is bounded by that flow.
inline constexpr float drained_control_factor = 10.0f;
float control_change_share(double step_end, float applied);
void matrix_reach_seg(const rows_context& cx, int32_t first, int32_t last);

// Loss slope of a segment and its flow-derivative terms.
struct matrix_slope_values {
    float svh1 = 0.0f;  // flow-derivative term at the upstream end (times 1/Q1)
    float svh2 = 0.0f;  // flow-derivative term at the downstream end (times 1/Q2)
    float svh = 0.0f;   // loss slope added to the friction slope
};
matrix_slope_values matrix_slope(int32_t ics, float v1, float v2, float dxe);

void exact_continuity(int32_t node);

// The channel, overbank and mean velocities and the top width of every reach section at its
// current stage and flow, as the rows of an assembly leave them: the results' values before
// any step has been assembled (the first row of a run continued from a restart file).
void section_velocities();

// At the end of an accepted step: the next step starts with no point ahead of a front.
void wetting_front_marks_clear();

// Whether the change the first iteration of a step solved for (cx's dz and dq) meets the
// wetting-front test at a point of a reach whose rows take the marks (the points are marked
// only where the rows of the next iteration are written from it): the first iteration's rows
// had no estimate of the step to test, and a step that stops there, its changes within their
// tolerances (short steps over shallow water), keeps the centred storage that draws the point
// ahead of the front down.
bool wetting_front_untested(const rows_context& cx);

// At the end of an accepted step, after its changes are applied: for every segment of an
// ordinary reach a stage of which has crossed the bank or the storage elevation of its
// section or a point of which has been ahead of a wetting front
// (mod_ccomp::storage_reach_switched_a), what flowed into it over the step beyond the
// change of the water the volume accounting counts in it at the stages the step leaves (the
// Newton iterations stop within their tolerance, the linearised storage of the rows is not
// the tables' change, and across the floodplains' widths that leaves water the accounting
// counts as made or lost); the next step's row takes it in. A reach's first step end after
// it is switched takes in, in plans whose rows take only end flows and lateral inflows, what
// its rows let through since the simulation window began (mod_ccomp::storage_books_a). Other
// reaches owe nothing, and so does every reach after a step that ended at the iteration limit
// (not is_converged: the books start again after it). Into mod_ccomp::storage_owed_a. Before
// the step's wetting-front marks are cleared (wetting_front_marks_clear).
void storage_owed_at_step_end(const step_clock& clock, bool is_converged);

// Sizes, at their first use, the points' water owed by the last step, the pieces of their
// stages about their sections' bank and storage elevations, the reaches' marks of a stage
// that crossed one (mod_ccomp::storage_owed_a, storage_zone_a, storage_range_a,
// storage_reach_switched_a), and the marks of the points whose storage over the step is
// booked whole in the continuity row of the segment above them (a wetting front over shallow
// flow) and of their reaches (storage_upstream_a, storage_front_reach_a).
void storage_split_prepare();

// After an assembly: the inflows of every segment's continuity row other than its end
// flows, storage and owed water (mod_ccomp::continuity_inflow_a), from the row's right-hand
// side and the part the segment rows wrote.
void continuity_inflows();

}  // namespace wep
