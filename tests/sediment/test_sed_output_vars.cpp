// Sediment output variables: the switches chosen from the log level and the catalogue's
// titles, unit texts and value counts. Truth: the catalogue's conditions and titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "state/mod_sed.h"
#include "sediment/sed_output_vars.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/run_options.h"

namespace wep {
namespace {

using namespace mod_sed;

struct Entry {
    std::string title, unit;
    bool is_cls;
};

class SedOutputVars : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        ms_init(1, 1, 1);
        sed_con.class_first = 1;
        sed_con.class_last = 5;
    }
    std::vector<Entry> entries() {
        std::vector<Entry> r;
        sed_qw_catalogue(sed_con, nullptr, [&](const sed_qw_item& it) { r.push_back({it.title, it.unit, it.is_cls}); });
        return r;
    }
    std::vector<std::string> titles() {
        std::vector<std::string> r;
        for (const Entry& e : entries()) r.push_back(e.title);
        return r;
    }
    bool has(const std::string& t) {
        const auto v = titles();
        return std::find(v.begin(), v.end(), t) != v.end();
    }
    const Entry* find(const std::string& t) {
        static std::vector<Entry> keep;
        keep = entries();
        for (const Entry& e : keep)
            if (e.title == t) return &e;
        return nullptr;
    }
    void level(int n) {
        qw_sed_log_level = n;
        jobinit_sed_qw_switches(sed_con);
    }
};

// Level 1, Thomas, 5 classes: rows 1, 4, 5, 6, 12 and 20 only, no class values.
TEST_F(SedOutputVars, LevelOneThomas) {
    sed_con.is_thomas = true;
    level(1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Ch Invert El", "Wsel", "Observed Data", "Invert Change",
                                                  "Mass Bed Change Cum: All", "Long. Cum Mass change"}));
    EXPECT_EQ(sed_qw_num_values(sed_con), 6);
    level(0);
    EXPECT_EQ(sed_qw_num_values(sed_con), 0);
    EXPECT_EQ(sed_con.out_a, sed_out_switch{});
}

// Level 3, active layer: row 16 on (level 5 for the others); rows 24 and 39 replace 23 and 38.
TEST_F(SedOutputVars, LevelThreeActiveLayer) {
    sed_con.is_active_layer = true;
    level(3);
    EXPECT_TRUE(has("Mass Out Cum: All"));
    EXPECT_TRUE(has("d50 Active") && has("d90 Active") && has("d10 Inactive"));
    EXPECT_FALSE(has("d50 Cover") || has("d90 Cover"));
    sed_con.is_active_layer = false;
    sed_con.is_copeland = true;
    level(3);
    EXPECT_FALSE(has("Mass Out Cum: All"));
    EXPECT_TRUE(has("d50 Cover") && has("d10 Subsurface"));
    EXPECT_FALSE(has("d50 Active"));
}

// Level 6 with a bank model and 20 classes: row 32 adds 13 values, row 31 adds 21.
TEST_F(SedOutputVars, LevelSixBankCounts) {
    sed_con.class_first = 1;
    sed_con.class_last = 20;
    sed_con.is_thomas = true;
    level(6);
    const int32_t without = sed_qw_num_values(sed_con);
    sed_con.is_bank = true;
    level(6);
    EXPECT_EQ(sed_qw_num_values(sed_con) - without, 13 + 21);
    const Entry* e = find("BSTEM All");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->is_cls);
    EXPECT_EQ(find("L Factor of Safety")->unit, "Decimal Fraction");
    EXPECT_EQ(find("Sed R Moveable Station")->unit, "ft");
}

// Metric with volumes: amounts as volumes in m^3, metric shear and slope, model length text.
TEST_F(SedOutputVars, MetricVolumes) {
    mod_data::is_metric = true;
    mod_data::si_ch_feet = "m";
    mod_data::si_ch_vel = "m/s";
    mod_data::si_ch_cfs = "m3/s";
    sed_con.is_vol_output = true;
    sed_con.is_thomas = true;
    level(6);
    EXPECT_EQ(find("Volume Out: All")->unit, "m^3");
    EXPECT_EQ(find("Volume Capacity: All")->unit, "m^3/day");
    EXPECT_EQ(find("Shear Stress")->unit, "pa");
    EXPECT_EQ(find("EG Slope")->unit, "m/m");
    EXPECT_EQ(find("Ch Invert El")->unit, "m");
    EXPECT_EQ(find("Fall Velocity ave")->unit, "m/sec");
    EXPECT_TRUE(has("Long. Cum Vol change") && has("Long. Cum Vol mov lim") && has("Lat Struc Vol Div"));
    EXPECT_FALSE(has("Mass Out: All"));
}

// The title of row 28 follows the sorting method; the restart's active subsurface wins.
TEST_F(SedOutputVars, SurfaceTitle) {
    sed_con.is_thomas = true;
    level(6);
    EXPECT_TRUE(has("Subsurface: All"));
    sed_con.is_active_layer = true;
    level(6);
    EXPECT_TRUE(has("Active: All"));
    sed_con.is_active_subsurface = true;
    level(6);
    EXPECT_TRUE(has("Active/Subsurface: All"));
}

// The hydraulic exchange file in a run that is not an unsteady sediment run: all off.
TEST_F(SedOutputVars, ExchangeFileRunHasNoSwitches) {
    mod_un_con::is_qw_write = true;
    level(6);
    EXPECT_EQ(sed_con.out_a, sed_out_switch{});
    mod_data::job_c_sav.is_unsteady_sed = true;
    level(6);
    EXPECT_TRUE(sed_con.out_a.is_out_invert);
}

// Class entry titles: the total's title less its last four characters, then I2 / I3.
TEST_F(SedOutputVars, ClassTitles) {
    EXPECT_EQ(sed_qw_class_title("Mass Out: All", 1), "Mass Out: 1");
    EXPECT_EQ(sed_qw_class_title("Mass Out: All", 12), "Mass Out: 12");
    EXPECT_EQ(sed_qw_class_title("Armor Reduction", 1), "Armor Reduc 1");
    EXPECT_EQ(sed_qw_class_title("Fall Velocity ave   ", 10), "Fall Velocity 10");
}

}  // namespace
}  // namespace wep
