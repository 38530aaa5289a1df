// Hook of the closing of the run's files into the HDF5 result file, which the output
// layer above opens and closes (hdf_install_file_hooks sets it). Whether HDF5 result
// output is in use is mod_hdf_output::is_use_hdf5 of the model state.
//
//   hdf_call_close    closes the HDF5 result file
#pragma once

#include <cstdint>
#include <functional>

namespace wep::close_files_hooks {

extern std::function<void()> hdf_call_close;

// The hook back to its default (tests).
void reset();

}  // namespace wep::close_files_hooks
