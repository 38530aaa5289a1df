// Set-up of one bridge computation and its exit values.
#include "structures/bridge_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_momentum_ws.h"
#include "hydraulics/steady_records.h"
#include "model_services/xs_elev_summary.h"
#include "services/mod_writ.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "structures/bridge_momentum.h"
#include "structures/bridge_road_weir.h"

namespace wep {

namespace {

// The message of a road below the bottom of the opening, then the stop.
[[noreturn]] void perched_road_stop(br_run& r) {
    using namespace mod_writ;
    line_a.clear();
    line_a(1) = "FONT= RED LARGE";
    line_a(3) = "ERROR  AT  BRIDGE";
    mwr_line(4);
    line_a.clear();
    line_a(1) = "FONT= RED";
    mwr_line(1);
    const node& nd = r.s.nd[1];
    std::string reach = nd.reach_name, rs = nd.rs_text;
    // resize pads a short name with blanks and cuts a long one, so the reach and the station
    // always take 16 and 8 characters in the message.
    reach.resize(16, ' ');
    rs.resize(8, ' ');
    error_stop({"For the bridge at " + reach + rs, "the road/weir is lower than the bottom of the bridge opening.",
                "The program cannot solve for a [single opening] bridge answer",
                "that does not have flow in the bridge opening.",
                "Increase the flow/downstream energy or try modeling",
                "the opening as a multiple opening with a bridge and a conveyance area."});
}

// A face passes when water reaches the bridge opening before the road carries it all.
void perched_check(br_run& r, int face, const hyd_pr& known) {
    // Faces 2 and 3 map to road entries 0 and 1; a null entry means there is no road at that face
    // and nothing to check. The search is needed only when the opening starts to take flow at a
    // higher elevation than the road does.
    xs_i* road = r.s.road[static_cast<std::size_t>(face - 2)];
    if (!road) return;
    xs_i& sec = r.s.sec(face);
    const float el_q = br_el_min_q(sec);
    if (!(el_q > br_el_min_q(*road))) return;
    crit_o co;
    u_crit_o(co);
    critws(r.jc, r.bc.q_total, r.s.ci, *road, co, r.s.work(), r.bc.flags);
    // Take an opening that takes flow from 100 ft. If the whole flow is critical on the road at
    // 100 ft or more, water reaches the opening and the check ends. If it is critical at 99 ft,
    // both the known energy and the water surface found on the road for that energy must exceed
    // 100 ft: energy 99.5 stops the run, energy 101 with a surface of 100.4 passes.
    if (!(co.wsel < el_q)) return;
    bool passes = el_q < r.bc.eg_known;
    if (passes) {
        hyd_pr start = known, calc{};
        egbreak eb;
        u_egbreak(eb);
        crit_o co2;
        u_crit_o(co2);
        wsafib(true, r.bc.q_total, r.bc.eg_known, *road, start, r.s.ci, false, 0.0f, eb, r.s.work(), calc, co2,
               r.bc.flags);
        passes = el_q < r.s.work().hp.wsel;
    }
    if (!passes) perched_road_stop(r);
}

// Properties with the section method, into the work record.
const xs_o& props(br_run& r, float ws, xs_i& xs, int method) {
    // The reference returned is to the shared work record, which the next props or br_hydpar call
    // on it overwrites. Callers copy a number out, or finish with the reference, before they ask
    // for another section.
    br_hydpar(ws, r.bc.q_total, xs, r.s.work(), method);
    return r.s.work();
}

// The sections of a bridge whose pilot channels the set-up adjusts: 1, 2, 3 and the two
// openings.
std::array<xs_i*, 5> pilot_sections(br_run& r) {
    return {&r.s.sec(1), &r.s.sec(2), &r.s.sec(3), &r.s.opening(2), &r.s.opening(3)};
}

// Sections 1 and 2 take the stage of step_in[0], sections 3 and 4 that of step_in[3]. The is_neg
// switch later makes b_e_pack stop before energies and losses, and b_end skip velocities and
// inside water surfaces.
void b_beg_neg(br_run& r) {
    br_c& bc = r.bc;
    bc.is_neg = r.bo.is_neg = true;
    const float ws_us = bc.step_in[0].wsel_chg, ws_ds = bc.step_in[3].wsel_chg;
    r.bo.wsel_f = {ws_us, ws_us, ws_ds, ws_ds};
    br_hydpar(ws_us, bc.q_total, r.s.sec(2), r.s.out(2));
    br_hydpar(ws_ds, bc.q_total, r.s.sec(3), r.s.out(3));
    r.bo.method_f = 0;
    bc.node_flags.set_note(58);
}

// The Modified Puls reach test of unsteady initial conditions.
void modpuls_test(br_run& r) {
    using namespace mod_un_data;
    // The node number is checked against the array bounds before it is used as an index; a node
    // outside them leaves the bridge as it is.
    if (!r.jc.is_icond || !is_modpuls || !mod_ibc::node2ics.allocated()) return;
    const int32_t ns = r.s.nd[1].ns;
    if (ns < mod_ibc::node2ics.lbound() || ns > mod_ibc::node2ics.ubound()) return;
    const int32_t ics = mod_ibc::node2ics(ns);
    // Both range ends are exclusive: a range from 10 to 20 covers positions 11 to 19. Inside a
    // range the bridge is skipped only when the critical water surface of section 1 lies above the
    // stage of the step, and is_mp_crit then keeps b_e_pack from setting note 43.
    for (int32_t k = 1; k <= modpuls_con.num_range; ++k)
        if (modpuls_con.range_a(k, 1) < ics && ics < modpuls_con.range_a(k, 2) &&
            br_crit_ws(r, 1) > r.bc.step_in[0].wsel_chg)
            r.bc.is_mp_crit = true;
    if (r.bc.is_mp_crit) r.bc.is_skip = true;
}

}  // namespace

// Runs b_weir for face 2 and then face 3 at eleven energies and marks the face that passes less
// flow. The result is 3 when only face 3 was marked, 0 when each face was marked at some energy,
// and 2 otherwise, which includes faces that agree throughout.
void b_beg_isec_weir(br_run& r) {
    br_c& bc = r.bc;
    if (r.bi.is_high_energy) {
        bc.isec_weir = 2;
        return;
    }
    const int saved = bc.isec_weir;
    // b_weir works on the run record, so both weir records are copied here and put back at the
    // end; the trial energies then leave nothing behind in them.
    const weir_flow_o saved_o = r.s.weir_o;
    const weir_c saved_c = r.s.wc;
    const job_c quiet{};  // the face test writes no trace
    bool mark_us = false, mark_ds = false;
    const auto compare = [&](float e, float tol_abs) {
        bc.isec_weir = 2;
        const float qu = b_weir(r, e, quiet);
        bc.isec_weir = 3;
        const float qd = b_weir(r, e, quiet);
        if (std::fabs(qu - qd) <= tol_abs) return;
        if (qu < qd) mark_us = true;
        if (qd < qu) mark_ds = true;
    };
    bc.isec_weir = saved;
    const float e0 = r.bi.elev_min_weir;
    // The first trial sits 0.1 ft above the lowest weir elevation, where flows are small, and uses
    // an absolute tolerance. The ten trials after it use 0.1 percent of the smaller flow.
    compare(e0 + 0.1f, 0.001f);
    // The range ends 1 ft above the higher deck top. With e0 at 100 and tops at 104 and 103, d is
    // 5 and the trials run from 100.5 to 105 in steps of 0.5.
    const float d = std::max(br_el_top(r.s.sec(2)), br_el_top(r.s.sec(3))) - e0 + 1.0f;
    for (int i = 1; i <= 10; ++i) {
        const float e = e0 + d * static_cast<float>(i) / 10.0f;
        bc.isec_weir = 2;
        const float qu = b_weir(r, e, quiet);
        bc.isec_weir = 3;
        const float qd = b_weir(r, e, quiet);
        if (std::fabs(qu - qd) <= 0.001f * std::min(qu, qd)) continue;
        if (qu < qd) mark_us = true;
        if (qd < qu) mark_ds = true;
    }
    bc.isec_weir = mark_ds && !mark_us ? 3 : mark_ds && mark_us ? 0 : 2;
    r.s.weir_o = saved_o;
    r.s.wc = saved_c;
}

// Compares the specific force left over from the known side with the force at critical depth in
// sections 2 and 3; a shortfall makes the momentum method run even if the input did not ask for
// it. b_beg calls this last, because it uses ws_start and reads the is_m_bad verdict set there.
void b_beg_m(br_run& r) {
    br_c& bc = r.bc;
    br_in& bi = r.bi;
    if (!bi.is_momentum && bi.is_skip_m_check) return;
    bc.is_m_compute = bi.is_momentum;
    const float wc2 = br_crit_ws(r, 2), wc3 = br_crit_ws(r, 3);
    if ((bi.elev_min_press <= wc2 || bi.elev_min_press <= wc3) && !bi.is_high_energy) bc.is_press_check = true;
    // Note 8 is set only when momentum was asked for. is_m_bad is set either way and relaxes the
    // test on section 3 further down.
    if ((wc2 > br_el_min_hc(r.s.sec(2)) || wc3 > br_el_min_hc(r.s.sec(3))) && r.is_sub()) {
        bc.is_m_bad = true;
        if (bi.is_momentum) bc.node_flags.set_note(8);
    }
    // The known side is section 4 with face 3 in subcritical flow, and section 1 with face 2 in
    // supercritical flow. Road and pier forces are taken off at that pair.
    const int k = r.is_sub() ? 4 : 1, c = r.is_sub() ? 3 : 2;
    const float wsc = c == 2 ? wc2 : wc3;
    const float ws_k = bc.ws_start;
    br_hydpar(ws_k, bc.q_total, r.s.sec(k), r.s.work());
    float sf = r.s.work().sf_mom(1);
    const float area_k = r.s.work().hp.area(1);
    sf -= b_m_road(std::min(ws_k, wsc), bc.q_total, r.s.opening(c), r.s.sec(k), r.s.work());
    if (bi.is_piers) {
        if (!r.is_sub()) {
            // The negated comparison also catches a NaN. The replacement goes into the input
            // record itself, so later readers of coef_drag see 2.0 as well.
            if (!(bi.coef_drag > 0.001f) || bi.coef_drag > 3.0e38f) {
                bc.node_flags.set_warn(35);
                bi.coef_drag = 2.0f;
            }
            const br_pier_force pf = b_m_pier(ws_k, bc.q_total, area_k, bi.coef_drag, r.s.sec(2), r.s.opening(2));
            sf -= pf.drag + pf.m_static;
        } else {
            // Subcritical flow takes off the static part of the pier force alone, while the
            // supercritical branch above takes off the drag too.
            sf -= b_m_pier(ws_k, bc.q_total, area_k, bi.coef_drag, r.s.sec(3), r.s.opening(3)).m_static;
        }
    }
    const float sf2 = props(r, wc2, r.s.sec(2), 0).sf_mom(1);
    const float sf3 = props(r, wc3, r.s.sec(3), 0).sf_mom(1);
    const bool reduced = bi.is_add_friction || bi.is_add_weight;
    // Friction or weight terms are allowed for by a cut of 10 percent. With sf at 1000 and sf2 at
    // 950 the margin is 900 - 950 = -50 and momentum is computed; without those terms it is +50.
    const float d2 = (reduced ? 0.9f * sf : sf) - sf2, d3 = (reduced ? 0.9f * sf : sf) - sf3;
    const float f = bi.is_sf_factor_high ? 1.01f : 0.99f;
    // The factor settles near ties. With sf2 at 1000 and sf3 at 1005, a factor of 0.99 gives 990
    // and section 3 controls, while 1.01 gives 1010 and section 2 controls.
    bc.isec_ctrl = sf2 * f < sf3 ? 3 : 2;
    if (!(d2 >= 0.0f && (d3 >= 0.0f || bc.is_m_bad))) bc.is_m_compute = true;
    if (!bc.is_m_compute) return;
    // Mean river beds of the weight term: the opening at its critical water surface and the
    // outer section at the same water surface.
    for (const auto& [n, o] : {std::pair{2, 1}, std::pair{3, 4}}) {
        const float w = n == 2 ? wc2 : wc3;
        const float mrb_n = b_mrb(w, props(r, w, r.s.opening(n), 1));
        bc.mrb[static_cast<std::size_t>(n - 1)] = mrb_n;
        const xs_o& oo = props(r, w, r.s.sec(o), 0);
        // A dry outer section has no area to average a bed from, so it takes the mean bed of its
        // opening.
        bc.mrb[static_cast<std::size_t>(o - 1)] = oo.is_dry ? mrb_n : b_mrb(w, oo);
    }
}

void b_beg_pilot(br_run& r, const hyd_pr& known) {
    if (!r.is_sub()) return;
    for (xs_i* xs : pilot_sections(r)) {
        pilot& pc = xs->pilot;
        if (!pc.is_pilot) continue;
        // The first pass uses the input floor, so that props can tell whether the pilot channel is
        // in use at the known water surface and what share it carries. A dry section keeps this
        // floor.
        pc.is_el_2 = true;
        pc.el_2 = pc.el;
        const xs_o& o = props(r, known.wsel, *xs, 0);
        if (!o.is_dry) {
            // A pilot channel the water does not need is lifted to the channel bottom; one that
            // carries only a share of the flow is lifted by the rest of that share.
            const float ch0 = xs->elmin.w(elpos::el_min_ch_org);
            if (!o.is_pilot_applied) {
                pc.el_2 = ch0;
            } else if (o.pilot_share < 1.0f) {
                const float d = ch0 - xs->elmin.w(elpos::el_min_ch);
                // With the channel bottom at 100, the pilot floor at 96 and a share of 0.25, el_2
                // becomes 100 - 0.25 * 4 = 99. A share of 1 or more keeps the input floor.
                if (d > 0.0f) pc.el_2 = ch0 - o.pilot_share * d;
            }
        }
        // The elevation record is handed to se_elmin only after the reads above are done and el_2
        // is final.
        se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    }
}

// Clears the switch alone; el_2 and the elevation record keep what b_beg_pilot gave them.
void b_end_pilot(br_run& r) {
    for (xs_i* xs : pilot_sections(r)) xs->pilot.is_el_2 = false;
}

// Clears the old state, settles the pilot floors, and only then measures sections. Negative flow
// and a skipped bridge return early with method_f at 1, before the opening areas are worked out.
void b_beg(br_run& r, const hyd_pr& known, ws_sec& ws, flag_set& node_flags) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    br_in& bi = r.bi;
    f_reset(node_flags);
    f_reset(bc.node_flags);
    u_weir_o(r.s.weir_o);
    bc.is_weir_itr = bc.is_sluice = bc.is_m5_done = bc.is_press_check = bc.is_m_compute = bc.is_m2_run =
        bc.is_m1_done = bc.is_co_run = bc.is_m_required = bc.is_low_ok = bc.is_m_bad = bc.is_y_bad =
            bc.is_no_weir_e = bc.is_co_bad = bc.is_no_weir_p = bc.is_p7_bad = bc.is_no_weir_p2 = bc.is_sup_ds =
                bc.is_neg = bc.is_split = bc.is_mp_crit = false;
    for (auto& row : bc.is_crit) row.fill(false);
    bc.coef_sluice_used = undefined;
    bc.wt_ratio_max = 0.0f;
    bc.isec_weir = 2;
    // Has to follow the clearing of the switches, since it may set is_mp_crit, and has to precede
    // the test of is_skip below.
    modpuls_test(r);
    b_beg_pilot(r, known);
    u_br_o(bo);
    // The entry is read only when the node number fits the array. b_end may write mix_ds back to
    // the same place.
    if (const int32_t n4 = bc.nsec[3]; n4 >= 1 && (*r.s.mix).allocated() && n4 <= (*r.s.mix).ubound())
        bc.mix_ds = (*r.s.mix)(n4);
    xs_i& s2 = r.s.sec(2);
    xs_i& s3 = r.s.sec(3);
    if (br_el_min_q(s2) > el_min_se(s2, 1) + 0.1f) bc.node_flags.set_warn(71);
    ws.clear();
    bc.ws_start = known.wsel;
    const float q = bc.q_total;
    if (r.jc.is_icond && q < 0.0f) {
        b_beg_neg(r);
        bo.method_f = 1;
        return;
    }
    bo.is_skip = bc.is_skip;
    if (bc.is_skip) {
        bo.method_f = 1;
        return;
    }
    bc.eg_ds_m5 = bc.eg_ds_m6 = known.eg;
    const bool is_sub = r.is_sub();
    const int k = is_sub ? 4 : 1;
    bc.loss_extra = undefined;
    if (bi.loss_mode == 1) {
        bc.loss_extra = bi.loss_extra;
        bc.node_flags.set_note(35);
    } else if (bi.loss_mode > 1 && !r.jc.is_icond) {
        bc.node_flags.set_note(45);
    }
    br_hydpar(known.wsel, q, r.s.sec(k), r.s.out(k));
    (is_sub ? bc.sf_known4 : bc.sf_known1) = r.s.out(k).sf_mom(1);
    bc.el_max_lc2 = br_el_max_lc(s2);
    // Areas of the opening flowing full and the mean bed of section 2.
    const float lc3 = br_el_max_lc(s3);
    // The level is held at least 0.01 ft above the lowest flow elevation, so that a section whose
    // low chord lies below it still has some depth to measure.
    bc.area_open_us = props(r, std::max(bc.el_max_lc2, br_el_min_q(s2) + 0.01f), s2, 4).hp.area(1);
    const xs_o& o3 = props(r, std::max(lc3, br_el_min_q(s3) + 0.01f), s3, 4);
    // o3 refers to the work record, so its force and area are taken before the props call for
    // sf_lc3 replaces them.
    bc.sf_open3 = o3.sf_mom(1);
    bc.area_open = std::min(bc.area_open_us, o3.hp.area(1));
    bc.sf_lc3 = props(r, lc3, s3, 4).sf_mom(1);
    const float e = std::max(el_max_se(s2, 1), br_el_min_q(s2) + 0.01f);
    const xs_o& o2 = props(r, e, s2, 1);
    // Level less mean depth: an area of 800 under a top width of 100 is 8 ft deep, so a level of
    // 110 gives a mean bed of 102. With no top width the bed is put at the level itself, which
    // avoids a division by zero.
    bc.elev_bed_mean = o2.tw(1) > 0.0f ? e - o2.hp.area(1) / o2.tw(1) : e;
    float vh_c2 = 0.0f, sf_c2 = 0.0f;
    if (is_sub) {
        bc.ws_known = known.wsel;
        // perched_check reads this energy, so it must be set before the road checks below.
        bc.eg_known = known.eg;
        // Estimates the energy from the velocity through the full opening: 5000 cfs through 500
        // square feet is 10 ft/s, which adds 100 / grav_2 to the water surface. If that tops the
        // first ineffective-flow elevation of section 1, is_par is off for the critical depths
        // that follow.
        const float eg_est = bc.ws_known + (q / bc.area_open) * (q / bc.area_open) / mod_data::grav_2;
        const xs_i& s1 = r.s.sec(1);
        if (s1.ineff.is_on && s1.ineff.num > 0 && eg_est > s1.ineff.el(1)) r.s.ci.is_par = false;
        for (int i = 1; i <= (bi.is_contracted ? 4 : 3); ++i) {
            // The flags are emptied for each section, so that row 0 of flag_m gets just the flags
            // of that section's critical depth. b_e_pack starts the final flags from this row
            // whatever the method.
            f_reset(bc.flags);
            br_crit_ws(r, i);
            if (i == 1 && is_defined(bc.loss_extra)) bc.flags.set_note(35);
            f_add(bc.flags, bo.flag_m[0][static_cast<std::size_t>(i - 1)]);
        }
        vh_c2 = r.s.crit(2).eg - r.s.crit(2).wsel;
        if (bc.is_road_check) {
            perched_check(r, 2, known);
            perched_check(r, 3, known);
        }
        b_beg_isec_weir(r);
    } else {
        bc.eg_known_sup = known.eg;
        for (int i = 1; i <= 4; ++i) {
            f_reset(bc.flags);
            br_crit_ws(r, i);
            f_add(bc.flags, bo.flag_m[0][static_cast<std::size_t>(i - 1)]);
        }
        sf_c2 = props(r, r.s.crit(2).wsel, s2, 0).sf_mom(1);
    }
    for (int m = 1; m <= br_n_methods; ++m) {
        ws(k, m) = known.wsel;
        bo.q_br(m) = q;
    }
    if (bc.ws_known < lc3) bc.is_sluice = true;
    // Which low-flow answers can hold.
    if (!is_sub) {
        float pd = 0.0f;
        if (bi.is_piers)
            pd = b_m_pier(known.wsel, q, r.s.out(1).hp.area(1), bi.coef_drag, s2, r.s.opening(2)).drag;
        if (r.s.crit(2).wsel < bc.el_max_lc2) {
            // With a known force of 1000 and a pier drag of 50, 950 is left. A critical-depth
            // force of 960 is not exceeded, which sets is_sup_crit; with 900 it is, but momentum
            // is still ruled out if the full-opening force sf_open3 is 950 or more.
            if (bc.sf_known1 - pd <= sf_c2) {
                bc.is_m_bad = bc.is_sup_crit = true;
                bc.node_flags.set_warn(80);
            } else if (bc.sf_known1 - pd <= bc.sf_open3) {
                bc.is_m_bad = true;
                if (bi.is_momentum) bc.node_flags.set_note(8);
            }
        }
    } else {
        // Low flow is ruled out once a critical water surface, or the known energy less the
        // critical velocity head, reaches the low chord. With the chord at 105, an energy of 106.5
        // and a head of 1.2 give 105.3, which is too high. Yarnell is ruled out here too, and
        // b_d_y then only sets note 7.
        if (bc.el_max_lc2 <= r.s.crit(2).wsel || lc3 <= r.s.crit(3).wsel || bc.el_max_lc2 <= bc.eg_known - vh_c2 ||
            bc.el_max_lc2 <= br_el_min_q(s2)) {
            bc.is_m_bad = bc.is_y_bad = bc.is_co_bad = bc.is_no_weir_e = true;
            if (bi.is_momentum) bc.node_flags.set_note(8);
        }
        // This test leaves is_y_bad alone, so it does not keep the Yarnell method from running.
        if (r.s.out(4).hp.eg > el_q_se(s3, 3)) {
            bc.is_m_bad = bc.is_co_bad = true;
            if (bi.is_momentum) bc.node_flags.set_note(8);
        }
    }
    node& n1 = r.s.nd[0];
    node& n2 = r.s.nd[1];
    n2.len_lob = n2.len_ch = n2.len_rob = bi.length_bridge;
    n1.len_lob = n1.len_ch = n1.len_rob = bi.length_us;
    b_beg_m(r);
}

namespace {

// Warning 90 and note 43 go into bc.node_flags before the merge into bo.flag_node; set later, they
// would not reach the answer. A skipped bridge leaves after the merge, and negative flow leaves
// once the flow and water surfaces are copied.
void b_e_pack(br_run& r, ws_sec& ws, const flag_set& node_flags) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    const br_in& bi = r.bi;
    bo.length_ds = bi.length_ds;
    bo.length_bridge = bi.length_bridge;
    bo.length_us = bi.length_us;
    bo.elev_min_weir = bi.elev_min_weir;
    bo.elev_min_press = bi.elev_min_press;
    if (bc.is_flag90) bc.node_flags.set_warn(90);
    if (bc.is_skip && r.is_sub() && !bc.is_mp_crit) bc.node_flags.set_note(43);
    // Values above 1.0e38 count as undefined. In supercritical flow such an energy falls back on
    // the known upstream one.
    if (!r.is_sub())
        for (float& e : bo.eg_m)
            if (e > 1.0e38f) e = bc.eg_known_sup;
    if (!bo.is_m1_weir) bo.eg(1) = undefined;
    bo.flag_node = node_flags;
    f_add(bc.node_flags, bo.flag_node);
    if (bc.is_skip) return;
    bo.q_total = bc.q_total;
    bo.ws_drop = bo.wsel_f[0] - bo.wsel_f[3];
    bo.eg_known = bc.eg_known;
    bo.ws_known = bc.ws_known;
    if (bc.is_neg) return;
    const int mf = bo.method_f;
    bo.eg_f[0] = bo.eg(mf);
    float ed;
    // The loss is the upstream energy of the final method less this downstream energy, for example
    // 105.8 - 104.9 = 0.9 ft. In supercritical or mixed flow, momentum has its own downstream
    // energy and the other methods share eg_ds_m5.
    if (!r.is_sub() || r.jc.is_mixflow) {
        ed = mf == 6 ? bc.eg_ds_m6 : bc.eg_ds_m5;
    } else {
        // The contracted-opening answer starts from its own section-4 energy (stepped up from
        // the exit section), which replaces the known one.
        if (mf == 3) bc.eg_known = bo.eg_known = bc.eg_ds_m3;
        ed = bc.eg_known;
    }
    bo.eg_loss = bo.eg_f[0] - ed;
    bo.is_sluice = bc.is_sluice;
    bo.coef_sluice_used = bc.is_sluice ? bc.coef_sluice_used : undefined;
    bo.area_open = bc.area_open;
    float ws_search = bc.ws_known;
    for (int i = 1; i <= 4; ++i) {
        const std::size_t si = static_cast<std::size_t>(i - 1);
        bo.is_sup[si] = bc.crit(i, 5);
        // f gathers the flags of the final method and also of methods the input selects, so a
        // warning from a method that was not chosen is kept.
        flag_set f = bo.flag_m[0][si];
        if (mf == 1 || bi.is_low_energy) f_add(bo.flag_m[1][si], f);
        if (mf == 2 || bi.is_yarnell) f_add(bo.flag_m[2][si], f);
        if (mf == 2 && (i == 2 || i == 3)) {
            // The inside water surface of the Yarnell answer: the specific force after the piers.
            step_recs sr;
            sr.nd = r.s.node_of(i);
            sr.nd.q = bc.q_total;
            sr.cc = r.s.ci;
            *sr.xs = r.s.sec(i);
            u_xs_c(sr.xc);
            sr.co = r.s.crit(i);
            const ws_fr_m_result res =
                ws_fr_m(r.jc, bc.q_total, bc.sf_yarnell, ws_search, bi.tol, bi.tol_q, r.is_sub(), sr);
            f_add(sr.flags, f);
            // The search at section 3 starts from the unlimited result of section 2; the limits
            // below affect the stored value alone.
            ws_search = res.wsel;
            const float w_out = res.wsel;
            // The upper limits come first and the known water surface last, so the latter wins. A
            // result of 104.6 with an upstream surface of 104.4 and a chord at 106 is stored as
            // 104.4; a result of 103.5 with a known surface of 104 becomes 104. wsel_m counts
            // methods from 0, so its row 1 matches column 2 of ws.
            float w = std::min({w_out, bo.wsel_m[1][0], br_el_max_lc(r.s.sec(i))});
            w = std::max(w, bo.ws_known);
            bo.wsel_m[1][si] = w;
            bo.wsel_f[si] = w;
            ws(i, 2) = w;
        }
        if (mf == 4 || !bi.is_high_energy) f_add(bo.flag_m[4][si], f);
        if (mf == 5 || bi.is_high_energy) f_add(bo.flag_m[5][si], f);
        if (mf == 6 || bi.is_momentum) f_add(bo.flag_m[6][si], f);
        bo.flag_f[si] = f;
    }
}

void b_e_vel(br_run& r) {
    br_o& bo = r.bo;
    const int m = bo.method_f;
    if (m < 1 || m > br_n_methods) return;
    float qb = bo.q_br(m);
    if (m == 4 || m == 7) {
        bo.vel_max = qb / r.bc.area_open;
        bo.area_max = bo.area_open;
        return;
    }
    xs_i& s2 = r.s.sec(2);
    if (m == 5 && bo.wsel_f[1] > el_q_se(s2, 3)) {
        // Splits the flow by conveyance: 10000 cfs with kb at 300000 and kr at 100000 puts 7500
        // through the bridge. A kr above 3.0e38 counts as none, and with no conveyance at all qb
        // stays as it was.
        float kr = props(r, bo.wsel_f[1], s2, 3).hp.k(1);
        if (kr > 3.0e38f) kr = 0.0f;
        const float kb = props(r, bo.wsel_f[1], s2, 4).hp.k(1);
        if (kb + kr > 0.0f) qb = r.bc.q_total * kb / (kb + kr);
        bo.q_br(5) = qb;
    }
    br_hydpar(bo.wsel_f[1], qb, s2, r.s.work(), 4);
    // Copied out before the work record is reused for section 3. The largest velocity and the
    // largest area are picked separately and may belong to different faces.
    const float v2 = r.s.work().hp.vel(1), a2 = r.s.work().hp.area(1);
    br_hydpar(bo.wsel_f[2], qb, r.s.sec(3), r.s.work(), 4);
    const float v3 = r.s.work().hp.vel(1), a3 = r.s.work().hp.area(1);
    bo.vel_max = std::max(v2, v3);
    bo.area_max = std::max(a2, a3);
}

void b_e_wsel(br_run& r) {
    br_o& bo = r.bo;
    br_c& bc = r.bc;
    const int m = bo.method_f;
    bo.eg_f = {undefined, undefined, undefined, undefined};
    bo.eg_f[0] = bo.eg(m);
    // For the contracted-opening method b_e_pack has by now put that method's own start energy
    // into eg_known, so this energy agrees with the loss already stored.
    if (r.is_sub() && !bo.is_ds_below_crit) bo.eg_f[3] = bc.eg_known;
    // A supercritical profile continues from the downstream energy of the final answer.
    if (!r.is_sub()) bo.eg_f[3] = m == 6 ? bc.eg_ds_m6 : (m == 3 ? bc.eg_ds_m3 : bc.eg_ds_m5);
    for (int i = 2; i <= 3; ++i) {
        const std::size_t si = static_cast<std::size_t>(i - 1);
        if (!(bo.wsel_f[si] > 3.0e38f)) continue;
        const int outer = i == 2 ? 1 : 4;
        xs_o& oo = r.s.out(outer);
        br_hydpar(bo.wsel_f[static_cast<std::size_t>(outer - 1)], bc.q_total, r.s.sec(outer), oo);
        float w = oo.hp.wsel, e = oo.hp.eg;
        flag_set notes;
        if (m == 7 || (m == 4 && !bo.is_m4_weir)) {
            if (i == 2 || !bc.is_sluice) {
                w = br_el_max_lc(r.s.sec(i));
            } else if (r.s.q_crit[2] == bc.q_total) {
                w = std::max(w, r.s.crit(3).wsel);
                e = std::max(e, r.s.crit(3).eg);
            }
        } else if (m == 4) {
            if (i == 2) {
                notes.set_note(29);
            } else {
                // The critical values of the weir answer are held between sections 4 and 1. With
                // w1 at 105 and w4 at 103, a critical surface of 106 gives 105, one of 102 gives
                // 103, and 104 stands. The notes record which of the two values had to be moved to
                // a limit.
                const float w1 = bo.wsel_f[0], w4 = bo.wsel_f[3];
                const float e1 = r.s.out(1).hp.eg, e4 = r.s.out(4).hp.eg;
                bool w_proj = true, e_proj = true;
                if (w1 < bo.ws_crit_w) w = w1;
                else if (bo.ws_crit_w < w4) w = w4;
                else w = bo.ws_crit_w, w_proj = false;
                if (e1 < bo.eg_crit_w) e = e1;
                else if (bo.eg_crit_w < e4) e = e4;
                else e = bo.eg_crit_w, e_proj = false;
                notes.set_note(w_proj && e_proj ? 30 : e_proj ? 31 : w_proj ? 32 : 33);
            }
        }
        // A water surface above the energy would mean a negative velocity head, so the surface is
        // lowered to the energy.
        w = std::min(w, e);
        bo.wsel_f[si] = w;
        bo.eg_f[si] = e;
        f_add(notes, bo.flag_f[si]);
    }
}

}  // namespace

void b_end(br_run& r, ws_sec& ws, const flag_set& node_flags) {
    // Must come first: it stores the opening area that b_e_vel reads and may replace the known
    // energy that b_e_wsel reads.
    b_e_pack(r, ws, node_flags);
    if (r.bc.is_skip || r.bc.is_neg) return;
    if (r.jc.is_mixflow && r.bo.method_f != 5 && r.bo.method_f != 6 && !r.bc.is_sup_ds) {
        const int32_t n4 = r.bc.nsec[3];
        // Puts back the value b_beg saved, except when the final method is 5 or 6 or is_sup_ds is
        // set.
        if (n4 >= 1 && (*r.s.mix).allocated() && n4 <= (*r.s.mix).ubound()) (*r.s.mix)(n4) = r.bc.mix_ds;
    }
    b_e_vel(r);
    b_e_wsel(r);
}

}  // namespace wep
