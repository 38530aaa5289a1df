// The standard step, the search for several solutions and the final check; the
// sections whose answer needs no balance (zero flow, a given value); the backwater log.
#include "hydraulics/steady_step.h"

#include <cmath>
#include <memory>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/areawp.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/energy_losses.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_movable_bed.h"
#include "core/fortran_format.h"
#include "hydraulics/steady_friction.h"
#include "hydraulics/steady_output.h"
#include "model_services/xs_elev_summary.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "core/state_reset.h"

namespace wep {

namespace {

float low_el(const step_recs& s) { return el_min_se(*s.xs, 1); }
float tolerance(const step_recs& s) { return s.ss.w3; }
bool is_post(const job_c& jc) { return jc.is_post_processor; }
// The brackets start at undefined and -undefined, so both ends count as found once a trial on each
// side has replaced them.
bool both_brackets(const ss_c& c) { return is_defined(c.zhi) && c.zlo > -defined_limit; }

// Evaluates the section at elevation z for the node's flow and leaves the result in s.o. Its
// hp.wsel then tells which elevation those properties belong to, which zfirst and wscheck compare
// before evaluating again.
void props(step_recs& s, float z) { hydpar(z, s.nd.q, *s.xs, s.xc, *s.o); }

// Result record of the critical-depth computations of a step.
xs_o& scratch(step_recs& s) {
    // Allocated on first use and kept in the step records. It is separate from s.o so that a
    // critical-depth search does not overwrite the properties of the current trial.
    if (!s.o_crit) s.o_crit = std::make_unique<xs_o>();
    return *s.o_crit;
}

// Critical depth of the section unless already computed (into the scratch record).
bool ensure_crit(step_recs& s) {
    // A failed search leaves is_crit false, so the next call tries again; callers test the return
    // value or is_crit before reading s.co.
    if (!s.co.is_crit) steady_critws(s, scratch(s));
    return s.co.is_crit;
}

// Per-step counters and values that live for one step.
struct step_state {
    // Error (computed minus assumed) of the previous trial, the older of the two points used by
    // the secant step in z_error.
    float perr = 0.0f;
    // Fraction of critical depth used for supercritical trials that keep landing at or above
    // critical.
    float ratio = 1.0f;
    // Number of converged answers z_check has looked at; it widens the restart offset after each
    // rejected one.
    int n_con = 0;
};
step_state state_st;  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(state_st);

step_state& state() {
    return state_st;
}

}  // namespace

void steady_critws(step_recs& s, xs_o& o) {
    s.cc.is_req = true;
    // Cleared before the search so that an earlier result cannot pass for the one now requested.
    s.co.is_crit = false;
    critws(s.nd.q, s.cc, *s.xs, s.co, o, s.flags);
}

// ---------------------------------------------------------------------------
void zfirst(const job_c& /*jc*/, bool is_sub, step_recs& s, const hyd_pr& known, ss_c& c) {
    c.zhi = undefined;
    c.zlo = -undefined;
    // Marks s.o as not yet evaluated, so the comparison near the end forces an evaluation unless
    // one has already been made at the final z.
    s.o->hp.wsel = undefined;
    const float elow = low_el(s);
    const float dir = is_sub ? 1.0f : -1.0f;
    float z;
    if (is_first_given(s.ss)) {
        z = s.ss.w7;
    } else {
        // Takes the higher of two guesses: the known depth carried over, and the known surface
        // projected along the last friction slope. With elow 92, known depth 7, known surface 100,
        // slope 0.001 and length 500, these are 99 and 100.5, so z is 100.5.
        const float wsel_depth = elow + known.depth;
        const float wsel_fric = known.wsel + dir * s.fric_slope * s.nd.len_ch;
        z = std::max(wsel_fric, wsel_depth);
    }
    const float q = s.nd.q;
    float el_dif = 0.0f;
    el_dif_q(q, el_dif);
    // A small known velocity head loosens the upper limit: below 0.1 the limit is 10000 times the
    // flow-based el_dif above the bottom, below 1.0 it is 1000 times, otherwise 10 times.
    if (known.vhead < 0.1f) el_dif *= 1000.0f;
    else if (known.vhead < 1.0f) el_dif *= 100.0f;
    if (z > elow + 10.0f * el_dif) z = elow + 10.0f * el_dif;
    // Computed afresh because the upper limit scaled it; the lower limit needs the plain value.
    el_dif = 0.0f;
    el_dif_q(q, el_dif);
    if (known.vhead > 1.0f) el_dif /= 3.0f;
    if (z < elow + el_dif / 10.0f) z = elow + el_dif / 10.0f;

    if (is_sub) {
        props(s, z);
        const float fr = s.o->hp.fr_t;
        // A Froude number below 1 accepts the trial, and one from 1 up to 1.5 is remembered in zfr
        // for z_check. Critical depth is worked out here just for 1.5 and above, which spares the
        // search in ordinary subcritical steps.
        if (fr < 1.5f) {
            if (fr >= 1.0f) {
                c.zfr = z;
                c.is_zfr = true;
            }
        } else {
            ensure_crit(s);
        }
        // Starts at least 5 percent of critical depth above critical: with elow 90 and critical
        // depth 4, no lower than 94.2. The supercritical branch starts at 90 percent instead, here
        // 93.6.
        if (s.co.is_crit) z = std::max(z, elow + 1.05f * s.co.depth);
    } else {
        ensure_crit(s);
        if (s.co.is_crit && z > s.co.wsel) z = elow + 0.9f * s.co.depth;
    }
    if (s.o->hp.wsel != z) props(s, z);
    c.z = z;
    // The previous trial equals the current one at the start, so the first assumed difference in
    // z_error is zero.
    c.zp = z;
}

// ---------------------------------------------------------------------------
float z_error(const job_c& /*jc*/, bool is_sub, step_recs& s, const hyd_pr& known, const hyd_pr& /*calc*/, ss_c& c) {
    step_state& st = state();
    const int iter = s.iter;
    const int max_iter = s.ss.num_trials;
    const float tol_ws = tolerance(s);
    const float elow = low_el(s);
    if (iter == 0) st.perr = 0.0f;
    const float err_assum = c.zp - c.z;
    // Saved before c.zp is overwritten; the secant step needs the assumption of the trial before
    // this one.
    const float prev_assum = c.zp;
    c.zp = c.z;
    const float err = c.zc - c.z;
    const float err_diff = st.perr - err;

    // A subcritical trial may move a bracket when it lies on the subcritical branch: at or above
    // critical if that is known, otherwise with regime at most 1 and a Froude number below 0.85.
    const bool is_use_high_low = s.co.is_crit ? c.z >= s.co.wsel : (s.xc.regime <= 1 && s.o->hp.fr_t < 0.85f);
    // The error points opposite ways in the two regimes. For subcritical flow, assumed 100 and
    // computed 100.4 puts the answer above, so zlo becomes 100; for supercritical flow the same
    // pair makes 100 the upper bracket.
    if (c.zc >= c.z) {
        if (!is_sub) c.zhi = std::min(c.zhi, c.z);
        else if (is_use_high_low) c.zlo = std::max(c.zlo, c.z);
    } else {
        if (!is_sub) c.zlo = std::max(c.zlo, c.z);
        else if (is_use_high_low) c.zhi = std::min(c.zhi, c.z);
    }
    const float errabs = std::fabs(err);
    const float eg_delta = s.ss.chg_kind == 1 ? s.ss.wsel_chg : 0.0f;
    const float dir = static_cast<float>(c.dir);

    // A trial becomes the best one if its error is the smallest so far, its computed surface is
    // above the bottom and its energy lies on the proper side of the known energy, with half a
    // tolerance of slack. std_real falls back on this value when the trials run out.
    if (c.ebest > errabs && c.zc > elow && dir * (c.egc + 0.5f * tol_ws) >= dir * (c.egk + eg_delta) && !c.is_pending) {
        c.ebest = errabs;
        c.zbest = c.zc;
    }
    // In the first half of the trials the tolerance may not exceed the head loss itself. With
    // tolerance 0.01, loss 0.004 and 20 trials, an error below 0.004 is needed until trial 10, and
    // 0.01 suffices from there on.
    const float tol = iter < max_iter / 2 ? std::min(tol_ws, std::fabs(s.so.hl)) : tol_ws;

    const auto converge = [&] {
        c.ebest = errabs;
        c.zbest = c.z;
        s.is_conv = true;
    };
    // Convergence takes two passes. A trial within tolerance makes the computed surface the next
    // assumption and sets is_pending; the next pass confirms it with properties evaluated there
    // and with the energies in the right order.
    if (c.is_pending) {
        if (tol > errabs && dir * c.egc >= dir * c.egk) {
            converge();
            return errabs;
        }
        // The confirmation failed, so the search carries on below with an ordinary new trial.
        c.is_pending = false;
    } else if (tol > errabs) {
        c.is_pending = true;
        // The computed surface lies outside the brackets, so it is not tried; the assumed one is
        // accepted at once.
        if (c.zc > c.zhi || c.zc < c.zlo) {
            converge();
            return errabs;
        }
        c.z = c.zc;
        return errabs;
    }

    float wseln;
    if (iter == 0) {
        st.ratio = 1.0f;
        // The first correction is 70 percent of the error, limited to a fifth of the known depth
        // and to 5. An error of 8 with known depth 10 is cut to 2, which moves the trial by 1.4.
        const float adj = std::min({std::fabs(err), 0.2f * known.depth, 5.0f});
        wseln = c.z + 0.7f * std::copysign(adj, err);
    } else {
        // In the last trials the error may be small while the energies are still in the wrong
        // order. A nudge of a quarter tolerance, up for subcritical and down for supercritical
        // flow, tries to put them right.
        if (errabs < tol_ws && iter >= max_iter - 4 && dir * c.egc < dir * c.egk) {
            c.z = c.z + dir * 0.25f * tol_ws;
            return errabs;
        }
        // Bisection on every even trial of the second half breaks up secant steps that are not
        // settling.
        if (iter > max_iter / 2 && iter % 2 == 0 && both_brackets(c)) {
            wseln = 0.5f * (c.zhi + c.zlo);
        } else if (c.zc < elow && iter < 4) {
            wseln = 0.7f * prev_assum + 0.3f * c.z;
        } else if (std::fabs(err_diff) > 0.01f && std::fabs(err_diff) < 10.0f && !c.is_fixed) {
            const float prev_depth = prev_assum - elow;
            const float wmax = elow + 1.5f * prev_depth;
            const float wmin = elow + 0.5f * prev_depth;
            wseln = std::max(wmin, std::min(wmax, prev_assum - st.perr * err_assum / err_diff));
        } else {
            wseln = 0.7f * c.zc + 0.3f * c.z;
        }
    }
    st.perr = err;
    // Supercritical trials stuck at or above critical are replaced by a falling share of critical
    // depth: 0.95 the first time, then 0.90 and so on, until the ratio has dropped below 0.1.
    if (!is_sub && iter >= 1 && s.co.is_crit && c.z >= s.co.wsel && wseln >= s.co.wsel) {
        if (st.ratio >= 0.1f) st.ratio -= 0.05f;
        wseln = elow + st.ratio * s.co.depth;
    }
    // True when this error is over four times the best one or half the trials are used. Until a
    // best trial exists ebest is undefined, so the first test does not trigger.
    const bool many = errabs > 4.0f * c.ebest || iter >= max_iter / 2;
    if (is_sub) {
        if (both_brackets(c)) {
            // A proposal outside the brackets, or exactly on one, is replaced by the midpoint.
            if (!(wseln > c.zlo && wseln < c.zhi)) wseln = 0.5f * (c.zhi + c.zlo);
        } else if (many) {
            // With no lower bracket, critical elevation stands in for it and the trial goes
            // halfway towards it. With a lower bracket but no upper one, the trial is pushed up by
            // a tenth of the depth, at most 0.1.
            if (!(c.zlo > -defined_limit)) {
                ensure_crit(s);
                if (s.co.is_crit) wseln = 0.5f * (std::min(wseln, c.zhi) + s.co.wsel);
            } else {
                const float depth = std::max(wseln, c.zlo) - elow;
                wseln = wseln + 0.1f * std::min(depth, 1.0f);
            }
        }
    } else {
        if (both_brackets(c)) {
            if (!(wseln > c.zlo && wseln < c.zhi) && (errabs > 4.0f * c.ebest || iter > max_iter / 2))
                wseln = 0.5f * (c.zhi + c.zlo);
        } else if (many) {
            // The mirror case for supercritical flow: with no lower bracket the trial is drawn
            // towards the section bottom, otherwise critical elevation stands in for the missing
            // upper bracket.
            if (!(c.zlo > -defined_limit)) {
                wseln = 0.7f * wseln + 0.3f * std::min(elow, wseln);
            } else {
                ensure_crit(s);
                if (s.co.is_crit) wseln = 0.5f * (std::max(wseln, c.zlo) + s.co.wsel);
            }
        }
    }
    c.z = wseln;
    // The mark from z_check holds for one proposal.
    c.is_fixed = false;
    return errabs;
}

// ---------------------------------------------------------------------------
void z_check(const job_c& /*jc*/, bool is_sub, ss_c& c, step_recs& s, int& n_crit) {
    step_state& st = state();
    if (s.iter == 1) st.n_con = 0;
    const float elow = low_el(s);
    if (s.is_conv) {
        const int n = st.n_con;
        st.n_con = n + 1;
        if (!is_sub) return;
        // A subcritical answer with a Froude number below 0.9 is accepted without a critical-depth
        // search.
        if (!s.co.is_crit) {
            if (s.o->hp.fr_t < 0.9f) return;
            if (!ensure_crit(s)) return;
        }
        // An answer below critical is rejected and the iteration restarts just above critical. The
        // offset triples with each converged answer seen: with tolerance 0.01 it is 0.01, 0.03,
        // then 0.09, so the restart does not fall into the same answer again.
        if (s.co.wsel > c.z || s.co.wsel > c.zc) {
            s.is_conv = false;
            c.is_pending = false;
            c.z = s.co.wsel + std::pow(3.0f, static_cast<float>(n)) * tolerance(s);
        }
        return;
    }
    if (is_sub) {
        if (s.co.is_crit) {
            // Trials at or below critical are lifted to it and counted. The third and fourth are
            // moved 20 and 40 percent of critical depth higher, to leave the region around
            // critical; std_real gives up once the count passes 5.
            if (c.z <= s.co.wsel) {
                ++n_crit;
                c.z = s.co.wsel;
                if (n_crit == 3) c.z = s.co.wsel + 0.2f * s.co.depth;
                if (n_crit == 4) c.z = s.co.wsel + 0.4f * s.co.depth;
                if (n_crit == 3 || n_crit == 4) c.is_fixed = true;
            }
        } else {
            const float fr = s.o->hp.fr_t;
            // zfr keeps the highest tested elevation with a Froude number of 0.85 or more.
            // Critical depth is then computed when the next trial is not above zfr, when the
            // Froude number reaches 0.93 or when the trial is not above the bottom.
            if (fr >= 0.85f) {
                c.zfr = c.is_zfr ? std::max(c.zfr, c.zp) : c.zp;
                c.is_zfr = true;
            }
            if ((c.is_zfr && c.zfr >= c.z) || fr >= 0.93f || c.z <= elow)
                if (ensure_crit(s)) c.z = std::max(c.z, s.co.wsel);
        }
        return;
    }
    // A trial at or below the bottom would have no usable area, so it is replaced by 110 percent
    // of the depth last tested, and then capped at critical.
    if (c.z < elow + 0.01f) c.z = elow + 1.1f * (c.zp - elow);
    if (ensure_crit(s)) c.z = std::min(c.z, s.co.wsel);
}

// ---------------------------------------------------------------------------
void std_real(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    steady_trace(jc, 3, std::string(8, ' ') + "**** STD_REAL ****");
    steady_trace(jc, 3, "PERFORM STANDARD STEP BETWEEN TWO CROSS SECTIONS");
    const bool is_sub = jc.is_subcritical;
    s.is_conv = false;
    s.o->is_ext_l = s.o->is_ext_r = false;
    ss_c c;
    c.egk = known.eg;
    // Stays undefined if no trial is acceptable; critical elevation is then taken after the loop.
    c.zbest = undefined;
    c.ebest = undefined;
    c.is_pending = false;
    c.dir = is_sub ? 1 : -1;
    s.so.reach_len(2) = s.nd.len_lob;
    s.so.reach_len(3) = s.nd.len_ch;
    s.so.reach_len(4) = s.nd.len_rob;
    int n_crit = 0;

    zfirst(jc, is_sub, s, known, c);
    const int max_iter = std::max(s.ss.num_trials, 0);
    const bool trace = jc.log_level > 3;
    if (trace) {
        steady_trace(jc, 3, "");
        steady_trace(jc, 3, "  I  ASSUMED    CALC     ERROR        EG       HL        FL    F_SLOPE    K        A            WP");
    }
    // Runs num_trials + 1 passes at most, since trial 0 is the one zfirst prepared.
    for (int i = 0; i <= max_iter; ++i) {
        s.iter = i;
        calc = s.o->hp;
        energy(is_sub, s.ss, known, s.so, calc);
        c.zc = calc.wsel;
        c.egc = calc.eg;
        // energy leaves the computed surface in calc. The assumed one is put back because the area
        // and conveyance in calc belong to it.
        calc.wsel = c.z;
        if (trace) {
            if (jc.log_level > 5 && i % 5 == 0) steady_trace(jc, 5, "At river station " + s.nd.rs_text);
            steady_trace(jc, 3, fmt::I(i, 3) + fmt::F(c.z, 10, 3) + fmt::F(c.zc, 10, 3) + fmt::F(c.zc - c.z, 9, 4) +
                                    fmt::F(c.egc, 10, 3) + fmt::F(s.so.hl, 9, 4) + fmt::F(s.so.hf, 9, 4) +
                                    fmt::E(s.so.sf, 11, 4) + fmt::E(calc.k(1), 11, 4) + fmt::F(calc.area(1), 11, 2) +
                                    fmt::F(calc.wp(1), 11, 2));
        }
        z_error(jc, is_sub, s, known, calc, c);
        z_check(jc, is_sub, c, s, n_crit);
        if (trace && s.is_conv) steady_trace(jc, 3, "Final iteration based on computed WSEL");
        if (s.is_conv) break;
        if (n_crit > 5) {
            ensure_crit(s);
            c.zbest = s.co.wsel;
            // Warning numbers are stored 30 higher in the flag set and note numbers 150 higher,
            // here and in the rest of the step.
            f_set(s.flags, 44 + 30);
            break;
        }
        // Skipped after the last pass, since no trial would use the result.
        if (i < max_iter) props(s, c.z);
    }
    if (!is_defined(c.zbest)) {
        ensure_crit(s);
        c.zbest = s.co.wsel;
    }
    props(s, c.zbest);
    calc = s.o->hp;
    s.is_conv_end = s.is_conv;
    s.w.wsel = c.zbest;
    // Can still be undefined when no trial was acceptable, which is why wscheck tests is_defined
    // before raising warning 5.
    s.w.err = c.ebest;
    // Kept for zfirst, which projects the next first trial along this slope.
    s.fric_slope = s.so.sf;
    s.wsel_delta = calc.wsel - known.wsel;
    if (jc.log_level > 1) {
        steady_trace(jc, 1, "");
        steady_trace(jc, 1, "CROSS SEC   WSEL     EG        N  ERROR   Q        K     HL");
        steady_trace(jc, 1, s.nd.rs_text + fmt::F(calc.wsel, 9, 2) + fmt::F(calc.eg, 9, 2) + fmt::I(s.iter, 4) +
                                fmt::F(is_defined(c.ebest) ? c.ebest : 0.0f, 8, 3) + fmt::F(calc.q(1), 10, 1) +
                                fmt::E(calc.k(1), 11, 4) + fmt::F(s.so.hl, 8, 3));
    }
    steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT STD_REAL ****");
}

// ---------------------------------------------------------------------------
vh_pair std_b_vh(const region4& vk, const region4& vc) {
    const auto vh = [](float v) { return v * v / mod_data::grav_2; };
    const auto both = [&](int r) { return is_defined(vk(r)) && is_defined(vc(r)); };
    int r = 1;
    // The channel is compared when both sections have a channel velocity. Failing that, an
    // overbank present in both is used if the calculated section lacks a velocity in at least one
    // overbank; otherwise the whole section is used.
    if (both(3)) r = 3;
    else if ((!is_defined(vc(2)) || !is_defined(vc(4))) && both(2)) r = 2;
    else if ((!is_defined(vc(2)) || !is_defined(vc(4))) && both(4)) r = 4;
    return {vh(vk(r)), vh(vc(r))};
}

// ---------------------------------------------------------------------------
void switch_flags(const xs_o& o, flag_set& flags) {
    if (o.is_sw83) f_set(flags, 7 + 30);
    if (o.is_sw79) f_set(flags, 1 + 150);
}

bool ws_given(const step_recs& s) { return s.ss.chg_kind == 3 || (s.xs->in_rc.is_on && s.xs->in_rc.num > 0); }

// ---------------------------------------------------------------------------
void wscheck(const job_c& jc, bool is_sub, step_recs& s, const hyd_pr& known, hyd_pr& calc) {
    steady_trace(jc, 4, std::string(8, ' ') + "**** WSCHECK ****");
    steady_trace(jc, 4, "CHECK FINAL WSEL");
    float z = s.w.wsel;
    const float q = calc.q(1);
    const bool is_dry = q == 0.0f && node_is_dry(s.nd.ns);
    const float tol = tolerance(s);
    const float error_tol = std::max(tol, is_sub ? s.ss.w4 : s.ss.w5);
    const float err = s.w.err;
    // 1 means converged, 2 not converged; 3 is set below when critical depth is taken.
    s.code = s.is_conv_end ? 1 : 2;
    bool take_crit = false;
    if (is_sub) {
        // Critical depth is searched for unless both Froude numbers are below 0.94, the error is
        // acceptable and no earlier check already needed it.
        const bool settled = s.o->hp.fr_t < 0.94f && s.o->hp.fr_m < 0.94f && err <= error_tol && !s.co.is_crit;
        if (!settled) {
            if (!s.co.is_crit) steady_critws(s, scratch(s));
            if (!is_post(jc) && s.co.is_crit) {
                if (z < s.co.wsel) {
                    take_crit = true;
                } else if (err > error_tol || (s.co.wsel >= z - error_tol && !s.is_conv_end)) {
                    take_crit = true;
                    if (s.co.n_cand > 1) {
                        // several critical water surfaces: the one nearest the computed one
                        int best = 0;
                        float d_best = undefined;
                        for (int k = 1; k <= std::min(s.co.n_cand, crit_cand_max); ++k) {
                            const float d = std::fabs(s.co.wsel_cand(k) - calc.wsel);
                            if (d < d_best) {
                                d_best = d;
                                best = k;
                            }
                        }
                        // The nearest candidate replaces the selected one if its energy is less
                        // than 1 ft above that one's. Depth is shifted by the same amount as the
                        // elevation so that the two stay consistent.
                        if (best > 0 && s.co.eg_cand(best) < s.co.eg + 1.0f) {
                            const float shift = s.co.wsel_cand(best) - s.co.wsel;
                            s.co.wsel = s.co.wsel_cand(best);
                            s.co.eg = s.co.eg_cand(best);
                            s.co.depth += shift;
                        }
                    }
                }
            }
        }
    } else if (!is_post(jc)) {
        ensure_crit(s);
        if (s.co.is_crit && (z > s.co.wsel || err > error_tol || z <= low_el(s))) take_crit = true;
    }
    if (take_crit) {
        z = s.co.wsel;
        s.is_conv_end = false;
        s.code = 3;
        f_set(s.flags, 4 + 30);
    }
    s.w.wsel_acc = z;
    if (z != s.o->hp.wsel) {
        props(s, z);
        calc = s.o->hp;
        // These values came from the balance at the discarded surface, so they are marked
        // undefined rather than left to look valid.
        s.so.reach_len(1) = undefined;
        s.so.sf = s.so.hf = s.so.loss_contr = s.so.loss_exp = s.so.ce_loss = s.so.hl = undefined;
    }
    if (!f_has(s.flags, 4 + 30) && err > tol && is_defined(err)) f_set(s.flags, 5 + 30);
    switch_flags(*s.o, s.flags);
    const bool encr_l = s.xs->encrbl.is_sta && s.xs->encrbl.is_sta_l;
    const bool encr_r = s.xs->encrbl.is_sta && s.xs->encrbl.is_sta_r;
    // A side marked as extended raises warning 8 unless an encroachment station is set on that
    // side.
    if ((s.o->is_ext_l && !encr_l) || (s.o->is_ext_r && !encr_r)) f_set(s.flags, 8 + 30);
    if (!is_dry) {
        const float kk = known.k(1), kc = calc.k(1);
        const float div = is_sub ? kk : kc;
        // Upstream conveyance over downstream in both regimes, since the known section is
        // downstream for subcritical and upstream for supercritical flow. 50000 over 80000 gives
        // 0.625 and raises warning 10. A zero or undefined divisor gives 0, which raises it too.
        const float ratio = div > 0.0f && is_defined(div) ? (is_sub ? kc / kk : kk / kc) : 0.0f;
        if (ratio < 0.7f || ratio > 1.4f) f_set(s.flags, 10 + 30);
        if (std::fabs(known.vhead - calc.vhead) > 0.5f) f_set(s.flags, 9 + 30);
    }
    if (q == 0.0f) return;
    // Energy should not fall in the upstream direction; 0.003 ft allows for rounding. The test is
    // left out at critical depth, where the energy equation was not balanced.
    if (!(s.co.is_crit && z == s.co.wsel)) {
        if (!is_sub && calc.eg - 0.003f > known.eg) f_set(s.flags, 49 + 30);
        if (is_sub && !is_post(jc) && calc.eg + 0.003f < known.eg) f_set(s.flags, 11 + 30);
    }
    if (std::fabs(known.eg - calc.eg) > 1.0f) f_set(s.flags, 16 + 30);
}

// ---------------------------------------------------------------------------
void std_brek(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    steady_trace(jc, 4, std::string(8, ' ') + "**** STDSTPBR ****");
    steady_trace(jc, 4, "CHECK FOR MULTIPLE SOLUTIONS DURING STANDARD STEP");
    const bool is_sub = jc.is_subcritical;
    const ss_o so_saved = s.so;
    for (int k = 2; k <= 5; ++k) s.eb.wsel_a(k) = undefined;
    bool is_skip_crit = false;

    break_list brk;
    const bool search_off = xs_is_skip_wsbreaks(*s.xs);
    if (!search_off) wsbreaks(*s.xs, undefined, el_q_se(*s.xs, 1), false, brk);
    // n breaks make n + 1 intervals, so the breaks are limited to one fewer than the result arrays
    // can hold.
    const int nb = search_off ? 0 : std::min<int>(brk.num, egbreak_intervals - 1);
    if (jc.is_quasi_steady_sed && nb > 0) {
        props(s, brk.el(1) - 0.01f);
        // Flow just below the first break is clearly subcritical here, so critical depth is not
        // used to rule out intervals.
        if (s.o->hp.fr_t < 0.8f && s.o->hp.fr_m < 0.8f) is_skip_crit = true;
    }
    const int code = s.ss.chg_kind;
    if (code == 1) f_set(s.flags, 150 + 35);
    if (code == 2) f_set(s.flags, 150 + 39);
    if (code == 3 && !is_post(jc)) f_set(s.flags, 150 + 40);
    if (code == 4) f_set(s.flags, 150 + 41);
    if (code == 5) f_set(s.flags, 150 + 54);
    const bool has_rating = s.xs->in_rc.num > 0;
    if (code == 2 || code == 3 || code == 4 || has_rating) {
        std_wsch(jc, s, known, calc);
        return;
    }
    if (s.nd.q == 0.0f) {
        std_zero(jc, s, known, calc, false);
        return;
    }
    if (nb == 0) {
        std_real(jc, s, known, calc);
        return;
    }

    // Interval search on a work copy with levees and areas always in force; the
    // trial tests set them for the elevation they test.
    if (!s.brek) s.brek = std::make_unique<break_search_work>();
    break_search_work& bw = *s.brek;
    xs_i& src = bw.src;
    xs_i& work = bw.work;
    interval_solution& sol = bw.sol;
    xs_o& o_test = bw.o_test;
    src = *s.xs;
    {
        const float low = el_min_se(src, 1);
        // A levee whose elevation is not above the section bottom is switched off on the work
        // copy.
        src.levee.is_l = src.levee.is_l && src.levee.el_l > low;
        src.levee.is_r = src.levee.is_r && src.levee.el_r > low;
        // Non-permanent areas above the bottom are raised to 1.0e32, higher than a real water
        // surface, so they stay in force until a trial sets them for its own elevation.
        if (src.ineff.is_on)
            for (int k = 1; k <= src.ineff.num; ++k)
                if (!src.ineff.is_perm(k)) src.ineff.el(k) = src.ineff.el(k) > low ? 1.0e32f : low;
    }
    if (!s.co.is_crit && !is_skip_crit) steady_critws(s, scratch(s));
    const bool crit_ok = s.co.is_crit && !is_skip_crit;
    const float wcrit = s.co.wsel;

    int n_found = 0;
    bool has_converged = false;
    float vh_diff = undefined;
    float err_chosen = undefined;
    bool chosen_any = false;
    flag_set best_flags;
    xs_i& original = bw.original;
    // solve overwrites the step's section with each trial geometry, so the untouched one is kept
    // here.
    original = *s.xs;  // restored after the search

    // Compares the two sides of the balance at one elevation without a full solution. Geometry and
    // losses are fresh copies on each call, so one trial leaves nothing behind for the next.
    // is_strict is true where el is the lower end of an interval and false where it is the upper
    // end.
    const auto test = [&](float el, bool is_strict) {
        work = src;
        ss_o so = so_saved;
        so.reach_len(2) = s.nd.len_lob;
        so.reach_len(3) = s.nd.len_ch;
        so.reach_len(4) = s.nd.len_rob;
        hyd_pr cl;
        return ca_lt_kn(el, is_strict, is_sub, s.nd, s.ss, src, work, known, so, o_test, cl);
    };
    const auto solve = [&](float el_set, bool is_strict) {
        work = src;
        bronoff(el_set, is_strict, src, work);
        *s.xs = work;
        // The flags are set aside during the solution, so warnings from an interval that is later
        // rejected do not reach the step.
        const flag_set keep = s.flags;
        f_reset(s.flags);
        s.so = so_saved;
        std_real(jc, s, known, calc);
        sol.so = s.so;
        sol.o = *s.o;
        sol.calc = calc;
        sol.co = s.co;
        sol.w = s.w;
        sol.flags = s.flags;
        sol.is_conv = s.is_conv_end;
        s.flags = keep;
    };
    // Results of the chosen solution so far.
    ss_o ch_so = so_saved;
    hyd_pr ch_calc = calc;
    wse ch_w = s.w;
    xs_o& ch_o = bw.chosen_o;
    bool ch_conv = false;
    const auto take = [&](int k) {
        ch_so = sol.so;
        ch_o = sol.o;
        ch_calc = sol.calc;
        ch_w = sol.w;
        ch_conv = sol.is_conv;
        best_flags = sol.flags;
        err_chosen = sol.w.err;
        s.eb.err = sol.w.err;
        s.eb.chosen = k;
        const vh_pair v = std_b_vh(known.vel, sol.calc.vel);
        vh_diff = std::fabs(v.known - v.calc);
        chosen_any = true;
    };
    const auto record = [&](int k, bool conv) {
        if (k > egbreak_intervals) return;
        s.eb.is_found_a(k) = true;
        s.eb.is_conv_a(k) = conv;
        s.eb.wsel_a(k) = sol.w.wsel;
        s.eb.err_a(k) = sol.w.err;
    };
    // A converged solution beats an unconverged one. Among unconverged ones the smaller error
    // wins; among converged ones the smaller change in velocity head wins, so a change of 0.15
    // replaces one of 0.40. The top interval also wins if its error is no larger than that of the
    // chosen one.
    const auto choose = [&](int k, bool conv, bool is_top) {
        const vh_pair v = std_b_vh(known.vel, sol.calc.vel);
        const float d = std::fabs(v.known - v.calc);
        bool is_best;
        if (has_converged && !conv) is_best = false;
        else if (!chosen_any) is_best = true;
        else if (!conv) is_best = !has_converged && sol.w.err <= err_chosen;
        else is_best = !has_converged || d < vh_diff || (is_top && sol.w.err <= err_chosen);
        if (conv) has_converged = true;
        if (is_best) take(k);
    };

    // interval 1, below break 1
    if (!is_sub || (crit_ok && brk.el(1) > wcrit) || is_skip_crit) {
        const trial_cmp t = test(brk.el(1), false);
        if (t.is_below || t.is_equal) {
            solve(brk.el(1), false);
            // A converged surface outside its interval does not count as converged, because the
            // geometry was set for that interval.
            const bool conv = sol.w.wsel <= brk.el(1) && sol.is_conv;
            ++n_found;
            record(1, conv);
            take(1);
            has_converged = conv;
        }
    }
    // intervals between breaks
    for (int k = 2; k <= nb; ++k) {
        bool higher_l = test(brk.el(k - 1), true).is_above;
        bool lower_h = test(brk.el(k), false).is_below;
        // Critical elevation overrides the trials for subcritical flow. With breaks 100, 104 and
        // 108 and critical 105, the interval 100 to 104 is dropped; in 104 to 108 the lower end
        // counts as passed, and the trial at 108 decides.
        if (is_sub && !is_skip_crit && crit_ok) {
            if (brk.el(k - 1) <= wcrit) higher_l = true;
            if (brk.el(k) < wcrit) lower_h = false;
        }
        if (!(higher_l && lower_h)) continue;
        solve(brk.el(k), false);
        const float ws = sol.w.wsel;
        // An answer on the wrong side of critical is dropped and not counted as found.
        const bool counts = !crit_ok || (is_sub ? (ws > wcrit || is_skip_crit) : ws < wcrit);
        if (!counts) continue;
        const bool conv = ws > brk.el(k - 1) && ws <= brk.el(k) && sol.is_conv;
        ++n_found;
        record(k, conv);
        choose(k, conv, false);
    }
    // top interval, above the last break
    if (is_sub || (crit_ok && brk.el(nb) < wcrit)) {
        if (test(brk.el(nb), true).is_above) {
            solve(brk.el(nb), true);
            const bool conv = sol.w.wsel > brk.el(nb) && sol.is_conv;
            ++n_found;
            record(nb + 1, conv);
            choose(nb + 1, conv, true);
        }
    }
    *s.xs = original;
    s.eb.num = n_found;
    // No interval gave a converged answer inside its limits, so the section is solved once as it
    // stands, with its own levees and areas.
    if (n_found == 0 || !has_converged) {
        if (s.co.is_par) {
            // A critical depth marked is_par is recomputed with that option off before this last
            // attempt; the saved control record puts the option back afterwards.
            crit_ctl keep = s.cc;
            s.cc.is_par = false;
            u_crit_o(s.co);
            steady_critws(s, scratch(s));
            s.cc = keep;
        }
        s.so = so_saved;
        std_real(jc, s, known, calc);
        s.eb.is_one = s.eb.is_several = false;
        return;
    }
    // The last interval solved need not be the chosen one, so its results are replaced by those
    // kept in take.
    s.so = ch_so;
    *s.o = ch_o;
    calc = ch_calc;
    s.w = ch_w;
    s.is_conv_end = s.is_conv = ch_conv;
    if (n_found == 1) {
        s.eb.is_one = true;
    } else {
        s.eb.is_several = true;
        f_set(s.flags, 6 + 30);
    }
    f_add(best_flags, s.flags);
}

// ---------------------------------------------------------------------------
void stdstp(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    steady_trace(jc, 3, std::string(8, ' ') + "**** STDSTP ****");
    steady_trace(jc, 3, "MAKE CHECKS AND DO STANDARD STEP");
    s.o->hp.q(1) = s.nd.q;
    s.so.reach_len(2) = s.nd.len_lob;
    s.so.reach_len(3) = s.nd.len_ch;
    s.so.reach_len(4) = s.nd.len_rob;
    const bool is_encr = encr_active(s);
    if (is_encr) {
        encroach(jc, false, s, known, calc, mod_data::wsprof);
        if (s.xs->encr_opt.method == 5) {
            // the encroachment found the section's answer itself
            encroach(jc, true, s, known, calc, mod_data::wsprof);
            steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT STDSTP ****");
            return;
        }
    }
    if (jc.is_quasi_steady_sed) std_sed(jc, s, known, calc);
    else std_brek(jc, s, known, calc);
    if (is_encr && s.xs->encr_opt.is_encr) encroach(jc, true, s, known, calc, mod_data::wsprof);
    steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT STDSTP ****");
}

// ---------------------------------------------------------------------------
void bckwtr_log(int32_t ns, const xs_o& o, float wsel_crit, float err, float status) {
    auto& log = mod_data::un_bck_log_a;
    // A node outside the log, or a log that is not allocated, is passed over silently.
    if (ns < 1 || log.size() == 0 || ns > log.ubound(2)) return;
    const float q = o.hp.q(1);
    const float k = o.hp.k(1);
    log(1, ns) = q;
    log(2, ns) = o.hp.wsel;
    log(3, ns) = wsel_crit;
    // A flow of 5000 with conveyance 100000 gives 0.0025; a zero or undefined conveyance gives 0
    // instead of a division.
    log(4, ns) = k > 0.0f && is_defined(k) ? (q / k) * (q / k) : 0.0f;
    log(5, ns) = o.hp.area(1);
    log(6, ns) = o.tw(1);
    log(7, ns) = o.hp.vel(1);
    log(8, ns) = err;
    log(9, ns) = status;
}

bool std_zero(const job_c& /*jc*/, step_recs& s, hyd_pr& known, hyd_pr& calc, bool is_dry_ds) {
    const float invert = el_min_se(*s.xs, 1);
    // Without flow there is no loss, so the known energy level is carried across, but not below
    // the section bottom.
    float z = std::max(known.eg, invert);
    u_xs_o(*s.o);
    s.o->hp.wsel = z;
    s.o->hp.eg = z;
    s.o->is_dry = true;
    bool is_dry = true;
    if (!is_dry_ds) {
        // Unless is_q1d is set, a section whose neighbour is wet gets at least 0.01 ft of water,
        // which makes it count as wet below.
        if (!mod_data::is_q1d) z = std::max(z, invert + 0.01f);
        if (z > invert) {
            hydpar(z, 0.0f, *s.xs, s.xc, *s.o);
            is_dry = false;
        }
    }
    s.w.wsel = z;
    s.w.err = 0.0f;
    s.w.wsel_acc = z;
    u_ss_o(s.so);
    // With no flow to weight the three lengths, the channel length serves for the whole reach.
    s.so.reach_len(1) = s.nd.len_ch;
    s.so.reach_len(2) = s.nd.len_lob;
    s.so.reach_len(3) = s.nd.len_ch;
    s.so.reach_len(4) = s.nd.len_rob;
    s.is_conv = s.is_conv_end = true;
    calc = s.o->hp;
    // The known block is overwritten too, so a caller that still needs the known section's values
    // must copy them first.
    known = s.o->hp;
    return is_dry;
}

void std_wsch(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    const bool is_sub = jc.is_subcritical;
    const int code = s.ss.chg_kind;
    const float val = s.ss.wsel_chg;
    const float q = s.nd.q;
    const in_rc& rc = s.xs->in_rc;
    const bool has_rating = rc.is_on && rc.num > 0;
    s.is_conv = s.is_conv_end = true;
    if (code <= 2 && !has_rating) {
        // The change in energy is added going upstream and subtracted going downstream: known
        // energy 101.2 and change 0.5 give 101.7 for subcritical and 100.7 for supercritical flow.
        // wsafib then finds the surface for that energy.
        const float eg = is_sub ? known.eg + val : known.eg - val;
        hyd_pr known_copy = known;
        wsafib(is_sub, q, eg, *s.xs, known_copy, s.cc, false, 0.0f, s.eb, *s.o, calc, s.co, s.flags);
        // A result within 0.015 of the requested energy is reported as exactly that energy.
        if (std::fabs(eg - s.o->hp.eg) <= 0.015f) {
            s.o->hp.eg = eg;
            calc.eg = eg;
        }
        s.w.wsel = calc.wsel;
        s.w.err = 0.0f;
        return;
    }
    float z = 0.0f;
    // The rating curve applies for change kinds below 3; a set water surface or a change in water
    // surface takes precedence over it. With is_not_below, the rated surface is not allowed under
    // the known one.
    if (code < 3) {
        int pos = 2;
        aray_int(rc.q.data(), rc.el.data(), rc.num, q, pos, z);
        if (rc.is_not_below && z <= known.wsel) z = known.wsel;
    } else if (code == 3) {
        z = val;
    } else {
        z = is_sub ? known.wsel + val : known.wsel - val;
    }
    hydpar(z, q, *s.xs, s.xc, *s.o);
    if (s.o->is_dry) {
        // A given surface below the section bottom stops the run. The post-processor raises note
        // 56 instead and restores the flow, so the output can still be finished.
        if (!jc.is_post_processor) {
            mod_writ::error_stop(std::vector<std::string>{
                " A change (or known value) in WSEL or EG at a node",
                " at river station " + fit(s.nd.rs_text, 8) + " in reach " + fit(s.nd.reach_name, 16),
                " caused a WSEL below the bottom of the cross section.", "Check your data at this location for errors.",
                "Subroutine STD_WSCH"});
        }
        f_set(s.flags, 150 + 56);
        s.o->hp.q(1) = q;
    }
    calc = s.o->hp;
    // No energy balance was made here, so the post-processor derives the reach length, friction
    // slope and friction loss from the two sections.
    if (jc.is_post_processor) {
        lengwq(known.q, calc.q, s.so.reach_len);
        fslope(is_sub, s.ss.sftype, known.q(1), calc.q(1), known.k(1), calc.k(1), s.so.sf, s.so.sf_used);
        s.so.hf = s.so.reach_len(1) * s.so.sf;
    }
    s.w.wsel = calc.wsel;
    s.w.err = 0.0f;
}

}  // namespace wep
