// Shallow-water continuity rows, velocity update and boundary flows: the worked face
// term, each boundary kind in its own row and in the interior cell's row, volume
// conservation of a closed area, partial-grid rows against the full grid, the boundary
// flows by kind, and identical results for 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "grid_test_stop.h"
#include "test_sw_fixture.h"

namespace wep {
namespace {

using test::SwArea;
namespace hs = hydraulicsetup;

// The interior face of a 2 x 1 mesh, seen from its first cell (orientation +1).
struct TwoCells : SwArea {
    int32_t f = 0, c1 = 0, c2 = 0;
    TwoCells() : SwArea(test::cartesian_mesh(2, 1, 10.0, 10.0)) {
        for (int32_t k = 1; k <= g().nfaces; ++k)
            if (geo->bdry.facebdrycell(k) == 0) f = k;
        c1 = g().faceleftcell(f);
        c2 = g().facerightcell(f);
    }
};

// theta = 1, dt = 10 s, g = 32.2, A = 20, F = 0.5, B = 1, gradient coefficients -0.1 and
// +0.1: 3220 on the diagonal, -3220 on the neighbour, -100 on the right-hand side; the
// start-of-step velocity drops out.
TEST(SwRows, WorkedInteriorFace) {
    TwoCells t;
    t.set_step(10.0, 1.0);
    initsolvercontrolgrav_d(t.ctl, 32.2);
    t.s.wsel_start = t.flat(5.0);
    t.s.face_vel_start.fill(7.0);
    t.c.face_state.facearea.fill(20.0);
    t.c.face_friction_factor.fill(0.5);
    t.c.face_bterm.fill(1.0);
    solvercoeffsv::computecoeffsv(t.c, t.a, t.b, t.ctl, t.s, t.pgs);
    EXPECT_REL(t.at(t.c1, t.c1), 3220.0, 1e-13);
    EXPECT_REL(t.at(t.c1, t.c2), -3220.0, 1e-13);
    EXPECT_REL(t.b(t.c1), -100.0, 1e-13);
    EXPECT_REL(t.b(t.c2), 100.0, 1e-13);
}

// One boundary cell per case, every other boundary closed and the interior face dry
// (A = 0): the boundary cell's own row, and what its face adds to the interior cell's row.
// theta = 0.6, dt = 10, g = 32.2, A = 20, F = 0.5, B = 1, u0 = 0.3, R^(2/3)/n = 50, flat
// start-of-step surfaces (no old gradient term).
TEST(SwRows, BoundaryKindsOfOneFace) {
    struct Case {
        int8_t code;
        double value;
        double b_interior;  // b of the interior cell
        double implicit;    // v of the face (matrix entries theta v G), 0: none
        double b_own;       // b of the boundary cell
        bool tie;           // its row holds -1 at the interior cell
    };
    const double old = 20.0 * 0.4 * 10.0 * 0.3;  // 24: the start-of-step flux
    const Case cases[] = {
        {hs::cell_closed, 0.0, 0.0, 0.0, 0.0, true},
        {hs::cell_stage, 5.3, -old - 60.0, 60.0 * -322.0, 5.3, false},
        {hs::cell_flow, 4.0, -40.0, 0.0, 0.0, true},
        {hs::cell_ratc, 2.5, -25.0, 0.0, 0.0, true},
        {hs::cell_flowvel, 3.0, -30.0, 0.0, 0.0, true},
        {hs::cell_fgrad, 4.0e-4, 200.0, 0.0, 0.0, true},
        {hs::cell_fgrad, 1.0e-11, 0.0, 0.0, 0.0, true},
        {hs::cell_grad, 1.0e-3, -old - 60.0 * (1.0 - 0.322), 0.0, -1, true},
        {hs::cell_igrad, 1.0e-3, -old - 120.0 * (1.0 - 0.322), 120.0 * -322.0, 0.0, true},
    };
    for (const Case& k : cases) {
        TwoCells t;
        t.set_step(10.0, 0.6);
        initsolvercontrolgrav_d(t.ctl, 32.2);
        const int32_t vb = t.virtual_cells()[0];
        const int32_t fb = t.geo->bdry.bdrycellface(vb), ci = t.geo->bdry.bdryinteriorcell(vb);
        const auto one = hs::list_of(&vb, 1);
        switch (k.code) {
            case hs::cell_stage: hs::sethydraulicsextbdryh(t.s, one); hs::gethydraulicsextbdryhval(t.s)(1) = k.value; break;
            case hs::cell_flow: hs::sethydraulicsextbdryflow(t.s, one); hs::gethydraulicsextbdryflowval(t.s)(1) = k.value; break;
            case hs::cell_ratc:
                hs::sethydraulicsextbdryratc(t.s, one, hs::list_of(std::vector<int32_t>{1}));
                hs::gethydraulicsextbdryratcval(t.s)(1) = k.value;
                break;
            case hs::cell_flowvel:
                hs::sethydraulicsextbdryflowvel(t.s, one, hs::list_of(std::vector<int32_t>{fb}));
                hs::gethydraulicsextbdryflowvelvalonlyflow(t.s)(1) = k.value;
                break;
            case hs::cell_fgrad: hs::sethydraulicsextbdryfgrad(t.s, one); hs::gethydraulicsextbdryfgradval(t.s)(1) = k.value; break;
            case hs::cell_grad: hs::sethydraulicsextbdrygrad(t.s, one); hs::gethydraulicsextbdrygradval(t.s)(1) = k.value; break;
            case hs::cell_igrad: hs::sethydraulicsextbdryigrad(t.s, one); hs::gethydraulicsextbdryigradval(t.s)(1) = k.value; break;
            default: break;
        }
        t.s.wsel_start = t.flat(5.0);
        t.s.face_vel_start.fill(0.3);
        t.c.face_state.facearea.fill(20.0);
        t.c.face_state.facearea(t.f) = 0.0;
        t.c.face_state.facekbya.fill(50.0);
        t.c.face_friction_factor.fill(0.5);
        t.c.face_bterm.fill(1.0);
        solvercoeffsv::computecoeffsv(t.c, t.a, t.b, t.ctl, t.s, t.pgs);
        const std::string what = "code " + std::to_string(k.code) + " value " + std::to_string(k.value);
        EXPECT_ABS(t.b(ci), k.b_interior, 1e-10) << what;
        const double d = t.geo->bdry.bdrynormaldist(vb);
        // the face's gradient row: -1/d at the interior cell, +1/d at the boundary cell
        EXPECT_ABS(t.at(ci, ci), -0.6 * k.implicit / d, 1e-8) << what;
        EXPECT_ABS(t.at(ci, vb), 0.6 * k.implicit / d, 1e-8) << what;
        EXPECT_EQ(t.at(vb, vb), 1.0) << what;
        EXPECT_EQ(t.at(vb, ci), k.tie ? -1.0 : 0.0) << what;
        EXPECT_REL(t.b(vb), k.code == hs::cell_grad ? d * k.value : k.b_own, 1e-14) << what;
    }
}

// With every boundary closed the face flows only move water between real cells: over the
// real cells the residuals A W - b sum to 0 for any W, in both regimes; internal flows (a
// cell listed twice takes both) and source flows are the only net terms.
TEST(SwRows, ClosedAreaConservesVolume) {
    SwArea ar(test::triangle_mesh(4, 3, 10.0, 2));
    ar.set_step(10.0, 0.6);
    ar.ctl.long_mixing = 0.2;
    ar.start(test::random_array(ar.g().ncells, 21, 4.0, 6.0), test::random_array(ar.g().nfaces, 22, -0.5, 0.5));
    auto residual_sum = [&](double& scale) {
        double sum = 0.0;
        scale = 0.0;
        for (int32_t i = 1; i <= ar.g().ncells; ++i) {
            if (ar.is_virtual(i)) continue;
            sum += ar.ax(i, ar.w) - ar.b(i);
            scale += std::fabs(ar.ax(i, ar.w)) + std::fabs(ar.b(i));
        }
        return sum;
    };
    double scale = 0.0;
    for (bool iterating : {false, true}) {
        ar.w = test::random_array(ar.g().ncells, iterating ? 23 : 24, 4.0, 6.0);
        ar.outer(iterating);
        const double sum = residual_sum(scale);
        ASSERT_GT(scale, 1.0);
        EXPECT_ABS(sum, 0.0, 1e-12 * scale);
    }
    hs::sethydraulicsintbdryflow(ar.s, hs::list_of(std::vector<int32_t>{3, 5, 3}));
    const auto q = hs::gethydraulicsintbdryflowval(ar.s);
    q(1) = 2.0;
    q(2) = -0.5;
    q(3) = 1.0;
    ar.s.source_flow(7) = 0.25;
    hs::updatehydraulicsetup(ar.s);
    ar.outer(true);
    EXPECT_ABS(residual_sum(scale), 10.0 * (2.0 - 0.5 + 1.0 + 0.25), 1e-12 * scale);
}

// Over a partial grid, with held flows taken at the same state, a partial-grid cell's
// residual equals its full-grid residual; every other row is 0.
TEST(SwRows, PartialGridRowsMatchTheFullGrid) {
    SwArea ar(test::triangle_mesh(4, 4, 10.0, 1));
    ar.set_step(5.0, 0.6);
    ar.start(test::random_array(ar.g().ncells, 31, 4.0, 6.0), test::random_array(ar.g().nfaces, 32, -0.5, 0.5));
    ar.w = test::random_array(ar.g().ncells, 33, 4.0, 6.0);
    ar.outer(true);
    Array1<double> full(ar.g().ncells);
    for (int32_t i = 1; i <= ar.g().ncells; ++i) full(i) = ar.ax(i, ar.w) - ar.b(i);

    // cells 1..6 with their virtual cells; a face with a cell outside is an edge face (-1)
    std::vector<int32_t> cells{1, 2, 3, 4, 5, 6};
    for (int32_t v : ar.virtual_cells())
        if (ar.geo->bdry.bdryinteriorcell(v) <= 6) cells.push_back(v);
    auto pg = test::partial_of(ar.g(), cells);
    std::vector<int32_t> inside;
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        if (pg.facemap(f) < 1) continue;
        const bool both = pg.cellmap(ar.g().faceleftcell(f)) > 0 && pg.cellmap(ar.g().facerightcell(f)) > 0;
        pg.facemap(f) = both ? static_cast<int32_t>(inside.size()) + 1 : -1;
        if (both) inside.push_back(f);
    }
    pg.nfaces = static_cast<int32_t>(inside.size());
    for (int32_t k = 1; k <= pg.nfaces; ++k) pg.faces(k) = inside[static_cast<std::size_t>(k - 1)];
    ASSERT_LT(pg.nfaces, static_cast<int32_t>(pg.faces.size()));
    ar.pgs.level = 1;
    ar.pgs.current = &pg;
    ar.outer(true);
    for (int32_t i = 1; i <= ar.g().ncells; ++i) {
        if (pg.cellmap(i) > 0) {
            EXPECT_ABS(ar.ax(i, ar.w) - ar.b(i), full(i), 1e-10 * (1 + std::fabs(full(i)))) << "cell " << i;
        } else {
            EXPECT_EQ(ar.b(i), 0.0) << "cell " << i;
            for (double x : matrices::getrowval_d(ar.a, i)) EXPECT_EQ(x, 0.0) << "cell " << i;
        }
    }
}

TEST(SwRows, MissingMatrixEntryStopsTheRun) {
    TwoCells t;
    const int32_t n = t.g().ncells;
    std::vector<int32_t> ia, ja;
    for (int32_t i = 1; i <= n + 1; ++i) ia.push_back(i);
    for (int32_t i = 1; i <= n; ++i) ja.push_back(i);
    matrices::harddeallocatematrix_d(t.a);
    matrices::hardbuildmatrix_d(t.a, matrices::VecView<const int32_t>(ia.data(), n + 1),
                                matrices::VecView<const int32_t>(ja.data(), n));
    const std::string out = test::stop_lines([&] { solvercoeffsv::computecoeffsv(t.c, t.a, t.b, t.ctl, t.s, t.pgs); });
    EXPECT_NE(out.find("Subroutine COMPUTECOEFFSV"), std::string::npos) << out;
    EXPECT_NE(out.find("Internal error"), std::string::npos) << out;
}

// New face velocities F (B - g dt G_theta) at the theta-weighted surfaces; a
// flow-and-velocity face ends with its given velocity; the vectors follow the normal
// velocities; without face points the face-point vectors are left alone.
TEST(SwVelocity, MomentumEquationAndGivenVelocity) {
    TwoCells t;
    t.set_step(10.0, 0.6);
    initsolvercontrolgrav_d(t.ctl, 32.2);
    const int32_t vb = t.virtual_cells()[0];
    const int32_t fb = t.geo->bdry.bdrycellface(vb);
    hs::sethydraulicsextbdryflowvel(t.s, hs::list_of(std::vector<int32_t>{vb}), hs::list_of(std::vector<int32_t>{fb}));
    hs::gethydraulicsextbdryflowvelvalonlyvel(t.s)(1) = -0.7;
    Array1<double> w0 = t.flat(5.0), w = t.flat(5.0);
    w0(t.c2) = 5.2;  // old gradient 0.02 along the normal
    w(t.c2) = 5.1;   // new gradient 0.01
    t.c.face_state.facearea.fill(20.0);
    t.c.face_friction_factor.fill(0.5);
    t.c.face_bterm.fill(1.0);
    t.pu.fill(4.0);
    solvercoeffsv::computefacevelsv(t.c, t.vn, t.ctl, w0, w, false, nullptr);
    EXPECT_REL(t.vn(t.f), 0.5 * (1.0 - 322.0 * (0.6 * 0.01 + 0.4 * 0.02)), 1e-12);
    EXPECT_REL(t.c.wsel_theta(t.c2), 0.4 * 5.2 + 0.6 * 5.1, 1e-15);
    solvercoeffsv::postcoeffsv(t.c, t.ctl, t.s, t.vn, t.u, t.v, t.pu, t.pv, w0, w, false, nullptr);
    EXPECT_EQ(t.vn(fb), -0.7);
    const double nx = t.g().facenormalx(fb), ny = t.g().facenormaly(fb);
    EXPECT_ABS(t.u(1, fb) * nx + t.v(1, fb) * ny, -0.7, 1e-12);
    t.pu.fill(4.0);
    solvercoeffsv::computeuvsv(t.c, t.vn, t.u, t.v, t.pu, t.pv, false, nullptr, false);
    for (long k = 0; k < t.pu.size(); ++k) EXPECT_EQ(t.pu.data()[k], 4.0);
}

// Flow through each boundary cell by kind after a step: theta = 0.6, dt = 10, g = 32.2,
// A = 20, F = 0.5, B = 1, u0 = 0.3, conveyance 1000; the boundary cell's end-of-step
// surface 0.2 above its interior cell's, flat start. Stored kinds as stored, closed 0,
// internal flows and sources added.
TEST(SwBoundaryFlows, FlowByKind) {
    SwArea ar(test::cartesian_mesh(3, 3, 10.0, 10.0));
    ar.set_step(10.0, 0.6);
    initsolvercontrolgrav_d(ar.ctl, 32.2);
    const std::vector<int32_t> vb = ar.virtual_cells();
    ASSERT_GE(vb.size(), 11u);
    auto one = [&](std::size_t k) { return hs::list_of(&vb[k], 1); };
    hs::sethydraulicsextbdryh(ar.s, one(0));
    hs::sethydraulicsextbdryflow(ar.s, one(1));
    hs::sethydraulicsextbdryratc(ar.s, one(2), hs::list_of(std::vector<int32_t>{1}));
    hs::sethydraulicsextbdrygrad(ar.s, one(3));
    hs::sethydraulicsextbdryfgrad(ar.s, hs::list_of(&vb[4], 2));
    hs::sethydraulicsextbdryigrad(ar.s, one(6));
    const int32_t f7 = ar.geo->bdry.bdrycellface(vb[7]);
    hs::sethydraulicsextbdryflowvel(ar.s, one(7), hs::list_of(&f7, 1));
    hs::sethydraulicsintbdryflow(ar.s, hs::list_of(std::vector<int32_t>{5}));
    hs::gethydraulicsextbdryflowval(ar.s)(1) = 4.0;
    hs::gethydraulicsextbdryratcval(ar.s)(1) = -2.5;
    hs::gethydraulicsextbdrygradval(ar.s)(1) = 1.0e-3;
    hs::gethydraulicsextbdryfgradval(ar.s)(1) = -4.0e-4;
    hs::gethydraulicsextbdryfgradval(ar.s)(2) = 1.0e-11;
    hs::gethydraulicsextbdryigradval(ar.s)(1) = 1.0e-3;
    hs::gethydraulicsextbdryflowvelvalonlyflow(ar.s)(1) = 3.0;
    hs::gethydraulicsintbdryflowval(ar.s)(1) = 0.7;
    ar.s.wsel_start = ar.flat(5.0);
    ar.s.face_vel_start.fill(0.3);
    ar.c.face_state.facearea.fill(20.0);
    ar.c.face_state.facekbya.fill(50.0);
    ar.c.face_friction_factor.fill(0.5);
    ar.c.face_bterm.fill(1.0);
    Array1<double> w = ar.flat(5.0);
    for (int32_t v : vb) w(v) = 5.2;
    auto gt = [&](int32_t v) { return 0.6 * 0.2 / ar.geo->bdry.bdrynormaldist(v); };  // theta-weighted gradient

    Array1<double> flows(ar.g().ncells);
    flows.fill(-9.0);
    solvercoeffsv::postprocessbcflowsv(ar.c, ar.ctl, ar.s, w, matrices::VecView<double>(flows));
    const double old = 0.4 * 0.3;
    EXPECT_REL(flows(vb[0]), 20.0 * (0.3 * (1.0 - 322.0 * gt(vb[0])) + old), 1e-12);
    EXPECT_EQ(flows(vb[1]), 4.0);
    EXPECT_EQ(flows(vb[2]), -2.5);
    EXPECT_REL(flows(vb[3]), 20.0 * (0.3 * (1.0 - 0.322) + old), 1e-12);
    EXPECT_REL(flows(vb[4]), 20.0, 1e-12);
    EXPECT_EQ(flows(vb[5]), 0.0);
    EXPECT_REL(flows(vb[6]), 20.0 * (0.6 * (1.0 - 322.0 * (gt(vb[6]) + 1.0e-3)) + old), 1e-12);
    EXPECT_EQ(flows(vb[7]), 3.0);
    EXPECT_EQ(flows(5), 0.7);
    for (std::size_t k = 8; k < vb.size(); ++k) EXPECT_EQ(flows(vb[k]), 0.0);  // closed
    EXPECT_EQ(flows(1), 0.0);

    // a dry face (F = 0) keeps only the start-of-step flux; sources are added when flagged
    ar.c.face_friction_factor(ar.geo->bdry.bdrycellface(vb[0])) = 0.0;
    ar.s.source_flow(1) = 0.125;
    hs::updatehydraulicsetup(ar.s);
    solvercoeffsv::postprocessbcflowsv(ar.c, ar.ctl, ar.s, w, matrices::VecView<double>(flows));
    EXPECT_REL(flows(vb[0]), 20.0 * old, 1e-12);
    EXPECT_EQ(flows(1), 0.125);
}

// Every loop writes only its own cell, face or face point: 1 and 4 threads give identical
// coefficients, rows, velocities and boundary flows, on the full mesh and on a partial grid.
std::vector<double> run_all(int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    SwArea ar(test::triangle_mesh(5, 4, 10.0, 2));
    solvercontrol::initsolvercontrollat(ar.ctl, 35.0);
    ar.set_step(20.0, 0.6);
    ar.ctl.long_mixing = 0.3;
    const std::vector<int32_t> vb = ar.virtual_cells();
    hs::sethydraulicsextbdryh(ar.s, hs::list_of(&vb[0], 1));
    hs::gethydraulicsextbdryhval(ar.s)(1) = 5.2;
    hs::sethydraulicsextbdryflow(ar.s, hs::list_of(&vb[2], 1));
    hs::gethydraulicsextbdryflowval(ar.s)(1) = -4.0;
    hs::sethydraulicsextbdrygrad(ar.s, hs::list_of(&vb[4], 1));
    hs::gethydraulicsextbdrygradval(ar.s)(1) = 0.001;
    hs::sethydraulicsintbdryflow(ar.s, hs::list_of(std::vector<int32_t>{4, 9}));
    hs::gethydraulicsintbdryflowval(ar.s)(1) = 0.7;
    Array1<double> w0 = test::random_array(ar.g().ncells, 41, 4.0, 6.0);
    w0(vb[0]) = 5.2;
    ar.start(w0, test::random_array(ar.g().nfaces, 42, -0.5, 0.5));

    std::vector<double> out;
    auto keep = [&](const auto& x) { out.insert(out.end(), x.data(), x.data() + x.size()); };
    auto step = [&](bool iterating) {
        ar.outer(iterating);
        const bool partial = solverpartialgrid::hasprtgrid(ar.pgs);
        solvercoeffsv::postcoeffsv(ar.c, ar.ctl, ar.s, ar.vn, ar.u, ar.v, ar.pu, ar.pv, ar.s.wsel_start, ar.w, partial,
                                   solverpartialgrid::getcurrentprtgrid(ar.pgs));
        for (const auto* x : {&ar.c.face_friction_factor, &ar.c.face_bterm, &ar.c.face_mixing, &ar.b, &ar.vn,
                              &ar.pgs.face_flows})
            keep(*x);
        keep(ar.a.a);
        for (const auto* x : {&ar.u, &ar.pu}) keep(*x);
    };
    step(false);
    ar.w = test::random_array(ar.g().ncells, 43, 4.0, 6.0);
    step(true);
    auto pg = test::partial_of(ar.g(), {1, 2, 3, 4, 5, 6, 7, 8});
    ar.pgs.level = 1;
    ar.pgs.current = &pg;
    step(true);
    ar.pgs.level = 0;
    Array1<double> flows(ar.g().ncells);
    solvercoeffsv::postprocessbcflowsv(ar.c, ar.ctl, ar.s, ar.w, matrices::VecView<double>(flows));
    keep(flows);
    omp_set_num_threads(before);
    return out;
}

TEST(SwThreads, OneAndFourThreadsAgree) {
    const std::vector<double> one = run_all(1), four = run_all(4);
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t k = 0; k < one.size(); ++k) ASSERT_EQ(one[k], four[k]) << "value " << k;
}

}  // namespace
}  // namespace wep
