// Flow distribution of a section by subdivision and the water surface of a
// rating curve.
//
//   q_d_sta   subdivision stations (state/flow_dist_stations.h, shared
//             with the section loader)
//   q_distrb  nine-column table of the flow, area, perimeter, conveyance, depth
//             and velocity of each subdivision at the current water surface
//   ratcur    water surface of a rating curve for a flow, with its properties
//
// The subdivision stations come with the section record (q_dist). Module data
// read: mod_data::mann_coef. Stations ft, flows cfs.
#pragma once

#include "hydraulics/hyd_records.h"
#include "state/flow_dist_stations.h"

namespace wep {

// q: flow by subsection as split by the property computation; edge_l, edge_r the
// water edges.
void q_distrb(const region4& q, const xs_i& xs, xs_o& o, float edge_l, float edge_r);

// Rating curve of up to n points (elevations, flows ascending). is_above is set
// when the flow exceeds the last flow of the curve. Returns the water surface.
float ratcur(float q, const float* el, const float* qc, int n, xs_i& xs, xs_ctl& xc, xs_o& o, bool& is_above);

}  // namespace wep
