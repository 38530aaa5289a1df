// The clip-stretch look-up: whether a station lies in a clip-out stretch of a section's
// two clip lists (A and B), the far edge of that stretch and the next stretch. The elevation
// summary, the water-surface intersections, the slice routines and the lateral weirs use it.
//
//   cl_st_ch(a, b, x, dir)   the answer at station x looking toward larger (+1) or smaller
//                            (-1) stations
//   merge_stretches(sorted, out)  (start, end) stretches sorted by start, merged where they
//                            overlap or touch (also used for the slices' clip stretches)
//
// Stations in ft (or m); undefined (3.4e38) marks a stretch that does not exist.
#pragma once

#include <compare>
#include <cstddef>
#include <span>

#include "state/se_points.h"

namespace wep {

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

// Writes the merged stretches of `sorted` (sorted by start) to out (room for as many as
// `sorted` holds) and returns how many there are.
std::size_t merge_stretches(std::span<const stretch> sorted, stretch* out);

}  // namespace wep
