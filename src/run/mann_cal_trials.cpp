// Trial loop of the automatic Manning's n calibration: after the first simulation, the
// sets' factors are adjusted and the whole simulation is run again from the state of the
// window start, until every set's error is within its tolerance or the trial limit is
// reached. Sets are calibrated one after the other (sequential) or all together.

#include "run/mann_cal_trials.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "hydraulics/mann_cal.h"
#include "run/run_repeat.h"
#include "run/step_state.h"
#include "run/time_loop.h"
#include "services/mod_writ.h"
#include "state/profile_results.h"
#include "state/xs_tables.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

// One message line, then a blank one.
void message(const std::string& line) {
    mod_writ::line_a(1) = line;
    mod_writ::line_a(2) = "";
    mod_writ::mwr_l_all(2);
}

// Trials of one group of sets (every set alone in sequential mode, else all together);
// false when a run went unstable.
bool trials_of(step_state& step, const std::vector<int32_t>& group) {
    using namespace mod_cal;
    const bool is_first_group = group.front() == 1;
    if (is_sequential && mann_cal_num > 1 && is_first_group) message(mann_cal_start_line(mann_cal_a(1)));
    for (int32_t g = 0;; ++g) {
        const bool is_last = g == mann_cal_ntrl_max;
        if (g >= 1 || (is_sequential && !is_first_group)) {
            us_rerun_restore(step);
            if (g == 0) {
                message(mann_cal_start_line(mann_cal_a(group.front())));
            } else {
                float err = 0.0f;
                if (is_sequential) {
                    err = mann_cal_a(group.front()).err_total;
                } else {
                    for (int32_t k : group) err = std::max(err, mann_cal_a(k).err_total);
                }
                message("Mannings Calibration error" + fmt::F(err, 7, 3) + " start iteration #" + fmt::I(g, 3));
            }
            us_flow(step);
            // A run that went unstable compared nothing past its breakdown, and every later
            // run would stop after its first step: the trials end without adjusting.
            if (mod_misc::is_unstable) return false;
        }
        mann_cal_ntrl += 1;
        bool is_all_converged = true;
        for (int32_t k : group) {
            mann_cal& m = mann_cal_a(k);
            mann_cal_us(m);
            const auto& s = mod_un_data::hydro_other_a;
            if (m.hydro_pt >= 1 && m.hydro_pt <= s.ubound() && s(m.hydro_pt).num_pt >= 1)
                m.t_obs_next = s(m.hydro_pt).time_a(1);
            is_all_converged = is_all_converged && m.is_converged;
        }
        if (is_all_converged || is_last) break;
    }
    return true;
}

}  // namespace

void mann_cal_unsteady(step_state& step) {
    using namespace mod_cal;
    const int32_t c0 = mann_cal_ntrl;
    const int32_t n = std::min<int32_t>(mann_cal_num, mann_cal_a.ubound());
    if (n < 1 || mod_misc::is_unstable) return;  // nothing to calibrate against after a breakdown
    if (is_sequential) {
        for (int32_t k = 1; k <= n; ++k) {
            const bool is_stable = trials_of(step, {k});
            mann_cal_ntrl = c0;
            if (!is_stable) return;
        }
    } else {
        std::vector<int32_t> all;
        for (int32_t k = 1; k <= n; ++k) all.push_back(k);
        trials_of(step, all);
    }
}

}  // namespace wep
