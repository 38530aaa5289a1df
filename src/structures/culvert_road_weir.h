// Road weir at a culvert crossing: the flow over the road for an upstream energy, and the
// upstream energy at which the road alone carries a given flow.
//
//   c_weir       flow over the road for an upstream energy: the weir over the crossing's road
//                section (`weir`: its crest line, ineffective areas and clipped ranges, the
//                submergence forms of the weir record against the tailwater of weir_c); the
//                energy kept in the weir output
//   c_weir_itr   energy at which the road weir carries the total flow (bracket, upward
//                search, refinement); the answer in cuv_c::eg_us_calc and eg_us
//   road_el_low, road_el_high   lowest and highest point of the road section's crest line
//   min_search_range(q)   smallest span of an upward headwater search for flow q (ft),
//                         also used by the inline structures' headwater search
//
// The weir record's coefficient may be rewritten by a sharp-crested coefficient formula (the
// callers pass their own copy of the record). Units: ft, cfs (the weir coefficient carries
// the units).
#pragma once

#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/xs_record.h"
#include "structures/culvert_records.h"
#include "structures/weir_flow.h"

namespace wep {

// Weir flow over the road section for the upstream energy eg with the tailwater of wc (first
// two fields); wo receives the weir output with eg as its energy. A coefficient below 0.001
// or undefined stops the run.
float c_weir(const job_c& jc, float eg, xs_i& road, weir_i& w, weir_c& wc, weir_flow_o& wo);

// q: total flow; eg_crit: critical energy of the upstream side for q. wo holds the weir flow
// at the answer.
void c_weir_itr(const job_c& jc, float q, cuv_c& x, xs_i& road, float eg_crit, weir_i& w, weir_c& wc, weir_flow_o& wo);

// Lowest and highest point of the crest line of a road section (ft).
float road_el_low(const xs_i& road);
float road_el_high(const xs_i& road);

// Smallest span of an upward headwater or energy search for a flow q (cfs), in ft.
float min_search_range(float q);

}  // namespace wep
