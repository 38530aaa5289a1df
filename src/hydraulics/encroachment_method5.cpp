// Encroachment method 5: the encroachment whose computed water surface and energy grade
// rise by no more than given targets over the base profile. One number, the conveyance
// reduction at the base water surface, describes a trial; each trial is a full
// standard step. The method starts from the method-4 answer for the smaller target,
// scans the reductions from none to the largest possible, iterates in the interval that
// crosses the target and otherwise chooses among the scanned trials by rules that keep
// the top width near the previous section's.
//
//   e_meth5   the method: set-up, scan, interval search or choice, critical-depth check
//   (private) m5_beg set-up and scan, m5_trial one trial, m5_judge, m5_scan,
//             m5_interval, m5_iterate, m5_choose
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"

namespace wep {

namespace {

float k_or_0(float k) { return k < 1.0e38f ? k : 0.0f; }

// Trial table entry i (0..20).
float& tk(encr_c& ec, int i) { return ec.tr_k_red(i + 1); }
float& tw_(encr_c& ec, int i) { return ec.tr_wsel(i + 1); }
float& te(encr_c& ec, int i) { return ec.tr_eg(i + 1); }
float& tc(encr_c& ec, int i) { return ec.tr_ce(i + 1); }
float& tt(encr_c& ec, int i) { return ec.tr_tw(i + 1); }

struct m5_ctx {
    const job_c& jc;
    step_recs& s;
    const hyd_pr known_in;  // the known section as the caller gave it
    hyd_pr& known;
    hyd_pr& calc;
    xs_o& scratch;          // trials of the station search
    xs_o& unenc;            // unencroached properties of the station search
    encr_c& ec;
    flag_set& iter_flags;   // flags of the current trial (the caller's s.flags during the method)
    float w = 0.0f, e = 0.0f;  // result of the last trial
};

void trace_trial(m5_ctx& c, float kmax, float kmin) {
    if (c.jc.log_level <= 1) return;
    const encr_c& ec = c.ec;
    steady_trace(c.jc, 1, "");
    steady_trace(c.jc, 1,
                 " TRIAL     STA_L     STA_R      WSEL        EG  WSEL_TAR    EG_TAR         K_R     K_R_MAX     K_R_MIN");
    steady_trace(c.jc, 1, fmt::I(ec.n_trial, 4) + "  " + fmt::F(ec.sta_l, 10, 2) + fmt::F(ec.sta_r, 10, 2) +
                              fmt::F(c.w, 10, 2) + fmt::F(c.e, 10, 2) + fmt::F(ec.wsel_tar, 10, 2) +
                              fmt::F(ec.eg_tar, 10, 2) + " " + fmt::F(ec.k_red, 12, 0) + fmt::F(kmax, 12, 0) +
                              fmt::F(kmin, 12, 0));
}

// Judges the last trial against the targets and moves the bracket.
void m5_judge(m5_ctx& c) {
    encr_c& ec = c.ec;
    const float w = c.w, e = c.e;
    ec.ws_d = is_defined(ec.wsel_tar) ? w - ec.wsel_tar : undefined;
    ec.eg_d = is_defined(ec.eg_tar) ? e - ec.eg_tar : undefined;
    const bool over = (is_defined(ec.wsel_tar) && w > ec.wsel_tar + 0.005f) || (is_defined(ec.eg_tar) && e > ec.eg_tar);
    if (over) {
        ec.ws_over = w;
        ec.eg_over = e;
        if (ec.is_reversed) ec.k_red_min = ec.k_red;
        else ec.k_red_max = ec.k_red;
    } else if ((is_defined(ec.ws_d) && std::fabs(ec.ws_d) <= ec.tol_ws) ||
               (is_defined(ec.eg_d) && std::fabs(ec.eg_d) <= ec.tol_ws)) {
        ec.is_converged = true;
    } else {
        ec.ws_under = w;
        ec.eg_under = e;
        if (ec.is_reversed) ec.k_red_max = ec.k_red;
        else ec.k_red_min = ec.k_red;
    }
    ec.is_ws_ctl = is_defined(ec.ws_d) && (!is_defined(ec.eg_d) || ec.ws_d > ec.eg_d);
    if (ec.is_ws_ctl) {
        ec.ctl_over = ec.ws_over, ec.ctl_under = ec.ws_under, ec.ctl_tar = ec.wsel_tar, ec.ctl_d = ec.ws_d;
    } else {
        ec.ctl_over = ec.eg_over, ec.ctl_under = ec.eg_under, ec.ctl_tar = ec.eg_tar, ec.ctl_d = ec.eg_d;
    }
}

// One trial for the reduction ec.k_red: stations at the base water surface, then a
// standard step with them; the result is in s.o and calc.
void m5_trial(m5_ctx& c) {
    encr_c& ec = c.ec;
    xs_i& xs = *c.s.xs;
    const float kmax = ec.k_red_max, kmin = ec.k_red_min;
    f_reset(c.iter_flags);
    ++ec.n_trial;
    ec.tol_sta = 0.1f;
    e_k_red(ec.k_base, ec.k_red, false, ec.is_equal, ec.k_red_l, ec.k_red_r);
    e_m3_sta(c.jc, ec.wsel_k, c.s.nd.q, xs, c.s.xc, c.unenc, c.scratch, ec);  // switches its stations on
    u_crit_o(c.s.co);
    c.known = c.known_in;
    std_brek(c.jc, c.s, c.known, c.calc);
    c.w = c.calc.wsel;
    c.e = c.calc.eg;
    m5_judge(c);
    trace_trial(c, kmax, kmin);
}

void store(m5_ctx& c, int i) {
    encr_c& ec = c.ec;
    tk(ec, i) = ec.k_red;
    tw_(ec, i) = c.w;
    te(ec, i) = c.e;
    tt(ec, i) = c.s.o->tw(1);
    tc(ec, i) = c.s.so.is_contr ? -c.s.so.ce_loss : c.s.so.ce_loss;
}

void copy_entry(encr_c& ec, int from, int to) {
    tk(ec, to) = tk(ec, from);
    tw_(ec, to) = tw_(ec, from);
    te(ec, to) = te(ec, from);
    tt(ec, to) = tt(ec, from);
    tc(ec, to) = tc(ec, from);
}

// Scan of the reductions from none to the largest; entries sorted by reduction.
void m5_scan(m5_ctx& c) {
    encr_c& ec = c.ec;
    const float k_start = 0.0f, k_end = ec.k_end;
    const int num = 20;
    const float step = (k_end - k_start) / static_cast<float>(num - 3);
    int n = 0;
    float prev = 0.0f;
    for (int j = 0; j < num - 1; ++j) {
        const float k = j == 0 ? k_start : (j == 1 ? k_start + 0.5f * step : k_start + static_cast<float>(j - 1) * step);
        ec.k_red = k;
        m5_trial(c);
        ec.is_converged = false;
        if (j > 0 && tk(ec, 0) > prev && tk(ec, 0) < k && n < encr_trial_max) copy_entry(ec, 0, ++n);
        if (n < encr_trial_max) store(c, ++n);
        prev = k;
    }
    ec.n_store = n;
    if (c.jc.log_level > 1) {
        steady_trace(c.jc, 1, "");
        steady_trace(c.jc, 1,
                     " TRIAL      WSEL  WSEL_TAR   WSEL_D        EG    EG_TAR     EG_D          TW       K_R");
        for (int i = 1; i <= n; ++i)
            steady_trace(c.jc, 1, fmt::I(i, 4) + "  " + fmt::F(tw_(ec, i), 10, 2) + fmt::F(ec.wsel_tar, 10, 2) +
                                      "   " + fmt::F(tw_(ec, i) - ec.wsel_base, 6, 3) + " " +
                                      fmt::F(te(ec, i), 10, 2) + fmt::F(ec.eg_tar, 10, 2) + "   " +
                                      fmt::F(te(ec, i) - ec.eg_base, 6, 3) + "    " + fmt::F(tt(ec, i), 8, 0) +
                                      fmt::F(tk(ec, i), 10, 0));
    }
}

// Iteration inside the bracket: three bisections, then interpolation on the controlling value.
void m5_iterate(m5_ctx& c) {
    encr_c& ec = c.ec;
    for (int n = 1;; ++n) {
        const float mid = (ec.k_red_min + ec.k_red_max) / 2.0f;
        float k = mid;
        if (n > 3) {
            k = ec.k_red_min + (ec.k_red_max - ec.k_red_min) * (ec.ctl_tar - ec.ctl_under) / (ec.ctl_over - ec.ctl_under);
            // an interpolation on values not yet bracketed takes the midpoint
            if (!std::isfinite(k) || !is_defined(ec.ctl_over) || !is_defined(ec.ctl_under)) k = mid;
        }
        ec.k_red = k;
        m5_trial(c);
        c.s.w.wsel = c.w;
        if (ec.is_converged || n >= ec.max_trial) break;
    }
}

// Loss interpolated at x between entries i and i+1 on value v (water surface or energy).
float loss_at(encr_c& ec, int i, float x, bool on_ws) {
    const float a = on_ws ? tw_(ec, i) : te(ec, i), b = on_ws ? tw_(ec, i + 1) : te(ec, i + 1);
    if (b == a) return tc(ec, i);
    return tc(ec, i) + (tc(ec, i + 1) - tc(ec, i)) * (x - a) / (b - a);
}
bool between(float x, float a, float b) { return (x >= a && x <= b) || (x >= b && x <= a); }

// The rule-based choice among the scanned trials, then the final trial.
void m5_choose(m5_ctx& c, bool eg_low, bool both_low) {
    encr_c& ec = c.ec;
    const int n = ec.n_store;
    const float wt = ec.wsel_tar, et = ec.eg_tar, tol = ec.tol, p = ec.tw_prev;
    const float tw_min = 0.95f * p, tw_max = 1.103f * p, tw_min2 = 0.9f * p;
    float k_try = ec.k_red, w_try = c.w, e_try = c.e, t_try = c.s.o->tw(1);
    const auto take = [&](int i) {
        k_try = tk(ec, i), w_try = tw_(ec, i), e_try = te(ec, i), t_try = tt(ec, i);
    };
    const auto low = [&](int i) { return tw_(ec, i) <= wt && te(ec, i) <= et; };
    bool final_only = false;
    float run_min = 3.1e38f;
    if (ec.is_tw_narrow) {
        const float w_best = c.w;
        t_try = c.s.o->tw(1);
        for (int i = n; i >= 1; --i) {
            if (te(ec, i) - et <= 2 * tol && tt(ec, i) > t_try && tt(ec, i) <= 0.9f * p &&
                (std::fabs(tw_(ec, i) - wt) < run_min || tw_(ec, i) < w_best + 4 * tol)) {
                take(i);
                run_min = std::fabs(tw_(ec, i) - wt);
            }
        }
    } else if (is_defined(wt) && both_low) {
        int best = 0;
        float d_min = 3.1e38f;
        for (int i = 1; i <= n; ++i)
            if (low(i) && wt - tw_(ec, i) < d_min) d_min = wt - tw_(ec, i), best = i;
        take(best);
        const float w_best = tw_(ec, best), t_best = tt(ec, best);
        float cap = undefined, lower = tw_min;
        if (ec.n_below >= 4) cap = t_best, lower = 0.8f * tw_min;
        else if (ec.n_below >= 2) cap = 1.1f * t_best, lower = 0.9f * tw_min;
        float margin = 3.1e38f, dt_min = 3.1e38f;
        for (int i = 1; i <= n; ++i) {
            const float lim = tt(ec, i) >= p ? 2 * tol : tol;
            if (low(i) && w_best - tw_(ec, i) <= lim && tt(ec, i) < cap && std::fabs(tt(ec, i) - p) < dt_min) {
                dt_min = std::fabs(tt(ec, i) - p);
                take(i);
                margin = et - te(ec, i);
            }
        }
        for (int i = 1; i <= n; ++i) {
            const float t = tt(ec, i);
            if (low(i) && w_best - tw_(ec, i) <= tol &&
                ((t >= lower && t <= tw_max) || (t >= tw_min2 && t <= tw_min && tc(ec, i) <= 0.0f)) &&
                et - te(ec, i) < margin) {
                margin = et - te(ec, i);
                take(i);
            }
        }
        const auto far_below = [&] { return w_try + 2 * tol < wt && e_try + 2 * tol < et; };
        if (far_below() && t_try > p) {
            margin = 3.1e38f;
            for (int i = 1; i <= n; ++i)
                if (low(i) && tt(ec, i) >= 0.8f * p && tt(ec, i) <= p && et - te(ec, i) < margin) {
                    margin = et - te(ec, i);
                    take(i);
                }
        }
        if (n >= 1 && far_below() && tt(ec, n) > p && tw_(ec, n) < wt && te(ec, n) < et) take(n);
        final_only = true;
    } else {
        int pick = 0;
        float best = 0.0f;
        for (int i = 1; i <= n; ++i) {
            float v;
            bool ok;
            if (is_defined(wt) && eg_low) ok = te(ec, i) <= et, v = tw_(ec, i);        // lowest water surface
            else if (is_defined(wt)) ok = true, v = te(ec, i);                          // lowest energy
            else if (eg_low) ok = te(ec, i) <= et, v = -te(ec, i);               // highest energy below ET
            else ok = true, v = te(ec, i);                                       // lowest energy
            if (ok && (pick == 0 || v < best)) pick = i, best = v;
        }
        if (pick > 0) take(pick);
    }

    if (!final_only) {
        // Adjustment of the choice by the run of sections above the targets.
        const float w_best = w_try, e_best = e_try, t_best = t_try;
        run_min = std::fabs(w_try - wt);
        const float ws_d = w_try - wt;
        float tol_l, tol_h, tw_cap;
        if (ec.n_above <= 1) tol_l = 2 * tol, tol_h = tol, tw_cap = 1.15f * p;
        else if (ec.n_above <= 3) tol_l = 1.5f * tol, tol_h = 2 * tol, tw_cap = 1.25f * p;
        else tol_l = tol, tol_h = 4 * tol, tw_cap = 1.5f * p;
        if (ec.n_above >= 6 && (w_try > wt || e_try > et)) {
            k_try = 0.0f;
        } else if (ec.is_tw_narrow || (ws_d < tol_l && (w_try <= wt || ec.n_above == 0))) {
            if (t_best > 1.3f * p || t_best < 0.8f * p) {
                const float lo = t_best > p ? 1.05f * p : 0.0f;
                const float hi = t_best < p ? 0.95f * p : undefined;
                float dt_min = 3.1e38f;
                for (int i = 1; i <= n; ++i) {
                    const float t = tt(ec, i);
                    const float lim = (t >= 1.3f * p || t <= 0.8f * p) ? 2 * tol : tol;
                    if (t > lo && t < hi && te(ec, i) - std::max(et, e_best) <= tol &&
                        tw_(ec, i) - std::max(wt, w_best) <= lim && std::fabs(t - p) < dt_min) {
                        dt_min = std::fabs(t - p);
                        take(i);
                    }
                }
            }
        } else {
            if (ws_d < tol_l) tw_cap = p;
            for (int i = n; i >= 1; --i) {
                if (te(ec, i) - e_best <= 2 * tol_h && tt(ec, i) > t_try && (tt(ec, i) <= tw_cap || tc(ec, i) >= 0.0f) &&
                    (std::fabs(tw_(ec, i) - wt) < run_min || tw_(ec, i) < w_best + 4 * tol_h)) {
                    take(i);
                    run_min = std::fabs(tw_(ec, i) - wt);
                }
            }
        }
    }

    // Final trial.
    if (n >= 1 && k_try >= tk(ec, n)) k_try *= 1.1f;
    ec.k_red = k_try;
    m5_trial(c);
    c.s.w.wsel = c.w;
    ec.is_above = (is_defined(wt) && c.w > wt) || (is_defined(et) && c.e > et);
    ec.is_below = c.w + tol < wt && c.e + tol < et;
}

// Interval search over the scanned entries; iteration or choice.
void m5_interval(m5_ctx& c) {
    encr_c& ec = c.ec;
    const int n = ec.n_store;
    const float wt = ec.wsel_tar, et = ec.eg_tar;
    float ce_min = 3.1e38f;
    bool found = false, eg_low = false, both_low = false;
    for (int i = 1; i <= n; ++i) {
        if (te(ec, i) <= et) eg_low = true;
        if (tw_(ec, i) <= wt && te(ec, i) <= et) both_low = true;
    }
    const auto pick = [&](int i, float v, bool on_ws) {
        if (v < ce_min) {
            ce_min = v;
            ec.k_red_min = tk(ec, i);
            ec.k_red_max = tk(ec, i + 1);
            ec.is_reversed = on_ws ? tw_(ec, i + 1) < tw_(ec, i) : te(ec, i + 1) < te(ec, i);
            found = true;
        }
    };
    for (int i = 1; i < n; ++i) {
        if (is_defined(wt)) {
            if (between(wt, tw_(ec, i), tw_(ec, i + 1)) && te(ec, i) <= et && te(ec, i + 1) <= et)
                pick(i, std::fabs(loss_at(ec, i, wt, true)), true);
        } else if (is_defined(et) && between(et, te(ec, i), te(ec, i + 1))) {
            pick(i, loss_at(ec, i, et, false), false);
        }
    }
    const auto narrow_test = [&] {
        if (c.e - ec.eg_base > c.s.xs->encr_opt.val_l && ec.n_above >= 1 && c.s.o->tw(1) < 0.9f * ec.tw_prev &&
            !c.s.so.is_contr) {
            ec.is_tw_narrow = true;
            m5_choose(c, eg_low, both_low);
        }
    };
    if (found) {
        m5_iterate(c);
        if (is_defined(wt) && is_defined(et)) narrow_test();
        return;
    }
    if (is_defined(wt) && is_defined(et)) {
        for (int i = 1; i < n; ++i)
            if (between(wt, tw_(ec, i), tw_(ec, i + 1)) && (te(ec, i) <= et || te(ec, i + 1) <= et))
                pick(i, loss_at(ec, i, wt, true), true);
        if (found) {
            ec.eg_tar = undefined;  // the energy target is dropped for this section
            m5_iterate(c);
            narrow_test();
            return;
        }
    }
    m5_choose(c, eg_low, both_low);
}

// Set-up, first trial and scan; returns true when the section is finished. The
// section's options (tolerances, trial limit, offsets, equal split) are already in
// ec: encroach copied them.
bool m5_beg(m5_ctx& c) {
    encr_c& ec = c.ec;
    xs_i& xs = *c.s.xs;
    encr_opt& eo = xs.encr_opt;
    const float q = c.s.nd.q;
    ec.n_trial = 0;
    encrbl& eb = xs.encrbl;
    eb.is_sta = eb.is_sta_l = eb.is_sta_r = false;
    const float cl = ec.off_l > 0.0f ? xs.chst_l - ec.off_l : xs.chst_l;
    const float cr = ec.off_r > 0.0f ? xs.chst_r + ec.off_r : xs.chst_r;

    ec.wsel_k = ec.wsel_base;
    hydpar(ec.wsel_k, q, xs, c.s.xc, c.unenc);
    const float k0 = k_or_0(c.unenc.hp.k(1));
    const float dws = eo.val_l, deg = eo.val_r;
    ec.wsel_tar = is_defined(dws) ? ec.wsel_base + dws : undefined;
    ec.eg_tar = is_defined(deg) && is_defined(c.unenc.hp.eg) ? c.unenc.hp.eg + deg : undefined;

    const float delta = std::min(dws, deg);
    if (delta > 0.0f) {
        float ws = ec.wsel_k;
        e_m4_sta(c.jc, ws, q, delta, xs, c.s.xc, c.unenc, c.scratch, ec);
        u_crit_o(c.s.co);
        c.s.cc.is_req = true;
        critws(q, c.s.cc, xs, c.s.co, c.scratch, c.iter_flags);
        hydpar(ec.wsel_k, q, xs, c.s.xc, c.scratch);
        eb.is_sta = eb.is_sta_l = eb.is_sta_r = false;
        ec.k_red = k0 - k_or_0(c.scratch.hp.k(1));
    } else {
        ec.k_red = 0.0f;
    }
    ec.k_red_min = -undefined;
    ec.k_red_max = undefined;
    m5_trial(c);
    store(c, 0);
    if (ec.is_converged || delta == 0.0f) return true;

    eb.sta_l = ec.off_l > 0.0f ? cl : cl - 0.01f;
    eb.sta_r = ec.off_r > 0.0f ? cr : cr + 0.01f;
    eb.is_sta = eb.is_sta_l = eb.is_sta_r = true;
    hydpar(ec.wsel_k, q, xs, c.s.xc, c.scratch);
    eb.is_sta = eb.is_sta_l = eb.is_sta_r = false;
    ec.k_end = k0 - k_or_0(c.scratch.hp.k(1));
    m5_scan(c);
    return false;
}

}  // namespace

void e_meth5(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, xs_o& scratch, encr_c& ec) {
    // Written by a property computation before each read; once per section and
    // profile, around many standard steps.
    auto unenc = std::make_unique<xs_o>();
    flag_set caller_flags = s.flags;
    m5_ctx c{jc, s, known, known, calc, scratch, *unenc, ec, s.flags};
    const encr_opt& eo = s.xs->encr_opt;
    if (!is_defined(eo.val_l) && !is_defined(eo.val_r)) {
        // no target at all: the section is computed without encroachment
        ec.k_red = 0.0f;
        ec.k_red_min = -undefined;
        ec.k_red_max = undefined;
        ec.wsel_k = ec.wsel_base;
        ec.wsel_tar = ec.eg_tar = undefined;
        m5_trial(c);
    } else if (!m5_beg(c)) {
        m5_interval(c);
        // A critical water surface above the computed one: the section is at critical depth.
        auto crit = std::make_unique<xs_o>();  // the search's own evaluations only
        u_crit_o(s.co);
        s.cc.is_req = true;
        critws(s.nd.q, s.cc, *s.xs, s.co, *crit, caller_flags);
        if (s.co.is_crit && is_defined(s.co.wsel) && s.co.wsel > s.o->hp.wsel) {
            s.so.code = 3;
            s.code = 3;
            hydpar(s.co.wsel, s.nd.q, *s.xs, s.xc, *s.o);
            calc = s.o->hp;
            f_set(s.flags, 4 + 30);
        }
    }
    if (ec.is_above) ec.n_above = std::min(ec.n_above + 1, 7);
    else ec.n_above = 0;
    if (ec.is_below) ec.n_below = std::min(ec.n_below + 1, 7);
    else ec.n_below = 0;
    const flag_set iter = s.flags;
    s.flags = caller_flags;
    f_add(iter, s.flags);
}

}  // namespace wep
