// The breach of an inline structure applied to its weir crest.
//
//   wi_lev_breach   with the current breach geometry in the structure record: cuts the
//                   trapezoid of the breach into the crest (lower envelope of the crest and
//                   the breach outline), sets the breach window stations and the breach
//                   coefficient range, recomputes the lowest elevation and clears the
//                   weir's minimum-elevation switch. Without it: when the breach record
//                   opens the crest (breach_opens_crest, breach_driver.h), sets the window stations at its centre plus and
//                   minus half its current width and adds crest points at those stations
//   breach_record_of     the structure's breach record, or null without one
//
// Module data read: mod_un_data::levee_breach_con_a (centre station, current width, kind
// switches). Module data written: mod_data::weir_c_sta_a (breach coefficient range and switch).
// Units: stations and elevations ft; side slopes horizontal per vertical.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/xs_record.h"
#include "structures/breach_driver.h"
#include "structures/inline_records.h"

namespace wep {

const levee_breach_con* breach_record_of(const i_weir_i& iw);

// xs is the structure's crest section (changed in place); c receives the window stations.
void wi_lev_breach(const i_weir_i& iw, iw_flow_c& c, weir_i& w, xs_i& xs);

}  // namespace wep
