// Diffusion-wave face velocities, face boundary flows and cell boundary flows of a 1D
// finite-volume region after a time step.
#include <cmath>
#include <limits>

#include "solver/fv1d_bdry_flows.h"
#include "solver/fv1d_coeff_dw.h"

namespace wep::solvercoeffdw1d {

using gridgeometry1d::GridGeometry1D;
using hydraulicsetup::HydraulicSetup;
using solvercontrol::SolverControl;

namespace {
inline double orientation(const SolverCoeffDW1D& d, int32_t j) {
    return gridgeometry1d::getbdrycellorientation(d.geom->gridgeom, j);
}
// Flow out of the region at a slope boundary: -(o K x / sqrt|x|), 0 for |x| < 1e-10.
inline double slope_flow(const SolverCoeffDW1D& d, int32_t j, double x) {
    return boundaryflows1d::slopeflowcell(d.geom->gridgeom, d.facestate, *d.bdrycellface, j, x);
}
// The diffusion-wave flow rules of the computed boundary kinds, the stage boundary's face flow
// time-weighted between the surfaces ws0 and ws.
auto dw_rules(const SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
              const Array1<double>& ws0, const Array1<double>& ws) {
    // The rules hold references to d, control, setup and both surface arrays, so the result may be
    // used only while these live; the callers pass it straight into one kernel call. The order is
    // stage, grad, fgrad, igrad.
    return boundaryflows1d::CellRules{
        [&d, &control, &ws0, &ws](int32_t j, int32_t k, int32_t) {
            return postprocessbcflowdwcellh(ws0, j, k, d, control, ws);
        },
        [&d, &setup](int32_t j, int32_t k, int32_t) { return slope_flow(d, j, setup.grad_val(k)); },
        [&d, &setup](int32_t j, int32_t k, int32_t) { return slope_flow(d, j, setup.fgrad_val(k)); },
        [&d, &setup](int32_t j, int32_t k, int32_t) { return slope_flow(d, j, setup.igrad_val(k)); }};
}
}  // namespace

double postprocessthetaflowdwintface(const Array1<double>& wsstart, int32_t f, const SolverCoeffDW1D& d,
                                     const SolverControl& control, const Array1<double>& wsnew) {
    const facegradient1d::FaceGradient1D& g = d.facegrad;
    const double th = control.theta, omt = control.one_minus_theta;
    // The gradient is linear in the surface, so weighting two gradients equals taking the gradient
    // of the weighted surface. With theta = 0.6, slopes of -0.002 (new) and -0.001 (start) give
    // -0.0016; K = 1000 and g = -25 then give a flow of 40.
    const double tc = th * facegradient1d::computefacegradchan(g, wsnew, f) +
                      omt * facegradient1d::computefacegradchan(g, wsstart, f);
    const double tl = th * facegradient1d::computefacegradfloodl(g, wsnew, f) +
                      omt * facegradient1d::computefacegradfloodl(g, wsstart, f);
    const double tr = th * facegradient1d::computefacegradfloodr(g, wsnew, f) +
                      omt * facegradient1d::computefacegradfloodr(g, wsstart, f);
    // The g-terms are those of the last pass, not recomputed from the weighted gradient, so the
    // flow is the same linear expression in h as in the cell equations. The gradients here are
    // taken without a wet test; a dry sub-section drops out through its zero g-term.
    return d.facestate.conv_chan(f) * d.gterm_chan(f) * tc + d.facestate.conv_left(f) * d.gterm_left(f) * tl +
           d.facestate.conv_right(f) * d.gterm_right(f) * tr;
}

double postprocessbcflowdwcellh(const Array1<double>& wsstart, int32_t j, int32_t, const SolverCoeffDW1D& d,
                                const SolverControl& control, const Array1<double>& wsnew) {
    // The face flow is positive from from-cell to to-cell; the sign of boundary cell j turns it
    // into flow out of the region.
    return orientation(d, j) * postprocessthetaflowdwintface(wsstart, (*d.bdrycellface)(j), d, control, wsnew);
}
// Given and rating-curve flows are returned as stored, with no orientation sign; k is the position
// in the kind's own value array.
double postprocessbcflowdwcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.flow_val(k); }
double postprocessbcflowdwcellratc(const HydraulicSetup& s, int32_t, int32_t k) { return s.ratc_val(k); }
double postprocessbcflowdwcellgrad(const HydraulicSetup& s, int32_t j, int32_t k, const SolverCoeffDW1D& d) {
    return slope_flow(d, j, s.grad_val(k));
}
double postprocessbcflowdwcellfgrad(const HydraulicSetup& s, int32_t j, int32_t k, const SolverCoeffDW1D& d) {
    return slope_flow(d, j, s.fgrad_val(k));
}
double postprocessbcflowdwcelligrad(const HydraulicSetup& s, int32_t j, int32_t k, const SolverCoeffDW1D& d) {
    return slope_flow(d, j, s.igrad_val(k));
}
double postprocessbcflowdwcellflowvel(const HydraulicSetup& s, int32_t, int32_t k) { return s.flowvel_val(1, k); }
double postprocessbcflowdwintcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.int_flow_val(k); }

void computefaceveldw(SolverCoeffDW1D& d, Array1<double>& facevel, Array1<double>& faceflow,
                      const SolverControl& control, const Array1<double>& wsstart, const Array1<double>& wsnew) {
    // time-weighted surface formed directly (no division by theta; theta = 0 gives wsstart)
    const int32_t nc = static_cast<int32_t>(d.cellwsel_coef.size());
#pragma omp parallel for schedule(static)
    // cellwsel_coef and the stored gradients serve as work space, so those of the last pass are
    // lost. computefacegtermlevel needs a new computefacegtermall after this.
    for (int32_t j = 1; j <= nc; ++j)
        d.cellwsel_coef(j) = control.one_minus_theta * wsstart(j) + control.theta * wsnew(j);
    facegradient1d::computefacewetgradall(d.facegrad, d.cellwsel_coef, d.facestate.facehydrad_chan,
                                          d.facestate.facehydrad_left, d.facestate.facehydrad_right, d.facewsgrad_chan,
                                          d.facewsgrad_left, d.facewsgrad_right);
    const int32_t n = static_cast<int32_t>(facevel.size());
    const double inf = std::numeric_limits<double>::infinity();
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= n; ++f) {
        faceflow(f) = d.facestate.conv_chan(f) * d.gterm_chan(f) * d.facewsgrad_chan(f) +
                      d.facestate.conv_left(f) * d.gterm_left(f) * d.facewsgrad_left(f) +
                      d.facestate.conv_right(f) * d.gterm_right(f) * d.facewsgrad_right(f);
        double a = gridbathstate1d::getfaceareastate(d.facestate, f);
        // An infinite area gives velocity 0 without dividing by zero and leaves faceflow as
        // computed. Otherwise a flow of 40 through an area of 20 gives 2 ft/s.
        if (a < 1e-15) a = inf;
        facevel(f) = faceflow(f) / a;
    }
}

void overridefacebcflowdw(const SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
                          const Array1<double>& wsstart, const Array1<double>& wsnew, Array1<double>& faceflow) {
    // Replaces entries that computefaceveldw has already filled, so it has to run after it.
    boundaryflows1d::overridefaceflows(d.geom->gridgeom, *d.bdrycellface, setup,
                                       dw_rules(d, control, setup, wsstart, wsnew), wsstart, wsnew, faceflow);
}

void postprocessveldw(SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
                      Array1<double>& facevel, Array1<double>& faceflow, const Array1<double>& wsstart,
                      const Array1<double>& wsnew) {
    // Lower output types return before facevel, faceflow or the work arrays in d are touched.
    if (control.output_type < 2) return;
    computefaceveldw(d, facevel, faceflow, control, wsstart, wsnew);
    overridefacebcflowdw(d, control, setup, wsstart, wsnew, faceflow);
    // Comes after computefaceveldw, which writes every entry of facevel and would overwrite the
    // velocities set here.
    hydraulicsetup::overridehydraulicsfacebdryvelfromflowvel(setup, facevel);
}

void postprocessbcflowdw(const SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
                         const Array1<double>& wsnew, Array1<double>& bcflow) {
    // The start surfaces are those of setup, which the cell equations also put on the right-hand
    // side, so a stage boundary's flow uses the same weighting as the solved rows. The gradients
    // stored in d are not read, so it does not matter that postprocessveldw may have overwritten
    // them.
    boundaryflows1d::cellflows(*d.bdrycellface, setup, dw_rules(d, control, setup, setup.wsel_start, wsnew), bcflow);
}

}  // namespace wep::solvercoeffdw1d
