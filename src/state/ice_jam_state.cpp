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
    parent_icethk.deallocate();
    icethk_org.deallocate();
    max_icethk.deallocate();
    wsel_now.deallocate();
    wsel_last.deallocate();
    max_velocity_section.deallocate();
}
}  // namespace mod_ice_jam

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_ice_jam::parent_icethk, mod_ice_jam::nsec_ice_a, mod_ice_jam::is_ice_finished_a,
                 mod_ice_jam::num_rows, mod_ice_jam::num_ice, mod_ice_jam::is_first_call,
                 mod_ice_jam::ice_finished, mod_ice_jam::ice_reps, mod_ice_jam::icethk_org,
                 mod_ice_jam::max_icethk, mod_ice_jam::wsel_now, mod_ice_jam::wsel_last,
                 mod_ice_jam::max_velocity_section);
}  // namespace wep
