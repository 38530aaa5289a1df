// The 1D/2D redo of a time step, 2D side: the redo switches and largest errors of the step
// (the rest of module mod_redo; the plan settings are in state/q2d_area.h), the connection
// state of reach ends joined to 2D areas, the two comparisons of those ends with brackets and
// relaxation, and the step-start copies of the areas' volume accumulators.
//
//   redo_reach, redo_us_end, redo_ds_end   a reach with the values of its ends (read from the
//       last solves) and the redo state of each end (assumed value, bracket, switch)
//   redo_area                  what the comparisons read of a 2D area
//   redo_reach_values(...)     the reach-end values of the last 1D and 2D solves, taken from
//       the run's reach links and the reaches' joint records; the one place that knows where
//       they are kept
//   redo_reach_assumed_to_model(reaches)   the assumed values and their switches into the
//       reaches' joint records, where the network's boundary rows take them
//   redo_areas(run)            the areas' reach lists and volume-check switches
//   us_flow_redo_check(reaches, areas, lw_check)       comparison after the first solve of a
//       step; the lateral structures' check runs after the reach ends, before a disagreement
//       turns the redo switches on
//   us_flow_redo_iter_check(reaches, areas, redo_pass, lw_check)  comparison after redo pass
//       redo_pass (step_clock::redo_pass of the pass's clock; the assumed stage alternates by it)
//       (both hold the step back while an area with the boundary volume check found a
//       structure drawing more from a cell than it held)
//   us_flow_redo_vol_short(run)   whether such an area exists after the last solve
//   us_flow_redo_vol_beg(run) / us_flow_redo_iter_beg(run)   the areas' volume totals and
//       line volumes into / back from their step-start copies (a repeated step counts its
//       volumes once)
//   us_flow_redo_reach_end_clear(reaches)    the redo switches of every reach end off (also in
//       the joint records)
//   us_flow_redo_save_q2d(run)   each area's cell water surfaces (and, for shallow-water
//       areas, face velocities) into the start-of-step copies a restarted 2D solve works
//       from; a copy whose current values do not exist is released
//
// Module data: mod_redo (switches, largest errors), mod_time (warm-up ratio).
// Units: ft and ft^3/s (internal); reals single precision. Unset values: +-3.4e38.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/markers.h"
#include "state/q2d_area.h"  // mod_redo

namespace wep {

struct q2d_run;

inline constexpr float redo_unset = undefined;

struct redo_us_end {          // upstream end: the 2D area gives the reach its inflow
    bool is_2d = false;
    int32_t nqd = 0;
    float q_bc = 0.0f;        // inflow given to the reach in the last solve
    float q_2d = redo_unset;  // flow out of the area after the last 2D solve
    float q_warmup = redo_unset;  // base flow of the warm-up blend
    float q_assumed = 0.0f, q_last = 0.0f;
    float q_upper = redo_unset, q_lower = -redo_unset;
    bool is_redo_q = false;   // the next solve takes q_assumed
};

struct redo_ds_end {          // downstream end: the 2D area gives the reach its stage
    bool is_2d = false;
    int32_t nqd = 0;
    float wsel_bc = 0.0f;     // stage given to the reach in the last solve
    float wsel_2d = redo_unset;  // area water surface at the end after the last 2D solve
    bool is_rating_bc = false;   // the boundary fell back to the rating curve: not compared
    bool is_critical_bc = false; // the end passes critical depth into the area: not compared
    float wsel_assumed = 0.0f, wsel_last = 0.0f;
    float wsel_upper = redo_unset, wsel_lower = -redo_unset;
    bool is_redo_wsel = false;   // the next solve takes wsel_assumed
};

struct redo_reach {
    redo_us_end us;
    redo_ds_end ds;
    int32_t node_us = 0, node_ds = 0;  // nodes of the first and last cross section
};

struct redo_area {
    std::vector<int32_t> reach_num;  // reaches with an end joined to the area (1-based)
    bool is_bc_vol_check = false;    // the plan asks for the boundary volume check
    bool is_vol_short = false;       // a structure drew more than a cell held in the last solve
};

void redo_reach_values(const q2d_run& run, std::vector<redo_reach>& reaches);
void redo_reach_assumed_to_model(const std::vector<redo_reach>& reaches);
std::vector<redo_area> redo_areas(const q2d_run& run);

// lw_check: the check of the lateral structures joined to the areas, after the reach ends.
void us_flow_redo_check(std::vector<redo_reach>& reaches, const std::vector<redo_area>& areas,
                        const std::function<void()>& lw_check = {});
bool us_flow_redo_vol_short(const q2d_run& run);
void us_flow_redo_iter_check(std::vector<redo_reach>& reaches, const std::vector<redo_area>& areas,
                             int32_t redo_pass, const std::function<void()>& lw_check = {});
void us_flow_redo_reach_end_clear(std::vector<redo_reach>& reaches);

void us_flow_redo_vol_beg(q2d_run& run);
void us_flow_redo_iter_beg(q2d_run& run);
void us_flow_redo_save_q2d(q2d_run& run);

}  // namespace wep
