// Ground-line filter after bank change. Truth: the listed hand cases of the rule (the
// point after a candidate measured against the last point kept, elevations by magnitude).
#include <gtest/gtest.h>

#include <vector>

#include "sediment/bank_filter.h"

namespace wep {
namespace bank_filter_tests {

using pts = std::vector<std::pair<float, float>>;

pts run(const pts& in) {
    se_data e;
    e.line_a.allocate(1);
    se_data_line& l = e.line_a(1);
    l.sta_a.allocate_fill(1, static_cast<long>(in.size()) + 2, -9.0f);
    l.el_a.allocate_fill(1, static_cast<long>(in.size()) + 2, -9.0f);
    for (std::size_t i = 0; i < in.size(); ++i) {
        l.sta_a(static_cast<long>(i) + 1) = in[i].first;
        l.el_a(static_cast<long>(i) + 1) = in[i].second;
    }
    l.num = static_cast<int32_t>(in.size());
    l.num_max = l.num + 2;
    bank::sed_bank_se_filter(e);
    pts out;
    for (int32_t i = 1; i <= l.num; ++i) out.emplace_back(l.sta_a(i), l.el_a(i));
    return out;
}

TEST(BankFilter, HandCases) {
    const struct {
        pts in, out;
    } cases[] = {
        {{{0, 10}, {5, 10}, {5, 8}, {5, 6}, {5, 4}, {10, 4}}, {{0, 10}, {5, 10}, {5, 4}, {10, 4}}},  // falling wall
        {{{0, 4}, {5, 4}, {5, 6}, {5, 8}, {5, 10}, {10, 10}}, {{0, 4}, {5, 4}, {5, 6}, {5, 8}, {5, 10}, {10, 10}}},
        {{{0, 10}, {5, 5}, {5, 5}, {5, 5}, {10, 10}}, {{0, 10}, {5, 5}, {5, 5}, {10, 10}}},  // equal points
        {{{0, 10}, {5, 5}, {0, 4}}, {{0, 10}, {0, 4}}},                                       // turns back
        {{{0, 100}, {6, 100}, {4, 95}, {10, 90}}, {{0, 100}, {6, 100}, {4, 95}, {10, 90}}},   // undercut
        {{{0, -1}, {0, -2}, {0, -3}}, {{0, -1}, {0, -2}, {0, -3}}},  // below the datum: deeper is higher
        {{{0, 1}, {0, 2}}, {{0, 1}, {0, 2}}},                        // too short: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.in), c.out);
}

TEST(BankFilter, EntriesBeyondTheNewCountKeepTheirValues) {
    se_data e;
    e.line_a.allocate(1);
    se_data_line& l = e.line_a(1);
    l.sta_a = Array1<float>{0, 5, 5, 5, 10, 77};
    l.el_a = Array1<float>{10, 10, 8, 4, 4, 77};
    l.num = 5;
    bank::sed_bank_se_filter(e);
    EXPECT_EQ(l.num, 4);
    EXPECT_EQ(l.sta_a(5), 10.0f);  // old value left in place
    EXPECT_EQ(l.sta_a(6), 77.0f);
    EXPECT_EQ(l.sta_a.size(), 6);
}

}  // namespace bank_filter_tests
}  // namespace wep
