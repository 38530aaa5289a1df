// The station-elevation of a bank cross section after bank change.
//
//   sed_bank_se(...)              the core below, then the section's working record reloaded
//   bank_ground_line_update(...)  new top and toe of the bank held within the section, the
//                                 top of a failed bank, the bank profile joined into the
//                                 section's ground line and thinned, the movable-bed limit
//                                 moved with the toe, eroded and failed volumes (ft3) and
//                                 masses (tons) by grain class
//
// Bank profile in m (right bank mirrored); ground line in ft, section frame. A joined
// ground line of more than 750 points is thinned over its whole length (0.02 ft); when
// still longer the run stops naming the section. The joined line is kept one the
// hydraulics can take: a point left channelward of the next one toward the channel is
// pulled back onto it, points beyond the section's ends are brought to them, repeated
// points and walls without width are dropped. A profile point that is not a number stops
// the run naming the section before the ground line is changed.
#pragma once

#include <cstdint>

#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/xs_clip.h"
#include "state/xs_record.h"

namespace wep::bank {

struct bank_change {
    int32_t intbestfppoint = 0;            // top of the critical failed block in the profile
    float sta_toe = 0.0f, el_toe = 0.0f;   // new toe (m, bank frame)
    float sta_top = 0.0f, el_top = 0.0f;   // new top (m, bank frame)
    // Station (m, bank frame) of the profile's last point as set up from the ground line,
    // before the toe scour moved it: the profile replaces the ground line up to there.
    bool has_end_beg = false;
    double sta_end_beg = 0.0;
};

// `ground` is the section's ground line as last loaded (its ends bound the bank).
void bank_ground_line_update(const sed_con_rec& con, sed_xs& xs_sed, sed_sta& sta, const se_line& ground,
                             sed_bank_xs& rec, bool is_left, se_data& se, const bank_change& ch);

void sed_bank_se(const sed_con_rec& con, sed_xs& xs_sed, sed_sta& sta, xs_i& xs, sed_bank_xs& rec, bool is_left,
                 se_data& se, const bank_change& ch);

}  // namespace wep::bank
