// Ice cover of a cross section.
//
//   ice_ws   water surface that applies at a station under an ice cover whose
//            thickness differs by subsection
//   ice_tw   ice top widths by subsection after a property computation
//   ice_thick, ice_n, is_ice_lmr   accessors of the ice record by subsection
//
// The overlay of a profile's computed ice values on the record is
// ice_get of the model state's section records (state/xs_record.h).
// Thickness ft, elevations ft.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// k: 1 total, 2 left overbank, 3 main channel, 4 right overbank.
inline float ice_thick(const ice_i& ic, int k) { return ic.val(k); }
inline float ice_n(const ice_i& ic, int k) { return ic.val(k + 4); }
// k: 1 left overbank, 2 main channel, 3 right overbank.
inline bool is_ice_lmr(const ice_i& ic, int k) { return ic.is_thick(k); }

struct ice_ws_result {
    float here = 0.0f;    // water surface at the station
    float beyond = 0.0f;  // water surface just beyond it in the direction of travel
};
// n: index of the current ground point of se; dir +1 rightward, -1 leftward.
ice_ws_result ice_ws(float x, const se_line& se, const xs_ctl& xc, int n, int dir, bool is_channel,
                     bool is_wall_check, float ws);

void ice_tw(const xs_i& xs, const xs_o& o, region4& tw);

}  // namespace wep
