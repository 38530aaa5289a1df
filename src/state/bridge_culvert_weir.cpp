// Bridge, culvert and weir records: packed arrays of the model data and their access routines.
#include "state/bridge_culvert_weir.h"

namespace wep {

namespace mod_data {
Array1<ib_i> ib_i_a;
Array1<br_i> br_i_a;
Array1<cuv_i> cuv_i_a;
Array1<clvrt_i> clvrt_i_a;
Array1<clvrt_tab> clvrt_tab_a;
Array1<weir_i> weir_i_a;
Array1<weir_c_sta> weir_c_sta_a;
}  // namespace mod_data

namespace mod_weir {
int32_t num = 0;
float t_w_elmin = 0.0f;
FixedArray1<float, 20> egel_a{};
FixedArray2<float, 4, 20> qtlmr_a{};
}  // namespace mod_weir

}  // namespace wep

#include <algorithm>
#include <cmath>

#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

void deep_copy(con_end& dst, const con_end& src) {
    dst.end_word = src.end_word;
    dst.nqd = src.nqd;
    dst.ncell = src.ncell;
    deep_copy_array(dst.dyn_i1, src.dyn_i1);
    deep_copy_array(dst.dyn_i2, src.dyn_i2);
    deep_copy_array(dst.dyn_i3, src.dyn_i3);
    deep_copy_array(dst.dyn_i4, src.dyn_i4);
    deep_copy_array(dst.dyn_r1, src.dyn_r1);
    deep_copy_array(dst.dyn_r2, src.dyn_r2);
    deep_copy_array(dst.dyn_r3, src.dyn_r3);
    deep_copy_array(dst.dyn_r4, src.dyn_r4);
    dst.end_tail = src.end_tail;
    dst.is_q2d = src.is_q2d;
    dst.end_tail2 = src.end_tail2;
}

void deep_copy(cuv_i& dst, const cuv_i& src) {
    // Copy the plain fields through a temporary that leaves the dynamic arrays of dst alone.
    con_end us = std::move(dst.sc.end_us);
    con_end ds = std::move(dst.sc.end_ds);
    {
        cuv_i plain;
        plain.ht = src.ht;
        plain.w_a = src.w_a;
        plain.el_flow_min = src.el_flow_min;
        plain.el_barrel_min = src.el_barrel_min;
        plain.el_weir_min = src.el_weir_min;
        plain.el_weir_min_c = src.el_weir_min_c;
        plain.w_b = src.w_b;
        plain.el_xs_ds_min = src.el_xs_ds_min;
        plain.deck_len = src.deck_len;
        plain.tol_c = src.tol_c;
        plain.work_c = src.work_c;
        plain.w_c = src.w_c;
        plain.cuv_r4 = src.cuv_r4;
        plain.cuv_r5 = src.cuv_r5;
        plain.nclv = src.nclv;
        plain.nweir = src.nweir;
        plain.iter_c = src.iter_c;
        plain.num_clv = src.num_clv;
        plain.iter_max_c = src.iter_max_c;
        plain.is_sc = src.is_sc;
        plain.cuv_l2 = src.cuv_l2;
        plain.cuv_l3 = src.cuv_l3;
        const c_sc& s = src.sc;
        c_sc& t = plain.sc;
        t.sc_r1 = s.sc_r1;
        t.w_a = s.w_a;
        t.q_first = s.q_first;
        t.q_tol_ratio = s.q_tol_ratio;
        t.ncuv = s.ncuv;
        t.node_us_in = s.node_us_in;
        t.node_ds_in = s.node_ds_in;
        t.node_us = s.node_us;
        t.node_ds = s.node_ds;
        t.ncon_us = s.ncon_us;
        t.ncon_ds = s.ncon_ds;
        t.nsp = s.nsp;
        t.is_sa_us = s.is_sa_us;
        t.is_sa_ds = s.is_sa_ds;
        t.is_sc_node = s.is_sc_node;
        t.w_b = s.w_b;
        t.is_q_first_prof = s.is_q_first_prof;
        dst = std::move(plain);
    }
    deep_copy(us, src.sc.end_us);
    deep_copy(ds, src.sc.end_ds);
    dst.sc.end_us = std::move(us);
    dst.sc.end_ds = std::move(ds);
}

void ge_ib(int nib, const Array1<ib_i>& ib_a, ib_i& rec) { rec = ib_a(nib); }
void md_ib(int nib, ib_i& rec) { ge_ib(nib, mod_data::ib_i_a, rec); }

void ge_br(int nbr, const Array1<br_i>& br_a, br_i& rec) { rec = br_a(nbr); }
void md_br(int nbr, br_i& rec) { ge_br(nbr, mod_data::br_i_a, rec); }

void ge_brdg(int nbr, int nweir, const Array1<br_i>& br_a, const Array1<weir_i>& weir_a, br_i& br, weir_i& weir) {
    br = br_a(nbr);
    weir = weir_a(nweir);
}
void md_brdg(const ib_br& key, br_i& br, weir_i& weir) {
    ge_brdg(key.nbr, key.nweir, mod_data::br_i_a, mod_data::weir_i_a, br, weir);
}

void ge_cuv(int ncuv, const Array1<cuv_i>& cuv_a, const Array1<clvrt_i>& clvrt_a, int npr, cuv_i& rec,
            FixedArray1<clvrt_i, 10>& clv) {
    deep_copy(rec, cuv_a(ncuv));
    float el_min = undefined;
    for (int j = 1; j <= rec.num_clv; ++j) {
        clv(j) = clvrt_a(rec.nclv + j - 1);
        clv(j).num_barrel_c = clv(j).num_barrel;
        el_min = std::min(el_min, std::max(clv(j).inv_us_eff2, clv(j).inv_ds_eff2));
    }
    rec.el_weir_min_c = rec.el_weir_min;
    rec.el_barrel_min = el_min;
    rec.el_flow_min = std::min(rec.el_barrel_min, rec.el_weir_min);
    if (rec.is_sc) rec.sc.q_first = mod_profile::c_sc_q_out_first_prof_a(npr, ncuv);
}
void md_cuv(int ncuv, cuv_i& rec, FixedArray1<clvrt_i, 10>& clv) {
    ge_cuv(ncuv, mod_data::cuv_i_a, mod_data::clvrt_i_a, mod_data::npr, rec, clv);
}

void ge_cuv_w(const ib_cuv& key, const Array1<cuv_i>& cuv_a, const Array1<clvrt_i>& clvrt_a,
              const Array1<weir_i>& weir_a, int npr, cuv_i& rec, FixedArray1<clvrt_i, 10>& clv, weir_i& weir) {
    ge_cuv(key.ncuv, cuv_a, clvrt_a, npr, rec, clv);
    weir = weir_a(key.nweir);
}
void md_cuv_w(const ib_cuv& key, cuv_i& rec, FixedArray1<clvrt_i, 10>& clv, weir_i& weir) {
    ge_cuv_w(key, mod_data::cuv_i_a, mod_data::clvrt_i_a, mod_data::weir_i_a, mod_data::npr, rec, clv, weir);
}

void ge_weir(int nweir, const Array1<weir_i>& weir_a, weir_i& rec) {
    rec = weir_a(nweir);
    rec.simple_c_pos_c = rec.simple_c_pos;
    rec.simple_c_neg_c = rec.simple_c_neg;
}
void md_weir(int nweir, weir_i& rec) { ge_weir(nweir, mod_data::weir_i_a, rec); }

void md_l_rc() {}
void ge_l_rc() {}

void clvrt_effective_geometry(clvrt_i& g) {
    if (g.is_filled) {
        g.rise_eff = g.rise - g.depth_fill;
        g.inv_us_eff = g.inv_us + g.depth_fill;
        g.inv_ds_eff = g.inv_ds + g.depth_fill;
    } else {
        g.rise_eff = g.rise;
        g.inv_us_eff = g.inv_us;
        g.inv_ds_eff = g.inv_ds;
    }
    g.inv_us_eff2 = g.inv_us_eff;
    g.inv_ds_eff2 = g.inv_ds_eff;
    g.inv_eff_max = std::max(g.inv_us_eff, g.inv_ds_eff);
    g.num_barrel_c = g.num_barrel;
}

float crest_shape_factor(const weir_i& w, float p, float l, float h) {
    if (w.weir_l10 || !(p > 0.0f)) return 1.14286f;
    if (w.is_sharp) return 1.0f;
    if (w.weir_l9) {
        // A crest length of 0 (or less) is the limit h/L -> infinity.
        if (!(l > 0.0f)) return 1.0f;
        const float r = h / l;
        return 1.0f - 2.0f / (9.0f * (1.0f + r * r * r * r));
    }
    if (w.is_ogee) {
        if (!(l > 0.0f)) return 0.866025f * (1.0f + 0.2716f / 0.5f);
        const float r2 = (h / l) * (h / l);
        return 0.866025f * (1.0f + 0.2716f * r2 / (1.0f + 0.5f * r2));
    }
    return 1.0f;
}

float simple_connection_q(const weir_i& w, float hw, float tw, const std::function<float(float, float)>& volume_cuft,
                          float dt_s) {
    const bool positive = hw >= tw;
    const float c = positive ? w.simple_c_pos_c : w.simple_c_neg_c;
    const float hi = std::max(hw, tw);
    if (w.simple_el_min > hi) return 0.0f;
    const float lo = std::max(std::min(hw, tw), w.simple_el_min);
    const float vol = volume_cuft(lo, hi);
    float frac = c;  // fraction of the volume per hour
    if (dt_s > 0.0f && std::fabs(c * dt_s / 3600.0f) >= 1.0f) {
        // A step that would move the whole volume or more is held at 0.999 of it.
        frac = std::copysign(0.999f, c) * 3600.0f / dt_s;
    }
    const float q = vol * frac / 3600.0f;
    return positive ? q : -q;
}

}  // namespace wep
