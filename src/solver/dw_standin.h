// Stand-ins for the pieces of the 2D solver engine that the diffusion-wave coefficients
// read, until the engine's own settings, boundary-condition store, partial-grid state and
// lateral coupling take their place. Only the fields and operations the coefficients use
// are here, under the names the engine's records will carry, so that replacing this file
// by the real headers changes no code of the coefficients.
//
//   dwstandin::SolverControl       dt, theta, 1 - theta, output type, outer-convergence switch
//   dwstandin::HydraulicSetup      start-of-step water surfaces, cell codes and positions,
//                                  the cell lists of every kind with their values, sources
//   dwstandin::SolverPartialGrid   level, current partial grid, held edge-face flows
//   hasprtgrid, getcurrentprtgrid  the partial-grid queries
//   updatehydraulicsetupbcratingcurves   rating-curve flows shared out by conveyance
//   overridehydraulicsfacebdryvelfromflowvel   given velocities into face velocities
//   q2d_compute1d                  the lateral-coupling call-back: nothing to couple
//
// Arrays are 1-based; a (2, n) array holds the pairs of list entry k in column k.
#pragma once

#include <cstdint>
#include <limits>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_ops_partial.h"
#include "solver/grid_rating_curves.h"

namespace wep::dwstandin {

inline constexpr double unset_flow = std::numeric_limits<double>::max();  // held flow not computed yet

// Cell codes of the boundary-condition store.
enum : int8_t {
    code_interior = -1,
    code_intflow = -3,
    code_closed = 1,
    code_stage = 2,
    code_flow = 3,
    code_grad = 4,
    code_fgrad = 5,
    code_igrad = 6,
    code_ratc = 8,
    code_flowvel = 107,
};

struct SolverControl {
    double dt = 0.0;                 // time step (s)
    int32_t output_type = 2;         // velocities produced after a step
    double theta = 1.0;              // weight of the end-of-step water surfaces
    double one_minus_theta = 0.0;    // 1 - theta
    bool check_outer_conv = true;    // the outer loop tests its tolerance
};

struct HydraulicSetup {
    Array1<double> wsel_start;       // start-of-step water surface per cell (ft)
    Array1<int8_t> cell_type;        // code per cell
    Array1<int32_t> cell_pos;        // position in the list of its kind, 0 when none
    Array1<int32_t> int_flow_cells, stage_cells, flow_cells, grad_cells, fgrad_cells, igrad_cells, ratc_cells;
    Array2<int32_t> flowvel_cells;   // (2, n): cell, face
    Array1<int32_t> ratc_curve;      // curve of each rating-curve cell
    Array1<double> int_flow_val, stage_val, flow_val, grad_val, fgrad_val, igrad_val, ratc_val;
    Array2<double> flowvel_val;      // (2, n): flow, velocity
    bool has_source_flow = false;    // some source flow is not 0
    Array1<double> source_flow;      // per cell (ft^3/s), positive out of the cell
};

struct SolverPartialGrid {
    int32_t level = 0;                                              // 0: the full mesh
    gridpartialgeometry::GridPartialGeometry* current = nullptr;    // the grid in use while level > 0
    Array1<double> face_flows;                                      // held flow per face, unset_flow when not set
};

inline bool hasprtgrid(const SolverPartialGrid& p) { return p.level > 0; }
inline const gridpartialgeometry::GridPartialGeometry* getcurrentprtgrid(const SolverPartialGrid& p) {
    return p.level > 0 ? p.current : nullptr;
}

// Every rating curve with listed cells: its stage is the face water surface of the
// curve's face whose table starts lowest; its flow at that stage is shared among its
// cells by the conveyance of their faces (0 when the curve's total is not positive).
void updatehydraulicsetupbcratingcurves(HydraulicSetup& s, ratingcurvestate::RatingCurveState& rs,
                                        const gridbathstate::GridBathState& fs, const Array1<int32_t>& bdryface);

// vn at the face of flow-and-velocity boundary k = its given velocity, unchanged.
void overridehydraulicsfacebdryvelfromflowvel(const HydraulicSetup& s, Array1<double>& vn);

// The lateral-coupling call-back of every outer iteration; this build has no connections,
// so it changes nothing.
void q2d_compute1d(int32_t area, SolverControl& control, gridbathstate::GridBathState& fs, HydraulicSetup& setup,
                   const Array1<double>& ws, const Array1<double>& zb, const Array1<double>& vol, int32_t ncells,
                   const Array1<double>& vn, int32_t nfaces);

}  // namespace wep::dwstandin
