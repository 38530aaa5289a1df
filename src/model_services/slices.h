// Slice-list operations of the break-point step and the region sums of the
// cross-section properties.
//
//   sl_break    splits slices at the stations of a two-column table
//   sl_ineff    splits slices at the edges of ineffective flow areas
//   sl_check    trims, splits or removes slices by the stretches of a clip-out list
//   sl_chk_v    inserts a wall slice at a wetted vertical wall
//   sl_combine  unites two station-ordered stretch lists
//   sumawp      area and wetted perimeter by region
//   sumk        conveyance and equivalent Manning n by region
//   sumaitw     combines the property blocks of up to three station-elevation sets
//   xstlmr      flow distribution, velocities, equivalent n and energy sums
//
// Region value sets are 1-based: 1 total, 2 left overbank, 3 main channel,
// 4 right overbank. A slice belongs to the left overbank when its end station is
// at or left of the left bank station, to the main channel when at or left of
// the right bank station, else to the right overbank.
// Units: stations ft, areas ft2, perimeters ft, conveyance cfs, flow cfs,
// velocity ft/s (or the metric equivalents through mod_data::mann_coef, gravity).
#pragma once

#include "state/se_clip.h"
#include "model_services/slice_records.h"

namespace wep {

using region4 = Fixed1<float, 4>;

// Splits the slices at table(i) and table(i + stride), i = 1..n (1-based pointer).
void sl_break(pslice& ps, int& count, const float* table, int n, int stride);

// Splits the slices at the edges of the ineffective areas (see the algorithm).
void sl_ineff(float ws, const ineff& inf, const xs_c& xc, const se_record& se, bool is_lid, pslice& ps, int& count);

// Applies one clip-out list to the slices; in lid mode wall slices are kept at
// clipped vertical walls.
void sl_check(pslice& ps, int& count, float ws, const se_record& se, const clip_list& cl);

// Inserts a zero-width wall slice at position pos when x is a vertical wall of the
// section and ws lies above either end of it; pos then advances by one.
void sl_chk_v(float x, float ws, const se_record& se, bool is_left, pslice& ps, int& pos, int& count);

// a becomes the union of a and b (touching stretches merge).
void sl_combine(clip_list& a, const clip_list& b);

void sumawp(const kslice& ks, region4& area, region4& wp, float chst_l, float chst_r);

// k and n_eq hold on entry the main-channel values computed by the hydraulics
// (kept unless the channel is subdivided and not composite).
void sumk(const kslice& ks, const xs_i& xs, float chst_l, float chst_r, region4& k, region4& n_eq);

// total = set 1 - set 2 + set 3 over positions 1-12, 33, 34 (sets whose switch is on).
void sumaitw(bool is_set1, bool is_set2, bool is_set3, const prop_block& p1, const prop_block& p2,
             const prop_block& p3, prop_block& total);

// Sums of xstlmr: water surface + velocity head (twice), base value + velocity head.
struct xstlmr_sums {
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
};
// q(1) is the total flow on entry; q(2..4) get the region flows. Dry regions get
// undefined area, conveyance, wetted perimeter, flow and velocity.
xstlmr_sums xstlmr(float alpha, region4& q, region4& area, region4& wp, region4& k, region4& vel, float& n_eq,
                   float ws, float base);

}  // namespace wep
