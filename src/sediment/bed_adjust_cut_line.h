// Cross-section change by cut line, and the wet-slice classification of a station.
//
//   sed_clli_adj            erosion of a channel-evolution section: the movable part is cut
//                           by a trapezoid (horizontal bottom of a width at an elevation,
//                           side slopes up to the ground); the cut's elevation, or at the
//                           floor its width, is iterated until the control volume has grown
//                           by the eroded volume; the section keeps the last trial
//   sed_clli_adj_vol_delta  one trial cut: the volume it adds to the control volume (ft3)
//   sed_clli_cut_line       the cut template line at an elevation and bottom width
//   pslice_sta_check        classifies a station against the wet slices of sed_c
//
// Module data read and written: mod_data::se_data_a (the section's entry is restored
// before every trial), through the hooks of bed_adjust.h the section loader and the
// control-volume volume. Units: ft, ft3. Single precision.
#pragma once

#include <cstdint>

#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"
#include "state/xs_clip.h"

namespace wep {

// Erosion by cut line of vol (its magnitude is used). On return the first line of se_entry
// holds the last trial's line, xs the section loaded with it, and sx its areas at the top
// of the movable bed and vol_cv_new. scratch is the caller's work line.
void sed_clli_adj(const sed_t_ct& ct, const sed_i& set, const sed_c& c, const sed_sta& st, sed_t_mass_rec& tm,
                  sed_xs& sx, float vert, float vol, xs_i& xs, xs_o& o, se_data& se_entry, se_line& scratch);

// One trial at elevation z and bottom width w from the saved entry `saved`: vol_cv_new - vol_cv.
float sed_clli_adj_vol_delta(float z, float w, const sed_t_ct& ct, const sed_sta& st, const sed_t_mass_rec& tm,
                             sed_xs& sx, xs_i& xs, xs_o& o, se_data& se_entry, const se_data& saved,
                             se_line& scratch);

// The cut template at elevation z and bottom width w into `line`.
void sed_clli_cut_line(const sed_sta& st, const sed_xs& sx, const xs_i& xs, float z, float w, se_line& line);

// Classification of a station against the wet slices.
struct slice_class {
    bool is_wet = false;         // in a wetted slice or on its edge
    bool is_ineff = false;       // in an ineffective slice
    bool is_wet_edge = false;    // an edge between a wet and a dry slice
    bool is_ineff_edge = false;  // an edge between an effective and an ineffective slice
    bool is_wet_l = false, is_wet_r = false;      // the wet slice lies on that side
    bool is_ineff_l = false, is_ineff_r = false;  // the ineffective slice lies on that side
};
slice_class pslice_sta_check(const sed_c& c, float x);

}  // namespace wep
