// The HDF5 result file: opening with its top groups and the "Solution" marker, the
// layout of the output blocks, the header attributes, snapshot copies and the close.
//
//   hdf_check_before_open()         before the run's files are opened: the plan file (the
//                                   result file, or the project's file in the one-character
//                                   form) can be opened and the result file holds no results
//                                   of an earlier run; reads only, and stops the run with a
//                                   first line naming the file, the reason and what to do,
//                                   then the report the opening would give
//   hdf_call_open_file(version)     opens or creates the file and "Results" with the run
//                                   type's groups; "Solution" = "<type> failed to run";
//                                   runs other than unsteady are laid out at once
//   hdf_open_ob(hdf_c, version)     "Output Blocks", one group per block with its result
//                                   groups and time datasets, then the header
//   hdf_header(hdf_c, version)      "Program Name", "Program Version", "Project File Name",
//                                   "Type of Run", titles and "Simulation Time Window"
//   hdf_copy_file(name, fraction)   snapshot "<result>.snapshot.hdf" through a ".tmp" file;
//                                   name is overwritten, fraction clamped to [0, 1]
//   hdf_call_close()                closes the file when its groups exist
//   hdf_use_result_file()           program start: HDF5 output on (the run hands the check,
//                                   open and close above to the file set and its closing)
//
// Reads: file_set names and is_hdf5_file_overwrite, mod_data::job_c_sav run-type
// switches and titles, mod_time window texts, mod_hdf_output::ob_a.
// Writes: mod_hdf file and group identifiers, ob_header_hdf, ob_hdf_a,
// mod_time::ch_run_time_start.
#pragma once

#include <string>
#include <string_view>

#include "output/hdf_layout_hooks.h"
#include "state/mod_hdf_output.h"

namespace wep {

inline constexpr const char* program_name_text = "JOV-WEP - Talquist";

void hdf_check_before_open();
void hdf_call_open_file(std::string_view version);
void hdf_open_ob(hdf_c_rec& hdf_c, std::string_view version, const hdf_block_writers& writers = {});
void hdf_header(const hdf_c_rec& hdf_c, std::string_view version);
void hdf_copy_file(std::string& file_name, float& fraction);
void hdf_call_close();
void hdf_use_result_file();

}  // namespace wep
