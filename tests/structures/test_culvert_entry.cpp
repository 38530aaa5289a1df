// Entry of a culvert crossing: zero and negative flow, road weir only (filled barrels,
// barrels cut off by encroachments, barrels shut), two identical groups, and reverse flow.
// Truth: the broad-crested weir C L H^1.5 by hand, symmetry, and round trips of the
// reversal.
#include <cmath>
#include <memory>

#include "structures/culvert_entry_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::culvert_crossing;
using test::make_group;

// A negative flow is computed with its size and the caller sees the positive value.
TEST(CulvertEntry, NegativeFlowTakesItsSize) {
    auto a = std::make_unique<culvert_crossing>();
    auto b = std::make_unique<culvert_crossing>();
    a->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    b->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    float qa = -120.0f, qb = 120.0f;
    const float ea = a->run(qa, 101.0f), eb = b->run(qb, 101.0f);
    EXPECT_EQ(qa, 120.0f);
    EXPECT_EQ(ea, eb);
    EXPECT_GT(ea, 101.0f);
    EXPECT_EQ(a->out.cuv.r4(1), 120.0f);
    EXPECT_TRUE(a->out.clvrt[0].l4(96));  // the group has a result
}

// Road weir only: with every barrel out of service the road carries the flow, and the
// energy is the crest plus the head of Q = C L H^1.5 (approach velocity in the energy).
// The upstream water surface is computed even when not asked for.
TEST(CulvertEntry, RoadWeirOnly) {
    enum Way { filled, encroached };
    for (Way way : {filled, encroached}) {
        auto k = std::make_unique<culvert_crossing>(97.5f, 104.0f);
        clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
        g.sta_us(1) = g.sta_ds(1) = 30.0f;
        if (way == filled) {
            g.is_filled = true;
            g.depth_fill = 4.0f;
            g.rise_eff = 0.0f;
        }
        k->add_group(g);
        if (way == encroached) {
            k->x.is_encr = true;
            k->x.sta_enc_l_us = 40.0f;  // barrel centreline left of the left encroachment
        }
        float q = 300.0f;
        const float e = k->run(q, 100.0f);
        const double h = std::pow(300.0 / (2.6 * 59.98), 2.0 / 3.0);
        EXPECT_ABS(e, 104.0 + h, 0.02) << way;
        EXPECT_TRUE(k->out.cuv.l4(36)) << way;  // road weir only
        EXPECT_EQ(k->out.cuv.r4(1), k->wo.q) << way;
        EXPECT_LT(k->out.cuv.r4(8), e) << way;  // the water surface lies below the energy
        if (way == encroached) {
            EXPECT_EQ(k->gi[0].num_barrel_c, 0);
        }
    }
}

// Barrels shut to positive flow: the crossing reports road-weir-only flow.
TEST(CulvertEntry, ShutBarrelsPassOnlyTheRoadWeir) {
    auto k = std::make_unique<culvert_crossing>(97.5f, 104.0f);
    k->add_group(make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f));
    k->x.is_shut_pos = true;
    k->x.eg_us = 106.0f;
    k->x.eg_ds = k->x.ws_ds = 100.0f;
    float q = 300.0f;
    k->run(q, 100.0f);
    EXPECT_TRUE(k->out.cuv.l4(36));
    EXPECT_TRUE(k->out.cuv.l4(34));
}

// Two identical groups of three barrels share the flow equally (the shares add up to the
// flow); with the tailwater over the crown both run full and the crossing's volume is one
// full barrel of each group (not multiplied by the barrels).
TEST(CulvertEntry, TwoIdenticalGroups) {
    auto k = std::make_unique<culvert_crossing>();
    clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
    g.num_barrel = g.num_barrel_c = 3;
    k->add_group(g);
    k->add_group(g);
    float q = 360.0f;
    k->run(q, 104.0f);
    EXPECT_REL(k->go[0].q_group, 180.0f, 1e-3);
    EXPECT_REL(k->go[1].q_group, 180.0f, 1e-3);
    EXPECT_ABS(k->go[0].eg, k->go[1].eg, 0.01);
    EXPECT_REL(k->out.cuv.r4(22), 2 * 24.0 * 100.0, 1e-4);
}

// Reverse flow in an unsteady run: the downstream side stands higher than the given
// upstream stage, so the computation runs the other way; the outputs carry negative flows,
// exchanged ends and reversed stations, and the caller's groups are back as they came in.
TEST(CulvertEntry, ReverseFlowMirrors) {
    auto k = std::make_unique<culvert_crossing>();
    const clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.5f);
    k->add_group(g);
    k->jc.is_unsteady = true;
    k->x.us_mode = 3;
    k->x.us_value = 101.0f;
    float q = 100.0f;
    k->run(q, 103.0f);
    EXPECT_TRUE(k->x.is_reverse);
    EXPECT_EQ(k->out.cuv.r4(1), -100.0f);
    EXPECT_LT(k->out.clvrt[0].r4(1), 0.0f);
    EXPECT_LT(k->out.clvrt[0].r4(16), 0.0f);  // inlet velocity
    EXPECT_EQ(k->out.clvrt[0].r4(29), 100.0f);  // inverts back in the entry orientation
    EXPECT_EQ(k->out.clvrt[0].r4(30), 99.5f);
    EXPECT_EQ(k->out.clvrt[0].r4(31), 100.0f);  // stations reversed: the first is the far end
    EXPECT_EQ(k->out.clvrt[0].r4(46), 0.0f);
    EXPECT_EQ(k->gi[0], g);
    EXPECT_EQ(k->ds->se.el(3), 97.5f);
}

}  // namespace
}  // namespace wep
