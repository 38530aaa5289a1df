// Starting profile of an unsteady run at a culvert crossing, a bridge or a multiple-opening
// node: the section upstream of the crossing takes the headwater that the crossing's family
// of rating curves gives for the starting flow and the tailwater, so that the unsteady run
// starts on the same stage-flow relation it then computes the crossing with.
//
//   family_start_headwater(node, q, tw)   headwater of the family for a flow and a tailwater;
//                                         stores the start values of the interior boundary
//   crossing_start(ns, jc, s, known, calc) the reach walk's step across such a node
//   bridge_start_records(jc, nd, us, ws_ds) the results-file records of a bridge in the
//                                         starting profile
//   culvert_start_records(jc, nd, us, known) the same of a culvert crossing
//
// Module data read: mod_data::node_a, fam_rc_a, varo_ibc::ibc_con, mod_tepo::node2ibc,
// mod_data::wsprof. Written: mod_qvx_best::ibc_qvx_a (headwater, tailwater, flow and the flow
// derivatives of the boundary), mod_data::un_bck_log_a (the upstream section's row),
// mod_data::wsprof; the steady results file (a bridge's records). Elevations ft, flows cfs.
#pragma once

#include <cstdint>

namespace wep {

struct job_c;
struct node;
struct step_recs;
struct hyd_pr;

// Headwater of the family of rating curves of the structure at node `node` for flow q
// (its magnitude) and tailwater tw: the free-flow headwater (at least the curve's lowest
// headwater + 0.01) or, when neither the tailwater nor the flow lies outside the curves, the
// higher of it and the submerged headwater; never below the tailwater. Returns false (and
// leaves everything alone) when the node's interior boundary has no usable family.
bool family_start_headwater(int32_t node, float q, float tw, float& hw);

// Steps the reach walk of an unsteady run's starting profile across the crossing at node ns.
// The tailwater of the family is the water surface of known: the section below the node in
// a subcritical pass, the section above it (the walk comes from upstream) in a supercritical
// one. The upstream section takes the family's headwater, or a water surface set at it, and
// is booked in the mixed-flow records; known and calc take its values. ns then points at the
// upstream section in a subcritical pass and at the section below the node in a supercritical
// one, so that the walk's own step moves on past it; in the supercritical pass of a mixed
// profile the supercritical computation ends at the crossing (mod_data::wsprof(1)
// is_sup_control cleared), and the walk looks for its next start below. Returns false when
// the crossing has no family: then nothing is changed and the known section carries on.
bool crossing_start(int32_t& ns, job_c& jc, hyd_pr& known, hyd_pr& calc);

// The steady results-file records of the bridge at node nd in the starting profile of an
// unsteady run, in the first profile's block: the bridge record (its lengths, no results),
// then the internal section at the downstream face at the tailwater ws_ds, the one at the
// upstream face at the headwater, and the section before the bridge (us, computed at the
// headwater). Nothing is written before the results file is laid out.
void bridge_start_records(const job_c& jc, const node& nd, step_recs& us, float ws_ds);

// The records of the culvert crossing at node nd in the starting profile, in the current
// profile's block: the crossing's record of a computation at no flow (its set-up and end
// values, no results), then the section before it (us, computed at the headwater). known:
// the block of the section after the crossing.
void culvert_start_records(const job_c& jc, const node& nd, step_recs& us, const hyd_pr& known);

}  // namespace wep
