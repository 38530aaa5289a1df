// Hydraulic structures inside one 2D flow area (headwater and tailwater cells of the same
// area) computed by their own equations: their water surfaces from the cells, their flows at
// the start of each 2D step and inside the area's outer iterations, the relaxation of those
// flows between iterations, and the switch of a weir between its equation and the mesh faces.
//
// Previous values and relaxation, for one structure (h its hydraulic-structure record, u its
// working records, rec its structure record):
//   q2d_compute1d_hyd_lat_prev(h, rec, u)
//       the previous-iteration copies: the headwater and tailwater segment flows; the crest
//       velocities unless the 2D equations carry the crest (released when there are none);
//       the cell flows of both ends of every culvert barrel and gate opening of a group with
//       remote ends, of the outlet of the flow series and of the outlet rating curve when
//       they have remote ends
//   q2d_compute1d_hyd_lat_ratio(h, rec, u, q_remote_prev, q_lrc_prev, q_ts_prev, ratio)
//       current := ratio x previous + (1 - ratio) x current for the segment flows of both
//       sides, the crest velocities (not when the 2D equations carry the crest), the remote
//       flow and the rating-curve flow (against the values given), and the cell flows of the
//       remote culvert barrels, gate openings and outlet rating curve (the flow series' cell
//       flows and total are not relaxed; q_ts_prev is not used)
//   q2d_compute1d_hyd_lat_ratio_qvx(val_best, val_prev, ratio_pr, ratio, is_inter_zero)
//       one result value: with is_inter_zero an undefined value (above 1e38 or not a number)
//       counts as 0; both defined: ratio_pr x val_best + ratio x val_prev; val_prev undefined:
//       unchanged; val_best alone undefined: val_prev
//
// Water surfaces (one call for both sides):
//   q2d_lat_wsel_sub_inside(fs, ws, zb, vn, is_output, h, rec, u, st)
//       from the cell water surfaces ws (cell bottoms zb): at every point of each side (an end
//       point its segment's cell; an inner point the mean of the cells of the segments beside
//       it, or the lower of them when either is dry), each segment's cell water surface and
//       whether it is dry (bottom at or above its water surface), the station values (the
//       points); in output mode, when the structure's equations carry the crest, the crest
//       faces' flows, velocities and water surfaces into the area's face results (st), else
//       the crest faces' flows (normal velocity vn times flow area of the face state fs,
//       positive from the headwater cells) added to the structure's segment flows and into its
//       best-iteration results, with those of the faces within the breach opening
//
// Remote ends (culvert barrels, gate openings, outlets whose ends lie at runs of 2D cells):
//   q2d_solve_area_beg_lat_remote(zb, setup, n, u, is_hw, is_tw, is_flow_bc, v)
//       every selected end of structure n spreads its element's latest flow over its cells
//       (weights made anew while water leaves the structure there); with is_flow_bc the shares
//       go into the internal-flow values v (out of upstream-end cells, into downstream-end
//       ones); returns their sum at the upstream ends
//   q2d_solve_area_beg_lat_remote_flow(setup, n, u, is_hw, is_tw, v)
//       the shares kept by the last spread added again
//
// Inside the area's outer iterations (the coefficient routine's call-back of every outer
// iteration, installed when some structure lies inside an area):
//   q2d_compute1d_hyd_lat(clock, dt_sec, l, u, fs, setup, ws, zb, vn, inv_area, v, iter_outer)
//       one structure: the first call-back of a step (iter_outer 0) puts its flows as they
//       stand into the internal-flow values; every later one first recomputes it from the
//       iterate (its water surfaces, its flows by wl_un, the custom submergence weir, its
//       weir's segment flows (a crest without gates, culverts, flow series or rating curve)
//       bounded by the flow that would level its two sides by the step's end, from the
//       cells' plan areas 1/inv_area, its remote ends spread anew), tests whether its flow
//       still changes (headwater segments and remote ends against the redo flow
//       tolerances), relaxes the new flows against those of the previous iteration with a
//       weight chosen by the iteration and by whether the computed flow still moves, packs and relaxes its results; a structure whose crest
//       the 2D equations carry alone adds nothing. Returns whether its flow still changes.
//   q2d_compute1d(multi, links, area, control, fs, setup, ws, zb, ncells, vn, nfaces)
//       one call-back for an area of the run's regions multi with its links: counts the
//       call-backs of the step (the count starts again when the step's times change); with
//       structures inside the area, the internal-flow values go back to what the step
//       started with apart from those structures and the remote ends of the area's other
//       connections, which are put in anew (structures
//       recomputed as above, remote ends spread again), and the outer-convergence check is
//       held off while a structure still changes its flow and the area has made fewer
//       call-backs than its "2D Maximum Iterations"
//   q2d_compute1d_calls(area)
//       the call-backs the area has had in the step it counts
//
// Start and end of a 2D step:
//   q2d_solve_area_beg_lat_q(dt, r, time, l, u, clock)
//       one structure at the cells' water surfaces (wl_un at the step time); with the
//       switching of its weir (custom "Q2D_WEIR" / "WEIR_SIMPLE"): the weir coefficient from
//       the submergence (with "Q2D_WEIR" only), the mode for the coming solve from the
//       submergence between the two switching values (or always the faces with
//       "Q2D_WEIR_CALIBR"), each change reported to the host, the crest faces laid from the
//       crest or closed, the 2D mode's structure flows cleared; a breach under way lays the
//       crest faces again
//   q2d_solve_area_beg_lat_inside(dt, r, a, time, links, v, clock)
//       every structure inside area a: evaluated as above, its segment flows into the
//       internal-flow values of its headwater and tailwater cells, its remote ends spread;
//       no volume is counted (the water stays in the area)
//   q2d_solve_area_end_inside(r, a, st, links)
//       after a 2D solve: when the solve ended on an iterate that a call-back saw (an earlier
//       outer iterate kept as its best, or a last call-back after which no solve was needed),
//       the structures and internal-flow values go back to those that iterate was solved
//       with; then, as q2d_lat_inside_refresh, the water surfaces of every structure inside
//       the area in output mode (after a restart, and at the end of a ramp-up with st null)
//   q2d_icond_area_beg_lat_inside(links, n, r, dt, clock)
//       a ramp-up step of the area: structure n evaluated as at the start of a step, before
//       the simulation (a negative time); its working records, or null
//   q2d_lat_inside_jobinit(multi, l, u)
//       at job start, one structure inside an area after its mapping onto the mesh: its
//       first water surfaces
//
// Signs: a side's segment flows are positive for water leaving that side's cells (the
// tailwater side's carry the opposite sign of the structure's flow); internal-flow values
// are positive out of a cell. Module data read: mod_data (l_weir_i_a, weir_i_a, job_c_sav),
// mod_lw::l_w_i_a (the remote-end records, read and written), mod_qvx_best (the result
// records, written), mod_redo (flow tolerances), mod_un_custom (switches 25, 26, 28 and
// values 24 to 32), mod_time (the step times and the date of its end), mod_q2d (the areas'
// records; is_q2d_compute1d while a call-back runs); host lines through mod_writ.
// Units: ft, s, ft^3/s.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "solver/grid_bath_state.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_region.h"
#include "solver/q2d_settings.h"
#include "state/lateral_structure.h"
#include "state/q2d_area.h"

namespace wep {

struct step_clock;

struct lw_un_rec;

void q2d_compute1d_hyd_lat_prev(q2d_hyd_lat& h, const l_weir_i& rec, lw_un_rec& u);
void q2d_compute1d_hyd_lat_ratio(const q2d_hyd_lat& h, const l_weir_i& rec, lw_un_rec& u, float q_remote_prev,
                                 float q_lrc_prev, float q_ts_prev, float ratio);
void q2d_compute1d_hyd_lat_ratio_qvx(float& val_best, float val_prev, float ratio_pr, float ratio, bool is_inter_zero);

void q2d_lat_wsel_sub_inside(const gridbathstate::GridBathState& fs, const Array1<double>& ws, const Array1<double>& zb,
                             const Array1<double>& vn, bool is_output, const q2d_hyd_lat& h, const l_weir_i& rec,
                             lw_un_rec& u, q2d_area_state* st);

double q2d_solve_area_beg_lat_remote(const Array1<double>& zb, const hydraulicsetup::HydraulicSetup& setup, int32_t n,
                                     lw_un_rec& u, bool is_hw, bool is_tw, bool is_flow_bc,
                                     const hydraulicsetup::ValueView& v);
void q2d_solve_area_beg_lat_remote_flow(const hydraulicsetup::HydraulicSetup& setup, int32_t n, const lw_un_rec& u,
                                        bool is_hw, bool is_tw, const hydraulicsetup::ValueView& v);

bool q2d_compute1d_hyd_lat(const step_clock& clock, double dt_sec, q2d_internal_link& l, lw_un_rec& u,
                           const gridbathstate::GridBathState& fs, const hydraulicsetup::HydraulicSetup& setup,
                           const Array1<double>& ws, const Array1<double>& zb, const Array1<double>& vn,
                           const Array1<double>& inv_area, const hydraulicsetup::ValueView& v, int32_t iter_outer);

// The test of 35.102 step 10: the flow still changes (computed q_calc against the previous
// q_assume, with the relative and the minimum flow tolerance).
bool q2d_hyd_lat_is_iterate(float q_calc, float q_assume, float q_tol, float q_min_tol);
// The weight of the previous iteration's values for call-back iter_outer with the headwater
// segment sum q_calc_weir just computed; q_calc_prev is the sum of the recomputation before
// (updated).
float q2d_hyd_lat_ratio(int32_t iter_outer, float q_calc_weir, float& q_calc_prev);

// The switching weir: the weir coefficient and the second value (the weir record's tenth
// field) at submergence sub from the nine custom values of "Q2D_WEIR" (slots 24 to 32), and
// whether they were interpolated between two submergences; the mode for the coming solve
// (true: the faces carry the crest); the host line of a mode change.
struct q2d_weir_values {
    float coef = 0.0f, second = 0.0f;
    bool is_interp = false;
};
q2d_weir_values q2d_weir_lookup(float sub);
bool q2d_weir_mode(bool mode_in, float sub, float sub_to_weir, float sub_to_2d, bool is_calibr);
std::string q2d_weir_mode_line(int32_t year, int32_t month, int32_t day, double hour, bool is_2d, float sub_shown);

void q2d_compute1d(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links, int32_t area,
                   solvercontrol::SolverControl& control, gridbathstate::GridBathState& fs,
                   hydraulicsetup::HydraulicSetup& setup, const Array1<double>& ws, const Array1<double>& zb,
                   int32_t ncells, const Array1<double>& vn, int32_t nfaces);
// The call-backs area has had in the step it counts.
int32_t q2d_compute1d_calls(int32_t area);

void q2d_solve_area_beg_lat_q(double dt, solverregion2d::SolverRegion2D& r, float time, q2d_internal_link& l,
                              lw_un_rec& u, const step_clock& clock);
void q2d_solve_area_beg_lat_inside(double dt, solverregion2d::SolverRegion2D& r, const q2d_area& a, float time,
                                   q2d_links& links, const hydraulicsetup::ValueView& v, const step_clock& clock);
void q2d_solve_area_end_inside(solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st,
                               q2d_links& links);
void q2d_lat_inside_jobinit(solverregion2d::SolverRegion2D& r, q2d_internal_link& l, lw_un_rec& u);
void q2d_lat_inside_refresh(solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state* st, q2d_links& links);
lw_un_rec* q2d_icond_area_beg_lat_inside(q2d_links& links, int32_t n, solverregion2d::SolverRegion2D& r, double dt,
                                         const step_clock& clock);

// The solve time of the current 2D step (h), set when the areas' solve of a 1D step begins and
// handed to the start-of-step evaluations.
void q2d_lat_inside_set_time(float time);
float q2d_lat_inside_time();

// The face state of the area's coefficient data for its equation set.
const gridbathstate::GridBathState& q2d_inside_face_state(const solverregion2d::SolverRegion2D& r, const q2d_area& a);

}  // namespace wep
