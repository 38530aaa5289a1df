// Diffusion-wave results after a step: Manning velocities at the faces, the velocity
// arrays by output type, and the flow through every boundary and internal cell.
#include <gtest/gtest.h>

#include <cmath>

#include "test_dw_fixture.h"

namespace wep {
namespace {

using test::DwArea;

struct Velocities {
    Array1<double> vn;
    Array2<double> u, v, pu, pv;
    explicit Velocities(const gridgeometry::GridGeometry& g, double fill) {
        vn.allocate(g.nfaces);
        u.allocate(2, g.nfaces);
        v.allocate(2, g.nfaces);
        pu.allocate(8, g.nfacepoints);
        pv.allocate(8, g.nfacepoints);
        for (auto* a : {&u, &v, &pu, &pv}) a->fill(fill);
        vn.fill(fill);
    }
};

// Water falling by S along x over flat bottoms: at every face across the flow the normal
// velocity is Manning's, (k / n) R^(2/3) sqrt(S) in US units (k = 3.28084^(1/3), the
// 1.486 of the US form), R^(2/3) sqrt(S) / n in
// SI units, and 0 at faces along the flow.
TEST(DwVelocity, UniformSlopeGivesManningsVelocityInBothUnitSystems) {
    const double slope = 1e-3, n = 0.035, f = geometry2d::metric_factor;
    for (bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        DwArea ar(test::cartesian_mesh(8, 3, 20.0, 20.0), n, metric ? f : 0.0);
        const double level = metric ? 4.0 * f : 4.0;  // 4 m or 4 ft at x = 0
        const Array1<double> w = ar.field([&](double x, double) { return level - slope * x; });
        ar.ctl.dt = 1.0;
        ar.set_theta(0.5);
        ar.outer(w, w);
        Velocities vel(ar.g(), 99.0);
        ar.ctl.output_type = 2;
        solvercoeffdw::postprocessveldw(ar.c, ar.ctl, ar.s, vel.vn, vel.u, vel.v, vel.pu, vel.pv, w);
        int32_t across = 0;
        for (int32_t i = 1; i <= ar.g().nfaces; ++i) {
            if (!ar.interior_face(i)) continue;
            const double nx = ar.g().facenormalx(i), r = ar.c.facestate.facehydrad(i);
            ASSERT_GT(r, 1.0);
            if (std::fabs(nx) < 0.5) {
                EXPECT_ABS(vel.vn(i), 0.0, 1e-12) << "face " << i;
                continue;
            }
            ++across;
            const double manning = metric ? f * std::pow(r / f, 2.0 / 3) * std::sqrt(slope) / n
                                          : std::cbrt(f) / n * std::pow(r, 2.0 / 3) * std::sqrt(slope);
            EXPECT_REL(vel.vn(i), nx * manning, 1e-6) << "face " << i;
        }
        EXPECT_GT(across, 10);
    }
}

// What each output type produces (the arrays start at 99); a flow-and-velocity face
// carries its given velocity.
TEST(DwVelocity, OutputTypes) {
    struct Case {
        int32_t type;
        bool vn, uv, points;
    };
    const Case cases[] = {{0, false, false, false}, {1, false, false, false}, {2, true, false, false},
                          {3, true, true, false},   {4, true, true, true},    {5, true, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.type);
        DwArea ar(test::cartesian_mesh(3, 2, 10.0, 10.0));
        const int32_t v = ar.g().ncells, face = ar.geo->bdry.bdrycellface(v);
        ar.declare(hydraulicsetup::cell_flowvel, v, 3.0, -2.5, face);
        const Array1<double> w = ar.field([](double x, double y) { return 5.0 - 1e-3 * x + 2e-4 * y; });
        ar.outer(w, w);
        ar.ctl.output_type = k.type;
        Velocities vel(ar.g(), 99.0);
        solvercoeffdw::postprocessveldw(ar.c, ar.ctl, ar.s, vel.vn, vel.u, vel.v, vel.pu, vel.pv, w);
        EXPECT_EQ(vel.vn(1) != 99.0, k.vn);
        EXPECT_EQ(vel.u(1, 1) != 99.0 && vel.v(1, 1) != 99.0, k.uv);
        EXPECT_EQ(vel.pu(1, 1) != 99.0 && vel.pv(1, 1) != 99.0, k.points);
        if (k.vn) {
            EXPECT_EQ(vel.vn(face), -2.5);
        }

        // initial velocities: the same arrays zeroed (type 5 and above: all of them)
        Velocities ini(ar.g(), 99.0);
        solvercoeffdw::computeiniveldw(ar.c, ar.ctl, Array1<double>(), ini.vn, ini.u, ini.v, ini.pu, ini.pv);
        EXPECT_EQ(ini.vn(2) == 0.0, k.type >= 2);
        EXPECT_EQ(ini.u(2, 2) == 0.0 && ini.v(1, 3) == 0.0, k.type >= 3);
        EXPECT_EQ(ini.pu(8, 1) == 0.0 && ini.pv(1, 2) == 0.0, k.type >= 4);
    }
}

TEST(DwBoundaryFlows, SlopeFormula) {
    struct Case {
        double k, s, q;
    };
    const Case cases[] = {{5000, 0.0004, -100}, {5000, -0.0004, 100}, {5000, 0.0, 0.0},
                          {5000, 1e-10, -0.05}, {5000, -9.9e-11, 0.0}, {0.0, 0.01, 0.0}};
    for (const auto& c : cases) EXPECT_REL(solvercoeffdw::slopeflow(c.k, c.s), c.q, 1e-12) << c.s;
}

// Three 100 ft squares in a row; every face has K = 5000 and g = -10; theta = 0.5.
TEST(DwBoundaryFlows, EveryKindOnePerCell) {
    DwArea ar(test::cartesian_mesh(3, 1, 100.0, 100.0));
    ar.set_theta(0.5);
    ar.ctl.dt = 30.0;
    ar.c.facestate.faceconv.fill(5000.0);
    ar.c.gterm.fill(-10.0);
    std::vector<int32_t> virt;
    for (int32_t i = 1; i <= ar.g().ncells; ++i)
        if (ar.is_virtual(i)) virt.push_back(i);
    ASSERT_EQ(virt.size(), 8u);
    const int32_t vstage = virt[0], istage = ar.geo->bdry.bdryinteriorcell(vstage);
    ar.declare(hydraulicsetup::cell_stage, vstage, 4.0);
    ar.declare(hydraulicsetup::cell_flow, virt[1], 10.0);
    ar.declare(hydraulicsetup::cell_ratc, virt[2], 7.0);
    ar.declare(hydraulicsetup::cell_grad, virt[3], 0.0004);
    ar.declare(hydraulicsetup::cell_fgrad, virt[4], -0.0004);
    ar.declare(hydraulicsetup::cell_igrad, virt[5], 0.0);
    ar.declare(hydraulicsetup::cell_flowvel, virt[6], 3.0, 9.0, ar.geo->bdry.bdrycellface(virt[6]));
    ar.declare(hydraulicsetup::cell_int_flow, 2, 1.5);
    // stage cell at 4 at both ends; its interior cell 5 at the start, 6 at the end:
    // gradients (4 - 5)/50 and (4 - 6)/50 along the outward normal
    Array1<double> w0(ar.g().ncells), w(ar.g().ncells);
    w0(vstage) = w(vstage) = 4.0;
    w0(istage) = 5.0;
    w(istage) = 6.0;
    ar.s.wsel_start = w0;
    const double stage_q = 5000.0 * -10.0 * (0.5 * -0.04 + 0.5 * -0.02);  // 1500 out of the area
    Array1<double> expected(ar.g().ncells);
    expected(vstage) = stage_q;
    expected(virt[1]) = 10.0;
    expected(virt[2]) = 7.0;
    expected(virt[3]) = -100.0;
    expected(virt[4]) = 100.0;
    expected(virt[6]) = 3.0;
    expected(2) = 1.5;

    for (bool sources : {false, true}) {
        SCOPED_TRACE(sources);
        ar.s.source_flow.fill(0.5);  // read only with the flag set
        ar.s.has_source_flow = sources;
        // contiguous and strided output agree
        Array1<double> flows(ar.g().ncells), strided(2 * ar.g().ncells);
        flows.fill(-7.0);
        strided.fill(-7.0);
        solvercoeffdw::postprocessbcflowdw(ar.c, ar.ctl, ar.s, w, flows);
        solvercoeffdw::postprocessbcflowdw(ar.c, ar.ctl, ar.s, w,
                                           matrices::VecView<double>(strided.data(), ar.g().ncells, 2));
        for (int32_t i = 1; i <= ar.g().ncells; ++i) {
            EXPECT_REL(flows(i), expected(i) + (sources ? 0.5 : 0.0), 1e-12) << "cell " << i;
            EXPECT_EQ(strided(2 * i - 1), flows(i)) << "cell " << i;
            EXPECT_EQ(strided(2 * i), -7.0) << "cell " << i;
        }
    }
    // theta = 1: the start-of-step surfaces do not enter
    ar.set_theta(1.0);
    EXPECT_REL(solvercoeffdw::postprocessbcflowdwcellh(w0, vstage, 1, ar.c, ar.ctl, w), 5000.0 * -10.0 * -0.04,
               1e-12);
}

}  // namespace
}  // namespace wep
