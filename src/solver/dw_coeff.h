// Coefficients of the diffusion-wave equations of a 2D area (module `solvercoeffdw`).
//
// Face law: the flow through face f along its unit normal is Q_f = K_f g_f dW_f, K_f the
// conveyance A R^(2/3)/n, dW_f the normal water-surface gradient and g_f the face g-term
// -1/sqrt(|grad W|_f): Manning's law with the slope taken as the gradient magnitude.
//
// Record and hooks (dw_coeff_data.cpp):
//   SolverCoeffDW                 scratch cell water surface; normal and tangential
//                                 gradients and g-term per face; face reconstruction;
//                                 face state (conveyance kept); rating-curve state; normal
//                                 face-gradient operator; the mesh and five boundary arrays
//                                 (not owned)
//   initcoeffdwdata, allocatecoeffdwdata, deallocatecoeffdwdata (release: the gradient
//   matrices too), computeiniveldw (zeroes the velocities of the output type),
//   preprocessdw (nothing)
// Outer iteration (dw_conductance.cpp):
//   precoeffdw                    held edge-face flows, face state and rating-curve flows at
//                                 W0, coupling call-back at W, gradients and g-term at W0
//                                 (at W on the faces that are level at W0)
//   computefacegtermall           gradients and g-term; where sqrt(|grad W|) < 1e-10 the
//                                 g-term of flat_slope at a wet face, and 0 at a dry face
//                                 (-0.0 on the full grid, +0.0 over a partial grid)
//   computefacegtermlevel         the g-term of every wet face that is level at W0 from the
//                                 gradient of the iterate W, no steeper than that of flat_slope
//   computebcfaceprtflowsdw       theta-weighted flow of every edge face of the partial
//                                 grid whose held flow is not set yet
// Continuity rows (dw_assembly.cpp):
//   computecoeffdw, computecoeffdwcell, computeprtcoeffdwcell, postcoeffdw (nothing)
// After a step (dw_velocity.cpp, dw_bcflow.cpp):
//   postprocessveldw, computefaceveldw, computeuvdw      velocities by output type
//   postprocessbcflowdw and the per-kind rules           flow through every boundary and
//                                                        internal-boundary cell
//
// Signs: a face flow or velocity is positive from the face's first cell to its second;
// every given flow is positive when it takes water out of its cell. Units: ft, s, ft^3/s.
// All arrays are 1-based; (2, faces) arrays hold row 1 from the face's first cell.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/array.h"
#include "solver/face_gradient.h"
#include "solver/face_interp.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_geometry.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_ops_partial.h"
#include "solver/grid_rating_curves.h"
#include "solver/matrices.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_engine_lateral.h"
#include "solver/q2d_partial_grid.h"
#include "solver/q2d_settings.h"

namespace wep::solvercoeffdw {

using hydraulicsetup::HydraulicSetup;
using solvercontrol::SolverControl;
using solverpartialgrid::SolverPartialGrid;
using gridpartialgeometry::GridPartialGeometry;
using matrices::SparseMatrix_d;

inline constexpr double gterm_threshold = 1.0e-10;  // sqrt(|grad W|) below this: the face is level
// Slope (ft/ft) at which the g-term of a wet face is taken where the surface is level both at
// the start of the step and in the iterate: -1/sqrt(flat_slope) = -1e5. Such a face joins its
// two cells into one pool (1e-10 is 0.0001 ft over 200 miles, far inside every water-surface
// tolerance), while its conductance stays small enough that the round-off of the Newton
// residuals remains far below the tolerances. A face level at the start of the step takes
// its g-term from the gradient of the iterate in the later outer iterations, so that its
// flow converges to the diffusion-wave law at the gradient the step produces.
inline constexpr double flat_slope = 1.0e-10;
inline constexpr double slope_threshold = 1.0e-10;  // |S| below this: the slope drives no flow

struct SolverCoeffDW {
    Array1<double> ws;      // scratch cell water surface (W0 in outer iterations, Wt after a step)
    Array1<double> gradn;   // normal water-surface gradient per face
    Array1<double> gradt;   // auxiliary tangential water-surface gradient per face
    Array1<double> gterm;   // g-term per face, never positive
    Array1<double> gradniter;  // normal water-surface gradient of the iterate per face (faces level at W0)
    faceinterp::FaceInterp interp;               // face velocity reconstruction weights
    gridbathstate::GridBathState facestate;      // face part, R^(2/3)/n and conveyance kept
    ratingcurvestate::RatingCurveState ratcstate;
    facegradient::FaceGradient facegrad;         // normal operator only
    const gridgeometry::GridGeometry* grid = nullptr;  // the area's mesh (not owned)
    const Array1<int32_t>* facebdrycell = nullptr;     // boundary cell of each face, else 0
    const Array1<int32_t>* bdrycellface = nullptr;     // face of each boundary cell, else 0
    const Array1<int32_t>* bdryinteriorcell = nullptr; // interior cell of each boundary cell, else 0
    const Array1<double>* bdrynormaldist = nullptr;    // boundary normal distance per cell (ft)
    const Array1<bool>* isbdryfacepoint = nullptr;     // perimeter flag per face point
};

// ---- record and hooks
void initcoeffdwdata(SolverCoeffDW& c, geometry2d::Geometry2D& geo, std::string_view area = "");
void allocatecoeffdwdata(SolverCoeffDW& c, int32_t ncells, int32_t nfaces);
void deallocatecoeffdwdata(SolverCoeffDW& c, bool release = true);
void computeiniveldw(const SolverCoeffDW& c, const SolverControl& control, const Array1<double>& facevel0,
                     Array1<double>& vn, Array2<double>& u, Array2<double>& v, Array2<double>& pu,
                     Array2<double>& pv);
void preprocessdw(SolverCoeffDW& c, const SolverControl& control);

// ---- outer iteration
void precoeffdw(SolverCoeffDW& c, SolverControl& control, HydraulicSetup& setup, const Array1<double>& w0,
                const Array1<double>& w, const Array1<double>& zb, const Array1<double>& vol,
                const Array1<double>& vn, SolverPartialGrid& partialgrid, int32_t area, const compute1d_fn& compute1d,
                bool notfirst);
void computefacegtermall(SolverCoeffDW& c, const Array1<double>& wg, bool partial, const GridPartialGeometry* pg);
// After computefacegtermall at W0: every wet face among those it evaluated whose W0 gradient
// is below the threshold takes -1/sqrt(max(|grad W|, flat_slope)) of the iterate w.
void computefacegtermlevel(SolverCoeffDW& c, const Array1<double>& w, bool partial, const GridPartialGeometry* pg);
void computebcfaceprtflowsdw(const SolverCoeffDW& c, const SolverControl& control, const Array1<double>& w0,
                             const Array1<double>& w, SolverPartialGrid& partialgrid);

// ---- continuity rows
// A's structure must hold every entry a row sets or adds to; a missing entry is never
// inserted (the run stops with an internal-error message after the assembly).
void computecoeffdw(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b, const SolverControl& control,
                    const HydraulicSetup& setup, const SolverPartialGrid& partialgrid);
// Row c of A and b_c; the result is 0, or a column that row c of A does not hold.
int32_t computecoeffdwcell(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b,
                           const SolverControl& control, const HydraulicSetup& setup, int32_t cell);
int32_t computeprtcoeffdwcell(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b,
                              const SolverControl& control, const HydraulicSetup& setup, int32_t cell,
                              const Array1<int32_t>& facemap, const Array1<double>& qb);
void postcoeffdw(SolverCoeffDW& c, const HydraulicSetup& setup, bool partial, const GridPartialGeometry* pg);

// ---- velocities after a step (w: the engine's end-of-step water surfaces)
void postprocessveldw(SolverCoeffDW& c, const SolverControl& control, const HydraulicSetup& setup,
                      Array1<double>& vn, Array2<double>& u, Array2<double>& v, Array2<double>& pu,
                      Array2<double>& pv, const Array1<double>& w);
void computefaceveldw(SolverCoeffDW& c, Array1<double>& vn, const SolverControl& control, const Array1<double>& w0,
                      const Array1<double>& w, bool partial, const GridPartialGeometry* pg);
void computeuvdw(const SolverCoeffDW& c, const Array1<double>& vn, Array2<double>& u, Array2<double>& v,
                 Array2<double>& pu, Array2<double>& pv, bool partial, const GridPartialGeometry* pg,
                 bool withpoints);

// ---- boundary flows after a step (w: the engine's end-of-step water surfaces)
void postprocessbcflowdw(const SolverCoeffDW& c, const SolverControl& control, const HydraulicSetup& setup,
                         const Array1<double>& w, matrices::VecView<double> flows);
double postprocessbcflowdwcellh(const Array1<double>& w0, int32_t cell, int32_t k, const SolverCoeffDW& c,
                                const SolverControl& control, const Array1<double>& w);
double postprocessbcflowdwcellflow(const HydraulicSetup& setup, int32_t cell, int32_t k);
double postprocessbcflowdwcellratc(const HydraulicSetup& setup, int32_t cell, int32_t k);
double postprocessbcflowdwcellgrad(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffDW& c);
double postprocessbcflowdwcellfgrad(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffDW& c);
double postprocessbcflowdwcelligrad(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffDW& c);
double postprocessbcflowdwcellflowvel(const HydraulicSetup& setup, int32_t cell, int32_t k);
double postprocessbcflowdwintcellflow(const HydraulicSetup& setup, int32_t cell, int32_t k);
// (K_f g_f)(theta dW_f + (1 - theta) dW0_f): the theta-weighted flow through face f.
double postprocessthetaflowdwintface(const Array1<double>& w0, int32_t f, const SolverCoeffDW& c,
                                     const SolverControl& control, const Array1<double>& w);

// The flow a held slope S drives through a boundary face of conveyance k along its
// normal: 0 when |S| < 1e-10, else -(k S / sqrt(|S|)).
double slopeflow(double k, double s);

}  // namespace wep::solvercoeffdw
