// Remote outlets of structures into 2D cells: a culvert barrel, gate opening or outlet (rating
// curve, flow series) whose end lies at a run of 2D cells elsewhere in an area (the plan's
// structure links, state/struc_links.h) draws its flow from, or delivers it to, those cells.
//
//   q2d_remote_spread(c, is_us, q, z0, bottom)
//       one end of element c (is_us: its upstream end, else its downstream end) with flow q
//       (positive from the upstream to the downstream end): while water leaves the structure
//       at this end (upstream end q < 0, downstream end q > 0) the end's cell weights are made
//       anew from its water level h (wsel_hw upstream, wsel_tw downstream) and invert z0: over
//       the cells whose bottom lies below h, L the length of their stretches and WD the sum of
//       (h - z0) times each stretch, each such cell takes its stretch over L when WD and L are
//       positive, else every cell takes 1 / (number of cells); otherwise the weights stay as
//       the structure's last evaluation left them (the cell-group water surface of the end,
//       lw_q_q2d_group_wsel, sets them while water is drawn). Each cell's share weight * q is
//       kept in q_us / q_ds. An end of fewer than two stations takes nothing.
//   q2d_area_quoted(nqd), q2d_real_cell(r, c)
//       the quoted name of a 2D area for the messages; a cell of the region's mesh that is not
//       a virtual one-face boundary cell
//   q2d_remote_cells(c, is_us)
//       the cells of one end with their stored shares (what the end adds to its cells'
//       internal flows: out of the cells at an upstream end, into them at a downstream end)
//
//
// Remote ends of a structure computed with the 1D network (a lateral structure along a reach,
// a connection between a storage area and a 2D area; one side in a 2D area):
//   q2d_remote_lat_jobinit(multi, n, lat, u, o)
//       at job start, structure n (lat: its 2D link, u: its working records, o: its openings
//       as the set-up's checks left them): each end of a culvert barrel, gate opening, the
//       outlet of the flow series or the outlet rating curve linked to 2D cells becomes a
//       remote end (a side linked for one element of a group is remote for the group); the
//       structure computation then takes that end's water surface from the cell group and
//       keeps its flow off the side line's cells (the network's side keeps the whole flow);
//       the group links keep the inverts the ends work from (as the checks set them), the
//       cells become internal-flow cells of the area (lat.outlets). Faults stop the run
//       through the failure path: an end linked on a side that is not a 2D flow area, a cell
//       outside its area, an element of a group with remote ends not linked on that side
//   q2d_remote_lat_areas(r, is_hw, u), q2d_remote_lat_cells(ws, zb, is_hw, u)
//       the cells of the structure's area on one side (water surfaces, bottoms) where the
//       structure computation reads its remote ends: the area's own, or those given
//   q2d_remote_lat_beg(r, n, u, is_us, int_flow)
//       at the start of a 2D step: every remote end of structure n on one side (is_us: the
//       upstream ends, in the headwater area; else the downstream ends), in the order culvert
//       barrels, gate openings, flow series, rating curve, spreads its element's latest flow
//       (q2d_remote_spread; an outlet's level is its cell group's, a rating curve passes
//       nothing at 0 or less, gates only what an evaluation with gate flow gave) and adds the
//       shares to the internal-flow values (out of the cells upstream, into them downstream);
//       returns the sum of the shares (positive from the headwater to the tailwater side)
//
// The weights are single precision as the links keep them; bottom holds the area's cell
// bottom elevations (double, by cell). Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "solver/q2d_region.h"
#include "state/struc_links.h"

namespace wep {

void q2d_remote_spread(lw_conn& c, bool is_us, float q, float z0, const Array1<double>& bottom);

struct q2d_remote_share {
    int32_t cell = 0;  // the 2D cell
    float q = 0.0f;    // its share of the end's flow
};
std::vector<q2d_remote_share> q2d_remote_cells(const lw_conn& c, bool is_us);

// The name of 2D area nqd in quotes as the messages give it ("" for no area).
std::string q2d_area_quoted(int32_t nqd);
// A real cell of the region: inside the mesh and not a virtual one-face boundary cell.
bool q2d_real_cell(const solverregion2d::SolverRegion2D& r, int32_t c);

struct lw_un_rec;
struct lw_q2d_openings;

void q2d_remote_lat_jobinit(const solvermultiple2d::SolverMultiple2D& multi, int32_t n, q2d_lat_link& lat,
                            lw_un_rec& u, const lw_q2d_openings& o);
void q2d_remote_lat_areas(const solverregion2d::SolverRegion2D& r, bool is_hw, lw_un_rec& u);
// The same from cell water surfaces ws and bottoms zb of the area (an iterate of its solve).
void q2d_remote_lat_cells(const Array1<double>& ws, const Array1<double>& zb, bool is_hw, lw_un_rec& u);
double q2d_remote_lat_beg(const solverregion2d::SolverRegion2D& r, int32_t n, const lw_un_rec& u, bool is_us,
                          const hydraulicsetup::ValueView& int_flow);

}  // namespace wep
