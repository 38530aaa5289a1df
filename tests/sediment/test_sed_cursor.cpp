// Cross-section cursor: single steps through a segment with a bridge (two sections at one
// node), the bridge pass-over, parameter-set tracking, end flags, flow-change flags of the
// neighbours and the neighbour search. Truth: the positions worked out by hand below.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "state/mod_sed.h"
#include "sediment/sed_cursor.h"

namespace wep {
namespace {

using namespace mod_sed;

// Two segments of the two-reach network:
//   segment 1 (reach 1): node 1 sec 1, node 2 sec 2, node 4 bridge secs 3 and 4, node 5 sec 5;
//   segment 2 (reach 2): node 6 sec 6, node 7 sec 7, (inline structure), node 8 sec 8.
// Parameter sets: 1 nodes 1-2, 2 nodes 4-5, 3 nodes 6-8.
class SedCursor : public ::testing::Test {
protected:
    void SetUp() override {
        ms_init_sed_xs(8);
        sed_i_a.allocate(3);
        set_range(1, 1, 2);
        set_range(2, 4, 5);
        set_range(3, 6, 8);
        ms_init_sed_tran(2);
        fill(1, {{1, 1, 0}, {2, 2, 0}, {4, 3, 4}, {5, 5, 0}}, 1, 2);
        fill(2, {{6, 6, 0}, {7, 7, -1}, {8, 8, 0}}, 3, 3);
        sed_xs_a(7).is_struc_ds = true;
        sed_xs_a(8).is_struc_us = true;
        sed_xs_a(3).is_flow_change = true;
    }
    static void set_range(int k, int first, int last) {
        sed_i_a(k).node_first = first;
        sed_i_a(k).node_last = last;
    }
    static void fill(int t, std::initializer_list<std::array<int, 3>> cols, int nsi_first, int nsi_last) {
        ms_init_sed_tran_nsec(t, static_cast<int32_t>(cols.size()));
        sed_tran& tr = sed_con.tran_a(t);
        int c = 0;
        for (const auto& col : cols) {
            ++c;
            for (int r = 1; r <= 3; ++r) tr.sec_a(r, c) = col[r - 1];
        }
        tr.num_sec = c;
        tr.nsi_first = nsi_first;
        tr.nsi_last = nsi_last;
    }
    const sed_tran& seg(int t) const { return sed_con.tran_a(t); }
};

struct Where {
    int pos, row, node, nxs, nsi;
};
void expect_at(const sed_t_ct& ct, Where w) {
    EXPECT_EQ(ct.i_pos, w.pos);
    EXPECT_EQ(ct.i_row, w.row);
    EXPECT_EQ(ct.node, w.node);
    EXPECT_EQ(ct.nxs, w.nxs);
    EXPECT_EQ(ct.nsi, w.nsi);
}

// Single steps down the segment and back up: the bridge node's first section leads to its
// second, the set follows the node, and the steps outside the segment set the end flag
// while node and section stay.
TEST_F(SedCursor, SingleStepsThroughBridgeAndSets) {
    sed_t_ct ct;
    sed_tran_init(seg(1), ct);
    expect_at(ct, {1, 2, 1, 1, 1});
    EXPECT_FALSE(ct.is_end);
    const std::vector<Where> down{{2, 2, 2, 2, 1}, {3, 2, 4, 3, 2}, {3, 3, 4, 4, 2}, {4, 2, 5, 5, 2}};
    for (const Where& w : down) {
        sed_tran_inc(seg(1), ct, sed_i_a, 1);
        SCOPED_TRACE(w.nxs);
        expect_at(ct, w);
        EXPECT_FALSE(ct.is_end);
    }
    sed_tran_inc(seg(1), ct, sed_i_a, 1);  // past the last position
    EXPECT_TRUE(ct.is_end);
    expect_at(ct, {5, 2, 5, 5, 2});
    sed_tran_inc(seg(1), ct, sed_i_a, -1);  // an ended cursor does not move
    expect_at(ct, {5, 2, 5, 5, 2});

    sed_t_ct up;
    sed_tran_init(seg(1), up);
    sed_tran_inc(seg(1), up, sed_i_a, 4);
    expect_at(up, {4, 2, 5, 5, 2});
    const std::vector<Where> back{{3, 3, 4, 4, 2}, {3, 2, 4, 3, 2}, {2, 2, 2, 2, 1}, {1, 2, 1, 1, 1}};
    for (const Where& w : back) {
        sed_tran_inc(seg(1), up, sed_i_a, -1);
        SCOPED_TRACE(w.nxs);
        expect_at(up, w);
    }
    sed_tran_inc(seg(1), up, sed_i_a, -1);  // before position 1
    EXPECT_TRUE(up.is_end);
    expect_at(up, {1, 2, 1, 1, 1});

    // A move of n sections is n single steps; one that runs out stops at the end.
    sed_t_ct far;
    sed_tran_init(seg(1), far);
    sed_tran_inc(seg(1), far, sed_i_a, 9);
    EXPECT_TRUE(far.is_end);
    expect_at(far, {5, 2, 5, 5, 2});
}

// A bridge passed over: one computed section from the section above it is three single
// steps and lands below the bridge; elsewhere it is one step.
TEST_F(SedCursor, BridgePassOverAdvancesThreeSteps) {
    sed_xs_a(2).is_br_pass_ds = true;
    sed_t_ct ct;
    sed_tran_init(seg(1), ct);
    sed_tran_inc_computed(seg(1), ct, sed_i_a);
    expect_at(ct, {2, 2, 2, 2, 1});
    EXPECT_TRUE(ct.is_br_pass_ds);
    sed_tran_inc_computed(seg(1), ct, sed_i_a);
    expect_at(ct, {4, 2, 5, 5, 2});
    EXPECT_FALSE(ct.is_br_pass_ds);
    // Without the flag the bridge's internal sections are visited.
    sed_xs_a(2).is_br_pass_ds = false;
    sed_tran_init(seg(1), ct);
    sed_tran_inc_computed(seg(1), ct, sed_i_a);
    sed_tran_inc_computed(seg(1), ct, sed_i_a);
    expect_at(ct, {3, 2, 4, 3, 2});
}

// Flags: the section's own flags are copied after every move; the flow-change flags of the
// sections one step to either side are refreshed, and at a segment end the section's own
// flag is taken.
TEST_F(SedCursor, FlagsFollowTheSection) {
    sed_xs_a(3).is_bridge_ds = true;
    sed_t_ct ct;
    sed_tran_init(seg(1), ct);
    sed_tran_inc(seg(1), ct, sed_i_a, 1);  // section 2: section 3 below changes flow
    EXPECT_FALSE(ct.is_flow_change);
    EXPECT_FALSE(ct.is_flow_change_us);
    EXPECT_TRUE(ct.is_flow_change_ds);
    sed_tran_inc(seg(1), ct, sed_i_a, 1);  // section 3
    EXPECT_TRUE(ct.is_flow_change);
    EXPECT_TRUE(ct.is_bridge_ds);
    EXPECT_FALSE(ct.is_flow_change_us || ct.is_flow_change_ds);
    sed_tran_inc(seg(1), ct, sed_i_a, 1);  // section 4
    EXPECT_FALSE(ct.is_bridge_ds);
    EXPECT_TRUE(ct.is_flow_change_us);
    EXPECT_FALSE(ct.is_flow_change_ds);
    // At the last section the downstream copy stays on it.
    sed_xs_a(5).is_flow_change = true;
    sed_tran_inc(seg(1), ct, sed_i_a, 1);
    EXPECT_TRUE(ct.is_flow_change_ds);
    // A move by 0 refreshes the flags only.
    sed_xs_a(5).is_struc_ds = true;
    sed_tran_inc(seg(1), ct, sed_i_a, 0);
    expect_at(ct, {4, 2, 5, 5, 2});
    EXPECT_TRUE(ct.is_struc_ds);
}

// The flow-change flags of the neighbours after a move are those of the sections that a
// copy of the cursor reaches in one single step either way (truth: the single steps), at
// every position of both segments, on both sections of the bridge node, forward and back,
// with one section at a time marked as changing flow.
TEST_F(SedCursor, NeighbourFlowFlagsAreThoseOfOneStep) {
    for (int marked = 1; marked <= 8; ++marked) {
        for (int k = 1; k <= 8; ++k) sed_xs_a(k).is_flow_change = k == marked;
        for (int t = 1; t <= 2; ++t) {
            for (int dir : {1, -1}) {
                sed_t_ct ct;
                sed_tran_init(seg(t), ct);
                if (dir < 0) sed_tran_inc(seg(t), ct, sed_i_a, t == 1 ? 4 : 2);  // the last section
                for (int move = 0; move < 6; ++move) {
                    sed_tran_inc(seg(t), ct, sed_i_a, move == 0 ? 0 : dir);
                    sed_t_ct up = ct, down = ct;
                    sed_tran_inc2(seg(t), up, sed_i_a, -1);
                    sed_tran_inc2(seg(t), down, sed_i_a, 1);
                    SCOPED_TRACE(::testing::Message() << "marked " << marked << " segment " << t << " section "
                                                      << ct.nxs << " dir " << dir);
                    EXPECT_EQ(ct.is_flow_change_us, sed_xs_a(up.nxs).is_flow_change);
                    EXPECT_EQ(ct.is_flow_change_ds, sed_xs_a(down.nxs).is_flow_change);
                }
            }
        }
    }
}

// Neighbours: a bridge does not separate them (its two internal sections are each other's
// neighbours); an inline structure does; the segment ends have none.
TEST_F(SedCursor, NeighbourSearch) {
    struct Case {
        int seg, steps;
        int node, nxs, node_us, nxs_us, node_ds, nxs_ds;
    };
    const std::vector<Case> cases{
        {1, 0, 1, 1, 0, 0, 2, 2}, {1, 1, 2, 2, 1, 1, 4, 3}, {1, 2, 4, 3, 2, 2, 4, 4},
        {1, 3, 4, 4, 4, 3, 5, 5}, {1, 4, 5, 5, 4, 4, 0, 0}, {2, 0, 6, 6, 0, 0, 7, 7},
        {2, 1, 7, 7, 6, 6, 0, 0}, {2, 2, 8, 8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nxs);
        sed_con.i_sed_tran = c.seg;
        sed_t_ct ct;
        sed_tran_init(seg(c.seg), ct);
        sed_tran_inc(seg(c.seg), ct, sed_i_a, c.steps);
        const sed_t_ct before = ct;
        sed_t_mass_rec m;
        m.node_us = m.nxs_us = m.node_ds = m.nxs_ds = -7;
        sed_us_ds_pt(sed_con, ct, sed_i_a, m);
        EXPECT_EQ(m.node, c.node);
        EXPECT_EQ(m.nxs, c.nxs);
        EXPECT_EQ(m.node_us, c.node_us);
        EXPECT_EQ(m.nxs_us, c.nxs_us);
        EXPECT_EQ(m.node_ds, c.node_ds);
        EXPECT_EQ(m.nxs_ds, c.nxs_ds);
        EXPECT_EQ(ct.nxs, before.nxs);  // the cursor itself is not moved
        EXPECT_FALSE(ct.is_end);
    }
}

// The plain walk of the step's end visits the sections of both segments in the cursor's order
// (the bridge's two internal sections in turn), each with the neighbours of the hand table
// above, and leaves the last segment current.
TEST_F(SedCursor, PlainWalkGivesEverySectionWithItsNeighbours) {
    // segment, node, section, node and section upstream, node and section downstream
    using Seen = std::array<int, 7>;
    const std::vector<Seen> want{
        {1, 1, 1, 0, 0, 2, 2}, {1, 2, 2, 1, 1, 4, 3}, {1, 4, 3, 2, 2, 4, 4}, {1, 4, 4, 4, 3, 5, 5},
        {1, 5, 5, 4, 4, 0, 0}, {2, 6, 6, 0, 0, 7, 7}, {2, 7, 7, 6, 6, 0, 0}, {2, 8, 8, 0, 0, 0, 0},
    };
    std::vector<Seen> seen;
    sed_con.num_sed_tran = 2;
    sed_con.i_sed_tran = 0;
    sed_each_section_plain(sed_con, [&seen](const sed_t_ct& ct) {
        sed_t_mass_rec m;
        sed_us_ds_pt(sed_con, ct, sed_i_a, m);
        seen.push_back({sed_con.i_sed_tran, m.node, m.nxs, m.node_us, m.nxs_us, m.node_ds, m.nxs_ds});
    });
    EXPECT_EQ(seen, want);
    EXPECT_EQ(sed_con.i_sed_tran, 2);
}

}  // namespace
}  // namespace wep
