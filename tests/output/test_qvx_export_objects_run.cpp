// End to end: a combined 1D/2D plan (a reach with a lateral weir into a storage area, a 2D
// area with a flow boundary line, a pump from the 2D area into the storage area) run through
// the program's run sequence, which exports its results into the store file the unsteady
// run file names; the store file read back through the test's decoder of the store layout
// and compared with the result file read through the HDF5 C API.
// Norms: every stored value of the storage-area, lateral-structure and pump series equals
// its result column exactly (a fixed-step run: no resampling); the line's total flow and
// flow-weighted stage, computed here in double precision from the line's cell columns,
// agree within 1e-6 relative; pathnames, units and types as the naming tables give them.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "output/qvx_export_objects.h"
#include "qvxdump/store_decode.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
namespace qx = qvx_export;
namespace qc = qvxdecode::cat;
namespace qr = qvxdecode::regular;
namespace tv = test::validation;

const std::string block_path = "/Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output/Unsteady Time Series/";
const std::string f_part = "EXPORT41";
// Hourly values from 02 January 2001 00:00: slot 24 of the January block of 1HOUR series.
constexpr int32_t first_slot = 24;

// The plan exporting into the store file `store`; flags: its custom flags.
json export_plan(const std::string& store, const json& flags) {
    const json reach = tv::spill_reach(json{{0, 200}, {1, 200}, {2, 1500}, {3, 600}, {4, 200}});
    const json lat{{"type", "lateral"},
                   {"name", "Spill"},
                   {"river", "Creek"},
                   {"reach", "Main"},
                   {"station", "1800"},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, 103.0}, {200, 103.0}}}}},
                   {"to", "Pond"}};
    const json pump{{"type", "pump"},
                    {"name", "3       Station"},
                    {"inlet", {{"storage_area", "Basin"}}},
                    {"outlet", {{"storage_area", "Pond"}}},
                    {"groups",
                     {{{"name", "Main"},
                       {"curve", {{20.0, 0.0}, {20.0, 100.0}}},
                       {"pumps", {{{"name", "P1"}, {"on", 99.5}, {"off", 99.0}}}}}}}};
    const json area{{"rectangle", {0, 0, 400, 200}},
                    {"cell_size", 100},
                    {"terrain", {{"plane", {{"elevation", 96.0}, {"slope_x", 0.001}, {"slope_y", 0.0}}}}},
                    {"mannings_n", 0.04},
                    {"samples", 2},
                    {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}},
                    {"boundary_lines",
                     {{{"name", "West In"}, {"type", "flow"}, {"from", {0, 200}}, {"to", {0, 0}},
                       {"series", {{0, 5.0}, {2, 30.0}, {4, 10.0}}}}}}};
    return json{{"units", "us"},
                {"stem", "export41"},
                {"short_id", f_part},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", json::array({lat, pump})},
                {"storage_areas",
                 json::array({json{{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 200.0}}}, {"initial_elevation", 96.0}},
                              json{{"name", "Basin"}, {"initial_elevation", 100.0}, {"area_2d", area}}})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation",
                 {{"start", "02JAN2001,0000"}, {"end", "02JAN2001,0400"}, {"interval", "1MIN"},
                  {"hydrograph_output", "1HOUR"}, {"store_file", store}, {"tolerance_storage", 0.001},
                  {"max_iterations", 30}}},
                {"custom_flags", flags}};
}

struct stored {
    bool found = false;
    std::string units, type;
    std::vector<double> values;
};

stored read_stored(const qc::Image& img, const std::string& a, const std::string& b, const std::string& c,
                   std::size_t n) {
    stored s;
    const auto blk = qr::read_block(img, upper("/" + a + "/" + b + "/" + c + "/01JAN2001/1HOUR/" + f_part + "/"));
    if (!blk) return s;
    s.found = true;
    s.units = blk->units;
    s.type = blk->type;
    for (std::size_t k = 0; k < n && first_slot - 1 + k < blk->values.size(); ++k)
        s.values.push_back(blk->values[first_slot - 1 + k]);
    return s;
}

// Column c (0-based) of a [rows][cols] dataset of the hydrograph block.
std::vector<double> result_column(const std::string& hdf, const std::string& path, std::size_t c,
                                  std::vector<hsize_t>& dims) {
    const std::vector<double> v = tv::h5_dataset(hdf, block_path + path, dims);
    std::vector<double> col;
    if (dims.size() != 2 || c >= dims[1]) return col;
    for (hsize_t r = 0; r < dims[0]; ++r) col.push_back(v[r * dims[1] + c]);
    return col;
}

// The 32-character name/units texts of a dataset's attribute, in pairs.
std::vector<std::string> result_names(const std::string& hdf, const std::string& path, const char* attr) {
    std::vector<std::string> out;
    const hid_t f = H5Fopen(hdf.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t d = H5Dopen2(f, (block_path + path).c_str(), H5P_DEFAULT);
    const hid_t a = H5Aopen(d, attr, H5P_DEFAULT);
    const hid_t s = H5Aget_space(a);
    const hssize_t n = H5Sget_simple_extent_npoints(s);
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, 32);
    H5Tset_strpad(t, H5T_STR_SPACEPAD);
    std::string buf(static_cast<std::size_t>(std::max<hssize_t>(n, 0)) * 32, ' ');
    if (n > 0 && H5Aread(a, t, buf.data()) >= 0)
        for (hssize_t k = 0; k < n; ++k) out.push_back(rtrim(buf.substr(static_cast<std::size_t>(k) * 32, 32)));
    H5Tclose(t);
    H5Sclose(s);
    H5Aclose(a);
    H5Dclose(d);
    H5Fclose(f);
    return out;
}

TEST(QvxExportObjectsRun, CombinedPlanSeriesEqualTheResultColumns) {
    test::TempDir dir;
    const std::string store = dir.file("export41.qvx");
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const tv::RunResult r = tv::run_plan_in(dir, export_plan(store, json::array()));
    ASSERT_EQ(r.status, 0) << tv::tail_of(r.text);
    const qc::Image img = qvxdecode::file::read_bytes(store);
    ASSERT_FALSE(img.empty());
    std::vector<hsize_t> dims;

    // storage area: stage and net inflow, the column of "Pond"
    const std::vector<double> ws = result_column(r.hdf_path, "Storage Areas/Water Surface", 0, dims);
    const std::size_t rows = ws.size();
    ASSERT_EQ(rows, 5u);
    const std::vector<double> net = result_column(r.hdf_path, "Storage Areas/Flow", 0, dims);
    for (const auto& [c, v, units] : {std::tuple{"STAGE", &ws, "FEET    "}, {"NET INFLOW", &net, "CFS     "}}) {
        const stored s = read_stored(img, "STORAGE AREA", "Pond", c, rows);
        ASSERT_TRUE(s.found) << c;
        EXPECT_EQ(s.values, *v) << c;
        EXPECT_EQ(s.units, units);
        EXPECT_EQ(s.type, "INST-VAL");
    }
    EXPECT_GT(ws.back(), 96.0);  // the pond gained water

    // lateral structure: every structure variable, named by the translation table
    const std::string lat = "Lateral Structures/Creek Main 1800/Structure Variables";
    const std::vector<std::string> lat_names = result_names(r.hdf_path, lat, "Variable_Unit");
    ASSERT_GE(lat_names.size(), 8u);
    for (std::size_t c = 0; 2 * c + 1 < lat_names.size(); ++c) {
        const qx::struct_var_name t = qx::qvx_translate_struct_var(lat_names[2 * c], true);
        const std::string bpart = "1800 LAT STRUCT" + qx::qvx_struct_suffix_text(t.suffix, "");
        const stored s = read_stored(img, "Creek Main", bpart, t.c_part, rows);
        ASSERT_TRUE(s.found) << lat_names[2 * c];
        EXPECT_EQ(s.values, result_column(r.hdf_path, lat, c, dims)) << lat_names[2 * c];
        EXPECT_EQ(s.units, fit(cut(lat_names[2 * c + 1], 8), 8));
        EXPECT_EQ(s.type, "INST-VAL");
    }
    EXPECT_TRUE(read_stored(img, "Creek Main", "1800 LAT STRUCT", "FLOW-TOTAL", rows).found);
    EXPECT_TRUE(read_stored(img, "Creek Main", "1800 LAT STRUCT", "STAGE-HW", rows).found);

    // pump station: total flow, stages, the group's flow and pumps running
    const std::string pump = "Pumping Stations/3       Station/Structure Variables";
    struct pump_series {
        const char *b, *c, *units;
        std::size_t col;
    };
    const std::vector<std::string> pump_names = result_names(r.hdf_path, pump, "Variables");
    ASSERT_FALSE(pump_names.empty());
    const bool with_ref = pump_names.size() >= 8 && pump_names[6] == "Stage Reference";
    const std::size_t g = with_ref ? 4 : 3;
    for (const pump_series& p : {pump_series{"3       Station", "FLOW-TOTAL", "cfs     ", 0},
                                 {"3       Station", "STAGE-HW", "Feet    ", 1},
                                 {"3       Station", "STAGE-TW", "Feet    ", 2},
                                 {"3       Station Main", "FLOW-PUMP", "cfs     ", g},
                                 {"3       Station Main", "PUMPS ON", "Pumps on", g + 1}}) {
        const stored s = read_stored(img, "PUMP STATION", p.b, p.c, rows);
        ASSERT_TRUE(s.found) << p.b << " " << p.c;
        EXPECT_EQ(s.values, result_column(r.hdf_path, pump, p.col, dims)) << p.c;
        EXPECT_EQ(s.units, p.units) << p.c;
    }
    EXPECT_GT(result_column(r.hdf_path, pump, 0, dims)[1], 0.0);  // the station pumped

    // 2D flow line: total flow and flow-weighted stage from the cell columns
    const std::string bc = "2D Flow Areas/Basin/Boundary Conditions/West In";
    std::vector<hsize_t> qd, zd;
    const std::vector<double> q = tv::h5_dataset(r.hdf_path, block_path + bc + " - Flow", qd);
    const std::vector<double> z = tv::h5_dataset(r.hdf_path, block_path + bc + " - Stage", zd);
    ASSERT_EQ(qd.size(), 2u);
    ASSERT_EQ(qd, zd);
    ASSERT_GE(qd[1], 2u);  // a line of several cells: the stage is weighted
    const stored sq = read_stored(img, "BCLINE", "Basin: West In", "FLOW", rows);
    const stored sz = read_stored(img, "BCLINE", "Basin: West In", "STAGE", rows);
    ASSERT_TRUE(sq.found && sz.found);
    EXPECT_EQ(sq.units, "CFS     ");
    EXPECT_EQ(sz.units, "FEET    ");
    ASSERT_EQ(sq.values.size(), rows);
    for (std::size_t k = 0; k < rows; ++k) {
        double total = 0.0, qabs = 0.0, zmin = 1e300;
        for (hsize_t i = 0; i < qd[1]; ++i) {
            total += q[k * qd[1] + i];
            qabs += std::fabs(q[k * qd[1] + i]);
            zmin = std::min(zmin, z[k * qd[1] + i]);
        }
        double w = 0.0;
        for (hsize_t i = 0; i < qd[1]; ++i) w += (z[k * qd[1] + i] - zmin) * std::fabs(q[k * qd[1] + i]);
        const double stage = qabs > 1e-4 ? zmin + w / qabs : zmin;
        EXPECT_TRUE(test::near(sq.values[k], total, 1e-6, 1e-6)) << k << ": " << sq.values[k] << " vs " << total;
        EXPECT_TRUE(test::near(sz.values[k], stage, 1e-6)) << k << ": " << sz.values[k] << " vs " << stage;
    }
    EXPECT_GT(sq.values[2], 1.0);  // the line's inflow reached the store

    // the same plan with "QVX_STORE_NEW": the chunked storage-area writer stores the same
    test::TempDir dir2;
    const std::string store2 = dir2.file("export41.qvx");
    const tv::RunResult r2 = tv::run_plan_in(dir2, export_plan(store2, json::array({"QVX_STORE_NEW"})));
    ASSERT_EQ(r2.status, 0) << tv::tail_of(r2.text);
    const qc::Image img2 = qvxdecode::file::read_bytes(store2);
    for (const char* c : {"STAGE", "NET INFLOW"}) {
        const stored a = read_stored(img, "STORAGE AREA", "Pond", c, rows);
        const stored b = read_stored(img2, "STORAGE AREA", "Pond", c, rows);
        ASSERT_TRUE(b.found) << c;
        EXPECT_EQ(b.values, a.values) << c;
        EXPECT_EQ(b.units, a.units) << c;
    }
}

}  // namespace
}  // namespace wep
