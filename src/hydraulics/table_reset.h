// Reset of a section's on-demand property table after its bed has changed.
//
//   hydvar_xs_tab_reset   moves the table's elevation column with the new bed and
//                         marks every row as not computed
//
// Module data: mod_cxs::xs_tab_a (state/xs_tables.h). Elevations ft.
#pragma once

#include <cstdint>

namespace wep {

// ics: section number; el_min_new: new lowest elevation without the pilot channel;
// el_pilot: pilot-channel invert; el_q_nat_new: new lowest flow elevation without the
// pilot channel; is_pilot: the section has a pilot channel.
void hydvar_xs_tab_reset(int32_t ics, float el_min_new, float el_pilot, float el_q_nat_new, bool is_pilot);

}  // namespace wep
