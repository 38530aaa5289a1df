// The bank model driver called directly on a hand-built section state (one cross section
// whose ground line lives in the modifiable store). Truth: mass balance (the bank material
// booked into the section's balance by class equals the failed and toe-eroded masses of
// the banks), Culmann's critical height (a cohesive bank taller than it fails; one that
// toe scour steepens fails later), the filter's fixed point, and the step counter rule.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "bank_fixture.h"
#include "sediment/bank_driver.h"
#include "sediment/bank_setup.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace bank_driver_tests {

using pts = std::vector<std::pair<float, float>>;

class BankDriver : public ::testing::Test {
protected:
    sed_con_rec con;
    sed_i set;
    sed_grade grade;
    sed_c c_adj;
    sed_o out;
    sed_xs xs_sed;
    sed_sta sta;
    sed_t_mass_rec mass;

    void SetUp() override {
        bank::reset_bank_setup();
        size_rec z;
        z.num_node = 1;
        z.num_xs = 1;
        z.num_se = 50;
        z.num_mann = 5;
        z.num_prof = 1;
        z.num_reach = 1;
        mod_data::size = z;
        mod_data::md_init();
        mod_data::md_init_se_data(1);
        mod_data::is_use_se_data = true;
        job_c& jc = mod_data::job_c_sav;
        jc = job_c{};
        jc.num_prof = 1;
        jc.num_xs = 1;
        node& n = mod_data::node_a(1);
        n.node_type = 1;
        n.nxs = 1;
        n.ns = 1;
        mod_data::chst_l_a(1) = 60.0f;
        mod_data::chst_r_a(1) = 150.0f;
        mod_data::mann_pt_a(1, 1) = 1;
        mod_data::mann_pt_a(2, 1) = 1;
        mod_data::mann_sta_a(1) = 0.0f;
        mod_data::mann_val_a(1) = 0.03f;
        mod_data::npr = 1;
        mod_data::si_tons = 1.0f;
        mod_data::si_cfs = 1.0f;
        for (int j = 1; j <= 20; ++j) {
            mod_sed::unit_weight_tons_a(j) = 0.05f;
            mod_sed::g_spec_g_a(j) = 2.65f;
            mod_sed::class_size_a(j).mean = 1.0e-4f * static_cast<float>(j);
        }
        mod_sed::g_spec_g_a(21) = 2.65f;
        con.class_first = 1;
        con.class_last = 20;
        con.num_class = 20;
        con.dt = 1.0f;
        con.date_now = "01JAN2000";
        set.temperature = 68.0f;
        set.fall_vel_method = 3;
        c_adj.wsel = 2.0f;
        c_adj.mann_n_ch = 0.03f;
        c_adj.slope = 0.001f;
        c_adj.shear_stress = 0.2f;
        c_adj.q = 100.0f;
        c_adj.area_a(2) = 50.0f;
        mod_sed_bank::cintbaseelevations = 20;
        mod_sed_bank::sed_bank_time_steps_bank = 1;
        mod_sed_bank::num_xy = 750;
        mod_sed_bank::sed_bank_threshold = 0.2f;
        wep::test::use_layer_method(true);
    }
    void TearDown() override {
        mod_data::is_use_se_data = false;
        wep::test::use_layer_method(false);
        mod_sed_bank::cintbaseelevations = 100;
    }
    // The ground line and one left bank of one layer (c = 5000 Pa, phi' 0.5, 18000 N/m3,
    // all silt), top and toe at the given stations (ft), erodibility k (m / (s Pa)).
    void section(const pts& ground, float top_ft, float toe_ft, double k) {
        mod_data::md_init_se_data_line(1, 1);
        mod_data::md_init_se_data_points(1, 1, static_cast<int32_t>(ground.size()));
        se_data_line& l = mod_data::se_data_a(1).line_a(1);
        l.num = static_cast<int32_t>(ground.size());
        for (int i = 1; i <= l.num; ++i) {
            l.sta_a(i) = ground[static_cast<std::size_t>(i - 1)].first;
            l.el_a(i) = ground[static_cast<std::size_t>(i - 1)].second;
        }
        mod_data::num_se_a(1) = 1;
        mod_sed_bank::msb_alloc_sed_bank_xs(1);
        sed_bank_xs& rec = mod_sed_bank::sed_bank_xs_a(1);
        rec.node = 1;
        rec.nxs = 1;
        mod_sed_bank::msb_alloc_sed_bank_xs_layer(rec, 1, 0);
        sed_bank_side& s = rec.left;
        s.sta_top = s.sta_top_org = top_ft * 0.3048;
        s.sta_toe = s.sta_toe_org = toe_ft * 0.3048;
        s.vert_max = 3.4e38;
        s.unit_wt_a(1) = 18000.0;
        s.cohesion_a(1) = 5000.0;
        s.phi_a(1) = 0.5;
        s.phi_b_a(1) = 0.0;
        s.tau_c_a(1) = 1.0;
        s.erod_a(1) = k;
        s.d50_mm_a(1) = 0.01;
        s.el_layer_a(1) = 0.0;
        s.el_layer_a(2) = -3.4e38;
        s.unit_wt_0_a(1) = 18000.0;  // the bank's own soil, as the reader gives it
        s.frac_a(1, 3) = 1.0;
        rec.input.gw_coef_a(1) = 1.0;
        rec.el_gw = 0.0;
        xs_sed.is_bank = true;
        xs_sed.i_bank = 1;
        xs_sed.node = 1;
        xs_sed.length_us_cv = 100.0f;
        xs_sed.length_ds_cv = 100.0f;
    }
    void step() { bank::sed_bank_main(con, set, grade, c_adj, out, xs_sed, mod_sed::class_size_a, sta, mass); }
    sed_bank_xs& rec() { return mod_sed_bank::sed_bank_xs_a(1); }
    const se_data_line& ground() { return mod_data::se_data_a(1).line_a(1); }
};

// A 20 ft (6.1 m) near-vertical cohesive bank, taller than its critical height of 1.9 m.
const pts tall = {{0, 20}, {50, 20}, {60, 20}, {61, 0}, {70, -0.5}, {80, -1}, {150, -1}, {200, 20}};

TEST_F(BankDriver, TallBankFailsAndItsMassEntersTheSectionBalance) {
    section(tall, 60, 61, 1.0e-6);
    step();
    const sed_bank_xs& r = rec();
    EXPECT_LT(r.left.fos, 1.0);
    EXPECT_GT(r.left.mass_fail, 0.0);
    EXPECT_GT(r.left.vol_fail, 0.0);
    // Class 3 holds all the bank material: the balance gets fail + toe, nothing elsewhere.
    EXPECT_REL(mass.mass_bank_a(3), static_cast<float>(r.left.mass_fail + r.left.mass_toe), 1e-5);
    EXPECT_EQ(mass.mass_bank_a(4), 0.0f);
    EXPECT_REL(mod_sed_bank::sed_bank_con.mass_cum_class(3), static_cast<double>(mass.mass_bank_a(3)), 1e-6);
    for (int j = 1; j <= 20; ++j) EXPECT_EQ(r.mass_class(j), 0.0);  // cleared by the packing
    // The top of the bank moved landward in the section's ground line.
    const se_data_line& g = ground();
    bool top_moved = false;
    for (int i = 1; i < g.num; ++i) top_moved = top_moved || (g.el_a(i) > 19.0f && g.el_a(i + 1) < 19.0f && g.sta_a(i) < 59.0f);
    EXPECT_TRUE(top_moved);
    EXPECT_LT(r.left.sta_top, 59.0 * 0.3048);
    EXPECT_LE(g.num, 750);
    for (int i = 2; i <= g.num; ++i) EXPECT_GE(g.sta_a(i), g.sta_a(i - 1) - 1e-3f) << i;
    EXPECT_EQ(r.num_step, 0);  // reset after the failure check
}

TEST_F(BankDriver, ALongFloodUndercutsASlopedBankUntilItFails) {
    // An 8 ft bank sloping at about 53 degrees stands; fast toe erosion steepens it.
    const pts sloped = {{0, 8}, {50, 8}, {60, 8}, {66, 0}, {70, -0.5}, {80, -1}, {150, -1}, {200, 20}};
    section(sloped, 60, 66, 5.0e-6);
    step();
    EXPECT_GT(rec().left.fos, 1.0);
    EXPECT_EQ(rec().left.mass_fail, 0.0);
    EXPECT_GT(rec().left.mass_toe, 0.0);
    int failed_at = 0;
    for (int k = 2; k <= 40 && failed_at == 0; ++k) {
        step();
        if (rec().left.mass_fail > 0.0) failed_at = k;
    }
    EXPECT_GT(failed_at, 1);
    EXPECT_LT(rec().left.fos, 1.0);
}

TEST_F(BankDriver, ReachedStopDateZeroesTheBanksResults) {
    section(tall, 60, 61, 1.0e-6);
    rec().left.is_stop = true;
    rec().left.jday_stop = 1;  // long past
    rec().left.fos = 7.0;
    const pts before = [&] {
        pts p;
        for (int i = 1; i <= ground().num; ++i) p.emplace_back(ground().sta_a(i), ground().el_a(i));
        return p;
    }();
    step();
    EXPECT_EQ(rec().left.fos, 0.0);
    EXPECT_EQ(mass.mass_bank_a(3), 0.0f);
    ASSERT_EQ(ground().num, static_cast<int32_t>(before.size()));  // unchanged (the filter keeps it)
    for (int i = 1; i <= ground().num; ++i) EXPECT_EQ(ground().sta_a(i), before[static_cast<std::size_t>(i - 1)].first);
}

TEST_F(BankDriver, FailureCheckEveryThirdIncrement) {
    section(tall, 60, 61, 1.0e-6);
    mod_sed_bank::sed_bank_time_steps_bank = 3;
    rec().input.fos = -1.0;
    step();
    step();
    EXPECT_EQ(rec().left.fos, -1.0);  // no check yet: the working bank's last value
    EXPECT_EQ(rec().num_step, 2);
    step();
    EXPECT_LT(rec().left.fos, 1.0);
    EXPECT_EQ(rec().num_step, 0);
    mod_sed_bank::sed_bank_time_steps_bank = 1;
}

}  // namespace bank_driver_tests
}  // namespace wep
