// Conveyance subdivision: where a wetted set is cut into conveyance and property
// slices, the Manning conveyance of each conveyance slice, the main channel as one
// strip with a composite n, the channel classification at set-up, the slice
// combination helpers of lidded sections and the station of a target conveyance.
//
//   kbreak     slices an ordinary set at a water surface
//   kbreak_x   slices a set of a lidded section
//   ks_fr_ps   conveyance slices as copies of the property slices
//   k_man_br   cuts conveyance slices at n breakpoints (overbank or channel)
//   p_man_br   cuts property slices at the channel n breakpoints
//   k_ch_br    the main channel as one conveyance slice
//   sebrek     cuts conveyance slices at breaks of the ground
//   newksl     splits one conveyance slice at a station
//   convey     Manning conveyance of every conveyance slice
//   cnvych     channel conveyance as one strip
//   mann_ch    composite channel n (Horton-Einstein)
//   chaninit   channel subdivided / composite switches of a section
//   k_add      adds the conveyance slices of the sets of a lidded section
//   k_bot_rd   reconciles the slices of set 1 and set 3
//   k_find     station at which the cumulative conveyance reaches a target
//
// Module data read: mod_data::mann_coef, is_composite_off, hydpar_* names.
// Stations ft, areas ft2, conveyance cfs.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// Outputs of a slicing beside the slices.
struct kbreak_flags {
    bool is_dry = false;        // nothing wet
    bool is_ext_l = false;      // water above the first ground point
    bool is_ext_r = false;      // water above the last ground point
    bool is_multi_wet = false;  // more than one wet stretch
    bool is_only_wall = false;  // (lidded sets) the wet part is only a wall
};

// The clip switches of xs (clip.is_on, clip_b.is_on) decide which clip lines apply.
kbreak_flags kbreak(float ws, const xs_ctl& xc, const se_line& se, const xs_i& xs, kslice& ksl, prop_slices& sl);
kbreak_flags kbreak_x(float ws, const xs_ctl& xc, const se_line& se, const xs_i& xs, kslice& ksl, prop_slices& sl);

void ks_fr_ps(const prop_slices& sl, kslice& ksl);
void k_man_br(const xs_i& xs, kslice& ksl, float chst_l, float chst_r, bool in_channel);
void p_man_br(const xs_i& xs, prop_slices& sl, float chst_l, float chst_r);
void k_ch_br(kslice& ksl, float chst_l, float chst_r);
void sebrek(const se_line& se, kslice& ksl, float se_dist, float se_slope);
void newksl(kslice& ksl, int i, float x);

// Fills k of every conveyance slice (ice n blended in covered subsections).
void convey(kslice& ksl, const xs_i& xs, float chst_l, float chst_r);

// Result of the channel-as-one-strip conveyance.
struct cnvych_result {
    bool is_composite = false;  // the composite n was used
    float n_ch = 0.0f;          // channel n used
    bool is_valid = true;       // composite n inside the range of the n values
};
// k(3) and n(3) are written (k in/out: left unchanged when num_n is 0).
cnvych_result cnvych(const xs_i& xs, const prop_slices& sl, float chst_l, float chst_r, const region4& area,
                     const region4& wp, region4& k, region4& n);
// Composite channel n over the property slices.
float mann_ch(const xs_i& xs, const prop_slices& sl, float chst_l, float chst_r, bool& is_valid);

// Channel switches from the section's ground line and n stations.
struct chaninit_result {
    bool has_breaks = false;    // n breakpoints strictly inside the channel
    bool is_composite = false;  // a steep channel piece calls for the composite n
};
chaninit_result chaninit(const float* sta, const float* el, int npt, const float* n_sta, int num_n,
                         float slope_comp, float chst_l, float chst_r);

// Four slots of slices of a lidded section: sets 1-3 and the combination (4).
struct slice_slots {
    Fixed1<kslice, 4> ksl;
    Fixed1<prop_slices, 4> sl;
};
void k_add(slice_slots& s, const Fixed1<bool, 3>& is_active);
// Merges slot a and slot b into slot r, then copies r over a and b.
void k_bot_rd(kslice& a, kslice& b, kslice& r);

// Station at which the conveyance accumulated from x0 in direction dir (+1
// rightward, -1 leftward) reaches target.
float k_find(const kslice& ksl, const prop_slices& sl, float x0, float target, int dir);

}  // namespace wep
