// Gate groups of a lateral structure and the 2D water surfaces and spreading of its openings.
#include "structures/lateral_gates.h"

#include <algorithm>
#include <cmath>

#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "state/unsteady_arrays.h"
#include "structures/gate_flow.h"
#include "structures/lateral_weir.h"

namespace wep {

namespace {

// The gate equations read their differenced-derivative switch from "GATE_DZ"; a lateral
// gate takes it from "LW_DZ" for the duration of one call.
class lateral_dz_switch {
public:
    // Swaps a shared switch in place, so the old value is kept first and put back by the
    // destructor, on an early exit or an exception too.
    lateral_dz_switch() : keep_(mod_un_custom::custom(custom_slot::gate_dz)) {
        mod_un_custom::custom(custom_slot::gate_dz) = mod_un_custom::custom(custom_slot::lateral_weir_dz);
    }
    ~lateral_dz_switch() { mod_un_custom::custom(custom_slot::gate_dz) = keep_; }
    // A copy would write the kept value back a second time, possibly after another object had set
    // the switch, so copying is barred.
    lateral_dz_switch(const lateral_dz_switch&) = delete;
    lateral_dz_switch& operator=(const lateral_dz_switch&) = delete;

private:
    bool keep_;
};

lw_group* link_of(std::span<lw_group> links, int ig) {
    // An empty span, the sign of no links, gives null for every index; opening_of accepts that
    // null in turn.
    return ig >= 0 && static_cast<std::size_t>(ig) < links.size() ? &links[static_cast<std::size_t>(ig)] : nullptr;
}

lw_conn* opening_of(lw_group* grp, int j) {
    if (!grp || j < 0 || j >= grp->barrel_a.size()) return nullptr;
    // j counts from 0 while barrel_a counts from 1.
    return &grp->barrel_a(j + 1);
}

// One side of a cell group: water surface above `el` and the cells' shares.
float group_side_wsel(const lw_cells_2d& cells, float el, int n, const Array1<float>& sta, const Array1<int32_t>& cell,
                      Array1<float>& frac) {
    // Clears the whole array, not just the n - 1 cells in use, so no share from an earlier call
    // stays behind.
    for (int k = 1; k <= frac.size(); ++k) frac(k) = 0.0f;
    // n counts stations, and n stations bound n - 1 cells. A single cell takes the whole flow and
    // gives its water surface as it is, even below el.
    if (n == 2) {
        if (frac.size() >= 1) frac(1) = 1.0f;
        return static_cast<float>(cells.ws_at(cell(1)));
    }
    float wet = 0.0f, depth = 0.0f;
    for (int k = 1; k <= n - 1; ++k) {
        const double w = cells.ws_at(cell(k));
        // A cell counts as wet when its surface stands above both the reference level and its own
        // lowest bed.
        if (static_cast<double>(el) < w && cells.el_min_at(cell(k)) < w) {
            const float len = sta(k + 1) - sta(k);
            wet += len;
            depth += (static_cast<float>(w) - el) * len;
        }
    }
    // With nothing wet the side sits at el, so it adds no depth, and the cells share equally: four
    // stations give three shares of 1/3. The negated tests also catch NaN.
    if (!(wet > 0.0f) || !(depth > 0.0f)) {
        for (int k = 1; k <= n - 1; ++k) frac(k) = 1.0f / static_cast<float>(n - 1);
        return el;
    }
    // Needs a second pass because the total wet length is known only after the first. Shares
    // follow length, not depth, and dry cells keep the zero set at the top.
    for (int k = 1; k <= n - 1; ++k) {
        const double w = cells.ws_at(cell(k));
        if (static_cast<double>(el) < w && cells.el_min_at(cell(k)) < w) frac(k) = (sta(k + 1) - sta(k)) / wet;
    }
    // Length-weighted mean over the wet cells. With el 10, a 20 ft cell at 12 and a 10 ft cell at
    // 15: wet is 30, depth is 40 + 50 = 90, the result is 13 and the shares are 2/3 and 1/3.
    return el + depth / wet;
}

}  // namespace

lw_gate_flow lw_gate(float ws_us, float ws_ds, gate_i& g) {
    const bool is_dz = mod_un_custom::custom(custom_slot::lateral_weir_dz);
    gate_i one = g;
    // One gate is computed at a time, on a copy, so the caller's gate count survives and the flow
    // is per gate.
    one.num_open = 1;
    gate2_result q;
    {
        lateral_dz_switch sw;
        q = wi_gate2(true, ws_us, 0.0f, ws_us, ws_ds, ws_ds, one);
    }
    // The coefficient and trunnion values are the only fields handed back from the copy to the
    // caller's record.
    g.coef_weir = one.coef_weir;
    g.trunnion_height = one.trunnion_height;
    g.trunnion_exp = one.trunnion_exp;
    lw_gate_flow r;
    r.q = q.q;
    r.dqdz_us = q.dq_up;
    r.dqdz_ds = q.dq_dn;
    r.area = q.area;
    r.dh = q.head_diff;
    r.coef_out = q.coef_weir;
    r.is_submerged = q.is_submerged;
    // The caller must make sure ws_us is above the invert, because du divides the tailwater depth
    // below. lw_q_gate tests this before each call.
    const float du = ws_us - g.invert;
    r.sub = std::max(ws_ds - g.invert, 0.0f) / du;
    // This limit reaches up to 1.25 times the opening and serves the free-flow flag; the
    // derivative ramp below stops at the opening itself. With an opening of 4, a depth of 4.5 is
    // weir flow for the flag but keeps the derivative of the gate equations.
    const bool is_weir = du < 1.25f * g.opening || g.is_overflow;
    // Weir flow alone drowns gradually: without differenced derivatives the tailwater
    // derivative ramps in from a submergence ratio of 0.75.
    if (!is_dz && (du <= g.opening || g.is_overflow)) {
        const float s = std::clamp(r.sub, 0.0f, 1.0f);
        // At s = 0.875 the tailwater derivative is minus half the headwater one; at s = 1 the two
        // cancel, so raising both levels together leaves the flow unchanged.
        r.dqdz_ds = s < 0.75f ? 0.0f : -r.dqdz_us * (s - 0.75f) / 0.25f;
    }
    if (is_weir && r.sub > (is_dz ? 0.95f : 0.75f)) r.is_free = false;
    return r;
}

void lw_gate_end_wsel(const gate_i& g, float qs, bool is_neg, float ws_hw, float ws_tw, float& end_hw, float& end_tw) {
    // The cube root of this ratio is the critical depth of a rectangular opening: a ratio of 8
    // gives 2 ft over the sill. A zero width gives zero depth instead of a division by zero.
    const float ratio = g.width > 0.0f ? qs * qs / (g.width * g.width * mod_data::gravity) : 0.0f;
    const float ws_cr = g.invert + std::cbrt(ratio), ws_top = g.invert + g.opening;
    // For reversed flow the headwater end is the receiving one, so it gets the critical level as
    // its floor. The cap comes last, so a critical level above the top of the opening still gives
    // the top.
    end_hw = is_neg ? std::min(std::max(ws_hw, ws_cr), ws_top) : std::min(ws_hw, ws_top);
    end_tw = is_neg ? std::min(ws_tw, ws_top) : std::min(std::max(ws_tw, ws_cr), ws_top);
}

lw_gate_ws lw_q_gate_wsel(const lw_layout& l, const lw_calc& c, float sta_hw, float sta_tw) {
    lw_gate_ws w;
    // The segments are returned with the levels because lw_q_gate needs them again, to look up the
    // tailwater bed and to place the flow.
    w.ns_hw = lw_seg_at(l.sta, sta_hw);
    w.ns_tw = lw_seg_at(l.sta, sta_tw);
    w.ws_hw = lw_interp(l.sta, c.ws_sta_hw, w.ns_hw, sta_hw);
    w.ws_tw = lw_interp(l.sta, c.ws_sta_tw, w.ns_tw, sta_tw);
    return w;
}

float lw_window_wsel(std::span<const float> pts, std::span<const float> ws_cell, const lw_flags& bad, float x,
                     float w, float el_ref) {
    lw_window win(pts, x, w);
    float wet = 0.0f, area = 0.0f;
    // pts holds the cell boundaries, so there is one cell fewer than points.
    for (int k = 0; k + 1 < static_cast<int>(pts.size()) && !win.done(); ++k) {
        bool is_last = false;
        const float cov = win.next(k, &is_last);
        if (cov <= 0.0f) continue;
        const float ws = ws_cell[static_cast<std::size_t>(k)];
        // Comes before the bad-cell and level tests, so this result can lie below el_ref.
        if (is_last && cov == win.length()) return ws;  // the whole window lies in this cell
        // A cell past the end of the flag list counts as good.
        const bool is_bad = static_cast<std::size_t>(k) < bad.size() && bad[static_cast<std::size_t>(k)];
        // Low and bad cells are left out of the length as well as the area, so they don't pull the
        // mean down. With el_ref 100, 4 ft covered at 103 and 6 ft at 99, wet is 4, area is 12 and
        // the result is 103.
        if (!is_bad && ws > el_ref) {
            wet += cov;
            area += (ws - el_ref) * cov;
        }
    }
    if (!(wet > 0.0f) || !(area > 0.0f)) return el_ref;
    return el_ref + area / wet;
}

void lw_q_q2d_group_wsel(lw_group& hg, int j, bool is_rem_us, bool is_rem_ds, const lw_cells_2d& us,
                         const lw_cells_2d& ds, float& ws_us, float& ws_ds) {
    lw_conn* o = opening_of(&hg, j);
    if (!o) return;
    // A side that isn't remote, or has fewer than two stations and so no cell, leaves the caller's
    // level and the stored one untouched. Otherwise the call also refreshes the cells' flow shares
    // in the opening's record.
    if (is_rem_us && o->num_pt_us >= 2) {
        ws_us = group_side_wsel(us, hg.el_up, o->num_pt_us, o->sta_us, o->cell_us, o->frac_us);
        o->wsel_us = ws_us;
    }
    if (is_rem_ds && o->num_pt_ds >= 2) {
        ws_ds = group_side_wsel(ds, hg.el_dn, o->num_pt_ds, o->sta_ds, o->cell_ds, o->frac_ds);
        o->wsel_ds = ws_ds;
    }
}

void lw_opening_2d_wsel(const lw_layout& l, const lw_calc& c, const lw_opening_env& env, lw_group* link,
                        bool is_cell_group, bool is_rem_us, bool is_rem_ds, int j, float x_hw, float x_tw, float w,
                        float el_ref, float& ws_hw, float& ws_tw) {
    // Cell groups set just the remote sides and the windows below just the others, so neither step
    // overwrites the other. A remote side without a link keeps the level passed in.
    if (is_cell_group && link) lw_q_q2d_group_wsel(*link, j, is_rem_us, is_rem_ds, env.hw_area, env.tw_area, ws_hw, ws_tw);
    if (l.is_hw_2d && !is_rem_us) ws_hw = lw_window_wsel(l.hw_sta, c.ws_cell_hw, c.is_hw_bad, x_hw, w, el_ref);
    if (l.is_tw_2d && !is_rem_ds) ws_tw = lw_window_wsel(l.tw_sta, c.ws_cell_tw, c.is_tw_bad, x_tw, w, el_ref);
}

void lw_spread(const lw_layout& l, lw_calc& c, bool is_hw, float x, float w, float q, float area, float dq,
               std::vector<float>& comp, float comp_sign) {
    lw_window win(l.sta, x, w);
    const float len = win.length();
    // A window without length has no shares to form, so nothing is added.
    if (!(len > 0.0f)) return;
    for (int i = 0; i < l.n_seg() && !win.done(); ++i) {
        const float cov = win.next(i);
        if (cov <= 0.0f) continue;
        // A 20 ft window covering 5 ft of one segment and 15 ft of the next gives shares of 0.25
        // and 0.75; a flow of 100 adds 25 and 75.
        const float r = cov / len;
        const auto k = static_cast<std::size_t>(i);
        if (is_hw) {
            // Everything is added to what is already there, so several openings can share a
            // segment. comp_sign plays no part on this side.
            c.q_sta[k] += r * q;
            c.q_sta_hw[k] += r * q;
            comp[k] += r * q;
            c.area_sta_hw[k] += r * area;
            c.dqdz_hw_sta[k] += r * dq;
        } else {
            // Flow into the tailwater is stored as negative here, the opposite of the headwater
            // arrays; the component array takes its sign from comp_sign.
            c.q_sta_tw[k] -= r * q;
            comp[k] += comp_sign * r * q;
            c.area_sta_tw[k] += r * area;
            c.dqdz_tw_sta[k] += r * dq;
        }
    }
}

void lw_place_opening(const lw_layout& l, lw_calc& c, const lw_place& p, float qs, float d_hw, float d_tw,
                      std::vector<float>& comp_hw, std::vector<float>& comp_tw, float tw_sign) {
    bool hw_done = false, tw_done = false;
    if ((l.is_hw_2d || l.is_tw_2d) && p.width > 0.1f) {
        if (p.is_remote_us) c.q_remote_us += qs;
        if (p.is_remote_ds) c.q_remote_ds += qs;
        if (l.is_hw_2d && !p.is_remote_us) lw_spread(l, c, true, p.x_hw, p.width, qs, p.area_hw, d_hw, comp_hw, 1.0f);
        if (l.is_tw_2d && !p.is_remote_ds)
            lw_spread(l, c, false, p.x_tw, p.width, qs, p.area_tw, d_tw, comp_tw, tw_sign);
        // Set for a remote side as well, which does no harm, since the single-segment branch below
        // excludes remote sides itself.
        hw_done = l.is_hw_2d;
        tw_done = l.is_tw_2d;
    }
    // Reached by a river side, and by a 2D side whose opening is 0.1 or narrower. The whole flow
    // goes to one segment and, unlike in lw_spread, the area arrays are not touched.
    if (!hw_done && !p.is_remote_us) {
        const auto k = static_cast<std::size_t>(p.ns_hw);
        c.q_sta[k] += qs;
        c.q_sta_hw[k] += qs;
        comp_hw[k] += qs;
        c.dqdz_hw_sta[k] += d_hw;
    }
    if (!tw_done && !p.is_remote_ds) {
        const auto k = static_cast<std::size_t>(p.ns_tw);
        c.q_sta_tw[k] -= qs;
        comp_tw[k] += tw_sign * qs;
        c.dqdz_tw_sta[k] += d_tw;
    }
}

float lw_q_gate(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env,
                std::span<const lw_gate_group> groups, int ig, float eg_max) {
    const lw_gate_group& grp = groups[static_cast<std::size_t>(ig)];
    // Grown before the references into these vectors are taken, since a later resize could leave
    // them dangling.
    if (lo.gate_o.size() < groups.size()) lo.gate_o.resize(groups.size());
    if (c.gate_grp_q.size() < groups.size()) c.gate_grp_q.resize(groups.size());
    lw_gate_out& go = lo.gate_o[static_cast<std::size_t>(ig)];
    go.is_flow = false;
    float q_group = 0.0f, q_g_sub = 0.0f, q_sub = 0.0f, area_t = 0.0f;
    // A working copy: lw_gate rewrites its coefficient and trunnion values, which then carry over
    // to the next gate of the group but not to the caller's group.
    gate_i g = grp.g;
    go.open_ht = g.opening;
    go.el_inv = g.invert;
    go.n_gates = g.num_open;
    go.name = g.name;
    // The station arrays hold 25 gates, so the count is held to that before they are indexed.
    const int n = std::clamp(g.num_open, 0, 25);
    std::vector<float>& gq = c.gate_grp_q[static_cast<std::size_t>(ig)];
    gq.assign(static_cast<std::size_t>(n), 0.0f);
    lw_group* link = link_of(env.gate_links, ig);
    const bool is_2d = l.is_hw_2d || l.is_tw_2d;
    // When the highest energy doesn't reach the lowest gate the loop is skipped and the zero flows
    // set above stand. Remote gates are computed regardless, as their levels come from elsewhere.
    if (eg_max > c.el_gate_min || env.is_gate_remote) {
        for (int j = 0; j < n; ++j) {
            const auto ju = static_cast<std::size_t>(j);
            const lw_gate_ws at = lw_q_gate_wsel(l, c, grp.sta_hw[ju], grp.sta_tw[ju]);
            float ws_hw = at.ws_hw, ws_tw = at.ws_tw;
            if (is_2d)
                lw_opening_2d_wsel(l, c, env, link, grp.is_cell_group, grp.is_remote_us, grp.is_remote_ds, j,
                                   grp.sta_hw[ju], grp.sta_tw[ju], g.width, g.invert, ws_hw, ws_tw);
            // Written for every gate, so after the loop the group's output holds the levels of the
            // last one.
            go.ws_hw = ws_hw;
            go.ws_tw = ws_tw;
            // A tailwater this large stands for no level. Left in, it would read as a huge reverse
            // head; at the sill it neither drowns the gate nor drives flow back.
            if (ws_tw > 1.0e38f) ws_tw = g.invert;
            // The gate equations get the higher side as upstream; the sign is put back on the flow
            // and derivatives afterwards. Equal levels count as forward.
            const bool is_neg = ws_hw < ws_tw;
            const float us = is_neg ? ws_tw : ws_hw, ds = is_neg ? ws_hw : ws_tw;
            float q = 0.0f, d_us = 0.0f, d_ds = 0.0f, area = 0.0f, sub = 0.0f;
            // (the bed of a tailwater reach the gate draws water back out of, where it lies above
            // the sill: the reach drains to its bed and no lower)
            float bed = -undefined;
            if (is_neg && static_cast<std::size_t>(at.ns_tw) < env.tw_lines.size())
                bed = env.tw_lines[static_cast<std::size_t>(at.ns_tw)].bed_tw.at(grp.sta_tw[ju]);
            const bool is_over_bed = bed > g.invert;
            // With the sill at 100 and the bed at 102, a tailwater of 101.5 gives no reverse flow
            // although it is above the sill.
            if (us > (is_over_bed ? bed : g.invert)) {
                c.is_dry = false;
                if (g.is_gate_rc) {
                    // The curve depends on the upstream level alone, so the downstream derivative
                    // and the submergence stay zero.
                    const gate_rc_flow f = gate_rc_get_flow(us, g, mod_data::gate_rating_curve_a(g.gate_rc_pt));
                    q = f.q;
                    d_us = f.dq_dhw;
                    // The curve gives no area: the opening below the upstream water surface.
                    area = (std::min(us, g.invert + g.opening) - g.invert) * g.width;
                    // A downstream level below the sill doesn't add to the head, which is measured
                    // down to the sill at most.
                    go.dh = us - std::max(ds, g.invert);
                    go.is_free = true;
                } else {
                    lw_gate_flow f = lw_gate(us, ds, g);
                    if (is_over_bed) {
                        // The water drawn out of the reach passes no more than flows over its bed
                        // as over the gate's sill, open above the water: a reach that stands low
                        // over its bed gives that weir's flow, a deep one the opening's.
                        gate_i over_bed = g;
                        over_bed.invert = bed;
                        // Made at least as high as the water over the bed, so that lw_gate treats
                        // this trial as weir flow. With the sill at 100, an opening of 2, the bed
                        // at 101 and water at 104, the opening becomes 3.
                        over_bed.opening = std::max(g.opening, us - bed);
                        const lw_gate_flow w = lw_gate(us, ds, over_bed);
                        // The smaller flow replaces the whole result, so derivatives, area and
                        // submergence stay consistent with it.
                        if (w.q < f.q) f = w;
                    }
                    q = f.q;
                    d_us = f.dqdz_us;
                    d_ds = f.dqdz_ds;
                    area = f.area;
                    sub = f.sub;
                    go.dh = f.dh;
                    go.is_free = f.is_free;
                    go.coef_out = f.coef_out;
                }
                go.dqdz_hw = is_neg ? -d_ds : d_us;
                go.dqdz_tw = is_neg ? -d_us : d_ds;
            }
            const float qs = is_neg ? -q : q;
            // In reverse the flow is minus q, and the headwater is the downstream argument, so the
            // derivatives swap sides and change sign: d_us = 5 and d_ds = -2 give d_hw = 2 and
            // d_tw = -5.
            const float d_hw = is_neg ? -d_ds : d_us, d_tw = is_neg ? -d_us : d_ds;
            // Keeps zero, NaN and overflowing flows out of the sums and the segments.
            if (std::fabs(q) > 0.0f && std::fabs(q) < 1.0e38f) {
                // The weights for the mean submergence add magnitudes, while q_group adds signed
                // flows, so gates running in opposite directions offset each other only in the
                // latter.
                q_g_sub += q;
                q_sub += q * sub;
                area_t += area;
                q_group += qs;
                const lw_place at_gate{grp.is_remote_us, grp.is_remote_ds, grp.sta_hw[ju], grp.sta_tw[ju], at.ns_hw,
                                       at.ns_tw, g.width, area, area};
                lw_place_opening(l, c, at_gate, qs, d_hw, d_tw, c.q_gate_sta_hw, c.q_gate_sta_tw, 1.0f);
            }
            gq[ju] = qs;
            if (env.is_remote) {
                // Done for a gate without flow too: its critical depth is zero, so the receiving
                // end is raised no higher than the sill, then capped.
                if (lw_conn* o = opening_of(link, j)) lw_gate_end_wsel(g, qs, is_neg, ws_hw, ws_tw, o->wsel_hw, o->wsel_tw);
            }
        }
    }
    // Mean area per gate; gates without flow count in the divisor.
    go.area = n > 0 ? area_t / static_cast<float>(n) : 0.0f;
    // Flow-weighted mean: 100 at 0.5 and 50 at 0.8 give 90 / 150 = 0.6. Without enough flow to
    // divide by, the value is 1 or 0 depending on whether any area was found.
    if (std::fabs(q_g_sub) > 1.0e-5f) go.sub = q_sub / q_g_sub;
    else go.sub = go.area > 0.0f ? 1.0f : 0.0f;
    go.is_flow = q_group != 0.0f;
    go.q = q_group;
    return q_group;
}

void lw_q_g(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env,
            std::span<const lw_gate_group> groups, float eg_max) {
    lo.is_gate_open = env.is_gate_open;
    if (lo.gate_o.size() < groups.size()) lo.gate_o.resize(groups.size());
    if (c.is_gate_flow) {
        float total = 0.0f;
        for (std::size_t g = 0; g < groups.size(); ++g) total += lw_q_gate(l, c, lo, env, groups, static_cast<int>(g), eg_max);
        lo.q_gate = total;
        return;
    }
    // Without gate flow the total and the first group's results are marked undefined, so values of
    // an earlier step are not taken for current ones.
    lo.q_gate = undefined;
    if (!lo.gate_o.empty()) {
        lw_gate_out& f = lo.gate_o[0];
        f.q = f.area = f.sub = f.open_ht = f.el_inv = f.dh = undefined;
        f.r_aux = 0.0f;
        f.is_flow = false;
        f.name.clear();
    }
    // Must follow the block above, which clears the first group's name.
    for (std::size_t g = 0; g < groups.size(); ++g) lo.gate_o[g].name = groups[g].g.name;
}

void lw_gate_groups_of(const l_weir_i& rec, float adj, const std::string& where, std::vector<lw_gate_group>& gates,
                       clip& clips) {
    gates.clear();
    clips = clip{};
    std::vector<float> cut_beg, cut_end;
    for (int32_t g = 1; g <= std::clamp(rec.num_gate, 0, gate_groups_max); ++g) {
        lw_gate_group gg;
        gg.g = rec.gate(g);
        // Stations count from 1 in the record and from 0 in the group's arrays. Both sides start
        // with the same station.
        for (int32_t j = 1; j <= std::clamp(gg.g.num_sta, 0, 25); ++j) {
            const float x = rec.gate(g).sta(j) - adj;
            gg.sta_hw[static_cast<std::size_t>(j - 1)] = gg.sta_tw[static_cast<std::size_t>(j - 1)] = x;
            // A gate 20 ft wide at station 100 cuts the crest from 90 to 110.
            cut_beg.push_back(x - 0.5f * gg.g.width);
            cut_end.push_back(x + 0.5f * gg.g.width);
        }
        gates.push_back(gg);
    }
    if (!cut_beg.empty()) lw_clip_build(cut_beg, cut_end, where, "Gate openings along the crest", clips);
}

bool lw_gate_profile_openings(std::vector<lw_gate_group>& gates, int32_t np) {
    const auto& open = mod_profile::gate_open_prof_a;
    const auto& num = mod_profile::gate_num_prof_a;
    bool is_flow = false;
    for (lw_gate_group& gg : gates) {
        gate_i& g = gg.g;
        const int32_t col = g.gate_no;
        // Outside the table's profiles or gate columns the group keeps the opening and count it
        // came with. The count table is read under the bounds of the opening table, so both must
        // have the same shape.
        if (open.size() > 0 && np >= open.lbound(1) && np <= open.ubound(1) && col >= open.lbound(2) &&
            col <= open.ubound(2)) {
            g.opening = open(np, col);
            g.num_open = num(np, col);
        }
        g.is_open = g.num_open > 0 && (g.opening > 0.0f || g.is_open_top);
        // A weir-only gate is set by its top: top 120 and opening 5 put the crest at 115. It uses
        // the opening just read, and starting from top_elev keeps repeated profiles from adding
        // up.
        if (g.is_open && g.is_overflow) g.invert = g.top_elev - g.opening;
        // An open top alone makes a group open, but it doesn't count as passing flow without an
        // opening.
        if (g.is_open && (g.is_overflow || g.opening > 0.0f)) is_flow = true;
    }
    return is_flow;
}

}  // namespace wep
