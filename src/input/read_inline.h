// Inline structures and weirs of the geometry/plan run file.
//
//   read_wer(reach, rs, f, is_lateral, w)   one weir record (and its simple-connection
//       record when the weir is a simple connection)
//   read_wi(job, reach, rs, f, n, nxs, nd)  an inline structure node (types 5 and 10):
//       connection, weir, header, gate groups, culvert groups, outlet rating curve, flows
//       per profile, navigation dam, its cross section and hydraulic-table parameters;
//       a structure given by hydraulic tables becomes node type 11; returns the last
//       cross-section number used
//   read_ht(reach, rs, f, ht, msg)          the two hydraulic-table records
//   read_clv_header(f, b)                   the culvert header record of an inline or lateral
//       structure: group count and the two flow-direction switches
//   read_structure_culverts(reach, rs, f, b, s, room)   that header record into structure
//       record s, then its culvert groups
//
// Module data written: mod_data::weir_i_a, i_weir_i_a, total (num_i_weir, num_weir,
// op_pos), mod_profile::iw_q_ts_prof_a, iw_wsel_nav_prof_a; job_c split-flow switches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_reader.h"
#include "input/read_culvert.h"
#include "state/inline_structure.h"
#include "state/node.h"

namespace wep {

inline constexpr int iw_gate_max = gate_groups_max;  // gate groups of one structure
inline constexpr int iw_clv_max = 10;   // culvert groups of one structure
inline constexpr int iw_rc_max = 50;    // points of an outlet rating curve

void read_wer(std::string_view reach, std::string_view rs, TextFile& f, bool is_lateral, weir_i& w);
int32_t read_wi(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t nxs,
                node& nd);
void read_ht(const std::vector<std::string>& block, TextFile& f, ht_i& ht);
// A switch written in a real field: T/F as a logical, otherwise a number that is true when not 0.
bool real_field_switch(const std::string& text, bool& ok);

// The culvert header record of a structure: the count of culvert groups and whether the
// culverts pass no positive and no negative flow (each switch T/F or a number; a field that
// is neither stops the run naming the file and line, under the block's lines).
struct clv_header {
    int32_t num = 0;      // culvert groups
    bool no_pos = false;  // no positive flow through the culverts
    bool no_neg = false;  // no negative flow
};
clv_header read_clv_header(TextFile& f, const std::vector<std::string>& b);

// The culvert header record of an inline or lateral structure record s, its count and
// switches kept in s, then its groups into s.clvrt(1 .. count), `room` groups at most.
template <class Structure>
void read_structure_culverts(std::string_view reach, std::string_view rs, TextFile& f,
                             const std::vector<std::string>& b, Structure& s, int32_t room) {
    const clv_header h = read_clv_header(f, b);
    s.num_clv = h.num;
    s.is_clv_no_pos = h.no_pos;
    s.is_clv_no_neg = h.no_neg;
    read_clv(reach, rs, f, s.num_clv, 1, s.clvrt, room, true);
}

}  // namespace wep
