// The sliding window of section hydraulics of the segment sweep.
#include "sediment/sed_window.h"

#include <algorithm>
#include <cstring>

#include "sediment/sed_cv_geometry.h"

namespace wep {

namespace {

const sed_i& set_of(const sed_window& w, const sed_t_ct& ct) { return w.sed_i_a(ct.nsi); }

// Whether two cursors are the same, field for field (compared as one block: the record
// has no padding).
bool same_cursor(const sed_t_ct& a, const sed_t_ct& b) {
    static_assert(sizeof(sed_t_ct) == 5 * sizeof(int32_t) + 12 * sizeof(bool) && sizeof(bool) == 1);
    return std::memcmp(&a, &b, sizeof(sed_t_ct)) == 0;
}

// The next computed section below ct (is_end set when there is none).
sed_t_ct next_down(sed_window& w, const sed_t_ct& ct) {
    if (w.has_down && same_cursor(w.down_from, ct)) return w.down_to;
    sed_t_ct n = ct;
    sed_tran_inc_computed(w.tran, n, w.sed_i_a);
    w.down_from = ct;
    w.down_to = n;
    w.has_down = true;
    return n;
}

// The next computed section above ct (is_end set when there is none).
sed_t_ct next_up(const sed_window& w, const sed_t_ct& ct) {
    sed_t_ct n = ct;
    sed_tran_inc(w.tran, n, w.sed_i_a, ct.is_br_pass_us ? -3 : -1);
    return n;
}

// A window boundary lies above section s: a structure between it and the section above,
// or a flow change at s.
bool is_boundary_above(const sed_t_ct& s) { return s.is_struc_us || s.is_flow_change; }

// The leading cursor can take one more section: none of the segment end, a structure or
// a flow change lies below it. The section it would take is left in next.
bool can_lead(sed_window& w, sed_sweep_cursors& cur, sed_t_ct& next) {
    if (cur.is_lead_stop) return false;
    if (cur.ct_end.is_struc_ds) {
        cur.is_lead_stop = true;
        return false;
    }
    next = next_down(w, cur.ct_end);
    if (next.is_end || is_boundary_above(next)) {
        cur.is_lead_stop = true;
        return false;
    }
    return true;
}

void compute(sed_window& w, const sed_t_ct& ct, int32_t k) {
    sed_c& rec = w.rec(k);
    w.fill(ct, rec);
    rec.nxs = ct.nxs;
}

// The leading cursor steps one section down, to next (what can_lead found), and its record
// is computed into record k.
void lead_one(sed_window& w, sed_sweep_cursors& cur, const sed_t_ct& next, int32_t k) {
    cur.ct_end = next;
    compute(w, cur.ct_end, k);
}

// Drops the d oldest records: the window slides on while a full window fits in the storage
// beyond it, else its records move to the storage's start.
void drop_front(sed_con_rec& con, sed_window& w, int32_t d) {
    if (d <= 0) return;
    if (w.base + d + w.num_sed_c_max <= static_cast<int32_t>(w.sed_c_a.size())) {
        w.base += d;
    } else {
        for (int32_t k = 1; k + d <= con.num_win_filled; ++k) sed_c_copy_used(w.rec(k + d), w.sed_c_a(k));
        w.base = 0;
    }
    con.num_win_filled -= d;
    con.num_win = std::max(con.num_win - d, 0);
}

// Grows the downstream part of the window by at most one section: records after the
// current one until num_ds_ave are averaged and max(num_ds_ave, 1) are computed.
void grow_down_once(sed_con_rec& con, sed_window& w, sed_sweep_cursors& cur, const sed_i& set) {
    const int32_t ds = set.num_ds_ave;
    const bool is_avg_missing = con.num_win - con.i_win_cur < ds;
    const bool is_comp_missing = con.num_win_filled - con.i_win_cur < std::max(ds, 1);
    if (!is_avg_missing && !is_comp_missing) return;
    if (!is_comp_missing) {
        ++con.num_win;  // the next averaged record is computed already
        return;
    }
    sed_t_ct next;
    if (!can_lead(w, cur, next) || con.num_win_filled >= w.num_sed_c_max) {
        if (is_avg_missing && con.num_win < con.num_win_filled) ++con.num_win;
        con.i_win_cur = std::min(con.i_win_cur, std::max(con.num_win, 1));
        return;
    }
    if (is_avg_missing) ++con.num_win;
    ++con.num_win_filled;
    lead_one(w, cur, next, con.num_win_filled);
}

// The current section belongs to a new parameter set: its upstream part is cut or
// grown to num_us_ave sections, its downstream part trimmed or grown to num_ds_ave.
void change_set(sed_con_rec& con, sed_window& w, sed_sweep_cursors& cur, const sed_i& set) {
    const int32_t us = set.num_us_ave;
    if (con.i_win_cur > us) {
        // Records 1..i_win_cur lie above the current section.
        drop_front(con, w, con.i_win_cur - us);
        con.i_win_cur = us + 1;
    } else {
        // Walk upstream from the oldest record's section for the sections still missing.
        int32_t m = 0;
        const int32_t missing = us - con.i_win_cur;
        sed_t_ct s = cur.ct;
        for (int32_t k = 1; k <= con.i_win_cur; ++k) {
            if (is_boundary_above(s)) break;
            const sed_t_ct u = next_up(w, s);
            if (u.is_end) break;
            s = u;
        }
        cur.ct_beg = s;
        const int32_t room = w.num_sed_c_max - con.num_win_filled;
        while (m < missing && m < room) {
            if (is_boundary_above(cur.ct_beg)) break;
            const sed_t_ct u = next_up(w, cur.ct_beg);
            if (u.is_end) break;
            cur.ct_beg = u;
            ++m;
        }
        if (m > 0) {
            // The window slides back over the storage before it, or its records move up.
            if (w.base >= m)
                w.base -= m;
            else
                for (int32_t k = con.num_win_filled; k >= 1; --k) sed_c_copy_used(w.rec(k), w.rec(k + m));
            // cur.ct_beg is the farthest section upstream: record 1; then downstream.
            sed_t_ct c = cur.ct_beg;
            for (int32_t k = 1; k <= m; ++k) {
                compute(w, c, k);
                c = next_down(w, c);
            }
            con.num_win_filled += m;
            con.num_win += m;
            con.i_win_cur += m;
        }
        con.i_win_cur += 1;
    }
    // Downstream part: trim the averaged records (computed ones are kept for the
    // sections that follow), or grow it section by section.
    const int32_t ds = set.num_ds_ave;
    if (con.num_win > con.i_win_cur + ds) con.num_win = con.i_win_cur + ds;
    for (;;) {
        const int32_t before_filled = con.num_win_filled, before_win = con.num_win;
        grow_down_once(con, w, cur, set);
        if (con.num_win_filled == before_filled && con.num_win == before_win) break;
    }
}

}  // namespace

int32_t sed_window_storage(int32_t cap) { return cap + std::max(cap, 8); }

void sed_loop_init(sed_con_rec& con, sed_window& w, sed_sweep_cursors& cur) {
    const sed_i& set = set_of(w, cur.ct);
    cur.ct_end = cur.ct;
    cur.is_lead_stop = false;
    con.num_win = 0;
    con.num_win_filled = 0;
    const int32_t need = std::min(std::max(set.num_ds_ave + 1, 2), std::max(w.num_sed_c_max, 1));
    ++con.num_win;
    ++con.num_win_filled;
    compute(w, cur.ct_end, con.num_win_filled);
    sed_t_ct next;
    while (con.num_win_filled < need && can_lead(w, cur, next)) {
        ++con.num_win;
        ++con.num_win_filled;
        lead_one(w, cur, next, con.num_win_filled);
    }
    if (set.num_ds_ave == 0) con.num_win = 1;
    con.i_win_cur = 1;
}

bool sed_loop_inc(sed_con_rec& con, sed_window& w, sed_sweep_cursors& cur) {
    const int32_t nsi_before = cur.ct.nsi;
    cur.ct = next_down(w, cur.ct);
    if (cur.ct.is_end) return true;
    if (is_boundary_above(cur.ct)) {
        sed_loop_init(con, w, cur);
        return false;
    }
    const sed_i& set = set_of(w, cur.ct);
    if (cur.ct.nsi == nsi_before) {
        if (con.i_win_cur <= set.num_us_ave)
            ++con.i_win_cur;
        else
            drop_front(con, w, 1);
        grow_down_once(con, w, cur, set);
    } else {
        change_set(con, w, cur, set);
    }
    // The current section's record: computed for it unless the window did not reach it.
    if (con.i_win_cur > con.num_win_filled || w.rec(con.i_win_cur).nxs != cur.ct.nxs) {
        con.i_win_cur = std::min(con.i_win_cur, w.num_sed_c_max);
        compute(w, cur.ct, con.i_win_cur);
        if (con.i_win_cur > con.num_win_filled) {
            con.num_win_filled = con.i_win_cur;
            cur.ct_end = cur.ct;
        }
    }
    con.num_win = std::max(con.num_win, con.i_win_cur);
    return false;
}

}  // namespace wep
