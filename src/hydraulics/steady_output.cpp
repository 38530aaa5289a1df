// Steady output of a node and the stop on a missing coefficient.
#include "hydraulics/steady_output.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hydraulics/hydpar.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"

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

namespace steady_output_hooks {
layout_t layout;
std::function<void(op_hdr&, const op_kind&, const op_ctl&, const job_c&, step_recs&)> md_op_r =
    [](op_hdr&, const op_kind&, const op_ctl&, const job_c&, step_recs&) {};
std::function<void(const job_c&)> volumes = [](const job_c&) {};
std::function<void(const job_c&, const node&, float&, float&)> o_encr = [](const job_c&, const node&, float& l,
                                                                          float& r) { l = r = undefined; };
std::function<void(const job_c&, const node&, float&)> o_ice = [](const job_c&, const node&, float& s) {
    s = undefined;
};
std::function<void(const job_c&, const node&, int)> o_split_xs = [](const job_c&, const node&, int) {};
}  // namespace steady_output_hooks

namespace {
// Logical word k of the section record's image (true when its lowest bit is set).
bool xs_i_logical(const xs_i& xs, std::size_t k) {
    std::vector<uint8_t> img(xs_i_bytes);
    encode_xs_i(img.data(), xs);
    return (img[(k - 1) * 4] & 1u) != 0;
}
}  // namespace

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
    if (s.xs && xs_i_logical(*s.xs, 11835)) s.flags.set_warn(29);
    c.is_len = true;
    if (jc.is_subcritical) {
        c.is_len_here = c.is_sub = true;
    } else {
        c.is_sup = c.is_len_keep = true;
        c.is_sup_only = !jc.is_mixflow;
    }
    const auto& lay = steady_output_hooks::layout;
    const int32_t base = (jc.npr - 1) * lay.per_profile + lay.header;
    op.irec_xs = base + nd.op_pos;
    op.irec_rch = base + nd.op_pos_prev;
    const bool has_ws = nd.nxs >= 1 && nd.nxs <= mod_data::wsprof.ubound();
    op.is_rewrite = jc.is_mixflow && !jc.is_subcritical && has_ws && mod_data::wsprof(nd.nxs).is_sub_result;
    const bool is_q_d = s.xs && s.xs->q_dist.is_on && !op.is_rewrite;
    steady_output_hooks::md_op_r(op, k, c, jc, s);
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
        steady_output_hooks::md_op_r(op2, k, c, jc, s);
        std::swap(s.o, o_qd);
    }
}

void steady_trace(const job_c& jc, int threshold, std::string_view line) {
    if (jc.log_level > threshold && units::is_open(jc.unit_log)) units::write_line(jc.unit_log, line);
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
    if (jc.log_level > 0 && units::is_open(jc.unit_log)) {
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
