// Sediment data model: initial values of the allocators and the growth of bed layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/run_stop.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_sed_loads.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_sed;

uint32_t bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// A bed layer with every field set to a value of its own, to see what is kept.
sed_bed marked_layer(float base) {
    sed_bed b;
    for (int k = 1; k <= 20; ++k) b.mass_a(k) = base + k;
    b.unit_wt = base + 0.1f;
    b.mass_total = base + 0.2f;
    b.thickness = base + 0.3f;
    b.thick_max = base + 0.4f;
    b.d50 = base + 0.5f;
    b.w26 = base + 0.6f;
    b.krone_shear = base + 0.7f;
    b.krone_mass = base + 0.8f;
    b.erosion_rate = base + 0.9f;
    b.mass_rate = base + 1.1f;
    b.mass_ero_class = static_cast<int32_t>(base) + 3;
    b.is_emptied = true;
    b.is_open = false;
    b.is_full = false;
    b.w34 = 7;
    b.is_mass_ero_class = true;
    return b;
}

// Built-in classes: the doubling bounds in mm times 0.00328084, geometric mean.
TEST(SedModel, BuiltInClassesAreTheDoublingBoundsInFeet) {
    const double mm[21] = {0.002, 0.004, 0.008, 0.016, 0.032, 0.0625, 0.125, 0.25, 0.5, 1, 2,
                           4,     8,     16,    32,    64,    128,    256,   512,  1024, 2048};
    for (int k = 1; k <= 20; ++k) {
        const sed_class_size& c = class_size_a(k);
        EXPECT_REL(c.lower, mm[k - 1] * 0.00328084, 1e-6) << k;
        EXPECT_REL(c.upper, mm[k] * 0.00328084, 1e-6) << k;
        EXPECT_REL(c.mean, std::sqrt(mm[k - 1] * mm[k]) * 0.00328084, 1e-6) << k;
        EXPECT_REL(c.d57, (mm[k - 1] + 0.57 * (mm[k] - mm[k - 1])) * 0.00328084, 1e-6) << k;
    }
    // The table's stated values of the first and last classes.
    EXPECT_REL(class_size_a(1).upper, 1.312e-5, 1e-3);
    EXPECT_REL(class_size_a(1).mean, 9.28e-6, 1e-3);
    EXPECT_REL(class_size_a(20).upper, 6.72, 1e-3);
    EXPECT_REL(class_size_a(20).mean, 4.75, 1e-3);
}

// ms_init sizes the profile arrays and records once; a second call changes nothing.
TEST(SedModel, FirstAllocationOnceOnly) {
    ms_init(3, 2, 5);
    ASSERT_EQ(sed_con.temp_a.size(), 3);
    EXPECT_EQ(sed_con.prof_dur_a.size(), 3);
    EXPECT_EQ(sed_con.prof_inc_a.size(), 3);
    ASSERT_EQ(sed_i_a.size(), 2);
    EXPECT_EQ(sed_i_a(2).prof_a.size(), 3);
    EXPECT_EQ(sed_sta_a.size(), 5);
    sed_con.temp_a(2) = 61.0f;
    sed_sta_a(4).ls_sed = 12.0f;
    ms_init(7, 9, 11);
    EXPECT_EQ(sed_con.temp_a.size(), 3);
    EXPECT_EQ(sed_con.temp_a(2), 61.0f);
    EXPECT_EQ(sed_i_a.size(), 2);
    EXPECT_EQ(sed_sta_a.size(), 5);
    EXPECT_EQ(sed_sta_a(4).ls_sed, 12.0f);
}

// A fresh section record: grad_active_last_a all 3.4e38 (7F7FC99E), every other field 0.
TEST(SedModel, FreshSectionRecordAndMaps) {
    ms_init_sed_xs(4);
    ASSERT_EQ(sed_xs_a.size(), 4);
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(bits(sed_xs_a(3).grad_active_last_a(k)), 0x7F7FC99Eu);
    sed_xs expected;  // the zero template with the one stated exception
    expected.grad_active_last_a.fill(undefined);
    const sed_xs& got = sed_xs_a(3);
    EXPECT_EQ(got.num_bed_ly, 0);
    EXPECT_EQ(got.obs, 0.0f);
    EXPECT_FALSE(got.bed_ly_a.allocated());
    EXPECT_TRUE(got.cover == expected.cover && got.surface == expected.surface && got.inactive == expected.inactive);
    EXPECT_TRUE(got.mass_in_a == expected.mass_in_a && got.frac_a == expected.frac_a);
    EXPECT_EQ(got.num_bed_ly_alloc, 0);
    EXPECT_FALSE(got.is_clli);
    // The per-section maps: one entry per cross section, all 0.
    EXPECT_EQ(sed_nsec_lw_a.extent(1), 4);
    EXPECT_EQ(sed_nsec_lw_a.extent(2), 4);
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(sed_nsec_lat_extra_a(j), 0);
        EXPECT_EQ(sed_store_vol_nsec_a(j), 0);
        EXPECT_FALSE(sed_dredge_extra_a(j).mass_a.allocated());
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(sed_nsec_lw_a(i, j), 0);
    }
}

// Growth from 2 to 5 layers: layers 1-2 kept bit for bit, 3-5 new with the cohesive
// parameters of the layer below (each copying the one it was built on).
TEST(SedModel, GrowingBedLayersKeepsOldAndBuildsOnTheLayerBelow) {
    ms_init_sed_xs(2);
    sed_xs& xs = sed_xs_a(2);
    xs.bed_ly_thick_max = 4.5f;
    ms_init_sed_xs_bed_ly(2, 2);
    EXPECT_EQ(xs.num_bed_ly_alloc, 2);
    EXPECT_TRUE(xs.bed_ly_a(1).is_open && xs.bed_ly_a(1).is_full && !xs.bed_ly_a(1).is_emptied);
    xs.bed_ly_a(1) = marked_layer(10.0f);
    xs.bed_ly_a(2) = marked_layer(20.0f);
    const sed_bed l1 = xs.bed_ly_a(1), l2 = xs.bed_ly_a(2);

    ms_realloc_sed_xs_bed_ly(2, 5);
    ASSERT_EQ(xs.bed_ly_a.size(), 5);
    EXPECT_EQ(xs.num_bed_ly_alloc, 5);
    EXPECT_TRUE(xs.bed_ly_a(1) == l1);
    EXPECT_TRUE(xs.bed_ly_a(2) == l2);
    for (int k = 3; k <= 5; ++k) {
        const sed_bed& b = xs.bed_ly_a(k);
        for (int c = 1; c <= 20; ++c) EXPECT_EQ(b.mass_a(c), 0.0f);
        EXPECT_EQ(b.unit_wt, 0.0f);
        EXPECT_EQ(b.mass_total, 0.0f);
        EXPECT_EQ(b.thickness, 0.0f);
        EXPECT_EQ(b.d50, 0.0f);
        EXPECT_EQ(b.w26, 0.0f);
        EXPECT_EQ(b.thick_max, 4.5f);
        EXPECT_EQ(b.krone_shear, l2.krone_shear);
        EXPECT_EQ(b.krone_mass, l2.krone_mass);
        EXPECT_EQ(b.erosion_rate, l2.erosion_rate);
        EXPECT_EQ(b.mass_rate, l2.mass_rate);
        EXPECT_EQ(b.mass_ero_class, l2.mass_ero_class);
        EXPECT_TRUE(b.is_mass_ero_class);
        EXPECT_FALSE(b.is_emptied);
        EXPECT_TRUE(b.is_open);
        EXPECT_TRUE(b.is_full);
        EXPECT_EQ(b.w34, 0);
    }
    // The scratch room: max(n + 10, 20) at the first growth, 35 for a later growth to 25.
    EXPECT_EQ(num_sed_bed_a_max, 20);
    ms_realloc_sed_xs_bed_ly(2, 25);
    EXPECT_EQ(num_sed_bed_a_max, 35);
    EXPECT_TRUE(xs.bed_ly_a(2) == l2);
}

// A request not above the allocated count changes nothing, also n = 0.
TEST(SedModel, GrowingToFewerLayersChangesNothing) {
    ms_init_sed_xs(1);
    sed_xs& xs = sed_xs_a(1);
    ms_init_sed_xs_bed_ly(1, 3);
    xs.bed_ly_a(3) = marked_layer(5.0f);
    for (int n : {3, 2, 0}) {
        ms_realloc_sed_xs_bed_ly(1, n);
        EXPECT_EQ(xs.bed_ly_a.size(), 3);
        EXPECT_EQ(xs.num_bed_ly_alloc, 3);
        EXPECT_TRUE(xs.bed_ly_a(3) == marked_layer(5.0f));
    }
    EXPECT_EQ(num_sed_bed_a_max, 0);
    // New layers inside the allocated room: only the records above the old count.
    ms_sed_xs_bed_ly_init(1, 3, 2);
    EXPECT_EQ(xs.bed_ly_a(3).mass_a(4), 0.0f);
    EXPECT_EQ(xs.bed_ly_a(3).krone_mass, 0.0f);  // copied from layer 2, which is fresh
    EXPECT_TRUE(xs.bed_ly_a(3).is_full);
}

// ms_init_realloc_prof replaces the profile arrays; a temperature series keeps its temperatures.
TEST(SedModel, ProfileArraysAndTemperatureSeries) {
    ms_init(2, 1, 1);
    ms_init_realloc_prof(4);
    EXPECT_EQ(num_un_profile, 4);
    EXPECT_EQ(sed_con.temp_a.size(), 4);
    sed_con.temp_time_a = Array1<float>{0.0f, 24.0f};
    sed_con.temp_a = Array1<float>{50.0f, 60.0f};
    sed_con.prof_dur_a(1) = 9.0f;
    ms_init_realloc_prof(3);
    EXPECT_EQ(sed_con.prof_dur_a.size(), 3);
    EXPECT_EQ(sed_con.prof_dur_a(1), 0.0f);
    ASSERT_EQ(sed_con.temp_a.size(), 2);
    EXPECT_EQ(sed_con.temp_a(2), 60.0f);
    EXPECT_EQ(sed_con.temp_time_a(2), 24.0f);
}

// Loads: empty tables for num_rat 0; the second table only with is_rat2.
TEST(SedModel, LoadTables) {
    ms_init_sed_load(2);
    sed_load& a = sed_load_a(1);
    ms_init_sed_load_rat(a);
    EXPECT_TRUE(a.rat_q_a.allocated());
    EXPECT_EQ(a.rat_q_a.size(), 0);
    EXPECT_EQ(a.rat_grad_a.extent(1), 0);
    EXPECT_FALSE(a.rat2_q_a.allocated());
    sed_load& b = sed_load_a(2);
    b.num_rat = 3;
    b.is_rat2 = true;
    ms_init_sed_load_rat(b);
    EXPECT_EQ(b.rat_ln_load_a.size(), 3);
    EXPECT_EQ(b.rat2_grad_a.extent(1), 3);
    EXPECT_EQ(b.rat2_grad_a.extent(2), 20);
    b.num_prof_load = 4;
    ms_init_sed_load_only_prof(b);
    ms_init_sed_load_grain_prof(b, 6);
    EXPECT_EQ(b.prof_load_a.size(), 4);
    EXPECT_EQ(b.prof_grain_load_a.extent(1), 6);
    EXPECT_EQ(b.prof_grain_load_a.extent(2), 4);
}

// Guarded allocators: a second call keeps what the first made and its contents.
TEST(SedModel, GuardedAllocatorsKeepTheirContents) {
    ms_init_sed_xs(3);
    ms_init_sed_dredge_extra(2);
    sed_dredge_extra_a(2).mass_a(7) = 1.5f;
    ms_init_sed_dredge_extra(2);
    EXPECT_EQ(sed_dredge_extra_a(2).mass_a(7), 1.5f);
    EXPECT_EQ(sed_dredge_extra_a(2).mass_a.size(), 20);
    EXPECT_FALSE(sed_dredge_extra_a(1).mass_a.allocated());

    ms_init_sed_van_rijn(5);
    i_van_rijn_a(3) = 2;
    van_rijn_a(3) = 0.031f;
    ms_init_sed_van_rijn(9);
    EXPECT_EQ(i_van_rijn_a.size(), 5);
    EXPECT_EQ(i_van_rijn_a(3), 2);
    EXPECT_EQ(van_rijn_a(3), 0.031f);
    EXPECT_EQ(i_van_rijn_a(1), 0);
}

// Store output: 3 locations x 10 times x 4 classes of zeros, num_done 0.
TEST(SedModel, StoreOutputListAndBuffers) {
    sed_qvx_out_con.num_done = 5;
    ms_init_sed_qvx_out(3, 10, 4);
    EXPECT_EQ(sed_qvx_out_con.num_done, 0);
    EXPECT_EQ(sed_qvx_out_con.num_loc, 3);
    EXPECT_EQ(sed_qvx_out_con.num_time, 10);
    ASSERT_EQ(sed_qvx_out_a.size(), 3);
    for (int l = 1; l <= 3; ++l) {
        ASSERT_EQ(sed_qvx_out_a(l).value_a.extent(1), 10);
        ASSERT_EQ(sed_qvx_out_a(l).value_a.extent(2), 4);
        for (long i = 0; i < sed_qvx_out_a(l).value_a.size(); ++i) EXPECT_EQ(sed_qvx_out_a(l).value_a.data()[i], 0.0f);
    }
    EXPECT_EQ(sed_qvx_out_con.time_a.size(), 10);
    EXPECT_EQ(sed_qvx_out_con.time_flag_a(10), 0);
    // Layer buffers with last < first have no elements.
    ms_init_sed_qw(5, 3, 2, 2);
    EXPECT_TRUE(sed_qw_cover_a.allocated());
    EXPECT_EQ(sed_qw_cover_a.size(), 0);
    ms_init_sed_lat_extra(3);
    EXPECT_EQ(sed_lat_extra_a.extent(1), 20);
    EXPECT_EQ(sed_lat_extra_a(20, 3), 0.0f);
    ms_init_sed_lw(2);
    EXPECT_EQ(num_sed_lw, 2);
    EXPECT_EQ(sed_lw_a.extent(2), 2);
}

// Dredging: the count, the switch, and one entry per record in every node.
TEST(SedModel, DredgingRecords) {
    ms_init_sed_dredge(3, 4);
    EXPECT_EQ(num_of_dredge, 3);
    EXPECT_TRUE(is_any_dredge_block);
    EXPECT_EQ(sed_dredge_a.size(), 3);
    ASSERT_EQ(sed_node_dredge_a.size(), 4);
    EXPECT_EQ(sed_node_dredge_a(4).ev_a.size(), 3);
    EXPECT_EQ(sed_node_dredge_a(4).ev_a(3).i_event, 0);
    ms_init_sed_dredge_time(sed_dredge_a(2), 2);
    EXPECT_EQ(sed_dredge_a(2).val5_a.size(), 2);
    EXPECT_EQ(sed_dredge_a(2).node_a.size(), 2);
    EXPECT_EQ(sed_dredge_tol, 0.1f);
}

// Bank records: 3 left and 5 right layers give tables of 5, 3 and 5 layers.
TEST(SedModel, BankLayerTables) {
    using namespace mod_sed_bank;
    EXPECT_EQ(i_method_erosion, 1);
    EXPECT_EQ(cintbaseelevations, 100);
    EXPECT_EQ(sed_bank_threshold, 0.2f);
    EXPECT_EQ(num_xy, 750);
    vol_linear_eroded_a(3) = 2.0;
    msb_alloc_sed_bank_xs(2);
    EXPECT_EQ(num_sbx, 2);
    EXPECT_EQ(vol_linear_eroded_a(3), 0.0);
    sed_bank_xs& r = sed_bank_xs_a(1);
    msb_alloc_sed_bank_xs_layer(r, 3, 5);
    EXPECT_EQ(r.num_layer_l, 3);
    EXPECT_EQ(r.num_layer_r, 5);
    EXPECT_EQ(r.num_layer_max, 5);
    EXPECT_EQ(r.input.el_layer_a.size(), 6);
    EXPECT_EQ(r.left.el_layer_a.size(), 4);
    EXPECT_EQ(r.right.el_layer_a.size(), 6);
    EXPECT_EQ(r.left.num_layer, 3);
    EXPECT_EQ(r.right.num_layer, 5);
    EXPECT_EQ(r.left.phi_a.size(), 3);
    EXPECT_EQ(r.input.frac_a.extent(1), 5);
    EXPECT_EQ(r.input.frac_a.extent(2), 20);
    EXPECT_EQ(r.right.vol_fail_a.size(), 20);
    // No layers on one side: empty per-layer arrays, one boundary value.
    sed_bank_xs& s = sed_bank_xs_a(2);
    msb_alloc_sed_bank_xs_layer(s, 0, 2);
    EXPECT_EQ(s.left.phi_a.size(), 0);
    EXPECT_EQ(s.left.el_layer_a.size(), 1);
    EXPECT_EQ(s.left.el_layer_org_a.size(), 1);
    // A second layer allocation of one record is a fault of the calling order.
    test::CaptureOutput out;
    EXPECT_THROW(msb_alloc_sed_bank_xs_layer(s, 1, 1), RunStop);
    EXPECT_NE(out.text().find("MSB_ALLOC_SED_BANK_XS_LAYER"), std::string::npos);
}

}  // namespace
}  // namespace wep
