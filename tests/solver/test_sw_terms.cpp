// Shallow-water face terms and the outer-iteration update: friction factor, Coriolis
// turn of the B-term, back-tracked advection of a uniform flow, the two regimes of the
// update, a lake at rest, held flows of faces outside the partial grid, and the
// start-of-step vectors by init type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "test_sw_fixture.h"

namespace wep {
namespace {

using test::SwArea;

// Manning friction of single faces: the worked values (R = 1 ft and 4 ft with the same n,
// velocity (2, 0) ft/s, dt = 10 s, g = 32.2), a still face and a dry one.
TEST(SwFaceTerms, FrictionFactorExamples) {
    SwArea ar(test::cartesian_mesh(2, 1, 10.0, 10.0));
    struct Case {
        double r, kbya, ux, uy, eddy, factor;
    };
    const Case cases[] = {
        {1.0, 50.0, 2.0, 0.0, 0.226980, 0.795165},
        {4.0, 50.0 * std::pow(4.0, 2.0 / 3.0), 0.0, -2.0, 0.720617, 0.961012},
        {2.0, 30.0, 0.0, 0.0, 0.0, 1.0},
        {0.5e-10, 30.0, 2.0, 0.0, 0.0, 0.0},
    };
    const int32_t f = 1;
    Array1<double> ux(ar.g().nfaces), uy(ar.g().nfaces);
    for (const Case& k : cases) {
        ar.c.face_state.facehydrad(f) = k.r;
        ar.c.face_state.facekbya(f) = k.kbya;
        ux(f) = k.ux;
        uy(f) = k.uy;
        solvercoeffsv::computefacefrictionall(ar.c, ux, uy, false, nullptr, 10.0, 32.2);
        EXPECT_ABS(ar.c.face_eddy_scale(f), k.eddy, 2e-6) << "R " << k.r;
        EXPECT_ABS(ar.c.face_friction_factor(f), k.factor, 2e-6) << "R " << k.r;
    }
}

// The B-term turns the advected velocity (N, T) by the Coriolis force. At theta = 0.5 the
// turn is a rotation by 2 atan(f dt / 2): the speed is kept. Face 2 carries (T, -N), the
// same vector turned by -90 degrees, so its B-term is the turned vector's tangential part.
TEST(SwFaceTerms, CoriolisTurnOfTheBTerm) {
    SwArea ar(test::cartesian_mesh(2, 1, 10.0, 10.0));
    struct Case {
        double theta, f, dt, mixing;
    };
    const Case cases[] = {{0.5, 1.0e-4, 60.0, 0.0}, {0.5, 2.0e-2, 45.0, 0.0}, {1.0, 2.0e-2, 45.0, 0.0},
                          {0.5, 0.0, 30.0, 0.0},    {0.5, 0.0, 30.0, 0.7},    {0.5, 2.0e-2, 45.0, 0.7}};
    const double n = 1.3, t = -0.4, m = 0.05;
    for (const Case& k : cases) {
        for (bool partial : {false, true}) {
            auto pg = test::partial_of(ar.g(), {1, 2});
            ar.c.face_adv_normal(1) = n;
            ar.c.face_adv_tangent(1) = t;
            ar.c.face_adv_normal(2) = t;
            ar.c.face_adv_tangent(2) = -n;
            ar.c.face_mixing(1) = m;
            ar.c.face_mixing(2) = m;
            solvercoeffsv::computefacebtermall(ar.c, partial, &pg, k.theta, 1.0 - k.theta, k.dt, k.f, k.mixing);
            const double bn = ar.c.face_bterm(1) - (k.mixing > 0 ? k.dt * m : 0.0);
            const double bt = ar.c.face_bterm(2) - (k.mixing > 0 ? k.dt * m : 0.0);
            if (k.f == 0.0) {
                EXPECT_REL(bn, n, 1e-14);
            } else if (k.theta == 0.5) {
                EXPECT_REL(std::hypot(bn, bt), std::hypot(n, t), 1e-14);
                const double turned = std::atan2(bt, bn) - std::atan2(t, n);
                EXPECT_REL(std::remainder(turned, 2 * M_PI), -2.0 * std::atan(k.f * k.dt / 2.0), 1e-12);
            } else {  // fully implicit: S = 1 / (1 + f^2 dt^2), C = f dt / (1 + f^2 dt^2)
                const double d = 1.0 + k.f * k.f * k.dt * k.dt;
                EXPECT_REL(bn, n / d + k.f * k.dt * t / d, 1e-14);
            }
        }
    }
}

// A uniform flow is carried to every face unchanged: the back-tracked velocity has the
// face's own normal and tangential components; faces of closed boundary cells get 0.
TEST(SwFaceTerms, AdvectionOfUniformFlowKeepsTheVelocity) {
    for (const auto& [name, mesh] : test::fixture_meshes()) {
        SwArea ar(mesh);
        ar.set_step(30.0, 0.6);
        const double u0 = 0.8, v0 = -0.5;
        const std::vector<int32_t> virt = ar.virtual_cells();
        std::vector<int32_t> open;
        for (std::size_t k = 0; k < virt.size(); k += 2) open.push_back(virt[k]);
        hydraulicsetup::sethydraulicsextbdryflow(ar.s, hydraulicsetup::list_of(open));
        ar.start(ar.flat(5.0), test::uniform_vn(ar.g(), u0, v0));
        ar.outer(false);
        for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
            const int32_t cb = ar.geo->bdry.facebdrycell(f);
            const bool closed = cb != 0 && ar.s.cell_type(cb) == hydraulicsetup::cell_closed;
            const double nx = ar.g().facenormalx(f), ny = ar.g().facenormaly(f);
            // the mesh's normals are single precision: the rebuilt vectors carry its rounding
            EXPECT_ABS(ar.c.face_adv_normal(f), closed ? 0.0 : u0 * nx + v0 * ny, 1e-6) << name << " face " << f;
            EXPECT_ABS(ar.c.face_adv_tangent(f), closed ? 0.0 : -u0 * ny + v0 * nx, 1e-6) << name << " face " << f;
            EXPECT_EQ(ar.c.face_bterm(f), ar.c.face_adv_normal(f)) << name << " face " << f;  // no Coriolis, no mixing
        }
    }
}

// First outer iteration: everything from the start of the step. Later ones: face state at
// the time-centred surfaces, velocities averaged over both time levels, fitted face-point
// velocities from the time-centred normal velocities. Laplacians are computed only in a
// first iteration with mixing on and outside a redone step.
TEST(SwUpdate, FirstAndLaterOuterIterations) {
    struct Case {
        bool iterating;
        int32_t init_type;
        double mixing;
        bool laplacians;
    };
    const Case cases[] = {{false, 2, 0.5, true}, {false, 2, 0.0, false}, {false, 3, 0.5, false}, {true, 2, 0.5, false}};
    for (const Case& k : cases) {
        SwArea ar(test::triangle_mesh(3, 3, 10.0, 1));
        ar.start(ar.flat(5.0), test::uniform_vn(ar.g(), 1.0, 0.0));
        // the current iterate: surfaces 7 ft, uniform flow (3, 0)
        ar.w = ar.flat(7.0);
        ar.vn = test::uniform_vn(ar.g(), 3.0, 0.0);
        ar.u.fill(3.0);
        ar.v.fill(0.0);
        ar.c.wsel_theta.fill(-1.0);
        ar.c.face_lap_x.fill(99.0);
        ar.c.point_lap_y.fill(99.0);
        ar.ctl.init_type = k.init_type;
        ar.ctl.long_mixing = k.mixing;
        ar.outer(k.iterating);
        const double mean = k.iterating ? 2.0 : 1.0;
        for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
            EXPECT_EQ(ar.c.face_state.facewsel(f), k.iterating ? 6.0 : 5.0);
            EXPECT_ABS(ar.c.face_mean_vel_x(f), mean, 1e-6);  // single-precision normals
            EXPECT_ABS(ar.c.face_mean_vel_y(f), 0.0, 1e-6);
            if (k.laplacians)
                EXPECT_ABS(ar.c.face_lap_x(f), 0.0, 1e-6);
            else
                EXPECT_EQ(ar.c.face_lap_x(f), 99.0);
        }
        for (int32_t p = 1; p <= ar.g().nfacepoints; ++p) {
            EXPECT_ABS(ar.c.point_fit_vel_x(p), mean, 1e-6);
            EXPECT_EQ(ar.c.point_lap_y(p) == 99.0, !k.laplacians);
        }
        EXPECT_EQ(ar.c.wsel_theta(1), k.iterating ? 6.0 : -1.0);
    }
}

// A lake at rest (flat surface, no velocity) under Coriolis and mixing: every face term
// vanishes, wet faces have friction factor 1, every real cell's residual A W - b is 0 and
// the velocities stay 0.
TEST(SwUpdate, LakeAtRestHasNoFaceTerms) {
    SwArea ar(test::triangle_mesh(4, 3, 10.0, 2));
    solvercontrol::initsolvercontrollat(ar.ctl, 40.0);
    ar.set_step(20.0, 0.6);
    ASSERT_GT(ar.ctl.coriolis, 0.0);
    ar.ctl.long_mixing = 0.3;
    const int32_t stage = ar.virtual_cells()[1];
    hydraulicsetup::sethydraulicsextbdryh(ar.s, hydraulicsetup::list_of(std::vector<int32_t>{stage}));
    hydraulicsetup::gethydraulicsextbdryhval(ar.s)(1) = 5.0;
    ar.start(ar.flat(5.0), Array1<double>(ar.g().nfaces));
    for (bool iterating : {false, true}) {
        ar.outer(iterating);
        for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
            EXPECT_EQ(ar.c.face_bterm(f), 0.0);
            EXPECT_EQ(ar.c.face_friction_factor(f), 1.0);
        }
        for (int32_t i = 1; i <= ar.g().ncells; ++i) EXPECT_ABS(ar.ax(i, ar.w) - ar.b(i), 0.0, 1e-9) << "cell " << i;
        solvercoeffsv::postcoeffsv(ar.c, ar.ctl, ar.s, ar.vn, ar.u, ar.v, ar.pu, ar.pv, ar.s.wsel_start, ar.w, false,
                                   nullptr);
        for (int32_t f = 1; f <= ar.g().nfaces; ++f) EXPECT_EQ(ar.vn(f), 0.0);
        for (long k = 0; k < ar.pu.size(); ++k) EXPECT_EQ(ar.pu.data()[k], 0.0);
    }
}

// Held flows: only faces outside the partial grid whose slot is exactly +HUGE get the
// theta-weighted flow A (theta F (B - g dt G_theta) + (1 - theta) u0); nothing happens
// without a partial grid.
TEST(SwUpdate, HeldFlowsOfFacesOutsideThePartialGrid) {
    SwArea ar(test::cartesian_mesh(4, 1, 10.0, 10.0));
    ar.set_step(10.0, 0.6);
    initsolvercontrolgrav_d(ar.ctl, 32.2);
    Array1<double> w0(ar.g().ncells), w(ar.g().ncells);
    for (int32_t i = 1; i <= ar.g().ncells; ++i) {
        w0(i) = 5.0 + 0.02 * ar.g().cellx(i);
        w(i) = 5.0 + 0.01 * ar.g().cellx(i);
    }
    ar.s.wsel_start = w0;
    ar.s.face_vel_start.fill(0.3);
    ar.c.face_state.facearea.fill(20.0);
    ar.c.face_friction_factor.fill(0.5);
    ar.c.face_bterm.fill(1.0);
    auto pg = test::partial_of(ar.g(), {1});
    const double below = std::nextafter(hydraulicsetup::huge_value, 0.0);

    solvercoeffsv::computebcfaceprtflowssv(ar.c, ar.ctl, ar.s, w, ar.pgs);  // level 0: nothing
    for (double q : ar.pgs.face_flows) EXPECT_EQ(q, hydraulicsetup::huge_value);

    ar.pgs.level = 1;
    ar.pgs.current = &pg;
    // outside the partial grid: one interior face just below +HUGE, one perimeter face 0
    std::vector<int32_t> interior, perimeter;
    for (int32_t f = 1; f <= ar.g().nfaces; ++f)
        if (pg.facemap(f) < 1) (ar.geo->bdry.facebdrycell(f) == 0 ? interior : perimeter).push_back(f);
    ASSERT_GE(interior.size(), 2u);
    ar.pgs.face_flows(interior[0]) = below;
    ar.pgs.face_flows(perimeter[0]) = 0.0;
    const Array1<double> before = ar.pgs.face_flows;
    solvercoeffsv::computebcfaceprtflowssv(ar.c, ar.ctl, ar.s, w, ar.pgs);
    int32_t computed = 0;
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        if (pg.facemap(f) >= 1 || before(f) != hydraulicsetup::huge_value) {
            EXPECT_EQ(ar.pgs.face_flows(f), before(f)) << "face " << f;
            continue;
        }
        if (ar.geo->bdry.facebdrycell(f) != 0) continue;  // checked where both centres are real
        ++computed;
        const double gt = ar.g().facenormalx(f) * (0.6 * 0.01 + 0.4 * 0.02);
        EXPECT_REL(ar.pgs.face_flows(f), 20.0 * (0.6 * 0.5 * (1.0 - 322.0 * gt) + 0.4 * 0.3), 1e-12) << "face " << f;
    }
    EXPECT_GT(computed, 0);
}

// The start-of-step vectors by init type: 1 rebuilds them from the start-of-step normal
// velocities (wet faces at the start-of-step surfaces) and hands them to the engine;
// 2 takes the engine's and hands nothing over; 3 (a redone step) keeps the record's and
// hands them over again; 0 rebuilds nothing but hands over.
TEST(SwCoeffData, StartOfStepVectorsByInitType) {
    SwArea ar(test::cartesian_mesh(3, 2, 10.0, 10.0));
    ar.start(ar.flat(5.0), test::uniform_vn(ar.g(), 0.4, 0.2), 1);
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        EXPECT_ABS(ar.u(1, f), 0.4, 1e-12);
        EXPECT_ABS(ar.v(2, f), 0.2, 1e-12);
        EXPECT_EQ(ar.vn(f), ar.s.face_vel_start(f));
    }
    struct Case {
        int32_t init_type;
        double record_u, engine_u;  // record's face x velocity and engine's after the hooks
    };
    const Case cases[] = {{2, 9.0, 9.0}, {3, 0.4, 0.4}, {0, 0.4, 0.4}};
    for (const Case& k : cases) {
        ar.start(ar.flat(5.0), test::uniform_vn(ar.g(), 0.4, 0.2), 1);
        ar.ctl.init_type = k.init_type;
        ar.u.fill(9.0);
        ar.vn.fill(9.0);
        solvercoeffsv::preprocesssv(ar.c, ar.ctl, ar.s.wsel_start, ar.s.face_vel_start, ar.u, ar.v, ar.pu, ar.pv);
        solvercoeffsv::computeinivelsv(ar.c, ar.ctl, ar.s.face_vel_start, ar.vn, ar.u, ar.v, ar.pu, ar.pv);
        EXPECT_ABS(ar.c.face_vel_x(1, 3), k.record_u, 1e-12) << "init type " << k.init_type;
        EXPECT_ABS(ar.u(1, 3), k.engine_u, 1e-12) << "init type " << k.init_type;
        EXPECT_EQ(ar.vn(3) == 9.0, k.init_type == 2) << "init type " << k.init_type;
    }
    // The face state is evaluated at the start-of-step surfaces first: every interior face
    // is wet, so both of its sides take the mean vector even for a non-uniform flow.
    ar.start(ar.flat(5.0), test::random_array(ar.g().nfaces, 7, -1.0, 1.0), 1);
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        EXPECT_EQ(ar.c.face_state.facewsel(f), 5.0);
        EXPECT_EQ(ar.c.face_vel_x(1, f), ar.c.face_vel_x(2, f)) << "face " << f;
    }
    // release without the gradient matrices keeps them
    solvercoeffsv::deallocatecoeffsvdata(ar.c, false);
    EXPECT_TRUE(ar.c.face_grad.gradn.a.allocated());
    EXPECT_EQ(ar.c.grid, nullptr);
    solvercoeffsv::deallocatecoeffsvdata(ar.c);
    EXPECT_FALSE(ar.c.face_grad.gradn.a.allocated());
}

// The record's face-point vectors hold one slot per cell around a point, as many as the
// mesh's fullest fan (a cartesian mesh: 4); init type 2 takes the engine's vectors slot
// by slot from arrays of any slot count, here the 8 slots of the fixture's arrays.
TEST(SwCoeffData, FacePointSlotsFollowTheMeshAndCopySlotBySlot) {
    SwArea ar(test::cartesian_mesh(3, 2, 10.0, 10.0));
    int32_t most = 0;
    for (int32_t p = 1; p <= ar.g().nfacepoints; ++p) most = std::max(most, gridgeometry::getnumcellsaroundnode(ar.g(), p));
    EXPECT_EQ(most, 4);
    EXPECT_EQ(gridgeometry::getmaxcellsaroundnode(ar.g()), 4);
    ASSERT_EQ(ar.c.point_vel_x.extent(1), 4);
    ASSERT_EQ(ar.c.point_vel_x.extent(2), ar.g().nfacepoints);
    ar.start(ar.flat(5.0), test::uniform_vn(ar.g(), 0.4, 0.2), 1);
    for (int32_t p = 1; p <= ar.g().nfacepoints; ++p)
        for (int32_t k = 1; k <= 8; ++k) {
            ar.pu(k, p) = 100.0 * p + k;
            ar.pv(k, p) = -(100.0 * p + k);
        }
    ar.ctl.init_type = 2;
    solvercoeffsv::preprocesssv(ar.c, ar.ctl, ar.s.wsel_start, ar.s.face_vel_start, ar.u, ar.v, ar.pu, ar.pv);
    for (int32_t p = 1; p <= ar.g().nfacepoints; ++p)
        for (int32_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(ar.c.point_vel_x(k, p), 100.0 * p + k) << "point " << p << " slot " << k;
            EXPECT_EQ(ar.c.point_vel_y(k, p), -(100.0 * p + k)) << "point " << p << " slot " << k;
        }
    // and back: the engine's 8-slot arrays get slots 1..4, the others keep what they held
    ar.pu.fill(-1.0);
    ar.ctl.init_type = 1;
    solvercoeffsv::computeinivelsv(ar.c, ar.ctl, ar.s.face_vel_start, ar.vn, ar.u, ar.v, ar.pu, ar.pv);
    for (int32_t p = 1; p <= ar.g().nfacepoints; ++p) {
        for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(ar.pu(k, p), 100.0 * p + k);
        for (int32_t k = 5; k <= 8; ++k) EXPECT_EQ(ar.pu(k, p), -1.0);
    }
}

}  // namespace
}  // namespace wep
