// What the run keeps of a structure whose headwater and tailwater both lie in 2D flow areas
// (two areas, or cells of one area): the cells of each side with their shares of a flow, and
// the flows of its latest evaluation per cell. Made at job start by q2d_internal_jobinit
// (q2d_internal.h); kept in the run's links (q2d_links::internals).
//
// Signs: a flow is positive from the headwater to the tailwater side; q_hw / q_tw hold the
// flow taken out of each headwater cell and put into each tailwater cell.
//
// An element end linked to cells by the plan's structure links (a culvert barrel's ends, a
// gate opening's or an outlet's linked ends) is a remote end: its water surface is the
// cell-group water surface of its cells and its flow is spread over them by the weights of
// q2d_remote_spread (q2d_remote.h), both kept in its link record. Other ends lie on the side
// lines: a gate opening at its station, an outlet at its station or over its width.
// Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coupling/q2d_lw_face_bath.h"
#include "solver/grid_bath_tables.h"
#include "state/struc_links.h"

namespace wep {

// Cells of one side of one opening (the weir's side line, a culvert barrel's end) with the
// share of the opening's flow each takes (by length along the line; the shares sum to 1).
struct q2d_int_cells {
    std::vector<int32_t> cell;
    std::vector<float> share;
};

enum class q2d_int_kind { culvert, gate, rating_curve, flow_series };

// A culvert barrel, a gate opening, the outlet rating curve or the outlet of the flow series.
struct q2d_int_barrel {
    q2d_int_kind kind = q2d_int_kind::culvert;
    bool is_gate = false;     // a gate opening
    int32_t group = 0;        // culvert or gate group of the structure (1-based; 1 for an outlet)
    int32_t barrel = 0;       // barrel or opening of the group (1-based; 1 for an outlet)
    q2d_int_cells us, ds;     // cells at the upstream (headwater) and downstream (tailwater) end
    lw_group* link = nullptr; // the group's links to 2D cells (null: not linked); its el_up /
                              // el_dn are the inverts the remote ends work from
    bool is_remote_us = false, is_remote_ds = false;  // that end is a remote end (link->barrel_a(barrel))
    float q = 0.0f;           // flow of the latest evaluation
    float ws_us = 0.0f, ws_ds = 0.0f;  // the end water surfaces it was computed at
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
    int32_t nqd_hw = 0, nqd_tw = 0;   // 2D areas of the headwater and tailwater side
    std::string location;             // the structure's name for messages
    bool has_weir = false;            // a weir between the two side lines
    q2d_int_cells weir_hw, weir_tw;   // interior cells along each side line
    std::vector<q2d_int_barrel> barrels;
    // The weir's crest in use (the structure's, lowered by an open breach) and the breach.
    std::vector<float> crest_sta, crest_el;  // entered stationing
    int32_t nlb = 0;                  // the breach's record in mod_un_data::levee_breach_con_a (0: none)
    float crest_x0 = 0.0f;            // first station of the structure's crest (the breach's
                                      // shapes are cut in stations counted from it)
    bool is_window = false;           // the opening lowers the crest between win_l and win_r
    float win_l = 0.0f, win_r = 0.0f; // (entered stationing); the breach coefficient applies there
                                      // once the opening is cut; before a simple start begins
                                      // the window is its starting width at the centre line
    // A crest inside one area carried by the area's own equations: its faces stay open, the
    // weir passes nothing, and an opening lowers the faces' tables instead.
    bool is_2d_equation = false;
    std::vector<lw_face_span> crest_faces;  // per crest segment with a face: its stations
                                            // (entered stationing), face and the cells on
                                            // its headwater (cell1) and tailwater (cell2) side
    std::vector<int32_t> crest_orien;       // per entry of crest_faces: +1 when the face's
                                            // normal points from cell1 to cell2, else -1
    std::vector<float> side_sta;            // stations of the line's face points (entered)
    q2d_int_cells pipe_hw, pipe_tw;   // the cells behind the breach's centre line on each side:
                                      // the pipe of a piping breach draws from and fills them
    // latest evaluation
    float q_breach = 0.0f, a_breach = 0.0f;  // flow through the opening (over it: part of q_weir;
                                             // through the pipe: q_pipe; across a crest carried
                                             // by the area's equations: the flows of the crest
                                             // faces within the opening at the end of the last
                                             // step), its flow area
    float q_pipe = 0.0f;              // flow through the breach's pipe while it is one
    float ws_hw = 0.0f, ws_tw = 0.0f; // water surfaces of the weir's two sides
    float q_weir = 0.0f, q_culv = 0.0f, q_gate = 0.0f, q_lrc = 0.0f, q_ts = 0.0f;  // q_lrc: outlet rating curve, q_ts: flow series
    std::vector<int32_t> cell_hw, cell_tw;   // cells receiving a share (by side)
    std::vector<double> q_hw, q_tw;          // flow out of each headwater cell, into each tailwater cell
    int32_t iter = 0;                        // call-backs of the area's iterations in this step
    // A structure inside one area is computed by its own equations (its working records in
    // mod_lw_un) through hyd; the flows above then only mirror its results.
    bool is_inside = false;
    q2d_hyd_lat hyd;
};

}  // namespace wep
