// Opening kernels of an inline structure.
#include "structures/inline_openings.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/se_points.h"
#include "structures/culvert_flow_from_energy.h"
#include "structures/culvert_shapes.h"
#include "structures/lateral_culverts.h"

namespace wep {

namespace {

// "For the inline structure at <reach> <river station>".
std::string inline_place(const i_weir_i& iw) {
    std::string s = "For the inline structure at ";
    if (iw.nsec >= 1 && iw.nsec <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(iw.nsec);
        s += rtrim(nd.reach_name) + " " + rtrim(nd.rs_text);
    }
    return s;
}

[[noreturn]] void bays_overlap_stop(const i_weir_i& iw) {
    for (int i = 1; i <= mod_writ::line_a_count; ++i) mod_writ::line_a(i) = "";
    mod_writ::error_stop({"FONT= RED LARGE", "", "ERROR  AT  INLINE STRUCTURE", "", "FONT= RED", inline_place(iw),
                          "there are open top overflow gates that overlap.", "The program does not allow for this.",
                          "Change the gates to closed top or", "adjust the stationg/width so that they",
                          "do not overlap."});
}

[[noreturn]] void bays_full_stop(const i_weir_i& iw) {
    mod_writ::error_stop({"FONT= RED LARGE", "", "ERROR  AT  INLINE STRUCTURE", "", "FONT= RED", inline_place(iw),
                          "there are more open top gate openings than the " + std::to_string(clip_max) +
                              " the crest can hold.",
                          "Reduce the number of open top gates."});
}

// Inserts bay [l, r] into the sorted list of clipped ranges; false when it overlaps or
// touches a range already listed.
bool add_bay(clip& cl, float l, float r, const i_weir_i& iw) {
    const int n = cl.num;
    int at = 0;
    if (n == 0 || l > cl.sta_end(n)) {
        at = n + 1;
    } else if (r < cl.sta_beg(1)) {
        at = 1;
    } else {
        for (int k = 1; k < n; ++k) {
            if (l > cl.sta_end(k) && r < cl.sta_beg(k + 1)) {
                at = k + 1;
                break;
            }
        }
        if (at == 0) return false;
    }
    if (n >= clip_max) bays_full_stop(iw);
    se_insert_pair(cl.sta_beg, cl.sta_end, n, at, l, r);
    cl.num = n + 1;
    cl.is_on = true;
    return true;
}

}  // namespace

opening_flow in_weir(const job_c& jc, float hw, xs_i& xs, const i_weir_i& iw, weir_i& w, weir_c& wc,
                     weir_flow_o& wo) {
    bool any_bay = false;
    for (int k = 1; k <= std::min(iw.num_gate, gate_groups_max); ++k) any_bay = any_bay || iw.gate(k).is_open_top;
    clip& cl = weir_clip_list(xs);
    const clip saved = cl;
    if (any_bay) {
        cl.num = 0;
        cl.is_on = false;
        for (int k = 1; k <= std::min(iw.num_gate, gate_groups_max); ++k) {
            const gate_i& g = iw.gate(k);
            if (!g.is_open_top) continue;
            for (int i = 1; i <= std::min(g.num_open, 25); ++i) {
                const float half = 0.5f * g.width;
                if (!add_bay(cl, g.sta(i) - half, g.sta(i) + half, iw)) bays_overlap_stop(iw);
            }
        }
    }
    const weir_dq dq = weir(jc, hw, xs, w, wc, wo);
    wo.eg = hw;
    cl = saved;
    return {wo.q, dq.dz_up, dq.dz_dn};
}

opening_flow wi_clv(const job_c& jc, const i_weir_i& iw, iw_flow_c& c, iw_flow_o& o) {
    opening_flow sum;
    const bool is_reversed = jc.is_steady && !c.is_flow_pos;
    float total = 0.0f;
    const int n = std::clamp(iw.num_clv, 0, 10);
    for (int j = 1; j <= n; ++j) {
        clvrt_i g = iw.clvrt(j);
        iw_clv_o& r = o.clv(j);
        r.is_flowing = false;
        r.o.q_group = 0.0f;
        if (c.eg_hw > iw.elmin_clv) {
            g.inv_us_eff = g.inv_us;
            g.inv_ds_eff = g.inv_ds;
            if (c.ws_hw > std::max(g.inv_us, g.inv_ds)) {
                const bool is_held = c.clv_hold == 2 && g.control_mode == 0 && c.is_clv_held_pos == c.is_flow_pos &&
                                     (c.clv_control_held(j) == 1 || c.clv_control_held(j) == 2);
                if (is_held) g.control_mode = c.clv_control_held(j);
                if (c.clv_hold == 2 && c.is_clv_held_pos == c.is_flow_pos) g.outlet_mode = c.clv_outlet_held(j);
                // An unsteady step's rows take the flow's slopes from the energies the barrel
                // needs: the secant slopes leave a wide barrel at a small difference of energy
                // with none, and give the tailwater a tenth of the headwater's slope where the
                // tailwater sets the outlet's depth under the crown. Evaluations outside the
                // step's held controls (known stages or flows at the structure, profiles) keep
                // the secant slopes.
                const lw_clv_flow f = lw_clv(jc.is_unsteady, 0.001f, g, c.eg_hw, c.ws_hw, c.eg_tw, c.ws_tw, 20,
                                             c.clv_hold != 0);
                if (c.clv_hold == 1) {
                    c.clv_control_held(j) = f.e.c.control_used;
                    // Full also where the tailwater stands under the crown but runs faster
                    // than the barrel and its energy puts the outlet at the crown: held part
                    // full, the outlet would stand below the tailwater's energy line and the
                    // barrel would pass a large flow for no difference of energy.
                    // With an exit loss under 1 the outlet's form is its own finding of this
                    // iteration (the stage the recovered velocity head gives at the crown).
                    const float crown = g.inv_ds_eff + g.rise_eff;
                    const bool is_full =
                        g.kx < 1.0f ? f.e.c.is_out_full
                                    : c.ws_tw >= crown ||
                                          (f.e.c.control_used == 2 && f.q > 0.0f &&
                                           c.eg_tw >= crown + c_props(g.rise_eff, f.q, f.e.g).vel_head);
                    c.clv_outlet_held(j) = is_full ? 1 : 2;
                }
                r.o = f.e.o;
                const opening_flow b{f.q, f.dqdz_us, f.dqdz_ds};
                const float nb = static_cast<float>(g.num_barrel);
                // The group's derivatives carry its barrels as its flow does.
                float d_up = nb * b.dq_up, d_dn = nb * b.dq_dn;
                if (is_reversed) {
                    const float t = d_up;
                    d_up = -d_dn;
                    d_dn = -t;
                }
                sum.dq_up += d_up;
                sum.dq_dn += d_dn;
                r.o.q_group = nb * b.q;
                r.is_flowing = true;
                total += r.o.q_group;
            }
        }
        r.num_barrel = g.num_barrel;
        r.inv_us = g.inv_us_eff;
        r.inv_ds = g.inv_ds_eff;
        r.name = g.name;
    }
    c.q_clv = o.q_clv = sum.q = total;
    o.num_clv = iw.num_clv;
    return sum;
}

opening_flow wi_irc(i_weir_i& iw, iw_flow_c& c, iw_flow_o& o) {
    opening_flow r;
    const int n = std::clamp(iw.num_rc, 0, 50);
    const float hw = c.ws_hw;
    const bool is_warn = !mod_time::is_warmup && !mod_data::job_c_sav.is_icond;
    if (n >= 1) {
        const float* z = &iw.rc_elev(1);
        const float* q = &iw.rc_q(1);
        if (hw < z[0]) {
            r.q = q[0];
            if (q[0] > 0.0f && hw < z[0] - 0.01f && is_warn) iw.is_rc_below = true;
        } else if (hw > z[n - 1]) {
            r.q = q[n - 1];
            if (hw > z[n - 1] + 0.01f && is_warn) iw.is_rc_above = true;
        } else if (n == 1) {
            r.q = q[0];
        } else {
            // The segment ending at the headwater, or the first one at z(1).
            int k = 1;
            bool exact = false;
            findct(z, n, hw, k, exact);
            k = std::clamp(k, 2, n);
            intrpt_dz(z[k - 2], z[k - 1], hw, q[k - 2], q[k - 1], r.q, r.dq_up);
        }
    }
    c.q_rc = o.q_rc = r.q;
    return r;
}

lw_pipe_flow wi_pipe(const i_weir_i& iw, iw_flow_c& c, const weir_i& w, weir_c& wc) {
    weir_i pipe = w;
    pipe.coef = iw.breach.coef_pipe_entr;
    const lw_pipe_flow r = lev_breach_pipe(c.eg_hw, c.ws_hw, c.ws_tw, iw.breach, pipe, wc);
    c.is_pipe_flow = r.q > 0.0f;
    return r;
}

}  // namespace wep
