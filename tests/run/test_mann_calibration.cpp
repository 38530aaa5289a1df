// Automatic calibration of Manning's n in unsteady runs.
//
// Adjustment and comparison rules on hand-made sets (truth: the rules worked by hand), and
// whole runs: an observed stage series made by a run whose roughness factor is known is
// given to a plan that starts from another factor; the calibration must bring the factor
// back. Every whole run goes into a child process of its own (fork), so that no module
// state of one run leaks into the next.

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/run_stop.h"
#include "core/text.h"
#include "hydraulics/mann_cal.h"
#include "qvx/store_test_read.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/unsteady_arrays.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "validation/child_run.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;
constexpr float undef = 3.4e38f;

// ---------------------------------------------------------------------------
// Hand-made sets: one flow-roughness table row of the geometry, one observed series.

// A set over a table of the given flows and factors, with observation points at hours
// 1, 2, ... whose computed flows and errors are given.
struct HandSet {
    HandSet(const std::vector<float>& flows, const std::vector<float>& factors, const std::vector<float>& q_comp,
            const std::vector<float>& err) {
        const int n = static_cast<int>(flows.size()), np = static_cast<int>(q_comp.size());
        mod_data::mann_tab_flow_geo_a.allocate(1);
        mann_tab_flow& r = mod_data::mann_tab_flow_geo_a(1);
        r.num = n;
        for (int l = 1; l <= n; ++l) {
            r.q(l) = flows[l - 1];
            r.fac(l) = factors[l - 1];
        }
        mod_un_data::hydro_other_a.allocate(1);
        hydro_other& s = mod_un_data::hydro_other_a(1);
        s.num_pt = np;
        s.time_a.allocate(np);
        s.value_a.allocate(np);
        for (int j = 1; j <= np; ++j) s.time_a(j) = static_cast<float>(j);
        mod_cal::mann_cal_num = 1;
        mod_cal::mann_cal_a.allocate(1);
        mann_cal& m = mod_cal::mann_cal_a(1);
        m.mann_tab_pt = 1;
        m.hydro_pt = 1;
        m.cal_adj_limit = 0.1f;
        m.cal_max = 2.0f;
        m.cal_min = 0.5f;
        m.cal_tol = 0.01f;
        mod_cal::mod_cal_alloc_mann_cal_hydro(1, 1, np, n, 1);
        for (int j = 1; j <= np; ++j) {
            m.q_comp_a(j) = q_comp[j - 1];
            m.err_a(j) = err[j - 1];
        }
        mod_cal::mann_cal_start = 0.0f;
        mod_cal::mann_cal_end = 100.0f;
        mod_cal::mann_cal_ntrl = 1;
        mod_cal::is_squared_error = false;
    }
    mann_cal& set() { return mod_cal::mann_cal_a(1); }
    float fac(int l) { return mod_data::mann_tab_flow_geo_a(1).fac(l); }
};

// First adjustment (truth: a fixed step of 1 %, limited by the adjustment limit and the
// user bounds; an observation at a band midpoint counts in both bands; entries without
// observations are filled from their neighbours linearly in the entry number).
TEST(MannCalAdjust, FirstAdjustmentRules) {
    struct Case {
        const char* what;
        std::vector<float> flows, factors, q_comp, err;
        float adj_limit, vmax, vmin;
        std::vector<float> expect;
    };
    const std::vector<Case> cases = {
        {"positive error lowers by 1 %", {100, 200}, {1.0f, 1.0f}, {50, 300}, {0.2f, -0.4f}, 0.1f, 2, 0.5f, {0.99f, 1.01f}},
        {"limit smaller than 1 %", {100, 200}, {1.0f, 1.0f}, {50, 300}, {0.2f, -0.4f}, 0.005f, 2, 0.5f, {0.995f, 1.005f}},
        // Band 2 has no observation and takes band 1's value.
        {"zero mean error keeps the factor", {100, 200}, {1.2f, 1.0f}, {50, 60}, {0.0f, 0.0f}, 0.1f, 2, 0.5f, {1.2f, 1.2f}},
        {"user bounds", {100, 200}, {0.5f, 1.5f}, {50, 300}, {0.3f, -0.3f}, 0.1f, 1.505f, 0.5f, {0.5f, 1.505f}},
        // 150 is the midpoint of 100 and 200: its error -1 counts in both bands, with +3 in
        // band 1 the mean is +1 there (lowered), -1 in band 2 (raised).
        {"midpoint in both bands", {100, 200}, {1.0f, 1.0f}, {150, 20}, {-1.0f, 3.0f}, 0.1f, 2, 0.5f, {0.99f, 1.01f}},
        // Entries 2 and 5 get 1.0 and 1.3 (their bands' errors push them by 1 % from 1.0101
        // and 1.2871...); 1 takes 2's, 6 takes 5's, 3 and 4 lie on the line by entry number.
        {"gaps filled by entry number", {10, 20, 30, 40, 50, 60}, {1, 1.0101011f, 1, 1, 1.2871287f, 1}, {20, 50},
         {0.5f, -0.5f}, 0.1f, 2, 0.5f, {1.0f, 1.0f, 1.1f, 1.2f, 1.3f, 1.3f}},
    };
    for (const Case& c : cases) {
        HandSet h(c.flows, c.factors, c.q_comp, c.err);
        h.set().cal_adj_limit = c.adj_limit;
        h.set().cal_max = c.vmax;
        h.set().cal_min = c.vmin;
        mann_cal_us(h.set());
        for (std::size_t l = 0; l < c.expect.size(); ++l)
            EXPECT_NEAR(h.fac(static_cast<int>(l) + 1), c.expect[l], 2e-6) << c.what << ", entry " << l + 1;
    }
}

// Set error, convergence, the secant step and a set without observations (truth: hand
// computation of the mean absolute error, its square root, and the zero of the line
// through the two last (error, factor) pairs).
TEST(MannCalAdjust, ErrorSecantAndEmptySet) {
    HandSet h({100}, {1.0f}, {50, 60, 70}, {0.3f, -0.1f, 0.4f});
    mann_cal_us(h.set());
    EXPECT_NEAR(h.set().err_total, (0.3f + 0.1f + 0.4f) / 3.0f, 1e-6);
    EXPECT_FALSE(h.set().is_converged);
    EXPECT_NEAR(h.fac(1), 0.99f, 1e-6);  // mean error +0.2: 1 % down

    // Second trial: mean error 0.1 at 0.99 after 0.2 at 1.0 -> zero at 0.98.
    mod_cal::mann_cal_ntrl = 2;
    h.set().err_a(1) = 0.1f;
    h.set().err_a(2) = 0.1f;
    h.set().err_a(3) = 0.1f;
    mann_cal_us(h.set());
    EXPECT_NEAR(h.fac(1), 0.98f, 1e-5);
    EXPECT_NEAR(h.set().err_total, 0.1f, 1e-6);
    // A secant step beyond the adjustment limit stops at it: error 0.1 -> 0.0999 predicts a
    // far zero, limited to 0.98 x 0.9.
    mod_cal::mann_cal_ntrl = 3;
    for (int j = 1; j <= 3; ++j) h.set().err_a(j) = 0.0999f;
    mann_cal_us(h.set());
    EXPECT_NEAR(h.fac(1), 0.98f * 0.9f, 1e-5);

    // Squared mode: the root of the mean of the signed squares' sizes; within tolerance.
    mod_cal::is_squared_error = true;
    for (int j = 1; j <= 3; ++j) h.set().err_a(j) = 0.000064f * (j == 2 ? -1.0f : 1.0f);
    mann_cal_us(h.set());
    EXPECT_NEAR(h.set().err_total, 0.008f, 1e-6);
    EXPECT_TRUE(h.set().is_converged);
    mod_cal::is_squared_error = false;

    // Observations outside the calibration window or never compared leave the set as it was.
    HandSet e({100, 200}, {1.0f, 1.0f}, {50, undef}, {0.5f, undef});
    mod_cal::mann_cal_start = 1.5f;
    e.set().err_total = 0.7f;
    mann_cal_us(e.set());
    EXPECT_FLOAT_EQ(e.fac(1), 1.0f);
    EXPECT_FLOAT_EQ(e.fac(2), 1.0f);
    EXPECT_FLOAT_EQ(e.set().err_total, 0.7f);
    EXPECT_FALSE(e.set().is_converged);
}

// A table whose factor is below zero (a bad table; user bounds -2 to 2 let it stand): the
// secant step is limited between factor x (1 - limit) and factor x (1 + limit), whichever
// is the lower. Truth by hand: the fixed step takes -1.0 to -0.99; errors 0.2 then 0.1
// put the zero of the secant at -0.98, inside -1.089 .. -0.891; errors 0.1 then 0.0999
// put it far above, limited to -0.98 x 0.9.
TEST(MannCalAdjust, SecantStepOnANegativeFactor) {
    HandSet h({100}, {-1.0f}, {50, 60}, {0.2f, 0.2f});
    h.set().cal_max = 2.0f;
    h.set().cal_min = -2.0f;
    mann_cal_us(h.set());
    EXPECT_NEAR(h.fac(1), -0.99f, 1e-6);
    mod_cal::mann_cal_ntrl = 2;
    for (int j = 1; j <= 2; ++j) h.set().err_a(j) = 0.1f;
    mann_cal_us(h.set());
    EXPECT_NEAR(h.fac(1), -0.98f, 1e-5);
    mod_cal::mann_cal_ntrl = 3;
    for (int j = 1; j <= 2; ++j) h.set().err_a(j) = 0.0999f;
    mann_cal_us(h.set());
    EXPECT_NEAR(h.fac(1), -0.98f * 0.9f, 1e-5);
}

// One comparison (truth: the closest observation point takes the error, a tie the upper
// one; a missing observation has error 0; a gage before an inline structure compares the
// section after it; the cursor moves to the next point, undefined after the last).
TEST(MannCalCompare, ClosestPointMissingValuesAndCursor) {
    mod_data::node_a.allocate(4);
    for (int k = 1; k <= 4; ++k) mod_data::node_a(k).node_type = 1;
    mod_ibc::ics2node.allocate(3);
    for (int k = 1; k <= 3; ++k) mod_ibc::ics2node(k) = k;
    mod_ccomp::z.allocate(3);
    mod_ccomp::q.allocate(3);
    mod_ccomp::z(1) = 10.0f;
    mod_ccomp::q(1) = 500.0f;
    mod_ccomp::z(2) = 12.0f;
    mod_ccomp::q(2) = 400.0f;
    struct Case {
        const char* what;
        int pt_now;
        float t_next, obs;
        bool average, inline_after;
        int point;
        float err, q, t_after;
    };
    const std::vector<Case> cases = {
        {"closer to the lower point", 3, 2.2f, 9.5f, true, false, 2, 0.5f, 500, 3.0f},
        {"tie takes the upper point", 3, 2.5f, 9.5f, true, false, 3, 0.5f, 500, undef},
        {"signed square", 2, 2.0f, 11.0f, false, false, 2, -1.0f, 500, 3.0f},
        {"missing value (undefined)", 2, 2.0f, undef, true, false, 2, 0.0f, 500, 3.0f},
        {"missing value (-901)", 2, 2.0f, -901.0f, true, false, 2, 0.0f, 500, 3.0f},
        {"inline structure after the gage", 2, 2.0f, 11.5f, true, true, 2, 0.5f, 400, 3.0f},
    };
    for (const Case& c : cases) {
        HandSet h({100}, {1.0f}, {undef, undef, undef}, {undef, undef, undef});
        hydro_other& s = mod_un_data::hydro_other_a(1);
        s.ics = 1;
        s.pt_now = c.pt_now;
        s.value = c.obs;
        mod_cal::is_average_error = c.average;
        mod_data::node_a(2).node_type = c.inline_after ? 7 : 1;
        h.set().t_obs_next = c.t_next;
        mann_cal_un_error(h.set());
        EXPECT_FLOAT_EQ(h.set().err_a(c.point), c.err) << c.what;
        EXPECT_FLOAT_EQ(h.set().q_comp_a(c.point), c.q) << c.what;
        EXPECT_FLOAT_EQ(h.set().t_obs_next, c.t_after) << c.what;
        for (int j = 1; j <= 3; ++j)
            if (j != c.point) {
                EXPECT_FLOAT_EQ(h.set().err_a(j), undef) << c.what << ", point " << j;
            }
    }
}

// Seasonal day numbers follow the year (truth: day 60 is 1 March in 2001, 29 February in 2004,
// counted from day 1 = 1 January 1900).
TEST(MannCalSeasons, DayNumbersOfTheYear) {
    mod_data::job_c_sav.num_mann_tab_seasonal_geo = 1;
    mod_data::job_c_sav.num_mann_tab_seasonal_plan = 0;
    mod_data::mann_tab_seasonal_geo_a.allocate(1);
    mann_tab_seasonal& r = mod_data::mann_tab_seasonal_geo_a(1);
    r.num = 2;
    r.month(1) = 1;
    r.day(1) = 1;
    r.month(2) = 3;
    r.day(2) = 1;
    mann_jul_init(2001);
    const int jan1_2001 = 36891;  // days from 1 Jan 1900 (day 1) to 1 Jan 2001
    EXPECT_EQ(r.jul(1), jan1_2001);
    EXPECT_EQ(r.jul(2), jan1_2001 + 59);
    mann_jul_init(2004);
    EXPECT_EQ(r.jul(2) - r.jul(1), 60);
}

// The factor tables as paired data (truth: the record layout of the store): flows in the
// plan's units then factors; "Original" holds the table, "Calibrated" the factors of the
// last adjustment with the table's value where an entry got none. A store that cannot be
// opened or written gets a message line naming the file (and the record) and the run goes on.
TEST(MannCalStore, PairedDataRecords) {
    HandSet h({100, 200}, {1.0f, 1.1f}, {50}, {0.2f});
    mod_data::node_a.allocate(3);
    for (int k = 1; k <= 3; ++k) {
        mod_data::node_a(k) = node{};
        mod_data::node_a(k).river_name = "Creek";
        mod_data::node_a(k).reach_name = "Lower";
        mod_data::node_a(k).rs_text = std::to_string(1000 * (3 - k));
    }
    mod_data::mann_tab_flow_geo_a(1).ns_beg = 1;
    mod_data::mann_tab_flow_geo_a(1).ns_end = 3;
    mod_data::short_id = "Plan A";
    mod_data::si_cfs = 0.02831684f;
    mod_data::is_metric = true;
    test::TempDir dir;
    mod_un_data::file_name_qvx = dir.file("results.qvx");
    mann_cal_qvx(true);
    mann_cal_us(h.set());  // entry 1: 0.99; entry 2 none, filled from entry 1
    mann_cal_qvx(false);
    // Read back by the test-side decoder: pathnames as stored (upper case), units and types,
    // ordinates (flows in the plan's units) then factors.
    const auto img = test::storeread::load(dir.file("results.qvx"));
    ASSERT_EQ(test::storeread::pathnames(img),
              (std::vector<std::string>{"/CREEK LOWER/2000 TO 0/FLOW-ROUGH/CALIBRATED//PLAN A/",
                                        "/CREEK LOWER/2000 TO 0/FLOW-ROUGH/ORIGINAL//PLAN A/"}));
    const auto orig = qvxdecode::series::paired(img, "/CREEK LOWER/2000 TO 0/FLOW-ROUGH/ORIGINAL//PLAN A/");
    const auto cal = qvxdecode::series::paired(img, "/CREEK LOWER/2000 TO 0/FLOW-ROUGH/CALIBRATED//PLAN A/");
    EXPECT_EQ(orig.x_units, "M3/2    ");
    EXPECT_EQ(orig.x_type, "UNT     ");
    EXPECT_EQ(orig.y_units, "MANN    ");
    EXPECT_EQ(orig.y_type, "UNT     ");
    EXPECT_EQ(orig.nord, 2);
    EXPECT_EQ(orig.ncurve, 1);
    EXPECT_EQ(orig.horiz, 1);
    ASSERT_EQ(orig.values.size(), 4u);
    ASSERT_EQ(cal.values.size(), 4u);
    EXPECT_NEAR(orig.values[0], 100.0 * 0.02831684, 1e-4);
    EXPECT_NEAR(orig.values[2], 1.0, 1e-6);
    EXPECT_NEAR(orig.values[3], 1.1, 1e-6);
    EXPECT_NEAR(cal.values[2], 0.99, 1e-6);
    EXPECT_NEAR(cal.values[3], 0.99, 1e-6);
    EXPECT_EQ(h.set().band_val_a(2), h.fac(2));  // the undefined entry took the table's value

    // A file that is not a store file: the open is refused, the line names the file and the
    // file is left as it was.
    mod_un_data::file_name_qvx = dir.file("notes.txt");
    std::ofstream(dir.file("notes.txt")) << "not a store\n";
    CaptureOutput out;
    mann_cal_qvx(false);
    EXPECT_NE(out.text().find(dir.file("notes.txt")), std::string::npos);
    std::ifstream notes(dir.file("notes.txt"));
    std::string line;
    std::getline(notes, line);
    EXPECT_EQ(line, "not a store");
    mod_data::is_metric = false;
    mod_data::si_cfs = 1.0f;
}

// ---------------------------------------------------------------------------
// Whole runs.

constexpr int num_xs = 9;
constexpr int gage = 4;                // 0-based section of the gage (station 2000)

// One reach of nine rectangular sections (stations 4000 to 0), a flood wave from 300 to
// 1200 cfs over twelve hours, a normal-depth end, and the given flow-roughness tables.
json reach_desc(const json& tables) {
    Channel c;
    c.b = 40.0;
    c.n = 0.035;
    json reach{{"name", "Lower"},
               {"initial_flow", 300},
               {"cross_sections", prismatic_sections(c, num_xs, 500.0, 100.0, 0.001, 30.0)},
               {"upstream",
                {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 300}, {4, 1200}, {7, 600}, {10, 300}, {12, 300}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "cal"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}, {"hydrograph_output", "15MIN"}, {"mapping_output", "15MIN"}, {"store_file", "cal.qvx"}}},
                {"roughness_tables", {{"geometry", tables}}}};
}

json table(const std::string& from, const std::string& to, const json& by_flow) {
    return json{{"river", "Creek"}, {"reach", "Lower"}, {"from_station", from}, {"to_station", to}, {"by_flow", by_flow}};
}

json observed_desc(const std::string& station, const std::vector<std::pair<double, double>>& observed) {
    json series = json::array();
    for (const auto& [t, v] : observed) series.push_back(json::array({t, v}));
    return json{{"river", "Creek"}, {"reach", "Lower"}, {"station", station}, {"quantity", "stage"},
                {"name", "Gage " + station}, {"series", series}};
}

// The reach with one table over the whole reach (entries at 400 and 1000 cfs, both of factor
// fac); with an observed series at the gage (station 2000), one calibration set of that
// table and series with the given settings.
json plan_desc(double fac, const std::vector<std::pair<double, double>>& observed, const json& calibration) {
    json d = reach_desc(json::array({table("4000", "0", {{400, fac}, {1000, fac}})}));
    if (!observed.empty()) {
        d["observed"] = json::array({observed_desc("2000", observed)});
        d["calibration"] = calibration;
        d["calibration"]["sets"] = {{{"table", 0}, {"observed", 0}}};
    }
    return d;
}

json settings(int max_trials, double tolerance) {
    return json{{"max_trials", max_trials}, {"adjustment_limit", 0.1}, {"max_value", 2.0}, {"min_value", 0.5},
                {"tolerance", tolerance},   {"average_error", true},   {"squared_error", false},
                {"sequential", false},      {"start", 2.0},            {"end", 12.0}};
}

// In the child before the run: the trial counter starts a program at 0 (the hand-made
// cases above move it in this process).
void fresh_counter(std::ostream&) { mod_cal::mann_cal_ntrl = 0; }

const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";

// Output times (h) and water surfaces (rows of sections) of a finished run.
struct Stages {
    std::vector<double> t;  // hours from the window start
    std::vector<double> z;  // row by row
    std::size_t cols = 0;
    double at(std::size_t row, int section) const { return z[row * cols + static_cast<std::size_t>(section)]; }
};

Stages stages_of(const TempDir& dir) {
    std::string hdf;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") hdf = e.path().string();
    Stages s;
    std::vector<hsize_t> tdims, zdims;
    s.t = h5_dataset(hdf, ts + "Time", tdims);
    s.z = h5_dataset(hdf, ts + "Cross Sections/Water Surface", zdims);
    if (zdims.size() != 2 || zdims[0] != s.t.size()) return {};
    s.cols = zdims[1];
    // The times are days from the window start when the last one is half a day.
    if (!s.t.empty() && std::fabs(s.t.back() - 0.5) < 1e-6)
        for (double& x : s.t) x *= 24.0;
    return s;
}

// The child's report: the paired-data records of the store ("original<k>" and
// "calibrated<k>" for set k: flows, then factors) and each set's error, convergence and the
// trial counter ("state<k>").
void write_report(std::ostream& o) {
    // the records in the order they were written (new records go to the end of the file)
    const auto img = test::storeread::load(test::storeread::completed_name(mod_un_data::file_name_qvx));
    auto entries = test::storeread::live_entries(img);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.info < b.info; });
    int n_original = 0, n_calibrated = 0;
    for (const auto& e : entries) {
        if (e.path.find("/FLOW-ROUGH/") == std::string::npos) continue;
        const bool original = e.path.find("/ORIGINAL/") != std::string::npos;
        const auto p = qvxdecode::series::paired(img, e.path);
        o << (original ? "original" + std::to_string(++n_original) : "calibrated" + std::to_string(++n_calibrated));
        for (double v : p.values) o << ' ' << v;
        o << '\n';
    }
    for (int k = 1; k <= mod_cal::mann_cal_num; ++k) {
        const mann_cal& m = mod_cal::mann_cal_a(k);
        o << "state" << k << ' ' << m.err_total << ' ' << (m.is_converged ? 1 : 0) << ' ' << mod_cal::mann_cal_ntrl << '\n';
    }
}

// Observed series: the gage stage of a run with the true factor at every output time.
std::vector<std::pair<double, double>> observed_from_run(double fac) {
    TempDir dir;
    const ChildRun truth = run_child(dir, plan_desc(fac, {}, {}));
    EXPECT_EQ(truth.status, 0) << tail_of(truth.text);
    const Stages s = stages_of(dir);
    std::vector<std::pair<double, double>> obs;
    for (std::size_t k = 0; k < s.t.size(); ++k) obs.emplace_back(s.t[k], s.at(k, gage));
    EXPECT_EQ(obs.size(), 49u);
    if (!obs.empty()) {
        EXPECT_NEAR(obs.back().first, 12.0, 1e-6);
    }
    return obs;
}

// The calibration recovers the roughness factor of the run that made the observed series:
// truth factor 1.2, start 1.0; the set's mean absolute stage error ends within its tolerance
// (0.01 ft) and both table entries within 1 % of 1.2. The host hears one line per rerun.
TEST(MannCalRun, RecoversKnownFactor) {
    const auto obs = observed_from_run(1.2);
    ASSERT_FALSE(obs.empty());
    TempDir dir;
    const ChildRun r = run_child(dir, plan_desc(1.0, obs, settings(10, 0.01)), fresh_counter, write_report);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const auto original = report_values(r.report, "original1");
    const auto calibrated = report_values(r.report, "calibrated1");
    ASSERT_EQ(original.size(), 4u) << r.report;
    ASSERT_EQ(calibrated.size(), 4u) << r.report;
    EXPECT_DOUBLE_EQ(original[0], 400.0);
    EXPECT_DOUBLE_EQ(original[1], 1000.0);
    EXPECT_DOUBLE_EQ(original[2], 1.0);
    EXPECT_DOUBLE_EQ(original[3], 1.0);
    EXPECT_NEAR(calibrated[2], 1.2, 0.012) << r.report;
    EXPECT_NEAR(calibrated[3], 1.2, 0.012) << r.report;
    const auto state = report_values(r.report, "state1");
    ASSERT_EQ(state.size(), 3u);
    EXPECT_LE(state[0], 0.01) << r.report;
    EXPECT_EQ(state[1], 1.0) << r.report;  // converged
    EXPECT_NE(r.text.find("Mannings Calibration error"), std::string::npos);
    EXPECT_NE(r.text.find("start iteration #  1"), std::string::npos);
}

// A calibration whose factors cannot move (user bounds 1.0 to 1.0) and that does not
// converge reruns the whole simulation once (trial limit 1). The rerun, restored from the
// state of the window start, gives the results of a plain run of the same plan (norm:
// largest stage difference over all sections and outputs from the first hour on, threshold
// 1e-4 ft; the plain run's first output holds the state before the warm-up step, and the
// rerun's first steps start their iterations from other changes, which the saved state does
// not hold). Its set error is the mean absolute difference between the plain run's gage
// stages and the observed ones over the calibration window (truth: computed here from the
// plain run's results), the missing observations (undefined or -901) having been filled
// from their neighbours when the series was read: the first from the next valid value,
// inner ones linearly, the last from the one before.
TEST(MannCalRun, RerunRepeatsThePlainRunWithMissingObservations) {
    auto obs = observed_from_run(1.2);
    ASSERT_FALSE(obs.empty());
    for (std::size_t k = 0; k < obs.size(); k += 3) obs[k].second = k % 2 == 0 ? 3.4e38 : -901.0;

    TempDir plain_dir;
    const ChildRun plain = run_child(plain_dir, plan_desc(1.0, {}, {}));
    ASSERT_EQ(plain.status, 0) << tail_of(plain.text);
    const Stages p = stages_of(plain_dir);
    ASSERT_EQ(p.t.size(), obs.size());

    json cal = settings(1, 0.01);
    cal["max_value"] = 1.0;
    cal["min_value"] = 1.0;
    TempDir dir;
    const ChildRun r = run_child(dir, plan_desc(1.0, obs, cal), fresh_counter, write_report);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_NE(r.text.find("start iteration #  1"), std::string::npos);
    EXPECT_EQ(r.text.find("start iteration #  2"), std::string::npos);
    const Stages c = stages_of(dir);
    ASSERT_EQ(c.z.size(), p.z.size());
    ASSERT_FALSE(c.z.empty());
    double worst = 0.0;
    for (std::size_t i = 0; i < c.z.size(); ++i)
        if (p.t[i / p.cols] >= 1.0 - 1e-9) worst = std::max(worst, std::fabs(c.z[i] - p.z[i]));
    EXPECT_LE(worst, 1e-4);
    // The volume accounting covers the rerun alone: the inflow volume and the balance error
    // are those of the plain run (norm: relative difference of the inflow 1e-4, error 1e-3 acre-ft).
    const auto summary = [](const TempDir& d, const char* name) {
        std::string hdf;
        for (const auto& e : std::filesystem::directory_iterator(d.path()))
            if (e.path().extension() == ".hdf") hdf = e.path().string();
        return static_cast<double>(h5_attr_float(hdf, "/Results/Unsteady/Summary", name));
    };
    const double inflow = summary(plain_dir, "Vol Accounting US Inflow");
    EXPECT_GT(inflow, 0.0);
    EXPECT_NEAR(summary(dir, "Vol Accounting US Inflow"), inflow, 1e-4 * inflow);
    EXPECT_NEAR(summary(dir, "Vol Accounting Error"), summary(plain_dir, "Vol Accounting Error"), 1e-3);

    // Missing points as the series reader fills them (every third point, the first and the
    // last included).
    auto filled = obs;
    for (std::size_t k = 0; k < obs.size(); k += 3) {
        if (k == 0) filled[k].second = obs[1].second;
        else if (k + 1 == obs.size()) filled[k].second = obs[k - 1].second;
        else filled[k].second = 0.5 * (obs[k - 1].second + obs[k + 1].second);
    }
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < obs.size(); ++k) {
        if (obs[k].first < 2.0 - 1e-9 || obs[k].first > 12.0 + 1e-9) continue;
        ++count;
        sum += std::fabs(p.at(k, gage) - filled[k].second);
    }
    const auto state = report_values(r.report, "state1");
    ASSERT_EQ(state.size(), 3u) << r.report;
    EXPECT_NEAR(state[0], sum / count, 2e-4) << r.report;
    EXPECT_EQ(state[1], 0.0);  // not converged
    EXPECT_EQ(state[2], 2.0);  // two adjustments: after the first run and after the rerun
    const auto calibrated = report_values(r.report, "calibrated1");
    ASSERT_EQ(calibrated.size(), 4u) << r.report;
    EXPECT_DOUBLE_EQ(calibrated[2], 1.0);
    EXPECT_DOUBLE_EQ(calibrated[3], 1.0);
}

// Two sets calibrated one after the other: the upper half of the reach (table 4000-2500,
// gage at 3000) and the lower half (table 2000-0, gage at 1000), from observed series made
// with factors 1.2 and 0.9. Each set's trials follow its start line. The lower set, adjusted
// last with the upper factor in place, ends within its tolerance (0.01 ft) and within 1 % of
// its true factor (the upper set, calibrated while the lower factor was still wrong, takes
// up the lower half's backwater and is not checked against its true factor).
TEST(MannCalRun, SequentialSets) {
    const auto two_tables = [](double up, double down) {
        return reach_desc(json::array({table("4000", "2500", {{700, up}}), table("2000", "0", {{700, down}})}));
    };
    std::vector<std::pair<double, double>> obs_up, obs_down;
    {
        TempDir dir;
        const ChildRun truth = run_child(dir, two_tables(1.2, 0.9));
        ASSERT_EQ(truth.status, 0) << tail_of(truth.text);
        const Stages s = stages_of(dir);
        for (std::size_t k = 0; k < s.t.size(); ++k) {
            obs_up.emplace_back(s.t[k], s.at(k, 2));
            obs_down.emplace_back(s.t[k], s.at(k, 6));
        }
    }
    json d = two_tables(1.0, 1.0);
    d["observed"] = json::array({observed_desc("3000", obs_up), observed_desc("1000", obs_down)});
    d["calibration"] = settings(8, 0.01);
    d["calibration"]["sequential"] = true;
    d["calibration"]["sets"] = {{{"table", 0}, {"observed", 0}}, {{"table", 1}, {"observed", 1}}};
    TempDir dir;
    const ChildRun r = run_child(dir, d, fresh_counter, write_report);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const std::size_t start1 = r.text.find("Start Mannings Calibration region gage at Creek Lower 3000");
    const std::size_t trial1 = r.text.find("start iteration #  1");
    const std::size_t start2 = r.text.find("Start Mannings Calibration region gage at Creek Lower 1000");
    ASSERT_NE(start1, std::string::npos) << tail_of(r.text);
    ASSERT_NE(start2, std::string::npos);
    EXPECT_LT(start1, trial1);
    EXPECT_LT(trial1, start2);
    EXPECT_NE(r.text.find("start iteration #  1", start2), std::string::npos);
    const auto down = report_values(r.report, "calibrated2");
    const auto state1 = report_values(r.report, "state1"), state2 = report_values(r.report, "state2");
    ASSERT_EQ(down.size(), 2u) << r.report;
    ASSERT_EQ(state1.size(), 3u) << r.report;
    ASSERT_EQ(state2.size(), 3u) << r.report;
    EXPECT_NEAR(down[1], 0.9, 0.009) << r.report;
    EXPECT_LE(state2[0], 0.01) << r.report;
    EXPECT_EQ(state2[1], 1.0) << r.report;
    EXPECT_EQ(state2[2], 0.0) << r.report;  // the trial counter is back at its start after each set
}

// Two edge cases of the trial loop, against the observed series of a run with factor 1.2
// from the start value 1.0 (computed stages below the observed ones):
// - trial limit 0: no rerun; the one adjustment after the first run is a fixed step of
//   1 % upwards, and the "Calibrated" curve holds it;
// - calibration period after the end of the run: the calibration is off, nothing is
//   adjusted, and the "Original" and "Calibrated" records are both written and equal.
TEST(MannCalRun, NoTrialsAndCalibrationOff) {
    const auto obs = observed_from_run(1.2);
    ASSERT_FALSE(obs.empty());
    struct Case {
        const char* what;
        int max_trials;
        double start, end;
        double factor;  // both entries of the "Calibrated" curve
    };
    for (const Case c : {Case{"trial limit 0", 0, 2.0, 12.0, 1.01}, Case{"period after the run", 10, 20.0, 30.0, 1.0}}) {
        json cal = settings(c.max_trials, 0.01);
        cal["start"] = c.start;
        cal["end"] = c.end;
        TempDir dir;
        const ChildRun r = run_child(dir, plan_desc(1.0, obs, cal), fresh_counter, write_report);
        ASSERT_EQ(r.status, 0) << c.what << tail_of(r.text);
        EXPECT_EQ(r.text.find("Mannings Calibration error"), std::string::npos) << c.what;
        const auto original = report_values(r.report, "original1");
        const auto calibrated = report_values(r.report, "calibrated1");
        ASSERT_EQ(original.size(), 4u) << c.what << r.report;
        ASSERT_EQ(calibrated.size(), 4u) << c.what << r.report;
        EXPECT_EQ(original[2], 1.0) << c.what;
        EXPECT_NEAR(calibrated[2], c.factor, 1e-6) << c.what;
        EXPECT_NEAR(calibrated[3], c.factor, 1e-6) << c.what;
    }
}

// A run that goes unstable ends the calibration without another adjustment (its comparisons
// stop at the breakdown and a later run would stop after its first step): unstable in the
// first run, nothing is adjusted; unstable in the first rerun, the factors stay those of the
// one adjustment after the first run (a fixed step of 1 % up). The breakdown is simulated
// at 3 h by the step-end hook; the run ends with the status of an unstable run.
TEST(MannCalRun, UnstableRunEndsTheTrials) {
    const auto obs = observed_from_run(1.2);
    ASSERT_FALSE(obs.empty());
    struct Case {
        const char* what;
        int unstable_from_trial;  // trial counter from which a run breaks down at 3 h
        double factor;
        double trials;
    };
    for (const Case c : {Case{"first run", 0, 1.0, 0.0}, Case{"first rerun", 1, 1.01, 1.0}}) {
        const int from = c.unstable_from_trial;
        run_ops ops;
        ops.update_unknowns = [update = ops.update_unknowns, from](network_work& net, const q1d_step_state& fv, const step_clock& clock) {
            update(net, fv, clock);
            if (mod_cal::mann_cal_ntrl >= from && mod_ccomp::t >= 3.0f) mod_misc::is_unstable = true;
        };
        TempDir dir;
        const ChildRun r = run_child(dir, plan_desc(1.0, obs, settings(10, 0.01)), fresh_counter, write_report, ops);
        ASSERT_EQ(r.status, ::wep::exit_status_unstable) << c.what << tail_of(r.text);
        EXPECT_NE(r.text.find("Unsteady Flow Simulation Terminated"), std::string::npos) << c.what;
        EXPECT_EQ(r.text.find("start iteration #  2"), std::string::npos) << c.what;
        const auto calibrated = report_values(r.report, "calibrated1");
        const auto state = report_values(r.report, "state1");
        ASSERT_EQ(calibrated.size(), 4u) << c.what << r.report;
        ASSERT_EQ(state.size(), 3u) << c.what << r.report;
        EXPECT_NEAR(calibrated[2], c.factor, 1e-6) << c.what;
        EXPECT_NEAR(calibrated[3], c.factor, 1e-6) << c.what;
        EXPECT_EQ(state[2], c.trials) << c.what;
    }
}

// Steady calibration inside the initial-conditions profile of a run: a uniform rectangular
// channel (50 ft wide, slope 0.001, 1000 cfs, n 0.035, normal-depth end) and one region over
// every cross section whose water surface is observed at station 2500 at the normal depth of
// n = 0.042 (truth: Manning's equation solved by bisection). The passes of the profile move
// the region's value from 1.0 to 1.2 (within 0.5 %) and the initial water surface at the gage
// to the observed one (within 0.02 ft, the profile's own tolerance).
TEST(MannCalSteadyRun, InitialProfileFindsTheObservedWaterSurface) {
    constexpr double width = 50, slope = 0.001, flow = 1000, n = 0.035, factor = 1.2;
    const auto normal_depth = [&](double nn) {
        double lo = 0.01, hi = 30.0;
        for (int i = 0; i < 200; ++i) {
            const double y = 0.5 * (lo + hi), a = width * y, r = a / (width + 2 * y);
            (1.48592 / nn * a * std::pow(r, 2.0 / 3.0) * std::sqrt(slope) < flow ? lo : hi) = y;
        }
        return 0.5 * (lo + hi);
    };
    constexpr int gage_xs = 5;  // 0-based: station 2500 of 5000 ... 0
    const double observed = 100.0 - slope * 500.0 * gage_xs + normal_depth(n * factor);
    Channel c;
    c.b = width;
    c.n = n;
    json reach{{"name", "Reach"},
               {"initial_flow", flow},
               {"cross_sections", prismatic_sections(c, 11, 500.0, 100.0, slope, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, flow}, {2, flow}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    json d{{"stem", "steadycal"},
           {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
           {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0200"}, {"interval", "5MIN"}}},
           {"observed_water_surfaces",
            {{{"river", "Channel"}, {"reach", "Reach"}, {"station", "2500"}, {"value", 0}, {"wsel", observed}}}}};

    // No reader switches the steady calibration on in this program: the child sets up one
    // region over every cross-section node during the job initialisation, before the profile.
    run_ops ops;
    ops.jobinit_hdf = [jobinit_hdf = ops.jobinit_hdf](const job_c& job) {
        jobinit_hdf(job);
        mod_cal::is_mann_cal_sn = true;
        mod_cal::mann_cal_num = 1;
        mod_cal::mann_cal_a.allocate(1);
        mod_cal::mod_cal_alloc_mann_cal_prof(1, 1, 1, 1);
        mann_cal& m = mod_cal::mann_cal_a(1);
        m.is_prof_a(1) = true;
        m.val_max_prof_a(1) = 2.0f;
        m.val_min_prof_a(1) = 0.5f;
        m.val_start_prof_a(1) = 1.0f;
        m.wsel_obs_pt_a(1) = 1;
        m.weight_a(1) = 1.0f;
        m.num_trial_max = 20;
        m.cal_tol = 0.001f;
        for (long k = 1; k <= mod_data::node_a.ubound(); ++k)
            if (mod_data::node_a(k).node_type == 1) {
                mod_data::node_a(k).is_mann_cal = true;
                mod_data::node_a(k).mann_cal_pt = 1;
            }
    };
    const auto report = [](std::ostream& o) {
        const mann_cal& m = mod_cal::mann_cal_a(1);
        o << "region " << m.cal_factor << ' ' << (m.is_converged ? 1 : 0) << ' ' << m.num_trial << '\n';
    };
    TempDir dir;
    const ChildRun r = run_child(dir, d, {}, report, ops);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const auto v = report_values(r.report, "region");
    ASSERT_EQ(v.size(), 3u) << r.report << tail_of(r.text);
    EXPECT_NEAR(v[0], factor, 0.006) << r.report;
    EXPECT_EQ(v[1], 1.0) << r.report;
    EXPECT_GE(v[2], 3.0) << r.report;  // it moved: the start value was 1 ft off
    const Stages st = stages_of(dir);
    ASSERT_FALSE(st.z.empty());
    EXPECT_NEAR(st.at(0, gage_xs), observed, 0.02);
}

}  // namespace
}  // namespace wep::test::validation
