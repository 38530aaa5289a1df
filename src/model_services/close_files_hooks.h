// Hooks of the closing of the run's files into the HDF5 result file, which the output
// layer above opens and closes (hdf_install_file_hooks sets both).
//
//   is_use_hdf5       HDF5 result output is in use
//   hdf_call_close    closes the HDF5 result file
#pragma once

#include <cstdint>
#include <functional>

namespace wep::close_files_hooks {

extern std::function<bool()> is_use_hdf5;
extern std::function<void()> hdf_call_close;

// Every hook back to its default (tests).
void reset();

}  // namespace wep::close_files_hooks
