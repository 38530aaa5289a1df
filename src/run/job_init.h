// Job initialisation: the model as read turned into a model the run can start from.
//
//   jobinit(job)               the ordered set-up steps (size check, result records,
//                              nodes, cross sections, reach-end storage connections,
//                              junctions, hydrographs, HDF5 layout, connection check)
//   jobinit_total_check(job)   counts found against the sizes the host allocated
//   jobinit_wsprof(job)        the ice copy of the profile records
//   jobinit_store_check()      storage connections below their storage area
//
// Module data: mod_data (size, total, reach, junction, wsprof), mod_tepo::job_c,
// mod_qvx_best, mod_storage connection lists, mod_ccomp, c_job_cont, c_iter.
#pragma once

#include "core/array.h"
#include "state/node.h"

namespace wep {

// Cross sections next to structures, per node (set by jobinit, read by the adaptive step).
namespace mod_run_nodes {
extern Array1<bool> is_next_to_structure_a;  // (num_node) nearest cross section above or below a structure
extern Array1<bool> is_above_structure_a;    // (num_node) nearest cross section above a structure
extern Array1<bool> is_below_structure_a;    // (num_node) nearest cross section below a structure
// Connection numbers of the reach ends that join a storage area, within the area's list.
extern Array1<int32_t> store_con_us_a;       // (num_reach) upstream end; 0 when none
extern Array1<int32_t> store_con_ds_a;       // (num_reach) downstream end; 0 when none
// Marks, within each reach, the nearest cross section on each side of every structure node.
void mark_structure_neighbours();
}  // namespace mod_run_nodes

void jobinit(job_c& job);
void jobinit_total_check(const job_c& job);
void jobinit_wsprof(const job_c& job);
void jobinit_store_check();

}  // namespace wep
