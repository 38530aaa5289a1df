// Steady output of a lateral-structure node. See the header.
#include "structures/lateral_output.h"

#include <algorithm>
#include <cmath>

#include "services/table_search.h"

namespace wep {

// Builds the flat result record of a lateral structure and passes it to the steady output.
// lw_output_extra_of gathers the end-of-structure levels and energies that an evaluation's results
// lack, lw_output_record places both sets at fixed value numbers, and wl_otput puts the flag words
// in and writes the record for a node. The order matters, because lw_output_record zeroes the flag
// slots that wl_otput fills.
lw_output_extra lw_output_extra_of(const lw_layout& l, const lw_calc& c, std::span<const float> hw_eg, float q_tw_us) {
    lw_output_extra x;
    x.q_tw_us = q_tw_us;
    if (!c.ws_sta_hw.empty()) {
        x.ws_hw_start = c.ws_sta_hw.front();
        x.ws_hw_end = c.ws_sta_hw.back();
    }
    const std::size_t n = l.hw_sta.size();
    if (n >= 2 && hw_eg.size() == n && !l.sta.empty()) {
        intrpt(l.hw_sta[0], l.hw_sta[1], l.sta.front(), hw_eg[0], hw_eg[1], x.eg_hw_start);
        intrpt(l.hw_sta[n - 2], l.hw_sta[n - 1], l.sta.back(), hw_eg[n - 2], hw_eg[n - 1], x.eg_hw_end);
    }
    return x;
}

l_weir_o_rec lw_output_record(const lw_out& lo, const lw_output_extra& x) {
    l_weir_o_rec r;
    // Slots of absent gate and culvert groups are not visited below, so they keep this marker.
    r.fill_undefined();
    const std::size_t n_gate = std::min<std::size_t>(lo.gate_o.size(), gate_groups_max);
    for (std::size_t g = 0; g < n_gate; ++g) {
        const lw_gate_out& e = lo.gate_o[g];
        // The second group has o = 18: its flow is value 19 and its name starts at value 34.
        const int o = 18 * static_cast<int>(g);
        const float v[] = {e.q, e.area, e.sub, e.open_ht, e.el_inv, e.dh, e.dqdz_hw, e.dqdz_tw, e.coef_out, e.ws_hw,
                           e.ws_tw};
        for (int j = 0; j < 11; ++j) r.set_r4(o + 1 + j, v[j]);
        r.set_i4(o + 12, e.n_gates);
        r.set_r4(o + 13, e.r_aux);
        r.set_l4(o + 14, e.is_flow);
        r.set_l4(o + 15, e.is_free);
        r.set_text(o + 16, e.name, 12);
    }
    const std::size_t n_clv = std::min<std::size_t>(lo.clv_o.size(), 10);
    for (std::size_t c = 0; c < n_clv; ++c) {
        const lw_clv_out& e = lo.clv_o[c];
        const int o = 360 + 99 * static_cast<int>(c);
        r.set_r4(o + 1, e.q);
        r.set_i4(o + 82, e.n_barrels);
        r.set_text(o + 97, e.name, 12);
    }
    const lw_weir_out& w = lo.weir;
    // From here the order of the lists fixes the value numbers: an entry added or dropped would
    // shift all that follow up to the next reset of v.
    int v = 1351;
    for (float b : x.breach) r.set_r4(v++, b);
    r.set_l4(v++, x.is_brch_on);
    r.set_l4(v++, x.is_brch_pipe);
    // The percentage is undefined without a headwater flow to relate to.
    const float q_pct = lo.q_hw_us != 0.0f ? 100.0f * lo.q_total / std::fabs(lo.q_hw_us) : undefined;
    for (float f : {lo.q_hw_us, lo.q_hw_ds, x.q_tw_us, lo.q_tw_ds, lo.q_total, lo.q_weir, lo.q_gate, lo.q_pipe,
                    lo.q_clv, q_pct, lo.q_lrc, lo.q_ts, x.eg_hw_start, x.eg_hw_end, x.ws_hw_start, x.ws_hw_end,
                    w.w_length, w.w_sta_start, w.w_sta_end, w.w_head_max, w.w_depth_avg, w.w_dh_max, w.w_sub,
                    w.w_coef, w.w_area, w.w_el_min})
        r.set_r4(v++, f);
    v += 2;  // 1385, 1386
    for (float f : {lo.q_brch, x.v_brch, lo.a_brch}) r.set_r4(v++, f);
    r.set_i4(v++, static_cast<int32_t>(n_gate));
    r.set_i4(v++, lo.n_clv_grp);
    for (int k = 1392; k <= 1399; ++k) r.set_i4(k, 0);
    v = 1400;
    for (bool b : {lo.is_weir_wet, lo.is_gate_open, lo.is_pipe_on, lo.is_clv, lo.is_lrc_flow, lo.is_ts_flow})
        r.set_l4(v++, b);
    return r;
}

void wl_otput(const job_c& jc, const node& nd, l_weir_o_rec& rec, flag_set& flags) {
    auto [op, c, k] = op_node_start(jc, nd);
    op.n_obj = nd.type_pt;
    k.is_wl = true;
    const std::array<int32_t, 8> w = flag_words(flags);
    // The flag words must be in the record before op_wl gets it.
    for (int j = 0; j < 8; ++j) rec.set_i4(1392 + j, w[static_cast<std::size_t>(j)]);
    op_wl(op, k, c, jc, nd, rec, flags);
}

}  // namespace wep
