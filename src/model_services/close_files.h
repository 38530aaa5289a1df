// Closing the run's files.
//
//   fclose_unsteady()   closes the HDF5 result file and the run's units in a fixed
//                       order; with the timing messages on it reports how long the
//                       HDF5 close took
//   file_close()        closes units 8, 9, 15, 49, 50, 70, 71 and the HDF5 result file
//
// Reads: the unit slots of cio, the custom flag "MESSAGE" (custom_slot::message), whether
// HDF5 output is in use (through the hooks of close_files_hooks.h, which the output layer
// sets).
// Writes: mod_writ::line_a (lines 1-2 when timing messages are sent), mod_global clocks.
#pragma once

namespace wep {

void fclose_unsteady();
void file_close();

}  // namespace wep
