// Further flow paths of a lateral structure: outlet rating curve, outlet time series, piping
// breach, and the simple connection to a storage area.
//
//   lw_curve_at       a rating curve's flow and slope at a value of its key column
//   lw_outlet_seg     the segment of an outlet at x (sta(k) < x <= sta(k+1), ends clamped)
//   lw_outlet_spread  an outlet's flow over the segments its window covers, blocked segments
//                     (seg_no_pos / seg_no_neg by the flow's sign) left out and the rest sharing
//                     the whole flow
//   lw_q_lrc          outlet rating curve against the river flow or the headwater stage, with
//                     its four warning flags; lw_lrc_warnings the end-of-run lines of the flags
//   lw_q_ts           time-series outlet
//   lev_breach_pipe   flow through the pipe of a breach: orifice, weir, their blend
//   lw_q_pipe         the pipe of a lateral structure's breach on its segment
//   lw_simple_q       simple connection: a share per hour of the storage volume between the
//                     two levels, with its derivatives (both in cubic feet per foot)
//   lw_components_of  a structure's culvert groups, outlet rating curve and time-series outlet
//                     from its record, along the working stationing of its set-up
//
// Name map: the breach block is breach_i (state/inline_structure.h): sta_cl the pipe's station,
// width / elev / elev_pipe_top the first opening, width_2 / elev_2 / elev_pipe_top_2 the
// secondary one (is_second), coef_pipe_entr the pipe's orifice coefficient, is_piping the
// opening is still a pipe. The simple connection's coefficients are simple_c_pos,
// simple_c_neg and simple_el_min of its weir_i; the storage area is a store
// (state/pump_storage.h: area, el_a / vol_a with num_pt, is_curve).
// Module data read: mod_time::is_warmup, mod_data::grav_2, mod_un_custom ("LW_DZ").
// Units: ft, cfs, storage in acres and acre-ft, time step in s.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "state/inline_structure.h"
#include "state/pump_storage.h"
#include "structures/lateral_culverts.h"
#include "structures/lateral_gates.h"
#include "structures/weir_flow.h"

namespace wep {

// Outlet flow at v on the column t of a curve with flows q: below the first value the first
// flow with no slope; otherwise the interval holding v (the one above at a table point),
// extrapolated past the last point.
struct lw_curve_value {
    float q = 0.0f, dq = 0.0f;
    bool is_below = false, is_at_top = false;
};
lw_curve_value lw_curve_at(const std::vector<float>& t, const std::vector<float>& q, float v);

int lw_outlet_seg(std::span<const float> sta, float x);

// Calls add(i, r) for every segment i that receives the share r of an outlet of width w at x.
void lw_outlet_spread(std::span<const float> sta, float x, float w, const lw_flags& blocked,
                      const std::function<void(int, float)>& add);

struct lw_rating_outlet {
    std::vector<float> stage;  // stages of a stage-based curve, increasing
    std::vector<float> q_riv;  // river flows of a flow-based curve, increasing
    std::vector<float> q;      // outlet flow at each point
    float sta = 0.0f;          // station in the stationing
    float width = 0.0f;        // spread width; <= 0 or > 1e34: a point outlet
    bool is_stage = false;
    bool is_group = false, is_remote_us = false, is_remote_ds = false;
    bool is_high = false, is_low = false, is_q_high = false, is_q_low = false;  // warnings, kept once set
};
// q_riv: flow of the headwater river at the structure.
void lw_q_lrc(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env, lw_rating_outlet& rc,
              float q_riv);
// The end-of-run warning lines of the flags that are set, each followed by `location`.
std::vector<std::string> lw_lrc_warnings(const lw_rating_outlet& rc, const std::string& location);

struct lw_series_outlet {
    float sta = 0.0f, width = 0.0f;
    bool is_group = false, is_remote_us = false, is_remote_ds = false;
};
// q_now: the series' current value.
void lw_q_ts(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env, const lw_series_outlet& ts,
             float q_now);

struct lw_pipe_flow {
    float q = 0.0f, area = 0.0f, h_diff = undefined, dqdz_us = 0.0f, dqdz_ds = 0.0f;
    bool is_d_qz_ds_valid = true;
};
lw_pipe_flow lev_breach_pipe(float eg_us, float ws_us, float ws_ds, const breach_i& b, weir_i& w, weir_c& wc);

// The weir record the pipe of a breach flows through: the structure's w with the breach's
// weir coefficient brch_coef (the structure's own when the breach gives none).
weir_i lw_pipe_weir(const weir_i& w, float brch_coef);
// w: the structure's weir record with the breach coefficient as its coefficient.
lw_pipe_flow lw_q_pipe(const lw_layout& l, lw_calc& c, lw_out& lo, const breach_i& b, weir_i& w, float eg_max);

struct lw_simple_flow {
    float q = 0.0f, dqdz_hw = 0.0f, dqdz_tw = 0.0f;
};
// hw_frac: weight of the first headwater section; per_step: an unsteady time step of dt
// seconds (otherwise the coefficient is per hour as it stands).
// Reads the levels hw_xs_head(0..1) and tw_xs_head(0); sets entry 0 of the segment and cell arrays.
lw_simple_flow lw_simple_q(lw_calc& c, lw_out& lo, const weir_i& w, const store& sa, float hw_frac, bool per_step,
                           float dt);

struct l_weir_i;
struct lw_setup_out;

struct lw_components {
    std::vector<lw_clv_group> clv;  // culvert groups with their barrel stations
    lw_rating_outlet rc;            // outlet rating curve (used when the record has one)
    lw_series_outlet ts;            // time-series outlet (used when the record has one)
};
// The rating curve gives flow by the headwater stage at its station.
lw_components lw_components_of(const l_weir_i& rec, const lw_setup_out& su);

}  // namespace wep
