// Options of an unsteady run and the running state of its time-step control
// (module mod_un_con): adaptive step, step-divisor series, time slicing, restart,
// print switches, exchange-file ("QW") switches, Froude reduction.

#include "state/run_options.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/markers.h"
#include "services/mod_writ.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/unsteady_series.h"
#include "core/state_reset.h"

namespace wep::mod_un_con {

// Sets and tracks the length of the computation step in an unsteady run, through module variables
// that the functions below read and change. For the adaptive step, adapt_setup turns the user's
// step and its halving and doubling counts into a base step and power-of-two divisors,
// adapt_first_step starts the counters, and adapt_next_step moves the divisor by a state code;
// they must run in that order. A second group works out how many slices one step is cut into, from
// flow changes, a time window or a count carried over. Small helpers cover the Froude factor,
// output timing and input checks.
bool is_adapt_time_step = false;
// Changes meaning during setup: on entry to adapt_setup it is a number of halvings (0 to 30),
// afterwards the largest divisor of the base step, a power of two.
int32_t adapt_time_step_slice_max = 0;
int32_t adapt_time_step_slice_double = 0;
int32_t adapt_time_step_nsteps_min = 0;
float adapt_time_step_courant_max = 0.0f;
float adapt_time_step_courant_min = 0.0f;
bool is_courant_travel_time = false;
bool is_courant_residence_time = false;
// Current divisor: the step is d_time_delta_norm divided by this, so 1 means the full base step.
int32_t adapt_time_step_slice = 1;
int32_t adapt_time_step_slice_current = 0;
// Progress counted in smallest steps, each the base step divided by adapt_time_step_slice_max.
int32_t adapt_time_step_slice_count = 0;
// Steps in a row without a request to halve or hold; a change of divisor sets it back to 0.
int32_t adapt_time_step_nsteps = 0;
int32_t adapt_time_step_state = 0;
// Forecast of the next step length, which assumes a doubling as soon as the count of quiet steps
// would allow one.
float d_adapt_time_step_delta_next = 0.0f;

bool is_time_ts_slice = false;
int32_t time_ts_slice_num = 0;
// Start hours in increasing order; entry k goes with divisor k of time_ts_slice_int_a.
Array1<double> time_ts_slice_hr_a;
Array1<int32_t> time_ts_slice_int_a;

bool is_time_slicing = true;
float time_slice_delta_min = 0.0f;
int32_t num_time_slice_iter_crit = 18;
int32_t nsteps_time_slice_max = 8;
bool is_time_slice_final = false;
bool is_hydro_q_critical = false;
bool is_time_slice_window = false;
float time_slice_window_start = 0.0f;
float time_slice_window_end = 0.0f;
float time_slice_window_delta = 0.0f;
int32_t time_slice_window_nsteps_prev = 0;
bool is_time_slice_window_prev_converge = true;
bool is_time_slice_window_prev_prev_converge = true;

bool is_write_restart = false;
bool is_initial_restart = false;
std::string file_initial_restart;

bool is_input_ts_print = false;
bool is_parameter_print = false;
bool is_table_print = false;
bool is_bco_print = false;

bool is_qw_write = false;
float time_qw_start = -undefined;
float time_qw_end = -undefined;
bool is_qw_wsel = false, is_qw_flow = false, is_qw_lat = false;
bool is_qw_wsel_err = false, is_qw_flow_err = false, is_qw_depth = false, is_qw_invert = false;
bool is_qw_vel_ch = false, is_qw_vel_total = false, is_qw_courant_ch = false, is_qw_courant_total = false;
bool is_qw_matrix = false;
bool is_qw_text = false;

bool is_use_froude_reduction = false;
float m_power_froude = 0.0f;
float max_froude = 0.0f;
float fr_ratio = 0.0f;

bool is_junction_standard_step = false;
bool is_keep_store_wsel_warmup = false;
bool is_icond_all_done = false;
double tabinc_db = 0.0;
int32_t qvx_mlevel = 0;
float lw_zero_flow_head_min = 0.0f;
float lw_zero_flow_head_max = 0.0f;
bool is_unsteady_d = false;
Array1<float> z_prev_a;
Array1<float> froude_a;

namespace {
constexpr double tol_h = 2.7777777e-8;     // 0.0001 s in hours
constexpr float quotient_cap = 1048576.0f;  // 2^20: largest slice quotient taken

float clamp_quotient(float q) {
    // NaN needs its own test because std::max and std::min would pass it through, and converting
    // NaN or a huge float to int32_t is undefined. Here it counts as the largest quotient.
    if (std::isnan(q)) return quotient_cap;
    return std::min(std::max(q, 0.0f), quotient_cap);
}

[[noreturn]] void bad_count(const std::string& plan_file, const char* attribute, int32_t v) {
    mod_writ::error_stop(std::vector<std::string>{
        " The plan file " + plan_file + " gives attribute \"" + attribute + "\" = " + std::to_string(v) + ".",
        " The number of halvings or doublings of the time step must lie between 0 and 30."});
}
}  // namespace

void mod_prev_alloc(int32_t ncs) {
    z_prev_a.allocate(std::max<int32_t>(ncs, 0));
    froude_a.allocate(std::max<int32_t>(ncs, 0));
}

// Derives the base step, the smallest step and the first step, all in hours. With dt_u 0.1, h 1,
// two doublings and one halving, the wanted maximum is 0.4 and the minimum 0.05; the base step
// becomes 0.5, the largest divisor 16 and the starting divisor 8, so the result is {0.5, 0.03125,
// 0.0625}. It overwrites adapt_time_step_slice_max, so that variable must hold the halving count
// again before another call.
adapt_bounds adapt_setup(double dt_u, double h, const std::string& plan_file) {
    if (adapt_time_step_slice_max < 0 || adapt_time_step_slice_max > 30)
        bad_count(plan_file, "Computation Time Step Max Halving", adapt_time_step_slice_max);
    if (adapt_time_step_slice_double < 0 || adapt_time_step_slice_double > 30)
        bad_count(plan_file, "Computation Time Step Max Doubling", adapt_time_step_slice_double);
    if (h <= 0.0 || h > 24.0) h = 24.0;
    double maximum = std::ldexp(dt_u, adapt_time_step_slice_double);
    const double minimum = std::ldexp(dt_u, -adapt_time_step_slice_max);
    if (h <= maximum) {
        maximum = h;
    } else {
        // Stretches the maximum so that a whole number of base steps fills h: 1 / 0.4 = 2.5 is cut
        // to 2, giving 0.5. The tolerance keeps a quotient just under a whole number from losing
        // one.
        maximum = h / std::trunc(h / maximum + tol_h);
    }
    mod_time::d_time_delta_norm = maximum;
    double s = maximum;
    int32_t k = 0;
    // Halves until the step is no longer than the minimum, within the tolerance, so the smallest
    // step can end up below what the user's halvings give.
    while (minimum <= s - tol_h) {
        s /= 2.0;
        ++k;
    }
    adapt_time_step_slice_max = 1 << k;
    s = dt_u;
    int32_t l = 0;
    // Counts doublings of the user's step until it reaches the base step. Dividing the base step
    // by that power of two gives a first step no longer than the user's, within the tolerance.
    while (maximum >= s + tol_h) {
        s *= 2.0;
        ++l;
    }
    adapt_time_step_slice = 1 << l;
    const double step = maximum / adapt_time_step_slice;
    mod_time::d_time_delta = step;
    d_adapt_time_step_delta_next =
        static_cast<float>(adapt_time_step_nsteps_min < 2 && adapt_time_step_slice > 1 ? 2.0 * step : step);
    return {maximum, maximum / adapt_time_step_slice_max, step};
}

adapt_step adapt_first_step() {
    adapt_step r;
    r.step = mod_time::d_time_delta_norm / adapt_time_step_slice;
    adapt_time_step_slice_current = 1;
    adapt_time_step_slice_count = adapt_time_step_slice_max / adapt_time_step_slice;
    return r;
}

// State 2 asks for a shorter step, 1 holds the length, and other values count as a quiet step that
// may lead to a longer one. Without control the divisor stays and the step is not fitted to the
// stop time, though the state and the progress count are still updated.
adapt_step adapt_next_step(int32_t s, bool controlled) {
    adapt_step r;
    const double base = mod_time::d_time_delta_norm;
    adapt_time_step_state = s;
    const int32_t slice_before = adapt_time_step_slice;
    if (!controlled) {
        r.step = base / adapt_time_step_slice;
    } else {
        if (s == 2) {
            // At the largest divisor the step cannot shrink further, but the quiet count still
            // restarts.
            if (adapt_time_step_slice < adapt_time_step_slice_max) {
                adapt_time_step_slice *= 2;
                // The position scales with the divisor so that it marks the same time: 3 of 4
                // becomes 6 of 8.
                adapt_time_step_slice_current *= 2;
            }
            adapt_time_step_nsteps = 0;
        } else if (s == 1) {
            adapt_time_step_nsteps = 0;
        } else {
            adapt_time_step_nsteps += 1;
            if (adapt_time_step_slice > 1 && adapt_time_step_nsteps >= adapt_time_step_nsteps_min &&
                adapt_time_step_slice_count % 2 == 0) {
                adapt_time_step_slice /= 2;
                adapt_time_step_slice_current /= 2;
                // A further doubling has to earn its own run of quiet steps; with a minimum of 3,
                // the third one from here is the earliest.
                adapt_time_step_nsteps = 0;
            }
        }
        if (adapt_time_step_slice == 1) {
            r.step = base;
            adapt_time_step_slice_current = 0;
            d_adapt_time_step_delta_next = static_cast<float>(base);
        } else {
            adapt_time_step_slice_current += 1;
            if (adapt_time_step_slice_current == adapt_time_step_slice) adapt_time_step_slice_current = 0;
            r.step = base / adapt_time_step_slice;
            d_adapt_time_step_delta_next = static_cast<float>(
                adapt_time_step_nsteps + 1 >= adapt_time_step_nsteps_min ? 2.0 * r.step : r.step);
        }
        const double t_end = mod_time::d_time_step_end;
        // Ends the run exactly at the stop time without a tiny last step. With a step of 0.1 h,
        // 0.12 h left is taken in one step, while 0.13 h left gives a normal step first. The
        // divisor and counters are not adapted to the fitted length.
        if (mod_time::d_time_stop <= t_end + 1.25 * r.step) {
            r.step = mod_time::d_time_stop - t_end;
            r.fitted_to_stop = true;
        }
        r.slice_changed = adapt_time_step_slice != slice_before;
    }
    adapt_time_step_slice_count += adapt_time_step_slice_max / adapt_time_step_slice;
    if (adapt_time_step_slice_count == adapt_time_step_slice_max) adapt_time_step_slice_count = 0;
    return r;
}

// Uses the last series entry that starts at or before t_end, and the undivided base step before
// the first entry or with no series. With starts 0 and 10 and divisors 2 and 4, t_end = 10 gives
// base / 4; the small offset lets a time rounded just below 10 count as 10.
double ts_slice_step(double base, double t_end) {
    const double t = t_end + 2.7777777e-9;
    if (time_ts_slice_num < 1 || t < time_ts_slice_hr_a(1)) return base;
    int32_t k = 1;
    while (k < time_ts_slice_num && time_ts_slice_hr_a(k + 1) <= t) ++k;
    return base / time_ts_slice_int_a(k);
}

// The largest slice count divides the step, so it is at least 1 (a step shorter than the
// shortest sub-step is computed whole).
int32_t slice_max_setup(float dt_warmup) {
    // Without a minimum sub-step only the numeric cap limits the slices.
    if (time_slice_delta_min <= 0.0f) return static_cast<int32_t>(quotient_cap);
    // The small margin keeps a float quotient that should be whole from being truncated to one
    // less.
    const float q = dt_warmup * (1.0f + 1e-4f) / time_slice_delta_min;
    return std::max(1, static_cast<int32_t>(clamp_quotient(q)));
}

// Rounds to the nearest count where slice_max_setup truncates: a quotient of 2.5 gives 3 here and
// 2 there.
int32_t slice_max_after_warmup(double base) {
    if (time_slice_delta_min <= 0.0f) return static_cast<int32_t>(quotient_cap);
    const double q = base * (1.0 + 1e-4) / time_slice_delta_min;
    return std::max(1, static_cast<int32_t>(std::round(clamp_quotient(static_cast<float>(q)))));
}

// Slices needed to keep the change per slice below c: a change of 250 against 100 gives 3. A
// change up to c, a criterion that is not positive, or NaN gives 0, meaning no request.
int32_t slice_count_for_change(float d, float c) {
    if (!(d > c) || !(c > 0.0f)) return 0;
    return static_cast<int32_t>(clamp_quotient(d / c)) + 1;
}

int32_t slice_count_window(double step, double t_end) {
    if (!is_time_slice_window) return 0;
    // The window excludes its start and includes its end, so a t_end equal to the start asks for
    // no slices.
    if (!(time_slice_window_start < t_end && t_end <= time_slice_window_end)) return 0;
    if (time_slice_window_delta <= 0.0f) return preset_slice_limit;
    const double q = step * (1.0 + 1e-4) / time_slice_window_delta;
    return static_cast<int32_t>(clamp_quotient(static_cast<float>(q)));
}

// Takes the largest count asked for by any flow criterion or by the window, up to
// preset_slice_limit; 0 means no slicing is preset.
int32_t preset_slices(double step, double base, double t_end) {
    if (!(is_hydro_q_critical || is_time_slice_window)) return 0;
    int32_t n = 0;
    auto active = [](bool on, float c) { return on && c > 0.0f && c < 1e38f; };
    auto take = [&](float d, float c) { n = std::max(n, slice_count_for_change(d, c)); };
    const float scale = base > 0.0 ? static_cast<float>(step / base) : 1.0f;
    using namespace mod_un_data;
    for (int32_t k = 1; k <= std::min<int32_t>(total_un.n_hydro, hydro_a.ubound()); ++k) {
        const hydro& h = hydro_a(k);
        if (!active(h.is_flow_crit, h.flow_change_crit)) continue;
        if (h.ics < 1 || h.ics > mod_ccomp::q.ubound()) continue;
        // Compares the boundary flow with the flow now held at its cross section, so this jump is
        // not scaled by the step.
        take(std::fabs(h.flow - mod_ccomp::q(h.ics)), h.flow_change_crit);
    }
    for (int32_t k = 1; k <= std::min<int32_t>(lat_total, hydro_lat_a.ubound()); ++k) {
        const hydro_lat& h = hydro_lat_a(k);
        if (!active(h.is_flow_crit, h.flow_change_crit) || h.pt_now < 2 || h.pt_now > h.flow_a.ubound()) continue;
        // The difference between neighbouring series values is scaled to the actual step: 40 with
        // a step of a quarter of the base counts as 10. Position 1 has no predecessor, hence the
        // test for pt_now below 2.
        take(std::fabs(h.flow_a(h.pt_now) - h.flow_a(h.pt_now - 1)) * scale, h.flow_change_crit);
    }
    for (int32_t k = 1; k <= std::min<int32_t>(other_total, hydro_other_a.ubound()); ++k) {
        const hydro_other& h = hydro_other_a(k);
        if (!active(h.is_flow_crit, h.flow_change_crit) || h.pt_now < 2 || h.pt_now > h.value_a.ubound()) continue;
        take(std::fabs(h.value_a(h.pt_now) - h.value_a(h.pt_now - 1)) * scale, h.flow_change_crit);
    }
    n = std::max(n, slice_count_window(step, t_end));
    return std::min(n, preset_slice_limit);
}

// Starts from the previous slice count and halves it once the last two results both converged, so
// 8 fades to 4, 2, 1 and 0 over successive calls. Each call shifts the convergence history, so
// call it once per step.
int32_t carried_slices() {
    int32_t c = time_slice_window_nsteps_prev;
    if (c >= 1 && is_time_slice_window_prev_prev_converge && is_time_slice_window_prev_converge) {
        c /= 2;
        time_slice_window_nsteps_prev = c;
    }
    is_time_slice_window_prev_prev_converge = is_time_slice_window_prev_converge;
    // Presumes convergence; a failure has to clear this flag before the next call to stop the
    // halving.
    is_time_slice_window_prev_converge = true;
    return c;
}

int32_t next_slice_try(int32_t n) { return std::min(2 * n, nsteps_time_slice_max); }

int32_t slice_iter_crit(int32_t n, int32_t iter_max) { return (n < 1 || n > iter_max) ? iter_max : n; }

float froude_factor(float fr1, float fr2) {
    if (!is_use_froude_reduction) return 1.0f;
    // Weights the larger and smaller Froude numbers: with fr_ratio 0.5, values 0.4 and 0.8 give
    // 0.6. With max_froude 1 and power 2 the factor is then 1 - 0.36 = 0.64.
    const float fr = fr_ratio * std::max(fr1, fr2) + (1.0f - fr_ratio) * std::min(fr1, fr2);
    // Returning here also avoids a division by zero when max_froude is 0 and the Froude numbers
    // are not negative.
    if (fr >= max_froude) return 0.0f;
    return 1.0f - std::pow(fr / max_froude, m_power_froude);
}

int32_t qw_values_per_section() {
    const bool sw[] = {is_qw_wsel,   is_qw_flow,    is_qw_lat,       is_qw_wsel_err,   is_qw_flow_err,     is_qw_depth,
                       is_qw_invert, is_qw_vel_ch,  is_qw_vel_total, is_qw_courant_ch, is_qw_courant_total};
    int32_t n = 0;
    for (bool b : sw) n += b ? 1 : 0;
    // The matrix adds 20 values, so stage, flow and matrix together give 22; is_qw_text does not
    // change the count.
    return n + (is_qw_matrix ? 20 : 0);
}

bool hydro_output_due(double& clock, double t_beg, double dt, int32_t month_beg, int32_t month_end) {
    const bool monthly = tabinc_db > 600.0 && tabinc_db < 1000.0;
    // An interval between 600 and 1000 means output at each change of month, not by the clock.
    // Otherwise output falls due up to a third of a step early, so that rounding does not delay it
    // by a step.
    const bool due = monthly ? (month_beg != month_end && t_beg > 0.0) : (clock <= t_beg + dt / 3.0);
    // Counts on from the actual output time, not from the old clock: output at 0.95 with interval
    // 1 sets the clock to 1.95.
    if (due) clock = t_beg + tabinc_db;
    return due;
}

void check_restart_warmup(bool write_restart, float t_restart, int32_t n_warmup) {
    // Stops only for a restart at exactly hour 0 with no warm-up steps; other combinations pass.
    if (!(write_restart && t_restart == 0.0f && n_warmup == 0)) return;
    mod_writ::error_stop(std::vector<std::string>{
        "FONT= RED LARGE", "", "ERROR with Restart file/Warmup period", "FONT= RED", "", "",
        "The Model has zero warm up time steps but the user has selected",
        "to write a Restart file at time = 0.0 hours.",
        "The number of warm up time steps should be at least one,",
        "or the Restart file should be written out later.", "Program execution halted"});
}

void stop_time_slicing_sediment() {
    mod_writ::error_stop(std::vector<std::string>{
        "****", "", "Unsteady flow sediment does not currently support time slicing.", "", "****", ""});
}

}  // namespace wep::mod_un_con

namespace wep::mod_un_con {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(z_prev_a, froude_a, adapt_time_step_slice, adapt_time_step_slice_max, adapt_time_step_slice_current,
                 adapt_time_step_slice_count, adapt_time_step_state, adapt_time_step_nsteps, adapt_time_step_nsteps_min,
                 d_adapt_time_step_delta_next, time_ts_slice_num, time_ts_slice_hr_a, time_ts_slice_int_a,
                 time_slice_delta_min, is_time_slice_window, time_slice_window_start, time_slice_window_end,
                 time_slice_window_delta, is_hydro_q_critical, time_slice_window_nsteps_prev,
                 is_time_slice_window_prev_prev_converge, is_time_slice_window_prev_converge, nsteps_time_slice_max,
                 is_use_froude_reduction, fr_ratio, max_froude, m_power_froude, is_qw_wsel, is_qw_flow, is_qw_lat,
                 is_qw_wsel_err, is_qw_flow_err, is_qw_depth, is_qw_invert, is_qw_vel_ch, is_qw_vel_total,
                 is_qw_courant_ch, is_qw_courant_total, is_qw_matrix, tabinc_db, adapt_time_step_slice_double,
                 file_initial_restart, is_unsteady_d, lw_zero_flow_head_max, lw_zero_flow_head_min, qvx_mlevel,
                 is_icond_all_done, is_keep_store_wsel_warmup, is_junction_standard_step, is_qw_text, time_qw_end,
                 time_qw_start, is_qw_write, is_bco_print, is_table_print, is_parameter_print, is_input_ts_print,
                 is_initial_restart, is_write_restart, is_time_slice_final, num_time_slice_iter_crit, is_time_slicing,
                 is_time_ts_slice, is_courant_residence_time, is_courant_travel_time, adapt_time_step_courant_min,
                 adapt_time_step_courant_max, is_adapt_time_step);
}  // namespace wep::mod_un_con
