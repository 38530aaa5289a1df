// A one-section sediment model for the bed-adjustment tests: node 1 (cross section 1) in a
// one-section transport segment, its ground line in mod_data::se_data_a(1), the section
// loader and the control-volume volume connected through the adjustment's hooks.
//
// The volume hook is the closed form of a control volume without neighbours: the
// subsection areas at the top of the movable bed (undefined counts 0) times half the
// sum of the two reach lengths, so that a change dA of the section's area changes the
// volume by dA (L_us + L_ds) / 2. New areas are area_max_new_a, previous ones area_max_a.
#pragma once

#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>

#include "core/markers.h"
#include "core/state_reset.h"
#include "hydraulics/xs_fixture.h"
#include "sediment/bed_adjust.h"
#include "sediment/sed_work.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/movable_bed.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/topology.h"

namespace wep::test {

// Wet slices (left, right, ineffective) and the wetted limits into a sed_c.
inline void set_slices(sed_c& c, float wsel, std::initializer_list<std::tuple<float, float, bool>> sl) {
    c.wsel = wsel;
    c.num_slice = 0;
    for (const auto& [l, r, ineff] : sl) {
        ++c.num_slice;
        c.slice_sta_l_a(c.num_slice) = l;
        c.slice_sta_r_a(c.num_slice) = r;
        c.is_slice_ineff_a(c.num_slice) = ineff;
        c.slice_area_a(c.num_slice) = 1.0f;
        c.slice_q_a(c.num_slice) = 1.0f;
    }
    c.sta_wet_l = c.slice_sta_l_a(1);
    c.sta_wet_r = c.slice_sta_r_a(c.num_slice);
}

// A line from points.
inline se_line make_line(std::initializer_list<std::pair<float, float>> pts) {
    se_line se;
    for (const auto& p : pts) {
        ++se.num;
        se.sta(se.num) = p.first;
        se.el(se.num) = p.second;
    }
    return se;
}

inline float line_area_between(const se_line& se, float wsel) {
    // Area below wsel above the line (trapezoid rule on each segment, both ends below wsel).
    double a = 0.0;
    for (int i = 2; i <= se.num; ++i) {
        const double d0 = wsel - se.el(i - 1), d1 = wsel - se.el(i);
        if (d0 > 0 && d1 > 0) a += 0.5 * (d0 + d1) * (se.sta(i) - se.sta(i - 1));
    }
    return static_cast<float>(a);
}

// The section record of node 1 loaded from se_data_a(1) (n 0.03, banks at chst_l, chst_r).
struct OneSection {
    float chst_l = 0.0f, chst_r = 100.0f;
    std::unique_ptr<xs_i> xs;
    std::unique_ptr<xs_o> o = std::make_unique<xs_o>();
    sed_c c;
    se_data* entry = nullptr;  // the entry the loader reads (the model's by default)

    ~OneSection() { bed_adjust_hooks::reset(); }
    OneSection(const OneSection&) = delete;
    OneSection& operator=(const OneSection&) = delete;
    OneSection(std::initializer_list<std::pair<float, float>> pts, float wsel, float ls, float rs) {
        using namespace mod_sed;
        reset_run_state();
        bed_adjust_hooks::reset();
        mod_data::node_a.allocate(1);
        node& nd = mod_data::node_a(1);
        nd = node{};
        nd.node_type = 1;
        nd.nxs = 1;
        nd.ns = 1;
        nd.reach_pt = 1;
        nd.rs_text = "500";
        mod_cbnd::river_name.allocate(1);
        mod_cbnd::reach_name.allocate(1);
        mod_cbnd::river_name(1) = "Creek";
        mod_cbnd::reach_name(1) = "Upper";
        // Sediment records of one section in one segment.
        ms_init_sed_xs(1);
        sed_i_a.allocate(1);
        sed_i_a(1).node_first = 1;
        sed_i_a(1).node_last = 1;
        sed_sta_a.allocate(1);
        ms_init_sed_tran(1);
        ms_init_sed_tran_nsec(1, 1);
        sed_tran& tr = sed_con.tran_a(1);
        tr.sec_a(1, 1) = 1;
        tr.sec_a(2, 1) = 1;
        tr.sec_a(3, 1) = 0;
        tr.num_sec = 1;
        tr.nsi_first = tr.nsi_last = 1;
        sed_con.i_sed_tran = 1;
        sed_con.class_first = 1;
        sed_con.class_last = 1;
        sed_con.mass_tol = 1.0e-7f;
        unit_weight_tons_a(1) = 0.05f;  // 100 lb/ft3
        // The section: movable bed ls..rs, control volume 100 ft wide and 2 x 500 ft long.
        sed_xs& sx = sed_xs_a(1);
        sx.node = 1;
        sx.nxs = 1;
        sx.sta_move_l = ls;
        sx.sta_move_r = rs;
        sx.width_act_conv = rs - ls;
        sx.length_us = sx.length_ds = 500.0f;
        sx.el_bed_min = -50.0f;
        sx.el_bed_max = 10.0f;
        sx.clli_center = undefined;
        sed_sta& st = sed_sta_a(1);
        st.ls_sed = ls;
        st.rs_sed = rs;
        // The ground line in the modifiable store.
        mod_data::md_init_se_data(1);
        mod_data::md_init_se_data_line(1, 1);
        const se_line line = make_line(pts);
        mod_data::md_init_se_data_points(1, 1, line.num);
        se_data_line& l1 = mod_data::se_data_a(1).line_a(1);
        for (int i = 1; i <= line.num; ++i) {
            l1.sta_a(i) = line.sta(i);
            l1.el_a(i) = line.el(i);
        }
        l1.num = line.num;
        entry = &mod_data::se_data_a(1);
        bed_adjust_hooks::get_xs_i = [this](const sed_t_ct&, xs_i& x) { load(x); };
        bed_adjust_hooks::xsec_volume = [](int32_t, int32_t, int32_t, sed_xs& s, bool is_new) {
            const Fixed1<float, 4>& a = is_new ? s.area_max_new_a : s.area_max_a;
            double sum = 0.0;
            for (int r = 2; r <= 4; ++r)
                if (is_defined(a(r))) sum += a(r);
            const float v = static_cast<float>(sum * 0.5 * (s.length_us + s.length_ds));
            (is_new ? s.vol_cv_new : s.vol_cv) = v;
        };
        xs = std::make_unique<xs_i>();
        load(*xs);
        xs->ns = 1;
        set_slices(c, wsel, {{ls, rs, false}});
        // The control volume's volume before the change.
        start_volume();
    }

    // Loads the section from the entry the loader reads.
    void load(xs_i& x) const {
        const se_data_line& l1 = entry->line_a(1);
        x.se.num = l1.num;
        for (int i = 1; i <= l1.num; ++i) {
            x.se.sta(i) = l1.sta_a(i);
            x.se.el(i) = l1.el_a(i);
        }
        x.se_set(1) = x.se;
        x.num_se = 1;
        x.num_n = 1;
        x.n_sta(1) = x.se.sta(1);
        x.n_val(1) = 0.03f;
        x.n_val_in = x.n_val;
        x.chst_l = chst_l;
        x.chst_r = chst_r;
        x.ns = 1;
        x.nxs = 1;
        se_elmin(x, -1.0e38f, 1.0e38f, x.elmin);
        x.elmin.w(12) = x.elmin.w(13);
    }

    // vol_cv from the section as it stands (its areas become the previous areas).
    void start_volume() {
        sed_xs& sx = mod_sed::sed_xs_a(1);
        xs_ctl xc;
        u_xs_c(xc);
        sed_area_at_max(sx, *xs, xc, *o);
        sx.area_max_new = sx.area_max;
        sx.area_max_new_a = sx.area_max_a;
        bed_adjust_hooks::xsec_volume(1, 0, 0, sx, false);
    }

    sed_xs& sx() const { return mod_sed::sed_xs_a(1); }
    sed_sta& st() const { return mod_sed::sed_sta_a(1); }
    sed_i& set() const { return mod_sed::sed_i_a(1); }
    se_data_line& stored() const { return mod_data::se_data_a(1).line_a(1); }
    sed_t_ct cursor() const {
        sed_t_ct ct;
        ct.i_pos = 1;
        ct.node = 1;
        ct.i_row = 2;
        ct.nxs = 1;
        ct.nsi = 1;
        return ct;
    }
    // One adjustment of the section with a pending mass of class 1 (tons), split ch/ob.
    void adjust(float mass_ch, float mass_ob = 0.0f) {
        sed_xs& s = sx();
        s.mass_adj_ch_a(1) += mass_ch;
        s.mass_adj_ob_a(1) += mass_ob;
        s.mass_adj_ch_a(21) += mass_ch;
        s.mass_adj_ob_a(21) += mass_ob;
        adjust_as_is();
    }
    void adjust_as_is() {
        const sed_t_ct ct = cursor();
        sed_xsec_adj(sed_run_work(), mod_sed::sed_con, ct, set(), c, sx(), st(), mod_sed::sed_t_mass, *xs, *o, *entry,
                     mod_data::se_data_a(1));
    }
};

}  // namespace wep::test
