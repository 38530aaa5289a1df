// Hooks of the result-file layout and writing: the parts of other families that live in
// upper layers (sediment, set by sediment/sed_results.h sed_results_connect: each default
// does nothing or answers as a run without the feature; the owning family replaces the
// default), and the
// 1D and 2D block writers that the layout and writing tests replace to see the calling
// order without the full families. The steady family, the header's "Geometry Info", the
// 1D run diagnostics rows and packing and the 2D rows and summaries are called directly
// (hdf_file.cpp, hdf_output.cpp, hdf_blocks.cpp).
//
// Registration (job start):
//   jobinit_hdf_sed(job, hdf_c)        sediment result variables and blocks
// (the sediment settings the registration reads are model state: hdf_blocks.cpp reads them)
// Layout (result file), per block b unless said otherwise:
//   hdf_open_comp_block()              run diagnostics "Computation Block" (unsteady runs)
//   hdf_open_sed(b), hdf_open_un(b), hdf_open_q2d(b)
//                                      result groups of the block by family
// Writing (each output offer), per block b:
//   hdf_write_sed(b), hdf_write_un(b)  the family writers (rows when the block is due,
//                                      final results at the last call)
//   hdf_write_nt_1d(b)                 1D maxima and minima at the final output
//   hdf_write_sed_layer()              sediment bed-layer output (instead of the blocks)
#pragma once

#include <cstdint>
#include <functional>

#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep::hdf_layout_hooks {

extern std::function<void(const job_c&, hdf_c_rec&)> jobinit_hdf_sed;

extern std::function<void()> hdf_open_comp_block;
extern std::function<void(int32_t)> hdf_open_sed;
extern std::function<void(int32_t)> hdf_open_un;
extern std::function<void(int32_t)> hdf_open_q2d;

extern std::function<void(int32_t)> hdf_write_sed;
extern std::function<void(int32_t)> hdf_write_un;
extern std::function<void(int32_t)> hdf_write_nt_1d;
extern std::function<void()> hdf_write_sed_layer;

// Every hook back to its default (tests).
void reset();

}  // namespace wep::hdf_layout_hooks
