// The steady profile's movable-bed hooks (hydraulics/movable_bed_links.h) connected to the
// sediment model.
//
//   sed_steady_connect   the diameters of a section's cover (or inactive) layer and the
//                        three roughness predictors (the option, counters, parameters and
//                        predicted n the steady profile reads from mod_sed itself)
//
// Diameters ft.
#pragma once

namespace wep {

void sed_steady_connect();

}  // namespace wep
