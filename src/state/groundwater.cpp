#include "state/groundwater.h"

#include <algorithm>

namespace wep::mod_openmi {

Array1<gw_omi> gw_omi_a;

void mod_gw_omi_alloc(int32_t n) { gw_omi_a.allocate(std::max<int32_t>(n, 0)); }

void mod_gw_omi_hydro_alloc(int32_t i, int32_t n) { gw_omi_a(i).hydro_xs_a.allocate(2, std::max<int32_t>(n, 0)); }

}  // namespace wep::mod_openmi
