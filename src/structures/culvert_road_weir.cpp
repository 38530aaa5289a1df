// Road weir at a culvert crossing.
#include "structures/culvert_road_weir.h"

#include <algorithm>
#include <cmath>


namespace wep {

// Finds the upstream energy at which the flow over the road alone matches a given total, by
// repeated weir computations. c_weir_itr tries the critical energy, then the top of a search
// range, steps upward until a trial passes too much flow, and closes in on the answer between the
// two sides. weir_search keeps the bracket and the best trial in the w_ fields of cuv_c, which are
// reset at the start, so they describe one search at a time.
float road_el_low(const xs_i& road) {
    const se_line& se = weir_crest_line(road);
    float v = undefined;
    for (int i = 1; i <= se.num; ++i) v = std::min(v, se.el(i));
    return v;
}

float road_el_high(const xs_i& road) {
    const se_line& se = weir_crest_line(road);
    float v = -undefined;
    for (int i = 1; i <= se.num; ++i) v = std::max(v, se.el(i));
    return v;
}

float c_weir(const job_c& jc, float eg, xs_i& road, weir_i& w, weir_c& wc, weir_flow_o& wo) {
    weir(jc, eg, road, w, wc, wo);
    wo.eg = eg;
    return wo.q;
}

namespace {

// One trial at energy eg: the bookkeeping of the bracket and the best trial.
struct weir_search {
    const job_c& jc;
    cuv_c& x;
    xs_i& road;
    weir_i& w;
    weir_c& wc;
    weir_flow_o& out;
    bool is_high = false;

    // A trial that meets the flow tolerance returns before is_high and the bracket are updated, so
    // the search tests w_is_conv before it looks at is_high.
    void trial(float eg) {
        x.w_q_try = c_weir(jc, eg, road, w, wc, out);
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
        // A bracket no wider than w_tol_eg also ends the search, even when the flow error is still
        // above w_tol_q.
        if (x.w_eg_hi - x.w_eg_lo <= x.w_tol_eg) x.w_is_conv = true;
    }
};

}  // namespace

// The limits are strict: a flow of exactly 1000 gives 3 ft, and anything just above it gives 5 ft.
float min_search_range(float q) {
    if (q > 100000.0f) return 50.0f;
    if (q > 50000.0f) return 25.0f;
    if (q > 10000.0f) return 10.0f;
    if (q > 1000.0f) return 5.0f;
    if (q > 100.0f) return 3.0f;
    if (q > 10.0f) return 1.0f;
    return 0.5f;
}

void c_weir_itr(const job_c& jc, float q, cuv_c& x, xs_i& road, float eg_crit, weir_i& w, weir_c& wc, weir_flow_o& out) {
    const float el_low = road_el_low(road);
    x.w_eg_hi = undefined;
    x.w_eg_lo = el_low;
    x.w_q_hi = undefined;
    x.w_q_lo = 0.0f;
    x.w_q = q;
    x.w_err_best = undefined;
    x.w_tol_eg = 0.01f;
    x.w_tol_q = 0.0001f;
    x.w_is_conv = false;
    weir_search s{jc, x, road, w, wc, out};
    float last_eg = 0.0f;
    auto trial = [&](float eg) {
        last_eg = eg;
        s.trial(eg);
    };

    // Start: the critical energy, then the top of the search range and an upward search.
    bool done = false, refine = false;
    if (eg_crit > x.w_eg_lo) {
        trial(eg_crit);
        // The road already passes more than q at the critical energy, so the search goes no lower
        // and keeps that energy as the answer.
        if (out.q > q) {
            x.w_eg_best = eg_crit;
            done = true;
        } else if (x.w_is_conv) {
            done = true;
        }
    }
    if (!done) {
        float elmax = road_el_high(road);
        // With the low end at 100, a road top of 101 and q = 500, the 3 ft minimum wins and the
        // trial is made at 103.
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
                // w_eg_lo rises with each low trial, so the steps add up: from 103 with el_diff 3
                // the trials are 109, 121, 145, then 241.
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
            // The correction scales the head above the crest: with el_low 100, eg 104 and a flow
            // ratio of 1.21, next is 104 + 4(1 - 1.331) = 102.68. A value outside the bracket is
            // replaced by its midpoint.
            float next = eg + h * (1.0f - std::pow(q_ratio, 1.5f));
            if (next >= x.w_eg_hi || next <= x.w_eg_lo) next = (x.w_eg_hi + x.w_eg_lo) / 2.0f;
            eg = next;
        }
        // Out of trials, the weir is computed again at the best energy so that out belongs to the
        // energy returned.
        if (!x.w_is_conv && x.w_eg_best != last_eg) c_weir(jc, x.w_eg_best, road, w, wc, out);
    }
    x.eg_us_calc = x.w_eg_best;
    x.eg_us = x.w_eg_best;
}

}  // namespace wep
