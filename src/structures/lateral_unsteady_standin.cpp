// Stand-ins of the lateral-structure routines that other work provides. See the header.
#include "structures/lateral_unsteady_standin.h"

#include <cmath>

#include "core/markers.h"
#include "state/lateral_structure.h"

namespace wep::lateral_unsteady_standin {

void wl_un2_rule(l_weir_i&, lw_calc&, lw_out&, const rule_con&, float) {}

void wl_un_old_river(l_weir_i&, lw_calc&, float, float&) {}

void breach_growth(float, float, float, int32_t, l_weir_i&) {}

void l_weir_qvx_pack(l_weir_qvx& r, const l_weir_i& rec, const lw_calc& c, const lw_out& o,
                     const lw_river_flows& rf, int32_t nst_hw, int32_t nst_tw) {
    r.flow_total = c.q_total;
    r.wsel_hw_first = c.ws_sta_hw.empty() ? undefined : c.ws_sta_hw.front();
    const float tw = c.ws_sta_tw.empty() ? undefined : c.ws_sta_tw.front();
    r.wsel_tw_first = tw < -1.0e38f ? undefined : tw;
    float d_us = 0.0f;
    for (float d : c.hw_cell_dq_hw) d_us += d;
    r.dflow_dstage_hw = d_us;
    r.flow_hw_us = rf.q_h_us;
    r.flow_hw_ds = rf.q_h_ds;
    r.flow_tw_us = rf.q_tw_us;
    r.flow_tw_ds = rf.q_tw_ds;
    r.flow_weir = o.q_weir;
    r.num_gate = rec.num_gate;
    r.is_breach = rec.is_breach;
    // The flow leaves the headwater storage area and enters the tailwater one.
    const float q = c.q_total;
    if (!(std::fabs(q) < 1.0e38f)) return;
    auto book = [](int32_t s, float into) {
        if (s < 1 || s > mod_qvx_best::store_qvx_a.ubound()) return;
        store_qvx& st = mod_qvx_best::store_qvx_a(s);
        if (into >= 0.0f) st.flow_in += into;
        else st.flow_out -= into;
    };
    book(nst_hw, -q);
    book(nst_tw, q);
}

}  // namespace wep::lateral_unsteady_standin
