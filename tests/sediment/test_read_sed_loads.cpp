// Sediment loads: the load series of the plan file (interval rates, the shift of a fixed
// start, rows dropped before the simulation start, the gradation table), and the load
// records of a plan-builder plan with every kind of load.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/text.h"
#include "run/run_ops.h"
#include "sed_plan_fixture.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed_trans.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;
using nlohmann::json;

// One load's series group written and read back.
struct SeriesCase {
    const char* what;
    std::vector<float> rows;  // duration, load pairs
    std::string start_type;   // "Fixed" (5 characters) or "Simulation" (10)
    std::string date, time;   // fixed start
    std::vector<float> times, rates;  // expected kept rows
};

sed_load read_series(const test::TempDir& dir, const SeriesCase& c, const std::vector<float>& grad, hsize_t m) {
    test::SedPlan p;
    const std::string g = "/Sediment/Boundary Conditions/Sediment Time Series/River: Creek Reach: Main RS: 5000";
    p.add_group("/Sediment/Boundary Conditions");
    p.add_group("/Sediment/Boundary Conditions/Sediment Time Series");
    p.add_group(g);
    p.set_dataset(g + "/Loads", {c.rows.size() / 2, 2}, c.rows);
    p.set_text(g, "Start Time Type", c.start_type, c.start_type.size());
    p.set_text(g, "Fixed Start Date", c.date, 9);
    p.set_text(g, "Fixed Start Time", c.time, 4);
    p.set_dataset(g + "/Gradation Data", {21, m}, grad);
    p.write(dir.file("series.hdf"));
    const hid_t f = H5Fopen(dir.file("series.hdf").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t grp = H5Gopen2(f, g.c_str(), H5P_DEFAULT);
    sed_load load;
    load.is_ts = load.is_by_profile = true;
    read_sed_trans_load_ts(HdfReader("READ_SED_TRANS"), grp, load);
    H5Gclose(grp);
    H5Fclose(f);
    return load;
}

// Truth: rates load x 24 / duration, times the running sums shifted by the hours between
// the fixed start and the simulation start, the first row the interval holding time 0.
TEST(SedLoadSeries, RatesShiftsAndDroppedRows) {
    test::TempDir dir;
    mod_time::date_start = "02JAN2000     ";
    mod_time::ch_time_start = "0000";
    const std::vector<float> grad(21 * 1, 1.0f);
    const std::vector<SeriesCase> cases{
        {"simulation start", {12, 100, 12, 50}, "Simulation", "", "", {0, 12}, {200, 100}},
        {"fixed 24 h before, 12 h rows", {12, 10, 12, 20, 12, 30, 12, 40}, "Fixed", "01JAN2000", "0000", {0, 12}, {60, 80}},
        {"fixed 24 h before, 10 h rows", {10, 10, 10, 20, 10, 30, 10, 40}, "Fixed", "01JAN2000", "0000", {-4, 6}, {72, 96}},
        {"2400 is the next day's 0000", {12, 10, 12, 20}, "Fixed", "01JAN2000", "2400", {0, 12}, {20, 40}},
        {"fixed start after the simulation start", {6, 6, 6, 6}, "Fixed", "02JAN2000", "0130", {1.5, 7.5}, {24, 24}},
        {"all rows before the start", {1, 1, 1, 2}, "Fixed", "01JAN2000", "0000", {-23}, {48}},
        {"zero duration", {0, 5, 12, 12}, "Simulation", "", "", {0, 0}, {0, 24}},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.what);
        sed_con.class_first = 20;
        sed_con.class_last = 1;
        const sed_load l = read_series(dir, c, grad, 1);
        EXPECT_TRUE(l.is_time_series);
        EXPECT_FALSE(l.is_ts || l.is_by_profile);
        ASSERT_EQ(l.num_ts, static_cast<int32_t>(c.times.size()));
        for (std::size_t k = 0; k < c.times.size(); ++k) {
            EXPECT_ABS(l.ts_time_a(static_cast<long>(k) + 1), c.times[k], 1e-5) << k;
            EXPECT_ABS(l.ts_load_a(static_cast<long>(k) + 1), c.rates[k], 1e-4) << k;
        }
    }
}

// The gradation table: undefined values read 0, each entry normalised, the class range
// widened by the classes with a positive amount (truth: hand sums).
TEST(SedLoadSeries, GradationTable) {
    test::TempDir dir;
    mod_time::date_start = "02JAN2000";
    mod_time::ch_time_start = "0000";
    // Two entries (columns): loads 10 and 3.4e38; entry 1 classes 3 and 5 (1 and 3),
    // entry 2 all zero.
    std::vector<float> grad(21 * 2, 0.0f);
    grad[0] = 10.0f;
    grad[1] = 3.4e38f;
    grad[3 * 2 + 0] = 1.0f;  // row 4 = class 3
    grad[5 * 2 + 0] = 3.0f;  // row 6 = class 5
    sed_con.class_first = 20;
    sed_con.class_last = 1;
    const sed_load l = read_series(dir, {"grad", {12, 1}, "Simulation", "", "", {0}, {2}}, grad, 2);
    ASSERT_EQ(l.num_rat, 2);
    EXPECT_EQ(l.rat_load_a(1), 10.0f);
    EXPECT_EQ(l.rat_load_a(2), 0.0f);
    EXPECT_REL(l.rat_ln_load_a(1), std::log(10.0), 1e-6);
    EXPECT_EQ(l.rat_grad_a(1, 3), 0.25f);
    EXPECT_EQ(l.rat_grad_a(1, 5), 0.75f);
    EXPECT_EQ(l.rat_grad_a(2, 5), 0.0f);
    EXPECT_EQ(sed_con.class_first, 3);
    EXPECT_EQ(sed_con.class_last, 5);
}

// A series value no load can hold stops the run with the dataset, its row and column and
// the value: a non-finite or negative duration or load of "Loads" (a blank load too), a
// non-finite or negative load or class amount of "Gradation Data" (a blank reads 0 there).
TEST(SedLoadSeries, ValuesNoSeriesCanHoldStop) {
    mod_time::date_start = "02JAN2000";
    mod_time::ch_time_start = "0000";
    struct Refusal {
        const char* what;
        std::vector<float> rows;
        std::size_t grad_at;  // element of the 21 x 1 gradation table, row-major
        float grad;
        std::string expect;
    };
    const std::vector<Refusal> cases{
        {"class amount NaN", {12, 100}, 4, NAN, "\"/Sediment/Boundary Conditions/Sediment Time Series/River: Creek Reach: Main RS: 5000/Gradation Data\" of "},
        {"class amount NaN, its place", {12, 100}, 4, NAN, " row 5 column 1: value nan; a blank or a class amount at or above 0 expected"},
        {"class amount -inf", {12, 100}, 7, -INFINITY, " row 8 column 1: value -inf"},
        {"class amount inf", {12, 100}, 7, INFINITY, " row 8 column 1: value inf"},
        {"negative class amount", {12, 100}, 2, -0.5f, " row 3 column 1: value -0.5"},
        {"load of the table NaN", {12, 100}, 0, NAN, " row 1 column 1: value nan; a blank or a load at or above 0 expected"},
        {"load of an interval inf", {12, INFINITY}, 1, 1.0f, "Loads\" of ", },
        {"load of an interval inf, its place", {12, 100, 12, INFINITY}, 1, 1.0f, " row 2 column 2: value inf; a load at or above 0 expected"},
        {"blank load of an interval", {12, 3.4e38f}, 1, 1.0f, " row 1 column 2: value 3.4e+38"},
        {"negative duration", {-12, 100}, 1, 1.0f, " row 1 column 1: value -12; a duration (h) at or above 0 expected"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;  // a file of its own: the stopped read leaves the last one open
        std::vector<float> grad(21, 0.0f);
        grad[0] = 10.0f;
        grad[1] = 1.0f;
        grad[c.grad_at] = c.grad;
        test::CaptureOutput out;
        bool stopped = false;
        try {
            (void)read_series(dir, {c.what, c.rows, "Simulation", "", "", {}, {}}, grad, 1);
        } catch (const RunStop&) {
            stopped = true;
        }
        EXPECT_TRUE(stopped);
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << out.text();
    }
}

int32_t node_at(const std::string& station) {
    for (long k = 1; k <= mod_data::node_a.ubound(); ++k)
        if (mod_data::node_a(k).node_type == 1 && trim(mod_data::node_a(k).rs_text) == station) return static_cast<int32_t>(k);
    ADD_FAILURE() << "no node " << station;
    return 1;
}

json frac_row(std::initializer_list<double> lead) {
    json r = json::array();
    for (double x : lead) r.push_back(x);
    for (int k = 0; k < 20; ++k) r.push_back(k == 6 ? 0.5 : (k == 7 ? 0.5 : 0.0));
    return r;
}

// Every load kind but the per-step ones of a one-reach plan read back (truth: the
// description). A "TS" load of the geometry file needs the window's step count, which the
// unsteady-flow file gives only after the geometry file is read: the series reader's
// own test above covers that kind.
TEST(SedLoads, EveryKindOfLoadReadBack) {
    using namespace test::networks;
    json lat{{"type", "lateral"}, {"name", "Spill"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "3500"},
             {"weir", {{"coefficient", 2.6}, {"crest", {{0, 110}, {100, 110}}}}}};
    auto at = [](const char* st) { return json{{"river", "Creek"}, {"reach", "Main"}, {"station", st}}; };
    json rc = at("4000");
    rc["kind"] = "RC";
    rc["method"] = 1;
    rc["table"] = {frac_row({100, 50}), frac_row({10, 1})};
    rc["second_table"] = {frac_row({100, 50}), frac_row({10, 0})};
    json eq = at("1000");
    eq["kind"] = "EQ";
    json qvx = at("2000");
    qvx["kind"] = "QVX_GC";
    qvx["classes"] = {{{"class", 6}, {"interval", "1HOUR"}, {"values", {3}}}};
    json lw{{"kind", "LW_Div"}, {"structure", "Spill"}, {"table", {frac_row({20, 5})}}};
    json sed{{"transport_function", "Toffaleti"}, {"lateral_structures", {{{"structure", "Spill"}, {"class_limit", 6}}}},
             {"loads", {rc, eq, qvx, lw}}};
    json d{{"rivers", {river("Creek", {test::networks::reach("Main", 100, 5, flow_bc(), normal_bc())})}},
           {"structures", {lat}},
           {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0100"}, {"interval", "5MIN"}}},
           {"sediment", sed}};
    namespace pb = planbuilder;
    test::TempDir dir;
    // The run stops once its input is read, at the job start before the sediment start-up.
    run_ops ops;
    ops.jobinit_later = [](int32_t step) {
        if (step == 17) throw RunStop(1, "stopped by the test after the input");
    };
    const test::validation::RunResult r =
        test::validation::run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true, ops);
    EXPECT_EQ(r.status, 1) << r.text;
    EXPECT_EQ(r.text.find("An error occurred while reading sediment data"), std::string::npos) << r.text;
    ASSERT_EQ(sed_con.num_load, 4);
    // The diversion list: the structure's node and its class limit.
    ASSERT_EQ(num_sed_lw, 1);
    EXPECT_EQ(mod_data::node_a(sed_lw_a(1, 1)).node_type, 6);
    EXPECT_EQ(sed_lw_a(1, 2), 6);
    // RC inside the reach: a lateral load with both tables, the second flow-ascending.
    const sed_load& b = sed_load_a(1);
    EXPECT_TRUE(b.is_rc && b.is_rat2 && b.is_rat2_load);
    ASSERT_EQ(b.num_rat, 2);
    EXPECT_EQ(b.rat_q_a(1), 100.0f);
    EXPECT_EQ(b.rat_load_a(2), 1.0f);
    EXPECT_REL(b.rat_ln_q_a(1), std::log(100.0), 1e-6);
    EXPECT_REL(b.rat_ln_load_a(1), std::log(50.0), 1e-6);
    EXPECT_EQ(b.rat2_q_a(1), 10.0f);
    EXPECT_EQ(b.rat2_q_a(2), 100.0f);
    EXPECT_EQ(b.rat2_load_a(2), 50.0f);
    EXPECT_EQ(b.rat2_ln_load_a(1), 0.0f);  // a load of 0 has no logarithm
    const sed_xs& x4 = sed_xs_a(mod_data::node_a(node_at("4000")).nxs);
    EXPECT_TRUE(x4.is_lat_load);
    EXPECT_FALSE(x4.is_load_bc);
    ASSERT_GE(x4.num_lat_load, 1);
    EXPECT_EQ(x4.lat_load_a(1), 1);
    // EQ at the last node: a boundary equilibrium load.
    const sed_xs& x1 = sed_xs_a(mod_data::node_a(node_at("1000")).nxs);
    EXPECT_TRUE(sed_load_a(2).is_eq);
    EXPECT_TRUE(x1.is_load_bc && x1.is_bc_load);
    // QVX_GC in the quasi-unsteady run: a class row with its load of the one flow profile.
    const sed_load& q = sed_load_a(3);
    EXPECT_TRUE(q.is_qvx_gc && q.is_by_profile);
    ASSERT_EQ(q.num_grain, 1);
    EXPECT_FALSE(q.grain_ts_a.allocated());
    EXPECT_EQ(q.i_class_a(1), 6);
    ASSERT_EQ(q.num_prof_load, 1);
    EXPECT_EQ(q.prof_grain_load_a(1, 1), 3.0f);
    // LW_Div: a lateral load at every node of the structure's list after the first.
    const sed_load& w = sed_load_a(4);
    EXPECT_TRUE(w.is_lw_div);
    EXPECT_EQ(w.rat_q_a(1), 20.0f);
    const l_weir_i& s = mod_data::l_weir_i_a(mod_data::node_a(w.node).type_pt);
    ASSERT_GE(s.hw.num, 2);
    for (long k = 2; k <= s.hw.num; ++k) {
        const sed_xs& xk = sed_xs_a(mod_data::node_a(s.hw.node_a(k)).nxs);
        EXPECT_TRUE(xk.is_load_bc && !xk.is_bc_load && xk.is_lat_load);
        EXPECT_EQ(xk.lat_load_a(xk.num_lat_load), 4);
    }
    // Classes 7 and 8 carried by the tables, class 6 by the QVX_GC row (the quasi-unsteady
    // layout's class rows widen the range).
    EXPECT_EQ(sed_con.class_first, 6);
    EXPECT_EQ(sed_con.class_last, 8);
    EXPECT_EQ(sed_con.i_class_last_load, 8);
}

}  // namespace
}  // namespace wep
