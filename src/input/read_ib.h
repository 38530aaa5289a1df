// Internal-boundary nodes of the geometry/plan run file: culvert crossings (types 2
// and 9), bridges (type 3) and multiple-opening structures (type 4).
//
//   read_ib(job, reach, rs, f, n, nxs, nd)   the structure header, its two internal
//       cross sections, its deck/road weirs, the openings list, the conveyance-section
//       lengths, the culvert openings and the bridges; returns the last cross-section
//       number used
//
// Module data written: mod_data::ib_i_a, cuv_i_a, clvrt_i_a, weir_i_a, the cross-section
// tables, total (num_ib, num_cuv, num_clvrt, num_br, num_weir, num_xs, op_pos).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

inline constexpr int ib_br_max = 7;    // bridge openings of one structure
inline constexpr int ib_cuv_max = 7;   // culvert openings
inline constexpr int ib_k_max = 2;     // conveyance-section openings
inline constexpr int ib_open_max = 7;  // openings in all

int32_t read_ib(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t nxs,
                node& nd);

}  // namespace wep
