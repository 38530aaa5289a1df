// Inlet control of a culvert group: the chart coefficients, the unsubmerged and submerged
// headwater equations with their transition, and the headwater curves of the arch shapes.
//
//   c_coeff        K, M, c, Y, Ks and the form of a group from its chart and scale
//   c_coeff_check  the job-initialisation check of every group's coefficients
//   c_inlet        inlet-control energy eg_ic of a group
//   c_ic_eq        unsubmerged headwater depth for the bracket term X
//   c_i_arch       inlet-control energy of an arch (shapes 7 and 8)
//
// Trace (c_inlet): above level 4 the bracket term X, above level 2 whether the inlet is not,
// partly or fully submerged (both headwater energies when partly) and the inlet-control energy.
// Flags: group note 48 (arch curve extrapolated).
// Units: ft, cfs (no unit factor enters X = Q / (A D^0.5)).
#pragma once

#include <string_view>

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

// Coefficient entry of a (chart, scale) pair; all zero (form 2) when the pair selects none.
struct c_chart_entry {
    int form = 2;
    float k = 0.0f, m = 0.0f, c = 0.0f, y = 0.0f, ks = 0.0f;
};
c_chart_entry c_chart(int chart, int scale);

void c_coeff(clvrt_i& g);
// Stops the run when Y of the group's coefficients is below 0.01 (rs: river station, reach:
// reach name of the node).
void c_coeff_check(const clvrt_i& g, std::string_view rs, std::string_view reach);

void c_inlet(const job_c& jc, const cuv_c& x, const clvrt_i& g, clvrt_c& c, c_crit& cr, c_flag& flags);
float c_ic_eq(const clvrt_i& g, const clvrt_c& c, float x, c_crit& cr, c_flag& flags);
void c_i_arch(const clvrt_i& g, clvrt_c& c, c_flag& flags);

}  // namespace wep
