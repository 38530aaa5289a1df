// Saved states of whole time steps: the run driver's names for the save slots.
//
//   us_save_prev(slot, fv)  the live 1D state into a slot, with the breach erosion model
//   us_restore_prev(slot, fv)   a slot back into the live state (4-byte stages rebuilt), with the
//                           breach erosion model
//   us_save_prev_prof()     output clocks of the slots after an output time
//   us_save_run_start(r)    with slot 1 at the saved start of a run: the step length chosen
//                           for the next step and the adaptive-step counters behind it
//   us_restore_run_start(r) those back, for a repetition of the run from slot 1; the
//                           repetition's first step then takes that length as it is
//   take_run_start_step(r)  true once after us_restore_run_start (the outer loop asks it
//                           whether to keep the restored step length instead of choosing)
//
// The slot arrays and their copies are the model state's (mod_tss); slots 1..num_tss.
#pragma once

#include <cstdint>

namespace wep {

struct q1d_step_state;

// Step length and adaptive-step state as the outer loop left them at the saved start of a
// run (after it chose the length of the next step), step_state::run_start. Not part of a
// slot: a step that is computed again keeps its own length.
struct run_start_state {
    bool is_saved = false;
    bool is_restored = false;  // a repetition starts with the saved length
    double d_time_delta = 0.0, d_time_delta_prev = 0.0;  // (h)
    float time_delta = 0.0f, time_delta_prev = 0.0f;     // (h)
    int32_t slice = 1, slice_current = 0, slice_count = 0, nsteps = 0, state = 0;  // adaptive counters
    float delta_next = 0.0f;                              // (h)
};

void us_save_prev(int32_t slot, q1d_step_state& fv);
void us_restore_prev(int32_t slot, q1d_step_state& fv);
void us_save_prev_prof();
void us_save_run_start(run_start_state& r);
void us_restore_run_start(run_start_state& r);
bool take_run_start_step(run_start_state& r);

}  // namespace wep
