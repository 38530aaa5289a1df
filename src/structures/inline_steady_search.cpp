// Headwater search of an inline structure in the steady profile.
#include "structures/inline_steady_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "structures/culvert_road_weir.h"

namespace wep {

namespace {

// Finds the headwater at which the openings of an inline structure together pass the target flow.
// wi_itr runs wi_itr1, which either settles the answer itself or leaves a bracket of water
// surfaces, and then wi_itr2, which closes that bracket. Trials go through env.get_q, which leaves
// the flows by opening in the shared iw_steady_c record; wi_mx_mn scores them there, so it has to
// follow the get_q call for the same water surface.
constexpr int flag_not_converged = 84;
constexpr int flag_critical = 85;
constexpr int closing_trials = 41;
constexpr int widenings = 10;

}  // namespace

bool wi_mx_mn(float wsel, iw_steady_c& c, bool& is_high) {
    // A target of 0 is met only by no flow at all.
    float err;
    if (c.qtotal != 0.0f) err = std::fabs(1.0f - c.q_calc / c.qtotal);
    else err = c.q_calc == 0.0f ? 0.0f : std::numeric_limits<float>::infinity();
    if (err <= iw_tol_ratio) return true;
    if (err < c.err_best) {
        c.err_best = err;
        c.wsel_best = wsel;
    }
    if (c.q_calc <= c.qtotal) {
        is_high = false;
        c.ws_min = std::max(c.ws_min, wsel);
        c.q_ws_min = std::max(c.q_ws_min, c.q_calc);
    } else {
        is_high = true;
        c.ws_max = std::min(c.ws_max, wsel);
        c.q_ws_max = std::min(c.q_ws_max, c.q_calc);
    }
    return c.ws_max - c.ws_min <= iw_tol;
}

// The result has three outcomes: done and converged; done without converged, where a limit or a
// direct answer ends the search; and not done, where ws_min and ws_max are ready for wi_itr2.
iw_search_result wi_itr1(iw_search_env& env, iw_steady_c& c, flag_set& flags) {
    iw_search_result r;
    bool is_high = false;
    // Scores a trial; a converged score ends the search.
    auto score = [&](float ws) {
        env.get_q(ws);
        r.wsel = ws;
        if (wi_mx_mn(ws, c, is_high)) r.done = r.converged = true;
        return r.done;
    };
    const float qtotal = c.qtotal;
    // The undefined marker is a very large number, so the first trial that passes too much
    // replaces it through std::min.
    c.ws_max = undefined;
    c.q_ws_max = undefined;
    c.q_ws_min = 0.0f;

    // Gates and culverts under water only: when the weir (and an open pipe) already pass
    // more than the flow at their lowest invert, they take no flow.
    if (c.is_gate_or_clv && !env.is_frc && env.elmin_gate_clv > env.crest && env.elmin_gate_clv > c.wsel_ds &&
        c.wsel_ds < env.elmin_rc) {
        c.wsel_us = c.eg_us = env.elmin_gate_clv;
        // More than the target at that invert means the headwater lies below it. The switches are
        // cleared in the shared record, so the lower bracket below no longer counts these inverts.
        if (env.weir_pipe(env.elmin_gate_clv) > qtotal) c.is_gate = c.is_clv = false;
    }

    // Lower bracket.
    c.ws_min = env.crest;
    if (c.is_gate) c.ws_min = std::min(c.ws_min, env.elmin_gate);
    else env.elmin_gate = undefined;
    if (c.is_clv && !env.is_frc) c.ws_min = std::min(c.ws_min, env.elmin_clv);
    else env.elmin_clv = undefined;
    if (env.is_rc_eval) c.ws_min = std::min(c.ws_min, env.elmin_rc);
    else env.elmin_rc = undefined;

    // Tailwater floor: the headwater does not carry less energy than the tailwater.
    if (c.ws_min < c.wsel_ds) {
        const iw_section_state s = env.upstream(c.wsel_ds);
        if (s.eg <= c.eg_ds && !s.is_dry) {
            c.ws_min = std::max(c.ws_min, c.wsel_ds);
        } else {
            // The upstream energy at the tailwater level is too high, so the floor drops by twice
            // the excess: tailwater 100.0 with energy 100.5 against 100.8 upstream gives 99.4. If
            // that level fails the check too, ws_min stays as it was.
            const float wstry = c.wsel_ds - 2.0f * (s.eg - c.eg_ds);
            const iw_section_state s2 = env.upstream(wstry);
            if (s2.eg <= c.eg_ds && !s2.is_dry) c.ws_min = std::max(c.ws_min, wstry);
        }
    }

    // Critical headwater.
    if (c.ws_min < env.crit_ws) {
        env.get_q(env.crit_ws);
        r.wsel = env.crit_ws;
        // Critical depth is the lowest headwater accepted here. If it already passes more than the
        // target, it stands as the answer, flagged but not converged; otherwise scoring it raises
        // ws_min.
        if (c.q_calc > qtotal) {
            r.done = true;
            f_set(flags, flag_critical);
            c.wsel_us = env.crit_ws;
            c.eg_us = env.crit_eg;
            return r;
        }
        if (wi_mx_mn(env.crit_ws, c, is_high)) {
            r.done = r.converged = true;
            return r;
        }
    }

    // Gate-only first guess.
    if (c.is_gate && !env.is_extreme_gate_flow && !c.is_clv && !env.is_rc_eval) {
        const iw_gate_guess g = env.gate_headwater(qtotal);
        float wsel = g.wsel;
        float eg = env.upstream(wsel).eg;
        if (std::isnan(eg)) eg = wsel;
        if (std::isnan(wsel)) wsel = eg = env.us_top + 500.0f;
        if (g.is_valid) {
            // With the energy no higher than the crest the weir takes nothing, so the whole target
            // is booked to the gates without another trial.
            if (eg <= env.crest && wsel >= env.crit_ws) {
                r.done = true;
                c.is_weir = false;
                c.q_g = qtotal;
                env.upstream(wsel);
                c.wsel_us = wsel;
                c.eg_us = eg;
                r.wsel = wsel;
                return r;
            }
            // The weir would add flow at this level, so the gate-only headwater serves as an upper
            // bound. Its flow is still unknown and is evaluated after this branch.
            c.ws_max = wsel;
        } else {
            env.get_q(wsel);
            wi_mx_mn(wsel, c, is_high);
            if (eg > env.crest) {
                if (score(std::max({wsel, env.ws_tw_weir + 1.0f, c.ws_min}))) return r;
            } else {
                if (score(std::max(wsel, c.ws_min))) return r;
                // Lowers the crest by the critical velocity head, so that the energy is near the
                // crest: crest 50, critical energy 48 and critical stage 47 give 49.
                const float ws_crest = env.crest - (env.crit_eg - env.crit_ws);
                if (ws_crest > c.ws_min && score(ws_crest)) return r;
            }
        }
        if (is_defined(c.ws_max) && !is_defined(c.q_ws_max) && score(c.ws_max)) return r;
    }

    // Upper bracket.
    const float elmin = c.ws_min;
    float elmax = env.weir_top;
    const float smin = min_search_range(qtotal);
    if (elmax - elmin < smin) elmax = elmin + smin;
    // An upper bound that is low enough, or whose flow is at most twice the target, needs no
    // further trials.
    if (c.ws_max <= elmax || c.q_ws_max <= 2.0f * qtotal) return r;
    if (score(elmax) || is_high) return r;
    float span = elmax - elmin;
    for (int k = 1; k <= widenings; ++k) {
        // The span doubles three times, then quadruples: 10 ft grows to 20, 40, 80, 320 and so on,
        // until a trial passes too much flow.
        span *= k >= 4 ? 4.0f : 2.0f;
        if (score(std::max(elmin + span, c.ws_min)) || is_high) break;
    }
    if (r.done) return r;
    if (!is_defined(c.ws_max)) {
        // No trial passed too much flow: the last one stands, reported as not converged.
        r.done = true;
        f_set(flags, flag_not_converged);
    }
    return r;
}

// Needs a bracket with both ends set, since it starts from the midpoint and falls back to
// bisection.
iw_search_result wi_itr2(const job_c& jc, iw_search_env& env, iw_steady_c& c, flag_set& flags) {
    iw_search_result r;
    const float qtotal = c.qtotal;
    const float road_min = env.weir_low;
    const float gate_clv_min = env.elmin_gate_clv;
    const std::string pad(8, ' ');
    steady_trace(jc, 2, pad + "**** WI_ITR2 ****" + std::string(10, ' ') + "ITERATE ON Q FOR WEIR/GATE");
    const std::string head =
        std::string("  NTRL      WSEL    Q_GATE_CLV    Q_WEIR    Q_CALC ") + "  Q_TOTAL  Q_RATIO   WS_MAX    WS_MIN";
    steady_trace(jc, 1, head);
    float wsel = 0.5f * (c.ws_max + c.ws_min);
    int corrections = 0;
    bool is_high = false;
    for (int trial = 1;; ++trial) {
        env.get_q(wsel);
        r.wsel = wsel;
        r.converged = wi_mx_mn(wsel, c, is_high);
        const float q_gc = c.q_g + c.q_clv;
        const bool last = r.converged || trial >= closing_trials;
        if (jc.log_level >= 3 || (last && jc.log_level >= 2)) {
            if (jc.log_level >= 4) steady_trace(jc, 1, head);
            steady_trace(jc, 1,
                         fmt::I(trial, 6) + fmt::F(wsel, 10, 2) + fmt::F(q_gc, 10, 1) + fmt::F(c.q_w, 10, 1) +
                             fmt::F(c.q_calc, 10, 1) + fmt::F(qtotal, 10, 1) + fmt::F(c.q_calc / qtotal, 8, 4) +
                             fmt::F(c.ws_max, 10, 2) + fmt::F(c.ws_min, 10, 2));
        }
        if (last) break;
        // Correction by the openings that dominate.
        float ratio, h, expo;
        if (c.q_w > 2.0f * q_gc) {
            // The weir is compared with what the gates and culverts leave over. The 0.75 limit
            // keeps that remainder above a quarter of the target, so the divisor cannot approach
            // zero or turn negative.
            ratio = q_gc < 0.75f * qtotal ? c.q_w / (qtotal - q_gc) : c.q_calc / qtotal;
            h = wsel - road_min;
            expo = 1.5f;
        } else if (q_gc > 3.0f * c.q_w) {
            ratio = c.q_w < 0.75f * qtotal ? q_gc / (qtotal - c.q_w) : c.q_calc / qtotal;
            h = wsel - gate_clv_min;
            expo = 0.6f;
        } else {
            ratio = c.q_calc / qtotal;
            h = wsel - gate_clv_min;
            expo = 1.0f;
        }
        // A ratio above 1 lowers the stage and one below 1 raises it. Weir 800, gates and culverts
        // 100, target 1000 and a head of 4 ft give a ratio of 0.889 and a rise of about 0.65 ft.
        const float next = wsel + h * (1.0f - std::pow(ratio, expo));
        ++corrections;
        // At most two corrections in a row; one leaving the bracket is replaced by bisection.
        if (!(next < c.ws_max) || !(next > c.ws_min) || corrections >= 3) {
            wsel = 0.5f * (c.ws_max + c.ws_min);
            corrections = 0;
        } else {
            wsel = next;
        }
    }
    if (!r.converged) {
        f_set(flags, flag_not_converged);
        if (r.wsel != c.wsel_best && is_defined(c.wsel_best)) {
            // Evaluates the best trial again so that the flows in the record belong to the
            // headwater returned; converged stays false.
            env.get_q(c.wsel_best);
            r.wsel = c.wsel_best;
        }
    }
    steady_trace(jc, 2, pad + "**** EXIT WI_ITR2 ****");
    return r;
}

iw_search_result wi_itr(const job_c& jc, iw_search_env& env, iw_steady_c& c, flag_set& flags) {
    iw_search_result r = wi_itr1(env, c, flags);
    if (!r.done) r = wi_itr2(jc, env, c, flags);
    return r;
}

}  // namespace wep
