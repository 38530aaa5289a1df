// Grain fractions and characteristic diameters of gradations.
//
//   sed_fraction(mass, extra, frac, first, last, use_extra)   class masses to fractions over
//                                     the classes first..last (the extra mass, when used,
//                                     counts in the denominator only); all 0 without mass
//   sed_get_diam(grade)               D90, D84, D65, D50, D16 and D10 (ft) of the three
//                                     gradations of a record from their class fractions
//
// Reads mod_sed::class_size_a (ft) and mod_sed::is_pf_geo_mean (class sizes at the
// geometric means instead of the upper bounds).
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "sediment/mod_sed.h"

namespace wep {

void sed_fraction(const float* mass, float extra, float* frac, int32_t first, int32_t last, bool use_extra);
void sed_get_diam(sed_grade& grade);

}  // namespace wep
