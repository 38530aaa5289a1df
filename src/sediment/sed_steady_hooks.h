// The steady profile's movable-bed hooks (hydraulics/movable_bed_links.h) connected to the
// sediment model.
//
//   sed_steady_connect   the bed-roughness option and per-node counters of mod_sed, the
//                        diameters of a section's cover (or inactive) layer, the viscosity and
//                        temperature of the section's parameter set, the three roughness
//                        predictors, and the per-node predicted n of mod_sed (brownlie_a,
//                        limerinos_a, van_rijn_a) where the input allocated them
//
// Module data read: mod_sed (profile_bed_roughness, i_brownlie_a, i_limerinos_a,
// i_van_rijn_a and their n arrays, sed_xs_a, sed_i_a). Diameters ft, temperature deg C.
#pragma once

namespace wep {

void sed_steady_connect();

}  // namespace wep
