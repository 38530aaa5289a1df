// Energy method through a bridge: standard steps between the four bridge sections, the deck
// and piers being part of the inside sections' geometry.
//
//   b_stdstp   standard steps between two bridge sections in the profile's direction
//   b_d_ss     the energy method of a subcritical profile (method 5)
//   b_d_sup    a supercritical profile: the energy method, then the momentum answer
//   b_d_mx     mixed-regime check of a subcritical answer: the part of the bridge where the
//              flow went through critical depth is recomputed supercritically
//   b_d_log    trace lines of the method last computed, or the driver's closing lines
//
// Trace (the run's trace unit, by its trace level): entry and exit lines of b_d_ss, b_d_sup
// and b_d_mx above level 2, of b_stdstp above level 4; a step inside the bridge traces one
// level quieter while the run's second trace level is positive. b_d_log's table of a method
// (its callers write it above level 1): a blank line, the heading
// " RIVER STA  METHOD              WSEL        EG    Q-BRIDGE      Q-WEIR", then per section
// (4 to 1 subcritical, 1 to 4 supercritical; section 1 only for Yarnell, contracted opening
// and pressure) a blank, the river station of the section's node (8 columns, right-aligned), three blanks, the
// method's name (13 characters), water surface and energy (F10.2), the opening's flow and
// the weir flow (F12.2); nothing when the last section listed has no answer. The closing
// lines (above level 0): a blank line, "final bridge method at " + node 2's station + " is "
// + the final method's name, "final upstream WSEL and EG for bridge is " + the final
// water surface of section 1 and the final method's energy (F10.2 each).
//
// The reach lengths of the steps: sections 2 and 3 take length_bridge / length_ds
// (subcritical) or length_us / length_bridge (supercritical); section 1 its node's lengths,
// section 4 in a supercritical profile length_ds. The node lengths, encroachments and trace
// level changed for a step are restored. Flags: note 8, note 19, warning 80.
#pragma once

#include <string>

#include "structures/bridge_records.h"

namespace wep {

// Steps from the known section (i2 subcritical, i1 supercritical) to the other end; the known
// section's properties must be in s.out(known). Writes the water surfaces into ws.
void b_stdstp(br_run& r, int i1, int i2, std::array<float, 4>& ws);
void b_d_ss(br_run& r, ws_sec& ws);
void b_d_sup(br_run& r, ws_sec& ws);
// col: column of ws_sec checked (method 1, 5 or 6); eg: energies of the four sections.
void b_d_mx(br_run& r, int col, ws_sec& ws, std::array<float, 4>& eg, float& eg_ds_sup);

// is_final: the driver's closing lines (the final method); else the table of br_c method.
void b_d_log(br_run& r, bool is_final, const ws_sec& ws);

// The heading of b_d_log's table and one of its rows (river station rs, method n, water
// surface, energy, opening flow, weir flow).
std::string br_log_heading();
std::string br_log_row(const std::string& rs, int n, float ws, float eg, float q_br, float q_weir);

// Copy of a column of the table as four values, and back.
std::array<float, 4> br_column(const ws_sec& ws, int m);
void br_set_column(ws_sec& ws, int m, const std::array<float, 4>& v);

}  // namespace wep
