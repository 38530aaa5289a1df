// Hooks for the parts of the result-file layout and registration that other routine
// families provide and that are not all in the tree yet. Each default does nothing (or
// answers as a run without the feature); the owning family replaces the default in
// hdf_layout_hooks.cpp when it lands.
//
// Registration (job start):
//   jobinit_hdf_sed(job, hdf_c)        sediment result variables and blocks
//   jobinit_hdf_q2d(hdf_c)             2D-area entries of the blocks
//   sed_is_write_se()                  the sediment settings ask for station-elevation output
//   sed_num_xs_out_incr()              sediment cross-section output increment (1)
//   sed_num_grain_class()              grain classes of the sediment settings (0)
// Layout (result file), per block b unless said otherwise:
//   hdf_open_comp_block()              run diagnostics "Computation Block" (unsteady runs)
//   hdf_open_sn(b), hdf_open_sed(b), hdf_open_un(b), hdf_open_q2d(b)
//                                      result groups of the block by family
//   hdf_header_geometry()              "Geometry Info" node tables of the header
// Writing (each output offer), per block b:
//   hdf_write_comp_block()             per-output run diagnostics (unsteady runs)
//   hdf_pack_sn(b), hdf_pack_un(b)     packing of steady and 1D values before a due write
//   hdf_write_sn(b), hdf_write_sed(b), hdf_write_un(b), hdf_write_q2d(b)
//                                      the family writers (rows when the block is due,
//                                      final results at the last call)
//   hdf_write_nt_1d(b)                 1D maxima and minima at the final output
//   hdf_write_nt_q2d(b, k)             maxima of 2D area k of the block at the final output
//   hdf_write_sed_layer()              sediment bed-layer output (instead of the blocks)
//   hdf_write_profile_names(b)         "Profile Names"/"Profile Dates" of a steady block
#pragma once

#include <cstdint>
#include <functional>

#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep::hdf_layout_hooks {

extern std::function<void(const job_c&, hdf_c_rec&)> jobinit_hdf_sed;
extern std::function<void(hdf_c_rec&)> jobinit_hdf_q2d;
extern std::function<bool()> sed_is_write_se;
extern std::function<int32_t()> sed_num_xs_out_incr;
extern std::function<int32_t()> sed_num_grain_class;

extern std::function<void()> hdf_open_comp_block;
extern std::function<void(int32_t)> hdf_open_sn;
extern std::function<void(int32_t)> hdf_open_sed;
extern std::function<void(int32_t)> hdf_open_un;
extern std::function<void(int32_t)> hdf_open_q2d;
extern std::function<void()> hdf_header_geometry;

extern std::function<void()> hdf_write_comp_block;
extern std::function<void(int32_t)> hdf_pack_sn;
extern std::function<void(int32_t)> hdf_pack_un;
extern std::function<void(int32_t)> hdf_write_sn;
extern std::function<void(int32_t)> hdf_write_sed;
extern std::function<void(int32_t)> hdf_write_un;
extern std::function<void(int32_t)> hdf_write_q2d;
extern std::function<void(int32_t)> hdf_write_nt_1d;
extern std::function<void(int32_t, int32_t)> hdf_write_nt_q2d;
extern std::function<void()> hdf_write_sed_layer;
extern std::function<void(int32_t)> hdf_write_profile_names;

// Every hook back to its default (tests).
void reset();

}  // namespace wep::hdf_layout_hooks
