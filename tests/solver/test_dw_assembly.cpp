// The diffusion-wave continuity rows: hand-computed rows of two cells, every boundary
// kind, conservation over closed boundaries, and the partial-grid rows.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "grid_test_stop.h"
#include "test_dw_fixture.h"

namespace wep {
namespace {

using test::DwArea;

// Two 100 ft squares side by side: cell 1 (x = 50) and cell 2 (x = 150); only the face
// between them (weights -1/100 and +1/100) has a conveyance unless a case gives one.
struct TwoCells : DwArea {
    int32_t mid = 0;  // the face between cells 1 and 2
    TwoCells() : DwArea(test::cartesian_mesh(2, 1, 100.0, 100.0)) {
        for (int32_t f = 1; f <= g().nfaces; ++f)
            if (interior_face(f)) mid = f;
        c.facestate.faceconv.fill(0.0);
        c.gterm.fill(0.0);
        c.facestate.faceconv(mid) = 100.0;
        c.gterm(mid) = -10.0;
        s.wsel_start = Array1<double>(g().ncells);
        s.wsel_start(1) = 3.0;
        s.wsel_start(2) = 1.0;
    }
    double at(int32_t i, int32_t j) const { return matrices::getentry_d(a, i, j); }
    // A virtual cell of cell 1 and its face.
    std::pair<int32_t, int32_t> virtual_of_1() const {
        for (int32_t v = 1; v <= g().ncells; ++v)
            if (is_virtual(v) && geo->bdry.bdryinteriorcell(v) == 1) return {v, geo->bdry.bdrycellface(v)};
        return {0, 0};
    }
};

TEST(DwAssembly, TwoCellsByHand) {
    for (double theta : {1.0, 0.5}) {
        SCOPED_TRACE(theta);
        TwoCells t;
        t.ctl.dt = 2.0;
        t.set_theta(theta);
        solvercoeffdw::computecoeffdw(t.c, t.a, t.b, t.ctl, t.s, t.pgs);
        EXPECT_EQ(t.at(1, 1), 20.0 * theta);
        EXPECT_EQ(t.at(1, 2), -20.0 * theta);
        EXPECT_EQ(t.at(2, 1), -20.0 * theta);
        EXPECT_EQ(t.at(2, 2), 20.0 * theta);
        const double q = (1.0 - theta) * (20.0 * 3.0 - 20.0 * 1.0);  // W0 = 3 and 1: 10 W0_L - 10 W0_R at theta = 0.5
        EXPECT_EQ(t.b(1), -q);
        EXPECT_EQ(t.b(2), q);
        // closed virtual cells: [1 at itself, -1 at the interior cell], b = 0
        for (int32_t v = 3; v <= t.g().ncells; ++v) {
            const int32_t i = t.geo->bdry.bdryinteriorcell(v);
            EXPECT_EQ(t.at(v, v), 1.0);
            EXPECT_EQ(t.at(v, i), -1.0);
            EXPECT_EQ(t.b(v), 0.0);
        }
    }
}

// One boundary condition at a virtual cell v of cell 1 whose face has K = 5000 and
// g = -10 (normal distance 50 ft); theta = 1.
struct KindCase {
    const char* name;
    int8_t code;
    double value, value2, dt;
    double b1;      // b of cell 1
    double bv;      // b of the virtual cell
    bool diag_only; // the virtual cell's row is its diagonal alone
};

TEST(DwAssembly, BoundaryKindsOfOneFace) {
    const KindCase cases[] = {
        {"closed", hydraulicsetup::cell_closed, 0, 0, 1, 0.0, 0.0, false},
        {"flow out", hydraulicsetup::cell_flow, 10, 0, 60, -600.0, 0.0, false},
        {"flow in", hydraulicsetup::cell_flow, -10, 0, 60, 600.0, 0.0, false},
        {"normal depth, rising outward", hydraulicsetup::cell_grad, 0.0004, 0, 1, 100.0, 50 * 0.0004, false},
        {"normal depth, falling outward", hydraulicsetup::cell_grad, -0.0004, 0, 1, -100.0, 50 * -0.0004, false},
        {"normal depth below 1e-10", hydraulicsetup::cell_grad, 5e-11, 0, 1, 0.0, 50 * 5e-11, false},
        {"friction slope", hydraulicsetup::cell_fgrad, 0.0004, 0, 1, 100.0, 50 * 0.0004, false},
        {"third slope kind", hydraulicsetup::cell_igrad, -0.0004, 0, 1, -100.0, 50 * -0.0004, false},
        {"rating curve", hydraulicsetup::cell_ratc, 7, 0, 2, -14.0, 0.0, false},
        {"flow and velocity: the flow", hydraulicsetup::cell_flowvel, 3, 9, 2, -6.0, 0.0, false},
        // a stage face is an ordinary face: weights -1/50 (cell 1) and +1/50 (v)
        {"stage", hydraulicsetup::cell_stage, 4.0, 0, 1, 0.0, 4.0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TwoCells t;
        const auto [v, f] = t.virtual_of_1();
        ASSERT_NE(v, 0);
        t.c.facestate.faceconv(f) = 5000.0;
        t.c.gterm(f) = -10.0;
        t.s.wsel_start = Array1<double>(t.g().ncells);  // W0 = 0: no (1 - theta) terms
        t.declare(k.code, v, k.value, k.value2, f);
        t.ctl.dt = k.dt;
        t.set_theta(1.0);
        solvercoeffdw::computecoeffdw(t.c, t.a, t.b, t.ctl, t.s, t.pgs);
        EXPECT_REL(t.b(1), k.b1, 1e-14);
        EXPECT_REL(t.b(v), k.bv, 1e-14);
        // the middle face gives 10 dt; a stage face adds K g dt / 50 = 1000 dt
        const bool stage = k.code == hydraulicsetup::cell_stage;
        EXPECT_REL(t.at(1, 1), 10.0 * k.dt + (stage ? 1000.0 * k.dt : 0.0), 1e-14);
        EXPECT_EQ(t.at(1, v), stage ? -1000.0 * k.dt : 0.0);
        EXPECT_EQ(t.at(v, v), 1.0);
        EXPECT_EQ(t.at(v, 1), k.diag_only ? 0.0 : -1.0);
    }
}

// With every boundary closed the face flows only move water between real cells: over
// the real cells the sums of (A W) and of b vanish for any W; internal and source flows
// are the only net terms of b, each taken with full weight (a cell listed twice takes
// both of its flows).
TEST(DwAssembly, ClosedAreaConservesVolume) {
    DwArea ar(test::triangle_mesh(4, 3, 10.0, 2));
    ar.ctl.dt = 10.0;
    ar.set_theta(0.6);
    const Array1<double> w0 = test::random_array(ar.g().ncells, 21, 4.0, 6.0);
    const Array1<double> w = test::random_array(ar.g().ncells, 22, 4.0, 6.0);
    ar.outer(w0, w);
    double saw = 0, sb = 0, scale = 0;
    for (int32_t i = 1; i <= ar.g().ncells; ++i) {
        if (ar.is_virtual(i)) continue;
        saw += ar.aw(i, w);
        sb += ar.b(i);
        scale += std::fabs(ar.aw(i, w)) + std::fabs(ar.b(i));
    }
    ASSERT_GT(scale, 1.0);
    EXPECT_ABS(saw, 0.0, 1e-12 * scale);
    EXPECT_ABS(sb, 0.0, 1e-12 * scale);

    ar.declare(hydraulicsetup::cell_int_flow, 3, 2.0);
    ar.declare(hydraulicsetup::cell_int_flow, 5, -0.5);
    ar.declare(hydraulicsetup::cell_int_flow, 3, 1.0);
    ar.s.source_flow(7) = 0.25;
    ar.s.source_flow(1) = 9.0;  // not read while the flag is clear
    ar.s.has_source_flow = false;
    ar.outer(w0, w);
    const Array1<double> no_source = ar.b;
    ar.s.has_source_flow = true;
    ar.outer(w0, w);
    sb = 0;
    for (int32_t i = 1; i <= ar.g().ncells; ++i)
        if (!ar.is_virtual(i)) sb += ar.b(i);
    EXPECT_ABS(sb, -10.0 * (2.0 - 0.5 + 1.0 + 0.25 + 9.0), 1e-12 * scale);
    EXPECT_ABS(no_source(3) - ar.b(3), 0.0, 1e-12 * scale);
    EXPECT_ABS(no_source(7) - ar.b(7), 2.5, 1e-12 * scale);
}

// Over a partial grid (theta = 1), with edge flows taken at the same water surfaces, a
// partial-grid cell's residual (A W - b) equals its full-grid residual; all other rows
// are 0. Internal flows of cells outside the partial grid are ignored.
TEST(DwAssembly, PartialGridRowsMatchTheFullGrid) {
    DwArea ar(test::triangle_mesh(4, 4, 10.0, 1));
    ar.ctl.dt = 5.0;
    ar.set_theta(1.0);
    const Array1<double> w = test::random_array(ar.g().ncells, 31, 4.0, 6.0);
    ar.declare(hydraulicsetup::cell_int_flow, 2, 1.5);
    ar.declare(hydraulicsetup::cell_int_flow, 20, 3.0);
    ar.outer(w, w);
    Array1<double> full(ar.g().ncells);
    for (int32_t i = 1; i <= ar.g().ncells; ++i) full(i) = ar.aw(i, w) - ar.b(i);

    // cells 1..6 and their virtual cells
    std::vector<int32_t> cells{1, 2, 3, 4, 5, 6};
    for (int32_t v = 1; v <= ar.g().ncells; ++v)
        if (ar.is_virtual(v) && ar.geo->bdry.bdryinteriorcell(v) <= 6) cells.push_back(v);
    auto pg = test::edge_partial(ar.g(), cells);
    ASSERT_EQ(pg.cellmap(20), 0);
    ar.pgs.level = 1;
    ar.pgs.current = &pg;
    ar.outer(w, w, true);
    int32_t edges = 0;
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) edges += pg.facemap(f) == -1;
    ASSERT_GT(edges, 0);
    for (int32_t i = 1; i <= ar.g().ncells; ++i) {
        if (pg.cellmap(i) > 0) {
            EXPECT_ABS(ar.aw(i, w) - ar.b(i), full(i), 1e-12 * (1 + std::fabs(full(i)))) << "cell " << i;
        } else {
            EXPECT_EQ(ar.b(i), 0.0) << "cell " << i;
            for (double x : matrices::getrowval_d(ar.a, i)) EXPECT_EQ(x, 0.0) << "cell " << i;
        }
    }
}

TEST(DwAssembly, MissingMatrixEntryStopsTheRun) {
    TwoCells t;
    t.ctl.dt = 1.0;
    // the diagonal alone: row 1 lacks column 2
    const int32_t n = t.g().ncells;
    std::vector<int32_t> ia, ja;
    for (int32_t i = 1; i <= n + 1; ++i) ia.push_back(i);
    for (int32_t i = 1; i <= n; ++i) ja.push_back(i);
    matrices::harddeallocatematrix_d(t.a);
    matrices::hardbuildmatrix_d(t.a, matrices::VecView<const int32_t>(ia.data(), n + 1),
                                matrices::VecView<const int32_t>(ja.data(), n));
    const std::string out = test::stop_lines([&] { solvercoeffdw::computecoeffdw(t.c, t.a, t.b, t.ctl, t.s, t.pgs); });
    EXPECT_NE(out.find("Subroutine COMPUTECOEFFDW"), std::string::npos) << out;
    EXPECT_NE(out.find("Internal error: the coefficient matrix holds no entry (1, 2)"), std::string::npos) << out;
}

}  // namespace
}  // namespace wep
