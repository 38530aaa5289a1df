// Hand-over of the operation-rule reader: the operations of each rule set are read
// from the unsteady-flow run file by the rule reader built later.
//
//   read_rule_hooks::read_rule_con_init(job, i)   prepares rule state i (default: the
//                          pump-station case, rule_con_init_pump_station)
//   read_rule_hooks::rule_con_init_pump_station(i) rule state i of a set at a pump station:
//                          cleared, marked as the station's with its group count, every
//                          pump back on its trigger elevations; the station takes the set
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
void rule_con_init_pump_station(int32_t i);

}  // namespace wep::read_rule_hooks
