// The property tables of plans written by the plan builder, read and filled by job
// initialisation into the region of the finite-volume network: a confluence with an inline
// structure and two storage areas (US units), and a metric reach. Truth: every face invert is
// its section's lowest ground; every reach cell's volume at its points equals its three grid
// lengths times the mean of the two faces' areas looked up at that level (rectangles: exact),
// its top area is its plan area; the junction's volume is each branch's grid length times
// that branch face's area; the storage areas' tables come from their curve or constant area;
// the metric reach gives the same feet as its US twin; the faces' steps follow the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <hdf5.h>
#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "coupling/q1d_jobinit.h"
#include "coupling/q1d_region.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_ops.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"
#include "solver/fv1d_bath_state.h"
#include "state/fv_settings.h"
#include "state/pump_storage.h"
#include "test_util.h"
#include "tools/network_descriptions.h"

namespace wep {
namespace q1d_tables_run_test {

using nlohmann::json;
namespace pb = planbuilder;

struct region_built {};

// Runs the description up to the set-up of the finite-volume region, which job initialisation
// builds with the plan's tables; true when the region was built.
bool build_region(const json& desc, std::string& text, const std::function<void(const std::string&)>& edit_hdf = {}) {
    run_ops ops;
    ops.jobinit_later = [](int32_t step) {
        if (step != 34) return;
        jobinit_q1d(mod_tepo::job_c, mod_q1d::solverregion);
        throw region_built{};
    };
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    if (edit_hdf) edit_hdf(dir.file(f.hdf));
    test::CaptureOutput cap;
    units::close_all();
    bool built = false;
    try {
        run_program({dir.file(f.table), f.run_arg}, ops);
    } catch (const region_built&) {
        built = true;
    } catch (const RunStop&) {
    }
    units::close_all();
    text = cap.text();
    return built;
}

json fv_sim() {
    json s = test::networks::sim();
    s["plan_hdf"] = {{"methodology", "Finite Volume"}};
    return s;
}

using gridbathymetry1d::GridBathymetry1D;
using gridgeometry1d::GridGeometry1D;

// Areas (left, channel, right) of face f's table at level z.
std::array<double, 3> face_areas(GridBathymetry1D& b, const GridGeometry1D& g, int f, double z) {
    double ac, rc, nc, al, rl, nl, ar, rr, nr, last = -1e30;
    gridbathface1d::updatebathface(b.bathfaces(f), z, g.facelength_chan(f), g.facelength_left(f), g.facelength_right(f),
                                   last, {ac, rc, nc, al, rl, nl, ar, rr, nr});
    return {al, ac, ar};
}

// Reach cells: bottom the lower of their faces' inverts, volume = grid lengths x mean face
// areas at every point below the top, top area = plan area; steps from the cells' bottoms.
void check_reach_cells_and_steps(GridBathymetry1D& b, const GridGeometry1D& g) {
    int nreach = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (g.celltype(i) != -4) continue;
        ++nreach;
        SCOPED_TRACE("cell " + std::to_string(i));
        const int fu = g.cellface_us(i), fd = g.cellface_ds(i);
        const gridbathcell1d::GridBathCell1D& c = b.bathcells(i);
        ASSERT_GE(c.npts, 2);
        EXPECT_EQ(b.cellminelev(i), std::min(b.faceminelev(fu), b.faceminelev(fd)));
        for (int k = 1; k < c.npts; ++k) {
            const auto au = face_areas(b, g, fu, c.elev_at(k)), ad = face_areas(b, g, fd, c.elev_at(k));
            const double v = g.celllength_left(i) * 0.5 * (au[0] + ad[0]) + g.celllength_chan(i) * 0.5 * (au[1] + ad[1]) +
                             g.celllength_right(i) * 0.5 * (au[2] + ad[2]);
            EXPECT_TRUE(test::near(c.volume_at(k), v, 1e-5, 1e-2)) << "point " << k;
        }
        EXPECT_EQ(c.surfarea_at(c.npts), g.cellarea(i));
    }
    EXPECT_GT(nreach, 0);
    for (int f = 1; f <= g.nxsfaces; ++f)
        EXPECT_EQ(b.faceminelevdiff(f),
                  static_cast<double>(static_cast<float>(b.cellminelev(g.facecell_us(f)) - b.cellminelev(g.facecell_ds(f)))))
            << "face " << f;
}

// Main/Up (3 sections, an inline weir between the first two) and Trib/T (2) into J, Main/Down
// (3) out of it; J 50 ft across, 80 ft for the tributary's branch; storage areas Pond (a
// curve) and Lake (40 acres at 2 ft) fed by lateral inflows only.
TEST(Q1dTablesRun, ConfluencePlanFillsEveryTableOfTheRegion) {
    namespace nw = test::networks;
    const json desc = {
        {"junctions", {{{"name", "J"}, {"length", 50}, {"lengths", {{"Trib/T", 80}}}}}},
        {"storage_areas",
         {{{"name", "Pond"}, {"curve", {{5, 0}, {8, 30}, {12, 120}}}, {"initial_elevation", 6}},
          {{"name", "Lake"}, {"area", 40}, {"min_elevation", 2}}}},
        {"rivers",
         {nw::river("Main", {nw::reach("Up", 12, 3, nw::flow_bc(), nw::junc("J")),
                             nw::reach("Down", 10, 3, nw::junc("J"), nw::normal_bc(), 100)}),
          nw::river("Trib", {nw::reach("T", 12, 2, nw::flow_bc(), nw::junc("J"))})}},
        {"structures",
         {{{"type", "inline"}, {"name", "Weir"}, {"river", "Main"}, {"reach", "Up"}, {"station", "2500"},
           {"weir", {{"coefficient", 3.0}, {"crest", {{0, 19}, {30, 19}}}}}}}},
        {"lateral_inflows",
         {{{"storage_area", "Pond"}, {"name", "pond in"}, {"series", {{0, 5}, {24, 5}}}},
          {{"storage_area", "Lake"}, {"name", "lake in"}, {"series", {{0, 5}, {24, 5}}}}}},
        {"simulation", fv_sim()},
        {"table", {{"rows", 6}}}};
    std::string text;
    ASSERT_TRUE(build_region(desc, text)) << text;
    solverregion1d::SolverRegion1D& r = mod_q1d::solverregion;
    const GridGeometry1D& g = r.geometry.gridgeom;
    GridBathymetry1D& b = r.geometry.bath;
    ASSERT_EQ(g.njunctions, 1);
    ASSERT_EQ(g.nxsfaces, 8);
    ASSERT_EQ(b.bathfaces.size(), 8);

    // faces: 7 points, the first at the section's invert (rectangles 30 ft wide, 8 ft high)
    std::vector<double> inverts;
    for (int f = 1; f <= g.nxsfaces; ++f) {
        ASSERT_EQ(b.bathfaces(f).npts, 7);
        inverts.push_back(b.faceminelev(f));
        const auto a = face_areas(b, g, f, b.faceminelev(f) + 3.0);
        EXPECT_REL(a[1], 90.0, 1e-6) << "face " << f;
    }
    std::vector<double> expected = {12, 11.5, 11, 10, 9.5, 9, 12, 11.5};  // the plan's inverts, reach by reach
    std::sort(expected.begin(), expected.end());
    std::sort(inverts.begin(), inverts.end());
    EXPECT_EQ(inverts, expected);

    check_reach_cells_and_steps(b, g);

    // the junction: sum over its branches of the grid's branch length times the face's area
    const gridjunctiondata1d::GridJunctionData1D& jd = g.junctions(1);
    ASSERT_EQ(jd.nbranches, 3);
    const gridbathcell1d::GridBathCell1D& jc = b.bathcells(1);
    ASSERT_EQ(jc.npts, 7);
    for (int k = 1; k <= jc.npts; ++k) {
        double v = 0;
        for (int br = 1; br <= 3; ++br) {
            v += jd.branchlength_chan(br) * face_areas(b, g, jd.branchface(br), jc.elev_at(k))[1];
        }
        EXPECT_TRUE(test::near(jc.volume_at(k), v, 1e-5, 1e-2)) << "point " << k;
    }
    // lengths across 50 (Up) and 80 (T): branches 25, 55 and 25 for Down
    EXPECT_REL(jd.branchlength_chan(1) + jd.branchlength_chan(2) + jd.branchlength_chan(3), 105.0, 1e-6);
    EXPECT_REL(g.cellarea(1), 105.0 * 30, 1e-6);

    // storage areas: Pond's curve in acre-ft, Lake as a prism of 40 acres from 2 ft
    ASSERT_EQ(mod_q1d::num_store, 2);
    for (int i = mod_q1d::pt_first_q1d_sa_cell; i < mod_q1d::pt_first_q1d_sa_cell + 2; ++i) {
        const wep::store& sa = mod_data::store_a(mod_q1d::ncsa2nsa(i));
        const gridbathcell1d::GridBathCell1D& c = b.bathcells(i);
        if (sa.is_curve) {
            ASSERT_EQ(c.npts, 3);
            EXPECT_EQ(c.elev_at(2), 8.0);
            EXPECT_REL(c.volume_at(3), 120.0 * 43560.0, 1e-6);
            EXPECT_REL(c.surfarea_at(2), 90.0 / 4.0 * 43560.0, 1e-6);
        } else {
            ASSERT_EQ(c.npts, 2);
            EXPECT_EQ(c.elev_at(1), 2.0);
            EXPECT_EQ(c.elev_at(2), 3.0);
            EXPECT_REL(c.volume_at(2), 40.0 * 43560.0, 1e-6);
        }
        EXPECT_EQ(g.cellarea(i), c.surfarea_at(c.npts));
    }

    // The faces, the junction and the reach cells keep the single-precision values they were
    // made of through the lookups above and the whole-grid updates of the solver's states.
    gridbathstate1d::GridBathState1D st;
    gridbathstate1d::initbathstate(st, b, g.ncells, g.nxsfaces, true, true);
    Array1<double> ws(g.ncells);
    for (int i = 1; i <= g.ncells; ++i) ws(i) = b.cellminelev(i) + 2.5;
    gridbathstate1d::updatecellstate(st, ws);
    gridbathstate1d::updatefacestate(st, ws);
    for (int f = 1; f <= g.nxsfaces; ++f) EXPECT_TRUE(b.bathfaces(f).source()) << "face " << f;
    for (int i = 1; i <= g.ncells; ++i) {
        if (g.celltype(i) == -4 || g.celltype(i) > 0) {
            EXPECT_TRUE(b.bathcells(i).source()) << "cell " << i;
        }
    }
    EXPECT_GT(st.conv_chan(1), 0.0);
}

// A metric reach (rectangles 10 m wide, 400 m apart, inverts 50 and 49.8 m): the tables reach
// the region in feet: face areas 10/0.3048 ft x depth, cell volumes 400/0.3048 ft x that.
TEST(Q1dTablesRun, MetricPlanTablesReachTheRegionInFeet) {
    auto xs = [](const std::string& st, double invert, double len) {
        return json{{"station", st},
                    {"shape", {{"type", "rectangle"}, {"width", 10}, {"height", 3}, {"invert", invert}}},
                    {"n", {0.04, 0.03, 0.04}},
                    {"lengths", {len, len, len}}};
    };
    const json desc = {
        {"units", "metric"},
        {"rivers",
         {test::networks::river("R", {json{{"name", "A"},
                                           {"initial_flow", 5},
                                           {"cross_sections", {xs("800", 50, 400), xs("400", 49.8, 400), xs("0", 49.6, 0)}},
                                           {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 5}, {24, 5}}}}},
                                           {"downstream", test::networks::normal_bc()}}})}},
        {"simulation", fv_sim()},
        {"table", {{"rows", 4}}}};
    std::string text;
    ASSERT_TRUE(build_region(desc, text)) << text;
    solverregion1d::SolverRegion1D& r = mod_q1d::solverregion;
    const GridGeometry1D& g = r.geometry.gridgeom;
    GridBathymetry1D& b = r.geometry.bath;
    const double ft = 1 / 0.3048, w = 10 * ft;
    ASSERT_EQ(g.nxsfaces, 3);
    for (int f = 1; f <= 3; ++f) {
        EXPECT_REL(b.faceminelev(f), (50.0 - 0.2 * (f - 1)) * ft, 1e-6);
        const gridbathface1d::GridBathFace1D& t = b.bathfaces(f);
        for (int k = 2; k <= t.npts; ++k) {
            const double y = t.elev(k) - t.elev(1);
            EXPECT_REL(t.area_chan(k), w * y, 1e-5);
            EXPECT_REL(t.hydrad_chan(k), w * y / (w + 2 * y), 1e-5);
            EXPECT_REL(t.mann_chan(k), 0.03 * 0.67298437779700634, 1e-6);
        }
    }
    check_reach_cells_and_steps(b, g);
    const gridbathcell1d::GridBathCell1D& c = b.bathcells(1);
    const double y = c.elev_at(3) - 49.8 * ft;  // above the lower invert; the upper face 0.2 m higher
    EXPECT_REL(c.volume_at(3), 400 * ft * w * 0.5 * (y + (y - 0.2 * ft)), 1e-5);
}

// Changes the values of "XSEC Value" in the plan file (rows x 19 columns, row by row).
void edit_xsec_values(const std::string& hdf, const std::function<void(std::vector<float>&)>& edit) {
    const hid_t file = H5Fopen(hdf.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t ds = H5Dopen2(file, "Geometry/Cross Sections/Hyd Property Tables/XSEC Value", H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    const hid_t space = H5Dget_space(ds);
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    std::vector<float> v(dims[0] * dims[1]);
    H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    edit(v);
    H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(space);
    H5Dclose(ds);
    H5Fclose(file);
}

// Adds dz to the elevation (column 1) of row `row` of "XSEC Value" in the plan file.
void shift_xsec_elevation(const std::string& hdf, hsize_t row, float dz) {
    const hid_t file = H5Fopen(hdf.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t ds = H5Dopen2(file, "Geometry/Cross Sections/Hyd Property Tables/XSEC Value", H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    const hid_t space = H5Dget_space(ds);
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    std::vector<float> v(dims[0] * dims[1]);
    H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    v[row * dims[1]] += dz;
    H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(space);
    H5Dclose(ds);
    H5Fclose(file);
}

// A face table that does not start at its section's lowest ground point (here the second
// section's table starts 1 ft below its invert of 11.5 ft) stops the set-up naming the
// table's row, its start and the section; a change within the rounding of the tables
// (1e-4 ft) is kept.
TEST(Q1dTablesRun, FaceTableAwayFromItsSectionsInvertStops) {
    namespace nw = test::networks;
    const json desc = {{"rivers", {nw::river("Main", {nw::reach("Up", 12, 3, nw::flow_bc(), nw::normal_bc(), 100)})}},
                       {"simulation", fv_sim()},
                       {"table", {{"rows", 4}}}};
    std::string text;
    // rows 0-4 belong to the first section, 5-9 to the second
    EXPECT_FALSE(build_region(desc, text, [](const std::string& hdf) { shift_xsec_elevation(hdf, 5, -1.0f); }));
    EXPECT_NE(text.find("\"XSEC Info\" row 1: the table starts at elevation 10.5, the lowest ground point of the "
                        "cross section at node"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(") is at 11.5\nHDF_ERROR trying to use HDF output file\nSubroutine JOBINIT_Q1D"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Unsteady flow encountered an error."), std::string::npos) << text;
    EXPECT_TRUE(build_region(desc, text, [](const std::string& hdf) { shift_xsec_elevation(hdf, 5, 1.0e-4f); })) << text;
}

// A face table whose flowing areas are not those of its section's ground line (here the
// second section's channel areas, rows 5-9, taken 1.5 times: they still rise with the
// elevation, but belong to no ground of the geometry file) stops the set-up naming the
// table's row, the elevation, both areas and the section; areas within a thousandth of the
// ground line's are kept. Truth: the rectangles of the description, whose areas the plan
// builder writes from its own geometry code.
TEST(Q1dTablesRun, FaceTableAreasOtherThanItsGroundLinesStop) {
    namespace nw = test::networks;
    const json desc = {{"rivers", {nw::river("Main", {nw::reach("Up", 12, 3, nw::flow_bc(), nw::normal_bc(), 100)})}},
                       {"simulation", fv_sim()},
                       {"table", {{"rows", 4}}}};
    auto scale = [](float factor) {
        return [factor](const std::string& hdf) {
            edit_xsec_values(hdf, [factor](std::vector<float>& v) {
                for (std::size_t r = 5; r < 10; ++r) v[r * 19 + 2] *= factor;
            });
        };
    };
    std::string text;
    EXPECT_FALSE(build_region(desc, text, scale(1.5f)));
    EXPECT_NE(text.find("\"XSEC Info\" row 1: at elevation "), std::string::npos) << text;
    EXPECT_NE(text.find(" the table's flowing area "), std::string::npos) << text;
    EXPECT_NE(text.find(" of the ground line of the cross section at node"), std::string::npos) << text;
    EXPECT_NE(text.find("HDF_ERROR trying to use HDF output file\nSubroutine JOBINIT_Q1D"), std::string::npos) << text;
    EXPECT_NE(text.find("Unsteady flow encountered an error."), std::string::npos) << text;
    EXPECT_TRUE(build_region(desc, text, scale(1.0005f))) << text;
}

}  // namespace q1d_tables_run_test
}  // namespace wep
