// Table search and interpolation: searches against a linear scan for every hint,
// interpolation against linear functions computed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "services/table_search.h"
#include "test_util.h"

using namespace wep;

namespace {

// Reference: first 1-based index with t(i) >= x (n+1 when none).
template <class T>
int ref_first(const std::vector<T>& t, T x) {
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] >= x) return static_cast<int>(i) + 1;
    return static_cast<int>(t.size()) + 1;
}
// Reference: last 1-based index with t(i) <= x (0 when none).
int ref_last(const std::vector<float>& t, float x) {
    for (int i = static_cast<int>(t.size()); i >= 1; --i)
        if (t[i - 1] <= x) return i;
    return 0;
}

// Tables of every length 1..30 with runs of equal values at the start, middle and end.
std::vector<std::vector<float>> sample_tables() {
    std::vector<std::vector<float>> out;
    for (int n = 1; n <= 30; ++n) {
        std::vector<float> plain, runs;
        for (int i = 0; i < n; ++i) {
            plain.push_back(static_cast<float>(i));
            runs.push_back(static_cast<float>(i / 3));  // 0 0 0 1 1 1 ...
        }
        out.push_back(plain);
        out.push_back(runs);
    }
    out.push_back({1, 2, 2, 2, 3, 4, 5, 6, 7, 8});
    out.push_back({5, 5, 5, 5, 5, 5, 5, 5, 5});
    return out;
}

}  // namespace

// findct and findct_r give the linear-scan answer for every hint from -5 to n+10 (truth: linear scan).
TEST(TableSearch, FindctIndependentOfHint) {
    for (const auto& t : sample_tables()) {
        const int n = static_cast<int>(t.size());
        std::vector<float> xs;
        for (float v : t) {
            xs.push_back(v);
            xs.push_back(v - 0.5f);
            xs.push_back(v + 0.5f);
        }
        xs.push_back(-100.0f);
        xs.push_back(100.0f);
        for (float x : xs) {
            for (int hint = -5; hint <= n + 10; ++hint) {
                int pos = hint;
                bool exact = true;
                findct(t.data(), n, x, pos, exact);
                const int want = ref_first(t, x);
                ASSERT_EQ(pos, want) << "n=" << n << " x=" << x << " hint=" << hint;
                ASSERT_EQ(exact, want <= n && t[want - 1] == x);

                pos = hint;
                findct_r(t.data(), n, x, pos, exact);
                const int want_r = ref_last(t, x);
                ASSERT_EQ(pos, want_r) << "n=" << n << " x=" << x << " hint=" << hint;
                ASSERT_EQ(exact, want_r >= 1 && t[want_r - 1] == x);
            }
        }
    }
}

// Double and integer tables follow the same rule (truth: linear scan).
TEST(TableSearch, FindctDoubleAndInteger) {
    std::vector<double> td = {1, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<int32_t> ti = {1, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int xi = 0; xi <= 11; ++xi) {
        for (int hint = -3; hint <= 15; ++hint) {
            int pos = hint;
            bool exact;
            findct_d(td.data(), 12, xi + 0.0, pos, exact);
            EXPECT_EQ(pos, ref_first(td, xi + 0.0));
            pos = hint;
            findct_i(ti.data(), 12, xi, pos, exact);
            EXPECT_EQ(pos, ref_first(ti, xi));
            EXPECT_EQ(exact, xi >= 1 && xi <= 10);
        }
    }
}

// The listed small-table cases (truth: definitions of the searches).
TEST(TableSearch, FindctListedCases) {
    const float t[] = {1, 2, 3};
    struct Case {
        float x;
        int want;
        bool exact;
    } cases[] = {{0.5f, 1, false}, {2.0f, 2, true}, {3.5f, 4, false}, {1.0f, 1, true}};
    for (auto c : cases) {
        int pos = 2;
        bool exact;
        findct(t, 3, c.x, pos, exact);
        EXPECT_EQ(pos, c.want);
        EXPECT_EQ(exact, c.exact);
    }
    const float r[] = {1, 2, 2, 2, 3, 4, 5, 6};
    int pos = 7;
    bool exact;
    findct(r, 8, 2.0f, pos, exact);
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(exact);
    findct_r(r, 8, 2.0f, pos, exact);
    EXPECT_EQ(pos, 4);
    EXPECT_TRUE(exact);
    findct(r, 8, NAN, pos, exact);  // not a number lies above the table
    EXPECT_EQ(pos, 9);
    EXPECT_FALSE(exact);
}

// Interpolation reproduces a linear function exactly and handles zero-length intervals (truth: y = 3x + 1).
TEST(TableSearch, IntrptFamily) {
    float y, s;
    intrpt(2.0f, 4.0f, 3.0f, 7.0f, 13.0f, y);
    EXPECT_EQ(y, 10.0f);
    intrpt(2.0f, 4.0f, 6.0f, 7.0f, 13.0f, y);  // extrapolates
    EXPECT_EQ(y, 19.0f);
    intrpt(5.0f, 5.0f, 123.0f, 1.0f, 3.0f, y);
    EXPECT_EQ(y, 2.0f);
    intrpt_dz(2.0f, 4.0f, 0.0f, 7.0f, 13.0f, y, s);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(s, 3.0f);
    intrpt_dz(5.0f, 5.0f, 0.0f, 1.0f, 3.0f, y, s);
    EXPECT_EQ(s, 0.0f);
    double yd;
    intrpt_d(2.0, 4.0, 3.5, 7.0, 13.0, yd);
    EXPECT_EQ(yd, 11.5);
}

// Bilinear interpolation is exact on f = 2x + 3z + xz, slopes are the cell's partials (truth: hand derivation).
TEST(TableSearch, BilinearExactWithSlopes) {
    auto f = [](float x, float z) { return 2 * x + 3 * z + x * z; };
    const float x1 = 1, x2 = 3, z1 = 2, z2 = 6, x = 2.5f, z = 3.0f;
    float v, dx, dz;
    d_intrpt(x1, x2, x, z1, z2, z, f(x1, z1), f(x1, z2), f(x2, z1), f(x2, z2), v);
    EXPECT_ABS(v, f(x, z), 1e-5);
    d_intrpt_dz(x1, x2, x, z1, z2, z, f(x1, z1), f(x1, z2), f(x2, z1), f(x2, z2), v, dx, dz);
    EXPECT_ABS(v, f(x, z), 1e-5);
    EXPECT_ABS(dx, 2 + z, 1e-5);
    EXPECT_ABS(dz, 3 + x, 1e-5);
    d_intrpt_dz(x1, x1, x, z1, z2, z, 1, 2, 1, 2, v, dx, dz);  // zero-length x interval
    EXPECT_EQ(dx, 0.0f);
}

// xint/yint extrapolate the end segments; yiint sets its end flag and position (truth: Y = 2X on X = 0,1,3,6).
TEST(TableSearch, ScanInterpolation) {
    const float X[] = {0, 1, 3, 6};
    const float Y[] = {0, 2, 6, 12};
    float s;
    for (float x : {-2.0f, 0.0f, 0.5f, 1.0f, 2.0f, 5.999f, 6.0f, 9.0f}) {
        EXPECT_ABS(xint(x, X, Y, 4, s), 2 * x, 1e-5);
        EXPECT_EQ(s, 2.0f);
        EXPECT_ABS(yint(Y, X, 4, 2 * x, s), x, 1e-5);
    }
    struct Case {
        float x;
        int hint, pos, iend;
    } cases[] = {{9.0f, 2, 4, 1}, {-1.0f, 4, 2, -1}, {0.0f, 3, 2, -1}, {6.0f, 2, 4, 1},
                 {2.0f, 4, 3, 0}, {2.0f, 1, 3, 0},   {3.0f, 4, 3, 0},  {4.0f, -7, 4, 0}};
    for (auto c : cases) {
        int k = c.hint, iend = 99;
        const float y = yiint(c.x, X, Y, 4, k, s, iend);
        EXPECT_ABS(y, 2 * c.x, 1e-5) << c.x;
        EXPECT_EQ(k, c.pos) << c.x;
        EXPECT_EQ(iend, c.iend) << c.x;
    }
}

// near uses |tol|; sort returns distinct ascending values inside the sentinels (truth: listed cases).
TEST(TableSearch, NearAndSort) {
    EXPECT_TRUE(near(1.0f, 1.05f, -0.1f));
    EXPECT_FALSE(near(1.0f, 1.2f, 0.1f));
    EXPECT_TRUE(d_near(1.0, 1.0, 0.0));
    const float l[] = {3, 1, 3, 2, 1.0e32f, -2.0e32f};
    float out[6];
    int count = -1;
    sort(l, 6, out, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 3.0f);
    const int32_t li[] = {5, -4, 5, 2147483547, 0};
    int32_t oi[5];
    sort_i(li, 5, oi, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(oi[0], -4);
    EXPECT_EQ(oi[2], 5);
}
