// The cross-section cursor of a transport segment and the neighbour search.
//
//   sed_tran_init          the cursor at the first section of a segment
//   sed_tran_inc           moves the cursor by n sections (n < 0 upstream, 0 refreshes flags)
//   sed_tran_inc2          the stepping kernel: |n| single steps, no flag refresh
//   sed_tran_inc_computed  advances by one computed section (passes over the two internal
//                          sections of a bridge whose pass-over flag is set)
//   sed_us_ds_pt           the current section and its neighbours into the load record
//   sed_each_section       every position of every transport segment in turn, a bridge's
//                          internal sections included (sed_con.i_sed_tran the segment's)
//   sed_each_section_plain the same walk with the cursor's place and structure flags only
//
// Module data read: mod_sed::sed_xs_a (adjacency and flow-change flags of the sections),
// the parameter sets' node ranges (sed_i.node_first, node_last), sed_con.tran_a and
// sed_con.i_sed_tran. Written: only the cursor and the load record passed in.
//
// A segment's section table sed_tran.sec_a has one column ("position") per node in
// downstream order: row 1 the node, row 2 its first sediment section, row 3 its second
// section (a bridge's downstream internal section) or a value below 1 when it has none.
// Stepping outside the segment is no error: it sets is_end, keeps node and section, and
// the cursor does not move any more.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/array.h"
#include "state/mod_sed.h"

namespace wep {

// The cursor: a plain value, copied freely.
struct sed_t_ct {
    int32_t i_pos = 0;   // position (column of sec_a); num_sec + 1 after a failed forward step
    int32_t node = 0;    // node of the position
    int32_t i_row = 0;   // row of sec_a in use: 2 first section, 3 second section
    int32_t nxs = 0;     // current sediment section (index into sed_xs_a, sed_sta_a)
    int32_t nsi = 0;     // parameter set that covers the node
    // Adjacency flags, copied from the section each time the cursor is set or moved.
    bool is_bridge_us = false;       // a bridge lies upstream, or the section is its downstream internal section
    bool is_bridge_ds = false;       // a bridge lies downstream, or the section is its upstream internal section
    bool is_struc_us = false;        // a culvert, multiple opening or inline structure lies upstream
    bool is_struc_ds = false;        // the same downstream
    bool is_br_pass_ds = false;      // the bridge downstream is passed over
    bool is_br_pass_us = false;      // the bridge upstream is passed over (bed change)
    bool is_br_next = false;         // a bridge follows (bed change)
    bool is_bridge_section = false;  // the section is an internal section of a bridge (bed change)
    bool is_flow_change = false;     // the flow here differs by more than 5 % from the section above
    bool is_flow_change_us = false;  // flow-change flag of the section one step upstream
    bool is_flow_change_ds = false;  // flow-change flag of the section one step downstream
    bool is_end = false;             // the last step tried to leave the segment
};

void sed_tran_init(const sed_tran& tran, sed_t_ct& ct);
void sed_tran_inc(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a, int32_t n);
void sed_tran_inc2(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a, int32_t n);
void sed_tran_inc_computed(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a);
void sed_us_ds_pt(const sed_con_rec& con, const sed_t_ct& ct, const Array1<sed_i>& sed_i_a, sed_t_mass_rec& mass);

// f(cursor) at every position of every segment of con, in segment order.
template <class F>
void sed_each_section(sed_con_rec& con, const Array1<sed_i>& sed_i_a, F&& f) {
    for (int32_t n = 1; n <= std::min<int32_t>(con.num_sed_tran, con.tran_a.ubound()); ++n) {
        const sed_tran& tran = con.tran_a(n);
        if (tran.num_sec < 1) continue;
        con.i_sed_tran = n;
        sed_t_ct ct;
        sed_tran_init(tran, ct);
        while (!ct.is_end) {
            f(static_cast<const sed_t_ct&>(ct));
            sed_tran_inc(tran, ct, sed_i_a, 1);
        }
    }
}

// f(cursor) at the positions and sections of sed_each_section, in its order, the cursor
// holding its position, row, node and section and the section's structure flags (what the
// neighbour search sed_us_ds_pt reads); its other flags and its parameter set are not set.
// For a pass over the sections and their neighbours, without the cursor's steps.
template <class F>
void sed_each_section_plain(sed_con_rec& con, F&& f) {
    for (int32_t n = 1; n <= std::min<int32_t>(con.num_sed_tran, con.tran_a.ubound()); ++n) {
        const sed_tran& tran = con.tran_a(n);
        if (tran.num_sec < 1) continue;
        con.i_sed_tran = n;
        sed_t_ct ct;
        for (int32_t pos = 1; pos <= tran.num_sec; ++pos) {
            ct.i_pos = pos;
            ct.node = tran.sec_a(1, pos);
            // The position's first section, then a bridge's downstream internal section.
            for (int32_t row = 2; row <= 3 && (row == 2 || tran.sec_a(3, pos) >= 1); ++row) {
                ct.i_row = row;
                ct.nxs = tran.sec_a(row, pos);
                const sed_xs& x = mod_sed::sed_xs_a(ct.nxs);
                ct.is_struc_us = x.is_struc_us;
                ct.is_struc_ds = x.is_struc_ds;
                f(static_cast<const sed_t_ct&>(ct));
            }
        }
    }
}

}  // namespace wep
