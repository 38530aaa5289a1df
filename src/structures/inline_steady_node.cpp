// Inline-structure nodes of the steady profile.
#include "structures/inline_steady_node.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hydraulics/critical_ws.h"
#include "hydraulics/culvert_connection_flow.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"
#include "model_services/xs_elev_summary.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "structures/culvert_entry.h"
#include "structures/culvert_flow_from_energy.h"
#include "structures/culvert_road_weir.h"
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
    for (int g = 1; g <= std::clamp(k.iw.num_gate, 0, gate_groups_max); ++g) {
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

namespace {

// The records of the culvert computations of one connection.
struct sc_work {
    cuv_c x;
    c_out_words out;
    std::array<clvrt_c, 10> gc{};
    std::array<clvrt_o, 10> go{};
    std::unique_ptr<xs_i> xs_us = std::make_unique<xs_i>(), xs_ds = std::make_unique<xs_i>();
    xs_o o_us, o_ds, o_ds2;
    crit_ctl cc;
    crit_o co, co2;
    weir_i w;  // the road weir (a work copy: a sharp-crested formula rewrites its coefficient)
    weir_c wc;
    weir_flow_o wo;
    wsprof mix;
    flag_set flags;
};

// The upstream energy of the connection for a total flow q at the work record's sides.
float connection_energy(const job_c& jc, const node& nd, const cuv_i& ci, std::array<clvrt_i, 10>& gi, xs_i& road,
                        sc_work& k, float q) {
    hyd_pr known;
    known.wsel = k.x.ws_ds;
    known.eg = k.x.eg_ds;
    known.vhead = k.x.vh_ds;
    float eg = undefined;
    bool is_ws = false;
    culvert(q, jc, nd, known, ci, k.x, k.out, gi, k.gc, k.go, *k.xs_us, *k.xs_ds, road, k.o_us, k.o_ds, k.o_ds2, k.cc,
            k.co, k.co2, k.w, k.wc, k.wo, k.mix, eg, is_ws, k.flags);
    return eg;
}

// Known side of a culvert connection: a storage area's water surface (no velocity head) or
// a river section at the water surface its profile booked, for the node's flow.
sc_side side_of(int32_t end, bool is_sa) {
    sc_side sd;
    if (is_sa) {
        sd.eg = sd.ws = stage_of(end);
        return sd;
    }
    step_recs s;
    load_section(end, s);
    const int32_t nxs = s.nd.nxs;
    const auto& prof = mod_data::wsprof;
    const float ws = prof.allocated() && nxs >= prof.lbound() && nxs <= prof.ubound() ? prof(nxs).wsel_sub : undefined;
    if (!is_defined(ws)) return {undefined, undefined, 0.0f};
    hydpar(ws, s.nd.q, *s.xs, s.xc, *s.o);
    sd.ws = ws;
    sd.eg = s.o->hp.eg;
    sd.vh = s.o->hp.vhead;
    return sd;
}

}  // namespace

sc_answer sc_flow(const job_c& jc, const node& nd, const cuv_i& ci, std::array<clvrt_i, 10>& gi, xs_i& road,
                  const weir_i& w, const sc_side& us, const sc_side& ds) {
    auto k = std::make_unique<sc_work>();
    k->w = w;
    cuv_c& x = k->x;
    // The energy, water surface and velocity head at the two ends of the groups.
    const auto set_ends = [&x](const sc_side& up, const sc_side& dn) {
        x.eg_us = up.eg;
        x.ws_us = up.ws;
        x.vh_us = up.vh;
        x.eg_ds = dn.eg;
        x.ws_ds = dn.ws;
        x.vh_ds = dn.vh;
    };
    // Set-up pass at no flow: coefficients, slopes and areas of the groups.
    x.is_reverse = false;
    x.is_skip_weir = true;
    set_ends(us, ds);
    connection_energy(jc, nd, ci, gi, road, *k, 0.0f);
    sc_answer a;
    const auto keep_output = [&]() {
        a.out = k->out;
        a.flags = k->flags;
    };

    // The side of the higher energy is the headwater.
    a.is_reverse = us.eg < ds.eg;
    const sc_side& hw = a.is_reverse ? ds : us;
    const sc_side& tw = a.is_reverse ? us : ds;
    set_ends(hw, tw);
    x.is_reverse = a.is_reverse;
    if (hw.eg == tw.eg) {
        keep_output();
        return a;
    }

    sc_conn c;
    c.el_flow_min = ci.el_flow_min;
    c.el_weir = ci.el_weir_min;
    c.is_weir = ci.nweir > 0 && road.se.num >= 2;
    c.eg_tol_sc = 0.02f;
    c.n_trial_sc = 20;
    c.eg_hi = hw.eg;
    c.eg_lo = tw.eg;
    culvert_hooks h;
    h.culvert = [&](float q, sc_conn& cc) {
        // Trials go through the barrels alone; the final evaluation divides the total
        // between barrels and road.
        k->x.is_reverse = a.is_reverse;
        k->x.is_skip_weir = cc.is_sc_clv || !cc.is_weir;
        k->x.is_no_flow = cc.is_no_flow;
        const float e = connection_energy(jc, nd, ci, gi, road, *k, q);
        cc.is_blocked = cc.is_blocked || k->x.is_no_flow;
        return e;
    };
    h.q_fr_e = [&](const sc_conn&, float& q_best, float& q_big) {
        c_q_fr_e(k->x, gi.data(), k->gc.data(), std::clamp(ci.num_clv, 0, 10), q_best, q_big);
    };
    h.c_weir = [&](float eg, const sc_conn&) {
        k->wc.eg_ds = k->x.eg_ds;
        k->wc.ws_ds = k->x.ws_ds;
        return c_weir(jc, eg, road, k->w, k->wc, k->wo);
    };
    bool is_finished = true;
    sc(c, h, is_finished);
    a.is_no_flow = c.is_no_flow;
    a.q = c.is_no_flow ? 0.0f : c.q_sp;
    keep_output();
    return a;
}

void sc_c_op(const job_c& jc, const node& nd, const xs_i* road, const sc_side& us, const sc_side& ds,
             c_out_words& out, flag_set& flags) {
    cuv_o_rec& co = out.cuv;
    const int n = std::clamp(co.i4(23), 0, 10);
    if (!co.l4(37)) {
        co.set_r4(10, std::fabs(co.r4(8) - co.r4(9)));
        co.set_r4(11, std::fabs(co.r4(6) - co.r4(7)));
        if (!co.l4(34)) {
            const clvrt_o_rec& g = out.clvrt[static_cast<std::size_t>(std::clamp(co.i4(24), 1, 10) - 1)];
            if (g.r4(9) < g.r4(8)) {
                co.set_r4(15, us.ws);
                co.set_r4(16, us.eg);
                co.set_r4(17, ds.ws);
                co.set_r4(18, ds.eg);
            } else {
                co.set_r4(16, g.r4(10));
                co.set_r4(15, g.r4(13));
                co.set_r4(18, g.r4(11));
                co.set_r4(17, g.r4(12));
            }
        } else if (road) {
            // Road-weir control: the ends from critical depth in the road section.
            crit_ctl cc;
            crit_o cr;
            xs_o work;
            critws(co.r4(1), cc, *road, cr, work, flags);
            const float invert = c_low_point(*road), eg = co.r4(3);
            co.set_r4(16, eg);
            const float ws_in = std::max(std::min(eg, us.ws), invert);
            co.set_r4(18, std::min(std::max(cr.eg, ds.eg), eg));
            co.set_r4(17, std::max(std::min(std::max(cr.wsel, ds.ws), ws_in), invert));
            co.set_r4(15, std::max(ws_in, co.r4(17)));
        }
        if (!co.l4(36)) {
            for (int i = 0; i < n; ++i) {
                clvrt_o_rec& g = out.clvrt[static_cast<std::size_t>(i)];
                g.set_l4(93, co.r4(8) >= g.r4(29) + g.r4(24));
                g.set_l4(94, co.r4(9) >= g.r4(30) + g.r4(24));
            }
        }
    } else {
        for (int w : {3, 8, 10, 11}) co.set_r4(w, undefined);
        for (int w : {26, 27, 28, 29, 32, 33}) co.set_i4(w, 0);
        out.weir.fill_undefined();
        flags = {};
        for (int i = 0; i < n; ++i) {
            clvrt_o_rec& g = out.clvrt[static_cast<std::size_t>(i)];
            for (int w = 1; w <= 78; ++w)
                if (w <= 4 || (w >= 7 && w <= 23) || w >= 47) g.set_r4(w, undefined);
            for (int w : {92, 93, 94}) g.set_l4(w, false);
        }
    }
    op_node_write wr = op_node_start(jc, nd);
    wr.k.is_clv = true;
    op_clv(wr.op, wr.k, wr.c, jc, nd, co, out.clvrt, out.weir, flags);
}

void i_sc(int32_t ns, const job_c& jc, const node& nd) {
    cuv_i ci;
    Fixed1<clvrt_i, 10> groups;
    md_cuv(nd.type_pt, ci, groups);
    std::array<clvrt_i, 10> gi{};
    for (int g = 1; g <= 10; ++g) gi[static_cast<std::size_t>(g - 1)] = groups(g);
    ci.is_sc = true;
    // The road: the node's second internal section; its lowest flowing elevation is the
    // road-weir crest, raised to the weir's own lowest elevation when it gives one.
    auto road = std::make_unique<xs_i>();
    weir_i w;
    if (ci.nweir >= 1 && ci.nweir <= mod_data::weir_i_a.ubound()) {
        md_weir(ci.nweir, w);
        md_nxs_i(ns, nd.nxs + 1, *road);
        elmin e;
        se_elmin(*road, -1.0e38f, 1.0e38f, e);
        const float el_low = e.w(elpos::el_min_q);
        ci.el_weir_min = w.is_el_min_weir ? std::max(el_low, w.el_min_weir) : el_low;
        ci.el_flow_min = std::min(ci.el_barrel_min, ci.el_weir_min);
    } else {
        ci.nweir = 0;
        ci.el_weir_min = undefined;
        ci.el_flow_min = ci.el_barrel_min;
    }
    const sc_side us = side_of(ci.sc.node_us, ci.sc.is_sa_us), ds = side_of(ci.sc.node_ds, ci.sc.is_sa_ds);
    if (!is_defined(us.eg) || !is_defined(ds.eg)) return;
    sc_answer a = sc_flow(jc, nd, ci, gi, *road, w, us, ds);
    sc_c_op(jc, nd, ci.nweir > 0 ? road.get() : nullptr, us, ds, a.out, a.flags);
    const float q = a.is_reverse ? -a.q : a.q;
    auto& sp = mod_spec::spec_a;
    if (sp.allocated() && ci.sc.nsp >= sp.lbound() && ci.sc.nsp <= sp.ubound()) sp(ci.sc.nsp).q = q;
    // Start values of the connection's interior boundary: the stages as the sides are
    // named, the flow positive from the upstream side.
    const auto& map = mod_tepo::node2ibc;
    const int32_t ibc = map.allocated() && ns >= map.lbound() && ns <= map.ubound() ? map(ns) : 0;
    auto& res = mod_qvx_best::ibc_qvx_a;
    if (jc.is_icond && ibc >= 1 && res.allocated() && ibc <= res.ubound()) {
        res(ibc).stage_hw = us.ws;
        res(ibc).stage_tw = ds.ws;
        res(ibc).flow = q;
    }
}

}  // namespace wep
