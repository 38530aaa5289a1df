// Estimation of an ungaged lateral inflow from a gage's observed series.
//
// Truth: a run of a one-reach plan with known lateral inflows gives the stage and flow at
// gages downstream of them; the same plan without those inflows, with the gages' series and
// ungaged laterals at the inflows' places, must estimate the inflows back (one gage, and two
// gages estimated one at a time). Norms: the estimation's own criterion (root-mean-square
// flow added at a gage at most the tolerance), the estimated series against the left-out
// hydrograph, and the final run's stages and flows against the truth run's.
// Restore: a repetition of the run from its saved start with nothing changed must give the
// main run's state exactly and account the repetition's volumes only.
// Every whole run goes into a child process of its own (child_run.h).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "core/text.h"
#include "qvx/store_test_read.h"
#include "run/step_state.h"
#include "run/ungaged.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "validation/child_run.h"
#include "validation/validation_fixture.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;

constexpr int num_xs = 9;                // sections at stations 4000, 3500, ... 0
constexpr double q_base = 300.0;         // cfs

// A lateral inflow hydrograph: a triangle from t0 to t1 peaking at t_peak (hours, cfs).
struct Inflow {
    const char* station;
    double t0, t_peak, t1, peak;
    double at(double t) const {
        if (t <= t0 || t >= t1) return 0.0;
        return t <= t_peak ? peak * (t - t0) / (t_peak - t0) : peak * (t1 - t) / (t1 - t_peak);
    }
    double slope() const { return peak / std::min(t_peak - t0, t1 - t_peak); }  // steepest change, cfs/h
};
const Inflow side{"3500", 1.0, 4.0, 7.0, 200.0};
const Inflow brook{"1500", 3.0, 6.0, 9.0, 150.0};

// A gage just downstream of section xs (1-based, at station): it follows the observed
// stage at xs and the observed flow at the next section.
struct Gage {
    const char* station;
    int xs;
};
const Gage upper{"2000", 5};
const Gage lower{"1000", 7};

json base_plan() {
    Channel c;
    c.b = 40.0;
    c.n = 0.035;
    json reach{{"name", "Lower"},
               {"initial_flow", q_base},
               {"cross_sections", prismatic_sections(c, num_xs, 500.0, 100.0, 0.001, 30.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q_base}, {12, q_base}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "unga"},
                {"short_id", "UNGA TEST"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"},
                  {"hydrograph_output", "15MIN"}, {"mapping_output", "15MIN"}, {"store_file", "unga.qvx"}}}};
}

json truth_plan(const std::vector<Inflow>& inflows) {
    json d = base_plan();
    d["lateral_inflows"] = json::array();
    for (const Inflow& in : inflows) {
        json series = json::array();
        for (double t = 0.0; t <= 12.0 + 1e-9; t += 0.5) series.push_back(json::array({t, in.at(t)}));
        d["lateral_inflows"].push_back(
            {{"river", "Creek"}, {"reach", "Lower"}, {"station", in.station}, {"name", "Side"}, {"series", series}});
    }
    return d;
}

// One gage of an estimation: where it is, its observed (time, stage, flow) series, and the
// place of the ungaged lateral it estimates.
struct GageData {
    Gage gage;
    std::vector<std::array<double, 3>> observed;
    Inflow inflow;
};

// The plan without the inflows: each gage follows its observed series, its ungaged lateral
// is at its inflow's place.
json estimation_plan(const std::vector<GageData>& gages, int max_passes, double tolerance, bool all_at_once = false) {
    json d = base_plan();
    d["interior_hydrographs"] = json::array();
    d["interior_points"] = json::array();
    for (const GageData& g : gages) {
        json series = json::array();
        for (const auto& [t, z, q] : g.observed) series.push_back(json::array({t, z, q}));
        d["interior_hydrographs"].push_back({{"river", "Creek"}, {"reach", "Lower"}, {"station", g.gage.station},
                                             {"kind", "stage_and_flow"}, {"switch_time", 100}, {"series", series}});
        d["interior_points"].push_back(
            {{"river", "Creek"}, {"reach", "Lower"}, {"station", g.gage.station}, {"gage", true},
             {"ungaged", {{"averaging_window", 0.25},
                          {"laterals", {{{"river", "Creek"}, {"reach", "Lower"}, {"station", g.inflow.station},
                                         {"name", std::string("Estimate ") + g.inflow.station}}}}}}});
    }
    d["ungaged"] = {{"max_passes", max_passes}, {"tolerance", tolerance}, {"all_at_once", all_at_once}};
    return d;
}

const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";

std::string hdf_of(const TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".hdf") return e.path().string();
    return "";
}

// Output times (h from the window start) with the stage at section a and the flow at
// section b (1-based) of a finished run.
std::vector<std::array<double, 3>> stage_flow_series(const TempDir& dir, int a, int b) {
    const std::string hdf = hdf_of(dir);
    std::vector<hsize_t> zd, qd, td;
    const std::vector<double> ws = h5_dataset(hdf, ts + "Cross Sections/Water Surface", zd);
    const std::vector<double> q = h5_dataset(hdf, ts + "Cross Sections/Flow", qd);
    const std::vector<double> t = h5_dataset(hdf, ts + "Time", td);
    std::vector<std::array<double, 3>> out;
    if (zd.size() != 2 || qd.size() != 2 || zd[0] != t.size() || qd[0] != t.size()) return out;
    const std::size_t n = zd[1];
    for (std::size_t k = 0; k < t.size(); ++k)
        out.push_back({(t[k] - t[0]) * 24.0, ws[k * n + static_cast<std::size_t>(a - 1)],
                       q[k * n + static_cast<std::size_t>(b - 1)]});
    return out;
}

}  // namespace

// Truth run with the inflows, then the estimation run of the plan without them whose gages
// follow the truth run's series (the i-th gage estimates the i-th inflow).
struct Estimation {
    std::vector<std::vector<std::array<double, 3>>> observed;  // per gage
    ChildRun run;
};
void estimate(const TempDir& dir, const std::vector<Inflow>& inflows, const std::vector<Gage>& gages, int max_passes,
              double tolerance, bool all_at_once, Estimation& e) {
    TempDir truth_dir;
    const ChildRun truth = run_child(truth_dir, truth_plan(inflows));
    ASSERT_EQ(truth.status, 0) << tail_of(truth.text);
    std::vector<GageData> data;
    for (std::size_t i = 0; i < gages.size(); ++i) {
        e.observed.push_back(stage_flow_series(truth_dir, gages[i].xs, gages[i].xs + 1));
        ASSERT_GT(e.observed.back().size(), 40u);
        data.push_back({gages[i], e.observed.back(), inflows[i]});
    }
    static int repetitions = 0;  // in the child: repetitions from the saved start
    run_ops ops;
    ops.hdf_blocks_rewind = [rewind = ops.hdf_blocks_rewind] {
        ++repetitions;
        rewind();
    };
    e.run = run_child(dir, estimation_plan(data, max_passes, tolerance, all_at_once), {}, [](std::ostream& rep) {
        const ungaged_rec& c = mod_un_data::ungaged;
        rep << "repetitions " << repetitions << "\n";
        rep << "passes " << c.pass << "\n";
        for (int i = 1; i <= mod_un_data::ungaged_total; ++i) {
            unga& g = mod_un_data::unga_a(i);
            rep << "converged_" << i << " " << (g.is_converged ? 1 : 0) << "\n";
            ungaged_rec copy = c;
            rep << "rms_" << i << " " << ungaged_q_check(g, copy) << "\n";
            const hydro_lat& lat = mod_un_data::hydro_lat_a(g.lat_a(1));
            rep << "times_" << i;
            for (int k = 1; k <= lat.num_unga_t; ++k) rep << " " << lat.unga_time_a(k);
            rep << "\nflows_" << i;
            for (int k = 1; k <= lat.num_unga_t; ++k) rep << " " << lat.unga_q_a(k);
            rep << "\ngage_on_" << i << " " << (mod_un_data::hydro_kib_a(g.kib).is_unga ? 1 : 0) << "\n";
        }
        // The store file read back by the test-side decoder: the written slots of each flow
        // series in time order, the time of the first (day number, minutes), its pathname
        // with the block date left out.
        const auto img = test::storeread::load(test::storeread::completed_name(mod_un_data::file_name_qvx));
        std::set<std::string> seen;
        for (const auto& path : test::storeread::pathnames(img)) {
            const auto p = test::storeread::parts_of(path);
            if (p.size() != 6 || p[2] != "FLOW") continue;
            const std::string whole = "/" + p[0] + "/" + p[1] + "/" + p[2] + "//" + p[4] + "/" + p[5] + "/";
            if (!seen.insert(whole).second) continue;
            const auto series = test::storeread::regular_series(img, p[0], p[1], p[2], p[4], p[5]);
            rep << "stored";
            int64_t first = -1;
            for (const auto& [t, v] : series.value)
                if (v != -901.0) {
                    if (first < 0) first = t;
                    rep << " " << v;
                }
            rep << "\nstored_start " << first / 1440 << " " << first % 1440 << "\npath " << whole << "\n";
        }
    }, ops);
    ASSERT_EQ(e.run.status, 0) << tail_of(e.run.text);
}

// Checks of gage i (1-based) of an estimation: the estimation's criterion met; the estimate within
// 3% of the inflow's peak in the RMS norm over the window; the final run (gages off, laterals
// on their estimates) against the truth run at every output time: the flow below the gage
// within the change of the inflows over one computation step (an estimate is placed at the
// gage's time, a few minutes after the inflow entered; summed over the inflows above the gage),
// the stage within 1% of the flow depth (0.03 ft).
void check_gage(const TempDir& dir, const Estimation& e, int i, const Gage& gage, const std::vector<Inflow>& above,
                double tolerance) {
    const Inflow& inflow = above.back();
    const std::string n = std::to_string(i);
    const std::string& report = e.run.report;
    EXPECT_EQ(report_values(report, "converged_" + n), std::vector<double>{1}) << "gage " << n;
    const std::vector<double> rms = report_values(report, "rms_" + n);
    ASSERT_EQ(rms.size(), 1u) << report.substr(0, 2000);
    EXPECT_LE(rms[0], tolerance) << "root-mean-square flow added at gage " << n;
    EXPECT_EQ(report_values(report, "gage_on_" + n), std::vector<double>{0}) << "the final run has every gage off";

    const std::vector<double> times = report_values(report, "times_" + n);
    const std::vector<double> flows = report_values(report, "flows_" + n);
    ASSERT_EQ(times.size(), flows.size());
    ASSERT_GT(times.size(), 48u);
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < times.size() && times[k] <= 12.0; ++k) {
        const double d = flows[k] - inflow.at(times[k]);
        sum += d * d;
        ++count;
    }
    EXPECT_LT(std::sqrt(sum / count), 0.03 * inflow.peak) << "RMS error of the inflow estimated at gage " << n;

    const auto& observed = e.observed[static_cast<std::size_t>(i - 1)];
    const auto final_series = stage_flow_series(dir, gage.xs, gage.xs + 1);
    ASSERT_EQ(final_series.size(), observed.size());
    double worst_q = 0.0, worst_z = 0.0;
    for (std::size_t k = 0; k < observed.size(); ++k) {
        worst_q = std::max(worst_q, std::fabs(final_series[k][2] - observed[k][2]));
        worst_z = std::max(worst_z, std::fabs(final_series[k][1] - observed[k][1]));
    }
    double change = 0.0;
    for (const Inflow& in : above) change += in.slope() * (5.0 / 60.0);
    EXPECT_LT(worst_q, change) << "largest flow difference below gage " << n;
    EXPECT_LT(worst_z, 0.03) << "largest stage difference at gage " << n;
}

// The left-out inflow is estimated back from one gage: the estimation converges by its own
// criterion within the pass limit, after one repetition per pass and the final run; the
// estimate follows the left-out hydrograph and the final run the truth run; the estimate
// goes to the store under its pathname.
TEST(UngagedInflow, LeftOutInflowIsEstimatedFromTheGage) {
    const double tolerance = 2.0;  // cfs, 1% of the inflow's peak
    TempDir dir;
    Estimation e;
    estimate(dir, {side}, {upper}, 10, tolerance, false, e);
    if (HasFatalFailure()) return;
    const std::string& report = e.run.report;
    const std::vector<double> passes = report_values(report, "passes");
    ASSERT_EQ(passes.size(), 1u) << report.substr(0, 2000);
    EXPECT_LT(passes[0], 10) << "the estimation should converge before the pass limit";
    EXPECT_EQ(report_values(report, "repetitions"), std::vector<double>{passes[0] + 1});
    check_gage(dir, e, 1, upper, {side}, tolerance);

    const std::vector<double> flows = report_values(report, "flows_1");
    const std::vector<double> stored = report_values(report, "stored");
    ASSERT_FALSE(stored.empty()) << report;
    ASSERT_EQ(stored.size(), flows.size());  // every estimate, nothing else
    for (std::size_t k = 0; k < flows.size(); ++k) EXPECT_NEAR(stored[k], flows[k], 1e-3);
    // the series starts at the window start, 01JAN2001 0000
    EXPECT_EQ(report_values(report, "stored_start"),
              (std::vector<double>{static_cast<double>(test::storeread::day_number(2001, 1, 1)), 0.0}));
    std::istringstream paths(report.substr(report.find("path ")));
    std::string key, path;
    paths >> key;
    std::getline(paths, path);
    EXPECT_EQ(path, " /CREEK LOWER/ESTIMATE 3500/FLOW//15MIN/UNGA TEST/");
}

// Two gages estimated one at a time (the upper one from the main run, the lower one after a
// repetition with its own gage on and the upper gage's lateral on its estimate), and first
// both together, then one at a time: each estimate follows its left-out inflow and the final
// run the truth run at both gages.
TEST(UngagedInflow, TwoGages) {
    const double tolerance = 2.0;
    for (const bool all_at_once : {false, true}) {
        SCOPED_TRACE(all_at_once ? "all at once first" : "one at a time");
        TempDir dir;
        Estimation e;
        estimate(dir, {side, brook}, {upper, lower}, 10, tolerance, all_at_once, e);
        if (HasFatalFailure()) return;
        check_gage(dir, e, 1, upper, {side}, tolerance);
        check_gage(dir, e, 2, lower, {side, brook}, tolerance);
    }
}

// Bad gage data stop the run with a message and a non-zero exit status: a lateral whose
// estimate would be shifted to later times (a negative offset), and a gage series with a
// missing value after its first one.
TEST(UngagedInflow, BadGageDataStopTheRun) {
    std::vector<std::array<double, 3>> steady;
    for (double t = 0.0; t <= 12.0 + 1e-9; t += 1.0) steady.push_back({t, 101.0, q_base});
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* message;
    };
    const std::vector<Case> cases{
        {"negative offset",
         [](json& d) { d["interior_points"][0]["ungaged"]["laterals"][0]["lag"] = -1.0; },
         "negative time offset of an ungaged lateral inflow"},
        {"missing value inside the gage series",
         [](json& d) { d["interior_hydrographs"][0]["series"][5][2] = 3.4e38; },
         "the gage's observed series has a missing value at 5.00 hours"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        json d = estimation_plan({{upper, steady, side}}, 2, 1.0);
        c.spoil(d);
        const ChildRun run = run_child(dir, d);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_NE(run.text.find(c.message), std::string::npos) << c.what << "\n" << tail_of(run.text);
    }
}

// A repetition of the run from its saved start, with nothing changed, gives the main run's
// state, extremes, cumulative volumes and clock exactly, takes as many steps, accounts the
// volumes of the repetition only, and rewrites the same output rows; with a fixed step and
// with the adaptive step (which starts the repetition with the length chosen at the start).
TEST(UngagedInflow, RepetitionFromTheSavedStartRepeatsTheRun) {
    TempDir truth_dir;
    const ChildRun truth = run_child(truth_dir, truth_plan({side}));
    ASSERT_EQ(truth.status, 0) << tail_of(truth.text);
    const auto observed = stage_flow_series(truth_dir, upper.xs, upper.xs + 1);
    ASSERT_FALSE(observed.empty());

    struct State {
        std::vector<double> z, q, zmax, qmax, tzmax, tqmax, cumulative, totals, clock;
    };
    const auto take = [] {
        State s;
        namespace cc = mod_ccomp;
        for (long i = 1; i <= cc::z_d_a.ubound(); ++i) {
            s.z.push_back(cc::z_d_a(i));
            s.q.push_back(cc::q(i));
            s.zmax.push_back(cc::zmax(i));
            s.qmax.push_back(cc::qmax(i));
            s.tzmax.push_back(cc::time_at_zmax(i));
            s.tqmax.push_back(cc::time_at_qmax(i));
            s.cumulative.push_back(mod_un_data::q_cum_ics_a(i));
        }
        s.totals = {cvol_act.tqus, cvol_act.tqds, cvol_act.tqlat, cvol_act.tqlost};
        s.clock = {cc::t, mod_time::d_time_step_beg, mod_time::d_time_step_end, c_job_cont.hour,
                   static_cast<double>(c_job_cont.day), static_cast<double>(c_job_cont.month),
                   static_cast<double>(c_job_cont.year)};
        return s;
    };
    std::ostream* rep = nullptr;  // in the child: its report
    const auto before = [&rep](std::ostream& report) { rep = &report; };
    run_ops ops;
    ops.ungaged_control = [&rep, &take](step_state& step) {
        const State a = take();
        const int steps_main = mod_un_data::ungaged.num_time;
        // What the main run had accounted up to the saved start.
        const std::vector<double> at_start{mod_tss::tqus_tss_d_a(1), mod_tss::tqds_tss_d_a(1),
                                           mod_tss::tqlat_tss_d_a(1), mod_tss::tqlost_tss_d_a(1)};
        us_unga(step);
        const State b = take();
        const auto compare = [rep](const char* what, const std::vector<double>& x, const std::vector<double>& y) {
            *rep << "compare " << what << " " << (x == y ? 1 : 0) << "\n";
        };
        compare("stages", a.z, b.z);
        compare("flows", a.q, b.q);
        compare("highest_stages", a.zmax, b.zmax);
        compare("highest_flows", a.qmax, b.qmax);
        compare("times_of_highest_stages", a.tzmax, b.tzmax);
        compare("times_of_highest_flows", a.tqmax, b.tqmax);
        compare("cumulative_flow_volumes", a.cumulative, b.cumulative);
        // The repetition's volume accounting starts again at the saved start: its totals
        // are the main run's less what that run had accounted before it.
        bool same = true;
        for (std::size_t i = 0; i < a.totals.size(); ++i)
            same = same && std::fabs(b.totals[i] - (a.totals[i] - at_start[i])) <= 1e-9 * (1.0 + std::fabs(a.totals[i]));
        *rep << "compare volume_totals " << (same ? 1 : 0) << "\n";
        compare("clock", a.clock, b.clock);
        // The main run also recorded its step that ends at the window start.
        *rep << "steps " << steps_main - 1 << " " << mod_un_data::ungaged.num_time << "\n";
    };
    struct Case {
        const char* what;
        json adaptive;  // null: the fixed 5-minute step
    };
    const std::vector<Case> cases{
        {"fixed step", nullptr},
        {"adaptive step", {{"max_halving", 2}, {"max_doubling", 1}, {"count_to_double", 3}, {"max_courant", 1.0},
                           {"min_courant", 0.5}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        json plan = estimation_plan({{upper, observed, side}}, 1, 1.0);
        if (!c.adaptive.is_null()) plan["simulation"]["adaptive"] = c.adaptive;
        const ChildRun run = run_child(dir, plan, before, {}, ops);
        ASSERT_TRUE(test::is_finished(run.status)) << c.what << "\n" << tail_of(run.text);
        std::istringstream in(run.report);
        std::string line;
        int compared = 0;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            std::string key, what;
            int same = 0;
            l >> key >> what >> same;
            if (key != "compare") continue;
            ++compared;
            EXPECT_EQ(same, 1) << c.what << ": " << what << " differ after the repetition";
        }
        EXPECT_EQ(compared, 9) << c.what << "\n" << run.report.substr(0, 2000);
        const std::vector<double> steps = report_values(run.report, "steps");
        ASSERT_EQ(steps.size(), 2u) << c.what;
        EXPECT_EQ(steps[1], steps[0]) << c.what << ": steps recorded by the main run and the repetition";
        if (c.adaptive.is_null()) {
            EXPECT_EQ(steps[1], 144) << "12 hours of 5-minute steps";
        }

        // The output rows were rewritten, not appended: one row per 15 minutes of the window.
        std::vector<hsize_t> dims;
        const std::vector<double> t = h5_dataset(hdf_of(dir), ts + "Time", dims);
        EXPECT_EQ(t.size(), 49u) << c.what;
    }
}

}  // namespace wep::test::validation
