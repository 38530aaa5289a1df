// Set-up of structure nodes with openings and the checks of their openings; truth: stations
// and rules applied by hand.
#include <gtest/gtest.h>

#include <string>

#include "core/run_stop.h"
#include "structures/structure_node_setup.h"
#include "test_util.h"

namespace wep {
namespace {

// Limits of the openings: a single opening spans its internal sections; several openings are
// trimmed to them and free their stagnation points when limits are not shared.
TEST(StructureNodeSetup, OpeningTables) {
    const face_extent ext{-5, 205, 0, 200};
    ib_c one;
    one.n_open = 1;
    opening_tables(one, ext);
    EXPECT_EQ(one.lim[0].us_l, -5.0f);
    EXPECT_EQ(one.lim[0].ds_r, 200.0f);
    EXPECT_TRUE(one.is_st_fixed);

    struct Case {
        const char* what;
        float mid_ds_r0, mid_ds_l1;
        bool fixed;
    } cases[] = {{"shared limits", 100, 100, true}, {"overlapping limits", 110, 90, false}};
    for (const Case& k : cases) {
        ib_c c;
        c.n_open = 2;
        c.lim[0] = {-50, 100, -50, k.mid_ds_r0};
        c.lim[1] = {100, 300, k.mid_ds_l1, 300};
        opening_tables(c, ext);
        EXPECT_EQ(c.lim[0].us_l, -5.0f) << k.what;
        EXPECT_EQ(c.lim[0].ds_l, 0.0f) << k.what;
        EXPECT_EQ(c.lim[1].us_r, 205.0f) << k.what;
        EXPECT_EQ(c.lim[1].ds_r, 200.0f) << k.what;
        EXPECT_EQ(c.is_st_fixed, k.fixed) << k.what;
        EXPECT_EQ(c.is_st_frozen, k.fixed) << k.what;
    }
}

// Section 4's encroachment offsets laid around section 1's centre, never inside its channel
// nor beyond its ends (section 4: channel 40..60, centre 50; section 1: 0..200, channel 90..110).
TEST(StructureNodeSetup, EncroachmentTransfer) {
    struct Case {
        const char* what;
        encr_pair ds;
        bool is_l, is_r;
        float want_l, want_r;
    } cases[] = {
        {"offsets 30 and 20", {20, 70}, true, true, 70, 120},
        {"offsets past the ends", {-200, 400}, true, true, 0, 200},
        {"offsets inside the channel", {45, 52}, true, true, 90, 110},
        {"right side only", {20, 70}, false, true, -undefined, 120},
    };
    for (const Case& k : cases) {
        const encr_pair us = transfer_encroachment(0, 200, 90, 110, 40, 60, k.ds, k.is_l, k.is_r);
        EXPECT_EQ(us.sta_l, k.want_l) << k.what;
        EXPECT_EQ(us.sta_r, k.want_r) << k.what;
    }
}

// Openings that encroachments leave without flow.
TEST(StructureNodeSetup, BlockedOpenings) {
    const encr_pair us{50, 150}, ds{60, 140};
    EXPECT_TRUE(is_blocked_conveyance({0, 50, 0, 60}, us, ds));     // ends at the left stations
    EXPECT_TRUE(is_blocked_conveyance({0, 80, 0, 55}, us, ds));     // outside downstream only
    EXPECT_FALSE(is_blocked_conveyance({0, 80, 0, 80}, us, ds));
    EXPECT_TRUE(is_blocked_culvert({{40, 100}, {100, 150}}, us, ds));  // each barrel out on one face
    EXPECT_FALSE(is_blocked_culvert({{40, 100}, {150, 140}}, us, ds));  // limits inclusive
    EXPECT_TRUE(is_blocked_bridge(160, 100, true, true, us, ds));
    EXPECT_FALSE(is_blocked_bridge(160, 100, false, true, us, ds));  // upstream face not encroached
}

// Known values over the known downstream energy 105 and water surface 104, and the node
// index movement past the structure.
TEST(StructureNodeSetup, KnownValuesAndNodeStep) {
    struct Case {
        int type;
        float value;
        bool ws, eg;
        float want;
    } cases[] = {{0, 9, false, false, 0}, {1, 9, false, false, 0}, {2, 0.5f, false, true, 105.5f},
                 {3, 107, true, false, 107}, {4, 0.25f, true, false, 104.25f}};
    for (const Case& c : cases) {
        const known_upstream k = upstream_known(c.type, c.value, 105.0f, 104.0f);
        EXPECT_EQ(k.is_ws, c.ws) << c.type;
        EXPECT_EQ(k.is_eg, c.eg) << c.type;
        if (c.ws || c.eg) {
            EXPECT_EQ(k.value, c.want) << c.type;
        }
    }
    EXPECT_EQ(node_step(open_culvert, true, false, false), -1);
    EXPECT_EQ(node_step(open_culvert, false, false, false), 1);
    EXPECT_EQ(node_step(4, true, false, false), -1);
    EXPECT_EQ(node_step(open_bridge, true, true, false), -2);
    EXPECT_EQ(node_step(open_bridge, true, true, true), -3);
    EXPECT_EQ(node_step(open_bridge, false, true, true), 1);
}

// A barrel past the stagnation limits, or a bridge's water's edge past a neighbour's limit,
// stops the run with the two message lines; on the limits they pass.
TEST(StructureNodeSetup, OpeningChecksStop) {
    const open_stations lim{0, 100, 0, 100};
    EXPECT_NO_THROW(check_culvert_barrels({{0, 50}, {100, 100}}, lim));
    {
        test::CaptureOutput out;
        EXPECT_THROW(check_culvert_barrels({{100.001f, 50}}, lim), RunStop);
        EXPECT_NE(out.text().find("STAGNATION POINTS PAST CULVERT CENTERLINE"), std::string::npos);
        EXPECT_NE(out.text().find("PROGRAM ABORTED IN I_CLVRT"), std::string::npos);
    }
    const open_stations prev{-100, 20, -100, 20}, next{80, 200, 80, 200};
    EXPECT_NO_THROW(check_bridge_edges({19.995f, 80.005f, 20, 80}, true, prev, true, next));
    EXPECT_NO_THROW(check_bridge_edges({0, 100, 0, 100}, false, prev, false, next));
    test::CaptureOutput out;
    EXPECT_THROW(check_bridge_edges({20, 80, 20, 80.02f}, true, prev, true, next), RunStop);
    EXPECT_NE(out.text().find("STAGNATION POINTS INSIDE BRIDGE OPENING"), std::string::npos);
    EXPECT_NE(out.text().find("PROGRAM ABORTED IN I_UNIT"), std::string::npos);
}

}  // namespace
}  // namespace wep
