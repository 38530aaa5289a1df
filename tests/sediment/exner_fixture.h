// One sediment cross section for the bed-change tests: three sand classes (6 to 8) over a
// 1000 ft2 bed with 500 ft2 outside it, a full inactive layer, hydraulics of a sandy
// channel, and the grain-class tables and switches the bed updates read, restored after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "sediment/exner_setup.h"
#include "sediment/sed_fractions.h"
#include "sed_formula_fixture.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_hdf_sed.h"
#include "state/topology.h"

namespace wep::test {

class ExnerSection : public SedFormula {
protected:
    void SetUp() override {
        SedFormula::SetUp();
        uw_tons_ = mod_sed::unit_weight_tons_a;
        d2si_ = mod_sed::d_2si_sq_ft_per_ton_a;
        dsi_ = mod_sed::d_si_sq_ft_per_ton_a;
        reduce_ob_ = mod_sed::is_sed_reduce_ob;
        bed_frac_ = mod_sed::capacity_with_bed_frac;
        load_frac_ = mod_sed::capacity_with_load_frac;
        loads_ = mod_sed::sed_load_a;
        nodes_ = mod_data::node_a;
        use_hdf_ = mod_hdf_output::is_use_hdf5_sed;
        pass_node_ = exner_hooks::is_reach_pass_through_node;
        mod_hdf_output::is_use_hdf5_sed = false;
        mod_sed::is_sed_reduce_ob = false;
        mod_sed::capacity_with_bed_frac = 1.0f;
        mod_sed::capacity_with_load_frac = 0.0f;
        for (int k = 1; k <= 20; ++k) mod_sed::unit_weight_tons_a(k) = 0.05f;  // 100 lb/ft3
        mod_sed::d_2si_sq_ft_per_ton_a.fill(0.0f);
        mod_sed::d_si_sq_ft_per_ton_a.fill(0.0f);
        for (int k = 6; k <= 8; ++k) {
            const float d = mod_sed::class_size_a(k).mean;
            mod_sed::d_si_sq_ft_per_ton_a(k) = 1.0f / (0.05f * d);
            mod_sed::d_2si_sq_ft_per_ton_a(k) = 1.0f / (2.0f * 0.05f * d);
        }
        exner_hooks::is_reach_pass_through_node = nullptr;
        reset();
    }
    void TearDown() override {
        mod_sed::unit_weight_tons_a = uw_tons_;
        mod_sed::d_2si_sq_ft_per_ton_a = d2si_;
        mod_sed::d_si_sq_ft_per_ton_a = dsi_;
        mod_sed::is_sed_reduce_ob = reduce_ob_;
        mod_sed::capacity_with_bed_frac = bed_frac_;
        mod_sed::capacity_with_load_frac = load_frac_;
        mod_sed::sed_load_a = loads_;
        mod_data::node_a = nodes_;
        mod_hdf_output::is_use_hdf5_sed = use_hdf_;
        exner_hooks::is_reach_pass_through_node = pass_node_;
        SedFormula::TearDown();
    }

    // Result buffers of eight rows with the section (node 1) at row 7 and every bottom marked
    // unpacked: packing the section writes its bottom into row 7 alone.
    static constexpr float unpacked = -777.0f;
    void result_rows() {
        node2ics_ = mod_ibc::node2ics;
        mod_hdf_output::hdf_c.num_xs = 8;
        mod_hdf_output::hdf_c.num_sed_class = num_class_max;  // columns for any class count
        mod_hdf_output::mod_hdf_sed_real_init(false);
        clear_rows();
        mod_ibc::node2ics.reallocate(3);
        mod_ibc::node2ics(1) = 7;
    }
    static void clear_rows() { mod_hdf_output::hdf_sed_bottom_a.fill(unpacked); }
    // The rows packed since the last clear_rows().
    static int rows_packed() {
        int n = 0;
        for (long i = 1; i <= 8; ++i) n += mod_hdf_output::hdf_sed_bottom_a(i) != unpacked ? 1 : 0;
        return n;
    }
    // The map of nodes to rows as it was before result_rows().
    void restore_rows() { mod_ibc::node2ics = node2ics_; }

    void reset() {
        con = sed_con_rec{};
        set = sed_i{};
        sta = sed_sta{};
        hyd = sed_c{};
        grade = sed_grade{};
        cap = sed_o{};
        xs = sed_xs{};
        mass = sed_t_mass_rec{};
        con.class_first = 6;
        con.class_sand_first = 6;
        con.class_last = 8;
        con.class_sand_last = 8;
        con.last_armor_class = 8;
        con.class_coh_last = 5;
        con.last_clay_class = 1;
        con.dt = 24.0f;
        con.num_exch = 4;
        con.mass_tol = 1.0e-7f;
        con.cover_limit = 2.0f;
        con.transport_ratio = 1.0f;
        con.mobility_ratio = 1.0f;
        set.temperature = 60.0f;
        set.viscosity = 1.22e-5f;
        set.is_all_classes = true;  // capacity for every class in use
        sta.num_sub = 3;
        // Channel in subsection 2, little flow in the overbanks.
        const float q[3] = {10, 1200, 10}, d[3] = {0.5f, 5, 0.5f}, w[3] = {20, 80, 20}, v[3] = {1, 3, 1};
        for (int s = 1; s <= 3; ++s) {
            hyd.q_sub_a(s) = q[s - 1];
            hyd.eff_depth_a(s) = d[s - 1];
            hyd.depth_a(s) = d[s - 1];
            hyd.eff_width_a(s) = w[s - 1];
            hyd.top_width_a(s) = w[s - 1];
            hyd.width_a(s) = w[s - 1];
            hyd.hyd_rad_a(s) = d[s - 1] * 0.95f;
            hyd.hyd_depth_a(s) = d[s - 1];
            hyd.vel_a(s) = v[s - 1];
            hyd.area_a(s) = d[s - 1] * w[s - 1];
            hyd.wet_perim_a(s) = w[s - 1] + 2 * d[s - 1];
        }
        hyd.q = 1220.0f;
        hyd.slope = 0.001f;
        hyd.shear_stress = 62.4f * 5.0f * 0.001f;
        hyd.dep_eff_a.fill(1.0f);
        hyd.ero_eff_a.fill(1.0f);
        hyd.wt_trans_max = 1.0e30f;
        xs.node = 1;
        xs.bed_area = 1000.0f;
        xs.bed_area_out = 500.0f;
        xs.bed_area_inside = 1200.0f;
        xs.length_us = xs.length_ds = 500.0f;
        xs.class_max = 8;
        xs.grad_active_last_a.fill(undefined);
        const float inactive[3] = {2000.0f, 3000.0f, 1000.0f};
        for (int k = 6; k <= 8; ++k) xs.inactive.mass_a(k) = inactive[k - 6];
        xs.inactive.mass_total = 6000.0f;
        xs.inactive.unit_wt = 0.05f;
        Fixed1<float, 20> f;
        sed_fraction(xs.inactive.mass_a.data(), 0.0f, f, 6, 8, false);
        for (int k = 1; k <= 20; ++k) xs.frac_a(k) = f(k);
    }

    // Layer mass of a class over the three layers.
    double layers(const sed_xs& x, int k) const {
        return double(x.cover.mass_a(k)) + x.surface.mass_a(k) + x.inactive.mass_a(k);
    }

    sed_con_rec con;
    sed_i set;
    sed_sta sta;
    sed_c hyd;
    sed_grade grade;
    sed_o cap;
    sed_xs xs;
    sed_t_mass_rec mass;

private:
    Fixed1<float, 20> uw_tons_;
    Fixed1<float, 21> d2si_, dsi_;
    bool reduce_ob_ = false, use_hdf_ = false;
    float bed_frac_ = 0.0f, load_frac_ = 0.0f;
    Array1<sed_load> loads_;
    Array1<node> nodes_;
    Array1<int32_t> node2ics_;
    decltype(exner_hooks::is_reach_pass_through_node) pass_node_;
};

}  // namespace wep::test
