// Mixed flow regime of the steady profile: a subcritical pass upstream, then a
// supercritical pass downstream; at each section the regime with the larger specific
// force controls, so a hydraulic jump lies where the two specific forces cross.
//
//   mix_prof   records a section's answer of the current pass in its mixed-flow record
//   mix_chck   supercritical pass: which regime controls at a section
//   mix_next   supercritical pass: the next section from which a supercritical
//              computation can start (critical subcritical answer, or supercritical
//              control recorded earlier)
//   mix_bnd    a supercritical pass does not continue into the upstream reaches of a
//              junction whose subcritical answers control there
//
// Module data: mod_data::wsprof (one mixed-flow record per cross section, by section
// number; words 1-6 and 27-35 are this family's), mod_data::junction, reach,
// mod_steady::reach_a, junction_a. Elevations ft, specific forces ft^3.
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"

namespace wep {

// The mixed-flow record of node ns's cross section (nullptr when it has none).
wsprof* mix_of_node(int32_t ns);

void mix_prof(int32_t nxs, float wsel, const job_c& jc, const xs_o& o, const crit_o& co, Array1<wsprof>& mix);
void mix_chck(const job_c& jc, int32_t nxs, const xs_o& o, Array1<wsprof>& mix);

// From node ns towards ns_end (direction step) finds the next supercritical start.
// Returns done when the reach end was passed without one. With a start, ns is one
// node past the start section and known = calc = the start section's hydraulics (a
// start whose water surface is given stays at ns: the walk computes it). A start at
// ns_end itself leaves ns past the reach and also returns done; the record of the
// first section then says whether supercritical computation is active.
bool mix_next(const job_c& jc, int32_t& ns, int32_t ns_end, int32_t step, step_recs& s, hyd_pr& known, hyd_pr& calc,
              Array1<wsprof>& mix);

// Junction jn in a supercritical pass: each upstream reach whose last section is
// subcritical-controlled with a subcritical answer that was not critical depth loses
// its supercritical-control marks, and the junction its supercritical crossing.
void mix_bnd(int32_t jn, Array1<wsprof>& mix);

}  // namespace wep
