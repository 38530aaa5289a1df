// The steady profile's movable-bed calls (hydraulics/movable_bed_links.h) answered by the
// sediment model.
//
//   sed_steady_connect   from here on (until the next state reset) the record answers from
//                        the sediment model; before, as a model without sediment data
//   sed_steady_calls     the record: the diameters of a section's cover (or inactive) layer
//                        and the three roughness predictors (the option, counters,
//                        parameters and predicted n the steady profile reads from mod_sed
//                        itself); no transport-potential pass (the run adds it)
//   sed_steady_gradation, sed_steady_brown, sed_steady_limerinos, sed_steady_van_rijn
//                        the record's calls
//
// Diameters ft.
#pragma once

#include <cstdint>

#include "hydraulics/movable_bed_links.h"

namespace wep {

void sed_steady_connect();
const movable_bed_links::sed_calls& sed_steady_calls();

bool sed_steady_gradation(int32_t nxs, movable_bed_links::diameters& d);
float sed_steady_brown(float slope, float velocity, float radius, float sigma, float d50);
float sed_steady_limerinos(float d84, float velocity, float radius, float param);
float sed_steady_van_rijn(float depth, float velocity, float radius, float param, float d90, float d50,
                          float temperature);

}  // namespace wep
