// Set-up of a lateral structure on an in-memory model: stationing walked down the reaches and
// checked by hand, merged stationing and interval maps, crest refinement, lowest opening,
// capacity checks and the message blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "input/read_lateral.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "structures/lateral_setup.h"
#include "host_lines.h"
#include "test_util.h"

namespace wep {
namespace {

// The three reach lengths are kept different (half, one and two times len), so a walk that reads
// the wrong position gives other stations. A length of 100 becomes 50 on the left, 100 in the
// channel and 200 on the right.
node make_node(int32_t type, float len, const char* rs) {
    node n;
    n.node_type = type;
    n.len_lob = 0.5f * len;
    n.len_ch = len;
    n.len_rob = 2.0f * len;
    n.river_name = "Creek";
    n.reach_name = "Upper";
    n.rs_text = rs;
    n.node_name = "Spill";
    return n;
}

// Headwater reach: 1 XS, 2 XS, 3 lateral structure, 4 XS, 5 XS, 6 XS (channel lengths 100).
// Tailwater reach: 7 XS .. 10 XS (channel lengths 120). One storage area "Pond", one 2D area "Mesh".
struct Model {
    // Node numbers in the inputs and results are 1-based, so node 3, the lateral structure, is
    // nodes[2].
    std::vector<node> nodes;
    // First and last node of a reach, both included. A test that inserts a node must renumber
    // these pairs as well.
    std::vector<std::pair<int32_t, int32_t>> reaches{{1, 6}, {7, 10}};
    // A side's nst is a 1-based index into this list: 1 is Pond, 2 is Mesh.
    std::vector<std::string> stores{"Pond", "Mesh"};
    Model() {
        // A node's length runs to the next cross section downstream, so the last node of a reach
        // has none. The structure at node 3 also has length 0, which leaves nodes 2 and 4 exactly
        // 100 apart.
        nodes = {make_node(1, 100, "500"), make_node(1, 100, "400"), make_node(6, 0, "350"),
                 make_node(1, 100, "300"), make_node(1, 100, "200"), make_node(1, 0, "100"),
                 make_node(1, 120, "900"), make_node(1, 120, "800"), make_node(1, 120, "700"),
                 make_node(1, 0, "600")};
    }
    lw_setup_model view() const { return {nodes, reaches, stores}; }
};

// Crest stations start at 1000 on purpose. The set-up works from the first crest station, so 1000,
// 1100, 1250 become 0, 100, 250, and a result that misses the shift is off by 1000.
lw_setup_in base_in() {
    lw_setup_in in;
    in.ns = 3;
    in.lw_pt = 1;
    in.crest_sta = {1000, 1100, 1250};
    in.crest_el = {10, 9, 11};
    // The weir starts 30 below the cross section upstream of it, which puts node 2 at working
    // station -30.
    in.hw.dist_us = 30;
    in.tw.kind = lw_side_kind::storage_area;
    in.tw.nst = 1;
    in.weir_coef = 2.6f;
    return in;
}

// The tailwater walk starts at node 7, 10 above the weir start, so its sections fall at -10, 110,
// 230 and 350. None of them coincides with a headwater section, so a merge has to interleave the
// two lists.
lw_setup_in tw_reach_in() {
    lw_setup_in in = base_in();
    in.tw.kind = lw_side_kind::reach;
    in.tw.dist_us = 10;
    in.ns_tw_us = 7;
    in.is_tw_dist = true;
    return in;
}

// The two registration lists need one entry per storage or 2D area of the model, here two, because
// structures are filed under their area's number.
lw_setup_ctx fresh_ctx() {
    lw_setup_ctx c;
    c.lw_hw_list.resize(2);
    c.lw_tw_list.resize(2);
    return c;
}

// Crest elevation as read, at a working station (the crest is linear between its points).
float crest_at(float s) { return s <= 100 ? 10 - s / 100 : 9 + 2 * (s - 100) / 150; }

// The size check comes first so that the loop cannot index past a short result. An ASSERT in a
// helper leaves just the helper, so the calling test goes on with its later checks.
void expect_vec(const std::vector<float>& got, const std::vector<float>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_ABS(got[i], want[i], tol) << "entry " << i;
}

TEST(LateralSetup, HeadwaterWalkAndStorageAreaTailwater) {
    Model m;
    auto ctx = fresh_ctx();
    const auto in = base_in();
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_FALSE(ctx.is_lw_error);
    // Section 1 (node 2) lies 30 before the weir start; node 6 is the first at or past its end (250).
    expect_vec(s.hw.sta, {-30, 70, 170, 270}, 1e-4);
    // Node 3 is missing because the structure itself is not a section; the walk goes from node 2
    // to node 4 over node 2's length.
    EXPECT_EQ(s.hw.node, (std::vector<int32_t>{2, 4, 5, 6}));
    // A storage area has one water level, so two sections at the weir ends are enough, both
    // carrying the area number instead of a node number.
    expect_vec(s.tw.sta, {0, 250}, 0);
    EXPECT_EQ(s.tw.node, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(s.tw.frac, 1.0f);
    // Sections outside the weir are replaced by its ends: -30 gives way to 0 and 270 to 250, while
    // 70 and 170 stay as inner stations.
    expect_vec(s.sta_new, {0, 70, 170, 250}, 1e-4);
    // Entry i is the 1-based headwater interval that holds merged interval i. The stretch from 70
    // to 170, for example, lies between sections 2 and 3, so its entry is 2.
    EXPECT_EQ(s.sta_new_hw_int, (std::vector<int32_t>{1, 2, 3}));
    // A merged station takes the node at the downstream end of its interval, so station 0 maps to
    // node 4, not node 2. The last station has no interval after it and repeats node 6.
    EXPECT_EQ(s.sta_new_hw_node, (std::vector<int32_t>{4, 5, 6, 6}));
    EXPECT_EQ(s.sta_new_tw_int, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(s.sta_new_tw_node, (std::vector<int32_t>{1, 1, 1, 1}));
    // Inner section stations went into the working crest on the crest's own line.
    ASSERT_EQ(s.n_wcrest, 5);
    // The working crest arrays are allocated longer than the crest they hold, so comparisons stop
    // at n_wcrest.
    const std::vector<float> ws(s.wcrest_sta.begin(), s.wcrest_sta.begin() + 5);
    expect_vec(ws, {0, 70, 100, 170, 250}, 1e-4);
    // The added points must not bend the crest: 70 gets 10 - 0.7 = 9.3, and 170 gets 9 + 2 * 70 /
    // 150 = 9.933.
    for (int i = 0; i < 5; ++i) EXPECT_ABS(s.wcrest_el[i], crest_at(ws[i]), 1e-4);
    expect_vec(s.ocrest_sta, ws, 0);
    EXPECT_EQ(s.crest_a.size(), static_cast<std::size_t>(s.n_wcrest_alloc));
    // A segment is held as slope and intercept, elevation = a * station + c. The first falls from
    // 10 to 9 over 100, so a = -0.01, and c = 10 because it starts at station 0.
    EXPECT_ABS(s.crest_a[0], -0.01, 1e-6);
    EXPECT_ABS(s.crest_c[0], 10, 1e-5);
    // Segment 3 runs from 170 to 250, inside the original rise of 2 over 150, and keeps that
    // slope.
    EXPECT_ABS(s.crest_a[3], 2.0 / 150, 1e-6);
    EXPECT_EQ(s.elmin_weir, 9.0f);
    EXPECT_EQ(s.elmin, 9.0f);
    EXPECT_EQ(s.elmax, 11.0f);
    EXPECT_FALSE(s.is_blocked);
    // The hydraulics' stationing record: cells 0-based.
    const lw_layout l = lw_setup_layout(s, in);
    // The set-up counts intervals from 1 and the layout from 0, so these are the interval maps
    // above less one.
    EXPECT_EQ(l.hw_cell, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(l.tw_cell, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(l.hw_n(), 4);
    EXPECT_FALSE(l.is_tw_reach);
}

TEST(LateralSetup, TailwaterReachWalkMergesBothSides) {
    Model m;
    auto ctx = fresh_ctx();
    const auto s = lw_setup(tw_reach_in(), m.view(), ctx);
    ASSERT_TRUE(s.ok);
    expect_vec(s.tw.sta, {-10, 110, 230, 350}, 1e-4);
    EXPECT_EQ(s.tw.node, (std::vector<int32_t>{7, 8, 9, 10}));
    // The weight is the part of the first tailwater length that lies below the weir start: 120 -
    // 10 = 110 of 120.
    EXPECT_ABS(s.tw.frac, 110.0 / 120.0, 1e-6);
    EXPECT_EQ(s.ns_tw_ds, 8);
    // Inner stations of both sides are sorted together, 70 and 170 from the headwater with 110 and
    // 230 from the tailwater. 270 and 350 lie past the weir end and are dropped.
    expect_vec(s.sta_new, {0, 70, 110, 170, 230, 250}, 1e-4);
    EXPECT_EQ(s.sta_new_hw_int, (std::vector<int32_t>{1, 2, 2, 3, 3}));
    // Intervals on the two sides advance independently: from 110 to 170 the headwater is still in
    // its interval 2 while the tailwater has just entered its own interval 2.
    EXPECT_EQ(s.sta_new_tw_int, (std::vector<int32_t>{1, 1, 2, 2, 3}));
    EXPECT_EQ(s.sta_new_tw_node, (std::vector<int32_t>{8, 8, 9, 9, 10, 10}));
    // Six merged stations plus the crest's own low point at 100, which is no section station but
    // must survive the merge.
    ASSERT_EQ(s.n_wcrest, 7);
    for (int i = 0; i < 7; ++i) EXPECT_ABS(s.wcrest_el[i], crest_at(s.wcrest_sta[i]), 1e-4);
    for (int32_t j : {8, 9, 10}) EXPECT_NE(std::find(ctx.tw_xs_nodes.begin(), ctx.tw_xs_nodes.end(), j), ctx.tw_xs_nodes.end());
}

TEST(LateralSetup, SideKindsAndPointStructures) {
    struct Case {
        const char* name;
        std::function<void(lw_setup_in&)> edit;
        std::vector<float> hw_sta, tw_sta;
        std::vector<int32_t> tw_node;
        float hw_frac, tw_frac;
    };
    // Two rows need their arithmetic. Left overbank lengths are 50, so the walk gives -30, 20, 70,
    // 120 and stops past the weir end at 90. In the last row the section at 170 is 0.05 short of
    // the end at 170.05, so it is moved onto the end and the walk stops there instead of taking a
    // fourth section.
    const std::vector<Case> cases = {
        {"weighted tailwater takes its first two sections", [](lw_setup_in& in) { in = tw_reach_in(); in.is_tw_avg = true; },
         {-30, 70, 170, 270}, {-10, 110}, {7, 8}, 0, 0.5f},
        {"outside tailwater copies the headwater", [](lw_setup_in& in) { in.tw.kind = lw_side_kind::none; in.tw.nst = 2; },
         {-30, 70, 170, 270}, {-30, 70, 170, 270}, {2, 2, 2, 2}, 0, 0},
        {"left overbank lengths", [](lw_setup_in& in) { in.hw.len_pos = 2; in.crest_sta = {0, 60, 90}; },
         {-30, 20, 70, 120}, {0, 90}, {1, 1}, 0, 1},
        {"simple connection: two sections, crest from the reach", [](lw_setup_in& in) {
             // The given crest is 50 long, yet the tailwater ends at 100: the crest length comes
             // from the reach length between the two sections. The headwater weight is (100 - 30)
             // / 100 = 0.7.
             in.is_simple = true; in.crest_sta = {1000, 1050}; in.crest_el = {10, 10}; },
         {-30, 70}, {0, 100}, {1, 1}, 0.7f, 1},
        {"rating curve at the section: weight 1", [](lw_setup_in& in) {
             // With no distance to the upstream section the weight is (100 - 0) / 100 = 1, and the
             // crest again runs the full reach length of 100, not the given 50.
             in.is_lrc = true; in.hw.dist_us = 0; in.crest_sta = {0, 50}; in.crest_el = {10, 10}; },
         {0, 100}, {0, 100}, {1, 1}, 1, 1},
        {"section within 0.1 of the weir end takes the end", [](lw_setup_in& in) { in.crest_sta = {0, 170.05f}; in.crest_el = {9, 9}; },
         {-30, 70, 170.05f}, {0, 170.05f}, {1, 1}, 0, 1},
    };
    Model m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lw_setup_in in = base_in();
        // An edit may replace the whole input, as the weighted row does, so it has to run before
        // anything else is set.
        c.edit(in);
        // The context carries error flags and registrations from one call to the next, so a shared
        // one would let a row affect those after it.
        auto ctx = fresh_ctx();
        const auto s = lw_setup(in, m.view(), ctx);
        ASSERT_TRUE(s.ok);
        EXPECT_FALSE(ctx.is_lw_error);
        expect_vec(s.hw.sta, c.hw_sta, 1e-4);
        expect_vec(s.tw.sta, c.tw_sta, 1e-4);
        EXPECT_EQ(s.tw.node, c.tw_node);
        EXPECT_ABS(s.hw.frac, c.hw_frac, 1e-6);
        EXPECT_ABS(s.tw.frac, c.tw_frac, 1e-6);
    }
}

// A storage-area headwater joined to a 2D tailwater takes the tailwater's face-point stations
// as its sections, each numbered with the storage area; no walk down a reach is made.
TEST(LateralSetup, StorageAreaHeadwaterCopiesThe2dTailwater) {
    lw_setup_in in = base_in();
    in.hw.kind = lw_side_kind::storage_area;
    in.hw.nst = 1;
    in.tw.kind = lw_side_kind::area_2d;
    in.tw.nst = 2;
    in.tw.is_user_int = true;
    // Face-point stations are given on the same scale as the crest and get the same shift of 1000.
    in.tw.sta = {1000, 1100, 1250};
    in.tw.node = {5, 6, 7};
    Model m;
    auto ctx = fresh_ctx();
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_FALSE(ctx.is_lw_error);
    expect_vec(s.tw.sta, {0, 100, 250}, 1e-6);
    expect_vec(s.hw.sta, {0, 100, 250}, 1e-6);
    EXPECT_EQ(s.tw.node, (std::vector<int32_t>{5, 6, 7}));
    // The headwater takes over the tailwater's stations but not its point numbers 5, 6, 7; its
    // entries are the number of Pond.
    EXPECT_EQ(s.hw.node, (std::vector<int32_t>{1, 1, 1}));
    expect_vec(s.sta_new, {0, 100, 250}, 1e-6);
}

// A 2D headwater keeps its face-point stations; the storage-area tailwater behind it gets two
// sections at the weir ends, numbered with the storage area, and every merged interval maps to
// that one interval and area.
TEST(LateralSetup, StorageAreaTailwaterBehindA2dHeadwater) {
    lw_setup_in in = base_in();
    in.hw.kind = lw_side_kind::area_2d;
    in.hw.nst = 2;
    in.hw.is_user_int = true;
    in.hw.sta = {1000, 1100, 1250};
    in.hw.node = {5, 6, 7};
    in.tw.kind = lw_side_kind::storage_area;
    in.tw.nst = 1;
    Model m;
    auto ctx = fresh_ctx();
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_FALSE(ctx.is_lw_error);
    expect_vec(s.hw.sta, {0, 100, 250}, 1e-6);
    EXPECT_EQ(s.hw.node, (std::vector<int32_t>{5, 6, 7}));
    expect_vec(s.tw.sta, {0, 250}, 1e-6);
    EXPECT_EQ(s.tw.node, (std::vector<int32_t>{1, 1}));
    expect_vec(s.sta_new, {0, 100, 250}, 1e-6);
    EXPECT_EQ(s.sta_new_tw_int, (std::vector<int32_t>{1, 1}));
    // Contrast with a tailwater reach, where the entries would change from interval to interval;
    // here the downstream end of the one interval is area 1 again.
    EXPECT_EQ(s.sta_new_tw_node, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(s.sta_new_hw_int, (std::vector<int32_t>{1, 2}));
}

TEST(LateralSetup, WeightedTailwaterNodeMap) {
    Model m;
    auto ctx = fresh_ctx();
    lw_setup_in in = tw_reach_in();
    in.is_tw_avg = true;
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.sta_new_tw_int, (std::vector<int32_t>{1, 1, 1}));
    // A weighted tailwater adds no stations of its own: 110 is absent, so the merged list stays 0,
    // 70, 170, 250. The first station takes the upstream section, node 7, and the rest take node
    // 8.
    EXPECT_EQ(s.sta_new_tw_node, (std::vector<int32_t>{7, 8, 8, 8}));
}

TEST(LateralSetup, StructureNodeBetweenSectionsBlocksIntervals) {
    Model m;
    // A culvert node between sections 4 and 5 (the walk adds lengths of cross sections only).
    m.nodes.insert(m.nodes.begin() + 4, make_node(2, 0, "250"));
    // The insertion moves every later node up by one, so both reach ranges must move with it or
    // the walks would end at the wrong nodes.
    m.reaches = {{1, 7}, {8, 11}};
    auto ctx = fresh_ctx();
    lw_setup_in in = base_in();
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.hw.node, (std::vector<int32_t>{2, 4, 6, 7}));
    ASSERT_TRUE(s.is_blocked);
    // The flag sits on the station that opens the blocked interval: 70, because the culvert is
    // node 5, between sections 4 and 6. The last entry belongs to the end station, which opens no
    // interval.
    EXPECT_EQ(s.sta_new_blocked, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(s.hw.xs_blocked, (std::vector<bool>{false, true, false, false}));
    const lw_layout l = lw_setup_layout(s, in);
    // The layout keeps flags per interval, so four stations leave three.
    ASSERT_EQ(l.blocked.size(), 3u);
    EXPECT_TRUE(l.blocked[1]);
    EXPECT_FALSE(l.blocked[0] || l.blocked[2]);
}

TEST(LateralSetup, CrestGrowsBy120AndKeepsItsLine) {
    // Given headwater sections every 10 ft over a two-point crest: 24 inner stations.
    Model m;
    auto ctx = fresh_ctx();
    lw_setup_in in = base_in();
    in.crest_sta = {0, 250};
    // A rise of 2.5 over 250 makes the expected elevation at station 10 * i simply 10 + 0.1 * i,
    // which exposes an error made while points are moved to larger arrays.
    in.crest_el = {10, 12.5f};
    in.hw.is_user_int = true;
    for (int i = 0; i <= 25; ++i) {
        in.hw.sta.push_back(i * 10.0f);
        in.hw.node.push_back(i < 2 ? 2 : 4);
    }
    in.tw.is_user_int = true;
    in.tw.sta = {0, 250};
    in.tw.node = {1, 1};
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.n_wcrest, 26);
    // The two-point crest cannot hold 24 more points, so it grows once by 120: 2 + 120 = 122, of
    // which 26 are used.
    EXPECT_EQ(s.n_wcrest_alloc, 122);
    for (int i = 0; i < 26; ++i) {
        EXPECT_ABS(s.wcrest_sta[i], 10 * i, 1e-4);
        EXPECT_ABS(s.wcrest_el[i], 10 + 0.1 * i, 1e-4);
    }
    EXPECT_EQ(s.n_sta(), 26);
}

TEST(LateralSetup, ShiftsBreachCoefficientAndScratch) {
    struct Case { bool on; float coef; float want; bool is_brch; };
    // The breach coefficient replaces the weir's 2.6 when it is switched on, is not zero and is
    // not the undefined marker 3.4e38. is_on follows the switch alone, so it is true even in the
    // rows where the value is rejected.
    const std::vector<Case> cases = {{true, 0.0f, 2.6f, false}, {true, 3.4e38f, 2.6f, false},
                                     {true, 2.9f, 2.9f, true}, {false, 2.9f, 2.6f, false}};
    Model m;
    for (const auto& c : cases) {
        auto ctx = fresh_ctx();
        lw_setup_in in = base_in();
        in.brch_coef_on = c.on;
        in.brch_coef = c.coef;
        in.lrc_sta = 1100;
        in.ts_sta = 1200;
        in.brch_sta_user = 1150;
        const auto s = lw_setup(in, m.view(), ctx);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.coef, c.want);
        EXPECT_EQ(s.is_on, c.on);
        EXPECT_EQ(s.is_brch_coef, c.is_brch);
        // These three stations are given on the crest's scale and lose its first station, 1000.
        EXPECT_EQ(s.lrc_sta, 100.0f);
        EXPECT_EQ(s.ts_sta, 200.0f);
        EXPECT_EQ(s.brch_sta_cl, 150.0f);
        EXPECT_EQ(ctx.scratch_n, 20000);
    }
}

TEST(LateralSetup, ScratchSizedFromSectionCounts) {
    struct Case { int hw_n, tw_n; bool tw_none; int want; };
    // The wanted sizes agree with twice the section count plus 1000, with a floor of 20000. For
    // 9000 and 2000 that is 2 * 11000 + 1000 = 23000. With no tailwater its sections do not count:
    // 9000 gives 19000, raised to 20000, and 10000 gives 21000.
    for (const Case c : {Case{10, 5, false, 20000}, Case{9000, 2000, false, 23000}, Case{9000, 2000, true, 20000},
                         Case{10000, 0, true, 21000}}) {
        Model m;
        auto ctx = fresh_ctx();
        lw_setup_in in = base_in();
        // The crest ends at the last headwater station, because a given list must reach the weir
        // end.
        in.crest_sta = {0, static_cast<float>(c.hw_n - 1)};
        in.crest_el = {9, 9};
        in.hw.is_user_int = true;
        for (int i = 0; i < c.hw_n; ++i) { in.hw.sta.push_back(static_cast<float>(i)); in.hw.node.push_back(4); }
        in.hw.node[0] = 2;
        if (c.tw_none) {
            in.tw.kind = lw_side_kind::none;
        } else {
            in.tw.kind = lw_side_kind::area_2d;
            in.tw.nst = 2;
            in.tw.is_user_int = true;
            // Points are spread so that the last one falls on the weir end too: i = tw_n - 1 gives
            // hw_n - 1.
            for (int i = 0; i < c.tw_n; ++i) { in.tw.sta.push_back(i * (c.hw_n - 1.0f) / (c.tw_n - 1)); in.tw.node.push_back(i + 1); }
        }
        test::CaptureOutput quiet;  // a side left without sections is reported; only the sizing counts here
        lw_setup(in, m.view(), ctx);
        EXPECT_EQ(ctx.scratch_n, c.want) << c.hw_n << " " << c.tw_n;
    }
}

TEST(LateralSetup, LowestOpening) {
    struct Case {
        const char* name;
        std::vector<float> crest_el;
        float gate_inv, clv_inv;
        float hw_low, tw_low;
        bool is_gate;
    };
    // The lowest opening is placed at the middle of what is lowest. The crest is flat from 40 to
    // 60, giving 50. The gates at 110 and 140 give 125 on the headwater and, at 120 and 150, 135
    // on the tailwater. The culvert gives 215 and 205. An invert of 20 lies above the crest and
    // drops out.
    const std::vector<Case> cases = {
        {"flat lowest stretch", {10, 9, 9, 11}, 20, 20, 50, 50, false},
        {"gate below the crest", {10, 9, 9, 11}, 8, 20, 125, 135, true},
        {"culvert lower still", {10, 9, 9, 11}, 8, 7, 215, 205, true},
    };
    Model m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = fresh_ctx();
        lw_setup_in in = base_in();
        in.crest_sta = {0, 40, 60, 250};
        in.crest_el = c.crest_el;
        in.gates = {{c.gate_inv, {110, 140}, {120, 150}}};
        in.culverts = {{c.clv_inv, {200, 230}, {190, 220}}};
        const auto s = lw_setup(in, m.view(), ctx);
        ASSERT_TRUE(s.ok);
        EXPECT_ABS(s.hw.sta_low, c.hw_low, 1e-4);
        EXPECT_ABS(s.tw.sta_low, c.tw_low, 1e-4);
        // The flag is also set when a culvert is lowest; it tells an opening from the crest.
        EXPECT_EQ(s.hw.is_low_gate, c.is_gate);
        EXPECT_EQ(s.tw.is_low_gate, c.is_gate);
        EXPECT_EQ(s.elmin, std::min({9.0f, c.gate_inv, c.clv_inv}));
    }
}

TEST(LateralSetup, CrestSegmentWithoutLine) {
    Model m;
    auto ctx = fresh_ctx();
    lw_setup_in in = base_in();
    in.crest_sta = {0, 100, 100, 250};  // a vertical step at 100
    in.crest_el = {10, 10, 12, 3.4e38f};
    const auto s = lw_setup(in, m.view(), ctx);
    ASSERT_TRUE(s.ok);
    // Working crest 0, 70, 100, 100, 170, 250: the step and the segments next to the undefined
    // point have no line.
    ASSERT_EQ(s.n_wcrest, 6);
    // Equal stations would divide by zero, so the slope holds the undefined marker and the
    // intercept is zero. Code that uses crest_a must test for the marker first.
    EXPECT_EQ(s.crest_a[2], undefined);
    EXPECT_EQ(s.crest_c[2], 0.0f);
    EXPECT_EQ(s.crest_a[4], undefined);
    EXPECT_ABS(s.crest_a[0], 0.0, 1e-7);
}

TEST(LateralSetup, StructuresInsideOneAreaRegisterInNodeOrder) {
    Model m;
    // One context serves both passes, since the test is about what the second call adds to the
    // lists left by the first.
    auto ctx = fresh_ctx();
    for (int pt : {1, 2}) {
        lw_setup_in in = base_in();
        in.lw_pt = pt;
        in.is_2d_internal = true;
        // The fourth value is the area number, 2 for Mesh, on both sides.
        in.hw = {lw_side_kind::area_2d, 0, 3, 2, true, {1000, 1125, 1250}, {1, 2, 3}};
        in.tw = {lw_side_kind::area_2d, 0, 3, 2, true, {1000, 1125, 1250}, {4, 5, 6}};
        const auto s = lw_setup(in, m.view(), ctx);
        ASSERT_TRUE(s.ok);
        expect_vec(s.sta_new, {0, 125, 250}, 0);
        EXPECT_EQ(s.sta_new_tw_int, (std::vector<int32_t>{1, 2}));
    }
    // Lists are indexed from 0, so area 2 is entry 1. A structure with the same area on both sides
    // is filed on the headwater side alone, which keeps it from being counted twice for that area.
    EXPECT_EQ(ctx.lw_hw_list[1], (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(ctx.lw_tw_list[1].empty());
}

// ---- messages

const std::string h1 = "For the Lateral weir at station 350\nin reach Upper            in river Creek\n";
// Names are padded to a fixed width, so the runs of blanks are part of the expected text.
const std::string h3 = " \nFONT= RED\nFor the Lateral Structure at\nCreek            Upper            350\n";

// The lines as the host receives them: each right-trimmed.
using test::host;

struct MsgCase {
    const char* name;
    std::function<void(lw_setup_in&, Model&)> edit;
    bool error_before;      // an earlier structure already reported an error
    std::string lines;      // host lines, each right-trimmed
    bool ok, is_lw_error;   // outcome
};

// The captured text is compared whole, so an extra block fails a case just as a missing one does.
// The capture must be open before lw_setup runs.
void run_msg_cases(const std::vector<MsgCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        lw_setup_in in = base_in();
        c.edit(in, m);
        auto ctx = fresh_ctx();
        ctx.is_lw_error = c.error_before;
        test::CaptureOutput cap;
        const auto s = lw_setup(in, m.view(), ctx);
        EXPECT_EQ(cap.text(), host(c.lines));
        EXPECT_EQ(s.ok, c.ok);
        // ok and is_lw_error are separate outcomes. A weir past the reach end gives ok false
        // without the error flag, while equal section stations set the flag and still leave ok
        // true.
        EXPECT_EQ(ctx.is_lw_ok, c.ok);
        EXPECT_EQ(ctx.is_lw_error, c.is_lw_error);
    }
}

// Stations are on the crest's scale and the list must not be empty, since node[0] is written. The
// first section is node 2, above the structure, and the others are node 4, below it.
void given_hw(lw_setup_in& in, std::vector<float> sta) {
    in.hw.is_user_int = true;
    in.hw.sta = std::move(sta);
    in.hw.node.assign(in.hw.sta.size(), 4);
    in.hw.node[0] = 2;
    // A storage-area tailwater takes the host's list as it is.
    in.tw.is_user_int = true;
    in.tw.sta = {in.crest_sta.front(), in.crest_sta.back()};
    in.tw.node = {1, 1};
}

TEST(LateralSetupMessages, StationingBlocks) {
    // Here the distance is 150 while the reach length to the next section is 100, so the weir
    // would start beyond that section.
    const std::string d2_long = h1 +
        "the distance to the upstream cross section is greater than\n"
        "cross section length.  The distance to the upstream cross\nshould be made shorter\n";
    const std::string order = "Each cross section weir station must be greater than the\nprior cross section weir station\n \n";
    // An earlier error changes what is printed, not the outcome: a negative distance then prints
    // nothing and an overlong one prints a short block. In the tailwater reach case the headwater
    // must pass first: its sections reach 300, past the end at 290, while the tailwater's stop at
    // -100 + 3 * 120 = 260.
    run_msg_cases({
        {"negative distance", [](lw_setup_in& in, Model&) { in.hw.dist_us = -5; }, false,
         h1 + "the distance to the upstream cross section is less than zero.\n"
              "The distance to the upstream cross must be zero or greater\n", false, true},
        {"negative distance after an earlier error", [](lw_setup_in& in, Model&) { in.hw.dist_us = -5; }, true, "", false, true},
        {"negative tailwater distance", [](lw_setup_in& in, Model&) { in = tw_reach_in(); in.tw.dist_us = -1; }, false,
         h1 + "the distance to the upstream cross section is less than zero.\n"
              "The distance to the upstream cross must be zero or greater\n", false, true},
        {"weir starts past the second section", [](lw_setup_in& in, Model&) { in.hw.dist_us = 150; }, false, d2_long, false, true},
        {"the same after an earlier error", [](lw_setup_in& in, Model&) { in.hw.dist_us = 150; }, true,
         " \nLength error also at station 350\nin reach Upper            in river Creek\n", false, true},
        {"weir past the end of the reach", [](lw_setup_in& in, Model&) { in.crest_sta = {0, 400}; in.crest_el = {9, 9}; }, false,
         "In reach Upper            in river Creek\nLateral Weir at station 350\nextends past the end of the reach\n", false, false},
        {"weir past the end of the tailwater reach", [](lw_setup_in& in, Model&) {
             in = tw_reach_in(); in.tw.dist_us = 100; in.hw.dist_us = 0; in.crest_sta = {0, 290}; in.crest_el = {9, 9}; },
         false,
         "In reach Upper            in river Creek\nLateral Weir at station 350\n"
         "extends past the end of the tailwater reach\nCreek Upper\n", false, false},
        {"given list out of order", [](lw_setup_in& in, Model&) { given_hw(in, {900, 1100, 1050, 1250}); }, false,
         h1 + "the user specified intersection for weir stationing versus river station\n"
              "is not in numerical order.  Please check your data.\n", false, false},
        {"given list short of the weir end", [](lw_setup_in& in, Model&) { given_hw(in, {990, 1100, 1249}); }, false,
         h3 + "there is an error with the model data.\nIf the LS extends past the last cross section in the reach,\n"
              "Shorten the LS or adjust the User Specified Intersections.\n \n", false, false},
        // A reach's structure whose 2D tailwater points fail: the face-point blocks name the side
        // that failed, under the reach header.
        {"2D tailwater points short of the weir end", [](lw_setup_in& in, Model&) {
             // The last point is at working station 200 and the weir ends at 250.
             in.tw = {lw_side_kind::area_2d, 0, 3, 2, true, {1000, 1100, 1200}, {5, 6, 7}}; },
         false,
         h3 + "there is an error with the model data.\nThe weir station/elevation extends too far beyond\n"
              "the last face point (face intersection).\nShorten the weir stationing or adjust the cell mesh\n",
         false, false},
        {"2D tailwater points starting after the weir", [](lw_setup_in& in, Model&) {
             // The first point is at working station 0.5, after the weir start at 0.
             in.tw = {lw_side_kind::area_2d, 0, 3, 2, true, {1000.5f, 1100, 1250}, {5, 6, 7}}; },
         false,
         h3 + "there is an error with the model data.\nThe weir station/elevation starts before\n"
              "the first face point (face intersection).\nShorten the weir stationing or adjust the cell mesh\n",
         false, false},
        {"given list too many sections", [](lw_setup_in& in, Model&) { given_hw(in, {990, 1100, 1250, 1300}); }, false,
         h3 + "there is an error with the model data.\nThere are too many 2D face (or 1D XS) intersections\n"
              "on the HW side.  Try adjusting the weir length so that\n"
              "the Weir Length is exactly equal to the Centerline Length.\n", false, false},
        {"equal headwater stations", [](lw_setup_in& in, Model&) { given_hw(in, {990, 1100, 1100, 1250}); }, false,
         h1 + "the Headwater cross section weir stations are not correct.\n" + order, true, true},
        {"equal tailwater stations", [](lw_setup_in& in, Model&) {
             in = tw_reach_in(); in.tw.is_user_int = true; in.tw.sta = {990, 1100, 1100, 1250}; in.tw.node = {7, 8, 9, 10}; },
         false, h1 + "the Tailwater cross section weir stations are not correct.\n" + order, true, true},
        {"tailwater list ends at a negative node", [](lw_setup_in& in, Model&) {
             in = tw_reach_in(); in.tw.is_user_int = true; in.tw.sta = {990, 1100, 1250}; in.tw.node = {7, 8, -1}; },
         false,
         h1 + "the user specified intersection for weir stationing must go to, or past,\n"
              "the end of the lateral weir.  Please check your data.\n", false, false},
        {"first intersection after the crest start, 2D headwater", [](lw_setup_in& in, Model&) {
             // With a 2D headwater there is no reach to name, so the header gives the node name
             // and the two areas, Mesh and Pond.
             in.hw = {lw_side_kind::area_2d, 0, 3, 2, true, {1000.5f, 1250}, {1, 2}}; },
         false,
         " \nFONT= RED\nFor the SA Connection Spill\nbetween Mesh             and Pond\n"
         "there is an error with the model data.\nThe weir station/elevation starts before\n"
         "the first face point (face intersection).\nShorten the weir stationing or adjust the cell mesh\n", false, false},
    });
}

TEST(LateralSetupMessages, MismatchLongFormOnlyOnce) {
    Model m;
    auto ctx = fresh_ctx();
    lw_setup_in in = base_in();
    // The first section is 0.2 past the weir start, which for a river headwater brings the
    // mismatch block.
    given_hw(in, {1000.2f, 1100, 1250});
    test::CaptureOutput cap;
    lw_setup(in, m.view(), ctx);
    const std::string first = cap.text();
    const std::string head = h3 +
        "There is a mismatch between the start of the headwater/tailwater connection data\n"
        "and the river station of the lateral structure.  This is not allowed.\n";
    EXPECT_EQ(first.substr(0, host(head).size()), host(head));
    EXPECT_NE(first.find("If you are using \"User Defined Weir Stationing\",\n"), std::string::npos);
    EXPECT_NE(first.find("FONT= RED BOLD\nSee Release Notes for more info\nFONT= RED\n\n"), std::string::npos);
    // The 6 is the four header lines plus the two mismatch lines; the other terms are the blocks
    // that follow. Counting lines catches a lost or repeated one without quoting the full text.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 6 + 3 + 9 + 9 + 2);
    cap.clear();
    // The same context goes in again, and the long advice is replaced by a pointer to the earlier
    // message.
    lw_setup(in, m.view(), ctx);
    EXPECT_EQ(cap.text(), host(head + "See previous message\nFONT= RED\n \n"));
    EXPECT_FALSE(ctx.is_lw_ok);
}

TEST(LateralSetupMessages, RejectedData) {
    const std::string tail = "there is an error with the model data.\n";
    // Builds n_grp equal groups, each with n_gates stations on both sides; culverts use the same
    // type, so it serves for barrels as well.
    auto gates = [](int n_grp, int n_gates) {
        return std::vector<lw_setup_group_in>(static_cast<std::size_t>(n_grp),
                                              {8, std::vector<float>(static_cast<std::size_t>(n_gates), 10.0f),
                                               std::vector<float>(static_cast<std::size_t>(n_gates), 10.0f)});
    };
    // Counts are one past their limits, the tightest values that must be refused. Both culvert
    // groups hold 26 barrels, yet one block is expected: checking stops at the first fault.
    run_msg_cases({
        {"21 gate groups", [&](lw_setup_in& in, Model&) { in.gates = gates(21, 1); }, false,
         h3 + tail + "Too many gate groups (at most 20).\nValue: 21\n", false, true},
        {"26 gates in a group", [&](lw_setup_in& in, Model&) { in.gates = gates(1, 26); }, false,
         h3 + tail + "A gate group has more than 25 gates.\nValue: 26\n", false, true},
        {"11 culvert groups", [&](lw_setup_in& in, Model&) { in.culverts = gates(11, 1); }, false,
         h3 + tail + "Too many culvert groups (at most 10).\nValue: 11\n", false, true},
        {"26 barrels", [&](lw_setup_in& in, Model&) { in.culverts = gates(2, 26); }, false,
         h3 + tail + "A culvert group has more than 25 barrels.\nValue: 26\n", false, true},
        {"reach length position", [](lw_setup_in& in, Model&) { in.hw.len_pos = 5; }, false,
         h3 + tail + "The reach length position must be 2, 3 or 4.\nValue: 5\n", false, true},
        {"given list of one section", [](lw_setup_in& in, Model&) { given_hw(in, {1000}); }, false,
         h3 + tail + "A user specified intersection list needs at least two sections.\nValue: 1\n", false, true},
        {"no cross section before the structure", [](lw_setup_in& in, Model& m) {
             // Type 1 marks a cross section, so changing nodes 1 and 2 leaves none before node 3,
             // the value reported.
             m.nodes[0].node_type = 8; m.nodes[1].node_type = 8; (void)in; }, false,
         h3 + tail + "No cross section lies upstream of the structure in node order.\nValue: 3\n", false, true},
        {"tailwater upstream node not a cross section", [](lw_setup_in& in, Model&) { in = tw_reach_in(); in.ns_tw_us = 3; },
         false, h3 + tail + "The tailwater upstream node is not a cross section.\nValue: 3\n", false, true},
    });
}

TEST(LateralSetupMessages, FailedSetUpStopsTheRun) {
    lw_setup_ctx ctx = fresh_ctx();
    // A new context counts as ok, so the stop has to come from the flag set below.
    EXPECT_NO_THROW(lw_setup_stop_if_failed(ctx));
    ctx.is_lw_ok = false;
    test::CaptureOutput cap;
    EXPECT_THROW(lw_setup_stop_if_failed(ctx), RunStop);
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// The structure record as the geometry reader leaves it for the base case: river headwater 30 ft
// below node 2, storage-area tailwater, one gate group of two gates below the crest.
l_weir_i base_record() {
    // Holds the same crest, sides and coefficient as base_in, so the stationing must come out the
    // same. The gate group is extra.
    l_weir_i r;
    r.nsec = 3;
    r.nlw = 1;
    r.crest.num_pt = 3;
    r.crest.sta_a.allocate(3);
    r.crest.elev_a.allocate(3);
    const float sta[] = {1000, 1100, 1250}, el[] = {10, 9, 11};
    for (int i = 1; i <= 3; ++i) {
        // The record's arrays count from 1 and the plain arrays from 0.
        r.crest.sta_a(i) = sta[i - 1];
        r.crest.elev_a(i) = el[i - 1];
    }
    r.hw.r_item = 30;
    r.hw.i_item = 3;
    r.is_sa = true;
    r.nsa = 1;
    r.coef_lw = 2.6f;
    r.num_gate = 1;
    // Invert 8 is under the lowest crest point, 9, so the gates become the lowest opening.
    r.gate(1).invert = 8;
    r.gate(1).num_sta = 2;
    r.gate(1).sta(1) = 110;
    r.gate(1).sta(2) = 140;
    r.is_hw_river = true;
    r.is_tw_sa = true;
    return r;
}

TEST(LateralSetupRecord, RecordGivesTheSameSetUp) {
    Model m;
    const l_weir_i r = base_record();
    auto ctx = fresh_ctx();
    const lw_setup_out s = lw_setup(lw_setup_in_from_record(r), m.view(), ctx);
    ASSERT_TRUE(s.ok);
    expect_vec(s.hw.sta, {-30, 70, 170, 270}, 1e-4);
    EXPECT_EQ(s.hw.node, (std::vector<int32_t>{2, 4, 5, 6}));
    EXPECT_EQ(s.tw.node, (std::vector<int32_t>{1, 1}));
    expect_vec(s.sta_new, {0, 70, 170, 250}, 1e-4);
    EXPECT_EQ(s.coef, 2.6f);
    EXPECT_TRUE(s.hw.is_low_gate);
    // The middle of the gates at 110 and 140. The crest starts at 1000, yet no shift is applied:
    // gate stations are already working stations.
    EXPECT_ABS(s.hw.sta_low, 125, 1e-4);
}

TEST(LateralSetupRecord, CountsPastCapacityAreReported) {
    Model m;
    l_weir_i r = base_record();
    r.gate(1).num_sta = 1000000;
    auto ctx = fresh_ctx();
    test::CaptureOutput cap;
    const lw_setup_out s = lw_setup(lw_setup_in_from_record(r), m.view(), ctx);
    EXPECT_FALSE(s.ok);
    // The message says 26, not the million in the record: the count is cut to one past the limit,
    // enough to fail the check without taking a million stations from the record.
    EXPECT_NE(cap.text().find("A gate group has more than 25 gates.\nValue: 26\n"), std::string::npos);
}

}  // namespace
}  // namespace wep
