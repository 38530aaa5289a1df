// Water surface of a cross section for a given energy.
#include "hydraulics/steady_energy_ws.h"

#include <cmath>
#include <memory>

#include "core/markers.h"
#include "core/state_reset.h"
#include "hydraulics/areawp.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "model_services/xs_elev_summary.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Work records of this family, allocated once.
struct ews_work {
    xs_i brk_copy;   // section copy of the break table
    xs_i search;     // section copy of the interval search
    xs_o o_brk;      // properties of the break table
    xs_o o_int;      // properties of an interval search
    // Critical-flow results of one interval, apart from those of the whole section.
    crit_o co_int;
};
std::unique_ptr<ews_work> work_w = std::make_unique<ews_work>();  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(work_w);

ews_work& work() {
    return *work_w;
}

// Linear interpolation of the water surface at energy e between (e1, w1) and (e2, w2);
// equal energies give the mean.
float intrpt(float e, float e1, float e2, float w1, float w2) {
    if (e2 == e1) return 0.5f * (w1 + w2);
    return w1 + (e - e1) * (w2 - w1) / (e2 - e1);
}

// Levees count as always effective (switched off when the crest is at or below the
// lowest elevation) and each non-permanent ineffective area as always in force
// (above the lowest elevation) or never.
void always_effective(const xs_i& src, xs_i& dst) {
    const float low = el_min_se(src, 1);
    // Only levee switches and ineffective elevations are written, so dst must already be a copy of
    // src.
    dst.levee.is_l = src.levee.is_l && src.levee.el_l > low;
    dst.levee.is_r = src.levee.is_r && src.levee.el_r > low;
    if (!src.ineff.is_on) return;
    for (int k = 1; k <= src.ineff.num; ++k) {
        if (src.ineff.is_perm(k)) continue;
        dst.ineff.el(k) = src.ineff.el(k) > low ? 1.0e32f : low;
    }
}

}  // namespace

void u_egbreak(egbreak& e) { e = egbreak{}; }

// Evaluates the energy twice at each break, because opening a levee or ineffective area makes the
// energy jump there. Breaks beyond the twelfth are dropped to fit the table.
void wsegbr(float q, const xs_i& xs, float upper, float lower, bool is_limited, eg_breaks& out) {
    ews_work& w = work();
    break_list bl;
    wsbreaks(xs, upper, lower, is_limited, bl);
    out.num = std::min<int32_t>(bl.num, 12);
    for (int i = 1; i <= out.num; ++i) {
        const float el = bl.el(i);
        out.el(i) = el;
        for (int strict = 1; strict >= 0; --strict) {
            // The copy is renewed for both states so that one bronoff setting does not carry into
            // the next. It is separate from the search record, which wsafib passes in as xs.
            w.brk_copy = xs;
            bronoff(el, strict == 1, xs, w.brk_copy);
            xs_ctl xc;
            hydpar(el, q, w.brk_copy, xc, w.o_brk);
            (strict == 1 ? out.eg_above(i) : out.eg_below(i)) = w.o_brk.hp.eg;
        }
    }
}

// Brackets the answer between critical flow and a limit on the requested branch, then closes the
// bracket by regula falsi with bisection as fallback. It returns false at once when critical
// energy exceeds eg, since no water surface has less energy.
bool wsfreg(bool is_sub, float q, float eg, xs_i& xs, crit_ctl& ci, xs_o& o, crit_o& co, float& wsmax, float& wsmin,
            bool is_max_min, flag_set& flags) {
    // Shifts the datum so relative errors do not depend on how high the site lies. For eg 1000 the
    // offset is 900, and a trial energy of 1001 gives 101 / 100 - 1 = 0.01; for eg 0 it avoids
    // division by zero.
    const float offset = eg > 130.0f ? eg - 100.0f : (std::fabs(eg) < 50.0f ? -100.0f : 0.0f);
    const auto rel = [&](float e) { return (e - offset) / (eg - offset) - 1.0f; };
    if (!is_max_min) {
        wsmin = -undefined;
        wsmax = undefined;
    }
    // Read before critws and energy_at are given o to work with.
    float trial = o.hp.wsel;
    const float egtol = 0.01f;
    xs_ctl xc;
    const auto energy_at = [&](float ws) {
        hydpar(ws, q, xs, xc, o);
        return o.hp.eg;
    };

    ci.is_req = true;
    critws(q, ci, xs, co, o, flags);
    if (co.eg > eg) return false;
    const float elow = el_min_se(xs, 1);
    float egmin = 0.0f, egmax = 0.0f;
    const int i_sub = is_sub ? 1 : -1;
    if (is_sub) {
        wsmin = std::max(wsmin, co.wsel);
        egmin = co.eg;
        // Supplies a velocity head for the first guess if the starting surface is unusable: eg 105
        // with a head of 0.8 gives 104.2.
        energy_at(eg);
        if (trial >= eg || trial < co.wsel) trial = eg - o.hp.vhead;
        trial = std::max(trial, co.wsel);
    } else {
        wsmax = std::min(wsmax, co.wsel);
        egmax = co.eg;
        if (trial < elow + 0.01f || trial > co.wsel) trial = 0.5f * (elow + co.wsel);
    }
    float egcalc = energy_at(trial);
    if (is_sub) {
        if (egcalc > eg) {
            wsmax = std::min(wsmax, trial);
            trial = intrpt(eg, egmin, egcalc, wsmin, wsmax);
        } else {
            wsmin = std::max(wsmin, trial);
            // The velocity head is not negative, so the energy at a water surface equal to eg is
            // at least eg, which makes it an upper limit.
            wsmax = std::min(wsmax, eg);
            egmax = energy_at(wsmax);
            trial = intrpt(eg, egcalc, egmax, wsmin, wsmax);
        }
    } else if (egcalc > eg) {
        wsmax = std::min(wsmax, co.wsel);
        wsmin = std::max(wsmin, trial);
        egmin = egcalc;
        trial = intrpt(eg, egcalc, egmax, wsmin, wsmax);
    } else {
        wsmax = std::min(wsmax, trial);
        egmax = egcalc;
        bool found = false;
        for (int k = 0; k < 10; ++k) {
            // Cuts the depth to a quarter until the energy exceeds eg: from 8 ft to 2, 0.5, 0.125
            // and so on. If none does before the depth falls under 0.02 ft, o is left at critical
            // flow.
            trial = elow + 0.25f * (trial - elow);
            if (trial < elow + 0.02f) break;
            const float e = energy_at(trial);
            if (e > eg) {
                wsmin = std::max(wsmin, trial);
                trial = intrpt(eg, e, egmax, wsmin, wsmax);
                found = true;
                break;
            }
        }
        if (!found) {
            hydpar(co.wsel, q, xs, xc, o);
            return false;
        }
    }

    float best = trial, err_best = undefined;
    float egermx = 0.0f, egermn = 0.0f;
    for (int it = 0; it < 100; ++it) {
        const float e = energy_at(trial);
        if (std::fabs(e - eg) < egtol) return true;
        const float egerr = rel(e);
        if (std::fabs(egerr) < err_best) {
            err_best = std::fabs(egerr);
            best = trial;
        }
        // The sign of i_sub makes a positive product mean that the trial is too high on either
        // branch.
        if (static_cast<float>(i_sub) * egerr > 0.0f) {
            egermx = egerr;
            wsmax = std::min(wsmax, trial);
        } else {
            egermn = egerr;
            wsmin = std::max(wsmin, trial);
        }
        // Bisects while the error is large or the two errors are equal. Otherwise limits 104 and
        // 102 with errors 0.02 and -0.03 give 104 - 0.4 * 2 = 103.2. A side without an error yet
        // counts as 0, which sends the next trial to that limit.
        if (std::fabs(egerr) > 0.5f || egermx == egermn)
            trial = 0.5f * (wsmax + wsmin);
        else
            trial = wsmax - egermx / (egermx - egermn) * (wsmax - wsmin);
    }
    // Recomputes the closest trial, because o holds the last one.
    hydpar(best, q, xs, xc, o);
    return false;
}

// Handles energies below critical first, then for subcritical flow searches each interval between
// breaks that can contain eg, and falls back to one search of the whole section if no interval was
// tried.
void wsafib(bool is_sub, float q, float eg, xs_i& xs, hyd_pr& known, crit_ctl& ci, bool is_road, float weir_min,
            egbreak& eb, xs_o& o, hyd_pr& calc, crit_o& co, flag_set& flags) {
    ews_work& w = work();
    u_egbreak(eb);
    bool is_conv = false;

    ci.is_req = true;
    critws(q, ci, xs, co, o, flags);
    const float elow = el_min_se(xs, 1);
    bool is_crit_eg_at_break = false;
    if (eg <= elow || eg <= co.eg) {
        const float eg_least = is_defined(co.emin) ? std::min(co.emin, co.eg) : co.eg;
        // Even the least critical energy is above eg, so the properties left by critws become the
        // answer, without warning 21.
        if (eg < eg_least) {
            calc = o.hp;
            eb.num = 1;
            eb.chosen = 1;
            known = calc;
            return;
        }
        is_crit_eg_at_break = true;
    }
    const float ws_start = eg - known.vhead;
    o.hp.wsel = ws_start;

    int tried = 0;
    if (is_sub && !xs_is_skip_wsbreaks(xs)) {
        w.search = xs;
        always_effective(xs, w.search);
        eg_breaks brk;
        wsegbr(q, w.search, undefined, elow, false, brk);
        bool any_above = false, any_below = false;
        for (int i = 1; i <= brk.num; ++i) {
            if (brk.eg_below(i) > eg) any_above = true;
            if (brk.eg_above(i) < eg) any_below = true;
        }
        const int n = brk.num;
        if (any_above && any_below) {
            const crit_o co_sec = co;
            // Solves one interval with levees and areas held in the state they have there. The
            // section's critical result is handed over only if it lies inside the interval. Flags
            // go to a local set, so a failed interval does not warn the caller.
            const auto solve = [&](int k, float ws_set, bool is_strict, float lo, float hi, bool take_crit) {
                xs_i& cp = w.search;
                cp = xs;
                always_effective(xs, cp);
                bronoff(ws_set, is_strict, xs, cp);
                if (take_crit) w.co_int = co_sec;
                else u_crit_o(w.co_int);
                w.o_int.hp.wsel = std::max(lo, std::min(ws_start, hi));
                float wmax = hi, wmin = lo;
                crit_ctl cc = ci;
                flag_set f;
                const bool conv = wsfreg(true, q, eg, cp, cc, w.o_int, w.co_int, wmax, wmin, true, f);
                if (k <= egbreak_intervals) {
                    eb.is_found_a(k) = true;
                    eb.is_conv_a(k) = conv;
                    eb.wsel_a(k) = w.o_int.hp.wsel;
                }
                ++tried;
            };
            if (brk.eg_below(1) >= eg) solve(1, brk.el(1), false, co.wsel, brk.el(1), co.wsel <= brk.el(1));
            // Energy must start below eg and reach it by the next break. With eg 105 and energies
            // 105.3 below break 1, 104.6 above it and 106 below break 2, intervals 1 and 2 both
            // give an answer.
            for (int k = 2; k <= n; ++k)
                if (brk.eg_above(k - 1) < eg && brk.eg_below(k) >= eg)
                    solve(k, brk.el(k), false, brk.el(k - 1), brk.el(k),
                          co.wsel > brk.el(k - 1) && co.wsel <= brk.el(k));
            if (brk.eg_above(n) < eg) solve(n + 1, brk.el(n), true, brk.el(n), undefined, co.wsel > brk.el(n));
            if (tried > 0) {
                eb.is_several = true;
                int pick = 0;
                if (is_road) {
                    // Takes the highest solved interval whose lower break is at or below weir_min,
                    // converged or not. Interval 1 has no lower break, so the loop stops at 2.
                    for (int k = std::min(n + 1, egbreak_intervals); k >= 2; --k)
                        if (eb.is_found_a(k) && brk.el(k - 1) <= weir_min) {
                            pick = k;
                            break;
                        }
                    if (pick > 0) {
                        eb.num = 1;
                        eb.is_several = false;
                        is_conv = eb.is_conv_a(pick);
                    }
                }
                if (pick == 0) {
                    eb.num = tried;
                    // When eg lies between the least and the chosen critical energy, answers below
                    // the least-energy surface are passed over.
                    const float ws_floor = is_crit_eg_at_break && is_defined(co.wsel_emin) ? co.wsel_emin : -undefined;
                    float ws_best = -undefined;
                    int top = 0;
                    for (int k = 1; k <= std::min(n + 1, egbreak_intervals); ++k) {
                        if (!eb.is_found_a(k)) continue;
                        top = k;
                        if (eb.is_conv_a(k) && eb.wsel_a(k) >= ws_floor && eb.wsel_a(k) > ws_best) {
                            ws_best = eb.wsel_a(k);
                            pick = k;
                        }
                    }
                    is_conv = pick > 0;
                    // Without a converged answer the highest interval tried is used, and is_conv
                    // stays false.
                    if (pick == 0) pick = top;
                }
                eb.chosen = pick;
                xs_ctl xc;
                // Uses xs itself, not the altered search copy, so the reported properties belong
                // to the real section.
                hydpar(eb.wsel_a(pick), q, xs, xc, o);
                calc = o.hp;
            }
        }
    }
    if (tried == 0) {
        eb.num = 1;
        eb.chosen = 1;
        o.hp.wsel = ws_start;
        float wmax = undefined, wmin = -undefined;
        is_conv = wsfreg(is_sub, q, eg, xs, ci, o, co, wmax, wmin, false, flags);
        eb.is_conv_a(1) = is_conv;
        eb.is_found_a(1) = true;
        eb.wsel_a(1) = o.hp.wsel;
        calc = o.hp;
    }
    eb.is_one = is_conv;
    if (!is_conv) flags.set_warn(21);
    known = calc;
}

}  // namespace wep
