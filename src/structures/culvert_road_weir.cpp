// Road weir at a culvert crossing.
#include "structures/culvert_road_weir.h"

#include <algorithm>
#include <cmath>

#include "services/mod_writ.h"
#include "structures/weir_flow.h"

namespace wep {

float c_crest::el_low() const {
    float v = undefined;
    for (int i = 0; i < n; ++i) v = std::min(v, el[i]);
    return v;
}

float c_crest::el_high() const {
    float v = -undefined;
    for (int i = 0; i < n; ++i) v = std::max(v, el[i]);
    return v;
}

c_weir_o c_weir(float eg, const c_crest& crest, const weir_i& w, float /*tw_eg*/, float tw_ws) {
    if (!(w.coef >= 0.001f) || w.coef > 3.0e38f)
        mod_writ::error_stop({"Error with Weir.", "The weir does not have a valid weir coefficient",
                              "The computation cannot continue."});
    const bool is_exp = w.stab_exp > 1.0f && w.stab_exp < 1.0e38f;
    c_weir_o o;
    float len_h = 0.0f, q_dh = 0.0f, q_sub = 0.0f;
    for (int k = 0; k + 1 < crest.n; ++k) {
        float x1 = crest.sta[k], x2 = crest.sta[k + 1];
        float y1 = crest.el[k], y2 = crest.el[k + 1];
        if (!(x2 > x1) || eg <= std::min(y1, y2)) continue;
        if (y1 > eg) {
            x1 += (eg - y1) / (y2 - y1) * (x2 - x1);
            y1 = eg;
        } else if (y2 > eg) {
            x2 = x1 + (eg - y1) / (y2 - y1) * (x2 - x1);
            y2 = eg;
        }
        const float len = x2 - x1, z = 0.5f * (y1 + y2), h = eg - z;
        if (!(h > 0.0f) || !(len > 0.0f)) continue;
        const float r = std::clamp((tw_ws - z) / h, 0.0f, 1.0f);
        float s = weir_submergence_factor(r);
        if (is_exp && s > 0.0f) s = std::pow(s, w.stab_exp);
        const float q = w.coef * len * h * std::sqrt(h) * s;
        o.q += q;
        o.length += len;
        o.area += len * h;
        len_h += len * h;
        q_dh += q * std::min(h, eg - tw_ws);
        q_sub += q * r;
    }
    o.w_eg = eg;
    if (o.length > 0.0f) o.depth_avg = len_h / o.length;
    if (o.q > 0.001f) {
        o.head_diff = q_dh / o.q;
        o.subm = q_sub / o.q;
    } else {
        o.head_diff = 0.0f;
        o.subm = 1.0f;
    }
    return o;
}

namespace {

// One trial at energy eg: the bookkeeping of the bracket and the best trial.
struct weir_search {
    cuv_c& x;
    const c_crest& crest;
    const weir_i& w;
    float tw_eg, tw_ws;
    c_weir_o& out;
    bool is_high = false;

    void trial(float eg) {
        out = c_weir(eg, crest, w, tw_eg, tw_ws);
        x.w_q_try = out.q;
        const float q_ratio = x.w_q_try / x.w_q;
        const float err = std::fabs(1.0f - q_ratio);
        if (err < x.w_err_best) {
            x.w_err_best = err;
            x.w_eg_best = eg;
        }
        if (err <= x.w_tol_q) {
            x.w_is_conv = true;
            return;
        }
        x.w_is_conv = false;
        if (x.w_q_try > x.w_q) {
            is_high = true;
            x.w_eg_hi = std::min(eg, x.w_eg_hi);
            x.w_q_hi = std::min(x.w_q_try, x.w_q_hi);
        } else {
            is_high = false;
            x.w_eg_lo = std::max(eg, x.w_eg_lo);
            x.w_q_lo = std::max(x.w_q_try, x.w_q_lo);
        }
        if (x.w_eg_hi - x.w_eg_lo <= x.w_tol_eg) x.w_is_conv = true;
    }
};

}  // namespace

float min_search_range(float q) {
    if (q > 100000.0f) return 50.0f;
    if (q > 50000.0f) return 25.0f;
    if (q > 10000.0f) return 10.0f;
    if (q > 1000.0f) return 5.0f;
    if (q > 100.0f) return 3.0f;
    if (q > 10.0f) return 1.0f;
    return 0.5f;
}

void c_weir_itr(float q, cuv_c& x, const c_crest& crest, float eg_crit, const weir_i& w, float tw_eg, float tw_ws,
                c_weir_o& out) {
    const float el_low = crest.el_low();
    x.w_eg_hi = undefined;
    x.w_eg_lo = el_low;
    x.w_q_hi = undefined;
    x.w_q_lo = 0.0f;
    x.w_q = q;
    x.w_err_best = undefined;
    x.w_tol_eg = 0.01f;
    x.w_tol_q = 0.0001f;
    x.w_is_conv = false;
    weir_search s{x, crest, w, tw_eg, tw_ws, out};
    float last_eg = 0.0f;
    auto trial = [&](float eg) {
        last_eg = eg;
        s.trial(eg);
    };

    // Start: the critical energy, then the top of the search range and an upward search.
    bool done = false, refine = false;
    if (eg_crit > x.w_eg_lo) {
        trial(eg_crit);
        if (out.q > q) {
            x.w_eg_best = eg_crit;
            done = true;
        } else if (x.w_is_conv) {
            done = true;
        }
    }
    if (!done) {
        float elmax = crest.el_high();
        float el_diff = std::max(elmax - x.w_eg_lo, min_search_range(q));
        if (el_diff > elmax - x.w_eg_lo) elmax = x.w_eg_lo + el_diff;
        el_diff = elmax - x.w_eg_lo;
        trial(elmax);
        if (x.w_is_conv) {
            done = true;
        } else if (s.is_high) {
            refine = true;
        } else {
            float step = el_diff;
            for (int k = 1; k <= 10; ++k) {
                step *= k >= 4 ? 4.0f : 2.0f;
                trial(x.w_eg_lo + step);
                if (x.w_is_conv) {
                    done = true;
                    break;
                }
                if (s.is_high) {
                    refine = true;
                    break;
                }
            }
            if (!refine) done = true;
        }
    }
    // Refinement inside the bracket.
    if (!done && refine) {
        float eg = (x.w_eg_hi + x.w_eg_lo) / 2.0f;
        for (int k = 1; k <= 31; ++k) {
            trial(eg);
            if (x.w_is_conv) break;
            const float q_ratio = x.w_q_try / x.w_q;
            const float h = eg - el_low;
            float next = eg + h * (1.0f - std::pow(q_ratio, 1.5f));
            if (next >= x.w_eg_hi || next <= x.w_eg_lo) next = (x.w_eg_hi + x.w_eg_lo) / 2.0f;
            eg = next;
        }
        if (!x.w_is_conv && x.w_eg_best != last_eg) out = c_weir(x.w_eg_best, crest, w, tw_eg, tw_ws);
    }
    x.eg_us_calc = x.w_eg_best;
    x.eg_us = x.w_eg_best;
}

}  // namespace wep
