// Momentum balance through a bridge.
#include "structures/bridge_momentum.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/hydpar.h"
#include "hydraulics/lids_piers.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_friction.h"
#include "hydraulics/steady_output.h"
#include "structures/bridge_energy.h"
#include "state/mod_data.h"

namespace wep {

// Solves the bridge sections one after another by matching the specific force of the unknown
// section, with the outside forces added, to that of the section already known. b_d_m runs the
// method and checks its answer; it calls b_moment, which steps through the sections in b_mf. For
// one pair, mom_balance evaluates a trial water surface, b_m_itr1 brackets the root and b_m_itr2
// closes in on it. They share br_run, whose flags, critical marks, weight ratio and section
// results carry over from one balance to the next, so the sections must be taken in order from the
// known one.
br_pier_force b_m_pier(float ws, float q, float area, float coef_drag, xs_i& with_piers, xs_i& without_piers) {
    const pier_block pb = p_area(ws, with_piers, without_piers);
    br_pier_force f;
    if (area > 0.0f) f.drag = 0.5f * coef_drag * q * q * pb.area / (area * area * mod_data::gravity);
    f.m_static = pb.m_static;
    return f;
}

// One work result serves both calls, so the opening's moment is read before the outside section
// overwrites it. An undefined moment, or an outside moment that is not larger, gives 0.
float b_m_road(float ws, float q, xs_i& opening, xs_i& outside, xs_o& work) {
    br_hydpar(ws, q, opening, work);
    const float m_open = work.m_static;
    br_hydpar(ws, q, outside, work);
    const float m_out = work.m_static;
    if (is_defined(m_open) && is_defined(m_out) && m_out - m_open > 0.0f) return m_out - m_open;
    return 0.0f;
}

float b_mrb(float ws, const xs_o& o) {
    // The channel (index 3) is used where its top width is defined and over 0.1, else the whole
    // section. Area 300 and width 50 at water surface 110 give a bed of 104.
    const float tw_ch = o.tw(3);
    if (tw_ch < 3.0e38f && tw_ch > 0.1f) return ws - o.hp.area(3) / tw_ch;
    return o.tw(1) > 0.0f ? ws - o.hp.area(1) / o.tw(1) : ws;
}

namespace {

// One balance between the known section k and the section c.
struct mom_balance {
    br_run& r;
    // k is the known section and c the one being solved; c below k is the subcritical direction.
    int k = 0, c = 0;
    float ws_k = 0.0f, area_k = 0.0f, conv_k = 0.0f, mrb_k = 0.0f, sf_k = 0.0f;
    float length = 0.0f;
    float p_drag = 0.0f, p1_static = 0.0f, p4_static = 0.0f, r1_static = 0.0f, r4_static = 0.0f;
    // sf_a is the trial's own specific force and sf_c the same with the forces added, which is
    // compared with sf_k. These and wt_f belong to the latest call of value.
    float sf_a = 0.0f, sf_c = 0.0f, wt_f = 0.0f;
    bool is_pier = false;

    float q() const { return r.bc.q_total; }
    bool is_sub() const { return c < k; }
    xs_i& sc() { return r.s.sec(c); }
    xs_o& oc() { return r.s.out(c); }

    // Set-up of the balance (pier and road forces at the known water surface).
    void prepare() {
        // Needs k, c and ws_k. Values that depend on the known water surface alone are fixed here;
        // those that follow the trial are set again in value.
        p_drag = p1_static = p4_static = r1_static = r4_static = 0.0f;
        is_pier = r.bi.is_piers;
        br_secs& s = r.s;
        if (k == 2 && c == 1) r1_static = b_m_road(ws_k, q(), s.opening(2), s.sec(1), s.work());
        if (k == 3 && c == 4) r4_static = b_m_road(ws_k, q(), s.opening(3), s.sec(4), s.work());
        xs_o& ok = s.out(k);
        br_hydpar(ws_k, q(), s.sec(k), ok);
        area_k = ok.hp.area(1);
        conv_k = ok.hp.k(1);
        sf_k = ok.sf_mom(1);
        mrb_k = r.bc.mrb[static_cast<std::size_t>(k - 1)];
        if (!is_pier) return;
        if (k == 1) p_drag = b_m_pier(ws_k, q(), area_k, r.bi.coef_drag, s.sec(2), s.opening(2)).drag;
        if (k == 2 && c == 1) p1_static = b_m_pier(ws_k, q(), area_k, r.bi.coef_drag, s.sec(2), s.opening(2)).m_static;
        if (k == 3 && c == 4) p4_static = b_m_pier(ws_k, q(), area_k, r.bi.coef_drag, s.sec(3), s.opening(3)).m_static;
    }

    // Balance value of a trial water surface; returns the relative residual.
    float value(float wst) {
        br_secs& s = r.s;
        // The trial's properties stay in out(c), so after a search that result belongs to the last
        // water surface tried.
        br_hydpar(wst, q(), sc(), oc());
        sf_a = oc().sf_mom(1);
        const float area_c = oc().hp.area(1);
        // The road force is taken at the lower of the two water surfaces: 110 known and 108 tried
        // give 108.
        const float ws_road = std::min(ws_k, wst);
        if (is_pier && c == 1) p_drag = b_m_pier(wst, q(), area_c, r.bi.coef_drag, s.sec(2), s.opening(2)).drag;
        if ((k == 1 && c == 2) || (k == 2 && c == 1)) {
            r1_static = b_m_road(ws_road, q(), s.opening(2), s.sec(1), s.work());
            if (k == 1 && is_pier) p1_static = b_m_pier(wst, q(), area_c, r.bi.coef_drag, s.sec(2), s.opening(2)).m_static;
        }
        if ((k == 3 && c == 4) || (k == 4 && c == 3)) {
            r4_static = b_m_road(ws_road, q(), s.opening(3), s.sec(4), s.work());
            if (k == 4 && is_pier) p4_static = b_m_pier(wst, q(), area_c, r.bi.coef_drag, s.sec(3), s.opening(3)).m_static;
        }
        // Friction and weight over the mean area of the two sections.
        float fr_f = 0.0f;
        wt_f = 0.0f;
        const float area_mean = 0.5f * (area_k + area_c);
        if (r.bi.is_add_friction) {
            int used = 0;
            const float sf = fslope(is_sub(), r.bc.step_in[static_cast<std::size_t>(c - 1)].sftype, q(), q(), conv_k,
                                    oc().hp.k(1), used);
            fr_f = sf * length * area_mean;
        }
        // Bed difference times mean area: beds of 100.2 at c and 100.0 at k over an area of 500
        // add 100.
        if (r.bi.is_add_weight) wt_f = (b_mrb(wst, oc()) - mrb_k) * area_mean;
        // The signs go on copies, so the stored forces stay positive for the next trial.
        float pd = p_drag, p1 = p1_static, p4 = p4_static, r1 = r1_static, r4 = r4_static;
        if (c == 4) p4 = -p4, r4 = -r4;
        if (c == 1) pd = -pd, p1 = -p1, r1 = -r1;
        const float f = c < k ? -fr_f : fr_f;
        sf_c = sf_a + f + wt_f + pd + p1 + p4 + r1 + r4;
        // A force of 210 against 200 gives 0.05. With sf_k at zero there is nothing to divide by,
        // and sf_c itself is returned.
        return sf_k != 0.0f ? sf_c / sf_k - 1.0f : sf_c;
    }
};

// Result of the bracket search.
struct mom_bracket {
    float wst = 0.0f;
    float wsmax = undefined, wsmin = -undefined;
    // False means wst is a fallback, critical or the low chord, and b_m_itr2 is not run on it.
    bool can_converge = true;
};

mom_bracket b_m_itr1(mom_balance& b) {
    br_run& r = b.r;
    const bool is_sub = b.is_sub();
    // Specific force rises with the water surface above critical and falls below it. Multiplying
    // by dir turns the comparison round, so one search serves both regimes.
    const float dir = is_sub ? 1.0f : -1.0f;
    mom_bracket br;
    xs_i& xs = b.sc();
    float elmin = br_el_min_q(xs);
    float elmax = br_el_top(xs);
    bool lo_found = false, up_found = false;
    const auto finish_at = [&](float ws) {
        br.wst = ws;
        br.can_converge = false;
        return br;
    };
    if (is_sub && br_has_deck(xs)) {
        const float lc = br_el_max_lc(xs);
        br.wsmax = lc;
        elmax = std::min(elmax, lc);
        b.value(lc);
        // Even water up to the low chord has too little force, so the answer would lie in the deck
        // and the method is given up.
        if (b.sf_c < b.sf_k) {
            r.bc.is_m_bad = true;
            r.bc.node_flags.set_note(8);
            return finish_at(lc);
        }
        up_found = true;
    } else if (is_sub) {
        b.value(elmax);
        if (b.sf_c >= b.sf_k) {
            br.wsmax = elmax;
            up_found = true;
        } else {
            br.wsmin = elmax;
            // The top of the section is still too low, so the limit goes up by the same height
            // again: 100 to 120 becomes 140.
            elmax = 2.0f * elmax - elmin;
        }
    }
    const float ws_crit = br_crit_ws(r, b.c);
    if (is_sub)
        elmin = std::max(elmin, ws_crit);
    else
        elmax = std::min(elmax, ws_crit);
    b.value(ws_crit);
    // Specific force is least at critical, so an excess here means that no water surface balances
    // and critical is taken.
    if (b.sf_c > b.sf_k) {
        if (!r.jc.is_subcritical && !r.jc.is_mixflow) r.bc.is_sup_crit = true;
        return finish_at(ws_crit);
    }
    float ff = 3.0f;
    if (is_sub) {
        br.wsmin = ws_crit;
        lo_found = true;
    } else {
        br.wsmax = ws_crit;
        up_found = true;
        ff = 1.0f / 3.0f;
    }
    float wst = ws_crit;
    const float g = r.bc.ws_m5[static_cast<std::size_t>(b.c - 1)];
    for (int n = 1;; ++n) {
        if (n <= 6) {
            // The first six trials stay near g, or at the known water surface, and count only
            // strictly inside the bracket. With g at 105 they begin 105, 104.7, 105.3.
            const float cand[6] = {g, g - 0.3f, g + 0.3f, b.ws_k, g - 0.3f, g + 0.3f};
            const float x = cand[n - 1];
            if (is_defined(g) && x > br.wsmin && x < br.wsmax) wst = x;
        }
        const float res = b.value(wst);
        if (dir * b.sf_c <= dir * b.sf_k) {
            if (wst > br.wsmin) br.wsmin = wst;
            lo_found = true;
        } else {
            if (wst < br.wsmax) br.wsmax = wst;
            up_found = true;
        }
        if (std::fabs(res) < r.bi.tol_q) {
            // A trial that already fits keeps at most 1.0 of bracket on either side, which
            // shortens the final iteration.
            br.wsmax = std::min(br.wsmax, wst + 1.0f);
            br.wsmin = std::max(br.wsmin, wst - 1.0f);
            br.wst = wst;
            return br;
        }
        if (lo_found && up_found && n >= 4) {
            // The last trial has become an end of the bracket or lies outside it, so the midpoint
            // is the start: ends 104 and 106 give 105.
            if (!(wst > br.wsmin && wst < br.wsmax)) wst = 0.5f * (br.wsmin + br.wsmax);
            br.wst = wst;
            return br;
        }
        if (!(lo_found && up_found) && n > 15) return finish_at(ws_crit);
        const float xlow = std::max(elmin, br.wsmin), xhigh = std::min(elmax, br.wsmax);
        const float prev = wst;
        wst = elmin + ff * (wst - elmin);
        // Where the trial sits on elmin the tripled height is still zero and the step cannot move,
        // so a midpoint takes over. elmax stands in while no upper end is known.
        if (n >= 3 && is_sub && wst == prev)
            wst = br.wsmax >= 1.0e38f ? 0.5f * (br.wsmin + elmax) : 0.5f * (br.wsmin + br.wsmax);
        if (wst < xlow || wst > xhigh) wst = 0.5f * (xlow + xhigh);
    }
}

// Final iteration: damped false position within the bracket. Returns whether it converged;
// ws receives the best trial.
bool b_m_itr2(mom_balance& b, mom_bracket& br, float& ws) {
    br_run& r = b.r;
    const float dir = b.is_sub() ? 1.0f : -1.0f;
    float wst = br.wst;
    float best = wst, best_res = undefined, best_ratio = 0.0f;
    float sfermx = 0.0f, sfermn = 0.0f;
    bool is_damp = false, converged = false;
    for (int n = 1; n <= 100; ++n) {
        const float res = b.value(wst);
        if (std::fabs(res) < best_res) {
            best_res = std::fabs(res);
            best = wst;
            best_ratio = b.sf_a != 0.0f ? std::fabs(b.wt_f) / b.sf_a : 0.0f;
        }
        if (br.wsmax - br.wsmin < r.bi.tol) {
            converged = true;
            break;
        }
        if (std::fabs(res) < r.bi.tol_q) {
            // A small residual alone is not enough: the bracket must also be nearly closed, unless
            // over 70 trials have been made. Otherwise damping starts and stays on.
            if (n > 70 || br.wsmax - br.wsmin < 2.0f * r.bi.tol) {
                converged = true;
                break;
            }
            is_damp = true;
        }
        if (dir * res <= 0.0f) {
            br.wsmin = wst;
            sfermn = res;
        } else {
            br.wsmax = wst;
            sfermx = res;
        }
        const float mid = 0.5f * (br.wsmax + br.wsmin);
        if (std::fabs(res) > 0.5f || n > 20) {
            wst = is_damp ? 0.5f * (mid + br.wsmin) : mid;
        } else {
            // Ends 104 and 106 with residuals -0.1 and 0.3 give 106 - 0.75 * 2 = 104.5. While one
            // end's residual is still its initial 0, p falls on an end and the midpoint replaces
            // it.
            float p = sfermx != sfermn ? br.wsmax - sfermx / (sfermx - sfermn) * (br.wsmax - br.wsmin) : mid;
            if (!(p > br.wsmin && p < br.wsmax)) p = mid;
            wst = is_damp ? 0.5f * (mid + p) : p;
        }
    }
    ws = best;
    // The best trial need not be the last one, so the section's result is brought back to the
    // water surface that is returned.
    if (b.oc().hp.wsel != best) br_hydpar(best, b.q(), b.sc(), b.oc());
    // Keeps the largest weight share over the balances; b_d_m decides from it whether the weight
    // term can stay.
    r.bc.wt_ratio_max = std::max(r.bc.wt_ratio_max, best_ratio);
    return converged;
}

float reach_length(const br_in& bi, bool is_sub, int c) {
    if (is_sub) return c == 1 ? bi.length_us : c == 2 ? bi.length_bridge : bi.length_ds;
    return c == 2 ? bi.length_us : c == 3 ? bi.length_bridge : bi.length_ds;
}

// Balances one section after the other; returns whether the last one converged.
bool b_mf(br_run& r, int known, int end, std::array<float, 4>& ws) {
    const int istep = known >= end ? -1 : 1;
    const bool is_sub = istep < 0;
    bool has_converged = true;
    float ws_k = ws[static_cast<std::size_t>(known - 1)];
    for (int c = known + istep; is_sub ? c >= end : c <= end; c += istep) {
        mom_balance b{r};
        b.k = c - istep;
        b.c = c;
        b.ws_k = ws_k;
        b.prepare();
        float& ws_c = ws[static_cast<std::size_t>(c - 1)];
        // Reset for each section, so a failure further back is not reported by the return value.
        has_converged = true;
        if (is_sub && r.jc.is_mixflow && c == 2 && r.bc.crit(3, 0) && r.bc.isec_ctrl == 2) {
            ws_c = br_crit_ws(r, 2);
            br_hydpar(ws_c, r.bc.q_total, r.s.sec(2), r.s.out(2));
            r.bc.set_crit(2, 0, true);
        } else {
            if (r.bi.is_add_friction || r.bi.is_add_weight) b.length = reach_length(r.bi, is_sub, c);
            mom_bracket br = b_m_itr1(b);
            if (!br.can_converge) {
                has_converged = false;
                if (!is_sub && !r.bc.is_m_required) r.bc.is_m_bad = true;
                ws_c = br.wst;
                if (r.s.out(c).hp.wsel != ws_c) br_hydpar(ws_c, r.bc.q_total, r.s.sec(c), r.s.out(c));
            } else {
                has_converged = b_m_itr2(b, br, ws_c);
            }
            const std::size_t ic = static_cast<std::size_t>(c - 1);
            // An exact match is meant: the section counts as critical only if the answer is the
            // critical water surface itself, computed for this same flow.
            if (r.s.q_crit[ic] == r.bc.q_total && r.s.crit(c).wsel == ws_c) {
                r.bc.set_crit(c, 0, true);
                r.bc.is_m_required = true;
            }
        }
        // The remaining sections keep whatever ws held before the call.
        if (r.bc.is_m_bad) break;
        ws_k = ws_c;
    }
    return has_converged;
}

}  // namespace

void b_moment(br_run& r, int known, int end, float ws_known, std::array<float, 4>& ws) {
    const bool is_sub = known >= end;
    ws[static_cast<std::size_t>(known - 1)] = ws_known;
    const bool converged = b_mf(r, known, end, ws);
    if (is_defined(r.bc.loss_extra)) {
        // The extra loss moves the energy of the end section the computation arrives at.
        const bool at_ds = r.bc.crit(4, 0) && !r.bc.is_m_required;
        const int i = at_ds ? 4 : 1;
        xs_o& o = r.s.out(i);
        if (o.hp.wsel != ws[static_cast<std::size_t>(i - 1)])
            br_hydpar(ws[static_cast<std::size_t>(i - 1)], r.bc.q_total, r.s.sec(i), o);
        // With an energy of 105.0 and an extra loss of 0.2, section 4 gets 104.8 or section 1 gets
        // 105.2.
        const float eg = at_ds ? o.hp.eg - r.bc.loss_extra : o.hp.eg + r.bc.loss_extra;
        hyd_pr known_blk = o.hp, calc{};
        egbreak eb;
        u_egbreak(eb);
        wsafib(is_sub, r.bc.q_total, eg, r.s.sec(i), known_blk, r.s.ci, false, 0.0f, eb, o, calc, r.s.crit(i),
               r.bc.flags);
        ws[static_cast<std::size_t>(i - 1)] = o.hp.wsel;
    }
    if (!converged && !r.bc.is_m_bad) r.bc.node_flags.set_warn(20);
}

}  // namespace wep

namespace wep {

void b_d_m(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    br_in& bi = r.bi;
    bc.method = br_method::momentum;
    if (bc.is_m_bad) return;
    // The negated test also catches a value that is not a number. The default of 2.0 stays in the
    // shared input after the method ends.
    if (bi.is_piers && (!(bi.coef_drag >= 0.001f) || bi.coef_drag > 3.0e38f)) {
        if (bi.is_momentum) s_stop(r.jc, 4);
        bi.coef_drag = 2.0f;
        bc.node_flags.set_warn(35);
    }
    // Copied after the drag default, so a repeat keeps warning 35, and before the balances, so it
    // drops their flags, critical marks and weight ratio.
    const br_c saved = bc;
    const bool add_w_old = bi.is_add_weight;
    const auto eg_of = [&](int i) { return r.s.out(i).hp.eg; };
    std::array<float, 4> col{};
    for (;;) {
        for (int i = 1; i <= 4; ++i) bc.set_crit(i, 0, false);
        col = br_column(ws, br_method::momentum);
        b_moment(r, 4, 1, bc.ws_start, col);
        for (int i = 2; i <= 3; ++i) {
            float& w = col[static_cast<std::size_t>(i - 1)];
            // Balances that stopped early can leave sections 2 and 3 undefined; critical fills
            // them when the flow is known to pass through it.
            if (bc.is_m_required && w > 3.0e38f) {
                w = br_crit_ws(r, i);
                br_hydpar(w, bc.q_total, r.s.sec(i), r.s.out(i));
            }
        }
        br_set_column(ws, br_method::momentum, col);
        r.bo.is_m6_done = true;
        if (r.jc.is_mixflow && r.is_sub() && !bc.is_m_bad) {
            std::array<float, 4> eg{};
            float eg_ds = undefined;
            b_d_mx(r, br_method::momentum, ws, eg, eg_ds);
        }
        r.bo.eg(br_method::momentum) = eg_of(1);
        // A repeat has the weight term off and leaves here, so there are at most two passes.
        if (!bi.is_add_weight) break;
        // Energy must not rise in the flow direction; 101.0 at section 3 against 101.2 at section
        // 4 sets this.
        const bool is_ds_eg_high = eg_of(3) < eg_of(4) || eg_of(2) < eg_of(3) || eg_of(1) < eg_of(2);
        if (bc.wt_ratio_max > 0.2f || is_ds_eg_high) {
            bi.is_add_weight = false;
            bc = saved;
            bc.node_flags.set_warn(is_ds_eg_high ? 95 : 73);
            continue;
        }
        if (bc.wt_ratio_max > 0.1f) bc.node_flags.set_warn(72);
        break;
    }
    xs_i& s2 = r.s.sec(2);
    if (eg_of(1) > br_el_min_hc(s2) || ws(2, 6) >= br_el_max_lc(s2) || ws(3, 6) >= br_el_max_lc(r.s.sec(3))) {
        bc.is_m_bad = true;
        bc.node_flags.set_note(8);
    }
    // The weight test may have cleared the switch in the shared input, so the user's setting is
    // put back.
    bi.is_add_weight = add_w_old;
    const float eg23_max = std::max(eg_of(2), eg_of(3)), eg23_min = std::min(eg_of(2), eg_of(3));
    if (!bc.is_m_bad) {
        // Against 100.00 inside the bridge, 99.95 at section 1 rejects the answer, while 99.98
        // lies within 0.03 and only brings warning 97.
        if (eg_of(1) < bc.eg_known || eg_of(1) + 0.03f < eg23_max) {
            bc.node_flags.set_warn(69);
            bc.is_m_bad = true;
        } else if (eg_of(1) < eg23_max) {
            bc.node_flags.set_warn(97);
        }
    }
    if (bc.is_m_required && !bc.is_m_bad) {
        if (eg23_min < eg_of(4) || eg_of(1) < eg_of(4)) {
            const job_c saved_jc = r.jc;
            // The step from section 3 to 4 has to run as supercritical, so the job switches are
            // changed for this one call and then restored.
            r.jc.is_subcritical = false;
            col = br_column(ws, br_method::momentum);
            b_stdstp(r, 3, 4, col);
            br_set_column(ws, br_method::momentum, col);
            r.jc = saved_jc;
            bc.node_flags.set_warn(103);
        }
        if (r.jc.is_mixflow)
            bc.node_flags.set_note(18);
        else
            bc.node_flags.set_warn(17);
    }
}

}  // namespace wep
