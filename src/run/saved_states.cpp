// Saved states of whole time steps: the run driver's names for the save slots.

#include "run/saved_states.h"

#include "coupling/q1d_solve.h"
#include "state/mod_data.h"

#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "structures/breach_coupling.h"

namespace wep {

void us_save_prev(int32_t slot, q1d_step_state& fv) {
    // Slots exist only when something can restore them (time slicing, 1D/2D redo,
    // calibration or ungaged inflow); without them there is nothing to keep.
    if (!mod_tss::is_tss_any) return;
    mod_tss::save_slot(slot);
    dlb_save_model(slot);
    // The finite-volume network region keeps its state beside the slot the steps return to.
    if (mod_data::is_q1d && slot == 1) q1d_solve_keep_step(fv);
}

void us_restore_prev(int32_t slot, q1d_step_state& fv) {
    mod_tss::restore_slot(slot);
    dlb_restore_model(slot);
    // The next step of the finite-volume network region is a repetition.
    if (mod_data::is_q1d && slot == 1) q1d_solve_repeat_step(fv);
}

void us_save_prev_prof() { mod_tss::save_prof_output_clocks(); }

namespace {
// Calls f(kept, live) for every item of the run-start state.
template <class F>
void run_start_items(run_start_state& r, F f) {
    namespace uc = mod_un_con;
    f(r.d_time_delta, mod_time::d_time_delta);
    f(r.d_time_delta_prev, mod_time::d_time_delta_prev);
    f(r.time_delta, mod_time::time_delta);
    f(r.time_delta_prev, mod_time::time_delta_prev);
    f(r.slice, uc::adapt_time_step_slice);
    f(r.slice_current, uc::adapt_time_step_slice_current);
    f(r.slice_count, uc::adapt_time_step_slice_count);
    f(r.nsteps, uc::adapt_time_step_nsteps);
    f(r.state, uc::adapt_time_step_state);
    f(r.delta_next, uc::d_adapt_time_step_delta_next);
}
}  // namespace

void us_save_run_start(run_start_state& r) {
    r.is_saved = true;
    run_start_items(r, [](auto& kept, const auto& live) { kept = live; });
}

void us_restore_run_start(run_start_state& r) {
    if (!r.is_saved) return;
    r.is_restored = true;
    run_start_items(r, [](const auto& kept, auto& live) { live = kept; });
}

bool take_run_start_step(run_start_state& r) {
    const bool is_restored = r.is_restored;
    r.is_restored = false;
    return is_restored;
}

}  // namespace wep
