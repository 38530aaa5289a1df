// Hooks of the steady profile into the layers above (set at start-up by the run layer).
// The lateral-structure hooks are in steady_lateral_hooks.h.
//
// Hooks (std::function, default set here):
//   steady_hooks::channel_area(q, z, ics)   channel flow area from the property tables
//                                           (default: the section's properties at z)
//   steady_hooks::invert_at_nodes()         node inverts of the unsteady state
//   steady_hooks::copy_best(), store_out(), store_qvx_zero()   network solver copies
//   steady_hooks::q2d_icond()               2D initial-conditions runs (none)
//   steady_hooks::intbound(ns, step, jc, s, known, calc)   a structure node of the reach walk
//                                           and of the storage-connection pass (default: none;
//                                           the known section carries over)
#pragma once

#include <cstdint>
#include <functional>

#include "hydraulics/steady_records.h"

namespace wep {

namespace steady_hooks {
extern std::function<float(float q, float z, int32_t ics)> channel_area;
extern std::function<void()> invert_at_nodes;
extern std::function<void()> copy_best;
extern std::function<void()> store_out;
extern std::function<void()> store_qvx_zero;
extern std::function<void()> q2d_icond;
extern std::function<void(int32_t& ns, int32_t step, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc)>
    intbound;
}  // namespace steady_hooks

}  // namespace wep
