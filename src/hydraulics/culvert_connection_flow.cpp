// Flow through a culvert connection for a known energy.
#include "hydraulics/culvert_connection_flow.h"

#include <cmath>

#include "core/markers.h"
#include "services/table_search.h"

namespace wep {

// Finds the flow at which the culvert hook's energy meets the higher known energy, then adds
// road-weir flow and settles the split-flow value. Each trial goes from sc to the hook and on to
// sc_mx_mn, which raises the lower end of the bracket when the energy falls short of the target
// and otherwise lowers the upper end, so the bracket never widens. After the search, the hook runs
// once more at culvert plus weir flow, leaving c evaluated at that total.
bool sc_mx_mn(float target, float value, float trial, float& q_max, float& q_min, float& v_max, float& v_min) {
    if (target > value) {
        if (trial > q_min) {
            q_min = trial;
            v_min = value;
        }
        return true;
    }
    if (q_max > trial) {
        q_max = trial;
        v_max = value;
    }
    return false;
}

void sc(sc_conn& c, const culvert_hooks& h, bool& is_sp_finished) {
    if (c.el_flow_min >= c.eg_hi && c.el_flow_min >= c.eg_lo) {
        c.is_no_flow = true;
        c.is_blocked = true;
        h.culvert(0.0f, c);
        return;
    }
    const float egk = c.eg_hi;
    float q_max = undefined, q_min = 0.0f, eg_max = undefined, eg_min = -undefined;
    float q_best = 0.0f, q_big = 0.0f;
    h.q_fr_e(c, q_best, q_big);
    c.is_sc_clv = true;
    c.is_sc_final = false;
    float q = q_best;
    float e = h.culvert(q, c);
    if (c.is_blocked) return;
    bool below = sc_mx_mn(egk, e, q, q_max, q_min, eg_max, eg_min);
    if (below) {
        q = q_big;
        e = h.culvert(q, c);
        below = sc_mx_mn(egk, e, q, q_max, q_min, eg_max, eg_min);
        for (int k = 0; k < 6 && below; ++k) {
            q *= 2.0f;
            e = h.culvert(q, c);
            below = sc_mx_mn(egk, e, q, q_max, q_min, eg_max, eg_min);
        }
    }
    if (q_max > 3.0f * q_min) {
        for (int k = 0; k < 6 && q_max > 3.5f * q_min; ++k) {
            q /= 3.0f;
            e = h.culvert(q, c);
            sc_mx_mn(egk, e, q, q_max, q_min, eg_max, eg_min);
        }
    }
    bool interpolate = true;
    for (int t = 1; t <= c.n_trial_sc; ++t) {
        // An end that no trial has reached still holds its start marker, and interpolating on that
        // would give a meaningless flow.
        const bool open = eg_max > 1.0e38f || eg_min < -1.0e38f;
        if (interpolate && !open) {
            intrpt(eg_max, eg_min, egk, q_max, q_min, q);
        } else if (q_max > 1.0e38f) {
            // The upper side is still open: step up from the lower bracket.
            q = 2.0f * q_min;
        } else {
            q = 0.5f * (q_max + q_min);
        }
        interpolate = !interpolate;
        e = h.culvert(q, c);
        sc_mx_mn(egk, e, q, q_max, q_min, eg_max, eg_min);
        if (std::fabs(egk - e) <= c.eg_tol_sc) break;
    }
    const float qc = q;
    float qw = 0.0f;
    if (egk > c.el_weir && c.is_weir) {
        c.is_sc_clv = false;
        qw = h.c_weir(egk, c);
    }
    c.eg_sc = egk;
    c.q_clv_sc = qc;
    // Set before the last hook call, which can then tell the final evaluation from a trial.
    c.is_sc_final = true;
    const float qt = qc + qw;
    h.culvert(qt, c);
    c.q_sp = qt;
    if (!c.is_split_opt) return;
    const float tol = c.q_sp * c.q_tol_sp;
    if (c.q_sp_use >= 1.0e38f) c.q_sp_use = 0.0f;
    if (std::fabs(c.q_sp - c.q_sp_use) < tol) return;
    is_sp_finished = false;
    // Damped update: with 100 computed and 50 in use, the next flow is 0.7 * 100 + 0.3 * 50 = 85.
    c.q_sp_use = 0.7f * c.q_sp + 0.3f * c.q_sp_use;
}

}  // namespace wep
