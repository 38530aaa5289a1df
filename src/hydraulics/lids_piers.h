// Lidded sections (bridge decks, culvert tops), pier debris and pier blockage.
//
//   p_add     adds the property slices of the active sets into the combination
//   p_bot_rd  reconciles the property-slice stations of set 3 with set 1
//   ps_vrt    zero-width wall slices at the vertical faces of a lid outline
//   ps_vrt_c  whether one end of a slice is such a face
//   p_debris  rebuilds a section's lid and ground with the pier-debris rafts
//   p_d_lid   the debris outline polyline
//   p_area    area and static moment blocked by piers at a water surface
//
// Module data read: the pier tables of mod_pier (through t_p_get).
// Stations and elevations ft, areas ft2.
#pragma once

#include "hydraulics/conveyance.h"
#include "hydraulics/hyd_records.h"

namespace wep {

void p_add(slice_slots& s, const Fixed1<bool, 3>& is_active);
// a: set 1, b: set 3 (rebuilt where the rules say so), r: the result.
void p_bot_rd(prop_slices& a, prop_slices& b, prop_slices& r);
void ps_vrt(float ws, const se_line& se, const kslice& ksl, prop_slices& sl);
bool ps_vrt_c(float ws, const se_line& se, const kslice& ksl, const prop_slices& sl, int np, bool is_left);
// work is rebuilt from src with the debris applied (nothing when the debris
// starts above ws).
void p_debris(float ws, const xs_i& src, xs_i& work);
void p_d_lid(float ws, float elmax, const p_debris_set& deb, const se_line& set2, se_line& out);

struct pier_block {
    float area = 0.0f;      // blocked area (ft2)
    float m_static = 0.0f;  // blocked static moment (ft3)
};
pier_block p_area(float ws, xs_i& with_piers, xs_i& without_piers);

}  // namespace wep
