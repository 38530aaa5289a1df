// Working records of one evaluation of a lateral structure, as the component and total
// routines read and write them, and the window walk that spreads an opening over stations.
//
//   lw_layout     the stationing of a structure: merged stations, the cell each segment feeds
//                 on either side, blocked segments, the sections (or 2D face points) of both
//                 sides, side kinds
//   lw_calc       the computation state of one evaluation: per-segment flows, areas and
//                 derivatives, per-station water surfaces, per-2D-segment cell water surfaces,
//                 per-cell sums, each side's draw budget (lateral_draws.h), the scalars of the components
//   lw_gate_out, lw_clv_out, lw_out   the evaluation results (group results and structure totals)
//   lw_window     a window of an opening clipped to a stationing, walked segment by segment
//   lw_seg_at     the segment holding a station (last i with sta(i) <= x < sta(i+1), else 0)
//   lw_cells_2d   cell water surfaces and lowest elevations of one 2D area (by cell number)
//
// Name map to the structure and state records (state/lateral_structure.h, lateral_state.h):
// sta = seg_sta_a (num_seg stations), hw_cell/tw_cell = seg_hw_a/seg_tw_a less one (0-based
// here), hw_sta/tw_sta = hw.sta_a/tw.sta_a, the l_weir_c per-segment arrays keep their names.
// Everything here is 0-based: segment i runs from sta[i] to sta[i+1], cell k of a side lies
// between its sections k and k+1. Units: ft, cfs; flow from headwater to tailwater positive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/markers.h"
#include "structures/lateral_draws.h"
#include "structures/lateral_weir.h"

namespace wep {

// A fixed-length array of flags whose elements are plain bools (a span of them can be taken).
class lw_flags {
public:
    lw_flags() = default;
    lw_flags(const lw_flags& o) { *this = o; }
    lw_flags(lw_flags&&) noexcept = default;
    lw_flags& operator=(lw_flags&&) noexcept = default;
    // A deep copy; the storage is kept when the sizes agree.
    lw_flags& operator=(const lw_flags& o) {
        if (this == &o) return *this;
        if (n_ != o.n_) {
            p_ = o.n_ > 0 ? std::make_unique<bool[]>(o.n_) : nullptr;
            n_ = o.n_;
        }
        for (std::size_t i = 0; i < n_; ++i) p_[i] = o.p_[i];
        return *this;
    }
    bool operator==(const lw_flags& o) const {
        if (n_ != o.n_) return false;
        for (std::size_t i = 0; i < n_; ++i)
            if (p_[i] != o.p_[i]) return false;
        return true;
    }
    void assign(std::size_t n, bool v) {
        p_ = std::make_unique<bool[]>(n);
        n_ = n;
        for (std::size_t i = 0; i < n; ++i) p_[i] = v;
    }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    bool& operator[](std::size_t i) { return p_[i]; }
    bool operator[](std::size_t i) const { return p_[i]; }
    std::span<const bool> view() const { return {p_.get(), n_}; }

private:
    std::unique_ptr<bool[]> p_;
    std::size_t n_ = 0;
};

struct lw_layout {
    std::vector<float> sta;        // merged stationing, increasing (n_sta >= 2)
    std::vector<int> hw_cell;      // per segment: headwater cell fed (0-based)
    std::vector<int> tw_cell;      // per segment: tailwater cell fed (0-based)
    lw_flags blocked;              // per segment: passes no flow (empty: none)
    bool is_blocked = false;
    std::vector<float> hw_sta;     // headwater sections (or face points) at their weir stations
    std::vector<float> tw_sta;     // tailwater sections
    bool is_hw_2d = false;         // headwater side is a 2D area
    bool is_tw_2d = false;         // tailwater side is a 2D area
    bool is_tw_reach = false;      // tailwater side is a river reach
    int n_sta() const { return static_cast<int>(sta.size()); }
    int n_seg() const { return static_cast<int>(sta.size()) - 1; }
    int hw_n() const { return static_cast<int>(hw_sta.size()); }
    int tw_n() const { return static_cast<int>(tw_sta.size()); }
};

struct lw_calc {
    // per segment
    std::vector<float> q_sta, q_sta_hw, q_sta_tw;
    std::vector<float> area_sta_hw, seg_area_hw, area_sta_tw;
    std::vector<float> q_weir_sta, q_gate_sta_hw, q_gate_sta_tw, q_clv_sta_hw, q_clv_sta_tw, q_pipe_sta;
    std::vector<float> dqdz_hw_sta, dqdz_tw_sta;
    std::vector<float> q_sta_steady;   // flows of the last steady trial
    lw_flags seg_no_pos, seg_no_neg;   // flow in that direction not taken
    // per station
    std::vector<float> ws_sta_hw, ws_sta_tw;
    // per 2D segment of a side (between its face points k and k+1)
    std::vector<float> ws_cell_hw, ws_cell_tw;
    lw_flags is_hw_bad, is_tw_bad;
    // per section of a side: head value (water surface or energy)
    std::vector<float> hw_xs_head, tw_xs_head;
    // per section of a side: water surface (for the result record)
    std::vector<float> hw_xs_ws, tw_xs_ws;
    // per cell
    std::vector<float> hw_cell_q, hw_cell_dq_own, hw_cell_dq_hw, hw_cell_dq_tw, hw_cell_area;
    std::vector<float> tw_cell_q, tw_cell_dq_own, tw_cell_dq_hw, tw_cell_dq_tw, tw_cell_area;
    // what each side may draw from the 2D cells behind it (cells, water within reach, the side's
    // share, wanted flows, flow caps after a solve); empty vectors on a side that is no 2D area
    lw_draw_budget hw_draw, tw_draw;
    lw_draw_budget& draw(bool is_hw) { return is_hw ? hw_draw : tw_draw; }
    const lw_draw_budget& draw(bool is_hw) const { return is_hw ? hw_draw : tw_draw; }
    float dt_vol = 0.0f;  // step (s) within which the cells' water bounds what leaves them; 0: no bound
    // the water that can reach the remote 2D cells of the upstream and of the downstream ends
    // within the step (ft^3; undefined: no bound), for a connection between two 2D areas
    float remote_vol_us = undefined, remote_vol_ds = undefined;
    // scalars
    bool is_q_limited = false;
    bool is_dry = true;
    bool is_gate_flow = false;
    bool is_no_weir = false;  // water rose above the crest while the weir coefficient was zero or
                              // invalid (kept once set, for the end-of-run warnings)
    float el_gate_min = undefined, el_clv_min = undefined, el_pipe = undefined;
    float q_remote_us = 0.0f, q_remote_ds = 0.0f;
    float q_lrc_total = 0.0f, q_ts_total = 0.0f;
    float q_total = 0.0f, q_split = 0.0f;
    float ws_low_cell_hw = undefined, ws_low_cell_tw = undefined;  // 2D cell of the lowest opening
    // lowest elevations: of all openings, of the crest, of the outlet rating curve
    float elmin_all = undefined, elmin_weir = undefined, elmin_lrc = undefined;
    float brch_sta_l = undefined, brch_sta_r = undefined;  // edges of the breach opening
    // steady outflow trials: flow assumed for the trial, totals of the last four trials (newest
    // first), bracket on the flow and the consecutive trials that left it upwards / downwards,
    // flows by segment at the start of the trial
    float q_assumed = 0.0f;
    std::array<float, 4> q_hist{};
    float q_hi = 0.0f, q_lo = 0.0f;
    int32_t n_above = 0, n_below = 0;
    std::vector<float> q_sta_assumed;
    std::vector<std::vector<float>> gate_grp_q;  // per gate group: signed flow of each gate
    std::vector<std::vector<float>> clv_grp_q;   // per culvert group: signed flow of each barrel

    bool operator==(const lw_calc&) const = default;
    // Sizes every array for the layout: segment and cell arrays 0, water surfaces 3.4e38, no
    // cell limit, nothing blocked or excluded.
    void size_for(const lw_layout& l);
    // Zeroes the per-segment flow, area and derivative arrays (before each evaluation).
    void clear_segments();
    // The per-segment arrays the weir fills.
    lw_weir_arrays weir_arrays();
};

// Result of one gate group.
struct lw_gate_out {
    float q = 0.0f, area = 0.0f, sub = 0.0f, open_ht = 0.0f, el_inv = 0.0f, dh = 0.0f;
    float dqdz_hw = 0.0f, dqdz_tw = 0.0f, coef_out = undefined, ws_hw = undefined, ws_tw = undefined;
    int32_t n_gates = 0;
    float r_aux = 0.0f;
    bool is_flow = false, is_free = true;
    std::string name;
    bool operator==(const lw_gate_out&) const = default;
};

// Result of one culvert group.
struct lw_clv_out {
    float q = 0.0f, ws_hw = undefined, ws_tw = undefined, el_inv_in = 0.0f, el_inv_out = 0.0f;
    float fill_depth = undefined, rise = 0.0f;
    int32_t n_barrels = 0;
    bool is_flow = false;
    std::string name;
    bool operator==(const lw_clv_out&) const = default;
};

// Results of one evaluation.
struct lw_out {
    std::vector<lw_gate_out> gate_o;  // one per gate group
    std::vector<lw_clv_out> clv_o;    // one per culvert group
    float q_total = undefined, q_weir = undefined, q_gate = undefined, q_clv = undefined;
    float q_pipe = undefined, q_lrc = undefined, q_ts = 0.0f;
    float q_brch = 0.0f, a_brch = 0.0f;
    float q_hw_us = 0.0f, q_hw_ds = 0.0f, q_tw_ds = 0.0f;  // reach flows at the structure's ends
    int32_t n_clv_grp = 0;
    bool is_gate_open = false, is_clv = false, is_weir_wet = false, is_pipe_on = false;
    bool is_lrc_flow = false, is_ts_flow = false;
    // Weir summary of the evaluation (lw_q_w). Its breach flow and area add to q_brch, a_brch
    // when the result is packed (the weir's breach window and the breach pipe never both pass
    // flow in one evaluation).
    lw_weir_out weir;
    bool operator==(const lw_out&) const = default;
};

// Cell water surfaces and lowest cell elevations of one 2D area, by cell number (1-based).
struct lw_cells_2d {
    std::span<const double> ws;
    std::span<const double> el_min;
    double ws_at(int32_t cell) const { return ws[static_cast<std::size_t>(cell - 1)]; }
    double el_min_at(int32_t cell) const { return el_min[static_cast<std::size_t>(cell - 1)]; }
};

// The window [x - w/2, x + w/2] clipped to [st.front(), st.back()], walked over the stretches
// between consecutive stations: `next` gives, stretch by stretch in order, the length of the
// window that the stretch covers (0 when it takes no part) until no window length is left.
class lw_window {
public:
    lw_window(std::span<const float> st, float x, float w);
    float length() const { return len_; }
    // Covered length of stretch i (called for i = 0, 1, ... in order); sets *is_last when the
    // window ends inside the stretch.
    float next(int i, bool* is_last = nullptr);
    bool done() const { return left_ <= 0.0f; }

private:
    std::span<const float> st_;
    float start_ = 0.0f, end_ = 0.0f, pos_ = 0.0f, left_ = 0.0f, len_ = 0.0f;
};

// The segment holding x: the last i with sta[i] <= x < sta[i+1]; 0 when none.
int lw_seg_at(std::span<const float> sta, float x);
// Linear value at x of the station values v between stations i and i+1 (extrapolated).
float lw_interp(std::span<const float> sta, std::span<const float> v, int i, float x);

}  // namespace wep
