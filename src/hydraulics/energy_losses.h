// Energy balance between two sections and its losses.
//
//   energy    water surface given by the energy balance at a trial water surface
//   headls    friction, contraction and expansion losses
//   lengwq    discharge-weighted reach length
//   egel      energy elevation of a water surface and velocity
//   ca_lt_kn  compares the balance's water surface with a trial one
//
// Module data read: mod_data::grav_2. Lengths and elevations ft, flows cfs.
#pragma once

#include "hydraulics/hyd_records.h"
#include "state/xs_clip.h"

namespace wep {

// hyd_known / hyd_calc: property blocks of the known and the computed section.
void energy(bool is_subcritical, const ss_i& ss, const hyd_pr& known, ss_o& so, hyd_pr& calc);
void headls(bool is_subcritical, float coef, const ss_i& ss, const hyd_pr& known, const hyd_pr& calc, ss_o& so);
void lengwq(const region4& qa, const region4& qb, region4& len);
float egel(float ws, float alpha, float vel);

}  // namespace wep
