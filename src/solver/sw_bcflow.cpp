// Shallow-water boundary flows after a step: the flow through every boundary and
// internal-boundary cell, each computed flow with the face term of the interior cell's
// continuity row (theta weighting, momentum equation, B-term, friction factor and flow
// area of the last outer iteration), positive along the normal of the boundary face;
// stored flows as stored; plus the cell's source flow when the area has any.
#include "solver/coeff_rows.h"
#include "solver/sw_coeff.h"

namespace wep::solvercoeffsv {

namespace {

// The theta-weighted normal gradient of the end-of-step and start-of-step surfaces at f.
double theta_gradient(const HydraulicSetup& s, int32_t f, const SolverCoeffSV& c, const SolverControl& control,
                      const Array1<double>& w) {
    const double g1 = facegradient::computefacegradn(c.face_grad, w, f);
    const double g0 = facegradient::computefacegradn(c.face_grad, s.wsel_start, f);
    return control.theta * g1 + control.one_minus_theta * g0;
}

}  // namespace

double postprocessthetaflowsvintface(const HydraulicSetup& s, int32_t f, const SolverCoeffSV& c,
                                     const SolverControl& control, const Array1<double>& w) {
    return thetaflow(c, control, s.face_vel_start, f, theta_gradient(s, f, c, control, w), c.face_friction_factor(f));
}
double postprocessbcflowsvcellh(const HydraulicSetup& s, int32_t cell, int32_t, const SolverCoeffSV& c,
                                const SolverControl& control, const Array1<double>& w) {
    return postprocessthetaflowsvintface(s, (*c.face_of_bdry_cell)(cell), c, control, w);
}
double postprocessbcflowsvcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.flow_val(k); }
double postprocessbcflowsvcellratc(const HydraulicSetup& s, int32_t, int32_t k) { return s.ratc_val(k); }
double postprocessbcflowsvcellgrad(const HydraulicSetup& s, int32_t cell, int32_t k, const SolverCoeffSV& c,
                                   const SolverControl& control) {
    const int32_t f = (*c.face_of_bdry_cell)(cell);
    return thetaflow(c, control, s.face_vel_start, f, s.grad_val(k), c.face_friction_factor(f));
}
double postprocessbcflowsvcellfgrad(const HydraulicSetup& s, int32_t cell, int32_t k, const SolverCoeffSV& c) {
    const int32_t f = (*c.face_of_bdry_cell)(cell);
    return coeffrows::slopeflow(gridbathstate::getfaceconveyancestate(c.face_state, f), s.fgrad_val(k));
}
double postprocessbcflowsvcelligrad(const HydraulicSetup& s, int32_t cell, int32_t k, const SolverCoeffSV& c,
                                    const SolverControl& control, const Array1<double>& w) {
    const int32_t f = (*c.face_of_bdry_cell)(cell);
    return thetaflow(c, control, s.face_vel_start, f, theta_gradient(s, f, c, control, w) + s.igrad_val(k), 1.0);
}
double postprocessbcflowsvcellflowvel(const HydraulicSetup& s, int32_t, int32_t k) { return s.flowvel_val(1, k); }
double postprocessbcflowsvintcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.int_flow_val(k); }

void postprocessbcflowsv(const SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& s,
                         const Array1<double>& w, matrices::VecView<double> flows) {
    coeffrows::BoundaryRules rules{
        [&](int32_t cell, int32_t k) { return postprocessbcflowsvcellh(s, cell, k, c, control, w); },
        [&](int32_t cell, int32_t k) { return postprocessbcflowsvcellgrad(s, cell, k, c, control); },
        [&](int32_t cell, int32_t k) { return postprocessbcflowsvcellfgrad(s, cell, k, c); },
        [&](int32_t cell, int32_t k) { return postprocessbcflowsvcelligrad(s, cell, k, c, control, w); }};
    coeffrows::boundary_flows(flows, s, rules);
}

}  // namespace wep::solvercoeffsv
