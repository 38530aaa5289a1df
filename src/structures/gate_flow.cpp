// Gate groups of an inline structure: gate equations and gate rating curves.
#include "structures/gate_flow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "services/array_tables.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/unsteady_arrays.h"
#include "structures/weir_flow.h"

namespace wep {

namespace {

// The weir record of a group's flow over its sill.
weir_i gate_weir_record(const gate_i& g) {
    // Built anew from the group on each call, so a coefficient changed in this record reaches the
    // group only if the caller copies it back.
    return {.coef = g.coef_weir, .head_design = g.weir_head_design, .stab_exp = g.stability_exp,
            .class_kc = static_cast<float>(g.weir_class), .height = g.weir_height, .is_ogee = g.is_weir_ogee,
            .is_sharp = g.is_weir_sharp, .is_coef_kc = g.is_weir_coef_kc, .is_coef_rb = g.is_weir_coef_rb};
}

// y1 at x = x1 to y2 at x = x2, linear in x.
float lin(float x, float x1, float x2, float y1, float y2) { return y1 + (x - x1) * (y2 - y1) / (x2 - x1); }

// A value that is not a number or beyond 1e34 in magnitude counts as 0.
float finite_or_zero(float v) { return std::isnan(v) || std::fabs(v) > 1.0e34f ? 0.0f : v; }

// Weir flow of one opening over the sill with its derivatives.
struct sill_weir {
    float q = 0.0f, dq_up = 0.0f, dq_dn = 0.0f, coef_used = undefined;
};

// Weir flow of one opening from the energy head over the sill. The upstream derivative combines
// the 1.5 power of the head with, when the gate_dz slot is on, differences of the submergence
// factor; the downstream derivative comes from those differences alone and is otherwise 0.
sill_weir gate_sill_weir(gate_i& g, float hw, float eg_up, float eg_dn, float ws_dn) {
    sill_weir r;
    weir_i w = gate_weir_record(g);
    weir_c wc;
    wc.eg_ds = eg_dn;
    wc.ws_ds = ws_dn;
    const float z = g.invert, h = eg_up - g.invert;
    const bool is_dz = mod_un_custom::custom(custom_slot::gate_dz);
    float s_uu = 1.0f, s_ud = 1.0f, s_du = 1.0f, s_dd = 1.0f, d_du = 0.02f;
    // The downward headwater step is capped at the drop to the tailwater, so that hw - d_ud does
    // not fall below ws_dn. With a drop of 0.005 the step is 0.005 and the upstream difference
    // spans 0.025.
    const float d_ud = std::min(0.02f, hw - ws_dn);
    if (is_dz) {
        s_ud = w_c_sub(w, wc, z, h - d_ud, hw - d_ud).s;
        // This function sets just the two tailwater fields of wc, so subm has a meaning here only
        // after the w_c_sub call above. At or below 0.75 the other factors keep their starting
        // value of 1.
        if (wc.subm > 0.75f) {
            const float ws = wc.ws_ds, eg = wc.eg_ds;
            s_uu = w_c_sub(w, wc, z, h + 0.02f, hw + 0.02f).s;
            d_du = std::min(0.02f, hw - ws);
            wc.eg_ds = wc.ws_ds = ws + d_du;
            s_du = w_c_sub(w, wc, z, h, hw - d_ud).s;
            wc.eg_ds = wc.ws_ds = ws - 0.02f;
            s_dd = w_c_sub(w, wc, z, h, hw - d_ud).s;
            // The shifted tailwater must be put back before the final evaluation below, which
            // would otherwise use a level 0.02 too low.
            wc.ws_ds = ws;
            wc.eg_ds = eg;
        }
    }
    const weir_factors fs = w_c_sub(w, wc, z, h, hw);
    // The coefficient is read after the last w_c_sub call and stored in the group, so the next
    // call for this group starts from it.
    g.coef_weir = w.coef;
    r.coef_used = w.coef * fs.f;
    // h times its square root is h to the 1.5; a negative head gives zero flow instead of a NaN.
    // For a coefficient of 3, width 10 and head 4 the unsubmerged flow is 3 * 10 * 4 * 2 = 240.
    const float q0 = w.coef * fs.f * g.width * h * std::sqrt(std::max(h, 0.0f));
    r.q = q0 * fs.s;
    r.dq_up = 1.5f * r.q / std::max(h, 0.001f);
    if (is_dz) {
        const float den_u = 0.02f + d_ud, den_d = d_du + 0.02f;
        if (den_u != 0.0f) r.dq_up += q0 * (s_uu - s_ud) / den_u;
        if (den_d != 0.0f) r.dq_dn = q0 * (s_du - s_dd) / den_d;
    }
    return r;
}

// Area, head difference and submergence report shared by both modes.
void gate_common_end(gate2_result& r, const gate_i& g, float eg_up, float ws_dn, float s) {
    r.subm = s == 0.0f ? undefined : s;
    // Needs r.hw set beforehand. The wet depth stops at the top of the opening: with the sill at
    // 100 and an opening of 5, a headwater of 103 gives depth 3 and one of 110 gives 5. The area
    // is for one opening, even where r.q covers the group.
    const float top = std::min(r.hw, g.invert + g.opening);
    r.area = (top - g.invert) * g.width;
    r.head_diff = eg_up - std::max(ws_dn, g.invert);
}

}  // namespace

// With the headwater known, computes the group's flow and its derivatives and ignores q; otherwise
// inverts the same kinds of equation for the headwater and ignores hw. The equations work on one
// opening, so the flow is divided or multiplied by num_open. The known-headwater branch may change
// g (trunnion values, weir coefficient).
gate2_result wi_gate2(bool is_hw_known, float hw, float q, float eg_up, float eg_dn, float ws_dn, gate_i& g) {
    gate2_result r;
    const float n = static_cast<float>(g.num_open);
    const float sqrt_2g = std::sqrt(mod_data::grav_2);
    const float b = g.opening, w = g.width;
    if (!is_hw_known) {
        // Water-surface mode: the headwater that passes the flow of one opening.
        const float qo = n > 0.0f ? std::fabs(q) / n : 0.0f;
        r.q = q;
        float s = 0.0f;
        if (g.is_overflow) {
            const float t = qo / (g.coef_orifice * w * w);
            r.hw = ws_dn + t * t / mod_data::grav_2;
        } else {
            float k = sqrt_2g * g.coef_discharge * w * std::pow(b, g.opening_exp);
            if (g.trunnion_height > 0.0f && g.trunnion_height < 3.0e38f)
                k *= std::pow(g.trunnion_height, g.trunnion_exp);
            // Solves qo = k * h^head_exp for h. With half head the equation's h is measured from
            // mid-opening, so half the opening is added to get the depth over the sill.
            float h = std::pow(qo / k, 1.0f / g.head_exp);
            if (g.is_half_head) h += 0.5f * b;
            r.hw = g.invert + h;
            s = ws_dn - g.invert > 0.01f ? (ws_dn - g.invert) / h : 0.0f;
            if (s > 0.67f) {
                r.is_submerged = true;
                // Submerged, the orifice equation solved for the drop replaces the free-flow
                // depth, and s is recomputed from the new headwater. With the sill at 100,
                // tailwater at 104 and a drop of 1, hw is 105 and s is 4 / 5 = 0.8.
                const float t = qo / (g.coef_orifice * w * b);
                r.hw = ws_dn + t * t / mod_data::grav_2;
                s = (ws_dn - g.invert) / (r.hw - g.invert);
            }
        }
        gate_common_end(r, g, eg_up, ws_dn, s);
        return r;
    }

    // Flow mode.
    r.hw = hw;
    const float dd = std::max(ws_dn - g.invert, 0.0f), du = eg_up - g.invert;
    const float s = dd / du, ratio = du / b;
    // The regimes overlap on purpose of blending: gate and orifice for s between 0.67 and 0.8,
    // pressure and weir flow for du between b and 1.25 b. With b = 4, du = 3 is weir flow, 4.5 is
    // both and 6 is pressure flow.
    bool is_gate = du > b && s < 0.8f, is_orif = du > b && s > 0.67f;
    const bool is_weir = du < 1.25f * b || g.is_overflow;
    if (g.is_overflow) is_gate = is_orif = false;

    float qg = 0.0f, dqg = 0.0f, qo = 0.0f, dqo = 0.0f;
    if (is_gate) {
        if (!(g.trunnion_height > 0.0f) || g.trunnion_height > 3.0e38f) {
            // A height of 1 with exponent 0 makes the trunnion factor exactly 1. The values stay
            // in the group after the call.
            g.trunnion_height = 1.0f;
            g.trunnion_exp = 0.0f;
        }
        float h = du, fac = 1.0f;
        if (g.is_half_head) {
            h = du - 0.5f * b;
        } else if (s >= 0.67f) {
            h = eg_up - eg_dn;
            // The factor joins the submerged curve to the free one where the tailwater is two
            // thirds of the head: with du = 6 and a downstream energy 4 above the sill the drop is
            // 2, and 3 * 2 is again 6.
            fac = std::pow(3.0f, g.head_exp);
            r.is_submerged = true;
        }
        if (h > 0.001f) {
            qg = fac * sqrt_2g * g.coef_discharge * w * std::pow(g.trunnion_height, g.trunnion_exp) *
                 std::pow(b, g.opening_exp) * std::pow(h, g.head_exp);
            dqg = qg * g.head_exp / h;
        }
    }
    if (is_orif) {
        const float h = eg_up - eg_dn;
        if (h > 0.001f) {
            qo = g.coef_orifice * w * b * std::sqrt(mod_data::grav_2 * h);
            dqo = 0.5f * qo / h;
        }
    }
    float qp = 0.0f, dqp_up = 0.0f, dqp_dn = 0.0f;
    if (qg > 0.0f && qo > 0.0f) {
        // Pure gate flow at s = 0.67, pure orifice flow at 0.8. Halfway, at 0.735, flows of 100
        // and 80 give 90. The derivatives are blended with the same weights, without a term for
        // the change of s itself.
        qp = lin(s, 0.67f, 0.8f, qg, qo);
        dqp_up = lin(s, 0.67f, 0.8f, dqg, dqo);
        dqp_dn = -dqp_up;
    } else if (qg > 0.0f) {
        qp = qg;
        dqp_up = dqg;
    } else {
        qp = qo;
        dqp_up = dqo;
        // Orifice flow depends on the energy drop alone, so raising the downstream side acts as
        // lowering the upstream side by the same amount.
        dqp_dn = -dqo;
    }
    sill_weir sw;
    if (is_weir) {
        sw = gate_sill_weir(g, hw, eg_up, eg_dn, ws_dn);
        r.coef_weir = sw.coef_used;
    }
    float qr = 0.0f, dq_up = 0.0f, dq_dn = 0.0f;
    if (qp > 0.0f && sw.q > 0.0f) {
        // Both flows are positive only for a ratio between 1 and 1.25, because overflow groups
        // have no pressure flow. At 1.05 the result is 0.8 of the weir flow plus 0.2 of the
        // pressure flow.
        qr = lin(ratio, 1.0f, 1.25f, sw.q, qp);
        dq_up = lin(ratio, 1.0f, 1.25f, sw.dq_up, dqp_up);
        dq_dn = lin(ratio, 1.0f, 1.25f, 0.0f, dqp_dn);
    } else if (sw.q > 0.0f) {
        qr = sw.q;
        dq_up = sw.dq_up;
        dq_dn = sw.dq_dn;
    } else {
        qr = qp;
        dq_up = dqp_up;
        dq_dn = dqp_dn;
    }
    r.q = n * finite_or_zero(qr);
    r.dq_up = n * finite_or_zero(dq_up);
    r.dq_dn = n * finite_or_zero(dq_dn);
    // The limit is higher with gate_dz on, when the sill weir supplies a downstream derivative: at
    // s = 0.8 the flag is cleared without the slot and left alone with it.
    if (is_weir && s > (mod_un_custom::custom(custom_slot::gate_dz) ? 0.95f : 0.75f)) r.is_dq_dn_valid = false;
    gate_common_end(r, g, eg_up, ws_dn, s);
    return r;
}

// Flow of one opening, which the caller scales by num_open. An empty curve returns the default
// result.
gate_rc_flow gate_rc_get_flow(float hw, const gate_i& g, gate_rating_curve& rc) {
    gate_rc_flow r;
    const int nw = rc.nw, ng = rc.ng;
    if (nw < 1 || ng < 1) return r;
    // Water shallower than the opening limits the effective opening: a headwater 2 above the sill
    // under an opening of 5 is looked up as 2.
    const float b = std::min(hw - g.invert, g.opening);
    const bool is_warn = !mod_time::is_warmup && !mod_data::job_c_sav.is_icond;
    if (is_warn) {
        if (rc.open_a(1) > b + 0.001f) rc.is_below_open = true;
        if (b - 0.001f > rc.open_a(ng)) rc.is_above_open = true;
    }
    const float* flow = rc.flow_a.data();
    auto row_flow = [&](int i) {
        std::vector<float> row(static_cast<std::size_t>(ng));
        for (int j = 1; j <= ng; ++j) row[static_cast<std::size_t>(j - 1)] = rc.flow_a(i, j);
        int pos = 1;
        aray_int_dz(rc.open_a.data(), row.data(), ng, b, pos, r.q, r.dq_dopen);
        // Beyond the first or last water surface the flow is held at that row, so it does not vary
        // with the headwater.
        r.dq_dhw = 0.0f;
    };
    if (hw < rc.wsel_a(1)) {
        row_flow(1);
        if (r.q > 0.0f && hw + 0.01f < rc.wsel_a(1) && is_warn) rc.is_below_wsel = true;
    } else if (hw > rc.wsel_a(nw)) {
        row_flow(nw);
        if (r.q > 0.0f && hw - 0.01f > rc.wsel_a(nw) && is_warn) rc.is_above_wsel = true;
    } else if (ng == 1) {
        int pos = 1;
        aray_int_dz(rc.wsel_a.data(), flow, nw, hw, pos, r.q, r.dq_dhw);
    } else {
        aray_2d_int_dz(flow, rc.wsel_a.data(), rc.open_a.data(), nw, ng, hw, b, r.q, r.dq_dhw, r.dq_dopen);
    }
    return r;
}

// Builds the curve of flow against water surface at the group's opening and reads it backwards. q
// is for one opening; is_valid is only ever cleared here, so the caller must set it first.
float gate_rc_get_wsel(float q, const gate_i& g, const gate_rating_curve& rc, bool& is_valid) {
    const int nw = rc.nw, ng = rc.ng;
    if (nw < 1 || ng < 1) return undefined;
    std::vector<float> col(static_cast<std::size_t>(nw));
    if (ng == 1) {
        for (int i = 1; i <= nw; ++i) col[static_cast<std::size_t>(i - 1)] = rc.flow_a(i, 1);
    } else {
        int k = 1;
        bool exact = false;
        findct(rc.open_a.data(), ng, g.opening, k, exact);
        // Keeps both k - 1 and k inside the table; an opening outside its range is extrapolated
        // from a pair of columns. With columns at 2 and 4 and an opening of 2.5, rr is 0.75, the
        // weight of the column at 2.
        k = std::clamp(k, 2, ng);
        const float rr = (rc.open_a(k) - g.opening) / (rc.open_a(k) - rc.open_a(k - 1));
        for (int i = 1; i <= nw; ++i)
            col[static_cast<std::size_t>(i - 1)] = rr * rc.flow_a(i, k - 1) + (1.0f - rr) * rc.flow_a(i, k);
    }
    int pos = 1;
    float hw = 0.0f;
    aray_int(col.data(), rc.wsel_a.data(), nw, q, pos, hw);
    // The lookup assumed the full opening, which does not hold when the water stands below its
    // top.
    if (hw < g.invert + g.opening) is_valid = false;
    return hw;
}

// With the headwater known, sums the group flows into q_total; otherwise takes q_total as given
// and returns in hw the highest headwater that a group needs.
gate_set_result wi_gate(int32_t num_gate, Fixed1<gate_i, gate_groups_max>& gates, Fixed1<gate_entry, gate_groups_max>& entries, float eg_up,
                        float eg_dn, float ws_dn, bool is_hw_known, float& hw, float& q_total) {
    gate_set_result res;
    const int32_t ng = std::clamp(num_gate, 0, gate_groups_max);
    auto fill = [&](gate_entry& e, const gate_i& g, const gate2_result& r) {
        e.q = r.q;
        e.area = r.area;
        e.subm = r.subm;
        e.opening = g.opening;
        e.invert = g.invert;
        e.head_diff = r.head_diff;
        e.dq_up = r.dq_up;
        e.dq_dn = r.dq_dn;
        e.coef_weir = r.coef_weir;
        e.is_submerged = r.is_submerged;
        e.is_flowing = true;
        e.is_dq_dn_valid = r.is_dq_dn_valid;
    };
    // A rating-curve group reports the area and head difference of its opening as the
    // equations do; it has no weir coefficient and no submergence.
    auto rc_result = [&](const gate_i& g, float h, float q, float dq_up) {
        gate2_result r;
        r.hw = h;
        r.q = q;
        r.dq_up = dq_up;
        gate_common_end(r, g, eg_up, ws_dn, 0.0f);
        return r;
    };

    if (is_hw_known) {
        q_total = 0.0f;
        for (int k = 1; k <= ng; ++k) {
            gate_i& g = gates(k);
            gate_entry& e = entries(k);
            e.num_open = g.num_open;
            // Written as a negation so that a NaN headwater also counts as not flowing. The
            // entry's area and derivatives keep their earlier contents, so is_flowing tells
            // whether they belong to this call.
            if (!(g.is_open && hw > g.invert)) {
                e.q = 0.0f;
                e.is_submerged = e.is_flowing = false;
                continue;
            }
            gate2_result r;
            if (g.is_gate_rc && g.gate_rc_pt >= 1 && g.gate_rc_pt <= mod_data::gate_rating_curve_a.ubound()) {
                const gate_rc_flow f = gate_rc_get_flow(hw, g, mod_data::gate_rating_curve_a(g.gate_rc_pt));
                const float n = static_cast<float>(g.num_open);
                // The curve holds flows per opening, whereas wi_gate2 already returns the group's
                // total: 150 through each of two openings becomes 300.
                r = rc_result(g, hw, n * f.q, n * f.dq_dhw);
            } else {
                r = wi_gate2(true, hw, 0.0f, eg_up, eg_dn, ws_dn, g);
            }
            fill(e, g, r);
            q_total += r.q;
            ++res.num_computed;
        }
        return res;
    }

    int n_open = 0;
    for (int k = 1; k <= ng; ++k) n_open += gates(k).is_open ? 1 : 0;
    hw = -undefined;
    if (n_open == 0) return res;
    // Each open group gets the same share whatever its size or number of openings: 900 over three
    // open groups is 300 each.
    const float share = q_total / static_cast<float>(n_open);
    for (int k = 1; k <= ng; ++k) {
        gate_i& g = gates(k);
        gate_entry& e = entries(k);
        e.num_open = g.num_open;
        if (!g.is_open) {
            e.q = 0.0f;
            e.is_submerged = e.is_flowing = false;
            continue;
        }
        gate2_result r;
        if (g.is_gate_rc && g.gate_rc_pt >= 1 && g.gate_rc_pt <= mod_data::gate_rating_curve_a.ubound()) {
            const float n = static_cast<float>(std::max(g.num_open, 1));
            const float h = gate_rc_get_wsel(share / n, g, mod_data::gate_rating_curve_a(g.gate_rc_pt), res.is_valid);
            r = rc_result(g, h, share, 0.0f);
        } else {
            r = wi_gate2(false, 0.0f, share, eg_up, eg_dn, ws_dn, g);
            // One group solved by the equations clears validity for the whole set, and it stays
            // cleared for the groups after it.
            res.is_valid = false;
        }
        fill(e, g, r);
        e.q = share;
        e.is_dq_dn_valid = res.is_valid;
        hw = std::max(hw, r.hw);
        ++res.num_computed;
    }
    return res;
}

}  // namespace wep
