// Lateral structures between the network and a 2D area after the network has solved a step:
// the flow the area is given (or gives) over each structure made the same as the flow the
// network's rows took out of (or put into) the reach or the storage area.
//
//   q2d_lat_accept_1d(run, rows, min_err)
//                            for every flow-form structure from a reach or a storage area into
//                            a 2D area, or from a 2D area into a storage area or a reach, and
//                            every stage-form structure with gates, culverts or an outlet
//                            rating curve (its weir has no linear terms: the change is its
//                            openings'), whose rows the
//                            last assembly formed: the network side's flows brought to the
//                            accepted stage changes by the linear terms the rows carried
//                            (latspw_flow_change: per headwater interval of a reach or tailwater
//                            interval of a tailwater reach, one term of a storage area's row), and the change of their sum shared over the
//                            2D side's cells (by their derivatives with respect to the network
//                            side's stage), so that the two sides exchange one volume; out of a
//                            2D area with remote ends the structure stays as evaluated; the
//                            terms are taken once (a second call
//                            before the next assembly changes nothing). A structure whose
//                            culvert barrels, gate openings or outlets end at remote 2D cells
//                            parts the change between its side line and those elements by their
//                            flows' magnitudes (the side line none while it carries nothing):
//                            the elements' flows take their part by their own magnitudes, and
//                            the remote cells receive it by their weights when the area's step
//                            starts (q2d_remote_lat_beg); their group results follow; a
//                            stage-form structure's segment flows on both sides follow its
//                            cells, so that every 2D sub-step of the step passes the same
//                            flows to the cells behind its boundary cells; a structure from a
//                            reach into an area passes only the water the reach had: where a
//                            section of its headwater intervals ends the step held at its
//                            floor (one and a tenth of the water-surface tolerance above its
//                            invert), the water the floor puts back, what the continuity of
//                            the segments beside that section lost beyond the water they held
//                            (their weighted flows in and out, lateral flows and change of
//                            water from the section tables, as the volume accounting counts
//                            it), is taken off the flows of the intervals beside it, by their
//                            flows, none below nothing; a stage-form weir from a reach whose rows carried the area's
//                            take with its slope (no breach): the weir's segment flows brought to
//                            the accepted stage changes the same way (the kept iteration's where
//                            the step falls back to it), so that the river's give in the step's
//                            books is what its rows took
//
// Why: the network evaluates a structure at the stages of an iteration and carries its
// derivative times the stage correction in the continuity rows; the structure's cell flows
// that the 2D step reads are those of the evaluation. Where the derivative is large (a
// submerged weir with nearly equal stages on both sides) the two differ by much of the flow.
// A storage area's row alike: without the term, the storage area loses the flow of the solved
// stages, the area gains that of the evaluation.
// A draw that takes the reach below its bed: the rows take the water, the floor gives it back to
// the dry section, and without the cut the area would keep water the reach never had (a low
// base flow drawn whole by an opening on the bed made water for as long as the run lasted).
// Reads the run's lateral links (internal structures and stage-form ones without such openings
// are left as they are) and
// the network's step record: the rows of its last assembly and of its best iteration, taken
// here (rows), and whether the step falls back to its minimum-error iteration (min_err);
// writes the structures' cell flows (hw_cell_q, tw_cell_q), q_total, the flows of their remote
// elements (clv_grp_q, gate_grp_q, q_ts, q_lrc) with their groups' results and q_remote_ds,
// and the total and component flows of their current and best-iteration result records (cfs).
#pragma once

#include "coupling/q2d_run.h"
#include "network/network_work.h"

namespace wep {

void q2d_lat_accept_1d(q2d_run& run, lateral_rows_work& rows, const min_error_work& min_err);

}  // namespace wep
