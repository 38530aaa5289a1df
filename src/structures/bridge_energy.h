// Energy method through a bridge: standard steps between the four bridge sections, the deck
// and piers being part of the inside sections' geometry.
//
//   b_stdstp   standard steps between two bridge sections in the profile's direction
//   b_d_ss     the energy method of a subcritical profile (method 5)
//   b_d_sup    a supercritical profile: the energy method, then the momentum answer
//   b_d_mx     mixed-regime check of a subcritical answer: the part of the bridge where the
//              flow went through critical depth is recomputed supercritically
//
// The reach lengths of the steps: sections 2 and 3 take length_bridge / length_ds
// (subcritical) or length_us / length_bridge (supercritical); section 1 its node's lengths,
// section 4 in a supercritical profile length_ds. The node lengths, encroachments and trace
// level changed for a step are restored. Flags: note 8, note 19, warning 80.
#pragma once

#include "structures/bridge_records.h"

namespace wep {

// Steps from the known section (i2 subcritical, i1 supercritical) to the other end; the known
// section's properties must be in s.out(known). Writes the water surfaces into ws.
void b_stdstp(br_run& r, int i1, int i2, std::array<float, 4>& ws);
void b_d_ss(br_run& r, ws_sec& ws);
void b_d_sup(br_run& r, ws_sec& ws);
// col: column of ws_sec checked (method 1, 5 or 6); eg: energies of the four sections.
void b_d_mx(br_run& r, int col, ws_sec& ws, std::array<float, 4>& eg, float& eg_ds_sup);

// Copy of a column of the table as four values, and back.
std::array<float, 4> br_column(const ws_sec& ws, int m);
void br_set_column(ws_sec& ws, int m, const std::array<float, 4>& v);

}  // namespace wep
