// The breach of an inline structure applied to its weir crest.
//
//   wi_lev_breach   with the current breach geometry in the structure record: cuts the
//                   trapezoid of the breach into the crest (lower envelope of the crest and
//                   the breach outline), sets the breach window stations and the breach
//                   coefficient range, recomputes the lowest elevation and clears the
//                   weir's minimum-elevation switch. Without it: when the breach has begun as
//                   a crest opening, sets the window stations and adds crest points at its edges
//   breach_crest_opening_standin   whether the breach record reports a crest opening that has
//                   begun, with its centre and width; until the breaching computations
//                   exist it reports none, so the crest stays intact
//
// Module data written: mod_data::weir_c_sta_a (breach coefficient range and switch).
// Units: stations and elevations ft; side slopes horizontal per vertical.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/xs_record.h"
#include "structures/inline_records.h"

namespace wep {

struct breach_opening {
    bool is_begun = false;  // the breach has begun as an opening of the crest
    float sta_cl = 0.0f;    // centre station (ft)
    float width = 0.0f;     // current bottom width (ft)
};
breach_opening breach_crest_opening_standin(const i_weir_i& iw);

// xs is the structure's crest section (changed in place); c receives the window stations.
void wi_lev_breach(const i_weir_i& iw, iw_flow_c& c, weir_i& w, xs_i& xs);

}  // namespace wep
