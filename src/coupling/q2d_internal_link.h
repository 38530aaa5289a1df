// What the run keeps of a structure whose headwater and tailwater both lie in 2D flow areas
// (two areas, or cells of one area): the cells of each side with their shares of a flow, and
// the flows of its latest evaluation per cell. Made at job start by q2d_internal_jobinit
// (q2d_internal.h); kept in the run's links (q2d_links::internals).
//
// Signs: a flow is positive from the headwater to the tailwater side; q_hw / q_tw hold the
// flow taken out of each headwater cell and put into each tailwater cell.
// Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wep {

// Cells of one side of one opening (the weir's side line, a culvert barrel's end) with the
// share of the opening's flow each takes (by length along the line; the shares sum to 1).
struct q2d_int_cells {
    std::vector<int32_t> cell;
    std::vector<float> share;
};

// A culvert barrel or a gate opening.
struct q2d_int_barrel {
    bool is_gate = false;     // a gate opening (else a culvert barrel)
    int32_t group = 0;        // culvert or gate group of the structure (1-based)
    int32_t barrel = 0;       // barrel or opening of the group (1-based)
    q2d_int_cells us, ds;     // cells at the upstream (headwater) and downstream (tailwater) end
    float q = 0.0f;           // flow of the latest evaluation
    float ws_us = 0.0f, ws_ds = 0.0f;  // the end water surfaces it was computed at
};

struct q2d_internal_link {
    int32_t nlw = 0;                  // lateral-structure number
    int32_t nqd_hw = 0, nqd_tw = 0;   // 2D areas of the headwater and tailwater side
    std::string location;             // the structure's name for messages
    bool has_weir = false;            // a weir between the two side lines
    q2d_int_cells weir_hw, weir_tw;   // interior cells along each side line
    std::vector<q2d_int_barrel> barrels;
    // latest evaluation
    float ws_hw = 0.0f, ws_tw = 0.0f; // water surfaces of the weir's two sides
    float q_weir = 0.0f, q_culv = 0.0f, q_gate = 0.0f;
    std::vector<int32_t> cell_hw, cell_tw;   // cells receiving a share (by side)
    std::vector<double> q_hw, q_tw;          // flow out of each headwater cell, into each tailwater cell
    int32_t iter = 0;                        // call-backs of the area's iterations in this step
};

}  // namespace wep
