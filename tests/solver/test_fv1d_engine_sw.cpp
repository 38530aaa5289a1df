// The 1D finite-volume engine with the shallow-water equations: friction factor, and region
// truths (a prism cell rises by inflow volume over plan area, a lake at rest stays at rest
// with velocities below 1e-8, volume is conserved over 1,000 steps, steady uniform flow
// reaches Manning normal depth, the thread count does not change the result).
#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>
#include <vector>

#include "solver/fv1d_face_laplace.h"
#include "solver/fv1d_region_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using solverregion1d::SolverRegion1D;
using test::fv1d_channel;
using test::fv1d_network;
using test::fv1d_reach;

fv1d_network sw_reach(int n, double len) {
    fv1d_network net;
    fv1d_reach r;
    r.cell_length.assign(n, len);
    net.reaches = {r};
    return net;
}

fv1d_network sw_y() {
    fv1d_network net;
    net.njunctions = 1;
    net.branch_length = {50.0};
    fv1d_reach r1, r2, r3;
    r1.cell_length.assign(4, 100.0);
    r1.ds_junction = 1;
    r2.cell_length.assign(3, 100.0);
    r2.ds_junction = 1;
    r3.cell_length.assign(5, 100.0);
    r3.us_junction = 1;
    net.reaches = {r1, r2, r3};
    return net;
}

void sw_start(SolverRegion1D& r, double depth) {
    for (int c = 1; c <= r.geometry.gridgeom.ncells; ++c)
        r.hydraulics.wsel_start(c) = r.geometry.bath.cellminelev(c) + depth;
}

void sw_step(SolverRegion1D& r, int k) {
    r.control.init_type = k == 0 ? 1 : 2;
    solverregion1d::solveregion(r);
}

TEST(Fv1dEngineSW, FrictionFactorIsTheImplicitManningFactor) {
    // one wide rectangular face: F = 1 / (1 + dt g |u| A A' / K^2), K from the kept conveyance
    fv1d_network net = sw_reach(3, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_sw_region(net, ch, 10.0);
    solvercoeffsv1d::SolverCoeffSV1D& d = r->engine.coeffsv;
    Array1<double> ws(r->geometry.gridgeom.ncells);
    ws.fill(3.0);
    gridbathstate1d::updatefacestate(d.facestate, ws);
    Array1<double> u(r->geometry.gridgeom.nxsfaces);
    u.fill(-1.5);
    solvercoeffsv1d::computefacefrictionall(d, u, 10.0, 32.2);
    const double a = 60.0, rh = 60.0 / 26.0, k = a * std::pow(rh, 2.0 / 3.0) / (0.03 * test::fv1d_n_factor);
    for (int f = 1; f <= 4; ++f) EXPECT_REL(d.facefriction(f), 1.0 / (1.0 + 10.0 * 32.2 * 1.5 * a * a / (k * k)), 1e-12);
    // the eddy scale of the mixing term: R sqrt(g R) |u| A / K; a pass without it leaves it as
    // it was and gives the same friction factors
    EXPECT_REL(d.faceeddy(2), rh * std::sqrt(32.2 * rh) * 1.5 * a / k, 1e-12);
    const Array1<double> friction = d.facefriction;
    d.faceeddy.fill(-9.0);
    solvercoeffsv1d::computefacefrictionall(d, u, 10.0, 32.2, false);
    for (int f = 1; f <= 4; ++f) {
        EXPECT_EQ(d.facefriction(f), friction(f));
        EXPECT_EQ(d.faceeddy(f), -9.0);
    }
    // a dry face has no friction factor
    ws.fill(-1.0);
    gridbathstate1d::updatefacestate(d.facestate, ws);
    solvercoeffsv1d::computefacefrictionall(d, u, 10.0, 32.2);
    EXPECT_EQ(d.facefriction(2), 0.0);
    EXPECT_EQ(d.faceeddy(2), 0.0);
    // a dry face gets velocity 0, not 0/0
    Array1<double>& v = r->engine.facevel;
    Array1<double>& q = r->engine.faceflow;
    r->hydraulics.wsel_start.fill(-1.0);
    d.facebterm.fill(0.0);
    solvercoeffsv1d::computefacevelsv(d, v, q, r->control, r->hydraulics, ws);
    for (int f = 1; f <= 4; ++f) {
        EXPECT_EQ(v(f), 0.0) << f;
        EXPECT_EQ(q(f), 0.0) << f;
    }
    // a wet face without n has no conveyance: no friction factor, never 0/0
    ws.fill(3.0);
    gridbathstate1d::updatefacestate(d.facestate, ws);
    d.facestate.conv_chan.fill(0.0);
    solvercoeffsv1d::computefacefrictionall(d, u, 10.0, 32.2);
    EXPECT_EQ(d.facefriction(2), 0.0);
}

TEST(Fv1dEngineSW, PrismCellRisesByInflowVolumeOverPlanArea) {
    fv1d_network net = sw_reach(1, 100.0);
    fv1d_channel ch;
    ch.z_up = {10.0};
    ch.slope = {0.0};
    auto r = test::make_sw_region(net, ch, 30.0);
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int up = g.facecell_us(1), cell = g.facecell_ds(1);
    const int32_t ups[] = {up};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(ups, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 12.5;
    sw_start(*r, 2.0);
    for (int k = 0; k < 10; ++k) {
        sw_step(*r, k);
        EXPECT_REL(r->engine.cellwsel(cell), 12.0 + (k + 1) * 12.5 * 30.0 / 2000.0, 1e-13) << k;
    }
    EXPECT_EQ(r->engine.faceflow(1), 12.5);
}

// The structure-flow call-up of the region (the network run's, here a counter) is made by
// every outer iteration of a step, with the region's control; a region without one steps
// alike (nothing else calls it).
int structure_calls = 0;
const solvercontrol::SolverControl* structure_control = nullptr;
void count_structure_call(solvercontrol::SolverControl& control) {
    ++structure_calls;
    structure_control = &control;
}

TEST(Fv1dEngineSW, EachOuterIterationCallsUpThroughTheRegion) {
    fv1d_network net = sw_reach(4, 100.0);
    fv1d_channel ch;
    ch.z_up = {10.0};
    ch.slope = {0.001};
    auto with = test::make_sw_region(net, ch, 30.0), without = test::make_sw_region(net, ch, 30.0);
    for (SolverRegion1D* r : {with.get(), without.get()}) {
        const int32_t ups[] = {r->geometry.gridgeom.facecell_us(1)};
        hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(ups, 1));
        hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 12.5;
        sw_start(*r, 2.0);
    }
    with->structureflows1d = count_structure_call;
    structure_calls = 0;
    for (int k = 0; k < 3; ++k) {
        const int before = structure_calls;
        sw_step(*with, k);
        sw_step(*without, k);
        EXPECT_GE(structure_calls - before, 1) << "step " << k;
        EXPECT_LE(structure_calls - before, with->control.max_iter + 1) << "step " << k;
    }
    EXPECT_EQ(structure_control, &with->control);
    EXPECT_TRUE(with->engine.cellwsel == without->engine.cellwsel);
}

TEST(Fv1dEngineSW, LakeAtRestStaysAtRest) {
    fv1d_network net = sw_y();
    fv1d_channel ch;
    ch.z_up = {3.0, 2.0, 1.0};
    ch.slope = {0.002, 0.003, 0.001};
    auto r = test::make_sw_region(net, ch, 60.0);
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c) r->hydraulics.wsel_start(c) = 8.0;
    for (int k = 0; k < 100; ++k) sw_step(*r, k);
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c) EXPECT_ABS(r->engine.cellwsel(c), 8.0, 1e-12) << c;
    for (int f = 1; f <= r->geometry.gridgeom.nxsfaces; ++f) EXPECT_LT(std::fabs(r->engine.facevel(f)), 1e-8) << f;
}

// A hump of water in the Y network with closed ends (bound as in the diffusion-wave test:
// tol_inner x plan area per cell and step).
Array1<double> sw_hump(int threads, int steps, double* drift) {
    fv1d_network net = sw_y();
    fv1d_channel ch;
    ch.z_up = {3.0, 2.0, 1.0};
    ch.slope = {0.002, 0.003, 0.001};
    auto r = test::make_sw_region(net, ch, 10.0);
    r->control.num_threads = threads;
    sw_start(*r, 2.0);
    r->hydraulics.wsel_start(net.first_cell[0] + 1) += 1.5;
    double start = 0.0;
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c)
        if (r->geometry.bdrygeom.bdrycellflag(c) == 0)
            start += r->geometry.gridgeom.cellarea(c) * (r->hydraulics.wsel_start(c) - r->geometry.bath.cellminelev(c));
    double worst = 0.0;
    for (int k = 0; k < steps; ++k) {
        sw_step(*r, k);
        worst = std::max(worst, std::fabs(solverregion1d::getregionvolume(*r) - start) / start);
    }
    *drift = worst;
    omp_set_num_threads(1);
    return r->engine.cellwsel;
}

TEST(Fv1dEngineSW, VolumeConservedOverThousandSteps) {
    double drift = 1.0;
    sw_hump(1, 1000, &drift);
    EXPECT_LT(drift, 5.3e-7) << drift;
}

TEST(Fv1dEngineSW, ThreadCountDoesNotChangeTheResult) {
    double d1 = 0.0, d4 = 0.0;
    const Array1<double> w1 = sw_hump(1, 50, &d1);
    const Array1<double> w4 = sw_hump(4, 50, &d4);
    for (int c = 1; c <= w1.size(); ++c) EXPECT_REL(w4(c), w1(c), 1e-13) << c;
}

double sw_normal_depth(double q, double w, double n, double s) {
    double lo = 1e-6, hi = 100.0;
    for (int k = 0; k < 200; ++k) {
        const double y = 0.5 * (lo + hi);
        const double a = w * y, rh = a / (w + 2.0 * y);
        const double qy = 1.0 / test::fv1d_n_factor / n * a * std::pow(rh, 2.0 / 3.0) * std::sqrt(s);
        (qy < q ? lo : hi) = y;
    }
    return 0.5 * (lo + hi);
}

TEST(Fv1dEngineSW, SteadyUniformFlowReachesNormalDepth) {
    // 30 cells of 100 ft on slope 0.001, 200 ft^3/s in, normal-depth slope out; after 12,000 s
    // the face depths along the middle of the reach are within 0.5 % of Manning's normal depth
    fv1d_network net = sw_reach(30, 100.0);
    fv1d_channel ch;
    ch.z_up = {30.0};
    ch.slope = {0.001};
    std::vector<double> zf;
    auto r = test::make_sw_region(net, ch, 20.0, &zf);
    r->control.tol_inner = 1e-6;
    r->control.tol_outer = 1e-6;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t up[] = {g.facecell_us(1)};
    const int32_t dn[] = {g.facecell_ds(g.nxsfaces)};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(up, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 200.0;
    hydraulicsetup::sethydraulicsextbdrygrad(r->hydraulics, hydraulicsetup::list_of(dn, 1));
    hydraulicsetup::gethydraulicsextbdrygradval(r->hydraulics)(1) = -0.001;
    sw_start(*r, 3.0);
    for (int k = 0; k < 600; ++k) sw_step(*r, k);
    const double yn = sw_normal_depth(200.0, 20.0, 0.03, 0.001);
    for (int f = 10; f <= 22; ++f) {
        const double depth = r->engine.coeffsv.facestate.facewsel(f) - zf[f];
        EXPECT_LT(std::fabs(depth - yn) / yn, 0.005) << f << " " << depth << " " << yn;
        EXPECT_REL(r->engine.faceflow(f), 200.0, 0.005) << f;
    }
    Array1<double> bc(g.ncells);
    solverregion1d::postprocessregionbcflow(*r, bc);
    EXPECT_EQ(bc(up[0]), 200.0);
    EXPECT_REL(bc(dn[0]), 200.0, 0.005);
}

// The faces' Laplacians are built by the first step that mixes, and only then: a region
// without longitudinal mixing never holds them, and a mixing region whose Laplacians were
// built before its first step ends its steps with the same cell surfaces and face flows to
// the bit as one that builds them in its first step; the mixing moves the flows (the term is
// read). Truth: a region given its Laplacians by the builder before it steps.
TEST(Fv1dEngineSW, FaceLaplaciansAreBuiltByTheFirstStepThatMixes) {
    struct Case {
        double mixing;
        bool built_before;  // the Laplacians made before the first step
        bool held_after;    // the region holds them after its steps
    };
    const Case cases[] = {{0.0, false, false}, {0.8, false, true}, {0.8, true, true}};
    std::vector<Array1<double>> wsel, flow;
    for (const Case& c : cases) {
        fv1d_network net = sw_y();
        fv1d_channel ch;
        ch.z_up = {10.0, 10.0, 9.5};
        ch.slope = {0.002, 0.002, 0.002};
        auto r = test::make_sw_region(net, ch, 15.0);
        const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
        const int32_t in[] = {g.facecell_us(1)};
        hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(in, 1));
        hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 40.0;
        r->control.long_mixing = c.mixing;
        solvercoeffsv1d::SolverCoeffSV1D& d = r->engine.coeffsv;
        EXPECT_EQ(d.facelap.chan.ia.size(), 0) << c.mixing;
        if (c.built_before) facelaplace1d::initfacelaplace(d.facelap, g);
        sw_start(*r, 1.5);
        for (int k = 0; k < 5; ++k) sw_step(*r, k);
        EXPECT_EQ(d.facelap.chan.ia.size() > 0, c.held_after) << c.mixing << " " << c.built_before;
        wsel.push_back(r->engine.cellwsel);
        flow.push_back(r->engine.faceflow);
    }
    bool moved = false;
    for (long f = 1; f <= flow[0].size(); ++f) {
        moved = moved || flow[1](f) != flow[0](f);
        EXPECT_EQ(flow[1](f), flow[2](f)) << f;
    }
    for (long k = 1; k <= wsel[0].size(); ++k) EXPECT_EQ(wsel[1](k), wsel[2](k)) << k;
    EXPECT_TRUE(moved);
}

// A reach of `up` cells of 100 ft into a junction (50 ft branches) heading a reach of `down` cells.
fv1d_network drop_network(int up, int down) {
    fv1d_network net;
    net.njunctions = 1;
    net.branch_length = {50.0};
    fv1d_reach u, d;
    u.cell_length.assign(up, 100.0);
    u.ds_junction = 1;
    d.cell_length.assign(down, 100.0);
    d.us_junction = 1;
    net.reaches = {u, d};
    return net;
}

TEST(Fv1dEngineSW, DropIntoAJunctionPassesCriticalDepth) {
    // a reach of 8 cells of 100 ft (slope 0.001) ends 5 ft above the head of the reach below
    // its junction (50 ft branches), 200 ft^3/s in, a normal-depth slope out: the junction's
    // level lies under the upper reach's last face, which passes the flow at the critical depth
    // of the rectangle, (q^2 / (g w^2))^(1/3), within 1%, and never under 0.98 of it; the
    // reaches keep the flow
    fv1d_network net = drop_network(8, 6);
    fv1d_channel ch;
    ch.z_up = {20.0, 20.0 - 0.8 - 5.0};
    ch.slope = {0.001, 0.001};
    std::vector<double> zf;
    auto r = test::make_sw_region(net, ch, 10.0, &zf);
    r->control.tol_inner = 1e-6;
    r->control.tol_outer = 1e-6;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t end = net.last_xs[0];
    const int32_t in[] = {g.facecell_us(net.first_xs[0])};
    const int32_t out[] = {g.facecell_ds(net.last_xs[1])};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(in, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 200.0;
    hydraulicsetup::sethydraulicsextbdrygrad(r->hydraulics, hydraulicsetup::list_of(out, 1));
    hydraulicsetup::gethydraulicsextbdrygradval(r->hydraulics)(1) = -0.001;
    sw_start(*r, 2.5);
    const double yc = std::cbrt(200.0 * 200.0 / (r->control.gravity * 20.0 * 20.0));
    double least = 1e30;
    for (int k = 0; k < 600; ++k) {
        sw_step(*r, k);
        if (k >= 60) least = std::min(least, (r->engine.coeffsv.facestate.facewsel(end) - zf[end]) / yc);
    }
    const double depth = r->engine.coeffsv.facestate.facewsel(end) - zf[end];
    EXPECT_REL(depth, yc, 0.01) << depth << " " << yc;
    EXPECT_GT(least, 0.98);
    EXPECT_LT(r->engine.cellwsel(1), zf[end]);  // the junction stands under the face's invert
    for (int f = 1; f <= g.nxsfaces; ++f) EXPECT_REL(r->engine.faceflow(f), 200.0, 0.005) << f;
}

// A step whose outer iterations miss the tolerance and end on the best outer iterate put back
// reports what that iterate's own outer iteration gave: its face flows, velocities and levels
// are those of the same step stopped at the iteration that made it (a second region run alike
// up to that step, its iteration limit there the count at which the iterate was kept). The
// cases: the drop into a junction at long steps, the inflow raised and cut by turns.
struct RestoredCase {
    const char* name;
    double dt, theta, drop;
};
std::unique_ptr<SolverRegion1D> drop_region(const RestoredCase& c) {
    fv1d_network net = drop_network(6, 5);
    fv1d_channel ch;
    ch.z_up = {20.0, 20.0 - 0.6 - c.drop};
    ch.slope = {0.001, 0.001};
    auto r = test::make_sw_region(net, ch, c.dt);
    r->control.theta = c.theta;
    r->control.one_minus_theta = 1.0 - c.theta;
    r->control.tol_outer = 1e-12;
    r->control.max_iter = 8;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t in[] = {g.facecell_us(net.first_xs[0])};
    const int32_t out[] = {g.facecell_ds(net.last_xs[1])};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(in, 1));
    hydraulicsetup::sethydraulicsextbdrygrad(r->hydraulics, hydraulicsetup::list_of(out, 1));
    hydraulicsetup::gethydraulicsextbdrygradval(r->hydraulics)(1) = -0.001;
    sw_start(*r, 1.0);
    return r;
}

TEST(Fv1dEngineSW, StepEndingOnItsBestOuterIterateReportsThatIteratesFlows) {
    const RestoredCase cases[] = {{"drop 5 ft, 60 s", 60.0, 1.0, 5.0},
                                  {"drop 5 ft, 120 s, theta 0.6", 120.0, 0.6, 5.0},
                                  {"drop 2 ft, 300 s", 300.0, 1.0, 2.0}};
    for (const RestoredCase& c : cases) {
        auto a = drop_region(c), b = drop_region(c);
        bool found = false;
        for (int k = 0; k < 300 && !found; ++k) {
            const double q = k % 20 < 10 ? 900.0 : 20.0;
            for (SolverRegion1D* r : {a.get(), b.get()}) hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = q;
            sw_step(*a, k);
            const solverconvergence::SolverConvergence& conv = a->convergence;
            found = conv.restored && conv.restored_iter < conv.num_iter && conv.restored_iter >= 1 &&
                    a->engine.cellwsel == a->engine.cellwselbestouter;
            b->control.max_iter = found ? conv.restored_iter : a->control.max_iter;
            sw_step(*b, k);
            if (!found) continue;
            ASSERT_TRUE(a->engine.cellwsel == b->engine.cellwsel) << c.name << " step " << k;
            const Array1<double> &qa = a->engine.faceflow, &qb = b->engine.faceflow;
            for (long f = 1; f <= qa.size(); ++f) EXPECT_EQ(qa(f), qb(f)) << c.name << " step " << k << " face " << f;
            for (long f = 1; f <= a->engine.facevel.size(); ++f)
                EXPECT_EQ(a->engine.facevel(f), b->engine.facevel(f)) << c.name << " face " << f;
            const Array1<double> &za = a->engine.coeffsv.facestate.facewsel, &zb = b->engine.coeffsv.facestate.facewsel;
            for (long f = 1; f <= za.size(); ++f) EXPECT_EQ(za(f), zb(f)) << c.name << " face " << f;
        }
        EXPECT_TRUE(found) << c.name << ": no step ended on its best outer iterate put back";
    }
}

TEST(Fv1dEngineSW, VelocityDistributionCoefficient) {
    // a single sub-section carries the whole flow: beta = A (K^2 / A) / K^2 = 1; dry: 0
    fv1d_network net = sw_reach(3, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_sw_region(net, ch, 10.0);
    solvercoeffsv1d::SolverCoeffSV1D& d = r->engine.coeffsv;
    Array1<double> ws(r->geometry.gridgeom.ncells), vel(r->geometry.gridgeom.nxsfaces);
    ws.fill(3.0);
    vel.fill(2.5);
    gridbathstate1d::updatefacestate(d.facestate, ws);
    advection1d::initadvectioninivels(d.advect, d.facestate, vel);
    for (int f = 1; f <= 4; ++f) {
        EXPECT_REL(d.advect.betaface(f), 1.0, 1e-14);
        EXPECT_REL(d.advect.betavel(f), 2.5, 1e-14);
    }
    ws.fill(-1.0);
    gridbathstate1d::updatefacestate(d.facestate, ws);
    advection1d::initadvectioninivels(d.advect, d.facestate, vel);
    EXPECT_EQ(d.advect.betaface(2), 0.0);
}

TEST(Fv1dEngineSW, CutTrackingsAreReportedOncePerStep) {
    // a step whose back-trackings hit the crossing bound sends one warning line with the count
    fv1d_network net = sw_reach(2, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_sw_region(net, ch, 10.0);
    r->engine.coeffsv.trackcuts = 3;
    test::CaptureOutput out;
    solvercoeffsv1d::reporttrackcuts(r->engine.coeffsv);
    solvercoeffsv1d::reporttrackcuts(r->engine.coeffsv);
    EXPECT_EQ(out.text(), "Warning: 3 back-trackings of 1D face velocities were cut after 4096 cell crossings in this "
                          "time step\n");
}

}  // namespace
}  // namespace wep
