// Station-elevation working copies of the sediment sections: the lines the bed change
// edits and the hydraulics read once mod_data::is_use_se_data is set.
//
//   sed_data_se_init       the working lines of every cross-section and bridge node
//   sed_data_se_init2      the lines of one section: wall flags of the movable limits, extra
//                          points beside ineffective-area ends and movable-range gaps, the
//                          copy without the inner points of a vertical wall
//   sed_data_se_init_wall  trims a vertical wall at either end of a section's second line
//                          when a movable-bed limit stands on it
//
// Module data read: mod_data::node_a, the section and bridge records (md_xs_i, md_nxs_i,
// md_xs_pi, md_br). Written: mod_data::se_data_a (lines and their point arrays), the
// sections' sed_sta wall fields (and, for a bridge node's own sections, their bounds).
// Stations and elevations in ft.
//
// A working line holds at most se_line_max (750) points, the capacity of the
// hydraulics' station-elevation line. An extra point that would take a line beyond it
// is skipped, and one warning line naming the section is sent for the section.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/mod_sed.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/xs_clip.h"
#include "state/xs_record.h"

namespace wep {

// Points skipped on one section for want of room; the warning goes out with the first.
struct se_room_note {
    int32_t ns = 0;        // node of the section, for the warning line
    int32_t skipped = 0;   // points skipped so far
};

void sed_data_se_init(const job_c& job, br_i& br, Array1<sed_sta>& sed_sta_a);
void sed_data_se_init2(int32_t nxs, int32_t offset, xs_i& xs, sed_sta& sta, se_data& se);
void sed_data_se_init_wall(se_line& l1, se_line& l2, float mov_left, float mov_right, se_room_note& note);

}  // namespace wep
