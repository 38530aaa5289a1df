// What the cell equations of both equation sets of the 1D finite-volume region share: the
// walk over a cell's faces with their orientations, and the assembly loop over all cells
// with the internal and source flows.
//
//   for_each_cell_face(g, p, face)   face(f, orientation) for a reach cell's downstream (+1) and
//                                    upstream (-1) face, a junction's branches, then the sides
//   assemble_cells(m, b, control, setup, cell)   row p of the matrix and b(p) zeroed and cell(p)
//                                    for every cell in a static parallel loop, then dt times the
//                                    internal-boundary flows and the source flows taken off b
//   boundary_cell_row(m, b, setup, p, k, c, i, grad_rhs)   the row of boundary cell p of type k
//                                    (orientation c, inner cell i): closed, flow, rating-curve and
//                                    flow-velocity cells c*(h_p - h_i) = 0, a stage cell h_p = stage,
//                                    the gradient types c*(h_p - h_i) = grad_rhs(k); false for any
//                                    other type, whose row is left alone
//   inner_boundary_face(g, m, b, h, dt, setup, p, f, s)   the terms of face f (orientation s) of
//                                    cell p when f is an internal-boundary face: a flow face's
//                                    flow, a stage face nothing, a face of the rating-curve,
//                                    inline-structure, pump or lateral-structure kinds its flow
//                                    with the linearised terms of its two cells; false for any
//                                    other face
//   conveyance_slope_flow(k, sf)   the flow of conveyance k at friction slope sf toward the
//                                    boundary, -k sf / sqrt|sf| (0 for |sf| < 1e-10)
//   cell_row(g, inner, m, b, setup, p, grad_rhs, face)   row p: a boundary cell's row with
//                                    grad_rhs(k, i) for the gradient types, else face(f, orientation)
//                                    for each of the cell's faces
// Iteration p writes only row p; the internal flows are one list per cell.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_grid_geometry.h"
#include "solver/matrices.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_settings.h"

namespace wep::fv1dcellrows {

template <class Face>
void for_each_cell_face(const gridgeometry1d::GridGeometry1D& g, int32_t p, Face&& face) {
    const int32_t t = gridgeometry1d::getcelltype(g, p);
    if (t == -4) {
        face(g.cellface_ds(p), 1.0);
        face(g.cellface_us(p), -1.0);
    } else if (t == 1) {
        const auto& j = *gridgeometry1d::getjunctiondata(g, p);
        for (int32_t br = 1; br <= j.nbranches; ++br) face(j.branchface(br), j.branchorien(br));
    }
    const auto& sides = g.cellsides(p);
    for (int32_t e = 1; e <= sides.count; ++e) face(sides.idx(e), sides.orien(e));
}

template <class Cell>
void assemble_cells(matrices::SparseMatrix_d& m, Array1<double>& b, const solvercontrol::SolverControl& control,
                    const hydraulicsetup::HydraulicSetup& setup, Cell&& cell) {
    const int32_t n = static_cast<int32_t>(b.size());
    // Each row is zeroed where it is written, just before its cell writes it (the rows' slots
    // never move between rows); the slots after the last row, if any, once here.
    const int32_t end = n >= 1 ? m.ia(n + 1) : 1;
    for (long k = end; k <= m.a.size(); ++k) m.a(k) = 0.0;
    const double dt = control.dt;
    const int32_t nint = static_cast<int32_t>(setup.int_flow_cells.size());
#pragma omp parallel
    {
#pragma omp for schedule(static)
        for (int32_t p = 1; p <= n; ++p) {
            const int32_t k0 = m.ia(p), k1 = m.ia(p + 1);
            for (int32_t k = k0; k < k1; ++k) m.a(k) = 0.0;
            b(p) = 0.0;
            cell(p);
        }
#pragma omp for schedule(static)
        for (int32_t k = 1; k <= nint; ++k) b(setup.int_flow_cells(k)) -= dt * setup.int_flow_val(k);
    }
    if (setup.has_source_flow)
        for (int32_t i = 1; i <= n; ++i) b(i) -= dt * setup.source_flow(i);
}

template <class GradRhs>
bool boundary_cell_row(matrices::SparseMatrix_d& m, Array1<double>& b, const hydraulicsetup::HydraulicSetup& setup,
                       int32_t p, int8_t k, double c, int32_t i, GradRhs&& grad_rhs) {
    switch (k) {
        case hydraulicsetup::cell_closed:
        case hydraulicsetup::cell_flow:
        case hydraulicsetup::cell_ratc:
        case hydraulicsetup::cell_flowvel:
            matrices::setentry_d(m, p, p, c);
            matrices::setentry_d(m, p, i, -c);
            b(p) = 0.0;
            return true;
        case hydraulicsetup::cell_stage:
            matrices::setentry_d(m, p, p, 1.0);
            b(p) = setup.stage_val(setup.cell_pos(p));
            return true;
        case hydraulicsetup::cell_grad:
        case hydraulicsetup::cell_fgrad:
        case hydraulicsetup::cell_igrad:
            matrices::setentry_d(m, p, p, c);
            matrices::setentry_d(m, p, i, -c);
            b(p) = grad_rhs(k);
            return true;
        default: return false;
    }
}

inline double conveyance_slope_flow(double k, double sf) {
    return std::fabs(sf) < 1e-10 ? 0.0 : -k * sf / std::sqrt(std::fabs(sf));
}

// The terms of an internal-boundary face of kind `kind` (not face_none); see inner_boundary_face.
inline bool inner_boundary_face_of_kind(const gridgeometry1d::GridGeometry1D& g, matrices::SparseMatrix_d& m,
                                        Array1<double>& b, const Array1<double>& h, double dt,
                                        const hydraulicsetup::HydraulicSetup& setup, int32_t p, int32_t f, double s,
                                        int8_t kind) {
    const hydraulicsetup::FaceFlowValues* v = nullptr;
    switch (kind) {
        case hydraulicsetup::face_ratc: v = &setup.ratc_face; break;
        case hydraulicsetup::face_fmrc: v = &setup.fmrc_face; break;
        case hydraulicsetup::face_inln: v = &setup.inln_face; break;
        case hydraulicsetup::face_pump: v = &setup.pump_face; break;
        case hydraulicsetup::face_latr: v = &setup.latr_face; break;
        case hydraulicsetup::face_flow: b(p) += -dt * s * setup.flow_face_val(setup.face_pos(f)); return true;
        case hydraulicsetup::face_stage: return true;
        default: return false;
    }
    const int32_t j = setup.face_pos(f);
    const double q = v->val(j), qup = v->dup(j), qdn = v->ddn(j);
    const int32_t u = g.facecell_us(f), dn = g.facecell_ds(f);
    b(p) += -dt * s * q;
    // A side whose flow leaves the network (or comes from outside it) has no cell there: cell 0,
    // no term.
    if (dn > 0 && dt * s * qdn != 0.0) {
        matrices::addtoentry_d(m, p, dn, dt * s * qdn);
        b(p) += dt * s * qdn * h(dn);
    }
    if (u > 0 && dt * s * qup != 0.0) {
        matrices::addtoentry_d(m, p, u, dt * s * qup);
        b(p) += dt * s * qup * h(u);
    }
    return true;
}

// Most faces are no internal-boundary face: that answer is found where the face is assembled,
// without a call.
[[gnu::always_inline]] inline bool inner_boundary_face(const gridgeometry1d::GridGeometry1D& g,
                                                       matrices::SparseMatrix_d& m, Array1<double>& b,
                                                       const Array1<double>& h, double dt,
                                                       const hydraulicsetup::HydraulicSetup& setup, int32_t p,
                                                       int32_t f, double s) {
    const int8_t kind = setup.face_type(f);
    if (kind == hydraulicsetup::face_none) return false;
    return inner_boundary_face_of_kind(g, m, b, h, dt, setup, p, f, s, kind);
}

template <class GradRhs, class Face>
void cell_row(const gridgeometry1d::GridGeometry1D& g, const Array1<int32_t>& bdrycellinner,
              matrices::SparseMatrix_d& m, Array1<double>& b, const hydraulicsetup::HydraulicSetup& setup, int32_t p,
              GradRhs&& grad_rhs, Face&& face) {
    const int8_t k = setup.cell_type(p);
    if (k >= 1) {
        const double c = gridgeometry1d::getbdrycellorientation(g, p);
        const int32_t i = bdrycellinner(p);
        if (boundary_cell_row(m, b, setup, p, k, c, i, [&](int8_t kg) { return grad_rhs(kg, i); })) return;
    }
    for_each_cell_face(g, p, face);
}

}  // namespace wep::fv1dcellrows
