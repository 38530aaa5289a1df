// Road weir and bridge flow iteration.
#include "structures/bridge_road_weir.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "model_services/xs_elev_summary.h"
#include "structures/bridge_energy.h"
#include "structures/bridge_pressure.h"

namespace wep {

namespace {

// The deck weir of face 2 or 3 at energy eg: the weir over the bridge section of that face
// (its third line, the top of road, as the crest) against the known downstream values.
void deck_weir(br_run& r, const job_c& jc, int face, float eg, weir_c& wc, weir_flow_o& wo) {
    // Set on every call, so tailwater values that wc carries from an earlier evaluation or a copy
    // do not reach the weir calculation.
    wc.eg_ds = r.bc.eg_known;
    wc.ws_ds = r.bc.ws_known;
    weir(jc, eg, r.s.sec(face), r.s.weir, wc, wo);
}

// The columns are ten characters wide, matching the width of every number in the row b_weir traces
// below it.
std::string weir_heading() {
    return "      W-EG    Q-WEIR  STA-LEFT STA-RIGHT    LENGTH      AREA  AVG HEAD      SUBM";
}

}  // namespace

float b_weir(br_run& r, float eg) { return b_weir(r, eg, r.jc); }

float b_weir(br_run& r, float eg, const job_c& jc) {
    steady_trace(jc, 2, std::string(8, ' ') + "**** B_WEIR ****" + std::string(10, ' ') + "BRIDGE DECK WEIR FLOW");
    // A reference into the run, so the evaluation stays there after return. The iteration later
    // reads and scales this record, which makes the order of b_weir calls matter.
    weir_flow_o& o = r.s.weir_o;
    if (r.bc.isec_weir == 2 || r.bc.isec_weir == 3) {
        deck_weir(r, jc, r.bc.isec_weir, eg, r.s.wc, o);
    } else {
        // Both faces from the caller's values; the face passing less is taken (the upstream
        // one on a tie).
        weir_c wc_us = r.s.wc, wc_ds = r.s.wc;
        // Each face works on its own copies, so the second evaluation starts from the same state
        // as the first and only the chosen one is stored. With 500 upstream and 450 downstream,
        // the downstream records are kept and 450 is returned.
        weir_flow_o wo_us = o, wo_ds = o;
        deck_weir(r, jc, 2, eg, wc_us, wo_us);
        deck_weir(r, jc, 3, eg, wc_ds, wo_ds);
        const bool is_ds = wo_ds.q < wo_us.q;
        r.s.wc = is_ds ? wc_ds : wc_us;
        o = is_ds ? wo_ds : wo_us;
    }
    o.eg = eg;
    steady_trace(jc, 2, weir_heading());
    steady_trace(jc, 2,
                 fmt::F(eg, 10, 2) + fmt::F(o.q, 10, 1) + fmt::F(o.sta_wet_beg, 10, 1) + fmt::F(o.sta_wet_end, 10, 1) +
                     fmt::F(o.length, 10, 1) + fmt::F(o.area, 10, 1) + fmt::F(o.depth_avg, 10, 2) +
                     fmt::F(o.subm, 10, 3));
    return o.q;
}

// Fills ws and the section outputs as a side effect. The pressure branch sets only ws[0], while
// the energy branch steps from section 4 to section 1. The flags are cleared on entry, so after
// several trials they describe the last one alone.
float b_flow(br_run& r, float qb, std::array<float, 4>& ws) {
    br_c& bc = r.bc;
    f_reset(bc.flags);
    if (bc.method == br_method::pressure) {
        const float eg = b_prssr(r, qb);
        ws[0] = r.s.out(1).hp.wsel;
        return eg;
    }
    // Both shares are set before the step calculation, and they always add up to q_total, whatever
    // weir flow was last evaluated.
    bc.q_bridge = qb;
    bc.q_weir = bc.q_total - qb;
    // Critical depths inside the bridge belong to the split flow: computed afresh and the
    // caller's records given back.
    const crit_o c2 = r.s.crit(2), c3 = r.s.crit(3);
    const float q2 = r.s.q_crit[1], q3 = r.s.q_crit[2];
    u_crit_o(r.s.crit(2));
    u_crit_o(r.s.crit(3));
    r.s.q_crit[1] = r.s.q_crit[2] = undefined;
    ws[3] = bc.ws_start;
    // Section 4 carries the total flow. Its properties are recomputed only when the stored surface
    // differs from the starting one, which spares the work on repeated trials.
    if (r.s.out(4).hp.wsel != bc.ws_start) br_hydpar(bc.ws_start, bc.q_total, r.s.sec(4), r.s.out(4));
    b_stdstp(r, 1, 4, ws);
    r.s.crit(2) = c2;
    r.s.crit(3) = c3;
    r.s.q_crit[1] = q2;
    r.s.q_crit[2] = q3;
    return r.s.out(1).hp.eg;
}

bool b_w_itr5(float eg_b, float eg_w, float qb, br_w_bracket& b) {
    if (eg_b <= eg_w) {
        b.eg_max = std::min(b.eg_max, eg_w + 0.05f);
        b.eg_min = std::max(b.eg_min, eg_b);
        b.q_min = std::max(b.q_min, qb);
        return true;
    }
    b.eg_max = std::min(b.eg_max, eg_b);
    b.eg_min = std::max(b.eg_min, eg_w - 0.05f);
    b.q_max = std::min(b.q_max, qb);
    return false;
}

namespace {

// State of one road-weir iteration.
struct weir_iter {
    br_run& r;
    float q;                      // total flow
    std::array<float, 4>& ws;     // the case's column
    br_w_bracket b;
    // Bridge share of the latest trial or of the answer; b_w_itr stores it as the result for the
    // method.
    float q_b = 0.0f;
    // tol_w is the energy window width, or the energy mismatch, that counts as closed. tol_b_eg is
    // how far a bridge energy may lie outside the window. Both must be set before passes is
    // called, and main_loop widens them near its end.
    float tol_w = 0.0f, tol_b_eg = 0.0f;
    // Water surface at section 1 with the whole flow through the bridge, used by ineffective_pass.
    float ws_noweir = undefined;
    float wsel_ineff_check = undefined;
    // Runs of successive high or low results, for flow trials (b) and energy trials (w). main_loop
    // uses them to move the next trial away from the midpoint.
    int iter_high_b = 0, iter_low_b = 0, iter_high_w = 0, iter_low_w = 0;
    bool has_converged = false, is_close_enough = false, is_ineff_off = false;
    bool is_high = false, is_low = false;
    bool done = false;

    weir_iter(br_run& run, float q_total, std::array<float, 4>& col) : r(run), q(q_total), ws(col) {}

    int method() const { return r.bc.method; }
    float tol() const { return r.bi.tol; }
    float el_min_q_hc2() { return el_q_se(r.s.sec(2), 3); }
    bool given_up() const {
        return method() == br_method::ss_weir ? r.bc.is_no_weir_e : r.bc.is_no_weir_p2;
    }

    // Accepts a split at once if its sum is within tol_q of the total. Otherwise the energy window
    // must have closed to tol_w, the sum error may reach 20 times tol_q, and eb must lie in the
    // window within tol_b_eg. With escapes set, a bound is waived once a trial has moved the
    // opposite end of the window.
    bool passes(float qt, float eb, float qw, bool escapes) const {
        const float e = std::fabs(1.0f - (qt + qw) / q);
        if (e <= r.bi.tol_q) return true;
        return b.eg_max - b.eg_min <= tol_w && e <= 20.0f * r.bi.tol_q &&
               (eb - tol_b_eg <= b.eg_max || (escapes && is_low)) && (b.eg_min <= eb + tol_b_eg || (escapes && is_high));
    }

    // One refinement of a converged trial: the bridge takes the rest of the weir flow.
    // Returns whether the refined flow stands.
    bool refine(float qt, float eb, float qw) {
        has_converged = true;
        q_b = qt;
        const float qn = q - qw;
        if (!(qn > 0.0f && qn < q)) {
            has_converged = false;
            return false;
        }
        const float e_old = std::fabs(1.0f - (qt + qw) / q);
        const float ebn = b_flow(r, qn, ws);
        const float qwn = b_weir(r, ebn);
        if (std::fabs(1.0f - (qn + qwn) / q) > e_old || std::fabs(ebn - eb) > 0.05f) {
            // Repeats the original trial, because the rejected one has overwritten the column, the
            // section outputs and the weir record.
            b_flow(r, qt, ws);
            b_weir(r, eb);
            return false;
        }
        q_b = qn;
        return true;
    }

    // The flow bracket starts at 0 to q. The energy ceiling is what the bridge needs with no weir
    // flow, and the floor is just above the highest of three levels. If the floor exceeds the
    // ceiling, no weir flow is possible and the no-weir flag ends the iteration.
    void brackets() {
        b.q_min = 0.0f;
        b.q_max = q;
        if (method() == br_method::pressure && r.bo.eg(br_method::press_only) < 1.0e38f) {
            b.eg_max = r.bo.eg(br_method::press_only);
            ws_noweir = r.bo.ws_m7_1;
        } else {
            // A copy, so that this whole-flow trial does not overwrite the caller's column.
            std::array<float, 4> w = ws;
            b.eg_max = b_flow(r, q, w);
            ws_noweir = w[0];
        }
        xs_i& s2 = r.s.sec(2);
        b.eg_min = std::max({br_el_min_hc(s2), r.bc.eg_known, el_min_q_hc2()}) + 0.01f;
        if (method() == br_method::pressure) {
            if (b.eg_min > b.eg_max || r.bc.is_press_bad) r.bc.is_no_weir_p = r.bc.is_no_weir_p2 = true;
        } else if (b.eg_min > b.eg_max) {
            r.bc.is_no_weir_e = true;
        }
        if (!given_up()) ineffective_pass();
    }

    // Ineffective flow areas of section 2 that the weir answer would flood take flow.
    void ineffective_pass() {
        xs_i& s2 = r.s.sec(2);
        if (!s2.ineff.is_on || s2.ineff.num < 1) return;
        is_ineff_off = false;
        const levee lv = s2.levee;
        // Levees are switched off only while the break elevations are collected, then put back
        // from lv.
        s2.levee.is_l = s2.levee.is_r = false;
        break_list brk;
        wsbreaks(s2, 0.0f, 0.0f, false, brk);
        s2.levee = lv;
        if (brk.num < 1) return;
        float wsel_ineff_max = undefined;
        xs_o& work = r.s.work();
        // Goes from the highest break down and stops at the first one the answer would rise above.
        // Breaks passed on the way leave wsel_ineff_max at the lowest level found too high.
        for (int j = brk.num; j >= 1; --j) {
            const float el = brk.el(j);
            wsel_ineff_check = el;
            float wst = el + 0.01f;
            // For large elevations a float cannot hold the 0.01 step: near 300000 neighbouring
            // values are about 0.03 apart, so the sum rounds back to el and a larger step is
            // needed.
            if (wst == el) wst = el + 0.1f;
            br_hydpar(wst, q, r.s.sec(1), work);
            const float we = work.hp.eg;
            if (we <= b.eg_min && ws_noweir > el) {
                is_ineff_off = true;
                break;
            }
            const float qw = b_weir(r, we);
            if (qw < q) {
                const float eb = b_flow(r, q - qw, ws);
                // At a surface just over el, the bridge needs at least the energy the weir was
                // given and its own surface is above el, so the answer lies higher and the pair
                // also narrows the bracket.
                if (eb >= we && ws[0] > el) {
                    is_ineff_off = true;
                    b_w_itr5(eb, we, q - qw, b);
                    break;
                }
            }
            wsel_ineff_max = el;
        }
        if (is_ineff_off)
            for (int i = 1; i <= 2; ++i) {
                xs_i& xs = r.s.sec(i);
                const float el_q = br_el_min_q(xs);
                for (int a = 1; a <= std::min(xs.ineff.num, ineff_max); ++a)
                    if (xs.ineff.el(a) <= wsel_ineff_check) xs.ineff.el(a) = el_q;
                se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
            }
        if (wsel_ineff_max < 1.0e38f) {
            // The lowest break found too high gives another energy pair, evaluated with the areas
            // as they now stand, to tighten the bracket before the trials.
            br_hydpar(wsel_ineff_max, q, r.s.sec(1), work);
            const float we = work.hp.eg;
            if (we > b.eg_min) {
                const float qw = b_weir(r, we);
                if (qw < q) b_w_itr5(b_flow(r, q - qw, ws), we, q - qw, b);
            }
        }
    }

    // Result of one flow trial against the window and the weir.
    enum class trial { low, high, converged, stop };
    // A larger bridge flow is taken to need more energy, which also sends more over the weir. With
    // total 1000, qt 800 and qw 300 the sum is 1100, so 800 becomes q_max. The first two exits
    // skip the weir, leaving qw and the stored weir record untouched.
    trial flow_trial(float qt, float& eb, float& qw) {
        eb = b_flow(r, qt, ws);
        if (eb <= el_min_q_hc2() || eb + 5.0f * tol() <= b.eg_min) {
            b.q_min = qt;
            return trial::low;
        }
        if (eb - 5.0f * tol() >= b.eg_max) {
            b.q_max = qt;
            return trial::high;
        }
        qw = b_weir(r, eb);
        if (passes(qt, eb, qw, true)) {
            // The result is ignored here: the trial counts as converged even if refine clears
            // has_converged, so callers must look at that member too.
            refine(qt, eb, qw);
            return trial::converged;
        }
        if (qt + qw > q) {
            b.q_max = qt;
            if (eb <= b.eg_max) {
                b.eg_max = eb;
                is_high = true;
            }
            return trial::high;
        }
        b.q_min = qt;
        if (eb >= b.eg_min) {
            b.eg_min = eb;
            is_low = true;
        }
        return trial::low;
    }

    // Start from the previous split, at most two trials.
    void from_previous() {
        const bool is_e = method() == br_method::ss_weir;
        const float qp = is_e ? r.bc.q_br_prev_e : r.bc.q_br_prev_p;
        const float qwp = is_e ? r.bc.q_weir_prev_e : r.bc.q_weir_prev_p;
        tol_w = tol();
        tol_b_eg = 0.5f * tol();
        float qt = 0.5f * (b.q_max + b.q_min);
        bool damp = false;
        if (is_defined(qp) && is_defined(qwp)) {
            const float pp = qp + qwp;
            if (std::fabs(pp - q) <= 0.5f * q && pp > 0.0f) {
                // The old split is scaled to the new total if the two totals differ by at most
                // half. An earlier 600 and 300 with a total of 1000 gives 666.7 for the bridge; as
                // the difference is within a fifth, the next step is damped as well.
                qt = qp / pp * q;
                damp = std::fabs(pp - q) <= 0.2f * q;
            }
        }
        for (int n = 1; n <= 2; ++n) {
            float eb = 0.0f, qw = 0.0f;
            q_b = qt;
            if (flow_trial(qt, eb, qw) == trial::converged) return;
            if (n == 2) break;
            const float prev = qt;
            qt = 0.5f * (b.q_max + b.q_min);
            if (damp) {
                if (is_low)
                    qt = std::min(qt, prev + 0.1f * (b.q_max - prev));
                else if (is_high)
                    qt = std::max(qt, prev - 0.1f * (prev - b.q_min));
            }
        }
        has_converged = false;
    }

    // Works from the weir side: et fixes the weir flow and the bridge must pass the rest. If that
    // rest falls outside the flow bracket, only an energy bound moves and no bridge calculation is
    // made.
    void energy_trial(float et) {
        const float qw = b_weir(r, et);
        if (qw >= q - b.q_min) {
            b.eg_max = std::min(b.eg_max, et + 0.05f);
            ++iter_high_w, iter_low_w = 0;
            return;
        }
        const float qb = q - qw;
        if (qb <= 0.0f || qb <= b.q_min) {
            b.eg_max = std::min(b.eg_max, et + 0.05f);
            ++iter_low_w, iter_high_w = 0;
            return;
        }
        if (qb >= b.q_max) {
            b.eg_min = std::max(b.eg_min, et - 0.05f);
            ++iter_high_w, iter_low_w = 0;
            return;
        }
        const float eb = b_flow(r, qb, ws);
        if (std::fabs(eb - et) <= tol_w) {
            done = has_converged = true;
            return;
        }
        // Compared with the window before b_w_itr5 narrows it on the basis of this same trial.
        if (eb > b.eg_max) ++iter_high_w, iter_low_w = 0;
        if (eb < b.eg_min) iter_high_w = 0, ++iter_low_w;
        b_w_itr5(eb, et, qb, b);
    }

    // Starts from the bracket that from_previous has already narrowed. Trials 1 to 4 and the even
    // ones choose a bridge flow; odd ones from 5 on choose an energy.
    void main_loop() {
        tol_w = tol();
        tol_b_eg = 0.5f * tol();
        is_high = is_low = false;
        const int n_max = r.bi.n_iter_max;
        for (int n = 1;; ++n) {
            if (n < 5 || n % 2 == 0) {
                float a = 0.5f;
                // The first and every fourth trial bisect, whatever the counters say. Otherwise
                // repeated results on one side pull the trial to the other end: after two highs, a
                // range of 400 to 900 gives 0.2 * 900 + 0.8 * 400 = 500.
                if (!(n == 1 || n % 4 == 0)) {
                    if (iter_high_b > 0)
                        a = iter_high_b == 1 ? 0.35f : iter_high_b == 2 ? 0.2f : 0.1f;
                    else if (iter_low_b > 0)
                        a = iter_low_b == 1 ? 0.65f : iter_low_b == 2 ? 0.8f : 0.9f;
                }
                const float qt = a * b.q_max + (1.0f - a) * b.q_min;
                float eb = 0.0f, qw = 0.0f;
                const trial t = flow_trial(qt, eb, qw);
                if (t == trial::converged) done = true;
                if (t == trial::low) iter_high_b = 0, ++iter_low_b;
                if (t == trial::high) iter_low_b = 0, ++iter_high_b;
                if (t != trial::converged) q_b = qt;
            } else {
                const float a = iter_high_w >= 2 ? 0.2f : iter_high_w == 1 ? 0.35f : iter_low_w >= 2 ? 0.8f
                                                                             : iter_low_w == 1 ? 0.65f : 0.5f;
                energy_trial(a * b.eg_max + (1.0f - a) * b.eg_min);
                q_b = q - r.s.weir_o.q;
            }
            if (done || n >= n_max) break;
            // Applies to the next trial. With n_max 20, trials 16 to 18 use twice the tolerance
            // and 19 and 20 three times.
            if (n >= n_max - 5) tol_w = 2.0f * tol();
            if (n >= n_max - 2) tol_w = 3.0f * tol();
            tol_b_eg = 0.5f * tol_w;
        }
        is_close_enough = false;
        if (!has_converged) close_enough();
    }

    // At most three trials for a bridge flow whose weir flow over a slightly wider energy
    // range closes the total.
    void close_enough() {
        const float err_tol = r.bc.step_in[0].w3 > 0.0f ? r.bc.step_in[0].w3 : tol();
        bool was_high = false;
        float qt = 0.0f;
        for (int n = 1; n <= 3; ++n) {
            const float a = n == 1 ? 0.5f : n == 2 ? (was_high ? 0.3f : 0.7f) : (was_high ? 0.2f : 0.8f);
            qt = a * b.q_max + (1.0f - a) * b.q_min;
            const float eb = b_flow(r, qt, ws);
            float qw = b_weir(r, eb);
            if (passes(qt, eb, qw, false)) {
                if (refine(qt, eb, qw)) return;
                close_answer(qt);
                return;
            }
            if (qt + qw > q) {
                was_high = true;
                b.q_max = qt;
                // The sum is too large at eb. If a slightly lower energy brings it to the total or
                // below, the true balance lies within err_tol and qt is accepted. With total 1000
                // and qt 700, weir flows of 340 and then 290 bracket the needed 300.
                qw = b_weir(r, std::max(eb - err_tol, b.eg_min));
                if (qt + qw <= q) {
                    close_answer(qt);
                    return;
                }
            } else {
                was_high = false;
                b.q_min = qt;
                qw = b_weir(r, eb + err_tol);
                if (qt + qw >= q) {
                    close_answer(qt);
                    return;
                }
            }
        }
        // No trial closed the total: the last bridge flow is kept, has_converged stays false, and
        // b_w_itr sets the warning and the no-weir flags.
        q_b = qt;
    }

    void close_answer(float qt) {
        is_close_enough = has_converged = true;
        weir_flow_o& o = r.s.weir_o;
        // A zero weir flow cannot be scaled and is left alone. Otherwise the record may belong to
        // the shifted energy: 290 with 300 needed gives a factor of about 1.034 for all three
        // parts.
        if (o.q > 0.0f) {
            // The weir flow is the rest of the total, its parts scaled with it.
            const float f = (q - qt) / o.q;
            o.q_lob *= f;
            o.q_ch *= f;
            o.q_rob *= f;
            o.q = q - qt;
        }
        q_b = qt;
    }
};

}  // namespace

void b_w_itr(br_run& r, float q, std::array<float, 4>& ws) {
    br_c& bc = r.bc;
    // Saved because b_flow clears the flags at each trial. The last trial's flags are merged back
    // in only if the iteration was not given up.
    const flag_set caller = bc.flags;
    std::array<ineff, 2> ineff_old{r.s.sec(1).ineff, r.s.sec(2).ineff};
    steady_trace(r.jc, 2, "BRIDGE WEIR ITERATION");
    // The iteration traces two levels quieter while the run damps nested traces.
    const bool is_damped = r.jc.log_level_2 > 0;
    if (is_damped) r.jc.log_level -= 2;
    bc.is_weir_itr = true;
    weir_iter it{r, q, ws};
    it.brackets();
    if (!it.given_up()) {
        it.from_previous();
        if (!it.has_converged) it.main_loop();
    }
    const flag_set last = bc.flags;
    bc.flags = caller;
    if (!it.given_up()) {
        f_add(last, bc.flags);
        r.bo.q_br(bc.method) = it.q_b;
        r.bo.q_weir = r.s.weir_o.q;
        // The areas were opened on the premise that the water rises above the checked level. A
        // final surface at or below it contradicts that, so the answer no longer counts as
        // converged.
        if (it.is_ineff_off && it.wsel_ineff_check >= ws[0]) it.has_converged = false;
        const bool is_e = bc.method == br_method::ss_weir;
        if (it.is_close_enough) {
            bc.node_flags.set_warn(is_e ? 104 : 105);
        } else if (!it.has_converged) {
            if (is_e) {
                bc.node_flags.set_warn(39);
                bc.is_no_weir_e = true;
            } else {
                bc.node_flags.set_warn(41);
                bc.is_no_weir_p = bc.is_no_weir_p2 = true;
            }
        }
        bc.is_weir_itr = false;
    }
    for (int i = 1; i <= 2; ++i) {
        xs_i& xs = r.s.sec(i);
        // The minimum elevation is recomputed only for a section whose limits really changed,
        // since it was derived from the altered ones.
        if (!(xs.ineff == ineff_old[static_cast<std::size_t>(i - 1)])) {
            xs.ineff = ineff_old[static_cast<std::size_t>(i - 1)];
            se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
        }
    }
    if (is_damped) r.jc.log_level += 2;
    steady_trace(r.jc, 2, "EXIT BRIDGE WEIR ITERATION");
}

}  // namespace wep
