// The clock of the current step as the model state holds it, for tests that set the stored
// step length (c_job_cont.dt_sec) and the run's clock (mod_time) themselves.
#pragma once

#include "state/shared_blocks.h"
#include "state/step_clock.h"

namespace wep::test {

// The step length in seconds as stored, every other field from the run's clock.
inline step_clock clock_as_stored() {
    step_clock c = step_clock_of_step();
    c.dt_sec = c_job_cont.dt_sec;
    return c;
}

}  // namespace wep::test
