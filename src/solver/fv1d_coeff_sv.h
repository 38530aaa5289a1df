// Shallow-water coefficient data of a 1D finite-volume region (module `solvercoeffsv1d`): the
// explicit terms of the face momentum equation per cross-section face (implicit friction
// factor, velocity advected along the back-tracked path, mixing term, b-term) with the
// operators they come from; the pre-coefficient step of every outer iteration; the cell
// equations of the shallow-water set; the face velocities and flows after each outer
// iteration and the boundary flows after a step.
//
//   SolverCoeffSV1D, initcoeffsvdata(d, geom), allocatecoeffsvdata, deallocatecoeffsvdata
//   preprocesssv, postprocessvelsv (no effect), computeinivelsv(d, control, startvel, facevel)
//   computefacefrictionone/all(d, u, dt, g, eddy)   F = K / (dt sum_j K_j a_j + K), 0 at a dry face;
//                                              eddy: also the eddy scale (read by the mixing term)
//   computefaceadvvarsone(d, setup, control, mix, f), computefaceadvvarsall(d, setup, u, q, dt, mix)
//   computefacebtermall(d, dt, mix)
//   computefaceheldall(d, control, setup, wsface, ws0, ws), faceheldflowat(d, f, ws)   faces
//                                              held at the critical flow of their depth
//   precoeffsv(d, control, setup, ws0, ws, v0, q1, v, q2, structureflows, notfirst)   (fv1d_coeff_sv.cpp)
//   computecoeffsv, computecoeffsvcell, computecoeffsvinnercellface (fv1d_coeff_sv_rows.cpp)
//   postcoeffsv, computefacevelsv, overridefacebcflowsv, postprocessbcflowsv,
//   postprocessthetaflowsvintface (fv1d_coeff_sv_post.cpp; the boundary face and cell flows by
//   the shared kernel of fv1d_bdry_flows.h with this set's stage, slope and inner-slope rules)
//
// Face momentum: Q = F (A v* + (-g dt) sum_k A_k S_k(h)), S_k the sub-section water-surface
// gradients; v* the start-of-step velocity interpolated at the foot of the back-tracked path.
// Velocity 0 where the face area is below 1e-15 (the flow stays as computed).
// The call-up into the network run, `structureflows` (the region's `structureflows1d`, set by
// the network run; none: nothing), is made once per outer iteration after the boundary
// refresh (it may set the control's outer-convergence switch); the rating-curve flows by
// `bcratingcurves1d` of the diffusion-wave module.
// Units: ft, s.
#pragma once

#include <array>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_backtrack.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_equiv_length.h"
#include "solver/fv1d_face_gradient.h"
#include "solver/fv1d_face_laplace.h"
#include "solver/fv1d_geometry.h"
#include "solver/matrices.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep::solverengine1d {
struct SolverEngine1D;
}

namespace wep::solvercoeffsv1d {

inline constexpr int32_t track_slots = 64;  // results of one back-tracking

// (geom and the boundary-cell views: GeometryViews1D)
struct SolverCoeffSV1D : geometry1d::GeometryViews1D {
    Array1<double> cellwsel_avg;   // (ncells) time-centred cell water surface (ft)
    Array1<double> facevel_avg;    // (nfaces) time-centred face velocity (ft/s)
    Array1<double> faceflow_avg;   // (nfaces) time-centred face flow (ft^3/s)
    Array1<double> faceeddy;       // (nfaces) eddy scale R sqrt(g R) |Q|/K, conveyance-weighted
    Array1<double> facefriction;   // (nfaces) implicit friction factor, (0, 1], 0 when dry
    // (the advected terms are kept by computefaceadvvarsone/all; precoeffsv forms the b-term
    // from them face by face and keeps only it)
    Array1<double> faceadvvel;     // (nfaces) advected velocity (ft/s)
    Array1<double> facelaplacian;  // (nfaces) area-weighted Laplacian of the start velocities
    Array1<double> faceadvmix;     // (nfaces) advected mixing term
    Array1<double> facebterm;      // (nfaces) b-term: faceadvvel + dt faceadvmix (ft/s)
    // A face over which its upwind cell's own water stands at a real fall below it (a drop into
    // a junction, the head of a steeper stretch) passes at most the critical flow of its depth:
    // where its momentum flow would carry more (the level below drawing it), it is held at that
    // critical flow, linearised in the upwind level, in place of its momentum flow.
    Array1<int32_t> faceheldcell;  // (nfaces) upwind cell of a held face, 0: the face is not held
    Array1<double> faceheldflow;   // (nfaces) its critical flow, signed as the face flow (ft^3/s)
    Array1<double> faceheldrate;   // (nfaces) the flow's change per foot of the upwind level (ft^2/s)
    Array1<double> faceheldws;     // (nfaces) the upwind level the flow was linearised at (ft)
    // Face levels relaxed through the step's later outer iterations: at a face between two reach
    // cells where the bed steps down and the upwind cell stood, at the step's start, less than
    // three steps deep over its bottom (facerelaxed 1; numrelaxed such faces), each later level
    // is the mean of the last outer iteration's level and the one the new cell levels give.
    // There the face level spreads the upwind level over the step and rises up to 1.7 times as
    // fast as it, and the face's area and flow with it: taken whole, each outer iteration
    // overshot the one before (cells 1 ft up and down, face flows 15 <-> 650 cfs at 200 cfs on a
    // 0.01 slope at 200 ft spacing), every step to the iteration limit. The levels the
    // iterations settle at are the same; the faces are chosen once a step.
    Array1<uint8_t> facerelaxed;   // (nfaces)
    Array1<double> facelevellast;  // (nfaces) a relaxed face's level of the last outer iteration
    int32_t numrelaxed = 0;
    // Faces whose flow follows their area more than their gradient: the upwind reach cell stood,
    // at the step's start, shallower than its own bed's fall over its length (its water a wedge
    // at its lower end, the face's depth set by that wedge, the gradient across the face mostly
    // the bed's). Their rows take that part of the flow's change, linear in the upwind level
    // (the face's area per foot of its level over the area, times the level's change per foot
    // of the upwind cell's level through the time-centred surfaces, times the rise of the
    // friction-limited flow with the area). Held in the row alone, the area follows the
    // iterations a step late and each outer iteration overshot the last (a 0.05 fall at 200 ft
    // spacing and 5-minute steps: cells 5 ft below to 15 ft above their bottoms, faces passing
    // 1.4e6 cfs of a 2,000 cfs flood). The faces are chosen once a step.
    Array1<uint8_t> faceareaterm;    // (nfaces) 1: the face's row takes the area term
    int32_t numareaterm = 0;
    Array1<int32_t> facerateupwind;  // (nfaces) the upwind cell of the face's area term now, 0: none
    Array1<double> facearearate;     // (nfaces) the face flow's share of change per foot of that cell's level (1/ft)
    Array1<double> facearealevel;    // (nfaces) that cell's level in the iterate the rows were made at (ft)
    facelaplace1d::FaceLaplace1D facelap;
    // face part; it keeps the conveyances (friction, boundaries) but not R^(2/3)/n, which no
    // step reads: the getters form it from the state when asked
    gridbathstate1d::GridBathState1D facestate;
    equivlength1d::EquivLength1D eqlength;
    ratingcurvestate::RatingCurveState ratcstate;
    advection1d::Advection1D advect;
    facegradient1d::FaceGradient1D facegrad;
    int32_t trackcuts = 0;  // trackings of this time step cut at the crossing bound (reported once per step)
};

// Structure-flow call-up into the network run, once per outer iteration.
using StructureFlowsHook = void (*)(solvercontrol::SolverControl& control);

void initcoeffsvdata(SolverCoeffSV1D& d, geometry1d::Geometry1D& geom);
void allocatecoeffsvdata(SolverCoeffSV1D& d, int32_t ncells, int32_t nfaces);
void deallocatecoeffsvdata(SolverCoeffSV1D& d);
// Start of a step: the count of cut trackings starts again.
inline void preprocesssv(SolverCoeffSV1D& d, const solvercontrol::SolverControl&, hydraulicsetup::HydraulicSetup&) {
    d.trackcuts = 0;
}
// The warning line of a step whose trackings were cut (nothing when none was).
void reporttrackcuts(SolverCoeffSV1D& d);
inline void postprocessvelsv(SolverCoeffSV1D&) {}
void computeinivelsv(SolverCoeffSV1D& d, const solvercontrol::SolverControl& control, const Array1<double>& startvel,
                     Array1<double>& facevel);
// eddy false leaves a wet face's eddy scale as it was: only the mixing term reads it.
void computefacefrictionone(SolverCoeffSV1D& d, const Array1<double>& u, double dt, double g, int32_t f,
                            bool eddy = true);
void computefacefrictionall(SolverCoeffSV1D& d, const Array1<double>& u, double dt, double g, bool eddy = true);
// Returns 1 when the face's tracking was cut at the crossing bound.
int32_t computefaceadvvarsone(SolverCoeffSV1D& d, const hydraulicsetup::HydraulicSetup& setup,
                           const solvercontrol::SolverControl& control, double mix, int32_t f);
void computefaceadvvarsall(SolverCoeffSV1D& d, const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& u,
                           const Array1<double>& q, double dt, double mix);
void computefacebtermall(SolverCoeffSV1D& d, double dt, double mix);
// The held faces of the iterate ws (faces evaluated at the levels wsface, the start of the
// step ws0): an inner cross-section face over which its upwind cell's own water stands at a
// real fall below it (gridbathymetry1d::facelevel), whose momentum flow (at the mean of ws0 and ws) runs from
// that cell and exceeds the critical flow A sqrt(g A / T) of the face's state, is held at that
// flow, changing by 1.5 sqrt(g A T) per foot of the face's depth (half of it per foot of the
// iterate's level, which the depth follows by its mean).
void computefaceheldall(SolverCoeffSV1D& d, const solvercontrol::SolverControl& control,
                        const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& wsface,
                        const Array1<double>& ws0, const Array1<double>& ws);
// How many times as fast as its area the implicit flow of a face taking the area term grows: a
// momentum face's, with its conveyance rising as the area to the 5/3 and bf its implicit friction
// factor; a normal-depth end's, its conveyance alone.
inline double momentum_area_growth(double bf) { return 7.0 / 3.0 - 4.0 / 3.0 * bf; }
constexpr double normal_depth_area_growth = 5.0 / 3.0;
// The flow q of a face taking the area term (its implicit part q_implicit rising `growth` times as
// fast as the area, the rest as the area), moved to the cell levels ws as its row moves it.
inline double faceareaflowat(const SolverCoeffSV1D& d, int32_t f, const Array1<double>& ws, double q_start,
                             double q_implicit, double growth) {
    if (d.facerateupwind.size() < f || d.facerateupwind(f) <= 0) return q_start + q_implicit;
    const double dz = (ws(d.facerateupwind(f)) - d.facearealevel(f)) * d.facearearate(f);
    return q_start * (1.0 + dz) + q_implicit * (1.0 + growth * dz);
}
// The flow of held face f at the cell levels ws.
inline double faceheldflowat(const SolverCoeffSV1D& d, int32_t f, const Array1<double>& ws) {
    return d.faceheldflow(f) + d.faceheldrate(f) * (ws(d.faceheldcell(f)) - d.faceheldws(f));
}
void precoeffsv(SolverCoeffSV1D& d, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup,
                const Array1<double>& ws0, const Array1<double>& ws, const Array1<double>& v0,
                const Array1<double>& q1, const Array1<double>& v, const Array1<double>& q2,
                StructureFlowsHook structureflows, bool notfirst);

void computecoeffsv(const SolverCoeffSV1D& d, matrices::SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                    const solvercontrol::SolverControl& control, const hydraulicsetup::HydraulicSetup& setup);
void computecoeffsvcell(const SolverCoeffSV1D& d, matrices::SparseMatrix_d& m, Array1<double>& b,
                        const Array1<double>& h, const solvercontrol::SolverControl& control,
                        const hydraulicsetup::HydraulicSetup& setup, int32_t p);
void computecoeffsvinnercellface(const SolverCoeffSV1D& d, matrices::SparseMatrix_d& m, Array1<double>& b,
                                 const Array1<double>& h, const solvercontrol::SolverControl& control,
                                 const hydraulicsetup::HydraulicSetup& setup, int32_t p, int32_t f, double s);

void postcoeffsv(SolverCoeffSV1D& d, const solvercontrol::SolverControl& control,
                 const hydraulicsetup::HydraulicSetup& setup, Array1<double>& facevel, Array1<double>& faceflow,
                 const Array1<double>& cellwsel);
void computefacevelsv(SolverCoeffSV1D& d, Array1<double>& facevel, Array1<double>& faceflow,
                      const solvercontrol::SolverControl& control, const hydraulicsetup::HydraulicSetup& setup,
                      const Array1<double>& cellwsel);
void overridefacebcflowsv(const SolverCoeffSV1D& d, const solvercontrol::SolverControl& control,
                          const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& cellwsel,
                          Array1<double>& faceflow);
void postprocessbcflowsv(const SolverCoeffSV1D& d, const solvercontrol::SolverControl& control,
                         const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& cellwsel,
                         Array1<double>& out);
double postprocessthetaflowsvintface(const SolverCoeffSV1D& d, const solvercontrol::SolverControl& control,
                                     const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& cellwsel,
                                     int32_t f);

}  // namespace wep::solvercoeffsv1d
