// Entry of a culvert crossing.
#include "structures/culvert_entry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_energy_ws.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_shapes.h"
#include "structures/culvert_split.h"
#include "structures/culvert_weir_iteration.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// The downstream section as the supercritical code reads it.
c_ds_section ds_section(xs_i& xs, xs_o& work, crit_ctl& cc, crit_o& co, flag_set& flags) {
    c_ds_section s;
    s.el_min = c_low_point(xs);
    s.at = [&xs, &work](float ws, float q) {
        xs_ctl xc{};
        hydpar(ws, q, xs, xc, work);
        return c_section_state{work.hp.wsel, work.hp.eg, work.hp.vhead, work.sf_mom(1)};
    };
    s.critical = [&xs, &work, &cc, &co, &flags, at = s.at](float q) {
        critws(q, cc, xs, co, work, flags);
        return at(co.wsel, q);
    };
    s.current = {work.hp.wsel, work.hp.eg, work.hp.vhead, work.sf_mom(1)};
    return s;
}

// The group results the subcritical pass stored for the crossing's first group, into the
// group's computation record, output words and flags. The depths at the barrel ends are
// the stored water surfaces less the group's own inverts. The flow per barrel stays the
// present computation's. False when nothing is stored (the records still hold the
// prefill): the record, the words and the flags are then left as they are.
bool read_sub_group(const job_c& jc, int32_t op_pos, const clvrt_i& g, clvrt_c& c, clvrt_o_rec& words,
                    flag_set& group_flags) {
    clv_start_rec st{};
    clvrt_o_rec rec = words;
    flag_set f;
    steady_writers_of(jc).o_clv(jc, op_pos, g, st, rec, f);
    const float ws_out = rec.r4(12), ws_in = rec.r4(13);
    if (!st.l4(66) || !is_defined(rec.r4(1)) || !is_defined(ws_out) || !is_defined(ws_in)) return false;
    words = rec;
    group_flags = f;
    c.eg_ic = st.r4(3);
    c.eg_oc = st.r4(4);
    c.eg_i = st.r4(5);
    c.eg_o = st.r4(6);
    c.depth_o = ws_out - g.inv_ds_eff;
    c.depth_i = ws_in - g.inv_us_eff;
    c.depth_n = st.r4(9);
    c.loss_fric = st.r4(10);
    c.loss_entr = st.r4(11);
    c.loss_exit = st.r4(12);
    c.length_full = st.r4(13);
    for (int k = 0; k < c_stations; ++k) c.depth_sta[static_cast<std::size_t>(k)] = st.r4(16 + k);
    return true;
}

// Mixed regime: the downstream section's present state booked as its supercritical answer
// and checked against the subcritical one; true when the supercritical answer controls.
bool mixed_check_ds(const job_c& jc, int32_t nxs, const xs_o& o, const crit_o& co) {
    Array1<wsprof>& mix = mod_data::wsprof;
    if (nxs < 1 || nxs > static_cast<int32_t>(mix.size())) return false;
    job_c sup = jc;
    sup.is_subcritical = false;
    mix_prof(nxs, o.hp.wsel, sup, o, co, mix);
    mix_chck(sup, nxs, o, mix);
    return !mix(nxs).is_sub_result;
}

void swap_sides(xs_i& xs_us, xs_i& xs_ds, xs_o& o_us, xs_o& o_ds) {
    std::swap(xs_us, xs_ds);
    std::swap(o_us, o_ds);
}

// Set-up of one computation.
void c_beg(const job_c& jc, float& q, const hyd_pr& known, const cuv_i& ci, cuv_c& x, c_out_words& out, xs_i& xs_us,
           xs_i& xs_ds, xs_i& xs_in, xs_o& o_us, xs_o& o_ds, xs_o& o_ds_saved, weir_i& w, weir_c& wc,
           weir_flow_o& wo, c_groups& gr, std::array<clvrt_i, 10>& entry, c_flag& flags) {
    flags = {};
    u_weir_o(wo);
    x.is_sup_chk = x.is_sup_skip = x.is_sub_read = x.is_ds_crit = x.is_inlet_sub = false;
    x.is_weir_only = x.is_weir_all = false;
    x.eg_add = undefined;
    out.cuv.set_r4(22, 0.0f);
    x.el_weir_min = ci.el_weir_min;
    x.is_sc = ci.is_sc;
    const bool is_sub = jc.is_subcritical;
    const auto tail = [&wc](float eg, float ws) {
        wc.eg_ds = eg;
        wc.ws_ds = ws;
    };
    // Road weir alone at the check energy (none without a check energy).
    if (is_defined(x.eg_weir_chk) && ci.el_weir_min < x.eg_weir_chk && known.eg < x.eg_weir_chk && is_sub && !x.is_skip) {
        if (!x.is_sc) {
            x.eg_ds = known.eg;
            x.ws_ds = known.wsel;
            x.vh_ds = known.vhead;
        }
        tail(x.eg_ds, x.ws_ds);
        if (c_weir(jc, x.eg_weir_chk, xs_in, w, wc, wo) >= q) x.is_weir_all = true;
    }
    if (!x.is_no_flow) {
        if (x.is_shut_rev && x.is_reverse) {
            x.is_weir_only = true;
            x.eg_us_calc = x.eg_ds;
        } else if (x.is_shut_pos && !x.is_reverse) {
            x.is_weir_only = true;
            x.eg_us_calc = x.eg_us;
        }
    }
    q = std::fabs(q);
    if (x.is_weir_only) tail(x.eg_ds, x.ws_ds);
    if (x.is_weir_only && c_weir(jc, x.eg_us, xs_in, w, wc, wo) == 0.0f) {
        x.is_no_flow = true;
        x.is_weir_only = false;
    }
    o_ds_saved = o_ds;
    const int n = std::clamp(gr.n, 0, 10);
    for (int i = 0; i < n; ++i) entry[static_cast<std::size_t>(i)] = gr.g[static_cast<std::size_t>(i)];
    // Reverse flow: the downstream side holds the higher energy at the given upstream stage.
    if (jc.is_unsteady && x.us_mode == 3) {
        xs_ctl xc{};
        hydpar(x.us_value, q, xs_us, xc, o_us);
        if (o_ds.hp.eg > o_us.hp.eg) {
            x.is_reverse = true;
            swap_sides(xs_us, xs_ds, o_us, o_ds);
            o_ds_saved = o_ds;
        }
    }
    if (x.is_reverse) {
        for (int i = 0; i < n; ++i) {
            const std::size_t u = static_cast<std::size_t>(i);
            gr.g[u].inv_us_eff = entry[u].inv_ds_eff;
            gr.g[u].inv_ds_eff = entry[u].inv_us_eff;
        }
    }
    if (x.us_mode == 1) {
        flags.crossing.set_note(35);
        x.eg_add = x.us_value;
    } else if (x.us_mode >= 2 && x.us_mode <= 4 && !jc.is_unsteady) {
        flags.crossing.set_note(46);
    }
    for (int i = 0; i < 10; ++i) {
        const clvrt_i& g = gr.g[static_cast<std::size_t>(i)];
        x.is_flow[static_cast<std::size_t>(i)] = i < n && !(g.is_filled && g.depth_fill >= g.rise);
    }
    // Encroachments cut off the barrels whose centerline lies outside them.
    if (x.is_encr) {
        auto outside = [](float sta, float left, float right) {
            return (left <= 1.0e38f && sta <= left) || (right <= 1.0e38f && sta >= right);
        };
        for (int i = 0; i < n; ++i) {
            clvrt_i& g = gr.g[static_cast<std::size_t>(i)];
            const int nb = std::clamp(g.num_barrel_c, 0, 25);
            int kept = nb;
            for (int k = 1; k <= nb; ++k)
                if (outside(g.sta_us(k), x.sta_enc_l_us, x.sta_enc_r_us) ||
                    outside(g.sta_ds(k), x.sta_enc_l_ds, x.sta_enc_r_ds))
                    --kept;
            g.num_barrel_c = kept;
            if (kept <= 0) x.is_flow[static_cast<std::size_t>(i)] = false;
        }
    }
    x.is_weir_gate = x.is_sup_ctl = false;
    x.q_total = q;
    x.is_subcrt = is_sub;
    x.is_supcrt = jc.is_mixflow && !is_sub;
    x.is_unsteady_run = jc.is_unsteady;
    x.sf_ds = o_ds.sf_mom(1);
    x.is_any_flow = false;
    for (int i = 0; i < n; ++i) x.is_any_flow = x.is_any_flow || x.is_flow[static_cast<std::size_t>(i)];
    if (!x.is_any_flow && n > 0) x.is_weir_only = x.is_weir_gate = true;
    if (x.is_sc) {
        x.sf_ds = undefined;
        out.cuv.set_i4(25, 0);
        for (int k = 26; k <= 34; ++k) out.cuv.set_i4(k, 0);
    } else {
        x.is_skip_weir = false;
        if (is_sub) {
            x.ws_ds = known.wsel;
            x.vh_ds = known.vhead;
            x.eg_ds = known.eg;
        } else {
            x.ws_us = known.wsel;
            x.vh_us = known.vhead;
            x.eg_us = known.eg;
        }
    }
    // Groups: slope, full area; the station values stay at 3.4E36 until a result is put.
    float a_total = 0.0f, a_max = 0.0f;
    std::array<float, 10> area{};
    for (int i = 0; i < n; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        clvrt_i& g = gr.g[u];
        clvrt_c& c = gr.c[u];
        c_coeff(g);
        gr.o[u].ws_sta.fill(3.4e36f);
        gr.o[u].eg_sta.fill(3.4e36f);
        c.is_force_oc = false;
        const float drop = g.inv_us_eff - g.inv_ds_eff;
        const float rad = g.length * g.length - drop * drop;
        c.slope = rad > 0.0f ? drop / std::sqrt(rad) : 0.0f;  // job set-up rejects length <= |drop|
        c.control_org = g.control_mode;
        if (x.is_flow[u]) {
            c.area_full = c_props(g.rise_eff, 0.1f, g).area;
            area[u] = static_cast<float>(g.num_barrel_c) * c.area_full;
        }
        a_total += area[u];
        a_max = std::max(a_max, area[u]);
    }
    if (n > 0) {
        const float a_min = std::min({0.5f * a_total / static_cast<float>(n), 0.1f * a_total, 0.2f * a_max});
        x.is_small_any = false;
        for (int i = 0; i < n; ++i) {
            const std::size_t u = static_cast<std::size_t>(i);
            gr.c[u].is_small = area[u] <= a_min;
            x.is_small_any = x.is_small_any || gr.c[u].is_small;
        }
    }
    tail(x.eg_ds, x.ws_ds);
    if (x.is_weir_all) {
        x.is_any_flow = false;
        x.is_weir_only = x.is_weir_gate = true;
    }
}

}  // namespace

void culvert(float& q, const job_c& jc, const node& nd, hyd_pr& known, const cuv_i& ci, cuv_c& x,
             c_out_words& out, std::array<clvrt_i, 10>& gi, std::array<clvrt_c, 10>& gc, std::array<clvrt_o, 10>& go,
             xs_i& xs_us, xs_i& xs_ds, xs_i& xs_in, xs_o& o_us, xs_o& o_ds, xs_o& o_ds_saved, crit_ctl& cc,
             crit_o& co, crit_o& co_2, weir_i& w, weir_c& wc, weir_flow_o& wo, wsprof& /*mix*/,
             float& eg_out, bool& is_ws, flag_set& flags) {
    // The run record carries no keep switch: the skip switch is cleared for every computation.
    x.is_skip = false;
    const bool is_ws_entry = is_ws;
    c_groups gr;
    gr.n = std::clamp(ci.num_clv, 0, 10);
    gr.g = gi;
    gr.c = gc;
    gr.o = go;
    std::array<clvrt_i, 10> entry = gi;
    c_flag cf;
    c_beg(jc, q, known, ci, x, out, xs_us, xs_ds, xs_in, o_us, o_ds, o_ds_saved, w, wc, wo, gr, entry, cf);
    const bool is_sub = x.is_subcrt;
    const bool is_mixed_sup = x.is_supcrt && !x.is_sc;
    // The supercritical pass of a mixed profile starts from what the subcritical pass
    // stored for the crossing in this profile.
    if (is_mixed_sup) steady_writers_of(jc).o_cuv(jc, nd.op_pos, out.cuv, out.weir, cf.crossing);
    c_ds_section ds = ds_section(xs_ds, o_ds, cc, co_2, flags);
    if (is_mixed_sup) {
        ds.read_sub = [&](clvrt_c& c, flag_set& group_flags) {
            return read_sub_group(jc, nd.op_pos, gr.g[0], c, out.clvrt[0], group_flags);
        };
        ds.mixed_check = [&] { return mixed_check_ds(jc, xs_ds.nxs, o_ds, co_2); };
    }
    if (!x.is_any_flow && is_sub) {
        // Road weir only.
        xs_i& xs_c = x.is_sc ? xs_in : xs_us;
        u_crit_o(co);
        critws(q, cc, xs_c, co, o_us, flags);
        c_weir_itr(jc, q, x, xs_in, co.eg, w, wc, wo);
        if (!x.is_sc) is_ws = true;
    } else if (!((x.is_no_flow && x.is_weir_only) || x.is_skip || (q == 0.0f && !(x.is_weir_only && !x.is_no_flow)))) {
        gr.ds = &ds;
        const c_split_control ctl{x.eg_tol, x.n_split_max};
        if (x.is_any_flow && (gr.n == 1 || is_sub)) {
            const float eg = c_mult(jc, q, ctl, x, gr, cf);
            if (is_sub || !jc.is_mixflow) out.cuv.set_r4(4, eg);
            if (!x.is_weir_gate && eg > ci.el_weir_min && !x.is_skip_weir && !x.is_no_flow && is_sub) {
                c_w_input in;
                in.q = q;
                in.eg_split = eg;
                in.el_low = std::max(c_low_point(xs_us), c_low_point(xs_ds));
                c_w_itr(jc, in, ctl, x, gr, xs_in, w, wc, wo, cf);
            }
        }
    }
    gr.ds = &ds;  // the end values make the mixed-regime check of the downstream section
    c_end(ci, x, gr, entry, wo, road_el_high(xs_in), out, cf);
    gr.ds = nullptr;
    if (x.is_reverse) {
        swap_sides(xs_us, xs_ds, o_us, o_ds);
        known = o_ds.hp;
    }
    gi = gr.g;
    gc = gr.c;
    go = gr.o;
    eg_out = x.eg_us_calc;
    if (is_ws && is_defined(eg_out)) {
        xs_ctl xc{};
        hydpar(eg_out, x.q_total, xs_us, xc, o_us);
        hyd_pr start = o_us.hp, calc{};
        egbreak eb{};
        wsafib(is_sub, x.q_total, eg_out, xs_us, start, cc, x.is_weir_gate, c_low_point(xs_in), eb, o_us, calc, co,
               flags);
        out.cuv.set_r4(8, o_us.hp.wsel);
        x.ws_us = o_us.hp.wsel;
    } else if (is_sub) {
        out.cuv.set_r4(x.is_reverse ? 9 : 8, eg_out);
    }
    is_ws = is_ws_entry;
}

float c_low_point(const xs_i& xs) {
    float el = undefined;
    for (int k = 1; k <= xs.se.num; ++k) el = std::min(el, xs.se.el(k));
    return el;
}

// The dynamic arrays of the connection ends copy by the deep-copy rule of their type.
void c_sc_pk(const c_sc& src, c_sc& dst) { dst = src; }

}  // namespace wep
