// Diffusion-wave boundary flows after a step: the flow through every boundary and
// internal-boundary cell, positive out of the area (out of the cell), plus the cell's
// source flow when the area has any.
#include "solver/coeff_rows.h"
#include "solver/dw_coeff.h"

namespace wep::solvercoeffdw {

namespace {

// Entry k indexes the list of the slope kind, while the conveyance comes from the face of the
// cell, so both indices must belong to the same boundary entry. A conveyance of 1000 with a slope
// of 0.0004 gives -(1000 * 0.0004 / 0.02) = -20.
double slope_rule(const Array1<double>& vals, const HydraulicSetup&, int32_t cell, int32_t k, const SolverCoeffDW& c) {
    return slopeflow(c.facestate.faceconv((*c.bdrycellface)(cell)), vals(k));
}

}  // namespace

// Only the two gradients are evaluated here; conveyance and g-term are read as the last outer
// iteration left them. With K g = -50000, theta 0.6, dW = -0.0004 and dW0 = -0.0001 the flow is
// -50000 * -0.00028 = 14, positive because the surface falls along the normal.
double postprocessbcflowdwcellh(const Array1<double>& w0, int32_t cell, int32_t, const SolverCoeffDW& c,
                                const SolverControl& control, const Array1<double>& w) {
    return postprocessthetaflowdwintface(w0, (*c.bdrycellface)(cell), c, control, w);
}
double postprocessbcflowdwcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.flow_val(k); }
// Reads the share of the curve's flow stored by the last rating-curve update in precoeffdw;
// nothing is recomputed for the end-of-step surface.
double postprocessbcflowdwcellratc(const HydraulicSetup& s, int32_t, int32_t k) { return s.ratc_val(k); }
double postprocessbcflowdwcellgrad(const HydraulicSetup& s, int32_t cell, int32_t k, const SolverCoeffDW& c) {
    return slope_rule(s.grad_val, s, cell, k, c);
}
double postprocessbcflowdwcellfgrad(const HydraulicSetup& s, int32_t cell, int32_t k, const SolverCoeffDW& c) {
    return slope_rule(s.fgrad_val, s, cell, k, c);
}
double postprocessbcflowdwcelligrad(const HydraulicSetup& s, int32_t cell, int32_t k, const SolverCoeffDW& c) {
    return slope_rule(s.igrad_val, s, cell, k, c);
}
// Row 1 holds the flow; row 2 of the same array is the face velocity.
double postprocessbcflowdwcellflowvel(const HydraulicSetup& s, int32_t, int32_t k) { return s.flowvel_val(1, k); }
double postprocessbcflowdwintcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.int_flow_val(k); }

void postprocessbcflowdw(const SolverCoeffDW& c, const SolverControl& control, const HydraulicSetup& s,
                         const Array1<double>& w, matrices::VecView<double> flows) {
    const Array1<double>& w0 = s.wsel_start;
    // The rules capture locals and arguments by reference, so they must not outlive this call.
    coeffrows::BoundaryRules rules{
        [&](int32_t cell, int32_t k) { return postprocessbcflowdwcellh(w0, cell, k, c, control, w); },
        [&](int32_t cell, int32_t k) { return postprocessbcflowdwcellgrad(s, cell, k, c); },
        [&](int32_t cell, int32_t k) { return postprocessbcflowdwcellfgrad(s, cell, k, c); },
        [&](int32_t cell, int32_t k) { return postprocessbcflowdwcelligrad(s, cell, k, c); }};
    coeffrows::boundary_flows(flows, s, rules);
}

}  // namespace wep::solvercoeffdw
