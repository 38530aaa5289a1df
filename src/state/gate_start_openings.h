// Gate openings of a gated structure as its record is loaded: every operated group at the
// stored opening of its operation record (or, for a gate table, every group from the table
// at the master group's stored opening), then the group update.
//
//   gate_con_of(pt)             operation record pt of mod_un_data::gate_con_a, none outside it
//   gate_group_set(g, o)        opening o into group g: the per-profile table (profile 1, the
//                               group's column), the open state (an opening above 0 or an open
//                               top), the overflow invert (top less opening) and the gates open
//                               of the profile; returns whether the group is open
//   gate_table_openings(m, key, n, open)   open(1..20) cleared, then the openings of groups
//                               1..n from the user table of key at master opening m (key.in1)
//   un_gate_open_start(is_gate_table, gate_table_con_pt, key, gates, num_gate)
//                               every group at its start opening; returns the lowest invert
//                               of an open group (3.4e38 when none is open)
//
// Module data read: mod_un_data::gate_con_a (opening), mod_data::table_var_a,
// mod_profile::gate_num_prof_a; written: the group records and
// mod_profile::gate_open_prof_a(1, column).
// Units: openings and elevations ft.
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/rules.h"
#include "state/structure_counts.h"

namespace wep {

gate_con* gate_con_of(int32_t pt);
bool gate_group_set(gate_i& g, float o);
void gate_table_openings(float m, table_key& key, int32_t n, Fixed1<float, gate_groups_max>& open);
float un_gate_open_start(bool is_gate_table, int32_t gate_table_con_pt, table_key& key, Fixed1<gate_i, gate_groups_max>& gates,
                         int32_t num_gate);

}  // namespace wep
