// Hooks of the result-file layout and writing to the parts of other families that live in
// upper layers (sediment, set by sediment/sed_results.h sed_results_connect: each default
// does nothing or answers as a run without the feature; the owning family replaces the
// default), and the record of the 1D and 2D block writers (hdf_block_writers) that the
// layout and the writing take from their caller: a default-built record holds the
// families' own routines; the layout and writing tests hand in one with replaced entries to
// see the calling order without the full families. The steady family, the header's
// "Geometry Info", the 1D run diagnostics rows and packing and the 2D rows and summaries
// are called directly (hdf_file.cpp, hdf_output.cpp, hdf_blocks.cpp).
//
// Registration (job start):
//   jobinit_hdf_sed(job, hdf_c)        sediment result variables and blocks
// (the sediment settings the registration reads are model state: hdf_blocks.cpp reads them)
// Layout (result file), per block b unless said otherwise:
//   hdf_open_sed(b)                    sediment result groups of the block
//   writers.open_comp_block()          run diagnostics "Computation Block" (unsteady runs:
//                                      hdf_open_un_run)
//   writers.open_un(b), writers.open_q2d(b)   1D and 2D result groups of the block
//                                      (hdf_open_un, hdf_open_q2d)
// Writing (each output offer), per block b:
//   hdf_write_sed(b)                   the sediment writer (rows when the block is due,
//                                      final results at the last call)
//   writers.write_un(b)                the 1D writer, the same (hdf_un_write)
//   writers.write_nt_1d(b)             1D maxima and minima at the final output
//                                      (hdf_un_write_non_time)
//   hdf_write_sed_layer()              sediment bed-layer output (instead of the blocks)
#pragma once

#include <cstdint>
#include <functional>

#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep::hdf_layout_hooks {

extern std::function<void(const job_c&, hdf_c_rec&)> jobinit_hdf_sed;

extern std::function<void(int32_t)> hdf_open_sed;
extern std::function<void(int32_t)> hdf_write_sed;
extern std::function<void()> hdf_write_sed_layer;

// Every hook back to its default (tests).
void reset();

}  // namespace wep::hdf_layout_hooks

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
