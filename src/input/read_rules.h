// Readers of operation rules: the rule sets of the unsteady-flow run file and the trigger
// rules of a pump station in the geometry run file.
//
//   read_rule_con_init(i)            prepares rule_con(i) for the structure at the set's node
//                                    and links the structure to the set
//   read_rule(f, i)                  reads the operations of rule set i at the file's position
//   read_rule_pump(reach, rs, nd, f, station, k)
//                                    reads the trigger rules of pump station `station` into
//                                    trigger-rule set k (counted by the caller)
//   rule_catalogue_index(list, n, name)  position (1-based) of a catalogue name, 0 when absent
//
// Module data read: mod_data::node_a, i_weir_i_a, l_weir_i_a, pump_i_a, size (counts),
// mod_data::rule_set_a. Written: mod_data::rule_set_a, rule_con_a, table_var_a,
// var_get_misc_a / _num / _max, total (rule-set, table, look-back and trigger-rule counters),
// mod_un_data::lookback_time (switch), lookback_var_a (the registered variables),
// rule_pump_con_a, rule_pump_a; the structures' rule-set links.
// A read error, an end of file inside a section or a count or link out of range stops the
// run with the rule read-error block naming the set's node and the operation (or the
// trigger-rule block naming the pump station).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_reader.h"

namespace wep {

struct node;

void read_rule_con_init(int32_t i);
void read_rule(TextFile& f, int32_t i);
void read_rule_pump(std::string_view reach, std::string_view rs, const node& nd, TextFile& f, int32_t station,
                    int32_t k);
int rule_catalogue_index(const char* const* list, int n, std::string_view name);

}  // namespace wep
