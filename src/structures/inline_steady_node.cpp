// Inline-structure nodes of the steady profile.
#include "structures/inline_steady_node.h"

#include <algorithm>
#include <memory>

#include "hydraulics/hyd_records.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_reach.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "structures/inline_steady.h"
#include "structures/inline_steady_end.h"
#include "structures/structure_node_sections.h"

namespace wep {

namespace {

// The structure record of the node for the profile, with its operated-gate switch. Outside
// an unsteady run the gate groups read are in use, open as their openings for the profile
// say.
void load_structure(const job_c& jc, const node& nd, iw_work& k) {
    k.niw = nd.type_pt;
    md_in_w(k.niw, k.iw, k.w);
    if (!jc.is_unsteady) {
        k.iw.is_gate_flow = k.iw.is_gate && k.iw.num_gate > 0;
        ge_in_w2(k.iw);
    }
    const auto& cons = mod_un_data::gate_con_a;
    const int pt = k.iw.num_gate >= 1 ? k.iw.gate(1).gate_con_pt : 0;
    const bool is_elv = pt > 0 && cons.allocated() && pt >= cons.lbound() && pt <= cons.ubound() && cons(pt).is_elevation;
    k.is_gate_op = (k.iw.is_nav_dam && k.iw.is_gate) || is_elv;
}

// The weir profile of the structure's section: the last stored set of a section with two
// or more (the ground comes first), as the working line that the weir computations read.
void weir_profile(xs_i& xs) {
    if (xs.num_se == 2) xs.se = xs.se_set(2);
}

float stage_of(int32_t n_sa) {
    const auto& a = mod_data::store_a;
    if (!a.allocated() || n_sa < a.lbound() || n_sa > a.ubound()) return undefined;
    return a(n_sa).wsel;
}

}  // namespace

void i_wi_sed_gate(iw_work& k) {
    xs_i& xs = *k.n.us().xs;
    const auto saved = std::make_unique<xs_i>(xs);
    bool any = false;
    for (int g = 1; g <= std::clamp(k.iw.num_gate, 0, 20); ++g) {
        gate_i& gi = k.iw.gate(g);
        if (!gi.is_open || !gi.is_sed_close) continue;
        const int n = std::clamp(gi.num_sta, 1, 25);
        const float sl = gi.sta(1) - 0.5f * gi.width, sr = gi.sta(n) + 0.5f * gi.width;
        i_clip(xs, sl, sr);
        // Ground in the span: its points and the ground at both ends.
        float lo = undefined, hi = -undefined;
        const se_line& se = xs.se;
        for (int i = 1; i <= se.num; ++i) {
            if (se.sta(i) >= sl && se.sta(i) <= sr) {
                lo = std::min(lo, se.el(i));
                hi = std::max(hi, se.el(i));
            }
            if (i > 1 && se.sta(i) > se.sta(i - 1)) {
                for (float x : {sl, sr}) {
                    if (x < se.sta(i - 1) || x > se.sta(i)) continue;
                    const float z = se.el(i - 1) + (se.el(i) - se.el(i - 1)) * (x - se.sta(i - 1)) / (se.sta(i) - se.sta(i - 1));
                    lo = std::min(lo, z);
                    hi = std::max(hi, z);
                }
            }
        }
        if (!is_defined(lo)) continue;
        const float ws = std::max(hi, lo + 1.0f);
        step_recs& us = k.n.us();
        hydpar(ws, 0.01f, xs, us.xc, *us.o);
        const float bed = ws - us.o->hp.depth;
        if (bed >= gi.sed_close_elev) {
            gi.is_closed = true;
            auto& all = mod_data::i_weir_i_a;
            if (k.niw >= all.lbound() && k.niw <= all.ubound()) all(k.niw).gate(g) = gi;
            any = true;
        }
    }
    if (any) ge_in_w2(k.iw);
    xs = *saved;  // the section unclipped again
}

void i_wi(int32_t& ns, const job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc) {
    auto k = std::make_unique<iw_work>();
    load_section(ns, k->n.st());
    weir_profile(*k->n.st().xs);
    load_section(ns + 1, k->n.ds());
    load_section(ns - 1, k->n.us());
    for (step_recs* s : {&k->n.us(), &k->n.st(), &k->n.ds()}) u_xs_o(*s->o);
    load_structure(jc, nd, *k);
    if (jc.is_sed) i_wi_sed_gate(*k);
    k->c.wsel_known = k->n.us().ss.wsel_chg;
    k->c.known_type = k->n.us().ss.chg_kind;
    w_inline(jc, *k, known, calc);
    wi_otput(jc, *k);
    step_recs& done = jc.is_subcritical ? k->n.us() : k->n.ds();
    if (jc.is_unsteady) bckwtr_log(done.nd.ns, *done.o, undefined, undefined, -1.0f);
    ns += jc.is_subcritical ? -1 : 1;
}

void i_si(int32_t ns, const job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc) {
    auto k = std::make_unique<iw_work>();
    load_section(ns, k->n.st());
    weir_profile(*k->n.st().xs);
    for (step_recs* s : {&k->n.us(), &k->n.st(), &k->n.ds()}) u_xs_o(*s->o);
    load_structure(jc, nd, *k);
    const float zu = stage_of(k->iw.nsa_us), zd = stage_of(k->iw.nsa_ds);
    iw_steady_c& c = k->c;
    c.is_sa_pair = true;
    c.wsel_us = c.eg_us = zu;
    c.wsel_ds = c.eg_ds = std::min(zu, zd);
    c.wsel_hw = std::max(zu, zd);
    c.is_flow_pos = zu >= zd;
    c.is_flow_reverse = zu < zd;
    c.known_type = 0;
    w_inline(jc, *k, known, calc);
    wi_otput(jc, *k);
}

}  // namespace wep
