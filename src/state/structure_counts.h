// Fixed counts of the structure records: the gate groups of an inline or lateral structure,
// the pump groups of a pump station and the pumps of a group. The structures' records, their
// results, their rule entries and the file layouts that carry them hold exactly this many.
//
//   gate_groups_max       gate groups of one inline or lateral structure
//   pump_groups_max       pump groups of one pump station
//   pumps_of_group_max    pumps of one pump group
#pragma once

#include <cstdint>

namespace wep {

inline constexpr int32_t gate_groups_max = 20;
inline constexpr int32_t pump_groups_max = 20;
inline constexpr int32_t pumps_of_group_max = 20;

}  // namespace wep
