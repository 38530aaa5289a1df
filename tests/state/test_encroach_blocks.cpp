// Encroachment blocks in a station-elevation line, the cases the insertion table of the
// xs record tests leaves out: the clean-up of three points on one vertical, the merge of
// identical neighbours, and a line that would outgrow the 750-point capacity (the run
// stops with a message; nothing is written past the set). Truth worked by hand.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "state/encroach_blocks.h"
#include "state/xs_record.h"
#include "test_util.h"

namespace wep {
namespace {

using Pts = std::vector<std::pair<float, float>>;

se_line line_of(const Pts& p) {
    se_line l;
    l.num = static_cast<int32_t>(p.size());
    for (std::size_t k = 0; k < p.size(); ++k) {
        l.sta(static_cast<int>(k) + 1) = p[k].first;
        l.el(static_cast<int>(k) + 1) = p[k].second;
    }
    return l;
}

Pts points(const se_line& l) {
    Pts p;
    for (int k = 1; k <= l.num; ++k) p.emplace_back(l.sta(k), l.el(k));
    return p;
}

encrbl one_block(float beg, float end, float top) {
    encrbl e;
    e.is_bl = true;
    e.num_bl = 1;
    e.bl_sta_beg(1) = beg;
    e.bl_sta_end(1) = end;
    e.bl_el(1) = top;
    return e;
}

TEST(EncroachmentBlockCleanUp, VerticalsAndRepeatedPoints) {
    struct Case {
        const char* what;
        Pts ground;
        encrbl block;
        Pts expected;
    };
    const std::vector<Case> cases = {
        {"middle of a vertical highest: dropped",
         {{0, 0}, {10, 0}, {10, 8}, {10, 4}, {100, 4}}, one_block(50, 60, 6),
         {{0, 0}, {10, 0}, {10, 4}, {50, 4}, {50, 6}, {60, 6}, {60, 4}, {100, 4}}},
        {"middle of a vertical lowest: dropped",
         {{0, 0}, {10, 6}, {10, -1}, {10, 4}, {100, 4}}, one_block(50, 60, 6),
         {{0, 0}, {10, 6}, {10, 4}, {50, 4}, {50, 6}, {60, 6}, {60, 4}, {100, 4}}},
        {"middle of a vertical between the others: kept",
         {{0, 0}, {10, 0}, {10, 2}, {10, 4}, {100, 4}}, one_block(50, 60, 6),
         {{0, 0}, {10, 0}, {10, 2}, {10, 4}, {50, 4}, {50, 6}, {60, 6}, {60, 4}, {100, 4}}},
        {"identical neighbours merge, a run of three keeps two",
         {{0, 5}, {10, 5}, {10, 5}, {10, 5}, {20, 5}}, one_block(-20, -10, 8),
         {{0, 5}, {10, 5}, {10, 5}, {20, 5}}},
    };
    for (const Case& c : cases) {
        se_line l = line_of(c.ground);
        encr_se(c.block, l);
        const Pts got = points(l);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_FLOAT_EQ(got[k].first, c.expected[k].first) << c.what << " point " << k + 1;
            EXPECT_FLOAT_EQ(got[k].second, c.expected[k].second) << c.what << " point " << k + 1;
        }
    }
}

// 749 points of flat ground take a block with two walls between points: 753 points do not
// fit the set of 750; the run stops and the caller's line is left as it was.
TEST(EncroachmentBlockCleanUp, CapacityStopsTheRun) {
    Pts ground;
    for (int k = 0; k < 749; ++k) ground.emplace_back(static_cast<float>(k), 0.0f);
    se_line l = line_of(ground);
    const se_line before = l;
    test::CaptureOutput out;
    EXPECT_THROW(encr_se(one_block(100.5f, 200.5f, 1.0f), l), RunStop);
    EXPECT_NE(out.text().find("Too many points in the encroachment of a cross section"), std::string::npos);
    EXPECT_EQ(l.num, before.num);
    for (int k = 1; k <= l.num; ++k) EXPECT_EQ(l.el(k), before.el(k));
    // 746 points take it (750 in all).
    ground.resize(746);
    se_line m = line_of(ground);
    encr_se(one_block(100.5f, 200.5f, 1.0f), m);
    EXPECT_EQ(m.num, 750);
}

}  // namespace
}  // namespace wep
