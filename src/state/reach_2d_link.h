// The joints of reach ends with 2D flow areas, read from the plan HDF5 file, and the
// values the network and the 2D areas exchange through them every time step.
//
//   reach_2d_link         one joined reach end: the area, its chain of mesh faces with the
//                         face points' stations on the end cross section, the cell inside
//                         and the virtual cell outside each face, the lowest face bottom,
//                         and the exchange values
//   reach_2d_links        both ends of one reach
//   mod_reach2d::link_a   (num_reach) per reach; empty when the plan joins no reach end
//   reach_2d_of(nr)       the record of reach nr, nullptr when it has none
//
// Exchange values (unset above 1e38):
//   upstream end   q_bc       flow imposed at the reach's upstream boundary
//                  q_2d       flow the area gave the reach in its last step
//                  q_warmup   q_bc when the warm-up blend started
//                  k_out      growth of the area's outflow per foot the end's stage lies
//                             below wsel_held (ft^2/s; 0: the end takes q_bc as it is), from
//                             the area's state after its last step
//                  wsel_held  mean stage of the end's virtual cells after the area's last step
//                  q_taken    the end's time-weighted flow in the network's solve of the
//                             step, when its flow row took the growth or, before the area's
//                             first step, the reach's own flow (unset otherwise): the area
//                             settles its outflow to it within the same step
//   downstream end wsel_bc    stage imposed at the reach's downstream boundary
//                  wsel_2d    conveyance-weighted water surface of the area at the end
//                  is_rating  the downstream boundary took the section's rating curve
//                  wsel_2d_step  wsel_2d when the step's first solve began: the stage the
//                             step decides the end's form from, held through its redo passes
//                  is_critical  the end passes critical depth into the area in this step
//                             (the area's stage lay under the end's critical stage)
//                  t_start, q_start  start (h) of the network's latest step and the end's
//                             flow then; q_start_prev the end's flow at the start of the step
//                             before (whether the flow rises, for reach_2d_critical_flow)
//                  q_critical  the flow whose critical stage floors the end in the step
// Assumed values of a 1D/2D redo pass (set by the redo's comparisons, cleared at the end of
// the step): the upstream end takes q_assumed when is_redo_q, the downstream end takes
// wsel_assumed when is_redo_wsel.
// Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/markers.h"

namespace wep {

inline constexpr float reach_2d_unset = undefined;

struct reach_2d_link {
    bool is_linked = false;             // the end takes its boundary from the area
    int32_t nst = 0;                    // storage area of the area
    int32_t nqd = 0;                    // the area
    int32_t num_face = 0;
    std::vector<int32_t> face_a;        // mesh faces (1-based), in joint order
    std::vector<int32_t> fpoint_a;      // face points (1-based), num_face + 1; face j spans points j, j+1
    std::vector<float> fpoint_sta_a;    // station of each face point on the end cross section
    std::vector<int32_t> cell_in_a;     // per face: its cell inside the area
    std::vector<int32_t> cell_ext_a;    // per face: its virtual boundary cell
    float el_min = reach_2d_unset;      // lowest bottom elevation of the faces
    float q_bc = reach_2d_unset, q_2d = reach_2d_unset, q_warmup = reach_2d_unset;
    float k_out = 0.0f, wsel_held = reach_2d_unset, q_taken = reach_2d_unset;
    double q_left = 0.0;                // of q_taken, the flow no cell of the area held (ft^3/s)
    bool is_settled = false;            // the area's last solve settled its outflow to q_taken
    float wsel_bc = reach_2d_unset, wsel_2d = reach_2d_unset;
    bool is_rating = false;
    float wsel_2d_step = reach_2d_unset;
    bool is_critical = false;
    double t_start = -1.0e300;
    float q_start = reach_2d_unset, q_start_prev = reach_2d_unset;
    float q_critical = reach_2d_unset;
    float q_assumed = 0.0f, wsel_assumed = 0.0f;
    bool is_redo_q = false, is_redo_wsel = false;
};

struct reach_2d_links {
    reach_2d_link us, ds;
};

namespace mod_reach2d {
extern Array1<reach_2d_links> link_a;
}  // namespace mod_reach2d

reach_2d_links* reach_2d_of(int32_t nr);

}  // namespace wep
