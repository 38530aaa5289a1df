// Built-in monthly regulation of the outflow of the upper great lake through its
// compensating works, run by a rule set that names the inline-structure variable
// "Lake Superior (Plan 1977A)". Metric and double precision throughout (levels m,
// flows m3/s, areas m2, times s); a gate setting is a single-precision count of gates
// open (0.5 = half a gate).
//
//   glround(v, c)           rounding to multiples of 10^c (c in -6..3), halves to the even
//                           neighbour; c = -99 leaves v; any other code stops the run
//   getarea(lake, z)        lake area at a level (constant with one table point)
//   polate(...)             linear interpolation with the persistent status code
//   gate_index(s)           column 1..17 of the gate equation for a setting
//   gate_flow(g, z)         gate equation of the works plus the non-gated 2320 m3/s
//   solve_sup(...)          water balance of the lake over a period, four fixed passes
//   swpier(...)             SW Pier level and gated flow; swpier_gate_flow(h, s)
//   outflow(...)            stage-fall equation of a connecting channel
//   midlake_route(...)      routing of the three lower lakes through a period
//   uss(q, mh)              level below the rapids for a river flow
//   getsuppreproject(...)   pre-project outflow integrated over a period
//   criteria                (private) Criteria C and B and the side-channel flow of a month
//   logit(before, after, f) the working line into the flagged message buffers
//   initparams(verbosity)   the one-time set-up with its title lines
//   monthly_result(...)     the monthly driver: input checks, plan, criteria, result line
//
// Messages of the plan and its limitations go to the detailed log by message level (the
// rate-of-change and maximum-flow adjustments from level 3, the half-gate fix's two lines at
// any level); where no field width is fixed for a value, flows are shown in 10 columns with 3
// decimals, gate settings in 5 with 2, levels in 8 with 3 and whole flows in 6 (4 for the
// largest change). The criteria log their header and checks from level 5, the pre-project
// flow and a passed Criterion C from 4, the side-channel result from 3, violations from 2,
// and "Unable to comply with Criterion B" at any level.
// Module data: lake::state (message buffers, working line, result-line fields, the
// set-up switch, the interpolation status and the pre-project flow carried between months),
// registered with the state reset.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wep::lake {

// The five message buffers, in the order of the logit flags.
enum Buffer { detailed_log = 0, standard_output = 1, standard_error = 2, compute_window = 3, regulation_output = 4 };
inline constexpr int n_buffers = 5;
inline constexpr std::array<int, n_buffers> buffer_capacity = {17003, 25, 25, 25, 25};

struct Flags {
    bool log = false, out = false, err = false, win = false, reg = false;
};
inline constexpr Flags only_log{true, false, false, false, false};
inline constexpr Flags four_buffers{true, true, true, true, false};

// Filled lines of each buffer (an empty line is ""); the counts are the vector sizes.
struct LogRecord {
    std::array<std::vector<std::string>, n_buffers> lines;
};

struct AbortRecord {
    bool flag = false;
    std::string message;
};

struct State {
    bool is_set_up = false;       // the set-up ran in this run
    int verbosity = 0;
    int polate_status = 0;        // raised to 1051 or 1052, never lowered
    double preproj_last_flow = 0; // last flow of the pre-project integration (m3/s)
    // Criteria switches and rounding codes, set by the set-up: level rounding, flow
    // rounding, rounding of the routing increments, pre-project method (1 equation at the
    // mean level, 2 integration over the month), Criterion B method (1 flow rounded to tens,
    // 2 the whole flow, which may not fall below the pre-project flow).
    std::array<int, 5> supcrt{-2, 0, -4, 1, 1};
    LogRecord buffers;            // the current call's messages
    std::string wk;               // working line
    std::string supout;           // result-line fields, 192 characters
    LogRecord month_log;          // what the rule evaluator got back from the last month
    AbortRecord month_abort;
};
extern State state;

// Result-line fields (1-based first position, width) within state.supout.
struct Field {
    int pos, width;
};
inline constexpr Field f_preprj{1, 6}, f_baleq{7, 8}, f_gated{15, 6}, f_plan{21, 6}, f_bom{27, 8}, f_swpier{35, 8},
    f_sidech{43, 6}, f_codes{49, 24};
void put_field(Field f, const std::string& text);
std::string field(Field f);

// Rounding codes of the regulation.
inline constexpr int levround = -2, flowround = 0, swpround = -4;
inline constexpr int plan_lev_round = -2, plan_flow_round = 0, plan_fine_round = -4;
inline constexpr int secs_in_month = 2629746;
inline constexpr double non_gated_flow = 2320.0;

double glround(double v, int code);
double getarea(int lake, double level);
double polate(double x1, double y1, double x2, double y2, double x, int msglevel);
int gate_index(float s);
double gate_flow(int g, double level);
// Water balance of the lake from level b with net supply n over t seconds. A setting s > 0
// gives the outflow q of that setting; s <= 0 keeps the given q.
void solve_sup(double b, double n, double t, float s, int cq, int cl, double& e, double& q, double& m,
               AbortRecord& ab);
void swpier(double level, int month, float s, int qn, int c, int method, double& h, double& g);
double swpier_gate_flow(double h, float s);
double outflow(double zu, double zd, const std::array<double, 6>& eq, AbortRecord& ab);
void midlake_route(double t, int nmh, int nsc, int ner, double mhb, double scb, double erb, int rmh, int rsc, int rer,
                   int cq, int ci, int cf, int n, double& mhe, double& sce, double& ere, double& mh_mean,
                   AbortRecord& ab);
inline constexpr std::array<double, 6> eq_sup{824.7, 181.43, 1.5, 0.0, 1.0, 0.0};
inline constexpr std::array<double, 6> eq_mh{46.4, 165.83, 2.0, 0.5, 0.5, -0.02};
inline constexpr std::array<double, 6> eq_sc{70.7, 165.94, 2.0, 0.5, 1.0, -0.01};
inline constexpr std::array<double, 6> eq_er{616.7, 169.75, 1.5, 0.0, 1.0, 0.0};
inline constexpr double er_down_level = 171.16;

// Pre-project outflow over a period: the 1887 equation integrated from beginning level b
// with net supply n over t seconds in increments of at most 12 hours; gives the mean flow
// and the time-mean level. The last flow carries into the next call (state).
void getsuppreproject(double b, double n, double t, int msglevel, int month, double& flow, double& mean);

// US Slip level by bisection for a river flow q and a lower-lake level mh (-9999 when mh
// is 172.3 or less); a bisection that does not settle in 99 passes stops the run.
double uss(long q, double mh);

void logit(int before, int after, Flags f);
const char* month_name(int month);  // "???" outside 1..12

// The one-time set-up; returns its messages.
LogRecord initparams(int verbosity);

struct MonthResult {
    double outflow = -9999.0;
    float gates = -9999.0f;
    int32_t side_channel = -9999;
};
// One month of the regulation from the beginning-of-month levels and last month's flow
// and gate setting; fills log (the call's messages) and ab.
MonthResult monthly_result(int month, int year, double prev_flow, float prev_gates, double sup, double mh, double sc,
                           double er, LogRecord& log, AbortRecord& ab);

}  // namespace wep::lake
