// Boundary-condition store: set-up, declaration semantics, views, overrides, reset, and
// the rating-curve flows. Truth: the codes and positions the declarations must leave, by
// hand; curve flows by hand from the curve and Manning conveyances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "solver/grid_geometry2d.h"
#include "solver/grid_mesh_builder.h"
#include "solver/q2d_boundary_store.h"
#include "test_util.h"

using namespace wep;
using namespace wep::hydraulicsetup;

namespace {

constexpr double huge = 1.7976931348623157e308;

// A store of 10 cells with boundary cells 7 and 9, 6 faces.
HydraulicSetup store10(bool with_face_vel = true) {
    Array1<bool> flags(10);
    flags.fill(false);
    flags(7) = flags(9) = true;
    HydraulicSetup s;
    inithydraulicsetup(s, &flags, 10, 6, 0, with_face_vel, true);
    return s;
}

std::vector<int> codes(const HydraulicSetup& s) { return {s.cell_type.begin(), s.cell_type.end()}; }

}  // namespace

TEST(HydraulicSetup, SetUpFromTheBoundaryFlags) {
    HydraulicSetup s = store10();
    EXPECT_EQ(codes(s), (std::vector<int>{-1, -1, -1, -1, -1, -1, 1, -1, 1, -1}));
    for (int32_t p : s.cell_pos) EXPECT_EQ(p, 0);
    for (double w : s.wsel_start) EXPECT_EQ(w, huge);
    ASSERT_EQ(s.face_vel_start.size(), 6);
    for (double v : s.face_vel_start) EXPECT_EQ(v, huge);
    for (double q : s.source_flow) EXPECT_EQ(q, 0.0);
    for (int8_t t : s.face_type) EXPECT_EQ(t, -1);
    EXPECT_FALSE(s.has_source_flow);
    EXPECT_TRUE(s.stage_cells.allocated());
    EXPECT_EQ(s.stage_cells.size(), 0);
    EXPECT_EQ(s.flowvel_val.extent(2), 0);
    EXPECT_FALSE(store10(false).face_vel_start.allocated());
    HydraulicSetup empty;
    inithydraulicsetup(empty, nullptr, 0, 0, 0, false, false);
    EXPECT_EQ(empty.int_flow_cells.size(), 0);
}

TEST(HydraulicSetup, DeclarationsReplaceTheirKindAndTheLastWinsTheCode) {
    HydraulicSetup s = store10();
    const std::vector<int32_t> c79{7, 9}, c9{9}, c7{7}, c34{3, 4}, c4{4};
    sethydraulicsextbdryh(s, list_of(c79));
    EXPECT_EQ(s.cell_type(7), 2);
    EXPECT_EQ(s.cell_pos(7), 1);
    EXPECT_EQ(s.cell_pos(9), 2);
    EXPECT_EQ(s.stage_val.size(), 2);
    sethydraulicsextbdryh(s, list_of(c9));  // cell 7 back to closed
    EXPECT_EQ(s.cell_type(7), 1);
    EXPECT_EQ(s.cell_pos(7), 0);
    EXPECT_EQ(s.cell_pos(9), 1);
    // flow after stage: cell 9 takes code 3 but stays on the stage list; re-declaring the
    // stage kind then closes it, although it is on the flow list
    sethydraulicsextbdryh(s, list_of(c79));
    sethydraulicsextbdryflow(s, list_of(c9));
    EXPECT_EQ(s.cell_type(9), 3);
    EXPECT_EQ(s.cell_pos(9), 1);
    EXPECT_EQ(s.stage_cells(2), 9);
    sethydraulicsextbdryh(s, list_of(c7));
    EXPECT_EQ(s.cell_type(9), 1);
    EXPECT_EQ(s.flow_cells(1), 9);
    // internal flow resets to interior, not closed
    sethydraulicsintbdryflow(s, list_of(c34));
    sethydraulicsintbdryflow(s, list_of(c4));
    EXPECT_EQ(s.cell_type(3), -1);
    EXPECT_EQ(s.cell_type(4), -3);
    // absent and empty lists empty the kind
    sethydraulicsintbdryflow(s);
    EXPECT_EQ(s.cell_type(4), -1);
    sethydraulicsextbdryh(s, list_of(std::vector<int32_t>{}));
    EXPECT_EQ(s.cell_type(7), 1);
    EXPECT_EQ(s.stage_cells.size(), 0);
    // a number listed twice: two entries, the position of the last occurrence
    const std::vector<int32_t> twice{5, 6, 5};
    sethydraulicsextbdrygrad(s, list_of(twice));
    EXPECT_EQ(s.grad_cells.size(), 3);
    EXPECT_EQ(s.cell_pos(5), 3);
    // strided lists are read with their stride
    const int32_t pairs[] = {7, 100, 9, 100};
    sethydraulicsextbdryfgrad(s, IdList(pairs, 2, 2));
    EXPECT_EQ(s.fgrad_cells(2), 9);
    EXPECT_EQ(s.cell_type(9), 5);
}

TEST(HydraulicSetup, KindsWithTwoListsNeedBoth) {
    HydraulicSetup s = store10();
    const std::vector<int32_t> cells{7, 9, 2}, faces{1, 3, 2}, two{1, 1}, three{1, 2, 1};
    struct Case {
        IdList cells, second;
        long n;
    };
    for (const Case& c : {Case{list_of(cells), list_of(three), 3}, Case{list_of(cells), list_of(two), 0},
                          Case{list_of(cells), IdList{}, 0}, Case{IdList{}, list_of(three), 0}}) {
        sethydraulicsextbdryratc(s, list_of(cells), list_of(three));
        sethydraulicsextbdryratc(s, c.cells, c.second);
        EXPECT_EQ(s.ratc_cells.size(), c.n);
        EXPECT_EQ(s.ratc_val.size(), c.n);
        EXPECT_EQ(s.cell_type(7), c.n ? 8 : 1);  // previous rating-curve cells closed
        sethydraulicsfacebdrylatr(s, c.cells.absent() ? IdList{} : list_of(faces), c.second);
        EXPECT_EQ(s.latr_faces.size(), c.n);
        EXPECT_EQ(s.face_type(3), c.n ? -12 : -1);
    }
    sethydraulicsextbdryflowvel(s, list_of(cells));  // face list absent: empty
    EXPECT_EQ(s.flowvel_cells.extent(2), 0);
}

TEST(HydraulicSetup, FlowAndVelocityViewsAndOverrides) {
    HydraulicSetup s = store10();
    const std::vector<int32_t> cells{7, 9, 10}, faces{2, 4, 6};
    sethydraulicsextbdryflowvel(s, list_of(cells), list_of(faces));
    EXPECT_EQ(s.cell_type(9), 107);
    EXPECT_EQ(s.face_type(4), -1);  // the face keeps its code
    ValueView q = gethydraulicsextbdryflowvelvalonlyflow(s), v = gethydraulicsextbdryflowvelvalonlyvel(s);
    ASSERT_EQ(q.size(), 3);
    q(2) = 5.0;
    v(3) = -1.5;
    EXPECT_EQ(s.flowvel_val(1, 2), 5.0);
    EXPECT_EQ(s.flowvel_val(2, 3), -1.5);
    Array1<double> face_flow(6), face_vel(6);
    face_flow.fill(-7.0);
    face_vel.fill(-7.0);
    overridehydraulicsfacebcflowfromflowvel(s, face_flow);
    overridehydraulicsfacebdryvelfromflowvel(s, face_vel);
    EXPECT_EQ(face_flow(4), 5.0);  // written at the faces of row 2
    EXPECT_EQ(face_vel(6), -1.5);
    EXPECT_EQ(face_flow(1), -7.0);
    EXPECT_EQ(face_flow(5), -7.0);

    const std::vector<int32_t> c79{7, 9};
    sethydraulicsextbdryh(s, list_of(c79));
    ValueView h = gethydraulicsextbdryhval(s);
    h(1) = 101.5;
    h(2) = 99.0;
    Array1<double> ws(10);
    ws.fill(1.0);
    overridehydraulicscellextbdryh(s, ws);
    EXPECT_EQ(ws(7), 101.5);
    EXPECT_EQ(ws(9), 99.0);
    EXPECT_EQ(ws(8), 1.0);
    const std::vector<int32_t> f3{3};
    sethydraulicsfacebdryflow(s, list_of(f3));
    gethydraulicsfacebdryflowval(s)(1) = 12.0;
    overridehydraulicsfacebcflow(s, face_flow);
    EXPECT_EQ(face_flow(3), 12.0);
    EXPECT_EQ(s.face_type(3), -3);
}

TEST(HydraulicSetup, ResetWithAndWithoutFlags) {
    HydraulicSetup s = store10();
    const std::vector<int32_t> in{2}, stage{3}, flow{7}, faces{1, 2};
    sethydraulicsintbdryflow(s, list_of(in));
    sethydraulicsextbdryh(s, list_of(stage));  // an interior cell on a cell list ends closed
    sethydraulicsextbdryflow(s, list_of(flow));
    sethydraulicsfacebdrypump(s, list_of(faces));
    HydraulicSetup t = s;
    Array1<bool> flags(10);
    flags.fill(false);
    flags(9) = true;
    resethydraulicindexedbc(s, &flags);
    EXPECT_EQ(codes(s), (std::vector<int>{-1, -1, 1, -1, -1, -1, 1, -1, 1, -1}));
    for (int32_t p : s.cell_pos) EXPECT_EQ(p, 0);
    EXPECT_EQ(s.pump_faces.size(), 0);
    EXPECT_EQ(s.face_type(1), -1);
    resethydraulicindexedbc(t, nullptr);  // codes 0 or above close, negative codes interior
    EXPECT_EQ(codes(t), (std::vector<int>{-1, -1, 1, -1, -1, -1, 1, -1, 1, -1}));
}

TEST(HydraulicSetup, SourceFlowFlag) {
    HydraulicSetup s = store10();
    struct Case {
        double value;
        bool flag;
    };
    for (const Case c : {Case{0.0, false}, Case{-0.0, false}, Case{2.0, true}, Case{-1.0, true},
                         Case{std::numeric_limits<double>::quiet_NaN(), true}}) {
        s.source_flow(4) = c.value;
        updatehydraulicsetup(s);
        EXPECT_EQ(s.has_source_flow, c.flag) << c.value;
    }
    HydraulicSetup none;
    inithydraulicsetup(none, nullptr, 3, 0, 0, false, false);
    none.has_source_flow = true;
    updatehydraulicsetup(none);
    EXPECT_FALSE(none.has_source_flow);
}

// Rating-curve cells of a 3 x 1 mesh of 10 ft squares: the curve is looked up at the water
// surface of its lowest face and its flow shared by face conveyance.
TEST(HydraulicSetup, RatingCurveFlowsAreSharedByConveyance) {
    test::TestMesh m = test::cartesian_mesh(3, 1, 10.0, 10.0);
    // cell bottoms 0, 1, 2; perimeter faces at their cell's bottom
    test::flat_tables(m, [](int c) { return static_cast<double>(c); }, 0.04);
    geometry2d::Geometry2D geo;
    test::build_grid(m, geo.grid);
    bdrygeometry::initbdrygeometry(geo.bdry, geo.grid);
    gridbathymetry::buildbathymetry(geo.bath, test::to_bath_datasets(m), geo.grid, geo.bdry);
    // the virtual cells south of the three real cells (face y = 0)
    std::vector<int32_t> south;
    for (int32_t c = 4; c <= geo.grid.ncells; ++c) {
        const int32_t f = geo.bdry.bdrycellface(c);
        if (geo.grid.facepointy(geo.grid.facepointa(f)) == 0.0 && geo.grid.facepointy(geo.grid.facepointb(f)) == 0.0)
            south.push_back(c);
    }
    ASSERT_EQ(south.size(), 3u);
    HydraulicSetup s;
    inithydraulicsetup(s, &geo.bdry.isbdrycell, geo.grid.ncells, geo.grid.nfaces, 0, false, true);
    // curve 1 on all three cells, curve 2 on none
    const std::vector<int32_t> curves{1, 1, 1};
    sethydraulicsextbdryratc(s, list_of(south), list_of(curves));
    ratingcurves::RatingCurves rc;
    ratingcurves::allocateratingcurves(rc, 2);
    for (int k = 1; k <= 2; ++k) {
        ratingcurves::allocateratingcurve(rc.curves(k), 2);
        rc.curves(k).stage(1) = 0.0;
        rc.curves(k).stage(2) = 10.0;
        rc.curves(k).flow(1) = 0.0;
        rc.curves(k).flow(2) = 100.0;
    }
    ratingcurvestate::RatingCurveState st;
    ratingcurvestate::initratcstate(st, rc);
    gridbathstate::GridBathState fs;
    gridbathstate::initbathstatefaces(fs, geo.bath, geo.grid.nfaces, false, false);
    Array1<double> ws(geo.grid.ncells);
    ws.fill(4.0);  // every face at 4: depths 4, 3, 2 over the three south faces
    gridbathstate::updatefacestate(fs, ws);
    updatehydraulicsetupbcratingcurves(s, st, fs, geo.bdry.bdrycellface);
    // lookup at the lowest face's water surface 4 -> 40 cfs; conveyance A R^(2/3)/n of a
    // 10 ft wide rectangle with the perimeter the tables give (the face length)
    const double n = 0.04 * 0.6729843777970063;
    double k[3], total = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double d = 4.0 - j, a = 10.0 * d, r = a / 10.0;
        k[j] = a * std::pow(r, 2.0 / 3.0) / n;
        total += k[j];
    }
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        const int32_t pos = s.cell_pos(south[static_cast<std::size_t>(j)]);
        EXPECT_REL(s.ratc_val(pos), 40.0 * k[j] / total, 1e-12);
        sum += s.ratc_val(pos);
    }
    EXPECT_REL(sum, 40.0, 1e-12);
    EXPECT_EQ(st.last_stage(1), 4.0);
    EXPECT_EQ(st.last_stage(2), 0.0);  // a curve no cell refers to is looked up at 0
    // the curve is looked up at the face water surface of its lowest face (cell 1's),
    // whatever the others hold
    for (int32_t c = 1; c <= geo.grid.ncells; ++c) ws(c) = c <= 3 ? 6.0 - c : 4.0;
    gridbathstate::updatefacestate(fs, ws);
    updatehydraulicsetupbcratingcurves(s, st, fs, geo.bdry.bdrycellface);
    const int32_t f1 = geo.bdry.bdrycellface(south[0]), f3 = geo.bdry.bdrycellface(south[2]);
    EXPECT_EQ(st.last_stage(1), fs.facewsel(f1));
    EXPECT_NE(fs.facewsel(f1), fs.facewsel(f3));
    // all faces dry: no flow, though the curve is still looked up
    ws.fill(-1.0);
    gridbathstate::updatefacestate(fs, ws);
    updatehydraulicsetupbcratingcurves(s, st, fs, geo.bdry.bdrycellface);
    for (double q : s.ratc_val) EXPECT_EQ(q, 0.0);
    EXPECT_EQ(st.last_stage(1), -1.0);
}
