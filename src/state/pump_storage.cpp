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

void deep_copy(pump_i& dst, const pump_i& src) {
    con_end e_in = std::move(dst.end_in), e_out = std::move(dst.end_out), e_trig = std::move(dst.end_trig);
    {
        // Plain fields: copy a record whose ends are empty, then move it in.
        pump_i plain;
        plain.grp = src.grp;
        plain.wsel_out_min = src.wsel_out_min;
        plain.q_first = src.q_first;
        plain.loc_in_r = src.loc_in_r;
        plain.w_in = src.w_in;
        plain.loc_out_r = src.loc_out_r;
        plain.w_out = src.w_out;
        plain.loc_trig_r = src.loc_trig_r;
        plain.w_trig = src.w_trig;
        plain.q_tol_ratio = src.q_tol_ratio;
        plain.node_no = src.node_no;
        plain.np = src.np;
        plain.num_grp = src.num_grp;
        plain.loc_in = src.loc_in;
        plain.loc_out = src.loc_out;
        plain.w_a = src.w_a;
        plain.loc_trig = src.loc_trig;
        plain.use_in = src.use_in;
        plain.use_out = src.use_out;
        plain.use_trig = src.use_trig;
        plain.nxs2_in = src.nxs2_in;
        plain.nxs2_out = src.nxs2_out;
        plain.nxs2_trig = src.nxs2_trig;
        plain.ncon_in = src.ncon_in;
        plain.ncon_out = src.ncon_out;
        plain.w_b = src.w_b;
        plain.nrule_pump = src.nrule_pump;
        plain.nrule_con = src.nrule_con;
        plain.is_sa_in = src.is_sa_in;
        plain.is_sa_out = src.is_sa_out;
        plain.is_sa_trig = src.is_sa_trig;
        plain.is_q_first_prof = src.is_q_first_prof;
        plain.is_rule_pump = src.is_rule_pump;
        plain.is_rule_con = src.is_rule_con;
        plain.name = src.name;
        dst = std::move(plain);
    }
    deep_copy(e_in, src.end_in);
    deep_copy(e_out, src.end_out);
    deep_copy(e_trig, src.end_trig);
    dst.end_in = std::move(e_in);
    dst.end_out = std::move(e_out);
    dst.end_trig = std::move(e_trig);
}

void deep_copy(store& dst, const store& src) {
    dst.vol = src.vol;
    dst.w_a = src.w_a;
    deep_copy_array(dst.sta_a, src.sta_a);
    deep_copy_array(dst.hyd_lat_a, src.hyd_lat_a);
    deep_copy_array(dst.lat_stage_a, src.lat_stage_a);
    dst.wsel = src.wsel;
    dst.area = src.area;
    dst.el_min = src.el_min;
    dst.w_b = src.w_b;
    dst.el_a = src.el_a;
    dst.vol_a = src.vol_a;
    dst.w_c = src.w_c;
    deep_copy_array(dst.con_q_a, src.con_q_a);
    deep_copy_array(dst.con_w_a, src.con_w_a);
    dst.w_d = src.w_d;
    dst.ns = src.ns;
    dst.w_e = src.w_e;
    deep_copy_array(dst.con_type_a, src.con_type_a);
    deep_copy_array(dst.con_str_a, src.con_str_a);
    deep_copy_array(dst.con_node_a, src.con_node_a);
    dst.num_con = src.num_con;
    dst.ncon_max = src.ncon_max;
    deep_copy_array(dst.sac_a, src.sac_a);
    dst.num_sac = src.num_sac;
    dst.num_sac_max = src.num_sac_max;
    dst.num_pt = src.num_pt;
    dst.num_sta = src.num_sta;
    dst.num_hyd_lat = src.num_hyd_lat;
    dst.num_lat_stage = src.num_lat_stage;
    deep_copy_array(dst.con_is_ds_a, src.con_is_ds_a);
    dst.is_curve = src.is_curve;
    dst.is_cube_root = src.is_cube_root;
    dst.w_f = src.w_f;
    dst.is_q2d = src.is_q2d;
    dst.is_sta = src.is_sta;
    dst.is_wsel_default = src.is_wsel_default;
    dst.st_w1 = src.st_w1;
    dst.st_w2 = src.st_w2;
    dst.is_con = src.is_con;
    dst.is_hyd_lat = src.is_hyd_lat;
    dst.is_lat_stage = src.is_lat_stage;
    dst.is_unconnected = src.is_unconnected;
    dst.name = src.name;
    deep_copy_array(dst.con_name_a, src.con_name_a);
}

void ge_pump_i(int np, int npr, const Array1<pump_i>& pump_a, pump_i& rec) {
    deep_copy(rec, pump_a(np));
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
        for (int k = 1; k <= std::min(p.num_grp, 20); ++k) {
            pump_grp_c& g = c.grp_c(k);
            g.head_max = g.head_min = g.head_add = g.r_further = undefined;
            for (int j = 1; j <= std::min(p.grp(k).num_pump, 20); ++j) {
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

void pump_one_point_curve(pump_grp& g) {
    if (g.num_pt != 1) return;
    g.num_pt = 2;
    g.flow_a(2) = g.flow_a(1);
    g.head_a(2) = 10.0f * g.head_a(1) + 1.0f;
}

}  // namespace wep
