// Slice routines and the clip-stretch look-up (see slice_records.h).
#include "model_services/slice_records.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/state_reset.h"
#include "services/mod_writ.h"
#include "services/table_search.h"

namespace wep {

void shift_slices_up(pslice& ps, int count, int from) {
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
    const bool is_wall = exact_l && exact_r && l < r;
    ps.is_wall_left.fill(is_wall);
}

namespace {
// Work records reused between calls; a reset gives fresh ones.
std::vector<std::pair<float, float>> cl_st_ch_st;
std::vector<std::pair<float, float>> cl_st_ch_m;
WEP_KEEP_INITIAL(cl_st_ch_st);
WEP_KEEP_INITIAL(cl_st_ch_m);
}  // namespace

clip_hit cl_st_ch(const clip& a, const clip& b, float x, int dir) {
    // Stretches of the active lists, merged where they overlap or touch. The lists
    // are scratch that only grows: nothing is allocated once they hold two lists.
    auto& st = cl_st_ch_st;
    auto& m = cl_st_ch_m;
    st.clear();
    m.clear();
    for (const clip* c : {&a, &b}) {
        if (!c->is_on) continue;
        for (int k = 1; k <= std::min<int>(c->num, clip_max); ++k) st.push_back({c->sta_beg(k), c->sta_end(k)});
    }
    std::sort(st.begin(), st.end());
    for (const auto& s : st) {
        if (!m.empty() && s.first <= m.back().second) {
            m.back().second = std::max(m.back().second, s.second);
        } else {
            m.push_back(s);
        }
    }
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

bool xs_is_skip_wsbreaks(const xs_i& /*xs*/) { return false; }

}  // namespace wep
