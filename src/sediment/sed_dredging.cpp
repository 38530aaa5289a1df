// Dredging of a sediment cross section.
#include "sediment/sed_dredging.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/markers.h"
#include "core/state_reset.h"
#include "model_services/se_clip.h"
#include "model_services/se_points.h"
#include "model_services/xs_elev_summary.h"
#include "sediment/bed_adjust.h"
#include "sediment/bed_adjust_methods.h"
#include "sediment/movable_bed.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/reach_records.h"

namespace wep {

namespace {

void dredge_reload(const sed_t_ct& ct, xs_i& xs) {
    if (!bed_adjust_hooks::get_xs_i)
        mod_writ::error_stop({"Dredging: the cross-section loader is not connected", ""});
    bed_adjust_hooks::get_xs_i(ct, xs);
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
    for (int i = 1; i <= saved.num; ++i) {
        l.sta_a(i) = saved.sta_a(i);
        l.el_a(i) = saved.el_a(i);
    }
    l.num = saved.num;
}

// Saved profile buffers of the windowed and mass cuts (grow only, for the whole run):
// the section's line and the linked bridge copy's line.
se_data_line dredge_saved_line, dredge_saved_line_br;
se_data_line& dredge_saved(int k) { return k == 0 ? dredge_saved_line : dredge_saved_line_br; }

void dredge_save(const se_data& entry, se_data_line& buf) {
    buf.num = 0;
    if (!entry.line_a.allocated() || entry.line_a.ubound() < 1) return;
    const se_data_line& l = entry.line_a(1);
    if (!buf.sta_a.allocated() || buf.sta_a.ubound() < l.num) {
        buf.sta_a.allocate(std::max<int32_t>(l.num_max, l.num));
        buf.el_a.allocate(std::max<int32_t>(l.num_max, l.num));
        buf.num_max = std::max<int32_t>(l.num_max, l.num);
    }
    for (int i = 1; i <= l.num; ++i) {
        buf.sta_a(i) = l.sta_a(i);
        buf.el_a(i) = l.el_a(i);
    }
    buf.num = l.num;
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

// The saved profiles go back to empty on a state reset.
WEP_KEEP_INITIAL(dredge_saved_line, dredge_saved_line_br);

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
    elmin e;
    se_elmin(xs, sx.sta_move_l, sx.sta_move_r, e);
    sx.bottom = e.w(elpos::el_min_ch);
    sx.invert_max = std::max(sx.invert_max, e.w(elpos::el_min));
    sx.invert_min = std::min(sx.invert_min, e.w(elpos::el_min));
    con.dz_bed_max = std::max(con.dz_bed_max, std::fabs(sx.bottom - sx.invert_old));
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
    sed_area_at_max(sx, xs, xc, o);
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
    se_data_line& saved = dredge_saved(0);
    se_data_line& saved_br = dredge_saved(1);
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

void sed_xsec_adj_dredge_masses(const sed_con_rec& con, sed_xs& sx, float vol) {
    float wt = 0.0f;
    for (int i = 1; i <= 20; ++i) wt += sx.inactive.mass_a(i);
    sx.dredge = 0.0f;
    for (int i = 1; i <= 20; ++i) {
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
    for (int i = 1; i <= 20; ++i) sx.mass_dredge_a(i) = 0.0f;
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
    const bool have_block =
        ev.i_event >= 1 && mod_sed::sed_dredge_a.allocated() && ev.i_event <= mod_sed::sed_dredge_a.ubound();
    // 1.5 The cut.
    if (ev.is_amount_target) {
        // The cut by mass is not built yet: nothing is removed in this increment.
    } else if (have_block && mod_sed::sed_dredge_a(ev.i_event).is_time_end) {
        const float removed = sed_xsec_adj_dredge_el_time(con, ct, sx, tm, xs, xc, o, se_entry, se_entry_br, ev,
                                                          mod_sed::sed_dredge_a(ev.i_event));
        sed_xsec_adj_dredge_masses(con, sx, removed);
        ev.amount_done += sx.dredge;
    } else {
        dredge_volume(tm, sx, true);
        const float before = sx.vol_cv_new;
        sed_xsec_adj_dredge_el(con, ct, sx, xs, se_entry, se_entry_br, ev.sta_l, ev.sta_r, ev.el_target);
        sed_area_at_max(sx, xs, xc, o);
        dredge_volume(tm, sx, true);
        sed_xsec_adj_dredge_masses(con, sx, std::max(sx.vol_cv_new - before, 0.0f));
    }
    // 1.6 Bookkeeping: the section, then the running totals down the reach.
    sx.dredge_cum += sx.dredge;
    for (int i = 1; i <= 20; ++i) {
        sx.mass_bed_change_a(i) -= sx.mass_dredge_a(i);
        sx.mass_bed_change_cum_a(i) -= sx.mass_dredge_a(i);
        sx.long_cum_mass_change_a(i) -= sx.mass_dredge_a(i);
    }
    sx.mass_bed_change_a(21) -= sx.dredge;
    sx.mass_bed_change_cum_a(21) -= sx.dredge;
    sx.long_cum_mass_change_a(21) -= sx.dredge;
    const int32_t node = ct.node;
    if (node >= 1 && node <= mod_data::node_a.ubound()) {
        const int32_t r = mod_data::node_a(node).reach_pt;
        if (r >= 1 && r <= mod_data::reach.ubound()) {
            const int32_t last = std::min<int32_t>(mod_data::reach(r).node_last, mod_data::node_a.ubound());
            for (int32_t n = node + 1; n <= last; ++n) {
                const ::wep::node& nn = mod_data::node_a(n);
                if (nn.node_type != 1 || nn.nxs < 1 || nn.nxs > mod_sed::sed_xs_a.ubound()) continue;
                sed_xs& down = mod_sed::sed_xs_a(nn.nxs);
                for (int i = 1; i <= 20; ++i) down.long_cum_mass_change_a(i) -= sx.mass_dredge_a(i);
                down.long_cum_mass_change_a(21) -= sx.dredge;
            }
        }
    }
    // 1.6 Reintroduction of a share at another node.
    if (have_block && mod_sed::sed_dredge_a(ev.i_event).is_reintro) {
        const sed_dredge& blk = mod_sed::sed_dredge_a(ev.i_event);
        const int32_t nr = blk.node_reintro;
        if (nr >= 1 && nr <= mod_data::node_a.ubound()) {
            const int32_t ix = mod_data::node_a(nr).nxs;
            if (ix >= 1 && mod_sed::sed_dredge_extra_a.allocated() && ix <= mod_sed::sed_dredge_extra_a.ubound()) {
                sed_dredge_extra& ex = mod_sed::sed_dredge_extra_a(ix);
                const int32_t k_last = std::min<int32_t>(blk.num_reintro, 20);
                if (ex.mass_a.allocated() && ex.mass_a.ubound() >= k_last)
                    for (int k = 1; k <= k_last; ++k) ex.mass_a(k) += sx.mass_dredge_a(k) * blk.frac_reintro;
            }
        }
    }
}

}  // namespace wep
