// The structure routine of a higher layer that the structure records call: the start of a
// lateral structure's computation state, a replaceable function object that the structures
// layer installs at start-up. The gate openings of a loaded record and the user-table
// look-up of the operation rules are direct calls (state/gate_start_openings.h,
// state/rule_tables.h).
//
//   lw_beg         starts the computation state of a lateral structure (lw_beg_record of the
//                  structures layer); empty until installed, and md_lat_w then starts nothing
#pragma once

#include <functional>


namespace wep {

struct node;
struct l_weir_i;
struct l_weir_c;

namespace structure_hooks {

using LwBeg = std::function<void(int nsec, const node& nd, l_weir_i& rec, l_weir_c& state, int npr)>;

extern LwBeg lw_beg;

// Restores the default (tests call it after installing a fake).
void reset();

}  // namespace structure_hooks
}  // namespace wep
