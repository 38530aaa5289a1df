// The run clock of the unsteady run and the choice of every step length.
//
//   run_clock_state               what the clock routines keep from one step to the next
//   us_flow_time_update(clock, is_get_time_delta, is_keep_prev_beg)   close a step: choose
//                                 the next length when asked, move the clock with its calendar
//   us_flow_get_time_delta(clock) warm-up, adaptive, divisor-series or normal step
//   us_flow_get_time_delta_adapt(clock)   Courant-based halving and doubling of the step
//   us_flow_get_time_delta_ts()   step from the divisor series, fitted to the normal grid
//   date_text_9(y, m, d)         a date in date style 104, 9 characters
//   step_length_text(dt)          the 16-character length and 12-character unit fields
//                                 and the label of the step-length message
//
// Module data: mod_time (clock, calendar, warm-up), mod_un_con (adaptive and series
// settings), mod_ccomp::courant_channel_a, mod_q2d Courant value, c_job_cont (current
// date and hour, saved and put back around a restarted step). Times in hours.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

// What the clock routines keep from one step to the next (step_state::clock).
struct run_clock_state {
    // Current date of c_job_cont as it stood when the clock last moved on.
    double hour = 0.0;                // hour of the day (h)
    int32_t year = 0, month = 0, day = 0;
    bool is_adapt_first = true;       // the adaptive rule has not chosen a step yet
};

void us_flow_time_update(run_clock_state& clock, bool is_get_time_delta, bool is_keep_prev_beg);
void us_flow_get_time_delta(run_clock_state& clock);
void us_flow_get_time_delta_adapt(run_clock_state& clock);
void us_flow_get_time_delta_ts();

struct step_length_fields {
    std::string label;  // "       timestep =  " or "       timestep =   "
    std::string length; // 16 characters
    std::string unit;   // 12 characters
};
step_length_fields step_length_text(double dt_hours);
// The message text of a step length at the clock's step end (cut to 80 characters).
std::string step_length_message(double dt_hours);

// A date as 9 characters in date style 104 (02JAN1999).
std::string date_text_9(int32_t year, int32_t month, int32_t day);

}  // namespace wep
