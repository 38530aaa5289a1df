// The values of the unsteady sediment step (see sed_step_values.h).
#include "state/sed_step_values.h"

#include "core/state_reset.h"

namespace wep::sed_step_links {

bool is_unsteady_sed_comp_time = false;
bool is_skip_bathy = false, is_skip_grad = false;
Array1<hydro_ics_sed> hydro_ics_sed_a;

}  // namespace wep::sed_step_links

namespace wep::sed_step_links {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hydro_ics_sed_a, is_unsteady_sed_comp_time, is_skip_grad, is_skip_bathy);
}  // namespace wep::sed_step_links
