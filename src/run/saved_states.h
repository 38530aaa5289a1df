// Saved states of whole time steps: the run driver's names for the save slots.
//
//   us_save_prev(slot)      the live 1D state into a slot, with the breach erosion model
//   us_restore_prev(slot)   a slot back into the live state (4-byte stages rebuilt), with the
//                           breach erosion model
//   us_save_prev_prof()     output clocks of the slots after an output time
//   us_save_run_start()     with slot 1 at the saved start of a run: the step length chosen
//                           for the next step and the adaptive-step counters behind it
//   us_restore_run_start()  those back, for a repetition of the run from slot 1; the
//                           repetition's first step then takes that length as it is
//   take_run_start_step()   true once after us_restore_run_start (the outer loop asks it
//                           whether to keep the restored step length instead of choosing)
//
// The slot arrays and their copies are the model state's (mod_tss); slots 1..num_tss.
#pragma once

#include <cstdint>

namespace wep {

void us_save_prev(int32_t slot);
void us_restore_prev(int32_t slot);
void us_save_prev_prof();
void us_save_run_start();
void us_restore_run_start();
bool take_run_start_step();

}  // namespace wep
