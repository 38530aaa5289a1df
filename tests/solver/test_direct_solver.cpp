// The direct-solver layer over KLU: unsymmetric systems solved exactly (hand
// computed), analysis once and refactorisation with new values, failures as NaN.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/direct_solver.h"
#include "test_util.h"

using namespace wep;

namespace {
// A = [2 1 0; 0 3 1; 1 0 4] in 1-based compressed rows.
const int32_t ia[] = {1, 3, 5, 7};
const int32_t ja[] = {1, 2, 2, 3, 1, 3};
}  // namespace

TEST(DirectSolver, SolvesUnsymmetricSystemsAndRefactorises) {
    pardiso_handle pt;
    pardiso_iparm iparm{};
    pardisoinit(pt, 11, iparm);
    EXPECT_EQ(iparm[27], 1);
    int32_t perm = 0, error = 99;
    // x = (1, 2, 3): b = (4, 9, 13)
    const float a1[] = {2, 1, 3, 1, 1, 4};
    const float b1[] = {4, 9, 13};
    float x[3];
    pardiso(pt, 1, 1, 11, 13, 3, a1, ia, ja, &perm, 1, iparm, 0, b1, x, error);
    EXPECT_EQ(error, 0);
    EXPECT_ABS(x[0], 1.0, 1e-6);
    EXPECT_ABS(x[1], 2.0, 1e-6);
    EXPECT_ABS(x[2], 3.0, 1e-6);
    // New values, same pattern: A = [1 -1 0; 0 2 5; -3 0 1], x = (2, -1, 1): b = (3, 3, -5)
    const float a2[] = {1, -1, 2, 5, -3, 1};
    const float b2[] = {3, 3, -5};
    pardiso(pt, 1, 1, 11, 23, 3, a2, ia, ja, &perm, 1, iparm, 0, b2, x, error);
    EXPECT_EQ(error, 0);
    EXPECT_ABS(x[0], 2.0, 1e-6);
    EXPECT_ABS(x[1], -1.0, 1e-6);
    EXPECT_ABS(x[2], 1.0, 1e-6);
    pardiso(pt, 1, 1, 11, -1, 3, nullptr, nullptr, nullptr, &perm, 1, iparm, 0, nullptr, nullptr, error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(pt.solver.is_analysed());
}

TEST(DirectSolver, FailuresGiveNaNNeverZeros) {
    pardiso_handle pt;
    pardiso_iparm iparm{};
    pardisoinit(pt, 11, iparm);
    int32_t perm = 0, error = 0;
    float x[3] = {0, 0, 0};
    const float b[] = {1, 1, 1};
    // Factorisation without an analysis.
    const float a1[] = {2, 1, 3, 1, 1, 4};
    pardiso(pt, 1, 1, 11, 23, 3, a1, ia, ja, &perm, 1, iparm, 0, b, x, error);
    EXPECT_EQ(error, -2);
    for (float v : x) EXPECT_TRUE(std::isnan(v));
    // Singular: row 3 = 0.5 * row 1 is impossible in this pattern; use a zero column 2.
    const float a2[] = {2, 0, 0, 1, 1, 4};
    pardiso(pt, 1, 1, 11, 13, 3, a2, ia, ja, &perm, 1, iparm, 0, b, x, error);
    EXPECT_EQ(error, -4);
    for (float v : x) EXPECT_TRUE(std::isnan(v));
    // Columns not rising within a row.
    const int32_t ja_bad[] = {2, 1, 2, 3, 1, 3};
    pardiso(pt, 1, 1, 11, 13, 3, a1, ia, ja_bad, &perm, 1, iparm, 0, b, x, error);
    EXPECT_EQ(error, -1);
    for (float v : x) EXPECT_TRUE(std::isnan(v));
}

// Refactorisation reuses the pivots of the last full factorisation; values those pivots
// no longer fit (a zero where the first pivot was) are factorised afresh, and a
// singular matrix does not spoil the solutions of the regular ones after it.
TEST(DirectSolver, RepivotsWhenTheKeptPivotsNoLongerFit) {
    const int32_t ia2[] = {1, 3, 5};
    const int32_t ja2[] = {1, 2, 1, 2};
    struct step {
        float a[4], b[2];
        int32_t error;
        double x0, x1;
    };
    const step steps[] = {
        {{4, 1, 1, 3}, {6, 7}, 0, 1.0, 2.0},       // diagonal pivots: x = (1, 2)
        {{0, 1, 1, 1}, {2, 3}, 0, 1.0, 2.0},       // zero at the first kept pivot: x = (1, 2)
        {{1, 1, 1, 1}, {1, 1}, -4, NAN, NAN},      // singular
        {{2, -1, 1, 3}, {3, -2}, 0, 1.0, -1.0},    // regular again: x = (1, -1)
        {{0, 2, -1, 0}, {4, -3}, 0, 3.0, 2.0},     // zero diagonal: x = (3, 2)
    };
    pardiso_handle pt;
    pardiso_iparm iparm{};
    pardisoinit(pt, 11, iparm);
    int32_t perm = 0, error = 0, phase = 13;
    for (const step& s : steps) {
        SCOPED_TRACE(s.a[0]);
        float x[2] = {0, 0};
        pardiso(pt, 1, 1, 11, phase, 2, s.a, ia2, ja2, &perm, 1, iparm, 0, s.b, x, error);
        phase = 23;
        EXPECT_EQ(error, s.error);
        if (s.error != 0) {
            EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[1]));
            continue;
        }
        EXPECT_ABS(x[0], s.x0, 1e-6);
        EXPECT_ABS(x[1], s.x1, 1e-6);
    }
}
