// Run diagnostics series "Computation Block" of an unsteady run: per computed step the
// iteration count and remaining errors of the 1D network, the largest channel Courant
// number and its cross section, the time and the millisecond stamp; per 2D area ("2D Flow
// Areas"/<area>) its iteration count and worst cell, its remaining error and, with the
// adaptive time step, its largest Courant number and where; the same totals over the
// areas in "2D Global" (area numbers from 1, cells and faces from 0).
//
//   hdf_open_un_run(hdf_c)      layout under "Output Blocks" (before the blocks)
//   hdf_un_write_iter(hdf_c)    one row of every series (not during warm-up)
//
// Reads: mod_ccomp iter_last_time_step, nz_max_last, dz_max, dq_max, courant_channel_a;
// mod_time::d_time_step_end; hdf_c.ch_stamp_ms; mod_un_con adaptive-step and Courant
// switches; mod_data unit factors and texts; mod_un_data::time_steps_total; mod_q2d
// step totals (q2d_iter, q2d_err*, q2d_courant*), area names, and each area's run state
// (hdf_2d_source: iter_max, err_cell, err_max, courant_max*; zeros for an area not run).
// Writes: mod_hdf::ob_header_hdf identifiers and iter_rows,
// mod_hdf::computation_block_global_id, mod_hdf::q2d_global_id.
// Errors in the plan's units (ft or m, cfs or m3/s); times in days.
#pragma once

#include "state/mod_hdf_output.h"

namespace wep {

void hdf_open_un_run(hdf_c_rec& hdf_c);
void hdf_un_write_iter(hdf_c_rec& hdf_c);

}  // namespace wep
