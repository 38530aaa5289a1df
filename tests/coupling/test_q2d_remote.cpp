// Remote outlets of structures into 2D cells (coupling/q2d_remote.h): the weights of one end's
// cells by the stretches of the cells below its water level, kept while water is drawn, and
// each cell's share of the flow. Truth: the weights worked by hand from the stretches.
#include <gtest/gtest.h>

#include <vector>

#include "coupling/q2d_remote.h"
#include "test_util.h"

using namespace wep;

namespace {

// An element whose end (upstream or downstream) runs over cells 1..n with the given stretches,
// the weights preset to `preset` (what the structure's last evaluation left).
lw_conn element(bool is_us, const std::vector<float>& stretch, const std::vector<float>& preset, float level) {
    lw_conn c;
    const auto n = static_cast<int32_t>(stretch.size());
    Array1<float>& sta = is_us ? c.sta_us : c.sta_ds;
    Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    sta.allocate(n + 1);
    cell.allocate(n);
    (is_us ? c.frac_us : c.frac_ds).allocate(n);
    (is_us ? c.q_us : c.q_ds).allocate(n);
    sta(1) = 100.0f;
    for (int32_t i = 1; i <= n; ++i) {
        sta(i + 1) = sta(i) + stretch[static_cast<std::size_t>(i - 1)];
        cell(i) = i;
        (is_us ? c.frac_us : c.frac_ds)(i) = preset[static_cast<std::size_t>(i - 1)];
    }
    (is_us ? c.num_pt_us : c.num_pt_ds) = n + 1;
    (is_us ? c.wsel_hw : c.wsel_tw) = level;
    return c;
}

Array1<double> bottoms(const std::vector<double>& b) {
    Array1<double> a;
    a.allocate(static_cast<int32_t>(b.size()));
    for (std::size_t i = 0; i < b.size(); ++i) a(static_cast<int32_t>(i + 1)) = b[i];
    return a;
}

}  // namespace

// Each case: one end, its flow, the level at the end and its invert; the weights and shares
// after the spreading, by hand.
TEST(Q2dRemote, WeightsFollowTheCellsBelowTheLevelWhileWaterLeavesTheStructure) {
    const std::vector<float> stretch{30, 10, 20, 20};
    const std::vector<float> preset{0.1f, 0.2f, 0.3f, 0.4f};
    struct Case {
        const char* what;
        bool is_us;
        float q, level, invert;
        std::vector<double> bottom;
        std::vector<float> weight;
    } cases[] = {
        // two cells below the level (stretches 30 and 10), two above it
        {"downstream end, two cells below", false, 12.0f, 6.0f, 1.0f, {0, 2, 8, 9}, {0.75f, 0.25f, 0.0f, 0.0f}},
        {"upstream end, reverse flow", true, -12.0f, 6.0f, 1.0f, {0, 2, 8, 9}, {0.75f, 0.25f, 0.0f, 0.0f}},
        {"all below: by stretch", false, 8.0f, 6.0f, 1.0f, {0, 0, 0, 0}, {0.375f, 0.125f, 0.25f, 0.25f}},
        {"level at the invert", false, 8.0f, 1.0f, 1.0f, {0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"no cell below the level", false, 8.0f, 6.0f, 1.0f, {7, 7, 8, 9}, {0.25f, 0.25f, 0.25f, 0.25f}},
        // water enters the structure: the weights stay, the shares follow the flow's sign
        {"upstream end, drawn", true, 12.0f, 6.0f, 1.0f, {0, 2, 8, 9}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"downstream end, drawn back", false, -12.0f, 6.0f, 1.0f, {0, 2, 8, 9}, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lw_conn e = element(c.is_us, stretch, preset, c.level);
        q2d_remote_spread(e, c.is_us, c.q, c.invert, bottoms(c.bottom));
        const std::vector<q2d_remote_share> s = q2d_remote_cells(e, c.is_us);
        ASSERT_EQ(s.size(), 4u);
        double sum = 0.0;
        for (int32_t i = 1; i <= 4; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            EXPECT_REL((c.is_us ? e.frac_us : e.frac_ds)(i), c.weight[k], 1e-6) << "weight " << i;
            EXPECT_EQ(s[k].cell, i);
            EXPECT_REL(s[k].q, c.weight[k] * c.q, 1e-6) << "share " << i;
            sum += s[k].q;
        }
        // the other end is not touched
        EXPECT_EQ((c.is_us ? e.num_pt_ds : e.num_pt_us), 0);
        if (c.weight[0] != preset[0]) {
            EXPECT_REL(sum, c.q, 1e-6) << "the cells take the whole flow";
        }
    }
}

// Spreading again gives the same shares; an end of fewer than two stations takes nothing.
TEST(Q2dRemote, SharesRepeatAndShortEndsTakeNothing) {
    lw_conn e = element(false, {30, 10}, {0, 0}, 6.0f);
    const Array1<double> b = bottoms({0, 0});
    q2d_remote_spread(e, false, 4.0f, 1.0f, b);
    const std::vector<q2d_remote_share> first = q2d_remote_cells(e, false);
    q2d_remote_spread(e, false, 4.0f, 1.0f, b);
    const std::vector<q2d_remote_share> again = q2d_remote_cells(e, false);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(first[0].q, 3.0f);
    EXPECT_EQ(first[1].q, 1.0f);
    EXPECT_EQ(again[0].q, first[0].q);
    EXPECT_EQ(again[1].q, first[1].q);

    lw_conn one = element(false, {30}, {0.5f}, 6.0f);
    one.num_pt_ds = 1;  // a single station: no cell
    q2d_remote_spread(one, false, 4.0f, 1.0f, bottoms({0}));
    EXPECT_EQ(one.q_ds(1), 0.0f);
    EXPECT_EQ(one.frac_ds(1), 0.5f);
    EXPECT_TRUE(q2d_remote_cells(one, false).empty());
}
