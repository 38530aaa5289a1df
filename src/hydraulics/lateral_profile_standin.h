// Stand-in for the lateral-structure hydraulics at the start of a steady profile.
//
//   lw_prof_results_zero_standin   zeroes the per-profile result arrays and values of one
//                                  lateral structure's computation state (stand-in: nothing;
//                                  the arrays belong to the lateral-structure hydraulics,
//                                  which fixes their place in the computation state)
#pragma once

namespace wep {

struct l_weir_c;

void lw_prof_results_zero_standin(l_weir_c& c);

}  // namespace wep
