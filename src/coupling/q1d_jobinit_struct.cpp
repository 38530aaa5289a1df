#include "coupling/q1d_jobinit_struct.h"

#include "state/node.h"

namespace wep {

// Placeholders until the structure sides are built: no side is made.
void jobinit_q1d_f_con(const job_c& /*job*/, solverregion1d::SolverRegion1D& /*r*/, Array1<int32_t>& /*face_pt_a*/,
                       Array1<int32_t>& /*bdry_a*/) {}
void jobinit_q1d_f_con_bdry(const job_c& /*job*/, solverregion1d::SolverRegion1D& /*r*/,
                            const Array1<int32_t>& /*face_pt_a*/, const Array1<int32_t>& /*bdry_a*/, int32_t /*s*/) {}
void jobinit_q1d_f_con_ib(const job_c& /*job*/, solverregion1d::SolverRegion1D& /*r*/) {}

}  // namespace wep
