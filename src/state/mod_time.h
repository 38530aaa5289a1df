// Clock of an unsteady run: simulation time of the step's beginning, end and the
// previous beginning (hours, negative during warm-up), step lengths, warm-up state,
// output clocks, the calendar of the three instants (plain form: midnight is 24:00 of
// the ending day; ms_ form: midnight is 0:00 of the next day) and the window texts.
//
// Routines (the rules by which the run driver moves the clock):
//   warmup_setup(...)             warm-up step length and counts at run set-up
//   clock_start(...)              all three instants at the window start, warm-up times
//   clock_update(new_len, keep)   move prev <- beg <- end and advance the end by the step
//   time_ms_check()               carry 24:00 into 0:00 of the next day in the ms_ calendar
//   warmup_next_step()            length and blend weight of the next warm-up step
//   warmup_flow_ratio(N, n)       blend weight after a warm-up step (4-byte reals)
//   output_due(t, dt_detail)      profile and time-series output timing
//   is_run_continuing()           d_time_stop > d_time_step_beg + d_time_delta/3
//   hours_split(h)                hours, minutes and seconds of a decimal hour
//   advance_date(...)             date moved by a step in hours (whole days directly)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wep::mod_time {

// simulation time and step lengths (hours)
extern double d_time_step_beg;
extern double d_time_step_end;
extern double d_time_step_prev;
extern float time_step_beg, time_step_end, time_step_prev;
extern double d_time_delta;
extern double d_time_delta_prev;
extern double d_time_delta_norm;
extern double d_time_delta_warmup;
extern float time_delta, time_delta_prev;
extern double d_time_stop;

// warm-up
extern bool is_warmup;
extern int32_t time_number_of_warmup;
extern int32_t time_n_warmup;
extern float ratio_warmup_flow;
extern bool is_ratio_warmup_flow;

// calendar, plain form
extern int32_t year_beg, year_end, year_prev;
extern int32_t month_beg, month_end, month_prev;
extern int32_t day_of_month_beg, day_of_month_end, day_of_month_prev;
extern int32_t day_of_year_beg, day_of_year_end, day_of_year_prev;
extern int32_t julian_beg, julian_end, julian_prev;
extern int32_t day_of_week_beg, day_of_week_end, day_of_week_prev;
extern double d_hour_of_day_beg, d_hour_of_day_end, d_hour_of_day_prev;
extern int32_t hour_of_day_beg, hour_of_day_end, hour_of_day_prev;
extern int32_t minute_beg, minute_end, minute_prev;
extern int32_t second_beg, second_end, second_prev;

// calendar, midnight-start form
extern int32_t ms_year_beg, ms_year_end, ms_year_prev;
extern int32_t ms_month_beg, ms_month_end, ms_month_prev;
extern int32_t ms_day_of_month_beg, ms_day_of_month_end, ms_day_of_month_prev;
extern int32_t ms_day_of_year_beg, ms_day_of_year_end, ms_day_of_year_prev;
extern int32_t ms_julian_beg, ms_julian_end, ms_julian_prev;
extern int32_t ms_day_of_week_beg, ms_day_of_week_end, ms_day_of_week_prev;
extern int32_t ms_hour_of_day_beg, ms_hour_of_day_end, ms_hour_of_day_prev;
extern double ms_d_hour_of_day_beg, ms_d_hour_of_day_end, ms_d_hour_of_day_prev;

// output clocks (simulation hours)
extern double profile_output_time;
extern double profile_output_time_old;
extern double qvx_output_time;
extern double qvx_output_time_old;

// window and run texts
extern std::string date_start;        // (14) window start as the run file gives it
extern std::string date_end;          // (14)
extern std::string ch_time_start;     // (4) hhmm
extern std::string ch_time_end;       // (4) hhmm
extern float hour_start;              // start time of day (decimal hours)
extern float hour_end;                // not set
extern std::string ch_run_time_start; // (18) wall-clock start of the run
extern std::string ch_date_time;      // (32) beginning of the current step as text

// ---- rules of the clock

struct hms {
    int32_t hour = 0, minute = 0, second = 0;
};
// Adds 0.0001 h, then whole hours, minutes and seconds; 60 s carry into the minute,
// 60 min into the hour.
hms hours_split(double hours);

// A calendar date with its day of the year.
struct cal_date {
    int32_t year = 1900, month = 1, day = 1, day_of_year = 1;
};
// Adds dt hours to hour_of_day; while the hour exceeds 24 + min(dt/2, 0.0001) the date
// moves forward by whole days (computed directly, so steps longer than a day move the
// calendar by as many days), the day of the year following (1 on 1 January). A
// non-finite hour or step stops the run.
void advance_date(double dt, cal_date& date, double& hour_of_day);

// Warm-up settings of the run set-up: d_time_delta_warmup = min(dt_warmup,
// d_time_delta); time_number_of_warmup = n_warmup, raised to at least 1 when
// needs_one (ungaged inflows to estimate or a roughness calibration); no warm-up
// steps when the run starts from a restart file or the count is below 1.
void warmup_setup(double dt_warmup, int32_t n_warmup, bool restart_start, bool needs_one);

// Clock start at the window start (year, month, day, day of year, decimal hour).
// restart_start: the run starts from a restart file (no warm-up).
void clock_start(int32_t year, int32_t month, int32_t day, int32_t day_of_year, double hour, bool restart_start);

// Clock update. choose_length: called first to choose the new length (it may change
// d_time_delta); keep_beginning: the step is re-based on its beginning. The caller's
// date members (year, month, day, hour of c_job_cont) are saved/restored by the
// run driver around this call.
void clock_update(const std::function<void()>& choose_length, bool keep_beginning);

// ms_ calendar: a time of day of 24 becomes hour 0 of the following day.
void time_ms_check();

// Blend weight after a warm-up step: N warm-up steps in all, n not yet taken.
// is_used false when the blend is not used.
struct warmup_ratio {
    bool is_used = false;
    float ratio = 0.0f;
};
warmup_ratio warmup_flow_ratio(int32_t N, int32_t n);

// The warm-up part of choosing the step length: with warm-up steps remaining the
// step is d_time_delta_warmup, time_n_warmup drops by one and the blend weight is
// set; returns false (and ends warm-up) when none remain.
bool warmup_next_step();

// Output timing of a step: nothing while t_pass (the caller's time) is negative. The
// time-series clock fires by the hydrograph interval of the run options (monthly:
// when the step's months differ and it begins after 0); the profile clock by
// dt_detail (monthly: when the step begins after 0 and the date one step after its
// end lies in another month). True when either fired or the last profile output was
// made at this step's beginning.
bool output_due(double t_pass, double dt_detail);

// The time loop continues while the window end lies beyond a third of the step.
bool is_run_continuing();

}  // namespace wep::mod_time

namespace wep {
// The date of the start of the current step (mod_time's year_beg, month_beg,
// day_of_month_beg, d_hour_of_day_beg), with its date text (style 104) and day of the year.
void ddate_alt(int32_t& day, double& hour, int32_t& month, int32_t& year, int32_t& day_of_year,
               std::string& date_text);
}  // namespace wep
