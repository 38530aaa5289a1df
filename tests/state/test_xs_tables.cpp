// Per-section arrays, on-demand property tables, flow-solve flows and diagnostics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;
namespace cx = wep::mod_cxs;

namespace {
// A rectangular channel 10 wide with 2 of ineffective width: flow area 8 (w - z0),
// total area 10 (w - z0), conveyance 100 (w - z0), top width 10; column 3 is the channel.
int g_rows_computed = 0;
xs_tab_row rect_row(int32_t, float w) {
    ++g_rows_computed;
    xs_tab_row r;
    const float d = w - 100.0f;
    r.area = {8 * d, 0, 8 * d, 0};
    r.total_area = {10 * d, 0, 10 * d, 0};
    r.conv = {100 * d, 0, 100 * d, 3.4e38f};  // an undefined value becomes 0
    r.top_width = {10, 0, 10, 0};
    return r;
}

void setup_one(float pilot, int32_t n = 5) {
    cx::ncs = 1;
    cx::xs_tab_alloc();
    cx::xs_tab_setup(1, n, 100.0f, pilot, 101.0f, 1.0f, {20.0f, 30.0f, 40.0f});
}
}  // namespace

// Row elevations with and without a pilot row; truth: the row rules.
TEST(XsTables, RowElevationsAndPilot) {
    setup_one(3.4e38f);
    const auto& t = cx::xs_tab_a(1);
    EXPECT_FALSE(t.is_pilot);
    EXPECT_EQ(t.z_pilot, 100.0f);
    const float want[] = {100, 101, 102, 103, 104};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(t.wsel_a(k), want[k - 1]);
    EXPECT_EQ(t.len_a(1), 30.0f);  // channel, left, channel, right
    EXPECT_EQ(t.len_a(2), 20.0f);
    EXPECT_EQ(t.len_a(4), 40.0f);
    EXPECT_EQ(t.value(xs_tab::area, 3, 1), 0.0f);      // row 1 counts as computed
    EXPECT_EQ(t.value(xs_tab::area, 1, 2), 3.4e38f);   // others not yet

    setup_one(100.0f);  // not above the minimum: no pilot row
    EXPECT_FALSE(cx::xs_tab_a(1).is_pilot);
    setup_one(100.5f);
    EXPECT_TRUE(cx::xs_tab_a(1).is_pilot);
    EXPECT_EQ(cx::xs_tab_a(1).wsel_a(2), 100.5f);
    EXPECT_EQ(cx::xs_tab_a(1).wsel_a(3), 101.0f);
}

// Grow-only rows: a smaller request keeps the arrays and marks all rows not computed.
TEST(XsTables, VarAllocGrowOnly) {
    setup_one(3.4e38f, 6);
    const float* before = cx::xs_tab_a(1).wsel_a.data();
    cx::xs_tab_var_alloc(1, 4);
    EXPECT_EQ(cx::xs_tab_a(1).wsel_a.data(), before);
    EXPECT_EQ(cx::xs_tab_a(1).num_row, 4);
    EXPECT_EQ(cx::xs_tab_a(1).num_row_alloc, 6);
    EXPECT_EQ(cx::xs_tab_a(1).value(xs_tab::area, 1, 1), 3.4e38f);
    cx::xs_tab_var_alloc(1, 8);
    EXPECT_EQ(cx::xs_tab_a(1).num_row_alloc, 8);
}

// Bracketing: the start pair, exact hits, the last pair above the table and below the
// invert; truth: the look-up rules on rows 100..104.
TEST(XsTables, Bracket) {
    setup_one(3.4e38f);
    struct Case {
        float w;
        int k;
        bool below;
    };
    const Case cases[] = {
        {100.5f, 1, false}, {101.0f, 1, false},  // inside the start pair (row_last = 1)
        {102.0f, 3, false},                       // exact hit on row 3: the pair that starts there
        {102.5f, 3, false}, {103.0f, 4, false},   // at or above row m-1: last pair
        {150.0f, 4, false}, {100.0f, 1, true}, {99.0f, 1, true},
        {std::nanf(""), 1, false},                // not a number: the start pair, never row 0
    };
    for (const auto& c : cases) {
        const auto p = cx::xs_tab_bracket(1, c.w);
        EXPECT_EQ(p.k, c.k) << "w " << c.w;
        EXPECT_EQ(p.is_below, c.below) << "w " << c.w;
    }
    // from another start pair too (the end-of-run volume of a reach whose solution went
    // unstable looked its sections up at a NaN surface)
    cx::xs_tab_a(1).row_last = 3;
    EXPECT_EQ(cx::xs_tab_bracket(1, std::nanf("")).k, 3);
}

// Look-up computes missing rows once, interpolates values and slopes, and gives zeros
// below the invert; truth: the rectangular channel in closed form.
TEST(XsTables, LazyLookup) {
    setup_one(3.4e38f);
    g_rows_computed = 0;
    auto v = cx::xs_tab_lookup(1, 101.5f, rect_row);
    EXPECT_EQ(g_rows_computed, 2);  // rows 2 and 3 (101, 102)
    EXPECT_ABS(v.area[2], 8 * 1.5, 1e-5);
    EXPECT_ABS(v.storage[0], 2 * 1.5, 1e-5);
    EXPECT_ABS(v.conv[2], 150.0, 1e-4);
    EXPECT_ABS(v.d_area[0], 8.0, 1e-5);
    EXPECT_EQ(v.conv[3], 0.0f);
    v = cx::xs_tab_lookup(1, 101.7f, rect_row);
    EXPECT_EQ(g_rows_computed, 2);  // nothing recomputed
    EXPECT_ABS(v.area[0], 8 * 1.7, 1e-4);
    v = cx::xs_tab_lookup(1, 99.0f, rect_row);
    EXPECT_TRUE(v.is_below);
    EXPECT_EQ(v.area[0], 0.0f);
    EXPECT_EQ(v.d_conv[2], 0.0f);
}

// A table holds values for its computed rows only: a 102-row table looked up at a few
// stages keeps room for the rows met (row 1 and the pairs about the stages), the values of
// each row where it was put, through growth of the room and after a rebuild; truth: the
// rectangular channel in closed form and the count of rows met.
TEST(XsTables, ValuesOfComputedRowsOnly) {
    setup_one(3.4e38f, 102);  // row 1 at 100, regular rows 101, 102, ...
    const auto& t = cx::xs_tab_a(1);
    EXPECT_EQ(t.num_slot, 1);  // row 1
    g_rows_computed = 0;
    const float stages[] = {101.5f, 101.7f, 104.2f, 110.5f, 130.5f, 150.5f};
    for (float w : stages) cx::xs_tab_lookup(1, w, rect_row);
    EXPECT_EQ(g_rows_computed, 10);  // rows (2,3), (5,6), (11,12), (31,32), (51,52)
    EXPECT_EQ(t.num_slot, 11);
    EXPECT_LE(t.row_val_a.extent(2), 16);  // room by doubling from 4, far below 102 rows
    for (int32_t row : {2, 3, 5, 6, 11, 12, 31, 32, 51, 52}) {
        ASSERT_TRUE(t.is_computed(row)) << row;
        const double d = t.wsel_a(row) - 100.0f;
        EXPECT_ABS(t.value(xs_tab::area, 3, row), 8 * d, 1e-4) << row;
        EXPECT_ABS(t.value(xs_tab::storage, 1, row), 2 * d, 1e-4) << row;
        EXPECT_ABS(t.value(xs_tab::conv, 3, row), 100 * d, 1e-3) << row;
        EXPECT_EQ(t.value(xs_tab::conv, 4, row), 0.0f) << row;
        EXPECT_EQ(t.value(xs_tab::top_width, 1, row), 10.0f) << row;
    }
    for (int32_t row : {4, 7, 30, 53, 102}) {
        EXPECT_FALSE(t.is_computed(row)) << row;
        for (int k = 0; k < xs_tab::num_row_values; ++k) EXPECT_EQ(t.row_values(row)[k], 3.4e38f) << row;
    }
    // A rebuild marks every row not computed and keeps the room.
    const long room = t.row_val_a.extent(2);
    cx::xs_tab_rebuild(1, 99.0f, 3.4e38f);
    EXPECT_EQ(t.num_slot, 1);
    EXPECT_EQ(t.row_val_a.extent(2), room);
    EXPECT_FALSE(t.is_computed(3));
    EXPECT_EQ(t.value(xs_tab::area, 1, 1), 0.0f);
}

// Allocators and defaults of the diagnostics; truth: the initial-value tables.
TEST(XsTables, AllocatorsAndDefaults) {
    cx::ncs = 3;
    cx::cxs_alloc(5);
    EXPECT_EQ(cx::xmile.size(), 3);
    EXPECT_EQ(cx::un_mann_tab_seasonal_plan_pt_a.size(), 5);
    EXPECT_EQ(cx::un_mann_tab_flow_geo_pt_a(5), 0);
    mod_misc::mod_misc_alloc(3);
    EXPECT_EQ(mod_misc::wsel_ext_ever_a(3), 3.4e38f);
    mod_misc::mod_misc_alloc_ib_extrap(0);
    EXPECT_EQ(mod_misc::is_extrapolated_above_rating_curve_a.size(), 0);
    mod_v_q::mvq_init(4);
    EXPECT_EQ(mod_v_q::q_nsec_gw_loss_a(4), 0.0f);
    EXPECT_EQ(mod_misc::dz_max_abort_from_input(0.0f), 10.0f);
    EXPECT_EQ(mod_misc::dz_max_abort_from_input(-3.0f), 10.0f);
    EXPECT_EQ(mod_misc::dz_max_abort_from_input(2.5f), 2.5f);
    EXPECT_EQ(mod_misc::d_re_omp_time_trig, 3.4e38);
    const int32_t counts[] = {9, 10, 19, 49, 50, 199, 200};
    const float limits[] = {1e-4f, 3e-4f, 3e-4f, 0.001f, 0.002f, 0.005f, 0.01f};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(mod_v_q::q_coef_max_change_for(counts[k]), limits[k]);
}

// Rebuild after a bed change: rows shift with the minimum (or the pilot), all rows are
// marked not computed, and the first regular row stays 0.01 above the pilot row;
// truth: the rebuild rule by hand.
TEST(XsTables, RebuildAfterBedChange) {
    setup_one(3.4e38f);  // rows 100..104
    cx::xs_tab_lookup(1, 101.5f, rect_row);
    cx::xs_tab_rebuild(1, 99.0f, 3.4e38f);
    const auto& t = cx::xs_tab_a(1);
    const float want[] = {99, 100, 101, 102, 103};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(t.wsel_a(k), want[k - 1]);
    EXPECT_EQ(t.value(xs_tab::area, 1, 2), 3.4e38f);
    EXPECT_EQ(t.value(xs_tab::area, 1, 1), 0.0f);

    setup_one(100.5f);  // rows 100, 100.5, 101, 102, 103
    cx::xs_tab_rebuild(1, 100.0f, 101.2f);  // pilot rose by 0.7: start 101.7
    EXPECT_EQ(cx::xs_tab_a(1).wsel_a(2), 101.2f);
    EXPECT_ABS(cx::xs_tab_a(1).wsel_a(3), 101.7, 1e-5);
    cx::xs_tab_rebuild(1, 100.0f, 102.5f);  // start 101.7 + 1.3 = 103.0; fine
    EXPECT_ABS(cx::xs_tab_a(1).wsel_a(3), 103.0, 1e-5);

    setup_one(3.4e38f);
    cx::xs_tab_a(1).wsel_a(2) = 100.001f;  // a start hugging the bed
    cx::xs_tab_rebuild(1, 100.0f, 3.4e38f);
    EXPECT_ABS(cx::xs_tab_a(1).wsel_a(2), 100.01, 1e-5);
}
