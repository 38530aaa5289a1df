// Finish of an inline-structure node in the steady profile and its results-file records.
#include "structures/inline_steady_end.h"

#include <algorithm>
#include <cmath>
#include <memory>


#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_records.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/step_clock.h"
#include "state/xs_record.h"
#include "state/gates_breaches.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "structures/culvert_end_values.h"
#include "structures/inline_gate_control.h"
#include "structures/inline_unsteady.h"

namespace wep {

namespace {

// These numbers go into the node's flag set, which wi_end packs into the error, warning and note
// words of the result.
constexpr int flag_supercritical = 108;
constexpr int flag_raised = 117;
constexpr int flag_type1 = 119;
constexpr int flag_setting = 201;
constexpr int flag_pilot = 205;

// The result part reset; the breach flow, velocity and area survive.
void reset_result(iw_steady_result& r) {
    // The three breach values were written to the result by wi_get_q or wi_spec, before the finish
    // begins, so a plain reset would lose them.
    const float qb = r.q_breach, vb = r.vel_breach, ab = r.area_breach;
    r = iw_steady_result{};
    r.q_breach = qb;
    r.vel_breach = vb;
    r.area_breach = ab;
}

void fill_common(const iw_work& k, iw_steady_result& r) {
    r.num_gate_group = k.iw.num_gate;
    r.num_culvert_group = k.iw.num_clv;
    r.len_us = k.iw.dist_us;
    r.width_struc = k.iw.width;
    r.len_ds = k.iw.dist_ds;
    r.elev_crest = wi_crest(k);
}

// Copies the switches as the start and the search left them. It has to follow reset_result, and
// wi_end overrides some of them afterwards.
void fill_switches(const iw_steady_c& c, iw_steady_result& r) {
    r.is_weir = c.is_weir;
    r.is_gate = c.is_gate;
    r.is_clv = c.is_clv;
    r.is_rc = c.is_rc;
    r.is_frc = c.is_frc;
    r.is_ts = c.is_ts;
    r.is_pipe = c.is_pipe;
}

// Gate entries without results: the first one reset without gate groups in use, else each
// keeps its opening and invert with the flow values undefined.
void gates_without_results(iw_work& k) {
    if (!k.iw.is_gate_flow) {
        k.o.open.gate(1) = gate_entry{};
        return;
    }
    // The clamp keeps the index within the gate table whatever group count the structure holds.
    for (int g = 1; g <= std::clamp(k.iw.num_gate, 0, gate_groups_max); ++g) {
        gate_entry& e = k.o.open.gate(g);
        e.opening = k.iw.gate(g).opening;
        e.invert = k.iw.gate(g).invert;
        // Undefined marks an entry without a result, which a zero would confuse with a computed
        // flow of zero.
        e.q = e.area = e.subm = e.coef_weir = undefined;
    }
}

void record_section(const job_c& jc, step_recs& s) {
    // A section number outside the profile table, such as zero, is passed over without a record.
    if (s.nd.nxs >= 1 && s.nd.nxs <= mod_data::wsprof.ubound())
        mix_prof(s.nd.nxs, s.o->hp.wsel, jc, *s.o, s.co, mod_data::wsprof);
}

// Initial conditions of a structure with a known internal-boundary series and a headwater
// set at the upstream section: the gates are set to pass the profile flow beside the weir.
void wi_end_kib(iw_work& k) {
    iw_steady_c& c = k.c;
    weir_c wc;
    wc.eg_ds = wc.ws_ds = c.wsel_ds;
    weir_flow_o wo;
    // The crest section's properties at the headwater: the property computation writes
    // every value the weir integration reads, so a fresh record per call (this runs once
    // per structure for the initial conditions) holds nothing over.
    const auto crest_out = std::make_unique<xs_o>();
    w_xs_i_q(c.wsel_us, *k.n.st().xs, k.w, wc, wo, *crest_out);
    // At or below the crest the integrated value is ignored and the gates are asked to pass the
    // flow without help from the weir.
    const float q_w = c.wsel_us > wi_crest(k) ? wo.q : 0.0f;
    iw_flow_c f = iw_levels_of(c);
    gate_eval_sums sums;
    // A steady profile has no time loop handing down a step: the rates move the gates over
    // the step of the run's clock as it stands.
    const float q_g = wi_un_get_q_desired(k.iw, c.qtotal, f, k.o.open, q_w, 0.0f, sums, step_clock_of_step());
    // The weir flow comes first because it is an input of the gate setting. The signed copies are
    // written again at the end of wi_end.
    c.q_w = c.q_w_sgn = q_w;
    c.q_g = c.q_g_sgn = q_g;
}

// Subcritical pass: settings, the headwater handed on, the flows scaled to the profile flow.
void end_subcritical(const job_c& jc, iw_work& k, hyd_pr& known, hyd_pr& calc) {
    // Works in a fixed order: settle the upstream headwater, hand it on, find the scaling ratio,
    // then reset the result and fill it from k.c. The flows survive the reset because they are
    // held in k.c.
    iw_steady_c& c = k.c;
    iw_steady_result& r = k.o.r;
    step_recs& us = k.n.us();
    step_recs& st = k.n.st();
    step_recs& ds = k.n.ds();
    const float qtotal = c.qtotal;
    const float weir_low = weir_profile_low(k);
    // The upstream section at the answer of the search.
    if (!c.is_sa_pair && is_defined(c.wsel_us)) hydpar(c.wsel_us, qtotal, *us.xs, us.xc, *us.o);

    // A known_type above zero replaces the headwater of the search. Type 1 only sets a flag, type
    // 2 gives a rise in energy, type 3 a water surface, and the remaining types a rise in water
    // surface. Navigation dams and storage-area pairs are left out.
    if (c.known_type > 0 && !k.iw.is_nav_dam && !c.is_sa_pair) {
        if (c.known_type == 1) {
            f_set(k.flags, flag_type1);
        } else if (c.known_type == 2) {
            hyd_pr calc2 = calc;
            // The target is an energy: a downstream energy of 102.5 ft with a known value of 1.5
            // ft gives 104.0 ft. A copy of calc is passed so that calc itself stays unchanged.
            wsafib(true, qtotal, c.eg_ds + c.wsel_known, *us.xs, known, us.cc, false, weir_low, us.eb, *us.o, calc2,
                   us.co, k.flags);
            c.wsel_us = us.o->hp.wsel;
            c.eg_us = us.o->hp.eg;
            f_set(k.flags, flag_setting);
        } else {
            // Type 3 takes the known value as it stands. The other types add it to the tailwater,
            // so 102.0 ft and 1.5 ft give 103.5 ft.
            const float hw = c.known_type == 3 ? c.wsel_known : c.wsel_ds + c.wsel_known;
            if (!jc.is_steady) f_set(k.flags, flag_setting);
            hydpar(hw, qtotal, *us.xs, us.xc, *us.o);
            c.wsel_us = hw;
            c.eg_us = us.o->hp.eg;
            if (jc.is_icond && k.iw.num_gate > 0 && k.iw.is_kib) wi_end_kib(k);
        }
    }

    if (!c.is_sa_pair) {
        // Both records leave with the upstream section's result, so this has to follow the
        // settings above; a headwater changed later must be copied again, as the next block does.
        known = calc = us.o->hp;
        // The energy may not drop in the upstream direction: 102.3 ft found above a downstream
        // 102.5 ft is recomputed with 102.5 ft as the target. The test for type 0 keeps a set
        // headwater from being overridden.
        if (calc.eg < c.eg_ds && c.known_type == 0) {
            f_set(k.flags, flag_raised);
            hyd_pr calc2 = calc;
            wsafib(true, qtotal, c.eg_ds, *us.xs, known, us.cc, true, weir_low, us.eb, *us.o, calc2, us.co, k.flags);
            known = calc = us.o->hp;
            c.wsel_us = us.o->hp.wsel;
            c.eg_us = us.o->hp.eg;
        }
        record_section(jc, us);
        const int32_t nxs = st.nd.nxs;
        if (nxs >= 1 && nxs <= mod_data::wsprof.ubound()) {
            wsprof& w = mod_data::wsprof(nxs);
            // The structure's own entry carries no level for either regime and is marked as
            // internal.
            w.wsel_sub = w.wsel_sup = undefined;
            w.is_internal = true;
        }
    }

    // Sum of the flows whose openings take part (the outlet series stays out of it).
    const bool frc = k.iw.is_frc;
    float q_sum = 0.0f;
    if (c.is_gate) q_sum += c.q_g;
    // With is_frc set, the culvert and weir flows are already inside q_frc, so they are not added
    // on their own here or below.
    if (c.is_clv && !frc) q_sum += c.q_clv;
    if (c.is_rc) q_sum += c.q_rc;
    if (c.is_frc) q_sum += c.q_frc;
    if (c.is_weir && !frc) q_sum += c.q_w;
    if (c.is_pipe) q_sum += c.q_p;
    const float q_ts = c.is_ts ? c.q_ts : 0.0f;
    // The series flow is given and not scaled, so the openings share the rest. For a total of 1000
    // cfs, a series of 100, gates of 500 and a weir of 350, the ratio is 900 / 850, about 1.059;
    // the gates become about 529 and the weir 371, together 900.
    float ratio = q_sum != 0.0f ? (qtotal - q_ts) / q_sum : undefined;
    // scale works on magnitudes, so the direction has to come from the ratio. With a total and a
    // sum of -900 the ratio 1 becomes -1, and a gate flow of -500 stays -500.
    if (!c.is_flow_pos && q_sum != 0.0f) ratio = -ratio;
    // Without any computed flow there is nothing to share out, and the result is undefined instead
    // of a division by zero.
    auto scale = [&](float q) { return q_sum != 0.0f ? std::fabs(q) * ratio : undefined; };

    reset_result(r);
    r.q_total = qtotal;
    r.q_calc = c.q_calc;
    fill_switches(c, r);
    fill_common(k, r);
    r.q_ts = c.is_ts ? c.q_ts : undefined;

    // Gates.
    k.o.gate_area = 0.0f;
    if (k.iw.is_gate_flow) {
        r.q_gate = c.is_gate ? scale(c.q_g) : undefined;
        for (int g = 1; g <= std::clamp(k.iw.num_gate, 0, gate_groups_max); ++g) {
            gate_entry& e = k.o.open.gate(g);
            const gate_i& gi = k.iw.gate(g);
            if (gi.is_open && c.is_gate) {
                // The entry's area is for one gate, so it is multiplied by the number open. The
                // sum enters the volumes further down.
                k.o.gate_area += static_cast<float>(e.num_open) * e.area;
                // Group flows take the same ratio as the total gate flow, which keeps the groups
                // in proportion to it.
                e.q = scale(e.q);
            } else {
                e.q = e.area = e.subm = e.coef_weir = undefined;
                e.opening = gi.opening;
                e.invert = gi.invert;
            }
        }
        // This assigns while the weir and reach volumes below are added, so it has to come before
        // them.
        r.volume = k.o.gate_area * k.iw.width;
    } else {
        k.o.open.gate(1) = gate_entry{};
    }

    // Culverts.
    if (k.iw.is_clv) {
        // With is_frc set, the culvert flow is reported within q_frc and the separate value stays
        // undefined.
        r.q_culvert = c.is_clv && !frc ? scale(c.q_clv) : undefined;
        for (int g = 1; g <= std::clamp(k.iw.num_clv, 0, 10); ++g) {
            iw_clv_o& e = k.o.open.clv(g);
            e.name = k.iw.clvrt(g).name;
            // An undefined group flow is left alone; scaling it would turn the marker into an
            // ordinary number.
            if (is_defined(e.o.q_group)) e.o.q_group = scale(e.o.q_group);
        }
    } else {
        k.o.open.clv(1).o = clvrt_o{};
    }
    if (c.is_rc) r.q_rc = scale(c.q_rc);
    if (c.is_frc) r.q_frc = scale(c.q_frc);

    // Volume of the structure reach.
    const float weir_area = c.is_weir ? k.wo.area : 0.0f;
    r.volume += weir_area * k.iw.width;
    if (!c.is_sa_pair) {
        // Recomputes the downstream section at the tailwater and the node's flow, because its area
        // is needed for the volume.
        hydpar(c.wsel_ds, qtotal, *ds.xs, ds.xc, *ds.o);
        const float a_us = us.o->hp.area(1), a_ds = ds.o->hp.area(1);
        // Each reach takes the mean of the section's area and the flow area at the structure times
        // its length. With 1000 ft2 upstream, 60 in the gates, 140 over the weir and 20 ft of
        // length, this is 1200 / 2 * 20 = 12000 ft3.
        r.volume += (a_us + k.o.gate_area + weir_area) / 2.0f * k.iw.dist_us +
                    (a_ds + k.o.gate_area + weir_area) / 2.0f * k.iw.dist_ds;
    }

    // Water surface at the structure.
    if (!c.is_weir) {
        // Without weir flow there is no critical section at the crest to evaluate, so the crest
        // takes the upstream levels.
        r.wsel_us = r.wsel_crest = c.wsel_us;
        r.eg_us = r.eg_crest = c.eg_us;
        k.wo = weir_flow_o{};
    } else {
        r.wsel_us = c.wsel_us;
        r.q_weir = frc ? undefined : scale(c.q_w);
        if (is_defined(r.q_breach)) {
            // Flow and velocity take the same ratio, so they still agree with the breach area,
            // which is left as evaluated.
            r.q_breach = scale(r.q_breach);
            r.vel_breach = scale(r.vel_breach);
        }
        if (!c.is_sa_pair) {
            // Clears the structure's critical results before they are computed anew for the weir
            // flow alone.
            u_crit_o(st.co);
            // r.q_weir is undefined when is_frc is set; c.q_w then stands in.
            const float qw = is_defined(r.q_weir) ? std::fabs(r.q_weir) : std::fabs(c.q_w);
            critws(jc, qw, st.cc, *st.xs, st.co, *st.o, k.flags);
            // The critical level at the crest is held between tailwater and headwater. With 102 ft
            // below and 105 ft above, a critical level of 103 stays, 101 becomes 102 and 106
            // becomes 105. The energy line follows the same pattern.
            r.wsel_crest = st.co.wsel <= c.wsel_ds ? c.wsel_ds : std::min(st.co.wsel, c.wsel_us);
            r.eg_crest = st.co.eg <= c.eg_ds ? c.eg_ds : std::min(st.co.eg, c.eg_us);
        } else {
            r.wsel_crest = c.wsel_ds;
            r.eg_crest = c.eg_ds;
        }
    }
    if (c.is_pipe) r.q_pipe = scale(c.q_p);
    r.eg_us = c.eg_us;
}

}  // namespace

// Takes one of three paths: a pass that is not subcritical, the pilot channel alone, or the full
// flow division. All of them meet in the common ending, which books storage flows, records the
// breach, limits the levels, applies the signs and packs the records, in that order.
void wi_end(const job_c& jc, iw_work& k, hyd_pr& known, hyd_pr& calc) {
    iw_steady_c& c = k.c;
    iw_steady_result& r = k.o.r;
    step_recs& us = k.n.us();
    step_recs& st = k.n.st();
    step_recs& ds = k.n.ds();
    reset_result(r);
    k.o.gate_area = 0.0f;
    r.elev_crest = wi_crest(k);
    if (k.is_all_pilot) {
        r.q_total = c.qtotal;
        r.q_calc = c.q_calc;
        fill_switches(c, r);
        fill_common(k, r);
    }

    if (!jc.is_subcritical && !k.is_all_pilot) {
        f_set(k.flags, flag_supercritical);
        // Outside the subcritical pass the downstream section's result is handed on, not the
        // upstream one.
        known = calc = ds.o->hp;
        record_section(jc, ds);
        if (jc.is_mixflow && ds.nd.nxs >= 1 && ds.nd.nxs <= mod_data::wsprof.ubound())
            mix_chck(jc, ds.nd.nxs, *ds.o, mod_data::wsprof);
        reset_result(r);
        r.is_weir = c.is_weir;
        r.is_gate = c.is_gate;
        r.is_pipe = c.is_pipe;
        fill_common(k, r);
        r.num_culvert_group = 0;
        // The critical values were computed by wi_beg for the structure and the downstream
        // section; no flow division has been made.
        r.wsel_us = st.co.wsel;
        r.eg_us = st.co.eg;
        r.wsel_crest = ds.co.wsel;
        r.eg_crest = ds.co.eg;
        gates_without_results(k);
        k.wo = weir_flow_o{};
    } else if (k.is_all_pilot) {
        k.wo = weir_flow_o{};
        // wi_beg, which otherwise clears the flags, has not run on this path, so they are cleared
        // here before the pilot flag is set.
        f_reset(k.flags);
        f_set(k.flags, flag_pilot);
        md_xs_ss(us.nd.ns, us.nd, us.ss, us.ci, us.co, *us.xs);
        calc = known;
        // With this kind the upstream section's given water surface becomes the answer and is
        // copied to the structure. Otherwise calc keeps the known result.
        if (us.ss.chg_kind == 3) {
            hydpar(us.ss.wsel_chg, st.nd.q, *us.xs, us.xc, *us.o);
            calc = us.o->hp;
            u_xs_o(*st.o);
            st.o->hp.wsel = us.o->hp.wsel;
            st.o->hp.eg = us.o->hp.eg;
        }
        r.wsel_us = r.wsel_crest = us.o->hp.wsel;
        r.eg_us = r.eg_crest = us.o->hp.eg;
        r.q_total = r.q_calc = c.qtotal;
        r.is_weir = false;
        r.is_gate = k.iw.is_gate_flow;
        r.is_pipe = false;
        fill_common(k, r);
        gates_without_results(k);
    } else {
        end_subcritical(jc, k, known, calc);
    }

    // A storage-area pair books the flow into its two storage areas.
    if (c.is_sa_pair) {
        float q = 0.0f, z_us = undefined, z_ds = undefined;
        // An undefined total books a zero flow with undefined levels, so both storage areas still
        // get an entry.
        if (is_defined(r.q_total)) {
            q = c.is_flow_reverse ? -std::fabs(r.q_total) : std::fabs(r.q_total);
            z_us = c.eg_us;
            z_ds = c.eg_ds;
        }
        // Forward flow leaves the upstream area and enters the downstream one: 250 cfs is booked
        // as -250 and +250, and reversed flow swaps the signs. Each area is given the level of the
        // opposite side.
        put_slot(k.iw.nsa_us, k.iw.ncon_us, -q, z_ds);
        put_slot(k.iw.nsa_ds, k.iw.ncon_ds, q, z_us);
    }

    // Breach state of the profile.
    if (k.iw.is_breach && k.iw.breach.is_active) {
        const breach_i& b = k.iw.breach;
        r.breach = {b.sta_cl, b.width, b.elev, b.elev_pipe_top, b.ss_left, b.ss_right};
        r.is_breach_active = b.is_active;
        r.is_piping = b.is_piping;
    } else {
        r.breach.fill(undefined);
        r.is_breach_active = r.is_piping = false;
    }

    // In a steady run nothing at the structure stands above the upstream section.
    if (jc.is_steady && !c.is_sa_pair && is_defined(us.o->hp.wsel)) {
        const float ws1 = us.o->hp.wsel, eg1 = us.o->hp.eg;
        st.o->hp.wsel = std::min(st.o->hp.wsel, ws1);
        st.o->hp.eg = std::min(st.o->hp.eg, eg1);
        r.wsel_us = std::min(r.wsel_us, ws1);
        r.wsel_crest = std::min(r.wsel_crest, ws1);
        r.eg_us = std::min(r.eg_us, eg1);
        r.eg_crest = std::min(r.eg_crest, eg1);
    }

    // Signs of the flow direction.
    const float f = c.is_flow_reverse ? -1.0f : 1.0f;
    // The magnitude is taken first, so a flow that is already negative is not flipped back: -500
    // in reversed flow stays -500. Undefined values pass through unchanged.
    auto sgn = [f](float q) { return is_defined(std::fabs(q)) ? std::fabs(q) * f : q; };
    c.qtotal = sgn(c.qtotal);
    r.q_total = sgn(r.q_total);
    r.q_calc = sgn(r.q_calc);
    c.qtotal_sgn = c.qtotal;
    c.q_calc_sgn = sgn(c.q_calc);
    c.q_w_sgn = sgn(c.q_w);
    c.q_g_sgn = sgn(c.q_g);
    c.q_clv_sgn = sgn(c.q_clv);
    c.q_p_sgn = sgn(c.q_p);
    c.q_breach_sgn = sgn(r.q_breach);
    c.q_rc_sgn = sgn(c.q_rc);
    c.q_frc_sgn = sgn(c.q_frc);
    c.q_ts_sgn = sgn(c.q_ts);

    std::array<int32_t, 1> e{};
    // Has to follow the last step that can set a flag. One error word is packed, and the second
    // one in the result is zero.
    f_pack(k.flags, e, r.flag_warn, r.flag_note);
    r.flag_err = {e[0], 0};
    // Comes last because wi_pack reads the signed flows assigned above.
    wi_pack(jc, k);
}

void wi_pack(const job_c& jc, iw_work& k) {
    auto& recs = mod_qvx_best::i_weir_qvx_a;
    // Does nothing when the table is not allocated or has no entry for this structure number.
    if (!recs.allocated() || k.niw < recs.lbound() || k.niw > recs.ubound()) return;
    const iw_steady_c& c = k.c;
    iw_flow_c f = iw_levels_of(c);
    f.q_total = f.q_total_sgn = c.qtotal_sgn;
    f.q_calc = c.q_calc_sgn;
    f.q_w_sgn = c.q_w_sgn;
    f.q_g_sgn = c.q_g_sgn;
    f.q_clv_sgn = c.q_clv_sgn;
    f.q_p_sgn = c.q_p_sgn;
    f.q_breach_sgn = c.q_breach_sgn;
    f.q_rc_sgn = c.q_rc_sgn;
    f.q_frc_sgn = c.q_frc_sgn;
    f.q_ts_sgn = c.q_ts_sgn;
    // The connection's record when the node has an interior boundary, else a scratch one.
    ibc_qvx scratch;
    ibc_qvx* rc = &scratch;
    const auto& map = mod_tepo::node2ibc;
    const int32_t ns = k.n.st().nd.ns;
    // Zero stands for a node without an interior boundary, including a node number outside the
    // map, and leaves the scratch record in use.
    const int32_t ibc = map.allocated() && ns >= map.lbound() && ns <= map.ubound() ? map(ns) : 0;
    auto& res = mod_qvx_best::ibc_qvx_a;
    if (ibc >= 1 && res.allocated() && ibc <= res.ubound()) rc = &res(ibc);
    const levee_breach_con none{};
    i_weir_qvx_pack(jc, *rc, recs(k.niw), k.iw, f, k.o.open, &none, c.is_flow_pos, c.wsel_us, c.wsel_ds, undefined,
                    undefined);
}

// Lays the results out in numbered slots. The whole record starts as undefined, so slots not
// written below keep that marker. The gate entries come first, then the culverts, then the values
// of the structure as a whole.
i_weir_o_rec iw_record(const iw_work& k) {
    i_weir_o_rec rec;
    rec.fill_undefined();
    for (int g = 1; g <= 20; ++g) {
        // Each gate group has 18 slots: group 1 starts at slot 1, group 2 at slot 19, and 20
        // groups end at slot 360.
        const int o = 18 * (g - 1);
        const gate_entry& e = k.o.open.gate(g);
        const float v[] = {e.q, e.area, e.subm, e.opening, e.invert, e.head_diff, e.dq_up, e.dq_dn, e.coef_weir,
                           e.w10, e.w11};
        for (int j = 0; j < 11; ++j) rec.set_r4(o + 1 + j, v[j]);
        rec.set_i4(o + 12, e.num_open);
        rec.set_l4(o + 13, e.is_submerged);
        rec.set_l4(o + 14, e.is_flowing);
        rec.set_l4(o + 15, e.is_dq_dn_valid);
        // Groups beyond the structure's count are still written, but with an empty name, so
        // k.iw.gate is not read for them.
        rec.set_text(o + 16, g <= k.iw.num_gate ? k.iw.gate(g).name : std::string(), 12);
    }
    for (int g = 1; g <= 10; ++g) {
        // Culverts follow the 360 gate slots with 99 each, so group 1 starts at slot 361 and group
        // 10 at slot 1252.
        const int o = 360 + 99 * (g - 1);
        const iw_clv_o& e = k.o.open.clv(g);
        rec.set_r4(o + 1, e.o.q_group);
        rec.set_r4(o + 2, e.o.q);
        rec.set_r4(o + 3, e.o.eg);
        rec.set_i4(o + 82, e.num_barrel);
        rec.set_text(o + 97, e.name, 12);
    }
    const iw_steady_result& r = k.o.r;
    // The first slot after the culverts, 360 + 10 * 99 + 1. From here the order of the statements
    // is the layout: a value added or moved shifts the slots of those after it.
    int v = 1351;
    for (float x : r.breach) rec.set_r4(v++, x);
    rec.set_l4(v++, r.is_breach_active);
    rec.set_l4(v++, r.is_piping);
    for (float x : {r.q_total, r.q_calc, r.q_weir, r.q_gate, r.q_culvert, r.q_pipe, r.q_rc, r.q_frc, r.q_ts, r.wsel_us,
                    r.eg_us, r.wsel_crest, r.eg_crest, r.elev_crest, r.len_us, r.width_struc, r.len_ds})
        rec.set_r4(v++, x);
    for (float x : r.kernel) rec.set_r4(v++, x);
    for (float x : {r.q_breach, r.vel_breach, r.area_breach, r.volume}) rec.set_r4(v++, x);
    rec.set_i4(v++, r.num_gate_group);
    rec.set_i4(v++, r.num_culvert_group);
    for (int32_t x : r.flag_err) rec.set_i4(v++, x);
    for (int32_t x : r.flag_warn) rec.set_i4(v++, x);
    for (int32_t x : r.flag_note) rec.set_i4(v++, x);
    for (bool x : {r.is_weir, r.is_gate, r.is_clv, r.is_rc, r.is_frc, r.is_ts, r.is_pipe}) rec.set_l4(v++, x);
    return rec;
}

void wi_otput(const job_c& jc, iw_work& k) {
    step_recs& st = k.n.st();
    const bool is_sup = !jc.is_subcritical;
    // The pass of a mixed-flow run that is not subcritical writes no structure record here, but it
    // still goes on to the section output below.
    if (!(is_sup && jc.is_mixflow)) {
        op_hdr op;
        op_ctl ctl;
        op_kind kind;
        u_op(op);
        u_op_c(ctl);
        u_op_ib(kind);
        kind.is_wi = true;
        op_records_of(jc, st.nd, op);
        op_wi(op, kind, ctl, jc, st.nd, iw_record(k), weir_o_words(k.wo), k.flags);
    }
    const int type = st.nd.node_type;
    // Nodes of these two kinds end with the structure record: no section is printed and no
    // first-profile levels are stored.
    if (type == node_kind::inline_connection || type == node_kind::inline_htab) return;
    // Picks the section that this pass has solved, upstream when subcritical and downstream
    // otherwise.
    step_recs& s = is_sup ? k.n.ds() : k.n.us();
    if (is_sup) {
        // The reach spans the whole structure: 20 ft upstream, 30 ft of width and 15 ft downstream
        // give 65 ft, stored alike in the four length entries.
        const float len = k.iw.dist_us + k.iw.width + k.iw.dist_ds;
        for (int j = 1; j <= 4; ++j) s.so.reach_len(j) = len;
    }
    // The first profile's levels are kept in the shared profile table for both the printed section
    // and the structure; later profiles leave them untouched.
    if (jc.npr == 1) {
        for (step_recs* x : {&s, &st}) {
            const int32_t nxs = x->nd.nxs;
            if (nxs < 1 || nxs > mod_data::wsprof.ubound()) continue;
            mod_data::wsprof(nxs).wsel_prof1 = x->o->hp.wsel;
            mod_data::wsprof(nxs).egl_prof1 = x->o->hp.eg;
        }
    }
    // The node's flags have to be in the section's record before output, which is given that
    // record and not k.
    s.flags = k.flags;
    output(jc, s);
}

}  // namespace wep
