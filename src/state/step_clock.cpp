// The clock of one time step, from the run's clock. See step_clock.h.
#include "state/step_clock.h"

#include "state/mod_time.h"

namespace wep {

namespace {

// Every field but the length in seconds that the path computes with, from the run's clock.
step_clock from_run_clock() {
    namespace tm = mod_time;
    step_clock c;
    c.dt_sec_from_hours = tm::time_delta * 3600.0f;
    c.d_dt_sec = tm::d_time_delta * 3600.0;
    c.dt_hours = tm::time_delta;
    c.d_dt_hours = tm::d_time_delta;
    c.dt_hours_prev = tm::time_delta_prev;
    c.t_beg = tm::time_step_beg;
    c.t_end = tm::time_step_end;
    c.d_t_beg = tm::d_time_step_beg;
    c.d_t_end = tm::d_time_step_end;
    return c;
}

// The length in hours back from the path's length in seconds.
void set_hours_from_sec(step_clock& c) { c.dt_hours_from_sec = c.dt_sec / 3600.0f; }

}  // namespace

step_clock step_clock_of_step(int32_t sub_step, int32_t sub_steps) {
    step_clock c = from_run_clock();
    c.dt_sec = c.dt_sec_from_hours;
    set_hours_from_sec(c);
    c.sub_step = sub_step;
    c.sub_steps = sub_steps;
    return c;
}

step_clock step_clock_of_redo(int32_t redo_pass) {
    step_clock c = from_run_clock();
    c.dt_sec = static_cast<float>(c.d_dt_sec);
    set_hours_from_sec(c);
    c.redo_pass = redo_pass;
    return c;
}

step_clock step_clock_of_warmup() {
    step_clock c = from_run_clock();
    c.dt_sec = static_cast<float>(mod_time::d_time_delta_warmup) * 3600.0f;
    set_hours_from_sec(c);
    return c;
}

}  // namespace wep
