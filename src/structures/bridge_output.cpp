// Places and values of a bridge node's records in the steady results file.
#include "structures/bridge_output.h"

#include <algorithm>
#include <memory>

#include "core/markers.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_records.h"
#include "state/mod_data.h"
#include "structures/culvert_road_weir.h"

namespace wep {

namespace {
// Turns the final water surfaces and energies of a bridge into section results and writes them at
// fixed record places. b_output writes the bridge's own record, then hands a single opening to
// b_sin_op and one of several to b_mul_op. Both recompute each section from bo, put its energy
// back into bo and pass the result to op_stand, with places from b_out_sin_pos or b_out_mul_pos.
// b_sin_op then calls b_op for the road and b_s_op_c for the approach sections. That order
// matters, because b_op reads those energies and overwrites the results of sections 2 and 3.
bool b_out_defined(float v) { return v < 3.0e38f; }

// Sections, methods and warnings are numbered from 1, arrays from 0. The number must be at least
// 1, since 0 would wrap to a huge index.
std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }


// Reach lengths of a standard-step block: the weighted one first, then left overbank,
// channel, right overbank.
void set_lengths(ss_o& so, float w, float l, float c, float r) {
    so.reach_len(1) = w;
    so.reach_len(2) = l;
    so.reach_len(3) = c;
    so.reach_len(4) = r;
}

// Section i's result stands in for a section that was not written: the write's water-surface
// triple at the section's water surface.
wse wse_at(float ws) { return wse{ws, 0.0f, ws}; }

// Mixed-profile record of section number nxs (nullptr when there is none).
wsprof* mix_of(const b_out_recs& r, int32_t nxs) {
    // Callers test the pointer, so a run without mixed-profile records, or a section number
    // outside them, just skips the update.
    if (!r.mix || nxs < 1 || nxs > r.mix->ubound()) return nullptr;
    return &(*r.mix)(nxs);
}

// Section number of section i of the bridge.
int32_t sec_nxs(const b_out_recs& r, int i) {
    if (i == 1) return r.nd[0].nxs;
    if (i == 4) return r.nd[2].nxs;
    // The two inside sections are stored one after the other: with nxs_in at 40, section 2 is 40
    // and section 3 is 41.
    return r.nxs_in + (i - 2);
}

// The node a section's record is written with.
node sec_node(const b_out_recs& r, int i) {
    node n = r.nd[static_cast<std::size_t>(i <= 2 ? i - 1 : i - 2)];
    if (i == 2 || i == 3) {
        // Both inside sections borrow the bridge's node and differ only in the section number.
        n = r.nd[1];
        n.nxs = sec_nxs(r, i);
    }
    return n;
}

// Encroachment values of the section input that go with its result.
void copy_encroachment(const xs_i& xs, xs_o& o) {
    o.is_encr = xs.encr_opt.is_encr;
    if (!o.is_encr) return;
    const float l = xs.encrbl.sta_l, rr = xs.encrbl.sta_r;
    // The switch is copied even when a station is undefined; the stations and distances then keep
    // what the result held.
    if (!b_out_defined(l) || !b_out_defined(rr)) return;
    // Distances count outwards from the middle of the channel: banks at 100 and 200 give 150, so
    // stations 90 and 230 lie 60 and 80 away.
    const float centre = (xs.chst_l + xs.chst_r) / 2.0f;
    o.sta_encr_l = l;
    o.sta_encr_r = rr;
    o.encr.dist_l = centre - l;
    o.encr.dist_r = rr - centre;
}

// Properties of a section at a water surface; a water surface the answer left undefined gives
// an undefined result (the write then keeps only the section's header values).
void section_at(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o) {
    if (b_out_defined(ws)) {
        hydpar(ws, q, xs, xc, o);
    } else {
        u_xs_o(o);
    }
}

float opening_flow(const br_o& bo) {
    const int m = bo.method_f;
    // A method number outside the table falls back on the total flow.
    return m >= 1 && m <= br_n_methods ? bo.q_br_by_method[ix(m)] : bo.q_total;
}

// Lowest ground of a section (undefined without ground).
float lowest_ground(const xs_i& xs) {
    float z = undefined;
    for (int k = 1; k <= xs.se.num; ++k) z = std::min(z, xs.se.el(k));
    // Without ground points the result stays undefined, and the tests for water above the ground
    // then fail.
    return z;
}

}  // namespace

std::array<float, 3> b_weir_split(const b_out_recs& r) {
    const weir_flow_o& w = r.weir;
    // Undefined parts, rather than zeros, tell b_op_prs_split that there is no weir flow to add.
    if (!(w.q > 0.0f && w.q <= 3.0e38f)) return {undefined, undefined, undefined};
    return {w.q_lob, w.q_ch, w.q_rob};
}

void b_op_prs(b_out_recs& r, int i, xs_o& o, ss_o* so) {
    const br_o& bo = *r.bo;
    // Without flow over the road, or without a water surface, the result stays as hydpar left it.
    if (!(r.weir.q > 0.0f && r.weir.q <= 3.0e38f) || !b_out_defined(o.hp.wsel)) return;
    xs_i& xs = *r.xs[ix(i)];
    auto open = std::make_unique<xs_o>();
    xs_ctl xc;
    u_xs_c(xc);
    xc.method = 4;
    // The opening is computed into a result of its own, because the areas in o, taken with the
    // whole flow, are still needed for the velocities.
    hydpar(o.hp.wsel, bo.q_br_by_method[ix(br_method::pressure)], xs, xc, *open);
    const b_prs_sub sub = b_op_prs_split({o.hp.area(2), o.hp.area(3), o.hp.area(4)},
                                         {open->hp.q(2), open->hp.q(3), open->hp.q(4)}, b_weir_split(r), bo.q_total);
    for (int k = 0; k < 3; ++k) {
        o.hp.q(k + 2) = sub.q[ix(k + 1)];
        o.hp.vel(k + 2) = sub.v[ix(k + 1)];
    }
    o.hp.q(1) = bo.q_total;
    o.hp.vel(1) = sub.v_total;
    // What the conveyances give no longer holds for the split flows: the conveyances, the
    // velocity and momentum coefficients and the two Froude numbers (the last four words of
    // the block), and the friction slope of the section's standard-step block.
    for (int k = 1; k <= 4; ++k) o.hp.k(k) = undefined;
    o.hp.alpha = o.hp.beta = o.hp.fr_t = o.hp.fr_m = undefined;
    if (so) so->sf = undefined;
}

void b_op(b_out_recs& r) {
    br_o& bo = *r.bo;
    // Both road sections are needed; with one missing, the results of sections 2 and 3 stay as
    // they are.
    if (!r.road[0] || !r.road[1]) return;
    flag_set f;
    auto work = std::make_unique<xs_o>();
    const float q = bo.q_total;
    // Flow over the road: the road sections at the final energies of sections 1 and 4.
    if (bo.is_weir_flow) {
        // What the opening does not carry goes over the road: 1000 in total with 700 through the
        // opening leaves 300.
        const float qw = q - opening_flow(bo);
        if (qw > 0.0f && b_out_defined(qw)) {
            crit_ctl cc = *r.cc;
            crit_o cw;
            u_crit_o(cw);
            critws(qw, cc, *r.road[1], cw, *work, f);
            // Finds the road's water surface for a given energy. The hydpar call at the energy
            // level supplies the known block that wsafib starts from.
            auto at_energy = [&](float eg, xs_i& road, xs_o& o) {
                xs_ctl xc;
                u_xs_c(xc);
                hydpar(eg, qw, road, xc, o);
                hyd_pr known = o.hp, calc{};
                egbreak eb;
                u_egbreak(eb);
                crit_o co;
                u_crit_o(co);
                wsafib(true, qw, eg, road, known, cc, false, -undefined, eb, o, calc, co, f);
            };
            // (an energy at or below the road's lowest point has no water on the road)
            const float eg4 = bo.eg_f[3], eg1 = bo.eg_f[0];
            // The downstream energy must also exceed the critical energy of the road flow. The
            // result goes into the place of section 3, and the upstream one below into that of
            // section 2.
            if (b_out_defined(eg4) && eg4 > cw.eg && eg4 > lowest_ground(*r.road[1])) at_energy(eg4, *r.road[1], *r.o[2]);
            if (b_out_defined(eg1) && eg1 > lowest_ground(*r.road[0])) at_energy(eg1, *r.road[0], *r.o[1]);
        }
    }
    // Water above the road: the flow divides between road and opening by conveyance, and the
    // section's result keeps the road's part.
    for (int i : {2, 3}) {
        // Section 2 goes with the upstream road and section 3 with the downstream one.
        xs_i& road = *r.road[ix(i - 1)];
        const float ws = bo.wsel_f[ix(i)];
        if (!b_out_defined(ws) || !(ws > lowest_ground(road))) continue;
        xs_ctl xr, xb;
        u_xs_c(xr);
        u_xs_c(xb);
        xb.method = 4;
        xs_o& o = *r.o[ix(i)];
        hydpar(ws, q, road, xr, o);
        const float kr = b_out_defined(o.hp.k(1)) ? o.hp.k(1) : 0.0f;
        hydpar(ws, q, *r.xs[ix(i)], xb, *work);
        const float kb = b_out_defined(work->hp.k(1)) ? work->hp.k(1) : 0.0f;
        // Without conveyance in either part there is nothing to divide by.
        if (!(kr + kb > 0.0f)) continue;
        // With 1000 in total and conveyances of 200 for the road and 800 for the opening, the road
        // gets 200.
        const float qr = q * kr / (kr + kb), qb = q * kb / (kr + kb);
        hydpar(ws, qb, *r.xs[ix(i)], xb, *work);
        hydpar(ws, qr, road, xr, o);
    }
}

namespace {

// The encroachment of an approach record placed again for the water surface ws that is
// written, and the record's properties with it (a copy of the section: the record itself
// keeps its stations). The water surface is given, so an equal-conveyance target search
// (method 5) places its stations as the target-reduction method does (method 4).
void approach_encroachment(const job_c& jc, const b_out_recs& r, const node& nd, const xs_i& xs, float ws, xs_o& o) {
    // The profile's own mixed records are used when the caller has them, else the global ones.
    Array1<wsprof>& wsp = r.mix ? *r.mix : mod_data::wsprof;
    step_recs s;
    s.nd = nd;
    *s.xs = xs;
    if (s.xs->encr_opt.method == 5) s.xs->encr_opt.method = 4;
    u_xs_c(s.xc);
    if (r.cc) s.cc = *r.cc;
    *s.o = o;
    hyd_pr known = o.hp, calc = o.hp;
    encroach(jc, false, s, known, calc, wsp);
    section_at(ws, nd.q, *s.xs, s.xc, *s.o);
    encroach(jc, true, s, known, calc, wsp);
    o = *s.o;
}

}  // namespace

void b_s_op_c(const job_c& jc, b_out_recs& r) {
    const br_o& bo = *r.bo;
    co_run* cr = r.cr;
    // The approach sections exist only where the contracted method was run, even if another method
    // gave the final answer.
    if (!bo.is_m3_done || !cr) return;
    const bool is_co = bo.method_f == br_method::contracted;
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    auto o = std::make_unique<xs_o>();
    op_kind k;
    u_op_ib(k);
    // The second approach section belongs to a bridge with guide banks and is written before the
    // first.
    for (int n = cr->ci.is_guide ? 2 : 1; n >= 1; --n) {
        const std::size_t a = ix(n);
        if (!cr->app[a]) continue;
        xs_i& xs = *cr->app[a];
        const node& nd = cr->app_nd[a];
        // With the contracted method as the answer its own values are written, else the plain
        // ones; water surface, step block and flags must come from the same set.
        const float ws = is_co ? cr->ws_app_co[a] : cr->ws_app[a];
        ss_o so = is_co ? cr->ss[a] : cr->ss_plain[a];
        flag_set f = is_co ? cr->flags_app[a] : cr->flags_plain[a];
        if (n == 1) {
            so.reach_len(2) = nd.len_lob;
            so.reach_len(3) = nd.len_ch;
            so.reach_len(4) = nd.len_rob;
        }
        xs_ctl xc;
        u_xs_c(xc);
        section_at(ws, nd.q, xs, xc, *o);
        if (xs.encr_opt.is_encr && xs.encr_opt.method >= 1 && xs.encr_opt.method <= 5) {
            approach_encroachment(jc, r, nd, xs, ws, *o);
        } else {
            copy_encroachment(xs, *o);
        }
        if (xs.is_chst_moved) f.set_warn(29);
        op_hdr op;
        u_op(op);
        op.n_obj = nd.nxs;
        op.irec_xs = nd.op_pos + base;
        op.irec_rch = nd.op_pos_prev + base;
        if (wsprof* m = mix_of(r, nd.nxs)) {
            m->wsel = o->hp.wsel;
            m->egl = o->hp.eg;
            if (jc.npr == 1) {
                m->wsel_prof1 = o->hp.wsel;
                m->egl_prof1 = o->hp.eg;
            }
            const float sf = o->sf_mom(1);
            // Slopes of 0.01 or less, and undefined ones, are not kept as a subcritical result.
            if (sf > 0.01f && sf < 3.0e38f) {
                m->sf_sub = sf;
                m->wsel_sub = o->hp.wsel;
            }
        }
        op_ctl c;
        u_op_c(c);
        c.is_len_here = c.is_len = c.is_sub = true;
        const crit_o& co = cr->app_co[a];
        egbreak eb;
        u_egbreak(eb);
        op_stand(op, k, c, jc, nd, xs, *o, so, co, wse_at(o->hp.wsel), eb, f);
        if (xs.q_dist.is_on) {
            op_ctl cq = c;
            cq.is_q_distr = true;
            // The flow distribution lies 12 words after the section's record. op is set up afresh
            // for each approach section, so the shift does not carry over.
            op.irec_xs += 12;
            // The flags went out with the main record, so the distribution record gets an empty
            // set.
            flag_set none;
            xs_ctl xq;
            u_xs_c(xq);
            xq.is_q_dist = true;
            auto d = std::make_unique<xs_o>();
            section_at(ws, nd.q, xs, xq, *d);
            op_stand(op, k, cq, jc, nd, xs, *d, so, co, wse_at(d->hp.wsel), eb, none);
        }
    }
}

br_o_rec b_out_pack(const br_o& bo) {
    br_o_rec rec;
    // Words that are not set below stay undefined.
    rec.fill_undefined();
    rec.set_r4(401, bo.q_total);
    for (int m = 1; m <= br_n_methods; ++m) {
        // Each method takes four words, one per section: method 2 at section 3 goes to 402 + 4 + 2
        // = 408.
        for (int i = 1; i <= 4; ++i) rec.set_r4(402 + 4 * (m - 1) + (i - 1), bo.wsel_m[ix(m)][ix(i)]);
        rec.set_r4(437 + m, bo.q_br_by_method[ix(m)]);
        rec.set_r4(444 + m, bo.eg_m[ix(m)]);
    }
    for (int i = 1; i <= 4; ++i) {
        rec.set_r4(429 + i, bo.wsel_f[ix(i)]);
        rec.set_r4(433 + i, bo.eg_f[ix(i)]);
    }
    rec.set_i4(486, bo.method_f);
    const std::array<int32_t, 8> fw = flag_words(bo.flag_node);
    for (int k = 0; k < 8; ++k) rec.set_i4(781 + k, fw[static_cast<std::size_t>(k)]);
    return rec;
}

void b_output(const job_c& jc, b_out_recs& r, bool has_results, int n_open, int open_no, op_hdr& op, ib_out& ibo,
              flag_set& flags) {
    op_ctl c;
    op_kind k;
    u_op_c(c);
    u_op_ib(k);
    weir_o_rec weir = weir_o_words(r.weir);
    // Must come before op_br, so that the bridge record carries neither old flags nor old weir
    // values.
    if (!has_results) {
        f_reset(flags);
        weir.fill_undefined();
    }
    k.is_br = true;
    c.is_len = true;
    r.nd[1].node_type = node_kind::bridge;
    op_br(op, k, c, jc, r.nd[1], b_out_pack(*r.bo), weir, flags);
    if (n_open < 2) {
        b_sin_op(jc, r, op);
    } else {
        // b_mul_op subtracts this 4 again to get back to the opening's bridge record.
        op.irec_xs += 4;
        b_mul_op(jc, r, has_results, open_no, op, ibo);
    }
}

void b_sin_op(const job_c& jc, b_out_recs& r, const op_hdr& op_br) {
    br_o& bo = *r.bo;
    const br_in& bi = *r.bi;
    const bool is_sub = jc.is_subcritical;
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    op_hdr op = op_br;
    op_ctl set_up;
    op_kind k;
    u_op_c(set_up);
    u_op_ib(k);
    const float q = r.bc->q_total;
    const int method23 = bo.method_f == br_method::ss_weir ? 4 : 0;
    set_up.is_len = true;
    if (is_sub) {
        set_up.is_len_here = set_up.is_sub = true;
    } else {
        set_up.is_len_keep = set_up.is_sup = true;
        set_up.is_sup_only = !jc.is_mixflow;
    }
    // The switches set next depend on which section comes first in this order.
    const std::vector<int> order = b_out_sin_order(is_sub, bo.method_f, bo.is_ds_below_crit, bo.is_us_above_crit);
    // Switches of the first record when the known outer section is written too.
    bool first_get_prev = false, first_partial = false, first_rewrite = false;
    if (is_sub && order.front() == 4) {
        first_get_prev = true;
        // Section 4 below critical is a supercritical result inside a subcritical profile, so its
        // record takes the supercritical switches. If a mixed run already holds a subcritical
        // result there, the write is partial.
        if (bo.is_ds_below_crit) {
            set_up.is_len_here = false;
            set_up.is_len = set_up.is_len_keep = set_up.is_sup = true;
            const wsprof* m4 = mix_of(r, sec_nxs(r, 4));
            if (jc.is_mixflow && m4 && m4->is_sub_result) first_partial = true;
        }
    } else if (!is_sub && order.front() == 1) {
        first_get_prev = true;
        const wsprof* m1 = mix_of(r, sec_nxs(r, 1));
        if (jc.is_mixflow && m1 && m1->is_sub_result) first_rewrite = true;
    }
    // In an unsteady run with this mark the inside sections keep the results they have, and the
    // road, approach and repeated records are left out.
    const bool is_mp_skip = jc.is_unsteady && bo.is_skip;
    auto work = std::make_unique<xs_o>();
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int i = order[n];
        op_ctl c = set_up;
        if (n == 0) {
            op.is_get_prev = first_get_prev;
            c.is_partial = first_partial;
            op.is_rewrite = first_rewrite;
        }
        flag_set f = bo.flag_f[ix(i)];
        xs_i& xs = *r.xs[ix(i)];
        xs_o& o = *r.o[ix(i)];
        const bool inside = i == 2 || i == 3;
        // Energy answer computed supercritical inside the bridge of a subcritical profile.
        if (bo.method_f == br_method::energy && is_sub && inside && bo.is_sup[ix(i)]) {
            // The previous record is asked for only at the last supercritical section: with 3 and
            // 2 both supercritical in the order 3, 2, 1, that is section 2.
            const int next = n + 1 < order.size() ? order[n + 1] : i;
            op.is_get_prev = !bo.is_sup[ix(next)];
            c.is_len = c.is_len_keep = c.is_sup = true;
            c.is_len_here = c.is_sub = false;
        }
        xs_ctl xc;
        u_xs_c(xc);
        if (inside) {
            xc.method = method23;
            if (method23 == 4) f.set_note(60);
        } else {
            // Outer sections get their distribution with the main computation, so their
            // distribution record can use the same result.
            xc.is_q_dist = xs.q_dist.is_on;
        }
        // Standard-step block of the section.
        ss_o so;
        u_ss_o(so);
        // The energy method has real step blocks; the other answers get only the reach lengths.
        if (!bo.is_neg && (bo.method_f == br_method::energy)) {
            so = bo.ss_m5[ix(i)];
        } else if (i == 1) {
            set_lengths(so, bi.length_us, bi.length_us, bi.length_us, bi.length_us);
        } else if (!is_sub) {
            // A supercritical profile takes the length back to the section upstream; the
            // subcritical branch below takes the one to the section downstream.
            const float l = i == 2 ? bi.length_us : i == 3 ? bi.length_bridge : bi.length_ds;
            set_lengths(so, l, l, l, l);
        } else if (i == 4) {
            const node& n3 = r.nd[2];
            set_lengths(so, n3.len_ch, n3.len_lob, n3.len_ch, n3.len_rob);
        } else {
            const float l = i == 2 ? bi.length_bridge : bi.length_ds;
            set_lengths(so, l, l, l, l);
        }
        if (i == 1) {
            switch (bi.loss_mode) {
                case 1: f.set_note(35); break;
                case 2: f.set_note(39); break;
                case 3: if (!jc.is_unsteady) f.set_note(40); break;
                case 4: f.set_note(41); break;
                default: break;
            }
        }
        // Properties of the section at the final water surface.
        const float ws = bo.wsel_f[ix(i)];
        if (!(inside && is_mp_skip)) {
            const bool split = bo.method_f == br_method::ss_weir && inside;
            // The weir method passes only the bridge's share through sections 2 and 3, from bc if
            // it is defined there, else from bo. Other answers use the total flow here.
            const float qi = split ? (b_out_defined(r.bc->q_bridge) ? r.bc->q_bridge : bo.q_br(1)) : q;
            section_at(ws, qi, xs, xc, o);
            // Needs the areas from section_at, and comes before the energy is replaced by that of
            // the answer.
            if (bo.method_f == br_method::pressure && inside) b_op_prs(r, i, o, &so);
            // The method's energy takes precedence over the recomputed one. Where it is undefined
            // the computed energy stays, and it is stored in bo below for b_op to read.
            if (b_out_defined(bo.eg_f[ix(i)])) o.hp.eg = bo.eg_f[ix(i)];
        }
        copy_encroachment(xs, o);
        if (xs.is_chst_moved) f.set_warn(29);
        bo.eg_f[ix(i)] = o.hp.eg;
        op.n_obj = sec_nxs(r, i);
        const b_out_pos pos = b_out_sin_pos(i, r.nd, base);
        op.irec_xs = pos.rec;
        op.irec_rch = pos.rec_nb;
        op.is_no_prev = i == 1 && r.nd[0].op_pos == 1;
        // Mixed-profile record of the section.
        if (wsprof* m = mix_of(r, op.n_obj)) {
            m->wsel = o.hp.wsel;
            m->egl = o.hp.eg;
            if (jc.npr == 1) {
                m->wsel_prof1 = o.hp.wsel;
                m->egl_prof1 = o.hp.eg;
            }
            const float sf = o.sf_mom(1);
            if (sf > 0.01f && sf < 3.0e38f) {
                // A purely supercritical run fills the supercritical fields. A subcritical one
                // fills the others, except at a section 4 below critical.
                if (!is_sub && !jc.is_mixflow) {
                    m->sf_sup = sf;
                    m->wsel_sup = o.hp.wsel;
                } else if (is_sub && !(i == 4 && bo.is_ds_below_crit)) {
                    m->sf_sub = sf;
                    m->wsel_sub = o.hp.wsel;
                }
            }
        }
        // Warning 7 is not reported for the two sections inside the bridge.
        if (inside) f.warn[ix(7)] = false;
        const node nd = sec_node(r, i);
        const crit_o& co = (*r.co)[ix(i)];
        egbreak eb;
        u_egbreak(eb);
        op_stand(op, k, c, jc, nd, xs, o, so, co, wse_at(o.hp.wsel), eb, f);
        // Flow-distribution record.
        if (xs.q_dist.is_on) {
            op_ctl cq = c;
            cq.is_q_distr = true;
            op_hdr oq = op;
            oq.irec_xs = pos.rec_fd;
            flag_set none;
            if (!inside) {
                op_stand(oq, k, cq, jc, nd, xs, o, so, co, wse_at(o.hp.wsel), eb, none);
            } else {
                xs_ctl xq;
                u_xs_c(xq);
                xq.is_q_dist = true;
                xq.method = 4;
                // Inside the bridge the distribution covers the flow through the opening, at a
                // water surface no higher than the low chord: 105 under a low chord of 103 is
                // taken at 103.
                float qd = opening_flow(bo);
                const float lc = br_el_max_lc(xs);
                const float ws_d = b_out_defined(lc) ? std::min(ws, lc) : ws;
                // With the energy answer above the high chord the whole section carries water, so
                // the total flow is spread over it.
                if (bo.method_f == br_method::energy && ws > br_el_min_hc(xs)) {
                    xq.method = 0;
                    qd = q;
                }
                hydpar(ws_d, qd, xs, xq, *work);
                op_stand(oq, k, cq, jc, nd, xs, *work, so, co, wse_at(work->hp.wsel), eb, none);
            }
        }
        // These two switches hold for one record and would otherwise carry over to the next
        // section.
        op.is_get_prev = op.is_rewrite = false;
    }
    if (is_mp_skip) return;
    // Runs after the loop, because it puts road results in the places of sections 2 and 3 that the
    // loop has just written.
    b_op(r);
    b_s_op_c(jc, r);
    // Sections 2 and 3 once more: the reach lengths of the energy method's steps.
    for (int i : {2, 3}) {
        op_ctl c;
        u_op_c(c);
        c.is_len_here = c.is_len = c.is_len_only = true;
        op.irec_xs = b_out_sin_pos(i, r.nd, base).rec;
        op.n_obj = sec_nxs(r, i);
        flag_set f = bo.flag_f[ix(i)];
        egbreak eb;
        u_egbreak(eb);
        op_stand(op, k, c, jc, sec_node(r, i), *r.xs[ix(i)], *r.o[ix(i)], bo.ss_m5[ix(i)], (*r.co)[ix(i)],
                 wse_at(r.o[ix(i)]->hp.wsel), eb, f);
    }
}

void b_mul_op(const job_c& jc, b_out_recs& r, bool has_results, int open_no, op_hdr& op, ib_out& ibo) {
    br_o& bo = *r.bo;
    const int32_t p = op.irec_xs - 4;  // the opening's bridge record
    op.irec_xs += 36;
    op_ctl c;
    op_kind k;
    u_op_c(c);
    u_op_ib(k);
    egbreak eb;
    u_egbreak(eb);
    if (!has_results) {
        flag_set f;
        auto o = std::make_unique<xs_o>();
        u_xs_o(*o);
        crit_o co;
        u_crit_o(co);
        ss_o so;
        u_ss_o(so);
        const wse w{undefined, undefined, undefined};
        // An opening without results still gets its four sections, as header values only, so that
        // its places in the file are filled.
        c.is_head_only = true;
        for (int i : {4, 3, 2, 1}) {
            op.irec_xs = b_out_mul_pos(i, p, 0).rec;
            op.n_obj = sec_nxs(r, i);
            node nd = sec_node(r, i);
            nd.node_type = node_kind::cross_section;
            op_stand(op, k, c, jc, nd, *r.xs[ix(i)], *o, so, co, w, eb, f);
        }
        return;
    }
    const float q = bo.q_total;
    c.is_len_here = c.is_len = c.is_sub = c.is_no_chan_warn = true;
    c.is_sup = c.is_head_only = false;
    auto work = std::make_unique<xs_o>();
    bool first = true;
    for (int i : {4, 3, 2, 1}) {
        xs_i& xs = *r.xs[ix(i)];
        xs_o& o = *r.o[ix(i)];
        const bool inside = i == 2 || i == 3;
        ss_o so;
        u_ss_o(so);
        if (bo.method_f == br_method::energy) so = bo.ss_m5[ix(i)];
        // Sections 1 to 3 take the reach lengths of the upstream node; those of section 1 are then
        // replaced by the bridge's own upstream length.
        const node& nl = i == 4 ? r.nd[2] : r.nd[0];
        so.reach_len(2) = nl.len_lob;
        so.reach_len(3) = nl.len_ch;
        so.reach_len(4) = nl.len_rob;
        if (i == 1) set_lengths(so, r.bi->length_us, r.bi->length_us, r.bi->length_us, r.bi->length_us);
        xs_ctl xc;
        u_xs_c(xc);
        float qi = q;
        if (inside) {
            xc.method = bo.method_f == br_method::energy ? 0 : 4;
            qi = opening_flow(bo);
        }
        section_at(bo.wsel_f[ix(i)], qi, xs, xc, o);
        if (b_out_defined(bo.eg_f[ix(i)])) o.hp.eg = bo.eg_f[ix(i)];
        crit_o& co = (*r.co)[ix(i)];
        flag_set f = bo.flag_f[ix(i)];
        // Section 4 is checked again when it is dry or its energy is over 1.0 above the downstream
        // energy. With 100.0 downstream, 101.5 here and a critical energy of 100.8, the critical
        // result replaces it.
        if (i == 4 && (o.is_dry || o.hp.eg > ibo.eg_ds + 1.0f)) {
            crit_o cw;
            u_crit_o(cw);
            critws(q, *r.cc, xs, cw, *work, f);
            if (o.is_dry || ibo.eg_ds < cw.eg) {
                o = *work;
                co = cw;
            }
        }
        if (xs.is_chst_moved) f.set_warn(29);
        bo.eg_f[ix(i)] = o.hp.eg;
        op.n_obj = sec_nxs(r, i);
        if (i == 2) {
            // ibo collects maxima over the openings, so it must be set before the first one. On a
            // tie the earlier opening keeps its number.
            if (b_out_defined(o.hp.wsel) && o.hp.wsel > ibo.ws2_max) {
                ibo.ws2_max = o.hp.wsel;
                ibo.open_ws2 = open_no;
            }
            if (b_out_defined(o.hp.eg)) ibo.eg2_max = std::max(ibo.eg2_max, o.hp.eg);
        } else if (i == 3) {
            if (b_out_defined(o.hp.wsel)) ibo.ws3_max = std::max(ibo.ws3_max, o.hp.wsel);
            if (b_out_defined(o.hp.eg)) ibo.eg3_max = std::max(ibo.eg3_max, o.hp.eg);
        }
        // Only the first profile updates the mixed records here, and section 4 is left alone.
        if (jc.npr == 1 && i <= 3) {
            if (wsprof* m = mix_of(r, op.n_obj)) {
                m->wsel = o.hp.wsel;
                m->egl = o.hp.eg;
            }
        }
        node nd = sec_node(r, i);
        nd.node_type = node_kind::cross_section;
        // The record shows the opening's total flow, even where the inside properties were
        // computed with the bridge's part alone.
        nd.q = q;
        const b_out_pos pos = b_out_mul_pos(i, p, 0);
        op.irec_xs = pos.rec;
        op.is_no_prev = first;
        op.is_no_hdf = i == 4;
        if (inside) f.warn[ix(7)] = false;
        op_stand(op, k, c, jc, nd, xs, o, so, co, wse_at(o.hp.wsel), eb, f);
        // Unlike a single opening, only the inside sections get a distribution record here; the
        // outer ones have no place set for it.
        if (inside && xs.q_dist.is_on) {
            op_ctl cq = c;
            cq.is_q_distr = true;
            op_hdr oq = op;
            oq.irec_xs = pos.rec_fd;
            flag_set none;
            xs_ctl xq = xc;
            xq.is_q_dist = true;
            hydpar(o.hp.wsel, qi, xs, xq, *work);
            op_stand(oq, k, cq, jc, nd, xs, *work, so, co, wse_at(o.hp.wsel), eb, none);
        }
        op.is_no_prev = op.is_no_hdf = false;
        first = false;
    }
}

b_out_pos b_out_sin_pos(int sec, const std::array<node, 3>& nd, int32_t base) {
    // Inside sections are placed from the bridge record: with n at 50, sections 2 and 3 are at 54
    // and 66 and their distributions at 78 and 99. The outer sections have places of their own.
    const int32_t n = nd[1].op_pos;
    b_out_pos p;
    switch (sec) {
        case 1:
            p.rec = nd[0].op_pos;
            p.rec_nb = nd[1].op_pos_prev;
            p.rec_fd = p.rec + 12;
            break;
        case 2:
            p.rec = n + 4;
            p.rec_nb = nd[0].op_pos;
            p.rec_fd = n + 28;
            break;
        case 3:
            p.rec = n + 16;
            p.rec_nb = n + 4;
            p.rec_fd = n + 49;
            break;
        default:
            p.rec = nd[2].op_pos;
            p.rec_nb = n + 16;
            p.rec_fd = p.rec + 12;
            break;
    }
    // The case values are relative to the profile, so its base is added to all three at the end.
    p.rec += base;
    p.rec_nb += base;
    p.rec_fd += base;
    return p;
}

b_out_pos b_out_mul_pos(int sec, int32_t p, int32_t base) {
    b_out_pos o;
    // Here all four sections follow the opening's record, 12 words apart: p at 100 and base 0 give
    // 104, 116, 128 and 140. The distributions of sections 2 and 3 follow at 152 and 173.
    o.rec = base + p + 4 + 12 * (sec - 1);
    if (sec == 2) o.rec_fd = base + p + 52;
    if (sec == 3) o.rec_fd = base + p + 73;
    return o;
}

std::vector<int> b_out_sin_order(bool is_sub, int method_f, bool is_ds_below_crit, bool is_us_above_crit) {
    if (is_sub) {
        std::vector<int> s;
        // The known section 4 is normally left out. The contracted method and a downstream end
        // below critical put it first, giving 4, 3, 2, 1.
        if (method_f == 3 || is_ds_below_crit) s.push_back(4);
        for (int i : {3, 2, 1}) s.push_back(i);
        return s;
    }
    std::vector<int> s;
    // In the same way, a supercritical order is 2, 3, 4 unless section 1 has to be written again.
    if (is_us_above_crit) s.push_back(1);
    for (int i : {2, 3, 4}) s.push_back(i);
    return s;
}

b_prs_sub b_op_prs_split(const std::array<float, 3>& area, const std::array<float, 3>& q_open,
                         const std::array<float, 3>& q_weir, float q_total) {
    b_prs_sub r;
    float a_total = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        // The area counts towards the total even if this part has no flow, so the mean velocity is
        // over the whole wetted area.
        if (b_out_defined(area[k])) a_total += area[k];
        const bool has_o = b_out_defined(q_open[k]), has_w = b_out_defined(q_weir[k]);
        if (!has_o && !has_w) {
            r.q[k] = undefined;
            r.v[k] = undefined;
            continue;
        }
        // A part with only one of the two flows takes the other as zero. With 300 in the opening,
        // 50 over the road and an area of 100, the flow is 350 and the velocity 3.5.
        r.q[k] = (has_o ? q_open[k] : 0.0f) + (has_w ? q_weir[k] : 0.0f);
        r.v[k] = b_out_defined(area[k]) && area[k] > 0.0f ? r.q[k] / area[k] : undefined;
    }
    r.v_total = a_total > 0.0f ? q_total / a_total : undefined;
    return r;
}

}  // namespace wep
