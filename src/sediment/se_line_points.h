// Points of a station-elevation line for the sediment routines that edit a line: the first
// point at or beyond a station, the last point at or before it, and the copy of a line's
// points into a stored ground line.
#pragma once

#include <cstdint>

#include "services/table_search.h"
#include "state/xs_clip.h"
#include "state/xs_record.h"

namespace wep {

// First point at or beyond x (num + 1 when none).
inline int se_first_at_or_beyond(const se_line& se, float x) {
    int pos = 1;
    bool exact = false;
    findct(se.sta.data(), se.num, x, pos, exact);
    return pos;
}

// Last point at or before x (0 when none).
inline int se_last_at_or_before(const se_line& se, float x) {
    int pos = se.num;
    bool exact = false;
    findct_r(se.sta.data(), se.num, x, pos, exact);
    return pos;
}

// Points 1..n of (sta, el) into the stored line l, which has room for them; l then holds n.
template <class Sta, class El>
void se_data_line_copy(se_data_line& l, const Sta& sta, const El& el, int32_t n) {
    for (int i = 1; i <= n; ++i) {
        l.sta_a(i) = sta(i);
        l.el_a(i) = el(i);
    }
    l.num = n;
}

}  // namespace wep
