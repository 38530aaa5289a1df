// Lateral structures joined to 2D flow areas inside the run: their set-up onto the meshes at
// job start, the flows they hand an area at the start of each 2D step, and the water surfaces
// they take back from the area's cells after it.
//
//   q2d_lateral_jobinit(multi, links)
//       every lateral structure set up for the unsteady network (its working records) with a
//       2D side, a connection between two 2D areas with both (its culverts, outlet rating
//       curve and flow series taken anew from its record, whose outlet stations the plan's
//       links give after the set-up), is laid onto the area's mesh; the structure record's
//       cell of each segment (the results' segment cells) is the area's cell behind the
//       segment's boundary cell (jobinit_lw: boundary cells, faces and interior
//       cells of each side segment, crest checks, checks of the openings; every faulty
//       structure reported, then one stop); what the 2D steps need of each is kept in the
//       run's links (links.lats, by structure number - 1) and the structure is listed with
//       the areas it joins (links.stores[].lat_con); a structure with a breach has the crest of
//       its fully formed breach (at the centre line the breach data give) checked against the
//       cells, and its breach record takes the
//       cells behind the centre line of its 2D sides (the stages the breach reads) and the
//       structure record its 2D area numbers; a structure that gives its 2D tailwater a stage
//       is listed with that area's stage-form structures, its openings' cells are the interior
//       cells behind its line and the segments the set-up leaves out take no stage; such a
//       structure with operation rules or a flow split stops the run (not available); each side on an area
//       boundary then starts with no segment flow and the water surfaces of its cells; the
//       ends of its openings linked to remote cells are set up by q2d_remote_lat_jobinit
//   q2d_lat_side_wsel(r, st, lat, is_hw, u)
//       the water surfaces of one 2D side from the area's cells: at each face point (the
//       interior cells of the segments beside it: their mean, or the lower when either is
//       dry; an end point takes its segment's cell), each segment's cell water surface and
//       dry flag, the segment velocities (flow over flow area, 0 without area; limited by
//       q2d_lat_vel_limit) written to the area's face velocities (not in stage form), and the values at every station of the
//       structure interpolated between the face points
//   q2d_lat_vel_limit(t, face_len, q_seg, vel_seg, ws_seg, g)
//       a segment's velocity limited, when it is faster than a third of the wide-section
//       critical velocity or its Froude number exceeds 0.7, to the velocity at the level of
//       least energy for its flow through the face's table (100 levels from the face bottom
//       to the critical depth above the table's top, the area growing by the face length
//       above the top), never below that third; the sign follows the flow; zero flow keeps
//       its velocity
//   q2d_solve_area_beg_lat(dt, r, a, st, links, v, clock)
//       the start-of-step values of the structures computed with the 1D network: each 2D
//       side segment's flow goes to its boundary cell's flow value (flow-and-velocity value
//       with the velocity switch; on a stage-form tailwater the internal-flow value of the
//       cell behind it), positive out of the area; the net flow of each side is counted as
//       lateral inflow or outflow volume, and water arriving marks the area wet; the
//       culvert barrels, gate openings and outlets ending at remote cells of the area give
//       their flows to those cells as internal flows (q2d_remote_lat_beg), counted in the
//       side's volume; then the hydraulic structures inside the area are evaluated and put
//       their flows into the internal-flow values of their cells (q2d_lateral_inside.h), and
//       the stage-form structures of the area set their boundary stages (q2d_lateral_stage.h)
//   q2d_lateral_check_cells(r, a, links)
//       once the area's boundary cells are declared: every cell a structure lists on a side
//       in the area must be declared with the kind whose values that side writes (flow, or
//       flow-and-velocity with the velocity switch; on a stage-form tailwater: stage for its
//       boundary cells but those the set-up leaves out, internal flow for the cells behind
//       them) and lie inside that list;
//       otherwise the run stops naming the structure, the area and the cell (counted from 0)
//   q2d_icond_area_beg_lat_wsel(r, a, st, links, n)
//       at the start of each ramp-up step of area a: structure n, in flow form between the
//       area and a storage area, takes the water surfaces of its side in the area (the
//       headwater side when that is the area's, else the tailwater side)
//   q2d_solve_area_end_lat(r, st, links, n)
//       after a 2D step: structure n takes the water surfaces of its sides in the area (and
//       reads its remote ends from the area's current cell arrays); with
//       the 1D/2D redo on, the redo check's history is kept around the refresh; a structure
//       between the area and a storage area then takes, for its side in the area, the water
//       the side's cells and those beside them hold (q2d_lat_side_reach): what the network's
//       next step may draw from them; so does a structure from a reach into the area, for
//       its tailwater side, when the area has no volume check
//   q2d_lat_cell_results(n)
//       structure n's result records (both generations) take the 2D cell water surfaces of
//       its 2D sides as it last took them from its areas (after a restart file was read:
//       its evaluations pack them with its other results)
//
// Signs: a side's segment flows are positive for water leaving that side's cells (the
// structure's per-cell sums); the solver's flow values are positive out of the area.
// Module data read: mod_lw_un::rec_a (the structures' working records, written by the side
// water surfaces), mod_data (structure, node and storage-area records, si_feet); written:
// mod_q2d::is_q2d_wet. Units: ft, s, ft^3/s; volumes ft^3.
#pragma once

#include <cstdint>

#include "coupling/q2d_links.h"
#include "coupling/q2d_step_beg.h"
#include "solver/grid_bath_tables.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"

namespace wep {

struct step_clock;

struct lw_un_rec;

void q2d_lateral_jobinit(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links);

float q2d_lat_vel_limit(const gridbathface::GridBathFace& t, double face_len, float q_seg, float vel_seg,
                        float ws_seg, float g);

void q2d_lat_side_wsel(const solverregion2d::SolverRegion2D& r, q2d_area_state* st, const q2d_lat_link& lat, bool is_hw,
                       lw_un_rec& u);

void q2d_solve_area_beg_lat(double dt, solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st,
                            q2d_links& links, const q2d_step_lists& v, const step_clock& clock);

void q2d_lateral_check_cells(solverregion2d::SolverRegion2D& r, const q2d_area& a, const q2d_links& links);

void q2d_icond_area_beg_lat_wsel(const solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st,
                                 const q2d_links& links, int32_t n);

void q2d_solve_area_end_lat(const solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st,
                            const q2d_links& links, int32_t n);

void q2d_lat_cell_results(int32_t n);

}  // namespace wep
