// Pump-station records of the geometry/plan run file.
//
//   read_pump(job, reach, rs, f, n, nd)   the records after a type-12 node line: header,
//       flows per profile, the station's rules (read_rule_pump),
//       then each pump group with its pumps on per profile, head-flow curve and pumps
//
// Module data written: mod_data::pump_i_a, total (num_pump, num_pump_grp,
// num_rule_pump, op_pos), mod_profile::pump_q_out_first_prof_a, pump_num_prof_on_a;
// job_c split-flow switches. Times in hours (read in minutes), heads and elevations in
// ft (or m), flows in cfs (or m3/s).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_reader.h"
#include "state/node.h"
#include "state/structure_counts.h"

namespace wep {

inline constexpr int pump_grp_max = pump_groups_max;   // groups of one station
inline constexpr int pump_per_grp = pumps_of_group_max;   // pumps of one group
inline constexpr int pump_curve_max = 20; // points of a head-flow curve

void read_pump(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, node& nd);

}  // namespace wep
