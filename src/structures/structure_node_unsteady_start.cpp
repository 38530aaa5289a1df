// Starting profile of an unsteady run at a culvert crossing, a bridge or a multiple-opening
// node: the section upstream of the crossing takes the headwater that the crossing's family
// of rating curves gives for the starting flow and the tailwater, so that the unsteady run
// starts on the same stage-flow relation it then computes the crossing with.

#include "structures/structure_node_unsteady_start.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_step.h"
#include "hydraulics/steady_records.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "structures/bridge_output.h"
#include "structures/culvert_output.h"
#include "structures/rating_curve_lookup.h"
#include "structures/structure_node_culvert.h"
#include "structures/structure_node_open.h"
#include "structures/structure_node_output.h"

namespace wep {
namespace {

// The family of rating curves of the interior boundary at node n, or null when it has none
// the look-ups can use.
fam_rc* crossing_family(int32_t n, int32_t& ibc) {
    ibc = 0;
    const auto& map = mod_tepo::node2ibc;
    if (n < 1 || n > static_cast<int32_t>(map.size())) return nullptr;
    ibc = map(n);
    if (ibc < 1 || ibc > static_cast<int32_t>(varo_ibc::ibc_con.size())) return nullptr;
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    if (con.ibc_kind != 5) return nullptr;
    const int32_t k = con.table_pt;
    if (k < 1 || k > static_cast<int32_t>(mod_data::fam_rc_a.size())) return nullptr;
    fam_rc& f = mod_data::fam_rc_a(k);
    if (f.num_free < 2 || f.num_free > fam_free_max) return nullptr;
    return &f;
}

// The control records of a crossing's own record in the starting profile, at the node's
// record pointers plus base; the previous node's values are read back first.
op_node_write start_record(const node& nd, int32_t base) {
    op_node_write w;
    u_op(w.op);
    w.op.is_get_prev = true;
    w.op.n_obj = nd.nxs;
    w.op.irec_xs = nd.op_pos + base;
    w.op.irec_rch = nd.op_pos_prev + base;
    u_op_c(w.c);
    u_op_ib(w.k);
    return w;
}

// One section record of a bridge's starting profile: section xs of node nd, its result o,
// all four reach lengths l, at record rec with its neighbour record nb.
void bridge_section_record(const job_c& jc, op_hdr op, const op_ctl& c, const node& nd, const xs_i& xs, const xs_o& o,
                           float l, int32_t rec, int32_t nb, const crit_o& co) {
    ss_o so;
    u_ss_o(so);
    for (int j = 1; j <= 4; ++j) so.reach_len(j) = l;
    op.n_obj = xs.nxs;
    op.irec_xs = rec;
    op.irec_rch = nb;
    op_kind k;
    u_op_ib(k);
    egbreak eb;
    u_egbreak(eb);
    flag_set f;
    op_stand(op, k, c, jc, nd, xs, o, so, co, wse{o.hp.wsel, 0.0f, o.hp.wsel}, eb, f);
}

}  // namespace

void bridge_start_records(const job_c& jc, const node& nb, step_recs& us, float ws_ds) {
    if (!has_results_file() || nb.ib_pt < 1 || nb.ib_pt > static_cast<int32_t>(mod_data::ib_i_a.size())) return;
    const ib_i& ib = mod_data::ib_i_a(nb.ib_pt);
    if (ib.num_br < 1) return;
    ib_br key = ib.br_slot(1);
    key.nweir = ib.first_weir;
    br_i br;
    weir_i weir;
    std::array<std::unique_ptr<xs_i>, 2> sec, open;
    load_bridge_records(nb.ns, key, br, weir, sec, open);
    const br_in bi = br_in_from(br);
    node nd = nb;
    nd.node_type = node_kind::bridge;
    // The records of the first profile's block.
    const int32_t base = steady_output_hooks::layout.header;
    op_node_write wr = start_record(nd, base);
    op_hdr& op = wr.op;
    op_ctl& c = wr.c;
    op_kind& k = wr.k;
    c.is_len = c.is_no_calc = true;
    k.is_br = true;
    auto bo = std::make_unique<br_o>();
    u_br_o(*bo);
    bo->length_ds = bi.length_ds;
    bo->length_bridge = bi.length_bridge;
    bo->length_us = bi.length_us;
    flag_set f;
    weir_o_rec no_weir;  // the starting profile computes no weir flow
    no_weir.fill_undefined();
    op_br(op, k, c, jc, nd, b_out_pack(*bo), no_weir, f);
    c.is_len_here = c.is_len = true;
    // Downstream and upstream internal sections at the tailwater and the headwater, then the
    // section before the bridge.
    const float q = us.nd.q;
    const int32_t p = nd.op_pos + base, p_us = us.nd.op_pos + base;
    xs_ctl xc;
    u_xs_c(xc);
    auto o = std::make_unique<xs_o>();
    hydpar(ws_ds, q, *sec[1], xc, *o);
    bridge_section_record(jc, op, c, nd, *sec[1], *o, bi.length_ds, p + 16, p + 4, us.co);
    u_xs_c(xc);
    hydpar(us.o->hp.wsel, q, *sec[0], xc, *o);
    bridge_section_record(jc, op, c, nd, *sec[0], *o, bi.length_bridge, p + 4, p_us, us.co);
    op.is_no_prev = us.nd.op_pos == 1;
    bridge_section_record(jc, op, c, us.nd, *us.xs, *us.o, bi.length_us, p_us, us.nd.op_pos_prev + base, us.co);
}

void culvert_start_records(const job_c& jc, const node& nc, step_recs& us, const hyd_pr& known_ds) {
    if (!has_results_file() || nc.ib_pt < 1 || nc.ib_pt > static_cast<int32_t>(mod_data::ib_i_a.size())) return;
    if (mod_data::ib_i_a(nc.ib_pt).num_cuv < 1) return;
    const int32_t ns = nc.ns;
    // The crossing's records at no flow, from its own copies of the sections on either side.
    step_recs s1, s4;
    load_section(ns - 1, s1);
    load_section(ns + 1, s4);
    hydpar(known_ds.wsel, s4.nd.q, *s4.xs, s4.xc, *s4.o);
    xs_i in_us, in_ds;
    md_nxs_i(ns, nc.nxs, in_us);
    md_nxs_i(ns, nc.nxs + 1, in_ds);
    auto w = std::make_unique<culvert_node_recs>();
    const crossing_call call{0.0f, &jc, &nc, &s1, &s4, &known_ds};
    culvert_node(call, in_us, in_ds, *s4.o, *w);
    const int32_t base = steady_output_hooks::layout.profile_base(jc.npr);
    op_node_write wr = start_record(nc, base);
    wr.k.is_clv = true;
    c_out_sections sec;
    sec.us = us.xs.get();
    sec.o_us = sec.o_ds = us.o.get();
    sec.len_us_node = us.nd.len_ch;
    sec.nd_us = us.nd;
    c_out_maxima mx;
    flag_set f;
    auto o_us = std::make_unique<xs_o>(*us.o);  // the section's headwater answer stays as it is
    sec.o_us = sec.o_ds = o_us.get();
    c_output(false, jc, nc, sec, s1.cc, w->out, mx, wr.op, wr.k, wr.c, f);
    // The section before the crossing at the headwater.
    i_output_culvert_upstream(jc, us.nd, *us.xs, *us.o, us.co, us.ss.chg_kind, flag_set{});
}

bool family_start_headwater(int32_t node, float q, float tw, float& hw) {
    int32_t ibc = 0;
    fam_rc* f = crossing_family(node, ibc);
    if (!f) return false;
    const float qa = std::fabs(q);
    int k = 2, iend = 0;
    float slope = 0.0f;
    float hw_free = yiint(qa, &f->free_flow(1), &f->free_elev(1), f->num_free, k, slope, iend);
    hw_free = std::max(hw_free, f->free_elev(1) + 0.01f);
    float h = hw_free;
    float dq_dzh = slope != 0.0f ? 1.0f / slope : 0.0f, dq_dzt = 0.0f;
    if (f->num_curves >= 1) {
        const rc_wsel r = rating_curve_get_wsel(qa, tw, *f, hw_free);
        if (!r.is_extrapolated_tw && !r.is_extrapolated_q && r.zh > hw_free) {
            h = r.zh;
            dq_dzh = r.dq_dzh;
            dq_dzt = r.dq_dzt;
        }
    }
    hw = std::max(h, tw);
    if (ibc <= static_cast<int32_t>(mod_qvx_best::ibc_qvx_a.size())) {
        ibc_qvx& v = mod_qvx_best::ibc_qvx_a(ibc);
        v.stage_hw = hw;
        v.stage_tw = tw;
        v.flow = q;
        v.dflow_dstage_hw = dq_dzh;
        v.reserved1 = dq_dzt;
    }
    return true;
}

bool crossing_start(int32_t& ns, job_c& jc, hyd_pr& known, hyd_pr& calc) {
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    if (ns <= 1 || ns > nn) return false;
    const bool is_sub = jc.is_subcritical;
    node nd;  // the structure node with the flow of the current profile
    md_node(ns, nd);
    float hw = 0.0f;
    const float tw = known.wsel;
    const hyd_pr known_in = known;
    if (!family_start_headwater(ns, nd.q, tw, hw)) return false;
    step_recs us;
    load_section(ns - 1, us);
    // A water surface set at the upstream section wins over the family.
    if (us.ss.chg_kind == 3) hw = us.ss.wsel_chg;
    hydpar(hw, us.nd.q, *us.xs, us.xc, *us.o);
    known = calc = us.o->hp;
    mix_prof(us.nd.nxs, hw, jc, *us.o, us.co, mod_data::wsprof);
    bckwtr_log(ns - 1, *us.o, undefined, undefined, -1.0f);
    if (nd.node_type == node_kind::bridge) bridge_start_records(jc, nd, us, tw);
    if (nd.node_type == node_kind::culvert) culvert_start_records(jc, nd, us, known_in);
    if (is_sub) {
        ns -= 1;
        return true;
    }
    // Supercritical pass: the walk goes on below the crossing. The family relates the
    // headwater to the tailwater and gives no supercritical answer below the crossing, so
    // in a mixed profile the supercritical computation stops here: the subcritical answers
    // below stand until the walk finds the next section where supercritical flow can start.
    if (jc.is_mixflow && mod_data::wsprof.size() >= 1) mod_data::wsprof(1).is_sup_control = false;
    ns += 1;
    return true;
}

}  // namespace wep
