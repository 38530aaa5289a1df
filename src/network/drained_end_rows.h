// The downstream end of a reach a storage area heads, drained to its dry limit: its boundary
// row gives way to its stage held at the floor for the step.
//
//   drained_end_rows(cx)   each such end's row, written after the reaches' boundary rows
//   lateral_drained_rows(cx)  below each lateral structure out of a reach that takes the whole
//                          flow the reach brings it (its draw limited at the step's first
//                          iteration), the sections that stood dry at the step's start down to
//                          the first wet one, each held at its floor in place of the momentum
//                          row of the segment below it, and a dry normal-depth end the run
//                          reaches in place of its boundary row (after every other row builder)
//   floor_holds_step_tables()   what one step leaves the next (the sections the step's last
//                          iteration lifted to their floor, the step each end was last held
//                          in, the step last seen) as tables of a restart file's step-to-step
//                          states (output/restart_step_tables.h)
//
// Module data read: mod_cbnd (reach ends), mod_un_data::reach_un_a (boundary kinds and the
// normal-depth slope), mod_ccomp (rows), c_iter (tolerance).
#pragma once

#include <vector>

#include "network/network_rows_context.h"
#include "state/shared_blocks.h"
#include "output/restart_step_tables.h"

namespace wep {

// The depth under which a section stands on the film the step end's floor keeps (twice the
// floor's 1.1 tolerances): a section drained to its dry limit.
inline float floor_film_depth() { return 2.2f * c_iter.tol_ws; }

void drained_end_rows(const rows_context& cx);
void lateral_drained_rows(const rows_context& cx);
std::vector<step_table> floor_holds_step_tables();

}  // namespace wep
