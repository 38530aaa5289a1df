// Stand-ins for the subsystems the run driver calls that are not built yet: the
// finite-volume 1D network, the time-series store export, the plot definitions and the
// job-initialisation steps of sediment and of the finite-volume network. Each does what a
// plan without that subsystem needs (usually nothing) until its owner lands it. (The
// operation rules, their look-back lists and the structure-flow rescaling are called
// directly.)
//
//   q1d_solve(tlast)      finite-volume 1D network of one pass (nothing)
//   qvx_export()          export to the time-series store (nothing; seconds it took: 0)
//   hplotd()              plot definitions; only their last step, which sizes the
//                         connection-state table
//   jobinit_later(step)   the job-initialisation steps of sediment and of the
//                         finite-volume network (nothing)
//
// reset_run_standins() also wires the steady profile's hooks into the network solver
// (steady_hooks::channel_area, invert_at_nodes, copy_best, store_out, store_qvx_zero:
// calls that go up from the steady profile).
#pragma once

#include <cstdint>
#include <functional>

namespace wep::run_standin {

extern std::function<void(float tlast)> q1d_solve;
extern std::function<double()> qvx_export;  // seconds the export took
extern std::function<void()> hplotd;
// Job-initialisation steps of subsystems not built yet, called with the step number of
// the job initialisation (12 and 17 sediment, 34 finite-volume 1D network).
extern std::function<void(int32_t step)> jobinit_later;

// The steady profile's hooks wired into the network solver and the result records
// (run_program does this at the start of every run).
void connect_steady_profile();

// Every stand-in back to its default, the steady profile's hooks wired again (tests).
void reset_run_standins();

}  // namespace wep::run_standin
