// Culvert groups of a lateral structure.
#include "structures/lateral_culverts.h"

#include <algorithm>
#include <cmath>

#include "state/unsteady_arrays.h"
#include "structures/culvert_shapes.h"

namespace wep {

namespace {

// Both stages of the flow search; q_first starts the first one when is_q_first.
lw_clv_flow solve(clv_eval& e, float tol, float eg_us, float ws_us, float eg_ds, float ws_ds, float q_first,
                  bool is_q_first, int ntrial, bool& is_match) {
    lw_clv_flow r;
    clv_bracket b;
    float q = 0.0f;
    is_match = culvert_clv_1(e, tol, eg_us, ws_us, eg_ds, ws_ds, q_first, is_q_first, b, q);
    r.q = q;
    if (!is_match) {
        const clv_flow f = culvert_clv_2(e, tol, eg_us, ws_us, eg_ds, ws_ds, b, ntrial);
        r.q = f.q;
        r.dqdz_us = f.dq_dz_us;
        r.dqdz_ds = f.dq_dz_ds;
    }
    return r;
}

}  // namespace

namespace {

// The flow's slopes from the energies the barrel needs (see lw_clv_slopes); false where the
// flow is too small, or the energies too close, for either.
bool energy_slopes(const lw_clv_flow& f, float eg_us, float ws_us, float eg_ds, float ws_ds, lw_clv_slope& s) {
    if (!(f.q > 0.1f)) return false;
    clv_eval cp = f.e;
    const float e1 = culvert_clv_get_eg(cp, eg_us, ws_us, eg_ds, ws_ds, f.q);
    // The flow a headwater energy passes: a secant over a larger flow where a wide barrel
    // needs so little more energy for a tenth more flow that the difference is lost in the
    // energies' rounding (a secant above the flow gives no more than the tangent there).
    // A larger flow needs more energy: a secant over which the energy falls (an outlet with an
    // exit loss under 1 full at the flow and part full at the larger one) is widened past it,
    // as a falling one would give the rows a flow that shrinks as the headwater rises.
    float q2 = f.q, e2 = e1;
    for (const float m : {1.1f, 2.0f, 4.0f, 8.0f, 16.0f}) {
        q2 = m * f.q;
        e2 = culvert_clv_get_eg(cp, eg_us, ws_us, eg_ds, ws_ds, q2);
        if (e2 - e1 > 0.01f) break;
    }
    if (!(e2 - e1 > 1.0e-3f)) return false;
    s.dq_up = (q2 - f.q) / (e2 - e1);
    // The tailwater's share: the headwater energy the same flow needs with the tailwater a
    // little higher. It is the whole rise where the tailwater sets the outlet's depth (over
    // the crown, or part full above the outlet's critical depth) and none where the outlet
    // falls freely at its critical depth or the inlet governs.
    constexpr float dz = 0.02f;
    const float et = culvert_clv_get_eg(cp, eg_us, ws_us, eg_ds + dz, ws_ds + dz, f.q);
    const float share = std::clamp((et - e1) / dz, 0.0f, 1.0f);
    s.dq_dn = -share * s.dq_up;
    return true;
}

// The secant slopes of a matched flow q (a tenth, or twice, more flow), the tailwater's a
// tenth of the headwater's under the crown; none where the energies barely differ.
void secant_slopes(clv_eval cp, const clvrt_i& g, float eg_us, float ws_us, float eg_ds, float ws_ds, float q,
                   lw_clv_flow& r) {
    const float e1 = culvert_clv_get_eg(cp, eg_us, ws_us, eg_ds, ws_ds, q);
    float q2 = 1.1f * q;
    float e2 = culvert_clv_get_eg(cp, eg_us, ws_us, eg_ds, ws_ds, q2);
    if (std::fabs(e2 - e1) < 0.03f) {
        q2 = 2.0f * q;
        e2 = culvert_clv_get_eg(cp, eg_us, ws_us, eg_ds, ws_ds, q2);
    }
    if (std::fabs(e2 - e1) > 0.01f) {
        r.dqdz_us = (q2 - q) / (e2 - e1);
        const bool is_out_sub = g.outlet_mode == 0 ? ws_ds > cp.g.inv_ds_eff + cp.g.rise : g.outlet_mode == 1;
        if (cp.c.control_used == 1) r.dqdz_ds = 0.0f;
        else r.dqdz_ds = is_out_sub ? -r.dqdz_us : -0.1f * r.dqdz_us;
    }
}

}  // namespace

lw_clv_flow lw_clv(bool is_unsteady, float tol, const clvrt_i& g, float eg_us, float ws_us, float eg_ds, float ws_ds,
                   int ntrial, bool is_energy_slopes) {
    clv_eval e;
    e.g = g;
    e.g.num_barrel_c = 1;
    bool is_match = false;
    lw_clv_flow r = solve(e, tol, eg_us, ws_us, eg_ds, ws_ds, 0.0f, false, ntrial, is_match);
    // The secant slopes of an unsteady step's matched flow, unless the barrel is solved again
    // below, which replaces them. With the energies' slopes asked for they are worked out only
    // where those fall short (a flow the custom submergence cut to 0.1 cfs or less keeps the
    // secant slopes of the flow before the cut).
    const bool is_secant = is_match && is_unsteady && r.q > 0.1f;
    const float q_matched = r.q;
    if (is_secant && !is_energy_slopes) secant_slopes(e, g, eg_us, ws_us, eg_ds, ws_ds, q_matched, r);
    bool is_solved_again = false;
    // Inlet control whose outlet energy stays at or below the tailwater cannot hold: the
    // barrel is solved again under outlet control from the flow found.
    if (e.c.control_used == 1 && g.control_mode == 0) {
        c_prop p{};
        c_hydpar(e.c.depth_o, r.q, e.g, p);
        if (p.spec_energy + e.g.inv_ds_eff <= ws_ds) {
            is_solved_again = true;
            e.g.control_mode = 2;
            const float q0 = r.q;
            r = solve(e, tol, eg_us, ws_us, eg_ds, ws_ds, q0, true, ntrial, is_match);
            e.g.control_mode = 0;
        }
    }
    if (mod_un_custom::custom(custom_slot::culvert_submerge)) {
        const float de = eg_us - eg_ds;
        if (de > 0.0f && de < 0.2f) r.q *= de / 0.2f;
    }
    r.e = e;
    if (is_energy_slopes) {
        lw_clv_slope s;
        if (energy_slopes(r, eg_us, ws_us, eg_ds, ws_ds, s)) {
            r.dqdz_us = s.dq_up;
            r.dqdz_ds = s.dq_dn;
        } else if (is_secant && !is_solved_again) {
            secant_slopes(e, g, eg_us, ws_us, eg_ds, ws_ds, q_matched, r);
        }
    }
    return r;
}

lw_clv_slope lw_clv_slopes(const lw_clv_flow& f, float eg_us, float ws_us, float eg_ds, float ws_ds) {
    lw_clv_slope s{f.dqdz_us, f.dqdz_ds};
    energy_slopes(f, eg_us, ws_us, eg_ds, ws_ds, s);
    return s;
}

void lw_q_clv(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env, const lw_clv_opts& opts,
              std::span<const lw_clv_group> groups, float eg_max) {
    float total = groups.empty() ? undefined : 0.0f;
    lo.is_clv = !groups.empty();
    if (lo.clv_o.size() < groups.size()) lo.clv_o.resize(groups.size());
    if (c.clv_grp_q.size() < groups.size()) c.clv_grp_q.resize(groups.size());
    const bool is_2d = l.is_hw_2d || l.is_tw_2d;
    for (std::size_t ig = 0; ig < groups.size(); ++ig) {
        const lw_clv_group& grp = groups[ig];
        lw_clv_out& co = lo.clv_o[ig];
        const int n = std::clamp(grp.g.num_barrel, 0, 25);
        std::vector<float>& gq = c.clv_grp_q[ig];
        gq.assign(static_cast<std::size_t>(n), 0.0f);
        co.name = grp.g.name;
        co.is_flow = false;
        float q_group = 0.0f;
        clvrt_i w = grp.g;
        float rep_hw = w.inv_us_eff, rep_tw = w.inv_ds_eff;
        lw_group* link = ig < env.clv_links.size() ? &env.clv_links[ig] : nullptr;
        if (eg_max > c.el_clv_min || env.is_clv_remote) {
            for (int j = 0; j < n; ++j) {
                const auto ju = static_cast<std::size_t>(j);
                const float x_hw = grp.g.sta_us(j + 1), x_tw = grp.g.sta_ds(j + 1);
                const lw_gate_ws at = lw_q_gate_wsel(l, c, x_hw, x_tw);
                float ws_hw = at.ws_hw, ws_tw = at.ws_tw;
                if (is_2d)
                    lw_opening_2d_wsel(l, c, env, link, grp.is_cell_group, grp.is_remote_us, grp.is_remote_ds, j, x_hw,
                                       x_tw, w.span, w.inv_ds_eff, ws_hw, ws_tw);
                rep_hw = ws_hw;
                rep_tw = ws_tw;
                const bool is_neg = ws_hw < ws_tw;
                // The working inverts are the effective ones (raised by a fill), exchanged for
                // reverse flow.
                w.inv_us_eff = w.inv_us_eff2 = is_neg ? grp.g.inv_ds_eff : grp.g.inv_us_eff;
                w.inv_ds_eff = w.inv_ds_eff2 = is_neg ? grp.g.inv_us_eff : grp.g.inv_ds_eff;
                const float us = is_neg ? ws_tw : ws_hw, ds = is_neg ? ws_hw : ws_tw;
                const float inv_top = std::max(w.inv_us_eff, w.inv_ds_eff);
                bool is_pass = us > inv_top;
                if (opts.is_block_pos && !is_neg) is_pass = false;
                if (opts.is_block_neg && is_neg) is_pass = false;
                if (opts.is_unsteady && us - std::max(inv_top, ds) <= 0.0f) is_pass = false;
                if (!is_pass) continue;
                c.is_dry = false;
                // An unsteady step's rows take the flow's slopes from the energies the barrel
                // needs, as an inline structure's culverts do: the secant slopes leave a wide
                // barrel at a small difference of energy with none, and give the tailwater a
                // tenth of the headwater's slope where the tailwater sets the outlet's depth.
                const lw_clv_flow f = lw_clv(opts.is_unsteady, opts.tol, w, us, us, ds, ds, opts.ntrial, opts.is_unsteady);
                const float qs = is_neg ? -f.q : f.q;
                const float d_hw = is_neg ? -f.dqdz_ds : f.dqdz_us, d_tw = is_neg ? -f.dqdz_us : f.dqdz_ds;
                if (std::fabs(f.q) > 0.0f && std::fabs(f.q) < 1.0e38f) {
                    q_group += qs;
                    c_prop p_in{}, p_out{};
                    c_hydpar(f.e.c.depth_i, f.q, f.e.g, p_in);
                    if (l.is_tw_2d) c_hydpar(f.e.c.depth_o, f.q, f.e.g, p_out);
                    const lw_place at_barrel{grp.is_remote_us, grp.is_remote_ds, x_hw, x_tw, at.ns_hw, at.ns_tw,
                                             p_in.top_width, p_in.area, p_out.area};
                    lw_place_opening(l, c, at_barrel, qs, d_hw, d_tw, c.q_clv_sta_hw, c.q_clv_sta_tw, -1.0f);
                }
                gq[ju] = qs;
                if (env.is_remote && link && j < link->barrel_a.size()) {
                    lw_conn& o = link->barrel_a(j + 1);
                    const float ws_in = f.e.c.depth_i + w.inv_us_eff, ws_out = f.e.c.depth_o + w.inv_ds_eff;
                    o.wsel_hw = is_neg ? ws_out : ws_in;
                    o.wsel_tw = is_neg ? ws_in : ws_out;
                }
            }
        }
        co.is_flow = q_group != 0.0f;
        co.q = q_group;
        co.ws_hw = rep_hw;
        co.ws_tw = rep_tw;
        co.el_inv_in = w.inv_us_eff;
        co.el_inv_out = w.inv_ds_eff;
        co.fill_depth = grp.g.depth_fill == 0.0f ? undefined : grp.g.depth_fill;
        co.rise = grp.g.rise;
        co.n_barrels = grp.g.num_barrel;
        total += q_group;
    }
    lo.q_clv = total;
    lo.n_clv_grp = static_cast<int32_t>(groups.size());
}

}  // namespace wep
