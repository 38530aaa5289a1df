// Entry of a culvert crossing: the energy upstream of the culverts of a node (or of a
// storage-area connection) for a total flow and a known downstream state.
//
//   culvert   set-up, flow split among the groups, road-weir share, end values, and on
//             request the upstream water surface for the energy
//   c_beg     set-up of one computation: flags, road-weir-only test, shut barrels, reverse
//             flow, encroachment cut-off, group slopes and areas, small groups
//   c_sc_pk   deep copy of the storage-area connection part of a crossing
//
// The upstream, downstream and road (internal) sections are the caller's; a reversed flow
// exchanges their roles for the computation and gives them back at its end. Crossing
// values the model records do not hold (shut directions, given upstream values,
// encroachment stations, split tolerances) are set by the caller in cuv_c.
// In the supercritical pass of a mixed-regime profile the crossing's records and its first
// group's records that the subcritical pass stored in the current profile's block of the
// steady results file are read back (steady_writers::o_cuv, o_clv at the node's
// record offset), and the end values book the section below a jet in the mixed-flow
// records of mod_data::wsprof.
// Flags: crossing notes 35 and 46 here; the rest from the group computations.
// Units: ft, ft2, cfs.
#pragma once

#include <array>

#include "hydraulics/critical_refine.h"
#include "hydraulics/hyd_records.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "structures/culvert_end_values.h"
#include "structures/culvert_records.h"

namespace wep {

// Upstream energy of the culverts of a crossing for the flow q (replaced by its absolute
// value). known: hydraulic block of the known section (downstream in a subcritical profile,
// upstream in a supercritical one). Returns the energy also in eg_out; with is_ws the
// upstream water surface is found for it.
void culvert(float& q, const job_c& jc, const node& nd, hyd_pr& known, const cuv_i& ci, cuv_c& x, c_out_words& out,
             std::array<clvrt_i, 10>& gi, std::array<clvrt_c, 10>& gc, std::array<clvrt_o, 10>& go, xs_i& xs_us,
             xs_i& xs_ds, xs_i& xs_in, xs_o& o_us, xs_o& o_ds, xs_o& o_ds_saved, crit_ctl& cc, crit_o& co,
             crit_o& co_2, weir_i& w, weir_c& wc, weir_flow_o& wo, wsprof& mix, float& eg_out, bool& is_ws,
             flag_set& flags);

void c_sc_pk(const c_sc& src, c_sc& dst);

// Lowest ground point of a section's station-elevation line (ft).
float c_low_point(const xs_i& xs);

}  // namespace wep
