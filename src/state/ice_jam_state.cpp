// Module mod_ice_jam (see ice_jam_state.h).
#include "state/ice_jam_state.h"

#include "core/state_reset.h"

namespace wep {

namespace mod_ice_jam {
Array1<ice_seg> nsec_ice_a;
Array1<bool> is_ice_finished_a;
int32_t num_ice = 0;
int32_t num_rows = 0;
bool is_first_call = true;
bool ice_finished = false;
int32_t ice_reps = 0;
Array2<float> parent_icethk;
Array2<float> icethk_org;
Array1<float> max_icethk;
Array1<float> wsel_now;
Array1<float> wsel_last;
Array1<bool> max_velocity_section;

void reset() {
    nsec_ice_a.deallocate();
    is_ice_finished_a.deallocate();
    num_ice = num_rows = 0;
    is_first_call = true;
    ice_finished = false;
    ice_reps = 0;
    deallocate_all(parent_icethk, icethk_org, max_icethk, wsel_now, wsel_last, max_velocity_section);
}
}  // namespace mod_ice_jam

}  // namespace wep

namespace wep::mod_ice_jam {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(parent_icethk, nsec_ice_a, is_ice_finished_a, num_rows, num_ice, is_first_call, ice_finished, ice_reps,
                 icethk_org, max_icethk, wsel_now, wsel_last, max_velocity_section);
}  // namespace wep::mod_ice_jam
