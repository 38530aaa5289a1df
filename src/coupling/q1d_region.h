// The one finite-volume region that holds the whole 1D network when the network is solved
// by the finite-volume method (`mod_q1d::is_q1d`). Built at job start (jobinit_q1d), advanced
// once per solved step (q1d_solve); it lives until the program ends, its step work until the
// last step is solved (q1d_release_step_work), its property tables until the time loop's
// results are written (q1d_release_tables).
#pragma once

#include "solver/fv1d_region.h"

namespace wep::mod_q1d {
extern solverregion1d::SolverRegion1D solverregion;
}  // namespace wep::mod_q1d

namespace wep {
// The region's cell and face tables given back once the time loop, its last results and the
// run's ending volumes are done: nothing after them looks the tables up, and the end of the
// run (the export of the results) then reuses their memory instead of adding to it. The
// region's state (water surfaces, flows) stays.
void q1d_release_tables(solverregion1d::SolverRegion1D& r);
// The engine's step work (matrices, direct solver, coefficient data, work arrays) given back
// once the time loop's last step is solved, before its last results are written: what comes
// after reads the region's water surfaces and tables only.
void q1d_release_step_work(solverregion1d::SolverRegion1D& r);
}  // namespace wep
