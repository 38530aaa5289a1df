// Roughness adjustments of a cross section's working Manning's n values and of
// the conveyances the network solver reads from the property tables.
//
//   man_vert          n values from the vertical-variation table at a WS or flow
//   man_adj           n from roughness heights, then flow, seasonal and calibration factors
//   man_fr_k          n from roughness heights (rough-turbulent logarithmic law)
//   cvar_k_adj        divides tabulated conveyances and their slopes by the factors
//   cvar_k_flow_adj   factor of one flow-roughness row
//   cvar_k_seas_adj   factor of one seasonal row (wraps around the year)
//
// Module data read: mod_data::mann_coef, the four factor tables of mod_data,
// mod_cxs::un_mann_tab_*_pt_a, mod_tepo::ics2node, c_job_cont (current date).
// The bracket searches keep one saved index each between calls: not re-entrant.
// Roughness heights ft, flows cfs.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

void man_vert(float ws, float q, xs_i& xs);
void man_adj(float q, const se_line& se, xs_i& xs, const prop_slices& sl);
void man_fr_k(const se_line& se, xs_i& xs, const prop_slices& sl);

// Conveyances and their derivatives of one section, divided in place.
struct k_values {
    float k_ch = 0.0f;     // channel conveyance
    float k_ob = 0.0f;     // overbank conveyance
    float dk_ch = 0.0f;    // d(k_ch)/dz
    float dk_ob = 0.0f;    // d(k_ob)/dz
};
void cvar_k_adj(float q, int ics, k_values& kv);
// Factor of a row (0 or less: no factor); divides kv when positive.
float cvar_k_flow_adj(float q, const mann_tab_flow& row, k_values& kv);
float cvar_k_seas_adj(const mann_tab_seasonal& row, k_values& kv);

}  // namespace wep
