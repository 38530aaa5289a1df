// The slice records and slice routines that the water-surface intersections,
// the slice operations and the cross-section hydraulics share; and the
// clip-stretch look-up of the lateral structure hydraulics.
//
//   pslice        wet-slice record: slice stations, count, lid switch, wall flags
//   kslice        conveyance-slice record: stations, area, wetted perimeter, conveyance
//   xs_c          computation control record: water surfaces under ice, bank stations, ice switch
//   prop_block    property block of one station-elevation set (48 values)
//   slices_in_use the slices a count stands for (0..slice_max: a bad count reads nothing outside)
//   copy_used     copies the counted slices of a slice record
//   shift_slices_up  opens a gap in the slice list
//   new_sl        splits slice i at a station
//   ps_lid        finishes a wet range of zero or negative width
//   cl_st_ch      whether a station lies in a clip-out stretch, its far edge and the next stretch
//   merge_stretches  (start, end) stretches sorted by start, merged where they overlap or touch
//   xs_is_skip_wsbreaks  whether a section skips its break list (the working record
//                 carries no such switch yet: always false)
//
// Stations and elevations in ft (or m), areas in ft2, conveyance in cfs.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "state/se_points.h"

namespace wep {

inline constexpr int slice_max = 750;  // slices of a section

// Wet slices of a section at one water surface. Wall flags are numbered
// 0..slice_max: element 0 of is_wall_slice marks the ends of the section as
// walls, element s belongs to slice s, so every slice up to the last one
// (slice_max) has its flags.
struct pslice {
    Fixed1<float, slice_max> sta_beg;  // slice start stations
    Fixed1<float, slice_max> sta_end;  // slice end stations
    Fixed1<float, slice_max> area;     // slice areas (filled by the hydraulics)
    int32_t num = 0;                   // slice count
    bool is_lid = false;               // slices lie under a lid (deck, culvert top)
    std::array<bool, slice_max + 1> is_wall_slice{};  // zero-width wall slice s / ends are walls (0)
    std::array<bool, slice_max + 1> is_wall_left{};   // wall slice s is a left edge
};

// Conveyance slices: five arrays of slice values and the count.
struct kslice {
    Fixed1<float, slice_max> sta_beg;  // slice start station
    Fixed1<float, slice_max> sta_end;  // slice end station
    Fixed1<float, slice_max> area;     // area (ft2)
    Fixed1<float, slice_max> wp;       // wetted perimeter (ft)
    Fixed1<float, slice_max> k;        // conveyance (cfs)
    int32_t num = 0;
};

// Copies the count, the lid switch and the first num slices (wall flags 0..num) of
// from into to, or the count and the first num slices of a conveyance-slice record.
// The entries of to beyond the count keep their values: readers stop at the count,
// so a copy costs the slices in use rather than the whole record.
std::size_t slices_in_use(int num);
void copy_used(pslice& to, const pslice& from);
void copy_used(kslice& to, const kslice& from);

// Computation control record (members used here).
struct xs_c {
    float wsel_ice_l = 0.0f;   // water surface under ice, left overbank
    float wsel_ice_ch = 0.0f;  // main channel
    float wsel_ice_r = 0.0f;   // right overbank
    float chst_l = 0.0f;       // left bank station
    float chst_r = 0.0f;       // right bank station
    bool is_ice = false;       // ice cover
};

// Property block of a station-elevation set: 1-4 area by region (total first),
// 5-8 and 9-12 two top widths by region, 33 and 34 two section totals.
struct prop_block {
    Fixed1<float, 48> w;
};

// Splits slice i at x: slices i..count move up, slice i ends at x, slice i+1
// starts at x; count grows by one. A full record stops the run.
// Moves slices from..count one place up (the caller has checked the capacity).
void shift_slices_up(pslice& ps, int count, int from);
void new_sl(pslice& ps, int& count, int i, float x);

// Range 1 of zero width marks a single wall slice (wall-only set, wall-side flags
// from the ground); a start after the end reports the section dry.
void ps_lid(const se_record& se, pslice& ps, bool& dry, bool& wall_only);

// Answer of the clip-stretch look-up. Direction +1: clipped when a stretch of an
// active list holds x (start <= x < end), far_edge its end, near_edge its start,
// next_start/next_end the first stretch starting beyond x (undefined when none).
// Direction -1 is the mirror image (far_edge the stretch start, next values
// toward smaller stations, -undefined when none). Touching or overlapping
// stretches, also of the two lists together, count as one.
struct clip_hit {
    bool clipped = false;
    float near_edge = 0.0f;
    float far_edge = 0.0f;
    float next_start = 0.0f;
    float next_end = 0.0f;
};
clip_hit cl_st_ch(const clip& a, const clip& b, float x, int dir);

// A (start, end) stretch of stations, ordered by start, then end. Plain data: the
// fixed rooms of stretches are not cleared at every call, only their counted entries
// are written and read.
struct stretch {
    float first;
    float second;
    auto operator<=>(const stretch&) const = default;
};

// Merges stretches sorted by start station where one starts at or before the end of
// the stretch before it; the merged stretches go to out (room for sorted.size()),
// their count is returned.
std::size_t merge_stretches(std::span<const stretch> sorted, stretch* out);

bool xs_is_skip_wsbreaks(const xs_i& xs);

}  // namespace wep
