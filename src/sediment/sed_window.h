// The sliding window of section hydraulics of the segment sweep: each section's record
// is computed once per step, when it enters the window at its downstream end, and is
// then moved inside the window while it serves as an upstream or downstream neighbour
// of later sections.
//
//   sed_loop_init   starts the window at the current section (segment start, and after
//                   a structure or a flow change)
//   sed_loop_inc    moves the current cursor one computed section downstream and the
//                   window with it; true once the cursor has passed the segment's end
//
// Module data read: the parameter sets' averaging counts (sed_i.num_us_ave, num_ds_ave)
// and the cursor's adjacency flags (through sed_cursor). Written: the window counters of
// sed_con (num_win: records averaged, num_win_filled: records computed, i_win_cur: the
// current section's record) and the window records. Records are consecutive sections of
// the segment in downstream order; a window never holds sections from both sides of a
// culvert, multiple opening or inline structure, or of a section with a flow change.
//
// The record of a section is computed by the caller's fill routine (the sweep's: the
// section hydraulics and the bed widths); the window only decides when. The fill
// routine gets a copy of the cursor, so a bridge pair that moves its cursor leaves the
// window's cursors where they are.
#pragma once

#include <cstdint>
#include <functional>

#include "core/array.h"
#include "state/mod_sed.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"

namespace wep {

// The three cursors of the sweep, kept between calls.
struct sed_sweep_cursors {
    sed_t_ct ct;          // current section
    sed_t_ct ct_end;      // leading cursor: the last section whose record was computed
    sed_t_ct ct_beg;      // walks upstream when the window grows upstream
    bool is_lead_stop = false;  // a boundary or the segment end lies below the leading cursor
};

// Computes the hydraulics record of the section under the cursor.
using sed_window_fill = std::function<void(const sed_t_ct& ct, sed_c& rec)>;

// The window of one segment: its records (capacity num_sed_c_max) and the routine that
// computes a record. Record k of the window (1 .. num_win_filled) is sed_c_a(base + k):
// the window slides along the storage as its oldest records are dropped, and its records
// are moved back to the start of the storage only when the storage beyond it is too short
// for a full window (storage of num_sed_c_max records: they move at every drop).
struct sed_window {
    const sed_tran& tran;
    const Array1<sed_i>& sed_i_a;
    Array1<sed_c>& sed_c_a;
    int32_t num_sed_c_max = 0;
    sed_window_fill fill;
    int32_t base = 0;  // storage position before the window's first record
    // The last step down to the next computed section: the cursor it started from and the
    // one it gave. The current cursor steps from the section the leading cursor stepped from
    // a section before; a step depends on the cursor and on the sections' adjacency flags,
    // which no part of a sweep changes, so within one window the step is taken once.
    sed_t_ct down_from{}, down_to{};
    bool has_down = false;

    sed_c& rec(int32_t k) { return sed_c_a(base + k); }
};

// Storage records the sweep gives a window of cap records, so that it slides that far
// before its records move.
int32_t sed_window_storage(int32_t cap);

void sed_loop_init(sed_con_rec& con, sed_window& w, sed_sweep_cursors& cur);
bool sed_loop_inc(sed_con_rec& con, sed_window& w, sed_sweep_cursors& cur);

}  // namespace wep
