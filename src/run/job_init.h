// Job initialisation: the model as read turned into a model the run can start from.
//
//   jobinit(job, ops, areas, restart)   the ordered set-up steps (size check, result records,
//                              nodes, cross sections, reach-end storage connections,
//                              junctions, hydrographs, bed slopes of lateral structures,
//                              2D areas, HDF5 layout, connection check); a plan with 2D
//                              areas gets the run's areas made into areas; the sediment
//                              start-up takes up the restart's run state (restart)
//   jobinit_total_check(job)   counts found against the sizes the host allocated
//   jobinit_wsprof(job)        the ice copy of the profile records
//   jobinit_store_check()      storage connections below their storage area
//
// Module data: mod_data (size, total, reach, junction, wsprof), mod_tepo::job_c,
// mod_qvx_best, mod_storage connection lists, mod_ccomp, c_job_cont, c_iter.
#pragma once

#include <memory>

#include "state/run_nodes.h"
#include "state/node.h"

namespace wep {

struct q2d_run;
struct run_ops;
namespace sed_run_state {
struct held;
}  // namespace sed_run_state

void jobinit(job_c& job, const run_ops& ops, std::shared_ptr<q2d_run>& areas, sed_run_state::held& restart);
void jobinit_total_check(const job_c& job);
void jobinit_wsprof(const job_c& job);
void jobinit_store_check();

}  // namespace wep
