// Coefficients of the shallow-water equations of a 2D area (module `solvercoeffsv`).
//
// Face momentum: over a step with time weight theta the new face normal velocity is
//   u = F (B - dt g (theta dW/dn + (1 - theta) dW0/dn)),
// F the implicit Manning friction factor 1 / (1 + dt Cf |U| / R), B the B-term (the
// back-tracked advected velocity turned by the Coriolis force over the step, plus dt times
// the mixing acceleration). The volume leaving a cell through a face over the step is
// dt o A (theta u + (1 - theta) u0), o = +1 where the face's normal points out of the cell.
//
// Record and hooks (sw_coeff_data.cpp):
//   SolverCoeffSV                  per-step fields (time-centred values, start-of-step
//                                  vectors, fitted face-point velocities, Laplacians,
//                                  averaged velocities, friction, advection, mixing,
//                                  B-term); the operators (two fits, face reconstruction,
//                                  face Laplacian, face state keeping R^(2/3)/n, rating-
//                                  curve state, back-tracking context, normal face
//                                  gradient); the mesh and five boundary arrays (not owned)
//   allocatecoeffsvdata, initcoeffsvdata, deallocatecoeffsvdata (release: the gradient
//   matrices too), preprocesssv (start-of-step vectors by init type), computeinivelsv
//   avgfacedyn2, avgfacedyn4, avgcelldyn2    means of 2 or 4 face sides, of 2 cell arrays
// Outer iteration (sw_face_terms.cpp, sw_update.cpp):
//   computefacefrictionall/-one    shear scale and friction factor (0 where R < 1e-10)
//   computefaceadvvarsall/-one     advected normal and tangential velocity, mixing term
//   computefacebtermall/-one       B-term with the Coriolis rotation (btermfactors)
//   computebcfaceprtflowssv        held theta-weighted flows of faces outside the partial grid
//   computebcfaceprtflowssv_team   the same by the threads of the calling team
//   precoeffsv                     the whole update: first outer iteration at the start of
//                                  step, later ones at time-centred values
// Continuity rows (sw_assembly.cpp): computecoeffsv, computecoeffsvcell, computeprtcoeffsvcell
// After an outer iteration (sw_velocity.cpp): computefacevelsv, postcoeffsv, computeuvsv,
//   postprocessvelsv (nothing)
// After a step (sw_bcflow.cpp): postprocessbcflowsv and the per-kind rules
//
// Signs: a face velocity or flow is positive from the face's first cell to its second;
// every given flow is positive when it takes water out of its cell. Units: ft, s, ft^3/s.
// All arrays are 1-based; (2, faces) arrays hold row 1 from the face's first cell,
// (slots, face points) arrays one slot per cell around the point (slots: the most cells
// around one point of the mesh, at most 8).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/array.h"
#include "solver/backtrack.h"
#include "solver/face_gradient.h"
#include "solver/face_interp.h"
#include "solver/face_laplace.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_geometry.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_ops_fit.h"
#include "solver/grid_ops_partial.h"
#include "solver/grid_rating_curves.h"
#include "solver/matrices.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_engine_lateral.h"
#include "solver/q2d_settings.h"
#include "solver/q2d_partial_grid.h"

namespace wep::solvercoeffsv {

using gridpartialgeometry::GridPartialGeometry;
using hydraulicsetup::HydraulicSetup;
using matrices::SparseMatrix_d;
using solvercontrol::SolverControl;
using solverpartialgrid::SolverPartialGrid;

inline constexpr double dry_radius = 1.0e-10;  // hydraulic radius below this: a dry face

struct SolverCoeffSV {
    Array1<double> wsel_theta;          // per cell: time-centred (outer update) or theta-weighted (velocity update) surface
    Array2<double> point_vel_x;         // (slots, face points): start-of-step vectors, slots the most cells around one point
    Array2<double> point_vel_y;
    Array1<double> point_fit_vel_x;     // per face point: fitted velocity, the back-tracking field
    Array1<double> point_fit_vel_y;
    Array1<double> point_lap_x;         // per face point: velocity Laplacians
    Array1<double> point_lap_y;
    Array1<double> face_lap_x;          // per face: velocity Laplacians
    Array1<double> face_lap_y;
    Array2<double> face_vel_x;          // (2, faces): start-of-step vectors
    Array2<double> face_vel_y;
    Array1<double> face_mid_vel;        // per face: time-centred normal velocity
    Array1<double> face_mean_vel_x;     // per face: averaged velocity
    Array1<double> face_mean_vel_y;
    Array1<double> face_eddy_scale;     // per face: R sqrt(Cf) |U| (ft^2/s)
    Array1<double> face_friction_factor;  // per face: 1 / (1 + dt Cf |U| / R), 0 when dry
    Array1<double> face_adv_normal;     // per face: advected velocity along the normal
    Array1<double> face_adv_tangent;    // per face: advected velocity along (-ny, nx)
    Array1<double> face_mixing;         // per face: mixing acceleration (ft/s^2)
    Array1<double> face_bterm;          // per face: explicit part of the new normal velocity
    fitinterp::FitInterp fit_cells;     // least-squares fit per cell
    fitinterp::FitInterp fit_points;    // least-squares fit per face point
    faceinterp::FaceInterp face_interp;
    facelaplace::FaceLaplace face_laplace;
    gridbathstate::GridBathState face_state;  // face part, R^(2/3)/n kept, no conveyance
    ratingcurvestate::RatingCurveState ratc_state;
    advection::Advection advection;           // back-tracking context
    facegradient::FaceGradient face_grad;     // normal operator only
    const gridgeometry::GridGeometry* grid = nullptr;    // the area's mesh (not owned)
    const Array1<int32_t>* bdry_cell_of_face = nullptr;  // boundary cell of each face, else 0
    const Array1<int32_t>* face_of_bdry_cell = nullptr;  // face of each boundary cell, else 0
    const Array1<int32_t>* interior_of_bdry_cell = nullptr;  // interior cell of each boundary cell, else 0
    const Array1<double>* bdry_normal_dist = nullptr;    // boundary normal distance per cell (ft)
    const Array1<bool>* bdry_point_flag = nullptr;       // perimeter flag per face point
};

// ---- record and hooks
void allocatecoeffsvdata(SolverCoeffSV& c, int32_t ncells, int32_t npoints, int32_t nfaces, int32_t pointslots = 8);
void initcoeffsvdata(SolverCoeffSV& c, geometry2d::Geometry2D& geo, std::string_view area = "");
void deallocatecoeffsvdata(SolverCoeffSV& c, bool release = true);
// w0: the start-of-step cell water surfaces; at init type 1 the face state is evaluated at
// them before the start-of-step vectors are rebuilt from vn0 (wet faces have area > 0).
void preprocesssv(SolverCoeffSV& c, const SolverControl& control, const Array1<double>& w0,
                  const Array1<double>& vn0, const Array2<double>& u, const Array2<double>& v,
                  const Array2<double>& pu, const Array2<double>& pv);
void computeinivelsv(const SolverCoeffSV& c, const SolverControl& control, const Array1<double>& vn0,
                     Array1<double>& vn, Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv);

// ---- averages (out over its extent, or the partial grid's faces / cells)
// The means of face f's two sides of a, and of a's and b's four
inline double facemean2(const Array2<double>& a, int32_t f) { return 0.5 * (a(1, f) + a(2, f)); }
inline double facemean4(const Array2<double>& a, const Array2<double>& b, int32_t f) {
    return 0.25 * (((a(1, f) + a(2, f)) + b(1, f)) + b(2, f));
}
void avgfacedyn4(const Array2<double>& a, const Array2<double>& b, Array1<double>& out, bool partial,
                 const GridPartialGeometry* pg);
void avgfacedyn2(const Array2<double>& a, Array1<double>& out, bool partial, const GridPartialGeometry* pg);
void avgcelldyn2(const Array1<double>& a, const Array1<double>& b, Array1<double>& out, bool partial,
                 const GridPartialGeometry* pg);

// ---- face terms
void computefacefrictionall(SolverCoeffSV& c, const Array1<double>& ux, const Array1<double>& uy, bool partial,
                            const GridPartialGeometry* pg, double dt, double g);
void computefacefrictionone(SolverCoeffSV& c, const Array1<double>& ux, const Array1<double>& uy, double dt, double g,
                            int32_t f);
void computefaceadvvarsall(SolverCoeffSV& c, const HydraulicSetup& setup, const Array1<double>& up,
                           const Array1<double>& vp, bool partial, const GridPartialGeometry* pg, double dt,
                           double mixing);
void computefaceadvvarsone(SolverCoeffSV& c, const HydraulicSetup& setup, double dt, double mixing, int32_t f);
void computefacebtermall(SolverCoeffSV& c, bool partial, const GridPartialGeometry* pg, double theta,
                         double one_minus_theta, double dt, double coriolis, double mixing);
// The B-term's Coriolis factors of a step, and face f's B-term from its advected velocities
// and mixing (whole: the whole-array form of the sums, S N, + C T, + dt M; else the partial
// grid's), as computefacebtermall takes them.
struct BtermFactors {
    double s, ct, dt;
    bool turn, mix;
};
BtermFactors btermfactors(double theta, double one_minus_theta, double dt, double coriolis, double mixing);
void computefacebtermone(SolverCoeffSV& c, const BtermFactors& k, bool whole, int32_t f);
void computebcfaceprtflowssv(const SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup,
                             const Array1<double>& w, SolverPartialGrid& partialgrid);
// The same as a worksharing loop of the calling team without its closing barrier (orphaned:
// inside a parallel region every thread calls it; outside one, the calling thread alone).
void computebcfaceprtflowssv_team(const SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup,
                                  const Array1<double>& w, SolverPartialGrid& partialgrid);

// ---- outer iteration (iterating: false in the step's first outer iteration). u, v: the
// engine's current face vectors; vn: its current face normal velocities.
void precoeffsv(SolverCoeffSV& c, SolverControl& control, HydraulicSetup& setup, const Array1<double>& w,
                const Array1<double>& zb, const Array1<double>& vol, const Array1<double>& vn,
                const Array2<double>& u, const Array2<double>& v, SolverPartialGrid& partialgrid, int32_t area,
                const compute1d_fn& compute1d, bool iterating);

// ---- continuity rows
// A's structure must hold every entry a row sets or adds to; a missing entry is never
// inserted (the run stops with an internal-error message after the assembly).
void computecoeffsv(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b, const SolverControl& control,
                    const HydraulicSetup& setup, const SolverPartialGrid& partialgrid);
// Row c of A and b_c; the result is 0, or a column that row c of A does not hold.
int32_t computecoeffsvcell(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b,
                           const SolverControl& control, const HydraulicSetup& setup, int32_t cell);
int32_t computeprtcoeffsvcell(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b,
                              const SolverControl& control, const HydraulicSetup& setup, int32_t cell,
                              const Array1<int32_t>& facemap, const Array1<double>& face_flows);

// ---- velocities after an outer iteration (w0, w: start-of-step and current surfaces)
void computefacevelsv(SolverCoeffSV& c, Array1<double>& vn, const SolverControl& control, const Array1<double>& w0,
                      const Array1<double>& w, bool partial, const GridPartialGeometry* pg);
void postcoeffsv(SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup, Array1<double>& vn,
                 Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                 const Array1<double>& w0, const Array1<double>& w, bool partial, const GridPartialGeometry* pg);
void computeuvsv(const SolverCoeffSV& c, const Array1<double>& vn, Array2<double>& u, Array2<double>& v,
                 Array2<double>& pu, Array2<double>& pv, bool partial, const GridPartialGeometry* pg, bool withpoints);
void postprocessvelsv(SolverCoeffSV& c);

// ---- boundary flows after a step (w: the engine's end-of-step water surfaces)
void postprocessbcflowsv(const SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup,
                         const Array1<double>& w, matrices::VecView<double> flows);
double postprocessbcflowsvcellh(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffSV& c,
                                const SolverControl& control, const Array1<double>& w);
double postprocessbcflowsvcellflow(const HydraulicSetup& setup, int32_t cell, int32_t k);
double postprocessbcflowsvcellratc(const HydraulicSetup& setup, int32_t cell, int32_t k);
double postprocessbcflowsvcellgrad(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffSV& c,
                                   const SolverControl& control);
double postprocessbcflowsvcellfgrad(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffSV& c);
double postprocessbcflowsvcelligrad(const HydraulicSetup& setup, int32_t cell, int32_t k, const SolverCoeffSV& c,
                                    const SolverControl& control, const Array1<double>& w);
double postprocessbcflowsvcellflowvel(const HydraulicSetup& setup, int32_t cell, int32_t k);
double postprocessbcflowsvintcellflow(const HydraulicSetup& setup, int32_t cell, int32_t k);
// A (theta F (B - dt g G_theta) + (1 - theta) u0): the theta-weighted flow through face f.
double postprocessthetaflowsvintface(const HydraulicSetup& setup, int32_t f, const SolverCoeffSV& c,
                                     const SolverControl& control, const Array1<double>& w);

// A_f (theta ff (B_f - dt g grad) + (1 - theta) u0_f): the theta-weighted flow of face f for
// a given normal gradient and friction factor ff.
double thetaflow(const SolverCoeffSV& c, const SolverControl& control, const Array1<double>& u0, int32_t f,
                 double grad, double ff);

}  // namespace wep::solvercoeffsv
