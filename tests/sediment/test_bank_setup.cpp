// Bank geometry set-up on a hand-built ground line. Truth: the hand-derived profile of each
// rule (feet to metres, the mirror of a right bank, an inserted toe point, a layer boundary
// placed on the face, c = trunc(D / vert_max) points at equal drops) and the ground line
// written back in the section's frame.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sediment/bank_setup.h"
#include "test_util.h"

namespace wep {
namespace bank_setup_tests {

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

const pts left_ground = {{0, 20}, {10, 20}, {20, 20}, {30, 12}, {40, 0}, {50, -1}, {60, -2}, {200, 20}};
const pts right_ground = {{0, 20}, {140, -2}, {150, -1}, {160, 0}, {170, 12}, {180, 20}, {190, 20}, {200, 20}};

// A record whose left (or right) bank has nl layers, top and toe at the given stations (ft).
sed_bank_xs record(bool left, int32_t nl, float top_ft, float toe_ft, double vert_max) {
    sed_bank_xs rec;
    mod_sed_bank::msb_alloc_sed_bank_xs_layer(rec, left ? nl : 0, left ? 0 : nl);
    sed_bank_side& s = left ? rec.left : rec.right;
    const double sign = left ? 1.0 : -1.0;
    s.sta_top = s.sta_top_org = sign * top_ft * 0.3048;
    s.sta_toe = s.sta_toe_org = sign * toe_ft * 0.3048;
    s.vert_max = vert_max;
    for (int32_t k = 1; k <= nl; ++k) {
        s.phi_a(k) = 0.5;
        s.unit_wt_a(k) = 18000;
    }
    s.el_layer_a(1) = 20 * 0.3048;
    s.el_layer_a(nl + 1) = -3.4e38;
    if (nl == 2) s.el_layer_a(2) = 5 * 0.3048;
    rec.node = 2;
    rec.nxs = 0;  // no module entry: the test's own line receives the write-back
    mod_sed_bank::num_xy = 750;
    return rec;
}

TEST(BankSetup, LeftBankProfileWithVerticalDensification) {
    sed_bank_xs rec = record(true, 1, 20, 40, 1.0);
    se_data se;
    se.line_a.allocate(1);
    bank::sed_bank_pack(rec, true);
    bank::bank_profile_from_ground(line_of(left_ground), rec, true, se);
    // Drops of 8 ft (2.4384 m) and 12 ft (3.6576 m) with vert_max 1 m get 2 and 3 points.
    EXPECT_EQ(rec.num_top, 3);
    EXPECT_EQ(rec.num_toe, 10);
    EXPECT_EQ(rec.num_pts, 12);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.sta_a(3)), 20 * 0.3048f);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.el_a(4)), 20 * 0.3048f - 8 * 0.3048f / 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.el_a(5)), 20 * 0.3048f - 2.0f * 8 * 0.3048f / 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.el_a(6)), 12 * 0.3048f);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.el_a(7)), 12 * 0.3048f - 12 * 0.3048f / 4.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.el_a(10)), 0.0f);
    EXPECT_EQ(rec.sta_a(14), 3.4e38);  // beyond the points in use
    EXPECT_FLOAT_EQ(static_cast<float>(rec.input.el_layer_a(1)), 20 * 0.3048f);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.input.el_layer_a(2)), -2 * 0.3048f);  // one layer: the lowest point
    EXPECT_FLOAT_EQ(static_cast<float>(rec.left.el_toe), 0.0f);
    EXPECT_EQ(se.line_a(1).num, 0);  // nothing inserted before densification: no write-back
}

TEST(BankSetup, FirstSetUpFixesTheVerticalSpacing) {
    sed_bank_xs rec = record(true, 1, 20, 40, 3.4e38);
    se_data se;
    se.line_a.allocate(1);
    bank::sed_bank_pack(rec, true);
    bank::bank_profile_from_ground(line_of(left_ground), rec, true, se);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.left.vert_max), (20 * 0.3048f - 0.0f) / 10.0f);
}

TEST(BankSetup, RightBankMirroredWithAnInsertedToeWrittenBack) {
    sed_bank_xs rec = record(false, 1, 180, 165, 1000.0);
    se_data se;
    se.line_a.allocate(1);
    bank::sed_bank_pack(rec, false);
    bank::bank_profile_from_ground(line_of(right_ground), rec, false, se);
    // Mirrored: stations negated and increasing toward the channel.
    EXPECT_FLOAT_EQ(static_cast<float>(rec.sta_a(1)), -200 * 0.3048f);
    EXPECT_EQ(rec.num_top, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.sta_a(3)), -180 * 0.3048f);
    EXPECT_EQ(rec.num_toe, 5);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.sta_a(5)), -165 * 0.3048f);
    EXPECT_REL(rec.el_a(5), 6 * 0.3048, 1e-5);  // single precision
    for (int i = 2; i <= 9; ++i) EXPECT_GE(rec.sta_a(i), rec.sta_a(i - 1));
    EXPECT_EQ(rec.num_pts, 8);  // falls to (140, -2), then rises
    // The ground line gets the new point, in feet and in the section's own frame.
    const se_data_line& g = se.line_a(1);
    ASSERT_EQ(g.num, 9);
    EXPECT_REL(g.sta_a(1), 0.0f, 1e-6);
    EXPECT_REL(g.sta_a(5), 165.0f, 1e-5);
    EXPECT_REL(g.el_a(5), 6.0f, 1e-5);
    EXPECT_REL(g.sta_a(9), 200.0f, 1e-6);
}

TEST(BankSetup, LayerBoundaryPlacedOnTheFace) {
    sed_bank_xs rec = record(true, 2, 20, 40, 1000.0);
    se_data se;
    se.line_a.allocate(1);
    bank::sed_bank_pack(rec, true);
    bank::bank_profile_from_ground(line_of(left_ground), rec, true, se);
    ASSERT_EQ(rec.num_toe, 6);
    EXPECT_REL(rec.sta_a(5), (30.0 + 10.0 * 7.0 / 12.0) * 0.3048, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(rec.el_a(5)), 5 * 0.3048f);
    EXPECT_EQ(se.line_a(1).num, 9);
}

}  // namespace bank_setup_tests
}  // namespace wep
