// The values of the unsteady sediment step (see sed_step_values.h).
#include "state/sed_step_values.h"

#include "core/state_reset.h"

namespace wep::sed_step_links {

bool is_unsteady_sed_comp_time = false;
bool is_skip_bathy = false, is_skip_grad = false;
Array1<hydro_ics_sed> hydro_ics_sed_a;

}  // namespace wep::sed_step_links

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_step_links::hydro_ics_sed_a, sed_step_links::is_unsteady_sed_comp_time,
                 sed_step_links::is_skip_grad, sed_step_links::is_skip_bathy);
}  // namespace wep
