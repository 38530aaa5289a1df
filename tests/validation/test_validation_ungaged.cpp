// Estimation of an ungaged lateral inflow from a gage's observed series.
//
// Truth: a run of a one-reach plan with a known lateral inflow gives the stage and flow at a
// gage downstream of it; the same plan without that inflow, with the gage's series and an
// ungaged lateral at the inflow's place, must estimate the inflow back. Norms: the Part's
// criterion (root-mean-square flow added at the gage at most the tolerance), the estimated
// series against the left-out hydrograph, and the final run's flows against the truth run's.
// Restore: a repetition of the run from its saved start with nothing changed must give the
// main run's state and totals exactly.
// Every whole run goes into a child process of its own (fork), so that no module state of
// one run leaks into the next.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "core/run_stop.h"
#include "qvx/store_standin.h"
#include "run/run_repeat.h"
#include "run/ungaged.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "validation/validation_fixture.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;

constexpr int num_xs = 9;                // sections at stations 4000, 3500, ... 0
constexpr int gage_xs = 5;               // section just upstream of the gage (station 2000)
constexpr double q_base = 300.0;         // cfs
constexpr double peak = 200.0;           // cfs, peak of the left-out inflow

// The left-out lateral inflow at station 3500: a triangle from 1 h to 7 h peaking at 4 h.
double true_lateral(double t) {
    if (t <= 1.0 || t >= 7.0) return 0.0;
    return t <= 4.0 ? peak * (t - 1.0) / 3.0 : peak * (7.0 - t) / 3.0;
}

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
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}, {"hydrograph_output", "15MIN"}, {"mapping_output", "15MIN"}}}};
}

json truth_plan() {
    json d = base_plan();
    json series = json::array();
    for (double t = 0.0; t <= 12.0 + 1e-9; t += 0.5) series.push_back(json::array({t, true_lateral(t)}));
    d["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "3500"}, {"name", "Side"}, {"series", series}}};
    return d;
}

// The plan without the inflow: the gage after station 2000 follows the observed stage there
// and flow at the next section; its ungaged lateral is at the inflow's place.
json estimation_plan(const std::vector<std::array<double, 3>>& observed, int max_passes, double tolerance) {
    json d = base_plan();
    json series = json::array();
    for (const auto& [t, z, q] : observed) series.push_back(json::array({t, z, q}));
    d["interior_hydrographs"] = {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "2000"}, {"kind", "stage_and_flow"},
                                  {"switch_time", 100}, {"series", series}}};
    d["interior_points"] = {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "2000"}, {"gage", true},
                             {"ungaged", {{"averaging_window", 0.25},
                                          {"laterals", {{{"river", "Creek"}, {"reach", "Lower"}, {"station", "3500"},
                                                         {"name", "Side estimate"}}}}}}}};
    d["ungaged"] = {{"max_passes", max_passes}, {"tolerance", tolerance}};
    return d;
}

struct ChildRun {
    int status = -1;
    std::string text;    // host lines
    std::string report;  // what the child wrote
};

// Builds desc in dir and runs it in a child process with dir as its working directory;
// before_run may replace hooks in the child; after_run writes the child's report.
ChildRun run_child(const TempDir& dir, const json& desc, const std::function<void(std::ostream&)>& before_run = {},
                   const std::function<void(std::ostream&)>& after_run = {}) {
    const auto files = planbuilder::build_plan(planbuilder::parse_description(desc), dir.path().string());
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 99;
        {
            CaptureOutput out;
            std::ofstream report(dir.file("report.txt"));
            try {
                std::filesystem::current_path(dir.path());
                units::close_all();
                file_set_hooks::read_sizes = read_siz;
                store_standin::reset();
                if (before_run) before_run(report);
                status = run_program({dir.file(files.table), files.run_arg});
                if (after_run) after_run(report);
            } catch (const RunStop& e) {
                status = e.exit_status() == 0 ? 98 : e.exit_status();
            } catch (const std::exception&) {
                status = 97;
            }
            std::ofstream(dir.file("host.txt")) << out.text();
        }
        _exit(status);
    }
    ChildRun r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    const auto slurp = [](const std::string& p) {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    r.text = slurp(dir.file("host.txt"));
    r.report = slurp(dir.file("report.txt"));
    return r;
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

// Numbers after a key word in a report ("key v1 v2 ...").
std::vector<double> report_values(const std::string& report, const std::string& key) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string k;
        l >> k;
        if (k != key) continue;
        std::vector<double> v;
        double x = 0;
        while (l >> x) v.push_back(x);
        return v;
    }
    return {};
}

}  // namespace

// The left-out inflow is estimated back: the estimation converges by the Part's criterion,
// the estimated series follows the left-out hydrograph, the final run (gage off, lateral on
// its estimate) reproduces the truth run's flows, and the estimate goes to the store.
TEST(UngagedInflow, LeftOutInflowIsEstimatedFromTheGage) {
    TempDir truth_dir;
    const ChildRun truth = run_child(truth_dir, truth_plan());
    ASSERT_EQ(truth.status, 0) << tail_of(truth.text);
    const auto observed = stage_flow_series(truth_dir, gage_xs, gage_xs + 1);
    ASSERT_GT(observed.size(), 40u);

    const double tolerance = 2.0;  // cfs, 1% of the inflow's peak
    TempDir dir;
    static int repetitions = 0;  // in the child: repetitions from the saved start
    const auto count_repetitions = [](std::ostream&) {
        const auto rewind = run_standin::hdf_blocks_rewind;
        run_standin::hdf_blocks_rewind = [rewind] {
            ++repetitions;
            rewind();
        };
    };
    const ChildRun run = run_child(dir, estimation_plan(observed, 10, tolerance), count_repetitions, [](std::ostream& rep) {
        const ungaged_rec& c = mod_un_data::ungaged;
        rep << "repetitions " << repetitions << "\n";
        unga& g = mod_un_data::unga_a(1);
        rep << "passes " << c.pass << "\n";
        rep << "converged " << (g.is_converged ? 1 : 0) << "\n";
        ungaged_rec copy = c;
        rep << "rms " << ungaged_q_check(g, copy) << "\n";
        const hydro_lat& lat = mod_un_data::hydro_lat_a(g.lat_a(1));
        rep << "num " << lat.num_unga_t << " " << g.num_interval << "\n";
        rep << "times";
        for (int k = 1; k <= lat.num_unga_t; ++k) rep << " " << lat.unga_time_a(k);
        rep << "\nflows";
        for (int k = 1; k <= lat.num_unga_t; ++k) rep << " " << lat.unga_q_a(k);
        rep << "\ngage_on " << (mod_un_data::hydro_kib_a(g.kib).is_unga ? 1 : 0) << "\n";
        for (const auto& call : store_standin::calls())
            if (call.name == "zsrts") {
                rep << "stored";
                for (double v : call.numbers) rep << " " << v;
                rep << "\npath " << (call.texts.empty() ? "" : call.texts[0]) << "\n";
            }
    });
    ASSERT_EQ(run.status, 0) << tail_of(run.text);

    const std::vector<double> passes = report_values(run.report, "passes");
    const std::vector<double> rms = report_values(run.report, "rms");
    ASSERT_EQ(passes.size(), 1u) << run.report.substr(0, 2000);
    EXPECT_LT(passes[0], 10) << "the estimation should converge before the pass limit";
    // One repetition per pass and the final run with the gage off.
    EXPECT_EQ(report_values(run.report, "repetitions"), std::vector<double>{passes[0] + 1});
    EXPECT_EQ(report_values(run.report, "converged"), std::vector<double>{1});
    ASSERT_EQ(rms.size(), 1u);
    EXPECT_LE(rms[0], tolerance) << "root-mean-square flow added at the gage";
    EXPECT_EQ(report_values(run.report, "gage_on"), std::vector<double>{0}) << "the final run has every gage off";

    // The estimate against the left-out inflow: RMS difference within 3% of its peak.
    const std::vector<double> times = report_values(run.report, "times");
    const std::vector<double> flows = report_values(run.report, "flows");
    ASSERT_EQ(times.size(), flows.size());
    ASSERT_GT(times.size(), 48u);
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        if (times[k] > 12.0) break;
        const double d = flows[k] - true_lateral(times[k]);
        sum += d * d;
        ++count;
    }
    EXPECT_LT(std::sqrt(sum / count), 0.03 * peak) << "RMS error of the estimated inflow";

    // The final run against the truth run, at every output time: the flow below the gage
    // within the change of the inflow over one computation step (the estimate is placed at
    // the gage's time, a few minutes after the inflow entered), the stage within 0.02 ft.
    const auto final_series = stage_flow_series(dir, gage_xs, gage_xs + 1);
    ASSERT_EQ(final_series.size(), observed.size());
    double worst_q = 0.0, worst_z = 0.0;
    for (std::size_t k = 0; k < observed.size(); ++k) {
        worst_q = std::max(worst_q, std::fabs(final_series[k][2] - observed[k][2]));
        worst_z = std::max(worst_z, std::fabs(final_series[k][1] - observed[k][1]));
    }
    EXPECT_LT(worst_q, peak / 3.0 * (5.0 / 60.0)) << "largest flow difference below the gage";
    EXPECT_LT(worst_z, 0.02) << "largest stage difference at the gage";

    // The store holds the estimated series as it stands.
    const std::vector<double> stored = report_values(run.report, "stored");
    ASSERT_FALSE(stored.empty());
    ASSERT_GE(stored.size(), flows.size());
    for (std::size_t k = 0; k < flows.size(); ++k) EXPECT_NEAR(stored[stored.size() - flows.size() + k], flows[k], 1e-3);
    std::istringstream paths(run.report.substr(run.report.find("path ")));
    std::string key, path;
    paths >> key;
    std::getline(paths, path);
    EXPECT_EQ(path, " /Creek Lower/Side estimate/FLOW///UNGA TEST/");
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
        json d = estimation_plan(steady, 2, 1.0);
        c.spoil(d);
        const ChildRun run = run_child(dir, d);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_NE(run.text.find(c.message), std::string::npos) << c.what << "\n" << tail_of(run.text);
    }
}

// A repetition of the run from its saved start, with nothing changed, gives the main run's
// state, extremes, cumulative volumes and clock exactly, accounts the volumes of the
// repetition only, and rewrites the same output rows.
TEST(UngagedInflow, RepetitionFromTheSavedStartRepeatsTheRun) {
    TempDir truth_dir;
    const ChildRun truth = run_child(truth_dir, truth_plan());
    ASSERT_EQ(truth.status, 0) << tail_of(truth.text);
    const auto observed = stage_flow_series(truth_dir, gage_xs, gage_xs + 1);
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
    TempDir dir;
    const auto before = [&take](std::ostream& rep) {
        run_standin::ungaged_control = [&rep, &take] {
            const State a = take();
            // What the main run had accounted up to the saved start.
            const std::vector<double> at_start{mod_tss::tqus_tss_d_a(1), mod_tss::tqds_tss_d_a(1),
                                               mod_tss::tqlat_tss_d_a(1), mod_tss::tqlost_tss_d_a(1)};
            us_unga();
            const State b = take();
            const auto compare = [&rep](const char* what, const std::vector<double>& x, const std::vector<double>& y) {
                rep << "compare " << what << " " << (x == y ? 1 : 0) << "\n";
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
            rep << "compare volume_totals " << (same ? 1 : 0) << "\n";
            compare("clock", a.clock, b.clock);
            rep << "steps " << mod_un_data::ungaged.num_time << "\n";
        };
    };
    const ChildRun run = run_child(dir, estimation_plan(observed, 1, 1.0), before);
    ASSERT_EQ(run.status, 0) << tail_of(run.text);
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
        EXPECT_EQ(same, 1) << what << " differ after the repetition";
    }
    EXPECT_EQ(compared, 9) << run.report.substr(0, 2000);
    // 12 hours of 5-minute steps recorded by the repetition.
    EXPECT_EQ(report_values(run.report, "steps"), std::vector<double>{144});

    // The output rows were rewritten, not appended: one row per 15 minutes of the window.
    std::vector<hsize_t> dims;
    const std::vector<double> t = h5_dataset(hdf_of(dir), ts + "Time", dims);
    EXPECT_EQ(t.size(), 49u);
}

}  // namespace wep::test::validation
