// Station-elevation adjustment methods: given the uniform vertical change VERT of a
// section (ft, positive = deposition), move the points of its ground line.
//
//   sed_se_adj            dispatcher: refill of a dredged cut, deposition by area over the
//                         whole wetted width, or the point method; works on block 1 of xs
//   sed_se_adj_se         point method between two stations: every wet point inside the
//                         limits moves by VERT, bounded by the water surface and the floor;
//                         vertical walls through sed_se_adj_wall; the bottom-stop flag
//   sed_se_adj_wall       moves one vertical wall (foot, top, or both); merges it into one
//                         point when the foot reaches the top
//   sed_se_adj_area       deposition in proportion to the mean depth over each point's
//                         tributary width
//   sed_se_adj_template   refill of a dredged cut by regula falsi on a uniform raise,
//                         never above the recorded pre-dredge outline
//   sed_se_adj_template2  one trial raise of the refill
//   sed_se_adj_special    the point method on the unclipped line of a bridge-internal section
//   sed_se_adj_pier       envelopes of two line pairs and the clip list of the first pair
//                         (nothing in the run calls it)
//
// Blocks of xs: block 1 is xs.se (the working line), block 2 xs.se_set(1) (the ground line
// before clipping), block 3 xs.se_set(2). Two points at one station form a vertical wall.
// Module data read: mod_sed (is_sed_sta_movable, is_xsec_sed_bottom, sed_con.el_adj_tol),
// mod_sed_loads (is_dredge, sed_node_dredge_a: the refill template tmpl_* of a node),
// mod_data::node_a. Units: ft, ft2, ft3. Single precision.
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"
#include "state/xs_clip.h"

namespace wep {

struct sed_work;

// Adjusts block 1 of xs in place by vert; vol is the volume to place (ft3).
void sed_se_adj(const sed_t_ct& ct, const sed_i& set, const sed_c& c, sed_xs& sx, const sed_sta& st,
                sed_t_mass_rec& tm, float vert, float vol, xs_i& xs, xs_o& o);

// Point method on `se` between the stations ls and rs; writes is_bottom_stop when the floor
// switch (mod_sed::is_xsec_sed_bottom) is off.
void sed_se_adj_se(float wsel, const sed_c& c, float ls, float rs, const sed_sta& st, float el_floor, float vert,
                   se_line& se, bool& is_bottom_stop, bool is_deposit_full_xsec);

// Moves the wall whose first point is n at station x. On return n is the wall's last point
// (or its only point after a merge); a merge lowers se.num and nr by one.
void sed_se_adj_wall(se_line& se, int& n, int& nr, float x, float wsel, float el_floor, float vert, const sed_c& c,
                     const sed_sta& st, bool is_limit, bool is_limit_l, bool is_limit_r);

// Area method on `se`; d receives the per-point change weights (mean depths).
void sed_se_adj_area(float wsel, float ls, float rs, float vert, se_line& se, Fixed1<float, se_line_max>& d);

// Refill of the dredged cut of node record `tpl`; writes block 1 of xs.
void sed_se_adj_template(const sed_t_ct& ct, float wsel, const sed_c& c, float ls, float rs, sed_xs& sx,
                         const sed_sta& st, sed_t_mass_rec& tm, float vert, float vol, xs_i& xs, xs_o& o,
                         sed_node_dredge& tpl);

// One refill trial: org raised by diff between points nl and nr into `trial`, block 1 of xs
// the lower envelope of it and `outline`; then the areas and vol_cv_new of sx.
void sed_se_adj_template2(sed_xs& sx, const sed_t_mass_rec& tm, xs_i& xs, xs_ctl& xc, xs_o& o, const se_line& org,
                          se_line& trial, const se_line& outline, int nl, int nr, float diff);

// Bridge-internal section under the cursor: the point method on its unclipped ground line,
// stored as line 1 of `entry` and as blocks 1 and 2 of xs; its hydraulics with the working
// records w.
void sed_se_adj_special(sed_work& w, const sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, const sed_sta& st,
                        float el_floor, float vert, xs_i& xs, xs_o& o, se_data& entry);

// The section's areas at the top of its movable bed for the current geometry
// (sed_area_at_max) as its new areas area_max_new, area_max_new_a; the previous areas
// area_max, area_max_a keep the values they had.
void sed_adj_areas_new(sed_xs& sx, xs_i& xs, xs_ctl& xc, xs_o& o);

// Stores `se` as line 1 of a station-elevation entry of cross section nxs, enlarging the
// line's arrays first when it holds fewer points.
void sed_se_store_line(int32_t nxs, se_data& entry, const se_line& se);

// The two lines of a section's station-elevation pair: its ground line and its second line.
struct sed_se_pair {
    se_line first;   // ground line
    se_line second;  // second line
};
// result.first = the upper envelope of the first lines of a and b, result.second = the
// lower envelope of their second lines; cl = the stretches where a's first line lies above
// its second line, marked as clipped.
void sed_se_adj_pier(const sed_se_pair& a, const sed_se_pair& b, sed_se_pair& result, clip& cl);

}  // namespace wep
