// Friction slope and Froude number of the energy equation.
//
//   froude_e     Froude number sqrt(Q^2 alpha T / (g A^3)); 0 without a positive, defined area
//   fslope       friction slope of two sections by an averaging rule or the automatic choice
//   fslope_jov6  friction loss from subsection properties averaged over the two sections
//   froude       total and channel Froude numbers of a section at a water surface
//
// Module data read: mod_data::gravity, mann_coef. Flows cfs, conveyances cfs,
// widths ft, areas ft2, lengths ft.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

float froude_e(float q, float alpha, float tw, float area);

// Method 1 average conveyance, 2 average slope, 3 geometric mean, 4 harmonic mean;
// 0 chooses 2 when S2 > S1, else 4 (subcritical) or 3. sf is left unchanged by any
// other code (method_used receives that code).
void fslope(bool is_subcritical, int method, float q1, float q2, float k1, float k2, float& sf, int& method_used);
// The same returning the slope (0 for a code that computes none).
float fslope(bool is_subcritical, int method, float q1, float q2, float k1, float k2, int& method_used);

// Writes so.hf and so.sf from the averaged subsection properties of the two blocks
// (section 1 the known one); so.reach_len holds the weighted and subsection lengths.
void fslope_jov6(const hyd_pr& known, const hyd_pr& calc, ss_o& so);

struct froude_pair {
    float total = 0.0f;    // Froude number of the whole section
    float channel = 0.0f;  // Froude number of the main channel
};
// Recomputes o at ws when it holds another water surface; with a lid set in use and ws at
// or above its lowest point, both numbers are sqrt(max(alpha, 1)) V / sqrt(g d), d the depth
// above the mean bed (as the section hydraulics compute them).
froude_pair froude(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o);

}  // namespace wep
