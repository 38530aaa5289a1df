// Energy and pressure flow with a road weir.
#include "structures/bridge_high_flow.h"

#include "hydraulics/steady_energy_ws.h"
#include "structures/bridge_energy.h"
#include "structures/bridge_pressure.h"
#include "structures/bridge_road_weir.h"
#include "hydraulics/hydpar.h"

namespace wep {

// Finds the answer at section 1 when the upstream energy may pass the road. b_d_ss_w splits the
// flow between opening and road within the energy method, while b_d_pr computes pressure flow and,
// above the road, repeats it with weir flow through b_w_itr. br_ws_for_eg turns an energy into a
// water surface, using the energy itself as first estimate. The energy method must have run
// before, as its energy decides on method 1 and its column 5 supplies the supercritical values
// below a sluice gate.
float br_ws_for_eg(br_run& r, float eg, xs_o& o) {
    br_hydpar(eg, r.bc.q_total, r.s.sec(1), o);
    hyd_pr known = o.hp, calc{};
    egbreak eb;
    u_egbreak(eb);
    wsafib(r.is_sub(), r.bc.q_total, eg, r.s.sec(1), known, r.s.ci, true, br_el_min_hc(r.s.sec(2)), eb, o, calc,
           r.s.crit(1), r.bc.flags);
    return o.hp.wsel;
}

namespace {

// The answer lies below critical depth of section 1 (on both critical branches where the
// section has two).
bool below_critical(br_run& r, float eg, float ws) {
    // This call comes first because the tests below read the critical record of section 1. Suppose
    // co.eg is 12 and the second candidate has energy 11 and surface 10: an answer with energy
    // 11.5 passes at surface 10.4 and fails at 9.8. With a single candidate the test reduces to eg
    // below co.eg.
    br_crit_ws(r, 1);
    const crit_o& co = r.s.crit(1);
    const float eg2 = co.n_cand >= 2 ? co.eg_cand(2) : co.eg;
    const float ws2 = co.n_cand >= 2 ? co.wsel_cand(2) : co.wsel;
    return eg < co.eg && (eg < eg2 || ws < ws2);
}

float subm_limit(const weir_i& w) { return w.weir_r2 > 0.0f && w.weir_r2 <= 1.0f ? w.weir_r2 : 1.0f; }

}  // namespace

void b_d_ss_w(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    xs_i& s2 = r.s.sec(2);
    const bool is_perched = br_el_max_lc(s2) > el_q_se(s2, 3);
    if (!(r.bo.eg(br_method::energy) > r.bi.elev_min_weir && is_perched && !r.bi.is_high_energy && !bc.is_no_weir_e))
        return;
    bc.method = br_method::ss_weir;
    // While this is set, b_stdstp and b_d_mx use q_bridge at sections 2 and 3; it must be cleared
    // before another method runs with the total flow.
    bc.is_split = true;
    std::array<float, 4> col = br_column(ws, br_method::ss_weir);
    b_w_itr(r, bc.q_total, col);
    br_set_column(ws, br_method::ss_weir, col);
    if (!bc.is_no_weir_e) {
        const float qw = r.s.weir_o.q;
        // Opening and road flow add up to the total: 5000 with 1200 over the road leaves 3800 for
        // the opening.
        r.bo.q_br(br_method::ss_weir) = bc.q_total - qw;
        bc.q_weir = qw;
        bc.q_bridge = bc.q_total - qw;
        if (r.jc.is_mixflow) {
            std::array<float, 4> eg{};
            float eg_ds = undefined;
            b_d_mx(r, br_method::ss_weir, ws, eg, eg_ds);
        }
        r.bo.eg(br_method::ss_weir) = r.s.out(1).hp.eg;
        r.bo.is_m1_weir = true;
    }
    bc.is_split = false;
    // Done means tried: this is set even when the weir iteration gave no answer, whereas
    // is_m1_weir needs a usable one.
    bc.is_m1_done = r.bo.is_m1_done = true;
}

void b_d_pr(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    const float q = bc.q_total;
    bc.method = br_method::pressure;
    const float e = b_prssr(r, q);
    ws(1, 7) = r.s.out(1).hp.wsel;
    bc.is_p7_bad = bc.is_no_weir_p;
    bo.is_press_bad_m7 = bc.is_press_bad;
    // In these cases the pressure equation supplies an energy, and the water surface has to be
    // found from it.
    const bool is_orifice_like = !bc.is_sluice || is_defined(bc.loss_extra);
    if (!bc.is_sluice) {
        bc.node_flags.set_note(24);
        bo.eg(7) = e;
    } else {
        bc.node_flags.set_note(23);
        bo.eg(7) = is_defined(bc.loss_extra) ? e : r.s.out(1).hp.eg;
    }
    const bool is_weir = e > r.bi.elev_min_weir;
    if (is_orifice_like) {
        if (!is_weir) {
            const float w = br_ws_for_eg(r, e, r.s.out(1));
            if (below_critical(r, e, w)) {
                bc.is_p7_bad = true;
                bc.node_flags.set_warn(81);
            }
            ws(1, 7) = w;
            bo.eg(7) = e;
        } else {
            ws(1, 7) = undefined;
        }
    }
    bo.is_m7_done = true;
    bool ended = false;
    if (!is_weir) {
        ws(1, 4) = ws(1, 7);
        bo.eg(4) = bo.eg(7);
    } else {
        bo.is_m4_weir = true;
        // Cleared after is_p7_bad has taken its value, so that what is read back after b_w_itr is
        // the verdict of the iteration alone.
        bc.is_no_weir_p = false;
        const float lc2 = bc.el_max_lc2;
        if (lc2 > r.bi.elev_min_weir && lc2 > bc.ws_known) {
            const float qw = b_weir(r, lc2);
            // Tests the road with water at lc2. If 3200 of a flow of 3000 would pass over it,
            // nothing is left to put the opening under pressure, and the iteration is skipped.
            if (q - qw <= 0.0f) {
                bc.is_no_weir_p2 = true;
                bc.node_flags.set_warn(41);
                ended = true;
            } else if (e < lc2) {
                bc.is_no_weir_p2 = true;
                bc.node_flags.set_warn(46);
                ended = true;
            }
        }
        if (!ended) {
            // Keeps the water surface without weir flow before the iteration starts.
            bo.ws_m7_1 = ws(1, 7);
            std::array<float, 4> col = br_column(ws, br_method::pressure);
            b_w_itr(r, q, col);
            br_set_column(ws, br_method::pressure, col);
            bc.is_no_weir_p2 = bc.is_no_weir_p;
            if (r.s.weir_o.subm >= subm_limit(r.s.weir)) {
                bc.is_no_weir_p2 = true;
                bc.node_flags.set_note(5);
            }
            const float eg_f = r.s.weir_o.eg;
            if (is_orifice_like) {
                const float w = br_ws_for_eg(r, eg_f, r.s.work());
                r.s.out(1) = r.s.work();
                if (below_critical(r, eg_f, w)) {
                    bc.is_no_weir_p2 = true;
                    bc.node_flags.set_warn(81);
                }
                ws(1, 4) = w;
                bo.eg(4) = eg_f;
            } else {
                bo.eg(4) = r.s.out(1).hp.eg;
                ws(1, 4) = r.s.out(1).hp.wsel;
            }
            if (ws(1, 4) >= lc2 && bo.eg(4) < bc.eg_known) {
                bc.node_flags.set_warn(46);
                bc.is_no_weir_p2 = true;
            }
            if (ws(1, 4) < lc2) {
                bc.is_no_weir_p2 = true;
                bc.node_flags.set_note(38);
            }
        }
    }
    if (!is_weir) {
        // An upstream energy below the known downstream one rejects method 7 either way: here when
        // the water is at or above el_max_lc2, and by the next test when it is below.
        if (bo.eg(7) < bc.eg_known) {
            bc.node_flags.set_warn(45);
            if (ws(1, 7) >= bc.el_max_lc2) bc.is_p7_bad = true;
        }
        if (ws(1, 7) < bc.el_max_lc2) {
            bc.is_p7_bad = true;
            bc.node_flags.set_note(37);
        }
        // A supercritical jet below the sluice gate in a mixed profile.
        if (r.jc.is_mixflow && bc.is_sluice) {
            xs_i& s3 = r.s.sec(3);
            const auto below_crit = [&](int i) { return ws(i, 5) < br_crit_ws(r, i); };
            if (ws(2, 5) == br_crit_ws(r, 2) && ws(2, 5) < bc.el_max_lc2 && (below_crit(3) || below_crit(4))) {
                bc.is_sup_ds = true;
                ws(3, 7) = ws(3, 5);
                ws(4, 7) = ws(4, 5);
            } else if (ws(3, 5) == br_crit_ws(r, 3) && ws(3, 5) < br_el_max_lc(s3) && below_crit(4)) {
                bc.is_sup_ds = true;
                ws(4, 7) = ws(4, 5);
            }
        }
        // The verdict of the method that applies, 7 without weir flow or 4 with it, ends up in
        // is_no_weir_p.
        bc.is_no_weir_p = bc.is_p7_bad;
        bo.is_press_bad_f = false;
    } else {
        bc.is_no_weir_p = bc.is_no_weir_p2;
        bo.is_press_bad_f = bc.is_press_bad;
    }
}

}  // namespace wep
