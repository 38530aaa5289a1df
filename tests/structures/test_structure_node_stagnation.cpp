// Stagnation points of multiple openings on sections of uniform conveyance (10 cfs per ft
// from station 0 to 300); truth: the station where the share of the conveyance is reached.
#include <gtest/gtest.h>

#include "structures/structure_node_stagnation.h"
#include "test_util.h"

namespace wep {
namespace {

section_conveyance uniform(float k_total = 3000.0f) {
    section_conveyance s;
    s.k_total = k_total;
    s.sta_first = 0.0f;
    s.sta_last = 300.0f;
    s.station_at = [k_total](float start, float k) { return start + k / (k_total / 300.0f); };
    return s;
}

ib_c node(std::initializer_list<int> types) {
    ib_c c;
    c.is_st_frozen = c.is_st_fixed = false;
    for (int t : types) {
        c.type[c.n_open] = t;
        c.is_flow[c.n_open] = true;
        ++c.n_open;
    }
    c.q_total = 300.0f;
    return c;
}

TEST(StructureNodeStagnation, PlacedByConveyanceShare) {
    struct Case {
        const char* what;
        float q0;        // flow of bridge 1 out of 300
        float want_ds;   // downstream stagnation station
        bool limited;
    } cases[] = {
        {"share inside the limits", 120, 120, false},
        {"share right of bridge 1's limit", 240, 160, true},
        {"share left of bridge 2's left limit", 30, 80, true},
    };
    for (const Case& k : cases) {
        ib_c c = node({open_bridge, open_bridge});
        c.lim[0] = {0, 170, 0, 160};
        c.lim[1] = {70, 300, 80, 300};
        c.q[0] = k.q0, c.q[1] = 300.0f - k.q0;
        place_stagnation(c, 2, uniform(), uniform());
        EXPECT_ABS(c.st[0].ds_r, k.want_ds, 1e-3) << k.what;
        EXPECT_ABS(c.st[1].ds_l, k.want_ds, 1e-3) << k.what;
        EXPECT_EQ(c.st[1].ds_r, 300.0f) << k.what;
        EXPECT_EQ(c.is_ds_limited, k.limited) << k.what;
        // Upstream the same share, held between 70 and 170 without the switch.
        EXPECT_ABS(c.st[0].us_r, std::min(std::max(k.q0, 70.0f), 170.0f), 1e-3) << k.what;
    }
}

TEST(StructureNodeStagnation, ConveyanceOpeningsAndDryOpenings) {
    // A conveyance opening between two bridges keeps its limits; the bridge to its right
    // starts at them.
    ib_c c = node({open_bridge, open_conveyance, open_bridge});
    c.lim[0] = {0, 100, 0, 100};
    c.lim[1] = {100, 200, 100, 200};
    c.lim[2] = {200, 300, 200, 300};
    c.q = {100, 100, 100};
    place_stagnation(c, 3, uniform(), uniform());
    EXPECT_EQ(c.st[1].us_l, 100.0f);
    EXPECT_EQ(c.st[1].ds_r, 200.0f);
    EXPECT_EQ(c.st[2].us_l, 200.0f);
    EXPECT_EQ(c.st[0].us_r, 100.0f);  // neighbour is a conveyance opening: own right limit

    // A dry opening between two flowing ones: the right one starts at its own left limits.
    ib_c d = node({open_culvert, open_culvert, open_culvert});
    d.lim = c.lim;
    d.is_flow[1] = false;
    d.q = {150, 0, 150};
    place_stagnation(d, 2, uniform(), uniform());
    EXPECT_EQ(d.st[0].us_r, 100.0f);
    EXPECT_EQ(d.st[2].us_l, 200.0f);
    EXPECT_EQ(d.st[2].ds_l, 200.0f);

    // No usable conveyance downstream: the point sits at the right neighbour's left limit.
    ib_c e = node({open_bridge, open_bridge});
    e.lim[0] = {0, 170, 0, 160};
    e.lim[1] = {70, 300, 80, 300};
    e.q = {120, 180};
    place_stagnation(e, 2, uniform(), uniform(0.01f));
    EXPECT_EQ(e.st[0].ds_r, 80.0f);

    // One opening flows: it spans to its dry neighbours' limits, or the section ends.
    ib_c f = node({open_bridge, open_bridge, open_bridge});
    f.lim = c.lim;
    f.is_flow = {false, true, false};
    place_stagnation(f, 1, uniform(), uniform());
    EXPECT_EQ(f.st[1].us_l, 100.0f);
    EXPECT_EQ(f.st[1].us_r, 200.0f);
    ib_c g = node({open_bridge});
    g.is_st_frozen = true;
    place_stagnation(g, 1, uniform(), uniform());
    EXPECT_EQ(g.st[0].us_l, 0.0f);
    EXPECT_EQ(g.st[0].ds_r, 300.0f);
}

}  // namespace
}  // namespace wep
