// Yarnell method.
#include "structures/bridge_yarnell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/lids_piers.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_output.h"
#include "state/mod_data.h"
#include "structures/bridge_momentum.h"

namespace wep {

// With k 0.9, omega 0.1, alpha 0.1 and v 8 ft/s the factors are 1.8, 1.3, 0.1015 and 64, and their
// product of 15.2 over 2g gives a drop of about 0.24 ft.
float b_y_h(float k, float omega, float alpha, float v) {
    const float a4 = alpha * alpha * alpha * alpha;
    return 2.0f * k * (k + 10.0f * omega - 0.6f) * (alpha + 15.0f * a4) * v * v / mod_data::grav_2;
}

float b_y_drag(float k) {
    // A k of 1.05 gives about 1.62. A k of 0.7 gives 0.95 and is raised to 1.0, while 2.5 gives
    // about 4.4 and is cut to 2.0.
    const float cd = 1.33f + (k - 0.9f) * (2.0f - 1.33f) / (1.25f - 0.9f);
    return std::clamp(cd, 1.0f, 2.0f);
}

br_y_omega b_y_omeg(float ws, float q, xs_i& sec4, xs_o& work) {
    br_hydpar(ws, q, sec4, work, 1);
    br_y_omega r;
    // Hydraulic depth is area over top width: 1000 / 100 = 10 ft, so a velocity head of 1 ft makes
    // omega 0.1. A section without top width gives 0 for both and no division by zero.
    const float d = work.tw(1) > 0.0f ? work.hp.area(1) / work.tw(1) : 0.0f;
    r.omega = d > 0.0f ? work.hp.vhead / d : 0.0f;
    r.v = work.hp.vel(1);
    return r;
}

float b_y_alph(float ws, xs_i& sec2, xs_i& open2, xs_o& work) {
    const pier_block pb = p_area(ws, sec2, open2);
    // Only the area is read, so a unit flow will do. Pier area 50 beside an open area of 450 gives
    // alpha 50 / 500 = 0.1.
    br_hydpar(ws, 1.0f, sec2, work, 4);
    const float a = work.hp.area(1);
    return a + pb.area > 0.0f ? pb.area / (a + pb.area) : 0.0f;
}

namespace {

// The listing of a Yarnell answer: a heading and one line of values.
std::string y_heading() { return "   WSEL-US     OMEGA      V-DS     ALPHA  YARN. DZ"; }

std::string y_values(const br_y_answer& a) {
    return fmt::F(a.ws, 10, 2) + fmt::F(a.omega, 10, 4) + fmt::F(a.v, 10, 2) + fmt::F(a.alpha, 10, 4) +
           fmt::F(a.h, 10, 3);
}

}  // namespace

br_y_answer b_yarnel(br_run& r) {
    const float ws_crit = br_crit_ws(r, 1);
    br_y_answer a;
    a.ws_ds = r.bc.ws_known;
    const br_y_omega om = b_y_omeg(a.ws_ds, r.bc.q_total, r.s.sec(4), r.s.work());
    a.omega = om.omega;
    a.v = om.v;
    a.alpha = b_y_alph(a.ws_ds, r.s.sec(2), r.s.opening(2), r.s.work());
    a.h = b_y_h(r.bi.coef_yarnell, a.omega, a.alpha, a.v);
    // The critical water surface of section 1 is a floor: 100 + 0.3 with critical at 101 gives
    // 101. b_d_y later recognises this case by the equality.
    a.ws = std::max(a.ws_ds + a.h, ws_crit);
    xs_o& o1 = r.s.out(1);
    br_hydpar(a.ws, r.bc.q_total, r.s.sec(1), o1);
    a.eg = o1.hp.eg;
    // The extra loss raises the energy alone; b_d_y then searches for the water surface that
    // belongs to it.
    if (is_defined(r.bc.loss_extra)) a.eg += r.bc.loss_extra;
    r.bc.eg_yarnell = a.eg;
    steady_trace(r.jc, 2, "");
    steady_trace(r.jc, 2, y_heading());
    steady_trace(r.jc, 2, y_values(a));
    return a;
}

void b_d_y(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    if (bc.is_y_bad) {
        bc.node_flags.set_note(7);
        return;
    }
    if (!r.bi.is_piers) s_stop(r.jc, 5);
    // The negated comparison also stops on a NaN, and the upper test stops on an undefined
    // coefficient.
    if (!(r.bi.coef_yarnell >= 0.001f) || r.bi.coef_yarnell > 3.0e38f) s_stop(r.jc, 3);
    bc.method = br_method::yarnell;
    const br_y_answer a = b_yarnel(r);
    ws(1, br_method::yarnell) = a.ws;
    r.bo.is_m2_done = true;
    bc.is_m2_run = true;
    xs_i& s2 = r.s.sec(2);
    const float lc2 = br_el_max_lc(s2), hc2 = br_el_min_hc(s2);
    // Energy above the lowest weir elevation ends low flow, so the answer is withdrawn: its energy
    // becomes undefined, though the water surface stays in ws. The test applies only where section
    // 2 has both chords defined and the low one lies above the other.
    if (a.eg > r.bi.elev_min_weir && is_defined(lc2) && is_defined(hc2) && lc2 > hc2) {
        r.bo.eg(br_method::yarnell) = undefined;
        bc.is_y_bad = true;
        bc.node_flags.set_note(7);
    } else {
        r.bo.q_br(br_method::yarnell) = bc.q_total;
        xs_o& work = r.s.work();
        xs_o& o1 = r.s.out(1);
        if (!is_defined(bc.loss_extra)) {
            br_hydpar(a.ws, bc.q_total, r.s.sec(1), work);
            r.bo.eg(br_method::yarnell) = work.hp.eg;
        } else {
            // The start block is a copy because o1 is also handed to wsafib for the result.
            // b_yarnel left it filled with section 1 at the answer before the extra loss.
            hyd_pr known = o1.hp, calc{};
            egbreak eb;
            u_egbreak(eb);
            wsafib(r.is_sub(), bc.q_total, bc.eg_yarnell, r.s.sec(1), known, r.s.ci, false, 0.0f, eb, o1, calc,
                   r.s.crit(1), bc.flags);
            ws(1, br_method::yarnell) = o1.hp.wsel;
            r.bo.eg(br_method::yarnell) = bc.eg_yarnell;
            work = o1;
        }
        // Specific force after the piers, with the drag coefficient that goes with K.
        const float ws_y = ws(1, br_method::yarnell);
        const br_pier_force pf = b_m_pier(ws_y, bc.q_total, work.hp.area(1), b_y_drag(r.bi.coef_yarnell), s2,
                                          r.s.opening(2));
        const float m1 = work.sf_mom(1);
        const float road = b_m_road(ws_y, bc.q_total, r.s.opening(2), r.s.sec(1), work);
        // b_e_pack solves for the water surfaces of sections 2 and 3 from this force when Yarnell
        // is the final method. The comparison traced below changes no validity switch.
        bc.sf_yarnell = m1 - pf.drag - pf.m_static - road;
        if (is_defined(lc2) && ws_y >= lc2) {
            steady_trace(r.jc, 1, "Specific force of Yarnell method after pier impact " + fmt::F(bc.sf_yarnell, 12, 2));
            steady_trace(r.jc, 1, "Specific force of bridge flowing full is " + fmt::F(bc.sf_open3, 12, 2));
            steady_trace(r.jc, 1, bc.sf_yarnell < bc.sf_open3 ? "WSEL at bridge is below low chord -- Yarnell is valid"
                                                             : "WSEL at bridge is above low chord -- Yarnell is not valid");
        }
    }
    const float ws_crit = br_crit_ws(r, 1);
    // Equality counts, because b_yarnel holds its answer at critical depth rather than below it.
    // An answer already ruled out gets no second flag.
    if (ws(1, br_method::yarnell) <= ws_crit && !bc.is_y_bad) {
        bc.node_flags.set_warn(79);
        bc.is_y_bad = true;
    }
}

}  // namespace wep
