// Station-elevation checks after bank change. Truth: the hand cases of each rule (the
// right-bank overhang repaired onto a vertical face, end clipping within 0.1, the two-
// cursor pass, overhangs in front of the toe) and the shoelace area of a rectangle.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sediment/bank_checks.h"
#include "test_util.h"

namespace wep {
namespace bank_checks_tests {

using pts = std::vector<std::pair<float, float>>;

se_line line_of(const pts& p) {
    se_line l;
    l.num = static_cast<int32_t>(p.size());
    for (int i = 1; i <= l.num; ++i) {
        l.sta(i) = p[static_cast<std::size_t>(i - 1)].first;
        l.el(i) = p[static_cast<std::size_t>(i - 1)].second;
    }
    return l;
}

pts pts_of(const se_line& l) {
    pts p;
    for (int i = 1; i <= l.num; ++i) p.emplace_back(l.sta(i), l.el(i));
    return p;
}

void expect_near(const pts& got, const pts& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-4) << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-4) << i;
    }
}

TEST(BankChecks, RightBankOverhangBecomesAVerticalFace) {
    se_line p = line_of({{10, 0}, {14, 1}, {12, 3}, {12.5f, 5}, {20, 6}});
    bank::sed_bank_se_check1_right(p);
    expect_near(pts_of(p), {{10, 0}, {14, 1}, {14, 5.2f}, {20, 6}});
    se_line q = p;
    bank::sed_bank_se_check1_right(q);  // no overhang left
    expect_near(pts_of(q), pts_of(p));
}

TEST(BankChecks, LeftBankOverhangBecomesAVerticalFace) {
    // Mirror image of the right-bank case.
    se_line p = line_of({{-20, 6}, {-12.5f, 5}, {-12, 3}, {-14, 1}, {-10, 0}});
    bank::sed_bank_se_check1_left(p);
    for (int i = 1; i < p.num; ++i) EXPECT_LE(p.sta(i), p.sta(i + 1)) << i;
    EXPECT_NEAR(p.sta(p.num), -10.0f, 1e-6);
}

TEST(BankChecks, EqualPointsPass) {
    se_line a = line_of({{0, 1}, {1, 2}, {1, 2}, {2, 3}, {3, 4}});
    bank::equal_points_pass(a);
    EXPECT_EQ(pts_of(a), (pts{{0, 1}, {1, 2}, {2, 3}, {2, 3}, {3, 4}}));
    se_line b = line_of({{0, 10}, {5, 5}, {3, 4}, {8, 2}});
    bank::equal_points_pass(b);
    EXPECT_EQ(pts_of(b), (pts{{0, 10}, {5, 5}, {3, 4}, {8, 2}, {8, 2}}));
    se_line c = line_of({{0, 1}, {1, 2}, {2, 3}});
    bank::equal_points_pass(c);
    EXPECT_EQ(pts_of(c), (pts{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(BankChecks, RightBankClippedAtTheSectionEnd) {
    sed_bank_xs rec;
    rec.num_filter = -1;  // no thinning
    const se_line sec = line_of({{0, 30}, {50, 0}, {100, 20}});
    for (const auto& [third, want_end] : std::vector<std::pair<pts, pts>>{
             {{{60, 5}, {80, 10}, {99.95f, 15}, {101, 16}}, {{99.95f, 15}, {99.95f, 20}}},
             {{{60, 5}, {80, 10}, {99, 15}, {101, 16}}, {{100, 15.5f}, {100, 20}}}}) {
        se_line p = line_of(third);
        bank::sed_bank_se_check(rec, sec, p, false, 60.0f, 5.0f, 60.0f, 100.0f);
        const pts got = pts_of(p);
        ASSERT_GE(got.size(), 2u);
        // The clipped end point survives the lower envelope with the section profile.
        bool has_clip = false;
        for (const auto& q : got) has_clip = has_clip || (std::fabs(q.first - want_end[0].first) < 1e-4f &&
                                                          std::fabs(q.second - want_end[0].second) < 1e-4f);
        EXPECT_TRUE(has_clip);
    }
}

TEST(BankChecks, OverhangInFrontOfTheToeAndNoLayers) {
    sed_bank_xs rec;
    se_line p = line_of({{0, 10}, {5, 8}, {4, 6}, {3, 4}, {10, 0}});
    const se_line before = p;
    bank::sed_bank_se_check2(rec, p, true);  // neither bank has layers: unchanged
    EXPECT_EQ(pts_of(p), pts_of(before));
    rec.num_layer_l = 1;
    rec.left.sta_toe = 10 * 0.3048;
    bank::sed_bank_se_check2(rec, p, true);
    for (int i = 1; i < p.num; ++i) EXPECT_LE(p.sta(i), p.sta(i + 1)) << i;
    EXPECT_NEAR(p.sta(2), 3.0f, 1e-5);  // the run's end station placed on the profile
}

TEST(BankChecks, AreaBetweenProfilesByLayer) {
    sed_bank_xs rec;
    mod_sed_bank::msb_alloc_sed_bank_xs_layer(rec, 1, 0);
    rec.input.num_layer = 1;
    rec.input.el_layer_a(1) = 10 * 0.3048;
    rec.input.el_layer_a(2) = 0.0;
    // The face moved landward by 2 ft over its full 10 ft height: 20 ft2.
    const se_line sec = line_of({{0, 10}, {5, 10}, {5, 0}, {20, 0}});
    const se_line p = line_of({{0, 10}, {3, 10}, {3, 0}, {20, 0}});
    const std::vector<double> a = bank::sed_bank_se_area(rec, sec, p, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NEAR(a[0], 20.0, 1e-3);
}

}  // namespace bank_checks_tests
}  // namespace wep
