// Diffusion-wave face velocities, face boundary flows and cell boundary flows of a 1D
// finite-volume region after a time step.
#include <cmath>
#include <limits>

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
    if (std::fabs(x) < 1e-10) return 0.0;
    const double k = gridbathstate1d::getfaceconveyancestate(d.facestate, (*d.bdrycellface)(j));
    return -(orientation(d, j) * k * x / std::sqrt(std::fabs(x)));
}
}  // namespace

double postprocessthetaflowdwintface(const Array1<double>& wsstart, int32_t f, const SolverCoeffDW1D& d,
                                     const SolverControl& control, const Array1<double>& wsnew) {
    const facegradient1d::FaceGradient1D& g = d.facegrad;
    const double th = control.theta, omt = control.one_minus_theta;
    const double tc = th * facegradient1d::computefacegradchan(g, wsnew, f) +
                      omt * facegradient1d::computefacegradchan(g, wsstart, f);
    const double tl = th * facegradient1d::computefacegradfloodl(g, wsnew, f) +
                      omt * facegradient1d::computefacegradfloodl(g, wsstart, f);
    const double tr = th * facegradient1d::computefacegradfloodr(g, wsnew, f) +
                      omt * facegradient1d::computefacegradfloodr(g, wsstart, f);
    return d.facestate.conv_chan(f) * d.gterm_chan(f) * tc + d.facestate.conv_left(f) * d.gterm_left(f) * tl +
           d.facestate.conv_right(f) * d.gterm_right(f) * tr;
}

double postprocessbcflowdwcellh(const Array1<double>& wsstart, int32_t j, int32_t, const SolverCoeffDW1D& d,
                                const SolverControl& control, const Array1<double>& wsnew) {
    return orientation(d, j) * postprocessthetaflowdwintface(wsstart, (*d.bdrycellface)(j), d, control, wsnew);
}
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
        if (a < 1e-15) a = inf;
        facevel(f) = faceflow(f) / a;
    }
}

void overridefacebcflowdw(const SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
                          const Array1<double>& wsstart, const Array1<double>& wsnew, Array1<double>& faceflow) {
    const Array1<int32_t>& bf = *d.bdrycellface;
    for (long k = 1; k <= setup.stage_cells.size(); ++k) {
        const int32_t j = setup.stage_cells(k);
        faceflow(bf(j)) = postprocessbcflowdwcellh(wsstart, j, static_cast<int32_t>(k), d, control, wsnew);
    }
    for (long k = 1; k <= setup.flow_cells.size(); ++k) faceflow(bf(setup.flow_cells(k))) = setup.flow_val(k);
    for (long k = 1; k <= setup.ratc_cells.size(); ++k) faceflow(bf(setup.ratc_cells(k))) = setup.ratc_val(k);
    for (long k = 1; k <= setup.grad_cells.size(); ++k)
        faceflow(bf(setup.grad_cells(k))) = slope_flow(d, setup.grad_cells(k), setup.grad_val(k));
    for (long k = 1; k <= setup.fgrad_cells.size(); ++k)
        faceflow(bf(setup.fgrad_cells(k))) = slope_flow(d, setup.fgrad_cells(k), setup.fgrad_val(k));
    for (long k = 1; k <= setup.igrad_cells.size(); ++k)
        faceflow(bf(setup.igrad_cells(k))) = slope_flow(d, setup.igrad_cells(k), setup.igrad_val(k));
    const int32_t nfv = setup.flowvel_cells.size() > 0 ? static_cast<int32_t>(setup.flowvel_cells.extent(2)) : 0;
    for (int32_t k = 1; k <= nfv; ++k) faceflow(bf(setup.flowvel_cells(1, k))) = setup.flowvel_val(1, k);
    const GridGeometry1D& g = d.geom->gridgeom;
    auto structures = [&](const Array1<int32_t>& faces, const hydraulicsetup::FaceFlowValues& v) {
        for (long k = 1; k <= faces.size(); ++k) {
            const int32_t f = faces(k);
            const int32_t u = g.facecell_us(f), dn = g.facecell_ds(f);
            // (cell 0: the side's end outside the network moves nothing)
            const double move_up = u > 0 ? v.dup(k) * (wsnew(u) - wsstart(u)) : 0.0;
            const double move_dn = dn > 0 ? v.ddn(k) * (wsnew(dn) - wsstart(dn)) : 0.0;
            faceflow(f) = v.val(k) + move_up + move_dn;
        }
    };
    structures(setup.ratc_faces, setup.ratc_face);
    structures(setup.fmrc_faces, setup.fmrc_face);
    structures(setup.inln_faces, setup.inln_face);
    structures(setup.pump_faces, setup.pump_face);
    structures(setup.latr_faces, setup.latr_face);
    hydraulicsetup::overridehydraulicsfacebcflow(setup, faceflow);
    hydraulicsetup::overridehydraulicsfacebcflowfromflowvel(setup, faceflow);
}

void postprocessveldw(SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
                      Array1<double>& facevel, Array1<double>& faceflow, const Array1<double>& wsstart,
                      const Array1<double>& wsnew) {
    if (control.output_type < 2) return;
    computefaceveldw(d, facevel, faceflow, control, wsstart, wsnew);
    overridefacebcflowdw(d, control, setup, wsstart, wsnew, faceflow);
    hydraulicsetup::overridehydraulicsfacebdryvelfromflowvel(setup, facevel);
}

void postprocessbcflowdw(const SolverCoeffDW1D& d, const SolverControl& control, const HydraulicSetup& setup,
                         const Array1<double>& wsnew, Array1<double>& bcflow) {
    bcflow.fill(0.0);
    const Array1<double>& ws0 = setup.wsel_start;
    for (long k = 1; k <= setup.stage_cells.size(); ++k) {
        const int32_t j = setup.stage_cells(k);
        bcflow(j) = postprocessbcflowdwcellh(ws0, j, static_cast<int32_t>(k), d, control, wsnew);
    }
    for (long k = 1; k <= setup.flow_cells.size(); ++k) bcflow(setup.flow_cells(k)) = setup.flow_val(k);
    for (long k = 1; k <= setup.ratc_cells.size(); ++k) bcflow(setup.ratc_cells(k)) = setup.ratc_val(k);
    for (long k = 1; k <= setup.grad_cells.size(); ++k)
        bcflow(setup.grad_cells(k)) = slope_flow(d, setup.grad_cells(k), setup.grad_val(k));
    for (long k = 1; k <= setup.fgrad_cells.size(); ++k)
        bcflow(setup.fgrad_cells(k)) = slope_flow(d, setup.fgrad_cells(k), setup.fgrad_val(k));
    for (long k = 1; k <= setup.igrad_cells.size(); ++k)
        bcflow(setup.igrad_cells(k)) = slope_flow(d, setup.igrad_cells(k), setup.igrad_val(k));
    const int32_t nfv = setup.flowvel_cells.size() > 0 ? static_cast<int32_t>(setup.flowvel_cells.extent(2)) : 0;
    for (int32_t k = 1; k <= nfv; ++k) bcflow(setup.flowvel_cells(1, k)) = setup.flowvel_val(1, k);
    for (long k = 1; k <= setup.int_flow_cells.size(); ++k) bcflow(setup.int_flow_cells(k)) = setup.int_flow_val(k);
    if (setup.has_source_flow) {
        const int32_t m = static_cast<int32_t>(bcflow.size());
        for (int32_t j = 1; j <= m; ++j) bcflow(j) += setup.source_flow(j);
    }
}

}  // namespace wep::solvercoeffdw1d
