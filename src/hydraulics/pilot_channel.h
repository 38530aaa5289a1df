// Pilot channel: a rectangular cut below the main channel that carries flow also
// when the rest of the section is dry.
//
//   hyd_pilot   adds the pilot channel to a property block, or makes it the whole
//               result of a dry section
//
// Module data read: mod_data::mann_coef, gravity, grav_2. Widths and depths ft.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// ws_calc: water surface of the geometry; is_dry: the section was dry before.
// The section record is restored before return.
void hyd_pilot(float ws_calc, float q, xs_i& xs, xs_o& o, hyd_pr& hp, bool is_dry);

}  // namespace wep
