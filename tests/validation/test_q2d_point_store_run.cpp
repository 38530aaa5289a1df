// Water surfaces of 2D points in a store file of their own:
//   a. a tiny 2D plan run to its end; the water surfaces of three of its cells in the result
//      file, at each output time, written as points (at the cell centres) and read back
//      through the store's own record reader: the value of each point at each time equals
//      the result file's, single precision exact;
//   b. the pathname parts of a point: coordinates truncated toward zero, a negative interval
//      taken by its magnitude, the plan name's first 12 characters; a call after the close
//      opens the file again; with no points only the file is handled.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "coupling/q2d_qvx_out.h"
#include "qvx/intervals.h"
#include "qvx/store_drivers.h"
#include "qvx/store_layout.h"
#include "qvx/store_open.h"
#include "qvx/store_regular.h"
#include "services/calendar.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

namespace q = wep::qvx;

const std::string ts_areas = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/2D Flow Areas/";

// Reads the stored value of a regular series of `interval` minutes at day `jul`, minute
// `minutes` from its block record: the block holding the time (midnight is minute 1440 of
// the day before), its slot k = minutes past the block's start / interval - 1.
struct StoreReader {
    std::array<int32_t, 1200> t{};
    explicit StoreReader(const std::string& file) {
        int32_t status = -1;
        q::zopen(t, file, status);
        EXPECT_EQ(status, 0) << file;
    }
    ~StoreReader() { q::zclose(t); }
    struct Value {
        bool found = false;
        int32_t type = 0;
        std::string units, kind;
        float v = 0.0f;
    };
    Value at(const std::string& a_to_c, const std::string& e_f, int32_t jul, int32_t minutes, int32_t interval) {
        if (minutes == 0) {
            --jul;
            minutes = 1440;
        }
        int32_t y = 0, m = 0, d = 0, kind = 0;
        q::FileTable ft(t);
        q::zbegdt(jul, interval, y, m, d, kind, ft(q::ft::version_code));
        const int32_t jul_block = iymdjl(y, m, d);
        std::string date(9, ' ');
        int32_t nchar = 0;
        juldat(jul_block, 104, date, nchar);
        const std::string path = a_to_c + date.substr(0, static_cast<std::size_t>(nchar)) + e_f;
        std::vector<int32_t> ihead(100), chead(100), uhead(100), data(5000);
        int32_t nihead = 0, nchead = 0, nuhead = 0, ndata = 0;
        bool found = false;
        q::zreadx(t, path, ihead, 100, nihead, chead, 100, nchead, uhead, 100, nuhead, data, 5000, ndata, 0, found);
        Value r;
        r.found = found;
        if (!found) {
            ADD_FAILURE() << "no record " << path;
            return r;
        }
        const std::size_t k = static_cast<std::size_t>(((jul - jul_block) * 1440 + minutes) / interval - 1);
        EXPECT_LT(k, static_cast<std::size_t>(ndata)) << path;
        if (k >= static_cast<std::size_t>(ndata)) return r;
        auto text = [&](int from, int words) {
            std::string s;
            for (int w = from; w < from + words; ++w)
                for (int b = 0; b < 4; ++b) s += static_cast<char>((ihead[static_cast<std::size_t>(w - 1)] >> (8 * b)) & 0xff);
            return rtrim(s);
        };
        r.units = text(2, 2);
        r.kind = text(4, 2);
        r.v = std::bit_cast<float>(data[k]);
        return r;
    }
};

}  // namespace

// A 300 x 100 ft basin of 50 ft cells (12 cells), filled through a flow line and drained
// through a stage line, for one hour with results every 30 minutes (rows at 0:00, 0:30 and
// 1:00). Truth: the result file's cell water surfaces, read back through the HDF5 library;
// each stored value must be that value in single precision, exactly.
TEST(Q2dPointStore, CellWaterSurfacesOfARunReadBackFromTheStore) {
    TempDir dir;
    wep::test::CaptureOutput out;  // the store's report lines
    json area{{"rectangle", {0, 0, 300, 100}},
              {"cell_size", 50},
              {"terrain", {{"plane", {{"elevation", 10.0}, {"slope_x", 0.002}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.05},
              {"samples", 2},
              {"boundary_lines",
               json::array({json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 100}}, {"to", {0, 0}},
                                 {"series", {{0, 20}, {4, 40}}}},
                            json{{"name", "Outlet"}, {"type", "stage"}, {"from", {300, 0}}, {"to", {300, 100}},
                                 {"series", {{0, 11.0}, {4, 11.5}}}}})}};
    const json desc{{"title", "2D points"},
                    {"units", "us"},
                    {"stem", "basin"},
                    {"rivers", side_river(10.0)},
                    {"simulation", {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0100"}, {"interval", "1MIN"},
                                    {"mapping_output", "30MIN"}}},
                    {"settings_2d", {{"only_2d", true}, {"cores", 1}}},
                    {"storage_areas", json::array({json{{"name", "Basin"}, {"area_2d", area}}})}};
    const RunResult r = run_plan_in(dir, desc);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    std::vector<hsize_t> dims, cdims, tdims;
    const std::vector<double> ws = h5_dataset(r.hdf_path, ts_areas + "Basin/Water Surface", dims);
    const std::vector<double> xy = h5_dataset(r.hdf_path, "/Geometry/2D Flow Areas/Basin/Cells Center Coordinate", cdims);
    const std::vector<double> days =
        h5_dataset(r.hdf_path, "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Time", tdims);
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(dims[0], 3u);
    ASSERT_EQ(tdims.size(), 1u);
    ASSERT_EQ(tdims[0], 3u);
    ASSERT_EQ(cdims.size(), 2u);
    const std::size_t cols = dims[1];
    ASSERT_GE(cols, 12u);
    ASSERT_GE(cdims[0], 12u);

    // The steady-results file name and plan name the run left, as the store file's name and F part.
    ASSERT_FALSE(rtrim(mod_data::fname_bin_op).empty());
    const std::string store = q2d_qvx_out_filename(mod_data::fname_bin_op);
    const std::string f_part = rtrim(mod_data::op_name.substr(0, 12));
    std::filesystem::remove(store);

    const std::vector<std::size_t> cells = {1, 6, 12};
    const std::vector<std::string> times = {"0000", "0030", "0100"};
    std::vector<double> px, py;
    for (std::size_t c : cells) {
        px.push_back(xy[2 * (c - 1)]);
        py.push_back(xy[2 * (c - 1) + 1]);
    }
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_NEAR(days[row] * 1440.0, 30.0 * static_cast<double>(row), 1e-3);
        std::vector<double> v;
        for (std::size_t c : cells) v.push_back(ws[row * cols + (c - 1)]);
        q2d_qvx_out_write(v, px, py, static_cast<int32_t>(cells.size()), 0.5f, "01JAN2000", times[row], row == 2);
    }
    ASSERT_TRUE(std::filesystem::exists(store)) << store;

    StoreReader rd(store);
    int32_t jul = 0, st = 0;
    datjul("01JAN2000", jul, st);
    ASSERT_EQ(st, 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string b = "X" + fmt::I(static_cast<long>(std::trunc(px[i])), 12) + "      Y" +
                              fmt::I(static_cast<long>(std::trunc(py[i])), 12);
        const std::string a_to_c = "/" + std::to_string(i + 1) + "/" + b + "/STAGE/";
        for (std::size_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(testing::Message() << "point " << i + 1 << " row " << row);
            const StoreReader::Value got =
                rd.at(a_to_c, "/30MIN/" + f_part + "/", jul, 30 * static_cast<int32_t>(row), 30);
            ASSERT_TRUE(got.found);
            EXPECT_EQ(got.units, "STAGE");
            EXPECT_EQ(got.kind, "INST-VAL");
            EXPECT_EQ(got.v, static_cast<float>(ws[row * cols + (cells[i] - 1)]));
        }
    }
}

// Pathname parts by hand: x = 12.9 and y = -12.9 are written as 12 and -12; the interval
// -1 h is the 1HOUR series; F is the plan name's first 12 characters. A call after the
// closing call opens the file again and adds to the same series; a call with no points
// only opens and closes the file.
TEST(Q2dPointStore, PathnamePartsAndReopenAfterClose) {
    TempDir dir;
    wep::test::CaptureOutput out;  // the store's report lines
    mod_data::fname_bin_op = dir.file("proj.O07");
    mod_data::op_name = "Plan with a long name";
    const std::string store = q2d_qvx_out_filename(mod_data::fname_bin_op);
    EXPECT_EQ(store, dir.file("proj.P07") + ".q2d.qvx");
    const std::vector<double> x = {12.9}, y = {-12.9};
    q2d_qvx_out_write(std::vector<double>{101.25}, x, y, 1, -1.0f, "05MAR2001", "0300", true);
    q2d_qvx_out_write(std::vector<double>{102.5}, x, y, 1, -1.0f, "05MAR2001", "0400", true);
    q2d_qvx_out_write({}, {}, {}, 0, -1.0f, "05MAR2001", "0500", true);
    StoreReader rd(store);
    int32_t jul = 0, st = 0;
    datjul("05MAR2001", jul, st);
    const std::string a_to_c = "/1/X          12      Y         -12/STAGE/";
    const std::string e_f = "/1HOUR/Plan with a/";
    EXPECT_EQ(rd.at(a_to_c, e_f, jul, 180, 60).v, 101.25f);
    EXPECT_EQ(rd.at(a_to_c, e_f, jul, 240, 60).v, 102.5f);
}
