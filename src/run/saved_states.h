// Saved states of whole time steps: the run driver's names for the save slots.
//
//   us_save_prev(slot)      the live 1D state into a slot
//   us_restore_prev(slot)   a slot back into the live state (4-byte stages rebuilt)
//   us_save_prev_prof()     output clocks of the slots after an output time
//
// The slot arrays and their copies are the model state's (mod_tss); slots 1..num_tss.
#pragma once

#include <cstdint>

namespace wep {

void us_save_prev(int32_t slot);
void us_restore_prev(int32_t slot);
void us_save_prev_prof();

}  // namespace wep
