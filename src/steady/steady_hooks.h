// The calls of the steady profile that go up to the layers above it: the 1D network solver
// and its result records (set at start-up by the run layer, run_wiring::connect_steady_profile)
// and the 2D areas (set by the coupling layer when a run has them). Bridges, culverts, inline
// and lateral structures lie below the profile and are called directly.
//
//   steady_hooks::channel_area(q, z, ics)  channel flow area of section ics at water surface
//                                          z and flow q, from the network's property tables
//                                          (default: the section's own properties at z)
//   steady_hooks::invert_at_nodes()        node inverts of the unsteady state, once the
//                                          initial conditions are in (default: none)
//   steady_hooks::copy_best()              the current generation of the result records, and
//                                          the values of the Modified Puls reaches, become
//                                          the best (default: none)
//   steady_hooks::store_out()              a profile's storage-area water surfaces, volumes,
//                                          connection flows and totals into their result
//                                          records (default: none)
//   steady_hooks::store_qvx_zero()         the storage areas' flow totals cleared at the
//                                          start of a profile (default: none)
//   steady_hooks::q2d_icond()              one ramp-up trial of the 2D areas in the initial
//                                          conditions (default: none, a run without 2D areas)
//
// Units: ft, cfs, ft2.
#pragma once

#include <cstdint>
#include <functional>

namespace wep {

namespace steady_hooks {
extern std::function<float(float q, float z, int32_t ics)> channel_area;
extern std::function<void()> invert_at_nodes;
extern std::function<void()> copy_best;
extern std::function<void()> store_out;
extern std::function<void()> store_qvx_zero;
extern std::function<void()> q2d_icond;
}  // namespace steady_hooks

}  // namespace wep
