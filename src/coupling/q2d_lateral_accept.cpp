// Lateral structures into 2D areas brought to the network's accepted step; see the header.
#include "coupling/q2d_lateral_accept.h"

#include <cmath>
#include <vector>

#include "core/state_reset.h"
#include "network/lateral_structure_rows.h"
#include "state/result_generations.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// Shares of the tailwater cells in a change of the structure's flow: by their derivatives
// with respect to the headwater stage, else by their flows, else alike.
void share_over_cells(std::vector<float>& tw_q, const std::vector<float>& tw_dq_hw, float change) {
    const std::size_t n = tw_q.size();
    if (n == 0) return;
    double sum_d = 0.0, sum_q = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k < tw_dq_hw.size()) sum_d += tw_dq_hw[k];
        sum_q += tw_q[k];
    }
    const bool by_d = tw_dq_hw.size() >= n && sum_d != 0.0;
    const bool by_q = !by_d && sum_q != 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double w = by_d ? tw_dq_hw[k] / sum_d : by_q ? tw_q[k] / sum_q : 1.0 / static_cast<double>(n);
        tw_q[k] -= static_cast<float>(w * change);  // the tailwater side's flows leave its cells
    }
}

std::vector<float> dq;  // work: per headwater interval (reused)

}  // namespace

void q2d_lat_accept_1d(q2d_run& run) {
    for (std::size_t n = 0; n < run.links.lats.size() && n < mod_lw_un::rec_a.size(); ++n) {
        const q2d_lat_link& lat = run.links.lats[n];
        lw_un_rec& u = mod_lw_un::rec_a[n];
        if (!u.is_set_up || !lat.is_tw_q2d || lat.is_hw_q2d || lat.is_q2d_internal || lat.is_q2d_stage ||
            !lat.outlets.empty() || u.hw != lw_un_side::reach)
            continue;
        const int32_t k = static_cast<int32_t>(n + 1);
        if (!latspw_flow_change(k, dq)) continue;
        lw_calc& c = u.st.c;
        float change = 0.0f;
        for (std::size_t j = 0; j < dq.size() && j < c.hw_cell_q.size(); ++j) {
            c.hw_cell_q[j] += dq[j];
            change += dq[j];
        }
        if (change != 0.0f) {
            share_over_cells(c.tw_cell_q, c.tw_cell_dq_hw, change);
            c.q_total += change;
            // the structure's results of the step: the flow it passed
            namespace qb = mod_qvx_best;
            if (k <= qb::l_weir_qvx_a.ubound()) qb::l_weir_qvx_a(k).flow_total += change;
            if (k <= qb::l_weir_qvx_best_a.ubound()) qb::l_weir_qvx_best_a(k).flow_total += change;
        }
        latspw_flow_change_taken(k);
    }
}

}  // namespace wep

namespace wep {
// The work vector goes with the run.
WEP_KEEP_INITIAL(dq);
}  // namespace wep
