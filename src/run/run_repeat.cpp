// Repetition of the whole unsteady simulation from the state saved at the start of the
// window (save slot 1), as the ungaged-inflow passes and the roughness calibration need.

#include "run/run_repeat.h"

#include <cstdint>

#include "run/saved_states.h"
#include "run/step_state.h"
#include "run/time_loop.h"
#include "services/store_wrappers.h"
#include "state/mod_time.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"

namespace wep {

void us_rerun_restore(step_state& step) {
    us_restore_prev(1, step.fv);
    int32_t year = 0, month = 0, day = 0;
    us_restart_restore(step.ops, step.loop.profile_date, year, month, day);

    // The whole clock (step begin, end and previous step, with their calendar fields) back to
    // the window start: the saved instant may lie a step or two after it, and the first step
    // of the repetition must run from time 0, not from the saved step end.
    const int32_t day_of_year = ijov_iymdjl(year, month, day) - ijov_iymdjl(year, 1, 1) + 1;
    c_job_cont.hour = c_job_cont.hour_win_start;
    c_job_cont.day_of_year = day_of_year;
    mod_time::time_n_warmup = 0;
    mod_time::clock_start(year, month, day, day_of_year, c_job_cont.hour_win_start, true);
    // The step length chosen at the saved start and the adaptive-step counters behind it.
    us_restore_run_start(step.run_start);

    // The volume accounting starts again from the restored state (starting_volume clears
    // every total), so the balance of the repetition covers the repetition only.
    mod_un_data::is_vol_act_first = true;
    // Unconverged steps of the pass before are not the repetition's.
    step.net.conv.first_unconverged_node = 0;
    step.cap = iteration_cap_tally{};  // nor are the steps it ended at the iteration limit
}

void us_rerun(step_state& step) {
    us_rerun_restore(step);
    us_flow(step);
}

}  // namespace wep
