// Energy balance between two sections and its losses.
//
//   energy    water surface given by the energy balance at a trial water surface
//   headls    friction, contraction and expansion losses
//   lengwq    discharge-weighted reach length
//   egel      energy elevation of a water surface and velocity
//   ca_lt_kn  one trial of the standard step compared with the trial water surface
//
// Standard-step input words used: coef_c, coef_e (contraction and expansion
// coefficients), wsel_chg (the value of the extra-loss rule), chg_kind (the rule:
// 1 add the value, 5 add value x computed velocity head, 6 multiply the
// contraction/expansion loss), sftype (friction-slope method, 5 averaged
// subsection properties).
// Module data read: mod_data::grav_2. Lengths and elevations ft, flows cfs.
#pragma once

#include "hydraulics/hyd_records.h"
#include "state/node.h"
#include "state/xs_clip.h"

namespace wep {

// known / calc: property blocks of the known and the computed section.
void energy(bool is_subcritical, const ss_i& ss, const hyd_pr& known, ss_o& so, hyd_pr& calc);
void headls(bool is_subcritical, float coef, const ss_i& ss, const hyd_pr& known, const hyd_pr& calc, ss_o& so);
// len(1) receives the weighted length; len(2..4) are the subsection lengths.
void lengwq(const region4& qa, const region4& qb, region4& len);
float egel(float ws, float alpha, float vel);

// Result of one standard-step trial: the computed water surface is above, equal to
// or below the trial (none of them when it is not a number). is_nan: the properties
// at the trial could not be computed (water surface, flow or ground not a finite
// number); the caller treats the trial as failed.
struct trial_cmp {
    bool is_above = false;
    bool is_equal = false;
    bool is_below = false;
    bool is_nan = false;
};
trial_cmp ca_lt_kn(float ws_trial, bool is_strict, bool is_subcritical, const node& nd, const ss_i& ss,
                   const xs_i& src, xs_i& work, const hyd_pr& known, ss_o& so, xs_o& o, hyd_pr& calc);

}  // namespace wep
