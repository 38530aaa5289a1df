// Per-profile structure arrays, the grow-only breach table and the calibration regions.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "state/profile_results.h"
#include "test_util.h"

namespace wep {
namespace {

// Extents come from the size record; gate arrays have 20 groups per inline and lateral structure.
TEST(ProfileResults, ExtentsFromSize) {
    mod_data::size = size_rec{};
    mod_data::size.num_prof = 2;
    mod_data::size.num_store = 3;
    mod_data::size.num_i_weir = 1;
    mod_data::size.num_l_weir = 2;
    mod_data::size.num_pump = 1;
    mod_profile::md_prof_init();
    EXPECT_EQ(mod_profile::prof_name_a.size(), 2);
    EXPECT_EQ(mod_profile::store_wsel_prof_a.extent(2), 3);
    EXPECT_EQ(mod_profile::gate_open_prof_a.extent(2), 60);
    EXPECT_EQ(mod_profile::pump_num_prof_on_a.extent(2), 20);
    // No inline or lateral structures: gate arrays with an empty second dimension.
    mod_data::size.num_i_weir = 0;
    mod_data::size.num_l_weir = 0;
    mod_profile::md_prof_init();
    EXPECT_EQ(mod_profile::gate_num_prof_a.extent(2), 0);
    EXPECT_EQ(mod_profile::gate_num_prof_a.extent(1), 2);
}

// Grow-only: same or fewer breaches keep table and contents; more breaches or profiles rebuild it.
TEST(ProfileResults, BreachTableGrowsOnly) {
    mod_data::size = size_rec{};
    mod_data::size.num_prof = 2;
    mod_profile::md_prof_levee_breach_init(0);
    ASSERT_EQ(mod_profile::levee_breach_prof_a.size(), 1);  // at least one record
    mod_profile::levee_breach_prof_a(1).width_prof_a(2) = 30.0f;
    mod_profile::md_prof_levee_breach_init(1);
    mod_profile::md_prof_levee_breach_init(0);
    EXPECT_FLOAT_EQ(mod_profile::levee_breach_prof_a(1).width_prof_a(2), 30.0f);
    mod_profile::md_prof_levee_breach_init(3);
    EXPECT_EQ(mod_profile::levee_breach_prof_a.size(), 3);
    EXPECT_EQ(mod_profile::levee_breach_prof_a(3).is_pipe_prof_a.size(), 2);
    mod_data::size.num_prof = 4;
    mod_profile::md_prof_levee_breach_init(2);
    EXPECT_EQ(mod_profile::levee_breach_prof_a.size(), 2);
    EXPECT_EQ(mod_profile::levee_breach_prof_a(1).width_prof_a.size(), 4);
}

// Values not given become undefined: widths <= 0 (with bottom and top unless piping),
// the piping top of a profile that is not piping, side slopes <= 0 (< 0 when active).
TEST(ProfileResults, BreachValuesNormalised) {
    mod_data::size = size_rec{};
    mod_data::size.num_prof = 3;
    mod_profile::md_prof_levee_breach_init(5);  // a fresh table of 5 records
    levee_breach_prof& b = mod_profile::levee_breach_prof_a(1);
    // profile 1: open, active, zero side slope allowed
    b.width_prof_a(1) = 50.0f; b.bottom_prof_a(1) = 10.0f; b.pipe_top_prof_a(1) = 15.0f;
    b.ss_left_prof_a(1) = 0.0f; b.ss_right_prof_a(1) = -1.0f;
    b.is_active_prof_a(1) = true; b.is_pipe_prof_a(1) = false;
    // profile 2: no width, not piping
    b.width_prof_a(2) = 0.0f; b.bottom_prof_a(2) = 10.0f; b.pipe_top_prof_a(2) = 15.0f;
    b.ss_left_prof_a(2) = 0.0f; b.ss_right_prof_a(2) = 2.0f;
    b.is_active_prof_a(2) = false; b.is_pipe_prof_a(2) = false;
    // profile 3: piping without width keeps bottom and top
    b.width_prof_a(3) = -1.0f; b.bottom_prof_a(3) = 10.0f; b.pipe_top_prof_a(3) = 15.0f;
    b.ss_left_prof_a(3) = 1.0f; b.ss_right_prof_a(3) = 1.0f;
    b.is_active_prof_a(3) = false; b.is_pipe_prof_a(3) = true;
    for (int k = 2; k <= 5; ++k) {
        levee_breach_prof& o = mod_profile::levee_breach_prof_a(k);
        for (int p = 1; p <= 3; ++p) {
            o.width_prof_a(p) = 1.0f;
            o.ss_left_prof_a(p) = o.ss_right_prof_a(p) = 1.0f;
            o.is_active_prof_a(p) = o.is_pipe_prof_a(p) = false;
        }
    }
    mod_profile::levee_breach_prof_normalise();
    EXPECT_FLOAT_EQ(b.width_prof_a(1), 50.0f);
    EXPECT_FLOAT_EQ(b.pipe_top_prof_a(1), undefined);
    EXPECT_FLOAT_EQ(b.ss_left_prof_a(1), 0.0f);
    EXPECT_FLOAT_EQ(b.ss_right_prof_a(1), undefined);
    EXPECT_FLOAT_EQ(b.width_prof_a(2), undefined);
    EXPECT_FLOAT_EQ(b.bottom_prof_a(2), undefined);
    EXPECT_FLOAT_EQ(b.ss_left_prof_a(2), undefined);
    EXPECT_FLOAT_EQ(b.ss_right_prof_a(2), 2.0f);
    EXPECT_FLOAT_EQ(b.width_prof_a(3), undefined);
    EXPECT_FLOAT_EQ(b.bottom_prof_a(3), 10.0f);
    EXPECT_FLOAT_EQ(b.pipe_top_prof_a(3), 15.0f);
}

// Calibration regions: defaults, band arrays filled with undefined, error measure per observation.
TEST(CalibrationTables, RegionsAndObservationErrors) {
    mod_cal::mod_cal_alloc_mann_cal(2);
    EXPECT_EQ(mod_cal::mann_cal_a.size(), 2);
    EXPECT_FALSE(mod_cal::mann_cal_a(2).xs_node_a.allocated());
    mod_cal::mod_cal_alloc_mann_cal_hydro(1, 1, 10, 4, 1);
    const mann_cal& m = mod_cal::mann_cal_a(1);
    EXPECT_EQ(m.num_obs, 10);
    EXPECT_EQ(m.num_band, 4);
    EXPECT_FLOAT_EQ(m.band_err_prev_a(4), undefined);
    mod_cal::mod_cal_alloc_mann_cal_prof(2, 3, 2, 5);
    EXPECT_EQ(mod_cal::mann_cal_a(2).num_pair, 2);
    EXPECT_EQ(mod_cal::mann_cal_a(2).is_prof_a.size(), 5);
    mod_cal::is_average_error = true;
    EXPECT_FLOAT_EQ(mod_cal::cal_obs_error(10.0f, 12.0f), -2.0f);
    mod_cal::is_average_error = false;
    EXPECT_FLOAT_EQ(mod_cal::cal_obs_error(10.0f, 12.0f), -4.0f);
    EXPECT_FLOAT_EQ(mod_cal::cal_obs_error(10.0f, 2.0e38f), 0.0f);
    EXPECT_FLOAT_EQ(mod_cal::cal_obs_error(10.0f, -901.0f), 0.0f);
    EXPECT_REL(mod_cal::cal_obs_error(10.0f, -900.4f), 910.4 * 910.4, 1e-5);  // outside the -901 band
    mod_cal::mann_cal_a.deallocate();
}

}  // namespace
}  // namespace wep
