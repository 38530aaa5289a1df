// Initialisation of one sediment step, after the step's hydraulics are known and before
// the step itself.
//
//   sed_transport_init      the whole initialisation, in order: accumulators cleared,
//                           sea-level rise, the first call's initial results, subsidence,
//                           the dredging of the step, the flow-change flags
//   sed_step_init_clear     the load accumulators of the step (mass in and diverted mass,
//                           every junction's and storage area's mass)
//   sed_sea_level_rise      a t + b t^2 + c with t the step start in years (0 in warm-up)
//   sed_flow_change_flags   per reach, the sections whose flow differs by more than 5 %
//                           from the cross section above
//   sed_dredge_schedule     which dredging events act in the step and at which nodes: dated
//                           events start at their start time (one removal without an end
//                           date, else spread over their window), undated events act when
//                           the bed change has marked one of their entries; the node's
//                           current entry and is_dredge_this_timestep
//   sed_step_init_reset     forgets the first call (a new run)
//   sed_initial_results_pack  before the first call: the sections' initial results packed
//                           into the result buffers (the time-0 row of an unsteady sediment
//                           run, written before its first sediment step); the first call
//                           packs them again
//
// Module data read: mod_sed::sed_con (clock, segments), the sea-level and subsidence
// settings, mod_data::reach, node_a (flows of the current profile through md_node),
// mod_hdf_output (sediment output switch, output clock, blocks). Written: mod_sed::sed_t_mass,
// sed_junction_a, sed_store_a, sea_level_rise_delta, sed_subsidence_adj_a, sed_qw_real_n,
// is_dredge_this_timestep, the dredging events' run state and the nodes' entries
// (sed_dredge_a, sed_node_dredge_a), sed_xs_a(..).is_flow_change, the sediment result buffers (first
// call). Units: ft, ft/h, cfs, hours; 8766 hours a year.
#pragma once

#include <cstdint>

namespace wep {

struct job_c;

void sed_transport_init(job_c& job);
void sed_step_init_clear(const job_c& job);
float sed_sea_level_rise(float time_beg, float a, float b, float c);
void sed_flow_change_flags();
// t: the clock of the starts (h); time_beg: the increment's start (h); dt: its length (h).
void sed_dredge_schedule(float t, float time_beg, float dt);
void sed_step_init_reset();
void sed_initial_results_pack(job_c& job);

}  // namespace wep
