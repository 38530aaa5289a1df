// The step length of a network iteration chosen on the rows' residual, in the steps whose
// stage corrections turn back.

#include "network/residual_step_length.h"

#include <cmath>
#include <vector>

#include "core/state_reset.h"
#include "network/iteration_control.h"
#include "network/row_residuals.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

constexpr int32_t step_halvings = 2;  // halvings of a step whose residual rises
// The share by which the new iterate's norm must pass the base's for the step to be shortened:
// a norm that merely fails to fall, or rises by less, is the iterations' own swing about the
// solution, and shortening there held steps at the iteration limit that the full change passed.
constexpr double clear_rise_share = 0.05;

// The base iterate of the search: its changes, the scales of its segment rows and its norm.
struct residual_base {
    bool is_set = false;
    int32_t stalled = 0;        // the segment held as stalled when it was taken
    double norm = 0.0;          // its scaled residual norm
    std::vector<float> scales;  // per row (index r - 1): 1 / the row's scale (0: not measured)
    std::vector<float> dz, dq;  // its changes, per node
};
residual_base search_base;
WEP_KEEP_INITIAL(search_base);

// Whether the plan's iterations take their step length on the residual (see the header).
// A plan of one reach is not searched: a step of it at the iteration limit owes its rows'
// residual to the next step (storage_owed_at_step_end), and a shortened iterate left the
// books of a drained reach whose inflow returns unbalanced (a front back over a steep stretch
// made 4.8 % of what entered; 500 cfs returning after two hours lost 0.12 %).
bool is_searched_plan() {
    return mod_cbnd::nrch > 1 && !mod_data::is_q2d && mod_storage::nsa < 1 && !mod_un_data::is_modpuls && !mod_data::is_old_river &&
           mod_ibc::nibc < 1 && mod_un_data::kib_total < 1;
}

void copy_changes(int32_t nn, std::vector<float>& dz, std::vector<float>& dq) {
    dz.resize(static_cast<std::size_t>(nn));
    dq.resize(static_cast<std::size_t>(nn));
    for (int32_t k = 1; k <= nn; ++k) {
        dz[static_cast<std::size_t>(k - 1)] = mod_ccomp::dz(k);
        dq[static_cast<std::size_t>(k - 1)] = mod_ccomp::dq(k);
    }
}

// The changes at the share t of the way from the base's to the trial's (tz, tq).
void changes_between(int32_t nn, const std::vector<float>& tz, const std::vector<float>& tq, float t) {
    const residual_base& b = search_base;
    if (t == 1.0f) {  // the trial's own changes, bit for bit
        for (int32_t k = 1; k <= nn; ++k) {
            mod_ccomp::dz(k) = tz[static_cast<std::size_t>(k - 1)];
            mod_ccomp::dq(k) = tq[static_cast<std::size_t>(k - 1)];
        }
        return;
    }
    for (int32_t k = 1; k <= nn; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        mod_ccomp::dz(k) = b.dz[i] + t * (tz[i] - b.dz[i]);
        mod_ccomp::dq(k) = b.dq[i] + t * (tq[i] - b.dq[i]);
    }
}

}  // namespace

bool is_residual_search_on(int32_t iteration) {
    if (iteration == 0) {
        search_base.is_set = false;
        return false;
    }
    return step_corrections_turned() && is_searched_plan();
}

void settle_on_residual(const residual_max& pass, const std::function<void()>& assemble) {
    residual_base& b = search_base;
    const int32_t nn = network_last_node();
    if (nn < 1) return;
    const int32_t stalled = residual_stalled_segment();
    if (b.is_set && b.stalled == stalled && !(pass.ratio < 1.0f) && b.dz.size() == static_cast<std::size_t>(nn)) {
        double norm = scaled_residual_norm(b.scales);
        const double limit = (1.0 + clear_rise_share) * b.norm;
        if (!(norm < limit)) {
            std::vector<float> tz, tq;
            copy_changes(nn, tz, tq);
            // halved while the norm stays clearly above the base's; where no share brings it
            // under that, the share whose norm was least is kept (a norm that is not a number
            // is never least)
            float t = 1.0f, least_t = 1.0f;
            double least = std::isnan(norm) ? HUGE_VAL : norm;
            for (int32_t h = 0; h < step_halvings && !(norm < limit); ++h) {
                t *= 0.5f;
                changes_between(nn, tz, tq, t);
                assemble();
                norm = scaled_residual_norm(b.scales);
                if (norm < least) {
                    least = norm;
                    least_t = t;
                }
            }
            if (!(norm < limit) && least_t != t) {
                changes_between(nn, tz, tq, least_t);
                assemble();
            }
        }
    }
    segment_row_scales(b.scales);
    b.norm = scaled_residual_norm(b.scales);
    copy_changes(nn, b.dz, b.dq);
    b.stalled = stalled;
    b.is_set = true;
}

}  // namespace wep
