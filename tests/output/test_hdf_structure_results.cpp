// Storage-area, pump-station and groundwater results and the Modified Puls table export,
// read back through the HDF5 library. Truth: what the run's own result records and
// tables hold (round trip), the column names and units the layouts list, and closed-form
// areas of a rectangular channel.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../validation/validation_fixture.h"
#include "core/text.h"
#include "output/hdf_gw_results.h"
#include "output/hdf_pump_results.h"
#include "output/hdf_storage_results.h"
#include "run/modpuls_setup.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/unsteady_series.h"

namespace wep {
namespace {

using namespace test::validation;
using nlohmann::json;

struct Data {
    std::vector<hsize_t> dims;
    std::vector<float> v;
};

Data read_floats(hid_t file, const std::string& path) {
    Data r;
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    EXPECT_GE(ds, 0) << path;
    if (ds < 0) return r;
    const hid_t sp = H5Dget_space(ds);
    r.dims.resize(static_cast<std::size_t>(H5Sget_simple_extent_ndims(sp)));
    H5Sget_simple_extent_dims(sp, r.dims.data(), nullptr);
    std::size_t n = 1;
    for (hsize_t k : r.dims) n *= k;
    r.v.resize(n);
    H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.v.data());
    H5Sclose(sp);
    H5Dclose(ds);
    return r;
}

// Fixed-length string attribute of any rank, element by element, trailing blanks cut.
std::vector<std::string> read_texts(hid_t file, const std::string& obj, const std::string& name) {
    std::vector<std::string> out;
    const hid_t a = H5Aopen_by_name(file, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(a, 0) << obj << " @" << name;
    if (a < 0) return out;
    const hid_t t = H5Aget_type(a);
    const hid_t sp = H5Aget_space(a);
    const std::size_t len = H5Tget_size(t);
    const auto n = static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp));
    std::string buf(len * n, ' ');
    H5Aread(a, t, buf.data());
    for (std::size_t k = 0; k < n; ++k) out.push_back(rtrim(std::string_view(buf).substr(k * len, len)));
    H5Sclose(sp);
    H5Tclose(t);
    H5Aclose(a);
    return out;
}

// A reach draining into a pond that also takes a lateral hydrograph: the pond's series,
// its six variables and its two connections, row by row consistent with each other.
TEST(StructureResults, StorageAreaSeriesVariablesAndConnections) {
    const Channel ch{30.0, 0.0, 0.03, manning_us, g_us};
    test::TempDir dir;
    const json xs = prismatic_sections(ch, 5, 500.0, 99.0, 0.001, 20.0);
    json reach{{"name", "Reach"},
               {"initial_flow", 20.0},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 20}, {3, 20}}}}},
               {"downstream", {{"type", "storage_area"}, {"name", "Pond"}}}};
    json plan{{"units", "us"}, {"stem", "store"}};
    plan["rivers"] = json::array({json{{"name", "Channel"}, {"reaches", json::array({reach})}}});
    plan["storage_areas"] = json::array({json{{"name", "Pond"}, {"area", 50.0}, {"min_elevation", 90.0},
                                              {"initial_elevation", 98.0}}});
    plan["lateral_inflows"] =
        json::array({json{{"storage_area", "Pond"}, {"name", "Inflow"}, {"series", {{0, 0}, {1, 300}, {3, 300}}}}});
    plan["simulation"] = json{{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "1MIN"},
                              {"mapping_output", "10MIN"}};
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(r.hdf_path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const std::string sa = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Storage Areas/";
    const Data ws = read_floats(f, sa + "Water Surface");
    const Data fl = read_floats(f, sa + "Flow");
    const Data var = read_floats(f, sa + "Pond/Storage Area Variables");
    const Data con = read_floats(f, sa + "Pond/Connections to Storage Area");
    ASSERT_EQ(ws.dims.size(), 2u);
    const std::size_t rows = ws.dims[0];
    EXPECT_EQ(rows, 19u);  // 3 hours of 10-minute outputs
    EXPECT_EQ(ws.dims[1], 1u);
    EXPECT_EQ(fl.dims, ws.dims);
    ASSERT_EQ(var.dims, (std::vector<hsize_t>{rows, 6}));
    ASSERT_EQ(con.dims.size(), 2u);
    ASSERT_EQ(con.dims[0], rows);
    const std::size_t nc = con.dims[1];
    EXPECT_EQ(read_texts(f, sa + "Pond/Storage Area Variables", "Variable_Unit"),
              (std::vector<std::string>{"Stage", "feet", "Net Inflow", "CFS", "Total Inflow", "CFS", "Total Outflow",
                                        "CFS", "Surface Area", "acre", "Volume", "acre-ft"}));
    // every single-unit dataset names its unit
    EXPECT_EQ(read_texts(f, sa + "Water Surface", "Units"), std::vector<std::string>{"Feet"});
    EXPECT_EQ(read_texts(f, sa + "Flow", "Units"), std::vector<std::string>{"cfs"});
    EXPECT_EQ(read_texts(f, sa + "Pond/Connections to Storage Area", "Units"), std::vector<std::string>{"cfs"});
    const auto names = read_texts(f, sa + "Pond/Connections to Storage Area", "Connections");
    ASSERT_EQ(names.size(), nc);
    EXPECT_NE(std::find(names.begin(), names.end(), "Lateral Inflow Hydrograph"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), " XS Channel Reach 0"), names.end());
    // From the first computed step on (the result records are filled by the iterations):
    // the record's stage is that of the accepted iteration, "Water Surface" the current
    // stage, so they differ by at most a step's rise.
    for (std::size_t k = 1; k < rows; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        const float* v = &var.v[k * 6];
        EXPECT_NEAR(v[0], ws.v[k], 0.01);        // stage
        EXPECT_NEAR(v[1], fl.v[k], 1e-3);        // net inflow
        EXPECT_NEAR(v[4], 50.0, 1e-3);           // constant surface area (acres)
        EXPECT_NEAR(v[5], 50.0 * (v[0] - 90.0), 0.05);  // volume above the floor (acre-ft)
        float sum = 0.0f;
        for (std::size_t j = 0; j < nc; ++j) sum += con.v[k * nc + j];
        EXPECT_NEAR(sum, v[1], 0.01 * std::max(1.0f, std::fabs(v[1])));  // connections add up to the net inflow
    }
    EXPECT_NEAR(ws.v[rows - 1], mod_storage::zsa(1), 1e-4);
    EXPECT_GT(ws.v[rows - 1], ws.v[0]);
    H5Fclose(f);
}

// The table export of a Modified Puls routing: file name from the plan's HDF5 file,
// units, group and dataset names, row 1 at the invert, areas of the rectangle.
TEST(StructureResults, ModifiedPulsTableExport) {
    EXPECT_EQ(modpuls_export_name("proj.p01.tmp.hdf"), "proj.p01.ModPuls.hdf");
    const Channel ch{40.0, 0.0, 0.035, manning_us, g_us};
    test::TempDir dir;
    const json xs = prismatic_sections(ch, 3, 1000.0, 100.0, 0.001, 25.0);
    json tabs = json::array();
    for (int i = 0; i < 3; ++i) {
        const double inv = 100.0 - 1.0 * i;
        tabs.push_back(json::array({json::array({100.0, inv + 1.0}), json::array({1000.0, inv + 4.0})}));
    }
    json reach{{"name", "Reach"},
               {"initial_flow", 300.0},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 300}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    json plan{{"units", "us"}, {"stem", "mpx"}, {"custom_flags", json::array({"MODPULS"})}};
    plan["rivers"] = json::array({json{{"name", "Big Creek"}, {"reaches", json::array({reach})}}});
    plan["modified_puls"] = json{{"routings", json::array({json{{"river", "Big Creek"},
                                                                {"reach", "Reach"},
                                                                {"from_station", "2000"},
                                                                {"to_station", "0"},
                                                                {"tables", tabs}}})}};
    plan["simulation"] = json{{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "5MIN"}};
    const RunResult r = run_plan_in(dir, plan);
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);  // the export is checked, not the books
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().ends_with("ModPuls.hdf")) path = e.path().string();
    ASSERT_FALSE(path.empty());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_EQ(read_texts(f, "/", "Units"), std::vector<std::string>{"US Customary"});
    const std::string g = "/Big Creek Reach 2000 to 0";
    EXPECT_EQ(read_texts(f, g, "River"), std::vector<std::string>{"Big Creek"});
    EXPECT_EQ(read_texts(f, g, "Reach"), std::vector<std::string>{"Reach"});
    // "Cross Section Names": three 8-character blank-padded stations.
    {
        const hid_t ds = H5Dopen2(f, (g + "/Cross Section Names").c_str(), H5P_DEFAULT);
        ASSERT_GE(ds, 0);
        const hid_t t = H5Dget_type(ds);
        EXPECT_EQ(H5Tget_size(t), 8u);
        std::string buf(24, '\0');
        H5Dread(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
        EXPECT_EQ(buf, "2000    1000    0       ");
        H5Tclose(t);
        H5Dclose(ds);
    }
    struct Row {
        float wse, flow, ach, alr;
    };
    const hid_t ds = H5Dopen2(f, (g + "/1000").c_str(), H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    const hid_t t = H5Dget_type(ds);
    EXPECT_EQ(H5Tget_size(t), 16u);
    EXPECT_EQ(H5Tget_member_index(t, "Area L+R"), 3);
    std::vector<Row> rows(3);
    H5Dread(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data());
    EXPECT_NEAR(rows[0].wse, 99.0, 1e-4);  // row 1: the invert, no flow, no area
    EXPECT_EQ(rows[0].flow, 0.0f);
    EXPECT_EQ(rows[0].ach, 0.0f);
    EXPECT_NEAR(rows[1].flow, 100.0, 1e-3);
    EXPECT_NEAR(rows[1].ach, 40.0 * 1.0, 0.5);
    EXPECT_NEAR(rows[2].ach, 40.0 * 4.0, 0.5);
    EXPECT_EQ(rows[2].alr, 0.0f);  // in-bank: no overbank or storage area
    float len = 0.0f;
    const hid_t a = H5Aopen(ds, "Length Ch", H5P_DEFAULT);
    H5Aread(a, H5T_NATIVE_FLOAT, &len);
    H5Aclose(a);
    EXPECT_FLOAT_EQ(len, 1000.0f);
    H5Tclose(t);
    H5Dclose(ds);
    H5Fclose(f);
}

// Pump-station and groundwater layouts written into a file of their own from hand-made
// records: columns, names and units, and one row read back value by value.
TEST(StructureResults, PumpAndGroundwaterColumns) {
    test::TempDir dir;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const std::string path = dir.file("r.hdf");
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    mod_hdf_output::hdf_c.num_ob = 1;
    mod_hdf_output::mod_hdf_ob_init(1);
    mod_hdf::ob_hdf_a.allocate(1);
    mod_hdf::ob_hdf_a(1).struct_parent_id = f;
    ob& b = mod_hdf_output::ob_a(1);
    b.num_times = 4;
    b.row = 1;
    mod_data::si_feet = mod_data::si_cfs = 1.0f;
    mod_data::si_ch_cfs = "cfs";
    mod_data::si_ch_feet_full = "Feet";
    // two stations: one triggered at its inflow, one elsewhere; groups A and B
    mod_data::pump_i_a.allocate(2);
    for (int s = 1; s <= 2; ++s) {
        pump_i& p = mod_data::pump_i_a(s);
        p.name = s == 1 ? "North" : "South";
        p.num_grp = 2;
        p.grp(1).name = "A";
        p.grp(2).name = "B";
        p.loc_in = 3;
        p.loc_trig = s == 1 ? 0 : 7;
    }
    mod_qvx_best::pump_qvx_best_a.allocate(2);
    pump_qvx& q = mod_qvx_best::pump_qvx_best_a(2);
    q.flow = 120.0f;
    q.stage_inlet = 10.0f;
    q.stage_outlet = 20.0f;
    q.stage_reference = 11.0f;
    q.group_flow(1) = 70.0f;
    q.group_pumps_on(1) = 3;
    q.group_flow(2) = 50.0f;
    q.group_pumps_on(2) = 1;
    b.num_pump = 2;
    b.pump_pt_a.allocate(2);
    b.pump_pt_a(1) = 1;
    b.pump_pt_a(2) = 2;
    hdf_open_pump_a(1);
    hdf_write_pump(1);
    // a storage-area groundwater connection: 2 columns
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).node_type = 8;
    mod_data::node_a(1).type_pt = 1;
    mod_data::store_a.allocate(1);
    mod_data::store_a(1).name = "Pond";
    mod_un_data::hydro_ground_a.allocate(1);
    mod_un_data::hydro_ground_a(1).is_store = true;
    mod_un_data::hydro_ground_a(1).store_node = 1;
    mod_qvx_best::gw_qvx_a.allocate(1);
    mod_qvx_best::gw_qvx_a(1).num_xs = 1;  // the storage-area record counts one slot; no column
    mod_qvx_best::gw_qvx_best_a.allocate(1);
    mod_qvx_best::gw_qvx_best_a(1).flow_total = -4.5f;
    mod_qvx_best::gw_qvx_best_a(1).stage_ground = 95.0f;
    b.num_gw = 1;
    b.gw_pt_a.allocate(1);
    b.gw_pt_a(1) = 1;
    hdf_open_gw_a(1);
    hdf_write_gw(1);
    EXPECT_EQ(gw_connection_name(1), "Pond");
    // close everything the writers opened, then read back
    for (const auto& ph : {mod_hdf::ob_hdf_a(1).pump_hdf_a(1), mod_hdf::ob_hdf_a(1).pump_hdf_a(2)}) {
        H5Dclose(ph.dset_id);
        H5Gclose(ph.group_id);
    }
    H5Dclose(mod_hdf::ob_hdf_a(1).gw_hdf_a(1).dset_id);
    H5Gclose(mod_hdf::ob_hdf_a(1).gw_hdf_a(1).group_id);
    H5Gclose(mod_hdf::ob_hdf_a(1).gw_group_id);
    H5Gclose(mod_hdf::ob_hdf_a(1).pump_group_id);
    H5Fclose(f);
    mod_hdf::ob_hdf_a(1) = ob_hdf{};

    const hid_t g = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(g, 0);
    EXPECT_EQ(read_texts(g, "/Pumping Stations/North/Structure Variables", "Variables"),
              (std::vector<std::string>{"Flow", "cfs", "Stage HW", "Feet", "Stage TW", "Feet", "A", "cfs", "A",
                                        "Pumps on", "B", "cfs", "B", "Pumps on"}));
    EXPECT_EQ(read_texts(g, "/Pumping Stations/South/Structure Variables", "Variables").size(), 16u);
    const Data south = read_floats(g, "/Pumping Stations/South/Structure Variables");
    ASSERT_EQ(south.dims, (std::vector<hsize_t>{1, 8}));
    EXPECT_EQ(south.v, (std::vector<float>{120, 10, 20, 11, 70, 3, 50, 1}));
    EXPECT_EQ(read_texts(g, "/Groundwater Interflow/Pond/Structure Variables", "Variables"),
              (std::vector<std::string>{"Flow", "Stage GW"}));
    const Data gw = read_floats(g, "/Groundwater Interflow/Pond/Structure Variables");
    EXPECT_EQ(gw.v, (std::vector<float>{-4.5f, 95.0f}));
    H5Fclose(g);
}

}  // namespace
}  // namespace wep
