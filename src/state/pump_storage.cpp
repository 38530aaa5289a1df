// Pump-station and storage-area records, pump run-time state and storage-area arrays.
#include "state/pump_storage.h"

namespace wep {

namespace mod_data {
// Holds the pump-station and storage-area records, the run-time state of the pumps and the
// storage-area arrays. The ge_ functions copy a stored record into the caller's and then lay the
// values of one profile over the copy; their md_ forms do so for the module's own records and the
// current profile. They read arrays that mod_profile::md_prof_init sizes, so it has to run first.
// Likewise m_pump_init needs pump_i_a filled, because it walks the groups and pumps recorded
// there.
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
#include "core/state_reset.h"

namespace wep {

// The dynamic components copy by the deep-copy rule through their own assignment.
void deep_copy(pump_i& dst, const pump_i& src) { dst = src; }
void deep_copy(store& dst, const store& src) { dst = src; }

// The copy comes first because it overwrites the whole record, including the fields set from the
// profile arrays below. The stored station stays unchanged. The station may come from any array
// passed in, but the profile values are taken from mod_profile under the same number np.
void ge_pump_i(int np, int npr, const Array1<pump_i>& pump_a, pump_i& rec) {
    deep_copy(rec, pump_a(np));
    structure_count_check(rec.num_grp, pump_groups_max, "pump groups", "pump station", np);
    rec.q_first = mod_profile::pump_q_out_first_prof_a(npr, np);
    // The column is the group's own number ngrp, not its position k within the station. The count
    // check above keeps k within the groups a record can hold.
    for (int k = 1; k <= rec.num_grp; ++k)
        rec.grp(k).num_on_prof = mod_profile::pump_num_prof_on_a(npr, rec.grp(k).ngrp);
}
void md_pump_i(int np, pump_i& rec) { ge_pump_i(np, mod_data::npr, mod_data::pump_i_a, rec); }

// Only the copy receives the water surface of profile npr; the record in store_a keeps its own.
void ge_store(int ns, const Array1<store>& store_a, int npr, store& rec) {
    deep_copy(rec, store_a(ns));
    rec.wsel = mod_profile::store_wsel_prof_a(npr, ns);
}
void md_store(int ns, store& rec) { ge_store(ns, mod_data::store_a, mod_data::npr, rec); }

namespace mod_data {
// Gives the storage area an array of n rows by 2 columns. The flag is set even for n = 0, so
// is_sta alone does not show that there are rows; num_sta has to be read as well.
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
    // zsa_d_a stands for the whole set: it is allocated below together with the others, so finding
    // it allocated means the earlier set has to be released first.
    if (zsa_d_a.allocated()) {
        deallocate_all(zsa, dzsa, vsa, dvsa, qsa, sfareal, dzsacorl, surfa, z0sa, csaovf, zsaovf, dzsaovf, qsaovf,
                       zsa_d_a, zsavol, volsa, nsac, idsaentered, nsavol, nodesa, saname, satyp, nsacon);
    }
    // nsacon can be allocated while zsa_d_a is not, so it is tested by itself. It is not allocated
    // again here and is left unallocated on return.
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
// Puts every pump of the first n stations into its starting state, discarding any earlier state.
void m_pump_init(int n) {
    num_pump = n;
    if (pump_c_a.allocated()) pump_c_a.deallocate();
    pump_c_a.allocate(std::max(n, 0));
    for (int i = 1; i <= n; ++i) {
        pump_c& c = pump_c_a(i);
        c.q_rule = c.q_prev = c.q_lo = undefined;
        c.q_hi = 0.0f;
        const pump_i& p = mod_data::pump_i_a(i);
        // The count is checked before it bounds the loop, since it indexes the group records of
        // both the station and its run-time state.
        structure_count_check(p.num_grp, pump_groups_max, "pump groups", "pump station", i);
        for (int k = 1; k <= p.num_grp; ++k) {
            pump_grp_c& g = c.grp_c(k);
            g.head_max = g.head_min = g.head_add = g.r_further = undefined;
            structure_count_check(p.grp(k).num_pump, pumps_of_group_max, "pumps of a group", "pump station", i);
            for (int j = 1; j <= p.grp(k).num_pump; ++j) {
                pump_state& s = g.pump(j);
                s.t_start_beg = s.t_stop_beg = s.t_start_end = s.t_stop_end = undefined;
                // A pump starts switched off although its fraction is 1, so the fraction alone
                // does not tell whether it runs.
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
    // Both the recorded capacity and the real array size must suffice, because ncon_max can hold a
    // count while the arrays are still unallocated. With ncon_max 5, no arrays and n = 3, the
    // arrays are made and ncon_max becomes 3.
    if (s.ncon_max >= n && s.con_q_a.allocated() && old >= n) return;
    const int m = std::max(n, 0);
    s.con_q_a.reallocate(1, m);
    s.con_w_a.reallocate(1, m);
    s.con_type_a.reallocate(1, m);
    s.con_str_a.reallocate(1, m);
    s.con_node_a.reallocate(1, m);
    s.con_is_ds_a.reallocate(1, m);
    s.con_name_a.reallocate(1, m);
    // Starts after the old size so that connections already entered keep their values: growing
    // from 2 to 5 sets only entries 3 to 5.
    for (int k = old + 1; k <= m; ++k) {
        s.con_w_a(k) = undefined;
        s.con_name_a(k) = std::string(16, ' ');
    }
    s.ncon_max = m;
}

// Turns a single point into a two-point curve of constant flow, so that a head range exists to
// interpolate in. A head of 20 gets a second point at 201 with the same flow. The added 1 keeps
// the two heads apart when the first is 0. A repeated call changes nothing, as num_pt is then 2.
void pump_one_point_curve(pump_grp& g) {
    if (g.num_pt != 1) return;
    g.num_pt = 2;
    g.flow_a(2) = g.flow_a(1);
    g.head_a(2) = 10.0f * g.head_a(1) + 1.0f;
}

}  // namespace wep

namespace wep::mod_storage {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_data::store_a, mod_data::pump_i_a, idsaentered, nsac, nodesa, nsavol, zsaovf, qsaovf, csaovf, zsa,
                 dzsaovf, dzsa, vsa, dvsa, sfareal, qsa, surfa, dzsacorl, nsa, zsa_d_a, nsacon, z0sa, zsavol, volsa,
                 saname, satyp, mod_pump::pump_c_a, mod_pump::num_pump, mod_pump::is_pump_finished, store_ncon_max,
                 is_store_wsel_init, is_store_gw);
}  // namespace wep::mod_storage
