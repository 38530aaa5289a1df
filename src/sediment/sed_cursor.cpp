// Cross-section cursor: stepping through a transport segment and the neighbour search.
#include "sediment/sed_cursor.h"

#include <cstdlib>

namespace wep {

namespace {

// The adjacency flags of the current section.
void copy_flags(sed_t_ct& ct) {
    const sed_xs& x = mod_sed::sed_xs_a(ct.nxs);
    ct.is_bridge_us = x.is_bridge_us;
    ct.is_bridge_ds = x.is_bridge_ds;
    ct.is_struc_us = x.is_struc_us;
    ct.is_struc_ds = x.is_struc_ds;
    ct.is_br_pass_ds = x.is_br_pass_ds;
    ct.is_br_pass_us = x.is_br_pass_us;
    ct.is_br_next = x.is_br_next;
    ct.is_bridge_section = x.is_bridge_section;
    ct.is_flow_change = x.is_flow_change;
}

bool has_second(const sed_tran& tran, int32_t pos) { return tran.sec_a(3, pos) >= 1; }

// Moves the parameter set along with the node: one set on when the node lies beyond the
// set's last node, one set back when it lies before its first node.
void track_set(sed_t_ct& ct, const Array1<sed_i>& sed_i_a, bool is_forward) {
    if (ct.nsi < sed_i_a.lbound() || ct.nsi > sed_i_a.ubound()) return;
    const sed_i& s = sed_i_a(ct.nsi);
    if (is_forward && ct.node > s.node_last && ct.nsi < sed_i_a.ubound()) ++ct.nsi;
    if (!is_forward && ct.node < s.node_first && ct.nsi > sed_i_a.lbound()) --ct.nsi;
}

void step_forward(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a) {
    if (ct.i_row == 2 && has_second(tran, ct.i_pos)) {
        ct.i_row = 3;
        ct.nxs = tran.sec_a(3, ct.i_pos);
        return;
    }
    const int32_t next = ct.i_pos + 1;
    if (next > tran.num_sec) {
        ct.is_end = true;
        ct.i_pos = next;
        return;
    }
    ct.i_pos = next;
    ct.i_row = 2;
    ct.node = tran.sec_a(1, next);
    ct.nxs = tran.sec_a(2, next);
    track_set(ct, sed_i_a, true);
}

void step_backward(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a) {
    if (ct.i_row == 3) {
        ct.i_row = 2;
        ct.nxs = tran.sec_a(2, ct.i_pos);
        return;
    }
    if (ct.i_pos <= 1) {
        ct.is_end = true;
        return;
    }
    const int32_t prev = ct.i_pos - 1;
    ct.i_pos = prev;
    ct.node = tran.sec_a(1, prev);
    if (has_second(tran, prev)) {
        ct.i_row = 3;
        ct.nxs = tran.sec_a(3, prev);
    } else {
        ct.i_row = 2;
        ct.nxs = tran.sec_a(2, prev);
    }
    track_set(ct, sed_i_a, false);
}

// The section a single step of the cursor would reach (step_forward or step_backward
// without moving the cursor); the cursor's own section where the step leaves the segment.
int32_t nxs_one_step(const sed_tran& tran, const sed_t_ct& ct, bool is_forward) {
    if (ct.is_end) return ct.nxs;
    if (is_forward) {
        if (ct.i_row == 2 && has_second(tran, ct.i_pos)) return tran.sec_a(3, ct.i_pos);
        const int32_t next = ct.i_pos + 1;
        return next > tran.num_sec ? ct.nxs : tran.sec_a(2, next);
    }
    if (ct.i_row == 3) return tran.sec_a(2, ct.i_pos);
    if (ct.i_pos <= 1) return ct.nxs;
    const int32_t prev = ct.i_pos - 1;
    return has_second(tran, prev) ? tran.sec_a(3, prev) : tran.sec_a(2, prev);
}

}  // namespace

void sed_tran_init(const sed_tran& tran, sed_t_ct& ct) {
    ct = sed_t_ct{};
    ct.i_pos = 1;
    ct.i_row = 2;
    ct.node = tran.sec_a(1, 1);
    ct.nxs = tran.sec_a(2, 1);
    ct.nsi = tran.nsi_first;
    ct.is_end = false;
    copy_flags(ct);
}

void sed_tran_inc2(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a, int32_t n) {
    const int32_t steps = std::abs(n);
    for (int32_t k = 1; k <= steps && !ct.is_end; ++k) {
        if (n > 0)
            step_forward(tran, ct, sed_i_a);
        else
            step_backward(tran, ct, sed_i_a);
    }
}

void sed_tran_inc(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a, int32_t n) {
    if (ct.is_end) return;
    ct.is_flow_change_us = false;
    ct.is_flow_change_ds = false;
    sed_tran_inc2(tran, ct, sed_i_a, n);
    copy_flags(ct);
    // The flow-change flags one step to either side; at a segment end the step stays on
    // this section and its own flag is taken.
    ct.is_flow_change_us = mod_sed::sed_xs_a(nxs_one_step(tran, ct, false)).is_flow_change;
    ct.is_flow_change_ds = mod_sed::sed_xs_a(nxs_one_step(tran, ct, true)).is_flow_change;
}

void sed_tran_inc_computed(const sed_tran& tran, sed_t_ct& ct, const Array1<sed_i>& sed_i_a) {
    sed_tran_inc(tran, ct, sed_i_a, ct.is_br_pass_ds ? 3 : 1);
}

namespace {
// Node and section one step along dir (-1 up, 1 down) from the cursor; 0 and 0 past the
// segment's end or across a structure (is_struc). The branches are those of step_forward and
// step_backward, taken without moving a copy of the cursor: the parameter set they also
// track is not wanted here.
void cursor_neighbour(const sed_tran& tran, const sed_t_ct& ct, int32_t dir, bool is_struc, int32_t& node,
                      int32_t& nxs) {
    node = 0;
    nxs = 0;
    if (ct.is_end || is_struc) return;
    if (dir > 0) {
        if (ct.i_row == 2 && has_second(tran, ct.i_pos)) {
            node = ct.node;
            nxs = tran.sec_a(3, ct.i_pos);
        } else if (ct.i_pos + 1 <= tran.num_sec) {
            node = tran.sec_a(1, ct.i_pos + 1);
            nxs = tran.sec_a(2, ct.i_pos + 1);
        }
        return;
    }
    if (ct.i_row == 3) {
        node = ct.node;
        nxs = tran.sec_a(2, ct.i_pos);
    } else if (ct.i_pos > 1) {
        const int32_t prev = ct.i_pos - 1;
        node = tran.sec_a(1, prev);
        nxs = has_second(tran, prev) ? tran.sec_a(3, prev) : tran.sec_a(2, prev);
    }
}
}  // namespace

void sed_us_ds_pt(const sed_con_rec& con, const sed_t_ct& ct, const Array1<sed_i>& /*sed_i_a*/, sed_t_mass_rec& mass) {
    const sed_tran& tran = con.tran_a(con.i_sed_tran);
    mass.node = ct.node;
    mass.nxs = ct.nxs;
    cursor_neighbour(tran, ct, -1, ct.is_struc_us, mass.node_us, mass.nxs_us);
    cursor_neighbour(tran, ct, 1, ct.is_struc_ds, mass.node_ds, mass.nxs_ds);
}

}  // namespace wep
