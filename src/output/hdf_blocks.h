// Registration of the output blocks at job start: which blocks the result file has,
// their clocks, names, object lists and result switches, and the unsteady and steady
// variable tables.
//
//   jobinit_hdf(job, hdf_c)          number, names and object lists of the blocks by run type
//   jobinit_hdf_un(job, hdf_c)       clocks of the base and export blocks, their cross
//                                    sections, the unsteady variable table, rule sets
//   jobinit_hdf_sn(job, hdf_c, b)    the base block set up for steady profiles
//   take_block_timing(dst, src)      copies a block's windows, rows, times and write switches
//   take_block_clock(dst, src)       copies a block's clock: its timing, its time base and
//                                    start date and the count of times read
//
// Reads: job_c counts and switches, mod_ibc (cross sections of the network), node
// types, storage-area records, pump and groundwater counts, hydrograph output
// locations, mod_time window texts, custom flags "HDF_MONTH" and "HDF_WINDOW",
// mod_un_con::tabinc_db, mod_hdf_output settings.
// Writes: mod_hdf_output::ob_a, hdf_c and the variable tables and buffers.
// Times in hours.
#pragma once

#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep {

void jobinit_hdf(const job_c& job, hdf_c_rec& hdf_c);
void jobinit_hdf_un(const job_c& job, hdf_c_rec& hdf_c);
void jobinit_hdf_sn(const job_c& job, hdf_c_rec& hdf_c, ob& block);
void take_block_timing(ob& dst, const ob& src);
void take_block_clock(ob& dst, const ob& src);

}  // namespace wep
