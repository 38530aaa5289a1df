// What the run wires at its start so that calls going up from lower layers reach the
// routines of the layers above.
//
//   connect_steady_profile()   the steady profile's hooks into the network solver and the
//                              result records (steady_hooks::channel_area, invert_at_nodes,
//                              copy_best, store_out, store_qvx_zero)
//   reset_run_wiring()       the steady profile's hooks again, and the operation rules'
//                              user tables and pump trigger rules wired into the structures
#pragma once

namespace wep::run_wiring {

// The steady profile's hooks wired into the network solver and the result records
// (run_program does this at the start of every run).
void connect_steady_profile();

// The steady profile's hooks wired again, with the operation rules' hooks (tests).
void reset_run_wiring();

}  // namespace wep::run_wiring
