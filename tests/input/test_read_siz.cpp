// Version lines and model sizes. The fixture lines are written here from the
// record layout (8-column fields), independently of the reader; expected sizes
// are the hand-applied adjustments (n + trunc(n/10) + 20, +10, +200, 0 -> 1, +1).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/node.h"
#include "test_util.h"

namespace wep {
namespace {

// Builds small geometry and unsteady input files as text, runs `read_siz` on them, and checks the
// sizes, switches and unit factors it leaves behind or the message it stops with. `SizeLines`
// holds the counts and renders both files. The fixture writes them to a temporary directory and
// opens them on units 51 and 39, the numbers `SetUp` puts in `job`. Results land in `job` and in
// globals of `mod_data`, so `SetUp` clears that shared state before each test. A test that reads
// more than once must close the units itself between reads.
std::string i8(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", v);
    return b;
}
std::string l8(bool v) { return v ? "       T" : "       F"; }

// The opening records of both files, with every count named so a test can change one.
struct SizeLines {
    std::string plan = "Plan with all sizes";
    // The defaults mix zero, negative and positive counts so that different adjustments show. With
    // `mann` at 95 the tenth is not whole, so truncation matters: 95 + 9 + 20 = 124.
    int reach = 2, coef = 3, junc = 1, mann = 95, se = 0;
    int prof = 4, q_loc = 0, ext_rc = 2, wsel_chg = 0;
    // The malformed-field test searches the geometry text for the -5 of `node`, so changing this
    // default breaks that search.
    int node = -5, xs = 0, xs_pier = 0, ib = 2, br = 1, clvrt = 0, weir = 1, q_dist = -1, q_dist_sta = 0;
    int encr = 0, i_weir = 3, wsel_obs = 2;
    bool is_log = true;
    int l_weir = 1, in_rc = 0, gate_rc = 2, store = 4, mann_v = 0, rule_pump_con = 1, rule_pump = 5;
    int spec = 0, p_debris = 0;
    bool is_prof_dates = true, is_metric = false;
    int clvrt_tab = 3, pump = 2, sed_reach = 0;
    bool is_sed = false;
    int mann_flow_geo = 0, mann_seasonal_geo = 2;
    bool is_sed_b = false;
    int wsel_obs_rtc = 7;
    int mann_flow_plan = 1, mann_seasonal_plan = 0;
    std::string g7_override;  // replaces line G7 when set

    // Yields eight lines; with the three from `unsteady()` that makes the 11 lines on which the
    // size-limit test bases its bounds. Adding or removing a line here shifts those bounds.
    std::string geometry() const {
        std::string g;
        g += "Geometry version 1\n";
        g += "second line\n";
        g += plan + "\n";
        g += i8(reach) + i8(coef) + i8(junc) + i8(mann) + i8(se) + l8(false) + "\n";
        // The closing 999 has no member behind it, and the size checks expect it in none of the
        // results.
        g += i8(node) + i8(xs) + i8(xs_pier) + i8(ib) + i8(br) + i8(clvrt) + i8(weir) + i8(q_dist) +
             i8(q_dist_sta) + i8(999) + "\n";
        g += i8(encr) + i8(i_weir) + i8(wsel_obs) + l8(is_log) + l8(true) + i8(l_weir) + i8(in_rc) + i8(gate_rc) +
             i8(store) + i8(mann_v) + i8(rule_pump_con) + i8(rule_pump) + "\n";
        // An empty override means the line is built from the members. A set one replaces the whole
        // line and must not carry its own newline, since one is appended in both cases.
        g += (g7_override.empty() ? i8(spec) + i8(p_debris) + l8(is_prof_dates) + l8(is_metric) + i8(clvrt_tab) +
                                        i8(pump) + i8(sed_reach) + l8(is_sed) + i8(mann_flow_geo) +
                                        i8(mann_seasonal_geo) + l8(is_sed_b)
                                  : g7_override) +
             "\n";
        g += i8(wsel_obs_rtc) + "\n";
        return g;
    }
    std::string unsteady() const {
        return "Unsteady version 1\n" + i8(prof) + i8(q_loc) + i8(ext_rc) + i8(wsel_chg) + "\n" + i8(mann_flow_plan) +
               i8(mann_seasonal_plan) + "\n";
    }
};

class ReadSiz : public ::testing::Test {
protected:
    // GoogleTest runs this once per test, not once per loop pass, so loops inside a test repeat
    // the resets they depend on.
    void SetUp() override {
        units::close_all();
        reset_host_protocol();
        mod_writ::line_a.clear();
        mod_data::size = size_rec{};
        mod_data::is_metric = false;
        mod_data::job_c_sav = job_c{};
        mod_sed::is_unsteady_sed = false;
        job.unit_un = 39;
        job.unit_geo = 51;
    }
    // Units are closed here, before the `dir` member is destroyed. The factors are set back
    // because a metric run changes globals that outlive the fixture.
    void TearDown() override {
        units::close_all();
        mod_sed::is_unsteady_sed = false;
        mod_data::is_metric = false;
        mod_data::set_unit_factors(false);
    }
    // Each stream lives in its own block, so its text is flushed and the file closed before the
    // unit table opens it for reading.
    void open(const SizeLines& s) {
        { std::ofstream(dir.file("demo.x01")) << s.geometry(); }
        { std::ofstream(dir.file("demo.b01")) << s.unsteady(); }
        units::open(51, dir.file("demo.x01"), UnitForm::text, OpenStatus::old);
        units::open(39, dir.file("demo.b01"), UnitForm::text, OpenStatus::old);
    }
    test::TempDir dir;
    job_c job;
};

// Every size after its adjustments, hand-computed from the fixture counts.
TEST_F(ReadSiz, SizesAndAdjustments) {
    SizeLines s;
    open(s);
    // Starts opposite to the T in the file, so the later check passes only if the reader assigns
    // it.
    bool is_log = false;
    read_siz(job, is_log);
    const size_rec& z = mod_data::size;
    EXPECT_TRUE(is_log);
    EXPECT_EQ(rtrim(mod_data::op_name), "Plan with all sizes");
    // The short name is the first 12 characters of the plan title, cut in the middle of "all".
    EXPECT_EQ(job.plan_short, "Plan with al");
    EXPECT_EQ(z.num_reach, 2);
    EXPECT_EQ(z.num_coef, 3);
    EXPECT_EQ(z.num_junction, 1);
    EXPECT_EQ(z.num_mann, 95 + 9 + 20);
    EXPECT_EQ(z.num_se, 200);               // 0 + 200
    EXPECT_EQ(z.num_prof, 4);
    EXPECT_EQ(z.num_q_change, 1);           // raised to at least 1
    EXPECT_EQ(z.num_ext_rating_curve, 2);
    EXPECT_EQ(z.num_wsel_chg, 1);           // 0 + 1
    EXPECT_EQ(z.num_node, -5);              // negative values stay
    EXPECT_EQ(z.num_xs, 10);                // raised before the zero test
    EXPECT_EQ(z.num_xs_copy, 10);
    EXPECT_EQ(z.num_xs_pier, 1);
    EXPECT_EQ(z.num_ib, 2);
    EXPECT_EQ(z.num_br, 1);
    EXPECT_EQ(z.num_clvrt, 1);
    EXPECT_EQ(z.num_cuv, 0);                // copied before the zero test
    EXPECT_EQ(z.num_weir, 1);
    // The result stays 0, so this count gets the increment but no zero-to-one step afterwards.
    EXPECT_EQ(z.num_q_dist, 0);             // -1 + 1
    EXPECT_EQ(z.num_q_dist_sta, 1);
    EXPECT_EQ(z.num_io_encr, 1);
    EXPECT_EQ(z.num_i_weir, 3);
    EXPECT_EQ(z.num_gate_group_con, 3);
    // 2 becomes 3, which tells the plus-one rule apart from the zero-to-one rule, under which 2
    // would stay.
    EXPECT_EQ(z.num_wsel_obs, 3);
    EXPECT_EQ(z.num_l_weir, 1);
    EXPECT_EQ(z.num_in_rc, 1);
    EXPECT_EQ(z.num_gate_rating_curve, 2);
    EXPECT_EQ(z.num_store, 4);
    EXPECT_EQ(z.num_mann_v, 1);
    EXPECT_EQ(z.num_rule_pump_con, 1);
    EXPECT_EQ(z.num_rule_pump, 5);
    EXPECT_EQ(z.num_sp, 1);
    EXPECT_EQ(z.num_p_debris, 1);
    EXPECT_EQ(z.num_clvrt_tab, 3);
    EXPECT_EQ(z.num_pump, 2);
    EXPECT_EQ(z.num_sed_i, 1);
    EXPECT_EQ(z.num_mann_tab_flow_geo, 1);
    EXPECT_EQ(z.num_mann_tab_seasonal_geo, 2);
    EXPECT_EQ(z.num_mann_tab_flow_plan, 1);
    EXPECT_EQ(z.num_mann_tab_seasonal_plan, 1);
    EXPECT_EQ(z.num_wsel_obs_rtc, 7);
    // `SizeLines` has no member for this count or the next, so neither 1 can be traced to a
    // fixture count.
    EXPECT_EQ(z.num_rule_con, 1);
    EXPECT_EQ(z.num_table_var, 1);
    // The run-control record keeps the table counts as read.
    EXPECT_EQ(job.num_mann_tab_flow_geo, 0);
    EXPECT_EQ(job.num_mann_tab_seasonal_geo, 2);
    EXPECT_EQ(job.num_mann_tab_flow_plan, 1);
    // The same count is 1 in `size` above but 0 here, so adjusting the value in `job` as well
    // would fail this check.
    EXPECT_EQ(job.num_mann_tab_seasonal_plan, 0);
    EXPECT_TRUE(job.is_post_processor);
    EXPECT_TRUE(job.is_not_unsteady_sed);
    EXPECT_EQ(job.w29, 1);
    EXPECT_FLOAT_EQ(mod_data::si_feet, 1.0f);
}

// The Manning's n raise n + trunc(n/10) + 20 for several counts.
TEST_F(ReadSiz, ManningRaise) {
    // 9 and 95 separate truncation from rounding: 9/10 gives 0 and so 29, where rounding would
    // give 30.
    const std::pair<int, int> cases[] = {{0, 20}, {10, 31}, {95, 124}, {9, 29}};
    for (const auto& [n, expected] : cases) {
        // The previous pass left units 51 and 39 open on the same file names, which are about to
        // be rewritten.
        units::close_all();
        SizeLines s;
        s.mann = n;
        open(s);
        bool is_log = false;
        read_siz(job, is_log);
        EXPECT_EQ(mod_data::size.num_mann, expected) << n;
    }
}

// Metric plans get the metric factors and labels.
TEST_F(ReadSiz, MetricUnits) {
    SizeLines s;
    s.is_metric = true;
    open(s);
    bool is_log = true;
    read_siz(job, is_log);
    EXPECT_TRUE(mod_data::is_metric);
    EXPECT_FLOAT_EQ(mod_data::si_feet, 0.3048f);
    EXPECT_FLOAT_EQ(mod_data::si_cfs, 0.02831684f);
    EXPECT_EQ(rtrim(mod_data::si_ch_feet), "m");
}

// An unsteady sediment run sets the sediment switches even when G7 says false.
TEST_F(ReadSiz, UnsteadySedimentOverridesG7) {
    // Must be set before the read. The fixture's own sediment flags stay false, so the switches
    // checked below cannot come from the file.
    mod_sed::is_unsteady_sed = true;
    SizeLines s;
    open(s);
    bool is_log = false;
    read_siz(job, is_log);
    // Both the caller's record and the saved copy must carry the switches. `SetUp` cleared the
    // saved one, so nothing from an earlier test can satisfy the check.
    for (const job_c* j : {&job, &mod_data::job_c_sav}) {
        EXPECT_TRUE(j->is_sed);
        EXPECT_TRUE(j->is_sed_transport);
        EXPECT_TRUE(j->is_unsteady);
        EXPECT_TRUE(j->is_unsteady_sed);
    }
    EXPECT_FALSE(job.is_not_unsteady_sed);
}

// A malformed field sends its record group's one line, the failure ending, and stops with status 1.
TEST_F(ReadSiz, MalformedFieldMessages) {
    const std::string ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";
    struct Case { const char* what; void (*spoil)(SizeLines&); const char* message; };
    // The first case spoils the line through `g7_override`, putting X in the third field, a
    // logical. The other two have empty `spoil` functions because an int member cannot hold "-5.0"
    // or "4a"; their text is edited after rendering, chosen by `what`.
    const Case cases[] = {
        {"logical X in G7", [](SizeLines& s) { s.g7_override = i8(0) + i8(0) + "       X"; },
         " An error occurred while reading FORMAT 60 in READ_SIZ"},
        {"real in G5", [](SizeLines&) {}, " An error occurred while reading FORMAT 50 in READ_SIZ"},
        {"letter in U2", [](SizeLines&) {}, " An error occurred while reading FORMAT 30 in READ_SIZ"},
    };
    for (const Case& c : cases) {
        units::close_all();
        reset_host_protocol();
        SizeLines s;
        c.spoil(s);
        std::string geo = s.geometry(), un = s.unsteady();
        // The replacement is also eight characters wide, so later fields keep their columns and
        // only this one is bad. If the searched text were absent, `find` would return `npos` and
        // `replace` would throw.
        if (std::string(c.what) == "real in G5") geo.replace(geo.find(i8(-5)), 8, "    -5.0");
        // The first match is the profile count, which opens the second line of the unsteady file.
        if (std::string(c.what) == "letter in U2") un.replace(un.find(i8(4)), 8, "      4a");
        { std::ofstream(dir.file("demo.x01")) << geo; }
        { std::ofstream(dir.file("demo.b01")) << un; }
        units::open(51, dir.file("demo.x01"), UnitForm::text, OpenStatus::old);
        units::open(39, dir.file("demo.b01"), UnitForm::text, OpenStatus::old);
        test::CaptureOutput out;
        bool is_log = false;
        // A plain try block is used instead of `EXPECT_THROW` because the exit status of the
        // caught stop is checked too.
        try {
            read_siz(job, is_log);
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        // The message is expected twice, followed by the ending. The comparison is exact, so extra
        // output fails it as well.
        EXPECT_EQ(out.text(), std::string(c.message) + "\n" + c.message + "\n" + ending) << c.what;
    }
}

// Sizes that allocate the model's tables are bounded by what the two files can hold (a
// record a line, ten values a line): a corrupted count stops before anything is allocated.
// Truth: the fixture files have 11 lines, so records may number 21 and values 321.
TEST_F(ReadSiz, SizesBeyondTheFilesStop) {
    struct Case { const char* what; void (*spoil)(SizeLines&); const char* message; };
    // The limits apply to adjusted sizes: 22 cross sections become 32, above 21 records though
    // below 321 values. For flow changes neither count is large alone, but 40 x 40 = 1600 is too
    // many. 99999999 is the widest positive number that fits an eight-column field without
    // shifting its neighbours.
    const Case cases[] = {
        {"node count", [](SizeLines& s) { s.node = 99999999; }, "Model size nodes 99999999"},
        {"cross sections", [](SizeLines& s) { s.xs = 22; }, "Model size cross sections 32"},
        {"station-elevation points", [](SizeLines& s) { s.se = 99999999; }, "Model size station-elevation points"},
        {"gate rating curves", [](SizeLines& s) { s.gate_rc = 99999999; }, "Model size gate rating curves 99999999"},
        {"flow changes times profiles", [](SizeLines& s) { s.prof = 40; s.q_loc = 40; },
         "Model size flow-change locations times profiles 1600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        units::close_all();
        reset_host_protocol();
        SizeLines s;
        c.spoil(s);
        open(s);
        test::CaptureOutput out;
        bool is_log = false;
        EXPECT_THROW(read_siz(job, is_log), RunStop);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
    }
    // the fixture's own sizes pass
    units::close_all();
    // Guards against limits that are too tight: the fixture yields 10 cross sections against 21,
    // and 200 station-elevation points, which pass only under the larger limit of 321.
    open(SizeLines{});
    bool is_log = false;
    EXPECT_NO_THROW(read_siz(job, is_log));
}

// A geometry file that ends inside the version lines stops through the file layer.
TEST_F(ReadSiz, EndOfFileStops) {
    { std::ofstream(dir.file("demo.x01")) << "only one line\n"; }
    { std::ofstream(dir.file("demo.b01")) << "Unsteady version\n"; }
    // The files are written directly because `SizeLines` always renders complete ones.
    units::open(51, dir.file("demo.x01"), UnitForm::text, OpenStatus::old);
    units::open(39, dir.file("demo.b01"), UnitForm::text, OpenStatus::old);
    test::CaptureOutput out;
    bool is_log = false;
    EXPECT_THROW(read_siz(job, is_log), RunStop);
    EXPECT_NE(out.text().find("end of file"), std::string::npos);
    // The unsteady file is cut short too, so the name in the message shows that the geometry
    // file's end is the one reported.
    EXPECT_NE(out.text().find("demo.x01"), std::string::npos);
    EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos);
}

}  // namespace
}  // namespace wep
