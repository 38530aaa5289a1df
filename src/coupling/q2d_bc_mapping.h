// Boundary conditions of the 2D flow areas mapped onto the cells of their meshes at job
// start, and registered in each region's boundary store.
//
//   jobinit_q2d_bc(multi, areas, states, hydros, links, s)   per area, in this order:
//       starting stages next to stage lines with "Use Initial Stage" and the custom starting
//       cell; flow and flow-with-velocity cells (external flow lines, reach ends flowing in,
//       flow-form lateral structures); rating-curve cells; stage cells (stage lines, reach
//       ends leaving, stage-form structures, with the shared-cell check); normal-depth cells;
//       internal-flow cells (every real cell with precipitation, else the distinct cells of
//       internal lines, structures inside the area, remote outlets, stage-form tailwater
//       cells and pump ends); starting face flows of the flow lines; starting flows of
//       reaches leaving the area that have none
//
// Every registered value starts at 0. A kind whose list stays empty is not registered
// (rating curves excepted: registered whenever the area has rating-curve lines).
// Failures: a cell at an end of a stage-form lateral structure that another structure of
// the area also ends in; a second precipitation line of one area. Both end the run through
// the failure path with the message lines of the host.
// Writes: the regions' boundary stores and starting surfaces, the line fields ws_a, val_a,
// low_cell_pos, precip_q_a, wsel; hydrograph shares; area states (is_wet, int_flow_a,
// num_int_cell, work arrays); reach-end flows and profile 1 of mod_data::q_a.
// Units: ft, ft^3/s.
#pragma once

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"
#include "state/unsteady_series.h"

namespace wep {

void jobinit_q2d_bc(solvermultiple2d::SolverMultiple2D& multi, Array1<q2d_area>& areas,
                    Array1<q2d_area_state>& states, Array1<hydro>& hydros, q2d_links& links,
                    const q2d_run_settings& s);

}  // namespace wep
