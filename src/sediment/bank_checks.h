// Checks of a new bank ground profile against the section's profile before the change,
// and the area between the two by soil layer. No step of the run calls them.
//
//   sed_bank_se_check(...)          end clipping (right bank), overhang removal, thinning,
//                                   the pass over equal points, limits at the section ends,
//                                   overhangs in front of the toe, extension to the ends,
//                                   lower envelope with the section profile
//   sed_bank_se_check1(p, is_left)  overhang removal: sed_bank_se_check1_left / _right
//   sed_bank_se_check2(rec, p)      overhangs in front of the toe of each bank with layers
//   sed_bank_se_area(...)           area between the profiles within each soil layer
//
// Profiles in ft, the section's own frame (stations increase left to right); layer
// elevations and toe stations of the bank record in m (right-bank stations negated).
#pragma once

#include <vector>

#include "state/mod_sed_bank.h"
#include "state/xs_record.h"

namespace wep::bank {

void sed_bank_se_check1_left(se_line& p);
void sed_bank_se_check1_right(se_line& p);
void sed_bank_se_check1(se_line& p, bool is_left);
// The pass over equal points of sed_bank_se_check (step 4), for a profile with equal
// consecutive points or decreasing stations; other profiles are left unchanged.
void equal_points_pass(se_line& p);
void sed_bank_se_check2(const sed_bank_xs& rec, se_line& p, bool is_left);
void sed_bank_se_check(sed_bank_xs& rec, const se_line& sec, se_line& p, bool is_left, float toe_sta, float toe_el,
                       float sta_a, float sta_b);
// Areas (ft2) between the new profile and the section profile by layer of the working bank.
std::vector<double> sed_bank_se_area(const sed_bank_xs& rec, const se_line& sec, const se_line& p, bool is_left);

}  // namespace wep::bank
