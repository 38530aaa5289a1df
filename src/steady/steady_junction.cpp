// Junctions in the steady profile (energy method).
#include "steady/steady_junction.h"

#include <cmath>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/hydpar.h"
#include "steady/steady_mixed.h"
#include "hydraulics/steady_mixed_section.h"
#include "steady/steady_momentum.h"
#include "hydraulics/steady_output.h"
#include "steady/steady_reach.h"
#include "hydraulics/steady_step.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "steady/profile_records.h"

namespace wep {

// With one reach on each side the single len_a(1) applies. Otherwise the two slot lengths add up,
// so us_length(2) = 80 and ds_length(1) = 40 give 120 ft. A slot outside 1..5 counts as 0.
float j_length(const junction& jn, int32_t u, int32_t d) {
    const float lu = u >= 1 && u <= 5 ? jn.us_length(u) : 0.0f;
    const float ld = d >= 1 && d <= 5 ? jn.ds_length(d) : 0.0f;
    if (jn.num_us <= 1 && jn.num_ds <= 1) return jn.len_a(1);
    return lu + ld;
}

// Resets the momentum and result marks and rebuilds the reach links. is_use_energy is not touched,
// so a junction that fell back to energy keeps that mark.
void j_init() {
    for (int32_t j = 1; j <= static_cast<int32_t>(mod_data::junction.size()); ++j) {
        junction& jn = mod_data::junction(j);
        if (j <= static_cast<int32_t>(mod_steady::junction_a.size())) {
            mod_steady::junction_a(j).is_mom_solved = false;
            mod_steady::junction_a(j).is_result = true;
        }
        // Zeroed before linking so that no main-stem pair from an earlier call survives. The
        // predicate below takes two reaches as one river when their names match without trailing
        // blanks.
        jn.reach_main_us = jn.reach_main_ds = 0;
        mod_data::link_junction_reaches(jn, [](const reach& a, const reach& b) {
            return same_text(rtrim(a.river_name), rtrim(b.river_name));
        });
    }
}

// A subcritical pass steps upstream, from the section below the junction to the last node of reach
// r; a supercritical pass steps downstream, from the section above it to the reach's first node.
// Slot 1 is only the starting choice: with several reaches on the known side, j_energy lets j_mult
// replace it.
void j_node(steady_work& w, int32_t r, int32_t j, job_c& jc, net_rec& /*net*/, step_recs& s, hyd_pr& known,
            hyd_pr& calc, int32_t /*first_node*/) {
    steady_trace(jc, 1, "<start JUNCTION routines>");
    steady_trace(jc, 2, std::string(8, ' ') + "**** J_NODE ****");
    steady_trace(jc, 2, "DETERMINE WATER SURFACE PROFILE ACROSS JUNCTION");
    junction& jn = mod_data::junction(j);
    steady_junction& sj = mod_steady::junction_a(j);
    const reach& rc = mod_data::reach(r);
    bool several;
    int32_t slot_calc, node_known, node_calc;
    float ws_known;
    if (!jc.is_subcritical) {
        several = jn.is_multi_us;
        slot_calc = rc.jct_us_pos;
        node_known = jn.node_us(1);
        node_calc = rc.node_first;
        ws_known = jn.wsel_sup_a(1);
    } else {
        several = jn.is_multi_ds;
        slot_calc = rc.jct_ds_pos;
        node_known = jn.node_ds(1);
        node_calc = rc.node_last;
        ws_known = jn.wsel_sub_a(1);
    }
    // A failed momentum solution sets is_use_energy, so this call goes on to j_energy and later
    // calls skip j_mom while the mark stands.
    if (jn.is_momentum && !sj.is_use_energy) {
        if (!j_mom(w, j, jc, s, known, calc, several, ws_known, node_known, node_calc, slot_calc))
            sj.is_use_energy = true;
    }
    if (!jn.is_momentum || sj.is_use_energy || s.ss.chg_kind > 0)
        j_energy(w, r, j, jc, s, known, calc, node_known, ws_known, node_calc, slot_calc, several);
    if (jc.is_unsteady) bckwtr_log(node_calc, *s.o, undefined, undefined, -1.0f);
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT J_NODE ****");
}

// Compares the sections on the known side and returns the one with the largest specific force. The
// comparison is strict from 0: forces of 410, 530 and 530 choose slot 2, and if none is positive,
// start comes back unchanged.
j_choice j_mult(int32_t j, const job_c& jc, step_recs& s, j_choice start) {
    junction& jn = mod_data::junction(j);
    steady_junction& sj = mod_steady::junction_a(j);
    float sf_max = 0.0f;
    sj.is_sup_cross = false;
    j_choice best = start;
    const int32_t n = jc.is_subcritical ? jn.num_ds : jn.num_us;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t node = jc.is_subcritical ? jn.node_ds(i) : jn.node_us(i);
        const wsprof* m = mix_of_node(node);
        float ws = jc.is_subcritical ? jn.wsel_sub_a(i) : jn.wsel_sup_a(i);
        float sf = 0.0f;
        if (m != nullptr) {
            if (jc.is_subcritical) {
                if (is_defined(m->wsel_sub)) ws = m->wsel_sub;
                sf = m->sf_sub;
            } else {
                ws = m->wsel;
                // In a mixed supercritical pass, sections that are neither critical nor
                // supercritical keep a force of 0, so they cannot be chosen and leave is_sup_cross
                // false.
                if (m->is_crit_sub) {
                    sf = m->sf_sub;
                    sj.is_sup_cross = true;
                }
                if (!m->is_sub_result) {
                    sf = m->sf_sup;
                    sj.is_sup_cross = true;
                }
            }
        }
        // Outside mixed flow the force is computed here from the section at ws. This reloads s for
        // each candidate, so the caller must load its own section afterwards.
        if (!jc.is_mixflow) {
            load_section(node, s);
            encr_xs(jc, s.nd, *s.xs);
            hydpar(ws, s.nd.q, *s.xs, s.xc, *s.o);
            sf = s.o->sf_mom(1);
        }
        if (sf > sf_max) {
            sf_max = sf;
            best = {node, i, ws};
        }
    }
    return best;
}

void j_energy(steady_work& w, int32_t r, int32_t j, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc,
              int32_t node_known, float ws_known, int32_t node_calc, int32_t slot_calc, bool is_several) {
    junction& jn = mod_data::junction(j);
    steady_junction& sj = mod_steady::junction_a(j);
    steady_reach& sr = mod_steady::reach_a(r);
    reach& rc = mod_data::reach(r);
    steady_trace(jc, 3, std::string(8, ' ') + "**** J_ENERGY ****");
    steady_trace(jc, 3, "DETERMINE PROFILE ACROSS JUNCTION USING ENERGY");
    if (sj.is_use_energy) f_set(s.flags, 86);
    int32_t slot_known = 1;
    const bool sup_mixed = jc.is_mixflow && !jc.is_subcritical;
    if (is_several) {
        const j_choice c = j_mult(j, jc, s, {node_known, 1, ws_known});
        node_known = c.node;
        slot_known = c.slot;
        ws_known = c.ws;
        // The messages are held back when no upstream section can pass supercritical flow on,
        // because no step across the junction follows.
        if (!(sup_mixed && !sj.is_sup_cross)) {
            f_set(s.flags, jc.is_subcritical ? 44 : 45);
            if (node_known >= 1 && node_known <= static_cast<int32_t>(mod_data::node_a.size()))
                steady_trace(jc, 2, "CROSS SECTION " + mod_data::node_a(node_known).rs_text + " HAS THE LARGEST MOMENTUM");
            steady_trace(jc, 2, "IT WILL BE USED FOR THE STANDARD STEP ACROSS THE JUNCTION");
        }
    } else if (!jc.is_subcritical) {
        const wsprof* m = mix_of_node(node_known);
        sj.is_sup_cross = m == nullptr || !m->is_sub_result || m->is_crit_sub;
    }
    const wsprof* mc = mix_of_node(node_calc);
    // Nothing supercritical enters the reach, so its first section keeps its subcritical water
    // surface. The early return leaves the stored reach and junction boundary values as they were.
    if (sup_mixed && !sj.is_sup_cross) {
        if (mc != nullptr && mc->is_crit_sub && mod_data::wsprof.size() >= 1) mod_data::wsprof(1).is_sup_control = true;
        load_section(node_calc, s);
        encr_xs(jc, s.nd, *s.xs);
        hydpar(mc != nullptr ? mc->wsel_sub : ws_known, s.nd.q, *s.xs, s.xc, *s.o);
        known = s.o->hp;
        calc = known;
        return;
    }
    const wsprof* mk = mix_of_node(node_known);
    // The section below the junction is supercritical and so cannot control the water surface
    // above it. The upstream reach starts from critical depth instead of a standard step.
    if (jc.is_mixflow && jc.is_subcritical && mk != nullptr && !mk->is_sub_result && !mk->is_crit_sup) {
        load_section(node_calc, s);
        encr_xs(jc, s.nd, *s.xs);
        steady_critws(s, *s.o);
        if (s.co.is_crit) hydpar(s.co.wsel, s.nd.q, *s.xs, s.xc, *s.o);
        known = s.o->hp;
        calc = known;
        mix_prof(s.nd.nxs, s.o->hp.wsel, jc, *s.o, s.co, mod_data::wsprof);
    } else {
        j_bckwtr(w, j, jc, s, known, calc, node_known, ws_known, node_calc, slot_known, slot_calc, false);
    }
    const bool calc_sub_ctrl = mc != nullptr && mc->is_sub_result;
    if (!jc.is_subcritical) {
        // A mixed pass whose computed section stayed subcritical must not replace the reach's
        // upstream boundary. Otherwise the result goes into wsel_sub_a, which is indexed by
        // downstream slot and is read as the known level by the next subcritical pass.
        if (!jc.is_mixflow || !calc_sub_ctrl) {
            sr.eg_c = known.eg;
            sr.ws_us = known.wsel;
            rc.wsel_us_sub = known.wsel;
            if (slot_calc >= 1 && slot_calc <= 5) jn.wsel_sub_a(slot_calc) = known.wsel;
            sj.is_result = true;
        }
    } else {
        // The mirror case: wsel_sup_a is indexed by upstream slot and supplies the known level of
        // a supercritical pass.
        sr.ws_ds = known.wsel;
        rc.wsel_ds_sup = known.wsel;
        if (slot_calc >= 1 && slot_calc <= 5) jn.wsel_sup_a(slot_calc) = known.wsel;
    }
    if (sup_mixed && !calc_sub_ctrl && jn.is_multi_us) mix_bnd(j, mod_data::wsprof);
    steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT J_ENERGY ****");
}

// Loads the known section first and the computed one second, so s ends up describing the computed
// section. With is_first_guess only the step is done: calc holds its result, while known still
// describes the known section.
void j_bckwtr(steady_work& w, int32_t j, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, int32_t node_known,
              float ws_known, int32_t node_calc, int32_t slot_known, int32_t slot_calc, bool is_first_guess) {
    junction& jn = mod_data::junction(j);
    steady_junction& sj = mod_steady::junction_a(j);
    u_op(s.op);
    load_section(node_known, s);
    encr_xs(jc, s.nd, *s.xs);
    const float q_known = s.nd.q;
    hydpar(ws_known, q_known, *s.xs, s.xc, *s.o);
    known = s.o->hp;
    if (jc.is_subcritical && jn.is_multi_us && !is_first_guess) sj.eg = known.eg;

    load_section(node_calc, s);
    encr_xs(jc, s.nd, *s.xs);
    s.cc.is_req = true;
    s.ci.nxs = s.nd.nxs;
    if (s.cc.is_req || s.xs->num_se > 1) steady_critws(s, w.junction_crit);
    // j_length wants upstream then downstream, so the slots swap with the direction of
    // computation.
    const int32_t u = jc.is_subcritical ? slot_calc : slot_known;
    const int32_t d = jc.is_subcritical ? slot_known : slot_calc;
    const float len = j_length(jn, u, d);
    // One length serves both overbanks and the channel, replacing the lengths loaded with the
    // section.
    s.nd.len_lob = s.nd.len_ch = s.nd.len_rob = len;
    const float q_calc = s.nd.q;
    s.o->hp.q(1) = q_calc;
    if (jc.is_unsteady) {
        // Smaller flow over larger, within 0..1: 300 and 1200 cfs give 0.25 whichever side is
        // known. It is 0 when either flow is not positive.
        const float qk = std::max(q_known, 0.0f), qc = std::max(q_calc, 0.0f);
        float ratio = 0.0f;
        if (qk > 0.0f && qc > 0.0f) ratio = std::min(1.0f, std::max(0.0f, std::min(qk, qc) / std::max(qk, qc)));
        s.ss.chg_kind = 6;
        s.ss.wsel_chg = ratio;
    }
    // With no flow there is no standard step to balance; std_zero decides whether the section is
    // dry, given the state of the known one.
    if (q_calc != 0.0f) {
        stdstp(jc, s, known, calc);
        set_node_dry(node_calc, false);
    } else {
        set_node_dry(node_calc, std_zero(jc, s, known, calc, node_is_dry(node_known)));
    }
    wscheck(jc, jc.is_subcritical, s, known, calc);
    f_clear(s.flags, 40);
    if (is_first_guess) return;
    mix_prof(s.nd.nxs, s.w.wsel_acc, jc, *s.o, s.co, mod_data::wsprof);
    if (jc.is_mixflow && !jc.is_subcritical) mix_chck(jc, s.nd.nxs, *s.o, mod_data::wsprof);
    // With several reaches downstream, the output record's reach lengths are left undefined.
    if (jc.is_subcritical && jn.is_multi_ds)
        for (int k = 1; k <= 4; ++k) s.so.reach_len(k) = undefined;
    s.op.is_junction = s.op.is_junction_2 = true;
    output(jc, s);
    mix_prof(s.nd.nxs, s.w.wsel_acc, jc, *s.o, s.co, mod_data::wsprof);
    // j_energy reads the computed section from known, so this copy must come last.
    known = calc;
}

}  // namespace wep
