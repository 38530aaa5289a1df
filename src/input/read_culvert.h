// Culvert records of the geometry/plan run file.
//
//   read_cuv(job, reach, rs, f, ncuv, op)   one culvert opening: its opening record, the
//       connection record and per-profile flows when it has a connection, then its
//       culvert groups from mod_data::total.num_clvrt (prepared by the caller) on
//   read_clv(reach, rs, f, n, first, groups)  n culvert groups into groups(first ..
//       first + n - 1): identification, chart, dimensions, barrel centrelines and, for
//       shape 9, a property table in mod_data::clvrt_tab_a
//   (numbered by mod_data::total.num_clvrt_tab)
//
// Module data written: mod_data::clvrt_i_a (through the caller's array), clvrt_tab_a,
// mod_profile::c_sc_q_out_first_prof_a;
// job_c split-flow switches. Elevations, rises, spans and lengths in ft (or m).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_reader.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"

namespace wep {

inline constexpr int clvrt_barrel_max = 25;  // barrels of one culvert group
inline constexpr int clvrt_tab_rows = 100;   // rows of a culvert property table

void read_cuv(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t ncuv, cuv_i& op);

// Reads groups(first) .. groups(first + n - 1); `room` is the last index the caller's array holds.
template <class Groups>
void read_clv(std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t first, Groups& groups,
              int32_t room, bool check_length = false);

// The group reader for one group record. check_length: the barrel must be longer than the
// drop between its inverts (the groups of inline and lateral structures; a culvert
// crossing's are checked so by its set-up, which names the structure).
void read_clv_one(std::string_view reach, std::string_view rs, TextFile& f, clvrt_i& g, bool check_length = false);

// The count and the last group index must fit the caller's array.
void read_clv_check(std::string_view reach, std::string_view rs, const TextFile& f, int32_t n, int32_t first,
                    int32_t room);

template <class Groups>
void read_clv(std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t first, Groups& groups,
              int32_t room, bool check_length) {
    read_clv_check(reach, rs, f, n, first, room);
    for (int32_t k = first; k < first + n; ++k) read_clv_one(reach, rs, f, groups(k), check_length);
}


}  // namespace wep
