// Direct property computation of a cross section from its station-elevation
// sets: the single-set pipeline and the combination of the sets of a lidded section.
//
//   hydcal    one set: slice, measure, sum by subsection, roughness, conveyance, alpha
//   hydcal_x  one set of a several-set section
//   hydcal_area  one set's total flow area alone
//   hyd_x     chooses the active sets of a lidded section and combines them
//   hp_total  combines the slices and widths of the active sets
//   putawptw  subsection areas, top widths and static moments of the property slices
//
// Module data read: mod_data::mann_coef. Scratch records of hyd_x are single
// static instances: not re-entrant.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// Width block of a result: area_all, tw, tw_all, m_static, m_static_all.
struct width_block {
    region4 area_all;
    region4 tw;
    region4 tw_all;
    float m_static = 0.0f;
    float m_static_all = 0.0f;
};

// One set; fills area, wp, k, n (channel composite n), alpha, beta of hp, the
// slices and width fields of o. Returns true when the set is dry.
bool hydcal(float ws, float q, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o, hyd_pr& hp);
bool hydcal_x(float ws, float q, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o, hyd_pr& hp);
// The total flow area hydcal gives in hp.area(1), by the same slicing and sums, without the
// roughness, conveyance and coefficients: undefined when the set is dry. o takes the slices
// and the extent flags as from hydcal.
float hydcal_area(float ws, const xs_ctl& xc, const se_line& se, xs_i& xs, xs_o& o);

// Several sets (nsets = num_se, or 2 for method 4); o receives the result.
void hyd_x(float ws, float ws_calc, float q, xs_i& xs, xs_ctl& xc, int nsets, xs_o& o);

void putawptw(const prop_slices& sl, kslice& ksl, width_block& wb, float chst_l, float chst_r);

}  // namespace wep
