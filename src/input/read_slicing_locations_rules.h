// Time slicing, output locations and operation-rule sets of the unsteady-flow run file.
//
//   read_time_slicing(f, job)     slicing settings T1-T7 (only when slicing is on)
//   read_hydro_locations(job, f)  output hydrograph locations L1-L3
//   read_un_rules(job, f)         rule-set counts, look-back window, kind and node of
//                                 each set; hands the file to the rule reader per set
//
// Module data written: mod_un_con slicing fields, hy_tepo, mod_data::size/total rule
// counts, rule_set_a, job_c::num_rule_set, mod_un_data look-back data.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_time_slicing(TextFile& f, job_c& job);
void read_hydro_locations(job_c& job, TextFile& f);
void read_un_rules(job_c& job, TextFile& f);

}  // namespace wep
