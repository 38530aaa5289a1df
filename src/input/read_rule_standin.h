// Hand-over of the operation-rule reader: the operations of each rule set are read
// from the unsteady-flow run file by the rule reader built later.
//
//   read_rule_hooks::read_rule_con_init(job, i)   prepares rule state i
//   read_rule_hooks::read_rule(f, job, node, i, num_op)
//                          reads the set's operations at the file's position; the
//                          default stops the run when the set has operations
#pragma once

#include <cstdint>
#include <functional>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep::read_rule_hooks {

extern std::function<void(job_c&, int32_t)> read_rule_con_init;
extern std::function<void(TextFile&, job_c&, int32_t node, int32_t i, int32_t num_op)> read_rule;
void reset();

}  // namespace wep::read_rule_hooks
