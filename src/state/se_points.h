// Point operations on a station-elevation profile (ground line, weir crest, bank).
//
//   seintr             ground elevation at a station, found from the left end or, with its
//                      direction, from the right end (one search for both)
//   seintr_r           the search from the right end by that name
//   se_high            elevation at a station on segment (i-1, i)
//   se_high_lse        the same on a lateral-structure crest profile
//   se_insert_pair     inserts a pair into two paired arrays (stations and elevations,
//                      or the two ends of a range)
//   se_insert_point    inserts a point into a profile with room for it
//   se_ad_pt           inserts a point at a position (position and count grow by one)
//   se_ad_pt_check     the same operation under its other name
//   se_add_if_check    adds a point at a station unless one lies within a tolerance
//   se_filter_top_toe  drops the points of a bank face that lie within a distance of
//                      the simplified face (Douglas-Peucker, left to right, no recursion)
//   se_region          appends the band of a profile between two elevations to a polyline
//   se_remove_points   drops points close to the last point kept
//
// A profile holds at most se_line_max (750) points numbered from 1, stations
// non-decreasing; consecutive points at one station form a vertical wall whose
// order gives its direction. Stations and elevations in ft (or m).
// undefined (3.4e38) is returned for an elevation that cannot be given.
// Operations that add points stop the run through the failure path when the
// profile is full.
#pragma once

#include "state/lateral_structure.h"
#include "state/xs_record.h"

namespace wep {

// The station-elevation record of this family is the cross-section line record.
using se_record = se_line;
// The lateral-structure crest profile (arrays with their own lower bounds).
using lat_profile = lw_crest;

// Result of a ground look-up at a station.
struct se_at {
    int next = 0;        // index of the next point (see seintr / seintr_r)
    float sta_next = 0;  // station of the next point (undefined where none)
    float el_next = 0;   // elevation of the next point (undefined where none)
    float y = 0;         // ground elevation at the station (undefined where none)
    bool on_point = false;  // the station is that of a point
};

// The end a ground look-up searches from.
enum class se_from { left, right };

// From the left: at a vertical wall the wall's first point; before the first
// station the first segment is extrapolated; beyond the last y is undefined.
// From the right: at a vertical wall the wall's last point; beyond the last
// station the last segment is extrapolated; before the first y is undefined.
se_at seintr(const float* sta, const float* el, int n, float x, se_from from = se_from::left);
se_at seintr(const se_record& se, float x, se_from from = se_from::left);
inline se_at seintr_r(const float* sta, const float* el, int n, float x) { return seintr(sta, el, n, x, se_from::right); }
inline se_at seintr_r(const se_record& se, float x) { return seintr(se, x, se_from::right); }

// Elevation at x on the segment from point i-1 to point i (2 <= i <= num),
// extrapolated outside it; the higher end on a vertical segment.
float se_high(const se_record& se, int i, float x);
float se_high(const float* sta, const float* el, int i, float x);
// The same with i in the profile arrays' own index numbering.
float se_high_lse(const lat_profile& lp, int i, float x);

// Opens a gap at position at (1..n+1) of the paired arrays a and b, which hold n entries
// and have room for one more, and writes (x, y) there.
template <class A, class B>
void se_insert_pair(A& a, B& b, int n, int at, float x, float y) {
    for (int k = n; k >= at; --k) {
        a(k + 1) = a(k);
        b(k + 1) = b(k);
    }
    a(at) = x;
    b(at) = y;
}

// Inserts (s, e) at position p (1..num+1) of a profile with room for it; num grows by one.
void se_insert_point(se_record& se, int p, float s, float e);
// Inserts (s, e) at position p (1..num+1); p and num grow by one.
void se_ad_pt(se_record& se, int& p, float s, float e);
void se_ad_pt_check(se_record& se, int& p, float s, float e);

// Index of the point at station s: the nearest point when it lies within |tol|,
// else a point inserted at s with the interpolated elevation. An empty profile
// is left as it is and gives 0.
int se_add_if_check(se_record& se, float s, float tol);

// Simplifies the profile between stations a and b to within the distance tol.
void se_filter_top_toe(se_record& se, float tol, bool is_reverse, float a, float b);

// Appends the band of the profile between elevations upper and lower to the
// polyline out_sta/out_el (1-based, n points in use, room for capacity points;
// on entry point n is the band's first point). Walks from the left end when
// is_left, else from the right; points with station below sta_limit are passed over.
void se_region(const se_record& se, float* out_sta, float* out_el, int& n, int capacity, float upper, float lower,
               float sta_limit, bool is_left);

// Keeps point 1 and drops later points that repeat the last kept point within tol
// (station and elevation); between stations a and b also points whose following
// point lies within tol of the last kept elevation.
void se_remove_points(se_record& se, float tol, float a, float b);

}  // namespace wep
