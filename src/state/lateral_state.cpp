// Computation state of the lateral structures.
#include "state/lateral_state.h"

namespace wep::mod_lw {

Array1<l_weir_c> l_weir_c_a;
Array1<l_weir_hdf_c> l_weir_hdf_c_a;
wep::l_weir_i l_weir_i;
wep::weir_i weir_i;
Array1<std::string> prof_hdf_name_a;
Array1<std::string> time_date_a;
int32_t num_time_date = 0;
int32_t ntd_pt = 0;
hid_t group_ls_id = 0;
int32_t num_lw = 0;
bool is_lw_finished = false;
int32_t num_lrc = 0;
int32_t num_lat_averaging = 0;
bool is_q2d_lw_sa_conn_flat = false;
bool is_q2d_lw_internal_flat = false;

}  // namespace wep::mod_lw

#include <algorithm>

#include "core/markers.h"
#include "core/state_reset.h"

namespace wep {

// The dynamic components copy by the deep-copy rule through their own assignment.
void deep_copy(l_weir_c& dst, const l_weir_c& src) { dst = src; }

void l_weir_c_size_components(l_weir_c& c, const l_weir_i& rec, int num_cells) {
    const int nhw = std::max(rec.hw.num, 0), ntw = std::max(rec.tw.num, 0), nseg = std::max(rec.num_seg, 0);
    const int hw_i = std::max(nhw - 1, 0), tw_i = std::max(ntw - 1, 0), seg_i = std::max(nseg - 1, 0);
    auto set = [&](std::initializer_list<int> comps, int n) {
        for (int k : comps) c.comp(k).allocate_fill(1, n, undefined);
    };
    set({7, 10, 15}, nhw);
    set({1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14}, hw_i);
    set({22, 25, 30}, ntw);
    set({16, 17, 18, 19, 20, 21, 23, 26, 27, 28, 29}, tw_i);
    set({31, 32, 33, 34, 35, 36, 37, 38, 39}, nseg);
    set({40, 41, 42, 43, 46, 47, 48, 51, 54, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66}, seg_i);
    set({44, 45}, std::max(num_cells, 0));
    set({75, 76}, std::max(rec.cur.num_alloc, 0));
    // Per culvert group one element per barrel, per gate group one per gate as read.
    structure_count_check(rec.num_clv, 10, "culvert groups", "lateral structure", rec.nlw);
    structure_count_check(rec.num_gate, gate_groups_max, "gate groups", "lateral structure", rec.nlw);
    c.grp_clv.allocate(std::max(rec.num_clv, 0));
    for (int k = 1; k <= c.grp_clv.ubound(); ++k) {
        const int n = std::max(rec.clvrt(k).num_barrel_c, 0);
        for (auto* a : {&c.grp_clv(k).a1, &c.grp_clv(k).a2, &c.grp_clv(k).a3}) a->allocate_fill(1, n, undefined);
    }
    c.grp_gate.allocate(std::max(rec.num_gate, 0));
    for (int k = 1; k <= c.grp_gate.ubound(); ++k) {
        const int n = std::max(rec.gate(k).num_open, 0);
        for (auto* a : {&c.grp_gate(k).a1, &c.grp_gate(k).a2, &c.grp_gate(k).a3}) a->allocate_fill(1, n, undefined);
    }
}

void write_l_weir_c_restart(BinaryWriter& w, const l_weir_c& c) {
    for (int k : l_weir_c_restart_components) {
        const Dyn1<float>& a = c.comp(k);
        if (!a.allocated()) continue;
        for (long i = a.lbound(); i <= a.ubound(); ++i) w.r4(a(i));
    }
}

void read_l_weir_c_restart(BinaryReader& r, l_weir_c& c) {
    for (int k : l_weir_c_restart_components) {
        Dyn1<float>& a = c.comp(k);
        if (!a.allocated()) continue;
        for (long i = a.lbound(); i <= a.ubound(); ++i) a(i) = r.r4();
    }
}

namespace mod_lw {
void mlw_init(int n) {
    num_lw = n;
    if (!l_weir_c_a.allocated()) {
        l_weir_c_a.allocate(std::max(n, 0));
        l_weir_hdf_c_a.allocate(std::max(n, 0));
    } else if (n > l_weir_c_a.ubound()) {
        // A later call with a larger count grows the lists, keeping the existing entries.
        l_weir_c_a.reallocate(1, n);
        l_weir_hdf_c_a.reallocate(1, n);
    }
    for (int k = 1; k <= n; ++k) l_weir_c_a(k).w_68(1) = undefined;
}
}  // namespace mod_lw

}  // namespace wep

namespace wep::mod_lw {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(l_weir_c_a, num_lw, l_weir_hdf_c_a, l_weir_i, prof_hdf_name_a, time_date_a, is_q2d_lw_internal_flat,
                 is_q2d_lw_sa_conn_flat, num_lat_averaging, num_lrc, is_lw_finished, group_ls_id, ntd_pt, num_time_date,
                 weir_i);
}  // namespace wep::mod_lw
