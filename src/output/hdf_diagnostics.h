// Run diagnostics series "Computation Block" of an unsteady run: per computed step the
// iteration count and remaining errors of the 1D network, the largest channel Courant
// number and its cross section, the time and the millisecond stamp; the series of the
// 2D areas go through the 2D stand-in hooks.
//
//   hdf_open_un_run(hdf_c)      layout under "Output Blocks" (before the blocks)
//   hdf_un_write_iter(hdf_c)    one row of every series (not during warm-up)
//
// Reads: mod_ccomp iter_last_time_step, nz_max_last, dz_max, dq_max, courant_channel_a;
// mod_time::d_time_step_end; hdf_c.ch_stamp_ms; mod_un_con adaptive-step and Courant
// switches; mod_data unit factors and texts; mod_un_data::time_steps_total.
// Writes: mod_hdf::ob_header_hdf identifiers and iter_rows,
// mod_hdf::computation_block_global_id, mod_hdf::q2d_global_id.
// Errors in the plan's units (ft or m, cfs or m3/s); times in days.
#pragma once

#include "state/mod_hdf_output.h"

namespace wep {

void hdf_open_un_run(hdf_c_rec& hdf_c);
void hdf_un_write_iter(hdf_c_rec& hdf_c);

}  // namespace wep
