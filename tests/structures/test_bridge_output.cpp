// Places of a bridge node's records in the steady results file and the subsection values of a
// face in pressure flow with flow over the road. Truth: the record layout (a section record
// 12 records, a flow-distribution record 21) and hand sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/markers.h"
#include "structures/bridge_output.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(BridgeOutputPlaces, OneOpening) {
    std::array<node, 3> nd{};
    nd[0].op_pos = 40;   // section 1's own node
    nd[1].op_pos = 100;  // the bridge node N
    nd[1].op_pos_prev = 40;
    nd[2].op_pos = 200;  // section 4's own node
    const int32_t base = 1000;
    struct C { int sec; int32_t rec, nb, fd; };
    const C cases[] = {{1, 1040, 1040, 1052}, {2, 1104, 1040, 1128}, {3, 1116, 1104, 1149}, {4, 1200, 1116, 1212}};
    for (const C& c : cases) {
        const b_out_pos p = b_out_sin_pos(c.sec, nd, base);
        EXPECT_EQ(p.rec, c.rec) << "section " << c.sec;
        EXPECT_EQ(p.rec_nb, c.nb) << "section " << c.sec;
        EXPECT_EQ(p.rec_fd, c.fd) << "section " << c.sec;
    }
    // The bridge record (N, 4 records) and the records inside the node do not overlap.
    std::vector<std::array<int32_t, 2>> spans{{1100, 1104}};
    for (int s : {2, 3}) {
        const b_out_pos p = b_out_sin_pos(s, nd, base);
        spans.push_back({p.rec, p.rec + 12});
        spans.push_back({p.rec_fd, p.rec_fd + 21});
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t k = 1; k < spans.size(); ++k) EXPECT_LE(spans[k - 1][1], spans[k][0]);
}

TEST(BridgeOutputPlaces, SeveralOpeningsNeverOverlap) {
    const int32_t p = 500, base = 7;
    const std::array<int32_t, 4> rec{511, 523, 535, 547};
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(b_out_mul_pos(s, p, base).rec, rec[static_cast<std::size_t>(s - 1)]);
    EXPECT_EQ(b_out_mul_pos(2, p, base).rec_fd, 559);
    EXPECT_EQ(b_out_mul_pos(3, p, base).rec_fd, 580);
    EXPECT_EQ(b_out_mul_pos(1, p, base).rec_fd, 0);
    std::vector<std::array<int32_t, 2>> spans{{507, 511}};
    for (int s = 1; s <= 4; ++s) spans.push_back({b_out_mul_pos(s, p, base).rec, b_out_mul_pos(s, p, base).rec + 12});
    for (int s : {2, 3}) spans.push_back({b_out_mul_pos(s, p, base).rec_fd, b_out_mul_pos(s, p, base).rec_fd + 21});
    std::sort(spans.begin(), spans.end());
    for (std::size_t k = 1; k < spans.size(); ++k) EXPECT_LE(spans[k - 1][1], spans[k][0]);
}

TEST(BridgeOutputPlaces, SectionsOfOneOpening) {
    struct C { const char* what; bool sub; int method; bool ds_below, us_above; std::vector<int> want; };
    const C cases[] = {
        {"subcritical energy answer", true, 5, false, false, {3, 2, 1}},
        {"subcritical contracted-opening answer", true, 3, false, false, {4, 3, 2, 1}},
        {"subcritical, downstream below critical", true, 5, true, false, {4, 3, 2, 1}},
        {"supercritical", false, 5, false, false, {2, 3, 4}},
        {"supercritical, upstream above critical", false, 5, false, true, {1, 2, 3, 4}},
    };
    for (const C& c : cases) EXPECT_EQ(b_out_sin_order(c.sub, c.method, c.ds_below, c.us_above), c.want) << c.what;
}

TEST(BridgeOutputPressure, OpeningPlusWeirFlowPerSubsection) {
    const b_prs_sub r = b_op_prs_split({50, 200, undefined}, {undefined, 300, undefined}, {20, 80, undefined}, 400);
    EXPECT_ABS(r.q[0], 20, 1e-5);
    EXPECT_ABS(r.v[0], 0.4, 1e-6);
    EXPECT_ABS(r.q[1], 380, 1e-4);
    EXPECT_ABS(r.v[1], 1.9, 1e-6);
    EXPECT_EQ(r.q[2], undefined);
    EXPECT_EQ(r.v[2], undefined);
    EXPECT_ABS(r.v_total, 1.6, 1e-6);
}

}  // namespace
}  // namespace wep
