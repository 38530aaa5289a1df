// End of reading the geometry/plan run file.
//
//   read_end(job, num_nodes, total)   copies the object counts into the run-control
//       record, sizes the lateral-structure, inline-structure, pump, storage-area and
//       split-flow lists, completes the levee breaches and attaches them to their
//       structures, allocates the lateral parts of storage areas, hands each lateral
//       structure to its set-up (readin_hooks::read_end_lw), and names the reaches
//
// Module data written: job_c counts, mod_lw lists, mod_qvx_best lateral results,
// mod_storage arrays, mod_data::store_a lateral parts, levee_breach_a,
// mod_profile::levee_breach_prof_a, i_weir_i_a / l_weir_i_a breach blocks,
// mod_data::reach names, mod_v_q, mod_iw, mod_pump and mod_spec lists.
#pragma once

#include <cstdint>

#include "state/mod_data.h"

namespace wep {

void read_end(job_c& job, int32_t num_nodes, const total_rec& total);

}  // namespace wep
