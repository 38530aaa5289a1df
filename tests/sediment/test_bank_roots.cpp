// Root reinforcement. Truth: the hand count of the assemblage of one species (code 5,
// age 50, 2 m: 1776 roots in classes of 994, 551, 213, 18), the fibre-bundle maximum
// of sorted loads, and 1000 x load / thickness for a single root.
#include <gtest/gtest.h>

#include <cmath>

#include "core/run_stop.h"
#include "sediment/bank_roots.h"
#include "test_util.h"

namespace wep {
namespace bank_roots_tests {

using namespace bank;

sed_bank_root one_species(int32_t code, float pct, float age, float depth) {
    sed_bank_root r;
    r.num_row = 1;
    r.is_root = true;
    r.i_code_a.allocate(1);
    r.val1_a.allocate(1);
    r.val2_a.allocate(1);
    r.val3_a.allocate(1);
    r.i_code_a(1) = code;
    r.val1_a(1) = pct;
    r.val2_a(1) = age;
    r.val3_a(1) = depth;
    return r;
}

root_layer_soil soil_2m() {
    root_layer_soil s;
    s.zt = 2.0f;
    s.zb = 0.0f;
    s.gamma = 18000.0f;
    s.cohesion = 2000.0f;
    s.phi = 0.5f;
    s.phib = 0.2f;
    s.gw = -5.0f;
    s.is_last = true;
    return s;
}

TEST(BankRoots, AssemblageCountsByDiameterClass) {
    const root_assemblage a = constructrootassemblage(soil_2m(), one_species(5, 100.0f, 50.0f, 2.0f), 1);
    ASSERT_EQ(a.load.size(), 1776u);
    int counts[4] = {0, 0, 0, 0};
    for (float d : a.diam) {
        const float mm = 1000.0f * d;
        const int c = mm < 1.0f ? 0 : mm < 2.0f ? 1 : mm < 3.0f ? 2 : 3;
        ++counts[c];
        EXPECT_LT(mm, 5.0f);
    }
    EXPECT_EQ(counts[0], 994);
    EXPECT_EQ(counts[1], 551);
    EXPECT_EQ(counts[2], 213);
    EXPECT_EQ(counts[3], 18);
    EXPECT_FLOAT_EQ(a.thickness, 2.0f);
    for (float l : a.load) EXPECT_GT(l, 0.0f);
}

TEST(BankRoots, BundleHoldsTheLargestSharedLoad) {
    EXPECT_DOUBLE_EQ(bundle_load({1.0f, 2.0f, 3.0f}), 4.0);
    EXPECT_DOUBLE_EQ(bundle_load({5.0f}), 5.0);
    EXPECT_DOUBLE_EQ(bundle_load({}), 0.0);
    // The heap sort orders loads ascending and carries the diameters along.
    std::vector<float> load{3, 1, 4, 1, 5, 9, 2, 6}, diam{30, 10, 40, 11, 50, 90, 20, 60};
    const int32_t n = 8;
    for (int32_t i = n / 2; i >= 1; --i) heapsort(load, diam, i, n);
    for (int32_t i = n; i >= 2; --i) {
        std::swap(load[0], load[static_cast<std::size_t>(i - 1)]);
        std::swap(diam[0], diam[static_cast<std::size_t>(i - 1)]);
        heapsort(load, diam, 1, i - 1);
    }
    EXPECT_TRUE(std::is_sorted(load.begin(), load.end()));
    for (std::size_t i = 0; i < load.size(); ++i) EXPECT_EQ(static_cast<int>(diam[i]) / 10, static_cast<int>(load[i]));
}

TEST(BankRoots, RootCohesionOfTheRootedLayersOnly) {
    const int32_t nl = 2;
    Array1<double> lel{2.0, 0.0, -2.0}, gam{18000, 18000}, c{2000, 2000}, phi{0.5, 0.5}, phib{0.2, 0.2};
    Array1<sed_bank_root> roots(2);
    roots(1) = one_species(5, 100.0f, 50.0f, 2.0f);
    Array1<double> rip(2), wu(2);
    sed_rip_root(nl, lel, gam, c, phi, phib, -5.0, 2, roots, rip, wu);
    root_layer_soil s = soil_2m();
    s.is_last = false;
    root_assemblage a = constructrootassemblage(s, roots(1), 1);
    std::sort(a.load.begin(), a.load.end());
    EXPECT_REL(rip(1), 1000.0 * bundle_load(a.load) / 2.0, 1e-6);
    EXPECT_REL(wu(1), 1000.0 * a.tensile_sum, 1e-9);
    EXPECT_EQ(rip(2), 0.0);  // no root data
    EXPECT_EQ(wu(2), 0.0);
}

TEST(BankRoots, ShallowerLaterSpeciesAddsNothing) {
    // A second species rooting less deep than the thickness already taken is skipped,
    // so the layer keeps the first species' thickness and roots.
    sed_bank_root r = one_species(5, 100.0f, 50.0f, 2.0f);
    r.num_row = 2;
    r.i_code_a.reallocate(2);
    r.val1_a.reallocate(2);
    r.val2_a.reallocate(2);
    r.val3_a.reallocate(2);
    r.i_code_a(2) = 7;
    r.val1_a(2) = 50.0f;
    r.val2_a(2) = 10.0f;
    r.val3_a(2) = 1.0f;
    const root_assemblage a = constructrootassemblage(soil_2m(), r, 1);
    EXPECT_EQ(a.load.size(), 1776u);
    EXPECT_FLOAT_EQ(a.thickness, 2.0f);
}

TEST(BankRoots, UnknownSpeciesCodeStops) {
    wep::test::CaptureOutput out;
    EXPECT_THROW(constructrootassemblage(soil_2m(), one_species(30, 100.0f, 20.0f, 2.0f), 3), RunStop);
    EXPECT_NE(out.text().find("species code 30 of soil layer 3"), std::string::npos);
    // Code 0 has no mature roots: nothing, and no stop.
    EXPECT_TRUE(constructrootassemblage(soil_2m(), one_species(0, 100.0f, 20.0f, 2.0f), 1).load.empty());
}

}  // namespace bank_roots_tests
}  // namespace wep
