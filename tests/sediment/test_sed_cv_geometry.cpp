// Control-volume geometry of a sediment section and the increment start: bed areas against
// the integral of the width under the hat weight (numerical quadrature), volumes against
// the trapezoid rule and the stated change per unit area, widths of hand-made slice
// tables, the rescaling of the layer masses, and the entrainment and deposition factors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/state_reset.h"
#include "sediment/fall_velocity.h"
#include "state/mod_sed.h"
#include "sediment/sed_cv_geometry.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

// Integral over [0, len] of a width varying linearly from w0 to w1, weighted by a function
// going linearly from g0 to g1 (midpoint rule, 20000 steps).
double weighted_integral(double len, double w0, double w1, double g0, double g1) {
    const int n = 20000;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n;
        s += (w0 + (w1 - w0) * t) * (g0 + (g1 - g0) * t);
    }
    return s * len / n;
}

class SedCvGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        // Nodes: 1 XS (section 1), 2 XS (2), 3 bridge (internal sections 3, 4), 4 XS (5).
        mod_data::node_a.allocate(4);
        const int types[4] = {1, 1, 3, 1};
        const int nxs[4] = {1, 2, 3, 5};
        for (int k = 1; k <= 4; ++k) {
            mod_data::node_a(k).node_type = types[k - 1];
            mod_data::node_a(k).nxs = nxs[k - 1];
        }
        ms_init(1, 1, 5);
        ms_init_sed_xs(5);
        is_comp_br = true;
    }
    sed_xs& x(int k) { return sed_xs_a(k); }
    // Classes 3 to 8 in use (sand from sand_first), the initial class sizes, specific
    // gravity 2.65 and depth multipliers 1.
    sed_con_rec& classes_3_to_8(int sand_first) {
        sed_con_rec& con = sed_con;
        con.class_first = 3;
        con.class_last = 8;
        con.class_sand_first = sand_first;
        class_size_a = sed_class_size_initial();
        for (int k = 1; k <= 20; ++k) g_spec_g_a(k) = 2.65f;
        depth_grain_multiplier_a.fill(1.0f);
        return con;
    }
    void widths(int k, float conv, float out, float inside) {
        x(k).width_act_conv = conv;
        x(k).width_act_out = out;
        x(k).width_inside_move = inside;
    }
};

// Interior and end sections of a reach with varying widths: the three bed areas are the
// hat-weighted integrals of the widths; equal widths and lengths give W (Lus + Lds) / 2.
TEST_F(SedCvGeometry, BedAreasAreHatWeightedWidthIntegrals) {
    widths(1, 80.0f, 8.0f, 60.0f);
    widths(2, 100.0f, 10.0f, 70.0f);
    widths(5, 120.0f, 12.0f, 90.0f);
    x(1).length_ds = 300.0f;
    x(2).length_us = 300.0f;
    x(2).length_ds = 500.0f;
    x(5).length_us = 500.0f;
    sed_xsec_bed_area(2, 1, 5, x(2));
    const auto truth = [&](float wu, float w, float wd) {
        return weighted_integral(300.0, wu, w, 0.0, 1.0) + weighted_integral(500.0, w, wd, 1.0, 0.0);
    };
    EXPECT_REL(x(2).bed_area, truth(80, 100, 120), 1e-5);
    EXPECT_REL(x(2).bed_area_out, truth(8, 10, 12), 1e-5);
    EXPECT_REL(x(2).bed_area_inside, truth(60, 70, 90), 1e-5);
    // Upstream end of a segment: no upstream neighbour, W L / 3 + W_d L_ds / 6.
    sed_xsec_bed_area(1, 0, 2, x(1));
    EXPECT_REL(x(1).bed_area, weighted_integral(300.0, 80, 100, 1.0, 0.0), 1e-5);
    EXPECT_REL(x(1).bed_area, 80.0f * 300.0f / 3.0f + 100.0f * 300.0f / 6.0f, 1e-6);
    // Equal widths and lengths on both sides.
    widths(1, 100.0f, 0.0f, 0.0f);
    widths(5, 100.0f, 0.0f, 0.0f);
    x(2).length_ds = 300.0f;
    sed_xsec_bed_area(2, 1, 5, x(2));
    EXPECT_REL(x(2).bed_area, 100.0f * 600.0f / 2.0f, 1e-6);
}

// The section just downstream of a bridge: a full-width strip over its own upstream length,
// the bridge's internal length in the hat, and the width of the section before the bridge.
TEST_F(SedCvGeometry, BridgeUpstreamGivesStripAndTakesWidthBeforeTheBridge) {
    widths(2, 90.0f, 0.0f, 0.0f);   // section before the bridge node
    widths(4, 500.0f, 0.0f, 0.0f);  // the bridge's downstream internal section (not to be used)
    widths(5, 100.0f, 0.0f, 0.0f);
    x(4).length_us = 40.0f;         // between the internal sections
    x(5).length_us = 25.0f;         // downstream internal section to this section
    x(5).length_ds = 0.0f;
    x(5).ns_us = 3;
    x(5).is_br_pass_us = true;
    sed_xsec_bed_area(5, 4, 0, x(5));
    const float want = 100.0f * 25.0f / 3.0f + (90.0f * 40.0f) / 6.0f + 100.0f * 25.0f;
    EXPECT_REL(x(5).bed_area, want, 1e-6);
    // Without the bridge extension the hat reaches the internal section itself.
    is_comp_br = false;
    sed_xsec_bed_area(5, 4, 0, x(5));
    EXPECT_REL(x(5).bed_area, 100.0f * 25.0f / 3.0f + 500.0f * 25.0f / 6.0f, 1e-6);
}

// Volume: trapezoid rule over each region with the neighbours' old areas; a change of the
// section's own region area changes the volume by dA (Lus / 2 + Lds / 2); undefined
// areas count as 0.
TEST_F(SedCvGeometry, VolumeByRegionsAndItsChangePerArea) {
    const float a_u[4] = {0, 20, 300, 40}, a_s[4] = {0, 25, 320, 30}, a_d[4] = {0, 10, 280, 3.4e38f};
    for (int r = 1; r <= 4; ++r) {
        x(1).area_max_a(r) = a_u[r - 1];
        x(2).area_max_a(r) = a_s[r - 1];
        x(2).area_max_new_a(r) = a_s[r - 1] + (r == 3 ? 12.0f : 0.0f);
        x(5).area_max_a(r) = a_d[r - 1];
        x(2).length_us_a(r) = 100.0f + 10.0f * r;
        x(2).length_ds_a(r) = 200.0f + 20.0f * r;
    }
    sed_xsec_volume(2, 1, 5, x(2), false);
    double want = 0.0;
    for (int r = 2; r <= 4; ++r) {
        const double ad = a_d[r - 1] < 1e38 ? a_d[r - 1] : 0.0;
        want += 0.5 * (a_u[r - 1] + a_s[r - 1]) * (100.0 + 10.0 * r) + 0.5 * (ad + a_s[r - 1]) * (200.0 + 20.0 * r);
    }
    EXPECT_REL(x(2).vol_cv, want, 1e-6);
    sed_xsec_volume(2, 1, 5, x(2), true);
    EXPECT_REL(x(2).vol_cv_new - x(2).vol_cv, 12.0 * (130.0 / 2 + 260.0 / 2), 1e-4);
    EXPECT_REL(x(2).vol_cv, want, 1e-6);  // the old volume stays
}

// Bed widths from a slice table: plain movable bed, deposition over the full width,
// movable-bed stations and wetted limits apart, a movable bed in segments.
TEST_F(SedCvGeometry, WidthsFromSlices) {
    struct slice {
        float l, r, q, a;
    };
    const auto run = [&](const std::vector<slice>& s, float wet_l, float wet_r, float ls, float rs, bool full,
                         std::vector<std::pair<float, float>> ranges) {
        auto c = std::make_unique<sed_c>();
        c->sta_wet_l = wet_l;
        c->sta_wet_r = wet_r;
        c->num_slice = static_cast<int32_t>(s.size());
        for (int i = 1; i <= c->num_slice; ++i) {
            c->slice_sta_l_a(i) = s[i - 1].l;
            c->slice_sta_r_a(i) = s[i - 1].r;
            c->slice_q_a(i) = s[i - 1].q;
            c->slice_area_a(i) = s[i - 1].a;
        }
        sed_sta st;
        st.ls_sed = ls;
        st.rs_sed = rs;
        st.is_multi_range = !ranges.empty();
        st.num_mov_range = static_cast<int32_t>(ranges.size());
        for (int k = 1; k <= st.num_mov_range; ++k) {
            st.mov_range_a(1, k) = ranges[k - 1].first;
            st.mov_range_a(2, k) = ranges[k - 1].second;
        }
        sed_i set;
        set.is_deposit_full_xsec = full;
        sed_xsec_width(set, *c, st, x(1));
        return std::array<float, 3>{x(1).width_act_conv, x(1).width_act_out, x(1).width_inside_move};
    };
    const std::vector<slice> three = {{0, 10, 5, 5}, {10, 90, 50, 80}, {90, 100, 0, 2}};
    struct row {
        const char* what;
        std::array<float, 3> got, want;
    } rows[] = {
        {"movable bed 20-80", run(three, 0, 100, 20, 80, false, {}), {60, 0, 60}},
        {"deposition over the wetted width", run(three, 0, 100, 20, 80, true, {}), {60, 40, 60}},
        {"movable bed outside the wetted limits", run(three, 85, 100, 20, 80, true, {}), {0, 0, 0}},
        {"segments, deposition inside", run({{10, 40, 5, 5}, {40, 60, 5, 5}, {60, 90, 5, 5}}, 0, 100, 10, 90, false,
                                            {{10, 40}, {60, 90}}),
         {60, 0, 60}},
        {"segments, deposition over the wetted width",
         run({{10, 40, 5, 5}, {40, 60, 5, 5}, {60, 90, 5, 5}}, 0, 100, 10, 90, true, {{10, 40}, {60, 90}}),
         {60, 20, 60}},
        {"wet slice without flow", run({{20, 50, 0, 30}, {50, 80, 6, 30}}, 20, 80, 20, 80, false, {}), {30, 30, 60}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int k = 0; k < 3; ++k) EXPECT_ABS(r.got[k], r.want[k], 1e-4) << k;
    }
}

// Entrainment factor: 0.367879 at length 0, 0.761 at x = 0.5, 0.9999996 at x = 1, exactly 1
// just above 1 and above 100; the limit 1 without depth.
TEST_F(SedCvGeometry, RecordCopyTakesTheHeadAndTheSlicesInUse) {
    // Truth: every field before the slice tables and slices 1..num_slice of the source;
    // the slices beyond num_slice (never read) keep what the target held.
    auto from = std::make_unique<sed_c>(), to = std::make_unique<sed_c>();
    from->q = 120.0f;
    from->wsel = 101.5f;
    from->vel_a(2) = 2.5f;
    from->dep_eff_a(21) = 0.25f;
    from->k_total = 3300.0f;
    from->nxs = 7;
    from->sta_wet_r = 44.0f;
    from->num_slice = 3;
    for (int i = 1; i <= 5; ++i) {
        from->slice_sta_l_a(i) = 10.0f * i;
        from->slice_sta_r_a(i) = 10.0f * i + 5.0f;
        from->slice_q_a(i) = 1.0f * i;
        from->slice_area_a(i) = 2.0f * i;
        from->is_slice_ineff_a(i) = i == 2;
        to->slice_q_a(i) = -1.0f;
    }
    to->num_slice = 5;
    to->froude_ch = 0.9f;
    sed_c_copy_used(*from, *to);
    EXPECT_EQ(to->q, 120.0f);
    EXPECT_EQ(to->wsel, 101.5f);
    EXPECT_EQ(to->vel_a(2), 2.5f);
    EXPECT_EQ(to->dep_eff_a(21), 0.25f);
    EXPECT_EQ(to->k_total, 3300.0f);
    EXPECT_EQ(to->nxs, 7);
    EXPECT_EQ(to->sta_wet_r, 44.0f);
    EXPECT_EQ(to->froude_ch, 0.0f);
    EXPECT_EQ(to->num_slice, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(to->slice_sta_l_a(i), 10.0f * i);
        EXPECT_EQ(to->slice_sta_r_a(i), 10.0f * i + 5.0f);
        EXPECT_EQ(to->slice_q_a(i), 1.0f * i);
        EXPECT_EQ(to->slice_area_a(i), 2.0f * i);
        EXPECT_EQ(to->is_slice_ineff_a(i), i == 2);
    }
    EXPECT_EQ(to->slice_q_a(4), -1.0f);
    // A count out of range copies no more than the tables hold; a record onto itself stays.
    from->num_slice = sed_slice_max + 10;
    from->slice_q_a(sed_slice_max) = 9.0f;
    sed_c_copy_used(*from, *to);
    EXPECT_EQ(to->slice_q_a(sed_slice_max), 9.0f);
    sed_c_copy_used(*to, *to);
    EXPECT_EQ(to->q, 120.0f);
}

TEST_F(SedCvGeometry, EntrainmentFactorTable) {
    EXPECT_ABS(sed_entrain_factor(0.0f, 2.0f), 0.367879f, 1e-7);
    EXPECT_ABS(sed_entrain_factor(30.0f, 2.0f), 1.367879 - std::exp(-0.5), 1e-6);
    EXPECT_ABS(sed_entrain_factor(60.0f, 2.0f), 0.9999996f, 2e-7);
    EXPECT_LT(sed_entrain_factor(60.0f, 2.0f), 1.0f);
    EXPECT_EQ(sed_entrain_factor(66.0f, 2.0f), 1.0f);
    EXPECT_EQ(sed_entrain_factor(6001.0f, 2.0f), 1.0f);
    EXPECT_EQ(sed_entrain_factor(100.0f, 0.0f), 1.0f);
}

// Increment start: a bed-area change by f scales every class mass of the three layers by f
// and keeps the fractions; the outgoing mass is cleared, the lateral group kept; totals and the
// coarsest class follow; a previous area of 0 leaves the masses alone; the deposition
// factor is travel time x fall velocity / depth, at most 1.
TEST_F(SedCvGeometry, IncrementStartRescalesMassesByBedArea) {
    sed_con_rec& con = classes_3_to_8(6);
    sed_i set;
    set.temperature = 60.0f;
    set.viscosity = sedlibviscosityfromtemperature(60.0f);
    set.fall_vel_method = 3;
    sed_xs& s = x(2);
    widths(2, 100.0f, 0.0f, 0.0f);
    s.length_us = s.length_ds = 200.0f;
    s.length_us_cv = s.length_ds_cv = 45.0f;  // mean length 45 ft: x = 0.5 at 3 ft depth
    s.bed_area = 100.0f * 200.0f / 2.0f;  // half of the new area: f = 2
    s.class_max = 8;
    const float inact[20] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (int k = 1; k <= 8; ++k) {
        s.inactive.mass_a(k) = inact[k - 1];
        s.cover.mass_a(k) = 0.5f * inact[k - 1];
        s.surface.mass_a(k) = 0.25f * inact[k - 1];
    }
    sed_t_mass_rec m;
    m.nxs = 2;
    m.mass_out_a.fill(7.0f);
    m.mass_extra_a.fill(7.0f);
    auto c = std::make_unique<sed_c>();
    c->eff_depth_a.fill(3.0f);
    c->vel_a.fill(2.0f);
    auto out = std::make_unique<sed_o>();
    sed_grade g;
    sed_xs_beg(con, set, g, *c, *out, s, class_size_a, sed_sta_a(2), m);
    EXPECT_REL(s.bed_area, 100.0f * 400.0f / 3.0f, 1e-6);  // no neighbours: W L / 3
    const float f = (100.0f * 400.0f / 3.0f) / 10000.0f;
    float total = 0.0f;
    for (int k = 3; k <= 8; ++k) {
        EXPECT_REL(s.inactive.mass_a(k), inact[k - 1] * f, 1e-6) << k;
        EXPECT_REL(s.cover.mass_a(k), 0.5f * inact[k - 1] * f, 1e-6) << k;
        EXPECT_REL(s.surface.mass_a(k), 0.25f * inact[k - 1] * f, 1e-6) << k;
        EXPECT_REL(s.frac_a(k), inact[k - 1] / 21.0f, 1e-6) << k;
        EXPECT_REL(g.grad_a(2, k), inact[k - 1] / 21.0f, 1e-6) << k;
        total += inact[k - 1] * f;
    }
    EXPECT_REL(s.inactive.mass_total, total, 1e-6);
    EXPECT_REL(s.cover.mass_total_noncoh, 0.5f * (4 + 5 + 6) * f, 1e-6);
    EXPECT_REL(s.frac_a(21), 1.0f, 1e-6);
    EXPECT_EQ(s.class_coarse, 8);
    for (int k = 1; k <= 21; ++k) {
        EXPECT_EQ(m.mass_out_a(k), 0.0f);
        EXPECT_EQ(m.mass_extra_a(k), 7.0f);  // the lateral group stays for the bed update
    }
    // One entrainment factor for all classes over the mean length 45 ft and 3 ft depth.
    EXPECT_ABS(c->ero_eff_a(1), 1.367879 - std::exp(-0.5), 1e-6);
    EXPECT_EQ(c->ero_eff_a(21), c->ero_eff_a(1));
    for (int k = 3; k <= 8; ++k) {
        EXPECT_GT(out->w_fall_a(k), 0.0f);
        EXPECT_ABS(c->dep_eff_a(k), std::min(22.5f * out->w_fall_a(k) / 3.0f, 1.0f), 1e-6) << k;
    }
    EXPECT_EQ(c->dep_eff_a(2), 0.0f);
    // A section that had no conveying bed keeps its masses (ratio 1).
    const float before = s.inactive.mass_a(5);
    s.bed_area = 0.0f;
    sed_xs_beg(con, set, g, *c, *out, s, class_size_a, sed_sta_a(2), m);
    EXPECT_EQ(s.inactive.mass_a(5), before);
    // Without velocity or depth the deposition factor is its limit 1.
    c->vel_a.fill(0.0f);
    sed_xs_beg(con, set, g, *c, *out, s, class_size_a, sed_sta_a(2), m);
    EXPECT_EQ(c->dep_eff_a(5), 1.0f);
}

// The increment start's fall velocities follow every input they depend on from one call to
// the next (the step's temperature and viscosity, the method, a class's size and specific
// gravity): each equals the fall velocity computed afresh.
TEST_F(SedCvGeometry, IncrementStartFallVelocitiesFollowTheirInputs) {
    sed_con_rec& con = classes_3_to_8(3);
    sed_i set;
    sed_xs& s = x(2);
    widths(2, 100.0f, 0.0f, 0.0f);
    s.length_us = s.length_ds = 200.0f;
    s.length_us_cv = s.length_ds_cv = 45.0f;
    sed_t_mass_rec m;
    m.nxs = 2;
    auto c = std::make_unique<sed_c>();
    c->eff_depth_a.fill(3.0f);
    c->vel_a.fill(2.0f);
    auto out = std::make_unique<sed_o>();
    sed_grade g;
    struct change {
        const char* what;
        float temperature;
        int method;
        float size_5;  // mean diameter of class 5 (ft)
        float sg_6;    // specific gravity of class 6
    };
    const float d5 = class_size_a(5).mean;
    const change cases[] = {
        {"start", 60.0f, 3, d5, 2.65f},        {"same inputs again", 60.0f, 3, d5, 2.65f},
        {"warmer water", 80.0f, 3, d5, 2.65f}, {"another method", 80.0f, 1, d5, 2.65f},
        {"Report 12", 80.0f, 4, d5, 2.65f},    {"larger class 5", 80.0f, 4, 1.5f * d5, 2.65f},
        {"heavier class 6", 80.0f, 4, 1.5f * d5, 3.1f}, {"back to the start", 60.0f, 3, d5, 2.65f},
    };
    for (const change& ch : cases) {
        set.temperature = ch.temperature;
        set.viscosity = sedlibviscosityfromtemperature(ch.temperature);
        set.shape_factor = 0.7f;
        set.fall_vel_method = ch.method;
        class_size_a(5).mean = ch.size_5;
        g_spec_g_a(6) = ch.sg_6;
        sed_xs_beg(con, set, g, *c, *out, s, class_size_a, sed_sta_a(2), m);
        for (int k = 3; k <= 8; ++k) {
            const float w = sed_fall_vel(set, ch.method, class_size_a(k).mean, g_spec_g_a(k));
            EXPECT_GT(w, 0.0f) << ch.what << " class " << k;
            EXPECT_EQ(out->w_fall_a(k), w) << ch.what << " class " << k;
        }
    }
    // The cases change each input: class 5's velocity differs between its two sizes.
    set.fall_vel_method = 3;
    EXPECT_NE(sed_fall_vel(set, 3, d5, 2.65f), sed_fall_vel(set, 3, 1.5f * d5, 2.65f));
}

}  // namespace
}  // namespace wep
