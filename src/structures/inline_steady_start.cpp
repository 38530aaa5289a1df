// Start openings of the operated gates of an inline structure.
#include "structures/inline_steady_start.h"

#include <algorithm>
#include <cmath>

#include "state/mod_data.h"
#include "state/xs_record.h"
#include "structures/inline_steady.h"

namespace wep {

namespace {

// Value at x on the line through (x1, y1) and (x2, y2); the midpoint when x1 = x2.
float line_at(float x1, float y1, float x2, float y2, float x) {
    if (x1 == x2) return 0.5f * (y1 + y2);
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

// The smaller of the gate height and the largest allowed opening; settings given as a fraction are
// fractions of this value.
float full_opening(const gate_i& g) { return std::min(g.height, g.opening_max); }

}  // namespace

// The result is whatever set wrote last: an early return leaves all groups at their smallest or
// all at their largest openings, and a finished search leaves the last trial, so nothing has to be
// copied back.
int elev_gate_openings(float qtotal, float target, float elmin_gate, const std::vector<gate_range>& groups,
                       const std::function<void(int, float)>& set, const std::function<float()>& flow) {
    const int ng = static_cast<int>(groups.size());
    int evals = 0;
    auto all = [&](bool is_max) {
        for (int g = 1; g <= ng; ++g) set(g, is_max ? groups[g - 1].open_max : groups[g - 1].open_min);
    };
    auto eval = [&] {
        ++evals;
        return flow();
    };
    all(false);
    // Written as a negation so that a NaN ends the search too. With the target not above the
    // lowest gate invert, the groups stay at their smallest openings and no flow is computed.
    if (!(elmin_gate < target)) return evals;
    float q_lower = eval(), go_lower = 0.0f;
    if (q_lower >= qtotal) return evals;
    all(true);
    float q_upper = eval(), go_upper = static_cast<float>(ng);
    if (q_upper <= qtotal) return evals;
    for (int n = 1; n <= 101; ++n) {
        // The bracket keeps q_lower <= qtotal < q_upper. With three groups, 1000 cfs at go 0 and
        // 4000 cfs at go 3, a target of 2500 cfs gives go = 1.5 on the first trial. The even
        // trials bisect, so the bracket still halves where the flow is far from linear in go.
        const float go = n % 2 == 1 ? line_at(q_upper, go_upper, q_lower, go_lower, qtotal) : 0.5f * (go_upper + go_lower);
        for (int g = 1; g <= ng; ++g) {
            const gate_range& r = groups[g - 1];
            const float kk = static_cast<float>(g);
            float open;
            // For go = 1.5 group 1 is at open_max, group 2 halfway between its limits and group 3
            // at open_min. Both formulas give open_max at go = kk, so the openings vary without a
            // jump from one group to the next.
            if (go > kk) open = r.open_max;
            else if (go >= kk - 1.0f) open = r.open_min + (go - (kk - 1.0f)) * (r.open_max - r.open_min);
            else open = r.open_min;
            set(g, open);
        }
        const float q = eval();
        if (std::fabs(1.0f - q / qtotal) <= 0.0001f) break;
        if (q <= qtotal) {
            q_lower = q;
            go_lower = go;
        } else {
            q_upper = q;
            go_upper = go;
        }
    }
    return evals;
}

nav_start nav_start_of(const nav_dam_op& d) {
    // Limit set 1: stages 1-9 (the target pool fifth), flows and factors 10-15 (the open-river
    // flow tenth, the closing flow last).
    const auto& s = d.point(1).setting;
    return {s(5), s(10), s(15), d.set_max, d.set_min};
}

float nav_dam_openings(float qtotal, const nav_start& ns, i_weir_i& iw, const std::function<float()>& flow) {
    const int ng = std::clamp(iw.num_gate, 0, gate_groups_max);
    auto open_group = [&](int g, float open) {
        gate_i& gi = iw.gate(g);
        gi.opening = open;
        gi.is_open = open > 0.0f;
        gi.num_open = gi.num_sta;
    };
    // num_open is left alone, so the state loop at the end still visits a closed group and can
    // mark an overflow gate with is_open_top as open.
    auto close_group = [&](int g) {
        iw.gate(g).opening = 0.0f;
        iw.gate(g).is_open = false;
    };
    auto first_only = [&] {
        for (int g = 2; g <= ng; ++g) close_group(g);
        if (ng >= 1) open_group(1, ns.go_min * full_opening(iw.gate(1)));
    };
    if (ng >= 1 && qtotal <= ns.q_close) {
        first_only();
    } else if (ng >= 1) {
        for (int g = 1; g <= ng; ++g) {
            open_group(g, full_opening(iw.gate(g)));
            iw.gate(g).is_open = true;
        }
        // The flow is evaluated with all groups fully open, and only below the open-river flow. If
        // even that does not exceed qtotal, the groups stay fully open.
        if (qtotal < ns.q_open_riv && qtotal < flow()) {
            first_only();
            float q_lower = flow();
            if (q_lower < qtotal) {
                // Open the groups fully one after another until the flow reaches the target.
                int last = ng;
                float q_upper = q_lower;
                for (int g = 1; g <= ng; ++g) {
                    // The flow before group g was opened becomes the lower end, so the two flows
                    // bracket the effect of that group alone.
                    q_lower = q_upper;
                    open_group(g, full_opening(iw.gate(g)));
                    q_upper = flow();
                    if (q_upper >= qtotal) {
                        last = g;
                        break;
                    }
                }
                // The opening of that group between its lower opening and its full opening.
                const float full = full_opening(iw.gate(last));
                // The lower opening must belong to q_lower: group 1 was at its smallest setting
                // when that flow was computed, a later group was closed.
                float lo = last == 1 ? ns.go_min * full : 0.0f, hi = full;
                // The search ends on the width of the flow bracket relative to the target, not on
                // the error of a single trial.
                for (int n = 1; n < 100 && (q_upper - q_lower) / qtotal >= 0.0001f; ++n) {
                    const float open = n % 2 == 1 ? line_at(q_upper, hi, q_lower, lo, qtotal) : 0.5f * (hi + lo);
                    open_group(last, open);
                    const float q = flow();
                    if (q < qtotal) {
                        q_lower = q;
                        lo = open;
                    } else {
                        q_upper = q;
                        hi = open;
                    }
                }
            }
        }
    }
    // Gate state and setting.
    float go = 0.0f;
    for (int g = 1; g <= ng; ++g) {
        gate_i& gi = iw.gate(g);
        if (gi.num_open <= 0) continue;
        if (!gi.is_overflow && gi.opening > 0.0f) {
            gi.is_open = true;
            iw.elmin_gate = std::min(iw.elmin_gate, gi.invert);
        } else if (gi.is_overflow && (gi.opening > 0.0f || gi.is_open_top)) {
            gi.is_open = true;
            // An overflow gate passes water over its lowered top, so its invert depends on the
            // opening: top 100 ft and opening 4 ft give 96 ft.
            gi.invert = gi.top_elev - gi.opening;
            iw.elmin_gate = std::min(iw.elmin_gate, gi.invert);
        }
        const float h = full_opening(gi);
        // Two groups fully open and a third at 3 of 10 ft add up to a setting of 2.3.
        if (gi.opening > 0.0f && h > 0.0f) go += gi.opening / h;
    }
    return go;
}

// wsel is changed only for a navigation dam; elevation control leaves it and hands over its result
// through the openings. Each early return comes before any opening is written.
void wi_beg_operated(const job_c& jc, iw_work& k, float& wsel) {
    iw_steady_c& c = k.c;
    i_weir_i& iw = k.iw;
    const int ng = std::clamp(iw.num_gate, 0, gate_groups_max);
    // The target is captured by value because the returned function outlives this call's
    // parameter; k is captured by reference, so each evaluation sees the openings just written.
    auto flow_at = [&](float target) {
        return [&jc, &k, target] {
            wi_get_q(jc, target, k.c.qtotal, k);
            return k.c.q_calc;
        };
    };
    step_recs& us = k.n.us();
    if (iw.is_nav_dam) {
        const auto& dams = mod_un_data::nav_dam_con_a;
        if (ng < 1 || !dams.allocated() || iw.nav_dam_pt < dams.lbound() || iw.nav_dam_pt > dams.ubound()) return;
        nav_dam_op& dam = mod_un_data::nav_dam_con_a(iw.nav_dam_pt);
        nav_start ns = nav_start_of(dam);
        if (us.ss.chg_kind == 3) ns.pool = std::max(ns.pool, us.ss.wsel_chg);
        // The pool is raised in steps, never lowered: 500 ft with a given stage of 501.5 and a
        // tailwater of 501.6 becomes 501.62. This must come before the crest test and flow_at,
        // which use the final pool.
        ns.pool = std::max(ns.pool, c.wsel_ds + 0.02f);
        c.is_gate = true;
        c.is_weir = ns.pool > wi_crest(k);
        const float go = nav_dam_openings(c.qtotal, ns, iw, flow_at(ns.pool));
        // Evaluated once more because the low-flow branch computes no flow and the state loop may
        // change inverts and open flags after the last trial; c then matches the final openings.
        wi_get_q(jc, ns.pool, c.qtotal, k);
        wsel = c.wsel_us;
        c.go = go;
        dam.set_now = go;
        auto& iwc = mod_iw::i_weir_c_a;
        if (iwc.allocated() && k.niw >= iwc.lbound() && k.niw <= iwc.ubound()) iwc(k.niw).open_total = go;
        return;
    }
    // Elevation control: the operation records of the groups follow one another from the
    // first group's record.
    auto& cons = mod_un_data::gate_con_a;
    const int first = ng >= 1 ? iw.gate(1).gate_con_pt : 0;
    if (first <= 0 || !cons.allocated() || first < cons.lbound() || first + ng - 1 > cons.ubound()) return;
    // The first group decides for all: an opening already defined there is kept and no search is
    // made.
    if (is_defined(iw.gate(1).opening) || !cons(first).is_elevation) return;
    md_xs_ss(us.nd.ns, us.nd, us.ss, us.ci, us.co, *us.xs);
    float target;
    if (us.ss.chg_kind == 3) {
        target = us.ss.wsel_chg;
    } else {
        float lo = undefined, hi = -undefined;
        for (int g = 1; g <= ng; ++g) {
            lo = std::min(lo, cons(first + g - 1).elev_open);
            hi = std::max(hi, cons(first + g - 1).elev_close);
        }
        // Openings at 100 and 101 ft and closings at 98 and 99 ft give lo = 100, hi = 99 and a
        // target of 99.5 ft.
        target = 0.5f * (lo + hi);
    }
    c.is_gate = true;
    std::vector<gate_range> ranges;
    for (int g = 1; g <= ng; ++g) ranges.push_back({cons(first + g - 1).opening_min, cons(first + g - 1).opening_max});
    // The gate group and its operation record are written together so that the two hold the same
    // opening after every trial.
    auto set = [&](int g, float open) {
        iw.gate(g).opening = open;
        iw.gate(g).is_open = open > 0.0f;
        cons(first + g - 1).opening = open;
    };
    elev_gate_openings(c.qtotal, target, iw.elmin_gate, ranges, set, flow_at(target));
}

}  // namespace wep
