// Test families of rating curves built from straight lines.
//   line_family(tws, a)   free flow Q = 30 (h - 100)^1.5 at h = 100, 101, ..., 110; submerged
//                         curves at the given tailwaters with hw = TW + a Q for Q = 0, 20, ..., 400
//                         (so the submerged flow between two curves is (zh - zt) / a)
#pragma once

#include <cmath>
#include <initializer_list>

#include "state/reach_records.h"

namespace wep::test {

inline fam_rc line_family(std::initializer_list<float> tws, float a) {
    fam_rc f;
    f.num_free = 11;
    f.free_start = 2;
    for (int k = 1; k <= 11; ++k) {
        const float h = 99.0f + static_cast<float>(k);
        f.free_elev(k) = h;
        f.free_flow(k) = 30.0f * std::pow(h - 100.0f, 1.5f);
    }
    int j = 0;
    for (float tw : tws) {
        sub_rc& c = f.curve(++j);
        c.tw_elev = tw;
        c.num_pt = 21;
        c.pt_start = 2;
        for (int k = 1; k <= 21; ++k) {
            c.flow(k) = 20.0f * static_cast<float>(k - 1);
            c.hw_elev(k) = tw + a * c.flow(k);
        }
    }
    f.num_curves = j;
    f.curve_start = 2;
    return f;
}

}  // namespace wep::test
