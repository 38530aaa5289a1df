// What the run keeps of a structure whose headwater and tailwater both lie in the cells of one
// 2D area: the cells either side of its crest line, its crest faces and the working values of
// its own equations (q2d_lateral_inside.h). Made at job start by q2d_internal_jobinit
// (q2d_internal.h); kept in the run's links (q2d_links::internals). A connection between two
// areas is a lateral structure of both (q2d_lateral.h) and keeps nothing here.
// Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coupling/q2d_lw_face_bath.h"
#include "solver/grid_bath_tables.h"
#include "state/struc_links.h"

namespace wep {

// Cells of one side of the crest line with the share of a flow each takes (by length along the
// line; the shares sum to 1).
struct q2d_int_cells {
    std::vector<int32_t> cell;
    std::vector<float> share;
};

// What the run keeps of a hydraulic structure inside one 2D area that its own equations
// compute (q2d_lateral_inside.h): the cells and crest faces of its segments, the mode of its
// weir, and the values its recomputation inside the area's iterations relaxes against.
struct q2d_hyd_lat {
    std::vector<int32_t> cell_hw, cell_tw;  // per segment: the area's cell on the headwater / tailwater side
    std::vector<int32_t> face_crest;        // per segment: the face between the two (0: none)
    std::vector<int32_t> orien_crest;       // per segment: +1 when that face's normal points from
                                            // the headwater cell to the tailwater cell, else -1
    std::vector<lw_face_span> spans;        // the crest faces with their stations (working stationing)
    bool is_2d_only = false;                // the 2D equations carry the crest and nothing else passes
    bool is_q2d_weir_custom = false;        // the weir switches between its equation and the faces
    float sub_to_weir = 0.0f;               // submergence at or below which it goes back to its equation
    float sub_to_2d = 0.0f;                 // submergence at or above which the faces take over
    bool is_rebuild_pending = false;        // the crest faces are to be laid again for the breach
    // previous-iteration copies (the recomputation inside the area's iterations)
    std::vector<float> q_seg_hw_prev, q_seg_tw_prev;  // segment flows of each side (cfs)
    std::vector<float> vel_crest_prev;      // velocity across the crest at each segment (ft/s)
    bool is_vel_crest_prev = false;         // vel_crest_prev holds a copy
    float q_calc_prev = 0.0f;               // headwater segment sum as last computed (cfs)
    bool is_changing = false;               // the step's last recomputation found its flow still changing
};

struct q2d_internal_link {
    int32_t nlw = 0;                  // lateral-structure number
    int32_t nqd_hw = 0, nqd_tw = 0;   // 2D area of the structure (both sides in the one area)
    std::string location;             // the structure's name for messages
    q2d_int_cells weir_hw, weir_tw;   // the cells on either side of the crest line
    // A crest carried by the area's own equations: its faces stay open, the weir passes
    // nothing, and an opening lowers the faces' tables instead.
    bool is_2d_equation = false;
    std::vector<lw_face_span> crest_faces;  // per crest segment with a face: its stations
                                            // (entered stationing), face and the cells on
                                            // its headwater (cell1) and tailwater (cell2) side
    std::vector<int32_t> crest_orien;       // per entry of crest_faces: +1 when the face's
                                            // normal points from cell1 to cell2, else -1
    std::vector<float> side_sta;            // stations of the line's face points (entered)
    // The structure is computed by its own equations (its working records in mod_lw_un)
    // through hyd.
    bool is_inside = false;
    q2d_hyd_lat hyd;
};

}  // namespace wep
