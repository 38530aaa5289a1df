// A one-reach plan written by the plan builder (three trapezoidal sections, the finite-volume
// method selected) read from its plan HDF5 file and filled into the grid of that reach: the
// face and cell lookups the solver makes return the trapezoid's area, hydraulic radius and n
// and the cell's volume length x mean end area (closed forms), above the tables as well.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "coupling/q1d_jobinit_tables.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "solver/fv1d_builder.h"
#include "state/mod_hdf.h"
#include "test_util.h"
#include "tools/network_descriptions.h"

namespace wep {
namespace {

using nlohmann::json;

// Trapezoid: bottom 20 ft, side slopes 2, 5 ft high (top width 40 ft), vertical walls above.
double area_at(double y) { return y <= 0 ? 0 : y <= 5 ? (20 + 2 * y) * y : 150 + 40 * (y - 5); }
double perimeter_at(double y) { return y <= 0 ? 0 : y <= 5 ? 20 + 2 * y * std::sqrt(5.0) : 20 + 10 * std::sqrt(5.0) + 2 * (y - 5); }

json plan() {
    using namespace test::networks;
    auto xs = [](const std::string& st, double invert, double len) {
        return json{{"station", st},
                    {"shape", {{"type", "trapezoid"}, {"bottom_width", 20}, {"side_slope", 2}, {"height", 5}, {"invert", invert}}},
                    {"n", {0.05, 0.035, 0.06}},
                    {"lengths", {len, len, len}}};
    };
    json s = sim();
    s["plan_hdf"] = {{"methodology", "Finite Volume"}};
    return {{"rivers", {river("R", {json{{"name", "A"},
                                         {"initial_flow", 50},
                                         {"cross_sections", {xs("3000", 100, 1000), xs("2000", 99.5, 1000), xs("1000", 99, 0)}},
                                         {"upstream", flow_bc()},
                                         {"downstream", normal_bc()}}})}},
            {"simulation", s},
            {"table", {{"rows", 10}, {"height", 10}}}};
}

TEST(Q1dTablesPlan, BuilderPlanGivesTheClosedFormLookups) {
    test::TempDir dir;
    const planbuilder::PlanFileNames f = planbuilder::build_plan(planbuilder::parse_description(plan()), dir.path().string());
    q1d_property_tables t;
    {
        const hid_t file = H5Fopen(dir.file(f.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        const hid_t geo = H5Gopen2(file, "Geometry", H5P_DEFAULT);
        mod_hdf::hdf_htab_id = geo;
        jobinit_q1d_read_tables(0, t);
        mod_hdf::hdf_htab_id = 0;
        H5Gclose(geo);
        H5Fclose(file);
    }
    // the reach's grid: two cells of 1000 ft between three faces 40 ft wide, two end cells
    test::fv1d_network net;
    test::fv1d_reach a;
    a.cell_length = {1000.0, 1000.0};
    a.width_chan = 40.0;
    a.width_left = a.width_right = 0.0;
    net.reaches = {a};
    solverregion1d::SolverRegion1D r;
    test::build(r.geometry.gridgeom, net);
    bdrygeometry1d::initbdrygeometry(r.geometry.bdrygeom, r.geometry.gridgeom);
    jobinit_q1d_fill_tables(t, r);
    gridbathymetry1d::GridBathymetry1D& b = r.geometry.bath;

    const double invert[3] = {100, 99.5, 99};
    const double n_chan = 0.035 * std::pow(3.28084, -1.0 / 3.0);
    for (int fc = 1; fc <= 3; ++fc) {
        EXPECT_EQ(b.faceminelev(fc), invert[fc - 1]);
        for (double y : {1.0, 3.0, 5.0, 8.0, 12.5}) {
            SCOPED_TRACE("face " + std::to_string(fc) + " depth " + std::to_string(y));
            double ac, rc, nc, al, rl, nl, ar, rr, nr;
            double wslast = -1.0;
            gridbathface1d::updatebathface(b.bathfaces(fc), invert[fc - 1] + y, 40.0, 0.0, 0.0, wslast,
                                           {ac, rc, nc, al, rl, nl, ar, rr, nr});
            EXPECT_REL(ac, area_at(y), 1e-6);
            if (y <= 10) {
                EXPECT_REL(rc, area_at(y) / perimeter_at(y), 1e-6);
            }
            EXPECT_REL(nc, n_chan, 1e-6);
            EXPECT_EQ(al, 0.0);
            EXPECT_EQ(ar, 0.0);
        }
    }
    // cells 1 and 2 (the reach cells): volume 1000 x (A_up + A_down) / 2 at table points (within
    // the single-precision rounding of the stored elevations), and
    // above the table the prism of the plan area 1000 x 40
    for (int c = 1; c <= 2; ++c) {
        gridbathcell1d::GridBathCell1D& cell = b.bathcells(c);
        ASSERT_EQ(cell.npts, 11);
        EXPECT_EQ(b.cellminelev(c), invert[c]);
        auto volume = [&](double z) { return 1000 * 0.5 * (area_at(z - invert[c - 1]) + area_at(z - invert[c])); };
        for (int k : {1, 4, 10}) {
            const double z = cell.elev_at(k + 1);
            double area = 0, vol = 0, wslast = -1.0;
            gridbathcell1d::updatebathcell(cell, z, wslast, area, vol);
            EXPECT_TRUE(test::near(vol, volume(z), 1e-5)) << "cell " << c << " point " << k;
        }
        double area = 0, vol = 0, wslast = -1.0;
        const double top = cell.elev_at(11);
        gridbathcell1d::updatebathcell(cell, top + 3, wslast, area, vol);
        EXPECT_REL(area, 40000.0, 1e-12);
        EXPECT_TRUE(test::near(vol, volume(top + 3), 1e-5));
    }
    EXPECT_EQ(b.faceminelevdiff(1), 100.0 - 99.5);  // upstream end (the invert of face 1) to cell 1
    EXPECT_EQ(b.faceminelevdiff(2), 99.5 - 99.0);
    EXPECT_EQ(b.faceminelevdiff(3), 0.0);           // cell 2 to the downstream end (face 3's invert)
}

}  // namespace
}  // namespace wep
