// Bathymetry of the 1D grid: the face level from its two cells with the bottom-step
// correction (cases computed by hand from the rule), and the whole-grid updates on a small
// reach (values from the tables, the skip of unchanged levels, cells without a table).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "solver/fv1d_bathymetry.h"
#include "solver/fv1d_builder.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridbathymetry1d;

// One face from cell 2 (from-cell) to cell 1 (to-cell).
struct OneFace {
    GridBathymetry1D b;
    Array1<int32_t> ds{1}, us{2}, flag{0, 0};
    Array1<double> width{1.0};
    OneFace(double bottom_to, double bottom_from, double invert) {
        b.cellminelev = {bottom_to, bottom_from};
        b.faceminelev = {invert};
        b.faceminelevdiff = {bottom_from - bottom_to};
        b.facecell_ds = &ds;
        b.facecell_us = &us;
        b.facelength_chan = b.facelength_left = b.facelength_right = &width;
        b.bdrycellflag = &flag;
    }
    double level(double w_to, double w_from) const { return facewaterlevel(b, Array1<double>{w_to, w_from}, 1); }
};

TEST(Fv1dBathymetry, FaceLevelOverABottomStep) {
    // from-cell bottom 10, to-cell bottom 8, invert 10: a step of 2 down the flow
    OneFace f(8.0, 10.0, 10.0);
    EXPECT_EQ(f.level(12.0, 12.0), 12.0);   // equal surfaces: that surface
    EXPECT_EQ(f.level(12.0, 11.0), 12.0);   // flow up the step: the upwind surface
    EXPECT_EQ(f.level(9.0, 9.9), 9.9);      // upwind surface at or below the invert
    EXPECT_EQ(f.level(9.0, 14.0), 14.0);    // upwind depth 4 = twice the step
    EXPECT_DOUBLE_EQ(f.level(9.0, 11.0), 10.25);   // depth 1: 10 + (1 - 0) / 4
    EXPECT_DOUBLE_EQ(f.level(9.0, 12.0), 11.0);    // depth = step: both forms give 10 + 4 / 4
    EXPECT_DOUBLE_EQ(f.level(9.0, 13.0), 12.625);  // depth 3: (1 x 12.25 + 1 x 13) / 2
    EXPECT_NEAR(f.level(9.0, 13.999999), 13.999999, 1e-5);  // the blend is continuous at 2 s
    OneFace flat(10.0, 10.0, 10.0);
    EXPECT_EQ(flat.level(11.0, 12.0), 12.0);  // no step: the upwind surface

    // flow out of the grid through a boundary from-cell (to-cell higher): the downwind level
    // is mirrored below the boundary cell's surface, 9.5 + (9.5 - 11) = 8, before the invert
    // bounds it: 8 + (1 - (8 - 10)^2) / 4 = 7.25; without the boundary flag min(11, 9.5) = 9.5
    // gives 9.5 + (1 - 0.25) / 4
    OneFace out(10.0, 8.0, 7.5);
    EXPECT_DOUBLE_EQ(out.level(11.0, 9.5), 9.5 + 0.75 / 4.0);
    out.flag(2) = -1;
    EXPECT_DOUBLE_EQ(out.level(11.0, 9.5), 7.25);
}

// A strip of reach cells with the kinds and faces a grid gives them: an upstream end cell 4 at
// face 1, reach cells 1 (faces 1-2), 2 (faces 2-3) and 3 (faces 3-4), given face inverts,
// each reach cell's bottom at its lower face.
struct Strip {
    GridBathymetry1D b;
    Array1<int32_t> ds{1, 2, 3, 0}, us{4, 1, 2, 3}, flag{0, 0, 0, -1}, type{-4, -4, -4, -3};
    Array1<int32_t> cell_ds{2, 3, 4, 0}, cell_us{1, 2, 3, 1};
    Array1<double> width{1.0, 1.0, 1.0, 1.0};
    Array1<double> length{1000.0, 1000.0, 1000.0, 0.0};  // cell lengths along the flow (ft)
    explicit Strip(const std::vector<double>& inv, const std::vector<double>& lengths = {}) {
        for (std::size_t k = 0; k < lengths.size(); ++k) length(static_cast<long>(k) + 1) = lengths[k];
        b.faceminelev = {inv[0], inv[1], inv[2], inv[3]};
        b.cellminelev = {inv[1], inv[2], inv[3], inv[0]};
        b.faceminelevdiff.allocate(4);
        for (int f = 1; f <= 4; ++f) b.faceminelevdiff(f) = f < 4 ? b.cellminelev(us(f)) - b.cellminelev(ds(f)) : 0.0;
        b.facecell_ds = &ds;
        b.facecell_us = &us;
        b.facelength_chan = b.facelength_left = b.facelength_right = &width;
        b.bdrycellflag = &flag;
        b.celltype = &type;
        b.cellface_ds = &cell_ds;
        b.cellface_us = &cell_us;
        b.celllength_chan = &length;
    }
    FaceLevel at(int f, double w1, double w2, double w3, double w_end) const {
        return facelevel(b, Array1<double>{w1, w2, w3, w_end}, f);
    }
};

TEST(Fv1dBathymetry, FaceLevelAtSlopeBreaksAndTheInflowFace) {
    // cell 1 falls 1 ft (100 to 99), cells 2 and 3 fall 10 ft each (99 to 89 to 79)
    const Strip m({100.0, 99.0, 89.0, 79.0});
    EXPECT_DOUBLE_EQ(cellbottomfall(m.b, 1), 1.0);
    EXPECT_DOUBLE_EQ(cellbottomfall(m.b, 2), 10.0);
    EXPECT_EQ(cellbottomfall(m.b, 4), -1.0);  // an end cell has no fall
    // the head of the steep fall: the mild cell's level 3 ft deep stands over face 2 as it is,
    // its own water (the step of 10 ft below the face is the next cell's fall)
    const FaceLevel head = m.at(2, 102.0, 95.0, 85.0, 102.0);
    EXPECT_EQ(head.level, 102.0);
    EXPECT_TRUE(head.pooled);
    // between the two steep cells at 6 ft above cell 2's bottom: the mean depth of its wedge,
    // 36 / 20 = 1.8 ft, a level spread over the fall (not the cell's own water at the face)
    const FaceLevel wedge = m.at(3, 102.0, 95.0, 82.0, 102.0);
    EXPECT_DOUBLE_EQ(wedge.level, 89.0 + 1.8);
    EXPECT_FALSE(wedge.pooled);
    // a level 16 ft above cell 2's bottom, cell 3 as deep above its own: the rule's blend of
    // 95 + (256 - 36) / 20 = 106 and the level, (4 x 106 + 6 x 105) / 10 = 105.4, would lift
    // the face above the upwind level by cell 3's level standing 6 ft over it: the face holds
    // at the upwind level
    EXPECT_DOUBLE_EQ(m.at(3, 102.0, 105.0, 95.0, 102.0).level, 105.0);
    // a pool over the steep cells (both at 105): the pool's level
    EXPECT_DOUBLE_EQ(m.at(3, 102.0, 105.0, 105.0, 102.0).level, 105.0);
    // the inflow face of a reach whose first cell falls 10 ft: the end cell follows the first
    // cell (or rests on its bottom, the face's invert); a level 6 ft above the cell's bottom
    // gives the face the wedge's mean depth, 1.8 ft, rather than none; at 12 ft the face would
    // stand 2 ft deep at the level: half the fall, 5 ft; from 15 ft on (the level 5 ft over
    // the face) the face stands at the level
    const Strip s({100.0, 90.0, 89.0, 88.0});
    EXPECT_DOUBLE_EQ(s.at(1, 96.0, 92.0, 91.0, 96.0).level, 101.8);
    EXPECT_DOUBLE_EQ(s.at(1, 96.0, 92.0, 91.0, 100.0).level, 101.8);
    EXPECT_DOUBLE_EQ(s.at(1, 102.0, 92.0, 91.0, 102.0).level, 105.0);
    EXPECT_DOUBLE_EQ(s.at(1, 105.0, 92.0, 91.0, 105.0).level, 105.0);
    EXPECT_DOUBLE_EQ(s.at(1, 107.0, 92.0, 91.0, 107.0).level, 107.0);
    EXPECT_DOUBLE_EQ(s.at(1, 111.0, 92.0, 91.0, 111.0).level, 111.0);
    // an end cell standing above the first cell (a stage at the reach's head): its level spread
    // over the first cell's fall, 100 + 100 / 20 at 10 ft above the invert; at 4 ft that spread,
    // 100 + 16 / 20, lies under what the first cell's water gives the face, which stands
    EXPECT_DOUBLE_EQ(s.at(1, 96.0, 92.0, 91.0, 110.0).level, 105.0);
    EXPECT_DOUBLE_EQ(s.at(1, 96.0, 92.0, 91.0, 104.0).level, 101.8);
}

// Where the step rule is sound the face takes it as it is: on uniform slopes, whatever the
// cells' lengths, and on flat or adverse beds, with no face standing at its upwind cell's own
// water over a real fall (so none is held at critical flow). Values from the step rule.
TEST(Fv1dBathymetry, UniformSlopesTakeTheStepRule) {
    // uniform flow on a uniform slope of 10 ft falls per cell, its cells' levels 1.2 falls
    // above their bottoms (102 over 90, 92 over 80): at face 2 the rule's spread level
    // 92 + (144 - 4) / 20 = 99 blended with the level, (8 x 99 + 2 x 102) / 10, is 0.96 falls
    // above the face's invert
    const Strip even({100.0, 90.0, 80.0, 70.0});
    const FaceLevel uniform = even.at(2, 102.0, 92.0, 82.0, 102.0);
    EXPECT_DOUBLE_EQ(uniform.level, 99.6);
    EXPECT_NEAR((uniform.level - 90.0) / 10.0, 0.96, 1e-12);  // against the last round's 0.816
    EXPECT_FALSE(uniform.pooled);
    // deep enough (2 falls): the upwind level, still not held
    EXPECT_FALSE(even.at(2, 110.0, 100.0, 90.0, 110.0).pooled);
    // a uniform slope of 0.01 with uneven spacing: cell 1 of 100 ft falls 1 ft, cell 2 of
    // 1000 ft falls 10; cell 1 at 3 ft over its bottom, cell 2 at 6: the step of 10 ft is
    // spread, 99 + 9 / 20, not cell 1's own fall of 1 ft (the same slope goes on below)
    const Strip unevenly({100.0, 99.0, 89.0, 79.0}, {100.0, 1000.0, 1000.0, 0.0});
    const FaceLevel spread = unevenly.at(2, 102.0, 95.0, 85.0, 102.0);
    EXPECT_DOUBLE_EQ(spread.level, 99.45);
    EXPECT_FALSE(spread.pooled);
    // the same falls with cell 1 1000 ft long (slope 0.001 above 0.01): the head of a steeper
    // stretch, where cell 1's level stands over the face as it is, its own water
    const Strip head({100.0, 99.0, 89.0, 79.0}, {1000.0, 1000.0, 1000.0, 0.0});
    const FaceLevel own = head.at(2, 102.0, 95.0, 85.0, 102.0);
    EXPECT_EQ(own.level, 102.0);
    EXPECT_TRUE(own.pooled);
    // below a steeper cell (slope 0.01 above 0.001) the step is spread and not held
    const Strip foot({100.0, 90.0, 89.0, 88.0});
    EXPECT_FALSE(foot.at(2, 95.0, 91.5, 90.0, 95.0).pooled);
    // flat and adverse beds: the upwind level, not held
    const Strip flat({100.0, 100.0, 100.0, 100.0});
    const FaceLevel level = flat.at(2, 103.0, 101.0, 100.5, 103.0);
    EXPECT_EQ(level.level, 103.0);
    EXPECT_FALSE(level.pooled);
    const Strip adverse({100.0, 99.0, 100.0, 101.0});
    EXPECT_FALSE(adverse.at(2, 102.0, 101.0, 101.5, 102.0).pooled);
}

// The faces marked as where a cell's own water may stand over a real fall: a face whose level
// is pooled at any water surfaces is marked (a sweep of the four cells' levels over the strip,
// the face levels' own flags as truth); faces between reach cells on uniform slopes, flat and
// adverse beds are not; the inflow face (a reach cell beside the end cell, a cell of another
// kind) always is; unmarked grids take every face as marked.
TEST(Fv1dBathymetry, MarkedFacesHoldEveryPooledLevel) {
    struct Case {
        const char* what;
        Strip strip;
        std::vector<int> marked;  // the faces marked (of 1 to 3)
        bool head_pooled;         // the sweep finds face 2 pooled
    };
    const Case cases[] = {
        {"head of a steep fall", Strip({100.0, 99.0, 89.0, 79.0}), {1, 2}, true},
        {"uniform slope", Strip({100.0, 90.0, 80.0, 70.0}), {1}, false},
        // either cell is taken as the upwind one: flowing back up, the long cell 2 would pass
        // the face into a cell that falls more steeply for its length
        {"uniform slope, uneven spacing", Strip({100.0, 99.0, 89.0, 79.0}, {100.0, 1000.0, 1000.0, 0.0}), {1, 2}, false},
        {"head of a steeper stretch", Strip({100.0, 99.0, 89.0, 79.0}, {1000.0, 1000.0, 1000.0, 0.0}), {1, 2}, true},
        {"foot of a steeper cell", Strip({100.0, 90.0, 89.0, 88.0}), {1}, false},
        {"flat", Strip({100.0, 100.0, 100.0, 100.0}), {1}, false},
        {"adverse", Strip({100.0, 99.0, 100.0, 101.0}), {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridBathymetry1D b = c.strip.b;
        EXPECT_TRUE(maypool(b, 2));  // not marked: every face may
        markpoolfaces(b);
        ASSERT_EQ(b.facemaypool.size(), 4);
        EXPECT_TRUE(maypool(b, 4));  // the outflow face has no cell below it: not judged
        for (int f = 1; f <= 3; ++f) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), f) != c.marked.end();
            EXPECT_EQ(maypool(b, f), marked) << f;
            int pooled = 0;
            for (double w1 = 70.0; w1 <= 112.0; w1 += 3.5)
                for (double w2 = 70.0; w2 <= 112.0; w2 += 3.5)
                    for (double w3 = 70.0; w3 <= 112.0; w3 += 7.0)
                        for (double we = 95.0; we <= 111.0; we += 8.0)
                            if (facelevel(b, Array1<double>{w1, w2, w3, we}, f).pooled) {
                                ++pooled;
                                EXPECT_TRUE(maypool(b, f)) << f << " " << w1 << " " << w2 << " " << w3 << " " << we;
                            }
            if (f == 2) EXPECT_EQ(pooled > 0, c.head_pooled);
        }
    }
}

TEST(Fv1dBathymetry, WholeGridUpdates) {
    test::fv1d_network net;
    net.reaches = {test::fv1d_reach{{100.0, 100.0}}};
    gridgeometry1d::GridGeometry1D g;
    test::build(g, net);  // reach cells 1-2, upstream end 3, downstream end 4; faces 1-3
    bdrygeometry1d::BdryGeometry1D bd;
    bdrygeometry1d::initbdrygeometry(bd, g);
    GridBathymetry1D b;
    allocatebathymetry(b, g, g.nxsfaces);
    EXPECT_EQ(b.bathcells(1).npts, 0);
    EXPECT_EQ(b.bathfaces(3).lastidx, 0);
    EXPECT_EQ(b.facecell_ds, nullptr);
    bindviews(b, g, bd);
    for (int c = 1; c <= 2; ++c) {  // reach cells: 2000 ft2 plan area from 0 to 10 ft
        gridbathcell1d::allocatebathcell(b.bathcells(c), 2);
        b.bathcells(c).elev = {0.0, 10.0};
        b.bathcells(c).surfarea = {2000.0, 2000.0};
        b.bathcells(c).volume = {0.0, 20000.0};
        b.cellminelev(c) = 0.0;
    }
    for (int f = 1; f <= 3; ++f) {  // rectangular channel 20 ft wide
        gridbathface1d::GridBathFace1D& t = b.bathfaces(f);
        gridbathface1d::allocatebathface(t, 2);
        gridbathface1d::setcolumn(t, gridbathface1d::col_elev, {0.0, 10.0});
        gridbathface1d::setcolumn(t, gridbathface1d::col_area_chan, {0.0, 200.0});
        gridbathface1d::setcolumn(t, gridbathface1d::col_hydrad_chan, {0.0, 200.0 / 40.0});
        for (auto c : {gridbathface1d::col_mann_chan, gridbathface1d::col_mann_left, gridbathface1d::col_mann_right})
            gridbathface1d::setcolumn(t, c, {0.03, 0.03});
        for (auto c : {gridbathface1d::col_area_left, gridbathface1d::col_hydrad_left, gridbathface1d::col_area_right,
                       gridbathface1d::col_hydrad_right})
            gridbathface1d::setcolumn(t, c, {0.0, 0.0});
        b.faceminelev(f) = 0.0;
        b.faceminelevdiff(f) = 0.0;
    }
    b.cellminelev(3) = b.cellminelev(4) = 0.0;  // end cells: the invert of their face, no table
    const Array1<double> ws{4.0, 3.0, 5.0, 2.0};
    const double lowest = -std::numeric_limits<double>::max();
    Array1<double> cw(4), ca(4), cv(4);
    cw.fill(lowest);
    ca.fill(-1.0);
    cv.fill(-1.0);
    updatecellwselall(b, ws, cw, ca, cv);
    EXPECT_DOUBLE_EQ(cv(1), 8000.0);
    EXPECT_DOUBLE_EQ(cv(2), 6000.0);
    EXPECT_EQ(cv(3), -1.0);  // no table: left as it was
    Array1<double> fw(3), v[9];
    for (Array1<double>& a : v) a.allocate(3);
    fw.fill(lowest);
    const FaceStateArrays s{fw, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    updatefacewselall(b, ws, s);
    // face 1 from end cell 3 (5 ft) to cell 1 (4 ft): upwind 5; face 2 cell 1 -> 2: 4; face 3: 3
    EXPECT_DOUBLE_EQ(fw(1), 5.0);
    EXPECT_DOUBLE_EQ(v[0](1), 100.0);
    EXPECT_DOUBLE_EQ(v[0](2), 80.0);
    EXPECT_DOUBLE_EQ(v[1](3), 1.5);  // the table's radius, linear between 0 and 5 ft
    // the same surfaces again: every lookup skipped
    v[0].fill(-7.0);
    cv.fill(-7.0);
    updatecellwselall(b, ws, cw, ca, cv);
    updatefacewselall(b, ws, s);
    for (double x : v[0]) EXPECT_EQ(x, -7.0);
    for (double x : cv) EXPECT_EQ(x, -7.0);
    // the tables given back: no storage, no points; a lookup at new surfaces finds no table and
    // leaves the values as they were; the bottoms, inverts and views stay
    releasetables(b);
    for (const gridbathcell1d::GridBathCell1D& c : b.bathcells) {
        EXPECT_EQ(c.npts, 0);
        EXPECT_FALSE(c.elev.allocated() || c.src.allocated());
    }
    for (const gridbathface1d::GridBathFace1D& t : b.bathfaces) {
        EXPECT_EQ(t.npts, 0);
        EXPECT_FALSE(t.allocated());
    }
    EXPECT_EQ(b.bathfaces.size(), 3);
    EXPECT_EQ(b.faceminelev(2), 0.0);
    EXPECT_EQ(b.facecell_ds, &g.facecell_ds);
    const Array1<double> higher{6.0, 5.0, 7.0, 4.0};
    updatecellwselall(b, higher, cw, ca, cv);
    updatefacewselall(b, higher, s);
    for (double x : v[0]) EXPECT_EQ(x, -7.0);
    for (double x : cv) EXPECT_EQ(x, -7.0);
    deallocatebath(b);
    EXPECT_EQ(b.bathcells.size(), 0);
    EXPECT_EQ(b.bdrycellflag, nullptr);
}

}  // namespace
}  // namespace wep
