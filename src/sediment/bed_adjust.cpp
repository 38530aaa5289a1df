// Cross-section bed adjustment of a sediment cross section after its bed update.
#include "sediment/bed_adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/table_reset.h"
#include "state/se_points.h"
#include "model_services/xs_elev_summary.h"
#include "sediment/bed_adjust_cut_line.h"
#include "sediment/bed_adjust_methods.h"
#include "state/mod_sed_loads.h"
#include "sediment/movable_bed.h"
#include "sediment/sed_class_arrays.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/sed_dredging.h"
#include "sediment/sed_section_hydraulics.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_hdf_sed.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace bed_adjust_hooks {
std::function<void(int32_t, int32_t, int32_t, sed_xs&, bool)> xsec_volume;
std::function<void(const sed_t_ct&, xs_i&)> get_xs_i;
void reset() {
    xsec_volume = nullptr;
    get_xs_i = nullptr;
}
}  // namespace bed_adjust_hooks

// The hooks go back to empty on a state reset.
WEP_KEEP_INITIAL(bed_adjust_hooks::xsec_volume, bed_adjust_hooks::get_xs_i);

namespace {

// Lowest ground elevation of the working line between two stations.
float adj_el_min(xs_i& xs, float sta_l, float sta_r) {
    elmin e;
    se_elmin(xs, sta_l, sta_r, e);
    return e.w(elpos::el_min);
}

// "river    station" of a node, for the stop messages.
std::string adj_node_place(int32_t node) {
    std::string river, reach, rs;
    sed_node_names(node, river, reach, rs);
    return river + "    " + rs;
}

bool adj_bad(float v) { return std::isnan(v) || std::fabs(v) > 1.0e38f; }

// The wet slices and wetted limits of sed_c from the slices of a property computation.
// The property slices carry no flow: the section's flow is shared among the effective wet
// slices by their areas, so that a slice that carries water outside an ineffective area
// counts as conveying in the bed widths.
void adj_refresh_slices(const xs_o& o, sed_c& c) {
    const prop_slices& sl = o.sl;
    const int n = std::min<int32_t>(sl.num, 750);
    c.num_slice = n;
    float area_eff = 0.0f;
    for (int i = 1; i <= n; ++i)
        if (!sl.is_ineff(i) && sl.area(i) > 0.0f) area_eff += sl.area(i);
    for (int i = 1; i <= n; ++i) {
        c.slice_sta_l_a(i) = sl.sta_beg(i);
        c.slice_sta_r_a(i) = sl.sta_end(i);
        c.slice_area_a(i) = sl.area(i);
        c.is_slice_ineff_a(i) = sl.is_ineff(i);
        const bool conveys = !sl.is_ineff(i) && sl.area(i) > 0.0f && area_eff > 0.0f;
        c.slice_q_a(i) = conveys ? o.hp.q(1) * (sl.area(i) / area_eff) : 0.0f;
    }
    if (n >= 1) {
        c.sta_wet_l = sl.sta_beg(1);
        c.sta_wet_r = sl.sta_end(n);
    }
    c.wsel = o.hp.wsel;
}

// Bank sections: the bank model has changed the ground line after the section's hydraulics
// of the increment were computed. The hydraulics of the changed section at the increment's
// own water surface and flow (those of the section record; the property record handed in
// holds whatever the last property computation left there, at another section or
// elevation) refresh the section record, and its bed widths are taken again from them: the
// pending mass is spread over the bed the points move over, so that the mass booked and
// the change of the ground agree.
void adj_bank_hydraulics(const sed_i& set, sed_c& c, sed_xs& sx, const sed_sta& st, xs_i& xs, xs_ctl& xc,
                         xs_o& o) {
    hydpar(c.wsel, c.q, xs, xc, o);
    adj_refresh_slices(o, c);
    sed_xsec_width(set, c, st, sx);
}

void adj_reload(const sed_t_ct& ct, xs_i& xs) {
    if (!bed_adjust_hooks::get_xs_i)
        mod_writ::error_stop({"Bed adjustment: the cross-section loader is not connected", ""});
    bed_adjust_hooks::get_xs_i(ct, xs);
}

// Step 17: the invert results of the section as the adjustment and a dredging cut left it
// (the section's other results were packed by its bed update, before the adjustment).
void adj_invert_results(int32_t node, const sed_xs& sx) {
    namespace ho = mod_hdf_output;
    if (!ho::is_use_hdf5_sed || node < mod_ibc::node2ics.lbound() || node > mod_ibc::node2ics.ubound()) return;
    const long i = mod_ibc::node2ics(node);
    if (i < 1 || i > ho::hdf_sed_bottom_a.ubound() || i > ho::hdf_sed_bottom_delta_a.ubound() ||
        i > ho::hdf_sed_eff_bottom_a.ubound() || i > ho::hdf_sed_eff_bottom_delta_a.ubound())
        return;
    ho::hdf_sed_bottom_a(i) = sx.bottom * mod_data::si_feet;
    ho::hdf_sed_bottom_delta_a(i) = (sx.bottom - sx.bottom_init) * mod_data::si_feet;
    ho::hdf_sed_eff_bottom_a(i) = sx.eff_bottom * mod_data::si_feet;
    ho::hdf_sed_eff_bottom_delta_a(i) = (sx.eff_bottom - sx.eff_bottom_init) * mod_data::si_feet;
}

// Step 16: the dredging of the node in this increment, or the check of its triggers.
void adj_dredge(sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_xs& sx, sed_t_mass_rec& tm, sed_adj_section& sec,
                xs_o& o, se_data& se_entry, se_data& se_entry_br) {
    const int32_t node = ct.node;
    if (!mod_sed::is_dredge || !mod_sed::sed_node_dredge_a.allocated() || node < 1 ||
        node > mod_sed::sed_node_dredge_a.ubound())
        return;
    sed_node_dredge& nd = mod_sed::sed_node_dredge_a(node);
    if (mod_sed::is_dredge_this_timestep && nd.is_dredge_now) {
        const int32_t k = nd.i_event_now;
        if (k >= 1 && nd.ev_a.allocated() && k <= nd.ev_a.ubound() && nd.ev_a(k).is_now) {
            xs_i& xs = sec.record();
            const int32_t num = xs.se.num;
            if (nd.is_template) {
                const long cap = std::min(nd.tmpl_sta_a.allocated() ? nd.tmpl_sta_a.ubound() : 0L,
                                          nd.tmpl_el_a.allocated() ? nd.tmpl_el_a.ubound() : 0L);
                if (cap < num) {
                    nd.tmpl_sta_a.reallocate(num + 10);
                    nd.tmpl_el_a.reallocate(num + 10);
                }
            }
            xs_ctl xc;
            u_xs_c(xc);
            sed_xsec_adj_dredge(con, ct, set, sx, tm, xs, xc, o, se_entry, se_entry_br, nd.ev_a(k), nd);
        }
        return;
    }
    // A node without events of its own has no trigger to test (nor a record to read).
    if (nd.num_event >= 1 && nd.ev_a.allocated()) sed_xsec_adj_trigger(node, sec.record().se);
}

// Steps 16 and 17: the dredging, then the invert results of the section as the increment
// leaves it (after a cut, the cut's invert).
void adj_finish(sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_xs& sx, sed_t_mass_rec& tm, sed_adj_section& sec,
                xs_o& o, se_data& se_entry, se_data& se_entry_br) {
    adj_dredge(con, ct, set, sx, tm, sec, o, se_entry, se_entry_br);
    adj_invert_results(ct.node, sx);
}

}  // namespace

float sed_xsec_adj_tol(float invert) {
    const float x = std::max(std::fabs(invert), 200.0f);
    // The digits before the point: the logarithm's whole part plus 1, taken without the
    // logarithm between 1 % above a power of ten and 1 % below the next (there the float
    // logarithm lies more than 0.004 from a whole number, its error far below that).
    int n = 0;
    if (x <= 990.0f) n = 3;
    else if (x >= 1010.0f && x <= 9900.0f) n = 4;
    else if (x >= 10100.0f && x <= 99000.0f) n = 5;
    else n = static_cast<int>(std::log10(x) + 1.0f);
    if (!(n - 10 < -2)) return 0.001f;
    // x >= 200 gives n >= 3: the powers 10^-7 to 10^-3, each std::pow's once.
    static const std::array<float, 5> tens = [] {
        std::array<float, 5> t{};
        for (int m = -7; m <= -3; ++m) t[static_cast<std::size_t>(m + 7)] = std::pow(10.0f, static_cast<float>(m));
        return t;
    }();
    const int m = n - 10;
    return m >= -7 ? tens[static_cast<std::size_t>(m + 7)] : std::pow(10.0f, static_cast<float>(m));
}

void sed_xsec_adj_trigger(int32_t node, const se_line& se) {
    if (!mod_sed::sed_node_dredge_a.allocated() || node < 1 || node > mod_sed::sed_node_dredge_a.ubound()) return;
    sed_node_dredge& nd = mod_sed::sed_node_dredge_a(node);
    // The input names the node when it gave it an entry.
    if (nd.num_event < 1 || !nd.ev_a.allocated()) return;
    const int32_t num = std::min<int32_t>(nd.num_event, nd.ev_a.ubound());
    for (int32_t k = 1; k <= num; ++k) {
        sed_node_dredge_ev& ev = nd.ev_a(k);
        if (!ev.is_no_dates) continue;
        const float el_l = seintr_r(se, ev.sta_l).y;
        const float el_r = seintr(se, ev.sta_r).y;
        bool due = (is_defined(el_l) && ev.val5 <= el_l) || (is_defined(el_r) && ev.val5 <= el_r);
        for (int i = 1; i <= se.num && !due; ++i)
            if (ev.sta_l < se.sta(i) && se.sta(i) < ev.sta_r && se.el(i) >= ev.val5) due = true;
        if (due) ev.is_trigger = true;
    }
}

xs_i& sed_adj_section::record() {
    if (!is_built_) {
        sed_get_xs_i(*ct_, *xs_, line_tails::left);
        is_built_ = true;
    }
    return *xs_;
}

float sed_adj_section::el_min() const { return is_built_ ? xs_->elmin.w(elpos::el_min) : el_min_; }

void sed_xsec_adj(sed_work& w, sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& c, sed_xs& sx, sed_sta& st,
                  sed_t_mass_rec& tm, xs_i& xs, xs_o& o, se_data& se_entry, se_data& se_entry_br) {
    sed_adj_section sec(xs);
    sed_xsec_adj(w, con, ct, set, c, sx, st, tm, sec, o, se_entry, se_entry_br);
}

void sed_xsec_adj(sed_work& w, sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& c, sed_xs& sx, sed_sta& st,
                  sed_t_mass_rec& tm, sed_adj_section& sec, xs_o& o, se_data& se_entry, se_data& se_entry_br) {
    const int32_t node = ct.node;
    const int32_t nxs = ct.nxs;
    const auto finish = [&] { adj_finish(con, ct, set, sx, tm, sec, o, se_entry, se_entry_br); };

    // 1. Subsidence.
    if (mod_sed::is_subsidence && nxs >= 1 && mod_sed::sed_subsidence_adj_a.allocated() &&
        nxs <= mod_sed::sed_subsidence_adj_a.ubound()) {
        const float s = mod_sed::sed_subsidence_adj_a(nxs);
        if (s > 0.02f && se_entry.line_a.allocated() && se_entry.line_a.ubound() >= 1) {
            xs_i& xs = sec.record();  // as the adjustment found it, before the lines move
            se_data_line& l1 = se_entry.line_a(1);
            const int32_t n = std::min<int32_t>(l1.num, l1.el_a.allocated() ? l1.el_a.ubound() : 0);
            for (int i = 1; i <= n; ++i) l1.el_a(i) -= s;
            sx.el_bed_min -= s;
            mod_sed::sed_subsidence_adj_a(nxs) = 0.0f;
            md_xs_i(node, xs);
            sx.bottom = adj_el_min(xs, sx.sta_move_l, sx.sta_move_r);
        }
    }
    // 2.
    xs_ctl xc;
    u_xs_c(xc);
    // 3. Pending mass.
    // (the channel's and the overbank's parts four classes at a time, then their sum in class order)
    Fixed1<float, num_class_all> mass_adj = sx.mass_adj_ch_a;
    sed_add_each(mass_adj, sx.mass_adj_ob_a);
    float mass_sum = 0.0f;
#pragma GCC unroll 21
    for (int k = 1; k <= num_class_all; ++k) mass_sum += mass_adj(k);
    if (adj_bad(mass_sum)) mod_writ::error_stop({"Undefined sediment mass adjust at", adj_node_place(node)});
    // 4. Volumes of the active classes.
    Fixed1<float, num_class_all> vol_scour, vol_dep;
    sed_fill(vol_scour, 0.0f);
    sed_fill(vol_dep, 0.0f);
    float vol = 0.0f;
    const int k_first = std::max<int32_t>(con.class_first, 1),
              k_last = std::min<int32_t>(con.class_last, num_class_max);
    for (int i = k_first; i <= k_last; ++i) {
        const float uw = mod_sed::unit_weight_tons_a(i);
        vol_scour(i) = std::min(mass_adj(i), 0.0f) / uw;
        vol_dep(i) = std::max(mass_adj(i), 0.0f) / uw;
        vol += mass_adj(i) / uw;
    }
    // 9 (taken before the widths are used). Bank sections: the hydraulics and widths of the
    // section as the bank model left it.
    if (sx.is_bank) adj_bank_hydraulics(set, c, sx, st, sec.record(), xc, o);
    // 5. The uniform vertical change over the control volume's plan area; a control volume
    // without length cannot take one, and keeps its pending mass like one without width.
    const float width = vol < 0.0f ? sx.width_act_conv : sx.width_act_conv + sx.width_act_out;
    const float length = sx.length_us + sx.length_ds;
    if (width < con.mass_tol || !(length > 0.0f)) return finish();
    float vert = 2.0f * vol / (width * length);
    if (std::isnan(vert) || std::fabs(vert) > 100.0f)
        mod_writ::error_stop({"FONT= RED LARGE", " ", "ERROR during Sediment Simulation", "FONT= RED", " ",
                              "Unrealistic vertical adjustment at", adj_node_place(node)});
    // 6. Tolerance by the elevation datum.
    float delta_tol = sed_xsec_adj_tol(sec.el_min());
    if (!con.is_prof_end) delta_tol = std::max(delta_tol, con.el_adj_tol);
    if (std::fabs(vert) <= delta_tol) return finish();
    xs_i& xs = sec.record();
    // 7.
    sed_us_ds_pt(con, ct, mod_sed::sed_i_a, tm);
    const float el = adj_el_min(xs, sx.sta_move_l, sx.sta_move_r);
    // 8. Erosion floor.
    const bool widens = sx.is_clli && sx.is_clli_widen;
    if (mod_sed::is_xsec_sed_bottom) {
        const float max_scour = el - sx.el_bed_min;
        if (max_scour < con.el_adj_tol) {
            sx.is_no_erosion = true;
            sx.is_bottom_stop = !widens;
        } else {
            sx.is_no_erosion = false;
            sx.is_bottom_stop = false;
        }
        if (!widens) {
            vert = std::max(vert, -max_scour);
            if (std::fabs(vert) <= con.el_adj_tol && vert <= 0.0f) return finish();
        }
    }
    // 10.
    if (con.is_invert_ref) sx.invert_old = el;
    // 11. Move the points.
    const bool is_bridge =
        node >= 1 && node <= mod_data::node_a.ubound() && mod_data::node_a(node).node_type == node_kind::bridge;
    if (is_bridge) {
        sed_se_adj_special(w, con, ct, set, st, sx.el_bed_min, vert, xs, o, se_entry);
    } else {
        if (sx.is_clli && vert < 0.0f) {
            auto scratch = std::make_unique<se_line>();
            sed_clli_adj(ct, set, c, st, tm, sx, vert, vol, xs, o, se_entry, *scratch);
        } else {
            sed_se_adj(ct, set, c, sx, st, tm, vert, vol, xs, o);
            sed_se_store_line(nxs, se_entry, xs.se);
        }
        if (sx.is_br_link) {
            auto xsb = std::make_unique<xs_i>();
            md_nxs_i(sx.node_br, sx.nxs_br, *xsb);
            sed_se_adj(ct, set, c, sx, st, tm, vert, vol, *xsb, o);
            sed_se_store_line(sx.nxs_br, se_entry_br, xsb->se);
        }
    }
    // 12.
    adj_reload(ct, xs);
    sed_adj_areas_new(sx, xs, xc, o);
    // 13. Volume bookkeeping.
    const bool no_subsidence = !(nxs >= 1 && mod_sed::sed_subsidence_rate_a.allocated() &&
                                 nxs <= mod_sed::sed_subsidence_rate_a.ubound() &&
                                 mod_sed::sed_subsidence_rate_a(nxs) > 0.0f);
    if ((!sx.is_bank && con.is_volume_corr && no_subsidence) || sx.is_bottom_stop) {
        if (!bed_adjust_hooks::xsec_volume)
            mod_writ::error_stop({"Bed adjustment: the control-volume volume routine is not connected", ""});
        bed_adjust_hooks::xsec_volume(tm.nxs, tm.nxs_us, tm.nxs_ds, sx, true);
        const float vol_delta = sx.vol_cv - sx.vol_cv_new;
        const float vol_err = vol - vol_delta;
        if (!sx.is_bottom_stop) {
            // Volume correction: the unplaced remainder, shared by the classes that were
            // scoured (or deposited), is the pending mass of the next increment.
            float dep_sum = 0.0f, scour_sum = 0.0f;
            for (int k = 1; k <= num_class_all; ++k) {
                dep_sum += vol_dep(k);
                scour_sum += vol_scour(k);
            }
            Fixed1<float, num_class_all> vol_corr;
            for (int k = 1; k <= num_class_all; ++k) vol_corr(k) = 0.0f;
            if (vol_err > 0.0f && std::fabs(scour_sum) > con.mass_tol) {
                const float r = vol_err / scour_sum;
                for (int k = 1; k <= num_class_all; ++k) vol_corr(k) = r * vol_scour(k);
            } else if (vol_err <= 0.0f && dep_sum > con.mass_tol) {
                const float r = vol_err / dep_sum;
                for (int k = 1; k <= num_class_all; ++k) vol_corr(k) = r * vol_dep(k);
            }
            for (int i = k_first; i <= k_last; ++i) {
                if (adj_bad(vol_corr(i))) vol_corr(i) = 0.0f;
                if (!(std::fabs(mass_adj(i)) > 0.0f) || !(std::fabs(vol_corr(i)) > 0.0f)) {
                    sx.mass_adj_ch_a(i) = 0.0f;
                    sx.mass_adj_ob_a(i) = 0.0f;
                    continue;
                }
                const float total = vol_corr(i) * mod_sed::unit_weight_tons_a(i);
                const float ch = sx.mass_adj_ch_a(i), ob = sx.mass_adj_ob_a(i);
                const float share = std::fabs(ch) / (ch + ob);
                if (std::isnan(share)) continue;
                sx.mass_adj_ch_a(i) = share * total;
                sx.mass_adj_ob_a(i) = (1.0f - share) * total;
            }
        } else {
            // Erosion stopped at the floor: the accounts keep what the geometry lost.
            if (vol < 0.0f && vol_delta < 0.0f) {
                const float r = std::clamp(vol_delta / vol, 0.0f, 1.0f);
                for (int k = 1; k <= num_class_all; ++k) tm.mass_out_a(k) *= r;
                const auto scale = [r](Fixed1<float, num_class_all>& inc, Fixed1<float, num_class_all>& cum) {
                    for (int k = 1; k <= num_class_all; ++k) {
                        cum(k) -= inc(k);
                        inc(k) *= r;
                        cum(k) += inc(k);
                    }
                };
                scale(sx.mass_out_a, sx.mass_out_cum_a);
                scale(sx.mass_bed_change_a, sx.mass_bed_change_cum_a);
                scale(sx.mass_bed_change_move_a, sx.mass_bed_change_cum_move_a);
            }
            for (int k = 1; k <= num_class_all; ++k) sx.mass_adj_ch_a(k) = sx.mass_adj_ob_a(k) = 0.0f;
        }
    } else {
        for (int k = 1; k <= num_class_all; ++k) sx.mass_adj_ch_a(k) = sx.mass_adj_ob_a(k) = 0.0f;
    }
    // 14. Invert.
    const float el_new = adj_el_min(xs, sx.sta_move_l, sx.sta_move_r);
    sx.bottom = el_new;
    sx.invert_max = std::max(sx.invert_max, el_new);
    sx.invert_min = std::min(sx.invert_min, el_new);
    con.dz_bed_max = std::max(con.dz_bed_max, std::fabs(el_new - sx.invert_old));
    // 15. Property table of the unsteady section.
    sed_xs_tab_follow_bed(node, el_new, xs);
    // 16.-17.
    finish();
}

void sed_xs_tab_follow_bed(int32_t node, float el_new, xs_i& xs) {
    if (!mod_sed::is_unsteady_sed || !mod_cxs::is_xs_tab || node < 1 || node > mod_ibc::node2ics.ubound()) return;
    const int32_t ics = mod_ibc::node2ics(node);
    if (ics < 1 || ics > mod_cxs::xs_tab_a.ubound()) return;
    elmin e;
    se_elmin(xs, -1.0e38f, 1.0e38f, e);
    hydvar_xs_tab_reset(ics, el_new, xs.pilot.el, e.w(elpos::el_min_q_org), xs.pilot.is_pilot);
}

}  // namespace wep
