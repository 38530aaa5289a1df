// Structure routines of higher layers that the structure records call: the gate openings
// of a structure for the current time and the start of a lateral structure's computation
// state. Each is a replaceable function object; the structures layer installs the real
// routines at start-up (the first has a default that does the least that keeps a record
// consistent). The user-table look-up of the operation rules is a direct call
// (state/rule_tables.h).
//
//   un_gate_open   sets the gate openings of a structure's groups for the current time;
//                  default: leaves the groups as they are and returns elmin_g = 3.4e38
//   lw_beg         starts the computation state of a lateral structure (lw_beg_record of the
//                  structures layer); empty until installed, and md_lat_w then starts nothing
#pragma once

#include <functional>

#include "state/inline_structure.h"
#include "state/rules.h"

namespace wep {

struct node;
struct l_weir_i;
struct l_weir_c;

namespace structure_hooks {

using UnGateOpen = std::function<void(bool is_init, int i1, int i2, float eg_us, float ws_us, float eg_ds, float ws_ds,
                                      bool is_gate_table, int gate_con_pt, table_key& key, bool is_rule,
                                      int rule_con_pt, Fixed1<gate_i, 20>& gates, int num_gate, float& elmin_g)>;
using LwBeg = std::function<void(int nsec, const node& nd, l_weir_i& rec, l_weir_c& state, int npr)>;

extern UnGateOpen un_gate_open;
extern LwBeg lw_beg;

// Restores the defaults (tests call it after installing fakes).
void reset();

}  // namespace structure_hooks
}  // namespace wep
