// Road weir at a culvert crossing: the flow over the road for an upstream energy, and the
// upstream energy at which the road alone carries a given flow.
//
//   c_weir       flow over the road crest line for an upstream energy and a tailwater
//   c_weir_itr   energy at which the road weir carries the total flow (bracket, upward
//                search, refinement); the answer in cuv_c::eg_us_calc and eg_us
//   min_search_range(q)   smallest span of an upward headwater search for flow q (ft),
//                         also used by the inline structures' headwater search
//
// The crest is the station-elevation line of the crossing's road section; each wetted
// segment passes C L H^1.5 times the broad-crested submergence factor of its tailwater
// ratio. Units: ft, cfs (the weir coefficient carries the units).
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

// A crest line: stations and elevations (element 0 is the first point).
struct c_crest {
    const float* sta = nullptr;
    const float* el = nullptr;
    int n = 0;
    float el_low() const;
    float el_high() const;
};

// Weir output: total flow and the flow-weighted statistics of the flowing crest.
struct c_weir_o {
    float q = 0.0f;          // total weir flow (cfs)
    float w_eg = undefined;  // upstream energy of the evaluation (ft)
    float length = 0.0f;     // length of the flowing crest (ft)
    float area = 0.0f;       // flow area over the crest (ft2)
    float depth_avg = undefined;  // average head over the flowing crest (ft)
    float head_diff = 0.0f;  // flow-weighted head difference (ft)
    float subm = 1.0f;       // flow-weighted submergence ratio
};

// tw_eg, tw_ws: tailwater energy and water surface (the submergence uses the water surface).
// A coefficient below 0.001 or undefined stops the run.
c_weir_o c_weir(float eg, const c_crest& crest, const weir_i& w, float tw_eg, float tw_ws);

// q: total flow; eg_crit: critical energy of the upstream side for q.
void c_weir_itr(float q, cuv_c& x, const c_crest& crest, float eg_crit, const weir_i& w, float tw_eg, float tw_ws,
                c_weir_o& out);

// Smallest span of an upward headwater or energy search for a flow q (cfs), in ft.
float min_search_range(float q);

}  // namespace wep
