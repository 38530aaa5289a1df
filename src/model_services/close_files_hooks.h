// Hooks of the closing of the run's files: the HDF5 result file, which the output
// layer above opens and closes (hdf_install_file_hooks sets is_use_hdf5 and
// hdf_call_close), and the switches and units it reads, which tests replace.
//
//   is_message_on     custom flag "MESSAGE" of the unsteady-flow run file (timing messages);
//                     the default reads custom switch 12 of mod_un_custom
//   is_use_hdf5       HDF5 result output is in use
//   hdf_call_close    closes the HDF5 result file
//   cio_unit(slot)    unit number held in slot 1..19 of cio (0 = none); the default reads cio
#pragma once

#include <cstdint>
#include <functional>

namespace wep::close_files_hooks {

extern std::function<bool()> is_message_on;
extern std::function<bool()> is_use_hdf5;
extern std::function<void()> hdf_call_close;
extern std::function<int32_t(int slot)> cio_unit;

// Every hook back to its default (tests).
void reset();

}  // namespace wep::close_files_hooks
