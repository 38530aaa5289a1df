// Flow distribution of a section by subdivision and the water surface of a
// rating curve.
//
//   q_d_sta   subdivision stations of a section from the requested numbers of
//             subdivisions of each subsection (at most 801 stations)
//   q_distrb  nine-column table of the flow, area, perimeter, conveyance, depth
//             and velocity of each subdivision at the current water surface
//   ratcur    water surface of a rating curve for a flow, with its properties
//
// The subdivision stations come with the section record (q_dist). Module data
// read: mod_data::mann_coef. Stations ft, flows cfs.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// Stations into qd.sta(1..NQ+1) and NQ into qd.num, from the requested numbers
// qd.num_sub(1..3) (left overbank, channel, right overbank); the limits of
// ineffective areas in force and the stations of levees in force are kept as
// stations. The clip record is not used.
void q_d_sta(float chst_l, float chst_r, const se_line& se, const ineff& inf, const levee& lv, const clip& cl,
             q_dist& qd);

// q: flow by subsection as split by the property computation; edge_l, edge_r the
// water edges.
void q_distrb(const region4& q, const xs_i& xs, xs_o& o, float edge_l, float edge_r);

// Rating curve of up to n points (elevations, flows ascending). is_above is set
// when the flow exceeds the last flow of the curve. Returns the water surface.
float ratcur(float q, const float* el, const float* qc, int n, xs_i& xs, xs_ctl& xc, xs_o& o, bool& is_above);

}  // namespace wep
