// Pump-station and storage-area records, pump run-time state and storage-area arrays.
#include "state/pump_storage.h"

namespace wep {

namespace mod_data {
Array1<pump_i> pump_i_a;
Array1<store> store_a;
}  // namespace mod_data

namespace mod_storage {
int32_t nsa = 0;
Array1<float> zsa;
Array1<double> zsa_d_a;
Array1<float> dzsa, vsa, dvsa, qsa, sfareal, dzsacorl, surfa, z0sa;
Array2<float> zsavol, volsa;
Array1<int32_t> nsavol;
Array1<float> csaovf, zsaovf, dzsaovf, qsaovf;
Array1<int32_t> nsac, idsaentered, nodesa;
Array1<std::string> saname, satyp;
Array2<int32_t> nsacon;
bool is_store_gw = false;
bool is_store_wsel_init = false;
int32_t store_ncon_max = 0;
}  // namespace mod_storage

namespace mod_pump {
int32_t num_pump = 0;
Array1<pump_c> pump_c_a;
bool is_pump_finished = false;
}  // namespace mod_pump

}  // namespace wep

#include <algorithm>

#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

// The dynamic components copy by the deep-copy rule through their own assignment.
void deep_copy(pump_i& dst, const pump_i& src) { dst = src; }
void deep_copy(store& dst, const store& src) { dst = src; }

void ge_pump_i(int np, int npr, const Array1<pump_i>& pump_a, pump_i& rec) {
    deep_copy(rec, pump_a(np));
    structure_count_check(rec.num_grp, 20, "pump groups", "pump station", np);
    rec.q_first = mod_profile::pump_q_out_first_prof_a(npr, np);
    for (int k = 1; k <= rec.num_grp; ++k)
        rec.grp(k).num_on_prof = mod_profile::pump_num_prof_on_a(npr, rec.grp(k).ngrp);
}
void md_pump_i(int np, pump_i& rec) { ge_pump_i(np, mod_data::npr, mod_data::pump_i_a, rec); }

void ge_store(int ns, const Array1<store>& store_a, int npr, store& rec) {
    deep_copy(rec, store_a(ns));
    rec.wsel = mod_profile::store_wsel_prof_a(npr, ns);
}
void md_store(int ns, store& rec) { ge_store(ns, mod_data::store_a, mod_data::npr, rec); }

namespace mod_data {
void md_init_store_sta(int ns, int n) {
    store& s = store_a(ns);
    s.sta_a.allocate(std::max(n, 0), 2);
    s.num_sta = n;
    s.is_sta = true;
}
void md_init_store_hyd_lat(int ns, int n) {
    store& s = store_a(ns);
    s.hyd_lat_a.allocate(std::max(n, 0));
    s.num_hyd_lat = n;
    s.is_hyd_lat = true;
}
void md_init_store_lat_stage(int ns, int n) {
    store& s = store_a(ns);
    s.lat_stage_a.allocate(std::max(n, 0));
    s.num_lat_stage = n;
    s.is_lat_stage = true;
}
}  // namespace mod_data

namespace mod_storage {
void storage_alloc(int n) {
    nsa = n;
    const long m = std::max(n, 0);
    if (zsa_d_a.allocated()) {
        for (auto* a : {&zsa, &dzsa, &vsa, &dvsa, &qsa, &sfareal, &dzsacorl, &surfa, &z0sa, &csaovf, &zsaovf, &dzsaovf,
                        &qsaovf})
            a->deallocate();
        zsa_d_a.deallocate();
        zsavol.deallocate();
        volsa.deallocate();
        for (auto* a : {&nsac, &idsaentered, &nsavol, &nodesa}) a->deallocate();
        saname.deallocate();
        satyp.deallocate();
        nsacon.deallocate();
    }
    if (nsacon.allocated()) nsacon.deallocate();
    zsa_d_a.allocate(m);
    for (auto* a : {&zsa, &dzsa, &vsa, &dvsa, &qsa, &sfareal, &dzsacorl, &surfa, &z0sa}) a->allocate(m);
    zsavol.allocate(100, m);
    volsa.allocate(100, m);
    for (auto* a : {&csaovf, &zsaovf, &dzsaovf, &qsaovf}) a->allocate(m);
    for (auto* a : {&nsac, &idsaentered, &nsavol, &nodesa}) a->allocate(m);
    saname.allocate(m);
    satyp.allocate(m);
}
}  // namespace mod_storage

namespace mod_pump {
void m_pump_init(int n) {
    num_pump = n;
    if (pump_c_a.allocated()) pump_c_a.deallocate();
    pump_c_a.allocate(std::max(n, 0));
    for (int i = 1; i <= n; ++i) {
        pump_c& c = pump_c_a(i);
        c.q_rule = undefined;
        c.q_prev = undefined;
        c.q_lo = undefined;
        c.q_hi = 0.0f;
        const pump_i& p = mod_data::pump_i_a(i);
        structure_count_check(p.num_grp, 20, "pump groups", "pump station", i);
        for (int k = 1; k <= p.num_grp; ++k) {
            pump_grp_c& g = c.grp_c(k);
            g.head_max = g.head_min = g.head_add = g.r_further = undefined;
            structure_count_check(p.grp(k).num_pump, 20, "pumps of a group", "pump station", i);
            for (int j = 1; j <= p.grp(k).num_pump; ++j) {
                pump_state& s = g.pump(j);
                s.t_start_beg = s.t_stop_beg = s.t_start_end = s.t_stop_end = undefined;
                s.frac_on = 1.0f;
                s.frac_on_prev = 1.0f;
                s.is_on_new = s.is_on = s.is_ramp = false;
            }
        }
    }
}
}  // namespace mod_pump

void store_con_reserve(store& s, int n) {
    const int old = s.con_q_a.allocated() ? static_cast<int>(s.con_q_a.ubound()) : 0;
    if (s.ncon_max >= n && s.con_q_a.allocated() && old >= n) return;
    const int m = std::max(n, 0);
    s.con_q_a.reallocate(1, m);
    s.con_w_a.reallocate(1, m);
    s.con_type_a.reallocate(1, m);
    s.con_str_a.reallocate(1, m);
    s.con_node_a.reallocate(1, m);
    s.con_is_ds_a.reallocate(1, m);
    s.con_name_a.reallocate(1, m);
    for (int k = old + 1; k <= m; ++k) {
        s.con_w_a(k) = undefined;
        s.con_name_a(k) = std::string(16, ' ');
    }
    s.ncon_max = m;
}

void pump_one_point_curve(pump_grp& g) {
    if (g.num_pt != 1) return;
    g.num_pt = 2;
    g.flow_a(2) = g.flow_a(1);
    g.head_a(2) = 10.0f * g.head_a(1) + 1.0f;
}

}  // namespace wep

#include <cctype>

#include "input/read_support.h"
#include "services/file_set.h"
#include "services/mod_writ.h"
#include "state/node.h"
#include "state/reach_records.h"

namespace wep {

namespace {

// Number of the 2D flow area that storage area ns is: its rank among the 2D storage areas.
int q2d_area_rank(int ns) {
    int rank = 0;
    for (int k = 1; k <= ns; ++k)
        if (mod_data::store_a(k).is_q2d) ++rank;
    return rank;
}

// Cell (0-based) written by the host into the first 8 characters of the station name, read as an
// 8-column integer field; -1 when they do not read as an integer of at least 0.
long cell_from_name(const std::string& name) {
    std::string f = name.substr(0, std::min<std::size_t>(8, name.size()));
    std::string digits;
    for (char c : f)
        if (c != ' ') digits += c;
    if (digits.empty()) return 0;  // an all-blank field reads as 0
    std::size_t k = 0;
    if (digits[0] == '+') k = 1;
    if (k >= digits.size()) return -1;
    long v = 0;
    for (; k < digits.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return -1;
        v = v * 10 + (digits[k] - '0');
    }
    return v;
}

struct EndRef {
    con_end& end;
    bool& is_sa;
    int32_t& use;
    float& w;
    int32_t& nxs2;
};

void complete_end(pump_i& p, int np, int loc, float dist, EndRef e, bool may_be_2d) {
    const node& nd = mod_data::node_a(loc);
    if (nd.node_type == 8) {
        e.is_sa = true;
        e.use = nd.type_pt;
        if (may_be_2d && mod_data::store_a(nd.type_pt).is_q2d) {
            const long cell = cell_from_name(p.name);
            if (cell < 0) {
                const node& me = mod_data::node_a(p.node_no);
                mod_writ::error_stop({" An error occurred while reading the header information for a pump",
                                      read_support::location_line(me.rs_text, me.reach_name),
                                      std::string(read_support::review_line),
                                      " The 2D cell in the name of pump station " + std::to_string(np) + " (\"" +
                                          p.name.substr(0, 8) + "\") of the geometry file " +
                                          file_set::names.geometry + " is not a cell number"});
            }
            e.end.ncell = static_cast<int32_t>(cell + 1);
            e.end.nqd = q2d_area_rank(nd.type_pt);
            e.end.is_q2d = true;
            e.end.end_word(16) = 1;
            e.end.end_tail(1) = 1;
            e.end.end_tail2(2) = 0;
        }
        return;
    }
    e.is_sa = false;
    e.use = nd.nxs;
    mod_data::node_a(loc).is_pump_end = true;
    e.w = (nd.len_ch > 0.0f && dist > 0.0f) ? (nd.len_ch - dist) / nd.len_ch : 1.0f;
    // Next cross-section node after the location, no further than the last node of its reach.
    const int last = mod_data::reach(nd.reach_pt).node_last;
    int n2 = last;
    for (int n = loc + 1; n <= last; ++n) {
        if (mod_data::node_a(n).node_type == 1) {
            n2 = n;
            break;
        }
    }
    e.nxs2 = mod_data::node_a(n2).nxs;
}

}  // namespace

void pump_end_pass(int np) {
    pump_i& p = mod_data::pump_i_a(np);
    if (p.loc_trig == 0) p.loc_trig = p.loc_in;
    complete_end(p, np, p.loc_in, p.loc_in_r, {p.end_in, p.is_sa_in, p.use_in, p.w_in, p.nxs2_in}, true);
    if (p.loc_out > 0) {
        p.is_sa_out = false;
        p.use_out = 0;
        p.nxs2_out = 0;
        complete_end(p, np, p.loc_out, p.loc_out_r, {p.end_out, p.is_sa_out, p.use_out, p.w_out, p.nxs2_out}, true);
    }
    complete_end(p, np, p.loc_trig, p.loc_trig_r, {p.end_trig, p.is_sa_trig, p.use_trig, p.w_trig, p.nxs2_trig},
                 false);
}

}  // namespace wep
