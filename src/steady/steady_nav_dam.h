// Navigation-dam control of the steady profile: after every pass the gate opening of each
// navigation dam is moved so that the water surface at its control section (hinge point)
// comes to the profile's target.
//
//   nav_dam_prof_ini(npr)   start state of every navigation dam's control entry from the
//                           profile's gate openings
//   m_nav_dam(...)          one adjustment of every navigation dam; returns the finished switch
//   nav_dam_con(...)        one adjustment of one dam from its control water surface
//
// Module data: mod_data::i_weir_i_a (read through md_in_w), mod_profile::gate_open_prof_a,
// iw_wsel_nav_prof_a, mod_data::wsprof and node_a (read); mod_iw::i_weir_c_a,
// is_i_w_finished (written). Openings count gate groups (2.5: two groups fully open and
// the third half open); elevations ft.
#pragma once

#include <cstdint>

#include "hydraulics/hyd_records.h"
#include "state/inline_structure.h"
#include "state/node.h"

namespace wep {

// Control entry of every navigation dam for profile npr: total opening from the profile's
// group openings, brackets reset.
void nav_dam_prof_ini(int32_t npr);

// Pass number iter (1 for the first pass of the profile). Stops the run when a dam's
// control section or target does not exist.
bool m_nav_dam(const job_c& jc, int32_t iter, bool is_last, flag_set& flags);

// One adjustment of control entry c: ws the control section's water surface, target the
// profile's target, num_group the gate groups, tol the tolerance. Clears `finished` (and on
// the last iteration raises warning 101) when the pool is outside the tolerance.
void nav_dam_con(i_weir_c& c, float ws, float target, int32_t num_group, float tol, int32_t iter, bool is_last,
                 bool& finished, flag_set& flags);

}  // namespace wep
