// Hooks of the 1D result writers to families in the layers above output. Each default
// does what a plan without the family needs (nothing, or no objects); the owning family
// installs its routine at start-up. (The structure and storage-area results and the
// flow-distribution tables and the operation-rule results are called directly:
// hdf_structure_entry.h, hdf_gw_results.h, hdf_rule_results.h.)
//
// Derived state brought up to date before the base block is written:
//   s_u_update_unknowns_q_vel_loop()         station velocities and their extremes
//                                            (installed by the network layer)
//   s_u_q2d_solve_shear_dv()                 2D face shear (installed by the 2D run)
// Finite-volume 1D network (installed by its step; the default gives no cells):
//   q1d_cell_wsel()                          water surfaces of the region's cells (ft)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wep::hdf_un_hooks {

extern std::function<void()> s_u_update_unknowns_q_vel_loop;
extern std::function<void()> s_u_q2d_solve_shear_dv;
extern std::function<std::vector<double>()> q1d_cell_wsel;

// Every hook back to its default (tests).
void reset();

}  // namespace wep::hdf_un_hooks
