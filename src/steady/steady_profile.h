// Steady profile driver and network traversal.
//
//   profile               computes the profiles of a run (or one profile)
//   prof_ini              per-profile initialisation of the model
//   steady_state_ready    the profile's per-reach and per-junction state sized to the model
//   prof_ini_flow_solve   initial flows from the boundary and lateral hydrographs
//   reach_q, rq           flow balance of reaches fed by a storage area
//   network               one profile over the network in passes
//   boundary              reach-end and junction bookkeeping after a reach
//   net_store_un, net_store_conn_un   start water surfaces of storage areas
//   network_un_out        the "Initial Flow Distribution" table
//
// Module data: mod_data::reach, junction, node_a, wsprof, q_a, q_node_a, npr;
// mod_v_q::q_nsec_a, q_nsec_delta_a; mod_steady state; mod_un_data hydrographs.
// Flows cfs, elevations ft.
#pragma once

#include "hydraulics/steady_records.h"
#include "steady/profile_records.h"
#include "steady/steady_calls.h"
#include "steady/steady_work.h"

namespace wep {

// up: the calls into the layers above (storage-area results and totals, best results).
void profile(job_c& jc, const steady_calls& up);
void prof_ini(job_c& jc, const steady_calls& up);
// Sizes the per-reach, per-junction and per-node state of the profile to the model (kept
// when it fits), so that callers can mark reaches before the first profile.
void steady_state_ready();
void prof_ini_flow_solve(job_c& jc);
// is_reset: reset the balance fields; otherwise one adjustment of every storage-fed
// reach. Returns whether all were within tolerance.
bool reach_q(job_c& jc, bool is_reset, bool is_last);
void rq(int32_t r, bool& all_converged, bool is_last);
void network(job_c& jc);  // with the profile's working records (mod_steady::work)
void network(steady_work& w, job_c& jc);
void boundary(float ws_tol, int32_t r, job_c& jc, net_rec& net);
void net_store_un(steady_work& w, job_c& jc);
void net_store_conn_un(steady_work& w, job_c& jc);
void network_un_out(const job_c& jc);

// Count of computed profiles for the whole run.
int32_t& profile_count();

}  // namespace wep
