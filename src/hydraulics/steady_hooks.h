// Stand-ins for what the steady profile calls of subsystems that come later, and
// hooks into the layers above (set at start-up by the run layer).
//
// Lateral structures, structures across a node and the sediment transport
// potential: named no-op stand-ins below.
//
// Hooks (std::function, default set here):
//   steady_hooks::channel_area(q, z, ics)   channel flow area from the property tables
//                                           (default: the section's properties at z)
//   steady_hooks::invert_at_nodes()         node inverts of the unsteady state
//   steady_hooks::copy_best(), store_out(), store_qvx_zero()   network solver copies
//   steady_hooks::q2d_icond()               2D initial-conditions runs (none)
#pragma once

#include <cstdint>
#include <functional>

#include "hydraulics/steady_records.h"

namespace wep {

// Structure node inside a reach: computes through the structure (stand-in: the known
// section carries over unchanged).
void intbound_standin(int32_t& ns, int32_t step, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);

// Lateral-structure flows at node j of a reach whose flow is distributed (adj: flow
// entering + or leaving - per node; stand-in: none).
void nvq_lateral_standin(job_c& jc, int32_t j, Array1<float>& adj);

// Optimisation steps of a traversal pass; each returns its finished switch.
bool lw_q_t_standin(job_c& jc);
// Sediment transport potential of the profile (a sediment-potential run).
void sed_potential_standin(job_c& jc);

namespace steady_hooks {
extern std::function<float(float q, float z, int32_t ics)> channel_area;
extern std::function<void()> invert_at_nodes;
extern std::function<void()> copy_best;
extern std::function<void()> store_out;
extern std::function<void()> store_qvx_zero;
extern std::function<void()> q2d_icond;
}  // namespace steady_hooks

}  // namespace wep
