// The water the step end's stage floor puts into the reach a storage area heads, owed by the
// area.
//
//   pond_head_lift_note(n, z, floor)   section n lifted by the step's end from stage z to its
//                                      floor: the water that adds to the segments on either side
//                                      of it, where the plan is one whose area's row keeps the
//                                      books of its reach (is_pond_head_books_plan)
//   pond_head_hold_note(n, z_rows, z_held)   section n held by the step's first solve at
//                                      z_held under the stage z_rows its rows gave
//                                      (hold_first_rises_under_pond); pond_head_holds_clear()
//                                      forgets the step's holds (a later solve takes the held
//                                      stages into its rows, whose balance then keeps them)
//   pond_head_holds_taken()            at the end of a step accepted after its first solve: the
//                                      holds' water, taken from the segments on either side of
//                                      each held section, booked as the lifts' (in the plans of
//                                      is_pond_head_books_plan; where the reach keeps no books
//                                      the area's row owes all the step left unstored,
//                                      pond_head_limit_store_owed)
//   pond_head_lift_carry(owed)         water (ft3) the area's row owes as it owes the lifts'
//                                      (made water counted negative)
//   pond_head_lift_into(n)             the water so added to the segment from node n this step
//                                      (ft3; 0 where none)
//   pond_head_lift_booked(n)           the segment from node n keeps the books of that water
//                                      (its rows owe it to the next step): the area does not
//   pond_head_lift_store_owed()        after the step end's books: the storage area's row owes
//                                      the next step the water the lifts added that no segment
//                                      booked, since it last owed it, once that is more than a hundred-thousandth of
//                                      the water the area and the reach hold (no more than the
//                                      area then holds), and the step's notes are cleared
//   pond_head_lift_pending()           the lifts' water the area's row has not been charged
//                                      yet (ft3), which the books count as the area's owed
//   pond_head_lift_step_tables()       that water, for a restart file
//
// Reads: mod_cbnd (nodeu, noded, icsu), the tables' areas, mod_cxs (slgch, slgv), mod_storage
// (zsa, dzsa), the storage area's table. Writes: the storage area's books
// (store_books_of(1).owed).
#pragma once

#include <cstdint>
#include <vector>

#include "output/restart_step_tables.h"

namespace wep {

void pond_head_lift_note(int32_t n, float z, float floor);
void pond_head_hold_note(int32_t n, float z_rows, float z_held);
void pond_head_holds_clear();
void pond_head_holds_taken();
void pond_head_lift_carry(double owed);
float pond_head_lift_into(int32_t n);
void pond_head_lift_booked(int32_t n);
void pond_head_lift_store_owed();
double pond_head_lift_pending();
std::vector<step_table> pond_head_lift_step_tables();

}  // namespace wep
