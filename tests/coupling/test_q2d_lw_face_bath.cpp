// The faces of a 2D area along a lateral structure's crest: face tables built from the crest
// (levels, flow area and hydraulic radius by hand), face bottoms and the lowering of cells
// beside the faces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coupling/q2d_lw_face_bath.h"
#include "solver/grid_bath_tables.h"
#include "test_util.h"

namespace wep {
namespace {

// Faces 1..nf with a two-point table (Manning n 0.06) and cells 1..nc with a two-point table
// from their bottoms.
gridbathymetry::GridBathymetry bath(int nf, const std::vector<double>& cell_bottoms) {
    gridbathymetry::GridBathymetry b;
    b.faces.allocate(nf);
    b.faceminelev.allocate(nf);
    for (int f = 1; f <= nf; ++f) {
        gridbathface::allocatebathface(b.faces(f), 2);
        auto& t = b.faces(f);
        t.elev(1) = 90;
        t.elev(2) = 95;
        t.mann(1) = t.mann(2) = 0.06;
        b.faceminelev(f) = 90;
    }
    const int nc = static_cast<int>(cell_bottoms.size());
    b.cells.allocate(nc);
    b.cellminelev.allocate(nc);
    for (int c = 1; c <= nc; ++c) {
        gridbathcell::allocatebathcell(b.cells(c), 2);
        b.cells(c).elev(1) = cell_bottoms[static_cast<std::size_t>(c - 1)];
        b.cells(c).elev(2) = cell_bottoms[static_cast<std::size_t>(c - 1)] + 10;
        b.cellminelev(c) = cell_bottoms[static_cast<std::size_t>(c - 1)];
    }
    return b;
}

std::vector<double> elevs(const gridbathface::GridBathFace& t) {
    std::vector<double> v;
    for (int k = 1; k <= t.npts; ++k) v.push_back(t.elev(k));
    return v;
}

TEST(LateralFaceBath, HumpTableByHand) {
    // A crest rising from 100 at station 0 to 101 at 10 and back to 100 at 20, on one face.
    const std::vector<float> sta{0, 10, 20}, el{100, 101, 100};
    auto b = bath(1, {100.008, 100.02, 99.0});
    const lw_face_span f{0, 20, 1, 1, 2};
    const auto lines = q2d_lw_face_bath(sta, el, {&f, 1}, true, b, false);
    const auto& t = b.faces(1);
    // Levels 100, 100.5 (one step of 0.5) and 101; the repeated 100 is thinned away.
    ASSERT_EQ(t.npts, 3);
    EXPECT_ABS(t.elev(1), 100.0, 1e-6);
    EXPECT_ABS(t.elev(2), 100.5, 1e-6);
    EXPECT_ABS(t.elev(3), 101.0, 1e-6);
    // At 100.5 two wet triangles 5 long and 0.5 deep; at 101 two of 10 by 1.
    const double wp1 = 2 * std::sqrt(25.0 + 0.25), wp2 = 2 * std::sqrt(101.0);
    EXPECT_EQ(t.area(1), 0.0);
    EXPECT_EQ(t.hydrad(1), 0.0);
    EXPECT_ABS(t.area(2), 2.5, 1e-4);
    EXPECT_ABS(t.hydrad(2), 2.5 / wp1, 1e-5);
    EXPECT_ABS(t.area(3), 10.0, 1e-4);
    EXPECT_ABS(t.hydrad(3), 10.0 / wp2, 1e-5);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(t.mann(k), 0.06);
    EXPECT_ABS(b.faceminelev(1), 100.0, 1e-9);
    // The cell 0.008 above the face bottom is lowered with its table; 0.02 above is not.
    EXPECT_ABS(b.cellminelev(1), 100.0, 1e-9);
    EXPECT_ABS(b.cells(1).elev(1), 100.0, 1e-9);
    EXPECT_ABS(b.cells(1).elev(2), 110.0, 1e-9);
    EXPECT_EQ(b.cellminelev(2), 100.02);
    EXPECT_EQ(b.cellminelev(3), 99.0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_ABS(lines[0].a, 0.1, 1e-7);
    EXPECT_ABS(lines[1].c, 102.0, 1e-4);
}

TEST(LateralFaceBath, ForcedLoweringAfterBreach) {
    const std::vector<float> sta{0, 10, 20}, el{100, 101, 100};
    auto b = bath(1, {100.02, 99.5});
    const lw_face_span f{0, 20, 1, 1, 2};
    q2d_lw_face_bath(sta, el, {&f, 1}, true, b, true);
    EXPECT_ABS(b.cellminelev(1), 100.0, 1e-9);
    EXPECT_ABS(b.cells(1).elev(2), 110.0, 1e-6);
    EXPECT_EQ(b.cellminelev(2), 99.5);  // never raised
}

TEST(LateralFaceBath, FlatSpanAndSharedBoundaryPoint) {
    // Face 1 spans a flat stretch at 100 (0..10); face 2 the rise 100 -> 160 (10..20).
    const std::vector<float> sta{0, 10, 20}, el{100, 100, 160};
    auto b = bath(2, {});
    const lw_face_span f[] = {{0, 10, 1, 0, 0}, {10, 20, 2, 0, 0}};
    q2d_lw_face_bath(sta, el, f, true, b, false);
    EXPECT_EQ(b.faces(1).npts, 1);
    EXPECT_EQ(b.faces(1).elev(1), 100.0);
    EXPECT_EQ(b.faces(1).elev(2), 95.0);  // the rest of a flat face's table stays
    EXPECT_EQ(b.faceminelev(1), 100.0);
    // Range 60: steps of 1.2 summed in single precision from 100 while below 160, plus both
    // ends. The fiftieth sum falls just short of 160 and is kept next to the top level.
    const auto lv = elevs(b.faces(2));
    ASSERT_EQ(lv.size(), 52u);
    EXPECT_ABS(lv[1], 101.2, 1e-4);
    EXPECT_ABS(lv[49], 158.8, 1e-3);
    EXPECT_ABS(lv[50], 160.0, 1e-3);
    EXPECT_LT(lv[50], 160.0);
    EXPECT_EQ(lv.back(), 160.0);
    EXPECT_EQ(b.faceminelev(2), 100.0);
}

TEST(LateralFaceBath, VerticalStepAtSpanEndTakesTheHigherPoint) {
    // A step at station 10 from 100 up to 103: the face 10..20 starts on the top of the step.
    const std::vector<float> sta{0, 10, 10, 20}, el{100, 100, 103, 104};
    auto b = bath(1, {103.005});
    const lw_face_span f{10, 20, 1, 1, 0};
    q2d_lw_face_bath(sta, el, {&f, 1}, true, b, false);
    EXPECT_EQ(elevs(b.faces(1)), (std::vector<double>{103.0, 103.5, 104.0}));
    EXPECT_ABS(b.faces(1).area(2), 1.25, 1e-4);  // triangle 5 long, 0.5 deep
    EXPECT_ABS(b.faces(1).area(3), 5.0, 1e-4);   // triangle 10 long, 1 deep
    EXPECT_ABS(b.cellminelev(1), 103.0, 1e-9);
}

TEST(LateralFaceBath, WithoutTablesOnlyCellsAreLowered) {
    const std::vector<float> sta{0, 10, 20}, el{100, 99.995f, 101};
    auto b = bath(1, {100.0});
    const lw_face_span f{0, 20, 1, 1, 0};
    q2d_lw_face_bath(sta, el, {&f, 1}, false, b, false);
    EXPECT_EQ(b.faces(1).npts, 2);
    EXPECT_EQ(b.faceminelev(1), 90.0);
    EXPECT_ABS(b.cellminelev(1), 99.995, 1e-4);
}

TEST(LateralFaceBath, DryLevelHasNoArea) {
    const std::vector<float> sta{0, 10}, el{100, 102};
    float area = 1, wp = 1;
    q2d_lw_face_bath_area(sta, el, 99.0f, 1, 2, area, wp);
    EXPECT_EQ(area, 0.0f);
    EXPECT_EQ(wp, 0.0f);
}

}  // namespace
}  // namespace wep
