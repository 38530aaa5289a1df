// The working state of the unsteady run's time steps: what the phases of a step hand each
// other and keep from one step to the next, with the table of the calls into the network
// solver, the steady profile and the output. run_program owns one for the run and passes
// it down the time loop by reference; a phase that only reads a part takes that part by
// const&. (The model state, the state/ modules, is not here: it is the model's data.)
//
//   ops   the calls into the network solver, steady profile and output (run/run_ops.h)
#pragma once

#include "run/run_ops.h"

namespace wep {

struct step_state {
    run_ops ops;  // calls into the network solver, the steady profile and the output
};

}  // namespace wep
