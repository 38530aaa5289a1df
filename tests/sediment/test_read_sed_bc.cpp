// Sediment boundary conditions: load records of every keyword written from their layout
// and read back field by field on the two-reach network (keywords right-justified and
// filling all 8 columns); the load series of the plan file with its time shifts; the
// refusals of bad load records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "input/hdf_read.h"
#include "sed_model_fixture.h"
#include "sed_plan_fixture.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed_trans.h"
#include "state/mod_time.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;
using test::f8;
using test::i8;

// A row of 22 reals: flow, load, then fractions 0.5 in class a and in class b.
std::string row22(const std::string& q, const std::string& load, int a, int b) {
    std::string s = f8(q) + f8(load);
    for (int k = 1; k <= 20; ++k) s += f8(k == a || k == b ? "0.5" : "0");
    return s;
}
// A row of 21 reals: load, then all of it in class a.
std::string row21(const std::string& load, int a) {
    std::string s = f8(load);
    for (int k = 1; k <= 20; ++k) s += f8(k == a ? "1" : "0");
    return s;
}

// Every load keyword once, in the order of the load table.
std::vector<std::string> all_loads() {
    return {
        "Section - Lateral Structures",
        i8(1),
        i8(3) + i8(12),  // structure at node 3, class limit 12
        "Sediment Loads",
        i8(9),
        // 1: rating curve at the first node of reach 1, second table written descending
        i8(1) + f8("RC"),
        i8(2) + i8(1),
        row22("100", "10", 8, 9),
        row22("0", "3.4E38", 2, 3),
        row22("500", "40", 9, 10),
        row22("50", "5", 9, 10),
        // 2: equilibrium load at the last node of reach 2: nothing follows
        i8(8) + f8("EQ"),
        // 3: per-profile load inside reach 1 (a lateral load)
        i8(2) + f8("TS"),
        f8("11") + f8("22"),
        i8(1) + i8(0),
        row21("7", 11),
        // 4: per-class loads inside reach 2
        i8(7) + f8("QVX_GC"),
        i8(2),
        i8(12),
        f8("1") + f8("2"),
        i8(3),
        f8("3") + f8("4"),
        // 5: diversion through the lateral structure (method 1 reads no second table)
        i8(3) + f8("LW_Div"),
        i8(1) + i8(1),
        row22("60", "6", 13, 14),
        // 6-8: junction divisions
        i8(1) + f8("J_GC_Div"),
        i8(1) + i8(0),
        row22("70", "7", 15, 16),
        i8(1) + f8("Q_Wtd"),
        i8(1) + "J_Thresh" + i8(25),
        // 9: "TSGC" at the first node of reach 2, a boundary load
        i8(6) + f8("TSGC"),
        f8("1.5") + f8("2.5"),
        i8(1) + i8(1),
        row21("9", 17),
        row22("10", "9", 17, 17),
    };
}

class SedBcRecords : public ::testing::Test {
protected:
    test::TempDir dir;
    job_c job;
    TextFile f;
    sed_trans_groups g;  // "Bed Change" of a plan without its attributes; no series group
    HdfId plan_file;

    void SetUp() override {
        test::sed_two_reach_model(job);
        test::SedPlan().write(dir.file("bc.hdf"));
        plan_file = HdfId(H5Fopen(dir.file("bc.hdf").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
        g.bed_change = HdfId(H5Gopen2(plan_file, "/Sediment/Options/Bed Change", H5P_DEFAULT));
    }
    void read(const std::vector<std::string>& r) {
        test::write_records(f, dir.file("loads.x01"), r);
        read_sed_trans_loads(HdfReader("READ_SED_TRANS"), job, f, g);
    }
    std::string read_stops(const std::vector<std::string>& r) {
        test::CaptureOutput out;
        try {
            read(r);
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        return out.text();
    }
};

// Every keyword's flags, tables, section flags and junction settings (truth: the records
// written above and the keyword table).
TEST_F(SedBcRecords, EveryKeywordReadBackFieldByField) {
    read(all_loads());
    ASSERT_EQ(num_sed_lw, 1);
    EXPECT_EQ(sed_lw_a(1, 1), 3);
    EXPECT_EQ(sed_lw_a(1, 2), 12);
    ASSERT_EQ(sed_con.num_load, 9);
    ASSERT_EQ(sed_load_a.size(), 9);
    // 1 RC: both tables, the second ascending in flow, logarithms where defined
    const sed_load& rc = sed_load_a(1);
    EXPECT_TRUE(rc.is_rc && !rc.is_by_profile && !rc.is_ts && !rc.is_eq);
    EXPECT_EQ(rc.node, 1);
    ASSERT_EQ(rc.num_rat, 2);
    EXPECT_EQ(rc.rat_q_a(1), 100.0f);
    EXPECT_EQ(rc.rat_load_a(1), 10.0f);
    EXPECT_EQ(rc.rat_grad_a(1, 8), 0.5f);
    EXPECT_EQ(rc.rat_grad_a(1, 9), 0.5f);
    EXPECT_EQ(rc.rat_grad_a(1, 10), 0.0f);
    EXPECT_EQ(rc.rat_ln_q_a(1), std::log(100.0f));
    EXPECT_EQ(rc.rat_ln_load_a(1), std::log(10.0f));
    EXPECT_EQ(rc.rat_q_a(2), 0.0f);
    EXPECT_EQ(rc.rat_ln_q_a(2), 0.0f);     // flow 0: no logarithm
    EXPECT_EQ(rc.rat_ln_load_a(2), 0.0f);  // undefined load: no logarithm
    EXPECT_TRUE(rc.is_rat2 && rc.is_rat2_load);
    EXPECT_EQ(rc.rat2_q_a(1), 50.0f);
    EXPECT_EQ(rc.rat2_q_a(2), 500.0f);
    EXPECT_EQ(rc.rat2_load_a(1), 5.0f);
    EXPECT_EQ(rc.rat2_ln_q_a(2), std::log(500.0f));
    EXPECT_EQ(rc.rat2_ln_load_a(2), std::log(40.0f));
    EXPECT_EQ(rc.rat2_grad_a(2, 9), 0.5f);
    // 2 EQ at a reach end: boundary and equilibrium flags of its section
    EXPECT_TRUE(sed_load_a(2).is_eq);
    EXPECT_EQ(sed_load_a(2).num_rat, 0);
    EXPECT_TRUE(sed_xs_a(8).is_load_bc && sed_xs_a(8).is_bc_load);
    EXPECT_TRUE(sed_xs_a(1).is_load_bc && !sed_xs_a(1).is_bc_load);
    // 3 TS inside reach 1: a lateral load with its profile loads and a load-only table
    const sed_load& ts = sed_load_a(3);
    EXPECT_TRUE(ts.is_ts && ts.is_by_profile && !ts.is_time_series);
    ASSERT_EQ(ts.num_prof_load, 2);
    EXPECT_EQ(ts.prof_load_a(1), 11.0f);
    EXPECT_EQ(ts.prof_load_a(2), 22.0f);
    ASSERT_EQ(ts.num_rat, 1);
    EXPECT_EQ(ts.rat_q_a(1), 0.0f);
    EXPECT_EQ(ts.rat_load_a(1), 7.0f);
    EXPECT_EQ(ts.rat_grad_a(1, 11), 1.0f);
    EXPECT_FALSE(ts.is_rat2);
    // 4 QVX_GC: class rows and their loads per profile
    const sed_load& gc = sed_load_a(4);
    EXPECT_TRUE(gc.is_qvx_gc && gc.is_by_profile);
    ASSERT_EQ(gc.num_grain, 2);
    EXPECT_EQ(gc.i_class_a(1), 12);
    EXPECT_EQ(gc.i_class_a(2), 3);
    EXPECT_EQ(gc.prof_grain_load_a(1, 2), 2.0f);
    EXPECT_EQ(gc.prof_grain_load_a(2, 1), 3.0f);
    EXPECT_EQ(gc.num_rat, 0);
    // 5 LW_Div: lateral loads at every node of the structure but the first
    const sed_load& lw = sed_load_a(5);
    EXPECT_TRUE(lw.is_lw_div && !lw.is_rat2);
    EXPECT_EQ(lw.rat_q_a(1), 60.0f);
    for (int x : {2, 5}) {
        EXPECT_TRUE(sed_xs_a(x).is_lat_load) << x;
        EXPECT_TRUE(sed_xs_a(x).is_load_bc && !sed_xs_a(x).is_bc_load) << x;
    }
    EXPECT_EQ(sed_xs_a(2).num_lat_load, 2);  // the TS load, then the diversion
    EXPECT_EQ(sed_xs_a(2).lat_load_a(1), 3);
    EXPECT_EQ(sed_xs_a(2).lat_load_a(2), 5);
    EXPECT_EQ(sed_xs_a(5).num_lat_load, 1);
    EXPECT_EQ(sed_xs_a(5).lat_load_a(1), 5);
    EXPECT_EQ(sed_xs_a(7).num_lat_load, 1);  // the QVX_GC load
    EXPECT_EQ(sed_xs_a(7).lat_load_a(1), 4);
    // A boundary load enters its section's list, where the bed update takes it.
    EXPECT_EQ(sed_xs_a(1).num_lat_load, 1);  // the RC load at the reach's first section
    EXPECT_EQ(sed_xs_a(1).lat_load_a(1), 1);
    // 6-8 junction divisions
    const sed_junction& jn = sed_junction_a(1);
    EXPECT_TRUE(sed_load_a(6).is_junc_div && sed_load_a(6).is_junc_gc && !sed_load_a(6).is_rat2);
    EXPECT_EQ(sed_load_a(6).rat_q_a(1), 70.0f);
    EXPECT_TRUE(sed_load_a(7).is_junc_div && sed_load_a(7).is_q_wtd);
    EXPECT_TRUE(sed_load_a(8).is_junc_div && sed_load_a(8).is_junc_thresh);
    EXPECT_TRUE(jn.is_gc_div && jn.is_gc_load && jn.is_q_wtd && jn.is_thresh);
    EXPECT_EQ(jn.i_load, 6);
    EXPECT_EQ(jn.threshold, 25);
    // 9 TSGC as TS, at a reach end: a boundary load
    const sed_load& tsgc = sed_load_a(9);
    EXPECT_TRUE(tsgc.is_ts && tsgc.is_by_profile);
    EXPECT_EQ(tsgc.prof_load_a(2), 2.5f);
    EXPECT_TRUE(tsgc.is_rat2);  // method 1 on a per-profile load without series groups
    EXPECT_TRUE(sed_xs_a(6).is_load_bc && sed_xs_a(6).num_lat_load == 1 && sed_xs_a(6).lat_load_a(1) == 9);
    // class range: rating rows with a defined positive load and the class rows
    EXPECT_EQ(sed_con.class_first, 3);
    EXPECT_EQ(sed_con.class_last, 17);
    EXPECT_EQ(sed_con.i_class_last_load, 17);
}

// Bad load records stop with the sediment read lines, a line naming the file and the
// record, the failure ending and exit status 1 (truth: the refusal rules).
TEST_F(SedBcRecords, BadLoadRecordsStop) {
    struct Case {
        const char* what;
        std::vector<std::string> r;
        const char* says;  // part of the naming line
    };
    const std::vector<std::string> head{"Section - Lateral Structures", i8(0), "Sediment Loads"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> r = head;
        r.insert(r.end(), tail.begin(), tail.end());
        return r;
    };
    std::vector<std::string> five_lateral{i8(5)};
    for (int k = 0; k < 5; ++k) {
        five_lateral.push_back(i8(2) + f8("RC"));
        five_lateral.push_back(i8(0) + i8(0));
    }
    std::vector<std::string> many_rows{i8(1), i8(7) + f8("QVX_GC"), i8(21)};
    for (int k = 0; k < 21; ++k) {
        many_rows.push_back(i8(k % 20 + 1));
        many_rows.push_back(f8("1") + f8("1"));
    }
    const std::vector<Case> cases{
        {"load count beyond the file", with({i8(40), i8(1) + f8("EQ")}), "40 load records"},
        {"table rows beyond the file", with({i8(1), i8(1) + f8("RC"), i8(30) + i8(0), row22("1", "1", 8, 8)}),
         "30 table rows of load 1"},
        {"class out of range", with({i8(1), i8(7) + f8("QVX_GC"), i8(1), i8(21), f8("1") + f8("1")}),
         "names grain class 21"},
        {"node outside the model", with({i8(1), i8(9) + f8("RC"), i8(0) + i8(0)}), "names node 9"},
        {"junction outside the model", with({i8(1), i8(2) + f8("Q_Wtd")}), "names junction 2"},
        {"diversion at a cross section", with({i8(1), i8(2) + f8("LW_Div"), i8(0) + i8(0)}),
         "not a lateral structure"},
        {"fifth lateral load", with(five_lateral), "the fifth lateral load of cross section 2"},
        {"21 class rows", with(many_rows), "has 21 class rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::sed_two_reach_model(job);
        const std::string text = read_stops(c.r);
        EXPECT_EQ(text.rfind(test::sed_read_lines, 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find(dir.file("loads.x01")), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - test::failure_ending.size()), test::failure_ending) << text;
    }
}

// An unreadable number is the sediment read error with the position of the field; an end
// of file inside the records is the input layer's end-of-file error.
TEST_F(SedBcRecords, UnreadableRecordAndEarlyEnd) {
    std::string text = read_stops({"Section - Lateral Structures", i8(0), "Sediment Loads", i8(1), "     x 1" + f8("RC")});
    EXPECT_EQ(text.rfind(test::sed_read_lines, 0), 0u) << text;
    EXPECT_NE(text.find("line 5"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - test::failure_ending.size()), test::failure_ending);
    test::sed_two_reach_model(job);
    text = read_stops({"Grain classes", "no marker line follows"});
    EXPECT_NE(text.find("unexpected end of file"), std::string::npos) << text;
    EXPECT_EQ(text.find("An error occurred while reading sediment data"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - test::failure_ending.size()), test::failure_ending);
}

// The load series of a "TS" load: interval starts and rates, the fixed-start shift and the
// rows before the simulation start dropped (truth: the shift and drop rules worked by hand).
class SedBcSeries : public ::testing::Test {
protected:
    test::TempDir dir;
    test::SedPlan plan;
    const std::string grp = "/S";

    // Rows of the given durations, each with load 12 tons; a gradation table of 2 entries.
    void series(const std::vector<float>& durations, const char* type, std::size_t type_size, const char* date,
                const char* time) {
        plan = test::SedPlan();
        plan.add_group(grp);
        std::vector<float> v;
        for (float d : durations) v.insert(v.end(), {d, 12.0f, 99.0f});
        plan.set_dataset(grp + "/Loads", {durations.size(), 3}, v);
        plan.set_text(grp, "Start Time Type", type, type_size);
        plan.set_text(grp, "Fixed Start Date", date, 9);
        plan.set_text(grp, "Fixed Start Time", time, 4);
        std::vector<float> gd(21 * 2, 0.0f);
        gd[0] = 100.0f;      // entry 1 load
        gd[1] = 3.4e38f;     // entry 2 load undefined: 0
        gd[5 * 2] = 1.0f;    // class 5 of entry 1
        gd[7 * 2] = 3.0f;    // class 7 of entry 1
        gd[9 * 2 + 1] = 3.4e38f;  // an undefined amount of entry 2 counts 0
        plan.set_dataset(grp + "/Gradation Data", {21, 2}, gd);
    }
    sed_load read() {
        plan.write(dir.file("p.hdf"));
        const HdfId file(H5Fopen(dir.file("p.hdf").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
        const HdfId g(H5Gopen2(file, grp.c_str(), H5P_DEFAULT));
        sed_load l;
        l.is_ts = l.is_by_profile = true;
        read_sed_trans_load_ts(HdfReader("READ_SED_TRANS"), g, l);
        return l;
    }
};

TEST_F(SedBcSeries, FixedStartShiftsAndDropsRows) {
    mod_time::date_start = "02JAN2000";
    mod_time::ch_time_start = "0000";
    struct Case {
        const char* what;
        std::vector<float> dur;
        const char* type;
        std::size_t size;
        const char* date;
        const char* time;
        std::vector<float> times;  // kept interval starts (h)
        std::vector<float> rates;  // tons/day
    };
    const std::vector<Case> cases{
        {"simulation start (type of 10)", {12, 12}, "Simulation", 10, "01JAN2000", "0000", {0, 12}, {24, 24}},
        {"24 h early, exact hit", {12, 12, 12, 12}, "Fixed", 5, "01JAN2000", "0000", {0, 12}, {24, 24}},
        {"24 h early, start inside a row", {10, 10, 10, 10}, "Fixed", 5, "01JAN2000", "0000", {-4, 6}, {28.8f, 28.8f}},
        {"after the start", {12, 12}, "Fixed", 5, "02JAN2000", "0600", {6, 18}, {24, 24}},
        {"every row before the start", {12, 12}, "Fixed", 5, "01JAN1999", "0000", {12.0f - 8784.0f}, {24}},
        {"2400 is 0000 of the next day", {12, 12}, "Fixed", 5, "01JAN2000", "2400", {0, 12}, {24, 24}},
        {"zero duration", {0, 12}, "Fixed", 5, "02JAN2000", "0000", {0, 0}, {0, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        series(c.dur, c.type, c.size, c.date, c.time);
        const sed_load l = read();
        EXPECT_TRUE(l.is_time_series && !l.is_ts && !l.is_by_profile);
        ASSERT_EQ(l.num_ts, static_cast<int32_t>(c.times.size()));
        for (int k = 1; k <= l.num_ts; ++k) {
            EXPECT_EQ(l.ts_time_a(k), c.times[k - 1]) << k;
            EXPECT_REL(l.ts_load_a(k), c.rates[k - 1], 1e-6);
        }
    }
}

// The gradation table: undefined values 0, fractions normalised per entry, the class range.
TEST_F(SedBcSeries, GradationTableNormalisedPerEntry) {
    mod_time::date_start = "02JAN2000";
    mod_time::ch_time_start = "0000";
    sed_con.class_first = 20;
    sed_con.class_last = 1;
    series({12}, "Simulation", 10, "", "");
    const sed_load l = read();
    ASSERT_EQ(l.num_rat, 2);
    EXPECT_EQ(l.rat_load_a(1), 100.0f);
    EXPECT_EQ(l.rat_ln_load_a(1), std::log(100.0f));
    EXPECT_EQ(l.rat_load_a(2), 0.0f);
    EXPECT_EQ(l.rat_grad_a(1, 5), 0.25f);
    EXPECT_EQ(l.rat_grad_a(1, 7), 0.75f);
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(l.rat_grad_a(2, k), 0.0f) << k;
    EXPECT_EQ(sed_con.class_first, 5);
    EXPECT_EQ(sed_con.class_last, 7);
}

// A "Loads" dataset with one column, a "Gradation Data" of 20 rows, a missing "Start Time
// Type", and a fixed start or a simulation start that is not a date and time are HDF
// errors (the last two would shift the series by an arbitrary amount).
TEST_F(SedBcSeries, ShortDatasetsAndUnreadableStartsAreHdfErrors) {
    for (int which = 0; which < 5; ++which) {
        SCOPED_TRACE(which);
        mod_time::date_start = which == 4 ? "" : "02JAN2000";
        mod_time::ch_time_start = which == 4 ? "" : "0000";
        series({12}, which >= 3 ? "Fixed" : "Simulation", which >= 3 ? 5 : 10, which == 3 ? "31XYZ2000" : "01JAN2000",
               "0000");
        if (which == 0) plan.set_dataset(grp + "/Loads", {1, 1}, {12});
        if (which == 1) plan.set_dataset(grp + "/Gradation Data", {20, 1}, std::vector<float>(20, 1.0f));
        if (which == 2) plan.drop(grp + "|Start Time Type");
        test::CaptureOutput out;
        try {
            (void)read();
            ADD_FAILURE() << "no stop";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.exit_status(), 1);
        }
        const std::string text = out.text();
        EXPECT_EQ(text.rfind("HDF_ERROR trying to use HDF output file\nSubroutine READ_SED_TRANS\n", 0), 0u) << text;
        if (which >= 3) {
            EXPECT_NE(text.find("is not a date ddMMMyyyy and a time hhmm"), std::string::npos) << text;
        }
        EXPECT_EQ(text.substr(text.size() - test::failure_ending.size()), test::failure_ending);
    }
}

// With a series group the per-profile loads take their series and drop their table rows; a
// rating curve keeps its table, a diversion does not (truth: the table-retained rule).
TEST_F(SedBcRecords, SeriesGroupReplacesPerProfileTables) {
    mod_time::date_start = "01JAN2000";
    mod_time::ch_time_start = "0000";
    test::SedPlan plan;
    const std::string ts = "/Sediment/Boundary Conditions/Sediment Time Series";
    const std::string name = ts + "/River: Creek Reach: Upper RS: 400";
    plan.add_group("/Sediment/Boundary Conditions");
    plan.add_group(ts);
    plan.add_group(name);
    plan.set_dataset(name + "/Loads", {2, 2}, {6, 3, 6, 6});
    plan.set_text(name, "Start Time Type", "Simulation", 10);
    std::vector<float> gd(21, 0.0f);
    gd[0] = 5.0f;
    gd[10] = 1.0f;
    plan.set_dataset(name + "/Gradation Data", {21, 1}, gd);
    plan.write(dir.file("p.hdf"));
    const HdfId file(H5Fopen(dir.file("p.hdf").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    HdfId series_group(H5Gopen2(file, ts.c_str(), H5P_DEFAULT));
    g.time_series = std::move(series_group);
    read({"Section - Lateral Structures", i8(0), "Sediment Loads", i8(3), i8(2) + f8("TS"), f8("11") + f8("22"),
          i8(2) + i8(1), row21("7", 11), row21("8", 12), i8(1) + f8("RC"), i8(1) + i8(0), row22("100", "10", 8, 9),
          i8(3) + f8("LW_Div"), i8(1) + i8(0), row22("60", "6", 13, 14)});
    const sed_load& l = sed_load_a(1);
    EXPECT_TRUE(l.is_time_series && !l.is_ts && !l.is_rat2);
    ASSERT_EQ(l.num_ts, 2);
    EXPECT_EQ(l.ts_time_a(2), 6.0f);
    EXPECT_EQ(l.ts_load_a(1), 12.0f);
    ASSERT_EQ(l.num_rat, 1);  // the series' gradation entry, not the two rows of the file
    EXPECT_EQ(l.rat_load_a(1), 5.0f);
    EXPECT_EQ(l.rat_grad_a(1, 10), 1.0f);
    EXPECT_EQ(sed_load_a(2).num_rat, 1);  // RC keeps its row
    EXPECT_EQ(sed_load_a(2).rat_q_a(1), 100.0f);
    EXPECT_EQ(sed_load_a(3).num_rat, 0);  // the diversion's row is read and dropped
    EXPECT_EQ(sed_con.class_first, 8);    // from the RC row; the dropped rows add nothing
    EXPECT_EQ(sed_con.class_last, 10);
}

}  // namespace
}  // namespace wep
