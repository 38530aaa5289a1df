// Output timing and per-interval writing of the HDF5 results: which blocks are due at
// an offer of the run driver, the time row of a due block and the hand-over to the
// family writers, the final call, the time datasets of each block, and the rewind.
//
//   hdf_call_is_ob_write(hdf_c, is_request)   marks the due blocks (is_write) at hdf_c.time
//   hdf_call_output(is_last)                  writes the due blocks; is_last at the final call
//   hdf_output2(hdf_c, is_last)               the loop over the blocks
//   hdf_output2_max_time(hdf_c, block)        whether a due block is withdrawn at this call
//   hdf_write(hdf_c, block, b)                one block at one offer
//   hdf_open_time(hdf_c, block, b)            the block's time datasets (called by the layout)
//   hdf_write_time(hdf_c, block, b)           counts and writes the block's time row
//   hdf_call_restart(t_restart)               rewinds the time-series blocks to t_restart (h)
//   hdf_restart_time(block, b, t_restart)     the rewind of one block
//   hdf_restore_saved_timing()                the blocks' timing as after the first output
//                                             call (rewind of a run to its start)
//   hdf_timing_reset()                        forgets the shared switch and the saved copies
//
// Reads: mod_data::job_c_sav run type, mod_time step times and calendar, c_job_cont day of
// year, mod_un_con adaptive-step state, mod_hdf_output settings.
// Writes: ob_a timing fields and rows, the "Time", "Time Step", "Time Date Stamp",
// "Time Date Stamp (ms)" datasets and "Number of actual Time Steps".
// Times in hours (datasets: days and seconds).
#pragma once

#include <cstdint>

#include "output/hdf_layout_hooks.h"
#include "state/mod_hdf_output.h"

namespace wep {

void hdf_call_is_ob_write(hdf_c_rec& hdf_c, bool is_request);
void hdf_call_output(bool is_last, const hdf_block_writers& writers = {});
void hdf_output2(hdf_c_rec& hdf_c, bool is_last, const hdf_block_writers& writers = {});
bool hdf_output2_max_time(const hdf_c_rec& hdf_c, const ob& block);
void hdf_write(hdf_c_rec& hdf_c, ob& block, int32_t b, const hdf_block_writers& writers = {});
void hdf_open_time(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_write_time(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_call_restart(double t_restart);
void hdf_restart_time(ob& block, int32_t b, double t_restart);
void hdf_restore_saved_timing();
void hdf_timing_reset();

}  // namespace wep
