// Property tables of the finite-volume 1D network: the six datasets written from their layout
// read back field by field; the metric conversion against hand values; the face and cell tables
// of a small network (a junction, two storage areas, reach and end cells) against the rules of
// the tables (radius at the first point and where the perimeter is missing, zero-n fill, surface
// areas, inverts and steps); and the stops of groups that do not fit the network.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "coupling/q1d_jobinit_tables.h"
#include "coupling/q1d_tables_writer.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_builder.h"
#include "solver/grid_test_stop.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "test_util.h"

namespace wep {
namespace {

using test::q1d_xsec_row;
using test::Q1dTablesHdf;

constexpr double n_factor = 0.67298437779700634;  // 3.28084^(-1/3), by hand: 1 / 1.485917...

// The datasets of one group, each as (rows, cols, values); written in one go.
struct TableSet {
    struct Ints {
        hsize_t rows, cols;
        std::vector<int> v;
    };
    struct Reals {
        hsize_t rows, cols;
        std::vector<float> v;
    };
    std::map<std::string, Ints> ints;
    std::map<std::string, Reals> reals;
    bool group = true;

    void write(Q1dTablesHdf& f) const {
        for (const auto& [name, d] : ints) f.ints(name, d.rows, d.cols, d.v);
        for (const auto& [name, d] : reals) f.reals(name, d.rows, d.cols, d.v);
    }
};

// A network of two reaches joined at junction 1 (reach A: three cross sections, reach B: two)
// and two storage areas, numbered as the network run numbers it:
// cell 1 junction, 2-3 storage areas, 4-5 reach A, 6 reach B, 7 A's upstream end, 8 B's
// downstream end; faces 1 (7->4), 2 (4->5), 3 (5->1), 4 (1->6), 5 (6->8).
struct Network {
    gridgeometry1d::GridGeometry1D grid;
    test::fv1d_network net;
    Network() {
        test::fv1d_reach a, b;
        a.cell_length = {100.0, 200.0};
        a.ds_junction = 1;
        b.cell_length = {300.0};
        b.us_junction = 1;
        net.reaches = {a, b};
        net.njunctions = 1;
        net.nstorage = 2;
        net.branch_length = {40.0};
        test::build(grid, net);
    }
};

const float face_invert[5] = {10.0f, 9.0f, 8.0f, 8.5f, 7.0f};

// Three points per face at invert, +1, +2; face 2 carries the special cases of the rules:
// left perimeter 0 at point 2, right perimeter 1e38 at point 3, channel n 0 at point 2 (takes
// point 3's), left n 0 at the top (stays 0), right n at point 1 different from point 2's.
TableSet network_tables() {
    TableSet s;
    std::vector<int> xinfo;
    std::vector<float> xval;
    for (int f = 0; f < 5; ++f) {
        xinfo.insert(xinfo.end(), {3 * f, 3, 0});
        for (int k = 0; k < 3; ++k) {
            const float z = face_invert[f] + static_cast<float>(k);
            std::array<float, 3> a{1.0f * k, 10.0f * k + f, 2.0f * k};
            std::array<float, 3> p{2.0f + k, 5.0f + k, 3.0f + k};
            std::array<float, 3> n{0.08f, 0.04f, 0.06f};
            if (f == 1) {
                if (k == 1) p[0] = 0.0f, n[1] = 0.0f;
                if (k == 2) p[2] = 1.0e38f, n[0] = 0.0f, n[1] = 0.05f;
                if (k == 0) n[2] = 0.5f;
            }
            const std::vector<float> row = q1d_xsec_row(z, a, p, n);
            xval.insert(xval.end(), row.begin(), row.end());
        }
    }
    s.ints["XSEC Info"] = {5, 3, xinfo};
    s.reals["XSEC Value"] = {15, 19, xval};
    // reach cells 4, 5, 6: three points each; the top area is replaced by the plan area
    std::vector<int> cinfo;
    std::vector<float> cval;
    const float cell_bottom[3] = {9.0f, 8.0f, 7.0f};
    for (int c = 0; c < 3; ++c) {
        cinfo.insert(cinfo.end(), {3 * c, 3});
        cval.insert(cval.end(), {cell_bottom[c], 0.0f, 100.0f, cell_bottom[c] + 1, 100.0f, 200.0f, cell_bottom[c] + 2,
                                 300.0f, 999.0f});
    }
    s.ints["Cell Info"] = {3, 2, cinfo};
    s.reals["Cell Value"] = {9, 3, cval};
    // junction: two points
    s.ints["Junction Cell Info"] = {1, 2, {0, 2}};
    s.reals["Junction Cell Value"] = {2, 3, {7.5f, 0.0f, 50.0f, 9.5f, 100.0f, 77.0f}};
    return s;
}

// Storage area 1 with a curve (20, 21, 23 ft; 0, 1, 5 acre-ft), storage area 2 of 100 acres
// at 50 ft without one; cells 2 and 3.
void set_storage_areas() {
    mod_data::store_a.allocate(2);
    store& s1 = mod_data::store_a(1);
    s1.is_curve = true;
    s1.num_pt = 3;
    s1.el_a(1) = 20.0f, s1.el_a(2) = 21.0f, s1.el_a(3) = 23.0f;
    s1.vol_a(1) = 0.0f, s1.vol_a(2) = 1.0f, s1.vol_a(3) = 5.0f;
    store& s2 = mod_data::store_a(2);
    s2.is_curve = false;
    s2.area = 100.0f;
    s2.el_min = 50.0f;
    mod_q1d::ncsa2nsa.allocate(3);
    mod_q1d::ncsa2nsa(1) = 0, mod_q1d::ncsa2nsa(2) = 1, mod_q1d::ncsa2nsa(3) = 2;
}

// Writes the set, points the engine at its "Geometry" group and reads it.
q1d_property_tables read_set(const TableSet& s, int njunctions, const test::TempDir& dir) {
    Q1dTablesHdf f(dir.file("plan.hdf"), s.group);
    s.write(f);
    mod_hdf::hdf_htab_id = f.geometry();
    q1d_property_tables t;
    jobinit_q1d_read_tables(njunctions, t);
    mod_hdf::hdf_htab_id = 0;
    return t;
}

// The region's grid and boundary cells from a grid.
void set_grid(solverregion1d::SolverRegion1D& r, const gridgeometry1d::GridGeometry1D& g) {
    r.geometry.gridgeom = g;
    bdrygeometry1d::initbdrygeometry(r.geometry.bdrygeom, r.geometry.gridgeom);
}

// Every dataset comes back as written, value by value (a US plan: no conversion).
TEST(Q1dTables, ReadReturnsEveryDatasetAsWritten) {
    test::TempDir dir;
    const TableSet s = network_tables();
    const q1d_property_tables t = read_set(s, 1, dir);
    EXPECT_EQ(t.xsec_info, s.ints.at("XSEC Info").v);
    EXPECT_EQ(t.xsec_value, s.reals.at("XSEC Value").v);
    EXPECT_EQ(t.cell_info, s.ints.at("Cell Info").v);
    EXPECT_EQ(t.cell_value, s.reals.at("Cell Value").v);
    EXPECT_EQ(t.junc_info, s.ints.at("Junction Cell Info").v);
    EXPECT_EQ(t.junc_value, s.reals.at("Junction Cell Value").v);
}

// Without junctions the junction datasets are neither read nor needed.
TEST(Q1dTables, NoJunctionsNeedsNoJunctionDatasets) {
    test::TempDir dir;
    TableSet s;
    std::vector<float> xval;
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 2; ++k) {
            const auto row = q1d_xsec_row(5.0f - f + k, {0, 4.0f * k, 0}, {0, 6.0f * k, 0}, {0, 0.03f, 0});
            xval.insert(xval.end(), row.begin(), row.end());
        }
    s.ints["XSEC Info"] = {2, 3, {0, 2, 0, 2, 2, 0}};
    s.reals["XSEC Value"] = {4, 19, xval};
    s.ints["Cell Info"] = {1, 2, {0, 2}};
    s.reals["Cell Value"] = {2, 3, {4.0f, 0.0f, 10.0f, 6.0f, 20.0f, 10.0f}};
    const q1d_property_tables t = read_set(s, 0, dir);
    EXPECT_TRUE(t.junc_info.empty());
    EXPECT_TRUE(t.junc_value.empty());

    test::fv1d_network net;
    test::fv1d_reach a;
    a.cell_length = {50.0};
    net.reaches = {a};
    gridgeometry1d::GridGeometry1D g;
    test::build(g, net);  // cell 1 reach, 2 upstream end, 3 downstream end
    solverregion1d::SolverRegion1D r;
    set_grid(r, g);
    jobinit_q1d_fill_tables(t, r);
    const auto& b = r.geometry.bath;
    EXPECT_EQ(b.cellminelev(1), 4.0);
    EXPECT_EQ(b.cellminelev(2), 5.0);  // upstream end: the invert of face 1
    EXPECT_EQ(b.cellminelev(3), 4.0);  // downstream end: the invert of face 2
    EXPECT_EQ(b.faceminelevdiff(1), 1.0);
    EXPECT_EQ(b.faceminelevdiff(2), 0.0);
}

// A metric plan: the row 100 m / 10 m2 / 5 m / n 0.035 becomes 328.084 ft, 107.639 ft2,
// R 6.5617 ft and n 0.035 x 3.28084^(-1/3) = 0.023554; cell rows in ft, ft3, ft2 (1000 m3 and
// 1000 m2 at 100 m).
TEST(Q1dTables, MetricRowsAreConvertedToFeet) {
    mod_data::is_metric = true;
    mod_data::set_unit_factors(true);
    test::TempDir dir;
    TableSet s;
    std::vector<float> xval;
    for (int f = 0; f < 2; ++f) {
        auto r1 = q1d_xsec_row(99.0f, {0, 0, 0}, {0, 0, 0}, {0, 0.035f, 0});
        auto r2 = q1d_xsec_row(100.0f, {0, 10.0f, 0}, {0, 5.0f, 0}, {0, 0.035f, 0});
        r2[7] = 1.0f;    // a flow value: m3/s
        r2[16] = 2.0f;   // a length: m
        xval.insert(xval.end(), r1.begin(), r1.end());
        xval.insert(xval.end(), r2.begin(), r2.end());
    }
    s.ints["XSEC Info"] = {2, 3, {0, 2, 0, 2, 2, 0}};
    s.reals["XSEC Value"] = {4, 19, xval};
    s.ints["Cell Info"] = {1, 2, {0, 2}};
    // (surface areas the growth of the volume: 1000 m3 over 1 m)
    s.reals["Cell Value"] = {2, 3, {99.0f, 0.0f, 1000.0f, 100.0f, 1000.0f, 1000.0f}};
    s.ints["Junction Cell Info"] = {1, 2, {0, 1}};
    s.reals["Junction Cell Value"] = {1, 3, {100.0f, 1000.0f, 1000.0f}};
    const q1d_property_tables t = read_set(s, 1, dir);
    const double ft = 1.0 / 0.3048, ft2 = ft * ft, ft3 = ft2 * ft;
    EXPECT_REL(t.xsec_value[19 + 0], 328.084, 1e-6);
    EXPECT_REL(t.xsec_value[19 + 2], 107.639, 1e-5);
    EXPECT_REL(t.xsec_value[19 + 11], 5.0 * ft, 1e-6);
    EXPECT_REL(t.xsec_value[19 + 7], 1.0 / 0.02831684, 1e-6);
    EXPECT_REL(t.xsec_value[19 + 16], 2.0 * ft, 1e-6);
    EXPECT_EQ(t.xsec_value[19 + 14], 0.035f);  // n has no unit
    for (const auto* v : {&t.cell_value, &t.junc_value}) {
        const std::size_t o = v->size() - 3;
        EXPECT_REL((*v)[o + 0], 100.0 * ft, 1e-6);
        EXPECT_REL((*v)[o + 1], 1000.0 * ft3, 1e-6);
        EXPECT_REL((*v)[o + 2], 1000.0 * ft2, 1e-6);
    }

    test::fv1d_network net;
    test::fv1d_reach a;
    a.cell_length = {50.0};
    net.reaches = {a};
    gridgeometry1d::GridGeometry1D g;
    test::build(g, net);
    solverregion1d::SolverRegion1D r;
    set_grid(r, g);
    jobinit_q1d_fill_tables(t, r);
    const gridbathface1d::GridBathFace1D& fc = r.geometry.bath.bathfaces(1);
    EXPECT_REL(fc.elev(2), 328.084, 1e-6);
    EXPECT_REL(fc.area_chan(2), 107.639, 1e-5);
    EXPECT_REL(fc.hydrad_chan(2), 6.5617, 1e-5);
    EXPECT_REL(fc.mann_chan(2), 0.023554, 1e-4);
    EXPECT_REL(fc.mann_chan(2), 0.035 * n_factor, 1e-7);
    EXPECT_REL(r.geometry.bath.bathcells(1).volume_at(2), 1000.0 * ft3, 1e-6);
}

// The network's tables with npts points per face, the face tables laid in the file in the
// reverse order of the faces (face 5's rows first); face 2 has a zero channel n at point 2.
TableSet long_face_tables(int npts) {
    TableSet s = network_tables();
    std::vector<int> xinfo(5 * 3);
    std::vector<float> xval;
    for (int f = 4; f >= 0; --f) {
        xinfo[static_cast<std::size_t>(f) * 3] = static_cast<int>(xval.size() / 19);
        xinfo[static_cast<std::size_t>(f) * 3 + 1] = npts;
        for (int k = 0; k < npts; ++k) {
            const float z = face_invert[f] + 0.01f * static_cast<float>(k);
            std::array<float, 3> a{0.5f * k, 3.0f * k + f, 0.25f * k};
            std::array<float, 3> p{2.0f + 0.1f * k, 5.0f + 0.2f * k, 3.0f + 0.1f * k};
            std::array<float, 3> n{0.08f, 0.04f + 0.0001f * (k % 7), 0.06f};
            if (f == 1 && k == 1) n[1] = 0.0f;
            const std::vector<float> row = q1d_xsec_row(z, a, p, n);
            xval.insert(xval.end(), row.begin(), row.end());
        }
    }
    s.ints["XSEC Info"] = {5, 3, xinfo};
    s.reals["XSEC Value"] = {static_cast<hsize_t>(xval.size() / 19), 19, xval};
    return s;
}

// Reads a set with the face rows left in the file and fills the region from it while the file
// is open (the engine's route); the whole-read route is read_set and the filling.
void fill_in_blocks(const TableSet& s, const test::TempDir& dir, solverregion1d::SolverRegion1D& r) {
    Q1dTablesHdf f(dir.file("blocks.hdf"), s.group);
    s.write(f);
    mod_hdf::hdf_htab_id = f.geometry();
    q1d_property_tables t;
    jobinit_q1d_read_tables(1, t, false);
    EXPECT_TRUE(t.xsec_value.empty());
    EXPECT_EQ(t.xsec_rows, static_cast<long>(s.reals.at("XSEC Value").rows));
    jobinit_q1d_fill_tables(std::move(t), r);
    mod_hdf::hdf_htab_id = 0;
}

// Face tables filled from rows read in blocks (tables of more rows than a block, laid out of
// face order, US and metric) equal those from the whole read, value by value, and so do the
// inverts, steps and cell tables.
TEST(Q1dTables, FillInBlocksEqualsTheWholeRead) {
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "US");
        mod_data::is_metric = metric;
        mod_data::set_unit_factors(metric);
        const TableSet s = long_face_tables(3001);  // 15005 rows: more than one block
        test::TempDir dir;
        set_storage_areas();
        Network nw;
        solverregion1d::SolverRegion1D whole, blocks;
        set_grid(whole, nw.grid);
        set_grid(blocks, nw.grid);
        jobinit_q1d_fill_tables(read_set(s, 1, dir), whole);
        fill_in_blocks(s, dir, blocks);
        const gridbathymetry1d::GridBathymetry1D &a = whole.geometry.bath, &b = blocks.geometry.bath;
        ASSERT_EQ(b.bathfaces.size(), 5);
        for (int f = 1; f <= 5; ++f) {
            const gridbathface1d::GridBathFace1D &x = a.bathfaces(f), &y = b.bathfaces(f);
            ASSERT_EQ(y.npts, 3001);
            ASSERT_EQ(x.npts, y.npts);
            for (int k = 1; k <= y.npts; ++k)
                for (int c = 0; c < gridbathface1d::face_columns; ++c) {
                    const auto col = static_cast<gridbathface1d::column>(c);
                    ASSERT_EQ(x.at(col, k), y.at(col, k)) << "face " << f << " point " << k << " column " << c;
                }
            EXPECT_EQ(a.faceminelev(f), b.faceminelev(f));
            EXPECT_EQ(a.faceminelevdiff(f), b.faceminelevdiff(f));
        }
        EXPECT_EQ(b.faceminelev(3), metric ? static_cast<double>(8.0f / mod_data::si_feet) : 8.0);
        EXPECT_EQ(b.bathfaces(2).mann_chan(2), b.bathfaces(2).mann_chan(3));  // the zero n takes the n above
        for (int c = 1; c <= nw.grid.ncells; ++c) {
            EXPECT_EQ(a.cellminelev(c), b.cellminelev(c));
            ASSERT_EQ(a.bathcells(c).npts, b.bathcells(c).npts);
            for (int k = 1; k <= b.bathcells(c).npts; ++k) EXPECT_EQ(a.bathcells(c).volume_at(k), b.bathcells(c).volume_at(k));
        }
    }
    mod_data::is_metric = false;
    mod_data::set_unit_factors(false);
}

// A value the checks refuse in a table of the second block stops the block route with the
// lines of the whole read.
TEST(Q1dTables, FillInBlocksRefusesWhatTheWholeReadRefuses) {
    set_storage_areas();
    TableSet s = long_face_tables(3001);
    // face 1's table is laid last: its point 10 gets an area below that of point 9
    const long r = static_cast<long>(s.ints.at("XSEC Info").v[0]) + 9;
    s.reals.at("XSEC Value").v[static_cast<std::size_t>(r) * 19 + 2] = -1.0f;
    test::TempDir dir;
    const std::string whole = test::stop_lines([&] { read_set(s, 1, dir); });
    mod_hdf::hdf_htab_id = 0;
    Network nw;
    solverregion1d::SolverRegion1D reg;
    set_grid(reg, nw.grid);
    const std::string blocks = test::stop_lines([&] { fill_in_blocks(s, dir, reg); });
    mod_hdf::hdf_htab_id = 0;
    EXPECT_NE(whole.find("\"XSEC Value\" row " + std::to_string(r) + ": column 3 value -1"), std::string::npos) << whole;
    EXPECT_EQ(blocks, whole);
}

// The network's face and cell tables, inverts and steps against the rules of the tables.
TEST(Q1dTables, FillBuildsFaceAndCellTablesOfTheNetwork) {
    test::TempDir dir;
    set_storage_areas();
    Network nw;
    const q1d_property_tables t = read_set(network_tables(), 1, dir);
    solverregion1d::SolverRegion1D r;
    set_grid(r, nw.grid);
    jobinit_q1d_fill_tables(t, r);
    const gridbathymetry1d::GridBathymetry1D& b = r.geometry.bath;
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;

    // plain faces: areas as stored, R = A / P above the first point, n converted
    for (int f : {1, 3, 4, 5}) {
        const gridbathface1d::GridBathFace1D& fc = b.bathfaces(f);
        ASSERT_EQ(fc.npts, 3);
        EXPECT_EQ(b.faceminelev(f), face_invert[f - 1]);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(fc.elev(k), face_invert[f - 1] + (k - 1));
            EXPECT_EQ(fc.area_chan(k), 10.0 * (k - 1) + (f - 1));
            EXPECT_EQ(fc.area_left(k), 1.0 * (k - 1));
            EXPECT_EQ(fc.area_right(k), 2.0 * (k - 1));
            EXPECT_REL(fc.mann_chan(k), 0.04 * n_factor, 1e-7);
            EXPECT_REL(fc.mann_left(k), 0.08 * n_factor, 1e-7);
            EXPECT_REL(fc.mann_right(k), 0.06 * n_factor, 1e-7);
        }
        EXPECT_EQ(fc.hydrad_chan(1), 0.0);  // the first point has no radius, its area notwithstanding
        EXPECT_REL(fc.hydrad_chan(2), (10.0 + (f - 1)) / 6.0, 1e-12);
        EXPECT_REL(fc.hydrad_left(3), 2.0 / 4.0, 1e-12);
        EXPECT_REL(fc.hydrad_right(3), 4.0 / 5.0, 1e-12);
    }
    // face 2: perimeter 0 and 1e38 give R 0; n 0 below the top takes the n above, at the top
    // stays 0; point 1 takes point 2's n
    const gridbathface1d::GridBathFace1D& f2 = b.bathfaces(2);
    EXPECT_EQ(f2.hydrad_left(2), 0.0);
    EXPECT_REL(f2.hydrad_left(3), 2.0 / 4.0, 1e-12);
    EXPECT_EQ(f2.hydrad_right(3), 0.0);
    EXPECT_REL(f2.hydrad_right(2), 2.0 / 4.0, 1e-12);
    EXPECT_REL(f2.mann_chan(3), 0.05 * n_factor, 1e-7);
    EXPECT_REL(f2.mann_chan(2), 0.05 * n_factor, 1e-7);
    EXPECT_REL(f2.mann_chan(1), 0.05 * n_factor, 1e-7);
    EXPECT_EQ(f2.mann_left(3), 0.0);
    EXPECT_REL(f2.mann_left(2), 0.08 * n_factor, 1e-7);
    EXPECT_REL(f2.mann_right(1), 0.06 * n_factor, 1e-7);  // not the 0.5 stored at point 1

    // junction cell 1: rows 1-2 of its values; its plan area is its top surface area
    const gridbathcell1d::GridBathCell1D& j = b.bathcells(1);
    ASSERT_EQ(j.npts, 2);
    EXPECT_EQ(j.elev_at(1), 7.5);
    EXPECT_EQ(j.volume_at(2), 100.0);
    EXPECT_EQ(j.surfarea_at(1), 50.0);
    EXPECT_EQ(g.cellarea(1), 77.0);
    EXPECT_EQ(b.cellminelev(1), 7.5);

    // storage area 1: curve in acre-ft -> ft3, surface areas from the volume steps
    const gridbathcell1d::GridBathCell1D& s1 = b.bathcells(2);
    ASSERT_EQ(s1.npts, 3);
    EXPECT_EQ(s1.elev_at(3), 23.0);
    EXPECT_EQ(s1.volume_at(2), 43560.0);
    EXPECT_EQ(s1.volume_at(3), 5.0 * 43560.0);
    EXPECT_EQ(s1.surfarea_at(1), 43560.0);
    EXPECT_EQ(s1.surfarea_at(2), 2.0 * 43560.0);
    EXPECT_EQ(s1.surfarea_at(3), 2.0 * 43560.0);
    EXPECT_EQ(g.cellarea(2), 2.0 * 43560.0);
    EXPECT_EQ(b.cellminelev(2), 20.0);
    // storage area 2: 100 acres at 50 ft without a curve
    const gridbathcell1d::GridBathCell1D& s2 = b.bathcells(3);
    ASSERT_EQ(s2.npts, 2);
    EXPECT_EQ(s2.elev_at(1), 50.0);
    EXPECT_EQ(s2.elev_at(2), 51.0);
    EXPECT_EQ(s2.volume_at(1), 0.0);
    EXPECT_EQ(s2.volume_at(2), 100.0 * 43560.0);
    EXPECT_EQ(s2.surfarea_at(1), 100.0 * 43560.0);
    EXPECT_EQ(s2.surfarea_at(2), 100.0 * 43560.0);
    EXPECT_EQ(g.cellarea(3), 100.0 * 43560.0);

    // reach cells 4-6 take rows 1, 2, 3 of "Cell Info"; the top area is the plan area
    const double bottom[3] = {9.0, 8.0, 7.0};
    for (int c = 4; c <= 6; ++c) {
        const gridbathcell1d::GridBathCell1D& cell = b.bathcells(c);
        ASSERT_EQ(cell.npts, 3);
        EXPECT_EQ(cell.elev_at(1), bottom[c - 4]);
        EXPECT_EQ(cell.volume_at(3), 300.0);
        EXPECT_EQ(cell.surfarea_at(2), 200.0);
        EXPECT_EQ(cell.surfarea_at(3), nw.grid.cellarea(c));
        EXPECT_EQ(b.cellminelev(c), bottom[c - 4]);
    }
    EXPECT_EQ(b.bathcells(6).surfarea_at(3), 300.0 * 40.0);  // 300 ft x (20 + 10 + 10 ft)
    // reach-end cells: no table, the invert of their face
    EXPECT_EQ(b.bathcells(7).npts, 0);
    EXPECT_EQ(b.bathcells(8).npts, 0);
    EXPECT_EQ(b.cellminelev(7), 10.0);
    EXPECT_EQ(b.cellminelev(8), 7.0);
    // steps: from-cell bottom minus to-cell bottom
    const double step[5] = {10.0 - 9.0, 9.0 - 8.0, 8.0 - 7.5, 7.5 - 7.0, 7.0 - 7.0};
    for (int f = 1; f <= 5; ++f) EXPECT_EQ(b.faceminelevdiff(f), step[f - 1]) << "face " << f;
    // the face update reads the grid's own arrays
    EXPECT_EQ(b.facecell_us, &g.facecell_us);
    EXPECT_EQ(b.facecell_ds, &g.facecell_ds);
    EXPECT_EQ(b.facelength_chan, &g.facelength_chan);
    EXPECT_EQ(b.bdrycellflag, &r.geometry.bdrygeom.bdrycellflag);
}

// A sub-section whose n stays 0 (the top point of face 2's left overbank) carries no flow once
// the water is above it, whichever way the solver takes the conveyance, while it has area and
// radius; the channel beside it keeps Manning's conveyance A R^(2/3) / n.
TEST(Q1dTables, ZeroNAtTheTopCarriesNoConveyance) {
    test::TempDir dir;
    set_storage_areas();
    Network nw;
    const q1d_property_tables t = read_set(network_tables(), 1, dir);
    solverregion1d::SolverRegion1D r;
    set_grid(r, nw.grid);
    jobinit_q1d_fill_tables(t, r);
    Array1<double> ws(r.geometry.gridgeom.ncells);
    for (double& w : ws) w = 20.0;  // above every table
    for (const auto& [keep_by_area, keep] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(std::to_string(keep_by_area) + std::to_string(keep));
        gridbathstate1d::GridBathState1D st;
        gridbathstate1d::initbathstatefaces(st, r.geometry.bath, r.geometry.gridgeom.nxsfaces, keep_by_area, keep);
        gridbathstate1d::updatefacestate(st, ws);
        EXPECT_GT(st.facearea_left(2), 0.0);
        EXPECT_GT(st.facehydrad_left(2), 0.0);
        EXPECT_EQ(st.facemann_left(2), 0.0);
        EXPECT_EQ(gridbathstate1d::getfacefloodlconveyancestate(st, 2), 0.0);
        EXPECT_EQ(gridbathstate1d::getfacefloodlconvbyareastate(st, 2), 0.0);
        const double a = st.facearea_chan(2), rr = st.facehydrad_chan(2);
        EXPECT_REL(gridbathstate1d::getfacechanconveyancestate(st, 2), a * std::pow(rr, 2.0 / 3.0) / (0.05 * n_factor), 1e-7);  // n stored in single precision
        EXPECT_TRUE(std::isfinite(gridbathstate1d::getfaceconveyancestate(st, 2)));
    }
}

// Groups that do not fit: each stops with its lines, the failure ending and a non-zero exit.
TEST(Q1dTables, UnusableGroupsStopTheRun) {
    const std::string hdf = "HDF_ERROR trying to use HDF output file\nSubroutine JOBINIT_Q1D\n";
    struct Case {
        const char* what;
        std::function<void(TableSet&)> change;
        std::string lines;  // expected start of the host lines
        bool at_fill;       // found when the tables meet the grid
    };
    const std::vector<Case> cases = {
        {"no group", [](TableSet& s) { s.group = false; s.ints.clear(); s.reals.clear(); },
         hdf + "group \"/Geometry/Cross Sections/Hyd Property Tables\" is missing", false},
        {"missing values", [](TableSet& s) { s.reals.erase("Cell Value"); },
         hdf + "dataset \"/Geometry/Cross Sections/Hyd Property Tables/Cell Value\" is missing", false},
        {"missing junction table", [](TableSet& s) { s.ints.erase("Junction Cell Info"); },
         hdf + "dataset \"/Geometry/Cross Sections/Hyd Property Tables/Junction Cell Info\" is missing", false},
        {"short rows",
         [](TableSet& s) {
             auto& d = s.reals.at("XSEC Value");
             d.v.resize(15 * 18);
             d.cols = 18;
         },
         "\"XSEC Value\": 18 columns, expected 19\n" + hdf, false},
        {"row outside the values", [](TableSet& s) { s.ints.at("Cell Info").v[2] = 7; },
         "\"Cell Info\" row 1: rows 7 to 9 outside the 9 rows of its values\n" + hdf, false},
        {"negative first row", [](TableSet& s) { s.ints.at("XSEC Info").v[12] = -1; },
         "\"XSEC Info\" row 4: rows -1 to 1 outside the 15 rows of its values\n" + hdf, false},
        {"one-row cross-section table", [](TableSet& s) { s.ints.at("XSEC Info").v[4] = 1; },
         "\"XSEC Info\" row 1: 1 rows, at least 2 needed\n" + hdf, false},
        {"empty junction table", [](TableSet& s) { s.ints.at("Junction Cell Info").v[1] = 0; },
         "\"Junction Cell Info\" row 0: 0 rows, at least 1 needed\n" + hdf, false},
        // each row of the values belongs to one table: a cell reading another's rows
        {"cell table over another's rows", [](TableSet& s) { s.ints.at("Cell Info").v[2] = 0; },
         "\"Cell Info\" row 1: rows 0 to 2 overlap the rows 0 to 2 of row 0\n" + hdf, false},
        {"cross-section tables overlapping by a row", [](TableSet& s) { s.ints.at("XSEC Info").v[6] = 5; },
         "\"XSEC Info\" row 2: rows 5 to 7 overlap the rows 3 to 5 of row 1\n" + hdf, false},
        // ... and no row lies outside every table: a table cut short leaves its top rows out
        {"cell table cut short", [](TableSet& s) { s.ints.at("Cell Info").v[3] = 2; },
         "\"Cell Value\": rows 5 to 5 are in no table of \"Cell Info\" (the table of row 1 ends at row 4, that of row 2 "
         "starts at row 6)\n" + hdf, false},
        {"last cross-section table cut short", [](TableSet& s) { s.ints.at("XSEC Info").v[13] = 2; },
         "\"XSEC Value\": rows 14 to 14 are in no table of \"XSEC Info\" (the last table, of row 4, ends at row 13)\n" + hdf,
         false},
        {"a row before the junction's table",
         [](TableSet& s) {
             s.ints.at("Junction Cell Info").v[0] = 1;
             auto& d = s.reals.at("Junction Cell Value");
             d.v.insert(d.v.begin(), {-1.0f, -1.0f, -1.0f});
             d.rows = 3;
         },
         "\"Junction Cell Value\": rows 0 to 0 are in no table of \"Junction Cell Info\" (the first table, of row 0, starts "
         "at row 1)\n" + hdf, false},
        // values no table can hold: not finite, negative, elevations not rising, falling volumes
        {"infinite channel area", [](TableSet& s) { s.reals.at("XSEC Value").v[4 * 19 + 2] = INFINITY; },
         "\"XSEC Value\" row 4: column 3 value inf is not a finite number at or above 0 (the table of \"XSEC Info\" row 1)\n" +
             hdf, false},
        {"elevation -inf", [](TableSet& s) { s.reals.at("Cell Value").v[3 * 3] = -INFINITY; },
         "\"Cell Value\" row 3: column 1 value -inf is not a finite number (the table of \"Cell Info\" row 1)\n" + hdf,
         false},
        {"n not a number", [](TableSet& s) { s.reals.at("XSEC Value").v[7 * 19 + 14] = NAN; },
         "\"XSEC Value\" row 7: column 15 value nan is not a finite number at or above 0 (the table of \"XSEC Info\" row 2)\n" +
             hdf, false},
        {"negative wetted perimeter", [](TableSet& s) { s.reals.at("XSEC Value").v[1 * 19 + 11] = -6.0f; },
         "\"XSEC Value\" row 1: column 12 value -6 is not a finite number at or above 0", false},
        {"elevation not rising", [](TableSet& s) { s.reals.at("XSEC Value").v[2 * 19] = 11.0f; },
         "\"XSEC Value\" row 2: column 1 value 11 is not above the elevation of the row before (the table of \"XSEC Info\" row 0)\n" +
             hdf, false},
        {"negative junction volume", [](TableSet& s) { s.reals.at("Junction Cell Value").v[1 * 3 + 1] = -0.5f; },
         "\"Junction Cell Value\" row 1: column 2 value -0.5 is not a finite number at or above 0", false},
        {"negative cell volume", [](TableSet& s) { s.reals.at("Cell Value").v[1 * 3 + 1] = -100.0f; },
         "\"Cell Value\" row 1: column 2 value -100 is not a finite number at or above 0 (the table of \"Cell Info\" row 0)\n" +
             hdf, false},
        {"negative junction surface area", [](TableSet& s) { s.reals.at("Junction Cell Value").v[1 * 3 + 2] = -77.0f; },
         "\"Junction Cell Value\" row 1: column 3 value -77 is not a finite number at or above 0 (the table of \"Junction Cell Info\" row 0)\n" +
             hdf, false},
        // surface areas that are not the growth of the volume (cell rows 0-2: volumes 0, 100, 300 at
        // 1 ft steps, areas 100, 200, 999; junction: 0, 100 over 2 ft, areas 50, 77); the range is
        // the slopes beside the point (100 and 200 per ft; the junction's top one 50, times 1/10
        // and 10) widened by 0.1 % and 1e-4 of the steepest slope (200, 50) plus 0.001
        {"cell surface area 0 where the volume grows", [](TableSet& s) { s.reals.at("Cell Value").v[0 * 3 + 2] = 0.0f; },
         "\"Cell Value\" row 0: the surface area 0 is not the growth of the volume with the elevation there (99.879 to "
         "100.121) (the table of \"Cell Info\" row 0)\n" + hdf, false},
        {"cell surface area above both slopes", [](TableSet& s) { s.reals.at("Cell Value").v[1 * 3 + 2] = 250.0f; },
         "\"Cell Value\" row 1: the surface area 250 is not the growth of the volume with the elevation there (99.879 to "
         "200.221) (the table of \"Cell Info\" row 0)\n" + hdf, false},
        {"junction top surface area 1e38", [](TableSet& s) { s.reals.at("Junction Cell Value").v[1 * 3 + 2] = 1.0e38f; },
         "\"Junction Cell Value\" row 1: the surface area 1e+38 is not the growth of the volume with the elevation there (4.994 "
         "to 500.006) (the table of \"Junction Cell Info\" row 0)\n" + hdf, false},
        {"volume falling with the elevation", [](TableSet& s) { s.reals.at("Cell Value").v[8 * 3 + 1] = 50.0f; },
         "\"Cell Value\" row 8: column 2 value 50 is below the value of the row before (the table of \"Cell Info\" row 2)\n" +
             hdf, false},
        {"a cross section short",
         [](TableSet& s) {
             auto& d = s.ints.at("XSEC Info");
             d.v.resize(12);
             d.rows = 4;
             auto& v = s.reals.at("XSEC Value");
             v.v.resize(12 * 19);
             v.rows = 12;
         },
         "\"XSEC Info\": 4 rows for 5 cross sections\n" + hdf, true},
        {"a reach cell short",
         [](TableSet& s) {
             auto& d = s.ints.at("Cell Info");
             d.v.resize(4);
             d.rows = 2;
             auto& v = s.reals.at("Cell Value");
             v.v.resize(6 * 3);
             v.rows = 6;
         },
         "\"Cell Info\": 2 rows for 3 reach cells\n" + hdf, true},
        {"a junction too many",
         [](TableSet& s) {
             auto& d = s.ints.at("Junction Cell Info");
             d.v = {0, 1, 1, 1};
             d.rows = 2;
         },
         "\"Junction Cell Info\": 2 rows for 1 junctions\n" + hdf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        set_storage_areas();
        TableSet s = network_tables();
        c.change(s);
        Network nw;
        solverregion1d::SolverRegion1D r;
    set_grid(r, nw.grid);
        q1d_property_tables t;
        if (c.at_fill) t = read_set(s, 1, dir);
        const std::string out = test::stop_lines([&] {
            if (c.at_fill)
                jobinit_q1d_fill_tables(t, r);
            else
                read_set(s, 1, dir);
        });
        EXPECT_EQ(out.substr(0, c.lines.size()), c.lines) << out;
        EXPECT_NE(out.find("Unsteady flow encountered an error."), std::string::npos) << out;
        mod_hdf::hdf_htab_id = 0;
    }
    // a storage area whose curve has one point has no surface area to take
    test::TempDir dir;
    set_storage_areas();
    mod_data::store_a(1).num_pt = 1;
    mod_data::store_a(1).name = "Pond            ";
    Network nw;
    solverregion1d::SolverRegion1D r;
    set_grid(r, nw.grid);
    const q1d_property_tables t = read_set(network_tables(), 1, dir);
    const std::string out = test::stop_lines([&] { jobinit_q1d_fill_tables(t, r); });
    const std::string lines =
        "Storage area Pond: its elevation-volume curve has 1 points; the finite-volume network needs 2 or more.\n"
        "Subroutine JOBINIT_Q1D\n";
    EXPECT_EQ(out.substr(0, lines.size()), lines) << out;
    EXPECT_NE(out.find("Unsteady flow encountered an error."), std::string::npos) << out;
}

}  // namespace
}  // namespace wep
