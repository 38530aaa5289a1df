// Diffusion-wave boundary flows after a step: the flow through every boundary and
// internal-boundary cell, positive out of the area (out of the cell), plus the cell's
// source flow when the area has any.
#include "solver/dw_coeff.h"

namespace wep::solvercoeffdw {

namespace {

double slope_rule(const Array1<double>& vals, const HydraulicSetup&, int32_t cell, int32_t k, const SolverCoeffDW& c) {
    return slopeflow(c.facestate.faceconv((*c.bdrycellface)(cell)), vals(k));
}

// flows(list(k)) = value(k) for every position k, statically scheduled, no barrier at the
// end: the kind lists are disjoint.
template <class L, class F>
void write_kind(matrices::VecView<double> flows, long n, const L& cell_of, const F& value) {
#pragma omp for schedule(static) nowait
    for (long k = 1; k <= n; ++k) flows(cell_of(k)) = value(static_cast<int32_t>(k));
}

}  // namespace

double postprocessbcflowdwcellh(const Array1<double>& w0, int32_t cell, int32_t, const SolverCoeffDW& c,
                                const SolverControl& control, const Array1<double>& w) {
    return postprocessthetaflowdwintface(w0, (*c.bdrycellface)(cell), c, control, w);
}
double postprocessbcflowdwcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.flow_val(k); }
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
double postprocessbcflowdwcellflowvel(const HydraulicSetup& s, int32_t, int32_t k) { return s.flowvel_val(1, k); }
double postprocessbcflowdwintcellflow(const HydraulicSetup& s, int32_t, int32_t k) { return s.int_flow_val(k); }

void postprocessbcflowdw(const SolverCoeffDW& c, const SolverControl& control, const HydraulicSetup& s,
                         const Array1<double>& w, matrices::VecView<double> flows) {
    const long n = flows.size();
    for (long i = 1; i <= n; ++i) flows(i) = 0.0;
    const Array1<double>& w0 = s.wsel_start;
    const long nfv = s.flowvel_cells.allocated() ? s.flowvel_cells.extent(2) : 0;
    auto list = [](const Array1<int32_t>& l) { return [&l](long k) { return l(k); }; };
#pragma omp parallel
    {
        write_kind(flows, s.stage_cells.size(), list(s.stage_cells), [&](int32_t k) {
            return postprocessbcflowdwcellh(w0, s.stage_cells(k), k, c, control, w);
        });
        write_kind(flows, s.flow_cells.size(), list(s.flow_cells),
                   [&](int32_t k) { return postprocessbcflowdwcellflow(s, s.flow_cells(k), k); });
        write_kind(flows, s.ratc_cells.size(), list(s.ratc_cells),
                   [&](int32_t k) { return postprocessbcflowdwcellratc(s, s.ratc_cells(k), k); });
        write_kind(flows, s.grad_cells.size(), list(s.grad_cells),
                   [&](int32_t k) { return postprocessbcflowdwcellgrad(s, s.grad_cells(k), k, c); });
        write_kind(flows, s.fgrad_cells.size(), list(s.fgrad_cells),
                   [&](int32_t k) { return postprocessbcflowdwcellfgrad(s, s.fgrad_cells(k), k, c); });
        write_kind(flows, s.igrad_cells.size(), list(s.igrad_cells),
                   [&](int32_t k) { return postprocessbcflowdwcelligrad(s, s.igrad_cells(k), k, c); });
        write_kind(flows, nfv, [&](long k) { return s.flowvel_cells(1, k); },
                   [&](int32_t k) { return postprocessbcflowdwcellflowvel(s, s.flowvel_cells(1, k), k); });
    }
    // Internal-boundary flows after the boundary kinds, in list order (a cell listed
    // twice keeps its last flow).
    for (long k = 1; k <= s.int_flow_cells.size(); ++k)
        flows(s.int_flow_cells(k)) = postprocessbcflowdwintcellflow(s, s.int_flow_cells(k), static_cast<int32_t>(k));
    if (!s.has_source_flow) return;
    for (long i = 1; i <= n; ++i) flows(i) = flows(i) + s.source_flow(i);
}

}  // namespace wep::solvercoeffdw
