// Flow distribution along a boundary line of a 2D area: the share of the line's flow that
// each face carries and the velocity of that part.
//
//   q2d_solve_area_beg_flow(h, area, slot, q, r)   shares by face conveyance at one common
//                                 water surface W at which the line carries q under its
//                                 energy slope S (Manning: q = K(W) S^(1/2)), found by
//                                 bracketing and interpolation from the W of the last call;
//                                 an outflow is shared at the cells' own water surfaces; with
//                                 "Check TW Stage" a line whose cells already carry q is
//                                 shared at their conveyance-weighted water surface
//   q2d_solve_area_beg_flow_k2(w, cell, face, r, is_cell, a)   conveyance of one face at w
//                                 (or at the cell's water surface); its flow area into a
//   q2d_solve_area_beg_flow_k(area, slot, r, w, is_cell)       weighted line conveyance
//   q2d_solve_area_beg_flow_k_depth(area, slot, r, depth)      line conveyance at the cells'
//                                 water surfaces and their conveyance-weighted depth
//
// Writes the hydrograph's face shares and velocities, the line's wsel and wsel_prev and
// the face state of the line's faces in the face state of the area's equation set, which
// the solver reads (left at their cells' water surfaces on return). A
// search that needs more than 100 trials keeps the previous shares.
// Symbols: W in ft, K in ft^3/s, q in ft^3/s (positive into the area), velocities ft/s.
#pragma once

#include <cstdint>

#include "solver/q2d_region.h"
#include "state/q2d_area.h"
#include "state/unsteady_series.h"

namespace wep {

void q2d_solve_area_beg_flow(hydro& h, q2d_area& area, int32_t slot, float q, solverregion2d::SolverRegion2D& r);
double q2d_solve_area_beg_flow_k2(double w, int32_t cell, int32_t face, solverregion2d::SolverRegion2D& r,
                                  bool is_cell, double& area);
double q2d_solve_area_beg_flow_k(q2d_area& area, int32_t slot, solverregion2d::SolverRegion2D& r, double w,
                                 bool is_cell);
double q2d_solve_area_beg_flow_k_depth(q2d_area& area, int32_t slot, solverregion2d::SolverRegion2D& r,
                                       double& depth);

}  // namespace wep
