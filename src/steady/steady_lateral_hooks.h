// What the steady profile calls of the lateral structures, a family above it:
//
//   lateral_steady_hooks::profile_start(jc)     start values of the lateral structures for a
//                                               new profile (default: none)
//   lateral_steady_hooks::lw_q_t(jc, is_final)  the lateral pass of a trial; true when every
//                                               structure agreed with its assumed flow
//                                               (default: true)
//   lateral_steady_hooks::nvq_lateral(jc, j, adj)  the lateral structures' flows at node j of a
//                                               reach whose flow is distributed (adj: flow
//                                               entering + or leaving - per node; default: none)
//
// The lateral hooks are installed by the structures layer at start-up.
#pragma once

#include <cstdint>
#include <functional>

#include "hydraulics/steady_records.h"

namespace wep {

namespace lateral_steady_hooks {
extern std::function<void(const job_c& jc)> profile_start;
extern std::function<bool(job_c& jc, bool is_final)> lw_q_t;
extern std::function<void(job_c& jc, int32_t j, Array1<float>& adj)> nvq_lateral;
}  // namespace lateral_steady_hooks

}  // namespace wep
