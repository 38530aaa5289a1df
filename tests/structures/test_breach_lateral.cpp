// The ground a lateral breach cannot cut below, from the structure's sides (hand values): a
// river's bed is the inverts of its sections at their stations along the structure, a storage
// area's ground its lowest elevation, and where both sides have ground the higher one holds.
#include <gtest/gtest.h>

#include <vector>

#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "structures/breach_lateral.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(LateralBreachGround, BedOfARiverAndLowestElevationOfAStorageArea) {
    // Nodes 2, 3, 5 are the cross sections 1, 2, 3 with inverts 98.8, 98.4 and 99.5 ft.
    mod_tepo::node2ics.allocate(5);
    mod_tepo::node2ics(2) = 1;
    mod_tepo::node2ics(3) = 2;
    mod_tepo::node2ics(5) = 3;
    mod_data::cvar_xs_a.allocate(3);
    mod_data::cvar_xs_a(1).z_min = 98.8f;
    mod_data::cvar_xs_a(2).z_min = 98.4f;
    mod_data::cvar_xs_a(3).z_min = 99.5f;
    mod_data::store_a.allocate(1);
    mod_data::store_a(1).el_min = 98.5f;
    const std::vector<int32_t> hw_node{2, 3}, tw_node{5};
    const std::vector<float> hw_sta{0.0f, 200.0f}, tw_sta{150.0f};

    const lw_ground_side river{true, false, hw_node, hw_sta, 0};
    const lw_ground_side pond{false, true, {}, {}, 1};
    const lw_ground_side none{};
    const lw_ground_side other_river{true, false, tw_node, tw_sta, 0};

    const lw_breach_ground bed = lw_breach_side_ground(river, none);
    ASSERT_EQ(bed.sta, (std::vector<float>{0.0f, 200.0f}));
    EXPECT_EQ(bed.el, (std::vector<float>{98.8f, 98.4f}));
    EXPECT_ABS(bed.at(100.0f), 98.6f, 1e-5);

    // The pond's lowest elevation lies above the river's bed beyond station 150.
    const lw_breach_ground both = lw_breach_side_ground(river, pond);
    EXPECT_ABS(both.at(0.0f), 98.8f, 1e-5);
    EXPECT_ABS(both.at(200.0f), 98.5f, 1e-5);

    const lw_breach_ground level = lw_breach_side_ground(none, pond);
    ASSERT_EQ(level.sta.size(), 1u);
    EXPECT_EQ(level.at(-10.0f), 98.5f);
    EXPECT_EQ(level.at(1000.0f), 98.5f);

    // Two rivers: the higher bed at every section station of either (99.5 beyond the one
    // section of the other river, constant beyond its ends).
    const lw_breach_ground two = lw_breach_side_ground(river, other_river);
    EXPECT_EQ(two.sta, (std::vector<float>{0.0f, 150.0f, 200.0f}));
    EXPECT_EQ(two.el, (std::vector<float>{99.5f, 99.5f, 99.5f}));

    EXPECT_TRUE(lw_breach_side_ground(none, none).empty());
}

}  // namespace
}  // namespace wep
