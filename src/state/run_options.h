// Options of an unsteady run and the running state of its time-step control
// (module mod_un_con): adaptive step, step-divisor series, time slicing, restart,
// print switches, exchange-file ("QW") switches, Froude reduction.
//
// Routines:
//   mod_prev_alloc(ncs)                  z_prev_a and froude_a
//   adapt_setup(dt_u, h)                 adaptive bounds at run set-up
//   adapt_next_step(state, controlled)   adaptive step length of a later step
//   ts_slice_step(base, t_end)           step from the step-divisor series
//   slice_max_setup(dt_warmup)           largest slice count at run set-up
//   slice_max_after_warmup(base)         largest slice count at the first step after warm-up
//   slice_count_for_change(d, c)         pre-set slices for a flow change d against c
//   slice_count_window(step, t_end)      pre-set slices inside the slicing window
//   slice_iter_crit(n, iter_max)         iteration count that asks for slicing
//   preset_slices(...), carried_slices(), next_slice_try(n)   slicing of a step
//   froude_factor(fr1, fr2)              reduction factor of the inertia terms
//   qw_values_per_section()              exchange-file values per cross section
//   hydro_output_due(...)                hydrograph output timing
//   check_restart_warmup(...), stop_time_slicing_sediment()   read-time stops
//
// Times in hours; the base step is mod_time::d_time_delta_norm.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep::mod_un_con {

// adaptive time step
extern bool is_adapt_time_step;
extern int32_t adapt_time_step_slice_max;
extern int32_t adapt_time_step_slice_double;
extern int32_t adapt_time_step_nsteps_min;
extern float adapt_time_step_courant_max;
extern float adapt_time_step_courant_min;
extern bool is_courant_travel_time;
extern bool is_courant_residence_time;
extern int32_t adapt_time_step_slice;          // 1
extern int32_t adapt_time_step_slice_current;
extern int32_t adapt_time_step_slice_count;
extern int32_t adapt_time_step_nsteps;
extern int32_t adapt_time_step_state;          // 0 calm, 1 between, 2 above the maximum
extern float d_adapt_time_step_delta_next;

// step-divisor series
extern bool is_time_ts_slice;
extern int32_t time_ts_slice_num;
extern Array1<double> time_ts_slice_hr_a;
extern Array1<int32_t> time_ts_slice_int_a;

// time slicing
extern bool is_time_slicing;                   // true
extern float time_slice_delta_min;
extern int32_t num_time_slice_iter_crit;       // 18
extern int32_t nsteps_time_slice_max;          // 8
extern bool is_time_slice_final;
extern bool is_hydro_q_critical;
extern bool is_time_slice_window;
extern float time_slice_window_start;
extern float time_slice_window_end;
extern float time_slice_window_delta;
extern int32_t time_slice_window_nsteps_prev;
extern bool is_time_slice_window_prev_converge;       // true
extern bool is_time_slice_window_prev_prev_converge;  // true

// restart
extern bool is_write_restart;
extern bool is_initial_restart;
extern std::string file_initial_restart;       // (511)

// print switches
extern bool is_input_ts_print;
extern bool is_parameter_print;
extern bool is_table_print;
extern bool is_bco_print;

// exchange file
extern bool is_qw_write;
extern float time_qw_start;                    // -3.4e38
extern float time_qw_end;                      // -3.4e38
extern bool is_qw_wsel, is_qw_flow, is_qw_lat;
extern bool is_qw_wsel_err, is_qw_flow_err, is_qw_depth, is_qw_invert;
extern bool is_qw_vel_ch, is_qw_vel_total, is_qw_courant_ch, is_qw_courant_total;
extern bool is_qw_matrix;
extern bool is_qw_text;

// Froude reduction
extern bool is_use_froude_reduction;
extern float m_power_froude;
extern float max_froude;
extern float fr_ratio;

// other members
extern bool is_junction_standard_step;
extern bool is_keep_store_wsel_warmup;
extern bool is_icond_all_done;
extern double tabinc_db;                       // hydrograph output interval (h); 600..1000 monthly
extern int32_t qvx_mlevel;
extern float lw_zero_flow_head_min;
extern float lw_zero_flow_head_max;
extern bool is_unsteady_d;
extern Array1<float> z_prev_a;
extern Array1<float> froude_a;

void mod_prev_alloc(int32_t ncs);

// Adaptive set-up. dt_u: the computation interval (h); h: the hydrograph output
// interval of the HDF5 results (h). Sets the base step (mod_time::d_time_delta_norm)
// and the step (mod_time::d_time_delta), adapt_time_step_slice_max and
// adapt_time_step_slice, d_adapt_time_step_delta_next. Halving and doubling counts
// outside 0..30 stop the run naming the plan file attribute.
struct adapt_bounds {
    double maximum = 0.0, minimum = 0.0, initial = 0.0;
};
adapt_bounds adapt_setup(double dt_u, double h, const std::string& plan_file);

// Adaptive step length of a later step from the Courant state s (0, 1, 2); controlled:
// the model has 1D sections or a positive 2D Courant number. Returns the new step and
// whether adapt_time_step_slice changed. The stop-time fit is applied.
struct adapt_step {
    double step = 0.0;
    bool slice_changed = false;
    bool fitted_to_stop = false;
};
adapt_step adapt_first_step();
adapt_step adapt_next_step(int32_t s, bool controlled);

// Step from the step-divisor series for a step ending at t_end (before the fit).
double ts_slice_step(double base, double t_end);

// Largest slice counts (quotients clamped to [0, 2^20]; a minimum sub-step <= 0 gives the cap).
int32_t slice_max_setup(float dt_warmup);
int32_t slice_max_after_warmup(double base);
// Pre-set slices for a change d against an active critical change c (0 when d <= c).
int32_t slice_count_for_change(float d, float c);
// Pre-set slices inside the slicing window (0 outside it).
int32_t slice_count_window(double step, double t_end);
// num_time_slice_iter_crit as read, limited by iter_max.
int32_t slice_iter_crit(int32_t n, int32_t iter_max);

// Froude reduction factor of a reach segment with section Froude numbers fr1, fr2.
float froude_factor(float fr1, float fr2);

// Exchange-file values per cross section from the switches.
int32_t qw_values_per_section();

// Largest pre-set slice count of a step.
inline constexpr int32_t preset_slice_limit = 100;

// Pre-set slices of a step (not the first) when is_hydro_q_critical or
// is_time_slice_window: the largest count asked by a boundary series (its flow at the
// step end against the computed flow at its section, mod_ccomp::q), a lateral or a
// structure/observed series (the change over its current interval scaled by
// step / base), and the slicing window; at most preset_slice_limit.
int32_t preset_slices(double step, double base, double t_end);

// Slice count carried over from the previous re-computed step: halved while the last
// two steps converged; shifts the two convergence flags.
int32_t carried_slices();

// Slices of the next try of a re-computation: min(2n, nsteps_time_slice_max).
int32_t next_slice_try(int32_t n);

// Read-time stops: a restart file asked for at time 0 without warm-up steps, and time
// slicing asked for in an unsteady sediment run. Each sends its message block and
// ends the run through the failure path.
void check_restart_warmup(bool write_restart, float t_restart, int32_t n_warmup);
[[noreturn]] void stop_time_slicing_sediment();

// Hydrograph output due for a step [t_beg, t_beg+dt] with the months of its ends;
// moves the output clock (clock) forward when due.
bool hydro_output_due(double& clock, double t_beg, double dt, int32_t month_beg, int32_t month_end);

}  // namespace wep::mod_un_con
