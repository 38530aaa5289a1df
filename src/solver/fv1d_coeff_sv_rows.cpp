// Cell equations of the shallow-water set of a 1D finite-volume region: the rows of the
// diffusion-wave set with the shallow-water momentum face in place of the conveyance face.
#include <cmath>

#include "solver/fv1d_coeff_sv.h"
#include "solver/fv1d_cell_rows.h"

namespace wep::solvercoeffsv1d {

using gridgeometry1d::GridGeometry1D;
using hydraulicsetup::HydraulicSetup;
using matrices::SparseMatrix_d;
using solvercontrol::SolverControl;

namespace {
// Momentum face: W = a dt theta B; b -= W U + a dt (1 - theta) v0; gradient part C_x =
// a_x W (-dt g) / a through the face's operator rows. withfriction false leaves B out of W.
// Inlined into the face routine: its call costs more than much of its own work.
[[gnu::always_inline]] inline void momentum_face(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b,
                                                 const SolverControl& control, const HydraulicSetup& setup, int32_t p,
                                                 int32_t f, double s, double u, bool withfriction) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const double dt = control.dt, th = control.theta, omt = control.one_minus_theta;
    const double axc = s * fs.facearea_chan(f), axl = s * fs.facearea_left(f), axr = s * fs.facearea_right(f);
    const double a = axc + axl + axr;
    const double bf = withfriction ? d.facefriction(f) : 1.0;
    const double w = a * dt * th * bf;
    b(p) += -w * u - a * dt * omt * setup.face_vel_start(f);
    if (!(std::fabs(a) > 1e-15)) return;
    const double ndg = control.neg_dt_gravity;
    const double cc = axc * w * ndg / a, cl = axl * w * ndg / a, cr = axr * w * ndg / a;
    if (cc == 0.0 && cl == 0.0 && cr == 0.0) return;
    // The face's entries in the three operators (one shared structure, columns ascending) and
    // row p's entries (columns ascending) are walked together: the search for a column starts
    // where that of the one before it ended. The row's right-hand side is summed in a local in
    // the same order (the matrix entries that the loop adds to could be any doubles, so b(p)
    // would be loaded and stored each time).
    const matrices::SparseMatrix_d& gc = d.facegrad.chan;
    const int32_t g0 = gc.ia(f), ng = gc.ia(f + 1) - g0;
    if (ng <= 0) return;
    const int32_t* cols = &gc.ja(g0);
    const double* wc = &gc.a(g0);
    const double* wl = &d.facegrad.floodl.a(g0);
    const double* wr = &d.facegrad.floodr.a(g0);
    const Array1<double>& ws0 = setup.wsel_start;
    int32_t k = m.ia(p), last = m.ia(p + 1) - 1;
    double bp = b(p);
    int32_t e = 0;
    if (k <= last) {
        // Every entry found in the row (the usual case once the structure holds the face's
        // columns): a walk through the row's own slots with no insertion in the loop. The
        // first column the row lacks leaves the rest to the loop below, in the same order.
        const int32_t n = last - k + 1;
        const int32_t* rj = &m.ja(k);
        double* ra = &m.a(k);
        int32_t q = 0;
        for (; e < ng; ++e) {
            const int32_t j = cols[e];
            while (q < n && rj[q] < j) ++q;
            if (q >= n || rj[q] != j) break;
            const double ee = cc * wc[e] + cl * wl[e] + cr * wr[e];
            ra[q] += th * ee;
            bp += -omt * ee * ws0(j);
        }
        k += q;
    }
    for (; e < ng; ++e) {
        const int32_t j = cols[e];
        const double ee = cc * wc[e] + cl * wl[e] + cr * wr[e];
        while (k <= last && m.ja(k) < j) ++k;
        if (k <= last && m.ja(k) == j) {
            m.a(k) += th * ee;
        } else {
            // an entry not in the structure is inserted by addtoentry; the row's slots moved
            matrices::addtoentry_d(m, p, j, th * ee);
            k = m.ia(p);
            last = m.ia(p + 1) - 1;
        }
        bp += -omt * ee * ws0(j);
    }
    b(p) = bp;
}
// Row p's change of face f's flow with the upwind cell's level: `change` (s dt times the flow's
// change per unit of its area's relative change) times the area rate.
void conveyance_term(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                     int32_t p, int32_t f, double change) {
    const double rate = change * d.facearearate(f);
    if (!(rate != 0.0) || !std::isfinite(rate)) return;
    const int32_t u = d.facerateupwind(f);
    matrices::addtoentry_d(m, p, u, rate);
    b(p) += rate * h(u);
}
// The area term of face f in row p from the face's flow (s dt times it, as the row passes it,
// split into its implicit part and the start velocity's): the flow's change with the area,
// linear in the upwind cell's level. The implicit part's friction factor B = K^2 / (dt g A^2
// |u| + K^2) at the lagged velocity, with K rising as A^(5/3) (a wide section): B A rises
// (7/3 - 4/3 B) times as fast as A.
void area_term(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h, int32_t p,
               int32_t f, double flow_implicit, double flow_start) {
    const double bf = d.facefriction(f);
    conveyance_term(d, m, b, h, p, f, flow_implicit * momentum_area_growth(bf) + flow_start);
}
// The same for a momentum face at the iterate h.
void momentum_area_term(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                        const SolverControl& control, const HydraulicSetup& setup, int32_t p, int32_t f, double s) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const double dt = control.dt, th = control.theta, omt = control.one_minus_theta;
    const double ac = s * fs.facearea_chan(f), al = s * fs.facearea_left(f), ar = s * fs.facearea_right(f);
    const double a = ac + al + ar;
    if (!(std::fabs(a) > 1e-15)) return;
    const double w = a * dt * th * d.facefriction(f);
    const std::array<double, 3> g1 = facegradient1d::rowprods(d.facegrad, h, f);
    const std::array<double, 3> g0 = facegradient1d::rowprods(d.facegrad, setup.wsel_start, f);
    const double grad = (ac * (th * g1[0] + omt * g0[0]) + al * (th * g1[1] + omt * g0[1]) +
                         ar * (th * g1[2] + omt * g0[2])) / a;
    area_term(d, m, b, h, p, f, w * (d.facebterm(f) + control.neg_dt_gravity * grad),
              a * dt * omt * setup.face_vel_start(f));
}
}  // namespace

void computecoeffsvinnercellface(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b,
                                 const Array1<double>& h, const SolverControl& control, const HydraulicSetup& setup,
                                 int32_t p, int32_t f, double s) {
    const double dt = control.dt;
    if (fv1dcellrows::inner_boundary_face(d.geom->gridgeom, m, b, h, dt, setup, p, f, s)) return;
    const GridGeometry1D& g = d.geom->gridgeom;
    const bool xs = gridgeometry1d::isfacexs(g, f);
    const int32_t r = xs ? (*d.facebdrycell)(f) : 0;
    const int32_t kr = r > 0 ? setup.cell_type(r) : 0;
    const double th = control.theta, omt = control.one_minus_theta;
    switch (kr) {
        case hydraulicsetup::cell_closed: return;
        case hydraulicsetup::cell_flow: b(p) += -dt * s * setup.flow_val(setup.cell_pos(r)); return;
        case hydraulicsetup::cell_grad: {
            const double gv = setup.grad_val(setup.cell_pos(r));
            const double a = gridbathstate1d::getfaceareastate(d.facestate, f);
            const double flow_implicit = s * a * dt * th * d.facefriction(f) * (d.facebterm(f) + control.neg_dt_gravity * gv);
            const double flow_start = s * a * dt * omt * setup.face_vel_start(f);
            b(p) += -flow_implicit - flow_start;
            if (d.facerateupwind(f) > 0) area_term(d, m, b, h, p, f, flow_implicit, flow_start);
            return;
        }
        case hydraulicsetup::cell_fgrad: {
            const double gv = setup.fgrad_val(setup.cell_pos(r));
            const double k = gridbathstate1d::getfaceconveyancestate(d.facestate, f);
            const double flow = dt * s * fv1dcellrows::conveyance_slope_flow(k, gv);
            b(p) += -flow;
            // the conveyance of a wide section rising as its area to the 5/3
            if (d.facerateupwind(f) > 0) conveyance_term(d, m, b, h, p, f, normal_depth_area_growth * flow);
            return;
        }
        case hydraulicsetup::cell_igrad: {
            const double gv = setup.igrad_val(setup.cell_pos(r));
            momentum_face(d, m, b, control, setup, p, f, s, d.facebterm(f) + control.neg_dt_gravity * gv, false);
            return;
        }
        case hydraulicsetup::cell_ratc: b(p) += -dt * s * setup.ratc_val(setup.cell_pos(r)); return;
        case hydraulicsetup::cell_flowvel: b(p) += -dt * s * setup.flowvel_val(1, setup.cell_pos(r)); return;
        default: break;
    }
    if (!xs) return;
    if (d.faceheldcell(f) > 0) {
        // held at its critical flow: the flow's linear part in the upwind level
        const int32_t u = d.faceheldcell(f);
        const double rate = dt * s * d.faceheldrate(f);
        b(p) += -dt * s * faceheldflowat(d, f, h);
        if (rate != 0.0) {
            matrices::addtoentry_d(m, p, u, rate);
            b(p) += rate * h(u);
        }
        return;
    }
    momentum_face(d, m, b, control, setup, p, f, s, d.facebterm(f), true);
    if (d.facerateupwind(f) > 0) momentum_area_term(d, m, b, h, control, setup, p, f, s);
}

void computecoeffsvcell(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                        const SolverControl& control, const HydraulicSetup& setup, int32_t p) {
    const GridGeometry1D& g = d.geom->gridgeom;
    fv1dcellrows::cell_row(
        g, *d.bdrycellinner, m, b, setup, p,
        [&](int8_t kg, int32_t i) {
            return kg == hydraulicsetup::cell_grad ? 0.5 * g.celllength_chan(i) * setup.grad_val(setup.cell_pos(p))
                                                   : 0.0;
        },
        [&](int32_t f, double orien) { computecoeffsvinnercellface(d, m, b, h, control, setup, p, f, orien); });
}

void computecoeffsv(const SolverCoeffSV1D& d, SparseMatrix_d& m, Array1<double>& b, const Array1<double>& h,
                    const SolverControl& control, const HydraulicSetup& setup) {
    fv1dcellrows::assemble_cells(m, b, control, setup,
                                 [&](int32_t p) { computecoeffsvcell(d, m, b, h, control, setup, p); });
}

}  // namespace wep::solvercoeffsv1d
