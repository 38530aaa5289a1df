// The headwater of a family of rating curves evaluated independently of the engine's
// look-ups, for the start tests of crossings: linear interpolation in the free-flow curve
// and between the two submerged curves around the tailwater.
#pragma once

#include <algorithm>

#include "state/reach_records.h"

namespace wep::test::validation {

// Linear interpolation in a rising table (x, y) of n points, extrapolating the end segments.
inline double interp(const float* x, const float* y, int n, double v) {
    int i = 1;
    while (i < n - 1 && x[i] < v) ++i;
    return y[i - 1] + (y[i] - y[i - 1]) * (v - x[i - 1]) / (x[i] - x[i - 1]);
}

// Headwater of a family for flow q and tailwater tw: the free-flow headwater (at least the
// lowest one + 0.01); inside the submerged curves the higher of it and the headwater
// interpolated between the two curves around tw (a curve that ends below q gives the
// free-flow headwater); never below the tailwater.
inline double family_headwater(const fam_rc& f, double q, double tw) {
    const double free = std::max<double>(interp(&f.free_flow(1), &f.free_elev(1), f.num_free, q), f.free_elev(1) + 0.01);
    double hw = free;
    const int nc = f.num_curves;
    if (nc >= 2 && tw >= f.curve(1).tw_elev && tw <= f.curve(nc).tw_elev) {
        int k = 2;
        while (k < nc && f.curve(k).tw_elev < tw) ++k;
        const sub_rc& c1 = f.curve(k - 1);
        const sub_rc& c2 = f.curve(k);
        if (q <= c2.flow(c2.num_pt)) {
            const double h1 = q > c1.flow(c1.num_pt) ? free : interp(&c1.flow(1), &c1.hw_elev(1), c1.num_pt, q);
            const double h2 = interp(&c2.flow(1), &c2.hw_elev(1), c2.num_pt, q);
            hw = std::max(free, h1 + (h2 - h1) * (tw - c1.tw_elev) / (c2.tw_elev - c1.tw_elev));
        }
    }
    return std::max(hw, tw);
}

}  // namespace wep::test::validation
