// Mixed flow regime of the steady profile: a subcritical pass upstream, then a
// supercritical pass downstream; at each section the regime with the larger specific
// force controls, so a hydraulic jump lies where the two specific forces cross. The
// record of one section and the choice there are in hydraulics/steady_mixed_section.h.
//
//   mix_next   supercritical pass: the next section from which a supercritical
//              computation can start (critical subcritical answer, or supercritical
//              control recorded earlier)
//   mix_bnd    a supercritical pass does not continue into the upstream reaches of a
//              junction whose subcritical answers control there
//
// Module data: mod_data::wsprof (the mixed-flow records), mod_data::junction, reach,
// mod_steady::reach_a, junction_a. Elevations ft.
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"
#include "steady/steady_work.h"

namespace wep {

// From node ns towards ns_end (direction step) finds the next supercritical start.
// Returns done when the reach end was passed without one. With a start, ns is one
// node past the start section and known = calc = the start section's hydraulics (a
// start whose water surface is given stays at ns: the walk computes it). A start at
// ns_end itself leaves ns past the reach and also returns done; the record of the
// first section then says whether supercritical computation is active.
bool mix_next(steady_work& w, const job_c& jc, int32_t& ns, int32_t ns_end, int32_t step, step_recs& s,
              hyd_pr& known, hyd_pr& calc, Array1<wsprof>& mix);

// Junction jn in a supercritical pass: each upstream reach whose last section is
// subcritical-controlled with a subcritical answer that was not critical depth loses
// its supercritical-control marks, and the junction its supercritical crossing.
void mix_bnd(int32_t jn, Array1<wsprof>& mix);

}  // namespace wep
