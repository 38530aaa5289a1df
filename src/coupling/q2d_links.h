// The links of other objects into the 2D flow areas that the boundary mapping and the
// steps read: reach ends, lateral structures, pump stations and the storage areas the 2D
// areas are, and structures between 2D cells on both sides.
//
//   q2d_reach_end, q2d_reach_link     a reach with an end joined to a 2D area
//   q2d_outlet_cells      the outlet cells of one barrel, opening, series or curve
//   q2d_lat_link          a lateral structure joined to 2D areas
//   q2d_pump_link         a pump station with an end in a 2D area
//   q2d_store_link        the storage area that a 2D area is: its connections
//   q2d_internal_link     a structure between 2D cells on both sides (q2d_internal_link.h)
//   q2d_lat_draw_work     the working storage of the bounds on what the structures draw
//                         from the cells (q2d_lateral_caps.cpp)
//   q2d_links             all of them for one run
//
// Units: ft, ft^3/s. Unset reals: 3.4e38 (q2d_unset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "coupling/q2d_internal_link.h"
#include "state/q2d_area_state.h"

namespace wep {

struct q2d_reach_end {
    bool is_2d = false;                 // the end is joined to a 2D area
    int32_t nqd = 0;                    // that area
    std::vector<int32_t> link_cell;     // its boundary cells
    std::vector<int32_t> link_face;     // its faces, parallel to link_cell
    float q_bc = q2d_unset;             // flow at the end (unset above 1e38)
};

struct q2d_reach_link {
    q2d_reach_end us;                   // upstream end: leaves a 2D area (stage boundary of the area)
    q2d_reach_end ds;                   // downstream end: flows into a 2D area
    bool is_q_ic_user = false;          // a starting flow is given for the reach
    float q_ic_user = 0.0f;
    int32_t node_us = 0;                // node of the first cross section
    int32_t node_ds = 0;                // node of the last cross section
    float us_wsel_warmup = q2d_unset;   // upstream end: base stage of the warm-up blend
    std::vector<float> ds_sta;          // downstream end: stations of its line's face points in the
                                        // end section's stationing (ds.link_cell.size() + 1)
    std::vector<float> ds_q_slice;      // downstream end: flow given to each interval's cell, into the area
    std::vector<float> ds_vel_slice;    // downstream end: the slice velocity given with it
};

struct q2d_outlet_cells {
    bool is_hw = false;                 // the outlet lies on the headwater side, else the tailwater side
    std::vector<int32_t> cells;         // the outlet cells (a count-1 list is empty)
};

struct q2d_lat_link {
    int32_t nqd_hw = 0, nqd_tw = 0;     // 2D areas of the two sides
    bool is_hw_q2d = false, is_tw_q2d = false;
    bool is_q2d_internal = false;       // between cells of one area
    bool is_q2d_stage = false;          // stage form on the tailwater side
    bool is_q2d_vel = false;            // flow-form cells get a flow-and-velocity boundary
    std::vector<int32_t> seg_cell_hw;   // cell of each headwater segment (num_sta_hw - 1)
    std::vector<int32_t> seg_cell_tw;   // cell of each tailwater segment
    // set up at job start for a side on the area boundary: per segment the boundary cell's
    // face and the interior cell across it; the working station of each face point
    std::vector<int32_t> seg_face_hw, seg_face_tw, seg_cell_in_hw, seg_cell_in_tw;
    std::vector<float> sta_fp_hw, sta_fp_tw;
    std::vector<int32_t> cell_tw;       // cells along the tailwater side
    bool is_seg_skip_tw = false;
    std::vector<bool> seg_skip_tw;      // per tailwater segment: left out of the stage cells
    std::vector<q2d_outlet_cells> outlets;  // remote outlets in use, in culvert, gate, series, curve order
    std::string location;               // river, reach and station of its node
};

struct q2d_pump_link {
    bool is_in_2d = false;
    int32_t nqd_in = 0, cell_in = 0;
    bool is_out_2d = false;
    int32_t nqd_out = 0, cell_out = 0;
};

struct q2d_store_link {
    std::vector<int32_t> lat_con;       // lateral structures among its connections (kind 6)
    std::vector<int32_t> hyd_lat;       // structures inside the area
    std::vector<int32_t> lat_stage;     // structures coupled in stage form
    float wsel_ic = q2d_unset;          // initial water surface (unset above 1e38)
    std::string name;                   // (16) storage-area name
};

struct lw_draw_budget;

// Working storage of the bounds on what the lateral structures draw from the 2D cells behind
// their sides, found after every solve of an area and before every evaluation of a connection
// between two areas: the vectors keep their storage from one call to the next, so that those
// bounds allocate nothing once it has grown. It holds nothing from one call to the next.
struct q2d_lat_draw_work {
    // a cell beside the cells behind the sides: the side's cells it shares a face with, and
    // the number of all sides' cells it shares a face with
    struct beside_cell {
        int32_t cell = 0;
        std::vector<int32_t> own_beside;
        int32_t claims = 0;
    };
    std::vector<int32_t> own, side_cells, claimed, seen, ring, next, ring_1;
    std::vector<beside_cell> around;  // the first n_around are in use
    std::size_t n_around = 0;
    std::vector<double> reach;
    std::vector<lw_draw_budget*> sides;
    std::vector<std::pair<int32_t, double>> done;  // boundary cells settled, with what can reach them
};

struct q2d_links {
    std::vector<q2d_reach_link> reaches;  // by reach number - 1
    std::vector<q2d_lat_link> lats;       // by structure number - 1
    std::vector<q2d_pump_link> pumps;     // by station number - 1
    std::vector<q2d_store_link> stores;   // by 2D area number - 1
    std::vector<q2d_internal_link> internals;  // structures with both sides in 2D cells
    // the network keeps the step's minimum-error iteration (the step did not converge): the
    // reach ends take the areas that iteration's stages and flows, the water the network books
    bool is_network_best = false;
    // (working storage only: the bounds that use it read the links as they are)
    mutable q2d_lat_draw_work draw_work;
};

}  // namespace wep
