// The diffusion-wave continuity rows: A and b of every cell, over the full mesh or the
// current partial grid.
//
// A real cell c: V_c(W) - V0_c + (A W)_c = b_c with
//   (A W)_c = theta dt sum_f o_f K_f g_f dW_f(W),
//   b_c = -(1 - theta) dt sum_f o_f K_f g_f dW_f(W0) - dt (given outflows of c's faces,
//         its internal-boundary flow and its source flow),
// o_f = +1 where f's normal points out of c. A virtual boundary cell's row ties its water
// surface to its condition or to its interior cell.
#include "solver/coeff_rows.h"
#include "solver/dw_coeff.h"

namespace wep::solvercoeffdw {

namespace {

using coeffrows::put_existing;

// The slope value of a slope-kind cell at its list position.
double slope_value(const HydraulicSetup& s, int32_t cell) {
    const int32_t k = s.cell_pos(cell);
    switch (s.cell_type(cell)) {
        case hydraulicsetup::cell_grad: return s.grad_val(k);
        case hydraulicsetup::cell_fgrad: return s.fgrad_val(k);
        default: return s.igrad_val(k);
    }
}

// Row of cell c. With a face map (partial grid), a face that leads out of the partial
// grid carries its held flow qb and nothing else.
int32_t cell_row(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b, const SolverControl& control,
                 const HydraulicSetup& setup, int32_t cell, const Array1<int32_t>* facemap, const Array1<double>* qb) {
    const double dt = control.dt;
    const int8_t code = setup.cell_type(cell);
    const int32_t pos = setup.cell_pos(cell);
    switch (code) {
        case hydraulicsetup::cell_stage:
            if (!put_existing(a, cell, cell, 1.0, false)) return cell;
            b(cell) = setup.stage_val(pos);
            return 0;
        case hydraulicsetup::cell_closed:
        case hydraulicsetup::cell_flow:
        case hydraulicsetup::cell_ratc:
        case hydraulicsetup::cell_flowvel:
        case hydraulicsetup::cell_grad:
        case hydraulicsetup::cell_fgrad:
        case hydraulicsetup::cell_igrad: {
            const int32_t i = (*c.bdryinteriorcell)(cell);
            if (!put_existing(a, cell, cell, 1.0, false)) return cell;
            if (!put_existing(a, cell, i, -1.0, false)) return i;
            const bool slope = code == hydraulicsetup::cell_grad || code == hydraulicsetup::cell_fgrad ||
                               code == hydraulicsetup::cell_igrad;
            b(cell) = slope ? (*c.bdrynormaldist)(cell) * slope_value(setup, cell) : 0.0;
            return 0;
        }
        default: break;
    }

    const auto faces = gridgeometry::getccwfacesaroundcell(*c.grid, cell);
    const auto oriens = gridgeometry::getccwfaceoriensaroundcell(*c.grid, cell);
    const double theta = control.theta, omt = control.one_minus_theta;
    const Array1<double>& w0 = setup.wsel_start;
    double s = 0.0;
    for (long j = 1; j <= faces.size(); ++j) {
        const int32_t f = faces(j);
        const double o = static_cast<double>(oriens(j));
        if (facemap != nullptr && (*facemap)(f) <= 0) {
            s = s - (o * (*qb)(f)) * dt;
            continue;
        }
        const int32_t bc = (*c.facebdrycell)(f);
        if (bc != 0) {
            const int32_t k = setup.cell_pos(bc);
            bool next = true;
            switch (setup.cell_type(bc)) {
                case hydraulicsetup::cell_closed: break;
                case hydraulicsetup::cell_flow: s = s - dt * setup.flow_val(k); break;
                case hydraulicsetup::cell_ratc: s = s - dt * setup.ratc_val(k); break;
                case hydraulicsetup::cell_flowvel: s = s - dt * setup.flowvel_val(1, k); break;
                case hydraulicsetup::cell_grad:
                case hydraulicsetup::cell_fgrad:
                case hydraulicsetup::cell_igrad:
                    s = s - slopeflow(o * c.facestate.faceconv(f), slope_value(setup, bc)) * dt;
                    break;
                default: next = false;
            }
            if (next) continue;
        }
        const double h = ((o * c.facestate.faceconv(f)) * dt) * c.gterm(f);
        if (h == 0.0) continue;
        if (const int32_t miss = coeffrows::add_gradient_row(a, cell, c.facegrad.gradn, f, h, theta, omt, w0, s))
            return miss;
    }
    b(cell) = s;
    return 0;
}

}  // namespace

double slopeflow(double k, double s) { return coeffrows::slopeflow(k, s); }

int32_t computecoeffdwcell(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b,
                           const SolverControl& control, const HydraulicSetup& setup, int32_t cell) {
    return cell_row(c, a, b, control, setup, cell, nullptr, nullptr);
}

int32_t computeprtcoeffdwcell(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b,
                              const SolverControl& control, const HydraulicSetup& setup, int32_t cell,
                              const Array1<int32_t>& facemap, const Array1<double>& qb) {
    return cell_row(c, a, b, control, setup, cell, &facemap, &qb);
}

void computecoeffdw(const SolverCoeffDW& c, SparseMatrix_d& a, Array1<double>& b, const SolverControl& control,
                    const HydraulicSetup& setup, const SolverPartialGrid& partialgrid) {
    const GridPartialGeometry* pg =
        solverpartialgrid::hasprtgrid(partialgrid) ? solverpartialgrid::getcurrentprtgrid(partialgrid) : nullptr;
    coeffrows::assemble(
        a, b, control.dt, setup, pg,
        [&](int32_t cell) {
            return pg != nullptr
                       ? computeprtcoeffdwcell(c, a, b, control, setup, cell, pg->facemap, partialgrid.face_flows)
                       : computecoeffdwcell(c, a, b, control, setup, cell);
        },
        "COMPUTECOEFFDW");
}

void postcoeffdw(SolverCoeffDW&, const HydraulicSetup&, bool, const GridPartialGeometry*) {}

}  // namespace wep::solvercoeffdw
