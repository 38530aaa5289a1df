// An inline structure in the steady profile: flow division, start of the node, the node.
#include "structures/inline_steady.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "structures/gate_flow.h"
#include "structures/inline_breach.h"
#include "structures/inline_openings.h"
#include "structures/inline_simple.h"
#include "structures/inline_steady_end.h"
#include "structures/inline_steady_start.h"

namespace wep {

namespace {

// Set by wi_b_enc when the held stations do not fit the structure and the upstream section; no
// station is laid onto either of them then.
constexpr int flag_encr_outside = 87;

// Points are read from index 1 to num. A line without points returns undefined, which is larger
// than the elevations it is compared with, so the result reads as a missing elevation and not as
// zero.
float line_min(const se_line& se) {
    float z = undefined;
    for (int i = 1; i <= se.num; ++i) z = std::min(z, se.el(i));
    return z;
}
// Starts from the other end of the range, so a line without points returns -undefined, not
// undefined.
float line_max(const se_line& se) {
    float z = -undefined;
    for (int i = 1; i <= se.num; ++i) z = std::max(z, se.el(i));
    return z;
}

// The opening kernels' view of the current headwater and tailwater, breach window and gates.
iw_flow_c flow_c_of(const iw_steady_c& c) {
    iw_flow_c f = iw_levels_of(c);
    f.sta_breach_l = c.sta_breach_l;
    f.sta_breach_r = c.sta_breach_r;
    f.is_gate = c.is_gate;
    return f;
}

// Gates, culverts and the outlet flow series at headwater energy eg and water surface ws
// (shared by the trial flows and the flows of known stages).
void gates_culverts_series(const job_c& jc, float eg, float ws, iw_work& k) {
    iw_steady_c& c = k.c;
    if (c.is_gate) {
        // The true passed to wi_gate asks for the flow at a given headwater, and q is read back.
        // The gate_headwater function of iw_search_env_of passes false and reads hw back for a
        // given flow.
        float hw = ws, q = 0.0f;
        wi_gate(k.iw.num_gate, k.iw.gate, k.o.open.gate, eg, c.eg_ds, c.wsel_ds, true, hw, q);
        c.q_g = q;
    } else {
        c.q_g = 0.0f;
    }
    // q_frc is cleared here and weir_at later adds the weir flow to it, so this function has to
    // run before weir_at; the other order would lose the weir's share.
    c.q_frc = 0.0f;
    if (c.is_clv) {
        iw_flow_c f = flow_c_of(c);
        wi_clv(jc, k.iw, f, k.o.open);
        const float total = k.o.open.q_clv;
        // With is_frc set, culvert flow moves into q_frc and its own fields go to zero, so that a
        // sum over the openings counts it once. Culverts of 300 cfs and a weir of 200 cfs end as
        // q_frc 500, q_clv 0 and q_w 0.
        if (k.iw.is_frc) {
            c.q_frc = total;
            k.o.open.q_clv = 0.0f;
            c.q_clv = 0.0f;
        } else {
            c.q_clv = total;
        }
    } else {
        c.q_clv = 0.0f;
    }
    // Outlet flow series: its value for the profile in a steady run, its current value
    // during the initial conditions of an unsteady run.
    c.q_ts = 0.0f;
    c.is_ts = false;
    if (k.iw.is_q_ts && (jc.is_icond || jc.is_steady)) {
        if (jc.is_steady) {
            const auto& t = mod_profile::iw_q_ts_prof_a;
            if (t.allocated() && jc.npr >= 1 && jc.npr <= t.ubound(1) && k.niw >= 1 && k.niw <= t.ubound(2))
                c.q_ts = t(jc.npr, k.niw);
        } else {
            const auto& h = mod_un_data::hydro_other_a;
            if (h.allocated() && k.iw.q_ts_pt >= h.lbound() && k.iw.q_ts_pt <= h.ubound()) c.q_ts = h(k.iw.q_ts_pt).value;
        }
        // The series counts as present even when the lookup above found no entry for this profile
        // or structure; its flow is then zero.
        c.is_ts = true;
    }
    k.o.r.q_ts = c.is_ts ? c.q_ts : 0.0f;
    k.o.r.is_ts = c.is_ts;
}

// Weir flow at headwater energy eg (none at or below the crest).
void weir_at(const job_c& jc, float eg, iw_work& k) {
    iw_steady_c& c = k.c;
    // Energy exactly at the crest gives no flow. The weir results are cleared in that case, since
    // k.wo would otherwise still hold the flow and the breach window values of an earlier, higher
    // trial.
    if (eg > wi_crest(k)) {
        c.q_w = in_weir(jc, eg, *k.n.st().xs, k.iw, k.w, k.wc, k.wo).q;
        if (k.iw.is_frc) {
            c.q_frc += c.q_w;
            c.q_w = 0.0f;
        }
        c.is_weir = true;
    } else {
        c.q_w = 0.0f;
        k.wo = weir_flow_o{};
        c.is_weir = false;
    }
}

// The breach values of the weir evaluation (the flow through the breach window).
void breach_from_weir(iw_work& k) {
    // Must follow weir_at, which has just filled or cleared k.wo for the current headwater.
    k.o.r.q_breach = k.wo.q_win;
    k.o.r.vel_breach = k.wo.vel_win;
    k.o.r.area_breach = k.wo.area_win;
}

}  // namespace

// Takes the profile line alone. Unlike wi_crest it ignores the weir's own minimum elevation, with
// or without an active breach.
float weir_profile_low(const iw_work& k) { return line_min(weir_crest_line(*k.n.slot[1].xs)); }

iw_flow_c iw_levels_of(const iw_steady_c& c) {
    return {.ws_hw = c.wsel_us, .eg_hw = c.eg_us, .ws_tw = c.wsel_ds, .eg_tw = c.eg_ds, .is_flow_pos = c.is_flow_pos};
}

// With a lowest profile point of 100 ft and el_min_weir of 102 ft the crest is 102 ft; once the
// breach is active it is 100 ft, so the set minimum no longer holds back flow through a lower
// opening.
float wi_crest(const iw_work& k) {
    float z = line_min(weir_crest_line(*k.n.slot[1].xs));
    if (k.w.is_el_min_weir && !k.iw.breach.is_active) z = std::max(z, k.w.el_min_weir);
    return z;
}

// One trial of the headwater search. The flow q serves only to turn the trial water surface into
// an energy through hydpar; the opening flows then follow from that energy. Nothing is returned:
// the parts and their sum q_calc stay in k.c, and breach values go to the output record.
void wi_get_q(const job_c& jc, float wsel, float q, iw_work& k) {
    iw_steady_c& c = k.c;
    step_recs& us = k.n.us();
    hydpar(wsel, q, *us.xs, us.xc, *us.o);
    float eg = us.o->hp.eg;
    // Without this a NaN energy would make the crest test in weir_at false and drop the weir flow.
    // The water surface stands in, which amounts to no velocity head.
    if (std::isnan(eg)) eg = wsel;
    c.wsel_us = wsel;
    c.eg_us = eg;
    // The window has to be in k.wc before weir_at runs, because in_weir reads it from there. Both
    // stations are undefined when no breach is active.
    k.wc.sta_win_beg = c.sta_breach_l;
    k.wc.sta_win_end = c.sta_breach_r;
    gates_culverts_series(jc, eg, wsel, k);
    if (k.is_rc_eval) {
        iw_flow_c f = flow_c_of(c);
        c.q_rc = wi_irc(k.iw, f, k.o.open).q;
    } else {
        c.q_rc = 0.0f;
    }
    weir_at(jc, eg, k);
    // Piping breach: the pipe's flow and its opening are the breach values; otherwise those
    // of the weir's breach window.
    c.q_p = 0.0f;
    c.is_pipe = false;
    if (k.iw.is_breach && k.iw.breach.is_active && k.iw.breach.is_piping) {
        iw_flow_c f = flow_c_of(c);
        const lw_pipe_flow p = wi_pipe(k.iw, f, k.w, k.wc);
        c.q_p = p.q;
        // Read after the call, because f is the record through which wi_pipe reports whether the
        // pipe is flowing.
        c.is_pipe = f.is_pipe_flow;
        k.o.r.q_breach = p.q;
        k.o.r.area_breach = p.area;
        k.o.r.vel_breach = p.area > 0.0f ? p.q / p.area : 0.0f;
    } else {
        breach_from_weir(k);
    }
    c.q_calc = c.q_g + c.q_w + c.q_p + c.q_clv + c.q_rc + c.q_ts + c.q_frc;
}

// No search is needed: wsel_hw serves as both water surface and energy, so no velocity head is
// counted on the headwater side. The summed flow replaces the qtotal that w_inline took from the
// node, and is negative in a steady run with reversed flow.
float wi_spec(const job_c& jc, iw_work& k) {
    iw_steady_c& c = k.c;
    const float eg = c.wsel_hw;
    c.ws_max = undefined;
    c.q_ws_max = undefined;
    c.q_ws_min = 0.0f;
    c.wsel_us = c.eg_us = c.wsel_hw;
    k.wc.sta_win_beg = c.sta_breach_l;
    k.wc.sta_win_end = c.sta_breach_r;
    gates_culverts_series(jc, eg, eg, k);
    if (k.iw.is_frc && c.is_clv) c.is_frc = true;
    if (k.is_rc_eval) {
        iw_flow_c f = flow_c_of(c);
        c.q_rc = wi_irc(k.iw, f, k.o.open).q;
        c.is_rc = true;
    } else {
        c.q_rc = 0.0f;
    }
    weir_at(jc, eg, k);
    if (k.iw.is_frc && c.is_weir) c.is_frc = true;
    float total = c.q_g + c.q_w + c.q_clv + c.q_rc + c.q_frc;
    breach_from_weir(k);
    if (jc.is_steady && !c.is_flow_pos) {
        c.q_g = -c.q_g;
        c.q_w = -c.q_w;
        c.q_frc = -c.q_frc;
        total = -total;
        k.o.r.q_breach = -k.o.r.q_breach;
        k.o.r.vel_breach = -k.o.r.vel_breach;
        k.o.r.area_breach = -k.o.r.area_breach;
    }
    c.q_calc = total;
    c.qtotal = total;
    return total;
}

// Expects the direction and both stages in k.c already. The whole flow is booked as weir flow, and
// qtotal is overwritten with the computed value.
void wi_simple(const job_c& jc, iw_work& k) {
    iw_steady_c& c = k.c;
    // The time step is converted from hours to seconds: 0.25 becomes 900.
    const simple_flow f = wi_simple_q(jc, c.is_flow_pos, c.wsel_hw, c.wsel_ds, k.iw, k.w,
                                      static_cast<float>(mod_time::d_time_delta * 3600.0));
    c.wsel_us = c.eg_us = c.wsel_hw;
    c.q_w = c.q_calc = c.qtotal = f.q;
    k.o.r.q_weir = f.q;
    c.is_weir = true;
}

bool wi_pilot_check(const job_c& jc, iw_work& k) {
    iw_steady_c& c = k.c;
    k.is_all_pilot = false;
    c.q_pilot = 0.0f;
    const float q_min = k.iw.q_min;
    // Written as negated comparisons so that a NaN minimum flow, like an undefined or non-positive
    // one, means there is no pilot channel.
    if (!(q_min < defined_limit) || !(q_min > 0.0f)) return false;
    const float crest = wi_crest(k);
    // Stored before the steady test, so an unsteady run also gets the pilot flow although the
    // answer is false.
    c.q_pilot = q_min;
    if (!jc.is_steady) return false;
    const float q = c.qtotal;
    if (c.q_pilot >= q) {
        k.is_all_pilot = true;
        return true;
    }
    const float excess = q - c.q_pilot;
    // Both limits must be reached for the excess to count as large. Beside a pilot flow of 50 cfs,
    // 6 cfs more ends the check, while 4 cfs more goes on to the comparison with the crest.
    if (excess >= 0.1f && excess >= 0.1f * c.q_pilot) return false;
    // A small excess: the pilot channel carries everything when the crest stands above
    // the energies of both neighbouring sections at their optional water surfaces.
    bool above = true;
    for (step_recs* s : {&k.n.us(), &k.n.ds()}) {
        md_xs_ss(s->nd.ns, s->nd, s->ss, s->ci, s->co, *s->xs);
        hydpar(s->ss.wsel_chg, q, *s->xs, s->xc, *s->o);
        // The loop does not stop at a first failure, so both sections have their properties
        // computed whatever the answer.
        above = above && crest > s->o->hp.eg;
    }
    k.is_all_pilot = above;
    return above;
}

void wi_b_enc(const job_c& jc, iw_work& k) {
    if (!jc.is_subcritical) return;
    xs_i& ds = *k.n.ds().xs;
    xs_i& st = *k.n.st().xs;
    xs_i& us = *k.n.us().xs;
    // Stations held by the sections (the downstream section's, the structure's own first).
    float sl = -undefined, sr = undefined;
    bool has = false;
    if (ds.encr_opt.is_encr && ds.encr_opt.method == 1) {
        sl = ds.encr_opt.val_l;
        sr = ds.encr_opt.val_r;
        has = true;
    }
    // Comes second so that the structure's own stations replace those of the downstream section.
    if (st.encr_opt.is_encr && st.encr_opt.method == 1) {
        sl = st.encr_opt.val_l;
        sr = st.encr_opt.val_r;
        has = true;
    }
    if (!has) return;
    const se_line& a = weir_crest_line(st);
    const se_line& b = us.se;
    if (a.num < 1 || b.num < 1) return;
    // The stations must lie on both the crest line and the upstream section, so the common range
    // counts: lines of 0 to 500 and 20 to 480 leave 20 to 480.
    const float first = std::max(a.sta(1), b.sta(1)), last = std::min(a.sta(a.num), b.sta(b.num));
    const float bank_l = std::min(st.chst_l, us.chst_l), bank_r = std::max(st.chst_r, us.chst_r);
    // With common ends 20 and 480 and outermost banks 200 and 300, stations 150 and 350 fit. A
    // left station of 210 would cut into the channel and sets the flag instead.
    if (!(sl >= first && sl <= bank_l) || !(sr >= bank_r && sr <= last)) {
        f_set(k.flags, flag_encr_outside);
        return;
    }
    for (xs_i* x : {&st, &us}) {
        // A section with method 1 holds its own stations, and one with a lower method has no
        // encroachment to fill in.
        if (x->encr_opt.method <= 1) continue;
        x->encrbl.sta_l = sl;
        x->encrbl.sta_r = sr;
        x->encrbl.is_sta_l = is_defined(-sl);
        x->encrbl.is_sta_r = is_defined(sr);
        x->encrbl.is_sta = x->encrbl.is_sta_l || x->encrbl.is_sta_r;
    }
}

// Has to run before the search: it clears the node's flags, fixes the tailwater and direction, and
// sets the switches that decide which openings take part. It returns early for a simple
// storage-area pair and for a pass that is not subcritical.
void wi_beg(const job_c& jc, iw_work& k, const hyd_pr& known) {
    iw_steady_c& c = k.c;
    k.n.us().xc = xs_ctl{};
    k.is_extreme_gate_flow = false;
    f_reset(k.flags);
    c.sta_breach_l = c.sta_breach_r = undefined;
    k.o.r.volume = 0.0f;
    // The stations are kept in k.c because wi_get_q, wi_spec and the search's weir function copy
    // them from there into k.wc.
    if (k.iw.is_breach && k.iw.breach.is_active) {
        iw_flow_c f;
        wi_lev_breach(k.iw, f, k.w, *k.n.st().xs);
        c.sta_breach_l = f.sta_breach_l;
        c.sta_breach_r = f.sta_breach_r;
    }
    float wsel = 0.0f;
    // A pair arrives with its stages and direction already in k.c; the other nodes take the
    // tailwater from the known downstream result and start with positive flow.
    if (c.is_sa_pair) {
        k.wc.ws_ds = c.wsel_ds;
        k.wc.eg_ds = c.eg_ds;
        wsel = c.wsel_ds;
        if (k.iw.is_weir_line2) return;
    } else {
        c.is_flow_pos = true;
        c.wsel_ds = known.wsel;
        c.eg_ds = known.eg;
        k.wc.ws_ds = known.wsel;
        k.wc.eg_ds = known.eg;
        wsel = known.eg;
        step_recs& us = k.n.us();
        if (jc.is_steady && c.known_type == 3) {
            hydpar(c.wsel_known, known.q(1), *us.xs, us.xc, *us.o);
            if (us.nd.q < 0.0f) {
                c.is_flow_pos = false;
                c.wsel_hw = known.eg;
                c.eg_ds = us.o->hp.eg;
                c.wsel_ds = known.wsel;
                c.wsel_us = us.o->hp.wsel;
                c.eg_us = us.o->hp.eg;
            }
        }
        // Fills us.co, whose critical water surface and energy iw_search_env_of later hands to the
        // search.
        critws(jc, c.qtotal, us.cc, *us.xs, us.co, *us.o, k.flags);
        wi_b_enc(jc, k);
    }
    c.err_best = undefined;
    c.wsel_best = undefined;
    const float crest = wi_crest(k);
    c.is_gate = false;
    // No flow division follows in this pass; wi_end reports the critical levels computed here for
    // the structure and the downstream section.
    if (!jc.is_subcritical) {
        step_recs& st = k.n.st();
        step_recs& ds = k.n.ds();
        critws(jc, c.qtotal, st.cc, *st.xs, st.co, *st.o, k.flags);
        critws(jc, c.qtotal, ds.cc, *ds.xs, ds.co, *ds.o, k.flags);
        return;
    }
    float area = 0.0f;
    if (k.iw.is_gate_flow) {
        for (int g = 1; g <= std::clamp(k.iw.num_gate, 0, gate_groups_max); ++g) {
            const gate_i& gi = k.iw.gate(g);
            if (!gi.is_open || gi.num_open <= 0) continue;
            // A group with zero opening still counts as flowing when water can pass over an
            // open-topped gate. It adds nothing to the area, so the area can be zero while is_gate
            // is true.
            if (gi.opening > 0.0f || (gi.is_overflow && gi.is_open_top)) c.is_gate = true;
            area += gi.opening * gi.width * static_cast<float>(gi.num_open);
        }
    }
    if (c.is_gate) {
        const float vh = area > 0.0f ? (c.qtotal / area) * (c.qtotal / area) / mod_data::grav_2 : 0.0f;
        // Compares the velocity head of the whole flow through the gates with the crest height
        // above the gates plus 100 ft. For 10000 cfs through 100 ft2 the head is about 155 ft,
        // which is extreme for a height of 20 ft. A zero area counts as extreme and skips the
        // division.
        k.is_extreme_gate_flow = area == 0.0f || vh > (crest - k.iw.elmin_gate) + 100.0f;
    }
    c.is_clv = k.iw.is_clv;
    c.is_rc = k.iw.is_rc;
    c.is_frc = k.iw.is_frc;
    c.is_ts = k.iw.is_q_ts;
    c.is_gate_and_clv = c.is_gate && k.iw.is_clv;
    c.is_gate_or_clv = c.is_gate || k.iw.is_clv;
    if (jc.is_unsteady && jc.is_icond && k.is_gate_op) wi_beg_operated(jc, k, wsel);
}

// The functions hold references to jc and k, which must outlive the returned record, and they see
// later changes in k.c. The elevations and switches below are copies taken now, so wi_beg has to
// come first.
iw_search_env iw_search_env_of(const job_c& jc, iw_work& k) {
    iw_search_env e;
    e.get_q = [&jc, &k](float ws) { wi_get_q(jc, ws, k.c.qtotal, k); };
    e.upstream = [&k](float ws) {
        step_recs& us = k.n.us();
        hydpar(ws, k.c.qtotal, *us.xs, us.xc, *us.o);
        return iw_section_state{us.o->hp.eg, us.o->is_dry};
    };
    // Gives the bare weir flow without the crest test of weir_at, and overwrites k.wo.
    e.weir_pipe = [&jc, &k](float eg) {
        k.wc.sta_win_beg = k.c.sta_breach_l;
        k.wc.sta_win_end = k.c.sta_breach_r;
        return in_weir(jc, eg, *k.n.st().xs, k.iw, k.w, k.wc, k.wo).q;
    };
    e.gate_headwater = [&k](float q) {
        float hw = 0.0f, qq = q;
        const gate_set_result r =
            wi_gate(k.iw.num_gate, k.iw.gate, k.o.open.gate, k.c.eg_ds, k.c.eg_ds, k.c.wsel_ds, false, hw, qq);
        return iw_gate_guess{hw, r.is_valid};
    };
    const se_line& crest = weir_crest_line(*k.n.st().xs);
    e.crest = wi_crest(k);
    e.weir_low = line_min(crest);
    e.weir_top = line_max(crest);
    e.us_top = line_max(k.n.us().xs->se);
    e.crit_ws = k.n.us().co.wsel;
    e.crit_eg = k.n.us().co.eg;
    e.ws_tw_weir = k.wc.ws_ds;
    e.elmin_gate = k.iw.elmin_gate;
    e.elmin_clv = k.iw.elmin_clv;
    e.elmin_gate_clv = k.iw.elmin;
    e.elmin_rc = k.iw.elmin_rc;
    e.is_extreme_gate_flow = k.is_extreme_gate_flow;
    e.is_frc = k.iw.is_frc;
    e.is_rc_eval = k.is_rc_eval;
    return e;
}

void w_inline(const job_c& jc, iw_work& k, hyd_pr& known, hyd_pr& calc) {
    const std::string pad(8, ' ');
    steady_trace(jc, 2, pad + "**** W_INLINE ****" + std::string(10, ' ') + "INLINE WEIR");
    iw_steady_c& c = k.c;
    // The search works with a magnitude; wi_end puts the sign back from is_flow_reverse.
    c.qtotal = std::fabs(k.n.st().nd.q);
    k.is_rc_eval = k.iw.is_rc;
    if (!wi_pilot_check(jc, k)) {
        wi_beg(jc, k, known);
        // For these initial conditions the search is left out; wi_beg can already have called
        // wi_beg_operated under the same unsteady, initial-condition and operated-gate tests.
        const bool is_nav_start = k.iw.is_nav_dam && k.is_gate_op && jc.is_unsteady && jc.is_icond;
        if (!is_nav_start) {
            if (k.iw.is_weir_line2) {
                wi_simple(jc, k);
            } else {
                bool search = true;
                if (k.iw.is_rc) {
                    k.iw.elmin_rc = k.iw.num_rc >= 1 ? k.iw.rc_elev(1) : undefined;
                    search = k.is_rc_eval;
                } else {
                    k.iw.elmin_rc = k.is_rc_eval ? undefined : (k.iw.num_rc >= 1 ? k.iw.rc_elev(1) : undefined);
                }
                if (search && c.is_sa_pair) {
                    wi_spec(jc, k);
                } else if (search && jc.is_subcritical) {
                    iw_search_env env = iw_search_env_of(jc, k);
                    wi_itr(jc, env, c, k.flags);
                    // env holds copies, so the values left in it by the search reach the structure
                    // record only through these assignments.
                    k.iw.elmin_gate = env.elmin_gate;
                    k.iw.elmin_clv = env.elmin_clv;
                    k.iw.elmin_rc = env.elmin_rc;
                }
            }
        }
    }
    // Must precede wi_end, which reads it for the signs and the storage-area bookings. If the
    // pilot channel carries everything, wi_beg has not run and the direction is the one found on
    // entry.
    c.is_flow_reverse = !c.is_flow_pos;
    wi_end(jc, k, known, calc);
    steady_trace(jc, 2, pad + "**** EXIT W_INLINE ****");
}

}  // namespace wep
