// Job initialisation of the culvert crossings of culvert and connection nodes.
//
//   c_job_setup   fills the inlet-control coefficients of every culvert group and checks
//                 the crossing and group data the culvert computations index or divide by;
//                 bad data stop the run through the failure path naming the node and group
//
// Module data read: mod_data::node_a, ib_i_a, cuv_i_a, clvrt_tab_a, weir_i_a, total;
// written: the coefficients of mod_data::clvrt_i_a.
#pragma once

namespace wep {

void c_job_setup();

}  // namespace wep
