// Equal-energy tables: the add invariants, reads, common energies and trial statistics.
#include <gtest/gtest.h>

#include <random>

#include "structures/equal_energy_tables.h"
#include "test_util.h"

namespace wep {
namespace {

// Start 100 ft; points (10, 101), (30, 102), (60, 103).
eq_table three_points() {
    eq_table t;
    eq_start(t, 100.0f);
    i_eq_add(t, 10.0f, 101.0f);
    i_eq_add(t, 30.0f, 102.0f);
    i_eq_add(t, 60.0f, 103.0f);
    return t;
}

// Invariant after random adds: the start point stays, flows and energies rise strictly,
// the count stays within 20 and a point added to a table with room is stored.
// Truth: the table rules themselves, checked over many random sequences.
TEST(EqualEnergy, AddKeepsRisingPointsOverRandomSequences) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> dq(0.5f, 100.0f), de(0.05f, 10.0f);
        eq_table t;
        eq_start(t, 0.0f);
        for (int step = 0; step < 120; ++step) {
            const float q = dq(rng), e = de(rng);
            const int before = t.n;
            i_eq_add(t, q, e);
            ASSERT_LE(t.n, eq_points);
            ASSERT_EQ(t.q(1), 0.0f);
            ASSERT_EQ(t.eg(1), 0.0f);
            for (int k = 2; k <= t.n; ++k) {
                ASSERT_GT(t.q(k), t.q(k - 1)) << "seed " << seed << " step " << step;
                ASSERT_GT(t.eg(k), t.eg(k - 1)) << "seed " << seed << " step " << step;
            }
            if (before < eq_points) {
                ASSERT_GE(t.last, 1);
                ASSERT_EQ(t.q(t.last), q);
                ASSERT_EQ(t.eg(t.last), e);
            } else {
                ASSERT_EQ(t.n, before);
            }
        }
    }
}

// Edge cases of adding; truth: the conflict rule applied by hand.
TEST(EqualEnergy, AddReplacesAndRemovesConflictRange) {
    eq_table t;
    eq_start(t, 100.0f);
    const float q[] = {10, 20, 30, 40}, e[] = {101, 102, 103, 104};
    for (int k = 0; k < 4; ++k) i_eq_add(t, q[k], e[k]);
    // Same flow as a stored point: that point is replaced.
    i_eq_add(t, 20.0f, 102.5f);
    ASSERT_EQ(t.n, 5);
    EXPECT_EQ(t.eg(3), 102.5f);
    // (35, 101.5) conflicts with (20, 102.5) and (30, 103): both go, (10, 101) and (40, 104) stay.
    i_eq_add(t, 35.0f, 101.5f);
    ASSERT_EQ(t.n, 4);
    const float want_q[] = {0, 10, 35, 40}, want_e[] = {100, 101, 101.5f, 104};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(t.q(k), want_q[k - 1]) << k;
        EXPECT_EQ(t.eg(k), want_e[k - 1]) << k;
    }
    // A full table ignores further points.
    eq_table full;
    eq_start(full, 0.0f);
    for (int k = 1; k < eq_points; ++k) i_eq_add(full, static_cast<float>(k), static_cast<float>(k));
    ASSERT_EQ(full.n, eq_points);
    i_eq_add(full, 5.5f, 5.5f);
    EXPECT_EQ(full.n, eq_points);
    EXPECT_EQ(full.q(7), 6.0f);
}

// Reads; truth: straight lines through the hand table, the cube rule and the half floor.
TEST(EqualEnergy, ReadInterpolatesExtrapolatesAndFloors) {
    struct Case {
        float e;
        int last;
        float q, above, below;
    } cases[] = {
        {102.5f, 2, 45.0f, 103.0f, 102.0f},     // between points 3 and 4
        {104.0f, 2, 90.0f, undefined, 102.0f},  // above the top: the top segment extended
        {100.5f, 3, 5.0f, 101.0f, 100.0f},      // first segment: cube rule, floored at half of point 2
        {101.005f, 2, 10.0f, 102.0f, 100.0f},   // within 0.01 of the point at the last index
    };
    for (const Case& c : cases) {
        eq_table t = three_points();
        t.last = c.last;
        const eq_read r = i_eq_get(t, c.e);
        EXPECT_ABS(r.q, c.q, 1e-4) << "e " << c.e;
        EXPECT_ABS(r.eg_above, c.above, 1e-3) << "e " << c.e;
        EXPECT_ABS(r.eg_below, c.below, 1e-3) << "e " << c.e;
    }
    // A table with only its start point carries nothing.
    eq_table bare;
    eq_start(bare, 100.0f);
    EXPECT_EQ(i_eq_get(bare, 105.0f).q, 0.0f);
}

// Common energy of several tables; truth: the hand table doubled.
TEST(EqualEnergy, CommonEnergyOfTwoEqualTables) {
    struct Case {
        float q_total, eg, q_each;
    } cases[] = {
        {60.0f, 102.0f, 30.0f},                    // bracket between table energies
        {200.0f, 103.0f + 10.0f * 80.0f / 600.0f, 100.0f},  // beyond the tables: one 10 ft step up
    };
    for (const Case& c : cases) {
        eq_tables t{};
        t[0] = three_points();
        t[1] = three_points();
        eq_values q{};
        q.fill(undefined);
        q[0] = q[1] = 0.0f;
        float e = 101.5f;
        i_new_q(t, 2, 1, e, c.q_total, q, eq_switches{});
        EXPECT_ABS(e, c.eg, 1e-3) << "Q " << c.q_total;
        EXPECT_ABS(q[0], c.q_each, 1e-2) << "Q " << c.q_total;
        EXPECT_ABS(q[1], c.q_each, 1e-2) << "Q " << c.q_total;
        EXPECT_EQ(q[2], undefined);
    }
    // Below every start energy nothing flows; the lowest start above is the next energy.
    eq_tables t{};
    eq_start(t[0], 100.0f);
    eq_start(t[1], 105.0f);
    eq_values q{};
    int ic = 7;
    const eq_common c = i_get_q(t, 2, 99.0f, q, ic, eq_switches{});
    EXPECT_EQ(c.q_total, 0.0f);
    EXPECT_EQ(c.n_flow, 0);
    EXPECT_EQ(c.eg_above, 100.0f);
    EXPECT_EQ(ic, 7);
    // No opening flows at the energy found: the flows stay as read (no division by zero).
    eq_values none{};
    float e = 99.0f;
    eq_tables bare{};
    eq_start(bare[0], 100.0f);
    i_new_q(bare, 1, 1, e, 0.0f, none, eq_switches{});
    EXPECT_EQ(none[0], 0.0f);
}

// Statistics and the best trial; truth: hand sums.
TEST(EqualEnergy, DiffKeepsOnlyCompleteTrials) {
    eq_values eg{}, q{}, el{}, best_q{}, best_eg{};
    eg.fill(undefined);
    q.fill(undefined);
    eg[0] = 102.0f, q[0] = 30.0f, el[0] = 100.0f;
    eg[1] = 104.0f, q[1] = 10.0f, el[1] = 100.0f;
    el[2] = 103.0f;  // not computed, but should flow at the highest energy 104
    float best = undefined;
    eq_stats s = i_diff(eg, q, el, 3, best_q, best_eg, best, eq_switches{});
    EXPECT_EQ(s.spread, 2.0f);
    EXPECT_EQ(s.mean, 103.0f);
    EXPECT_ABS(s.weighted, (102.0 * 30 + 104.0 * 10) / 40.0, 1e-4);
    EXPECT_FALSE(s.is_valid);
    EXPECT_EQ(best, undefined);
    // The same trial with that opening blocked is complete and becomes the best.
    eq_switches blocked{};
    blocked[2] = true;
    s = i_diff(eg, q, el, 3, best_q, best_eg, best, blocked);
    EXPECT_TRUE(s.is_valid);
    EXPECT_EQ(best, 2.0f);
    EXPECT_EQ(best_q[0], 30.0f);
}

}  // namespace
}  // namespace wep
