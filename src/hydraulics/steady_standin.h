// Stand-ins for the steady-profile helpers the cross-section hydraulics call,
// until the steady profile provides them.
//
//   froude_e     Froude number sqrt(Q^2 alpha T / (g A^3)); 0 without a positive,
//                defined area
//   fslope       representative friction slope of two sections by the averaging method
//   fslope_jov6  friction loss from subsection properties averaged over the two sections
//   wsegbr       levee and ineffective-area break elevations of a section with the
//                energy just below and just above each
//
// Module data read: mod_data::gravity, mann_coef. Flows cfs, widths ft, areas ft2.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

float froude_e(float q, float alpha, float tw, float area);

// Method 1 average conveyance, 2 average slope, 3 geometric mean, 4 harmonic mean;
// 0 chooses 2 when S1 < S2, else 4 (subcritical) or 3. Returns the slope; method_used out.
float fslope(bool is_subcritical, int method, float q1, float q2, float k1, float k2, int& method_used);

// Writes so.hf and so.sf from the averaged subsection properties of the two blocks.
void fslope_jov6(const hyd_pr& known, const hyd_pr& calc, ss_o& so);

// Break elevations in ascending order (at most 12: two levees and ten areas) with
// the energy while the levee or area still holds (below) and just above it.
struct eg_breaks {
    Fixed1<float, 12> el;
    Fixed1<float, 12> eg_below;
    Fixed1<float, 12> eg_above;
    int32_t num = 0;
};
// Breaks strictly between lower and upper when is_limited, else strictly above the
// section's lowest flowing water surface. xs is not changed.
void wsegbr(float q, const xs_i& xs, float upper, float lower, bool is_limited, eg_breaks& out);

}  // namespace wep
