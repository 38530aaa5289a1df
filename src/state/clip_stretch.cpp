// The clip-stretch look-up of a section's two clip lists (see clip_stretch.h).
#include "state/clip_stretch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace wep {

std::size_t merge_stretches(std::span<const stretch> sorted, stretch* out) {
    std::size_t nm = 0;
    for (const auto& s : sorted) {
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

}  // namespace wep
