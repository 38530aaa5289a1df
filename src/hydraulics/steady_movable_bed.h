// Movable-bed roughness of the steady profile: in a quasi-steady sediment run the channel n
// of a section whose roughness is predicted from its bed material is iterated together
// with the water surface.
//
//   std_sed             the standard step of such runs: three passes of std_brek with
//                       tightening tolerance, each after a roughness update
//   std_sed_brown       new channel n by the Brownlie predictor
//   std_sed_limerinos   new channel n by the Limerinos predictor
//   std_sed_van_rijn    new channel n by the van Rijn predictor
//   empty_property_table(ics)  empties the on-demand property table of computational
//                       section ics (rebuilt on its next use)
//
// Each predictor stores its n for the node, sets the section's n to that single value with
// its predictor switch on, and invalidates the section's on-demand property table when the
// n changed. Module data: mod_data::wsprof, node_a (read); mod_cxs::xs_tab_a (written);
// the sediment state through movable_bed_links (the predictors through the record sed). Elevations ft, velocities ft/s.
#pragma once

#include <cstdint>

#include "hydraulics/movable_bed_links.h"
#include "hydraulics/steady_records.h"

namespace wep {

void std_sed(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);

// Each returns the new n. ns: the section's node; xs: its record (n written); o: its
// properties at the current water surface.
float std_sed_brown(const movable_bed_links::sed_calls& sed, int32_t ns, xs_i& xs, const xs_o& o, float sigma, float d50);
float std_sed_limerinos(const movable_bed_links::sed_calls& sed, float param, int32_t ns, xs_i& xs, const xs_o& o, float d84);
float std_sed_van_rijn(const movable_bed_links::sed_calls& sed, float param, int32_t ns, xs_i& xs, const xs_o& o, float d90, float d50, float temperature);
void empty_property_table(int32_t ics);

}  // namespace wep
