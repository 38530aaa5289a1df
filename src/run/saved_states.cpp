#include "run/saved_states.h"

#include "state/saved_step.h"

namespace wep {

void us_save_prev(int32_t slot) {
    // Slots exist only when something can restore them (time slicing, 1D/2D redo,
    // calibration or ungaged inflow); without them there is nothing to keep.
    if (!mod_tss::is_tss_any) return;
    mod_tss::save_slot(slot);
}

void us_restore_prev(int32_t slot) { mod_tss::restore_slot(slot); }

void us_save_prev_prof() { mod_tss::save_prof_output_clocks(); }

}  // namespace wep
