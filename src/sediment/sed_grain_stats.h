// Class fractions and characteristic diameters of gradations.
//
//   sed_fraction(mass, extra, frac, first, last, use_extra)
//                       fractions of classes first..last of 20 class values over their sum
//                       (plus extra when use_extra); zero outside the range and when the sum
//                       is not positive
//   sed_get_diam(grade) D90, D84, D65, D50, D16 and D10 of the three gradations of the record
//                       from the percent finer at the class sizes (upper bounds, or the
//                       geometric means with mod_sed::is_pf_geo_mean)
//
// Reads mod_sed::class_size_a (ft), mod_sed::is_pf_geo_mean. Diameters in ft.
#pragma once

#include <cstdint>

#include "sediment/mod_sed.h"

namespace wep {

void sed_fraction(const float* mass, float extra, float* frac, int32_t first, int32_t last, bool use_extra);
void sed_get_diam(sed_grade& grade);

}  // namespace wep
