// Set-up of one bank of a sediment cross section before its erosion step.
//
//   sed_bank_pack(rec, is_left)         copies the bank's own data into the working bank
//                                       (the record's `input` table)
//   sed_bank_beg(...)                   fall velocities, water table, the section's ground
//                                       line (with the first-use clean-up), then
//                                       bank_profile_from_ground
//   bank_profile_from_ground(...)       the bank profile in metres in the bank frame:
//                                       thinning, mirroring of a right bank, top, toe and
//                                       layer-boundary points, write-back of added points
//                                       into the ground line, vertical densification
//
// Ground lines in ft (single precision), bank profile in m (double), right-bank stations
// negated. The ground line written back is held to 700 points: a longer one is thinned
// (0.02 ft over the whole line) and, when still longer, the run stops naming the section.
// Points that would not fit the 750-point lists make room the same way: a full list is
// thinned over its whole length before the top and toe points are placed, and before the
// layer-boundary and face points are added it is thinned off the face (landward of the
// top, beyond the toe); when they still do not fit, the run stops naming the section.
#pragma once

#include <cstdint>

#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/xs_clip.h"
#include "state/xs_record.h"

namespace wep::bank {

void sed_bank_pack(sed_bank_xs& rec, bool is_left);

// Fall velocities of the 20 classes (ft/s x 0.3048) into every layer of the working bank.
void bank_fall_velocities(const sed_i& set, sed_bank_xs& rec);

// Relaxation of the water table toward the water surface, once per increment.
void bank_water_table(const sed_con_rec& con, sed_bank_xs& rec);

// Steps 5 to 17 of the set-up on the section's ground line `ground` (ft); `se` is the
// section's entry of mod_data::se_data_a (index rec.nxs) that receives added points.
void bank_profile_from_ground(const se_line& ground, sed_bank_xs& rec, bool is_left, se_data& se);

void sed_bank_beg(const sed_con_rec& con, const sed_i& set, xs_i& xs, sed_bank_xs& rec, bool is_left, se_data& se);

// Forget the sections cleaned up so far (a new run).
void reset_bank_setup();

}  // namespace wep::bank
