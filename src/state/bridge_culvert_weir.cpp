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
Fixed1<float, 20> egel_a{};
Fixed2<float, 4, 20> qtlmr_a{};
}  // namespace mod_weir

}  // namespace wep

#include <algorithm>
#include <cmath>

#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

// The dynamic components copy by the deep-copy rule through their own assignment.
void deep_copy(con_end& dst, const con_end& src) { dst = src; }
void deep_copy(cuv_i& dst, const cuv_i& src) { dst = src; }

// The ge_ routines read from arrays passed in, and the md_ routines call them with the module
// arrays. The caller gets a copy, so changes to rec do not reach the stored element.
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

// Copies the structure and its groups, then fills the fields that depend on the profile or start
// afresh with each read. Slots of clv beyond num_clv are left as the caller had them.
void ge_cuv(int ncuv, const Array1<cuv_i>& cuv_a, const Array1<clvrt_i>& clvrt_a, int npr, cuv_i& rec,
            Fixed1<clvrt_i, 10>& clv) {
    deep_copy(rec, cuv_a(ncuv));
    structure_count_check(rec.num_clv, 10, "culvert groups", "culvert structure", ncuv);
    // The groups lie consecutively from nclv, so nclv 5 with 3 groups ends at element 7. This must
    // come before the loop that reads them.
    structure_count_check(rec.nclv + rec.num_clv - 1, static_cast<int>(clvrt_a.ubound()), "culvert group records",
                          "culvert structure", ncuv);
    float el_min = undefined;
    for (int j = 1; j <= rec.num_clv; ++j) {
        clv(j) = clvrt_a(rec.nclv + j - 1);
        clv(j).num_barrel_c = clv(j).num_barrel;
        // Water must top the higher of a barrel's two inverts to pass, and the lowest such level
        // over the groups counts. Inverts 10/9 and 8/8.5 give 10 and 8.5, hence 8.5. Without
        // groups el_min stays undefined.
        el_min = std::min(el_min, std::max(clv(j).inv_us_eff2, clv(j).inv_ds_eff2));
    }
    rec.el_weir_min_c = rec.el_weir_min;
    rec.el_barrel_min = el_min;
    rec.el_flow_min = std::min(rec.el_barrel_min, rec.el_weir_min);
    // The first-guess flow varies by profile, so it is looked up by npr at each read; other
    // structures keep the copied value.
    if (rec.is_sc) rec.sc.q_first = mod_profile::c_sc_q_out_first_prof_a(npr, ncuv);
}
void md_cuv(int ncuv, cuv_i& rec, Fixed1<clvrt_i, 10>& clv) {
    ge_cuv(ncuv, mod_data::cuv_i_a, mod_data::clvrt_i_a, mod_data::npr, rec, clv);
}

void ge_cuv_w(const ib_cuv& key, const Array1<cuv_i>& cuv_a, const Array1<clvrt_i>& clvrt_a,
              const Array1<weir_i>& weir_a, int npr, cuv_i& rec, Fixed1<clvrt_i, 10>& clv, weir_i& weir) {
    ge_cuv(key.ncuv, cuv_a, clvrt_a, npr, rec, clv);
    weir = weir_a(key.nweir);
}
void md_cuv_w(const ib_cuv& key, cuv_i& rec, Fixed1<clvrt_i, 10>& clv, weir_i& weir) {
    ge_cuv_w(key, mod_data::cuv_i_a, mod_data::clvrt_i_a, mod_data::weir_i_a, mod_data::npr, rec, clv, weir);
}

void ge_weir(int nweir, const Array1<weir_i>& weir_a, weir_i& rec) {
    rec = weir_a(nweir);
    // simple_connection_q reads only these working copies, so resetting them here drops changes
    // made to them earlier.
    rec.simple_c_pos_c = rec.simple_c_pos;
    rec.simple_c_neg_c = rec.simple_c_neg;
}
void md_weir(int nweir, weir_i& rec) { ge_weir(nweir, mod_data::weir_i_a, rec); }

void md_l_rc() {}
void ge_l_rc() {}

void clvrt_effective_geometry(clvrt_i& g) {
    if (g.is_filled) {
        // Fill raises the invert and leaves the crown in place: rise 6, invert 100 and fill 1 give
        // rise 5 and invert 101, crown still 106.
        g.rise_eff = g.rise - g.depth_fill;
        g.inv_us_eff = g.inv_us + g.depth_fill;
        g.inv_ds_eff = g.inv_ds + g.depth_fill;
    } else {
        g.rise_eff = g.rise;
        g.inv_us_eff = g.inv_us;
        g.inv_ds_eff = g.inv_ds;
    }
    // ge_cuv takes its lowest barrel elevation from these second copies, so they must be set after
    // the fill branch.
    g.inv_us_eff2 = g.inv_us_eff;
    g.inv_ds_eff2 = g.inv_ds_eff;
    g.inv_eff_max = std::max(g.inv_us_eff, g.inv_ds_eff);
    g.num_barrel_c = g.num_barrel;
}

float crest_shape_factor(const weir_i& w, float p, float l, float h) {
    // The tests run in order of precedence, so this one overrides the sharp, weir_l9 and ogee
    // switches.
    if (w.weir_l10 || !(p > 0.0f)) return 1.14286f;
    if (w.is_sharp) return 1.0f;
    if (w.weir_l9) {
        // A crest length of 0 (or less) is the limit h/L -> infinity.
        if (!(l > 0.0f)) return 1.0f;
        // The factor rises from 7/9 at h/L = 0 towards 1; h = L gives 1 - 2/18 = 0.889.
        const float r = h / l;
        return 1.0f - 2.0f / (9.0f * (1.0f + r * r * r * r));
    }
    if (w.is_ogee) {
        // For large h/L the quotient r2 / (1 + 0.5 r2) tends to 1/0.5, giving about 1.336.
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
    // Only volume above simple_el_min can move: stages 12 and 8 with a minimum of 10 use 10 to 12.
    // The return above guarantees lo <= hi.
    const float lo = std::max(std::min(hw, tw), w.simple_el_min);
    const float vol = volume_cuft(lo, hi);
    float frac = c;  // fraction of the volume per hour
    // With c = 2 per hour and a 3600 s step, frac becomes 0.999 per hour. A dt_s of 0 skips the
    // limit and its division.
    if (dt_s > 0.0f && std::fabs(c * dt_s / 3600.0f) >= 1.0f) {
        // A step that would move the whole volume or more is held at 0.999 of it.
        frac = std::copysign(0.999f, c) * 3600.0f / dt_s;
    }
    const float q = vol * frac / 3600.0f;
    return positive ? q : -q;
}

}  // namespace wep

#include "services/mod_writ.h"
#include "core/state_reset.h"

namespace wep {

void structure_count_check(int count, int capacity, std::string_view what, std::string_view owner, int index) {
    // A count equal to the capacity still fits.
    if (count <= capacity) return;
    mod_writ::error_stop({std::string(" The number of ") + std::string(what) + " (" + std::to_string(count) + ") of " +
                              std::string(owner) + " " + std::to_string(index) + " exceeds its limit of " +
                              std::to_string(capacity),
                          " Review your data for completeness and consistency"});
}

}  // namespace wep

namespace wep::mod_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ib_i_a, br_i_a, weir_i_a, cuv_i_a, clvrt_i_a, clvrt_tab_a, weir_c_sta_a, mod_weir::qtlmr_a,
                 mod_weir::egel_a, mod_weir::t_w_elmin, mod_weir::num);
}  // namespace wep::mod_data
