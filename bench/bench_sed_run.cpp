// Whole-run timing of a quasi-unsteady sediment run: one reach of N rectangular sections
// (30 ft wide, 1000 ft apart, slope 0.0005, a steady 200 cfs), C grain classes of sand and
// gravel, Engelund-Hansen capacity, the default sorting method, one flow profile of D days
// computed in daily increments (the plan builder writes one flow profile), a rating-curve
// load at the upstream section, results to the HDF5 file every 30 increments.
//
// Each case builds the plan in a temporary directory and runs it in a fresh process (this
// program started again with --run-plan), so that the peak resident memory is the run's
// own and the model state starts clean. The same rivers without sediment (an unsteady run
// of one day at a one-hour step) are run the same way for the memory baseline.
//
// The phases are timed without engine code changes: when the engine is compiled file by
// file (WEP_UNITY=OFF) this program is linked with --wrap on the routines below, so that
// every call into them from another engine file passes through a timer here. The timers
// keep a stack: the time of a routine is its own, that of the wrapped routines it calls
// taken out.
//   hydraulics   sed_profile (the steady profile with movable-bed roughness, at the
//                profile start and after a bed change beyond the update threshold) and
//                sed_hyd_q (the section hydraulics at the profile's water surface: the
//                step initialisation, the sweep's window and the geometry after a bed change)
//   capacity     sed_trans_pot (the transport capacity of a section)
//   bed change   the rest of sed_transport_init, sed_trans (the sweep: averaged
//                hydraulics of the window, bed shear, equilibrium depth, the sorting
//                method's mass balance) and sed_xsec_adj (the bed change applied to
//                the geometry and its tables)
//   other        the rest of the run: reading, set-up, output, closing
// In a unity build the calls inside one batch do not pass through the wrappers; the split
// counters are then left out (phase_split 0) and only the whole-run figures are given.
//
// Counters: years_per_cpu_min (simulated years per minute of processor time of the run
// process, which runs on one thread; pin the program to one core with taskset),
// total_s and cpu_s (the whole run), hyd_s, cap_s, bed_s, other_s (the split above, wall;
// hyd_s = profile_s + hyd_q_s),
// sed_over_hyd ((cap_s + bed_s) / hyd_s), us_per_xs_day ((hyd_s + cap_s + bed_s) per
// section and increment), profiles (calls of sed_profile), steps (calls of sed_trans),
// cap_calls, rss_MB (peak resident memory of the run process), base_rss_MB (the same
// rivers without sediment), kB_per_xs ((rss - base) per section), ok (1 when both runs
// ended normally).
//
// Build for the split: a Release build of its own with -DWEP_UNITY=OFF -DWEP_BUILD_TOOLS=ON
// -DWEP_BUILD_BENCH=ON (-DWEP_BUILD_TESTS=OFF is enough).
// Run: taskset -c 3 build/<dir>/bench_sed_run [--benchmark_filter=...]. The child runs
// with OMP_NUM_THREADS=1. bench_sed_run --write-plan SECTIONS CLASSES DAYS DIR writes the
// plan of one case and prints the arguments of WepUnsteady for it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "sed_reach.h"
#include "whole_run.h"

#ifdef WEP_BENCH_SED_WRAP
#include "sediment/bed_adjust.h"
#include "sediment/capacity.h"
#include "sediment/sed_bed_roughness.h"
#include "sediment/sed_section_hydraulics.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#endif

namespace {

using nlohmann::json;

// ---------------------------------------------------------------- phase timers
enum Phase { p_other = 0, p_profile, p_init, p_trans, p_hyd_q, p_cap, p_adj, p_count };
struct PhaseAcc {
    double s = 0.0;  // own wall seconds
    long n = 0;      // calls
};
PhaseAcc acc[p_count];
int stack[32] = {p_other};
int depth = 0;
clock_type::time_point mark = clock_type::now();

inline void phase_enter(int p) {
    const auto now = clock_type::now();
    acc[stack[depth]].s += std::chrono::duration<double>(now - mark).count();
    mark = now;
    if (depth + 1 < 32) stack[++depth] = p;
    ++acc[p].n;
}
inline void phase_leave() {
    const auto now = clock_type::now();
    acc[stack[depth]].s += std::chrono::duration<double>(now - mark).count();
    mark = now;
    if (depth > 0) --depth;
}
struct PhaseScope {
    explicit PhaseScope(int p) { phase_enter(p); }
    ~PhaseScope() { phase_leave(); }
};

}  // namespace

#ifdef WEP_BENCH_SED_WRAP
// The linker sends every call from another engine file to these; __real_ is the routine.
using namespace wep;
extern "C" {
void __real__ZN3wep11sed_profileERNS_5job_cE(job_c& jc);
void __wrap__ZN3wep11sed_profileERNS_5job_cE(job_c& jc) {
    PhaseScope s(p_profile);
    __real__ZN3wep11sed_profileERNS_5job_cE(jc);
}
void __real__ZN3wep18sed_transport_initERNS_5job_cE(job_c& job);
void __wrap__ZN3wep18sed_transport_initERNS_5job_cE(job_c& job) {
    PhaseScope s(p_init);
    __real__ZN3wep18sed_transport_initERNS_5job_cE(job);
}
void __real__ZN3wep9sed_transERNS_5job_cEb(job_c& job, bool pass_flag);
void __wrap__ZN3wep9sed_transERNS_5job_cEb(job_c& job, bool pass_flag) {
    PhaseScope s(p_trans);
    __real__ZN3wep9sed_transERNS_5job_cEb(job, pass_flag);
}
#define WEP_CAP_SYM _ZN3wep13sed_trans_potERKNS_11sed_con_recERKNS_5sed_iERKNS_7sed_staERKNS_9sed_gradeESB_RNS_5sed_cERNS_5sed_oERKNS_6Fixed1INS_14sed_class_sizeELi20EEE
#define WEP_CAT2(a, b) a##b
#define WEP_CAT(a, b) WEP_CAT2(a, b)
void WEP_CAT(__real_, WEP_CAP_SYM)(const sed_con_rec& con, const sed_i& set, const sed_sta& sta, const sed_grade& grade,
                                    const sed_grade& grade_pot, sed_c& hyd, sed_o& cap,
                                    const Fixed1<sed_class_size, 20>& class_size);
void WEP_CAT(__wrap_, WEP_CAP_SYM)(const sed_con_rec& con, const sed_i& set, const sed_sta& sta, const sed_grade& grade,
                                    const sed_grade& grade_pot, sed_c& hyd, sed_o& cap,
                                    const Fixed1<sed_class_size, 20>& class_size) {
    PhaseScope s(p_cap);
    WEP_CAT(__real_, WEP_CAP_SYM)(con, set, sta, grade, grade_pot, hyd, cap, class_size);
}
#define WEP_HYDQ_SYM _ZN3wep9sed_hyd_qERKNS_11sed_con_recERKNS_5job_cERNS_8sed_t_ctERNS_4xs_iERNS_6xs_ctlERNS_4xs_oERKNS_6Array1INS_5sed_iEEERKNS_8sed_tranERNS_5sed_cERNSE_INS_7sed_staEEERKNSE_INS_6wsprofEEE
void WEP_CAT(__real_, WEP_HYDQ_SYM)(const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_ctl& xc,
                                     xs_o& o, const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c,
                                     Array1<sed_sta>& sed_sta_a, const Array1<wsprof>& ws);
void WEP_CAT(__wrap_, WEP_HYDQ_SYM)(const sed_con_rec& con, const job_c& job, sed_t_ct& ct, xs_i& xs, xs_ctl& xc,
                                     xs_o& o, const Array1<sed_i>& sed_i_a, const sed_tran& tran, sed_c& c,
                                     Array1<sed_sta>& sed_sta_a, const Array1<wsprof>& ws) {
    PhaseScope s(p_hyd_q);
    WEP_CAT(__real_, WEP_HYDQ_SYM)(con, job, ct, xs, xc, o, sed_i_a, tran, c, sed_sta_a, ws);
}
#define WEP_ADJ_SYM _ZN3wep12sed_xsec_adjERNS_11sed_con_recERKNS_8sed_t_ctERKNS_5sed_iERNS_5sed_cERNS_6sed_xsERNS_7sed_staERNS_14sed_t_mass_recERNS_4xs_iERNS_4xs_oERNS_7se_dataESL_
void WEP_CAT(__real_, WEP_ADJ_SYM)(sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& c, sed_xs& sx,
                                    sed_sta& st, sed_t_mass_rec& tm, xs_i& xs, xs_o& o, se_data& se_entry,
                                    se_data& se_entry_br);
void WEP_CAT(__wrap_, WEP_ADJ_SYM)(sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& c, sed_xs& sx,
                                    sed_sta& st, sed_t_mass_rec& tm, xs_i& xs, xs_o& o, se_data& se_entry,
                                    se_data& se_entry_br) {
    PhaseScope s(p_adj);
    WEP_CAT(__real_, WEP_ADJ_SYM)(con, ct, set, c, sx, st, tm, xs, o, se_entry, se_entry_br);
}
}
#endif

namespace {

// ---------------------------------------------------------------- the plan
struct SedShape {
    int sections = 1000;
    int classes = 3;      // 3 (sand, classes 8 to 10) or up to 10 (classes 7 to 16)
    int days = 365;
    bool sediment = true;
};

constexpr double flow_cfs = 200.0;
constexpr double load_tons_day = 40.0;

int first_class(int classes) { return classes <= 3 ? 8 : 7; }

// Cumulative percent finer at the upper bounds of classes 1..20: an even split over the
// classes first..first+n-1.
json gradation(int classes) {
    const int k0 = first_class(classes);
    json r = json::array();
    for (int k = 1; k <= 20; ++k) {
        const int done = std::clamp(k - k0 + 1, 0, classes);
        r.push_back(100.0 * done / classes);
    }
    return r;
}

std::string date_after(int days) {  // 01JAN2001 plus days, "ddMMMyyyy,hhmm"
    static const char* mon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    int y = 2001, m = 0, d = 1 + days;
    auto len = [](int yy, int mm) {
        static const int l[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return l[mm] + (mm == 1 && ((yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0) ? 1 : 0);
    };
    while (d > len(y, m)) {
        d -= len(y, m);
        if (++m == 12) {
            m = 0;
            ++y;
        }
    }
    char b[32];
    std::snprintf(b, sizeof b, "%02d%s%04d,0000", d, mon[m], y);
    return b;
}

json sed_plan(const SedShape& s) {
    const int n = s.sections;
    auto [xs, sed_xs] = wep::bench::sed_reach_sections(n, gradation(s.classes));
    const double hours = 24.0 * (s.sediment ? s.days : 1);
    json up{{"type", "flow_hydrograph"}, {"series", {{0, flow_cfs}, {hours, flow_cfs}}}};
    json down{{"type", "normal_depth"}, {"slope", 0.0005}};
    json reach{{"name", "Main"}, {"initial_flow", flow_cfs}, {"cross_sections", xs}, {"upstream", up}, {"downstream", down}};
    json d{{"rivers", {json{{"name", "River"}, {"reaches", {reach}}}}},
           {"simulation", {{"start", "01JAN2001,0000"}, {"end", date_after(s.sediment ? s.days : 1)}, {"interval", "1HOUR"}}}};
    if (!s.sediment) return d;
    // The load: an even split over the classes at every flow.
    json lo = json::array({1.0, load_tons_day}), hi = json::array({10000.0, load_tons_day});
    const int k0 = first_class(s.classes);
    for (int k = 1; k <= 20; ++k) {
        const double f = (k >= k0 && k < k0 + s.classes) ? 1.0 / s.classes : 0.0;
        lo.push_back(f);
        hi.push_back(f);
    }
    json loads = json::array(
        {json{{"kind", "RC"}, {"river", "River"}, {"reach", "Main"}, {"station", std::to_string(1000 * n)}, {"table", {lo, hi}}}});
    d["sediment"] = json{{"transport_function", "Engelund-Hansen"},
                         {"cross_sections", sed_xs},
                         {"loads", loads},
                         {"profiles", {{{"duration", hours}, {"increment", 24}}}},
                         {"output", {{"timing_code", 1}, {"interval", 30}}}};
    return d;
}

namespace pb = wep::planbuilder;

// ---------------------------------------------------------------- the child
int run_child(const std::string& table, const std::string& run_arg, const std::string& out) {
    QuietSink sink;
    for (auto& a : acc) a = PhaseAcc{};
    depth = 0;
    mark = clock_type::now();
    const PlanRun run = run_plan(table, run_arg, sink);
    phase_enter(p_other);  // closes the last interval
    phase_leave();
    std::ofstream o(out);
    o << "ok " << (run.status == 0 && sink.finished && !sink.unstable ? 1 : 0) << "\n";
    o << "total_s " << run.wall_s << "\n" << "cpu_s " << run.cpu_s << "\n";
    o << "rss_kb " << peak_rss_kb() << "\n";
    const char* names[p_count] = {"other", "profile", "init", "trans", "hyd_q", "cap", "adj"};
    for (int p = 0; p < p_count; ++p) o << names[p] << "_s " << acc[p].s << "\n" << names[p] << "_n " << acc[p].n << "\n";
    if (run.status != 0 || !sink.finished) std::fprintf(stderr, "run failed: %s\n%s", run.error.c_str(), sink.tail().c_str());
    return 0;
}

std::map<std::string, double> build_and_run(const SedShape& s) {
    const std::filesystem::path dir = fresh_bench_dir("wepsedbench_");
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(sed_plan(s)), dir.string());
    const std::string table = (dir / f.table).string();
    const std::string out = (dir / "bench_result.txt").string();
    auto r = run_in_child(self_path, {"--run-plan", table, f.run_arg, out}, out, 1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

void BM_sed_run(benchmark::State& state) {
    SedShape s;
    s.sections = static_cast<int>(state.range(0));
    s.classes = static_cast<int>(state.range(1));
    s.days = static_cast<int>(state.range(2));
    SedShape base = s;
    base.sediment = false;
    for (auto _ : state) {
        const auto r = build_and_run(s);
        const auto b = build_and_run(base);
        auto get = [&](const char* k) {
            auto it = r.find(k);
            return it == r.end() ? 0.0 : it->second;
        };
        const double total = std::max(get("total_s"), 1e-9);
        state.SetIterationTime(total);
        const double hyd = get("profile_s") + get("hyd_q_s");
        const double cap = get("cap_s");
        const double bed = get("init_s") + get("trans_s") + get("adj_s");
        const bool split = get("trans_n") > 0;
        const double rss = get("rss_kb");
        const double base_rss = b.count("rss_kb") ? b.at("rss_kb") : 0.0;
        const bool ok = get("ok") > 0 && !r.count("child_failed") && b.count("ok") && b.at("ok") > 0 && !b.count("child_failed");
        state.counters["ok"] = ok ? 1 : 0;
        state.counters["sections"] = s.sections;
        state.counters["classes"] = s.classes;
        state.counters["days"] = s.days;
        state.counters["total_s"] = total;
        state.counters["cpu_s"] = get("cpu_s");
        state.counters["years_per_cpu_min"] = (s.days / 365.0) / (std::max(get("cpu_s"), 1e-9) / 60.0);
        state.counters["phase_split"] = split ? 1 : 0;
        if (split) {
            state.counters["hyd_s"] = hyd;
            state.counters["profile_s"] = get("profile_s");
            state.counters["hyd_q_s"] = get("hyd_q_s");
            state.counters["cap_s"] = cap;
            state.counters["bed_s"] = bed;
            state.counters["other_s"] = total - hyd - cap - bed;
            state.counters["sed_over_hyd"] = hyd > 0 ? (cap + bed) / hyd : 0.0;
            state.counters["us_per_xs_day"] = 1e6 * (hyd + cap + bed) / (double(s.sections) * s.days);
            state.counters["profiles"] = get("profile_n");
            state.counters["steps"] = get("trans_n");
            state.counters["cap_calls"] = get("cap_n");
            state.counters["hyd_q_calls"] = get("hyd_q_n");
        }
        state.counters["rss_MB"] = rss / 1024.0;
        state.counters["base_rss_MB"] = base_rss / 1024.0;
        state.counters["kB_per_xs"] = (rss - base_rss) / s.sections;
    }
}

// sections, classes, days
BENCHMARK(BM_sed_run)
    ->ArgNames({"xs", "classes", "days"})
    ->Args({500, 3, 365})
    ->Args({1000, 3, 365})
    ->Args({500, 10, 365})
    ->Args({1000, 10, 365})
    ->Args({1000, 3, 3650})
    ->Args({1000, 10, 3650})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int write_plan(int sections, int classes, int days, const std::string& dir) {
    SedShape s;
    s.sections = sections;
    s.classes = classes;
    s.days = days;
    std::filesystem::create_directories(dir);
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(sed_plan(s)), dir);
    std::printf("%s %s\n", (std::filesystem::path(dir) / f.table).string().c_str(), f.run_arg.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--run-plan") == 0) return run_child(argv[2], argv[3], argv[4]);
    if (argc == 6 && std::strcmp(argv[1], "--write-plan") == 0)
        return write_plan(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    return run_benchmarks(argc, argv);
}
