// Inline-structure nodes of the steady profile.
//
//   i_wi   an inline structure across a reach (node type 5): the three sections around it,
//          the structure record with the upstream section's optional setting, the node
//          (headwater for the profile flow) and its records; the node index moves onto the
//          computed section (one back in a subcritical pass, one on in a supercritical one)
//   i_wi_sed_gate  a sediment run: an open gate group with its sediment check whose bed in
//          front of its gates (in the upstream section clipped to their span) reaches its
//          closing elevation is closed for the rest of the run, in the model state too
//   i_si   an inline structure between two storage areas (types 10 and 11): both stages
//          known, the flow from them, booked into the two storage areas; the node index
//          stays
//
// Module data read: mod_data::node_a, i_weir_i_a, weir_i_a, store_a (stages of the storage
// areas), mod_un_data::gate_con_a (operated gates). Written through the node: the results
// file, mod_data::wsprof, the storage areas' connection slots, the unsteady backwater log
// (the section computed past a structure in a reach).
// Units: elevations ft, flows cfs.
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"

namespace wep {

struct iw_work;
void i_wi_sed_gate(iw_work& k);
void i_wi(int32_t& ns, const job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc);
void i_si(int32_t ns, const job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc);

}  // namespace wep
