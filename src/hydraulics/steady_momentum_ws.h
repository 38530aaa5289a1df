// Water surface of a section for a given specific force.
//
//   ws_fr_m   water surface of a section whose specific force equals a target, on
//             the subcritical or the supercritical branch (bracketing, false position)
//
// Bridges and the momentum junctions of the steady profile call it. Elevations ft,
// flows cfs, specific forces ft^3. Work records are static: not re-entrant.
#pragma once

#include "hydraulics/steady_records.h"

namespace wep {

struct ws_fr_m_result {
    float wsel = 0.0f;       // the water surface found (ft)
    bool converged = false;  // the target was met within the tolerances
};
// Section of s (its node flow q) at the specific force sf_target. wsel is the first
// trial. Leaves s.o at the answer and s.co at critical depth.
ws_fr_m_result ws_fr_m(const job_c& jc, float q, float sf_target, float wsel, float ws_tol, float sf_tol, bool is_sub,
                       step_recs& s);

}  // namespace wep
