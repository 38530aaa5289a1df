// The books of one 2D step of an area: whether the water its solve left in the area is the
// water it held at the step's start with what its boundaries, reach ends and structures
// passed in the step, and a report of the first step of the run that made or lost much more.
//
//   q2d_step_books_begin(r, st)   when the area's step begins (before its reach ends and
//       boundaries book the step's volumes): the water in the area and the volumes passed in
//       and out so far (books_vol_beg, books_in_beg, books_out_beg)
//   q2d_step_books_check(a, st, r, links)   after the step's end has booked its volumes:
//       the water the step made (positive) or lost beyond what was passed; where that exceeds
//       a quarter of the water the area held at the step's start and what the step passed in
//       and out (and 4,356 ft^3, 0.1 acre-ft), the first such step of the area is reported: how much, the
//       cell whose water surface moved most that way in the step (where it lies, from and to
//       which surface) and its cause (the reach end whose faces hold it, else the face around
//       it with the largest velocity). The run's status is left as the volume accounting of
//       its end decides it.
//
// Plans whose steps a 1D/2D redo may solve again (its iterations or the boundary volume
// check on: a pass starts the area's solve from the step's start copies, which its surfaces
// do not yet show when the step begins) are not checked, nor a step after which the books are
// not kept ("SKIP_OUTPUT").
// Fields of q2d_area_state: vol_in, vol_out, vol_reach_in, vol_reach_out (read),
// books_vol_beg, books_in_beg, books_out_beg, is_books_reported (read and written). Module data: mod_time
// (the step's begin date), mod_redo (whether steps are solved again), the message buffer. Units: ft, ft^3, acre-ft in the report.
#pragma once

#include "coupling/q2d_links.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"

namespace wep {

void q2d_step_books_begin(solverregion2d::SolverRegion2D& r, q2d_area_state& st);
void q2d_step_books_check(const q2d_area& a, q2d_area_state& st, solverregion2d::SolverRegion2D& r,
                          const q2d_links& links);

// The water a step made (positive) or lost beyond its books, and whether it is past the share
// the check allows: held_beg the water at the step's start, passed the step's volume in and
// out (both counted positive), made its change of water less its net volume passed in.
bool q2d_step_books_broken(double held_beg, double passed, double made);

}  // namespace wep
