#include "run/saved_states.h"

#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "structures/breach_coupling.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// Step length and adaptive-step state as the outer loop left them at the saved start of a
// run (after it chose the length of the next step). Not part of a slot: a step that is
// computed again keeps its own length.
struct run_start_state {
    bool is_saved = false;
    bool is_restored = false;  // a repetition starts with the saved length
    double d_time_delta = 0.0, d_time_delta_prev = 0.0;
    float time_delta = 0.0f, time_delta_prev = 0.0f;
    int32_t slice = 1, slice_current = 0, slice_count = 0, nsteps = 0, state = 0;
    float delta_next = 0.0f;
};
run_start_state run_start;

}  // namespace

void us_save_prev(int32_t slot) {
    // Slots exist only when something can restore them (time slicing, 1D/2D redo,
    // calibration or ungaged inflow); without them there is nothing to keep.
    if (!mod_tss::is_tss_any) return;
    mod_tss::save_slot(slot);
    dlb_save_model(slot);
}

void us_restore_prev(int32_t slot) {
    mod_tss::restore_slot(slot);
    dlb_restore_model(slot);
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

void us_save_run_start() {
    run_start.is_saved = true;
    run_start_items(run_start, [](auto& kept, const auto& live) { kept = live; });
}

void us_restore_run_start() {
    if (!run_start.is_saved) return;
    run_start.is_restored = true;
    run_start_items(run_start, [](const auto& kept, auto& live) { live = kept; });
}

bool take_run_start_step() {
    const bool is_restored = run_start.is_restored;
    run_start.is_restored = false;
    return is_restored;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(run_start);
}  // namespace wep
