// Steady water surface through a single-opening bridge.
#include "structures/bridge_entry.h"

#include "structures/bridge_driver.h"
#include "structures/bridge_setup.h"

namespace wep {

// Runs one flow through a bridge on a working set of records: the caller's nodes, critical depths
// and weir records are copied in, b_beg prepares them, b_driver finds the answer, and b_end and
// b_end_pilot close the run before the copies go back. A skipped bridge or negative flow bypasses
// b_driver but not the closing calls.
void bridge(float& q, job_c& jc, std::array<node, 3>& nodes, br_in& bi, br_c& bc, br_o& bo,
            const std::array<xs_i*, 4>& sections, const std::array<xs_i*, 2>& openings,
            const std::array<xs_i*, 3>& roads, const std::array<xs_o*, 5>& results, const weir_i& weir,
            weir_c& wc, weir_flow_o& weir_o, crit_ctl& ci, std::array<crit_o, 4>& co,
            const hyd_pr& known, Array1<wsprof>& mix, float& ws_out, float& eg_out, flag_set& node_flags,
            co_run* cor) {
    br_secs s(results);
    s.xs = sections;
    s.open = openings;
    s.road = {roads[1], roads[2]};
    s.nd = nodes;
    s.co = co;
    for (std::size_t i = 0; i < 4; ++i) s.q_crit[i] = co[i].is_crit ? q : undefined;
    s.ci = ci;
    s.mix = &mix;
    s.weir = weir;
    s.wc = wc;
    s.weir_o = weir_o;
    bc.q_total = q;
    br_run r{jc, bi, bc, bo, s};
    ws_sec ws;
    b_beg(r, known, ws, node_flags);
    if (!bc.is_neg && !bc.is_skip) b_driver(r, ws, cor);
    b_end(r, ws, node_flags);
    b_end_pilot(r);
    f_add(bc.node_flags, node_flags);
    nodes = s.nd;
    co = s.co;
    weir_o = s.weir_o;
    wc = s.wc;
    // These two follow the copy of s.wc, which would otherwise overwrite them.
    wc.eg_ds = bc.eg_known;
    wc.ws_ds = bc.ws_known;
    // Leaves ws_out and eg_out as the caller had them, since no method has run.
    if (bc.is_skip || bc.is_neg) return;
    ci.is_top = false;
    if (jc.is_subcritical) {
        ws_out = bo.wsel_f[0];
        eg_out = bo.eg(bo.method_f);
    } else {
        ws_out = bo.wsel_f[3];
        eg_out = bo.eg_f[3];
    }
}

}  // namespace wep
