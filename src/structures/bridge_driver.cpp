// Bridge method driver and the choice of the answer.
#include "structures/bridge_driver.h"

#include <algorithm>
#include <string>

#include "hydraulics/steady_output.h"

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "model_services/xs_elev_summary.h"
#include "structures/bridge_contracted_method.h"
#include "structures/bridge_energy.h"
#include "structures/bridge_high_flow.h"
#include "structures/bridge_momentum.h"
#include "structures/bridge_road_weir.h"
#include "structures/bridge_yarnell.h"

namespace wep {

namespace {
void raise_to(float& a, float v) { a = std::max(a, v); }

std::string pad_driver() { return std::string(8, ' '); }

// A candidate answer (w, e) of method m: taken as it is when the user selected m, else the
// pair is raised to it (when `raise` allows).
void take_or_raise(int sel, int m, bool raise, float w, float e, float& cw, float& ce) {
    // Water surface and energy are raised separately, so the pair can mix two methods: (10.0,
    // 11.0) raised by (10.4, 10.8) gives (10.4, 11.0). The selected method replaces the pair even
    // when it is lower.
    if (sel == m) {
        cw = w;
        ce = e;
    } else if (raise) {
        raise_to(cw, w);
        raise_to(ce, e);
    }
}
}  // namespace

// Passes its result on through bc and bo as well as the returned choice. It also sets rejected
// answers in ws to undefined, so the is_defined tests below matter when b_driver calls it a second
// time.
br_choice b_d_chck(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    const br_in& bi = r.bi;
    br_choice c;
    bc.is_low_ok = true;
    xs_i& s2 = r.s.sec(2);
    const float lim2 = br_el_max_lc(s2), lim3 = br_el_max_lc(r.s.sec(3));
    // A perched bridge keeps its momentum and Yarnell answers out of the pair used for the
    // pressure-flow test.
    c.is_perched = el_q_se(s2, 3) < lim2;
    const int sel = bi.method_sel;
    if (bo.is_m6_done) {
        const float w6 = ws(1, 6), e6 = bo.eg(6);
        // The low-flow pair takes this answer before the validity test below, so an answer
        // rejected there still counts in it.
        if (is_defined(w6)) take_or_raise(sel, 6, true, w6, e6, c.wsel_low, c.eg_low);
        if (bi.is_momentum && !c.is_perched && is_defined(w6))
            take_or_raise(sel, 6, sel == 0, w6, e6, c.wsel_press, c.eg_press_t);
        if (e6 > br_el_min_hc(s2) || ws(2, 6) >= lim2 || ws(3, 6) >= lim3) {
            bc.is_m_bad = true;
            bc.node_flags.set_note(8);
        }
        if (bc.is_m_bad) {
            ws(1, 6) = undefined;
            bo.eg(6) = undefined;
            if (bc.is_sup_crit) bc.node_flags.set_warn(80);
        } else if (bi.is_momentum) {
            c.wsel_high = w6;
            c.method_high = 6;
            if (sel == 6) c.method_pick = 6;
        }
    }
    c.method_low_flow = c.method_pick;
    if (bo.is_m2_done) {
        const float w2 = ws(1, 2), e2 = bo.eg(2);
        if (is_defined(w2)) take_or_raise(sel, 2, true, w2, e2, c.wsel_low, c.eg_low);
        if (e2 >= bc.eg_known && !c.is_perched && is_defined(w2))
            take_or_raise(sel, 2, sel == 0, w2, e2, c.wsel_press, c.eg_press_t);
        // The energy must lie strictly above the known energy and not above elev_min_press. With a
        // known energy of 12.0, an e2 of 12.0 fails and gives warning 19; an e2 of 12.3 against a
        // limit of 12.2 fails with note 7.
        const bool is_valid = !(bc.sf_yarnell >= bc.sf_open3 && w2 >= lim2) && bc.eg_known < e2 &&
                              e2 <= bi.elev_min_press && !bc.is_y_bad;
        if (is_valid) {
            // The comparison is strict, so on a tie the method examined earlier stays: momentum
            // before Yarnell, and both before energy.
            if (w2 > c.wsel_high) {
                c.wsel_high = w2;
                c.method_high = 2;
            }
            if (sel == 2) c.method_pick = c.method_low_flow = 2;
        } else {
            bc.is_y_bad = true;
            ws(1, 2) = undefined;
            bo.eg(2) = undefined;
            if (bc.eg_known >= e2)
                bc.node_flags.set_warn(19);
            else
                bc.node_flags.set_note(7);
        }
    }
    if (bi.is_low_energy && ws(1, 5) > c.wsel_high) {
        c.wsel_high = ws(1, 5);
        c.method_high = 5;
    }
    if (bc.is_m1_done) {
        if (ws(2, 1) >= lim2 || ws(3, 1) >= lim3 || bc.is_no_weir_e) {
            bc.is_no_weir_e = true;
            ws(1, 1) = undefined;
            bo.eg(1) = undefined;
        } else {
            // A valid energy-with-weir answer replaces the highest one without a comparison, and
            // also the pair for the pressure test.
            c.wsel_high = ws(1, 1);
            c.method_high = 1;
            c.wsel_press = ws(1, 1);
            c.eg_press_t = bo.eg(1);
            if (sel == 1) c.method_pick = c.method_low_flow = 1;
        }
    }
    int m;
    // Order of choice: required momentum if it is valid; with no selection, the highest valid
    // answer; then the selected method if it gave a valid answer; otherwise energy, with its weir
    // variant if that was valid and high flow is not by energy.
    if (bc.is_m_required && !bc.is_m_bad) {
        m = 6;
        c.wsel_press = ws(1, 6);
        c.eg_press_t = bo.eg(6);
    } else if (sel == 0) {
        m = c.method_high != 0 ? c.method_high : 5;
    } else if (c.method_low_flow > 0) {
        m = c.method_low_flow;
    } else {
        m = c.method_high == 1 && !bi.is_high_energy ? 1 : 5;
    }
    bc.method_chosen = m;
    float w = ws(1, m), e = bo.eg(m);
    if (c.wsel_low == -undefined || sel == 1 || sel == 5) {
        c.wsel_low = ws(1, 5);
        c.eg_low = bo.eg(5);
    }
    // An undefined answer must not reach the comparisons below, where it would pass for a very
    // high water surface, so the known values stand in for it.
    if (w > 1.0e38f) w = bc.ws_known;
    if (e > 1.0e38f) e = bc.eg_known;
    if (c.wsel_low == -undefined || c.wsel_low > 1.0e38f) c.wsel_low = bc.ws_known;
    if (c.eg_low == -undefined || c.eg_low > 1.0e38f) c.eg_low = bc.eg_known;
    bo.wsel_low = c.wsel_low;
    bo.eg_low = c.eg_low;
    // The energy answer touches the deck here. b_d_end then takes the pressure answer, if there is
    // one, even when it is not the higher.
    if (m == 5 && (ws(2, 5) >= lim2 || ws(3, 5) >= lim3 || bo.eg(5) > br_el_min_hc(s2))) bc.is_low_ok = false;
    raise_to(c.wsel_press, w);
    raise_to(c.eg_press_t, e);
    // The fraction moves the test level from the water surface (0) to the energy (1). With 20.0,
    // 21.0 and 0.5 the level is 20.5; against a limit of 20.8 the flow stays low and the low-flow
    // pair becomes the chosen answer.
    const float test = c.wsel_press + (c.eg_press_t - c.wsel_press) * bi.frac_vh_press;
    if (test < bi.elev_min_press) {
        bo.wsel_low = w;
        bo.eg_low = e;
    } else if (!bi.is_high_energy) {
        bc.is_press_check = true;
    }
    return c;
}

void b_d_e_sp(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    const int sel = r.bi.method_sel;
    // Without a selection the higher water surface at section 4 decides, and a tie goes to
    // momentum. A selection other than momentum ends in the energy answer unless momentum is
    // required.
    const bool use_m6 = r.bo.is_m6_done && !bc.is_m_bad &&
                        (sel == 6 || bc.is_m_required || (sel == 0 && ws(4, 6) >= ws(4, 5)));
    const int m = use_m6 ? 6 : 5;
    r.bo.method_f = m;
    for (int i = 1; i <= 4; ++i) r.bo.wsel_f[static_cast<std::size_t>(i - 1)] = ws(i, m);
    if (r.bo.wsel_f[0] > br_crit_ws(r, 1)) r.bo.is_us_above_crit = true;
}

namespace {

// Critical water surfaces for a weir answer: the road (section 3's high chord alone) for the
// weir flow and section 3 for the whole flow; the larger of each pair.
void weir_critical(br_run& r, float q_weir) {
    const float ws3 = br_crit_ws(r, 3);
    const float eg3 = r.s.crit(3).eg;
    // Works on a copy, so section 3 keeps its ground and its sets. The lowest elevation has to be
    // found again because the copied one belongs to the ground.
    xs_i road = r.s.sec(3);
    road.se = road.se_set(3);
    road.se_set(1) = road.se_set(3);
    road.num_se = 1;
    se_elmin(road, -1.0e38f, 1.0e38f, road.elmin);
    crit_o co;
    u_crit_o(co);
    crit_ctl ci = r.s.ci;
    ci.is_top = false;
    critws(r.jc, q_weir, ci, road, co, r.s.work(), r.bc.flags);
    r.bo.ws_crit_w = std::max(ws3, co.wsel);
    r.bo.eg_crit_w = std::max(eg3, co.eg);
}

}  // namespace

// Settles the final method and copies it to bo. The contracted-opening method may still replace
// this answer afterwards.
void b_d_end(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    steady_trace(r.jc, 2, pad_driver() + "**** B_D_END ****" + std::string(10, ' ') + "BRIDGE DRIVER END");
    if (!r.is_sub()) {
        b_d_e_sp(r, ws);
    } else {
        if (bc.is_no_weir_e || !bc.is_m1_done) {
            for (int i = 1; i <= 4; ++i) ws(i, 1) = undefined;
            bo.eg(1) = undefined;
        }
        int mf = bc.method_chosen;
        if (bc.is_no_weir_p || !bc.is_press_check) {
            mf = bc.method_chosen;
        } else if (bc.is_m_required && !bc.is_m_bad && !(bo.is_m7_done && ws(1, 6) < ws(1, 4))) {
            // Required momentum gives way only to a computed pressure answer that is higher at
            // section 1; the branch below then picks that answer.
            mf = 6;
        } else if (bo.is_m7_done) {
            const int m = bc.method_chosen;
            if (ws(1, 4) > ws(1, m) || !bc.is_low_ok) mf = bo.is_m4_weir ? 4 : 7;
        }
        // An answer with less energy than the known one is dropped for the energy method. This has
        // to precede the weir step and the copy to wsel_f, which both use mf.
        if (bc.eg_known > bo.eg(mf) && mf != 5) {
            mf = 5;
            bc.node_flags.set_warn(18);
        }
        bo.method_f = mf;
        bo.is_weir_flow = false;
        u_weir_o(r.s.weir_o);
        if ((mf == 1 && bo.is_m1_weir) || (mf == 4 && bo.is_m4_weir)) {
            bo.is_weir_flow = true;
            br_hydpar(ws(1, mf), bc.q_total, r.s.sec(1), r.s.work());
            const float qw = b_weir(r, r.s.work().hp.eg);
            // The weir flow is what the bridge leaves over, held within 5 percent of the weir
            // computation. With 10000 in total, 7000 through the bridge and 2800 computed, the
            // remainder of 3000 is cut to 2940, so the two parts need not add up to the total.
            r.s.weir_o.q = std::clamp(bc.q_total - bo.q_br(mf), 0.95f * qw, 1.05f * qw);
            bo.q_weir = r.s.weir_o.q;
            weir_critical(r, r.s.weir_o.q);
        }
        for (int i = 1; i <= 4; ++i) bo.wsel_f[static_cast<std::size_t>(i - 1)] = ws(i, mf);
        // The critical result of section 4 counts only if it was computed for this same flow.
        if (r.s.q_crit[3] == bc.q_total && bo.wsel_f[3] < r.s.crit(4).wsel) bo.is_ds_below_crit = true;
    }
    // Copied after the rejected answers were cleared, so those show as undefined here too.
    for (int m = 1; m <= br_n_methods; ++m)
        for (int i = 1; i <= 4; ++i)
            bo.wsel_m[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(i - 1)] = ws(i, m);
    bo.q_total = bc.q_total;
    if (!bo.is_m4_weir) bo.eg(4) = undefined;
    if (!bo.is_m7_done) bo.eg(7) = undefined;
    if (bc.is_m_bad) bo.eg(6) = undefined;
    steady_trace(r.jc, 2, pad_driver() + "**** EXIT B_D_END ****");
}

void b_driver(br_run& r, ws_sec& ws, co_run* co) {
    br_c& bc = r.bc;
    const br_in& bi = r.bi;
    steady_trace(r.jc, 2, pad_driver() + "**** B_DRIVER ****" + std::string(10, ' ') + "BRIDGE DRIVER");
    const bool is_log = r.jc.log_level > 1;  // the table of each method computed
    if (!r.is_sub()) {
        b_d_sup(r, ws);
    } else {
        b_d_ss(r, ws);
        if (bi.is_low_energy) {
            b_d_ss_w(r, ws);
            if (is_log && r.bo.eg(br_method::ss_weir) > bi.elev_min_weir && r.bo.is_m1_weir) b_d_log(r, false, ws);
        }
        if (bc.is_m_compute) {
            b_d_m(r, ws);
            if (is_log) b_d_log(r, false, ws);
        }
        if (bi.is_yarnell) {
            b_d_y(r, ws);
            if (is_log) b_d_log(r, false, ws);
        }
        b_d_chck(r, ws);
        if (bc.is_press_check && !bi.is_high_energy) {
            b_d_pr(r, ws);
            if (is_log) b_d_log(r, false, ws);
        }
        // Energy was chosen but its weir variant has not been computed. It is computed now and the
        // choice repeated, so that the weir answer can take over.
        if (bc.method_chosen == 5 && !bi.is_high_energy && !bc.is_m1_done) {
            b_d_ss_w(r, ws);
            b_d_chck(r, ws);
        }
    }
    // Must come before the contracted-opening method, which starts its approach steps from the
    // section 1 water surface set here and may then overwrite method_f and wsel_f.
    b_d_end(r, ws);
    // The contracted-opening method runs last in both regimes. Its approach water surfaces by
    // plain steps are wanted even when the set-up ruled the method itself out.
    if (bi.is_contracted && co != nullptr) {
        if (!bc.is_co_bad) {
            bc.is_co_run = true;
            for (auto& o : co->app_o) *o = xs_o{};
        }
        b_d_co(r, ws, *co);
        bc.eg_ds_m3 = co->eg_ds_m3;
    }
    if (r.jc.log_level > 0) b_d_log(r, true, ws);
    steady_trace(r.jc, 2, pad_driver() + "**** EXIT B_DRIVER ****");
}

}  // namespace wep
