// Closing the run's files.
//
//   fclose_unsteady(close_result_file)   closes the HDF5 result file (when HDF5 output is in
//                       use, through close_result_file: the output layer's hdf_call_close)
//                       and the run's units in a fixed order; with the timing messages on
//                       it reports how long the HDF5 close took
//   file_close(close_result_file)   closes units 8, 9, 15, 49, 50, 70, 71 and the HDF5
//                       result file
//
// Reads: the unit slots of cio, the custom flag "MESSAGE" (custom_slot::message), whether
// HDF5 output is in use (mod_hdf_output::is_use_hdf5).
// Writes: mod_writ::line_a (lines 1-2 when timing messages are sent), mod_global clocks.
#pragma once

#include <functional>

namespace wep {

void fclose_unsteady(const std::function<void()>& close_result_file);
void file_close(const std::function<void()>& close_result_file);

}  // namespace wep
