// Thinning of a bank cross section's ground line after bank change.
//
//   sed_bank_se_filter(e)   drops each intermediate point after which the line moves no
//                           more than 0.001 to the right of, nor above in magnitude, the
//                           last point kept; first and last points stay
//
// Works on line 1 (the ground line) of a cross section's entry of mod_data::se_data_a, in
// its own length unit, in single precision. A line of fewer than three points is left as
// it is.
#pragma once

#include "state/xs_clip.h"

namespace wep::bank {

void sed_bank_se_filter(se_data& e);

}  // namespace wep::bank
