// Roughness adjustments of a cross section's working Manning's n values and of
// the conveyances the network solver reads from the property tables.
//
//   man_vert          n values from the vertical-variation table at a WS or flow
//   man_adj           n from roughness heights, then flow, seasonal and calibration factors
//   man_fr_k          n from roughness heights (rough-turbulent logarithmic law)
//   cvar_k_adj        divides tabulated conveyances and their slopes by the factors
//   cvar_k_adj_mark_sections  marks once the sections no table adjusts (cvar_k_adj_none)
//   cvar_k_flow_adj   factor of one flow-roughness row
//   cvar_k_seas_adj   factor of one seasonal row (wraps around the year)
//
// Module data read: mod_data::mann_coef, the four factor tables of mod_data,
// mod_cxs::un_mann_tab_*_pt_a, mod_tepo::ics2node, c_job_cont (current date).
// The bracket searches keep one saved index each between calls: not re-entrant.
// Roughness heights ft, flows cfs.
#pragma once

#include <cstddef>
#include <vector>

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

// By section (indexed by the section, 1 up): 1 where no table adjusts its conveyances, so that
// cvar_k_adj leaves them as they are. Empty until cvar_k_adj_mark_sections fills it from the
// table pointers (set once a run, before its first step); a section it does not cover takes
// cvar_k_adj's whole path.
namespace k_adj_marks {
extern std::vector<unsigned char> none;
}
void cvar_k_adj_mark_sections();
// Whether node nd's table pointers name no table (a node outside a pointer array: not known,
// false).
bool node_without_tables(int nd);
inline bool cvar_k_adj_none(int ics) {
    return static_cast<std::size_t>(ics) < k_adj_marks::none.size() && k_adj_marks::none[static_cast<std::size_t>(ics)];
}
// Factor of a row (0 or less: no factor); divides kv when positive.
float cvar_k_flow_adj(float q, const mann_tab_flow& row, k_values& kv);
float cvar_k_seas_adj(const mann_tab_seasonal& row, k_values& kv);

}  // namespace wep
