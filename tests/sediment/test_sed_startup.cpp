// Start-up of a sediment run on the two-reach network of sed_model_fixture.h (1 XS, 2 XS,
// 3 lateral, 4 bridge, 5 XS | junction | 6, 7, 8 XS), every section the same trapezoid with
// a 60 ft movable bed: lengths across the bridge, bottom limits, one segment per reach with
// its ends, bed areas and volumes against the closed forms of the control-volume rules,
// initial class masses from the fractions by hand, lateral-structure maps, the two-pass
// load registration, and the stops (section between two structures, a fifth lateral load).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "host_lines.h"
#include "sed_model_fixture.h"
#include "sediment/fall_velocity.h"
#include "state/mod_sed.h"
#include "hydraulics/movable_bed_links.h"
#include "state/mod_sed_loads.h"
#include "sediment/roughness_predictors.h"
#include "sediment/sed_bed_roughness.h"
#include "sediment/sed_startup.h"
#include "sediment/sed_steady_hooks.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

const float gam[3] = {0.04f, 0.045f, 0.05f};  // unit weights of classes 6, 7, 8 (tons/ft3)

// Unit weight of a gradation over classes 6-8 from its fractions: sum f / sum (f / gamma).
double unit_wt(const float f[3]) {
    double m = 0.0, v = 0.0;
    for (int k = 0; k < 3; ++k) {
        m += f[k];
        v += f[k] / gam[k];
    }
    return v > 0.0 ? m / v : gam[2];
}

class SedStartup : public ::testing::Test {
protected:
    job_c job;
    std::unique_ptr<xs_i> xs = std::make_unique<xs_i>();
    std::unique_ptr<xs_o> xo = std::make_unique<xs_o>();

    void build(const test::sed_geo_net& g = {}) {
        test::sed_two_reach_geometry(job, g);
        sed_con.class_first = 6;
        sed_con.class_last = 8;
        sed_con.mass_tol = 1.0e-7f;
        sed_con.prof_dur_a(1) = 24.0f;
        sed_con.prof_dur_a(2) = 48.0f;
        sed_con.prof_inc_a(1) = 6.0f;
        sed_con.prof_inc_a(2) = 12.0f;
        class_size_a = sed_class_size_initial();
        for (int k = 1; k <= 20; ++k) {
            g_spec_g_a(k) = 2.65f;
            unit_weight_tons_a(k) = 0.05f;
        }
        for (int k = 6; k <= 8; ++k) unit_weight_tons_a(k) = gam[k - 6];
        const float base[8][3] = {{0.3f, 0.3f, 0.4f}, {0.3f, 0.3f, 0.4f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f},
                                  {0.3f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}, {0.5f, 0.5f, 0.0f}, {0.25f, 0.25f, 0.25f}};
        for (int s = 1; s <= 8; ++s) {
            sed_xs& x = sed_xs_a(s);
            for (int k = 6; k <= 8; ++k) x.inactive.mass_a(k) = base[s - 1][k - 6];
            x.class_max = 8;
        }
        // Bottoms: depth 0; an elevation above the lowest point; both blank (s5); a depth;
        // a depth; an elevation.
        sed_xs_a(1).depth_bed_max = 0.0f;
        sed_xs_a(2).el_bed_min = 109.0f;  // lowest point 108
        sed_xs_a(6).depth_bed_max = 5.0f;
        sed_xs_a(7).depth_bed_max = 4.0f;
        sed_xs_a(8).el_bed_min = 99.0f;   // lowest point 102
        // Cover at s7 (0.5 ft), and one of exactly the mass tolerance at s8 (no cover).
        sed_xs_a(7).cover.thickness = 0.5f;
        sed_xs_a(7).cover.mass_a(7) = 0.4f;
        sed_xs_a(7).cover.mass_a(8) = 0.6f;
        sed_xs_a(8).cover.thickness = 1.0e-7f;
        // Computational sections: the cross-section nodes; a structure maps to the one before it.
        const int ics_of[8] = {1, 2, 2, 2, 3, 4, 5, 6};
        mod_ibc::node2ics.allocate(8);
        mod_ibc::ics2node.allocate(6);
        for (int n = 1; n <= 8; ++n) mod_ibc::node2ics(n) = ics_of[n - 1];
        const int nodes[6] = {1, 2, 5, 6, 7, 8};
        for (int k = 1; k <= 6; ++k) mod_ibc::ics2node(k) = nodes[k - 1];
        // Lateral inflows: a point inflow at node 2 (ics 2); a uniform one keyed at node 7
        // spanning ics 2-3 of reach 1.
        mod_un_data::size_un.num_lat = 2;
        mod_un_data::hydro_lat_a.allocate(2);
        mod_un_data::hydro_lat_a(1).node = 2;
        mod_un_data::hydro_lat_a(1).ics = 2;
        mod_un_data::hydro_lat_a(1).ics_ds = 2;
        mod_un_data::hydro_lat_a(2).node = 7;
        mod_un_data::hydro_lat_a(2).is_uniform = true;
        mod_un_data::hydro_lat_a(2).ics = 2;
        mod_un_data::hydro_lat_a(2).ics_ds = 3;
        // Loads: 1 at the head of reach 1; 2 a series at node 5; 3 and 4 on the inflow at
        // node 2; 5 on the uniform inflow; 6 a junction load.
        ms_init_sed_load(6);
        sed_con.num_load = 6;
        const int at[6] = {1, 5, 2, 2, 7, 5};
        for (int i = 1; i <= 6; ++i) {
            sed_load_a(i).node = at[i - 1];
            sed_load_a(i).is_time_series = true;
        }
        sed_load_a(6).is_junc_div = true;
        // Diversion classes: two rows for structure node 3, the later one holds.
        num_sed_lw = 2;
        ms_init_sed_lw(2);
        sed_lw_a(1, 1) = 3;
        sed_lw_a(1, 2) = 4;
        sed_lw_a(2, 1) = 3;
        sed_lw_a(2, 2) = 7;
        mod_data::node_a(6).is_lw_end = true;
        mod_data::node_a(8).is_lw_end = true;
    }
    void run() {
        sed_run_state::held restart;  // not a continued run
        sed_data_init(job, sed_con, restart, *xs, *xo);
    }
};

// Lengths across the bridge, neighbour flags, control-volume lengths; the segments with
// their ends at the boundaries and the junction.
TEST_F(SedStartup, LengthsAndSegments) {
    build();
    run();
    struct row {
        int s;
        float us, ds, us_cv, ds_cv;
        int nxs_br;
    } rows[] = {
        {1, 0, 1000, 0, 1000, 2},  {2, 1000, 30, 1000, 70, 3}, {3, 30, 40, 1030, 40, 0},
        {4, 40, 50, 40, 50, 0},    {5, 50, 0, 90, 0, 4},       {6, 0, 800, 0, 800, 1},
        {7, 800, 600, 800, 600, 1}, {8, 600, 0, 600, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        const sed_xs& x = sed_xs_a(r.s);
        EXPECT_EQ(x.length_us, r.us);
        EXPECT_EQ(x.length_ds, r.ds);
        EXPECT_EQ(x.length_us_a(3), r.us);
        EXPECT_EQ(x.length_ds_a(2), r.ds);
        EXPECT_EQ(x.length_us_cv, r.us_cv);
        EXPECT_EQ(x.length_ds_cv, r.ds_cv);
        if (r.nxs_br > 0) {
            EXPECT_EQ(x.nxs_br, r.nxs_br);
        }
    }
    EXPECT_TRUE(sed_xs_a(2).is_br_pass_ds && sed_xs_a(2).is_br_next && sed_xs_a(2).is_bridge_ds);
    EXPECT_TRUE(sed_xs_a(2).is_us_normal);
    EXPECT_FALSE(sed_xs_a(2).is_ds_normal);
    EXPECT_EQ(sed_xs_a(2).node_br, 4);
    // Node 4 is next to node 5 by number: the neighbour is a bridge, the walk is not made.
    EXPECT_TRUE(sed_xs_a(5).is_br_pass_us && sed_xs_a(5).is_us_normal);
    EXPECT_FALSE(sed_xs_a(5).is_bridge_us);
    EXPECT_TRUE(sed_xs_a(3).is_bridge_section && sed_xs_a(3).is_bridge_us);
    EXPECT_TRUE(sed_xs_a(4).is_bridge_section && sed_xs_a(4).is_bridge_ds);
    EXPECT_TRUE(sed_xs_a(7).is_us_normal && sed_xs_a(7).is_ds_normal);

    ASSERT_EQ(sed_con.num_sed_tran, 2);
    const sed_tran& t1 = sed_con.tran_a(1);
    const sed_tran& t2 = sed_con.tran_a(2);
    ASSERT_EQ(t1.num_sec, 4);
    const int want1[3][4] = {{1, 2, 4, 5}, {1, 2, 3, 5}, {0, 0, 4, 0}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(t1.sec_a(r, c), want1[r - 1][c - 1]) << r << "," << c;
    ASSERT_EQ(t2.num_sec, 3);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(t2.sec_a(1, c), 5 + c);
    EXPECT_TRUE(t1.is_us_bc);
    EXPECT_FALSE(t1.is_us_junc);
    EXPECT_TRUE(t1.is_ds_junc);
    EXPECT_FALSE(t1.is_ds_bc);
    EXPECT_EQ(t1.nj_ds, 1);
    EXPECT_EQ(t1.i_slot_ds, 1);
    EXPECT_TRUE(t2.is_us_junc);
    EXPECT_EQ(t2.nj_us, 1);
    EXPECT_EQ(t2.i_slot_us, 2);
    EXPECT_TRUE(t2.is_ds_bc);
    EXPECT_EQ(t1.nsi_first, 1);
    EXPECT_EQ(t1.nsi_last, 1);
    EXPECT_EQ(t2.nsi_first, 2);
    EXPECT_EQ(sed_i_a(1).i_sed_tran, 1);
    EXPECT_EQ(sed_i_a(2).i_sed_tran, 2);
    EXPECT_EQ(sed_con.log_unit, 9);
    EXPECT_EQ(sed_con.class_sand_first, 6);
    EXPECT_EQ(sed_con.class_sand_last, 8);
    EXPECT_TRUE(mod_data::is_use_se_data);
    EXPECT_FALSE(sed_con.is_qw_layer);
    EXPECT_REL(sed_con.time_total, 72.0f, 1e-7);
    EXPECT_EQ(sed_con.dt, 6.0f);
}

// Bottom of the movable bed and the no-scour flags; the start-up elevation and the lowest
// point; the widths at el_bed_max, the 60 ft movable bed of the trapezoid.
TEST_F(SedStartup, BottomLimitsAndWidths) {
    build();
    run();
    struct row {
        int s;
        float z, el_bed_min, depth;
        bool no_scour;
    } rows[] = {
        {1, 109, 108.99f, 0.01f, true}, {2, 108, 107.99f, 0.01f, false}, {5, 105, 104.99f, 0.01f, false},
        {6, 104, 99, 5, false},         {7, 103, 99, 4, false},          {8, 102, 99, 3, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        const sed_xs& x = sed_xs_a(r.s);
        EXPECT_EQ(x.el_min, r.z);
        EXPECT_EQ(x.el_min_0, r.z);
        EXPECT_EQ(x.el_bed_max, r.z + 14.0f);
        EXPECT_ABS(x.el_bed_min, r.el_bed_min, 1e-4);
        EXPECT_ABS(x.depth_bed_max, r.depth, 1e-4);
        EXPECT_EQ(x.is_no_scour_a(1), r.no_scour);
        EXPECT_EQ(x.is_no_scour_a(2), r.no_scour);
        EXPECT_ABS(x.width_act_conv, 60.0f, 1e-3);
        EXPECT_ABS(x.width_inside_move, 60.0f, 1e-3);
        EXPECT_ABS(x.width_act_out, 0.0f, 1e-3);
        // Trapezoid full to its top plus 4 ft above the 100 ft top width: 800 + 400 ft2.
        EXPECT_REL(x.area_max, 1200.0f, 1e-5);
        EXPECT_EQ(x.area_max_new, x.area_max);
    }
}

// Bed areas (hat-weighted widths, strips across the bridge) and volumes (trapezoid rule of
// the region areas) of the closed forms; the bridge's own sections are passed over.
TEST_F(SedStartup, BedAreasAndVolumesOfTheClosedForms) {
    build();
    run();
    const float w = 60.0f, a = 1200.0f;
    struct row {
        int s;
        float bed_area, volume;
    } rows[] = {
        {1, w * 1000 / 2, a * 1000},
        {2, w * 1030 / 3 + (w * 1000 + w * 40) / 6 + w * 30, a * 1000 + a * 30 + a * 40},
        // Downstream of the bridge: strip over its own 50 ft, the 40 ft through the bridge
        // in the hat with the width of section 2 (the lateral-structure node between has none).
        {5, w * 50 / 3 + w * 40 / 6 + w * 50, a * 50 + a * 40},
        {6, w * 800 / 2, a * 800},
        {7, w * 1400 / 2, a * 1400},
        {8, w * 600 / 2, a * 600},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        const sed_xs& x = sed_xs_a(r.s);
        EXPECT_REL(x.bed_area, r.bed_area, 1e-5);
        EXPECT_EQ(x.bed_area_0, x.bed_area);
        EXPECT_REL(x.vol_cv, r.volume, 1e-5);
        EXPECT_EQ(x.volume_0, x.vol_cv);
    }
    EXPECT_EQ(sed_xs_a(3).bed_area, 0.0f);
    EXPECT_EQ(sed_xs_a(3).inactive.mass_a(6), 0.1f);  // fractions kept
}

// Initial masses: base layer from its fractions (their sum the assigned share), no cover,
// a cover, a cover of exactly the mass tolerance.
TEST_F(SedStartup, InitialClassMasses) {
    build();
    run();
    // s6: fractions 0.2 0.3 0.4 (sum 0.9), depth 5, no cover.
    {
        const float f[3] = {0.2f, 0.3f, 0.4f};
        const sed_xs& x = sed_xs_a(6);
        const double A = 60.0 * 800 / 2, gi = unit_wt(f);
        for (int k = 0; k < 3; ++k) EXPECT_REL(x.inactive.mass_a(k + 6), f[k] * A * 5 * gi * 0.9, 1e-5) << k;
        EXPECT_REL(x.inactive.mass_total, 0.9 * A * 5 * gi * 0.9, 1e-5);
        EXPECT_REL(x.mass_non_mov, 0.1 * A * 5 * gam[2], 1e-4);
        EXPECT_EQ(x.cover.mass_total, 0.0f);
        EXPECT_GT(x.d90_bed, 0.0f);
    }
    // s7: cover 0.5 ft of 0.4 / 0.6 over a base of 0.5 / 0.5, depth 4.
    {
        const float fi[3] = {0.5f, 0.5f, 0.0f}, fc[3] = {0.0f, 0.4f, 0.6f};
        const sed_xs& x = sed_xs_a(7);
        const double A = 60.0 * 1400 / 2;
        for (int k = 0; k < 3; ++k) {
            EXPECT_REL(x.inactive.mass_a(k + 6), fi[k] * A * 4 * unit_wt(fi), 1e-5) << k;
            EXPECT_REL(x.cover.mass_a(k + 6), fc[k] * A * 0.5 * unit_wt(fc), 1e-5) << k;
        }
        EXPECT_EQ(x.mass_non_mov, 0.0f);
    }
    // s8: a cover of exactly the tolerance counts as none.
    {
        const float f[3] = {0.25f, 0.25f, 0.25f};
        const sed_xs& x = sed_xs_a(8);
        const double A = 60.0 * 600 / 2;
        EXPECT_REL(x.inactive.mass_a(7), 0.25 * A * 3 * unit_wt(f) * 0.75, 1e-5);
        EXPECT_REL(x.mass_non_mov, 0.25 * A * 3 * gam[2], 1e-4);
    }
    EXPECT_REL(sed_i_a(1).viscosity, sedlibviscosityfromtemperature(60.0f), 1e-7);
}

// A restart's layers hold masses: they become fractions of their total, the base layer
// takes its restart thickness and the cover branch is taken (nothing stays unmoved).
TEST_F(SedStartup, RestartMassesBecomeMassesOverTheControlVolume) {
    build();
    sed_xs& x6 = sed_xs_a(6);
    x6.is_ly_restart = true;
    const float mi[3] = {2.0f, 3.0f, 5.0f}, mc[3] = {1.0f, 1.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        x6.inactive.mass_a(k + 6) = mi[k];
        x6.cover.mass_a(k + 6) = mc[k];
    }
    x6.inactive.thickness = 2.0f;
    x6.cover.thickness = 0.3f;
    run();
    const float fi[3] = {0.2f, 0.3f, 0.5f}, fc[3] = {0.5f, 0.5f, 0.0f};
    const double A = 60.0 * 800 / 2;
    for (int k = 0; k < 3; ++k) {
        EXPECT_REL(x6.inactive.mass_a(k + 6), fi[k] * A * 2 * unit_wt(fi), 1e-5) << k;
        EXPECT_REL(x6.cover.mass_a(k + 6), fc[k] * A * 0.3 * unit_wt(fc), 1e-5) << k;
    }
    EXPECT_EQ(x6.mass_non_mov, 0.0f);
}

// User bed layers: their thickness lowers the bottom, they take their own masses from their
// fractions and thickness, and the base layer keeps the rest of the movable depth; layers
// thicker than the movable depth leave the base layer without mass.
TEST_F(SedStartup, UserBedLayersTakeTheirShareOfTheDepth) {
    for (float t : {1.5f, 6.0f}) {
        SCOPED_TRACE(t);
        build();
        sed_xs& x7 = sed_xs_a(7);
        x7.is_bed_ly = true;
        ms_init_sed_xs_bed_ly(7, 1);
        x7.num_bed_ly = 1;
        sed_bed& b = x7.bed_ly_a(1);
        b.thickness = t;
        b.mass_a(6) = 0.5f;
        b.mass_a(8) = 0.5f;
        run();
        const float fb[3] = {0.5f, 0.0f, 0.5f}, fi[3] = {0.5f, 0.5f, 0.0f};
        const double A = 60.0 * 1400 / 2;
        EXPECT_ABS(x7.el_bed_min, 103.0f - 4.0f - t, 1e-4);
        EXPECT_REL(b.mass_total, A * t * unit_wt(fb), 1e-5);
        EXPECT_REL(b.mass_a(8), 0.5 * A * t * unit_wt(fb), 1e-5);
        const double di = std::max(4.0 - t, 0.0);
        EXPECT_ABS(x7.inactive.mass_a(6), fi[0] * A * di * unit_wt(fi), 1e-3);
    }
}

// Active-layer sorting: after start-up the cover is empty and the surface holds its masses.
TEST_F(SedStartup, ActiveLayerStartsWithTheCoverAsSurface) {
    build();
    sed_con.is_active_layer = true;
    run();
    const float fc[3] = {0.0f, 0.4f, 0.6f};
    const sed_xs& x = sed_xs_a(7);
    const double A = 60.0 * 1400 / 2;
    for (int k = 0; k < 3; ++k) {
        EXPECT_REL(x.surface.mass_a(k + 6), fc[k] * A * 0.5 * unit_wt(fc), 1e-5) << k;
        EXPECT_EQ(x.cover.mass_a(k + 6), 0.0f);
    }
    EXPECT_EQ(x.cover.mass_total, 0.0f);
    EXPECT_GT(x.surface.mass_total, 0.0f);
}

// Lateral-structure maps by section, and the receiving sections' columns.
TEST_F(SedStartup, LateralStructureMaps) {
    build();
    run();
    // Rows: 1 and 2 the first and second structure, 3 and 4 their class limits (the order
    // the diversion reads). Node 1: structure 1 only (limit 7 from the later row); node 2:
    // structures 1 and 2 (both name node 3, so 7 for each); node 5 is the last node of both:
    // no entry.
    EXPECT_EQ(sed_nsec_lw_a(1, 1), 1);
    EXPECT_EQ(sed_nsec_lw_a(2, 1), 0);
    EXPECT_EQ(sed_nsec_lw_a(3, 1), 7);
    EXPECT_EQ(sed_nsec_lw_a(4, 1), 0);
    EXPECT_EQ(sed_nsec_lw_a(1, 2), 1);
    EXPECT_EQ(sed_nsec_lw_a(2, 2), 2);
    EXPECT_EQ(sed_nsec_lw_a(3, 2), 7);
    EXPECT_EQ(sed_nsec_lw_a(4, 2), 7);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(sed_nsec_lw_a(r, 5), 0);
    ASSERT_EQ(sed_lat_extra_a.extent(2), 2);
    EXPECT_EQ(sed_nsec_lat_extra_a(6), 1);
    EXPECT_EQ(sed_nsec_lat_extra_a(8), 2);
    EXPECT_EQ(sed_nsec_lat_extra_a(7), 0);
}

// Two-pass load registration.
TEST_F(SedStartup, LoadRegistration) {
    build();
    run();
    EXPECT_TRUE(sed_load_a(1).is_us_end);
    EXPECT_FALSE(sed_load_a(1).is_hydro_lat);
    EXPECT_EQ(sed_load_a(3).i_hydro_lat, 1);
    EXPECT_EQ(sed_load_a(4).i_hydro_lat, 1);
    EXPECT_EQ(sed_load_a(5).i_hydro_lat, 2);
    EXPECT_EQ(sed_load_a(6).i_hydro_lat, 0);  // junction load
    // The series at node 5 enters the next computational section, across the junction.
    ASSERT_EQ(sed_xs_a(6).num_lat_load, 1);
    EXPECT_EQ(sed_xs_a(6).lat_load_a(1), 2);
    EXPECT_TRUE(sed_xs_a(6).is_load_bc && sed_xs_a(6).is_lat_load);
    // Section 5 closes the point inflow's interval (the higher of its two loads) and the
    // uniform inflow's last interval; the section after that range lies in the next reach.
    ASSERT_EQ(sed_xs_a(5).num_lat_load, 2);
    EXPECT_EQ(sed_xs_a(5).lat_load_a(1), 4);
    EXPECT_EQ(sed_xs_a(5).lat_load_a(2), 5);
    for (int s : {1, 2, 3, 4, 7, 8}) EXPECT_EQ(sed_xs_a(s).num_lat_load, 0) << s;
}

// A fifth lateral load at a section stops the run with the read error and the section.
TEST_F(SedStartup, FifthLateralLoadStops) {
    build();
    sed_xs_a(6).num_lat_load = 4;
    test::CaptureOutput out;
    try {
        run();
        ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.exit_status(), 1);
    }
    const std::string t = test::host(out.text());
    EXPECT_EQ(t.rfind(test::sed_read_lines, 0), 0u) << t;
    EXPECT_NE(t.find(" sediment load 2 would be the fifth lateral load of cross section 6"), std::string::npos) << t;
    EXPECT_NE(t.find(test::failure_ending), std::string::npos) << t;
}

// A cross section between a bridge and an inline structure stops the run with the four
// lines (names at full width; the host line loses its trailing blanks) and the failure ending.
TEST_F(SedStartup, SectionBetweenBridgeAndInlineStructureStops) {
    test::sed_geo_net g;
    g.types = {1, 1, 6, 3, 1, 5, 1, 1};
    g.nxs = {1, 2, 0, 3, 5, 0, 7, 8};
    g.reach1_last = 7;
    build(g);
    test::CaptureOutput out;
    try {
        run();
        ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.exit_status(), 1);
    }
    const std::string t = test::host(out.text());
    const std::string want = " The cross section at Creek           Upper           500\n"
                             "is immediately adjacent to a bridge/culvert/inline structure on the upstream\n"
                             "and the downstream sides.  The sediment computations do not allow this.\n"
                             "Making a copy of this cross section (a short distance away) should fix the problem.\n";
    EXPECT_EQ(t.rfind(want, 0), 0u) << t;
    EXPECT_NE(t.find(test::failure_ending, want.size()), std::string::npos) << t;
}

// A culvert, multiple opening or inline structure marks the sections of the nodes just
// before and after it, even a bridge's internal section; a lateral-structure node does not.
TEST_F(SedStartup, StructureFlagsOfTheNodesBesideAStructure) {
    for (int type : {2, 4, 5, 6}) {
        SCOPED_TRACE(type);
        test::sed_geo_net g;
        g.types[2] = type;  // node 3, between section 2 and the bridge
        build(g);
        run();
        const bool is_struc = type != 6;
        EXPECT_EQ(sed_xs_a(2).is_struc_ds, is_struc);
        EXPECT_EQ(sed_xs_a(3).is_struc_us, is_struc);  // node 4's cross-section number: the bridge's first
        EXPECT_EQ(sed_xs_a(2).is_culvert_ds, type == 2);
        EXPECT_EQ(sed_xs_a(2).is_inline_ds, type == 5);
        EXPECT_FALSE(sed_xs_a(1).is_struc_ds);
        EXPECT_FALSE(sed_xs_a(5).is_struc_us);
    }
}

// The node name "EXNER5_NEW" marks the node's sections for the Thomas variant at start-up
// (both sections of the bridge at node 4); the other sections keep the Thomas update.
TEST_F(SedStartup, NodeNameMarksTheThomasVariant) {
    build();
    mod_data::node_a(2).node_name = "EXNER5_NEW      ";
    mod_data::node_a(4).node_name = "EXNER5_NEW";
    run();
    for (int s = 1; s <= 8; ++s) EXPECT_EQ(sed_xs_a(s).is_exner5_new, s >= 2 && s <= 4) << "section " << s;
}

// The older run-file layout: viscosity and section lists only.
TEST_F(SedStartup, ReducedRouteBuildsNoControlVolumes) {
    build();
    job.is_sed_transport = false;
    run();
    EXPECT_REL(sed_i_a(2).viscosity, sedlibviscosityfromtemperature(60.0f), 1e-7);
    EXPECT_EQ(sed_i_a(1).num_node, 4);
    EXPECT_EQ(sed_con.num_sed_tran, 0);
    EXPECT_EQ(sed_xs_a(7).bed_area, 0.0f);
    EXPECT_EQ(sed_xs_a(7).inactive.mass_a(6), 0.5f);
    EXPECT_FALSE(mod_data::is_use_se_data);
    EXPECT_EQ(sed_xs_a(6).num_lat_load, 0);
}

// After start-up the steady profile's movable bed reads the sediment model: the option and
// counters, the diameters of the bed, the set's viscosity and temperature, the predictors,
// and the predicted n in the model's per-node arrays (truth: the model values set here and
// the sediment layer's own routines).
TEST_F(SedStartup, SteadyProfileHooksReadTheSedimentModel) {
    namespace mb = movable_bed_links;
    build();
    profile_bed_roughness = 1;
    ms_init_sed_brownlie(8);
    i_brownlie_a(7) = 3;
    run();
    EXPECT_EQ(mb::profile_bed_roughness(), 1);
    EXPECT_EQ(mb::counter(1, 7), 3);
    EXPECT_EQ(mb::counter(2, 7), 0);  // no Limerinos arrays: no counter
    mb::diameters d;
    ASSERT_TRUE(sed_steady_calls().gradation(7, d));
    sed_rough_diam want;
    ASSERT_TRUE(sed_rough_diameters(7, want));
    EXPECT_EQ(d.d50, want.d50);
    EXPECT_EQ(d.d16, want.d16);
    EXPECT_GT(d.d84, d.d50);
    const mb::sed_params p = mb::params(7);
    EXPECT_EQ(p.limerinos, sed_i_a(2).viscosity);
    EXPECT_REL(p.temperature, (60.0f - 32.0f) / 1.8f, 1e-6);
    EXPECT_EQ(sed_steady_calls().limerinos(0.01f, 3.0f, 2.0f, p.limerinos), sed_limerinos(0.01f, 3.0f, 2.0f, p.limerinos));
    EXPECT_EQ(&mb::predicted_n(1), &brownlie_a);
    EXPECT_NE(&mb::predicted_n(3), &van_rijn_a);  // not allocated by the input: the hook's own array
}

// Before the start-up (after a state reset) the steady profile's calls answer as a model
// without sediment data, although the sediment records already hold a bed: no gradation and
// no Brownlie n; from the start-up on they read the model.
TEST_F(SedStartup, SteadyProfileCallsFollowTheStartUp) {
    namespace mb = movable_bed_links;
    build();
    mb::diameters d;
    sed_rough_diam bed;
    ASSERT_TRUE(sed_rough_diameters(7, bed));
    EXPECT_FALSE(sed_steady_calls().gradation(7, d));
    EXPECT_EQ(sed_steady_calls().brown(0.001f, 3.0f, 2.0f, 1.5f, bed.d50), 0.0f);
    EXPECT_EQ(sed_steady_calls().limerinos(0.01f, 3.0f, 2.0f, 0.0f), mb::without_sediment().limerinos(0.01f, 3.0f, 2.0f, 0.0f));
    run();
    EXPECT_TRUE(sed_steady_calls().gradation(7, d));
    EXPECT_EQ(d.d50, bed.d50);
}

}  // namespace
}  // namespace wep
