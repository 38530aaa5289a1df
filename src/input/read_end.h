// End of reading the geometry/plan run file.
//
//   read_end_hdf(path, num_lw)        time stamps and lateral-structure datasets of the
//       earlier results (read_end_hdf.cpp); read_end_hdf_close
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

#include <hdf5.h>

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_data.h"

namespace wep {

// HDF5 objects opened by read_end_hdf (64-bit handles; the lateral result records hold
// 4-byte words), kept open for the lateral structures' start values.
namespace read_end_hdf_standin {
struct lw_hdf_sets {
    hid_t hw_dset = -1, hw_space = -1;  // "Water Surface HW Cells"
    hid_t tw_dset = -1, tw_space = -1;  // "Water Surface TW Cells"
    hid_t br_dset = -1, br_space = -1;  // "Breaching Variables"
};
extern hid_t file_id;                 // the plan HDF5 input file, read-only
extern Array1<lw_hdf_sets> lw_hdf_a;  // (lateral structures)
}  // namespace read_end_hdf_standin

// The earlier results of a plan whose profiles are dates, from the HDF5 file `path`;
// num_lw lateral structures look for their datasets.
void read_end_hdf(const std::string& path, int32_t num_lw);
// Closes every object read_end_hdf opened (the run's file closing calls it at the latest).
void read_end_hdf_close();

void read_end(job_c& job, int32_t num_nodes, const total_rec& total);

}  // namespace wep
