// Rule-set results of an output block: "Rule Sets"/<rule set>/"Rule Operations", eight
// values per operation per output time ([times][operations][8]), and "Rule Descriptions",
// one 64-character text per operation. Sets without operations get no group.
//
//   hdf_open_rules(b)                  "Rule Sets" and the layout of every set of block b
//   hdf_write_rules(b)                 one time slab per set at row ob_a(b).row
//   rule_set_group_name(node)          group name of a set by the node it controls
//   rule_op_description(op)            the "Rule Descriptions" text of an operation
//
// Reads ob_a(b) (is_rules, num_rule_set, rule_set_a), mod_data::rule_set_a, node_a and
// l_weir_i_a; keeps the identifiers in mod_hdf::ob_hdf_a(b) (rule_group_id, rule_set_hdf_a:
// group, "Rule Operations" dataset, shape (8, n, rows)).
#pragma once

#include <cstdint>
#include <string>

#include "state/node.h"
#include "state/rules.h"

namespace wep {

void hdf_open_rules(int32_t b);
void hdf_write_rules(int32_t b);

std::string rule_set_group_name(const node& nd);
std::string rule_op_description(const rule_op& op);

}  // namespace wep
