// The erosion and failure step of one bank on a hand-built bank record. Truth: the grain
// classes of the bank model (20 doubling classes, 5 fines), the failure search of the
// same bank called directly, and the bank's own layer count against a wider table.
#include <gtest/gtest.h>

#include <cmath>

#include "bank_fixture.h"
#include "sediment/bank_erosion.h"
#include "sediment/bank_failure.h"
#include "test_util.h"

namespace wep {
namespace bank_erosion_tests {

using namespace bank;

constexpr double c0 = 5000.0, phi0 = 0.5, g0 = 18000.0;

// One bank record: a vertical bank of height h, `table` layers allocated, the bank's first
// layer filling the whole bank; water at 0.5 m, a cohesive (all fines) soil.
sed_bank_xs bank_record(double h, int32_t table) {
    sed_bank_xs rec;
    mod_sed_bank::msb_alloc_sed_bank_xs_layer(rec, table, table);
    const bank_profile p = wep::test::vertical_bank(h);
    rec.sta_a = p.adblstation;
    rec.el_a = p.adblelevation;
    rec.num_pts = p.intnumberofpoints;
    rec.num_top = p.inttoppoint;
    rec.num_toe = p.inttoepoint;
    sed_bank_side& w = rec.input;
    for (int32_t k = 1; k <= table; ++k) {
        w.unit_wt_a(k) = w.unit_wt_0_a(k) = g0;
        w.cohesion_a(k) = c0;
        w.phi_a(k) = phi0;
        w.phi_b_a(k) = 0.0;
        w.tau_c_a(k) = 2.0;
        w.erod_a(k) = 1.0e-6;
        w.d50_mm_a(k) = 0.01;
        for (int32_t j = 1; j <= 20; ++j) w.frac_a(k, j) = (j == 1) ? 1.0 : 0.0;
    }
    w.el_layer_a(1) = h;
    w.el_layer_a(2) = -1.0;
    for (int32_t k = 3; k <= table + 1; ++k) w.el_layer_a(k) = -1.0 - k;
    rec.wsel = 0.5;
    rec.mann_n = 0.03;
    rec.slope = 0.001;
    rec.shear = 10.0;
    rec.vel = 1.0;
    rec.el_gw = 0.0;  // at the toe: the suction lowers the unit weight a little
    return rec;
}

class BankErosion : public ::testing::Test {
protected:
    void SetUp() override {
        wep::test::use_layer_method(true);
        mod_sed_bank::sed_bank_time_steps_bank = 1;
        mod_sed_bank::cintbaseelevations = 20;
        mod_nsed::sed_nfract = 20;
        mod_nsed::spec_grav = 2.65;
        con.time_step_sec = 3600.0;
    }
    void TearDown() override {
        wep::test::use_layer_method(false);
        mod_sed_bank::cintbaseelevations = 100;
    }
    sed_bank_con_rec con;
    Array1<sed_bank_root> no_roots;
    const double hc = 4.0 * c0 / g0 * std::tan(0.25 * bank_pi + 0.5 * phi0);
};

TEST_F(BankErosion, GrainClassesOfTheBankModel) {
    EXPECT_EQ(bank_grain_classes(), 5);
    EXPECT_EQ(mod_nsed::sed_diam_low(1), static_cast<double>(1.953125E-6f));
    EXPECT_REL(mod_nsed::sed_diam_upp(10), 0.002, 1e-7);
    EXPECT_REL(mod_nsed::sed_diam_upp(20), 2.048, 1e-7);
    EXPECT_REL(mod_nsed::sed_diam(6), std::sqrt(6.25e-5 * 1.25e-4), 1e-7);
    EXPECT_EQ(mod_nsed::den_bulk(20), 2650.0);
}

TEST_F(BankErosion, ToeScourOnlyUntilTheCounterIsDue) {
    sed_bank_xs rec = bank_record(0.8 * hc, 1);
    rec.num_step = 0;
    rec.input.fos = -5.0;
    const bank_erosion_out r = sed_bank_erosion(con, rec, false, 1, no_roots);
    EXPECT_FALSE(r.failure_checked);
    EXPECT_EQ(r.intbestfppoint, 0);
    EXPECT_EQ(rec.input.fos, -5.0);
    EXPECT_EQ(rec.input.ly_area_fail_a(1), 0.0);
    EXPECT_LT(rec.sta_a(4), 0.0);  // the wet toe retreated
    EXPECT_GT(rec.input.ly_area_toe_a(1), 0.0);
    EXPECT_FLOAT_EQ(r.sta_toe, static_cast<float>(rec.sta_a(4)));
    EXPECT_EQ(rec.num_fines, 5);
}

TEST_F(BankErosion, TallBankFailsInTheIncrementThatChecksIt) {
    sed_bank_xs rec = bank_record(1.6 * hc, 1);
    rec.num_step = 1;
    const bank_erosion_out r = sed_bank_erosion(con, rec, false, 1, no_roots);
    ASSERT_TRUE(r.failure_checked);
    EXPECT_LT(rec.input.fos, 1.0);
    EXPECT_GT(rec.input.ly_area_fail_a(1), 0.0);
    EXPECT_EQ(r.intbestfppoint, 3);
    EXPECT_EQ(rec.num_pts, 9);  // one point inserted at the base of the plane
    EXPECT_EQ(rec.num_toe, 5);
}

TEST_F(BankErosion, OnlyTheBanksOwnLayersEnterTheComputation) {
    // A table sized for the other bank's three layers, whose extra entries hold what that
    // bank left (a strong, light clay): the bank's own single layer decides.
    sed_bank_xs one = bank_record(1.6 * hc, 1);
    sed_bank_xs wide = bank_record(1.6 * hc, 3);
    wide.input.cohesion_a(2) = wide.input.cohesion_a(3) = 1.0e6;
    wide.input.unit_wt_0_a(2) = wide.input.unit_wt_0_a(3) = 100.0;
    one.num_step = wide.num_step = 1;
    sed_bank_erosion(con, one, false, 1, no_roots);
    sed_bank_erosion(con, wide, false, 1, no_roots);
    EXPECT_EQ(wide.input.fos, one.input.fos);
    EXPECT_EQ(wide.input.ly_area_fail_a(1), one.input.ly_area_fail_a(1));
    EXPECT_EQ(wide.num_pts, one.num_pts);
}

}  // namespace bank_erosion_tests
}  // namespace wep
