// Ratios of a contracted bridge opening for one water-surface trial, and its discharge
// coefficient C:
//
//   b_mrb_old   mean bed elevation of a section at a water surface (area over top width below
//               it, the main channel's when it has a top width)
//   b_co_c_b    opening geometry at the trial water surface of section 3: top width, effective
//               width b, abutment lengths and depths, rounding, wingwall, guide-bank, pier or
//               pile ratios, Froude number, depth and the head terms
//   b_co_c_m    channel contraction ratio m of the approach section: the opening projected on
//               the section about its centre line (by default the station that halves the
//               conveyance), the conveyances left of, right of and inside it, the eccentricity
//   b_co_c      the three in order, then C by the table or the abutment-type procedure
//
// All at the trial water surfaces ws_1 (approach record) and ws_3 (section 3) of co_calc, and
// el_ref (set by the method from section 2). Section 3 is taken with its piers (r.s.sec(3)),
// its pier area from the comparison with the opening section without piers. Units ft, cfs.
#pragma once

#include "structures/bridge_contracted_coef.h"
#include "structures/bridge_records.h"

namespace wep {

// Mean bed elevation of xs at ws, o being its result at ws; scratch takes the re-evaluation
// with the second station-elevation set when the water reaches it.
float b_mrb_old(float ws, float q, xs_i& xs, const xs_o& o, xs_o& scratch);

void b_co_c_b(float q, const co_in& ci, co_calc& c, br_run& r);

// The approach section's clipping data are restored before return; scratch takes the
// evaluations.
void b_co_c_m(float q, const co_in& ci, co_calc& c, xs_i& app, xs_o& scratch);

void b_co_c(float q, const co_in& ci, co_calc& c, br_run& r, xs_i& app);

// Conveyance-slice look-ups of a section at a water surface (slices cut at the ground
// breaks, evaluated into o): the conveying edges (the first and last slice with conveyance)
// and the station at which the conveyance summed from x0 in direction dir reaches target.
struct co_slices {
    float sta_l = 0.0f, sta_r = 0.0f;  // conveying edges (ft)
    float k = 0.0f;                    // conveyance of the slices (cfs)
    bool has_slices = false;
    xs_o* o = nullptr;
    float find(float x0, float target, int dir) const;
};
co_slices co_slices_at(float ws, float q, xs_i& xs, xs_o& o);

}  // namespace wep
