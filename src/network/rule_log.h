// Log of the operation rules in the text output file: a header naming the structure, one
// fixed-layout line per evaluated operation and a closing blank record.
//
//   real_to_string(x, left)          nine-character number text of the log
//   rule_log_header(rs)              "     Rule Set for " and the set's location (60 characters)
//   rule_log_line(rs, nr, nprint)    records of operation nr (a blank record before every
//                                    fourth line of a pass; nprint counts them); none for a
//                                    declaration or an empty operation
//   rule_log_close(rs)               the closing record of one blank
//   rule_log_op_text(rs, nr)         the 80-character line of operation nr
//
// Module data read: mod_data::node_a (names of the set's node). Written: the unit log_unit.
#pragma once

#include <cstdint>
#include <string>

#include "state/rules.h"

namespace wep {

std::string real_to_string(float x, bool left);
std::string rule_log_op_text(const rule_set& rs, int32_t nr);
void rule_log_header(const rule_set& rs);
void rule_log_line(const rule_set& rs, int32_t nr, int32_t& nprint);
void rule_log_close(const rule_set& rs);

}  // namespace wep
