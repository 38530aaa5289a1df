// Per-profile start of the structures for a steady profile (called by prof_ini).
//
//   prof_ini_post_date      a post-processing profile takes its date from its name
//   prof_ini_structures     start state of the structures before the reach flows are set:
//                           lateral-structure results, split-flow flows and first guesses,
//                           breach marks of inline and lateral weirs, lateral crests, pump
//                           station flows and counters, lateral structures ahead of reach 1
//   prof_ini_lateral        start values of the lateral structures along the reaches and the
//                           reaches whose flow they change (after the reach flows are set)
//
// Module data written: mod_spec::spec_a (flows), mod_data::weir_c_sta_a and
// l_weir_c_sta_a (breached switches), mod_data::l_weir_i_a (crest in use), mod_pump::pump_c_a
// (flows and run counters), mod_lw::l_weir_i and l_weir_c_a (through the structure loads),
// mod_steady::reach_a (is_q_lat); read: mod_data::node_a, reach, i_weir_i_a, weir_i_a,
// pump_i_a, mod_profile first-guess tables and profile names. Flows cfs.
#pragma once

#include "state/node.h"

namespace wep {

void prof_ini_post_date(job_c& jc);
void prof_ini_structures(const job_c& jc);
void prof_ini_lateral();

}  // namespace wep
