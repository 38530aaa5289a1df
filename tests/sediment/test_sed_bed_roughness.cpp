// Movable-bed n by bed-roughness range: range averages (including a range of one cross
// section and a range of none), the predictors' n into the per-node arrays, the marks,
// and the emptying of the property tables of the sections whose n changed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/roughness_predictors.h"
#include "sediment/sed_bed_roughness.h"
#include "sed_formula_fixture.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep {
namespace {

using BedRoughness = test::SedFormula;

sed_rough_node xs_node(float slope, bool is_slope, float slope_own, float vel, float hr, float depth) {
    sed_rough_node v;
    v.is_xs = true;
    v.is_slope = is_slope;
    v.slope = slope;
    v.slope_own = slope_own;
    v.vel = vel;
    v.hr = hr;
    v.depth = depth;
    v.set = 1;
    return v;
}
sed_rough_node with_grain(sed_rough_node v, float d50, float d84, float d90, float sigma) {
    v.is_grain = true;
    v.d50 = d50;
    v.d84 = d84;
    v.d90 = d90;
    v.sigma = sigma;
    return v;
}

// Three cross sections and a structure between them: hydraulic values are means over
// the m = 3 sections, the slope sum (pairs within the range) is divided by m - 1, the
// diameters are geometric means over m, and the structure's gradation counts in the
// sums but not in m.
TEST_F(BedRoughness, RangeAveragesOverItsCrossSections) {
    sed_rough_node structure;
    structure = with_grain(structure, 0.004f, 0.008f, 0.01f, 1.6f);
    const std::vector<sed_rough_node> nodes = {
        with_grain(xs_node(0.002f, true, 0.002f, 2, 3, 4), 0.001f, 0.002f, 0.003f, 1.2f),
        structure,
        with_grain(xs_node(0.004f, true, 0.004f, 4, 5, 6), 0.002f, 0.004f, 0.005f, 1.4f),
        xs_node(0.5f, false, 0.5f, 6, 7, 8),  // last: its pair leaves the range; no gradation
    };
    const sed_rough_avg av = sed_roughness_average(nodes);
    ASSERT_EQ(av.m, 3);
    EXPECT_REL(av.slope, (0.002 + 0.004) / 2, 1e-6);
    EXPECT_REL(av.vel, 4.0, 1e-6);
    EXPECT_REL(av.hr, 5.0, 1e-6);
    EXPECT_REL(av.depth, 6.0, 1e-6);
    EXPECT_REL(av.sigma, (1.2 + 1.6 + 1.4) / 3, 1e-6);
    EXPECT_REL(av.d50, std::pow(10.0, (std::log10(0.001) + std::log10(0.004) + std::log10(0.002)) / 3), 1e-5);
    EXPECT_REL(av.d84, std::pow(10.0, (std::log10(0.002) + std::log10(0.008) + std::log10(0.004)) / 3), 1e-5);
    EXPECT_REL(av.d90, std::pow(10.0, (std::log10(0.003) + std::log10(0.01) + std::log10(0.005)) / 3), 1e-5);
    EXPECT_TRUE(av.is_grain);
}

// One cross section: the slope is its own slope to the next computational section (no
// division by m - 1 = 0); no cross section: nothing averaged.
TEST_F(BedRoughness, SingleSectionAndEmptyRanges) {
    const sed_rough_avg one = sed_roughness_average({with_grain(xs_node(0.0f, false, 0.003f, 2, 3, 4), 0.001f, 0.002f,
                                                                0.003f, 1.2f)});
    ASSERT_EQ(one.m, 1);
    EXPECT_REL(one.slope, 0.003, 1e-6);
    EXPECT_FALSE(std::isnan(one.slope));
    EXPECT_REL(one.d50, 0.001, 1e-5);
    const sed_rough_avg none = sed_roughness_average({with_grain(sed_rough_node{}, 0.001f, 0.002f, 0.003f, 1.2f)});
    EXPECT_EQ(none.m, 0);
    EXPECT_FALSE(std::isnan(none.slope) || std::isnan(none.d50) || std::isnan(none.vel));
}

struct Arrays {
    Arrays(int n) {
        mod_sed::ms_init_sed_brownlie(n);
        mod_sed::ms_init_sed_limerinos(n);
        mod_sed::ms_init_sed_van_rijn(n);
        mod_sed::sed_i_a.allocate(1);
        mod_sed::sed_i_a(1).viscosity = 1.1e-5f;
    }
};

// The marked predictors' n for every node of the range; a range whose first node is
// not marked receives the n last computed; a range without a cross section (or without
// any gradation) keeps its n values.
TEST_F(BedRoughness, PredictorsFillTheRange) {
    Arrays arr(6);
    mod_sed::sed_con.is_brownlie = true;
    mod_sed::sed_con.is_limerinos = true;
    mod_sed::sed_con.is_van_rijn = false;
    mod_sed::i_brownlie_a(1) = 1;
    mod_sed::i_limerinos_a(1) = 1;
    mod_sed::van_rijn_a.fill(0.07f);
    const sed_rough_avg av = sed_roughness_average(
        {with_grain(xs_node(0.001f, true, 0.001f, 3, 4, 5), 0.001f, 0.002f, 0.003f, 1.3f),
         with_grain(xs_node(0.0f, false, 0.0f, 3, 4, 5), 0.001f, 0.002f, 0.003f, 1.3f)});
    sed_roughness_predict(1, 3, av, false);
    // The predictors with the range's averages (slope 0.001 / (m - 1), the diameters'
    // geometric means of two equal sections).
    EXPECT_REL(av.slope, 0.001, 1e-6);
    EXPECT_REL(av.d84, 0.002, 1e-5);
    const float nb = sed_brown(av.slope, 3, 4, av.sigma, av.d50);
    const float nl = sed_limerinos(av.d84, 3, 4, 1.1e-5f);
    ASSERT_GT(nb, 0.0f);
    for (int ns = 1; ns <= 3; ++ns) {
        EXPECT_EQ(mod_sed::brownlie_a(ns), nb) << ns;
        EXPECT_EQ(mod_sed::limerinos_a(ns), nl) << ns;
        EXPECT_EQ(mod_sed::van_rijn_a(ns), 0.07f) << "predictor not selected: kept";
    }
    EXPECT_EQ(mod_sed::brownlie_a(4), 0.0f);
    // Second range 4..6 with node 4 unmarked: the last n of each predictor.
    const sed_rough_avg other = sed_roughness_average(
        {with_grain(xs_node(0.01f, false, 0.01f, 9, 1, 1), 0.01f, 0.02f, 0.03f, 2.0f)});
    sed_roughness_predict(4, 6, other, false);
    for (int ns = 4; ns <= 6; ++ns) EXPECT_EQ(mod_sed::brownlie_a(ns), nb) << ns;
    // Ranges with nothing to average keep their n.
    mod_sed::brownlie_a.fill(0.05f);
    sed_roughness_predict(1, 3, sed_roughness_average({sed_rough_node{}}), false);
    sed_roughness_predict(1, 3, sed_roughness_average({xs_node(0.001f, true, 0.001f, 3, 4, 5)}), false);
    for (int ns = 1; ns <= 3; ++ns) EXPECT_EQ(mod_sed::brownlie_a(ns), 0.05f) << ns;
}

// Unsteady update: a node whose n changes has its property table emptied; a node whose
// n stays keeps its table.
TEST_F(BedRoughness, UnsteadyUpdateEmptiesOnlyChangedTables) {
    Arrays arr(2);
    mod_sed::sed_con.is_limerinos = true;
    mod_sed::i_limerinos_a(1) = 1;
    mod_ibc::node2ics.allocate(2);
    mod_ibc::node2ics(1) = 1;
    mod_ibc::node2ics(2) = 2;
    mod_cxs::is_xs_tab = true;
    mod_cxs::xs_tab_a.allocate(2);
    for (int i = 1; i <= 2; ++i) {
        mod_cxs::xs_tab_a(i).wsel_a.allocate_fill(1, 4, 1.0f);
        mod_cxs::xs_tab_a(i).num_row = 4;
    }
    const sed_rough_avg av =
        sed_roughness_average({with_grain(xs_node(0.001f, false, 0.001f, 3, 4, 5), 0.001f, 0.002f, 0.003f, 1.3f)});
    const float nl = sed_limerinos(av.d84, av.vel, av.hr, 1.1e-5f);
    mod_sed::limerinos_a(1) = 0.02f;  // changes
    mod_sed::limerinos_a(2) = nl;     // stays
    sed_roughness_predict(1, 2, av, true);
    EXPECT_EQ(mod_sed::limerinos_a(1), nl);
    EXPECT_EQ(mod_cxs::xs_tab_a(1).num_row, 0);
    EXPECT_EQ(mod_cxs::xs_tab_a(1).wsel_a(1), undefined);
    EXPECT_EQ(mod_cxs::xs_tab_a(2).num_row, 4);
    EXPECT_EQ(mod_cxs::xs_tab_a(2).wsel_a(1), 1.0f);
}

// Grain values: the cover layer when it has mass, else the inactive layer; neither: none.
TEST_F(BedRoughness, GradationFromCoverOrInactiveLayer) {
    mod_sed::sed_xs_a.allocate(1);
    mod_sed::sed_con.class_first = 1;
    mod_sed::sed_con.class_last = 20;
    mod_sed::sed_con.mass_tol = 1e-7f;
    sed_xs& sx = mod_sed::sed_xs_a(1);
    sx.inactive.mass_a(8) = 5.0f;  // all in class 8 (0.25..0.5 mm)
    sed_rough_node v;
    sed_rough_grain(1, v);
    ASSERT_TRUE(v.is_grain);
    const float inactive_d50 = v.d50;
    EXPECT_GT(inactive_d50, mod_sed::class_size_a(8).lower);
    EXPECT_LE(inactive_d50, mod_sed::class_size_a(8).upper);
    sx.cover.mass_a(12) = 1.0f;  // cover in class 12: takes over
    sed_rough_grain(1, v);
    ASSERT_TRUE(v.is_grain);
    EXPECT_GT(v.d50, mod_sed::class_size_a(12).lower);
    EXPECT_LE(v.d50, mod_sed::class_size_a(12).upper);
    EXPECT_GT(v.sigma, 0.0f);
    sx.cover.mass_a.fill(0.0f);
    sx.inactive.mass_a.fill(0.0f);
    sed_rough_grain(1, v);
    EXPECT_FALSE(v.is_grain);
    sed_rough_grain(2, v);  // no such section
    EXPECT_FALSE(v.is_grain);
}

}  // namespace
}  // namespace wep
