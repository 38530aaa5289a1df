// Working records of one evaluation of a lateral structure and the window walk.
#include "structures/lateral_records.h"

#include <algorithm>

#include "services/table_search.h"

namespace wep {

// Water surfaces and heads start at the undefined marker and flows at 0, so a value never filled
// can be told apart from a true zero flow.
void lw_calc::size_for(const lw_layout& l) {
    const auto ns = static_cast<std::size_t>(std::max(l.n_seg(), 0));
    for (auto* v : {&q_sta, &q_sta_hw, &q_sta_tw, &area_sta_hw, &seg_area_hw, &area_sta_tw, &q_weir_sta,
                    &q_gate_sta_hw, &q_gate_sta_tw, &q_clv_sta_hw, &q_clv_sta_tw, &q_pipe_sta, &dqdz_hw_sta,
                    &dqdz_tw_sta, &q_sta_steady, &q_sta_assumed})
        v->assign(ns, 0.0f);
    seg_no_pos.assign(ns, false);
    seg_no_neg.assign(ns, false);
    ws_sta_hw.assign(l.sta.size(), undefined);
    ws_sta_tw.assign(l.sta.size(), undefined);
    hw_xs_head.assign(l.hw_sta.size(), undefined);
    tw_xs_head.assign(l.tw_sta.size(), undefined);
    hw_xs_ws.assign(l.hw_sta.size(), undefined);
    tw_xs_ws.assign(l.tw_sta.size(), undefined);
    // Between n sections lie n - 1 cells: 5 sections give 4. At least one is kept, so cell 0
    // exists even on a side with fewer than two sections.
    const auto nh = static_cast<std::size_t>(std::max(l.hw_n() - 1, 1));
    const auto nt = static_cast<std::size_t>(std::max(l.tw_n() - 1, 1));
    ws_cell_hw.assign(nh, undefined);
    ws_cell_tw.assign(nt, undefined);
    is_hw_bad.assign(nh, false);
    is_tw_bad.assign(nt, false);
    for (auto* v : {&hw_cell_q, &hw_cell_dq_own, &hw_cell_dq_hw, &hw_cell_dq_tw, &hw_cell_area}) v->assign(nh, 0.0f);
    for (auto* v : {&tw_cell_q, &tw_cell_dq_own, &tw_cell_dq_hw, &tw_cell_dq_tw, &tw_cell_area}) v->assign(nt, 0.0f);
    hw_draw.q_max.assign(nh, undefined);
    tw_draw.q_max.assign(nt, undefined);
}

// q_sta_steady and q_sta_assumed are not touched: they carry flows from one steady trial to the
// next and would be lost here.
void lw_calc::clear_segments() {
    for (auto* v : {&q_sta, &q_sta_hw, &q_sta_tw, &area_sta_hw, &seg_area_hw, &area_sta_tw, &q_weir_sta,
                    &q_gate_sta_hw, &q_gate_sta_tw, &q_clv_sta_hw, &q_clv_sta_tw, &q_pipe_sta, &dqdz_hw_sta,
                    &dqdz_tw_sta})
        std::fill(v->begin(), v->end(), 0.0f);
}

lw_weir_arrays lw_calc::weir_arrays() {
    lw_weir_arrays a;
    a.q_weir_sta = q_weir_sta;
    a.q_sta = q_sta;
    a.q_sta_hw = q_sta_hw;
    a.q_sta_tw = q_sta_tw;
    a.area_sta_hw = area_sta_hw;
    a.area_sta_tw = area_sta_tw;
    a.seg_area_hw = seg_area_hw;
    a.dqdz_hw_sta = dqdz_hw_sta;
    a.dqdz_tw_sta = dqdz_tw_sta;
    return a;
}

// With fewer than two stations the window keeps length 0, so done() holds from the start.
lw_window::lw_window(std::span<const float> st, float x, float w) : st_(st) {
    if (st.size() < 2) return;
    start_ = std::max(x - 0.5f * w, st.front());
    end_ = std::min(x + 0.5f * w, st.back());
    len_ = end_ - start_;
    left_ = len_;
    pos_ = start_;
}

// Stations 0, 10, 20, 30 with x = 15 and w = 20 give the window 5 to 25: the calls return 5, 10
// and 5, the last with *is_last set.
float lw_window::next(int i, bool* is_last) {
    if (is_last) *is_last = false;
    if (left_ <= 0.0f) return 0.0f;
    const float e = st_[static_cast<std::size_t>(i) + 1];
    if (!(e > start_)) return 0.0f;
    // A window that ends exactly on a station does not come here, so *is_last stays false for it.
    // Handing out all that is left makes the pieces add up to the length.
    if (e > end_) {
        const float c = left_;
        left_ = 0.0f;
        if (is_last) *is_last = true;
        return c;
    }
    const float c = std::min(e - pos_, left_);
    pos_ = e;
    left_ -= c;
    return c;
}

// There is no early exit, so the last match wins. A station at or past the end also gives 0.
int lw_seg_at(std::span<const float> sta, float x) {
    int k = 0;
    for (std::size_t i = 0; i + 1 < sta.size(); ++i)
        if (sta[i] <= x && x < sta[i + 1]) k = static_cast<int>(i);
    return k;
}

float lw_interp(std::span<const float> sta, std::span<const float> v, int i, float x) {
    const auto k = static_cast<std::size_t>(i);
    float y = 0.0f;
    intrpt(sta[k], sta[k + 1], x, v[k], v[k + 1], y);
    return y;
}

}  // namespace wep
