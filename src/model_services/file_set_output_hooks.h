// Hooks of the file set into the layers above: the HDF5 result file, which the
// output layer opens (hdf_install_file_hooks sets hdf_call_open_file), and the
// sediment text switch, a stand-in until the sediment input exists. Defaults
// behave as a run without sediment and without HDF5.
//
//   is_qw_sed_text         the sediment exchange text file is wanted (mod_sed::is_qw_sed_text)
//   hdf_call_open_file     opens the HDF5 result file (given the program version text)
//   hdf_check_before_open  before any file of the set is opened for writing: the HDF5 files
//                          of the run can be opened and the result file holds no results
//                          yet; stops the run through the HDF5 failure report otherwise
#pragma once

#include <functional>
#include <string>

namespace wep::file_set_output_hooks {

extern std::function<bool()> is_qw_sed_text;
extern std::function<void(const std::string& version)> hdf_call_open_file;
extern std::function<void()> hdf_check_before_open;

void reset();

}  // namespace wep::file_set_output_hooks
