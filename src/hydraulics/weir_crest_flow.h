// Weir flow over a crest line, as the structure rows use it.
//
//   weir_crest_flow(...)          weir flow Q = sum C s L H^1.5 over the wetted elements of a
//                                 crest line, s the submergence factor of each element, with
//                                 dQ/dz of headwater and tailwater (each element's wetted
//                                 length and crest held fixed)
//   weir_submergence_factor(r)    broad-crested flow factor for a submergence ratio r (and
//                                 its slope ds/dr)
//
// Units: stations and elevations ft, flows cfs (the weir coefficient carries the units).
#pragma once

#include <cstdint>

namespace wep {

// Weir flow over the crest line (sta, elev)(1..n) for headwater hw and tailwater tw; an
// element is the wetted part of one crest segment, its crest the mean of its end elevations.
// stab_exp above 1 (and below 1e38) is applied to each element's submergence factor.
struct weir_flow_values {
    float q = 0.0f;       // flow (cfs)
    float dq_dhw = 0.0f;  // dQ/d(headwater)
    float dq_dtw = 0.0f;  // dQ/d(tailwater)
};
weir_flow_values weir_crest_flow(const float* sta, const float* elev, int32_t n, float coef, float hw, float tw,
                                 float stab_exp);

// Broad-crested submergence: 1 below a ratio of 0.76, 0 at 1 (within 0.0001) and above,
// interpolated in the table between.
float weir_submergence_factor(float r);
float weir_submergence_factor(float r, float& slope);

}  // namespace wep
