#include "coupling/q1d_jobinit.h"

#include "state/node.h"

namespace wep {

// Placeholder until the network set-up is built: nothing is set up.
void jobinit_q1d(const job_c& /*job*/, solverregion1d::SolverRegion1D& /*r*/) {}
int32_t jobinit_q1d_f_num(const job_c& /*job*/) { return 0; }

}  // namespace wep
