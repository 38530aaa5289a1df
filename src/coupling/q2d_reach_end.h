// Reach ends joined to 2D flow areas on the 2D side: the links of a run built from the
// joints the plan reader kept (mod_reach2d::link_a), and what an area hands back to its
// reach ends after each 2D step.
//
//   q2d_reach_links_from_model(links)   every joined reach end into links.reaches: its area,
//                                       the virtual cells and faces of its joint, the
//                                       stations of the joint's face points (downstream end),
//                                       the reach's end nodes; a reach leaving an area takes
//                                       the run data's starting flow (first profile, at its
//                                       first node) as its user starting flow and as the flow
//                                       of its upstream end
//   q2d_reach_start_flows_to_model(links)   the starting flows the boundary mapping found for
//                                       reaches leaving an area become the flows their
//                                       upstream boundaries start from
//   q2d_solve_area_end_reach(a, st, r, links, dt)
//       after a 2D step of area a, for each reach joined to it: an upstream end takes the
//       area's outflow through its virtual cells (q_2d; the volume counts as reach outflow
//       of the area when positive, else as reach inflow); a downstream end takes the area's
//       conveyance-weighted water surface over the cells inside its faces, measured from the
//       lowest face bottom (wsel_2d; the lowest bottom itself when no face conveys), and its
//       faces show the slice velocities given at the start of the step
//       and an upstream end the growth of the area's outflow with a falling end stage and
//       the stage its virtual cells stood at (k_out, wsel_held: the growth its flow row takes
//       through the network's next step); the reach outflow is the flow the end took when
//       the area settled it
//   q2d_reach_heads_settle(a, st, r, links, dt)
//       after the area's solve, before its results: for each upstream end whose flow row took
//       the growth in the step, the water the area gave through the end's faces that the
//       reach did not take (the faces' flow less q_taken, over the step) goes back into the
//       cells inside the faces, in proportion to each face's flow, and the rings of cells
//       around them until they cover 4 k_out dt and the plan area the water would raise by
//       0.01 ft (taken out of them where the reach took
//       more; q2d_cell_change_volume): the exchange is settled within the step, nothing is
//       owed to the next (q_left: what no cell held); the flows out through those faces first bounded
//       by the water the area held when its solve began and took in since (q2d_step_books'
//       books_vol_beg; a solve that drained its cells under their bottoms passed more, the
//       raise to the bottoms making it up), each head's scaled down alike, in st.cell_bc_flow_a
//   q2d_reach_heads_growth(a, r, links)   k_out and wsel_held from the area's state (after a
//       restart file is read, as after the step that wrote it)
//
// Module data written: mod_reach2d::link_a (q_bc, q_2d, wsel_2d, k_out, wsel_held, q_left); the area's
// cell_bc_flow_a of the heads' cells (bounded). Units: ft, s, ft^3/s, ft^3.
#pragma once

#include "coupling/q2d_links.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"

namespace wep {

void q2d_reach_links_from_model(q2d_links& links);
void q2d_reach_start_flows_to_model(const q2d_links& links);
void q2d_reach_heads_settle(const q2d_area& a, q2d_area_state& st, solverregion2d::SolverRegion2D& r,
                            const q2d_links& links, double dt);
void q2d_reach_heads_growth(const q2d_area& a, const solverregion2d::SolverRegion2D& r, const q2d_links& links);
void q2d_solve_area_end_reach(q2d_area& a, q2d_area_state& st, solverregion2d::SolverRegion2D& r, q2d_links& links,
                              double dt);

}  // namespace wep
