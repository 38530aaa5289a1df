// Checks of a lateral structure's openings against the 2D cells they draw from or discharge
// into, at job start, and the state the 2D coupling takes from them.
//
//   lw_q2d_openings_of      the openings of a structure record, as the checks take them
//   lw_q2d_check_openings   gate openings, culvert barrels and the outlet rating curve: an
//                           invert below the bottom of its cell is reported (collected error);
//                           an outlet rating curve set to flow behind a storage or 2D area, and a
//                           gate or culvert stationed outside the crest on a side that is not
//                           remote, stop the run at once; remote outlet elevations, reference
//                           cells and their water surfaces, and the breach cells are set
//
// Stations of a side: segment k lies between face points k and k + 1; a station on a face
// point belongs to the segment that begins there, and a station at or beyond the last face
// point takes the last segment. A remote outlet line of m points has cell k between its
// points k and k + 1; an opening's remote end takes the cell at half the line's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coupling/lw_jobinit_q2d.h"

namespace wep {

// An outlet line of a remote end: m stations, m - 1 cells.
struct lw_q2d_line {
    std::vector<float> sta;
    std::vector<int32_t> cell;
};

// One gate group or culvert group.
struct lw_q2d_group {
    std::string name;                      // group name (12 characters)
    float el_inv_hw = 0.0f, el_inv_tw = 0.0f;  // invert on each side (a gate: its sill on both)
    float el_low = 0.0f;                   // the invert that counts for the lowest elevation
    bool is_remote_hw = false, is_remote_tw = false;
    std::vector<float> sta_hw, sta_tw;     // per opening or barrel
    std::vector<lw_q2d_line> line_hw, line_tw;  // per opening or barrel, for a remote end
    float el_hw = 0.0f, el_tw = 0.0f;      // out: elevation of a remote end
};

// An outlet (rating curve or time series) with remote lines on either end.
struct lw_q2d_outlet {
    bool is_on = false;
    bool is_remote_hw = false, is_remote_tw = false;
    lw_q2d_line line_hw, line_tw;
    float el_hw = 0.0f, el_tw = 0.0f;      // out
};

// The structure's openings and the state the checks set.
struct lw_q2d_openings {
    bool is_hw_store = false;   // headwater side is a storage-area record (storage or 2D area)
    bool is_hw_reach = false;   // headwater side is a river reach
    std::vector<lw_q2d_group> gates, culverts;
    lw_q2d_outlet lrc, lts;
    float lrc_el1 = 0.0f;       // starting flow elevation of the outlet rating curve
    float sta_lrc = 0.0f;
    bool is_lrc_hw_stage = true;  // outflow against headwater stage (false: set to flow)
    float el_min = 0.0f;        // lowest elevation of the structure
    int32_t nc_ref_hw = 0, nc_ref_tw = 0;  // reference cells (-1: from a remote end)
    float ws_ref_hw = 0.0f, ws_ref_tw = 0.0f;  // out
    int32_t nloc_hw = 0, nloc_tw = 0;  // out: breach cells
    float ratio_us_to_ds = 0.0f;       // out (1 when the headwater side is 2D)
};

struct l_weir_i;
struct l_w_i;

// The openings of structure record `rec` as the checks take them: gate openings and culvert
// barrels at their record stations less `adj` (the shift to the working stationing), the
// outlet rating curve at `sta_lrc`; an end linked to 2D cells in `lk` (may be null) is a remote
// end with its outlet line.
void lw_q2d_openings_of(const l_weir_i& rec, const l_w_i* lk, float adj, float sta_lrc, lw_q2d_openings& o);

void lw_q2d_check_openings(const lw_q2d_struct& s, lw_q2d_openings& o, const lw_q2d_areas& a, lw_q2d_flags& f);

}  // namespace wep
