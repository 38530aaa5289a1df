// Gate groups of inline and lateral structures.
//
//   read_gate(job, reach, rs, f, is_inline, sta_offset, g)   one gate group: identification,
//       a gate rating curve or the coefficient and weir-shape records, the openings per
//       profile, and the opening stations (reduced by the lateral crest's first station;
//       an inline caller's offset is set to 0)
//
// Module data written: mod_data::gate_rating_curve_a, total (num_gate_group,
// num_gate_rating_curve), mod_profile::gate_num_prof_a / gate_open_prof_a.
// Stations, heights and elevations in ft (or m).
#pragma once

#include <string_view>

#include "core/field_reader.h"
#include "state/inline_structure.h"
#include "state/node.h"

namespace wep {

inline constexpr int gate_sta_max = 25;  // openings (stations) of one gate group

void read_gate(const job_c& job, std::string_view reach, std::string_view rs, TextFile& f, bool is_inline,
               float& sta_offset, gate_i& g);

}  // namespace wep
