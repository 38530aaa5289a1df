// Reach-end rows of the network matrix: downstream and upstream boundary rows, junction
// rows and the combination of the upstream row with a stage row.
//
//   dsbnd(cx, w, r, nr)       row r = irowz(last node) of reach nr: storage area, junction
//                             (flow balance or equal stages), stage or flow hydrograph,
//                             normal depth, rating curve; an end into a storage area, a
//                             junction's equal stages or a stage series that lies under the
//                             end's critical stage passes critical depth (the critical-end row)
//   dsbnd_1d_2d(cx, w, r, nr) the same for a reach that ends in a 2D area: the area's
//                             hand-over stage, or the end's rating curve
//   upbnd(cx, w, R, nr)       row R = irowz(first node) - 1 of reach nr: storage area (a head
//                             whose flow runs back into an area standing under its critical
//                             stage passes critical depth: the critical-head row), stage or
//                             flow hydrograph, junction (flow continuity or equal stages; the
//                             outgoing reaches of a split below a drop share its pool: the
//                             split's pool row)
//   un_j_bckwtr(cx, w, n, m, nr, j)  stage at the end node n of a reach entering junction j
//   un_j_bckwtr_split(cx, w, m, n, nr, j)  stage difference across a split junction (cached per
//                             iteration in w)
//   usb457(cx)                adds the stage row to the upstream row of stage-held reach ends
//                             (nothing once the run is unstable: no equations are built then)
//   usb_store_row(r)          the storage area's row that usb457 adds to the upstream row of
//                             reach r (0 when that end is no storage area)
//   store_head_dry_rows(cx)   the first segment's momentum row of each reach whose head is
//                             held dry this step below its storage area: the head's stage at
//                             its floor (run after every other row builder)
//   stopped_inflow_head_rows(cx)  the same for each reach whose head stood dry at the step's
//                             start under a flow series, with no flow entering it then, and
//                             for each split's outgoing reach shut on its sill with its head
//                             dry; while nothing enters the head by the step's end, the dry
//                             sections below it, down to the first wet one, are held too; and
//                             from the iteration after one that lifted a wet head from under
//                             its invert, where the series brings nothing by the step's end
//   fall_end_segment_rows(cx)  the momentum row of each segment, in a reach falling to a
//                             boundary end, whose lower section's stage stood under the bed of
//                             the upper section, deep enough to carry the flow with that section
//                             dry (above the last segment, deeper than the upper section too,
//                             on a segment falling at more than 1.5 %):
//                             the upper section's flow at its normal depth on the segment's bed
//                             slope (run before stopped_inflow_head_rows)
//   junction_fallback(sr, zds, dzp)  stage of a junction standard step that did not balance
// The rows of their own, private to the file: critical_end_row (a downstream end at its
// critical stage, or at the largest critical flow of its stage over a compound section's leap of
// the critical stage: end_critical_condition, its form held through the step once taken), steep_end_row (a steep reach's end into a storage area standing below its
// flow, at normal depth on the last segment's bed slope), critical_head_row (an upstream end at its critical stage, its flow leaving
// the reach into the storage area above), split_pool_row (the outgoing reaches of a split
// below a drop: the pool's level, or the flow over the drop as over a weir crest).
//
// Junction switches of the unsteady rows (module jct_un, set by the job initialisation):
//   is_flow_a(j)       the first upstream reach's downstream row carries the junction's flow
//                      balance (junction with several downstream reaches); the other reach ends
//                      equate stages
//   is_combining_a(j)  the downstream reach's upstream row carries the flow continuity
//                      (junction with one downstream reach); the upstream reaches equate stages
//
// What the rows keep from one call to the next (the rating-curve section record, the junction
// step's records, the split junction's cached difference) is the caller's boundary_work
// (network/network_work.h).
//
// cx: the iteration's rows context (network/network_rows_context.h): the stages, flows and their
// changes, theta, the right-hand side b and the row map the rows read and write.
// Notation: theta weighting, Ze = z + theta dz, Qe = q + theta dq; columns irowz(n)-1 (flow
// correction) and irowz(n) (stage correction); storage area s in column irowzsa(s). Every row
// reads coefficients x corrections = target - current value.
// Module data read besides the context: mod_cbnd, mod_ccomp (the matrix profile), mod_storage,
// mod_data::reach, junction, mod_un_data (reach_un_a, hydro_a, ext rating tables), mod_misc
// rating-curve list, mod_time warm-up ratio.
// Written: the matrix rows, b, store_qvx_a totals and slot flows, the boundary work.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "network/network_rows_context.h"
#include "network/network_work.h"
#include "state/junction_switches.h"

namespace wep {

void dsbnd(const rows_context& cx, boundary_work& w, int32_t r, int32_t nr);
int32_t dsbnd_1d_2d(const rows_context& cx, boundary_work& w, int32_t r, int32_t nr);
void upbnd(const rows_context& cx, boundary_work& w, int32_t r, int32_t nr);
float un_j_bckwtr(const rows_context& cx, boundary_work& w, int32_t n, int32_t m, int32_t nr, int32_t j);
float un_j_bckwtr_split(const rows_context& cx, boundary_work& w, int32_t m, int32_t n, int32_t nr, int32_t j);
void usb457(const rows_context& cx);
int32_t usb_store_row(int32_t r);
void store_head_dry_rows(const rows_context& cx);
void fall_end_segment_rows(const rows_context& cx);
void stopped_inflow_head_rows(const rows_context& cx);
// Whether the downstream end of reach `reach` is a stage series standing under the critical
// stage of the end's flow at the step's start (q > 0): its row then holds the end at that
// critical stage (the flow leaves it as over a free overfall), from the same starting values
// the row's choice is taken from.
bool stage_end_passes_critical(const rows_context& cx, int32_t reach);
// Whether the split junction j holds its incoming reach's end at the critical stage of its
// flow, as over a free overfall, from the step's starting values (split_pool_row's choice).
bool split_holds_end_critical(const rows_context& cx, int32_t j);
// Whether the head of reach nr, headed by a storage area, is held at the critical stage of its
// flow running back into the area for the rest of the step ending at step_end, its step having
// started with that flow running on down the reach (taken at the step's second iteration).
bool is_overfall_head(int32_t nr, double step_end);
// Whether the head of reach nr, headed by a storage area, stood at the step's start with its
// flow running back into the area under the critical stage of that flow.
bool is_critical_head_at_start(const rows_context& cx, int32_t nr);

// Result of one standard step across a junction, from a known section to an unknown one.
struct junction_step_result {
    bool is_balanced = false;  // the step converged
    float wsel = 0.0f;         // computed water surface
    float err = 0.0f;          // |energy error| of the computed water surface
    float tol = 0.0f;          // tolerance of the step
    float head_loss = 0.0f;
    bool is_crit = false;      // critical depth found at the unknown section
    float crit_wsel = 0.0f, crit_energy = 0.0f;
    float known_energy = 0.0f;
};
// Stage at the unknown section when the step did not balance: the critical stage where
// critical depth governs (critical energy above the known energy plus the head loss, at most
// 1), else the computed stage (error within 2 tolerances), the mean of the computed rise and
// the start-of-step difference dzp above the known stage zds (within 5), or 0.95 dzp above
// zds; never below a critical stage found.
float junction_fallback(const junction_step_result& sr, float zds, float dzp);

}  // namespace wep
