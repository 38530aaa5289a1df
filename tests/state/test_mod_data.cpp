// md_init: extents from the size record, initial contents, and a second call.
#include <gtest/gtest.h>

#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/rules.h"
#include "test_util.h"

namespace wep {
namespace {

size_rec small_size() {
    size_rec z;
    z.num_node = 5;
    z.num_xs = 4;
    z.num_xs_pier = 0;
    z.num_se = 30;
    z.num_mann = 12;
    z.num_prof = 3;
    z.num_q_change = 2;
    z.num_coef = 2;
    z.num_weir = 3;
    z.num_wsel_chg = 2;
    z.num_io_encr = 3;
    z.num_wsel_obs = 2;
    z.num_q_dist = 2;
    z.num_reach = 1;
    return z;
}

// Extents follow the size record; a plan without piers still gets one pier_line element.
TEST(MdInit, ExtentsFromSize) {
    mod_data::size = small_size();
    mod_data::npr = 7;
    mod_data::md_init();
    using namespace mod_data;
    EXPECT_EQ(npr, 1);
    EXPECT_EQ(node_a.size(), 5);
    EXPECT_EQ(un_bck_log_a.extent(1), 9);
    EXPECT_EQ(un_bck_log_a.extent(2), 5);
    EXPECT_EQ(se_sta_a.size(), 30);
    EXPECT_EQ(se_pt_a.size(), 2 * 3 * 4);
    EXPECT_EQ(pier_line_a.size(), 1);     // raised to at least 1
    EXPECT_EQ(clip_ap.size(), 0);         // not raised here (the size reader raises num_xs_pier)
    EXPECT_EQ(levee_a.extent(1), 3);
    EXPECT_EQ(levee_a.extent(2), 4);
    EXPECT_EQ(q_a.extent(1), 2);
    EXPECT_EQ(q_a.extent(2), 3);
    EXPECT_EQ(wsel_chg_pt_a.lbound(2), 0);  // column 0 holds the node numbers
    EXPECT_EQ(wsel_chg_pt_a.ubound(2), 3);
    EXPECT_EQ(q_dist_pt_a.extent(1), 5);
    EXPECT_EQ(mann_pt_a.extent(1), 4);
    EXPECT_EQ(var_get_misc_a.size(), var_get_misc_max);
    EXPECT_EQ(old_river.frac_prof_a.size(), 3);
    EXPECT_EQ(wsprof_ice.size(), 4);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(num_se_a(k), 0);
        EXPECT_EQ(in_rc_pt_a(k), 0);
        EXPECT_FALSE(is_egcont_a(k));
        EXPECT_FALSE(levee_a(1, k).is_l);
    }
}

// Every weir knows its own index before the geometry file is read.
TEST(MdInit, WeirsKnowTheirIndex) {
    mod_data::size = small_size();
    mod_data::md_init();
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(mod_data::weir_i_a(k).nwc, k);
}

// Per-profile parts inside elements: allocated for entries 1..count (the +1 counts included).
TEST(MdInit, PerProfilePartsAndSecondCall) {
    mod_data::size = small_size();
    mod_data::md_init();
    using namespace mod_data;
    ASSERT_EQ(io_encr_a.size(), 3);
    EXPECT_EQ(io_encr_a(1).val_a.extent(1), 2);
    EXPECT_EQ(io_encr_a(1).val_a.extent(2), 3);
    EXPECT_EQ(io_encr_a(3).method_a.size(), 3);
    EXPECT_FALSE(io_encr_a(2).is_encr_a(3));
    EXPECT_EQ(wsel_obs_a(2).wsel_a.size(), 3);
    // Data stored before a second call are gone; the new extents come from the new size.
    node_a(1).ns = 99;
    io_encr_a(1).is_encr_a(1) = true;
    mod_data::size.num_prof = 5;
    mod_data::size.num_node = 2;
    npr = 4;
    mod_data::md_init();
    EXPECT_EQ(npr, 1);
    EXPECT_EQ(node_a.size(), 2);
    EXPECT_EQ(node_a(1).ns, 0);
    EXPECT_FALSE(io_encr_a(1).is_encr_a(1));
    EXPECT_EQ(io_encr_a(1).is_encr_a.size(), 5);
}

// Negative counts give empty arrays, never a failure.
TEST(MdInit, NegativeCountsGiveEmptyArrays) {
    size_rec z = small_size();
    z.num_node = -3;
    z.num_mann = -1;
    mod_data::size = z;
    mod_data::md_init();
    EXPECT_EQ(mod_data::node_a.size(), 0);
    EXPECT_EQ(mod_data::mann_sta_a.size(), 0);
    EXPECT_TRUE(mod_data::node_a.allocated());
}

// Metric unit factors and labels, and the way back to US customary.
TEST(UnitFactors, MetricAndCustomary) {
    mod_data::set_unit_factors(true);
    EXPECT_FLOAT_EQ(mod_data::si_feet, 0.3048f);
    EXPECT_FLOAT_EQ(mod_data::s_si_cfs, 0.02831684f);
    EXPECT_FLOAT_EQ(mod_data::si_tons, 0.9091f);
    EXPECT_EQ(mod_data::si_ch_cfs, "m3/s");
    mod_data::set_unit_factors(false);
    EXPECT_FLOAT_EQ(mod_data::si_feet, 1.0f);
    EXPECT_EQ(mod_data::si_ch_area, "sq ft");
}

// The count records hold 46 and 35 four-byte integers.
TEST(CountRecords, Sizes) {
    static_assert(sizeof(size_rec) == 46 * 4);
    static_assert(sizeof(total_rec) == 35 * 4);
    SUCCEED();
}

}  // namespace
}  // namespace wep
