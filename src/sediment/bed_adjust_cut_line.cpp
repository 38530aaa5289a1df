// Cross-section change by cut line, and the wet-slice classification of a station.
#include "sediment/bed_adjust_cut_line.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/markers.h"
#include "state/se_clip.h"
#include "sediment/bed_adjust.h"
#include "sediment/bed_adjust_methods.h"
#include "sediment/movable_bed.h"
#include "sediment/se_line_points.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// One end of the bracket of the cut-line iteration: the iterated value and its volume.
struct clli_end {
    float value = 0.0f;
    float vol = 0.0f;
};

// Iteration state of one cut-line call.
struct clli_state {
    bool is_width = false;  // the width is iterated (else the elevation)
    float target = 0.0f;    // V, the volume to remove (ft3)
    float z = 0.0f;         // cut elevation of the next trial (ft)
    float w = 0.0f;         // bottom width of the next trial (ft)
    clli_end upper{undefined, 0.0f};  // a trial that removed more than V
    clli_end lower{-undefined, 0.0f}; // a trial that removed V or less
};

// Everything one trial needs.
struct clli_call {
    const sed_t_ct& ct;
    const sed_sta& st;
    const sed_t_mass_rec& tm;
    sed_xs& sx;
    xs_i& xs;
    xs_o& o;
    se_data& entry;
    const se_data& saved;
    se_line& scratch;
};

float clli_trial(const clli_call& k, float z, float w) {
    return sed_clli_adj_vol_delta(z, w, k.ct, k.st, k.tm, k.sx, k.xs, k.o, k.entry, k.saved, k.scratch);
}

// A trial at value x of the iterated variable, recorded as the upper or the lower end.
// Returns true when it became the upper end.
bool sed_clli_adj_vol(const clli_call& k, clli_state& s, float x, float& v) {
    if (s.is_width)
        s.w = x;
    else
        s.z = x;
    v = clli_trial(k, s.z, s.w);
    if (v > s.target) {
        s.upper = {x, v};
        return true;
    }
    s.lower = {x, v};
    return false;
}

// The initial estimate: a trial at the floor, then halving between the floor and the top.
void sed_clli_adj_beg(const clli_call& k, clli_state& s) {
    s.upper = {undefined, 0.0f};
    s.lower = {-undefined, 0.0f};
    s.w = k.sx.clli_width;
    s.is_width = false;
    const float floor_el = k.sx.el_bed_min;
    float v = 0.0f;
    // 1.-2.
    if (!sed_clli_adj_vol(k, s, floor_el, v)) return;
    // 3.
    float top = -undefined;
    for (int i = 1; i <= k.xs.se.num; ++i) top = std::max(top, k.xs.se.el(i));
    s.lower = {top, 0.0f};
    for (int n = 1; n <= 101; ++n) {
        sed_clli_adj_vol(k, s, 0.5f * s.upper.value + 0.5f * s.lower.value, v);
        const float e = std::fabs(v - s.target) / s.target;
        if (n >= 51 && n <= 100 && s.lower.vol > 0.0f) break;
        if (n >= 11 && n <= 50 && e < 0.01f) break;
    }
}

// The iteration: interpolation with relaxation, every third trial the midpoint.
void sed_clli_adj_iter(const clli_call& k, clli_state& s) {
    int i = 0, j = 0;
    for (int n = 1;; ++n) {
        float x = 0.0f;
        if (n % 3 == 0) {
            x = 0.5f * (s.upper.value + s.lower.value);
        } else {
            intrpt(s.upper.vol, s.lower.vol, s.target, s.upper.value, s.lower.value, x);
            float f = 1.0f;
            bool relax = true;
            if (i > 3 || j > 3)
                f = 0.5f;
            else if (i > 2 || j > 2)
                f = 0.75f;
            else if (i > 1 || j > 1)
                f = 0.9f;
            else
                relax = false;
            if (relax) {
                if (i > 0) x = f * x + (1.0f - f) * s.upper.value;
                if (j > 0) x = f * x + (1.0f - f) * s.lower.value;
            }
            if (x >= s.upper.value || x <= s.lower.value) x = 0.5f * (s.upper.value + s.lower.value);
        }
        float v = 0.0f;
        const bool is_up = sed_clli_adj_vol(k, s, x, v);
        if (is_up) {
            ++i;
            j = 0;
        } else {
            ++j;
            i = 0;
        }
        const float e = std::fabs(v - s.target) / s.target;
        if (n >= 31) break;
        if (n <= 5 && e < 1.0e-5f) break;
        if (n >= 6 && n <= 15 && e < 1.0e-4f) break;
        if (n >= 16 && e < 1.0e-3f) break;
    }
}

// Highest ground elevation of a line.
float line_top(const se_line& se) {
    float top = -undefined;
    for (int i = 1; i <= se.num; ++i) top = std::max(top, se.el(i));
    return top;
}

// The hooks of the section loader and the control-volume volume.
void clli_reload(const sed_t_ct& ct, xs_i& xs) {
    if (!bed_adjust_hooks::get_xs_i)
        mod_writ::error_stop({"Bed adjustment: the cross-section loader is not connected", ""});
    bed_adjust_hooks::get_xs_i(ct, xs);
}

}  // namespace

void sed_clli_adj(const sed_t_ct& ct, const sed_i& /*set*/, const sed_c& /*c*/, const sed_sta& st,
                  sed_t_mass_rec& tm, sed_xs& sx, float /*vert*/, float vol, xs_i& xs, xs_o& o, se_data& se_entry,
                  se_line& scratch) {
    // 1.
    const se_data saved = se_entry;
    // 2.
    clli_state s;
    s.target = std::fabs(vol);
    const float b = st.rs_sed - st.ls_sed;
    if (b <= 0.0f || !(s.target > 0.0f)) return;
    const clli_call k{ct, st, tm, sx, xs, o, se_entry, saved, scratch};
    // 3.
    sed_clli_adj_beg(k, s);
    // 4.
    s.w = sx.clli_width;
    s.z = sx.el_bed_min;
    s.upper.value = 0.0f;
    const float v = clli_trial(k, s.z, s.w);
    if (v > s.target) {
        // 5. The elevation is iterated.
        s.is_width = false;
        s.upper = {s.z, v};
    } else {
        // 6. The width is iterated at the floor.
        s.is_width = true;
        s.lower = {sx.clli_width, v};
        s.w = b;
        const float u = clli_trial(k, s.z, b);
        if (u > s.target) {
            s.upper = {b, u};
        } else {
            // Even the full movable width at the floor removes no more than V: the section
            // keeps that cut, the natural end state, instead of iterating towards a
            // bracket that holds no solution.
            return;
        }
    }
    // 7.
    sed_clli_adj_iter(k, s);
}

float sed_clli_adj_vol_delta(float z, float w, const sed_t_ct& ct, const sed_sta& st, const sed_t_mass_rec& tm,
                             sed_xs& sx, xs_i& xs, xs_o& o, se_data& se_entry, const se_data& saved,
                             se_line& scratch) {
    // 1.
    se_entry = saved;
    // 2.
    xs_ctl xc;
    u_xs_c(xc);
    clli_reload(ct, xs);
    sed_adj_areas_new(sx, xs, xc, o);
    // 3.
    auto t = std::make_unique<se_line>();
    sed_clli_cut_line(st, sx, xs, z, w, *t);
    // 4.
    linehigh(xs.se, *t, false, scratch);
    // 5. Interior points lying with both neighbours at the cut elevation go.
    {
        const se_line line = scratch;
        int m = 0;
        for (int i = 1; i <= line.num; ++i) {
            const bool flat = i > 1 && i < line.num && line.el(i) == z && line.el(i - 1) == z && line.el(i + 1) == z;
            if (flat) continue;
            ++m;
            scratch.sta(m) = line.sta(i);
            scratch.el(m) = line.el(i);
        }
        scratch.num = m;
    }
    // 6.-7.
    const int32_t nxs = xs.nxs;
    if (se_entry.line_a.allocated() && se_entry.line_a.ubound() >= 1) {
        se_data_line& l1 = se_entry.line_a(1);
        if (l1.num_max < scratch.num && nxs >= 1 && nxs <= mod_data::se_data_a.ubound() &&
            &mod_data::se_data_a(nxs) == &se_entry)
            mod_data::md_init_se_data_points_realloc(nxs, 1, scratch.num);
    }
    if (!se_entry.line_a.allocated() || se_entry.line_a.ubound() < 1 || se_entry.line_a(1).num_max < scratch.num ||
        se_entry.line_a(1).sta_a.ubound() < scratch.num || se_entry.line_a(1).el_a.ubound() < scratch.num)
        mod_writ::error_stop({"Error in SED_CLLI_ADJ_VOL_DELTA", ""});
    se_data_line& l1 = se_entry.line_a(1);
    se_data_line_copy(l1, scratch.sta, scratch.el, scratch.num);
    // 8.
    clli_reload(ct, xs);
    sed_adj_areas_new(sx, xs, xc, o);
    // 9.
    if (!bed_adjust_hooks::xsec_volume)
        mod_writ::error_stop({"Bed adjustment: the control-volume volume routine is not connected", ""});
    bed_adjust_hooks::xsec_volume(tm.nxs, tm.nxs_us, tm.nxs_ds, sx, true);
    // 10.
    return sx.vol_cv_new - sx.vol_cv;
}

void sed_clli_cut_line(const sed_sta& st, const sed_xs& sx, const xs_i& xs, float z, float w, se_line& line) {
    const se_line& se = xs.se;
    line.num = 0;
    const auto add = [&](float x, float y) {
        if (line.num >= 1 && line.sta(line.num) == x && line.el(line.num) == y) return;
        if (line.num >= se_line_max) return;
        ++line.num;
        line.sta(line.num) = x;
        line.el(line.num) = y;
    };
    const float ls = st.ls_sed, rs = st.rs_sed;
    const float e = line_top(se) + 10.0f;
    const float first = se.num >= 1 ? se.sta(1) : ls;
    const float last = se.num >= 1 ? se.sta(se.num) : rs;
    // 1.
    add(first, e);
    if (ls > first) add(ls, e);
    // 2.
    const float c = sx.clli_center > 1.0e38f ? 0.5f * (ls + rs) : sx.clli_center;
    // 3. The bottom, shifted inside the movable limits.
    float xl = c - 0.5f * w;
    float xr = std::min(c + 0.5f * w, rs);
    if (xr == rs) xl = xr - w;
    xl = std::max(xl, ls);
    if (xl == ls) xr = xl + w;
    xr = std::min(xr, rs);
    const float s = sx.clli_side_slope;
    // 4. Left side.
    const float h = xl - ls;
    if (h > 0.0f && s > 0.0f) {
        if (z + h / s < e)
            add(ls, z + h / s);
        else
            add(xl - (e - z) * s, e);
    } else if (h > 0.0f) {
        add(ls, e);
    }
    // 5.
    add(xl, z);
    add(xr, z);
    // 6. Right side.
    const float hr = rs - xr;
    if (hr <= 0.0f || s <= 0.0f) {
        add(xr, e);
    } else if (z + hr / s <= e) {
        add(rs, z + hr / s);
        add(rs, e);
    } else {
        add(xr + (e - z) * s, e);
    }
    // 7.
    if (line.num >= 1 && last > line.sta(line.num)) add(last, e);
}

slice_class pslice_sta_check(const sed_c& c, float x) {
    slice_class r;
    const int num = std::min<int32_t>(c.num_slice, 750);
    if (num < 1) return r;
    // 1.
    int n = 1;
    bool on_point = false;
    findct(c.slice_sta_r_a.data(), num, x, n, on_point);
    if (n > num) return r;
    const auto ineff = [&](int i) { return c.is_slice_ineff_a(i); };
    const auto left_edge = [&](int m) {  // 4a
        r.is_wet = true;
        r.is_wet_edge = true;
        r.is_wet_r = true;
        if (ineff(m)) r.is_ineff_r = true;
    };
    const auto right_edge = [&](int m) {  // 4b
        r.is_wet = true;
        r.is_wet_edge = true;
        r.is_wet_l = true;
        if (ineff(m)) r.is_ineff_l = true;
    };
    if (!on_point) {
        // 2.
        const float sl = c.slice_sta_l_a(n);
        if (x < sl) return r;
        if (x > sl) {
            r.is_wet = r.is_wet_l = r.is_wet_r = true;
            if (ineff(n)) r.is_ineff = r.is_ineff_l = r.is_ineff_r = true;
            right_edge(n);
            return r;
        }
        left_edge(n);
        return r;
    }
    // 3.
    if (n < num && x == c.slice_sta_l_a(n + 1)) {
        // 4c. The shared edge of slices n and n + 1.
        const int m = n + 1;
        r.is_wet = r.is_wet_l = r.is_wet_r = true;
        if (ineff(n) && ineff(m)) {
            r.is_ineff = r.is_ineff_l = r.is_ineff_r = true;
        } else if (ineff(n) != ineff(m)) {
            r.is_ineff_edge = true;
            if (ineff(n))
                r.is_ineff_l = true;
            else
                r.is_ineff_r = true;
        }
        return r;
    }
    right_edge(n);
    return r;
}

}  // namespace wep
