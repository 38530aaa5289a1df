// Steady results-file records of a structure node with openings.
#include "structures/structure_node_output.h"

#include <memory>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "services/table_search.h"
#include "structures/culvert_output.h"
#include "structures/structure_node_sections.h"

namespace wep {

namespace {

std::size_t ix(int i) { return static_cast<std::size_t>(i); }

// The control records of one section write, reset.
struct write_ctl {
    op_hdr op;
    op_ctl ctl;
    op_kind k;
    egbreak eb;
    write_ctl() {
        u_op(op);
        u_op_c(ctl);
        u_op_ib(k);
        u_egbreak(eb);
    }
};

void all_lengths(ss_o& so, float l) {
    for (int j = 1; j <= 4; ++j) so.reach_len(j) = l;
}

// The note of an optional water-surface setting at the upstream section.
void setting_note(const job_c& jc, int32_t code, flag_set& f) {
    switch (code) {
        case 1: f.set_note(35); break;
        case 2: f.set_note(39); break;
        case 3: if (!jc.is_steady) f.set_note(40); break;
        case 4: f.set_note(41); break;
        default: break;
    }
}

// The flow-distribution record of a section, 12 records after its record: the section's
// properties at the written water surface and flow, with the flow distribution.
void q_dist_record(const job_c& jc, op_hdr op, op_ctl c, const node& nd, xs_i& xs, const xs_o& o, const ss_o& so,
                   const crit_o& co, const wse& w) {
    if (!xs.q_dist.is_on) return;
    auto d = std::make_unique<xs_o>(o);
    xs_ctl xc;
    u_xs_c(xc);
    xc.is_q_dist = true;
    hydpar(o.hp.wsel, o.hp.q(1), xs, xc, *d);
    c.is_q_distr = true;
    op.irec_xs += 12;
    op_kind k;
    u_op_ib(k);
    egbreak eb;
    u_egbreak(eb);
    flag_set none;
    op_stand(op, k, c, jc, nd, xs, *d, so, co, w, eb, none);
}

// The record of the cross section before a structure node (node n1, its result o): lengths so,
// the flags of its computation with the note of an optional water-surface setting, and its
// flow-distribution record when the section asks for one.
void upstream_record(const job_c& jc, const node& n1, xs_i& xs, const xs_o& o, const ss_o& so, const crit_o& co,
                     int32_t setting, bool is_no_prev, const flag_set& f_us) {
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    write_ctl wc;
    op_hdr& op = wc.op;
    op_ctl& ctl = wc.ctl;
    op.n_obj = n1.nxs;
    op.irec_xs = n1.op_pos + base;
    op.irec_rch = n1.op_pos_prev + base;
    op.is_no_prev = is_no_prev;
    ctl.is_len_here = ctl.is_len = true;
    const wse w{o.hp.wsel, 0.0f, o.hp.wsel};
    flag_set f = f_us;
    setting_note(jc, setting, f);
    op_stand(op, wc.k, ctl, jc, n1, xs, o, so, co, w, wc.eb, f);
    op.is_no_prev = false;
    q_dist_record(jc, op, ctl, n1, xs, o, so, co, w);
}

}  // namespace

bool has_results_file() { return steady_output_hooks::layout.per_profile > 0; }

ib_o_rec ib_out_pack(const ib_out& o, const ib_i& ib, int32_t base) {
    ib_o_rec rec;
    rec.fill_undefined();
    rec.set_r4(1, o.q_total);
    const int n = std::clamp(ib.num_open, 0, ib_openings_max);
    for (int k = 1; k <= ib_openings_max; ++k) {
        rec.set_i4(25 + k, k <= n ? ib.op_start(k) + base : 0);
        rec.set_i4(35 + k, k <= n ? ib.open_type(k) : 0);
    }
    rec.set_i4(47, n);
    const std::array<int32_t, 8> v = flag_words(o.f_node);
    for (int k = 0; k < 8; ++k) rec.set_i4(48 + k, v[ix(k)]);
    return rec;
}

void i_output_bridge(const job_c& jc, b_out_recs& r, ib_out& ibo, flag_set& flags) {
    if (!has_results_file()) return;
    op_hdr op;
    u_op(op);
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    op.irec_xs = r.nd[1].op_pos + base;
    op.irec_rch = r.nd[1].op_pos_prev + base;
    flag_set f = flags;
    b_output(jc, r, true, 1, 1, op, ibo, f);
}

void i_output_culvert_upstream(const job_c& jc, const node& n1, xs_i& xs, const xs_o& o, const crit_o& co,
                               int32_t setting, const flag_set& f_us) {
    if (!jc.is_subcritical || !has_results_file()) return;
    ss_o so;
    u_ss_o(so);
    so.reach_len(1) = n1.len_ch;
    so.reach_len(2) = n1.len_lob;
    so.reach_len(3) = n1.len_ch;
    so.reach_len(4) = n1.len_rob;
    upstream_record(jc, n1, xs, o, so, co, setting, true, f_us);
}

void i_output_culvert(const job_c& jc, i_out_culvert& m, flag_set& flags) {
    if (!has_results_file()) return;
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    // The crossing's record and its bounding sections, from work copies of the answers.
    {
        write_ctl wc;
        wc.op.n_obj = m.nd.nxs;
        wc.op.irec_xs = m.nd.op_pos + base;
        wc.op.irec_rch = m.nd.op_pos_prev + base;
        wc.k.is_clv = true;
        auto o_us = std::make_unique<xs_o>(*m.o_us);
        auto o_ds = std::make_unique<xs_o>(*m.o_ds);
        c_out_sections sec;
        sec.us = m.xs_us;
        sec.ds = m.xs_ds;
        sec.road = m.road;
        sec.ds_in = m.ds_in;
        sec.o_us = o_us.get();
        sec.o_ds = o_ds.get();
        sec.ws_ds_profile = m.o_ds->hp.wsel;
        sec.len_us_node = m.nd_us.len_ch;
        sec.n_sections = 2;
        sec.nd_us = m.nd_us;
        sec.nd_ds = m.nd_ds;
        c_out_maxima mx;  // the highest values over the profiles are not carried between profiles
        c_output(true, jc, m.nd, sec, *m.cc, *m.out, mx, wc.op, wc.k, wc.ctl, flags);
    }
    if (jc.is_subcritical) i_output_culvert_upstream(jc, m.nd_us, *m.xs_us, *m.o_us, *m.co_us, m.setting, m.f_us);
    if (!m.out->cuv.l4(35)) return;
    // The section after the crossing, which the crossing's answer set.
    write_ctl wc;
    op_hdr& op = wc.op;
    op_ctl& ctl = wc.ctl;
    ss_o so;
    u_ss_o(so);
    if (jc.is_subcritical || jc.is_mixflow) op.is_get_prev = true;
    const node& nl = jc.is_subcritical ? m.nd_ds : m.nd;
    so.reach_len(1) = nl.len_ch;
    so.reach_len(2) = nl.len_lob;
    so.reach_len(3) = nl.len_ch;
    so.reach_len(4) = nl.len_rob;
    if (jc.is_subcritical) {
        op.irec_rch = m.nd_ds.op_pos_prev + base;
        ctl.is_len_here = true;
    } else {
        op.irec_rch = m.nd_us.op_pos + base;
        ctl.is_len_keep = jc.is_mixflow;
    }
    ctl.is_len = true;
    op.n_obj = m.nd_ds.nxs;
    op.irec_xs = m.nd_ds.op_pos + base;
    flag_set f = m.f_ds;
    const wse w{m.o_ds->hp.wsel, 0.0f, m.o_ds->hp.wsel};
    op_stand(op, wc.k, ctl, jc, m.nd_ds, *m.xs_ds, *m.o_ds, so, *m.co_ds, w, wc.eb, f);
    op.is_get_prev = false;
    q_dist_record(jc, op, ctl, m.nd_ds, *m.xs_ds, *m.o_ds, so, *m.co_ds, w);
}

void i_output_culvert_opening(const job_c& jc, const node& nd, bool has_flow, const op_hdr& op, c_out_sections& sec,
                              crit_ctl& cc, c_out_words& out, flag_set& flags) {
    if (!has_results_file()) return;
    write_ctl wc;
    wc.op.n_obj = nd.nxs;
    wc.op.irec_xs = wc.op.irec_rch = op.irec_xs;
    wc.k.is_clv = true;
    sec.n_sections = 2;
    c_out_maxima mx;  // the highest values over the profiles are not carried between profiles
    node nw = nd;
    nw.node_type = open_culvert;
    c_output(has_flow, jc, nw, sec, cc, out, mx, wc.op, wc.k, wc.ctl, flags);
}

void k_output(const job_c& jc, const node& nd, bool is_flow, op_hdr& op, const ib_c& c, int n, const k_rd_o& kr,
              const k_out_sections& sec, flag_set& flag_temp) {
    op_ctl ctl;
    op_kind k;
    u_op_c(ctl);
    u_op_ib(k);
    f_reset(flag_temp);
    ss_o dummy;
    u_ss_o(dummy);
    egbreak eb;
    u_egbreak(eb);
    op.is_no_prev = true;
    op.irec_rch = op.irec_xs;
    ctl.is_len_here = ctl.is_len = ctl.is_sub = ctl.is_ws_own = ctl.is_no_chan_warn = true;
    ctl.is_sup = ctl.is_no_result = ctl.is_head_only = false;
    // Working copies of the sections, cut to the opening's limits.
    std::array<std::unique_ptr<xs_i>, 4> xs;
    for (int j = 0; j < 3; ++j) xs[ix(j)] = std::make_unique<xs_i>(*sec.rd[ix(j)]);
    xs[3] = std::make_unique<xs_i>(*sec.ds);
    auto o = std::make_unique<xs_o>();
    node nw = nd;
    nw.node_type = open_conveyance;
    if (is_flow) {
        const float q = c.q[ix(n)];
        nw.q = q;
        const open_stations& lim = c.lim[ix(n)];
        i_clip(*xs[0], lim.us_l, lim.us_r);
        i_clip(*xs[1], lim.us_l, lim.us_r);
        i_clip(*xs[2], lim.ds_l, lim.ds_r);
        i_clip(*xs[3], lim.ds_l, lim.ds_r);
        for (int j = 4; j >= 1; --j) {
            xs_i& x = *xs[ix(j - 1)];
            xs_ctl xc;
            u_xs_c(xc);
            xc.is_q_dist = x.q_dist.is_on;
            hydpar(kr.ws[ix(j - 1)], q, x, xc, *o);
            op.n_obj = x.nxs;
            flag_temp = kr.flags[ix(j - 1)];
            const wse w{o->hp.wsel, 0.0f, o->hp.wsel};
            const ss_o& so = j == 4 ? dummy : kr.so[ix(j - 1)];
            op_stand(op, k, ctl, jc, nw, x, *o, so, kr.co[ix(j - 1)], w, eb, flag_temp);
            if (j > 1) op.irec_xs += 12;
        }
        return;
    }
    // No flow: four header records with undefined water surfaces.
    u_xs_o(*o);
    crit_o co;
    u_crit_o(co);
    ctl.is_head_only = true;
    const wse w{undefined, undefined, undefined};
    for (int j = 4; j >= 1; --j) {
        const xs_i& x = *xs[ix(j - 1)];
        flag_temp = kr.flags[ix(j - 1)];
        op.n_obj = x.nxs;
        op_stand(op, k, ctl, jc, nw, x, *o, dummy, co, w, eb, flag_temp);
        op.irec_xs += 12;
    }
}

void i_output_multiple(const job_c& jc, i_out_multiple& m, flag_set& flags) {
    if (!has_results_file()) return;
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    const ib_c& c = *m.c;
    ib_out& ibo = *m.o;
    write_ctl wc;
    op_hdr& op = wc.op;
    op_ctl& ctl = wc.ctl;
    op_kind& k = wc.k;
    ss_o so;
    u_ss_o(so);
    flag_set flag_temp;
    const int n_open = std::min(c.n_open, ib_openings_max);
    int kk = 0;
    for (int i = 1; i <= n_open; ++i) {
        op.irec_xs = m.ib->op_start(i) + base;
        if (c.type[ix(i - 1)] != open_conveyance) {
            if (m.crossing) {
                op_hdr oc = op;
                flag_set f = flags;
                m.crossing(i, oc, f);
            }
            continue;
        }
        ++kk;
        if (kk > 2) continue;
        const bool is_flow = !ibo.is_no_flow && c.is_flow[ix(i - 1)];
        k_output(jc, m.nd, is_flow, op, c, i - 1, (*m.kr)[ix(kk - 1)], {m.xs_ds, m.rd}, flag_temp);
    }
    // The node's internal-boundary record.
    u_op(op);
    op.n_obj = m.nd.nxs;
    op.irec_xs = m.nd.op_pos + base;
    op.irec_rch = m.nd.op_pos_prev + base;
    node nd = m.nd;
    nd.node_type = node_kind::multiple_opening;
    k.is_ib = true;
    op_ib_out(op, k, ctl, jc, nd, ib_out_pack(ibo, *m.ib, base), flags);
    u_op_ib(k);
    all_lengths(so, m.len_ch_us);
    u_op(op);
    if (!(ibo.is_no_flow && m.setting == 0)) {
        // Section 1 over its whole width.
        xs_o& o = *m.o_us;
        i_clip(*m.xs_us, -1.0e38f, 1.0e38f);
        if (is_defined(o.hp.wsel)) {
            xs_ctl xc;
            u_xs_c(xc);
            hydpar(o.hp.wsel, ibo.q_total, *m.xs_us, xc, o);
        }
        node n1 = m.nd_us;
        n1.q = ibo.q_total;
        if (near(o.hp.eg, ibo.eg_us, 0.02f)) o.hp.eg = ibo.eg_us;
        if (jc.npr == 1 && m.nd_us.nxs >= 1 && m.nd_us.nxs <= mod_data::wsprof.ubound()) {
            wsprof& p = mod_data::wsprof(m.nd_us.nxs);
            p.wsel_prof1 = o.hp.wsel;
            p.egl_prof1 = o.hp.eg;
        }
        upstream_record(jc, n1, *m.xs_us, o, so, *m.co_us, m.setting, false, ibo.f_us);
        return;
    }
    // The openings were not computed: the section after the structure at critical depth.
    op.n_obj = m.nd_ds.nxs;
    op.irec_xs = m.nd_ds.op_pos + base;
    op.irec_rch = m.nd_us.op_pos + base;
    ctl.is_len = true;
    ctl.is_len_here = false;
    ctl.is_len_keep = jc.is_mixflow;
    i_clip(*m.xs_ds, -1.0e38f, 1.0e38f);
    flag_temp = ibo.f_ds;
    critws(m.nd.q, *m.cc_ds, *m.xs_ds, *m.co_ds, *m.o_ds, flag_temp);
    const wse w{m.o_ds->hp.wsel, 0.0f, m.o_ds->hp.wsel};
    op_stand(op, k, ctl, jc, m.nd_ds, *m.xs_ds, *m.o_ds, so, *m.co_ds, w, wc.eb, flag_temp);
    q_dist_record(jc, op, ctl, m.nd_ds, *m.xs_ds, *m.o_ds, so, *m.co_ds, w);
}

}  // namespace wep
