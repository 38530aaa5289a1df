// Junctions of the steady profile by the momentum balance.
//
//   j_m_props area, conveyance and mean bed level of a section for the momentum balance
//   j_mom     a junction by the momentum balance: the main section's specific force
//             equals the branches' specific forces projected by their angles, plus
//             optional weight (bed-level difference) and friction terms; set-up and
//             critical check, first guess by one standard step, bracketing, iteration;
//             the best trial goes into the junction slots of the computed side
//
// Junction record fields (as read with the junction): is_momentum, w85 friction-slope
// method, w97 add friction, w98 add weight, w47 water-surface tolerance (ft), w48
// momentum tolerance (relative), branch_angle (degrees), us_length/ds_length/len_a (ft).
// Flags: warning 33 (flag 63, no convergence in 100 trials), 48 (flag 78, raised to
// the junction energy), 56 (flag 86, energy method used), 74/75 (flags 104/105, weight
// term large / dropped).
// Module data: mod_data::junction, reach, wsprof, node_a; mod_steady::junction_a.
// Elevations ft, flows cfs, specific forces ft^3.
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"
#include "steady/steady_work.h"

namespace wep {

// Properties of a section for the momentum balance at water surface z and flow q,
// shared among n branches: a and k are the channel's area (ft^2) and conveyance (cfs)
// when the channel area is defined, else the section's, divided by n; bed is the mean
// bed level z - area/top width (ft) with the undivided area. When the properties came
// from a lid set, the mean bed is taken from the ground set alone (computed into
// `ground`). Leaves o and xc at the full computation.
struct j_m_props_result {
    float a = 0.0f, k = 0.0f, bed = 0.0f;
};
j_m_props_result j_m_props(float z, float q, float n, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& ground);

// Momentum junction jn for the reach started at the junction (calculated node node_calc
// of slot slot_calc). Returns false when it gives up (the junction's use-energy switch
// is then set and the energy method runs). On success the calculated section's
// results are in s, known and calc.
bool j_mom(steady_work& w, int32_t jn, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, bool is_several,
           float ws_known, int32_t node_known, int32_t node_calc, int32_t slot_calc);

}  // namespace wep
