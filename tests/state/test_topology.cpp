// Reach topology, index maps, connection records and output locations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/binary_stream.h"
#include "core/text.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;

// Allocation extents and re-allocation; truth: the allocator contract (negative -> empty).
TEST(Topology, AllocCbndSizesAndReallocates) {
    mod_cbnd::alloc_cbnd(3);
    EXPECT_EQ(mod_cbnd::nrh, 3);
    EXPECT_EQ(mod_cbnd::nodeu.size(), 3);
    EXPECT_EQ(mod_cbnd::nucon.extent(1), 5);
    EXPECT_EQ(mod_cbnd::nucon.extent(2), 3);
    mod_cbnd::nodeu(2) = 7;
    mod_cbnd::alloc_cbnd(2);
    EXPECT_EQ(mod_cbnd::nodeu.size(), 2);
    EXPECT_EQ(mod_cbnd::nodeu(2), 0);
    mod_cbnd::alloc_cbnd(-4);
    EXPECT_TRUE(mod_cbnd::qsignu.allocated());
    EXPECT_EQ(mod_cbnd::qsignu.size(), 0);
    EXPECT_EQ(mod_cbnd::rname.size(), 0);
}

// Reach label; truth: trimmed river name, one blank, reach name.
TEST(Topology, ReachLabel) {
    mod_cbnd::alloc_cbnd(1);
    mod_cbnd::river_name(1) = "Red River       ";
    mod_cbnd::reach_name(1) = "Lower           ";
    mod_cbnd::build_rname();
    EXPECT_EQ(mod_cbnd::rname(1), "Red River Lower           ");
}

// Friction-slope averaging by method; truth: hand-computed formulas, and the guard
// of the harmonic mean (still water, opposite signs) giving the arithmetic mean.
TEST(Topology, FrictionSlopeAverage) {
    struct Case {
        int method;
        float sf1, sf2, q1, q2, k1, k2, want;
    };
    const std::vector<Case> cases = {
        {1, 0.f, 0.f, 100.f, 300.f, 1000.f, 3000.f, 0.01f},     // ((400)/(4000))^2
        {1, 0.f, 0.f, -100.f, -300.f, 1000.f, 3000.f, -0.01f},  // sign kept
        {2, 0.002f, 0.004f, 0, 0, 0, 0, 0.003f},
        {3, 0.002f, 0.008f, 0, 0, 0, 0, 0.004f},
        {3, -0.002f, 0.008f, 0, 0, 0, 0, -0.004f},
        {4, 0.002f, 0.006f, 0, 0, 0, 0, 0.003f},                 // 2*0.002*0.006/0.008
        {4, 0.f, 0.f, 0, 0, 0, 0, 0.f},                          // still water: no 0/0
        {4, 0.004f, -0.002f, 0, 0, 0, 0, 0.001f},                // opposite signs: arithmetic
        {0, 0.006f, 0.002f, 0, 0, 0, 0, 0.003f},                 // Sf2 < Sf1 -> harmonic
        {0, 0.002f, 0.006f, 0, 0, 0, 0, 0.004f},                 // Sf2 > Sf1 -> arithmetic
        {0, 0.004f, -0.002f, 0, 0, 0, 0, 0.001f},                // Sf2 < 0 -> arithmetic
        {0, 0.f, 0.f, 0, 0, 0, 0, 0.f},                          // still water
    };
    for (const auto& c : cases) {
        const float got = mod_tepo::sf_average(c.method, c.sf1, c.sf2, c.q1, c.q2, c.k1, c.k2);
        EXPECT_FALSE(std::isnan(got)) << "method " << c.method;
        EXPECT_ABS(got, c.want, 1e-7) << "method " << c.method << " sf1 " << c.sf1 << " sf2 " << c.sf2;
    }
}

// Maps rebuilt from the node list; truth: the filling rules applied by hand.
TEST(Topology, IbcToNodeMaps) {
    // node:          1  2  3  4  5  6  7  8  9 10 11 12
    const int types[] = {1, 1, 3, 1, 6, 6, 8, 5, 1, 12, 14, 11};
    std::vector<int> xs_number(13, -1);
    mod_ibc::ibc_to_node(
        12, [&](int32_t i) { return types[i - 1]; }, [](int32_t i) { return i == 5; },
        [&](int32_t i, int32_t k) { xs_number[i] = k; });
    EXPECT_EQ(mod_ibc::num_of_ics, 4);
    EXPECT_EQ(mod_ibc::nibc, 5);  // nodes 3, 6, 8, 10, 12
    EXPECT_EQ(mod_ibc::num_of_rat_curve, 2);  // nodes 3, 12
    const int want_ics[] = {1, 2, 3, 3, 3, 4};  // nodes 1,2,3,4, 6, 8
    EXPECT_EQ(mod_ibc::node2ics(1), want_ics[0]);
    EXPECT_EQ(mod_ibc::node2ics(2), want_ics[1]);
    EXPECT_EQ(mod_ibc::node2ics(3), 2);  // structure: the section before it
    EXPECT_EQ(mod_ibc::node2ics(4), 3);
    EXPECT_EQ(mod_ibc::node2ics(6), 3);
    EXPECT_EQ(mod_ibc::node2ics(8), 3);
    EXPECT_EQ(mod_ibc::node2ics(9), 4);
    EXPECT_EQ(mod_ibc::node2ics(10), 4);
    EXPECT_EQ(mod_ibc::ics2node(1), 1);
    EXPECT_EQ(mod_ibc::ics2node(3), 4);
    EXPECT_EQ(mod_ibc::ics2node(4), 9);
    const int want_ibc[] = {0, 0, 1, 0, 0, 2, 0, 3, 0, 4, 0, 5};
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(mod_ibc::node2ibc(i), want_ibc[i - 1]) << "node " << i;
    EXPECT_EQ(mod_ibc::node2nrc(3), 1);
    EXPECT_EQ(mod_ibc::node2nrc(12), 2);
    EXPECT_EQ(xs_number[1], 1);
    EXPECT_EQ(xs_number[9], 4);
    EXPECT_EQ(xs_number[3], 0);  // cleared for every other node
    EXPECT_EQ(xs_number[5], 0);
}

// Connection record image; truth: bytes written at the documented offsets by hand,
// and unread bytes surviving a decode/encode round trip.
TEST(Topology, IbcConImageRoundTrip) {
    static_assert(ibc_con_rec::bytes == 1856);
    std::vector<uint8_t> img(1856);
    for (std::size_t k = 0; k < img.size(); ++k) img[k] = static_cast<uint8_t>(k * 7 + 3);
    encode_text(img.data() + 0, "Red River", 16);
    encode_text(img.data() + 16, "Upper", 16);
    encode_text(img.data() + 32, "1250.5", 8);
    encode_text(img.data() + 52, "ISx", 3);
    encode_text(img.data() + 58, "Gate A", 16);
    encode_text(img.data() + 138 + 64, "Part two", 64);
    const int32_t ints[] = {3, 77, 5, 12, 13, 0, 14, 2};
    const std::size_t offs[] = {1804, 1808, 1812, 1816, 1820, 1824, 1828, 1832};
    for (int k = 0; k < 8; ++k) encode_i4(img.data() + offs[k], ints[k]);
    encode_r4(img.data() + 1836, 0.25f);
    encode_i4(img.data() + 1840, 10);
    encode_i4(img.data() + 1844, 42);
    encode_i4(img.data() + 1848, 4);

    ibc_con_rec r;
    ibc_con_decode(img.data(), r);
    EXPECT_EQ(r.river_name, fit("Red River", 16));
    EXPECT_EQ(r.reach_name, fit("Upper", 16));
    EXPECT_EQ(r.river_station, fit("1250.5", 8));
    EXPECT_EQ(r.con_type, "ISx");
    EXPECT_EQ(r.con_name, fit("Gate A", 16));
    EXPECT_EQ(r.part_title(2), fit("Part two", 64));
    EXPECT_EQ(r.plot_code, 3);
    EXPECT_EQ(r.con_id, 77);
    EXPECT_EQ(r.ibc_kind, 5);
    EXPECT_EQ(r.ics_up, 12);
    EXPECT_EQ(r.elem_up, 13);
    EXPECT_EQ(r.elem_aux, 0);
    EXPECT_EQ(r.elem_dn, 14);
    EXPECT_EQ(r.table_pt, 2);
    EXPECT_EQ(r.ratio, 0.25f);
    EXPECT_EQ(r.node_type, 10);
    EXPECT_EQ(r.node_num, 42);
    EXPECT_EQ(r.struct_pt, 4);

    std::vector<uint8_t> out(1856);
    ibc_con_encode(r, out.data());
    EXPECT_EQ(out, img);

    r.ibc_kind = 18;
    ibc_con_encode(r, out.data());
    EXPECT_EQ(decode_i4(out.data() + 1812), 18);
    EXPECT_EQ(out[1853], img[1853]);  // trailing bytes carried
}

// Connection and structure tables always hold one record; truth: max(count, 1).
TEST(Topology, AllocIbcAtLeastOne) {
    mod_ibc::nibc = 0;
    varo_ibc::msp = 0;
    varo_ibc::mspway = 5;
    varo_ibc::alloc_ibc();
    EXPECT_EQ(varo_ibc::ibc_con.size(), 1);
    EXPECT_EQ(varo_ibc::sp.size(), 1);
    EXPECT_EQ(varo_ibc::mspway, 0);
    mod_ibc::nibc = 3;
    varo_ibc::msp = 2;
    varo_ibc::alloc_ibc();
    EXPECT_EQ(varo_ibc::ibc_con.size(), 3);
    EXPECT_EQ(varo_ibc::sp.size(), 2);
    varo_ibc::sp(2)(1015) = 1.5f;
    EXPECT_EQ(varo_ibc::sp(2).w[1014], 1.5f);
}

// Output locations: volumes start at 0 again on every allocation.
TEST(Topology, AllocHyClearsVolumes) {
    hy_tepo::alloc_hy(2);
    hy_tepo::cumulative_vol_a(2) = 9.0;
    hy_tepo::alloc_hy(2);
    EXPECT_EQ(hy_tepo::num_hy, 2);
    EXPECT_EQ(hy_tepo::cumulative_vol_a(2), 0.0);
}

// The two map sets in use as the table file gives them; truth: allocator contract.
TEST(Topology, TableFileMapsAllocated) {
    mod_tepo::alloc_node2ics(6);
    EXPECT_EQ(mod_tepo::node2nrc.size(), 6);
    mod_tepo::alloc_node2ics(-1);
    EXPECT_EQ(mod_tepo::ics2node.size(), 0);
}

// Volume passed at an output location: 43560 cfs for one hour is 3600 acre-feet;
// truth: unit conversion by hand, section found through the node map.
TEST(Topology, OutputLocationVolumes) {
    mod_ibc::allocate_ibc_to_node(3);
    mod_ibc::node2ics(3) = 2;
    mod_ccomp::md_ccomp_init_ncs(3, 2, 0);
    mod_ccomp::q(2) = 43560.0f;
    hy_tepo::alloc_hy(1);
    hy_tepo::hy_tepo_a(1) = 3;
    hy_tepo::accumulate_volumes(1.0);
    hy_tepo::accumulate_volumes(0.5);
    EXPECT_ABS(hy_tepo::cumulative_vol_a(1), 5400.0, 1e-9);
}
