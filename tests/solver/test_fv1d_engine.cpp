// The 1D finite-volume engine with the diffusion-wave equations: matrix structure, g-terms,
// and region truths (a prism cell rises by inflow volume over plan area, a lake at rest stays
// at rest, volume is conserved over 1,000 steps, steady uniform flow reaches Manning normal
// depth, thread count does not change the result, a failed direct solve is a failed step).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <omp.h>

#include "solver/fv1d_region_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using solverregion1d::SolverRegion1D;
using test::fv1d_channel;
using test::fv1d_network;
using test::fv1d_reach;

fv1d_network eng_reach(int n, double len) {
    fv1d_network net;
    fv1d_reach r;
    r.cell_length.assign(n, len);
    net.reaches = {r};
    return net;
}

fv1d_network eng_y() {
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

// Starts every cell at its bottom + depth, or at the level given per cell.
void set_start(SolverRegion1D& r, double depth) {
    for (int c = 1; c <= r.geometry.gridgeom.ncells; ++c)
        r.hydraulics.wsel_start(c) = r.geometry.bath.cellminelev(c) + depth;
}

void step(SolverRegion1D& r, int k) {
    r.control.init_type = k == 0 ? 1 : 2;
    solverregion1d::solveregion(r);
}

TEST(Fv1dEngine, MatrixStructure) {
    // upstream end cell, one reach cell, downstream end cell: rows {1,2}, {1,2,3}, {2,3} in
    // the grid's numbering (reach cell 1, end cells 2 and 3)
    fv1d_network net = eng_reach(1, 100.0);
    gridgeometry1d::GridGeometry1D g;
    test::build(g, net);
    matrices::SparseMatrix_d m;
    solverengine1d::computematrixsolverconnectivity(m, g);
    EXPECT_EQ(m.ia(4) - 1, 7);
    EXPECT_EQ(solverengine1d::getmatrixsolvernzbound(g), 7);
    const std::vector<std::vector<int>> rows = {{1, 2, 3}, {1, 2}, {1, 3}};
    for (int i = 1; i <= 3; ++i) {
        std::vector<int> got;
        for (int k = m.ia(i); k < m.ia(i + 1); ++k) got.push_back(m.ja(k));
        EXPECT_EQ(got, rows[i - 1]) << i;
    }
    // a junction of three branches: itself and the three neighbouring reach cells
    fv1d_network y = eng_y();
    gridgeometry1d::GridGeometry1D gy;
    test::build(gy, y);
    matrices::SparseMatrix_d my;
    solverengine1d::computematrixsolverconnectivity(my, gy);
    EXPECT_EQ(my.ia(2) - my.ia(1), 4);
    EXPECT_EQ(my.ja(my.ia(1)), 1);
}

// The engine's diagonal slots, found once at its set-up, name each cell's own column in its
// row of the shared structure (truth: the row walked column by column).
TEST(Fv1dEngine, DiagonalSlotsNameEachCellsOwnColumn) {
    fv1d_network net = eng_y();
    fv1d_channel ch;
    ch.z_up = {3.0, 2.0, 1.0};
    ch.slope = {0.002, 0.003, 0.001};
    auto r = test::make_dw_region(net, ch, 60.0);
    const solverengine1d::SolverEngine1D& e = r->engine;
    const int n = r->geometry.gridgeom.ncells;
    ASSERT_EQ(e.diagslot.size(), n);
    for (int i = 1; i <= n; ++i) {
        int own = 0;
        for (int k = e.newtonmat.ia(i); k < e.newtonmat.ia(i + 1); ++k)
            if (e.newtonmat.ja(k) == i) own = k;
        EXPECT_EQ(e.diagslot(i), own) << i;
        EXPECT_GT(own, 0) << i;
    }
}

// g = -1/sqrt|S|; below the threshold (a level surface) 0 at a dry sub-section and -1e5 (the
// slope 1e-10) at a wet one, which joins its cells into one pool instead of closing the face.
TEST(Fv1dEngine, GTermsOfTheFaceLaw) {
    fv1d_network net = eng_reach(4, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 10.0);
    solvercoeffdw1d::SolverCoeffDW1D& d = r->engine.coeffdw;
    // gradients put in directly: the g-term rule alone
    const double s[] = {4e-20, 1e-21, -1e-4, 1e-4, 0.0};
    const double g[] = {-5e9, -1e5, -100.0, -100.0, -1e5};
    Array1<double> grad(5), out(5);
    for (int k = 0; k < 5; ++k) grad(k + 1) = s[k];
    d.facewsgrad_chan = grad;
    d.gterm_chan.allocate(5);
    // the whole-array and the one-face forms agree on the rule
    Array1<double> ws(r->geometry.gridgeom.ncells);
    ws.fill(5.0);
    d.facestate.facehydrad_chan.fill(1.0);
    d.facestate.facehydrad_left.fill(0.0);
    d.facestate.facehydrad_right.fill(0.0);
    solvercoeffdw1d::computefacegtermall(d, ws);
    for (int f = 1; f <= 5; ++f) {
        EXPECT_REL(d.gterm_chan(f), -1e5, 1e-15);  // level wet channel: one pool
        EXPECT_EQ(d.gterm_left(f), 0.0);           // level dry overbank: closed
    }
    for (int k = 0; k < 5; ++k) {
        // one face with the two cells set to give the gradient s over the 100 ft dual length
        const int f = 3;
        Array1<double> w(r->geometry.gridgeom.ncells);
        w.fill(0.0);
        w(r->geometry.gridgeom.facecell_ds(f)) = s[k] * 100.0;
        const std::array<double, 3> t = solvercoeffdw1d::computefacegtermone(d, w, f);
        EXPECT_REL(t[0], g[k], 1e-6) << s[k];
        EXPECT_EQ(t[1], 0.0);  // dry overbanks
    }
}

// A wet face level at the coefficients' surfaces takes its g-term from the iterate's gradient,
// no steeper than that of the slope 1e-10; a sloped face keeps its own, a dry one stays 0.
// Truth: -1/sqrt|S| of the iterate's gradient over the 100 ft dual length.
TEST(Fv1dEngine, LevelWetFacesTakeTheGradientOfTheIterate) {
    fv1d_network net = eng_reach(4, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 10.0);
    solvercoeffdw1d::SolverCoeffDW1D& d = r->engine.coeffdw;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int f = 3, to = g.facecell_ds(f);
    const struct {
        const char* name;
        double w0_to, w_to;  // the to-cell at the start and in the iterate (the others at 5)
        double rad;          // channel hydraulic radius of the faces
        double expected;
    } cases[] = {
        {"level start, sloped iterate", 5.0, 5.0 + 1e-4 * 100.0, 1.0, -100.0},
        {"level start, level iterate", 5.0, 5.0, 1.0, -1e5},
        {"level start, round-off iterate", 5.0, 5.0 + 1e-19, 1.0, -1e5},
        {"sloped start keeps its g-term", 5.0 + 4e-4 * 100.0, 5.0 + 1e-4 * 100.0, 1.0, -50.0},
        {"dry face stays closed", 5.0, 5.0 + 1e-4 * 100.0, 0.0, 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Array1<double> w0(g.ncells), w(g.ncells);
        w0.fill(5.0);
        w.fill(5.0);
        w0(to) = k.w0_to;
        w(to) = k.w_to;
        d.facestate.facehydrad_chan.fill(k.rad);
        d.facestate.facehydrad_left.fill(0.0);
        d.facestate.facehydrad_right.fill(0.0);
        solvercoeffdw1d::computefacegtermall(d, w0);
        solvercoeffdw1d::computefacegtermlevel(d, w);
        EXPECT_REL(d.gterm_chan(f), k.expected, 1e-6);
        EXPECT_EQ(d.gterm_left(f), 0.0);
    }
}

// An inflow into a level pool spreads through its wet level faces in the first step: every
// cell of a flat reach rises (before the mend the level faces were closed and only the cell at
// the inflow took water), and the region gains the inflow volume.
TEST(Fv1dEngine, InflowIntoALevelPoolSpreadsInItsFirstStep) {
    fv1d_network net = eng_reach(6, 100.0);
    fv1d_channel ch;
    ch.z_up = {10.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 30.0);
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t ups[] = {g.facecell_us(1)};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(ups, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 50.0;
    set_start(*r, 2.0);
    r->control.tol_inner = 1e-6;
    r->control.tol_outer = 1e-6;
    step(*r, 0);
    EXPECT_FALSE(r->convergence.not_converged);
    int last = 0;  // the reach cell at the far end
    for (int c = 1; c <= g.ncells; ++c) {
        if (r->geometry.bdrygeom.bdrycellflag(c) != 0) continue;
        EXPECT_GT(r->engine.cellwsel(c), 12.0 + 1e-6) << "cell " << c;
        last = c;
    }
    ASSERT_GT(last, 0);
    // 6 cells of 100 ft by 20 ft, 2 ft deep, and 50 ft^3/s over 30 s
    EXPECT_REL(solverregion1d::getregionvolume(*r), 6 * 100.0 * 20.0 * 2.0 + 50.0 * 30.0, 1e-9);
}

TEST(Fv1dEngine, PrismCellRisesByInflowVolumeOverPlanArea) {
    fv1d_network net = eng_reach(1, 100.0);
    fv1d_channel ch;
    ch.z_up = {10.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 30.0);
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int up = g.facecell_us(1), cell = g.facecell_ds(1);
    const int32_t ups[] = {up};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(ups, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 12.5;
    set_start(*r, 2.0);
    const double plan = 20.0 * 100.0;
    for (int k = 0; k < 10; ++k) {
        step(*r, k);
        // 12.5 ft^3/s over 30 s per step onto 2000 ft^2
        EXPECT_REL(r->engine.cellwsel(cell), 12.0 + (k + 1) * 12.5 * 30.0 / plan, 1e-13) << k;
        EXPECT_FALSE(r->convergence.not_converged);
    }
    EXPECT_REL(solverregion1d::getregionvolume(*r), plan * 2.0 + 10 * 12.5 * 30.0, 1e-13);
    EXPECT_EQ(r->engine.volimbalance, 0.0);
}

TEST(Fv1dEngine, LakeAtRestStaysAtRest) {
    fv1d_network net = eng_y();
    fv1d_channel ch;
    ch.z_up = {3.0, 2.0, 1.0};
    ch.slope = {0.002, 0.003, 0.001};
    std::vector<double> zf;
    auto r = test::make_dw_region(net, ch, 60.0, &zf);
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c) r->hydraulics.wsel_start(c) = 8.0;
    for (int k = 0; k < 100; ++k) step(*r, k);
    const solvercoeffdw1d::SolverCoeffDW1D& d = r->engine.coeffdw;
    // The level faces conduct (one pool), so the first solve moves the surface by round-off,
    // which the diffusion-wave law, stiff at such slopes, carries on: the pool stays level
    // within 1e-6 ft (3e-7 ft after 100 steps), its faces' velocities below 1e-4 ft/s. Closed level faces kept it at
    // 8.0 to 1e-12 and its velocities below 1e-8 ft/s.
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c) EXPECT_ABS(r->engine.cellwsel(c), 8.0, 1e-6) << c;
    for (int f = 1; f <= r->geometry.gridgeom.nxsfaces; ++f) {
        const double q = d.facestate.conv_chan(f) * d.gterm_chan(f) * d.facewsgrad_chan(f);
        // the 2D pool's norm: the round-off that the level faces pass (3e-5 ft/s at most here)
        EXPECT_LT(std::fabs(q / d.facestate.facearea_chan(f)), 1e-4) << f;
    }
}

// A hump of water in the Y network with closed ends. The cell balances hold to the Newton
// tolerance: each step may leave at most tol_inner x plan area (ft^3) per cell, so after 1,000
// steps of 15 cells of at most 2,000 ft^2 the total volume (57,000 ft^3) is within 1,000 x 15 x
// 1e-9 x 2,000 / 57,000 = 5.3e-7 of the start volume (relative).
// The Y network at rest 2 ft deep but for a hump of 1.5 ft in the second cell of its first reach.
std::unique_ptr<SolverRegion1D> hump_region() {
    fv1d_network net = eng_y();
    fv1d_channel ch;
    ch.z_up = {3.0, 2.0, 1.0};
    ch.slope = {0.002, 0.003, 0.001};
    auto r = test::make_dw_region(net, ch, 20.0);
    set_start(*r, 2.0);
    r->hydraulics.wsel_start(net.first_cell[0] + 1) += 1.5;
    return r;
}

Array1<double> run_hump(int threads, int steps, double* drift) {
    auto r = hump_region();
    r->control.num_threads = threads;
    step(*r, 0);
    // volume at the start, from the start surfaces
    double start = 0.0;
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c)
        if (r->geometry.bdrygeom.bdrycellflag(c) == 0)
            start += r->geometry.gridgeom.cellarea(c) * (r->hydraulics.wsel_start(c) - r->geometry.bath.cellminelev(c));
    double worst = 0.0;
    for (int k = 1; k < steps; ++k) {
        step(*r, k);
        worst = std::max(worst, std::fabs(solverregion1d::getregionvolume(*r) - start) / start);
    }
    *drift = worst;
    omp_set_num_threads(1);
    return r->engine.cellwsel;
}

TEST(Fv1dEngine, VolumeConservedOverThousandSteps) {
    double drift = 1.0;
    const Array1<double> w1 = run_hump(1, 1000, &drift);
    EXPECT_LT(drift, 5.3e-7) << drift;
    // the water has spread: the hump is gone
    double lo = 1e30, hi = -1e30;
    for (int c = 1; c <= w1.size(); ++c) {
        lo = std::min(lo, w1(c));
        hi = std::max(hi, w1(c));
    }
    EXPECT_GT(hi - lo, 0.0);
}

TEST(Fv1dEngine, ThreadCountDoesNotChangeTheResult) {
    double d1 = 0.0, d4 = 0.0;
    const Array1<double> w1 = run_hump(1, 50, &d1);
    const Array1<double> w4 = run_hump(4, 50, &d4);
    for (int c = 1; c <= w1.size(); ++c) EXPECT_REL(w4(c), w1(c), 1e-13) << c;
}

// Once the last step is solved the engine gives back its step work: the matrices, the direct
// solver's data, the coefficient data and the work arrays go, the state the results and the
// ending volumes read (cell surfaces, face velocities and flows) stays to the bit, and the
// region's later release still finds a consistent record.
TEST(Fv1dEngine, StepWorkReleaseKeepsTheState) {
    auto r = hump_region();
    for (int k = 0; k < 5; ++k) step(*r, k);
    solverengine1d::SolverEngine1D& e = r->engine;
    const Array1<double> ws = e.cellwsel, vel = e.facevel, flow = e.faceflow;
    ASSERT_TRUE(e.coefmat.a.allocated() && e.rhs.allocated() && e.diagslot.allocated());
    solverengine1d::releaseworkarrays(e);
    for (const Array1<double>* a : {&e.rhs, &e.residual, &e.correction, &e.cellvolold, &e.cellwselprev,
                                    &e.cellwselbestinner, &e.cellwselbestouter, &e.cellwork})
        EXPECT_FALSE(a->allocated());
    EXPECT_FALSE(e.cellcounted.allocated());
    EXPECT_FALSE(e.diagslot.allocated());
    EXPECT_FALSE(e.coefmat.a.allocated());
    EXPECT_FALSE(e.newtonmat.a.allocated());
    EXPECT_FALSE(e.iscellstatecurrent);
    const struct {
        const Array1<double>& kept;
        const Array1<double>& now;
    } state[] = {{ws, e.cellwsel}, {vel, e.facevel}, {flow, e.faceflow}};
    for (const auto& s : state) {
        ASSERT_EQ(s.now.size(), s.kept.size());
        for (long i = s.kept.lbound(); i <= s.kept.ubound(); ++i) EXPECT_EQ(std::bit_cast<std::uint64_t>(s.now(i)), std::bit_cast<std::uint64_t>(s.kept(i))) << i;
    }
    solverregion1d::deallocatesolverregion(*r);
    EXPECT_EQ(e.cellwsel.size(), 0);
}

// Manning normal depth of a rectangle, by bisection (independent of the solver).
double normal_depth(double q, double w, double n, double s) {
    double lo = 1e-6, hi = 100.0;
    for (int k = 0; k < 200; ++k) {
        const double y = 0.5 * (lo + hi);
        const double a = w * y, rh = a / (w + 2.0 * y);
        const double qy = 1.0 / test::fv1d_n_factor / n * a * std::pow(rh, 2.0 / 3.0) * std::sqrt(s);
        (qy < q ? lo : hi) = y;
    }
    return 0.5 * (lo + hi);
}

TEST(Fv1dEngine, SteadyUniformFlowReachesNormalDepth) {
    // 30 cells of 100 ft on slope 0.001, 200 ft^3/s in at the top, normal-depth slope at the
    // bottom; after 12,000 s the face depths along the middle of the reach are within 0.5 %
    // of Manning's normal depth
    fv1d_network net = eng_reach(30, 100.0);
    fv1d_channel ch;
    ch.z_up = {30.0};
    ch.slope = {0.001};
    std::vector<double> zf;
    auto r = test::make_dw_region(net, ch, 30.0, &zf);
    r->control.tol_inner = 1e-6;
    r->control.tol_outer = 1e-6;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t up[] = {g.facecell_us(1)};
    const int32_t dn[] = {g.facecell_ds(g.nxsfaces)};
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(up, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 200.0;
    hydraulicsetup::sethydraulicsextbdrygrad(r->hydraulics, hydraulicsetup::list_of(dn, 1));
    hydraulicsetup::gethydraulicsextbdrygradval(r->hydraulics)(1) = -0.001;
    set_start(*r, 2.0);
    for (int k = 0; k < 400; ++k) step(*r, k);
    const double yn = normal_depth(200.0, 20.0, 0.03, 0.001);
    for (int f = 10; f <= 22; ++f) {
        const double depth = r->engine.coeffdw.facestate.facewsel(f) - zf[f];
        EXPECT_LT(std::fabs(depth - yn) / yn, 0.005) << f << " " << depth << " " << yn;
    }
    // after the step: every face carries the inflow (0.5 %), the top face its stored flow,
    // the bottom face the normal-depth flow out; velocities are flow over area
    solverregion1d::postprocessregionvelocities(*r);
    const solverengine1d::SolverEngine1D& e = r->engine;
    EXPECT_EQ(e.faceflow(1), 200.0);
    for (int f = 2; f <= g.nxsfaces; ++f) {
        EXPECT_REL(e.faceflow(f), 200.0, 0.005) << f;
        EXPECT_REL(e.facevel(f), e.faceflow(f) / r->engine.coeffdw.facestate.facearea_chan(f), 1e-12) << f;
    }
    // boundary flows per cell: the stored inflow and the normal-depth outflow (positive out)
    Array1<double> bc(g.ncells), vol(g.ncells);
    solverregion1d::postprocessregionbcflow(*r, bc);
    solverregion1d::postprocessregionbcvol(*r, vol);
    EXPECT_EQ(bc(up[0]), 200.0);
    EXPECT_REL(bc(dn[0]), 200.0, 0.005);
    EXPECT_EQ(bc(dn[0]), e.faceflow(g.nxsfaces));
    for (int c = 1; c <= g.ncells; ++c) {
        if (c != up[0] && c != dn[0]) {
            EXPECT_EQ(bc(c), 0.0);
        }
        EXPECT_REL(vol(c), 30.0 * bc(c), 1e-15);
    }
}

// The same reach ending at a rating-curve boundary whose curve is the normal-depth relation
// of the channel (stages of the bottom face's invert plus 0.25 to 6 ft, Manning's flows):
// at steady state the outflow is the inflow (0.5 %) and the bottom face stands at normal
// depth (1 %), so the boundary reads its curve at the face's water surface.
TEST(Fv1dEngine, RatingCurveBoundaryTakesItsCurveFlow) {
    fv1d_network net = eng_reach(30, 100.0);
    fv1d_channel ch;
    ch.z_up = {30.0};
    ch.slope = {0.001};
    std::vector<double> zf;
    auto r = test::make_dw_region(net, ch, 30.0, &zf);
    r->control.tol_inner = 1e-6;
    r->control.tol_outer = 1e-6;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t up[] = {g.facecell_us(1)};
    const int32_t dn[] = {g.facecell_ds(g.nxsfaces)};
    const int32_t curve[] = {1};
    ratingcurves::RatingCurves& rc = r->geometry.ratcurves;
    ratingcurves::allocateratingcurves(rc, 1);
    ratingcurves::allocateratingcurve(rc.curves(1), 24);
    const double zb = zf[g.nxsfaces];
    for (int k = 1; k <= 24; ++k) {
        const double y = 0.25 * k, a = 20.0 * y, rh = a / (20.0 + 2.0 * y);
        rc.curves(1).stage(k) = zb + y;
        rc.curves(1).flow(k) = 1.0 / test::fv1d_n_factor / 0.03 * a * std::pow(rh, 2.0 / 3.0) * std::sqrt(0.001);
    }
    ratingcurvestate::initratcstate(r->engine.coeffdw.ratcstate, rc);
    hydraulicsetup::sethydraulicsextbdryflow(r->hydraulics, hydraulicsetup::list_of(up, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(r->hydraulics)(1) = 200.0;
    hydraulicsetup::sethydraulicsextbdryratc(r->hydraulics, hydraulicsetup::list_of(dn, 1), hydraulicsetup::list_of(curve, 1));
    set_start(*r, 2.0);
    for (int k = 0; k < 400; ++k) step(*r, k);
    solverregion1d::postprocessregionvelocities(*r);
    EXPECT_REL(r->engine.faceflow(g.nxsfaces), 200.0, 0.005);
    const double yn = normal_depth(200.0, 20.0, 0.03, 0.001);
    EXPECT_REL(r->engine.coeffdw.facestate.facewsel(g.nxsfaces) - zb, yn, 0.01);
}

TEST(Fv1dEngine, StageBoundariesAndTheirFlows) {
    // a flat reach between a stage of 10.2 upstream and 10.0 downstream: steady flow from the
    // top; the upstream boundary flow is negative (water enters), the downstream one positive
    fv1d_network net = eng_reach(6, 100.0);
    fv1d_channel ch;
    ch.z_up = {5.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 60.0);
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int32_t ends[] = {g.facecell_us(1), g.facecell_ds(g.nxsfaces)};
    hydraulicsetup::sethydraulicsextbdryh(r->hydraulics, hydraulicsetup::list_of(ends, 2));
    hydraulicsetup::gethydraulicsextbdryhval(r->hydraulics)(1) = 10.2;
    hydraulicsetup::gethydraulicsextbdryhval(r->hydraulics)(2) = 10.0;
    for (int c = 1; c <= g.ncells; ++c) r->hydraulics.wsel_start(c) = 10.0;
    for (int k = 0; k < 200; ++k) step(*r, k);
    EXPECT_EQ(r->engine.cellwsel(ends[0]), 10.2);
    EXPECT_EQ(r->engine.cellwsel(ends[1]), 10.0);
    Array1<double> bc(g.ncells);
    solverregion1d::postprocessregionbcflow(*r, bc);
    EXPECT_LT(bc(ends[0]), 0.0);
    EXPECT_GT(bc(ends[1]), 0.0);
    EXPECT_REL(-bc(ends[0]), bc(ends[1]), 1e-6);  // steady: what enters leaves
    solverregion1d::postprocessregionvelocities(*r);
    // a stage face holds its flow oriented out of the region, an interior face along its direction
    EXPECT_REL(r->engine.faceflow(1), bc(ends[0]), 1e-12);
    EXPECT_REL(r->engine.faceflow(3), -bc(ends[0]), 1e-6);
    // the time-weighted surface is formed without dividing by theta: theta = 0 gives the
    // start surfaces and finite flows
    r->control.theta = 0.0;
    r->control.one_minus_theta = 1.0;
    solvercoeffdw1d::computefaceveldw(r->engine.coeffdw, r->engine.facevel, r->engine.faceflow, r->control,
                                      r->hydraulics.wsel_start, r->engine.cellwsel);
    for (int c = 1; c <= g.ncells; ++c) EXPECT_EQ(r->engine.coeffdw.cellwsel_coef(c), r->hydraulics.wsel_start(c));
    for (int f = 1; f <= g.nxsfaces; ++f) EXPECT_TRUE(std::isfinite(r->engine.faceflow(f))) << f;
}

TEST(Fv1dEngine, FailedDirectSolveIsAFailedStep) {
    // a cell whose table has no surface area and no faces that carry flow: the Newton matrix
    // is singular; the step keeps finite water surfaces and is marked not converged
    fv1d_network net = eng_reach(2, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 10.0);
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c) {
        gridbathcell1d::GridBathCell1D& cell = r->geometry.bath.bathcells(c);
        if (cell.npts == 0) continue;
        cell.surfarea.fill(0.0);
        cell.volume.fill(0.0);
    }
    set_start(*r, 2.0);
    step(*r, 0);
    EXPECT_TRUE(r->convergence.not_converged);
    for (int c = 1; c <= r->geometry.gridgeom.ncells; ++c) EXPECT_TRUE(std::isfinite(r->engine.cellwsel(c))) << c;
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

TEST(Fv1dRegion, ThreadRuleAndSetUpByEquationSet) {
    // a positive count is applied before an operation, 0 leaves the count as it was
    fv1d_network net = eng_reach(2, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 10.0);
    omp_set_num_threads(2);
    r->control.num_threads = 0;
    solverregion1d::getregionvolume(*r);
    EXPECT_EQ(omp_get_max_threads(), 2);
    solverregion1d::setparallel(*r, 0);
    EXPECT_EQ(omp_get_max_threads(), 2);
    r->control.num_threads = 3;
    solverregion1d::getregionvolume(*r);
    EXPECT_EQ(omp_get_max_threads(), 3);
    omp_set_num_threads(1);
    // the diffusion-wave set keeps no start-of-step face velocities, the shallow-water set
    // keeps one per face at the largest double
    EXPECT_EQ(r->hydraulics.face_vel_start.size(), 0);
    fv1d_network net2 = eng_reach(2, 100.0);
    auto s = std::make_unique<SolverRegion1D>();
    test::fill_region_geometry(*s, net2, ch);
    s->control.solver_type = 2;
    solverregion1d::initregionsolver(*s);
    ASSERT_EQ(s->hydraulics.face_vel_start.size(), s->geometry.gridgeom.nxsfaces);
    EXPECT_EQ(s->hydraulics.face_vel_start(1), std::numeric_limits<double>::max());
    // releasing without freeing the matrices keeps them; the default frees them
    solverregion1d::allocatesolverregion(*r);
    EXPECT_GT(r->engine.coefmat.a.size(), 0);
    solverregion1d::deallocatesolverregion(*r);
    EXPECT_EQ(r->engine.coefmat.a.size(), 0);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

TEST(Fv1dEngine, VolumeImbalanceOfDryCells) {
    // a pump face whose from-cell is dry with residual -3 gives that cell -3; a negative flow
    // looks at the to-cell; a flow of 0 adds nothing; with source flows every dry cell counts
    fv1d_network net = eng_reach(3, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 10.0);
    solverengine1d::SolverEngine1D& e = r->engine;
    const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
    const int from = g.facecell_us(2), to = g.facecell_ds(2);
    const int32_t faces[] = {2};
    hydraulicsetup::sethydraulicsfacebdrypump(r->hydraulics, hydraulicsetup::list_of(faces, 1));
    for (int c = 1; c <= g.ncells; ++c) {
        e.cellwsel(c) = 1.0;
        e.residual(c) = 0.0;
    }
    e.cellwsel(from) = e.cellwsel(to) = -1.0;  // below the bottom at 0: dry
    e.residual(from) = -3.0;
    e.residual(to) = -4.0;
    const struct { double q, from_part, to_part; } cases[] = {{2.0, -3.0, 0.0}, {-2.0, 0.0, -4.0}, {0.0, 0.0, 0.0}};
    for (const auto& c : cases) {
        hydraulicsetup::gethydraulicsfacebdrypumpval(r->hydraulics)(1) = c.q;
        r->hydraulics.has_source_flow = false;
        solverengine1d::computecellvolimbalance(e, r->hydraulics);
        EXPECT_EQ(e.cellwork(from), c.from_part) << c.q;
        EXPECT_EQ(e.cellwork(to), c.to_part) << c.q;
        EXPECT_EQ(e.volimbalance, c.from_part + c.to_part);
    }
    r->hydraulics.has_source_flow = true;
    solverengine1d::computecellvolimbalance(e, r->hydraulics);
    EXPECT_EQ(e.volimbalance, -7.0);
}

TEST(Fv1dEngine, IterationLimitAndEquationSetZero) {
    fv1d_network net = eng_reach(3, 100.0);
    fv1d_channel ch;
    ch.z_up = {0.0};
    ch.slope = {0.0};
    auto r = test::make_dw_region(net, ch, 10.0);
    set_start(*r, 2.0);
    // a limit of 0 takes no Newton step; with the switch on the step is not converged
    r->control.max_iter = 0;
    step(*r, 0);
    EXPECT_EQ(r->convergence.num_iter, 0);
    EXPECT_TRUE(r->convergence.not_converged);
    EXPECT_EQ(r->convergence.outer_correction, std::numeric_limits<double>::max());
    // with the switch off the same step is not marked
    r->control.check_outer_conv = false;
    step(*r, 0);
    EXPECT_FALSE(r->convergence.not_converged);
    // equation set 0: nothing changes, not even the preparation
    r->control.max_iter = 20;
    r->control.solver_type = 0;
    r->engine.cellwsel.fill(-7.0);
    step(*r, 0);
    EXPECT_EQ(r->engine.cellwsel(1), -7.0);
    // a step whose first residual is already converged still takes one Newton step
    r->control.solver_type = 1;
    r->control.check_outer_conv = true;
    step(*r, 0);
    EXPECT_EQ(r->convergence.num_iter, 1);
    EXPECT_FALSE(r->convergence.not_converged);
}

}  // namespace
}  // namespace wep
