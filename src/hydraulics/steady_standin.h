// Stand-ins for the steady-profile helpers the cross-section hydraulics call,
// until the steady profile provides them.
//
//   froude_e   Froude number sqrt(Q^2 alpha T / (g A^3)); 0 without a positive,
//              defined area
//
// Module data read: mod_data::gravity. Flows cfs, widths ft, areas ft2.
#pragma once

namespace wep {

float froude_e(float q, float alpha, float tw, float area);

}  // namespace wep
