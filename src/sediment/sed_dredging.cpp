// Dredging of a sediment cross section.
#include "sediment/sed_dredging.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/markers.h"
#include "state/se_clip.h"
#include "state/se_points.h"
#include "model_services/xs_elev_summary.h"
#include "sediment/bed_adjust.h"
#include "sediment/bed_adjust_methods.h"
#include "sediment/exner_layers.h"
#include "sediment/movable_bed.h"
#include "sediment/se_line_points.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_hdf_sed.h"
#include "state/topology.h"
#include "state/reach_records.h"

namespace wep {

namespace {

void dredge_reload(const sed_t_ct& ct, xs_i& xs) {
    if (!bed_adjust_hooks::get_xs_i)
        mod_writ::error_stop({"Dredging: the cross-section loader is not connected", ""});
    bed_adjust_hooks::get_xs_i(ct, xs);
}

// The section's invert after a cut: the channel bottom, the run's invert extremes and the
// largest bed change of the step.
void dredge_invert(sed_con_rec& con, sed_xs& sx, xs_i& xs) {
    elmin e;
    se_elmin(xs, sx.sta_move_l, sx.sta_move_r, e);
    sx.bottom = e.w(elpos::el_min_ch);
    sx.invert_max = std::max(sx.invert_max, e.w(elpos::el_min));
    sx.invert_min = std::min(sx.invert_min, e.w(elpos::el_min));
    con.dz_bed_max = std::max(con.dz_bed_max, std::fabs(sx.bottom - sx.invert_old));
}

void dredge_volume(const sed_t_mass_rec& tm, sed_xs& sx, bool is_new) {
    if (!bed_adjust_hooks::xsec_volume)
        mod_writ::error_stop({"Dredging: the control-volume volume routine is not connected", ""});
    bed_adjust_hooks::xsec_volume(tm.nxs, tm.nxs_us, tm.nxs_ds, sx, is_new);
}

// Line 1 of an entry as a working line (at most 750 points).
void dredge_line_of(const se_data& entry, se_line& se) {
    se.num = 0;
    if (!entry.line_a.allocated() || entry.line_a.ubound() < 1) return;
    const se_data_line& l = entry.line_a(1);
    se.num = std::min<int32_t>(l.num, se_line_max);
    for (int i = 1; i <= se.num; ++i) {
        se.sta(i) = l.sta_a(i);
        se.el(i) = l.el_a(i);
    }
}

// The lower envelope of line 1 of an entry with a flat cut at z between sta_l and sta_r,
// written back (six template points when `full`, else only those the line needs).
void dredge_cut_entry(int32_t nxs, se_data& entry, float sta_l, float sta_r, float z, bool full) {
    auto s = std::make_unique<se_line>();
    dredge_line_of(entry, *s);
    if (s->num < 1) return;
    float h = -undefined;
    for (int i = 1; i <= s->num; ++i) h = std::max(h, s->el(i));
    h += 1.0f;
    auto t = std::make_unique<se_line>();
    const auto add = [&](float x, float y) {
        ++t->num;
        t->sta(t->num) = x;
        t->el(t->num) = y;
    };
    const float first = s->sta(1), last = s->sta(s->num);
    add(first, h);
    if (full || sta_l > first) add(sta_l, h);
    add(sta_l, z);
    add(sta_r, z);
    add(sta_r, h);
    if (full || last > sta_r) add(last, h);
    auto f = std::make_unique<se_line>();
    linehigh(*s, *t, false, *f);
    sed_se_store_line(nxs, entry, *f);
}

// Restores line 1 of an entry from a saved line.
void dredge_restore(se_data& entry, const se_data_line& saved) {
    if (!entry.line_a.allocated() || entry.line_a.ubound() < 1) return;
    se_data_line& l = entry.line_a(1);
    if (l.num_max < saved.num || l.sta_a.ubound() < saved.num) {
        l.sta_a.allocate(saved.num);
        l.el_a.allocate(saved.num);
        l.num_max = saved.num;
    }
    se_data_line_copy(l, saved.sta_a, saved.el_a, saved.num);
}

void dredge_save(const se_data& entry, se_data_line& buf) {
    buf.num = 0;
    if (!entry.line_a.allocated() || entry.line_a.ubound() < 1) return;
    const se_data_line& l = entry.line_a(1);
    if (!buf.sta_a.allocated() || buf.sta_a.ubound() < l.num) {
        buf.sta_a.allocate(std::max<int32_t>(l.num_max, l.num));
        buf.el_a.allocate(std::max<int32_t>(l.num_max, l.num));
        buf.num_max = std::max<int32_t>(l.num_max, l.num);
    }
    se_data_line_copy(buf, l.sta_a, l.el_a, l.num);
}

// Highest ground elevation between two stations, the ends included.
float dredge_high(const se_line& se, float sta_l, float sta_r) {
    float h = -undefined;
    const float y_l = seintr(se, sta_l).y, y_r = seintr_r(se, sta_r).y;
    if (is_defined(y_l)) h = std::max(h, y_l);
    if (is_defined(y_r)) h = std::max(h, y_r);
    for (int i = 1; i <= se.num; ++i)
        if (sta_l < se.sta(i) && se.sta(i) < sta_r) h = std::max(h, se.el(i));
    return h;
}

}  // namespace

void sed_xsec_adj_dredge_el(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, xs_i& xs, se_data& se_entry,
                            se_data& se_entry_br, float& sta_l, float& sta_r, float z) {
    // 1.
    if (xs.se.num < 1) return;
    sta_l = std::max(sta_l, xs.se.sta(1));
    sta_r = std::min(sta_r, xs.se.sta(xs.se.num));
    if (sta_l >= sta_r) return;
    // 2.-5.
    dredge_cut_entry(ct.nxs, se_entry, sta_l, sta_r, z, false);
    // 6.
    dredge_reload(ct, xs);
    // 7. The invert of the cut section.
    dredge_invert(con, sx, xs);
    sx.el_bed_min = std::min(sx.el_bed_min, z);
    // 8. The linked bridge copy, always with the six-point template.
    if (sx.is_br_link) dredge_cut_entry(sx.nxs_br, se_entry_br, sta_l, sta_r, z, true);
}

float sed_xsec_adj_dredge_get(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, const sed_t_mass_rec& tm, xs_i& xs,
                              xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br,
                              sed_node_dredge_ev& ev, const se_data_line& saved, const se_data_line& saved_br,
                              float vol_before, float vol_target, float z, dredge_bracket& b) {
    // 1. Every trial starts from the geometry of the call.
    dredge_restore(se_entry, saved);
    if (sx.is_br_link) dredge_restore(se_entry_br, saved_br);
    dredge_reload(ct, xs);
    // 2.
    sed_xsec_adj_dredge_el(con, ct, sx, xs, se_entry, se_entry_br, ev.sta_l, ev.sta_r, z);
    // 3.
    sed_adj_areas_new(sx, xs, xc, o);
    dredge_volume(tm, sx, true);
    const float removed = sx.vol_cv_new - vol_before;
    // 4.
    if (removed >= vol_target) {
        b.el_deep = z;
        b.vol_deep = removed;
        b.is_deep = true;
    } else {
        b.el_shallow = z;
        b.vol_shallow = removed;
        b.is_deep = false;
    }
    return removed;
}

float sed_xsec_adj_dredge_el_time(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, sed_t_mass_rec& tm, xs_i& xs,
                                  xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br,
                                  sed_node_dredge_ev& ev, const sed_dredge& blk) {
    // 1.
    // The profile of the call: the section's line and the linked bridge copy's line.
    se_data_line saved, saved_br;
    dredge_save(se_entry, saved);
    if (sx.is_br_link) dredge_save(se_entry_br, saved_br);
    // 2. The starting elevation, once.
    if (!(ev.el_start < defined_limit)) ev.el_start = dredge_high(xs.se, ev.sta_l, ev.sta_r);
    // 3.
    ev.el_now = ev.el_start - blk.frac_done * (ev.el_start - ev.el_target);
    // 4.
    dredge_volume(tm, sx, true);
    const float vol_before = sx.vol_cv_new;
    dredge_bracket b;
    return sed_xsec_adj_dredge_get(con, ct, sx, tm, xs, xc, o, se_entry, se_entry_br, ev, saved, saved_br, vol_before,
                                   0.0f, ev.el_now, b);
}

float sed_xsec_adj_dredge_mass_xs(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, const sed_t_mass_rec& tm,
                                  xs_i& xs, xs_ctl& xc, xs_o& o, se_data& se_entry, const sed_node_dredge_ev& ev,
                                  const se_data_line& saved, float vol_target) {
    // 1.
    auto s = std::make_unique<se_line>();
    s->num = std::min<int32_t>(saved.num, se_line_max);
    for (int i = 1; i <= s->num; ++i) {
        s->sta(i) = saved.sta_a(i);
        s->el(i) = saved.el_a(i);
    }
    const float w = ev.sta_r - ev.sta_l;
    const float len = (sx.length_us + sx.length_ds) * 0.5f;
    const float d = vol_target / (w * len);
    se_line& S = *s;
    const auto insert = [&](int at, float x, float y) {
        if (S.num >= se_line_max) mod_writ::capacity_stop("Dredging by uniform depth", "the cut exceeds 750 points");
        se_insert_point(S, at, x, y);
    };
    // The first point at or beyond a station, and whether it lies on that station.
    const auto locate = [&](float x, int& k) {
        k = 1;
        bool exact = false;
        findct(S.sta.data(), S.num, x, k, exact);
        return k <= S.num && S.sta(k) == x;
    };
    // A vertical wall of two points at a limit x (a point there gains its twin); k is the
    // wall's first point.
    const auto wall_at = [&](float x, int& k) {
        const float y = seintr(S, x).y;
        if (locate(x, k)) {
            if (!(k < S.num && S.sta(k + 1) == x)) insert(k + 1, S.sta(k), S.el(k));
        } else {
            insert(k, x, y);
            insert(k, x, y);
        }
    };
    // 2. Left limit.
    int k = 0;
    wall_at(ev.sta_l, k);
    const int first = k + 1;
    // 3. Right limit.
    int m = 0;
    wall_at(ev.sta_r, m);
    const int last = m;
    // 4.
    for (int i = first; i <= last; ++i) S.el(i) -= d;
    // 5.
    sed_se_store_line(ct.nxs, se_entry, S);
    dredge_reload(ct, xs);
    dredge_invert(con, sx, xs);
    sx.el_bed_min = std::min(sx.el_bed_min, sx.bottom);
    // 6.
    sed_adj_areas_new(sx, xs, xc, o);
    dredge_volume(tm, sx, true);
    return sx.vol_cv_new - sx.vol_cv;
}

float sed_xsec_adj_dredge_mass(sed_con_rec& con, const sed_t_ct& ct, sed_xs& sx, sed_t_mass_rec& tm, xs_i& xs,
                               xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br, sed_node_dredge_ev& ev,
                               sed_dredge* blk, bool& is_given_up) {
    is_given_up = false;
    // 1.
    if (ev.amount_step == 0.0f) return 0.0f;
    // 2.
    const float b0 = sx.el_bed_min;
    // The profile of the call: the section's line and the linked bridge copy's line.
    se_data_line saved, saved_br;
    dredge_save(se_entry, saved);
    if (sx.is_br_link) dredge_save(se_entry_br, saved_br);
    // 3.
    const float v_target = ev.amount_step / sx.inactive.unit_wt;
    // A control volume without length (or an inactive layer without unit weight) gives no
    // bounded depth for the mass: nothing is cut by mass there.
    if (!(sx.length_us + sx.length_ds > 0.0f) || !std::isfinite(v_target) || !(v_target > 0.0f)) {
        is_given_up = true;
        return 0.0f;
    }
    // 4. The volume before every trial.
    sed_adj_areas_new(sx, xs, xc, o);
    sx.area_max = sx.area_max_new;
    sx.area_max_a = sx.area_max_new_a;
    dredge_volume(tm, sx, false);
    const float vol_before = sx.vol_cv;
    // 5.
    dredge_bracket b;
    b.vol_shallow = 0.0f;
    b.el_deep = -undefined;
    // 6.
    if (ev.is_method_5_6)
        return sed_xsec_adj_dredge_mass_xs(con, ct, sx, tm, xs, xc, o, se_entry, ev, saved, v_target);
    const auto trial = [&](float z) {
        return sed_xsec_adj_dredge_get(con, ct, sx, tm, xs, xc, o, se_entry, se_entry_br, ev, saved, saved_br,
                                       vol_before, v_target, z, b);
    };
    float removed = 0.0f;
    // 7. An elevation limit that cannot be met stops the cut there.
    if (ev.is_el_target) {
        removed = trial(ev.el_target);
        if (!b.is_deep) {
            ev.is_limited = true;
            ev.is_mass_due = false;
            return removed;
        }
        if (blk) blk->is_limited = false;
    }
    // 8.
    {
        const float y_l = seintr(xs.se, ev.sta_l).y, y_r = seintr_r(xs.se, ev.sta_r).y;
        removed = trial(std::max(y_l, y_r));
        if (b.is_deep) {
            float top = -undefined;
            for (int i = 1; i <= xs.se.num; ++i) top = std::max(top, xs.se.el(i));
            b.el_shallow = top;
            b.vol_shallow = 0.0f;
        }
    }
    // 9. First estimate below the floor.
    const float w = ev.sta_r - ev.sta_l, len = sx.length_us + sx.length_ds;
    float d = 2.0f * v_target / (w * len);
    removed = trial(b0 - d);
    // 10. Deepen until a trial removes the target volume.
    if (!b.is_deep) {
        d = std::max(d, 1.0f);
        int n = 0;
        while (!b.is_deep) {
            if (++n > 21) {
                is_given_up = true;
                return removed;
            }
            removed = trial(b.el_shallow - d);
            if (b.is_deep) break;
            d *= 2.0f;
        }
    }
    // 11.
    if (b.vol_shallow == 0.0f && b.el_deep < b0 && b0 < b.el_shallow) removed = trial(b0);
    // 12. Bisection and interpolation.
    bool prev_interp = false;
    for (int count = 1;; ++count) {
        float z = 0.0f;
        if (prev_interp || !(b.vol_shallow > 0.0f)) {
            z = 0.5f * (b.el_deep + b.el_shallow);
            prev_interp = false;
        } else {
            intrpt(b.vol_deep, b.vol_shallow, v_target, b.el_deep, b.el_shallow, z);
            prev_interp = true;
        }
        removed = trial(z);
        if (count > 200 || b.el_shallow - b.el_deep <= mod_sed::sed_dredge_tol) break;
    }
    return removed;
}

namespace {

// The bed change of the section's classes in use and its dredged amounts (tons, or volume
// when the results are by volume) at the node's computational index.
void dredge_results(const sed_con_rec& con, int32_t node, const sed_xs& sx) {
    namespace ho = mod_hdf_output;
    if (!ho::is_use_hdf5_sed || node < mod_ibc::node2ics.lbound() || node > mod_ibc::node2ics.ubound()) return;
    const long i = mod_ibc::node2ics(node);
    if (i < 1 || i > ho::hdf_sed_dredge_a.ubound() || i > ho::hdf_sed_dredge_cum_a.ubound()) return;
    const bool vol = con.is_vol_output;
    const auto put = [](float v, double f) { return static_cast<float>(static_cast<double>(v) * f); };
    // The factor from the mass of class k to its output unit: volume in the plan's flow
    // volume unit by the class's unit weight, or mass in the plan's mass unit.
    const auto class_factor = [vol](int32_t k) {
        return vol ? static_cast<double>(mod_data::si_cfs) / mod_sed::unit_weight_tons_a(k)
                   : static_cast<double>(mod_data::si_tons);
    };
    if (ho::hdf_sed_mass_bed_change_a.allocated() && ho::hdf_sed_mass_bed_change_cum_a.allocated() &&
        i <= ho::hdf_sed_mass_bed_change_a.ubound(1) && i <= ho::hdf_sed_mass_bed_change_cum_a.ubound(1)) {
        const int32_t n = std::min<int32_t>(con.num_class, static_cast<int32_t>(std::min(
                                                               ho::hdf_sed_mass_bed_change_a.ubound(2),
                                                               ho::hdf_sed_mass_bed_change_cum_a.ubound(2))));
        for (int32_t c = 1; c <= n; ++c) {
            const int32_t k = con.class_first - 1 + c;
            if (k < 1 || k > num_class_max) continue;
            const double f = class_factor(k);
            ho::hdf_sed_mass_bed_change_a(i, c) = put(sx.mass_bed_change_a(k), f);
            ho::hdf_sed_mass_bed_change_cum_a(i, c) = put(sx.mass_bed_change_cum_a(k), f);
        }
        // The total column after the class columns carries the dredged mass too: it is the
        // sum of the class columns, as the bed update forms it.
        if (n >= 1 && n == con.num_class && n + 1 <= ho::hdf_sed_mass_bed_change_a.ubound(2) &&
            n + 1 <= ho::hdf_sed_mass_bed_change_cum_a.ubound(2)) {
            float inc = 0.0f, cum = 0.0f;
            for (int32_t c = 1; c <= n; ++c) {
                inc += ho::hdf_sed_mass_bed_change_a(i, c);
                cum += ho::hdf_sed_mass_bed_change_cum_a(i, c);
            }
            ho::hdf_sed_mass_bed_change_a(i, n + 1) = inc;
            ho::hdf_sed_mass_bed_change_cum_a(i, n + 1) = cum;
        }
    }
    // The section's own running total down the reach, packed with its other results before
    // the cut, takes the cut as well (the sections below are packed after it).
    if (ho::hdf_sed_long_cum_mass_change_a.allocated() && i <= ho::hdf_sed_long_cum_mass_change_a.ubound(1)) {
        const int32_t n = std::min<int32_t>(con.num_class,
                                            static_cast<int32_t>(ho::hdf_sed_long_cum_mass_change_a.ubound(2)) - 1);
        float sum = 0.0f;
        for (int32_t c = 1; c <= n; ++c) {
            const int32_t k = con.class_first - 1 + c;
            if (k < 1 || k > num_class_max) continue;
            const double f = class_factor(k);
            ho::hdf_sed_long_cum_mass_change_a(i, c) = put(sx.long_cum_mass_change_a(k), f);
            sum += ho::hdf_sed_long_cum_mass_change_a(i, c);
        }
        if (n >= 1 && n == con.num_class) ho::hdf_sed_long_cum_mass_change_a(i, n + 1) = sum;
    }
    const double g = class_factor(6);
    ho::hdf_sed_dredge_a(i) = put(sx.dredge, g);
    ho::hdf_sed_dredge_cum_a(i) = put(sx.dredge_cum, g);
}

}  // namespace

void sed_xsec_adj_dredge_masses(const sed_con_rec& con, sed_xs& sx, float vol) {
    float wt = 0.0f;
    for (int i = 1; i <= num_class_max; ++i) wt += sx.inactive.mass_a(i);
    sx.dredge = 0.0f;
    for (int i = 1; i <= num_class_max; ++i) {
        const float frac = wt > con.mass_tol ? sx.inactive.mass_a(i) / wt : 0.0f;
        sx.mass_dredge_a(i) = vol * frac * mod_sed::unit_weight_tons_a(i);
        sx.dredge += sx.mass_dredge_a(i);
    }
}

void sed_xsec_adj_dredge(sed_con_rec& con, const sed_t_ct& ct, const sed_i& /*set*/, sed_xs& sx, sed_t_mass_rec& tm,
                         xs_i& xs, xs_ctl& xc, xs_o& o, se_data& se_entry, se_data& se_entry_br,
                         sed_node_dredge_ev& ev, sed_node_dredge& nd) {
    // 1.1
    sx.dredge = 0.0f;
    for (int i = 1; i <= num_class_max; ++i) sx.mass_dredge_a(i) = 0.0f;
    // 1.2
    if (xs.se.num < 1) return;
    ev.sta_l = std::max(ev.sta_l, xs.se.sta(1));
    ev.sta_r = std::min(ev.sta_r, xs.se.sta(xs.se.num));
    if (ev.sta_l >= ev.sta_r) return;
    // 1.3 The profile of a template node before the cut.
    if (nd.is_template) {
        const int32_t cap = static_cast<int32_t>(
            std::min(nd.tmpl_sta_a.allocated() ? nd.tmpl_sta_a.ubound() : 0L,
                     nd.tmpl_el_a.allocated() ? nd.tmpl_el_a.ubound() : 0L));
        if (cap < xs.se.num + 2) {
            nd.tmpl_sta_a.reallocate(xs.se.num + 10);
            nd.tmpl_el_a.reallocate(xs.se.num + 10);
        }
        int m = 0;
        const auto add = [&](float x, float y) {
            ++m;
            nd.tmpl_sta_a(m) = x;
            nd.tmpl_el_a(m) = y;
        };
        add(ev.sta_l, seintr(xs.se, ev.sta_l).y);
        for (int i = 1; i <= xs.se.num; ++i)
            if (ev.sta_l < xs.se.sta(i) && xs.se.sta(i) < ev.sta_r) add(xs.se.sta(i), xs.se.el(i));
        add(ev.sta_r, seintr_r(xs.se, ev.sta_r).y);
        nd.num_tmpl = m;
        nd.tmpl_lo = ev.sta_l;
        nd.tmpl_hi = ev.sta_r;
        nd.tmpl_state = 1;
    }
    // 1.4 The inactive layer's total, thickness and unit weight as the bed change left it:
    // the unit weight turns a mass target into a volume, the fractions the volume into masses.
    sed_depth_uw_layer(con, sx, sx.inactive);
    const bool have_block =
        ev.i_event >= 1 && mod_sed::sed_dredge_a.allocated() && ev.i_event <= mod_sed::sed_dredge_a.ubound();
    // 1.5 The cut.
    if (ev.is_amount_target) {
        bool given_up = false;
        sed_dredge* blk = have_block ? &mod_sed::sed_dredge_a(ev.i_event) : nullptr;
        const float removed =
            sed_xsec_adj_dredge_mass(con, ct, sx, tm, xs, xc, o, se_entry, se_entry_br, ev, blk, given_up);
        if (!given_up) sed_xsec_adj_dredge_masses(con, sx, removed);
        ev.amount_done += sx.dredge;
    } else if (have_block && mod_sed::sed_dredge_a(ev.i_event).is_time_end) {
        const float removed = sed_xsec_adj_dredge_el_time(con, ct, sx, tm, xs, xc, o, se_entry, se_entry_br, ev,
                                                          mod_sed::sed_dredge_a(ev.i_event));
        sed_xsec_adj_dredge_masses(con, sx, removed);
        ev.amount_done += sx.dredge;
    } else {
        dredge_volume(tm, sx, true);
        const float before = sx.vol_cv_new;
        sed_xsec_adj_dredge_el(con, ct, sx, xs, se_entry, se_entry_br, ev.sta_l, ev.sta_r, ev.el_target);
        sed_adj_areas_new(sx, xs, xc, o);
        dredge_volume(tm, sx, true);
        sed_xsec_adj_dredge_masses(con, sx, std::max(sx.vol_cv_new - before, 0.0f));
    }
    // 1.6 Bookkeeping: the section, then the running totals down the reach.
    sx.dredge_cum += sx.dredge;
    for (int i = 1; i <= num_class_max; ++i) {
        sx.mass_bed_change_a(i) -= sx.mass_dredge_a(i);
        sx.mass_bed_change_cum_a(i) -= sx.mass_dredge_a(i);
        sx.long_cum_mass_change_a(i) -= sx.mass_dredge_a(i);
    }
    sx.mass_bed_change_a(num_class_all) -= sx.dredge;
    sx.mass_bed_change_cum_a(num_class_all) -= sx.dredge;
    sx.long_cum_mass_change_a(num_class_all) -= sx.dredge;
    const int32_t node = ct.node;
    if (node >= 1 && node <= mod_data::node_a.ubound()) {
        const int32_t r = mod_data::node_a(node).reach_pt;
        if (r >= 1 && r <= mod_data::reach.ubound()) {
            const int32_t last = std::min<int32_t>(mod_data::reach(r).node_last, mod_data::node_a.ubound());
            for (int32_t n = node + 1; n <= last; ++n) {
                const ::wep::node& nn = mod_data::node_a(n);
                if (nn.node_type != node_kind::cross_section || nn.nxs < 1 || nn.nxs > mod_sed::sed_xs_a.ubound())
                    continue;
                sed_xs& down = mod_sed::sed_xs_a(nn.nxs);
                for (int i = 1; i <= num_class_max; ++i) down.long_cum_mass_change_a(i) -= sx.mass_dredge_a(i);
                down.long_cum_mass_change_a(num_class_all) -= sx.dredge;
            }
        }
    }
    // 1.6 The section's bed change and dredged amounts in the result buffers: its other
    // results were packed before the adjustment, so the dredging of this increment is
    // written here.
    dredge_results(con, node, sx);
    // 1.6 Reintroduction of a share at another node.
    if (have_block && mod_sed::sed_dredge_a(ev.i_event).is_reintro) {
        const sed_dredge& blk = mod_sed::sed_dredge_a(ev.i_event);
        const int32_t nr = blk.node_reintro;
        if (nr >= 1 && nr <= mod_data::node_a.ubound()) {
            const int32_t ix = mod_data::node_a(nr).nxs;
            if (ix >= 1 && mod_sed::sed_dredge_extra_a.allocated() && ix <= mod_sed::sed_dredge_extra_a.ubound()) {
                sed_dredge_extra& ex = mod_sed::sed_dredge_extra_a(ix);
                const int32_t k_last = std::min<int32_t>(blk.num_reintro, num_class_max);
                if (ex.mass_a.allocated() && ex.mass_a.ubound() >= k_last) {
                    for (int k = 1; k <= k_last; ++k) ex.mass_a(k) += sx.mass_dredge_a(k) * blk.frac_reintro;
                    // The sweep adds waiting mass only at a node marked as holding some.
                    ex.is_extra = true;
                }
            }
        }
    }
}

}  // namespace wep
