// The binary sediment result file, decoded by a reader written from the record table:
// header records at their stated numbers, the variable entries with class entries, the
// reach and section entries, the pointer records 9 and 18, step blocks in direct and in
// appending mode, the volume conversion of by-class values, the open failure.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sed_record_file.h"
#include "core/run_stop.h"
#include "sed_model_fixture.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_output_vars.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "test_util.h"
#include "host_lines.h"

namespace wep {
namespace {

using namespace mod_sed;

using Records = test::SedRecordFile;
std::string pad(const std::string& t, std::size_t n) { return t + std::string(n - t.size(), ' '); }

class SedBinaryFile : public ::testing::Test {
protected:
    job_c job;
    test::TempDir dir;
    std::string path;
    void SetUp() override {
        test::sed_two_reach_model(job);
        mod_data::job_c_sav = job;
        for (int k = 1; k <= 8; ++k) mod_data::node_a(k).len_ch = 100.0f * static_cast<float>(k);
        mod_data::node_a(1).node_name = "Head";
        sed_qw_reset();
        sed_con.class_first = 1;
        sed_con.class_last = 3;
        sed_con.year_start = 2001;
        sed_con.month_start = 3;
        sed_con.day_start = 7;
        sed_con.hour_start = 13.5f;
        sed_con.is_thomas = true;
        qw_sed_log_level = 1;  // six values per section
        path = dir.file("plan.sed01");
        sed_qw_open(path);
    }
    void TearDown() override { units::close_all(); }
};

// Header: every entry at its stated first record, the pointers, the reach and section entries.
TEST_F(SedBinaryFile, HeaderRecords) {
    jobinit_sed_qw(sed_con);
    units::get(70).flush();
    const Records f(path);
    EXPECT_EQ(f.title(1), pad("FIRST TIME SERIES POINTER", 32));
    EXPECT_EQ(f.i(9), -9999);
    EXPECT_EQ(f.title(10), pad("TIME SERIES POINTER OFFSET", 32));
    EXPECT_EQ(f.i(18), -9999);
    EXPECT_EQ(f.title(19), pad("VERSION DATE", 32));
    EXPECT_EQ(f.i(27), 2008);
    EXPECT_EQ(f.i(28), 1);
    EXPECT_EQ(f.i(29), 11);
    EXPECT_EQ(f.title(30), pad("STARTING DATE", 32));
    EXPECT_EQ(f.s(38, 9), "07MAR2001");
    EXPECT_EQ(f.title(41), pad("STARTING TIME", 32));  // 41 bytes took 11 records
    EXPECT_EQ(f.s(49, 4), "1330");
    EXPECT_EQ(f.title(50), pad("NUMBER OF STORAGE AREAS (SA)", 32));
    EXPECT_EQ(f.i(58), 0);
    EXPECT_EQ(f.title(59), pad("NUMBER OF REACHES", 32));
    EXPECT_EQ(f.i(67), 2);
    EXPECT_EQ(f.title(68), pad("NUMBER OF VARIABLE GROUPS (VG)", 32));
    EXPECT_EQ(f.i(76), 2);
    EXPECT_EQ(f.title(77), pad("VG TIME SERIES OVERALL", 32));
    EXPECT_EQ(f.i(85), 2);
    EXPECT_EQ(f.title(86), pad("TIME", 32));
    EXPECT_EQ(f.s(94, 32), pad("DOUBLE PRECISION DAYS", 32));
    EXPECT_EQ(f.title(102), pad("NUMBER OF ITERATIONS", 32));
    EXPECT_EQ(f.s(110, 32), pad("INTEGER", 32));
    EXPECT_EQ(f.title(118), pad("VG CROSS SECTIONS (XS)", 32));
    EXPECT_EQ(f.i(126), 6);
    const char* vars[6] = {"Ch Invert El", "Wsel", "Observed Data", "Invert Change", "Mass Bed Change Cum: All",
                           "Long. Cum Mass change"};
    const char* units_[6] = {"ft", "ft", "", "ft", "tons", "tons"};
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(f.title(127 + 16 * v), pad(vars[v], 32));
        EXPECT_EQ(f.s(135 + 16 * v, 32), pad(units_[v], 32));
    }
    // reach 1 at 223: title, then river, reach and the count of its 3 cross sections
    long r = 223;
    for (int reach = 1; reach <= 2; ++reach) {
        EXPECT_EQ(f.title(r), pad("RIVER NAME, REACH NAME, NUM XS", 32));
        EXPECT_EQ(f.s(r + 8, 16), pad("Creek", 16));
        EXPECT_EQ(f.s(r + 12, 16), pad(reach == 1 ? "Upper" : "Lower", 16));
        EXPECT_EQ(f.i(r + 16), 3);
        r += 17;
        const int nodes[2][3] = {{1, 2, 5}, {6, 7, 8}};
        for (int n : nodes[reach - 1]) {
            EXPECT_EQ(f.title(r), pad("XS NODE PT, RIV. STA., CH LENGTH", 32));
            EXPECT_EQ(f.i(r + 8), n);
            EXPECT_EQ(f.s(r + 9, 32), pad(mod_data::node_a(n).rs_text, 32));
            EXPECT_EQ(f.s(r + 17, 32), pad(n == 1 ? "Head" : "", 32));
            EXPECT_EQ(f.r(r + 25), 100.0f * static_cast<float>(n));
            r += 26;
        }
    }
    EXPECT_EQ(r, 413);
    EXPECT_EQ(f.title(413), pad("START OF TIME SERIES DATA", 32));
    EXPECT_EQ(f.count(), 420);
}

// Step blocks: the first in direct mode, then appended; record 18 holds NV S + 3 and
// block k starts at P + k (NV S + 2). Values are model values times their factor.
TEST_F(SedBinaryFile, StepBlocksDirectThenAppended) {
    mod_data::si_feet = 0.5f;  // a length factor that shows in the values
    jobinit_sed_qw(sed_con);
    sed_xs xs[2];
    sed_c c[2];
    sed_o o;
    for (int s = 0; s < 2; ++s) {
        xs[s].sed_pt = s + 1;
        xs[s].bottom = 100.0f + static_cast<float>(s);
        xs[s].bottom_init = 99.0f;
        xs[s].obs = 3.4e38f;
        xs[s].mass_bed_change_cum_a(21) = 7.0f;
        xs[s].long_cum_mass_change_a(21) = 8.0f;
        c[s].wsel = 110.0f;
    }
    const sed_i set;
    auto step = [&](float time_end) {
        sed_con.time_end = time_end;
        sed_qw_write_head(sed_con);
        for (int s = 0; s < 2; ++s) sed_qw_write_xsec(sed_con, set, xs[s], c[s], o);
        sed_qw_write_record();
    };
    step(0.0f);
    xs[0].bottom = 98.0f;
    step(48.0f);
    step(72.0f);
    units::close(70);
    const Records f(path);
    const long p = f.i(9), d = f.i(18);
    EXPECT_EQ(p, 421);
    EXPECT_EQ(d, 6 * 2 + 3);
    ASSERT_EQ(f.count(), p + 3 * (d - 1) - 1);
    const float want0[6] = {50.0f, 55.0f, 3.4e38f, 0.5f, 7.0f, 8.0f};
    for (int k = 0; k < 3; ++k) {
        const long b = p + k * (d - 1);
        EXPECT_EQ(f.r(b), k == 0 ? 0.0f : (k == 1 ? 2.0f : 3.0f)) << k;
        EXPECT_EQ(f.i(b + 1), 1);
        for (int v = 0; v < 6; ++v) {
            float w = want0[v];
            if (k > 0 && v == 0) w = 49.0f;   // the invert of section 1 changed
            if (k > 0 && v == 3) w = -0.5f;
            EXPECT_EQ(f.r(b + 2 + v), w) << k << " " << v;
            const float w2 = v == 0 ? 50.5f : (v == 3 ? 1.0f : want0[v]);
            EXPECT_EQ(f.r(b + 8 + v), w2) << k << " " << v;
        }
    }
}

// A run that ends before the second step header keeps record 18 at -9999; level 0 gives
// blocks of the time record only.
TEST_F(SedBinaryFile, LevelZeroAndOneBlock) {
    qw_sed_log_level = 0;
    jobinit_sed_qw(sed_con);
    sed_qw_write_head(sed_con);
    units::get(70).flush();
    {
        const Records f(path);
        EXPECT_EQ(f.i(126), 0);
        EXPECT_EQ(f.i(18), -9999);
    }
    sed_con.time_end = 24.0f;
    sed_qw_write_head(sed_con);
    sed_qw_write_record();
    units::close(70);
    const Records f(path);
    EXPECT_EQ(f.i(18), 3);
    EXPECT_EQ(f.r(f.i(9) + 2), 1.0f);
    EXPECT_EQ(num_sed_qw_real, 0);
}

// Class entries: "Mass In: All" with 3 classes gives four entries in 64 records; class 10
// has one blank before its number; the caller's title loses its last four characters.
TEST_F(SedBinaryFile, ClassEntries) {
    const long first = 1;
    std::string title = "Mass In: All";
    jobinit_sed_qw_ly(sed_con, title, true, "tons");
    EXPECT_EQ(title, "Mass In:");
    sed_con.class_first = 9;
    sed_con.class_last = 10;
    std::string t2 = "Mass In: All";
    jobinit_sed_qw_ly(sed_con, t2, true, "tons");
    units::get(70).flush();
    const Records f(path);
    ASSERT_EQ(f.count(), 64 + 48);
    const char* want[7] = {"Mass In: All", "Mass In: 1", "Mass In: 2", "Mass In: 3",
                           "Mass In: All", "Mass In: 9", "Mass In: 10"};
    for (int e = 0; e < 7; ++e) {
        EXPECT_EQ(f.title(first + 16 * e), pad(want[e], 32));
        EXPECT_EQ(f.s(first + 16 * e + 8, 32), pad("tons", 32));
    }
}

// With the volume switch a by-class variable divides each class by its unit weight and
// totals the converted classes; without it the values pass with the factor only.
TEST_F(SedBinaryFile, VolumeConversionOfClassValues) {
    for (int k = 1; k <= 3; ++k) unit_weight_tons_a(k) = 0.05f * static_cast<float>(k);
    Fixed1<float, 20> cls;
    cls(1) = 1.0f;
    cls(2) = 2.0f;
    cls(3) = 3.0f;
    sed_qw_write_ly(sed_con, 99.0f, cls, true, true, 2.0f);   // 20 + 20 + 20, total 60
    sed_qw_write_ly(sed_con, 99.0f, cls, true, false, 2.0f);  // as given
    sed_qw_write_ly(sed_con, 99.0f, cls, false, true, 2.0f);  // not by class: the total as given
    units::get(70).flush();
    const Records f(path);
    const float want[9] = {120.0f, 40.0f, 40.0f, 40.0f, 198.0f, 2.0f, 4.0f, 6.0f, 198.0f};
    ASSERT_EQ(f.count(), 9);
    for (int v = 0; v < 9; ++v) EXPECT_REL(f.r(v + 1), want[v], 1e-6);
    EXPECT_EQ(qw_sed_nr_start, 1);
    EXPECT_EQ(qw_sed_nr_end, 9);
}

// A result step that packs more values than the first block held stops naming the file
// (the buffer holds the first block's count).
TEST_F(SedBinaryFile, MoreValuesThanTheFirstBlockStops) {
    jobinit_sed_qw(sed_con);
    sed_xs xs;
    const sed_c c;
    const sed_o o;
    const sed_i set;
    sed_qw_write_head(sed_con);
    sed_qw_write_xsec(sed_con, set, xs, c, o);
    sed_con.time_end = 24.0f;
    sed_qw_write_head(sed_con);
    sed_qw_write_xsec(sed_con, set, xs, c, o);
    test::CaptureOutput out;
    try {
        sed_qw_write_xsec(sed_con, set, xs, c, o);
        ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.exit_status(), 1);
    }
    EXPECT_EQ(test::host(out.text()).rfind("Error writing the binary sediment result file\n" + path + "\n", 0), 0u);
}

// An open failure names the file and ends through the failure ending.
TEST_F(SedBinaryFile, OpenFailureNamesTheFile) {
    const std::string bad = dir.file("missing/plan.sed01");
    test::CaptureOutput out;
    try {
        sed_qw_open(bad);
        ADD_FAILURE() << "no stop";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.exit_status(), 1);
    }
    const std::string text = test::host(out.text());
    EXPECT_EQ(text.rfind("Error opening the binary sediment result file\n" + bad + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(test::failure_ending), std::string::npos);
}

}  // namespace
}  // namespace wep
