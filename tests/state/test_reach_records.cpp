// Reach, junction and small structure allocators.
#include <gtest/gtest.h>

#include <bit>

#include "core/markers.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "state/mod_data.h"
#include "test_util.h"

namespace wep {
namespace {

// Reaches get their six per-profile boundary parts; wsprof elements start in their initial state.
TEST(ReachRecords, AllocateReachJunctionAndProfileRecords) {
    mod_data::size.num_prof = 3;
    mod_data::md_init_reach_j_ws(2, 1, 4);
    ASSERT_EQ(mod_data::reach.size(), 2);
    for (int r = 1; r <= 2; ++r)
        for (const bc_block* b : {&mod_data::reach(r).bc_us, &mod_data::reach(r).bc_ds}) {
            EXPECT_EQ(b->bc_type_a.size(), 3);
            EXPECT_EQ(b->bc_val1_a.size(), 3);
            EXPECT_EQ(b->bc_val2_a.size(), 3);
        }
    EXPECT_EQ(mod_data::junction.size(), 1);
    EXPECT_FALSE(mod_data::junction(1).is_multi_us);
    ASSERT_EQ(mod_data::wsprof.size(), 4);
    EXPECT_EQ(std::bit_cast<uint32_t>(mod_data::wsprof(4).wsel_sub), 0x7F7FFFFDu);
    EXPECT_FLOAT_EQ(mod_data::wsprof(4).wsel, undefined);
    EXPECT_EQ(mod_data::i, 5);  // one past the last element visited
    // A second call releases the first reaches' parts and sizes from the new counts.
    mod_data::reach(1).bc_us.bc_type_a(1) = 4;
    mod_data::size.num_prof = 1;
    mod_data::md_init_reach_j_ws(1, 0, 0);
    EXPECT_EQ(mod_data::reach.size(), 1);
    EXPECT_EQ(mod_data::reach(1).bc_us.bc_type_a.size(), 1);
    EXPECT_EQ(mod_data::reach(1).bc_us.bc_type_a(1), 0);
    EXPECT_EQ(mod_data::junction.size(), 0);
}

// Curves and pier outlines are sized per element; zero counts give empty parts.
TEST(ReachRecords, CurveAndPierAllocators) {
    mod_data::size = size_rec{};
    mod_data::size.num_gate_rating_curve = 2;
    mod_data::size.num_ext_rating_curve = 1;
    mod_data::size.num_xs_pier = 0;
    mod_data::md_init();
    mod_data::md_init_gate_rating_curve(1, 0, 5);
    const gate_rating_curve& g = mod_data::gate_rating_curve_a(1);
    EXPECT_EQ(g.open_a.size(), 0);
    EXPECT_EQ(g.wsel_a.size(), 5);
    EXPECT_EQ(g.flow_a.extent(1), 5);
    EXPECT_EQ(g.flow_a.extent(2), 0);
    mod_data::md_init_ext_rating_curve(1, 4);
    EXPECT_EQ(mod_data::ext_rating_curve_a(1).num, 4);
    EXPECT_EQ(mod_data::ext_rating_curve_a(1).flow_a.size(), 4);
    mod_data::md_pier_line(1, 6);  // a plan without piers still has element 1
    EXPECT_EQ(mod_data::pier_line_a(1).pts.size(), 6 * 2 * 2);
}

// One breach element also without post-processor breaches.
TEST(ReachRecords, LeveeBreaches) {
    mod_data::md_init_levee_breach(1);
    EXPECT_EQ(mod_data::levee_breach_a.size(), 1);
    mod_data::levee_breach_a(1).coef = 2.0f;
    mod_data::md_init_levee_breach(3);
    EXPECT_EQ(mod_data::levee_breach_a.size(), 3);
    EXPECT_FLOAT_EQ(mod_data::levee_breach_a(1).coef, 0.0f);
}

// Rating-curve families are sized from bridges, inline structures and culvert structures.
TEST(ReachRecords, FamiliesSizedFromStructureCounts) {
    mod_data::size = size_rec{};
    mod_data::size.num_br = 2;
    mod_data::size.num_i_weir = 1;
    mod_data::size.num_cuv = 3;
    mod_data::md_init();
    EXPECT_EQ(mod_data::fam_rc_a.size(), 6);
}

// An element number outside its table stops the run with a message instead of writing past it.
TEST(ReachRecords, ElementOutsideTableStops) {
    mod_data::size = size_rec{};
    mod_data::size.num_ext_rating_curve = 1;
    mod_data::md_init();
    test::CaptureOutput out;
    EXPECT_THROW(mod_data::md_init_ext_rating_curve(2, 3), RunStop);
    EXPECT_NE(out.text().find("Element 2 of the external rating curves lies outside the table of 1 elements."),
              std::string::npos);
    EXPECT_THROW(mod_data::md_pier_line(0, 3), RunStop);
    EXPECT_THROW(mod_data::md_init_gate_rating_curve(1, 1, 1), RunStop);
}

// A junction's reaches learn their end node, flag and place; the main pair is a reach of a side
// with more than one reach and the last reach of the other side on its river, by the caller's
// test of river names. Reach numbers outside the table are passed over.
TEST(ReachRecords, JunctionLinksReachEndsAndMainPair) {
    struct river_case {
        mod_data::same_river_test same_river;
        int32_t main_us, main_ds;
    };
    const river_case cases[] = {
        {[](const reach& a, const reach& b) { return a.river_name == b.river_name; }, 0, 0},
        {[](const reach& a, const reach& b) { return same_text(a.river_name, b.river_name); }, 4, 3},
    };
    for (const river_case& c : cases) {
        mod_data::size.num_prof = 1;
        mod_data::md_init_reach_j_ws(4, 1, 0);
        const char* const rivers[] = {"Alpha", "Beta", "Alpha   ", "Alpha"};
        for (int r = 1; r <= 4; ++r) {
            reach& rc = mod_data::reach(r);
            rc.river_name = rivers[r - 1];
            rc.node_first = 10 * r;
            rc.node_last = 10 * r + 5;
        }
        junction& jn = mod_data::junction(1);
        jn.num_us = 2;
        jn.reach_us(1) = 1;
        jn.reach_us(2) = 4;
        jn.num_ds = 3;
        jn.reach_ds(1) = 3;
        jn.reach_ds(2) = 2;
        jn.reach_ds(3) = 9;  // no such reach
        mod_data::link_junction_reaches(jn, c.same_river);
        EXPECT_EQ(jn.node_us(1), 15);
        EXPECT_EQ(jn.node_us(2), 45);
        EXPECT_EQ(jn.node_ds(1), 30);
        EXPECT_EQ(jn.node_ds(2), 20);
        EXPECT_EQ(jn.node_ds(3), 0);
        EXPECT_TRUE(mod_data::reach(1).is_jct_ds && mod_data::reach(4).is_jct_ds);
        EXPECT_EQ(mod_data::reach(1).jct_ds_pos, 1);
        EXPECT_EQ(mod_data::reach(4).jct_ds_pos, 2);
        EXPECT_TRUE(mod_data::reach(3).is_jct_us && mod_data::reach(2).is_jct_us);
        EXPECT_FALSE(mod_data::reach(1).is_jct_us || mod_data::reach(3).is_jct_ds);
        EXPECT_EQ(mod_data::reach(3).jct_us_pos, 1);
        EXPECT_EQ(mod_data::reach(2).jct_us_pos, 2);
        EXPECT_EQ(jn.reach_main_us, c.main_us);
        EXPECT_EQ(jn.reach_main_ds, c.main_ds);
    }
}

}  // namespace
}  // namespace wep
