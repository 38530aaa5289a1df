#include "run/sediment_step_links.h"

namespace wep::sed_step_links {

void reset() {
    is_unsteady_sed_comp_time = false;
    is_skip_bathy = is_skip_grad = false;
    hydro_ics_sed_a = {};
}

}  // namespace wep::sed_step_links
