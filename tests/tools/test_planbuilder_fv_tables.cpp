// The builder's property tables of the finite-volume network against closed forms: per
// cross-section point the area and wetted perimeter of a trapezoid, a rectangle and the
// sub-sections of a compound channel; per reach cell the volume length x mean end area and
// its rise per foot; a junction's volume from its branch lengths; cells spanning a
// structure; a metric plan in m, m2, m3; the group written only when the plan selects the
// method, its junction datasets only with junctions.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_fv_tables.h"
#include "planbuilder/plan_model.h"
#include "planbuilder/plan_writer.h"
#include "test_util.h"
#include "tools/network_descriptions.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace fv_tables_test {

using namespace wep::test::networks;

json simulation(bool fv) {
    json s = sim();
    if (fv) s["plan_hdf"] = {{"methodology", "Finite Volume"}};
    return s;
}

json xs(const std::string& st, json shape, double len) {
    return {{"station", st}, {"shape", shape}, {"n", {0.05, 0.035, 0.06}}, {"lengths", {len, len, len}}};
}
json trapezoid(double invert) {
    return {{"type", "trapezoid"}, {"bottom_width", 20}, {"side_slope", 2}, {"height", 5}, {"invert", invert}};
}

// One reach of three trapezoids (invert 100, 99.5, 99; 1000 ft apart), 10 points over 10 ft.
json trapezoid_plan(bool fv) {
    json sections = {xs("3000", trapezoid(100), 1000), xs("2000", trapezoid(99.5), 1000), xs("1000", trapezoid(99), 0)};
    return {{"rivers", {river("R", {json{{"name", "A"}, {"initial_flow", 50}, {"cross_sections", sections},
                                          {"upstream", flow_bc()}, {"downstream", normal_bc()}}})}},
            {"simulation", simulation(fv)},
            {"table", {{"rows", 10}, {"height", 10}}}};
}

// Trapezoid b = 20, side slope 2, height 5, walls above: area and wetted perimeter at depth y.
double trap_area(double y) {
    if (y <= 0) return 0;
    if (y <= 5) return (20 + 2 * y) * y;
    return (20 + 2 * 5) * 5 + 40 * (y - 5);
}
double trap_perimeter(double y) {
    const double side = std::sqrt(1 + 4.0);
    if (y <= 0) return 0;
    if (y <= 5) return 20 + 2 * y * side;
    return 20 + 2 * 5 * side + 2 * (y - 5);
}

float val(const std::vector<float>& v, int row, int width, int col) {
    return v[static_cast<std::size_t>(row) * width + (col - 1)];
}

}  // namespace fv_tables_test

using namespace fv_tables_test;

// Each cross section: 11 points from its invert up 10 ft, the trapezoid's area and
// perimeter all in the channel, the plan's n, zeros in the unused columns.
TEST(PlanbuilderFvTables, CrossSectionPointsAreTheTrapezoidsAreasAndPerimeters) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(trapezoid_plan(true)));
    const pb::FvTables t = pb::fv_property_tables(m);
    ASSERT_EQ(t.xsec_info, (std::vector<int>{0, 11, 0, 11, 11, 0, 22, 11, 0}));
    ASSERT_EQ(t.xsec_value.size(), 33u * 19u);
    const double invert[3] = {100, 99.5, 99};
    for (int x = 0; x < 3; ++x)
        for (int k = 0; k <= 10; ++k) {
            const int row = 11 * x + k;
            SCOPED_TRACE("section " + std::to_string(x) + " point " + std::to_string(k));
            EXPECT_REL(val(t.xsec_value, row, 19, 1), invert[x] + k, 1e-7);
            EXPECT_REL(val(t.xsec_value, row, 19, 3), trap_area(k), 1e-6);
            EXPECT_REL(val(t.xsec_value, row, 19, 12), trap_perimeter(k), 1e-6);
            for (int c : {2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 18, 19}) EXPECT_EQ(val(t.xsec_value, row, 19, c), 0.0f) << c;
            EXPECT_EQ(val(t.xsec_value, row, 19, 14), 0.05f);
            EXPECT_EQ(val(t.xsec_value, row, 19, 15), 0.035f);
            EXPECT_EQ(val(t.xsec_value, row, 19, 16), 0.06f);
        }
    EXPECT_TRUE(t.junc_info.empty());
}

// Reach cell k between sections k and k+1: V(z) = 1000 ft x (A_k(z) + A_k+1(z)) / 2 at 11
// points from the lower invert to the higher table top; surface area = the rise of V to the
// next point per foot, at the top 1000 x the top width 40.
TEST(PlanbuilderFvTables, CellVolumesAreLengthTimesMeanEndArea) {
    const pb::PlanModel m = pb::build_model(pb::parse_description(trapezoid_plan(true)));
    const pb::FvTables t = pb::fv_property_tables(m);
    ASSERT_EQ(t.cell_info, (std::vector<int>{0, 11, 11, 11}));
    const double inv[3] = {100, 99.5, 99};
    for (int c = 0; c < 2; ++c) {
        const double lo = inv[c + 1], hi = inv[c] + 10, dz = (hi - lo) / 10;
        auto volume = [&](double z) { return 1000 * 0.5 * (trap_area(z - inv[c]) + trap_area(z - inv[c + 1])); };
        for (int k = 0; k <= 10; ++k) {
            SCOPED_TRACE("cell " + std::to_string(c) + " point " + std::to_string(k));
            const int row = 11 * c + k;
            const double z = lo + k * dz;
            EXPECT_REL(val(t.cell_value, row, 3, 1), z, 1e-7);
            EXPECT_TRUE(wep::test::near(val(t.cell_value, row, 3, 2), volume(z), 1e-6, 1e-3));
            const double area = k < 10 ? (volume(z + dz) - volume(z)) / dz : 1000 * 40.0;
            EXPECT_REL(val(t.cell_value, row, 3, 3), area, 1e-5);
        }
    }
}

// A prismatic rectangular cell (equal inverts, 30 ft wide): V = length x 30 x depth exactly;
// a compound section splits its area and perimeter into overbanks and channel; a metric
// plan writes m, m2 and m3.
TEST(PlanbuilderFvTables, PrismaticCellsCompoundSectionsAndMetricUnits) {
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "us");
        const double L = metric ? 0.3048 : 1.0;  // plan unit per ft
        json rect = {{"type", "rectangle"}, {"width", 30 * L}, {"height", 8 * L}, {"invert", 10 * L}};
        json comp = {{"type", "compound"},        {"channel_width", 20 * L},    {"channel_depth", 4 * L},
                     {"side_slope", 0},           {"floodplain_left", 50 * L},  {"floodplain_right", 70 * L},
                     {"floodplain_height", 4 * L}, {"invert", 10 * L}};
        json sections = {xs("2000", rect, 500 * L), xs("1000", rect, 0), xs("500", comp, 0)};
        sections[1]["lengths"] = {300 * L, 300 * L, 300 * L};
        json d = {{"rivers", {river("R", {json{{"name", "A"}, {"initial_flow", 50 * L * L * L}, {"cross_sections", sections},
                                                {"upstream", flow_bc()}, {"downstream", normal_bc()}}})}},
                  {"simulation", simulation(true)},
                  {"table", {{"rows", 8}, {"height", 16 * L}}}};
        if (metric) d["units"] = "metric";
        const pb::FvTables t = pb::fv_property_tables(pb::build_model(pb::parse_description(d)));
        for (int k = 0; k <= 8; ++k) {
            const double y = 2.0 * k;  // ft
            EXPECT_REL(val(t.cell_value, k, 3, 1), (10 + y) * L, 1e-6);
            EXPECT_TRUE(wep::test::near(val(t.cell_value, k, 3, 2), 500 * 30 * y * L * L * L, 1e-6, 1e-3));
            EXPECT_REL(val(t.cell_value, k, 3, 3), 500 * 30 * L * L, 1e-6);
            // the compound section (third): channel 20 x y, overbanks above 4 ft
            const int row = 2 * 9 + k;
            const double over = std::max(y - 4, 0.0);
            EXPECT_TRUE(wep::test::near(val(t.xsec_value, row, 19, 3), 20 * y * L * L, 1e-6, 1e-4));
            EXPECT_TRUE(wep::test::near(val(t.xsec_value, row, 19, 2), 50 * over * L * L, 1e-6, 1e-4));
            EXPECT_TRUE(wep::test::near(val(t.xsec_value, row, 19, 4), 70 * over * L * L, 1e-6, 1e-4));
            EXPECT_TRUE(wep::test::near(val(t.xsec_value, row, 19, 12), (y > 0 ? 20 + 2 * std::min(y, 4.0) : 0) * L, 1e-6, 1e-5));
            EXPECT_TRUE(wep::test::near(val(t.xsec_value, row, 19, 11), (y > 4 ? 50 + over : 0) * L, 1e-6, 1e-5));
            EXPECT_TRUE(wep::test::near(val(t.xsec_value, row, 19, 13), (y > 4 ? 70 + over : 0) * L, 1e-6, 1e-5));
        }
        // the second cell (rectangle to compound) uses the 300 ft of its upstream section
        const double y = 6.0, v = 300 * 0.5 * (30 * y + (20 * y + (50 + 70) * (y - 4)));
        EXPECT_TRUE(wep::test::near(val(t.cell_value, 9 + 3, 3, 2), v * L * L * L, 1e-6, 1e-3));
    }
}

// Two reaches into a junction and one out of it, an inline structure between the first two
// sections of the first reach: one cell per two consecutive sections, reach by reach (the
// structure spanned); the junction's volume is the sum of each branch's length from the
// centre times its section's area: lengths across 50 (Up) and 80 (T), so the branches are
// 50 - 25, 80 - 25 and 25 for Down (rectangles 30 ft wide: (25 + 55 + 25) x 30 x depth).
TEST(PlanbuilderFvTables, JunctionVolumeFromItsBranchLengths) {
    json d = {{"junctions", {{{"name", "J"}, {"length", 50}, {"lengths", {{"Trib/T", 80}}}}}},
              {"rivers",
               {river("Main", {reach("Up", 12, 3, flow_bc(), junc("J")), reach("Down", 10, 3, junc("J"), normal_bc(), 100)}),
                river("Trib", {reach("T", 12, 2, flow_bc(), junc("J"))})}},
              {"structures",
               {{{"type", "inline"}, {"name", "Weir"}, {"river", "Main"}, {"reach", "Up"}, {"station", "2500"},
                 {"weir", {{"coefficient", 3.0}, {"crest", {{0, 19}, {30, 19}}}}}}}},
              {"simulation", simulation(true)},
              {"table", {{"rows", 4}}}};
    const pb::PlanModel m = pb::build_model(pb::parse_description(d));
    const pb::FvTables t = pb::fv_property_tables(m);
    // reach cells: 2 + 1 + 2 in model reach order, each spanning its reach's consecutive sections
    int cells = 0;
    for (const pb::ModelReach& mr : m.reaches) cells += mr.last_xs - mr.first_xs;
    ASSERT_EQ(cells, 5);
    ASSERT_EQ(t.cell_info.size(), 10u);
    int c = 0;
    for (const pb::ModelReach& mr : m.reaches)
        for (int ics = mr.first_xs; ics < mr.last_xs; ++ics, ++c) {
            const auto& u = pb::section(m, ics);
            const auto& w = pb::section(m, ics + 1);
            const int r0 = t.cell_info[2 * c];
            const double zu = u.points[1].elev, zw = w.points[1].elev;
            EXPECT_REL(val(t.cell_value, r0, 3, 1), std::min(zu, zw), 1e-7);
            // at the higher invert + 2 ft: both ends wet
            const int last = r0 + t.cell_info[2 * c + 1] - 1;
            const double ztop = val(t.cell_value, last, 3, 1);
            EXPECT_TRUE(wep::test::near(val(t.cell_value, last, 3, 2), u.len_ch * 0.5 * 30 * ((ztop - zu) + (ztop - zw)), 1e-6, 1e-2));
        }
    ASSERT_EQ(t.junc_info, (std::vector<int>{0, 5}));
    // branch sections at the junction: Up's last (invert 11), T's last (11.5), Down's first (10)
    const double lens[3] = {25, 55, 25}, inv[3] = {11, 11.5, 10};
    for (int k = 0; k < 5; ++k) {
        const double z = val(t.junc_value, k, 3, 1);
        double v = 0;
        for (int b = 0; b < 3; ++b) v += lens[b] * 30 * std::max(z - inv[b], 0.0);
        EXPECT_TRUE(wep::test::near(val(t.junc_value, k, 3, 2), v, 1e-6, 1e-3)) << k;
    }
    EXPECT_EQ(val(t.junc_value, 0, 3, 1), 10.0f);
    EXPECT_REL(val(t.junc_value, 4, 3, 3), (25 + 55 + 25) * 30, 1e-6);

    // a junction without any length would hold no water: refused, named by its field
    d["junctions"][0].erase("length");
    d["junctions"][0].erase("lengths");
    try {
        pb::fv_property_tables(pb::build_model(pb::parse_description(d)));
        ADD_FAILURE() << "a junction without a length was accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "junctions[0].length");
    }
}

// Branch lengths from the lengths across a junction, as the grid splits them: two reaches in
// at 200 and 100 ft and one out give 150, 50 and 50; one in and two out at 60 and 100 give
// 30, 30 and 70; one in and one out at 80 give 40 and 40.
TEST(PlanbuilderFvTables, JunctionBranchLengthsSplitTheLengthsAcross) {
    pb::ModelJunction j;
    j.us_reaches = {1, 2};
    j.ds_reaches = {3};
    j.lengths = {200, 100};
    EXPECT_EQ(pb::junction_branch_lengths(j), (std::vector<double>{150, 50, 50}));
    j.us_reaches = {1};
    j.ds_reaches = {2, 3};
    j.lengths = {60, 100};
    EXPECT_EQ(pb::junction_branch_lengths(j), (std::vector<double>{30, 30, 70}));
    j.ds_reaches = {2};
    j.lengths = {80};
    EXPECT_EQ(pb::junction_branch_lengths(j), (std::vector<double>{40, 40}));
}

// The plan HDF5 file carries the group only when the plan selects the method, with the
// datasets' shapes; the junction datasets only when there are junctions.
TEST(PlanbuilderFvTables, GroupWrittenOnlyForTheFiniteVolumeMethod) {
    for (const bool fv : {false, true}) {
        wep::test::TempDir dir;
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(trapezoid_plan(fv)), dir.path().string());
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const hid_t file = H5Fopen(dir.file(f.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        const char* g = "/Geometry/Cross Sections/Hyd Property Tables";
        EXPECT_EQ(H5Lexists(file, "/Geometry/Cross Sections", H5P_DEFAULT), 1);
        EXPECT_EQ(H5Lexists(file, g, H5P_DEFAULT) > 0, fv);
        if (fv) {
            auto dims = [&](const std::string& name) {
                std::vector<hsize_t> d(2, 0);
                const hid_t ds = H5Dopen2(file, (std::string(g) + "/" + name).c_str(), H5P_DEFAULT);
                if (ds < 0) return std::vector<hsize_t>{};
                const hid_t sp = H5Dget_space(ds);
                H5Sget_simple_extent_dims(sp, d.data(), nullptr);
                H5Sclose(sp);
                H5Dclose(ds);
                return d;
            };
            EXPECT_EQ(dims("XSEC Info"), (std::vector<hsize_t>{3, 3}));
            EXPECT_EQ(dims("XSEC Value"), (std::vector<hsize_t>{33, 19}));
            EXPECT_EQ(dims("Cell Info"), (std::vector<hsize_t>{2, 2}));
            EXPECT_EQ(dims("Cell Value"), (std::vector<hsize_t>{22, 3}));
            EXPECT_TRUE(dims("Junction Cell Info").empty());
            EXPECT_TRUE(dims("Junction Cell Value").empty());
        }
        H5Fclose(file);
    }
    EXPECT_TRUE(pb::selects_finite_volume(pb::parse_description(trapezoid_plan(true))));
    EXPECT_FALSE(pb::selects_finite_volume(pb::parse_description(trapezoid_plan(false))));
}
