// End of reading the geometry/plan run file.
//
//   read_end_hdf(path, num_lw)        time stamps and lateral-structure datasets of the
//       earlier results into mod_lw (read_end_hdf.cpp); read_end_hdf_close
//   read_end(job, num_nodes, total)   copies the object counts into the run-control
//       record, sizes the lateral-structure, inline-structure, pump, storage-area and
//       split-flow lists, completes the levee breaches and attaches them to their
//       structures, allocates the lateral parts of storage areas, hands each lateral
//       structure to its set-up (job.reading->read_end_lw) and marks the connection node
//       of one whose tailwater is a reach (node.is_lw_end), and names the reaches
//
// Module data written: job_c counts, node_a(.).is_lw_end, mod_lw lists, mod_qvx_best lateral results,
// mod_storage arrays, mod_data::store_a lateral parts, levee_breach_a,
// mod_profile::levee_breach_prof_a, i_weir_i_a / l_weir_i_a breach blocks,
// mod_data::reach names, mod_v_q, mod_iw, mod_pump and mod_spec lists.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_data.h"

namespace wep {

// The earlier results are read on a read-only handle of read_end_hdf's own, so the
// result file's handle (mod_hdf::hdf_file_id) is never replaced by a read-only one.
namespace read_end_hdf_file {
extern hid_t file_id;  // the plan HDF5 input file, read-only; 0 when not open
}  // namespace read_end_hdf_file

// The earlier results of a plan whose profiles are dates, from the HDF5 file `path`;
// num_lw lateral structures look for their datasets.
void read_end_hdf(const std::string& path, int32_t num_lw);
// Closes every object read_end_hdf opened (the run's file closing calls it at the latest).
void read_end_hdf_close();

void read_end(job_c& job, int32_t num_nodes, const total_rec& total);

}  // namespace wep
