// An inline structure (weir with gate groups, culvert groups, outlet rating curve, outlet
// flow series, breach) in the steady profile: the flow division among its openings for a
// trial headwater, the start of the node, and the whole node for one profile.
//
//   iw_work          everything one structure computation works on: the three section
//                    slots, the structure and weir records, the computation and output
//                    records, the node's flag set
//   w_inline         the whole node: pilot channel, start, search (or the flows of a
//                    storage-area pair or of a simple structure), finish
//   wi_pilot_check   whether the pilot channel carries the whole flow
//   wi_beg           start: breach opening, tailwater, critical depth and encroachments of
//                    the upstream section, weir crest, flowing gates and extreme gate flow,
//                    switches of the openings, start openings of operated gates
//   wi_b_enc         the downstream section's encroachment stations laid onto the
//                    structure (stations held by the sections; flag 87 when they do not fit)
//   wi_get_q         flows of all openings for a trial headwater water surface
//   wi_spec          flows for known headwater and tailwater stages (storage-area pair)
//   wi_simple        flow of a simple structure from its known stages
//   wi_crest         the weir crest: lowest conveying elevation of the weir profile, raised to
//                    the weir's own minimum while no breach has begun
//   weir_profile_low lowest point of the weir profile
//   iw_search_env_of the headwater search's view of a structure computation
//   iw_levels_of     the opening kernels' record with the computation's headwater and
//                    tailwater levels and flow direction (all else at its initial value)
//
// Module data read: mod_data::grav_2 (2g), mod_profile::iw_q_ts_prof_a and
// mod_un_data::hydro_other_a (outlet flow series), mod_data::wsprof.
// Units: elevations ft, flows cfs, areas ft2.
#pragma once

#include <cstdint>

#include "state/inline_structure.h"
#include "structures/inline_steady_records.h"
#include "structures/inline_steady_search.h"
#include "structures/weir_flow.h"

namespace wep {

struct iw_work {
    iw_nodes n;                // section slots 1 upstream, 2 structure, 3 downstream
    i_weir_i iw;               // the structure
    weir_i w;                  // its weir
    weir_c wc;                 // weir working values (tailwater, breach window)
    weir_flow_o wo;            // weir results of the last evaluation
    iw_steady_c c;             // computation record
    iw_steady_o o;             // output record
    flag_set flags;            // flags of the node
    int32_t niw = 0;           // structure number
    bool is_all_pilot = false;         // the pilot channel carries the whole flow
    bool is_extreme_gate_flow = false; // the gate-only guess is not used
    bool is_gate_op = false;   // its gates are operated (elevation control or navigation dam)
    bool is_rc_eval = false;   // the outlet rating curve is evaluated
};

float wi_crest(const iw_work& k);
iw_flow_c iw_levels_of(const iw_steady_c& c);
// Lowest point of the weir profile.
float weir_profile_low(const iw_work& k);

void w_inline(const job_c& jc, iw_work& k, hyd_pr& known, hyd_pr& calc);
bool wi_pilot_check(const job_c& jc, iw_work& k);
void wi_beg(const job_c& jc, iw_work& k, const hyd_pr& known);
void wi_b_enc(const job_c& jc, iw_work& k);
void wi_get_q(const job_c& jc, float wsel, float q, iw_work& k);
float wi_spec(const job_c& jc, iw_work& k);
void wi_simple(const job_c& jc, iw_work& k);
iw_search_env iw_search_env_of(const job_c& jc, iw_work& k);

}  // namespace wep
