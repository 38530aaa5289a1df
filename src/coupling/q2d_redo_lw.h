// The 1D/2D redo check of lateral structures joined to 2D areas: after every solve of a step
// with redo on, the flow each structure was assumed to carry is compared with the flow the
// water surfaces on both sides give now; a disagreement beyond the flow tolerances clears
// the convergence, is recorded as the largest flow error when it weighs most, and sets the
// values the next redo pass assumes (face flows, or water surfaces along the structure).
//
//   redo_lw                  what the check reads and writes of one lateral structure
//   redo_lw_eval             the recomputation from the solution as it now stands: water
//                            surfaces along a structure, then its total flow for them
//   us_flow_redo_lw_check(lws, area_lats, eval, is_off)   the check over every 2D area k
//       (area_lats[k-1]: its lateral-structure connections in list order, numbers into lws)
//
// Module data: mod_redo (tolerances, pass number, convergence, largest flow error),
// mod_time::is_ratio_warmup_flow. Units: ft, ft^3/s; reals single precision.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace wep {

struct redo_lw {
    int32_t node = 0;                   // node number of the structure
    int32_t nqd_hw = 0, nqd_tw = 0;     // 2D areas on the headwater and tailwater side
    bool is_q2d_internal = false;       // both sides in one 2D area
    bool is_face_flow = false;          // flow exchanged with the area face by face
    bool is_hw_q2d = false, is_tw_q2d = false;
    bool is_hw_reach = false;           // headwater stations on river cross sections
    std::vector<float> q_face_assumed;  // per face (segment between headwater stations)
    std::vector<float> q_face_computed;
    float q_total = 0.0f;               // total flow of the latest evaluation
    float q_diff = 0.0f, q_diff_prev = 0.0f;  // latest and previous flow difference
    std::vector<float> ws_tw;           // tailwater values, one per tailwater station
    std::vector<float> ws_tw_last, ws_tw_prev;  // of the latest pass and the pass before
    std::vector<float> ws_hw;           // headwater values, one per headwater station
    std::vector<float> ws_hw_ref;       // reference headwater values (end of the last 2D solve)
};

struct redo_lw_eval {
    std::function<void(redo_lw&)> get_wsel;    // surfaces along the structure into the record
    std::function<void(redo_lw&)> total_flow;  // total flow for them into q_total
};

void us_flow_redo_lw_check(std::vector<redo_lw>& lws, const std::vector<std::vector<int32_t>>& area_lats,
                           const redo_lw_eval& eval, bool is_off);

}  // namespace wep
