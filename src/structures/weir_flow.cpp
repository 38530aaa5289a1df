// Weir flow over a crest line and its submergence reduction.
#include "structures/weir_flow.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "state/se_points.h"
#include "services/table_search.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

// Ogee submergence: hd/He against percent reduction of C.
constexpr float ogee_hdhe[8] = {0.0f, 0.052f, 0.086f, 0.23f, 0.34f, 0.495f, 0.705f, 0.85f};
constexpr float ogee_pered[8] = {100.0f, 60.0f, 40.0f, 10.0f, 6.0f, 3.0f, 1.0f, 0.0f};
// Ogee design head: He/Hd against C/Cd.
constexpr float ogee_heho[8] = {0.0f, 0.04f, 0.16f, 0.31f, 0.61f, 1.0f, 1.35f, 1.6f};
constexpr float ogee_cco[8] = {0.785f, 0.80f, 0.84f, 0.88f, 0.94f, 1.00f, 1.04f, 1.07f};

// Linear interpolation in table (x, y) on the segment ending at the first point 2..8 (1-based)
// whose x exceeds v (the last segment when none does).
float ogee_interp(const float* x, const float* y, float v_search, float v) {
    int k = 8;
    for (int i = 2; i <= 8; ++i) {
        if (x[i - 1] > v_search) {
            k = i;
            break;
        }
    }
    const float x1 = x[k - 2], x2 = x[k - 1], y1 = y[k - 2], y2 = y[k - 1];
    return y1 + (v - x1) * (y2 - y1) / (x2 - x1);
}

// Kindsvater-Carter coefficients (a, b) by contraction index.
void kc_row(float m, float& a, float& b) {
    static constexpr float ta[10] = {0.602f, 0.599f, 0.597f, 0.595f, 0.593f, 0.592f, 0.591f, 0.590f, 0.589f, 0.588f};
    static constexpr float tb[10] = {0.075f, 0.064f, 0.045f, 0.030f, 0.018f, 0.011f, 0.0058f, 0.002f, -0.0018f,
                                     -0.0021f};
    if (m <= 1.0f) {
        a = ta[0];
        b = tb[0];
        return;
    }
    if (m <= 10.0f && m == std::floor(m)) {
        const int i = static_cast<int>(m) - 1;
        a = ta[i];
        b = tb[i];
        return;
    }
    a = 0.587f;
    b = -0.0023f;
}

// (v - z)/h limited to 1; for a head that is not positive the limit as the head falls to 0.
float head_ratio(float v, float z, float h) {
    if (h > 0.0f) return std::min((v - z) / h, 1.0f);
    return v > z ? 1.0f : (v < z ? -1.0f : 0.0f);
}

// One linear stage of the energy-ratio blend: from (x1, y1) to (1, rE) at x = rE.
float blend_stage(float x1, float y1, float re) { return y1 + (re - x1) * (re - y1) / (1.0f - x1); }

// The element's coefficient: a breach coefficient over its station range, else C.
struct breach_coef {
    bool is_set = false;
    float coef = 0.0f, sta_beg = 0.0f, sta_end = 0.0f;
};

breach_coef breach_coef_of(const weir_i& w) {
    breach_coef b;
    if (!w.is_coef_sta || w.nwc < 1 || w.nwc > mod_data::weir_c_sta_a.ubound()) return b;
    const weir_c_sta& e = mod_data::weir_c_sta_a(w.nwc);
    if (!e.is_set) return b;
    b.is_set = true;
    b.coef = e.coef;
    b.sta_beg = e.sta_beg;
    b.sta_end = e.sta_end;
    return b;
}

// Broad-crested submergence table: submergence ratio and flow factor.
constexpr float dhtab[10] = {0.76f, 0.84f, 0.88f, 0.90f, 0.92f, 0.94f, 0.96f, 0.98f, 0.995f, 1.0f};
constexpr float cscftb[10] = {1.0f, 0.985f, 0.96f, 0.93f, 0.88f, 0.82f, 0.72f, 0.575f, 0.35f, 0.0f};

// The crest section's properties at the headwater of a weir evaluation through weir(),
// whose callers keep no section results of their own (a single instance: not re-entrant,
// as the structure computations are not). Nothing carries over between calls (the
// property computation writes every value the crest integration reads); it stays one
// record because weir() runs at every trial of the bridge, culvert and inline structure
// computations and the record is large.
std::unique_ptr<xs_o> crest_scratch = std::make_unique<xs_o>();
WEP_KEEP_INITIAL(crest_scratch);

// The section's conveyance options that the crest integration sets for one call: every
// crest point a slice boundary (slope and distance criteria 0, sum by segment on).
struct ksum_options {
    xs_i& xs;
    int32_t saved[4];
    explicit ksum_options(xs_i& x) : xs(x) {
        std::copy(std::begin(x.ksum), std::end(x.ksum), saved);
        x.ksum[0] = x.ksum[1] = 0;  // 0.0 as real words
        x.ksum[3] = -1;
    }
    ~ksum_options() {
        xs.ksum[0] = saved[0];
        xs.ksum[1] = saved[1];
        xs.ksum[3] = saved[3];
    }
    ksum_options(const ksum_options&) = delete;
    ksum_options& operator=(const ksum_options&) = delete;
};

}  // namespace

void u_weir_o(weir_flow_o& wo) {
    for (float* v : {&wo.q, &wo.q_lob, &wo.q_ch, &wo.q_rob, &wo.eg, &wo.length, &wo.area, &wo.sta_wet_beg,
                     &wo.sta_wet_end, &wo.depth_max, &wo.depth_avg, &wo.head_diff, &wo.subm, &wo.coef, &wo.q_win,
                     &wo.vel_win, &wo.area_win})
        *v = undefined;
}

weir_o_rec weir_o_words(const weir_flow_o& wo) {
    weir_o_rec r;
    const float w[] = {wo.q,         wo.q_lob,     wo.q_ch,      wo.q_rob,     wo.eg,        wo.length,
                       wo.area,      wo.sta_wet_beg, wo.sta_wet_end, wo.depth_max, wo.depth_avg, wo.head_diff,
                       wo.subm,      wo.coef,      wo.q_win,     wo.vel_win,   wo.area_win};
    for (int j = 0; j < 17; ++j) r.set_r4(j + 1, w[j]);
    return r;
}

weir_factors w_c_sub(weir_i& w, weir_c& wc, float z, float h, float hw) {
    weir_factors out;
    const float re = head_ratio(wc.eg_ds, z, h);
    const float rw = head_ratio(wc.ws_ds, z, h);
    float r = rw;
    if (re > 0.95f) {
        r = blend_stage(0.95f, rw, re);
        if (re > 0.97f) r = blend_stage(0.97f, r, re);
        if (re > 0.99f) r = blend_stage(0.99f, r, re);
    }
    const float rc = std::clamp(r, 0.0f, 1.0f);
    wc.subm = rc;

    if (w.is_ogee) {
        float x = 0.0f;
        if (re > 0.95f) x = 1.0f - r;
        else if (h > 0.0f) x = (hw - wc.ws_ds) / h;
        else x = hw > wc.ws_ds ? 1.0f : 0.0f;
        x = std::max(x, 0.0001f);
        const float x_search = x;
        x = std::min(x, 0.85f);
        out.s = (100.0f - ogee_interp(ogee_hdhe, ogee_pered, x_search, x)) / 100.0f;
        if (w.head_design >= 0.01f) {
            const float hr = h / w.head_design;
            out.f = hr > 1.6f ? 1.07f : ogee_interp(ogee_heho, ogee_cco, hr, hr);
        }
    } else if (w.is_sharp) {
        // A weir height that is not positive leaves the coefficient as it is.
        if (w.height > 0.0f) {
            const float hp = h / w.height;
            if (w.is_coef_kc) {
                float a = 0.0f, b = 0.0f;
                kc_row(w.class_kc, a, b);
                w.coef = 5.35f * (a + b * hp);
            } else if (w.is_coef_rb) {
                w.coef = 3.27f + 0.428f * hp;
            }
        }
        if (wc.ws_ds > z) out.s = std::pow(1.0f - rc * std::sqrt(rc), 0.385f);
        return out;
    } else {
        out.s = weir_submergence_factor(rc);
    }
    if (w.stab_exp > 1.0f && w.stab_exp < 1.0e38f) out.s = std::pow(out.s, w.stab_exp);
    return out;
}

float weir_submergence_factor(float r) {
    if (r < 0.76f) return 1.0f;
    if (r >= 1.0f || std::fabs(r - 1.0f) <= 0.0001f) return 0.0f;
    float slope = 0.0f;
    return xint(r, dhtab, cscftb, 10, slope);
}

float weir_submergence_slope(float r) {
    if (r < dhtab[0]) return 0.0f;
    float slope = 0.0f;
    xint(r, dhtab, cscftb, 10, slope);
    return slope;
}

const se_line& weir_crest_line(const xs_i& xs) { return xs.num_se == 3 ? xs.se_set(3) : xs.se; }
se_line& weir_crest_line(xs_i& xs) { return xs.num_se == 3 ? xs.se_set(3) : xs.se; }
clip& weir_clip_list(xs_i& xs) { return xs.num_se == 3 ? xs.clip_b : xs.clip; }

weir_dq w_xs_i_q(float hw, xs_i& xs, weir_i& w, weir_c& wc, weir_flow_o& wo, xs_o& xo) {
    weir_dq dq;
    // The crest section's properties at the headwater, one slice per wetted crest segment. A
    // section of two sets holds its crest in the working line (it has no lid): that line is
    // computed alone.
    {
        const ksum_options opts(xs);
        xs_ctl xc;
        u_xs_c(xc);
        if (xs.num_se == 3) xc.method = 3;
        else if (xs.num_se == 2) xc.method = 1;
        xc.is_ch_whole_off = true;
        hydpar(hw, 1.0f, xs, xc, xo);
    }
    const se_line& se = weir_crest_line(xs);
    wo.q = wo.q_lob = wo.q_ch = wo.q_rob = 0.0f;
    wo.length = wo.area = wo.depth_max = 0.0f;
    wo.q_win = wo.vel_win = wo.area_win = 0.0f;
    wc.subm_q_sum = 0.0f;
    float q_dh_sum = 0.0f, q_c_sum = 0.0f;
    const bool is_dz = mod_un_custom::custom(custom_slot::inline_weir_dz);
    const bool wet = !xo.is_dry && !xo.is_nan;
    const breach_coef bc = wet ? breach_coef_of(w) : breach_coef{};
    const prop_slices& sl = xo.sl;
    bool first = true;

    for (int s = 1; wet && s <= sl.num; ++s) {
        const bool is_held = sl.is_ineff(s) && sl.is_ineff_perm(s);
        if (sl.is_ineff(s) && !is_held) continue;  // ineffective water passes nothing
        const float x1 = sl.sta_beg(s), x2 = sl.sta_end(s);
        if (first) wo.sta_wet_beg = x1;
        first = false;
        wo.sta_wet_end = x2;
        // Crest ends: at a vertical step each end takes the elevation on its own side; held
        // water raises the crest to its elevation.
        float y1 = seintr_r(se, x1).y, y2 = seintr(se, x2).y;
        if (is_held) {
            y1 = std::max(y1, sl.el_ineff(s));
            y2 = std::max(y2, sl.el_ineff(s));
        }
        const float len = x2 - x1, z = 0.5f * (y1 + y2), h = hw - z;
        if (!(h > 0.0f)) continue;
        const float xc = 0.5f * (x1 + x2);
        float c = w.coef;
        if (bc.is_set && xc >= bc.sta_beg && xc <= bc.sta_end) c = bc.coef;

        // Derivative factors: one-sided steps of 0.02 of headwater and tailwater.
        float s_uu = 1.0f, s_ud = 1.0f, s_du = 1.0f, s_dd = 1.0f, d_du = 0.02f;
        const float d_ud = std::min(0.02f, hw - wc.ws_ds);
        if (is_dz) {
            s_ud = w_c_sub(w, wc, z, h - d_ud, hw - d_ud).s;
            if (wc.subm > 0.75f) {
                const float ws = wc.ws_ds;
                s_uu = w_c_sub(w, wc, z, h + 0.02f, hw + 0.02f).s;
                d_du = std::min(0.02f, hw - ws);
                wc.eg_ds = wc.ws_ds = ws + d_du;
                s_du = w_c_sub(w, wc, z, h, hw).s;
                wc.eg_ds = wc.ws_ds = ws - 0.02f;
                s_dd = w_c_sub(w, wc, z, h, hw).s;
                wc.eg_ds = wc.ws_ds = ws;
            }
        }
        const weir_factors fs = w_c_sub(w, wc, z, h, hw);
        const float q0 = c * fs.f * len * h * std::sqrt(h);
        const float q = q0 * fs.s;
        if (is_dz) {
            // A step sum of zero (tailwater 0.02 above the headwater) gives no submergence term.
            const float den_u = 0.02f + d_ud, den_d = d_du + 0.02f;
            dq.dz_up += 1.5f * q / std::max(h, 0.001f) + (den_u != 0.0f ? q0 * (s_uu - s_ud) / den_u : 0.0f);
            dq.dz_dn += den_d != 0.0f ? q0 * (s_du - s_dd) / den_d : 0.0f;
        }
        wc.subm_q_sum += q * wc.subm;
        wo.length += len;
        wo.area += len * h;
        q_dh_sum += q * std::min(h, hw - wc.ws_ds);
        q_c_sum += q * c * fs.f;
        wo.depth_max = std::max(wo.depth_max, hw - std::min(y1, y2));
        if (xc < xs.chst_l) wo.q_lob += q;
        else if (xc <= xs.chst_r) wo.q_ch += q;
        else wo.q_rob += q;
        if (xc >= wc.sta_win_beg && xc <= wc.sta_win_end) {
            wo.q_win += q;
            wo.area_win += len * h;
        }
    }

    wo.q = wo.q_lob + wo.q_ch + wo.q_rob;
    if (wet) {
        if (wo.length > 0.001f) wo.depth_avg = wo.area / wo.length;
        if (wo.q > 0.001f) {
            wo.subm = wc.subm_q_sum / wo.q;
            wo.head_diff = q_dh_sum / wo.q;
            wo.coef = q_c_sum / wo.q;
        } else {
            wo.subm = 1.0f;
            wo.head_diff = 0.0f;
            wo.coef = w.coef;
        }
    }
    if (wo.q_win != 0.0f) {
        if (wo.area_win > 0.0f) wo.vel_win = wo.q_win / wo.area_win;
    } else {
        wo.q_win = wo.vel_win = wo.area_win = undefined;
    }
    return dq;
}

weir_dq weir(const job_c& jc, float hw, xs_i& xs, weir_i& w, weir_c& wc, weir_flow_o& wo) {
    if (!(w.coef >= 0.001f) || w.coef > 3.0e38f) {
        std::string where, name;
        if (xs.ns >= 1 && xs.ns <= mod_data::node_a.ubound()) {
            const node& nd = mod_data::node_a(xs.ns);
            where = nd.river_name + " " + nd.reach_name + " " + nd.rs_text;
            name = nd.node_name;
        }
        mod_writ::error_stop({"FONT= RED LARGE", "Error with Weir.", "", "FONT= RED",
                              "The weir does not have a valid weir coefficient", where, name, "", "FONT= BLACK"});
    }
    const weir_dq dq = w_xs_i_q(hw, xs, w, wc, wo, *crest_scratch);
    if (jc.log_level >= 2) {
        steady_trace(jc, 1, "");
        steady_trace(jc, 1, std::string(20, ' ') + "<< WEIR FLOW >>      W-EG =" + fmt::F(hw, 11, 2) + "      Q-WEIR = " +
                                fmt::F(wo.q, 11, 1));
    }
    return dq;
}

float weir_line_flow(const float* sta, const float* el, int32_t n, float coef, float hw, float tw, float stab_exp) {
    if (n < 2) return 0.0f;
    // A section made of the bare crest line alone, fresh for each call: every value the
    // property computation reads is set here or keeps its default.
    const auto line_xs = std::make_unique<xs_i>();
    const auto out = std::make_unique<xs_o>();
    xs_i& xs = *line_xs;
    const int m = std::min<int32_t>(n, se_line_max);
    for (int i = 1; i <= m; ++i) {
        xs.se.sta(i) = sta[i - 1];
        xs.se.el(i) = el[i - 1];
    }
    xs.se.num = m;
    xs.se_set(1) = xs.se;
    xs.num_se = 1;
    xs.chst_l = xs.se.sta(1);
    xs.chst_r = xs.se.sta(m);
    // One roughness region (the weir flow does not read the conveyance).
    xs.num_n = 1;
    xs.n_sta(1) = xs.se.sta(1);
    xs.n_val(1) = xs.n_val_in(1) = 0.04f;
    weir_i w;
    w.coef = coef;
    w.stab_exp = stab_exp;
    weir_c wc;
    wc.eg_ds = wc.ws_ds = tw;
    weir_flow_o wo;
    w_xs_i_q(hw, xs, w, wc, wo, *out);
    return wo.q;
}

}  // namespace wep
