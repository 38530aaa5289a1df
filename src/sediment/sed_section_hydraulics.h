// Hydraulics of the movable bed of a sediment cross section: the flow distributed over
// slices of the section, the movable bed's flow, depths, widths, velocity, area,
// perimeter, conveyance and hydraulic radius, its effective depth and width, its n from
// the bed-roughness predictor, the energy slope and the depth and width handed to the
// transport functions; the averaging of a window of sections; the no-flow stops.
//
//   sed_q_dist_eff     effective depth, width and flow of the movable bed (one slice per
//                      ground-point interval inside the movable limits)
//   sed_q_dist         the record sed_c of a section at a water surface and flow; widens
//                      the movable limits to the section when allowed and the bed is dry,
//                      else stops the run
//   sed_q_mann         movable-bed n of the section from its cover layer
//   sed_hyd, sed_hyd_ave   weighted average of a window of records into the current one
//   sedtran_hydpar     flow area and velocity per unit flow of a computational section
//   sed_no_flow_stop_*     the three no-flow stops (lines, failure ending, RunStop)
//
// Window records are passed 1-based: win[0] is record 1. Module data: mod_sed
// (is_can_sed_sta_movable_expand, the marks and n arrays, class tables, sed_con),
// mod_data::node_a, mod_cbnd names, mod_tepo::ics2node, mod_ccomp::z.
// Units: ft, ft2, ft3/s, ft/s.
#pragma once

#include <cstdint>
#include <string>

#include "hydraulics/hyd_records.h"
#include "sediment/mod_sed.h"
#include "sediment/sed_formula_records.h"

namespace wep {

void sed_q_dist_eff(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_sta& st, float& efd, float& efw,
                    float& q_eff);
void sed_q_dist(float ws, float q, int32_t node, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_i& set, sed_c& c,
                sed_sta& st);
void sed_q_mann(int32_t node, xs_i& xs, xs_o& o, const sed_i& set, sed_c& c, const sed_xs& sx);

void sed_hyd(const sed_con_rec& con, const sed_xs& sx, const sed_i& set, const sed_c* win, int n, int p, sed_c& res);
void sed_hyd_ave(const sed_c* win, int n, int p, sed_c& res, float c_us, float cs_us, float c_main, float cs_main,
                 float c_ds, float cs_ds);

void sedtran_hydpar(int32_t ics, float& area, float& vel, float& area2);

// The river, reach and station of a node, trimmed (blank when the node has none).
void sed_node_names(int32_t node, std::string& river, std::string& reach, std::string& rs);
// No flow on the movable bed of a section (sed_q_dist).
[[noreturn]] void sed_no_flow_stop_q_dist(int32_t node);
// No flow at the section under a cursor (sed_hyd_q) and at a bridge pair (sed_hyd_q_br);
// the echo lines go to the sediment log when its level exceeds 2.
[[noreturn]] void sed_no_flow_stop_hyd_q(const sed_con_rec& con, int32_t node);
[[noreturn]] void sed_no_flow_stop_hyd_q_br(const sed_con_rec& con, int32_t node);

}  // namespace wep
