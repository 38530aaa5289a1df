// Slice routines and the clip-stretch look-up (see slice_records.h).
#include "model_services/slice_records.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "services/mod_writ.h"
#include "services/table_search.h"

namespace wep {

// Edits fixed-capacity lists of wet slices in place and answers whether a station falls in a
// clipped stretch. The list routines take the slice count apart from the record, so a caller must
// carry the changed count along with the arrays. Splitting a slice first opens a gap by moving the
// later entries up, then sets the two edges that meet at the new station. The clip look-up gathers
// the active stretches of two lists, sorts and merges them, and scans the result in the direction
// asked for.
std::size_t slices_in_use(int num) { return static_cast<std::size_t>(std::clamp(num, 0, slice_max)); }

namespace {
// The stations and areas of the counted slices, which both slice records hold; the
// count of slices copied is returned.
template <class Slices>
std::size_t copy_stations_and_areas(Slices& to, const Slices& from) {
    const std::size_t n = slices_in_use(from.num);
    std::copy_n(from.sta_beg.data(), n, to.sta_beg.data());
    std::copy_n(from.sta_end.data(), n, to.sta_end.data());
    std::copy_n(from.area.data(), n, to.area.data());
    return n;
}
}  // namespace

void copy_used(pslice& to, const pslice& from) {
    if (&to == &from) return;
    const std::size_t n = copy_stations_and_areas(to, from);
    // One flag more than the slice count is copied, because element 0 belongs to the section ends
    // and slice n has its flags at index n.
    std::copy_n(from.is_wall_slice.begin(), n + 1, to.is_wall_slice.begin());
    std::copy_n(from.is_wall_left.begin(), n + 1, to.is_wall_left.begin());
    to.num = from.num;
    to.is_lid = from.is_lid;
}

void copy_used(kslice& to, const kslice& from) {
    if (&to == &from) return;
    const std::size_t n = copy_stations_and_areas(to, from);
    std::copy_n(from.wp.data(), n, to.wp.data());
    std::copy_n(from.k.data(), n, to.k.data());
    to.num = from.num;
}

void shift_slices_up(pslice& ps, int count, int from) {
    // Runs from the top down so that each entry is read before it is overwritten: with count 3 and
    // from 2, slice 3 goes to 4, then 2 to 3. Place from keeps its old values until the caller
    // fills it.
    for (int k = count; k >= from; --k) {
        ps.sta_beg(k + 1) = ps.sta_beg(k);
        ps.sta_end(k + 1) = ps.sta_end(k);
        ps.area(k + 1) = ps.area(k);
        ps.is_wall_slice[static_cast<size_t>(k + 1)] = ps.is_wall_slice[static_cast<size_t>(k)];
        ps.is_wall_left[static_cast<size_t>(k + 1)] = ps.is_wall_left[static_cast<size_t>(k)];
    }
}

void new_sl(pslice& ps, int& count, int i, float x) {
    if (count >= slice_max) {
        mod_writ::error_stop({"Subroutine NEW_SL", " Too many slices: a cross section is divided into at most " +
                                                       std::to_string(slice_max) + " slices."});
    }
    shift_slices_up(ps, count, i);
    // After the shift, places i and i + 1 both hold the old slice, so only the inner edges need
    // setting: 10 to 30 split at 18 gives 10 to 18 and 18 to 30. Both halves keep the old area and
    // wall flags.
    ps.sta_end(i) = x;
    ps.sta_beg(i + 1) = x;
    ++count;
}

void ps_lid(const se_record& se, pslice& ps, bool& dry, bool& wall_only) {
    dry = false;
    wall_only = false;
    const float x = ps.sta_beg(1);
    if (x > ps.sta_end(1)) {
        dry = true;
        return;
    }
    if (x < ps.sta_end(1)) return;
    wall_only = true;
    ps.is_wall_slice[1] = true;
    int l = 1, r = se.num;
    bool exact_l = false, exact_r = false;
    findct(se.sta.data(), se.num, x, l, exact_l);
    findct_r(se.sta.data(), se.num, x, r, exact_r);
    // A vertical wall shows as two ground points at one station, so the two searches match
    // different points: with stations 0, 10, 10, 25 and x = 10 they give l = 2 and r = 3.
    const bool is_wall = exact_l && exact_r && l < r;
    ps.is_wall_left.fill(is_wall);
}

std::size_t merge_stretches(std::span<const stretch> sorted, stretch* out) {
    std::size_t nm = 0;
    for (const auto& s : sorted) {
        // Comparing with the last merged stretch is enough because the input is sorted by start.
        // The larger end is kept, since a stretch may lie inside the one before: (0,10), (10,20),
        // (12,15), (30,40) become (0,20), (30,40).
        if (nm > 0 && s.first <= out[nm - 1].second) {
            out[nm - 1].second = std::max(out[nm - 1].second, s.second);
        } else {
            out[nm++] = s;
        }
    }
    return nm;
}

clip_hit cl_st_ch(const clip& a, const clip& b, float x, int dir) {
    // Stretches of the active lists, merged where they overlap or touch; fixed room for
    // two full lists, so nothing is allocated, and left uncleared (the first ns are
    // written before they are read): this runs for every water edge of a clipped section.
    std::array<stretch, 2 * clip_max> st_room, m_room;
    std::size_t ns = 0;
    for (const clip* c : {&a, &b}) {
        if (!c->is_on) continue;
        for (int k = 1; k <= std::min<int>(c->num, clip_max); ++k) st_room[ns++] = {c->sta_beg(k), c->sta_end(k)};
    }
    std::sort(st_room.begin(), st_room.begin() + ns);
    const std::span<const stretch> m(m_room.data(), merge_stretches({st_room.data(), ns}, m_room.data()));
    clip_hit h;
    if (dir >= 0) {
        h.near_edge = h.far_edge = h.next_start = h.next_end = undefined;
        for (const auto& s : m) {
            // The scan goes on after a hit, as the next stretch is still to be found. For
            // stretches 10 to 20 and 30 to 40, x = 20 is not clipped going right, but going left
            // it is, with far edge 10.
            if (s.first <= x && x < s.second) {
                h.clipped = true;
                h.near_edge = s.first;
                h.far_edge = s.second;
            } else if (s.first > x) {
                h.next_start = s.first;
                h.next_end = s.second;
                break;
            }
        }
    } else {
        h.near_edge = h.far_edge = h.next_start = h.next_end = -undefined;
        for (auto it = m.rbegin(); it != m.rend(); ++it) {
            if (it->first < x && x <= it->second) {
                h.clipped = true;
                h.near_edge = it->second;
                h.far_edge = it->first;
            } else if (it->second < x) {
                h.next_start = it->second;
                h.next_end = it->first;
                break;
            }
        }
    }
    return h;
}

bool xs_is_skip_wsbreaks(const xs_i& /*xs*/) { return false; }

}  // namespace wep
