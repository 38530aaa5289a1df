// Flow distribution over the network while flows are optimised.
#include "steady/steady_flow_dist.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/markers.h"
#include "services/mod_writ.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/xs_tables.h"
#include "steady/profile_records.h"
#include "structures/lateral_steady_node.h"

namespace wep {

namespace {

int32_t num_reach() { return static_cast<int32_t>(mod_data::reach.size()); }
int32_t num_junction() { return static_cast<int32_t>(mod_data::junction.size()); }
int32_t num_node() { return static_cast<int32_t>(mod_data::node_a.size()); }

// Entry of a per-node array, 0 outside it.
float at(const Array1<float>& a, int32_t n) {
    return n >= a.lbound() && n <= a.ubound() && a.size() > 0 ? a(n) : 0.0f;
}

// Pump stations that enter the steady flow balance (their first-guess flows per profile are
// given): the station's current flow leaves the network at its inlet node and comes back at
// its outlet node. An end in a storage area or a 2D area is no node of a reach.
void nvq_pump(int32_t j, Array1<float>& adj) {
    const int32_t n = std::min<int32_t>(
        mod_pump::num_pump, static_cast<int32_t>(std::min(mod_data::pump_i_a.size(), mod_pump::pump_c_a.size())));
    for (int32_t k = 1; k <= n; ++k) {
        const pump_i& p = mod_data::pump_i_a(k);
        if (!p.is_q_first_prof) continue;
        const float q = mod_pump::pump_c_a(k).q;
        if (!p.is_sa_in && p.loc_in == j) adj(j) -= q;
        if (p.loc_out > 0 && !p.is_sa_out && p.loc_out == j) adj(j) += q;
    }
}

}  // namespace

void net_v_q(job_c& jc, net_rec& net) {
    if (static_cast<int32_t>(mod_v_q::q_nsec_a.size()) < num_node()) mod_v_q::mvq_init(num_node());
    nvq_beg();
    nvq_loop(jc);
    nvq_end(net);
}

void nvq_beg() {
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const reach& rc = mod_data::reach(r);
        steady_reach& sr = mod_steady::reach_a(r);
        if (rc.is_ext_us || rc.is_store_us) {
            sr.is_q_known = true;
            sr.is_q_done = !(sr.is_q_lat || sr.is_q_store);
        } else {
            sr.is_q_known = sr.is_q_done = false;
        }
    }
    for (int32_t j = 1; j <= num_junction(); ++j) {
        mod_steady::junction_a(j).is_processed = false;
        mod_steady::junction_a(j).is_mom_solved = false;
    }
}

void nvq_loop(job_c& jc) {
    // Every useful pass completes a reach or a junction, so the reaches plus the
    // junctions bound the passes; one more pass finds nothing to do.
    const int32_t max_pass = num_reach() + num_junction() + 1;
    for (int32_t pass = 1;; ++pass) {
        bool any = false;
        for (int32_t r = 1; r <= num_reach(); ++r) {
            const steady_reach& sr = mod_steady::reach_a(r);
            if (sr.is_q_known && !sr.is_q_done) {
                nvq_l_1(jc, r);
                any = true;
            }
        }
        for (int32_t j = 1; j <= num_junction(); ++j)
            if (!mod_steady::junction_a(j).is_processed && nvq_l_2(j)) any = true;
        if (!any) break;
        if (pass > max_pass) break;
    }
    // junctions that never became ready: their upstream flows are never known
    std::string names;
    for (int32_t j = 1; j <= num_junction(); ++j)
        if (!mod_steady::junction_a(j).is_processed) names += " " + std::to_string(j);
    if (!names.empty()) {
        mod_writ::line_a(1) = "Flow distribution: the flows arriving at junction(s)" + names +
                              " are never known; the flows distributed so far are kept.";
        mod_writ::mwr_l_all(1);
    }
}

void nvq_l_1(job_c& jc, int32_t r) {
    reach& rc = mod_data::reach(r);
    steady_reach& sr = mod_steady::reach_a(r);
    const int32_t a = rc.node_first, b = rc.node_last;
    Array1<float> adj;  // structure flow entering (+) or leaving (-) at each node of the reach
    if (b < 1 || a < 1 || a > b || b > num_node()) {
        sr.is_q_done = true;
        return;
    }
    adj.allocate_fill(1, b, 0.0f);
    if (sr.is_q_lat) {
        for (int32_t j = a; j <= b; ++j) {
            const node& nd = mod_data::node_a(j);
            if (nd.node_type == node_kind::lateral_structure) {
                nvq_lateral(jc, j, adj);
            } else if (nd.is_sp_end) {
                const int32_t k = nd.sp_pt;
                if (k >= 1 && k <= static_cast<int32_t>(mod_spec::spec_a.size())) {
                    const sp_i& sp = mod_spec::spec_a(k);
                    if (sp.q < 1.0e38f) {
                        // the flow leaves at the connection's leaving node and enters at the other
                        if (j == sp.node_ds) adj(j) -= sp.q;
                        else adj(j) += sp.q;
                    }
                }
            } else if (nd.is_lw_end) {
                nvq_lateral(jc, j, adj);
            } else if (nd.is_pump_end) {
                nvq_pump(j, adj);
            }
            if (mod_v_q::is_optimize_gw) adj(j) -= at(mod_v_q::q_nsec_gw_loss_a, j);
        }
    }
    if (sr.is_q_store) rc.q_us = sr.q;
    float q = rc.q_us - at(mod_v_q::q_nsec_delta_a, a);
    for (int32_t j = a; j <= b; ++j) {
        q = std::max(0.0f, q + at(mod_v_q::q_nsec_delta_a, j) + adj(j));
        mod_v_q::q_nsec_a(j) = q;
    }
    rc.q_ds = q;
    sr.is_q_done = true;
}

bool nvq_l_2(int32_t jn) {
    const junction& j = mod_data::junction(jn);
    steady_junction& sj = mod_steady::junction_a(jn);
    float q = 0.0f;
    for (int32_t k = 1; k <= j.num_us && k <= junction_reach_max; ++k) {
        const int32_t r = j.reach_us(k);
        if (r < 1 || r > num_reach()) continue;
        if (!mod_steady::reach_a(r).is_q_done) return false;
        q += mod_data::reach(r).q_ds;
    }
    sj.is_processed = true;
    if (q != sj.q_total || sj.is_force) {
        if (std::fabs(q - sj.q_total) > 0.001f * q) sj.is_settled = false;
        float q_diff = 0.0f;
        for (int32_t k = 1; k <= j.num_ds && k <= junction_reach_max; ++k) q_diff += at(mod_v_q::q_nsec_delta_a, j.node_ds(k));
        for (int32_t k = 1; k <= j.num_ds && k <= junction_reach_max; ++k) {
            const int32_t r = j.reach_ds(k);
            if (r < 1 || r > num_reach()) continue;
            mod_data::reach(r).q_us = (q + q_diff) * sj.share(k);
            mod_steady::reach_a(r).is_q_known = true;
        }
    } else {
        for (int32_t k = 1; k <= j.num_ds && k <= junction_reach_max; ++k) {
            const int32_t r = j.reach_ds(k);
            if (r >= 1 && r <= num_reach()) mod_steady::reach_a(r).is_q_known = true;
        }
    }
    return true;
}

void nvq_end(net_rec& net) {
    for (int32_t n = 1; n <= num_node() && n <= static_cast<int32_t>(mod_v_q::q_nsec_a.size()); ++n) {
        const float q_prof = mod_data::node_a(n).q_prof;
        const float floor = is_defined(q_prof) ? std::min(0.001f * q_prof, 10.0f) : 0.0f;
        mod_v_q::q_nsec_a(n) = std::max(mod_v_q::q_nsec_a(n), floor);
    }
    net.is_finished = false;
    for (int32_t r = 1; r <= num_reach(); ++r) mod_steady::reach_a(r).is_done_sub = mod_steady::reach_a(r).is_done_sup = false;
}

}  // namespace wep
