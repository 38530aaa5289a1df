// Flow distribution over the network while flows are optimised.
//
//   net_v_q   one distribution: nvq_beg, nvq_loop, nvq_end
//   nvq_beg   start state of reaches and junctions
//   nvq_loop  passes over reaches and junctions until nothing is left to do (bounded)
//   nvq_l_1   carries the flow down one reach with its structure flow changes
//   nvq_l_2   passes the flow through one junction by its shares
//   nvq_end   minimum flows; the traversal restarts
//
// Module data: mod_v_q::q_nsec_a, q_nsec_delta_a, q_nsec_gw_loss_a, is_optimize_gw;
// mod_data::reach, junction, node_a, pump_i_a; mod_pump::pump_c_a (station flows);
// mod_spec::spec_a; mod_steady::reach_a, junction_a. Flows cfs.
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"
#include "steady/profile_records.h"

namespace wep {

void net_v_q(job_c& jc, net_rec& net);
void nvq_beg();
void nvq_loop(job_c& jc);
void nvq_l_1(job_c& jc, int32_t r);
// Returns whether the junction was processed in this call.
bool nvq_l_2(int32_t jn);
void nvq_end(net_rec& net);

}  // namespace wep
