// Store export of whole 1D runs (plans from the plan builder): every exported series
// against the result file's own series, read back through the HDF5 C API and the test-side
// store decoder.
//   fixed step: each stage, flow and cumulative-volume series equals the stored rows value
//     by value (norm: exact equality of the single-precision values; the volume in acre-feet
//     to single-precision rounding of the division), with the pathnames, units and types of
//     the cross-section table;
//   adaptive step: each series equals the linear interpolation of the stored rows at the
//     regular times (norm: largest difference below 1e-5 of the series' range plus 1e-4).
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output/h5_readback.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_test_read.h"
#include "run/run_fixture.h"
#include "test_util.h"

namespace wep::test {
namespace {

const std::string block_ts = "/Results/Unsteady/Output/Output Blocks/QVX Hydrograph Output/Unsteady Time Series";
const std::vector<std::string> stations = {"5000", "2500", "0"};

// The uniform channel with a flood wave, three output locations and its store file named.
nlohmann::json export_plan(bool adaptive, const std::string& store_file) {
    nlohmann::json d = uniform::plan();
    auto& reach = d["rivers"][0]["reaches"][0];
    reach["upstream"]["series"] = {{0, 1000}, {1.5, 2500}, {3, 1000}, {6, 1000}};
    d["short_id"] = "QVX RUN";
    auto& s = d["simulation"];
    s["hydrograph_output"] = "15MIN";
    s["store_file"] = store_file;
    s["output_locations"] = nlohmann::json::array();
    for (const auto& st : stations) s["output_locations"].push_back("Channel/Reach/" + st);
    if (adaptive) {
        s["interval"] = "2MIN";
        s["adaptive"] = {{"max_halving", 2}, {"max_doubling", 3}, {"count_to_double", 1}, {"max_courant", 1.0},
                         {"min_courant", 0.5}};
    }
    return d;
}

int32_t rows_written(const h5file& f) {
    const hid_t a = H5Aopen_by_name(f.id, (block_ts + "/Time").c_str(), "Number of actual Time Steps", H5P_DEFAULT,
                                    H5P_DEFAULT);
    int32_t n = -1;
    H5Aread(a, H5T_NATIVE_INT32, &n);
    H5Aclose(a);
    return n;
}

struct Exported {
    std::vector<double> time;                       // days of the written rows
    int32_t rows = 0, cols = 0;
    std::vector<float> ws, q;                       // [row][col]
    std::vector<double> vol;                        // [row][col]
    qvxdecode::cat::Image store;
};

// Runs the plan made by `plan` (given the store file's path) and reads back its results;
// text (when given) receives the host lines.
template <class MakePlan>
Exported run_and_read_plan(MakePlan plan, std::string* text = nullptr) {
    TempDir dir;
    planbuilder::PlanFileNames files;
    const run_result r = run_plan_in(dir, plan(dir.file("run.qvx")), &files);
    if (text) *text = r.text;
    EXPECT_EQ(r.status, 0) << tail(r.text);
    EXPECT_NE(r.text.find("FONT= BOLD\nWriting Results to QVX\nFONT= BLACK\n"), std::string::npos) << tail(r.text);
    Exported e;
    h5file f(dir.file(files.hdf));
    e.rows = rows_written(f);
    const std::vector<double> t = f.doubles(block_ts + "/Time");
    e.time.assign(t.begin(), t.begin() + std::max(e.rows, 0));
    e.cols = static_cast<int32_t>(f.dims(block_ts + "/Cross Sections/Water Surface")[1]);
    e.ws = f.floats(block_ts + "/Cross Sections/Water Surface");
    e.q = f.floats(block_ts + "/Cross Sections/Flow");
    e.vol = f.doubles(block_ts + "/Cross Sections/Flow Volume Cumulative");
    e.store = storeread::load(dir.file("run.qvx"));
    return e;
}

Exported run_and_read(bool adaptive) {
    return run_and_read_plan([&](const std::string& store) { return export_plan(adaptive, store); });
}

// Minutes from 01JAN2001 0000 of a time in days.
int64_t minutes_of(double days) { return std::llround(days * 1440.0); }

TEST(QvxExportRun, FixedStepSeriesEqualTheResultSeries) {
    const Exported e = run_and_read(false);
    ASSERT_EQ(e.cols, 3);
    ASSERT_EQ(e.rows, 25);  // 6 h at 15 minutes, from time 0
    const int64_t day = storeread::day_number(2001, 1, 1);
    struct Kind {
        const char* c;
        const char* units;
        const char* type;
    };
    for (const Kind& k : {Kind{"STAGE", "FEET", "INST-VAL"}, Kind{"FLOW", "CFS", "INST-VAL"},
                          Kind{"FLOW-CUM", "ACRE-FT", "INST-CUM"}}) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::string(k.c) + " at " + stations[static_cast<std::size_t>(c)]);
            const auto s = storeread::regular_series(e.store, "CHANNEL REACH", stations[static_cast<std::size_t>(c)],
                                                     k.c, "15MIN", "QVX RUN");
            ASSERT_GE(s.blocks, 1) << ::testing::PrintToString(storeread::pathnames(e.store));
            EXPECT_EQ(s.units, k.units);
            EXPECT_EQ(s.type, k.type);
            int written = 0;
            for (const auto& [t, v] : s.value) written += v != -901.0 ? 1 : 0;
            EXPECT_EQ(written, e.rows) << "one value per row, nothing else";
            for (int r = 0; r < e.rows; ++r) {
                const std::size_t at = static_cast<std::size_t>(r * e.cols + c);
                const double truth = std::string(k.c) == "STAGE" ? e.ws[at]
                                     : std::string(k.c) == "FLOW" ? e.q[at]
                                                                  : static_cast<float>(e.vol[at] / 43560.0);
                const auto v = s.at(day, minutes_of(e.time[static_cast<std::size_t>(r)]));
                ASSERT_TRUE(v.has_value()) << "row " << r;
                EXPECT_EQ(*v, truth) << "row " << r;
            }
        }
    }
}

TEST(QvxExportRun, AdaptiveStepSeriesAreTheInterpolatedResultSeries) {
    const Exported e = run_and_read(true);
    ASSERT_EQ(e.cols, 3);
    ASSERT_GE(e.rows, 2);
    const int64_t day = storeread::day_number(2001, 1, 1);
    const int n_regular = 25;  // 0 to 6 h at 15 minutes
    int off_grid = 0;  // rows more than 7.2 s from a regular time: the case that is interpolated
    for (double t : e.time) off_grid += std::fabs(t * 96.0 - std::round(t * 96.0)) > 96.0 / 12000.0 ? 1 : 0;
    ASSERT_GT(off_grid, 0) << "the run should store rows between the regular times";
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("flow at " + stations[static_cast<std::size_t>(c)]);
        const auto s = storeread::regular_series(e.store, "CHANNEL REACH", stations[static_cast<std::size_t>(c)], "FLOW",
                                                 "15MIN", "QVX RUN");
        double lo = 1e30, hi = -1e30, worst = 0.0;
        for (int j = 0; j < n_regular; ++j) {
            const double t = j * 15.0 / 1440.0;
            // linear interpolation of the stored rows (a stored time within 7.2 s stands as it is)
            std::size_t p = 0;
            while (p + 2 < e.time.size() && e.time[p + 1] < t) ++p;
            const double t1 = e.time[p], t2 = e.time[p + 1];
            const double y1 = e.q[p * static_cast<std::size_t>(e.cols) + static_cast<std::size_t>(c)];
            const double y2 = e.q[(p + 1) * static_cast<std::size_t>(e.cols) + static_cast<std::size_t>(c)];
            double truth = std::fabs(t - t1) <= 1.0 / 12000.0   ? y1
                           : std::fabs(t - t2) <= 1.0 / 12000.0 ? y2
                                                                : y1 + (t - t1) * (y2 - y1) / (t2 - t1);
            const auto v = s.at(day, j * 15);
            ASSERT_TRUE(v.has_value()) << "regular time " << j;
            lo = std::min(lo, truth);
            hi = std::max(hi, truth);
            worst = std::max(worst, std::fabs(*v - truth));
        }
        EXPECT_LE(worst, 1e-5 * (hi - lo) + 1e-4) << "largest difference from the interpolated result series";
    }
}

// A hydrograph interval that is no interval of the store (30 seconds): the run ends
// normally, after one warning line given before the time loop, and every series is in the
// store at 1MIN (the shortest standard interval not shorter than 30 s), each value the
// result row at that minute (norm: exact equality of the single-precision values; the
// volume in acre-feet to the rounding of the division), no other value written.
TEST(QvxExportRun, HydrographIntervalOutsideTheStoreIsStoredAtOneMinute) {
    std::string text;
    const Exported e = run_and_read_plan(
        [](const std::string& store) {
            nlohmann::json d = export_plan(false, store);
            d["simulation"]["hydrograph_output"] = "30SEC";
            d["simulation"]["interval"] = "30SEC";
            d["simulation"]["end"] = "01JAN2001,0100";
            return d;
        },
        &text);
    const std::string warning =
        "WARNING: the hydrograph output interval 30SEC is not an interval of the QVX file;\n"
        "hydrographs are written to the QVX file at 1MIN, resampled from the output.\n";
    const std::size_t at_warning = text.find(warning);
    ASSERT_NE(at_warning, std::string::npos) << tail(text);
    EXPECT_EQ(text.find(warning, at_warning + 1), std::string::npos) << "one warning";
    EXPECT_LT(at_warning, text.find("Writing Results to QVX")) << "the warning comes before the export";
    EXPECT_EQ(text.find("ERROR trying to write to  QVX file"), std::string::npos) << tail(text);
    ASSERT_EQ(e.cols, 3);
    ASSERT_EQ(e.rows, 121);  // 1 h at 30 s, from time 0
    const int64_t day = storeread::day_number(2001, 1, 1);
    for (const char* c : {"STAGE", "FLOW", "FLOW-CUM"}) {
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE(std::string(c) + " at " + stations[static_cast<std::size_t>(col)]);
            const auto s = storeread::regular_series(e.store, "CHANNEL REACH", stations[static_cast<std::size_t>(col)], c,
                                                     "1MIN", "QVX RUN");
            ASSERT_GE(s.blocks, 1) << ::testing::PrintToString(storeread::pathnames(e.store));
            int written = 0;
            for (const auto& [t, v] : s.value) written += v != -901.0 ? 1 : 0;
            EXPECT_EQ(written, 61) << "one value a minute from 0000 to 0100";
            for (int r = 0; r < e.rows; r += 2) {
                const std::size_t at = static_cast<std::size_t>(r * e.cols + col);
                const double truth = std::string(c) == "STAGE" ? e.ws[at]
                                     : std::string(c) == "FLOW" ? e.q[at]
                                                                : static_cast<float>(e.vol[at] / 43560.0);
                const auto v = s.at(day, minutes_of(e.time[static_cast<std::size_t>(r)]));
                ASSERT_TRUE(v.has_value()) << "row " << r;
                EXPECT_EQ(*v, truth) << "row " << r;
            }
        }
    }
}

// The export holds its store file for itself from the open to the close that ends it: the
// file is flushed to the disk once, at that close, not after every series (9 hydrograph
// series and the profiles here), and it is closed when the run ends (truth: the count of
// flushes of the file layer; the series themselves are checked above).
TEST(QvxExportRun, StoreIsFlushedOnceAtTheClose) {
    int flushes = 0;
    qvx::flush_hook = [&](int32_t) { ++flushes; };
    const Exported e = run_and_read(false);
    qvx::flush_hook = nullptr;
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(mod_qvx::ifltab[0], 0) << "the store file is closed";
    EXPECT_GE(storeread::pathnames(e.store).size(), 9u);
}

}  // namespace
}  // namespace wep::test
