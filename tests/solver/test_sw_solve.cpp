// Whole shallow-water steps through the coefficients with a small local solve: on flat
// cells (volume = plan area x water surface) a cell's equation V(W) - V0 + (A W) = b is
// linear, so one sparse solve per outer iteration gives the iterate. Volume balance: a
// closed basin keeps its volume while it sloshes; an inflow boundary adds exactly
// dt x inflow per step; a lake at rest stays at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/coeff_rows.h"
#include "solver/matrix_solver.h"
#include "test_sw_fixture.h"

namespace wep {
namespace {

namespace hs = hydraulicsetup;

struct Basin : test::SwArea {
    matrixsolver::MatrixSolver solver;
    Array1<double> rhs, x;

    explicit Basin(double slope) : SwArea(test::triangle_mesh(5, 4, 10.0, 1)) {
        set_step(2.0, 0.6);
        Array1<double> w0(g().ncells);
        for (int32_t i = 1; i <= g().ncells; ++i) w0(i) = 5.0 + slope * (g().cellx(i) - 25.0);
        start(w0, Array1<double>(g().nfaces));
        matrixsolver::initmatrixsolver(solver, 1, false);
        rhs.allocate(g().ncells);
        x.allocate(g().ncells);
    }
    ~Basin() { matrixsolver::deallocatematrixsolver(solver); }

    double area(int32_t i) const { return 1.0 / g().cellinvarea(i); }
    double volume(const Array1<double>& ws) const {
        double v = 0.0;
        for (int32_t i = 1; i <= g().ncells; ++i)
            if (!is_virtual(i)) v += area(i) * ws(i);
        return v;
    }

    // One step of two outer iterations, then the next step's start (init type 2).
    void step() {
        for (bool iterating : {false, true}) {
            outer(iterating);
            for (int32_t i = 1; i <= g().ncells; ++i) {
                rhs(i) = b(i);
                if (is_virtual(i)) continue;
                ASSERT_TRUE(coeffrows::put_existing(a, i, i, area(i), true));
                rhs(i) += area(i) * s.wsel_start(i);
            }
            matrixsolver::solvematrix(solver, a, matrices::VecView<const double>(rhs), matrices::VecView<double>(x));
            w = x;
            solvercoeffsv::postcoeffsv(c, ctl, s, vn, u, v, pu, pv, s.wsel_start, w, false, nullptr);
        }
        s.wsel_start = w;
        s.face_vel_start = vn;
        ctl.init_type = 2;
        solvercoeffsv::preprocesssv(c, ctl, s.wsel_start, s.face_vel_start, u, v, pu, pv);
    }
};

TEST(SwSolve, VolumeBalanceOverSteps) {
    struct Case {
        const char* name;
        double slope;   // initial water-surface slope along x
        double inflow;  // ft^3/s into the area through one boundary cell (0: closed)
    };
    const Case cases[] = {{"sloshing closed basin", 0.004, 0.0}, {"inflow", 0.0, 5.0}, {"lake at rest", 0.0, 0.0}};
    for (const Case& k : cases) {
        Basin bn(k.slope);
        if (k.inflow != 0.0) {
            const int32_t cell = bn.virtual_cells()[0];
            hs::sethydraulicsextbdryflow(bn.s, hs::list_of(&cell, 1));
            hs::gethydraulicsextbdryflowval(bn.s)(1) = -k.inflow;  // positive takes water out
        }
        const double v0 = bn.volume(bn.s.wsel_start);
        double speed = 0.0;
        for (int n = 1; n <= 10; ++n) {
            bn.step();
            EXPECT_REL(bn.volume(bn.w), v0 + n * bn.ctl.dt * k.inflow, 1e-11) << k.name << " step " << n;
            for (int32_t f = 1; f <= bn.g().nfaces; ++f) speed = std::max(speed, std::fabs(bn.vn(f)));
        }
        if (k.slope == 0.0 && k.inflow == 0.0) {
            EXPECT_LT(speed, 1e-12) << k.name;  // solver round-off only
            for (int32_t i = 1; i <= bn.g().ncells; ++i) EXPECT_ABS(bn.w(i), 5.0, 1e-12) << k.name;
        } else {
            EXPECT_GT(speed, 1e-3) << k.name;  // the water moved
        }
    }
}

}  // namespace
}  // namespace wep
