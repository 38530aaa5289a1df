// Culvert flow from upstream energy.
#include "structures/culvert_flow_from_energy.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hydraulics/culvert_connection_flow.h"
#include "model_services/xs_elev_summary.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/xs_record.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_road_weir.h"
#include "structures/culvert_shapes.h"

namespace wep {

namespace {

void bracket_update(clv_bracket& b, float q, float eg) {
    sc_mx_mn(b.eg_k, eg, q, b.q_max, b.q_min, b.eg_max, b.eg_min);
}

bool is_low(const clv_bracket& b, float eg) { return b.eg_k > eg; }

// Derivatives from a bracket: dQ/dE upstream, and downstream by the control of the group.
void derivatives(const clv_eval& e, const clv_bracket& b, clv_flow& f) {
    const float de = b.eg_max - b.eg_min;
    // The quotient is the secant slope of the bracket: flows of 100 and 110 cfs with energies 0.5
    // ft apart give 20 cfs per ft. Energies within 0.001 ft give 0.
    f.dq_dz_us = de > 0.001f ? (b.q_max - b.q_min) / de : 0.0f;
    // Control 1 is taken as independent of the downstream level. A full barrel responds to the
    // head difference, so the downstream effect equals the upstream one with opposite sign;
    // otherwise a tenth is used.
    if (e.c.control_used == 1) f.dq_dz_ds = 0.0f;
    else if (e.c.is_full) f.dq_dz_ds = -f.dq_dz_us;
    else f.dq_dz_ds = -0.1f * f.dq_dz_us;
}

}  // namespace

void culvert_clv_get_eg_init(clv_eval& e, float eg, float ws_hw, float eg_ds, float ws_tw) {
    cuv_c& x = e.x;
    x.eg_us = eg;
    x.eg_us_calc = eg;
    x.eg_ds = eg_ds;
    x.ws_us = ws_hw;
    x.ws_ds = ws_tw;
    x.vh_us = x.vh_ds = 0.0f;
    x.eg_add = 0.0f;
    x.is_subcrt = true;
    e.c.is_force_oc = false;
    e.c.control_org = e.g.control_mode;
    const float drop = e.g.inv_us_eff - e.g.inv_ds_eff;
    // The length runs along the barrel, so the horizontal run is the other leg of the triangle:
    // length 50 and drop 30 give run 40 and slope 0.75. The drop must be smaller than the length.
    e.c.slope = drop / std::sqrt(e.g.length * e.g.length - drop * drop);
    c_coeff(e.g);
}

// The records are set up afresh on each call, because c_eg_in_out takes them by reference and an
// earlier trial may have changed them. Flags and critical-depth results are local and dropped.
float culvert_clv_get_eg(clv_eval& e, float eg, float ws_hw, float eg_ds, float ws_tw, float q) {
    culvert_clv_get_eg_init(e, eg, ws_hw, eg_ds, ws_tw);
    c_crit cr{};
    c_flag flags{};
    const job_c no_trace{};  // a structure's flow in the network writes no trace
    return c_eg_in_out(no_trace, q, e.x, e.g, e.c, e.o, cr, flags);
}

// Adds to q_best and q_big instead of setting them, so the caller must zero both first. c_coeff
// must already have filled the group's coefficients.
void c_q_fr_e2(const cuv_c& x, const clvrt_i& g, const clvrt_c& c, float& q_best, float& q_big) {
    const float hw = x.eg_us - g.inv_us_eff, de = x.eg_us - x.eg_ds;
    const float d = g.rise_eff, n = static_cast<float>(g.num_barrel_c);
    c_prop p{};
    c_hydpar(hw, 1.0f, g, p);
    const float a = p.area;
    float q_out = 0.7f * 8.02f * a * std::sqrt(std::max(de, 0.0f));
    const float q_unsub = a * std::sqrt(d) * std::pow(hw / (d * g.coef_k), 1.0f / g.coef_m);
    const float q_sub = a * std::sqrt(d * std::fabs((hw / d - g.coef_y + g.coef_slope * c.slope) / g.coef_c));
    float q_in = 0.0f, q_in_max = 0.0f;
    const float ad = a * std::sqrt(d);
    // X selects the inlet regime with the limits 3.5 and 4 that c_inlet uses. In between, the mean
    // is the estimate and the larger the bound: submerged X 3.9 with unsubmerged 3.7 gives 3.8 and
    // 3.9.
    float xr = ad > 0.0f ? q_sub / ad : 0.0f;
    if (xr >= 4.0f) {
        q_in = q_in_max = q_sub;
    } else {
        xr = ad > 0.0f ? q_unsub / ad : 0.0f;
        if (xr <= 3.5f) {
            q_in = q_in_max = q_unsub;
        } else {
            q_in = (q_sub + q_unsub) / 2.0f;
            q_in_max = std::max(q_sub, q_unsub);
        }
    }
    q_in *= n;
    q_in_max *= n;
    q_out *= n;
    q_big += std::max(q_in_max, q_out);
    // With a high X and the tailwater at or above the outlet crown, the outlet estimate stands
    // alone; otherwise the smaller of the two governs.
    if (xr >= 3.5f && x.ws_ds >= g.inv_ds_eff + d) q_best += q_out;
    else q_best += std::min(q_in, q_out);
}

void c_q_fr_e(const cuv_c& x, const clvrt_i* groups, const clvrt_c* comps, int n_groups, float& q_best,
              float& q_big) {
    q_best = 0.0f;
    q_big = 0.0f;
    for (int i = 0; i < n_groups; ++i) c_q_fr_e2(x, groups[i], comps[i], q_best, q_big);
}

// On true, b holds only the target and is no bracket for culvert_clv_2. On false, q is merely a
// trial value and the search continues from b.
bool culvert_clv_1(clv_eval& e, float tol, float eg, float ws_hw, float eg_ds, float ws_tw, float q_first,
                   bool is_q_first, clv_bracket& b, float& q) {
    b = clv_bracket{};
    b.eg_k = eg;
    culvert_clv_get_eg_init(e, eg, ws_hw, eg_ds, ws_tw);
    float q_best = 0.0f, q_big = 0.0f;
    c_q_fr_e2(e.x, e.g, e.c, q_best, q_big);
    float qt = is_q_first ? q_first : q_best;
    float egt = culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, qt);
    if (std::fabs(b.eg_k - egt) <= tol) {
        q = qt;
        return true;
    }
    bracket_update(b, qt, egt);
    if (is_low(b, egt)) {
        qt = q_big;
        egt = culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, qt);
        bracket_update(b, qt, egt);
        for (int k = 0; k < 6 && is_low(b, egt); ++k) {
            qt *= 2.0f;
            egt = culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, qt);
            bracket_update(b, qt, egt);
        }
    }
    // While no trial has been low, q_min is 0 and this test holds. The steps down grow: without a
    // given first flow, 100 cfs leads to trials of 60, 30 and 12.5.
    if (b.q_max > 3.0f * b.q_min) {
        float div = is_q_first ? 1.5f : 2.0f;
        qt *= is_q_first ? 0.8f : 0.6f;
        for (int k = 1; k <= 6; ++k) {
            egt = culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, qt);
            bracket_update(b, qt, egt);
            if (b.q_max <= 3.5f * b.q_min) break;
            qt /= div;
            div *= 1.2f;
        }
    }
    q = qt;
    return false;
}

clv_flow culvert_clv_2(clv_eval& e, float tol, float eg, float ws_hw, float eg_ds, float ws_tw, clv_bracket& b,
                       int n_trial) {
    clv_flow f;
    float err = undefined, eg_last = 0.0f, q = 0.0f;
    for (int k = 1; k <= n_trial; ++k) {
        // Odd trials interpolate in energy and even ones halve the flow interval, which keeps a
        // curved rating from stalling the search. With 100 cfs at 10.0 ft, 140 at 10.4 and target
        // 10.1, they try 110 or 120.
        if (!(b.q_max < 3.0e38f)) q = 2.0f * std::max(b.q_min, 0.001f);  // no upper bound yet
        else if (k % 2 == 1) intrpt(b.eg_max, b.eg_min, b.eg_k, b.q_max, b.q_min, q);
        else q = (b.q_max + b.q_min) / 2.0f;
        eg_last = culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, q);
        bracket_update(b, q, eg_last);
        err = std::fabs(b.eg_k - eg_last);
        if (err <= tol) break;
    }
    f.q = q;
    float de = b.eg_max - b.eg_min;
    // The answer is already in f.q; here only the bracket is rebuilt for the derivative, starting
    // with q and 1.1 q. From 100 cfs, a gap over 1 ft pulls 110 back to 103, while one under 0.001
    // ft raises it to 133.1.
    if (de > 1.0f || de < 0.001f) {
        b.q_min = q;
        b.eg_min = eg_last;
        float fac = 1.1f;
        b.q_max = 1.1f * q;
        for (int k = 0; k < 3; ++k) {
            b.eg_max = culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, b.q_max);
            de = b.eg_max - b.eg_min;
            if (de > 1.0f) {
                b.q_max = 0.3f * b.q_max + 0.7f * b.q_min;
            } else if (de < 0.001f) {
                fac = fac * fac;
                b.q_max = fac * b.q_max;
            } else {
                break;
            }
        }
        // derivatives() reads the control and full-barrel state in e.c, which the slope trials
        // overwrote. Evaluating q again restores them, unless the upper trial lies as near the
        // target as q did.
        if (std::fabs(b.eg_k - b.eg_max) > err) culvert_clv_get_eg(e, eg, ws_hw, eg_ds, ws_tw, q);
    }
    // A bracket already between 0.001 and 1.0 in energy gives its difference quotient too.
    derivatives(e, b, f);
    return f;
}

culvert_connection_flow road_weir_flow(xs_i& road, weir_i& w, float e_us, float e_ds) {
    culvert_connection_flow r;
    const job_c jc{};  // no trace
    weir_c wc;
    wc.eg_ds = wc.ws_ds = e_ds;
    weir_flow_o o;
    r.q = c_weir(jc, e_us, road, w, wc, o);
    // Weir flow varies with head to the power 1.5, hence the factor: 300 cfs at a mean head of 2
    // ft gives 225 cfs per ft. Without flow or a set depth it is 0.
    r.dq_dzh = o.q > 0.0f && o.depth_avg > 0.0f && o.depth_avg < 3.0e38f ? 1.5f * o.q / o.depth_avg : 0.0f;
    if (!(o.subm > 0.75f)) {
        r.dq_dzt = 0.0f;
        return r;
    }
    const float dz = std::clamp(o.head_diff / 10.0f, 0.01f, 0.25f);
    auto qw = [&](float eu, float ed) {
        weir_c c;
        c.eg_ds = c.ws_ds = ed;
        weir_flow_o t;
        return c_weir(jc, eu, road, w, c, t);
    };
    r.dq_dzh = (qw(e_us + dz, e_ds) - qw(e_us - dz, e_ds)) / (2.0f * dz);
    r.dq_dzt = (qw(e_us, e_ds + dz) - qw(e_us, e_ds - dz)) / (2.0f * dz);
    return r;
}

// Ordering the levels loses which area is the higher one, so the caller must restore the flow
// direction and assign the two derivatives to z1 and z2.
culvert_connection_flow cuv_hc_un(int32_t node_num, float z1, float z2) {
    const float e_us = std::max(z1, z2), e_ds = std::min(z1, z2);
    const node& nd = mod_data::node_a(node_num);
    const ib_i& ib = mod_data::ib_i_a(nd.ib_pt);
    const cuv_i& cv = mod_data::cuv_i_a(ib.cuv_slot(1).ncuv);
    // A crossing without a road weir passes nothing here.
    if (cv.nweir < 1) return {};
    // Work copies of the weir and of the road section (the node's second internal section).
    weir_i w = mod_data::weir_i_a(cv.nweir);
    auto xs = std::make_unique<xs_i>();
    md_nxs_i(node_num, nd.nxs + 1, *xs);
    se_elmin(*xs, -undefined, undefined, xs->elmin);
    return road_weir_flow(*xs, w, e_us, e_ds);
}

}  // namespace wep
