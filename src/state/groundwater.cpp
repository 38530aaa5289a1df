// Groundwater-interflow hydrographs of each reach (module mod_openmi).

#include "state/groundwater.h"

#include <algorithm>
#include "core/state_reset.h"

namespace wep::mod_openmi {

Array1<gw_omi> gw_omi_a;

void mod_gw_omi_alloc(int32_t n) { gw_omi_a.allocate(std::max<int32_t>(n, 0)); }

void mod_gw_omi_hydro_alloc(int32_t i, int32_t n) { gw_omi_a(i).hydro_xs_a.allocate(2, std::max<int32_t>(n, 0)); }

}  // namespace wep::mod_openmi

namespace wep::mod_openmi {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(gw_omi_a);
}  // namespace wep::mod_openmi
