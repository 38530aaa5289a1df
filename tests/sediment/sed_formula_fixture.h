// Shared set-up of the sediment formula tests: gravity, the built-in grain classes,
// quartz specific gravity and the unit weight of water, restored after each test.
#pragma once

#include <gtest/gtest.h>

#include "state/mod_sed.h"
#include "state/mod_data.h"

namespace wep::test {

class SedFormula : public ::testing::Test {
protected:
    void SetUp() override {
        gravity_ = mod_data::gravity;
        classes_ = mod_sed::class_size_a;
        sg_ = mod_sed::g_spec_g_a;
        gamma_ = mod_sed::unit_wt_water;
        geo_ = mod_sed::is_pf_geo_mean;
        mod_data::gravity = 32.174f;
        mod_sed::class_size_a = mod_sed::sed_class_size_initial();
        mod_sed::g_spec_g_a.fill(2.65f);
        mod_sed::unit_wt_water = 62.4f;
        mod_sed::is_pf_geo_mean = false;
    }
    void TearDown() override {
        mod_data::gravity = gravity_;
        mod_sed::class_size_a = classes_;
        mod_sed::g_spec_g_a = sg_;
        mod_sed::unit_wt_water = gamma_;
        mod_sed::is_pf_geo_mean = geo_;
    }
    static constexpr double g = 32.174;  // ft/s2 as set above

private:
    float gravity_ = 0.0f;
    Fixed1<sed_class_size, 20> classes_;
    Fixed1<float, 21> sg_;
    float gamma_ = 0.0f;
    bool geo_ = false;
};

}  // namespace wep::test
