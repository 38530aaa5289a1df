// Groundwater-interflow hydrographs of each reach (module mod_openmi).
//
// Routines:
//   mod_gw_omi_alloc(n)          one default record per reach (frees first)
//   mod_gw_omi_hydro_alloc(i, n) the (2, n) hydrograph list of reach i
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

struct gw_omi {
    int32_t num_xs = 0;           // cross sections of the reach
    Array2<int32_t> hydro_xs_a;   // (2, num_hydro): entry in hydro_ground_a, position of its first section
    int32_t num_hydro = 0;        // groundwater hydrographs of the reach
};

namespace mod_openmi {
extern Array1<gw_omi> gw_omi_a;

void mod_gw_omi_alloc(int32_t n);
void mod_gw_omi_hydro_alloc(int32_t i, int32_t n);
}  // namespace mod_openmi

}  // namespace wep
