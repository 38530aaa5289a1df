// Pier and deck-weir property tables: look-ups against tables filled with linear
// functions of the elevation, so every interpolated value has a closed form.
#include <gtest/gtest.h>

#include "model_services/structure_tables.h"
#include "test_util.h"

using namespace wep;

// t_p_get: zero at or below the first level, linear between levels, clamped at the top
// (truth: area = 2 (ws - 100), static term = 3 (ws - 100) on levels 100..104).
TEST(StructureTables, PierTable) {
    for (int k = 1; k <= 5; ++k) {
        mod_pier::wsel_a[1][k - 1] = 99.0f + k;
        mod_pier::area_a[1][k - 1] = 2.0f * (k - 1);
        mod_pier::p_static_a[1][k - 1] = 3.0f * (k - 1);
    }
    mod_pier::num_a[1] = 5;
    struct Case {
        float ws, area, ps;
    } cases[] = {{99.0f, 0, 0}, {100.5f, 1, 1.5f}, {101.0f, 2, 3}, {102.25f, 4.5f, 6.75f}, {104.0f, 8, 12},
                 {110.0f, 8, 12}};
    for (auto c : cases) {
        const pier_values v = t_p_get(c.ws, 3);
        EXPECT_EQ(v.area, c.area) << c.ws;
        EXPECT_EQ(v.p_static, c.ps) << c.ws;
    }
}

// t_w_get: valid only from the second level with submergence below 0.76; part flows
// interpolated and summed (truth: flows 10, 20, 30 per foot of energy above 100).
TEST(StructureTables, DeckWeirTable) {
    mod_weir::num = 4;
    mod_weir::t_w_elmin = 100.0f;
    for (int k = 1; k <= 4; ++k) {
        const float h = static_cast<float>(k - 1);
        mod_weir::egel_a(k) = 100.0f + h;
        mod_weir::qtlmr_a(2, k) = 10 * h;
        mod_weir::qtlmr_a(3, k) = 20 * h;
        mod_weir::qtlmr_a(4, k) = 30 * h;
    }
    weir_i w;
    deck_weir_flows wo;
    bool valid = false;
    t_w_get(102.5f, w, 100.5f, wo, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(wo.q_l, 25.0f);
    EXPECT_EQ(wo.q_ch, 50.0f);
    EXPECT_EQ(wo.q_total, 150.0f);
    EXPECT_EQ(wo.submergence, 0.2f);
    t_w_get(102.5f, w, 101.9f, wo, valid);  // submergence exactly 0.76
    EXPECT_FALSE(valid);
    EXPECT_EQ(wo.q_total, undefined);
    t_w_get(100.5f, w, 100.0f, wo, valid);  // below the second level
    EXPECT_FALSE(valid);
    t_w_get(104.0f, w, 100.0f, wo, valid);  // above the table
    EXPECT_FALSE(valid);
}
