// Diffusion-wave coefficient data of a 1D finite-volume region (module `solvercoeffdw1d`)
// and the cell equations of the diffusion-wave set.
//
//   SolverCoeffDW1D                     face state, water-surface gradients and g-terms per
//                                       sub-section, gradient operators, rating-curve state,
//                                       views of the region's geometry
//   initcoeffdwdata(d, geom), allocatecoeffdwdata(d, nc, nf), deallocatecoeffdwdata(d)
//   preprocessdw(d, control), postcoeffdw(d, setup)     per-step hooks without effect
//   computeiniveldw(d, control, startvel, facevel)      face velocities 0 for output type >= 2
//   computefacegtermall(d, cellws), computefacegtermone(d, cellws, i)
//   computefacegtermlevel(d, curws)     level wet sub-sections: g-term of the iterate
//   precoeffdw(d, control, setup, cellws, curws, minelev, cellvol, facevel, later)
//   bcratingcurves1d(setup, state, facestate, bdrycellface)   rating-curve boundary flows
//   computecoeffdw(d, M, b, h, control, setup)          every row of the cell equations
//   computecoeffdwcell, computecoeffdwinnercellface, computecoeffdwinnercellfaceinnerbc
// After a step (fv1d_coeff_dw_post.cpp), with the conveyances and g-terms of the last pass:
//   postprocessveldw(d, control, setup, facevel, faceflow, wsstart, wsnew)   output type >= 2
//   computefaceveldw(d, facevel, faceflow, control, wsstart, wsnew)   flows and velocities at
//       W = (1 - theta) wsstart + theta wsnew; velocity 0 where the face area is below 1e-15
//   overridefacebcflowdw(d, control, setup, wsstart, wsnew, faceflow)  boundary and structure faces
//   postprocessbcflowdw(d, control, setup, wsnew, bcflow)   flow through every boundary and
//       source cell (stage and slope kinds oriented out of the region)
//   postprocessbcflowdwcell{h,flow,ratc,grad,fgrad,igrad,flowvel}, postprocessbcflowdwintcellflow,
//   postprocessthetaflowdwintface   the single-cell and single-face forms
//   (the boundary face and cell flows by the shared kernel of fv1d_bdry_flows.h with this
//   set's stage and slope rules)
//
// Face law: S_x = (h(to-cell) - h(from-cell)) / L_x over the sub-section's dual length, 0 where
// the sub-section's hydraulic radius is <= 1e-10; g_x = -1 / sqrt|S_x|; where sqrt|S_x| < 1e-10
// (a level surface) g_x is 0 at a dry sub-section and, at a wet one, that of the iterate's
// gradient, no steeper than that of the slope 1e-10 (-1e5): a level wet face joins its cells
// into one pool instead of closing; Q_x = K_x g_x S_x, positive from the from-cell to the
// to-cell. In the cell equations K and g are held at the outer iteration's values, so each
// face flow is linear in h; a row (M h - b)_p is dt times the net flow out of cell p,
// conveyance faces theta-weighted between h and the start-of-step surfaces h0.
// Rating-curve boundary flows are refreshed by `bcratingcurves1d`: each curve at the water
// surface of its lowest face, its flow shared by conveyance (as a 2D area's rating-curve
// boundaries are).
// Units: ft, ft^3/s, s.
#pragma once

#include <array>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_face_gradient.h"
#include "solver/fv1d_geometry.h"
#include "solver/matrices.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep::solvercoeffdw1d {

inline constexpr double g_threshold = 1e-10;  // sqrt|S| below which the g-term is 0

// (geom and the boundary-cell views: GeometryViews1D)
struct SolverCoeffDW1D : geometry1d::GeometryViews1D {
    Array1<double> cellwsel_coef;    // (ncells) water surfaces of the outer iteration's coefficients (ft)
    Array1<double> facewsgrad_chan;  // (nfaces) channel water-surface gradient
    Array1<double> facewsgrad_left;
    Array1<double> facewsgrad_right;
    Array1<double> gterm_chan;       // (nfaces) channel g-term -1/sqrt|S|
    Array1<double> gterm_left;
    Array1<double> gterm_right;
    gridbathstate1d::GridBathState1D facestate;    // face part, kept conveyances
    ratingcurvestate::RatingCurveState ratcstate;  // lookup state of the region's rating curves
    facegradient1d::FaceGradient1D facegrad;
};

// Refresh of the rating-curve boundary flows of the set-up from the face state: each curve at
// the water surface of its lowest face, its flow shared by the boundary cells in proportion to
// their face conveyance.
void bcratingcurves1d(hydraulicsetup::HydraulicSetup& setup, ratingcurvestate::RatingCurveState& state,
                      const gridbathstate1d::GridBathState1D& facestate, const Array1<int32_t>& bdrycellface);

void initcoeffdwdata(SolverCoeffDW1D& d, geometry1d::Geometry1D& geom);
void allocatecoeffdwdata(SolverCoeffDW1D& d, int32_t ncells, int32_t nfaces);
void deallocatecoeffdwdata(SolverCoeffDW1D& d);
inline void preprocessdw(SolverCoeffDW1D&, const solvercontrol::SolverControl&) {}
inline void postcoeffdw(SolverCoeffDW1D&, hydraulicsetup::HydraulicSetup&) {}
void computeiniveldw(SolverCoeffDW1D& d, const solvercontrol::SolverControl& control, const Array1<double>& startvel,
                     Array1<double>& facevel);
void computefacegtermall(SolverCoeffDW1D& d, const Array1<double>& cellws);
std::array<double, 3> computefacegtermone(SolverCoeffDW1D& d, const Array1<double>& cellws, int32_t i);
// After computefacegtermall: every wet sub-section whose gradient there is below the
// threshold takes -1/sqrt(max(|S|, flat_slope)) of the iterate's gradient.
void computefacegtermlevel(SolverCoeffDW1D& d, const Array1<double>& curws);
void precoeffdw(SolverCoeffDW1D& d, const solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup,
                const Array1<double>& cellws, const Array1<double>& curws, const Array1<double>& minelev,
                const Array1<double>& cellvol, const Array1<double>& facevel, bool later);

void computecoeffdw(const SolverCoeffDW1D& d, matrices::SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                    const solvercontrol::SolverControl& control, const hydraulicsetup::HydraulicSetup& setup);
void computecoeffdwcell(const SolverCoeffDW1D& d, matrices::SparseMatrix_d& m, Array1<double>& b,
                        const Array1<double>& h, const solvercontrol::SolverControl& control,
                        const hydraulicsetup::HydraulicSetup& setup, int32_t p);
void computecoeffdwinnercellface(const SolverCoeffDW1D& d, matrices::SparseMatrix_d& m, Array1<double>& b,
                                 const Array1<double>& h, const solvercontrol::SolverControl& control,
                                 const hydraulicsetup::HydraulicSetup& setup, int32_t p, int32_t f, double s);
bool computecoeffdwinnercellfaceinnerbc(const SolverCoeffDW1D& d, matrices::SparseMatrix_d& m, Array1<double>& b,
                                        const Array1<double>& h, double dt, const hydraulicsetup::HydraulicSetup& setup,
                                        int32_t p, int32_t f, double s);

void postprocessveldw(SolverCoeffDW1D& d, const solvercontrol::SolverControl& control,
                      const hydraulicsetup::HydraulicSetup& setup, Array1<double>& facevel, Array1<double>& faceflow,
                      const Array1<double>& wsstart, const Array1<double>& wsnew);
void computefaceveldw(SolverCoeffDW1D& d, Array1<double>& facevel, Array1<double>& faceflow,
                      const solvercontrol::SolverControl& control, const Array1<double>& wsstart,
                      const Array1<double>& wsnew);
void overridefacebcflowdw(const SolverCoeffDW1D& d, const solvercontrol::SolverControl& control,
                          const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& wsstart,
                          const Array1<double>& wsnew, Array1<double>& faceflow);
void postprocessbcflowdw(const SolverCoeffDW1D& d, const solvercontrol::SolverControl& control,
                         const hydraulicsetup::HydraulicSetup& setup, const Array1<double>& wsnew,
                         Array1<double>& bcflow);
double postprocessthetaflowdwintface(const Array1<double>& wsstart, int32_t f, const SolverCoeffDW1D& d,
                                     const solvercontrol::SolverControl& control, const Array1<double>& wsnew);
double postprocessbcflowdwcellh(const Array1<double>& wsstart, int32_t j, int32_t k, const SolverCoeffDW1D& d,
                                const solvercontrol::SolverControl& control, const Array1<double>& wsnew);
double postprocessbcflowdwcellflow(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k);
double postprocessbcflowdwcellratc(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k);
double postprocessbcflowdwcellgrad(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k,
                                   const SolverCoeffDW1D& d);
double postprocessbcflowdwcellfgrad(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k,
                                    const SolverCoeffDW1D& d);
double postprocessbcflowdwcelligrad(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k,
                                    const SolverCoeffDW1D& d);
double postprocessbcflowdwcellflowvel(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k);
double postprocessbcflowdwintcellflow(const hydraulicsetup::HydraulicSetup& setup, int32_t j, int32_t k);

}  // namespace wep::solvercoeffdw1d
