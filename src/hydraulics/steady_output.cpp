// Steady output of a node and the stop on a missing coefficient.
#include "hydraulics/steady_output.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hydraulics/hydpar.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "core/state_reset.h"

namespace wep {

void u_op(op_hdr& o) {
    o.is_head = o.is_get_prev = o.w7 = o.is_no_prev = o.w9 = o.is_rewrite = o.w11 = o.w12 = o.is_no_hdf = false;
}
void u_op_c(op_ctl& c) { c = op_ctl{}; }
void u_op_ib(op_kind& k) {
    const bool pump = k.is_pump;
    k = op_kind{};
    k.is_pump = pump;
}

void op_br1(const br_o_rec& br, const weir_o_rec& weir) {
    mod_op::op_br_o = br;
    mod_op::op_weir_o = weir;
}
void op_clv1(const cuv_o_rec& cuv, const std::array<clvrt_o_rec, 10>& clvrt, const weir_o_rec& weir) {
    mod_op::op_cuv_o = cuv;
    mod_op::op_clvrt_o_a = clvrt;
    mod_op::op_weir_o = weir;
}
void op_ib1(const ib_o_rec& ib) { mod_op::op_ib_o = ib; }
void op_pump1(const pump_o& p) { mod_op::op_pump_o = p; }
void op_wi1(const i_weir_o_rec& iw, const weir_o_rec& weir) {
    mod_op::op_i_weir_o = iw;
    mod_op::op_weir_o = weir;
}
void op_wl1(const l_weir_o_rec& lw) { mod_op::op_l_weir_o = lw; }
// Array assignment keeps the destination's storage when the sizes agree and replaces it
// otherwise; an array the source lacks is released.
void op_sto1(const store& st) { deep_copy(mod_op::op_store, st); }

void op_call(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, flag_set& flags) {
    steady_writers_of(jc).md_op_r_node(op, kind, c, jc, nd, flags);
}
void op_pump(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const pump_o& p,
             flag_set& flags) {
    op_pump1(p);
    op_call(op, kind, c, jc, nd, flags);
}
void op_sto(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const store& st,
            flag_set& flags) {
    op_sto1(st);
    op_call(op, kind, c, jc, nd, flags);
}
void op_br(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const br_o_rec& br,
           const weir_o_rec& weir, flag_set& flags) {
    op_br1(br, weir);
    op_call(op, kind, c, jc, nd, flags);
}
void op_clv(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const cuv_o_rec& cuv,
            const std::array<clvrt_o_rec, 10>& clvrt, const weir_o_rec& weir, flag_set& flags) {
    op_clv1(cuv, clvrt, weir);
    op_call(op, kind, c, jc, nd, flags);
}
void op_wi(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const i_weir_o_rec& iw,
           const weir_o_rec& weir, flag_set& flags) {
    op_wi1(iw, weir);
    op_call(op, kind, c, jc, nd, flags);
}
void op_wl(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const l_weir_o_rec& lw,
           flag_set& flags) {
    op_wl1(lw);
    op_call(op, kind, c, jc, nd, flags);
}
void op_ib_out(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd,
               const ib_o_rec& ib, flag_set& flags) {
    op_ib1(ib);
    op_call(op, kind, c, jc, nd, flags);
}

void op_stand(op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& jc, const node& nd, const xs_i& xs,
              const xs_o& o, const ss_o& so, const crit_o& co, const wse& w, const egbreak& eb, flag_set& flags) {
    // The write works on a step record of its own, so the caller's records stay as they are.
    auto s = std::make_unique<step_recs>();
    s->nd = nd;
    *s->xs = xs;
    *s->o = o;
    s->so = so;
    s->co = co;
    s->w = w;
    s->eb = eb;
    s->flags = flags;
    steady_writers_of(jc).md_op_r(op, kind, c, jc, *s);
    flags = s->flags;
}

void op_records_of(const job_c& jc, const node& nd, op_hdr& op) {
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    op.irec_xs = base + nd.op_pos;
    op.irec_rch = base + nd.op_pos_prev;
}

op_node_write op_node_start(const job_c& jc, const node& nd) {
    op_node_write w;
    u_op(w.op);
    u_op_c(w.c);
    u_op_ib(w.k);
    op_records_of(jc, nd, w.op);
    return w;
}

void pump_output(const job_c& jc, const node& nd, pump_o& p, const flag_set& flags) {
    auto [op, c, k] = op_node_start(jc, nd);
    op.n_obj = nd.nxs;
    k.is_pump = true;
    const std::array<int32_t, 8> w = flag_words(flags);
    for (int j = 1; j <= 2; ++j) p.err(j) = w[static_cast<std::size_t>(j - 1)];
    for (int j = 1; j <= 4; ++j) p.warn(j) = w[static_cast<std::size_t>(j + 1)];
    for (int j = 1; j <= 2; ++j) p.note(j) = w[static_cast<std::size_t>(j + 5)];
    flag_set f = flags;
    op_pump(op, k, c, jc, nd, p, f);
}

void st_otput(const job_c& jc, const node& nd, const store& st, flag_set& flags) {
    auto [op, c, k] = op_node_start(jc, nd);
    k.is_sto = true;
    op_sto(op, k, c, jc, nd, st, flags);
}

namespace steady_output_hooks {
layout_t layout;
}  // namespace steady_output_hooks

namespace {
const steady_writers no_writers;  // the writers of a run-control record that carries none
}  // namespace

const steady_writers& steady_writers_of(const job_c& jc) { return jc.writers ? *jc.writers : no_writers; }

void output(const job_c& jc, step_recs& s) {
    op_hdr op;
    output(op, jc, s);
}

void output(op_hdr& op, const job_c& jc, step_recs& s) {
    op_ctl c;
    op_kind k;
    xs_ctl xc;  // the output's own control record
    u_op_c(c);
    u_op_ib(k);
    u_xs_c(xc);
    const node& nd = s.nd;
    op.n_obj = nd.nxs;
    if (s.xs && s.xs->is_chst_moved) s.flags.set_warn(29);
    c.is_len = true;
    if (jc.is_subcritical) {
        c.is_len_here = c.is_sub = true;
    } else {
        c.is_sup = c.is_len_keep = true;
        c.is_sup_only = !jc.is_mixflow;
    }
    op_records_of(jc, nd, op);
    // The step's bookkeeping goes with the step result (values 11, 12, 15 and 16).
    s.so.iter = s.iter;
    s.so.code = s.code;
    s.so.is_conv_end = s.is_conv_end;
    s.so.is_conv = s.is_conv;
    const bool has_ws = nd.nxs >= 1 && nd.nxs <= mod_data::wsprof.ubound();
    op.is_rewrite = jc.is_mixflow && !jc.is_subcritical && has_ws && mod_data::wsprof(nd.nxs).is_sub_result;
    const bool is_q_d = s.xs && s.xs->q_dist.is_on && !op.is_rewrite;
    steady_writers_of(jc).md_op_r(op, k, c, jc, s);
    if (is_q_d && s.o && s.xs) {
        // The section's properties again at the written water surface, with the flow
        // distribution, into the records after the section's first twelve. They are
        // computed into a copy so the caller's result stays as it was.
        xc.is_q_dist = true;
        auto o_qd = std::make_unique<xs_o>(*s.o);
        hydpar(s.o->hp.wsel, s.o->hp.q(1), *s.xs, xc, *o_qd);
        c.is_q_distr = true;
        op_hdr op2 = op;
        op2.irec_xs += 12;
        std::swap(s.o, o_qd);
        steady_writers_of(jc).md_op_r(op2, k, c, jc, s);
        std::swap(s.o, o_qd);
    }
}

namespace {

// The trace unit takes lines when it is standard output (the run's trace unit when it has no
// log file; each line goes whole to the host's output sink, as one record among the host
// lines) or an open file; a unit without a file takes none.
bool is_trace_unit(int unit) { return unit == 6 || units::is_open(unit); }

}  // namespace

void steady_trace(const job_c& jc, int threshold, std::string_view line) {
    if (jc.log_level > threshold && is_trace_unit(jc.unit_log)) units::write_line(jc.unit_log, line);
}

void s_stop(const job_c& jc, int code) {
    std::vector<std::string> lines;
    switch (code) {
        case 3: lines = {"PIER COEFFICIENT FOR YARNELL METHOD IS UNDEFINED", "YARNELL METHOD CANNOT BE PERFORMED", "PROGRAM ABORTED"}; break;
        case 4:
            lines = {"PIER DRAG COEFFICIENT FOR MOMENTUM METHOD IS ", "UNDEFINED",
                     "THE DRAG COEFFICIENT IS REQUIRED FOR THE MOMENTUM METHOD", "IT IS ALSO REQUIRED FOR CLASS B FLOW"};
            break;
        case 5: lines = {"YARNELL METHOD HAS BEEN SELECTED", "HOWEVER, THE BRIDGE HAS NO PIERS", "PROGRAM ABORTED"}; break;
        case 6:
            lines = {"FULL PRESSURE ORIFICE COEFFICIENT IS ", "UNDEFINED", "ORIFICE COEFFICIENT IS REQUIRED FOR PRESSURE FLOW"};
            break;
        case 7:
            lines = {"SLUICE ORIFICE COEFFICIENT IS ", "UNDEFINED", "ORIFICE COEFFICIENT IS REQUIRED FOR PRESSURE FLOW",
                     "EITHER THE COEFFICIENT MUST BE DEFINED, OR ", "THE SLUICE TABLE SHOULD BE TURNED ON"};
            break;
        case 8:
            lines = {"SLOPE CONVEYANCE STARTING METHOD HAS BEEN ", "CHOOSEN", "HOWEVER, THE SLOPE HAS NOT BEEN DEFINED"};
            break;
        default: lines = {"PROGRAM ABORTED"}; break;
    }
    if (jc.log_level > 0 && is_trace_unit(jc.unit_log)) {
        const int u = jc.unit_log;
        const std::string sep = "  " + std::string(78, '*');
        for (const std::string& l : {std::string(), std::string(), sep, std::string(), std::string()}) units::write_line(u, l);
        units::write_line(u, "");
        units::write_line(u, "");
        const bool join = code == 4 || code == 6 || code == 7 || code == 8;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (join && i == 0) {
                units::write_line(u, "    " + lines[0] + lines[1]);
                ++i;
                continue;
            }
            units::write_line(u, "    " + lines[i]);
        }
        units::write_line(u, "");
        units::write_line(u, "");
        for (const std::string& l : {std::string(), std::string(), sep, std::string(), std::string()}) units::write_line(u, l);
    }
    mod_writ::error_stop(lines);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(steady_output_hooks::layout, no_writers);
}  // namespace wep
