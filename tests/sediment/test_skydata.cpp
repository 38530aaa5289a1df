// The skyline store and its elimination: positions of the stored coefficients, reads outside
// the profile, the records' life cycle, the small hand-worked systems, and the solve of every
// class over one network profile against a dense solve of the same matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sediment/skydata.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace skydata;

// Three rows, tridiagonal: ileft = ihigh = (0, 1, 1), idia = (1, 3, 6), nsky 7.
skystr tridiagonal3() {
    skystr s;
    newskystr(s, 3, 2, 0);
    s.nrow = 3;
    s.ileft = {0, 1, 1};
    s.ihigh = {0, 1, 1};
    s.iright = {1, 1, 0};
    s.idia = {1, 3, 6};
    return s;
}

TEST(Skydata, PositionsFollowTheProfile) {
    const skystr s = tridiagonal3();
    skydat d;
    allocateskydata(d, 3, 7);
    for (int32_t p = 1; p <= 7; ++p) d.asky(p) = 100.0f + p;
    // position by position: a11; a12, a22, a21; a23, a33, a32
    const int pos[3][3] = {{1, 2, 0}, {4, 3, 5}, {0, 7, 6}};
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j)
            EXPECT_EQ(skyget(s, d, i, j), pos[i - 1][j - 1] ? 100.0f + pos[i - 1][j - 1] : 0.0f) << i << "," << j;
    skyput(s, d, -1.0f, 2, 1);
    skyput(s, d, -2.0f, 2, 3);
    EXPECT_EQ(d.asky(4), -1.0f);
    EXPECT_EQ(d.asky(5), -2.0f);

    // The multi-matrix read clears the whole vector outside the profile, and writes only the
    // matrices' elements inside it.
    skydat_arr arr;
    allocateskydataarr(arr, 2, 3, 7);
    arr(1).asky(4) = 7.0f;
    arr(2).asky(4) = 8.0f;
    Array1<float> v{5.0f, 5.0f, 5.0f};
    skygetarr(s, arr, v, 3, 1);
    EXPECT_EQ(v, (Array1<float>{0.0f, 0.0f, 0.0f}));
    v = {5.0f, 5.0f, 5.0f};
    skygetarr(s, arr, v, 2, 1);
    EXPECT_EQ(v, (Array1<float>{7.0f, 8.0f, 5.0f}));
    skyputarr(s, arr, Array1<float>{1.5f, 2.5f}, 3, 2);
    EXPECT_EQ(arr(1).asky(7), 1.5f);
    EXPECT_EQ(arr(2).asky(7), 2.5f);
    skyputrhsarr(arr, Array1<float>{3.0f, 4.0f}, 2);
    Array1<float> rhs(2);
    skygetrhsarr(arr, rhs, 2);
    EXPECT_EQ(rhs, (Array1<float>{3.0f, 4.0f}));
    EXPECT_EQ(skygetrhs(arr(2), 2), 4.0f);
}

TEST(Skydata, RecordLifeCycle) {
    skystr s;
    newskystr(s, 4, 3, 2);
    EXPECT_EQ(s.nrow, 0);
    for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(s.icsprw(k), 1);
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(s.icidx(k), 1);
    skydat_arr arr;
    allocateskydataarr(arr, 2, 4, 9);
    for (skydat& d : arr) {
        d.asky.fill(1.0f);
        d.b.fill(2.0f);
        d.dd.fill(3.0f);
    }
    skyzeroarr(arr);
    for (const skydat& d : arr) {
        for (float x : d.asky) EXPECT_EQ(x, 0.0f);
        for (float x : d.dd) EXPECT_EQ(x, 0.0f);
    }
    skygaussarr(s, arr);  // an emptied profile has no rows: nothing to do
    deallocateskydataarr(arr);
    deallocateskydataarr(arr);  // twice is harmless
    EXPECT_FALSE(arr.allocated());
    skydat_arr never;
    deallocateskydataarr(never);
    allocateskystr(s, 0, 2, 0);
    s.icidx.fill(1);
    skydat d;
    allocateskydata(d, 0, 0);
    skygauss(s, d);
    deallocateskystr(s);
    EXPECT_FALSE(s.idia.allocated());
}

// ((2, 1), (4, 3)) x = (3, 7): multiplier 2, reduced a22 = 1 and b = (3, 1), a21 left in
// place, x = (1, 1). Without the band of row 1 the coupling a12 is never seen.
TEST(Skydata, TwoByTwoByHand) {
    skystr s;
    newskystr(s, 2, 2, 0);
    s.nrow = 2;
    s.ileft = {0, 1};
    s.ihigh = {0, 1};
    s.iright = {1, 0};
    s.idia = {1, 3};
    auto fill = [&](skydat& d) {
        allocateskydata(d, 2, 4);
        skyput(s, d, 2.0f, 1, 1);
        skyput(s, d, 1.0f, 1, 2);
        skyput(s, d, 4.0f, 2, 1);
        skyput(s, d, 3.0f, 2, 2);
        d.b = {3.0f, 7.0f};
    };
    skydat d;
    fill(d);
    skyred(s, d);
    EXPECT_EQ(skyget(s, d, 2, 2), 1.0f);
    EXPECT_EQ(skyget(s, d, 2, 1), 4.0f);
    EXPECT_EQ(d.b, (Array1<float>{3.0f, 1.0f}));
    skysol(s, d);
    EXPECT_EQ(d.dd, (Array1<float>{1.0f, 1.0f}));
    skysol(s, d);  // the back substitution alone may be repeated
    EXPECT_EQ(d.dd, (Array1<float>{1.0f, 1.0f}));

    skystr no_band = s;
    no_band.iright = {0, 0};
    fill(d);
    skygauss(no_band, d);
    EXPECT_EQ(d.dd, (Array1<float>{1.5f, 1.0f / 3.0f}));  // x1 = 3/2, then (7 - 4 x 3/2)/3

    // A zero right-hand side gives zeros without dividing; a zero diagonal gives 0 and
    // eliminates nothing below it.
    fill(d);
    d.b = {0.0f, 0.0f};
    skygauss(s, d);
    EXPECT_EQ(d.dd, (Array1<float>{0.0f, 0.0f}));
    fill(d);
    skyput(s, d, 0.0f, 1, 1);
    skygauss(s, d);
    EXPECT_EQ(d.dd(1), 0.0f);
    EXPECT_EQ(d.dd(2), 7.0f / 3.0f);

    // Two classes: one with a21 = 0 is untouched by the elimination step of the other, and
    // each ends as it would alone.
    skydat_arr arr;
    allocateskydataarr(arr, 2, 2, 4);
    fill(arr(1));
    fill(arr(2));
    skyput(s, arr(1), 0.0f, 2, 1);
    skydat alone1 = arr(1), alone2 = arr(2);
    skygaussarr(s, arr);
    skygauss(s, alone1);
    skygauss(s, alone2);
    EXPECT_EQ(arr(1).dd, alone1.dd);
    EXPECT_EQ(arr(2).dd, alone2.dd);
    EXPECT_EQ(arr(1).dd(2), 7.0f / 3.0f);  // a22 and b2 kept
}

// A split-and-rejoin network profile (reach 1 rows 1-3 into reaches 2 (4-6) and 3 (7-9),
// both into reach 4 (10-12)), every position of the profile filled for three classes: the
// skyline solve equals a dense solve in double precision (relative 1e-5 of the largest
// unknown, the rounding of single precision over 12 rows).
TEST(Skydata, NetworkProfileSolveEqualsDenseSolve) {
    skystr s;
    newskystr(s, 12, 7, 6);
    s.nrow = 12;
    s.ncidx = 7;
    s.ncsp = 6;
    s.ileft = s.ihigh = {0, 1, 1, 1, 1, 1, 4, 1, 1, 4, 1, 1};
    s.iright = {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
    s.idia = {1, 3, 6, 9, 12, 15, 21, 27, 30, 36, 42, 45};
    s.icsprw = {1, 1, 2, 3, 3, 4, 5, 5, 5, 6, 6, 6};
    s.icidx = {1, 1, 3, 4, 6, 7, 7};
    s.icsp = {4, 7, 7, 7, 10, 10};
    const int n = 12, nsky = 46, ngs = 3;
    skydat_arr arr;
    allocateskydataarr(arr, ngs, n, nsky);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<std::vector<std::vector<double>>> dense(ngs, std::vector<std::vector<double>>(n, std::vector<double>(n, 0.0)));
    std::vector<std::vector<double>> rhs(ngs, std::vector<double>(n));
    for (int g = 0; g < ngs; ++g) {
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) {
                const bool in = j < i ? i - j <= s.ileft(i) : j - i <= s.ihigh(j);
                if (!in || i == j) continue;
                const float v = u(rng);
                skyput(s, arr(g + 1), v, i, j);
                dense[g][i - 1][j - 1] = v;
            }
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += std::fabs(dense[g][i - 1][j]);
            const float diag = static_cast<float>(sum) + 1.0f + static_cast<float>(g);
            skyput(s, arr(g + 1), diag, i, i);
            dense[g][i - 1][i - 1] = diag;
            arr(g + 1).b(i) = u(rng) * 10.0f;
            rhs[g][i - 1] = arr(g + 1).b(i);
        }
    }
    skygaussarr(s, arr);
    for (int g = 0; g < ngs; ++g) {
        std::vector<std::vector<double>> a = dense[g];
        std::vector<double> b = rhs[g];
        for (int k = 0; k < n; ++k) {
            int p = k;
            for (int i = k + 1; i < n; ++i)
                if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
            std::swap(a[k], a[p]);
            std::swap(b[k], b[p]);
            for (int i = k + 1; i < n; ++i) {
                const double m = a[i][k] / a[k][k];
                for (int j = k; j < n; ++j) a[i][j] -= m * a[k][j];
                b[i] -= m * b[k];
            }
        }
        std::vector<double> x(n);
        double xmax = 0.0;
        for (int k = n - 1; k >= 0; --k) {
            double t = b[k];
            for (int j = k + 1; j < n; ++j) t -= a[k][j] * x[j];
            x[k] = t / a[k][k];
            xmax = std::max(xmax, std::fabs(x[k]));
        }
        for (int i = 0; i < n; ++i) EXPECT_ABS(arr(g + 1).dd(i + 1), x[i], 1e-5 * xmax) << "class " << g + 1 << " row " << i + 1;
    }
}

}  // namespace
}  // namespace wep
