// The flows through the boundaries of a 1D finite-volume region after a step or an outer
// iteration, shared by the diffusion-wave and the shallow-water equation sets: each set gives
// its own flow rule for the boundary kinds whose flow it computes from its face terms
// (stage, normal-depth slope, inner slope), the rest is common.
//
//   boundaryflows1d::slopeflowcell(geom, state, bf, j, x)   flow out of cell j's boundary face at
//                              a friction slope x: -(o K x / sqrt|x|), 0 for |x| < 1e-10
//   boundaryflows1d::cellkindflows(bf, setup, rules, put)    put(j, f, q) for every boundary cell
//                              j of every kind, f = bf(j) its boundary face, in the kind order
//                              stage, flow, rating curve, slope, friction slope, inner slope,
//                              flow and velocity (a cell listed twice keeps its last flow)
//   boundaryflows1d::overridefaceflows(g, bf, setup, rules, ws0, ws, faceflow)   boundary
//                              faces from the cell kinds; structure faces (rating curve,
//                              family of rating curves, inline, pump, lateral) as their flow
//                              moved by its derivatives from ws0 to ws; the set-up's face
//                              flows and flow-and-velocity faces last
//   boundaryflows1d::cellflows(bf, setup, rules, out)   out = 0, then the cell kinds, the
//                              internal flows, plus the source flows when the set-up has any
//
// rules (CellRules): stage, grad, fgrad, igrad, each (j, k, f) -> the flow of boundary cell j at
// list position k of its kind through its face f (ft^3/s). Flows are positive out of the region
// (out of the cell).
// Units: ft, s.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_geometry.h"
#include "solver/q2d_boundary_store.h"

namespace wep::boundaryflows1d {

// The equation set's flow rules of the computed kinds, each (cell, list position, face) -> flow.
template <class Stage, class Grad, class Fgrad, class Igrad>
struct CellRules {
    Stage stage;
    Grad grad;
    Fgrad fgrad;
    Igrad igrad;
};

inline double slopeflowcell(const gridgeometry1d::GridGeometry1D& g, const gridbathstate1d::GridBathState1D& fs,
                            const Array1<int32_t>& bf, int32_t j, double x) {
    if (std::fabs(x) < 1e-10) return 0.0;
    const double o = gridgeometry1d::getbdrycellorientation(g, j);
    const double k = gridbathstate1d::getfaceconveyancestate(fs, bf(j));
    return -(o * k * x / std::sqrt(std::fabs(x)));
}

template <class Rules, class Put>
void cellkindflows(const Array1<int32_t>& bf, const hydraulicsetup::HydraulicSetup& setup, const Rules& rules,
                   Put put) {
    const auto kind = [&](const Array1<int32_t>& cells, const auto& flow) {
        for (long k = 1; k <= cells.size(); ++k) {
            const int32_t j = cells(k);
            put(j, bf(j), flow(j, static_cast<int32_t>(k), bf(j)));
        }
    };
    kind(setup.stage_cells, [&](int32_t j, int32_t k, int32_t f) { return rules.stage(j, k, f); });
    kind(setup.flow_cells, [&](int32_t, int32_t k, int32_t) { return setup.flow_val(k); });
    kind(setup.ratc_cells, [&](int32_t, int32_t k, int32_t) { return setup.ratc_val(k); });
    kind(setup.grad_cells, [&](int32_t j, int32_t k, int32_t f) { return rules.grad(j, k, f); });
    kind(setup.fgrad_cells, [&](int32_t j, int32_t k, int32_t f) { return rules.fgrad(j, k, f); });
    kind(setup.igrad_cells, [&](int32_t j, int32_t k, int32_t f) { return rules.igrad(j, k, f); });
    const int32_t nfv = setup.flowvel_cells.size() > 0 ? static_cast<int32_t>(setup.flowvel_cells.extent(2)) : 0;
    for (int32_t k = 1; k <= nfv; ++k) {
        const int32_t j = setup.flowvel_cells(1, k);
        put(j, bf(j), setup.flowvel_val(1, k));
    }
}

template <class Rules>
void overridefaceflows(const gridgeometry1d::GridGeometry1D& g, const Array1<int32_t>& bf,
                       const hydraulicsetup::HydraulicSetup& setup, const Rules& rules, const Array1<double>& ws0,
                       const Array1<double>& ws, Array1<double>& faceflow) {
    cellkindflows(bf, setup, rules, [&](int32_t, int32_t f, double q) { faceflow(f) = q; });
    const auto structures = [&](const Array1<int32_t>& faces, const hydraulicsetup::FaceFlowValues& v) {
        for (long k = 1; k <= faces.size(); ++k) {
            const int32_t f = faces(k);
            const int32_t u = g.facecell_us(f), dn = g.facecell_ds(f);
            // (cell 0: the side's end outside the network moves nothing)
            const double move_up = u > 0 ? v.dup(k) * (ws(u) - ws0(u)) : 0.0;
            const double move_dn = dn > 0 ? v.ddn(k) * (ws(dn) - ws0(dn)) : 0.0;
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

template <class Rules>
void cellflows(const Array1<int32_t>& bf, const hydraulicsetup::HydraulicSetup& setup, const Rules& rules,
               Array1<double>& out) {
    out.fill(0.0);
    cellkindflows(bf, setup, rules, [&](int32_t j, int32_t, double q) { out(j) = q; });
    for (long k = 1; k <= setup.int_flow_cells.size(); ++k) out(setup.int_flow_cells(k)) = setup.int_flow_val(k);
    if (setup.has_source_flow) {
        const int32_t n = static_cast<int32_t>(out.size());
        for (int32_t j = 1; j <= n; ++j) out(j) += setup.source_flow(j);
    }
}

}  // namespace wep::boundaryflows1d
