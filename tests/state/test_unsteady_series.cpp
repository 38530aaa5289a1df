// Unsteady boundary series: table allocators, series allocators and the search position.
#include <gtest/gtest.h>

#include "state/unsteady_series.h"
#include "test_util.h"

using namespace wep;
namespace ud = wep::mod_un_data;

// hydro_a has one entry more than num_hydro, with the stated initial fields;
// truth: the allocator table.
TEST(UnsteadySeries, HydroTableExtentAndInit) {
    ud::size_un.num_hydro = 0;
    ud::mod_size_un_alloc_hydro();
    ASSERT_TRUE(ud::hydro_a.allocated());
    EXPECT_EQ(ud::hydro_a.size(), 1);
    EXPECT_EQ(ud::hydro_a(1).stage_prev, 3.4e38f);
    EXPECT_FALSE(ud::hydro_a(1).is_precip);

    ud::size_un.num_hydro = 2;
    ud::mod_size_un_alloc_hydro();
    ud::mod_hydro_stage_flow_alloc(1, 4);
    ud::hydro_a(1).flow_a(4) = 5.0f;
    // a second table allocation discards every series read before
    ud::mod_size_un_alloc_hydro();
    EXPECT_EQ(ud::hydro_a.size(), 3);
    EXPECT_FALSE(ud::hydro_a(1).flow_a.allocated());

    ud::size_un.num_hydro = -1;
    ud::mod_size_un_alloc_hydro();
    EXPECT_FALSE(ud::hydro_a.allocated());
}

// Count 0 leaves the other tables unallocated, also after an earlier allocation.
TEST(UnsteadySeries, ZeroCountsLeaveTablesUnallocated) {
    ud::size_un.num_reach = 2;
    ud::size_un.num_lat = 3;
    ud::mod_size_un_alloc_reach_un();
    ud::mod_size_un_alloc_hydro_lat();
    EXPECT_EQ(ud::reach_un_a.size(), 2);
    EXPECT_FALSE(ud::reach_un_a(2).is_modpuls_reach);
    ud::size_un.num_reach = 0;
    ud::size_un.num_lat = 0;
    ud::mod_size_un_alloc_reach_un();
    ud::mod_size_un_alloc_hydro_lat();
    EXPECT_FALSE(ud::reach_un_a.allocated());
    EXPECT_FALSE(ud::hydro_lat_a.allocated());
}

// Lateral series: a second call replaces the series and clears the flows; a
// non-positive point count gives empty arrays.
TEST(UnsteadySeries, LateralSeriesReallocates) {
    ud::size_un.num_lat = 1;
    ud::mod_size_un_alloc_hydro_lat();
    ud::mod_hydro_lat_alloc(1, 3);
    ud::hydro_lat_a(1).flow_a(2) = 8.0f;
    ud::mod_hydro_lat_alloc(1, 5);
    EXPECT_EQ(ud::hydro_lat_a(1).flow_a.size(), 5);
    EXPECT_EQ(ud::hydro_lat_a(1).flow_a(2), 0.0f);
    ud::mod_hydro_lat_alloc(1, -2);
    EXPECT_EQ(ud::hydro_lat_a(1).time_a.size(), 0);
}

// mod_size_un_init clears every count before num_ics and keeps num_ics.
TEST(UnsteadySeries, SizeInitKeepsSectionCount) {
    ud::size_un.num_other = 4;
    ud::size_un.num_ics = 9;
    ud::mod_size_un_init();
    EXPECT_EQ(ud::size_un.num_other, 0);
    EXPECT_EQ(ud::size_un.num_ics, 9);
}

// The search position only moves forward and brackets t; the value is linear in the
// bracket; truth: hand-computed interpolation on a 4-point series.
TEST(UnsteadySeries, SearchPositionAndInterpolation) {
    Array1<float> time{0.0f, 1.0f, 2.0f, 4.0f};
    Array1<float> val{10.0f, 20.0f, 40.0f, 0.0f};
    int32_t pt = 2;
    struct Case {
        float t;
        int32_t pt;
        float v;
    };
    const Case cases[] = {
        {0.5f, 2, 15.0f}, {1.0f, 2, 20.0f}, {1.5f, 3, 30.0f}, {3.0f, 4, 20.0f}, {4.0f, 4, 0.0f},
    };
    for (const auto& c : cases) {
        series_advance(time, 4, pt, c.t);
        EXPECT_EQ(pt, c.pt) << "t " << c.t;
        EXPECT_ABS(series_interpolate(time, val, pt, c.t), c.v, 1e-5) << "t " << c.t;
    }
    // an earlier time never moves it back
    series_advance(time, 4, pt, 0.2f);
    EXPECT_EQ(pt, 4);
    // a jump over several points lands on the first point later than t
    pt = 2;
    series_advance(time, 4, pt, 3.5f);
    EXPECT_EQ(pt, 4);
}
