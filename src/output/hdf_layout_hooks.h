// The records of the writers that the result-file layout and writing take from above.
//
// sed_result_writers: the sediment results' part of the result file. Its routines live in
// the sediment layer above output (sediment/sed_results.h sed_results_writers()); the run
// hands the record down with its run-control record at job start (job_c::sed_results, in
// the job the registration is given and in the run's copy mod_data::job_c_sav that the
// layout and the writing read). Without a record (nullptr) or with a member left empty
// nothing of sediment is registered, laid out or written.
//   jobinit(job, hdf_c)   registration: sediment result variables and blocks
//                         (the sediment settings it reads are model state)
//   open(b)               layout: the sediment result groups of block b
//   write(b)              writing: the sediment writer of block b (rows when the block is
//                         due, final results at the last call)
//   write_layer()         the sediment bed-layer output (instead of the blocks)
//
// hdf_block_writers: the 1D and 2D block writers of the layout and writing; a default-built
// record holds the families' own routines; the layout and writing tests hand in one with
// replaced entries to see the calling order without the full families. The steady family,
// the header's "Geometry Info", the 1D run diagnostics rows and packing and the 2D rows and
// summaries are called directly (hdf_file.cpp, hdf_output.cpp, hdf_blocks.cpp).
//   open_comp_block()       run diagnostics "Computation Block" (unsteady runs:
//                           hdf_open_un_run)
//   open_un(b), open_q2d(b) 1D and 2D result groups of block b (hdf_open_un, hdf_open_q2d)
//   write_un(b)             the 1D writer, rows when the block is due and final results at
//                           the last call (hdf_un_write)
//   write_nt_1d(b)          1D maxima and minima at the final output (hdf_un_write_non_time)
#pragma once

#include <cstdint>
#include <functional>

#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep {

// The sediment results' writers (see above).
struct sed_result_writers {
    std::function<void(const job_c& job, hdf_c_rec& hdf_c)> jobinit;
    std::function<void(int32_t b)> open;
    std::function<void(int32_t b)> write;
    std::function<void()> write_layer;
};

}  // namespace wep

namespace wep {

// The 1D and 2D block writers of the layout and writing of the result file (see above).
struct hdf_block_writers {
    hdf_block_writers();  // every entry the family's routine
    std::function<void()> open_comp_block;
    std::function<void(int32_t b)> open_un;
    std::function<void(int32_t b)> open_q2d;
    std::function<void(int32_t b)> write_un;
    std::function<void(int32_t b)> write_nt_1d;
};

}  // namespace wep
