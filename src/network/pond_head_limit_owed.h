// The water a step at the iteration limit leaves unstored in a storage area heading a reach and
// in that reach.
//
//   is_pond_head_books_plan()               whether the plan is one whose storage area's row
//                                           may keep its reach's books (below, at any step)
//   is_pond_head_plan()                     the same plan, its reach keeping its books or not
//   is_pond_head_limit_owed(is_converged)   whether the step's end owes the next step, by the
//                                           storage area's row, what the area and the reach
//                                           took in beyond the change of the water their tables
//                                           hold
//   pond_head_reach_water_at_start()        at the start of the step's end, before its stages
//                                           are updated: keeps the water the accounting counts
//                                           in the reach of a plan of one reach a storage area
//                                           heads, at the stages the step started from
//   pond_head_limit_prepare()               before the step end's books: keeps what the
//                                           storage area's row owed over the step
//   pond_head_note_segment(stored, owed_before)   a segment of the reach at the step's end: the
//                                           change of the water its tables hold and what it
//                                           owed over the step (ft3); it owes the next nothing
//   pond_head_limit_store_owed(clock, is_converged)   after the step end's books: what the
//                                           storage area's row owes the next step, where the
//                                           segments were noted, or in the plan whose reach keeps
//                                           no books of its segments (is_pond_head_plan), at a
//                                           converged step and at one at the limit within
//                                           limit_owed_ratio, with the change of the water the
//                                           accounting counts in the reach in their place
//
// Reads: mod_cbnd (nrch, nodeu, noded), mod_un_data (reach_un_a, d_q_sa_hydro,
// d_q_reach_hydro_lat), mod_ccomp (storage_reach_switched_a, storage_zone_a, q, q_prev_a),
// mod_storage (nsa, zsa, dzsa), the lateral structures' records and step-end flows, mod_time.
// Writes: the storage area's books (store_books_of(1).owed).
#pragma once

namespace wep {

struct step_clock;

// Whether a step that ended at the iteration limit owes the next step the residual of the
// continuity rows of the plan's one reach and of its storage area: the reach is headed by the
// plan's one storage area, which nothing but its own inflow and lateral structures into the
// reach or out of the model join otherwise; and the reach has kept the books of its segments
// with the tables' storage (switched, every point's storage the tables' change of its areas).
// The area's row owes it all: the flows and stages such a step accepts are its minimum-error
// iteration's at times, whose segments' inflows the last assembly does not hold.
bool is_pond_head_limit_owed(bool is_converged);
// The plan and reach of is_pond_head_limit_owed, whatever the step's end: the storage area's
// row may keep the books of its reach.
bool is_pond_head_books_plan();
// The plan of is_pond_head_books_plan, whether or not its reach keeps its segments' books.
bool is_pond_head_plan();
void pond_head_reach_water_at_start();
void pond_head_limit_prepare();
void pond_head_note_segment(float stored, float owed_before);
void pond_head_limit_store_owed(const step_clock& clock, bool is_converged);

}  // namespace wep
