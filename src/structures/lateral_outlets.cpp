// Outlet rating curve, time-series outlet, piping breach and simple connection of a lateral
// structure.
#include "structures/lateral_outlets.h"

#include <algorithm>
#include <cmath>

#include "services/table_search.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_setup.h"

namespace wep {

namespace {

// Computes the flow a lateral structure passes through its outlets, through the pipe of a breach,
// or through a simple connection to a storage area. lw_components_of turns the structure's record
// into outlets and culvert groups; lw_q_lrc, lw_q_ts and lw_q_pipe each find a flow, add it to the
// per-segment arrays of the shared lw_calc and leave the result in lw_out. Positive flow runs from
// headwater to tailwater, so it is added to q_sta and q_sta_hw and taken from q_sta_tw. Because
// these functions add, the arrays must start an evaluation from zero; lw_simple_q instead
// overwrites entry 0.
bool is_point(float width) { return width <= 0.0f || width > 1.0e34f; }

lw_group* first_link(std::span<lw_group> links) { return links.empty() ? nullptr : &links[0]; }

}  // namespace

// With t = {10, 20, 30} and q = {0, 50, 200}, v = 25 lies in the second interval: the slope is 15
// and the flow 50 + 5 * 15 = 125. At v = 35 the same interval is extended to 275 and is_at_top is
// set. Columns of unequal length are cut to the shorter one, and an empty curve gives zero flow
// with no flags.
lw_curve_value lw_curve_at(const std::vector<float>& t, const std::vector<float>& q, float v) {
    lw_curve_value r;
    const int n = static_cast<int>(std::min(t.size(), q.size()));
    if (n < 1) return r;
    r.q = q[0];
    if (v < t[0]) {
        r.is_below = true;
        return r;
    }
    // Set before the one-point return, so a single-point curve also reports its top; reaching the
    // last point exactly counts as well.
    r.is_at_top = v >= t[static_cast<std::size_t>(n - 1)];
    if (n < 2) return r;
    int m = 0;
    for (int i = 0; i < n - 1; ++i)
        if (t[static_cast<std::size_t>(i)] <= v) m = i;
    const auto a = static_cast<std::size_t>(m);
    const float dt = t[a + 1] - t[a];
    // Two equal keys at the end of the table would divide by zero; the slope is then 0 and the
    // flow is that of the first of the two points.
    r.dq = dt != 0.0f ? (q[a + 1] - q[a]) / dt : 0.0f;
    r.q = q[a] + (v - t[a]) * r.dq;
    return r;
}

// For stations {0, 100, 200}, x = 100 gives segment 0, x = 150 gives 1, and x = 250 is clamped
// back to 1.
int lw_outlet_seg(std::span<const float> sta, float x) {
    const int n = static_cast<int>(sta.size());
    int j = n;
    for (int i = 0; i < n; ++i)
        if (sta[static_cast<std::size_t>(i)] >= x) {
            j = i;
            break;
        }
    // Fewer than two stations also give 0 although no segment exists, so callers test n_seg()
    // before they index with the result.
    return std::clamp(j - 1, 0, std::max(n - 2, 0));
}

// Works in two passes: the first sums the covered width of the open segments, the second hands out
// each one's share of that sum. If the window covers 10, 30 and 20 ft and the middle segment is
// blocked, the shares are 10/30 and 20/30, which still add up to 1.
void lw_outlet_spread(std::span<const float> sta, float x, float w, const lw_flags& blocked,
                      const std::function<void(int, float)>& add) {
    if (sta.size() < 2) return;
    const int ns = static_cast<int>(sta.size()) - 1;
    // Segments past the end of the flag list count as open, so an empty list blocks nothing.
    auto is_blocked = [&](int i) { return static_cast<std::size_t>(i) < blocked.size() && blocked[static_cast<std::size_t>(i)]; };
    float wet_total = 0.0f;
    {
        lw_window win(sta, x, w);
        for (int i = 0; i < ns && !win.done(); ++i) {
            const float cov = win.next(i);
            if (cov > 0.0f && !is_blocked(i)) wet_total += cov;
        }
    }
    // With every covered segment blocked, or none covered, add is not called; this also keeps the
    // division below from a zero total.
    if (!(wet_total > 0.0f)) return;
    lw_window win(sta, x, w);
    for (int i = 0; i < ns && !win.done(); ++i) {
        const float cov = win.next(i);
        const float wet = cov > 0.0f && !is_blocked(i) ? cov : 0.0f;
        if (wet > 0.0f) add(i, wet / wet_total);
        // One segment holding the whole open width has taken all the flow, so the rest of the walk
        // can be skipped.
        if (wet >= wet_total) break;
    }
}

void lw_q_lrc(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env, lw_rating_outlet& rc,
              float q_riv) {
    const float x = rc.sta;
    const int k = lw_outlet_seg(l.sta, x);
    float ws_us = undefined, ws_ds = undefined;
    lw_group* link = first_link(env.lrc_links);
    if ((l.is_hw_2d || l.is_tw_2d) && rc.is_group && link)
        lw_q_q2d_group_wsel(*link, 0, rc.is_remote_us, rc.is_remote_ds, env.hw_area, env.tw_area, ws_us, ws_ds);
    // The flags stay set for the rest of the run, so values met during warm-up must not raise
    // them.
    const bool is_warn = !mod_time::is_warmup;
    lw_curve_value tv;
    if (!rc.is_stage) {
        tv = lw_curve_at(rc.q_riv, rc.q, q_riv);
        // Being below the table matters only if the curve starts with a positive flow, which is
        // then held at the lower key. A curve that starts at 0 raises no flag.
        if (tv.is_below && tv.q > 0.0f && is_warn) rc.is_q_low = true;
        if (!tv.is_below && tv.is_at_top && is_warn) rc.is_q_high = true;
    } else {
        const int hn = l.hw_n();
        int n_sec = 0;
        for (int i = 0; i + 1 < hn; ++i)
            if (l.hw_sta[static_cast<std::size_t>(i)] < x) n_sec = i;
        // The upper limit hn - 2 keeps a section after n_sec for the interpolation, even when x
        // lies past the last section.
        n_sec = std::clamp(n_sec, 0, std::max(hn - 2, 0));
        float ws_in = undefined;
        if (l.is_hw_2d) {
            // A 2D headwater without its cell group's stage takes the face value.
            ws_in = rc.is_group && rc.is_remote_us ? ws_us : c.hw_xs_head[static_cast<std::size_t>(n_sec)];
        } else if (hn >= 2) {
            ws_in = lw_interp(l.hw_sta, c.hw_xs_head, n_sec, x);
        } else if (hn == 1) {
            ws_in = c.hw_xs_head[0];
        }
        tv = lw_curve_at(rc.stage, rc.q, ws_in);
        if (tv.is_below && tv.q > 0.0f && is_warn) rc.is_low = true;
        if (!tv.is_below && tv.is_at_top && is_warn) rc.is_high = true;
    }
    const float q = tv.q, dq = tv.dq;
    c.q_lrc_total = q;
    lo.q_lrc = q;
    lo.is_lrc_flow = true;
    if (rc.is_remote_us) c.q_remote_us += q;
    if (rc.is_remote_ds) c.q_remote_ds += q;
    // The totals above are already stored here. Flow from a remote headwater is carried by the
    // remote totals and stays out of the segment arrays.
    if (!(q > 0.0f) || rc.is_remote_us || l.n_seg() < 1) return;
    auto add = [&](int i, float r) {
        const auto s = static_cast<std::size_t>(i);
        c.q_sta[s] += r * q;
        c.q_sta_hw[s] += r * q;
        c.dqdz_hw_sta[s] += r * dq;
        if (!rc.is_remote_ds) c.q_sta_tw[s] -= r * q;
    };
    if (is_point(rc.width)) add(k, 1.0f);
    else lw_outlet_spread(l.sta, x, rc.width, c.seg_no_pos, add);
}

std::vector<std::string> lw_lrc_warnings(const lw_rating_outlet& rc, const std::string& location) {
    std::vector<std::string> lines;
    if (rc.is_high) lines.push_back("Above Outlet Curve at River   " + location);
    if (rc.is_low) lines.push_back("Below Outlet Curve at River   " + location);
    if (rc.is_q_high) lines.push_back("Q above Outlet Curve at River   " + location);
    if (rc.is_q_low) lines.push_back("Q below Outlet Curve at River   " + location);
    return lines;
}

// The flow is prescribed and signed, so no stage derivatives are added. A negative q lowers the
// headwater arrays and raises q_sta_tw through the same add function.
void lw_q_ts(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env, const lw_series_outlet& ts,
             float q_now) {
    float q = q_now;
    lo.q_ts = c.q_ts_total = q;
    lo.is_ts_flow = true;
    const int k = lw_outlet_seg(l.sta, ts.sta);
    lw_group* link = first_link(env.ts_links);
    if ((l.is_hw_2d || l.is_tw_2d) && ts.is_group && link) {
        float ws_us = undefined, ws_ds = undefined;
        lw_q_q2d_group_wsel(*link, 0, ts.is_remote_us, ts.is_remote_ds, env.hw_area, env.tw_area, ws_us, ws_ds);
        // A remote side none of whose cells is wet gives nothing.
        if (ts.is_remote_us && q > 0.0f) {
            if (ws_us == link->el_up) q = 0.0f;
        } else if (ts.is_remote_ds && q < 0.0f) {
            if (ws_ds == link->el_dn) q = 0.0f;
        }
        // The totals were stored before the wet-cell test, so a flow cancelled there has to be
        // cleared from them too.
        if (q == 0.0f) lo.q_ts = c.q_ts_total = 0.0f;
    }
    if (ts.is_remote_us) c.q_remote_us += q;
    if (ts.is_remote_ds) c.q_remote_ds += q;
    if (l.n_seg() < 1) return;
    const bool is_pos = q > 0.0f && !ts.is_remote_us;
    const bool is_neg = q < 0.0f && !ts.is_remote_ds;
    if (!is_pos && !is_neg) return;
    // The blocking flags depend on direction: a segment closed to outflow may still take a reverse
    // flow.
    const lw_flags& blocked = is_pos ? c.seg_no_pos : c.seg_no_neg;
    auto add = [&](int i, float r) {
        const auto s = static_cast<std::size_t>(i);
        c.q_sta[s] += r * q;
        c.q_sta_hw[s] += r * q;
        if (!ts.is_remote_ds) c.q_sta_tw[s] -= r * q;
    };
    if (is_point(ts.width)) {
        if (!(static_cast<std::size_t>(k) < blocked.size() && blocked[static_cast<std::size_t>(k)])) add(k, 1.0f);
    } else {
        lw_outlet_spread(l.sta, ts.sta, ts.width, blocked, add);
    }
}

// The flow regime follows the head over the pipe bottom divided by the pipe height: weir up to
// 1.0, orifice from 1.25, and a linear blend between. For a bottom at 100 and a top at 104, an
// energy of 104.5 gives a ratio of 1.125, so the result is the mean of the two flows.
lw_pipe_flow lev_breach_pipe(float eg_us, float ws_us, float ws_ds, const breach_i& b, weir_i& w, weir_c& wc) {
    lw_pipe_flow r;
    const float width = b.is_second ? b.width_2 : b.width;
    const float bot = b.is_second ? b.elev_2 : b.elev;
    const float top = b.is_second ? b.elev_pipe_top_2 : b.elev_pipe_top;
    const float ct = 0.5f * (top + bot);
    // The orifice head is measured from the tailwater only once that is above the pipe's centre;
    // below it the outlet discharges freely.
    const float ws_tail = std::max(ws_ds, ct);
    r.area = (top - bot) * width;
    if (eg_us <= bot) return r;
    const float ht = top - bot, du = eg_us - bot, ratio = du / ht;
    r.h_diff = eg_us - std::max(ws_ds, bot);
    // The negative start values mean "not computed"; the tests for a positive flow below pass over
    // them.
    float q_orf = -undefined, d_orf = 0.0f, q_weir = -undefined, d_weir = 0.0f;
    if (du > ht) {
        const float h = eg_us - ws_tail;
        if (h > 0.0f) {
            q_orf = b.coef_pipe_entr * r.area * std::sqrt(mod_data::grav_2 * h);
            d_orf = 0.5f * q_orf / h;
        } else if (h == 0.0f) {
            q_orf = 0.0f;
        }
    }
    const bool is_weir = du < 1.25f * ht;
    if (is_weir) {
        const float h = eg_us - bot;
        const weir_factors f = w_c_sub(w, wc, bot, h, ws_us);
        q_weir = w.coef * f.s * f.f * width * h * std::sqrt(std::max(h, 0.0f));
        // The flow grows with h to the power 1.5, so its slope is 1.5 q / h; the floor of 0.001
        // keeps that finite at a vanishing head.
        d_weir = 1.5f * q_weir / std::max(h, 0.001f);
    }
    float y = 0.0f;
    if (q_orf > 0.0f && q_weir > 0.0f) {
        intrpt(1.0f, 1.25f, ratio, q_weir, q_orf, y);
        r.q = y;
        intrpt(1.0f, 1.25f, ratio, d_weir, d_orf, y);
        r.dqdz_us = y;
        // The weir part has no tailwater derivative here, so the blend runs from 0 to the
        // orifice's value, with the sign turned because a higher tailwater lowers the flow.
        intrpt(1.0f, 1.25f, ratio, 0.0f, d_orf, y);
        r.dqdz_ds = -y;
    } else if (q_weir > 0.0f) {
        r.q = q_weir;
        r.dqdz_us = d_weir;
    } else if (q_orf > 0.0f) {
        r.q = q_orf;
        r.dqdz_us = d_orf;
        r.dqdz_ds = -d_orf;
    }
    // Past this submergence the tailwater does affect the weir flow, so dqdz_ds is marked as
    // unusable for the caller.
    if (is_weir && wc.subm > (mod_un_custom::custom(custom_slot::lateral_weir_dz) ? 0.9f : 0.75f))
        r.is_d_qz_ds_valid = false;
    return r;
}

weir_i lw_pipe_weir(const weir_i& w, float brch_coef) {
    weir_i r = w;
    // A zero, negative or undefined breach coefficient leaves the structure's own in place.
    if (brch_coef > 0.0f && brch_coef < defined_limit) r.coef = brch_coef;
    return r;
}

// The returned record is in terms of the higher and lower side, with q not negative for reverse
// flow; the signed flow is in lo.q_pipe and the arrays.
lw_pipe_flow lw_q_pipe(const lw_layout& l, lw_calc& c, lw_out& lo, const breach_i& b, weir_i& w, float eg_max) {
    lw_pipe_flow r;
    lo.is_pipe_on = b.is_piping;
    if (!b.is_piping || eg_max <= c.el_pipe || l.n_seg() < 1) {
        lo.q_pipe = undefined;
        return r;
    }
    const int i = lw_seg_at(l.sta, b.sta_cl);
    const float ws_hw = lw_interp(l.sta, c.ws_sta_hw, i, b.sta_cl);
    float ws_tw = lw_interp(l.sta, c.ws_sta_tw, i, b.sta_cl);
    // An undefined tailwater is a huge positive number and would look like a reverse head; it is
    // turned into a very low level instead.
    if (ws_tw > 1.0e38f) ws_tw = -1.0e38f;
    const bool is_neg = ws_hw < ws_tw;
    const float us = is_neg ? ws_tw : ws_hw, ds = is_neg ? ws_hw : ws_tw;
    weir_c wc;
    wc.eg_ds = ds;
    wc.ws_ds = ds;
    r = lev_breach_pipe(us, us, ds, b, w, wc);
    const float qs = is_neg ? -r.q : r.q;
    // In reverse flow the tailwater is the pipe's upstream side, so the derivatives swap as well
    // as change sign. With q = 30, dqdz_us = 5 and dqdz_ds = -5, the structure gets q = -30, d_hw
    // = 5 and d_tw = -5.
    const float d_hw = is_neg ? -r.dqdz_ds : r.dqdz_us, d_tw = is_neg ? -r.dqdz_us : r.dqdz_ds;
    const auto s = static_cast<std::size_t>(i);
    c.q_sta[s] += qs;
    c.q_sta_hw[s] += qs;
    c.q_pipe_sta[s] += qs;
    c.q_sta_tw[s] -= qs;
    c.dqdz_hw_sta[s] += d_hw;
    c.dqdz_tw_sta[s] += d_tw;
    lo.q_brch = qs;
    lo.a_brch = r.area;
    if (r.area > 0.0f) c.is_dry = false;
    lo.q_pipe = qs;
    return r;
}

// With 10 acres, levels 12 and 10 and a coefficient of 0.1 per hour, the volume is 2 * 10 * 43560
// = 871200 cubic feet and the flow 871200 * 0.1 / 3600 = 24.2 cfs.
lw_simple_flow lw_simple_q(lw_calc& c, lw_out& lo, const weir_i& w, const store& sa, float hw_frac, bool per_step,
                           float dt) {
    lw_simple_flow r;
    const float h1 = c.hw_xs_head[0], h2 = c.hw_xs_head.size() > 1 ? c.hw_xs_head[1] : h1;
    const float ws_hd = hw_frac * h1 + (1.0f - hw_frac) * h2;
    const float ws_tw = c.tw_xs_head[0];
    const float high = std::max(ws_hd, ws_tw);
    float low = std::min(ws_hd, ws_tw);
    const bool is_pos = ws_hd >= ws_tw;
    const float coef = is_pos ? w.simple_c_pos : w.simple_c_neg;
    const float el_min = w.simple_el_min;
    // Both levels are under the connection's minimum elevation: the result is zero and the arrays
    // keep what they held.
    if (el_min > high) return r;
    low = std::max(low, el_min);
    float c_sec = coef / 3600.0f;
    if (per_step && dt > 0.0f) {
        float c_dt = coef * dt / 3600.0f;
        // One step may move less than the whole volume between the levels. A coefficient of 2 per
        // hour over 3600 s would give a share of 2 and is held at 0.999.
        if (std::fabs(c_dt) >= 1.0f) c_dt = std::copysign(0.999f, c_dt);
        c_sec = c_dt / dt;
    }
    float vol = 0.0f, dv_high = 0.0f, dv_low = 0.0f;
    const int n = std::clamp(sa.num_pt, 0, 100);
    if (sa.is_curve && n >= 2) {
        if (high > sa.el_a(1)) {
            low = std::max(low, sa.el_a(1));
            const float v_h = xint(high, &sa.el_a(1), &sa.vol_a(1), n, dv_high);
            const float v_l = xint(low, &sa.el_a(1), &sa.vol_a(1), n, dv_low);
            vol = (v_h - v_l) * 43560.0f;
        }
    } else {
        vol = (high - low) * sa.area * 43560.0f;
        dv_high = dv_low = sa.area;
    }
    // The flow is built from cubic feet: so are its derivatives.
    const float q = vol * c_sec;
    const float dq_h = c_sec * dv_high * 43560.0f;
    // A lower level at or under el_min has been replaced by el_min, so moving it does not change
    // the flow.
    const float dq_l = low > el_min ? -c_sec * dv_low * 43560.0f : 0.0f;
    if (is_pos) {
        r = {q, dq_h, dq_l};
    } else {
        // The higher level is now the tailwater, so the two derivatives trade places along with
        // the change of sign.
        r = {-q, -dq_l, -dq_h};
    }
    c.hw_cell_q[0] = c.q_sta[0] = c.q_sta_hw[0] = r.q;
    c.q_sta_tw[0] = -r.q;
    c.hw_cell_dq_own[0] = c.dqdz_hw_sta[0] = r.dqdz_hw;
    c.tw_cell_dq_own[0] = c.dqdz_tw_sta[0] = r.dqdz_tw;
    lo.is_weir_wet = true;
    return r;
}

lw_components lw_components_of(const l_weir_i& rec, const lw_setup_out& su) {
    lw_components r;
    for (int32_t g = 1; rec.is_clv && g <= std::clamp(rec.num_clv, 0, 10); ++g) {
        lw_clv_group cg;
        cg.g = rec.clvrt(g);
        for (int32_t b = 1; b <= std::clamp(cg.g.num_barrel, 0, 25); ++b) {
            // Only the copy in cg is shifted; the record keeps its own stationing.
            cg.g.sta_us(b) -= su.adj;
            cg.g.sta_ds(b) -= su.adj;
        }
        r.clv.push_back(cg);
    }
    if (rec.is_rc) {
        // The switch of the rating-curve line keys the curve on the headwater stage; without
        // it the first column holds river flows.
        r.rc.is_stage = rec.is_rc_elmin;
        for (int32_t j = 1; j <= std::clamp(rec.num_rc, 0, 50); ++j) {
            (r.rc.is_stage ? r.rc.stage : r.rc.q_riv).push_back(rec.rc_elev(j));
            r.rc.q.push_back(rec.rc_q(j));
        }
        r.rc.sta = su.lrc_sta;
        r.rc.width = rec.rc_width;
    }
    r.ts.sta = su.ts_sta;
    r.ts.width = rec.ts_width;
    return r;
}

}  // namespace wep
