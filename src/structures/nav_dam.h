// Navigation dams in unsteady flow: the dam's gate groups operated together as one gate
// setting G (groups 1..floor(G) fully open, the next open by the fraction of G).
//
//   nav_setting_move     settings reached within one step by opening and by closing, group
//                        after group at the groups' rates, time carried into the next group
//   un_gate_open_get     openings of the gate groups from a setting for a headwater (a partly
//                        opened gate clear of the water is corrected); the lowest open invert
//   un_nav_go            the dam's operation at a time (a step of dt_sec seconds): schedule,
//                        extra checks, target flow from its limit sets, open or close, then
//                        the setting move and the openings
//   un_nav_gate_open     un_nav_go for the structure's navigation-dam record
//   un_nav_go_q_cp, un_nav_go_q_tar   flow arriving at the dam seen from the control points
//                        and from the hinge point
//   wi_un_nav_get_q      the structure's flow at its setting; at the first iteration of a step
//                        (or when the flow drifts from the target) the setting that passes the
//                        target flow, by bracketing and weighted interpolation
//
// Name map of the dam record (nav_dam_op) to the operation's vocabulary: point(s) = limit set s
// (setting 1..9 the stages wsel_open_riv, wsel_max_h, wsel_max, wsel_tar_h, wsel_tar,
// wsel_tar_l, wsel_min, wsel_min_l, wsel_close; 10..15 q_open_riv, q_ff_max, q_ff_tar_h,
// q_ff_min, q_ff_tar_l, q_close; node), num_point = number of limit sets, sum_node/num_sum_node
// = control points, tab_q/tab_ws_max/tab_ws_min/num_tab = pool-limit table, set_max/set_min/
// set_now = go_max/go_min/go_cur, q_upper/q_lower = q_set_max/q_set_min, move_open_val/
// move_close_val = q_pool_max/q_pool_min, set_open/set_close = go_open/go_close, set_step_start
// = go_entry, ws_dam/q_dam = z_nv_now/q_nv_now, ws_target_last/q_target_last = z_last/q_last,
// ws_dam_last/q_dam_last = z_nv_last/q_nv_last, tol = q_tol, time_next_set/time_next_check =
// time_next/time_check, hr_between_sets/hr_to_check = time_inc/time_look, time_last_solution =
// time_solve_old, ws_limit = wsel_lim, is_opening/is_closing = is_open/is_close, is_scheduled =
// is_time_op, is_checks = is_check, is_limit_reached = is_wsel_lim, is_first_pending =
// is_time_init, is_set_now = is_time_first, is_pool_acted = is_pool_last; the switches
// is_need_open, is_need_close, is_need_open_prev, is_need_close_prev, is_open_out,
// is_close_out, is_q_set are state_sw(1..7), is_q_pool_max and is_q_pool_min r900(1..2).
//
// Module data read: mod_un_data::gate_con_a (rates, limits; openings written), nav_dam_con_a,
// hydro_other_a, q_lat_ics_a; mod_ccomp::z, dz, q, dq; mod_tepo::node2ics; mod_data::node_a,
// reach, junction; mod_profile::gate_num_prof_a; c_job_cont (theta, hour of day); the step length dt_sec handed in;
// mod_time::d_time_step_end. Written: mod_nav::search_a (the flow search's working values).
// Units: stages ft, flows cfs, times h, rates ft per minute, step s.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/nav_search.h"
#include "structures/inline_unsteady.h"

namespace wep {

// Switches of the dam record kept in its state words (see the name map above).
namespace nav_sw {
bool get(const nav_dam_op& d, int32_t k);
void set(nav_dam_op& d, int32_t k, bool v);
inline constexpr int32_t need_open = 1, need_close = 2, need_open_prev = 3, need_close_prev = 4, open_out = 5,
                         close_out = 6, q_set = 7, q_pool_max = 8, q_pool_min = 9;
}  // namespace nav_sw

// Working values of the flow search of one dam (not part of the dam record).
struct nav_moves {
    float go_open = 0.0f;   // setting reached by opening for one step
    float go_close = 0.0f;  // setting reached by closing
};
nav_moves nav_setting_move(const nav_dam_op& nav, const i_weir_i& iw, float dt_sec);

// Returns the lowest invert of the open groups (3.4e38: none).
float un_gate_open_get(float go, i_weir_i& iw, float ws_us, nav_dam_op& nav);

float un_nav_go(float time, float dt_sec, int32_t iter, int32_t ns, i_weir_i& iw, float ws_us, nav_dam_op& nav);
float un_nav_gate_open(float time, float dt_sec, int32_t iter, int32_t ns, i_weir_i& iw, float ws_us);

float un_nav_go_q_cp(int32_t ns, const nav_dam_op& nav);
float un_nav_go_q_tar(int32_t ns, int32_t ns_tar);

iw_component_flows wi_un_nav_get_q(const job_c& jc, int32_t iter, float time, nav_dam_op& nav, i_weir_i& iw,
                                   iw_flow_c& c, iw_flow_o& o, weir_i& w, xs_i& xs, float eg_hw, float z_hw,
                                   float eg_tw, float z_tw, int32_t ibc, const iw_un_env& env);

}  // namespace wep
