// Shallow-water face terms and the outer-iteration update: friction factor, Coriolis
// turn of the B-term, back-tracked advection of a uniform flow, the two regimes of the
// update, a lake at rest, held flows of faces outside the partial grid, and the
// start-of-step vectors by init type.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "solver/grid_ops_partial.h"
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

// The update's face terms and the velocities, each computed in one parallel region, give on
// four threads the bits of the same steps called one by one: the mean face velocities, the
// friction, the fitted face-point velocities, the Laplacians (first pass, mixing on), the
// advected velocities and the B-term; the face velocities from the time-weighted surfaces;
// the face and face-point vectors. On the full mesh and a partial grid, before and while
// iterating, with and without mixing and the Coriolis turn.
TEST(SwFaceTerms, OneRegionGivesTheStepsOneByOne) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(4);
    struct Case {
        bool partial, iterating;
        double mixing, latitude;
    };
    const Case cases[] = {{false, false, 0.0, 0.0}, {false, false, 0.3, 40.0}, {false, true, 0.3, 40.0},
                          {true, false, 0.3, 0.0},  {true, true, 0.0, 40.0},   {true, false, 0.0, 40.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "partial " << k.partial << " iterating " << k.iterating << " mixing "
                                        << k.mixing << " latitude " << k.latitude);
        SwArea ar(test::triangle_mesh(6, 5, 10.0, 1));
        solvercontrol::initsolvercontrolphysiscs(ar.ctl, k.latitude, k.mixing, k.mixing);
        ar.set_step(20.0, 0.6);
        ar.start(test::random_array(ar.g().ncells, 51, 4.0, 6.0), test::random_array(ar.g().nfaces, 52, -0.5, 0.5));
        ar.w = test::random_array(ar.g().ncells, 53, 4.0, 6.0);
        ar.u = ar.c.face_vel_x;  // current face vectors beside the start-of-step ones
        ar.v = ar.c.face_vel_y;
        for (long f = 1; f <= ar.g().nfaces; ++f) {
            ar.u(1, f) += 0.01 * static_cast<double>(f % 7);
            ar.v(2, f) -= 0.02 * static_cast<double>(f % 5);
        }
        auto pg = test::partial_of(ar.g(), {3, 4, 5, 9, 10, 11, 16, 17});
        if (k.partial) {
            ar.pgs.level = 1;
            ar.pgs.current = &pg;
        }
        // every term starts from a value no step gives, so that an entry one way leaves unset
        // and the other sets shows
        solvercoeffsv::SolverCoeffSV& c = ar.c;
        const std::vector<Array1<double>*> terms = {&c.face_mean_vel_x, &c.face_mean_vel_y, &c.face_eddy_scale,
                                                    &c.face_friction_factor, &c.point_fit_vel_x, &c.point_fit_vel_y,
                                                    &c.face_lap_x, &c.face_lap_y, &c.point_lap_x, &c.point_lap_y,
                                                    &c.face_adv_normal, &c.face_adv_tangent, &c.face_mixing,
                                                    &c.face_bterm};
        for (Array1<double>* x : terms) x->fill(-7.0);
        Array1<double> zb(ar.g().ncells), vol(ar.g().ncells);
        solvercoeffsv::precoeffsv(ar.c, ar.ctl, ar.s, ar.w, zb, vol, ar.vn, ar.u, ar.v, ar.pgs, 1, {}, k.iterating);
        std::vector<Array1<double>> kept;
        for (Array1<double>* x : terms) {
            kept.push_back(*x);
            x->fill(-7.0);
        }
        // the steps one by one from the same state
        const gridpartialgeometry::GridPartialGeometry* p = k.partial ? &pg : nullptr;
        if (k.iterating) {
            solvercoeffsv::avgfacedyn4(c.face_vel_x, ar.u, c.face_mean_vel_x, k.partial, p);
            solvercoeffsv::avgfacedyn4(c.face_vel_y, ar.v, c.face_mean_vel_y, k.partial, p);
        } else {
            solvercoeffsv::avgfacedyn2(c.face_vel_x, c.face_mean_vel_x, k.partial, p);
            solvercoeffsv::avgfacedyn2(c.face_vel_y, c.face_mean_vel_y, k.partial, p);
        }
        solvercoeffsv::computefacefrictionall(c, c.face_mean_vel_x, c.face_mean_vel_y, k.partial, p, ar.ctl.dt,
                                              ar.ctl.gravity);
        fitinterp::computefitinterpnodes(c.fit_points, ar.g(), k.iterating ? c.face_mid_vel : ar.s.face_vel_start,
                                         c.point_fit_vel_x, c.point_fit_vel_y, k.partial, p);
        if (!k.iterating && k.mixing > 0.0)
            facelaplace::computelaplaciandoubleall(c.face_laplace, c.face_vel_x, c.face_vel_y, c.face_lap_x,
                                                   c.face_lap_y, c.point_lap_x, c.point_lap_y, k.partial, p);
        solvercoeffsv::computefaceadvvarsall(c, ar.s, c.point_fit_vel_x, c.point_fit_vel_y, k.partial, p, ar.ctl.dt,
                                             ar.ctl.long_mixing);
        solvercoeffsv::computefacebtermall(c, k.partial, p, ar.ctl.theta, ar.ctl.one_minus_theta, ar.ctl.dt,
                                           ar.ctl.coriolis, ar.ctl.long_mixing);
        for (std::size_t j = 0; j < terms.size(); ++j)
            for (long e = 1; e <= kept[j].size(); ++e) ASSERT_EQ((*terms[j])(e), kept[j](e)) << "term " << j << " at " << e;

        // the face velocities: time-weighted surfaces, gradient, velocity
        Array1<double> vn(ar.g().nfaces), expect(ar.g().nfaces);
        vn.fill(0.25);
        expect.fill(0.25);
        solvercoeffsv::computefacevelsv(c, vn, ar.ctl, ar.s.wsel_start, ar.w, k.partial, p);
        Array1<double> wt(ar.g().ncells);
        wt = c.wsel_theta;
        facegradient::computefacegradnall(c.face_grad, wt, expect, k.partial, p);
        const gridops::Members faces = gridops::face_members(k.partial, p, static_cast<int32_t>(vn.size()));
        for (int32_t m = 1; m <= faces.n; ++m) {
            const int32_t f = faces(m);
            expect(f) = c.face_friction_factor(f) * (c.face_bterm(f) + expect(f) * ar.ctl.neg_dt_gravity);
        }
        for (long f = 1; f <= vn.size(); ++f) ASSERT_EQ(vn(f), expect(f)) << "face " << f;
        for (int32_t i = 1; i <= ar.g().ncells; ++i) {
            if (!k.partial || pg.cellmap(i) > 0) {
                ASSERT_EQ(wt(i), ar.ctl.one_minus_theta * ar.s.wsel_start(i) + ar.ctl.theta * ar.w(i)) << "cell " << i;
            }
        }

        // the face and face-point vectors
        Array2<double> u = ar.u, v = ar.v, pu = ar.pu, pv = ar.pv;
        solvercoeffsv::computeuvsv(c, vn, ar.u, ar.v, ar.pu, ar.pv, k.partial, p, true);
        faceinterp::computeinterpwetfaces(c.face_interp, ar.g(), c.face_state.facearea, *c.bdry_cell_of_face, vn, u, v,
                                          k.partial, p);
        faceinterp::computeinterpwetnodes(ar.g(), c.face_state.facearea, *c.bdry_point_flag, u, v, pu, pv, k.partial,
                                          p);
        const std::pair<const Array2<double>*, const Array2<double>*> vectors[] = {
            {&ar.u, &u}, {&ar.v, &v}, {&ar.pu, &pu}, {&ar.pv, &pv}};
        for (const auto& [got, want] : vectors)
            for (long e = 0; e < want->size(); ++e) ASSERT_EQ(got->data()[e], want->data()[e]) << "slot " << e;
    }
    omp_set_num_threads(before);
}

}  // namespace
}  // namespace wep
