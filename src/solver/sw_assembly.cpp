// The shallow-water continuity rows: A and b of every cell, over the full mesh or the
// current partial grid.
//
// A real cell c: V_c(W) - V0_c + (A W)_c = b_c, the volume leaving c through face f over
// the step being dt o A (theta u + (1 - theta) u0) with u = F (B - dt g (theta G W +
// (1 - theta) G W0)), G the face's normal-gradient row, o = +1 where f's normal points out
// of c. The part in W goes to A, the rest, negated, to b, with dt times the given flows of
// c's boundary faces, its internal-boundary flow and its source flow. A virtual boundary
// cell's row ties its water surface to its condition or to its interior cell.
#include "solver/coeff_rows.h"
#include "solver/sw_coeff.h"

namespace wep::solvercoeffsv {

namespace {

using coeffrows::put_existing;
namespace hs = hydraulicsetup;

// Row of cell c. With a face map (partial grid), a face outside the partial grid carries
// its held flow and nothing else.
int32_t cell_row(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b, const SolverControl& control,
                 const HydraulicSetup& setup, int32_t cell, const Array1<int32_t>* facemap,
                 const Array1<double>* held) {
    const int8_t code = setup.cell_type(cell);
    const int32_t pos = setup.cell_pos(cell);
    switch (code) {
        case hs::cell_stage:
            if (!put_existing(a, cell, cell, 1.0, false)) return cell;
            b(cell) = setup.stage_val(pos);
            return 0;
        case hs::cell_grad:
        case hs::cell_closed:
        case hs::cell_flow:
        case hs::cell_fgrad:
        case hs::cell_igrad:
        case hs::cell_ratc:
        case hs::cell_flowvel: {
            const int32_t i = (*c.interior_of_bdry_cell)(cell);
            if (!put_existing(a, cell, cell, 1.0, false)) return cell;
            if (!put_existing(a, cell, i, -1.0, false)) return i;
            b(cell) = code == hs::cell_grad ? (*c.bdry_normal_dist)(cell) * setup.grad_val(pos) : 0.0;
            return 0;
        }
        default: break;
    }

    const double dt = control.dt, theta = control.theta, omt = control.one_minus_theta;
    const double ndg = control.neg_dt_gravity;
    const Array1<double>& w0 = setup.wsel_start;
    const Array1<double>& u0 = setup.face_vel_start;
    const auto faces = gridgeometry::getccwfacesaroundcell(*c.grid, cell);
    const auto oriens = gridgeometry::getccwfaceoriensaroundcell(*c.grid, cell);
    double r = 0.0;
    for (int32_t j = 1; j <= faces.size(); ++j) {
        const int32_t f = faces(j);
        const double s = static_cast<double>(oriens(j));
        if (facemap != nullptr && (*facemap)(f) <= 0) {
            r = r - dt * s * (*held)(f);
            continue;
        }
        const double area = c.face_state.facearea(f);
        const double bterm = c.face_bterm(f);
        const double old = s * area * control.dt_one_minus_theta * u0(f);  // start-of-step flux
        const double sat = s * area * control.dt_theta;
        double v = 0.0;
        const int32_t u = (*c.bdry_cell_of_face)(f);
        const int8_t k = u != 0 ? setup.cell_type(u) : hs::cell_interior;
        const int32_t p = u != 0 ? setup.cell_pos(u) : 0;
        switch (k) {
            case hs::cell_closed: continue;
            case hs::cell_flow: r = r - dt * setup.flow_val(p); continue;
            case hs::cell_ratc: r = r - dt * setup.ratc_val(p); continue;
            case hs::cell_flowvel: r = r - dt * setup.flowvel_val(1, p); continue;
            case hs::cell_fgrad:
                r = r - dt * coeffrows::slopeflow(s * gridbathstate::getfaceconveyancestate(c.face_state, f),
                                                  setup.fgrad_val(p));
                continue;
            case hs::cell_grad:
                r = r - old - sat * c.face_friction_factor(f) * (bterm + ndg * setup.grad_val(p));
                continue;
            case hs::cell_igrad:
                v = sat * ndg;
                r = r - old - sat * (bterm + ndg * setup.igrad_val(p));
                break;
            default: {
                const double e = sat * c.face_friction_factor(f);
                v = e * ndg;
                r = r - old - e * bterm;
            }
        }
        if (v == 0.0) continue;
        if (const int32_t miss = coeffrows::add_gradient_row(a, cell, c.face_grad.gradn, f, v, theta, omt, w0, r))
            return miss;
    }
    b(cell) = r;
    return 0;
}

}  // namespace

int32_t computecoeffsvcell(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b,
                           const SolverControl& control, const HydraulicSetup& setup, int32_t cell) {
    return cell_row(c, a, b, control, setup, cell, nullptr, nullptr);
}

int32_t computeprtcoeffsvcell(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b,
                              const SolverControl& control, const HydraulicSetup& setup, int32_t cell,
                              const Array1<int32_t>& facemap, const Array1<double>& face_flows) {
    return cell_row(c, a, b, control, setup, cell, &facemap, &face_flows);
}

void computecoeffsv(const SolverCoeffSV& c, SparseMatrix_d& a, Array1<double>& b, const SolverControl& control,
                    const HydraulicSetup& setup, const SolverPartialGrid& partialgrid) {
    const GridPartialGeometry* pg = solverpartialgrid::hasprtgrid(partialgrid) ? solverpartialgrid::getcurrentprtgrid(partialgrid)
                                                                      : nullptr;
    coeffrows::assemble(
        a, b, control.dt, setup, pg,
        [&](int32_t cell) {
            return pg != nullptr
                       ? computeprtcoeffsvcell(c, a, b, control, setup, cell, pg->facemap, partialgrid.face_flows)
                       : computecoeffsvcell(c, a, b, control, setup, cell);
        },
        "COMPUTECOEFFSV");
}

}  // namespace wep::solvercoeffsv
