// Computation state of the lateral structures: the list constructor, the component extents
// from the point counts, whole-record save and restore, and the stored restart components.
#include <gtest/gtest.h>

#include "core/binary_stream.h"
#include "state/lateral_state.h"
#include "test_util.h"

namespace wep {
namespace {

// mlw_init: empty lists for 0; a later, larger count grows keeping entries; first word after
// component 68 starts at 3.4e38.
TEST(LateralState, ListConstructor) {
    mod_lw::l_weir_c_a.deallocate();
    mod_lw::l_weir_hdf_c_a.deallocate();
    mod_lw::mlw_init(0);
    EXPECT_TRUE(mod_lw::l_weir_c_a.allocated());
    EXPECT_EQ(mod_lw::l_weir_c_a.size(), 0);
    mod_lw::mlw_init(2);
    EXPECT_EQ(mod_lw::l_weir_c_a.size(), 2);
    EXPECT_EQ(mod_lw::l_weir_hdf_c_a.size(), 2);
    mod_lw::l_weir_c_a(1).comp(5).allocate(3);
    EXPECT_EQ(mod_lw::l_weir_c_a(2).w_68(1), undefined);
    EXPECT_EQ(mod_lw::l_weir_c_a(2).w_68(2), 0.0f);
    mod_lw::mlw_init(1);
    EXPECT_EQ(mod_lw::num_lw, 1);
    EXPECT_EQ(mod_lw::l_weir_c_a.size(), 2);
    EXPECT_EQ(mod_lw::l_weir_c_a(1).comp(5).size(), 3);
}

// Component extents follow the point counts (hand table: 4 headwater points, 3 tailwater,
// 5 segment boundaries, 6 cells, groups by barrels and gates, crest allocation 140).
TEST(LateralState, ComponentExtents) {
    l_weir_i rec;
    rec.hw.num = 4;
    rec.tw.num = 3;
    rec.num_seg = 5;
    rec.num_clv = 1;
    rec.clvrt(1).num_barrel_c = 2;
    rec.num_gate = 2;
    rec.gate(2).num_open = 3;
    rec.cur.num_alloc = 140;
    l_weir_c c;
    l_weir_c_size_components(c, rec, 6);
    struct Case {
        int comp;
        long extent;
    };
    const Case cases[] = {{7, 4}, {1, 3}, {14, 3}, {22, 3}, {16, 2}, {29, 2}, {31, 5}, {39, 5},
                          {40, 4}, {66, 4}, {44, 6}, {45, 6}, {75, 140}, {76, 140}};
    for (const Case& k : cases) {
        ASSERT_TRUE(c.comp(k.comp).allocated()) << k.comp;
        EXPECT_EQ(c.comp(k.comp).size(), k.extent) << k.comp;
    }
    for (int k : {9, 24, 49, 50, 52, 53, 55, 69, 70, 71, 72, 73, 74}) EXPECT_FALSE(c.comp(k).allocated()) << k;
    EXPECT_EQ(c.comp(31)(5), undefined);
    EXPECT_EQ(c.grp_clv.size(), 1);
    EXPECT_EQ(c.grp_clv(1).a3.size(), 2);
    EXPECT_EQ(c.grp_gate(1).a1.size(), 0);
    EXPECT_EQ(c.grp_gate(2).a2.size(), 3);
    // one headwater point: no intervals
    rec.hw.num = 1;
    l_weir_c d;
    l_weir_c_size_components(d, rec, 0);
    EXPECT_EQ(d.comp(1).size(), 0);
    EXPECT_EQ(d.comp(7).size(), 1);
    // the whole record saved and restored around a perturbed evaluation
    l_weir_c saved = c;
    c.comp(31)(1) = 1.0f;
    c = saved;
    EXPECT_EQ(c.comp(31)(1), undefined);
    EXPECT_EQ(l_weir_c_restart_components[0], 31);
    EXPECT_EQ(l_weir_c_restart_components[9], 23);
}

// Restart components: the ten components in the order 31, 33, 34, 35, 38, 39, 7, 22, 8, 23, each
// whole (hand count: 5 x 6 boundaries + 2 headwater + 3 tailwater + 1 + 2 intervals = 38 values).
TEST(LateralState, RestartComponentsRoundTrip) {
    l_weir_i rec;
    rec.hw.num = 2;
    rec.tw.num = 3;
    rec.num_seg = 5;
    l_weir_c c;
    l_weir_c_size_components(c, rec, 0);
    c.comp(31)(1) = 1.5f;
    c.comp(23)(2) = -2.5f;
    c.comp(32)(1) = 9.0f;  // not stored
    BinaryWriter w;
    write_l_weir_c_restart(w, c);
    EXPECT_EQ(w.size(), 4u * 38u);
    EXPECT_EQ(decode_r4(w.buffer().data()), 1.5f);
    EXPECT_EQ(decode_r4(w.buffer().data() + 4 * 37), -2.5f);
    l_weir_c d;
    l_weir_c_size_components(d, rec, 0);
    BinaryReader r(w.buffer(), "restart");
    read_l_weir_c_restart(r, d);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(d.comp(31)(1), 1.5f);
    EXPECT_EQ(d.comp(23)(2), -2.5f);
    EXPECT_EQ(d.comp(32)(1), undefined);
}

}  // namespace
}  // namespace wep
