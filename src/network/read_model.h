// Reading of a plan's model at start-up, in the order the run driver reads it:
// the file set has been opened and the model sizes read (openfiles); then the
// geometry and structure tables are allocated, the geometry/plan run file is
// read (with the opening records of the unsteady-flow run file), then the binary
// table file and the rest of the unsteady-flow run file.
//
//   read_model()   allocates mod_data from the sizes and runs the three readers
//
// The run driver's reading stage (teporeal2) calls it; tests that only read a plan
// call it directly. It does no job initialisation and computes nothing.
#pragma once

namespace wep {

void read_model();

}  // namespace wep
