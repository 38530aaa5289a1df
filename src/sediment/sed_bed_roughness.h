// Movable-bed roughness by bed-roughness range: for each range of consecutive nodes the
// reach-averaged hydraulics and bed grain sizes feed the Brownlie, Limerinos or van Rijn
// predictor, and the predicted n is stored for every node of the range in the per-node
// arrays of mod_sed (brownlie_a, limerinos_a, van_rijn_a) that the hydraulics then use.
//
//   sed_profile            steady profile, roughness update from it, steady profile again
//                          with profile_bed_roughness = 1 (the profiles with the caller's
//                          calls into the layers above the steady profile)
//   sed_profile_us         roughness update from the current unsteady solution; the
//                          property tables of the sections whose n changed are emptied
//   sed_rough_diameters    D50, D84, D90, D16 of a section's cover layer, or of its inactive
//                          layer when the cover is empty
//   sed_rough_grain        D50, D84, D90 and gradation coefficient of a section's cover
//                          layer, or of its inactive layer when the cover is empty
//   sed_roughness_average  averages of one range from the values of its nodes
//   sed_roughness_predict  the selected predictors for a range and their n into the arrays
//
// A range with a single cross section takes its slope from that section and the next
// computational section downstream (0 at a reach end, never negative); a range without
// a cross section, or whose nodes have no bed gradation, runs no predictor and keeps
// its n values. Module data: mod_sed (switches, ranges, marks and n arrays, sed_xs_a,
// sed_i_a, sed_con), mod_data::node_a, reach, wsprof, mod_ibc maps, mod_ccomp::z and q,
// mod_cxs::xs_tab_a. Units: ft, ft/s, ft2/s.
#pragma once

#include <cstdint>
#include <vector>

#include "hydraulics/hyd_records.h"

namespace wep {

struct job_c;
class steady_calls;

// The values one node contributes to its range.
struct sed_rough_node {
    bool is_xs = false;        // a cross section: counts in m and in the hydraulic sums
    bool is_slope = false;     // its slope pair lies within the range
    float slope = 0.0f;        // that pair's energy slope
    float slope_own = 0.0f;    // slope to the next computational section (>= 0, 0 at a reach end)
    float vel = 0.0f;          // main-channel velocity
    float hr = 0.0f;           // main-channel hydraulic radius
    float depth = 0.0f;        // main-channel hydraulic depth
    int32_t set = 0;           // parameter set noted for the section
    bool is_grain = false;     // a bed layer with mass supplied the diameters
    float d50 = 0.0f, d84 = 0.0f, d90 = 0.0f, sigma = 0.0f;
};

// Averages of a range.
struct sed_rough_avg {
    int32_t m = 0;             // cross sections counted
    bool is_grain = false;     // some node supplied diameters
    int32_t set = 0;           // parameter set noted at the last cross section
    float slope = 0.0f, vel = 0.0f, hr = 0.0f, depth = 0.0f, sigma = 0.0f;
    float d50 = 0.0f, d84 = 0.0f, d90 = 0.0f;
};

void sed_profile(job_c& jc, const steady_calls& up);
void sed_profile_us(xs_i& xs, xs_o& o);

// D50, D84, D90, D16 (ft) of the layer of section nxs that sets its roughness: the cover, or
// the inactive layer when the cover has no mass; false when neither has mass or a diameter
// is 0.
struct sed_rough_diam {
    float d50 = 0.0f, d84 = 0.0f, d90 = 0.0f, d16 = 0.0f;
};
bool sed_rough_diameters(int32_t nxs, sed_rough_diam& d);
// Diameters of the sediment section nxs into v (is_grain false when neither layer has mass).
void sed_rough_grain(int32_t nxs, sed_rough_node& v);
sed_rough_avg sed_roughness_average(const std::vector<sed_rough_node>& nodes);
// Nodes a..b; is_unsteady empties the property tables of nodes whose n changed.
void sed_roughness_predict(int32_t a, int32_t b, const sed_rough_avg& av, bool is_unsteady);

}  // namespace wep
