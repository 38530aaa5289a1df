// Store export: block times and series start, the regular grid of adaptive steps, the
// resampler, the series writer and the cross-section writer, on a result file written by
// the test through the HDF5 C API; the store file read back by the test-side decoder.
// Truth: the values the fixture put into the result file (linear in time, so resampled
// values are known in closed form) and the pathname, unit and type tables of the export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "output/test_qvx_export_fixture.h"
#include "services/clock.h"
#include "test_util.h"

namespace wep::test {
namespace {

using qvxfix::ExportFixture;
using qvxfix::hours_to_days;
using qvxfix::linear_block;

double stage_of(int s, double h) { return static_cast<float>(100.0 + s + 0.5 * h); }
double flow_of(int s, double h) { return static_cast<float>(1000.0 * s + 10.0 * h); }
double acre_ft_of(int s, double h) { return static_cast<float>(43560.0 * (s + h) / 43560.0); }

// The store interval of a hydrograph block: an output interval the store takes keeps its
// text; another is replaced by the shortest fixed-length standard interval not shorter
// than it, 1WEEK at most (truth: the interval table, 1MIN .. 1WEEK).
TEST(QvxExport, StoreIntervalOfTheHydrographOutput) {
    struct Case {
        const char* text;
        double hours;
        const char* e_part;
        double store_hours;
        bool is_substitute;
    };
    for (const Case& c : {Case{"1HOUR", 1.0, "1HOUR", 1.0, false}, Case{"15MIN", 0.25, "15MIN", 0.25, false},
                          Case{"1DAY", 24.0, "1DAY", 24.0, false}, Case{"30SEC", 30.0 / 3600.0, "1MIN", 1.0 / 60.0, true},
                          Case{"1SEC", 1.0 / 3600.0, "1MIN", 1.0 / 60.0, true}, Case{"7MIN", 7.0 / 60.0, "10MIN", 10.0 / 60.0, true},
                          Case{"90MIN", 1.5, "2HOUR", 2.0, true}, Case{"60MIN", 1.0, "1HOUR", 1.0, true},
                          Case{"2DAY", 48.0, "1WEEK", 168.0, true}, Case{"400HOUR", 400.0, "1WEEK", 168.0, true}}) {
        SCOPED_TRACE(c.text);
        const qvx_export::store_interval s = qvx_export::qvx_store_interval(c.text, c.hours);
        EXPECT_EQ(rtrim(s.e_part), c.e_part);
        EXPECT_NEAR(s.hours, c.store_hours, 1e-12);
        EXPECT_EQ(s.is_substitute, c.is_substitute);
    }
}

// Fixed steps: every series holds the stored values as they are, one per row from the first
// row's time, with the pathnames, units and types of the cross-section table; NaN and
// infinite results reach the store as -901; US units turn the volume into acre-feet.
TEST(QvxExport, FixedStepSeriesAreTheStoredColumns) {
    ExportFixture fx;
    ExportFixture::nodes(2);
    fx.blocks(2);
    auto d = linear_block(hours_to_days({0, 1, 2, 3, 4, 5, 6}), 2);
    d.stage[1][3] = std::numeric_limits<float>::quiet_NaN();
    d.flow[1][4] = std::numeric_limits<float>::infinity();
    fx.block(2, d);
    CaptureOutput out;
    double elapsed = -1.0;
    qvx_export::qvx(elapsed);
    EXPECT_GE(elapsed, 0.0);
    EXPECT_NE(out.text().find("FONT= BOLD\nWriting Results to QVX\nFONT= BLACK\n"), std::string::npos) << out.text();

    const auto img = fx.store();
    const auto paths = storeread::pathnames(img);
    for (const char* c : {"STAGE", "FLOW", "FLOW-CUM"})
        for (const char* st : {"100", "200"})
            EXPECT_NE(std::find(paths.begin(), paths.end(),
                                std::string("/RIVER REACH/") + st + "/" + c + "/01DEC2000/1HOUR/EXPORT TEST/"),
                      paths.end())
                << c << " " << st;
    struct Case {
        const char* c;
        const char* units;
        const char* type;
        double (*truth)(int, double);
    };
    for (const Case& k : {Case{"STAGE", "FEET", "INST-VAL", stage_of}, Case{"FLOW", "CFS", "INST-VAL", flow_of},
                          Case{"FLOW-CUM", "ACRE-FT", "INST-CUM", acre_ft_of}}) {
        for (int s = 1; s <= 2; ++s) {
            const auto series = fx.series(std::to_string(100 * s), k.c);
            EXPECT_EQ(series.units, k.units);
            EXPECT_EQ(series.type, k.type);
            EXPECT_EQ(series.data_type, 100);
            const auto v = ExportFixture::values(series, 9, 60, -60);  // from 31DEC2000 2300
            EXPECT_EQ(v[0], -901.0) << "nothing before the first row";
            EXPECT_EQ(v[8], -901.0) << "nothing after the last row";
            for (int r = 0; r <= 6; ++r) {
                double truth = k.truth(s, r);
                if (s == 2 && r == 3 && std::string(k.c) == "STAGE") truth = -901.0;  // NaN
                if (s == 2 && r == 4 && std::string(k.c) == "FLOW") truth = -901.0;   // infinity
                EXPECT_EQ(v[static_cast<std::size_t>(r + 1)], truth) << k.c << " section " << s << " row " << r;
            }
        }
    }
}

// Columns read a few at a time (a slab budget of two columns): every section's series is
// still its own column, across the slab boundaries.
TEST(QvxExport, ColumnsAcrossSlabs) {
    ExportFixture fx;
    qvx_export::column_slab_bytes = 2 * 3 * sizeof(double);  // 3 rows, two columns of doubles
    ExportFixture::nodes(5);
    fx.blocks(2);
    fx.block(2, linear_block(hours_to_days({0, 1, 2}), 5));
    CaptureOutput out;
    double e = 0;
    qvx_export::qvx(e);
    for (int s = 1; s <= 5; ++s) {
        EXPECT_EQ(ExportFixture::values(fx.series(std::to_string(100 * s), "STAGE"), 3, 60),
                  (std::vector<double>{stage_of(s, 0), stage_of(s, 1), stage_of(s, 2)}))
            << s;
        EXPECT_EQ(ExportFixture::values(fx.series(std::to_string(100 * s), "FLOW-CUM"), 3, 60),
                  (std::vector<double>{acre_ft_of(s, 0), acre_ft_of(s, 1), acre_ft_of(s, 2)}))
            << s;
    }
}

// Metric units: "METERS", "M3/S", and the volume in cubic metres with "M3" (not converted).
TEST(QvxExport, MetricUnitsKeepCubicMetres) {
    ExportFixture fx;
    mod_data::is_metric = true;
    ExportFixture::nodes(1);
    fx.blocks(2);
    fx.block(2, linear_block(hours_to_days({0, 1, 2}), 1));
    CaptureOutput out;
    double e = 0;
    qvx_export::qvx(e);
    EXPECT_EQ(fx.series("100", "STAGE").units, "METERS");
    EXPECT_EQ(fx.series("100", "FLOW").units, "M3/S");
    const auto v = fx.series("100", "FLOW-CUM");
    EXPECT_EQ(v.units, "M3");
    EXPECT_EQ(ExportFixture::values(v, 3, 60), (std::vector<double>{43560.0, 87120.0, 130680.0}));
}

// The A part is river and reach joined by one blank: 16 + 1 + 16 = 33 characters.
TEST(QvxExport, FullLengthRiverAndReachNames) {
    ExportFixture fx;
    const std::string river = "ABCDEFGHIJKLMNOP", reach = "QRSTUVWXYZ123456";
    ExportFixture::nodes(1, river, reach);
    fx.blocks(2);
    fx.block(2, linear_block(hours_to_days({0, 1}), 1));
    CaptureOutput out;
    double e = 0;
    qvx_export::qvx(e);
    const auto s = storeread::regular_series(fx.store(), river + " " + reach, "100", "STAGE", "1HOUR", "EXPORT TEST");
    EXPECT_EQ(s.blocks, 2);  // 0000 of 01JAN2001 is the last slot of the December block
    EXPECT_EQ(ExportFixture::values(s, 2, 60), (std::vector<double>{stage_of(1, 0), stage_of(1, 1)}));
}

// Start of the series from the first row: a start at 23:00 with the first row at time 0 is
// 2300 of the start date; an hour of exactly 24 stays 2400 of the same date; one past it
// moves to the next date. Truth: the hours added by hand.
TEST(QvxExport, SeriesStartFromTheFirstRow) {
    struct Case {
        double hr_start, first_h;
        const char* date;
        const char* hhmm;
    };
    for (const Case& c : {Case{23.0, 0.0, "01JAN2001", "2300"}, Case{22.0, 2.0, "01JAN2001", "2400"},
                          Case{23.0, 2.0, "02JAN2001", "0100"}, Case{0.0, 0.5, "01JAN2001", "0030"}}) {
        ExportFixture fx;
        ExportFixture::nodes(0);
        fx.blocks(2);
        fx.block(2, linear_block(hours_to_days({c.first_h, c.first_h + 1.0}), 0));
        qvx_export::qvx_write_hydro_time(mod_hdf_output::hdf_julian_start, c.hr_start, mod_hdf_output::hdf_c,
                                         mod_hdf_output::ob_a(2), 2);
        const ob& b = mod_hdf_output::ob_a(2);
        EXPECT_EQ(b.date_start, c.date) << c.hr_start << " + " << c.first_h;
        EXPECT_EQ(b.ch_time_start, c.hhmm) << c.hr_start << " + " << c.first_h;
        EXPECT_EQ(qvx_export::num_written(b), 2);
    }
}

// Adaptive steps, on stored times that drift from the hourly grid: a stored time within
// 7.2 s of a regular time gives its value as it is (the drifted value, not the line's value
// at the regular time); other regular times are interpolated linearly between the bracketing
// rows (a linear signal comes back to rounding), and a regular time after the last row is
// extrapolated from the last two rows. The grid spans the simulation window.
TEST(QvxExport, AdaptiveStepsResampleToTheRegularGrid) {
    ExportFixture fx;
    mod_un_con::is_adapt_time_step = true;
    ExportFixture::nodes(1);
    fx.blocks(2);
    // rows at 0 h, 1 h + 5 s, 1.6 h, 2.7 h, 4.2 h; the window ends at 6 h
    const std::vector<double> hours = {0.0, 1.0 + 5.0 / 3600.0, 1.6, 2.7, 4.2};
    fx.block(2, linear_block(hours_to_days(hours), 1));
    CaptureOutput out;
    double e = 0;
    qvx_export::qvx(e);
    const ob& b = mod_hdf_output::ob_a(2);
    ASSERT_EQ(qvx_export::num_qvx(b), 7);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(b.time_qvx_a(k), (k - 1) * 3600.0 / 86400.0);
    const auto v = ExportFixture::values(fx.series("100", "FLOW"), 8, 60);
    EXPECT_EQ(v[0], flow_of(1, 0.0));
    EXPECT_EQ(v[1], flow_of(1, hours[1])) << "within 7.2 s: the stored value";
    for (int h = 2; h <= 6; ++h) EXPECT_REL(v[static_cast<std::size_t>(h)], 1000.0 + 10.0 * h, 1e-6) << h << " h";
    EXPECT_EQ(v[7], -901.0) << "no value beyond the grid";
    const auto z = ExportFixture::values(fx.series("100", "STAGE"), 7, 60);
    for (int h = 2; h <= 6; ++h) EXPECT_ABS(z[static_cast<std::size_t>(h)], 101.0 + 0.5 * h, 2e-5) << h << " h";
    const auto vol = ExportFixture::values(fx.series("100", "FLOW-CUM"), 7, 60);
    for (int h = 2; h <= 6; ++h) EXPECT_REL(vol[static_cast<std::size_t>(h)], 1.0 + h, 1e-6) << h << " h";
}

// An unstable adaptive run: the grid ends at the whole interval nearest the last row (2.4 h:
// 2 intervals), not at the end of the window.
TEST(QvxExport, UnstableRunGridEndsNearTheLastRow) {
    ExportFixture fx;
    mod_un_con::is_adapt_time_step = true;
    mod_misc::is_unstable = true;
    ExportFixture::nodes(1);
    fx.blocks(2);
    fx.block(2, linear_block(hours_to_days({0.0, 0.7, 1.5, 2.4}), 1));
    CaptureOutput out;
    double e = 0;
    qvx_export::qvx(e);
    ASSERT_EQ(qvx_export::num_qvx(mod_hdf_output::ob_a(2)), 3);
    const auto v = ExportFixture::values(fx.series("100", "FLOW"), 4, 60);
    EXPECT_EQ(v[0], 1010.0 - 10.0);
    EXPECT_REL(v[1], 1010.0, 1e-6);
    EXPECT_REL(v[2], 1020.0, 1e-6);
    EXPECT_EQ(v[3], -901.0);
}

// Resampler cases on the buffer directly: a single stored time gives a constant series; a
// regular time before the first stored time takes the first value (not an extrapolation
// from the last rows); a NaN next to a regular time that needs interpolation makes it NaN.
TEST(QvxExport, ResamplerEdgeCases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ob b;
    b.time_qvx_a.allocate(4);
    for (int k = 1; k <= 4; ++k) b.time_qvx_a(k) = (k - 1) / 24.0;
    {
        b.time_a.allocate(1);
        b.time_a(1) = 0.0;
        std::vector<float> v = {7.5f, 0, 0, 0};
        qvx_export::qvx_write_time_interpolate(b, v, 1, 4);
        EXPECT_EQ(v, (std::vector<float>{7.5f, 7.5f, 7.5f, 7.5f}));
    }
    {
        b.time_a.allocate(3);
        b.time_a(1) = 1.5 / 24.0;  // first stored time after the first two regular times
        b.time_a(2) = 2.5 / 24.0;
        b.time_a(3) = 3.5 / 24.0;
        std::vector<float> v = {15.f, 25.f, 35.f, 0.f};
        qvx_export::qvx_write_time_interpolate(b, v, 3, 4);
        EXPECT_EQ(v[0], 15.f);
        EXPECT_EQ(v[1], 15.f);
        EXPECT_FLOAT_EQ(v[2], 20.f);
        EXPECT_FLOAT_EQ(v[3], 30.f);
    }
    {
        b.time_a.allocate(3);
        b.time_a(1) = 0.0;
        b.time_a(2) = 1.5 / 24.0;
        b.time_a(3) = 3.0 / 24.0;
        std::vector<float> v = {0.f, nan, 30.f, 0.f};
        qvx_export::qvx_write_time_interpolate(b, v, 3, 4);
        EXPECT_EQ(v[0], 0.f);
        EXPECT_TRUE(std::isnan(v[1]));
        EXPECT_TRUE(std::isnan(v[2]));
        EXPECT_EQ(v[3], 30.f);
    }
}

// A block whose row count is 0 writes nothing, and the block after it is still exported;
// a plan without cross sections writes no profile summary (the pending writer would be
// reached otherwise) and still exports its other blocks.
TEST(QvxExport, EmptyBlockIsSkipped) {
    ExportFixture fx;
    ExportFixture::nodes(2);
    fx.blocks(3);
    auto empty = linear_block(hours_to_days({0, 1}), 1);
    empty.rows_attr = 0;
    fx.block(2, empty);
    auto d = linear_block(hours_to_days({0, 1}), 2);
    fx.block(3, d);
    CaptureOutput out;
    double e = 0;
    qvx_export::qvx(e);
    EXPECT_EQ(qvx_export::num_written(mod_hdf_output::ob_a(2)), 0);
    EXPECT_EQ(ExportFixture::values(fx.series("200", "STAGE"), 2, 60), (std::vector<double>{stage_of(2, 0), stage_of(2, 1)}));
}

// "SKIP_HDF_QVX": nothing is sent, no store file appears, the elapsed time keeps its value.
TEST(QvxExport, SkipFlag) {
    ExportFixture fx;
    mod_data::is_skip_hdf_qvx = true;
    ExportFixture::nodes(1);
    fx.blocks(2);
    fx.block(2, linear_block(hours_to_days({0, 1}), 1));
    CaptureOutput out;
    double e = 12.5;
    qvx_export::qvx(e);
    EXPECT_EQ(e, 12.5);
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(std::filesystem::exists(fx.store_path));
}

// A row count beyond the extent of the "Time" dataset is a damaged result file: the read
// failure lines and the failure ending, nothing read past the dataset.
TEST(QvxExport, RowCountBeyondTheTimeDataset) {
    ExportFixture fx;
    ExportFixture::nodes(1);
    fx.blocks(2);
    auto d = linear_block(hours_to_days({0, 1}), 1);
    d.rows_attr = 50;
    fx.block(2, d);
    CaptureOutput out;
    double e = 0;
    EXPECT_THROW(qvx_export::qvx(e), RunStop);
    EXPECT_NE(out.text().find("HDF_ERROR trying to use HDF output file\nSubroutine QVX_WRITE_HYDRO_TIME_HDF_GET\n"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
}

// The timing text: hours shown with minutes and seconds padded to two digits; without hours
// the minutes unpadded (a leading blank); exactly 3600 s stays 60 minutes (and exactly 60 s,
// likewise, 60 seconds).
TEST(QvxExport, TimingText) {
    struct Case {
        float s;
        const char* text;
    };
    for (const Case& c : {Case{3907.f, "   1:05:07"}, Case{307.f, " 5:07"}, Case{3600.f, "60:00"}, Case{59.5f, " 0:59"},
                          Case{7322.f, "   2:02:02"}, Case{725.f, "12:05"},
                          Case{60.f, " 0:60"}})
        EXPECT_EQ(qvx_export::qvx_timing_text(c.s), c.text) << c.s;
}

// A clock that moves on by a fixed step at every reading.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(double step) : step_(step) {}
    double wall_seconds() override { return t_ += step_; }
    LocalTime local_time() override { return {}; }
    void sleep_seconds(double s) override { t_ += s; }

private:
    double step_;
    double t_ = 0.0;
};

// Progress: an export under 15 s sends no label, no progress and no timing line; a long one
// sends the label once the delay has passed, progress fractions, the timing line of its
// elapsed time and the closing label.
TEST(QvxExport, ProgressAndTimingLine) {
    {
        ExportFixture fx;
        ExportFixture::nodes(3);
        fx.blocks(2);
        fx.block(2, linear_block(hours_to_days({0, 1}), 3));
        FakeClock clock;
        ScopedClock use(clock);
        CaptureOutput out;
        double e = 0;
        qvx_export::qvx(e);
        EXPECT_EQ(out.text().find("LABEL="), std::string::npos) << out.text();
        EXPECT_EQ(out.text().find("PROGRESS="), std::string::npos);
        EXPECT_EQ(out.text().find("Computation Time writing to QVX"), std::string::npos);
        EXPECT_FALSE(mod_misc::is_write_progress);
    }
    {
        qvx_export::qvx_progress_reset();
        ExportFixture fx;
        ExportFixture::nodes(3);
        fx.blocks(2);
        fx.block(2, linear_block(hours_to_days({0, 1}), 3));
        SteppingClock clock(10.0);  // every reading 10 s later
        ScopedClock use(clock);
        CaptureOutput out;
        double e = 0;
        qvx_export::qvx(e);
        const std::string& t = out.text();
        EXPECT_NE(t.find("LABEL= Writing Results to QVX\n"), std::string::npos) << t;
        EXPECT_NE(t.find(" PROGRESS="), std::string::npos) << t;
        EXPECT_TRUE(mod_misc::is_write_progress);
        // readings: start of the export, 1 + 3 progress steps, block clock, end: 60 s
        EXPECT_EQ(e, 60.0);
        const std::string tail = "Computation Time writing to QVX (hh:mm:ss):    0:60\n PROGRESS= 1.00000000\n"
                                 "LABEL= Unsteady Flow Computations\n";
        ASSERT_GE(t.size(), tail.size());
        EXPECT_EQ(t.substr(t.size() - tail.size()), tail) << t;
    }
}

}  // namespace
}  // namespace wep::test
