// Sub-grid tables of a 2D area: lookups per the worked cases of the table description,
// a tilted-plane cell and rectangular faces read exactly (truth: the plane's volume
// 2 (z - 10)^2 and the rectangle's area and radius), the face water-surface rule, the
// hydraulic state and its conveyances (Manning's formula by hand), the metric rescale
// (the SI Manning formula recovered), and the stops on undefined volumes and n = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "solver/grid_bath_state.h"
#include "solver/grid_bath_tables.h"
#include "solver/grid_bathymetry.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_mesh_builder.h"
#include "solver/grid_test_stop.h"
#include "test_util.h"

using namespace wep;

namespace {

gridbathface::GridBathFace face_table(std::initializer_list<std::array<double, 4>> pts) {
    gridbathface::GridBathFace t;
    gridbathface::allocatebathface(t, static_cast<int32_t>(pts.size()));
    int32_t k = 0;
    for (const auto& p : pts) {
        ++k;
        t.elev(k) = p[0];
        t.area(k) = p[1];
        t.hydrad(k) = p[2];
        t.mann(k) = p[3];
    }
    return t;
}

// A mesh with its tables, read through the engine's builders.
struct Area {
    test::TestMesh mesh;
    geometry2d::Geometry2D geo;
    explicit Area(test::TestMesh m) : mesh(std::move(m)) {
        test::build_grid(mesh, geo.grid);
        bdrygeometry::initbdrygeometry(geo.bdry, geo.grid);
        gridbathymetry::buildbathymetry(geo.bath, test::to_bath_datasets(mesh), geo.grid, geo.bdry);
    }
};

}  // namespace

TEST(GridBathTables, FaceLookupsOfTheWorkedTable) {
    auto t = face_table({{10, 0, 0, 0.02}, {12, 40, 1.5, 0.03}});
    double wslast = -1e300, a = -1, r = -1, n = -1;
    gridbathface::updatebathface(t, 11, 50, wslast, a, r, n);
    EXPECT_EQ(a, 20);
    EXPECT_EQ(r, 0.75);
    EXPECT_REL(n, 0.025, 1e-15);
    EXPECT_EQ(t.ilast, 2);
    a = r = n = -7;
    gridbathface::updatebathface(t, 11, 50, wslast, a, r, n);  // unchanged: nothing written
    EXPECT_EQ(a, -7);
    gridbathface::updatebathface(t, 13, 50, wslast, a, r, n);
    EXPECT_EQ(a, 90);
    EXPECT_EQ(r, 3.375);
    EXPECT_EQ(n, 0.03);
    EXPECT_EQ(t.ilast, 2);
    gridbathface::updatebathface(t, 12, 50, wslast, a, r, n);  // at a point: its values exactly
    EXPECT_EQ(a, 40);
    EXPECT_EQ(r, 1.5);
    gridbathface::updatebathface(t, 10, 50, wslast, a, r, n);  // at elev(1): the below rule
    EXPECT_EQ(t.ilast, 1);
    EXPECT_EQ(a, 0);
    // NaN: only the last water surface changes
    gridbathface::updatebathface(t, std::nan(""), 50, wslast, a, r, n);
    EXPECT_TRUE(std::isnan(wslast));
    EXPECT_EQ(t.ilast, 1);
    EXPECT_EQ(a, 0);
    // a top point without radius: r = the height above the top
    auto flat = face_table({{10, 0, 0, 0.02}, {12, 40, 0, 0.03}});
    gridbathface::updatebathface(flat, 12.4, 50, wslast, a, r, n);
    EXPECT_REL(r, 0.4, 1e-12);
    // one point: its values at or below, the widening rule above
    auto one = face_table({{5, 3, 0.5, 0.04}});
    gridbathface::updatebathface(one, 4, 10, wslast, a, r, n);
    EXPECT_EQ(a, 3);
    gridbathface::updatebathface(one, 6, 10, wslast, a, r, n);
    EXPECT_EQ(a, 13);
    EXPECT_REL(r, 0.5 * 13 / 3, 1e-15);
}

TEST(GridBathTables, SearchesCrossSeveralIntervalsBothWays) {
    // area = 10 (z - 0), radius = z / 2 on points 0..5: the line is exact everywhere
    auto t = face_table({{0, 0, 0, 1}, {1, 10, 0.5, 1}, {2, 20, 1, 1}, {3, 30, 1.5, 1}, {4, 40, 2, 1}, {5, 50, 2.5, 1}});
    double wslast = -1e300, a, r, n;
    for (double ws : {0.5, 4.5, 1.25, 3.75, 2.0}) {
        gridbathface::updatebathface(t, ws, 1, wslast, a, r, n);
        EXPECT_REL(a, 10 * ws, 1e-14);
        EXPECT_REL(r, ws / 2, 1e-14);
        EXPECT_EQ(t.ilast, static_cast<int32_t>(std::ceil(ws)) + 1);
    }
    double a2, r2, n2;
    gridbathface::bathfaceget(t, 2.5, a2, r2, n2);  // outside the remembered interval: its line extended
    EXPECT_REL(a2, 25, 1e-14);
}

TEST(GridBathTables, CellLookupsOfTheWorkedTable) {
    gridbathcell::GridBathCell t;
    gridbathcell::allocatebathcell(t, 3);
    const double e[] = {100, 101, 102}, ar[] = {5, 7, 9}, v[] = {0, 5, 12};
    for (int k = 1; k <= 3; ++k) {
        t.elev(k) = e[k - 1];
        t.area(k) = ar[k - 1];
        t.vol(k) = v[k - 1];
    }
    struct Case {
        double ws, area, vol;
    };
    double wslast = -1e300, a, vol;
    for (const Case& c : {Case{99, 5, 0}, Case{101.5, 7, 8.5}, Case{103, 9, 21}, Case{100.5, 5, 2.5}}) {
        gridbathcell::updatebathcell(t, c.ws, wslast, a, vol);
        EXPECT_EQ(a, c.area);
        EXPECT_EQ(vol, c.vol);
    }
    gridbathcell::rescalebathcell(t, 3.28084);
    EXPECT_REL(t.area(2), 7 * 3.28084 * 3.28084, 1e-15);
    EXPECT_REL(t.vol(3), 12 * 3.28084 * 3.28084 * 3.28084, 1e-15);
    gridbathcell::GridBathCell empty;
    gridbathcell::allocatebathcell(empty, 0);
    wslast = 1;
    a = vol = -3;
    gridbathcell::updatebathcell(empty, 5, wslast, a, vol);
    EXPECT_EQ(wslast, 1);
    EXPECT_EQ(a, -3);
}

TEST(GridBathymetry, TiltedPlaneCellAndRectangularFacesAreReadExactly) {
    // one cell [0,4] x [0,2] under the plane z = 10 + x / 2: wetted area 4 (z - 10) and
    // volume 2 (z - 10)^2 up to z = 12, then the whole 8 ft^2
    test::TestMesh m = test::cartesian_mesh(1, 1, 4, 2);
    std::vector<std::vector<test::CellPoint>> cells(static_cast<std::size_t>(m.ncells()));
    for (double z : {10.0, 10.5, 11.0, 11.5, 12.0}) cells[0].push_back({z, 2 * (z - 10) * (z - 10)});
    // rectangular faces: bottom 10, area L (z - 10), perimeter L
    std::vector<std::vector<test::FacePoint>> faces;
    for (int f = 0; f < m.nfaces(); ++f) {
        const double l = m.ds.at("Faces NormalUnitVector and Length").at(f, 2);
        faces.push_back({{10, 0, 0, 0.035}, {11, l, l, 0.035}, {13, 3 * l, l, 0.035}});
    }
    test::set_tables(m, cells, faces);
    Area area(m);
    auto& bath = area.geo.bath;
    const auto& cell = bath.cells(1);
    ASSERT_EQ(cell.npts, 5);
    for (int k = 1; k <= 4; ++k) {
        // plan area of an interval = wetted area at its middle elevation
        EXPECT_EQ(cell.area(k), 4 * (cell.elev(k) + 0.25 - 10));
    }
    EXPECT_EQ(cell.area(5), 8.0);
    EXPECT_EQ(bath.cellminelev(1), 10.0);
    Array1<double> ws(m.ncells()), wslast(m.ncells()), ca(m.ncells()), cv(m.ncells());
    wslast.fill(gridbathstate::start_wsel);
    for (double z : {9.0, 10.5, 11.5, 12.0, 13.25}) {
        ws.fill(z);
        gridbathymetry::updatecellwselall(bath, ws, wslast, ca, cv);
        const double truth = z <= 10 ? 0 : z <= 12 ? 2 * (z - 10) * (z - 10) : 8 + 8 * (z - 12);
        EXPECT_EQ(cv(1), truth) << z;
    }
    // faces: area L d, radius d (the depth) at any level, above the table as well
    gridbathstate::GridBathState st;
    gridbathstate::initbathstatefaces(st, bath, area.geo.grid.nfaces, true, true);
    for (double z : {10.5, 12.0, 14.5}) {
        ws.fill(z);
        gridbathstate::updatefacestate(st, ws);
        for (int32_t f = 1; f <= area.geo.grid.nfaces; ++f) {
            const double l = area.geo.grid.facelength(f), d = z - 10;
            EXPECT_REL(st.facearea(f), l * d, 1e-14);
            EXPECT_REL(st.facehydrad(f), d, 1e-7);  // the quotient is formed in 32 bits
            // conveyance by Manning's formula in US units, 1.486 A R^(2/3) / n
            EXPECT_REL(gridbathstate::getfaceconveyancestate(st, f),
                       std::cbrt(3.28084) / 0.035 * l * d * std::pow(d, 2.0 / 3), 2e-7);
        }
    }
    EXPECT_EQ(bath.faces(1).mann(1), 0.023554453626275063);
}

TEST(GridBathymetry, MetricRescaleRecoversTheSIManningFormula) {
    // a metric area: faces with bottom 0, 2 m deep rectangles, n = 0.03 (SI)
    test::TestMesh m = test::cartesian_mesh(2, 1, 5, 5);
    test::flat_tables(m, [](int) { return 0.0; }, 0.03);
    Area area(m);
    geometry2d::rescalegeometry2d(area.geo, geometry2d::metric_factor);
    const double f = geometry2d::metric_factor;
    gridbathstate::GridBathState st;
    gridbathstate::initbathstatefaces(st, area.geo.bath, area.geo.grid.nfaces, false, false);
    Array1<double> ws(m.ncells());
    ws.fill(2.0 * f);  // 2 m in ft
    gridbathstate::updatefacestate(st, ws);
    for (int32_t i = 1; i <= area.geo.grid.nfaces; ++i) {
        const double l = 5.0, a_si = l * 2.0, r_si = 2.0;
        const double k_si = a_si * std::pow(r_si, 2.0 / 3) / 0.03;  // m^3/s
        EXPECT_REL(gridbathstate::getfaceconveyancestate(st, i), k_si * f * f * f, 1e-6);
    }
    // the cells: volume 2 m x 25 m^2 in ft^3
    gridbathstate::GridBathState cs;
    gridbathstate::initbathstatecells(cs, area.geo.bath, area.geo.grid.ncells);
    gridbathstate::updatecellstate(cs, ws);
    EXPECT_REL(cs.cellvol(1), 50.0 * f * f * f, 1e-12);
    EXPECT_REL(cs.cellarea(1), 25.0 * f * f, 1e-12);
}

TEST(GridBathymetry, FaceWaterSurfaceRule) {
    // left cell bottom 8, right cell bottom 10, interior face lowest at 9
    test::TestMesh m = test::cartesian_mesh(2, 1, 10, 10);
    std::vector<std::vector<test::CellPoint>> cells(static_cast<std::size_t>(m.ncells()));
    cells[0] = {{8, 0}, {18, 1000}};
    cells[1] = {{10, 0}, {20, 1000}};
    std::vector<std::vector<test::FacePoint>> faces;
    int interior = -1, bdry_of_left = -1;
    for (int f = 0; f < m.nfaces(); ++f) {
        if (m.face_right[f] < m.real_cells) interior = f;
        else if (m.face_left[f] == 0 && bdry_of_left < 0) bdry_of_left = f;
        faces.push_back({{9.0, 0, 0, 0.03}, {30, 100, 5, 0.03}});
    }
    test::set_tables(m, cells, faces);
    Area area(m);
    const auto& b = area.geo.bath;
    const int32_t fi = interior + 1;
    ASSERT_EQ(b.faceleftcell(fi), 1);
    EXPECT_EQ(b.facedzbot(fi), 2.0);
    Array1<double> ws(m.ncells());
    ws.fill(0.0);
    ws(1) = 8.5;
    struct Case {
        double w2, face;
    };
    for (const Case& c : {Case{11, 9}, Case{13, 12}, Case{14, 14}, Case{15, 15}}) {
        ws(2) = c.w2;
        EXPECT_REL(gridbathymetry::facewsel(b, ws, fi), c.face, 1e-15) << c.w2;
    }
    ws(2) = 8.5;
    EXPECT_EQ(gridbathymetry::facewsel(b, ws, fi), 8.5);
    ws(1) = 12;  // water running from the lower bottom to the higher one: upstream surface
    ws(2) = 11;
    EXPECT_EQ(gridbathymetry::facewsel(b, ws, fi), 12.0);
    // a boundary face of the left cell: lowest 9, bottom step 9 - 18 = -9; left 12 above
    // the boundary cell's 11: the downstream level is 2 x 11 - 12 = 10, so
    // 10 + (4^2 - 2^2) / 18
    const int32_t fb = bdry_of_left + 1;
    const int32_t vb = b.facerightcell(fb);
    EXPECT_EQ(b.facedzbot(fb), -9.0);
    EXPECT_EQ(b.cellminelev(vb), 9.0);
    ws(vb) = 11;
    EXPECT_REL(gridbathymetry::facewsel(b, ws, fb), 10.0 + 12.0 / 18.0, 1e-15);
}

TEST(GridBathState, ConveyancesAndTheirOptionalArrays) {
    gridbathymetry::GridBathymetry bath;
    gridbathstate::GridBathState s;
    gridbathstate::initbathstate(s, bath, 3, 0, 5, false, false);
    EXPECT_EQ(s.cellwsel.size(), 3);
    EXPECT_EQ(s.facewsel.size(), 5);
    for (double w : s.facewsel) EXPECT_EQ(w, -1.7976931348623157e308);
    s.facehydrad(1) = 1.5;
    s.facemann(1) = 0.03;
    s.facearea(1) = 20;
    EXPECT_REL(gridbathstate::getfaceconvbyareastate(s, 1), 43.679, 1e-4);
    EXPECT_REL(gridbathstate::getfaceconveyancestate(s, 1), 873.58, 1e-5);
    s.facehydrad(2) = 0.0;
    s.facemann(2) = 0.03;
    s.facearea(2) = 0.0;
    EXPECT_EQ(gridbathstate::getfaceconveyancestate(s, 2), 0.0);
    EXPECT_EQ(gridbathstate::getfaceconvbyareastate(s, 2), 0.0);

    gridbathstate::initbathstatecells(s, bath, 4);
    EXPECT_EQ(s.facewsel.size(), 0);
    EXPECT_FALSE(s.keepk || s.keepkbya);

    // keepkbya only: the conveyance is kbya x A, and a second update with unchanged water
    // surfaces skips the lookups but recomputes the optional array
    test::TestMesh m = test::cartesian_mesh(1, 1, 4, 4);
    test::flat_tables(m, [](int) { return 0.0; }, 0.05);
    Area area(m);
    gridbathstate::GridBathState fs;
    gridbathstate::initbathstatefaces(fs, area.geo.bath, area.geo.grid.nfaces, true, false);
    Array1<double> ws(m.ncells());
    ws.fill(3.0);
    gridbathstate::updatefacestate(fs, ws);
    EXPECT_EQ(fs.facewsel(1), 3.0);
    EXPECT_EQ(gridbathstate::getfaceconveyancestate(fs, 1), fs.facekbya(1) * fs.facearea(1));
    fs.facehydrad(1) = 8.0;  // a lookup would overwrite this
    gridbathstate::updatefacestate(fs, ws);
    EXPECT_EQ(fs.facehydrad(1), 8.0);
    EXPECT_REL(fs.facekbya(1), 4.0 / fs.facemann(1), 1e-15);
    gridbathstate::deallocatebathstate(fs);
    EXPECT_EQ(fs.bath, nullptr);
}

TEST(GridBathymetry, ZeroWidthIntervalAndPerimeterlessPoints) {
    test::TestMesh m = test::cartesian_mesh(1, 1, 2, 2);
    std::vector<std::vector<test::CellPoint>> cells(static_cast<std::size_t>(m.ncells()));
    cells[0] = {{1, 0}, {2, 1}, {2, 1}, {3, 3}};  // a repeated elevation
    std::vector<std::vector<test::FacePoint>> faces(static_cast<std::size_t>(m.nfaces()));
    for (auto& f : faces) f = {{1, 0, 0, 0.03}, {2, 4, 0, 0.03}};  // area without perimeter
    test::set_tables(m, cells, faces);
    Area area(m);
    const auto& c = area.geo.bath.cells(1);
    EXPECT_EQ(c.area(1), 1.0);
    EXPECT_EQ(c.area(2), 2.0);  // takes the next wider interval's plan area
    EXPECT_EQ(c.area(3), 2.0);
    EXPECT_EQ(c.area(4), 4.0);
    // the face length (2) stands in for the perimeter: R = 4 / 2
    EXPECT_EQ(area.geo.bath.faces(1).hydrad(2), 2.0);
    EXPECT_EQ(area.geo.bath.faces(1).hydrad(1), 0.0);
}

TEST(GridBathymetry, TablesReadShareOnePoolAndCopiesHoldTheirOwn) {
    // tables of different lengths per face, each value telling its face, point and column:
    // a table placed over its neighbour's share would read another face's numbers
    test::TestMesh m = test::cartesian_mesh(2, 1, 2, 2);
    std::vector<std::vector<test::CellPoint>> cells(static_cast<std::size_t>(m.ncells()));
    for (auto& c : cells) c = {{1, 0}, {3, 8}};
    std::vector<std::vector<test::FacePoint>> faces(static_cast<std::size_t>(m.nfaces()));
    auto value = [](int f, int k, int col) { return 100.0 * f + 10.0 * k + col; };
    for (int f = 0; f < m.nfaces(); ++f)
        for (int k = 1; k <= 1 + f % 3; ++k)
            faces[static_cast<std::size_t>(f)].push_back(
                {value(f, k, 0), value(f, k, 1), value(f, k, 1), value(f, k, 3)});
    test::set_tables(m, cells, faces);
    Area area(m);
    auto& bath = area.geo.bath;
    for (int32_t j = 1; j <= area.geo.grid.nfaces; ++j) {
        const auto& t = bath.faces(j);
        ASSERT_EQ(t.npts, 1 + (j - 1) % 3);
        for (int32_t k = 1; k <= t.npts; ++k) {
            EXPECT_EQ(t.elev(k), value(j - 1, k, 0));
            EXPECT_EQ(t.area(k), value(j - 1, k, 1));
            EXPECT_EQ(t.hydrad(k), 1.0);  // area over a perimeter equal to it
            EXPECT_REL(t.mann(k), value(j - 1, k, 3) * gridbathymetry::manning_factor, 1e-7);
        }
    }
    // a copy holds its own values: changing it, or releasing the area's tables, leaves the
    // other untouched
    gridbathface::GridBathFace copy = bath.faces(3);
    gridbathcell::GridBathCell cellcopy;
    cellcopy = bath.cells(2);
    copy.area(2) = -1.0;
    cellcopy.vol(2) = -1.0;
    EXPECT_EQ(bath.faces(3).area(2), value(2, 2, 1));
    EXPECT_EQ(bath.cells(2).vol(2), 8.0);
    gridbathymetry::deallocatebath(bath);
    EXPECT_EQ(copy.elev(3), value(2, 3, 0));
    EXPECT_EQ(cellcopy.elev(2), 3.0);
}

// The face tables read from the file keep its 32-bit values in the area's pool: every
// value, through one rescale and through a second one, and every lookup, is exactly what
// the same table held in doubles gives (truth: copies taken before the rescales, which
// hold doubles of their own and are rescaled value by value); a write into a pooled table
// gives that table storage of its own and leaves the others in the pool.
TEST(GridBathymetry, FaceTablesOfThePoolMatchTablesInDoubles) {
    test::TestMesh m = test::cartesian_mesh(3, 2, 2, 2);
    std::vector<std::vector<test::CellPoint>> cells(static_cast<std::size_t>(m.ncells()));
    for (auto& c : cells) c = {{1, 0}, {3, 8}};
    std::vector<std::vector<test::FacePoint>> faces(static_cast<std::size_t>(m.nfaces()));
    for (int f = 0; f < m.nfaces(); ++f)
        for (int k = 1; k <= 1 + f % 3; ++k) {
            const double z = 1.1 + 0.37 * f + 0.913 * k, a = 0.3 * (k - 1) + 0.011 * f, p = 1.7 + 0.1 * k;
            faces[static_cast<std::size_t>(f)].push_back({z, a, p, 0.031 + 0.0007 * f});
        }
    test::set_tables(m, cells, faces);
    Area area(m);
    auto& bath = area.geo.bath;
    const int32_t nf = area.geo.grid.nfaces;
    std::vector<gridbathface::GridBathFace> dbl;
    for (int32_t j = 1; j <= nf; ++j) {
        ASSERT_TRUE(bath.faces(j).cols.pooled());
        dbl.push_back(bath.faces(j));
        ASSERT_FALSE(dbl.back().cols.pooled());
    }
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int32_t j = 1; j <= nf; ++j) {
            const gridbathface::GridBathFace& t = bath.faces(j);
            const gridbathface::GridBathFace& d = dbl[static_cast<std::size_t>(j - 1)];
            ASSERT_EQ(t.npts, d.npts);
            for (int32_t k = 1; k <= t.npts; ++k) {
                EXPECT_EQ(t.elev(k), d.elev(k));
                EXPECT_EQ(t.area(k), d.area(k));
                EXPECT_EQ(t.hydrad(k), d.hydrad(k));
                EXPECT_EQ(t.mann(k), d.mann(k));
            }
            // lookups below, inside and above the table
            for (const double ws : {t.elev(1) - 1.0, 0.5 * (t.elev(1) + t.elev(t.npts)) + 0.01, t.elev(t.npts) + 2.3}) {
                gridbathface::GridBathFace dc = d;
                double wt = gridbathstate::start_wsel, wd = wt, at = 0, rt = 0, mt = 0, ad = 0, rd = 0, md = 0;
                gridbathface::GridBathFace& tp = bath.faces(j);
                const int32_t keep = tp.ilast;
                const bool was = tp.cols.pooled();
                gridbathface::updatebathface(tp, ws, 7.5, wt, at, rt, mt);
                tp.ilast = keep;
                gridbathface::updatebathface(dc, ws, 7.5, wd, ad, rd, md);
                EXPECT_EQ(at, ad);
                EXPECT_EQ(rt, rd);
                EXPECT_EQ(mt, md);
                EXPECT_EQ(tp.cols.pooled(), was);  // a lookup only reads the pool
            }
        }
    };
    same("as read");
    gridbathymetry::rescalebath(bath, geometry2d::metric_factor);
    for (auto& d : dbl) gridbathface::rescalebathface(d, geometry2d::metric_factor);
    same("rescaled once");
    gridbathymetry::rescalebath(bath, 0.7);
    for (auto& d : dbl) gridbathface::rescalebathface(d, 0.7);
    same("rescaled twice");
    // a write into one table: it takes its values along into storage of its own
    gridbathymetry::buildbathymetry(bath, test::to_bath_datasets(area.mesh), area.geo.grid, area.geo.bdry);
    gridbathymetry::rescalebath(bath, geometry2d::metric_factor);
    dbl.clear();
    for (int32_t j = 1; j <= nf; ++j) dbl.push_back(bath.faces(j));
    gridbathface::GridBathFace& w = bath.faces(3);
    w.area(1) = -2.0;
    dbl[2].area(1) = -2.0;
    EXPECT_FALSE(bath.faces(3).cols.pooled());
    for (int32_t j = 1; j <= nf; ++j)
        if (j != 3) {
            EXPECT_TRUE(bath.faces(j).cols.pooled());
        }
    same("after a write");
}

TEST(GridBathymetry, UndefinedVolumesAndZeroManningStopTheRun) {
    auto with_value = [](const char* ds, std::size_t row, std::size_t col, double v) {
        test::TestMesh m = test::cartesian_mesh(2, 1, 10, 10);
        test::flat_tables(m, [](int) { return 0.0; }, 0.03);
        m.ds.at(ds).at(row, col) = v;
        return m;
    };
    const std::string out = test::stop_lines([&] { Area a(with_value("Cells Volume Elevation Values", 3, 1, -3.4e38)); });
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "HDF_ERROR trying to use HDF file\nSubroutine READBathCellInfo\n");
    EXPECT_NE(out.find("\"Cells Volume Elevation Values\" row 3"), std::string::npos);
    EXPECT_NE(out.find(test::failure_ending("HDF_ERROR trying to use HDF file")), std::string::npos);
    // -1e29 is a value like any other (here the lowest volume of cell 2's table)
    Area fine(with_value("Cells Volume Elevation Values", 2, 1, -1e29));
    EXPECT_EQ(fine.geo.bath.cells(2).vol(1), static_cast<double>(-1e29f));

    // n = 0 in the second point of face 1 and in a row no face owns: faces 0 only, then the
    // failure ending
    test::TestMesh m = with_value("Faces Area Elevation Values", 1, 3, 0.0);
    auto& fv = m.ds.at("Faces Area Elevation Values");
    fv.dims[0] += 1;
    fv.values.insert(fv.values.end(), {5, 1, 1, 0});
    const std::string mo = test::stop_lines([&] { Area a(m); });
    const std::string face0 = "           0";
    EXPECT_EQ(mo, "FONT= RED LARGE\n\nThe Face(s) below have a zero Manning N value\n\nFONT= RED\n\n" + face0 + "\n" +
                      test::failure_ending(face0));
}

// Values no table can hold stop the run naming the dataset, the row and the area: in the
// cell tables a value that is no number, infinite, at the undefined marker (1e38 and
// above) or below -1e30, or a volume below the one before it; in the face tables a value that is no
// number or infinite. Rows of the flat tables: cell c (0-based) holds rows 2c, 2c + 1
// (bottom, bottom + 10 ft), face f rows 2f, 2f + 1.
TEST(GridBathymetry, UnusableTableValuesStopTheRun) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* ds;
        std::size_t row, col;
        double v;
        const char* what;  // the report's text after the row
    } cases[] = {
        {"Cells Volume Elevation Values", 3, 1, 1e38, "volume 1e+38 is not a defined value"},
        {"Cells Volume Elevation Values", 1, 1, 3.4e38, "volume 3.4e+38 is not a defined value"},
        {"Cells Volume Elevation Values", 1, 0, 1e38, "elevation 1e+38 is not a defined value"},
        {"Cells Volume Elevation Values", 2, 0, nan, "elevation nan is not a defined value"},
        {"Cells Volume Elevation Values", 2, 1, inf, "volume inf is not a defined value"},
        {"Cells Volume Elevation Values", 2, 0, -2e30, "elevation -2e+30 is undefined (below -1e30)"},
        {"Cells Volume Elevation Values", 0, 1, -inf, "volume -inf is undefined (below -1e30)"},
        {"Cells Volume Elevation Values", 3, 1, -1.0, "volume -1 below the one before it (cell 2)"},
        {"Faces Area Elevation Values", 1, 1, nan, "area nan is not a finite number"},
        {"Faces Area Elevation Values", 3, 2, inf, "wetted perimeter inf is not a finite number"},
        {"Faces Area Elevation Values", 0, 3, -inf, "Manning's n -inf is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestMesh m = test::cartesian_mesh(2, 1, 10, 10);
        test::flat_tables(m, [](int) { return 0.0; }, 0.03);
        m.ds.at(c.ds).at(c.row, c.col) = c.v;
        const std::string out = test::stop_lines([&] { Area a(m); });
        EXPECT_NE(out.find("\"" + std::string(c.ds) + "\" row " + std::to_string(c.row) + ": " + c.what),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(test::failure_ending("HDF_ERROR trying to use HDF file")), std::string::npos);
    }
    // a volume equal to the one before it is a level interval of no plan area: accepted
    test::TestMesh m = test::cartesian_mesh(2, 1, 10, 10);
    test::flat_tables(m, [](int) { return 0.0; }, 0.03);
    m.ds.at("Cells Volume Elevation Values").at(3, 1) = 0.0;
    Area flat(m);
    EXPECT_EQ(flat.geo.bath.cells(2).vol(2), 0.0);
}
