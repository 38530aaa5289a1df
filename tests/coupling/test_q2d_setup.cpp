// Job-start set-up of the 2D areas: counts and starting values, starting water surfaces,
// flood fill and sloped fill, pre-solve. Truth: the mesh by hand (a strip of 10 ft cells
// with a ridge in the middle) and the rules' worked cases.
#include <gtest/gtest.h>

#include <fstream>

#include "core/text.h"
#include "coupling/q2d_fixture.h"
#include "coupling/q2d_setup.h"
#include "solver/grid_test_stop.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/unsteady_arrays.h"
#include "test_util.h"

using namespace wep;

namespace {

// Five 10 x 10 ft cells in a row, bottoms 0 0 5 0 0: faces 2|3 and 3|4 lie at 5.
test::TestMesh ridge() {
    test::TestMesh m = test::strip_mesh({0, 10, 20, 30, 40, 50}, 10.0);
    test::flat_tables(m, [](int c) { return c == 2 ? 5.0 : 0.0; }, 0.04);
    return m;
}

struct Ridge : test::Areas {
    q2d_run_settings s;
    q2d_wsel_list list;
    std::vector<q2d_store_link> stores{1};
    Ridge() : test::Areas({ridge()}) {
        s.dt_hours = 0.5;
        jobinit_q2d(multi, states, stores, s, list);
    }
    const Array1<double>& ws() { return region().setup.wsel_start; }
};

}  // namespace

TEST(Q2dSetup, CountsAndStartingValues) {
    Ridge a;
    const q2d_area_state& st = a.states(1);
    EXPECT_EQ(st.num_cell, 5 + 12);  // five real cells, twelve perimeter faces
    EXPECT_EQ(st.num_cell_interior, 5);
    EXPECT_EQ(st.num_face, 16);
    EXPECT_EQ(st.num_face_point, 12);
    EXPECT_EQ(st.dt_sec, 1800.0f);
    EXPECT_EQ(a.region().nqd, 1);
    const gridgeometry::GridGeometry& g = a.region().geometry.grid;
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const bool inner = g.facerightcell(f) <= 5;
        EXPECT_EQ(st.face_dist_a(f), inner ? 10.0f : 3.4e38f) << f;
    }
    EXPECT_EQ(st.cell_ws_min_a(3), 3.4e38f);
    EXPECT_EQ(st.face_vel_max_a(1), -3.4e38f);
    EXPECT_EQ(st.hdf_ws_max, -3.4e38f);
    EXPECT_FALSE(st.face_flow_a.allocated());
    EXPECT_FALSE(st.face_op_a.allocated());
    // every cell starts at its bottom
    for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(a.ws()(c), c == 3 ? 5.0 : 0.0);

    // optional arrays follow their switches; "LAPLACE" names two face variables
    test::TestMesh one = test::strip_mesh({0, 10}, 10.0);
    test::flat_tables(one, [](int) { return 0.0; }, 0.04);
    test::Areas b({ridge(), one});
    q2d_run_settings s;
    s.is_hdf_extra = s.is_courant_residence_time = s.is_laplace = true;
    q2d_wsel_list list;
    jobinit_q2d(b.multi, b.states, {}, s, list);
    EXPECT_EQ(b.states(1).face_flow_a.size(), 16);
    EXPECT_EQ(b.states(1).face_ws_a(1), static_cast<float>(b.region(1).geometry.bath.faceminelev(1)));
    EXPECT_EQ(b.states(2).face_op_a.extent(1), 4);
    EXPECT_EQ(b.states(2).face_op_a.extent(2), 2);
    EXPECT_EQ(rtrim(b.states(2).face_op_name_a(2)), "Laplacian Scalar V");
    EXPECT_EQ(b.states(2).face_op_name_a(1).size(), 64u);
}

TEST(Q2dSetup, StartingSurfacesFromStorageAreaFileAndBands) {
    test::TempDir dir;
    const std::string file = dir.file("cells.txt");
    std::ofstream(file) << "\n101.5\n102.0 7.0\n";
    struct Case {
        float wsel_ic;
        bool restart, with_file;
        float x_band;  // 0: none
        std::vector<double> ws;  // cells 1..5
    };
    const Case cases[] = {
        {3.4e38f, false, false, 0, {0, 0, 5, 0, 0}},
        {4.0f, false, false, 0, {4, 4, 5, 4, 4}},
        {4.0f, true, false, 0, {0, 0, 5, 0, 0}},
        {4.0f, false, true, 0, {101.5, 102, 5, 4, 4}},
        {3.4e38f, false, false, 25.0f, {7, 7, 5, 0, 0}},  // centre x 25 equals the coordinate: not raised
    };
    for (const Case& c : cases) {
        Ridge a;
        a.stores[0].wsel_ic = c.wsel_ic;
        a.s.is_initial_restart = c.restart;
        a.s.is_q2d_wsel = c.with_file;
        a.s.q2d_wsel_file = file;
        a.s.is_x_wsel = c.x_band > 0;
        a.s.x_wsel = c.x_band;
        a.s.x_wsel_ws = 7.0f;
        jobinit_q2d_wsel(a.multi, a.states, a.stores, a.s, a.list);
        const std::vector<double>& ws = c.ws;
        for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(a.ws()(k), ws[static_cast<std::size_t>(k - 1)]) << k;
        EXPECT_EQ(a.states(1).is_wet, c.with_file || c.x_band > 0);
        if (c.x_band == 0) {
            EXPECT_EQ(a.region().wsel(2), ws[1]);  // the engine has the surfaces
        }
    }
    // a line that is not a number stops the run, naming the file and the line
    std::ofstream(file) << "1.0\n2.0\nabc\n";
    Ridge a;
    a.s.is_q2d_wsel = true;
    a.s.q2d_wsel_file = file;
    const std::string out = test::stop_lines([&] { jobinit_q2d_wsel(a.multi, a.states, a.stores, a.s, a.list); });
    EXPECT_NE(out.find(file), std::string::npos) << out;
    EXPECT_NE(out.find("Line 3"), std::string::npos) << out;
}

TEST(Q2dSetup, FloodFillStopsAtTheRidge) {
    struct Case {
        int32_t cell;
        float ws;
        bool wet;
        std::vector<double> expect;  // cells 1..5
    };
    const Case cases[] = {
        {1, 3.0f, true, {3, 3, 5, 0, 0}},  // the faces at 5 hold the water
        {1, 6.0f, true, {6, 6, 6, 6, 6}},  // over the ridge
        {1, 5.0f, true, {5, 5, 5, 0, 0}},  // level with the ridge faces: they hold it
        {3, 5.0f, false, {0, 0, 5, 0, 0}}, // at the bottom of the start cell: dry
        {3, 5.5f, true, {5.5, 5.5, 5.5, 5.5, 5.5}},  // from the ridge over its faces at 5
        {99, 9.0f, false, {0, 0, 5, 0, 0}},// a cell the area does not have
    };
    for (const Case& c : cases) {
        Ridge a;
        const std::vector<double>& expect = c.expect;
        EXPECT_EQ(jobinit_q2d_cell_wsel(a.region(), c.cell, c.ws), c.wet);
        for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(a.ws()(k), expect[static_cast<std::size_t>(k - 1)]) << c.ws << " " << k;
        // the virtual cells beside a raised cell are raised too
        const int32_t v = test::virtual_cell(a.region(), 1, 's');
        EXPECT_EQ(a.ws()(v), expect[0] > 0 ? expect[0] : a.region().geometry.bath.cellminelev(v));
    }
    // only raises: a lower fill leaves a higher surface
    Ridge a;
    jobinit_q2d_cell_wsel(a.region(), 1, 3.0f);
    jobinit_q2d_cell_wsel(a.region(), 2, 2.0f);
    EXPECT_EQ(a.ws()(1), 3.0);
}

TEST(Q2dSetup, SlopedFillFromASeed) {
    struct Case {
        int32_t seed;
        double w0, slope;
        bool wet;
        std::vector<double> expect;
        double north2;  // the boundary cell north of cell 2 (0: not reached)
    };
    const Case cases[] = {
        {1, 3.0, 0.1, true, {3, 2, 5, 0, 0}, 2},         // half-way surface 1.5 stays below the ridge face
        {1, 8.0, 0.1, true, {8, 7, 6, 5, 4}, 7},         // W0 - slope x distance, cell by cell
        {1, 6.0, 0.0, true, {6, 6, 6, 6, 6}, 6},         // level fill
        // a negative slope rises away from the seed; cells reached again after their
        // expansion are raised (by more than the 0.005 margin) but spread no further:
        // cell 2 is expanded at 7.5 and raised to 8.5 from cell 1, its boundary cell keeps 7.5
        {5, 6.0, -0.05, true, {8, 8.5, 8, 7.5, 7}, 7.5},
        {3, 5.0, 0.1, false, {0, 0, 5, 0, 0}, 0},        // seed at its bottom: dry
        {0, 9.0, 0.1, false, {0, 0, 5, 0, 0}, 0},        // seed outside the area
    };
    for (const Case& c : cases) {
        Ridge a;
        EXPECT_EQ(q2d_icond_area_init(a.region(), c.seed, c.w0, c.slope), c.wet);
        for (int32_t k = 1; k <= 5; ++k)
            EXPECT_NEAR(a.ws()(k), c.expect[static_cast<std::size_t>(k - 1)], 1e-12) << c.w0 << " " << k;
        // a boundary cell takes its neighbour's full surface (distance 0)
        if (c.wet) {
            EXPECT_NEAR(a.ws()(test::virtual_cell(a.region(), 2, 'n')), c.north2, 1e-12);
        }
    }
}

TEST(Q2dSetup, SlopedFillFromTheCustomValuesOfAMetricPlan) {
    // "2D_INIT": seed counted from 0, its surface in m, the slope unconverted
    mod_un_custom::custom(70) = true;
    mod_un_custom::i_custom(70) = 0;
    mod_un_custom::r_custom(70) = 2.4384f;  // 8 ft
    mod_un_custom::r_custom(71) = 0.1f;
    mod_data::si_feet = 0.3048f;
    Ridge a;
    EXPECT_TRUE(q2d_icond_area_init(a.region()));
    const double w0 = static_cast<double>(2.4384f / 0.3048f);
    for (int32_t k = 1; k <= 5; ++k)
        EXPECT_NEAR(a.ws()(k), w0 - static_cast<double>(0.1f) * 10.0 * (k - 1), 1e-12) << k;
}

TEST(Q2dSetup, PreSolveWetTestAndStartingResults) {
    struct Case {
        double raise;       // added to cell 2's starting surface
        int32_t warmup;
        float ic_hours;
        bool wet;
        bool max_from_bottom;
        bool sunk = false;  // cell 3 (bottom 5) starts at 0, below its bottom: it holds no
                            // water, and it does not take away the water of the others
    };
    for (const Case c : {Case{0.0, 5, 0.0f, false, true}, Case{0.01, 0, 0.0f, true, false},
                         Case{0.01, 5, 0.0f, true, true}, Case{0.01, 0, 2.0f, true, true},
                         Case{0.01, 0, 0.0f, true, false, true}, Case{0.0, 0, 0.0f, false, false, true}}) {
        Ridge a;
        a.s.warmup_steps = c.warmup;
        a.region().setup.wsel_start(2) += c.raise;
        if (c.sunk) a.region().setup.wsel_start(3) = 0.0;
        mod_q2d::is_q2d_wet = false;
        jobinit_q2d_pre_solve(a.multi, 1, a.states, a.stores, a.s, c.ic_hours);
        const q2d_area_state& st = a.states(1);
        EXPECT_EQ(st.is_wet, c.wet);
        EXPECT_EQ(mod_q2d::is_q2d_wet, c.wet);
        EXPECT_EQ(a.region().control.init_type, 1);
        EXPECT_EQ(st.cell_ws_a(2), static_cast<float>(c.raise));
        EXPECT_EQ(st.cell_ws_a(3), c.sunk ? 0.0f : 5.0f);
        EXPECT_EQ(st.cell_depth_a(2), static_cast<float>(c.raise));
        EXPECT_EQ(st.cell_ws_max_a(2), c.max_from_bottom ? 0.0f : static_cast<float>(c.raise));
        EXPECT_EQ(st.compute1d_time_beg, static_cast<double>(3.4e38f));
    }
    // "HDF_EXTRA": the storage area's initial surface raises the face water surfaces, not
    // after a restart
    for (const bool restart : {false, true}) {
        Ridge a;
        a.s.is_hdf_extra = true;
        a.s.is_initial_restart = restart;
        jobinit_q2d(a.multi, a.states, a.stores, a.s, a.list);
        a.stores[0].wsel_ic = 4.0f;
        a.region().setup.wsel_start(1) = 1.0;
        jobinit_q2d_pre_solve(a.multi, 1, a.states, a.stores, a.s, 0.0f);
        const gridgeometry::GridGeometry& g = a.region().geometry.grid;
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            const float z = static_cast<float>(a.region().geometry.bath.faceminelev(f));
            EXPECT_EQ(a.states(1).face_ws_a(f), restart ? z : std::max(z, 4.0f)) << f;
        }
    }
}

// The pre-solve writes the stage of each stage cell into its starting water surface only when
// the stage lies above the cell's bottom, as every step does: before the first step no stage
// is known (the value is 0, below every bottom), and the cell keeps its starting water surface
// (before, it started at 0 ft, and a ramp-up started its stage line from there). Truth: the
// starting surfaces set by hand (2 ft over bottoms at 0), the stage above the bottom (3 ft).
TEST(Q2dSetup, PreSolveKeepsTheStartingSurfaceOfAStageCellWithoutItsStage) {
    Ridge a;
    solverregion2d::SolverRegion2D& r = a.region();
    const bdrygeometry::BdryGeometry& bg = r.geometry.bdry;
    int32_t v1 = 0, v5 = 0;
    for (int32_t c = 1; c <= r.geometry.grid.ncells; ++c) {
        if (!bg.isbdrycell(c)) continue;
        if (bg.bdryinteriorcell(c) == 1 && v1 == 0) v1 = c;
        if (bg.bdryinteriorcell(c) == 5 && v5 == 0) v5 = c;
    }
    ASSERT_NE(v1, 0);
    ASSERT_NE(v5, 0);
    const std::vector<int32_t> cells = {v1, v5};
    hydraulicsetup::sethydraulicsextbdryh(r.setup, hydraulicsetup::list_of(cells));
    hydraulicsetup::ValueView stage = hydraulicsetup::gethydraulicsextbdryhval(r.setup);
    ASSERT_EQ(stage.size(), 2);
    const double b5 = solverregion2d::cellbottom(r, v5);
    stage(1) = 0.0;       // not known yet
    stage(2) = b5 + 3.0;  // above its bottom
    for (int32_t c = 1; c <= r.geometry.grid.ncells; ++c)
        r.setup.wsel_start(c) = std::max(2.0, solverregion2d::cellbottom(r, c));
    jobinit_q2d_pre_solve(a.multi, 1, a.states, a.stores, a.s, 0.0f);
    EXPECT_EQ(r.setup.wsel_start(v1), 2.0);
    EXPECT_EQ(r.wsel(v1), 2.0);
    EXPECT_EQ(a.states(1).cell_ws_a(v1), 2.0f);
    EXPECT_EQ(r.setup.wsel_start(v5), b5 + 3.0);
    EXPECT_EQ(r.wsel(v5), b5 + 3.0);
}
