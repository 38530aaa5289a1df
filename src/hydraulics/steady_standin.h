// Stand-ins for what the steady profile calls of subsystems that come later:
// lateral structures, the optimisation steps and the
// sediment transport potential. Each does nothing (or reports itself finished).
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"

namespace wep {

// Lateral-structure flows at node j of a reach whose flow is distributed (adj: flow
// entering + or leaving - per node; stand-in: none).
void nvq_lateral_standin(job_c& jc, int32_t j, Array1<float>& adj);

// Optimisation steps of a traversal pass; each returns its finished switch.
bool lw_q_t_standin(job_c& jc);
// Sediment transport potential of the profile (a sediment-potential run).
void sed_potential_standin(job_c& jc);

}  // namespace wep
