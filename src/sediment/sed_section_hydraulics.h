// Hydraulics of the movable bed of a sediment cross section: the flow distributed over
// slices of the section, the movable bed's flow, depths, widths, velocity, area,
// perimeter, conveyance and hydraulic radius, its effective depth and width, its n from
// the bed-roughness predictor, the energy slope and the depth and width handed to the
// transport functions; the averaging of a window of sections; the no-flow stops.
//
//   sed_q_dist_eff     effective depth, width and flow of the movable bed (one slice per
//                      ground-point interval inside the movable limits)
//   sed_eff_depth_add  one slice into the sums of the effective depth
//   sed_q_dist         the record sed_c of a section at a water surface and flow; widens
//                      the movable limits to the section when allowed and the bed is dry,
//                      else stops the run
//   sed_q_mann         movable-bed n of the section from its cover layer
//   sed_hyd, sed_hyd_ave   weighted average of a window of records into the current one
//                      (sed_hyd's without the slice tables, whose widths are not taken)
//   sed_get_xs_i       the section record under a cursor (a bridge's internal section with
//                      the other internal section's ground as its weir profile)
//   sed_hyd_q          the record sed_c of the section under a cursor at the profile's water
//                      surface and node flow; a bridge node goes to sed_hyd_q_br
//   sed_hyd_q_fill     sed_hyd_q of the sweep's window fill, a cross section's values taken
//                      again while its water surface, flow, limits and lines are unchanged
//   sed_hyd_q_fill_unbuilt, sed_fill_unbuilt   the same values taken without building the
//                      section's record where a build would give the last one again, and the
//                      entry that stands for that record in the bed adjustment
//   sed_hyd_q_br       a bridge pair: the mean of the second internal section and the cross
//                      section below the bridge; moves the cursor one section on
//   sedtran_hydpar     flow area and velocity per unit flow of a computational section (the
//                      suspended-sediment solver's hook: the run's working records, w.hydpar
//                      and w.rows)
//   (the section and result records a caller keeps for reuse, sed_section_records, and the
//   caches of the row and window-fill hydraulics are in the working records, sed_work.h)
//   sed_no_flow_stop_*     the three no-flow stops (lines, failure ending, RunStop)
//
// Window records are passed 1-based: win[0] is record 1. Module data: mod_sed
// (is_can_sed_sta_movable_expand, the marks and n arrays, class tables, sed_con),
// mod_data::node_a, the section and bridge records (md_xs_i, md_nxs_i, md_xs_pi, md_br),
// mod_cbnd names, mod_tepo::ics2node, mod_ccomp::z.
// Units: ft, ft2, ft3/s, ft/s.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>
#include <string>

#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_work.h"
#include "state/node.h"

namespace wep {

// Adds a slice of flow area a (ft2) and width w (ft) to the sums of the effective depth
// d_eff = s2 / s1: s1 += a d^(2/3), s2 += d a d^(2/3) with d = a / w. A slice without width
// or area adds nothing.
inline void sed_eff_depth_add(float a, float w, double& s1, double& s2) {
    if (!(w > 0.0f) || !(a > 0.0f)) return;
    const float d = a / w;
    const float ad = a * std::pow(d, 2.0f / 3.0f);
    s1 += ad;
    s2 += d * ad;
}

void sed_q_dist_eff(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_sta& st, float& efd, float& efw,
                    float& q_eff);
void sed_q_dist(float ws, float q, int32_t node, xs_i& xs, xs_ctl& xc, xs_o& o, const sed_i& set, sed_c& c,
                sed_sta& st);
void sed_q_mann(int32_t node, xs_i& xs, xs_o& o, const sed_i& set, sed_c& c, const sed_xs& sx);

void sed_hyd(const sed_con_rec& con, const sed_xs& sx, const sed_i& set, const sed_c* win, int n, int p, sed_c& res);
// with_slices: res takes the current record's slices too (when res is outside the window;
// without them it holds none, num_slice 0).
void sed_hyd_ave(const sed_c* win, int n, int p, sed_c& res, float c_us, float cs_us, float c_main, float cs_main,
                 float c_ds, float cs_ds, bool with_slices = true);

void sedtran_hydpar(int32_t ics, float& area, float& vel, float& area2);

// The stored ground lines of cross section nxs (its first two lines of mod_data::se_data_a,
// the ones a section record is built from), as a snapshot: per line its count, stations and
// elevations.
//   sed_stored_lines(nxs, s)           takes the snapshot
//   sed_stored_lines_unchanged(nxs, s) the lines are, bit for bit, those of snapshot s
//   sed_stored_count_written(nxs, s)   the first line's count is no longer that of s (the one
//                                      change a record's build makes to the store)
//   sed_is_built_from_store(node)      the node's record is built from its stored lines and
//                                      nothing else that changes during a sediment step: a
//                                      cross section of a run with the store, without a
//                                      movable-bed roughness method (which writes the
//                                      roughness a build reads)
void sed_stored_lines(int32_t nxs, std::vector<float>& snapshot);
bool sed_stored_lines_unchanged(int32_t nxs, const std::vector<float>& snapshot);
bool sed_stored_count_written(int32_t nxs, const std::vector<float>& snapshot);
bool sed_is_built_from_store(int32_t node);

// Node n's record as md_node gives it (the flow of the current profile), in the working
// records' node record (w.node_rec), so that its texts are not allocated again; the next call
// overwrites it.
const node& sed_node_record(sed_work& w, int32_t n);
// Node n's type and flow as sed_node_record gives them (its other members may differ: read
// only those two). In an unsteady sediment run outside the initial conditions the stored
// record itself, not copied.
const node& sed_node_type_and_flow(sed_work& w, int32_t n);

// The cross-section record of the cursor's section: a cross-section node's own record; at
// a bridge node the internal section of the cursor's row (2 upstream, 3 downstream, with its
// pier set when the bridge has piers) whose weir profile (set 3) becomes the whole ground of
// the other internal section, and the lowest-point summary recomputed. Other nodes leave
// xs unchanged. tails: what the build does with the points past each line's count (the
// sweep's working records, whose users read only the points in use, leave them).
void sed_get_xs_i(const sed_t_ct& ct, xs_i& xs, line_tails tails = line_tails::cleared);

// Hydraulics of the cursor's section into c: the water surface of the current profile
// (wsprof(nxs).wsel) and the node's flow (at least 1 in an unsteady run), with the cursor's
// parameter set and the section's movable limits. A bridge node with is_comp_br goes to the
// bridge pair (positions 3 and 4), which moves the cursor one section on. A movable bed
// without flow stops the run.
void sed_hyd_q(sed_work& w, const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_ctl& xc, xs_o& o,
               const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c, Array1<sed_sta>& sed_sta_a,
               const Array1<wsprof>& wsprof);

// sed_hyd_q for the sweep's window fill, with a control of its own (fresh at each call). The
// values of a cross section built from its stored lines alone whose computation leaves its
// record as it found it are taken again from its last fill (w.fill_kept) while its water surface, flow,
// movable limits and stored lines are bit for bit those they were computed from; the record
// c then gets exactly the fields a computation writes, and xs the flow-distribution stations
// it sets.
void sed_hyd_q_fill(sed_work& w, const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_o& o,
                    const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c, Array1<sed_sta>& sed_sta_a,
                    const Array1<wsprof>& wsprof);

// The window fill of a cross section without building its record: when a record built now
// would be the one its last fill built (its stored lines bit for bit the same, nothing else of
// the record changing in the run) and that fill's values apply again (sed_hyd_q_fill), c takes
// them, the section's names are set as a build and its computation set them, and the entry
// is marked (is_unbuilt) for the bed adjustment (sed_fill_unbuilt). False: nothing is done.
bool sed_hyd_q_fill_unbuilt(sed_work& w, const sed_con_rec& con, const job_c& job, const sed_t_ct& ct,
                            const Array1<sed_i>& sed_i_a, sed_c& c, const Array1<sed_sta>& sed_sta_a,
                            const Array1<wsprof>& wsprof);

// The fill entry of the cursor's section when its last fill took its values without building
// the record and its stored lines are still those of the entry (nullptr otherwise): its lowest
// ground elevation and the names of its build stand for the record's.
const q_dist_kept* sed_fill_unbuilt(const sed_work& w, const sed_t_ct& ct);

// sed_xsec_width of the record c that sed_hyd_q_fill_unbuilt has just filled for ct: the widths
// of the last such fill of the same kept values, section and deposit switch, else computed and
// kept with them.
void sed_xsec_width_unbuilt(sed_work& w, const sed_t_ct& ct, const sed_i& set, const sed_c& c, const sed_sta& sta,
                            sed_xs& sx);

// The bridge pair of the bridge under the cursor, positions first..last of the sequence
// upstream section (1), upstream internal (2), downstream internal (3), downstream section
// (4); called with 3 and 4. Position 3 at the cursor's water surface and the bridge's flow;
// the cursor then steps one section on; position 4 is the cross section of the node after
// the bridge at its own water surface and flow. c is the plain mean of the two, with the
// fields that are not averaged from the downstream cross section. A slot without flow on
// its movable bed stops the run (its record copied into c first).
void sed_hyd_q_br(sed_work& w, const sed_con_rec& con, sed_t_ct& ct, int32_t first, int32_t last, xs_i& xs, xs_ctl& xc,
                  xs_o& o, const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c,
                  Array1<sed_sta>& sed_sta_a, const Array1<wsprof>& wsprof);

// The river, reach and station of a node, trimmed (blank when the node has none).
void sed_node_names(int32_t node, std::string& river, std::string& reach, std::string& rs);
// No flow on the movable bed of a section (sed_q_dist).
[[noreturn]] void sed_no_flow_stop_q_dist(int32_t node);
// No flow at the section under a cursor (sed_hyd_q) and at a bridge pair (sed_hyd_q_br);
// the echo lines go to the sediment log when its level exceeds 2.
[[noreturn]] void sed_no_flow_stop_hyd_q(const sed_con_rec& con, int32_t node);
[[noreturn]] void sed_no_flow_stop_hyd_q_br(const sed_con_rec& con, int32_t node);

}  // namespace wep
