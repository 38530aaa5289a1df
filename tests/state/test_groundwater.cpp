// Per-reach groundwater hydrograph lists.
#include <gtest/gtest.h>

#include "state/groundwater.h"

using namespace wep;

// New records start empty; the hydrograph list has shape (2, n); a second table
// allocation discards the lists; truth: the allocator contract.
TEST(Groundwater, Allocation) {
    mod_openmi::mod_gw_omi_alloc(2);
    EXPECT_EQ(mod_openmi::gw_omi_a(2).num_hydro, 0);
    EXPECT_FALSE(mod_openmi::gw_omi_a(2).hydro_xs_a.allocated());
    mod_openmi::mod_gw_omi_hydro_alloc(2, 3);
    EXPECT_EQ(mod_openmi::gw_omi_a(2).hydro_xs_a.extent(1), 2);
    EXPECT_EQ(mod_openmi::gw_omi_a(2).hydro_xs_a.extent(2), 3);
    mod_openmi::mod_gw_omi_alloc(2);
    EXPECT_FALSE(mod_openmi::gw_omi_a(2).hydro_xs_a.allocated());
    mod_openmi::mod_gw_omi_alloc(-1);
    EXPECT_EQ(mod_openmi::gw_omi_a.size(), 0);
}
