// The clock of one time step as the time loop hands it to the step's solvers: the step
// length in the forms the solvers compute with, the step's start and end times and the
// counters of its sub-steps and passes. The time loop makes one for every step (and for
// every sub-step and redo pass that changes the step) and hands it down by const&; the
// model state keeps the same values where the run stores them (mod_time, c_job_cont.dt_sec).
//
//   step_clock                 the record
//   step_clock_of_step()       a step or sub-step of the time loop: the single-precision
//                              length in hours times 3600 in single precision
//   step_clock_of_redo()       a step of the 1D/2D redo: the double length times 3600,
//                              rounded to single
//   step_clock_of_warmup()     before the first step: the warm-up length, rounded to
//                              single, times 3600 in single precision
// On every path dt_sec_from_hours is the run's single-precision length in hours times 3600,
// and dt_hours_from_sec is that path's dt_sec divided by 3600 in single precision.
//
// Module data read: mod_time (step lengths, the previous step's length, step start and end).
// Units: s and h.
#pragma once

#include <cstdint>

namespace wep {

struct step_clock {
    float dt_sec = 0.0f;       // step length (s), single precision: the network's rows, the
                               // structures, storage areas and 2D connections
    float dt_sec_from_hours = 0.0f;  // step length (s): the single-precision length in hours
                               // times 3600 in single precision on every path (the Courant
                               // numbers, the flow-error correction, Modified Puls routing, the
                               // breach erosion model); dt_sec itself on a step of the time loop
    double d_dt_sec = 0.0;     // step length (s), double: the finite-volume network's step
    float dt_hours_from_sec = 0.0f;  // step length (h): dt_sec over 3600 in single precision (the
                               // time window of the iteration report), dt_sec's own path
    float dt_hours = 0.0f;     // step length (h), single (mod_time::time_delta)
    double d_dt_hours = 0.0;   // step length (h), double (mod_time::d_time_delta)
    float dt_hours_prev = 0.0f;  // the previous step's length (h), single
                               // (mod_time::time_delta_prev: the operation rules' solution variable)
    float t_beg = 0.0f;        // step start (h)
    float t_end = 0.0f;        // step end (h)
    double d_t_beg = 0.0;      // step start (h), double
    double d_t_end = 0.0;      // step end (h), double
    int32_t sub_step = 1;      // sub-step of a sliced step (1 of 1: not sliced)
    int32_t sub_steps = 1;     // sub-steps of the step
    int32_t redo_pass = 0;     // pass of the 1D/2D redo (0: the base step)
};

step_clock step_clock_of_step(int32_t sub_step = 1, int32_t sub_steps = 1);
step_clock step_clock_of_redo(int32_t redo_pass);
step_clock step_clock_of_warmup();

}  // namespace wep
