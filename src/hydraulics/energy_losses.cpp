// Energy balance between two sections and its losses.
#include "hydraulics/energy_losses.h"

#include <cmath>

#include "hydraulics/areawp.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_friction.h"
#include "state/mod_data.h"

namespace wep {

float egel(float ws, float alpha, float vel) { return ws + alpha * vel * vel / mod_data::grav_2; }

// Averages the three subsection lengths, weighted by the flows of both sections. With lengths 400,
// 500, 600 and flows 20/80/0 and 40/60/0, lq is 94000 over a total of 200, so len(1) becomes 470.
void lengwq(const region4& qa, const region4& qb, region4& len) {
    float lq = 0.0f;
    for (int r = 2; r <= 4; ++r) {
        // Flows of 3.0e38 or more are skipped, so a huge marker value cannot swamp the sum.
        if (qa(r) < 3.0e38f) lq += len(r) * qa(r);
        if (qb(r) < 3.0e38f) lq += len(r) * qb(r);
    }
    if (qa(1) == 0.0f && qa(2) == 0.0f) {
        len(1) = len(3);
        return;
    }
    // Flows summing to zero (or not finite) leave no weighting: the channel length.
    const float w = lq / (qa(1) + qb(1));
    len(1) = std::isfinite(w) && (qa(1) + qb(1)) != 0.0f ? w : len(3);
}

void headls(bool is_subcritical, float coef, const ss_i& ss, const hyd_pr& known, const hyd_pr& calc, ss_o& so) {
    // Must come first: the friction loss below reads reach_len(1).
    lengwq(known.q, calc.q, so.reach_len);
    if (ss.sftype == 5) {
        fslope_jov6(known, calc, so);
    } else {
        so.sf = fslope(is_subcritical, ss.sftype, known.q(1), calc.q(1), known.k(1), calc.k(1), so.sf_used);
        so.hf = so.reach_len(1) * so.sf;
    }
    // The absolute difference keeps this loss positive whichever section is faster.
    const float ce = std::fabs(known.vel(1) * known.vel(1) * known.alpha / mod_data::grav_2 -
                               calc.vel(1) * calc.vel(1) * calc.alpha / mod_data::grav_2) *
                     coef;
    // Rule 6 scales only the ce part of hl; ce itself stays unscaled for the fields stored below.
    so.hl = ss.chg_kind == 6 ? so.hf + ss.wsel_chg * ce : so.hf + ce;
    if (ss.chg_kind == 1) so.hl += ss.wsel_chg;
    else if (ss.chg_kind == 5) so.hl += ss.wsel_chg * calc.vhead;
    if (so.is_contr) so.loss_contr = ce;
    else so.loss_exp = ce;
    so.ce_loss = ce;
}

void energy(bool is_subcritical, const ss_i& ss, const hyd_pr& known, ss_o& so, hyd_pr& calc) {
    const float hv_down = is_subcritical ? known.vhead : calc.vhead;
    const float hv_up = is_subcritical ? calc.vhead : known.vhead;
    float coef;
    // Equal velocity heads count as a contraction. is_contr has to be set before headls, which
    // files the loss by it.
    if (hv_down >= hv_up) {
        coef = ss.coef_c;
        so.is_contr = true;
    } else {
        coef = ss.coef_e;
        so.is_contr = false;
    }
    headls(is_subcritical, coef, ss, known, calc, so);
    // Known 100 + 1.0, computed head 0.6 and loss 0.5 give 100.9 subcritical, 99.9 otherwise.
    const float ws = known.wsel + known.vhead - calc.vhead;
    calc.wsel = is_subcritical ? ws + so.hl : ws - so.hl;
}

trial_cmp ca_lt_kn(float ws_trial, bool is_strict, bool is_subcritical, const node& nd, const ss_i& ss,
                   const xs_i& src, xs_i& work, const hyd_pr& known, ss_o& so, xs_o& o, hyd_pr& calc) {
    xs_ctl xc;  // set afresh for the one trial
    u_xs_c(xc);
    trial_cmp r;
    bronoff(ws_trial, is_strict, src, work);
    hydpar(ws_trial, nd.q, work, xc, o);
    // calc is a copy, so energy replaces its wsel while o.hp keeps hydpar's value.
    calc = o.hp;
    if (o.is_nan) {
        r.is_nan = true;
        return r;
    }
    energy(is_subcritical, ss, known, so, calc);
    // Compared exactly, without tolerance; a NaN result leaves all four flags false.
    if (calc.wsel > ws_trial) r.is_above = true;
    else if (calc.wsel == ws_trial) r.is_equal = true;
    else if (calc.wsel < ws_trial) r.is_below = true;
    return r;
}

}  // namespace wep
