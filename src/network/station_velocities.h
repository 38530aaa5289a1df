// Velocity distribution across cross sections: from a section's flow-distribution table
// (velocity per unit flow at each station for a set of water-surface levels) and its
// current water surface and flow, the velocity at each station and the running largest
// and smallest velocity of every station.
//
//   update_unknowns_q_vel(z, q, z_min, tab, vmax, vmin, v)   one cross section
//   update_unknowns_q_vel_loop()          every cross section of the network, from the
//                                         current unknowns (mod_ccomp z, q) and the
//                                         property tables' minimum elevations
//   station_velocities_install_hooks()    start-up: the result writers' update hook
//
// Module data: mod_hdf_output::hdf_q_dist_a (tables; np kept between calls),
// hdf_q_dist_vel_max_a / hdf_q_dist_vel_min_a (extremes, column per section),
// mod_qvx::d1_a (velocities of the last section computed).
// The tables hold the plan's units: in a metric plan the water surface and the minimum
// elevation (ft) are converted to m and the flow (cfs) to m3/s before the lookup.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/mod_hdf_output.h"

namespace wep {

// vmax, vmin: the section's columns of the extremes (at least num_station values from
// index 1); v receives the station velocities.
void update_unknowns_q_vel(float z, float q, float z_min, q_dist_tab& tab, float* vmax, float* vmin,
                           Array1<float>& v);
void update_unknowns_q_vel_loop();
void station_velocities_install_hooks();

}  // namespace wep
