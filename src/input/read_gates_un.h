// Gate operation section of the unsteady-flow run file: gate series, elevation control
// and rule control of inline and lateral structure gate groups, and navigation dams.
//
//   read_gate_ts(job, f)    section head, allocation, then read_gate_ts2
//   read_gate_ts2(job, f, table_size, num_block, num_nav)
//                           structure blocks and navigation-dam blocks; links each gate
//                           group to its operation entry
//
// Module data written: mod_un_data gate_con_a, gate_time_a, gate_group_total,
// nav_dam_con_a, nav_dam_total; the gate-entry numbers of i_weir_i_a and l_weir_i_a.
#pragma once

#include <cstdint>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_gate_ts(job_c& job, TextFile& f);
void read_gate_ts2(job_c& job, TextFile& f, int32_t table_size, int32_t num_block, int32_t num_nav);

}  // namespace wep
