// Sediment cross-section geometry output: per call one profile of the station-elevation
// lines of every computational cross section, as a block of an index file (unit
// mod_sed::if98 + 1, 4-byte direct records, a chain of profile blocks) and point blocks
// of a data file (unit mod_sed::if98, binary without record markers); and the request
// that has the result writer store the bed layers for a restart.
//
//   sed_open_xsec_files  opens both files (data file kept and rewound, index file
//                        replaced with records 1 and 2 at 0) and sets the pointers
//   sed_open_xsec_files_of_run  the same with the run's file names (base + "SedXS" + NN,
//                        base + "SedHeadXS" + NN) when the run's file opening has not
//                        opened them (a quasi-unsteady sediment run)
//   sed_write_xsec       one profile: the section list with the first profile, the new
//                        block linked from the previous one, the thinned points
//   sed_write_xsec_se    one point block: stations then elevations times si_feet
//   sed_write_ly         has hdf_call_output write the bed-layer restart file
//
// Module data: mod_sed::if98, nr_sed_xs (word position of the next point block, 1 at
// the start), nr_sed_head_xs (last next-free record of the index file),
// nr_sed_head_xs_next_profile (record that receives the next block's first record);
// mod_ibc::ics2node, num_of_ics; mod_data::node_a, se_data_a, si_feet, job_c_sav;
// mod_profile::prof_name_a, mod_time::date_start; mod_hdf_output::hdf_c.is_sed_ly.
// Index integers int32, reals real32 (time_end in hours), texts blank-padded; points
// are thinned in model units (ft) and written in output units.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_sed.h"

namespace wep {

struct job_c;

void sed_open_xsec_files(const std::string& data_path, const std::string& index_path);
void sed_open_xsec_files_of_run();
void sed_write_xsec(const job_c& job, const sed_con_rec& con);
void sed_write_xsec_se(int unit, int32_t& word_pos, int32_t n, Array1<float>& sta, Array1<float>& el);
void sed_write_ly();
// The next free record of the index file (tests, the open step of other runs).
int32_t sed_xsec_index_next();

}  // namespace wep
