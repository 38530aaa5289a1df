// Links of the culverts, gates and outlets of lateral structures to 2D cells, read from the
// plan HDF5 file (input/plan_hdf_struc.h), one record per lateral structure.
//
//   lw_conn     one barrel, opening or outlet: per side the stations bounding its cells
//               (n + 1), its cells (n, 1-based), the per-cell shares, flows and previous
//               flows (n, created at 0 for the 2D coupling), and the point count n + 1
//               (0: side not linked; its lists stay unallocated)
//   lw_group    one group: its elements, invert elevations of the two ends, side flags
//   lw_link     link marks of one group part of a lateral structure (is_link: either side)
//   l_w_i       one lateral structure: the group lists in the order culverts, gates,
//               rating-curve outlet, time-series outlet (allocated only for a kind that is
//               linked), and the structure's link marks
//
// Module data: mod_lw::l_w_i_a (defined in struc_links.cpp), index = lateral-structure
// number of mod_data::l_weir_i_a; allocated by the plan structure reader in every run.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/fixed_array.h"
#include "state/structure_counts.h"

namespace wep {

struct lw_conn {
    Array1<float> sta_us, sta_ds;          // stations: start of each cell's stretch, end of the last
    Array1<int32_t> cell_us, cell_ds;      // 2D cells, in table order
    Array1<float> frac_us, frac_ds;        // share of the element's flow per cell
    Array1<float> q_us, q_ds;              // flow per cell
    Array1<float> q_us_prev, q_ds_prev;    // flow per cell of the previous evaluation
    float wsel_hw = 0.0f;                  // headwater of the last flow computation
    float wsel_tw = 0.0f;                  // tailwater of the last flow computation
    Fixed1<float, 2> w_a{};                // not used
    float wsel_us = 0.0f;                  // water surface of the upstream cells
    float wsel_ds = 0.0f;                  // water surface of the downstream cells
    Fixed1<float, 2> w_b{};                // not used
    int32_t num_pt_us = 0;                 // upstream stations (cells + 1); 0 not linked
    int32_t num_pt_ds = 0;                 // downstream stations; 0 not linked
};

struct lw_group {
    Array1<lw_conn> barrel_a;   // one per barrel, opening or outlet
    int32_t num_barrel = 0;     // entries of barrel_a
    float el_up = 0.0f;         // invert at the upstream end (set by the face mapping)
    float el_dn = 0.0f;         // invert at the downstream end
    bool is_us = false;         // linked to 2D cells upstream
    bool is_ds = false;         // linked to 2D cells downstream
};

struct lw_link {
    bool is_link = false;     // linked on either side
    bool is_link_us = false;  // linked upstream
    bool is_link_ds = false;  // linked downstream
};

inline constexpr int lw_link_cuv_max = 10;   // culvert groups of a lateral structure
inline constexpr int lw_link_gate_max = gate_groups_max;  // gate groups

struct l_w_i {
    Array1<lw_group> c_group_a;   // culvert groups
    Array1<lw_group> g_group_a;   // gate groups
    Array1<lw_group> rc_group_a;  // the outlet rating curve (one group)
    Array1<lw_group> ts_group_a;  // the outlet time series (one group)
    // Link marks of the structure; only ever set true by the reader.
    bool is_vel_into_2d = false;  // "LW Velocity Into 2D" is 1
    bool is_hdf_2d = false;       // some side of some kind is linked
    bool is_hdf_2d_cuv = false, is_hdf_2d_gate = false, is_hdf_2d_rc = false, is_hdf_2d_ts = false;
    Fixed1<lw_link, lw_link_cuv_max> cuv_link{};    // per culvert group
    Fixed1<lw_link, lw_link_gate_max> gate_link{};  // per gate group
    lw_link rc_link, ts_link;                       // the two outlets
};

namespace mod_lw {
extern Array1<l_w_i> l_w_i_a;  // one per lateral structure
}  // namespace mod_lw

}  // namespace wep
