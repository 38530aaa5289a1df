// Stand-ins for what the steady profile calls of later subsystems.
#include "hydraulics/steady_standin.h"

namespace wep {

void nvq_lateral_standin(job_c& /*jc*/, int32_t /*j*/, Array1<float>& /*adj*/) {}

bool lw_q_t_standin(job_c& /*jc*/) { return true; }
void sed_potential_standin(job_c& /*jc*/) {}

}  // namespace wep
