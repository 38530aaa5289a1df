// Skyline store operations, elimination without pivoting and the compressed-row
// direct-solver path, checked against a dense double-precision solution with
// partial pivoting written here, on banded network-like systems with far columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include <omp.h>

#include "core/run_stop.h"
#include "network/network_work.h"
#include "network/skyline.h"
#include "network/skytoyale.h"
#include "network/reach_fixture.h"
#include "network/skyline_fixture.h"
#include "state/network_unknowns.h"
#include "test_util.h"

using namespace wep;
using namespace wep::mod_ccomp;
using wep::test::build_skyline;
using wep::test::sky_pattern;

namespace {

// Chain of a network: row 1 an upstream row on columns 1..2, continuity rows (even i)
// on columns i-1..i+2, momentum rows (odd i >= 3) on i-2..i+1, the last row on its two
// left neighbours and the diagonal; plus couplings between distant rows, as junctions
// and storage areas give them.
sky_pattern network_pattern(int n, const std::vector<std::pair<int, int>>& links) {
    sky_pattern p(n);
    p.add(1, 2);
    for (int i = 2; i <= n - 1; ++i) {
        if (i % 2 == 0) {
            for (int c = i - 1; c <= std::min(i + 2, n); ++c) p.add(i, c);
        } else {
            for (int c = i - 2; c <= i + 1; ++c) p.add(i, c);
        }
    }
    p.add(n, n - 1);
    p.add(n, n - 2);
    for (auto [i, j] : links) p.add(i, j);
    return p;
}

// Fills every used position with a random value, diagonals dominant, and a random b.
void fill_values(const sky_pattern& p, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 1; i <= p.n; ++i) {
        float sum = 0.0f;
        for (int j : p.cols[static_cast<std::size_t>(i)]) {
            if (j == i) continue;
            const float v = u(rng);
            skyput(v, i, j);
            sum += std::fabs(v);
        }
        skyput((u(rng) >= 0.0f ? 1.0f : -1.0f) * (sum + 0.5f + std::fabs(u(rng))), i, i);
        b(i) = 10.0f * u(rng);
    }
}

// Dense copy of the stored matrix and its solution by partial pivoting in double.
std::vector<double> dense_solution(int n) {
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1));
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) a[i - 1][j - 1] = skyget(i, j);
        a[i - 1][n] = b(i);
    }
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        std::swap(a[c], a[piv]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> x(n);
    for (int i = n - 1; i >= 0; --i) {
        double s = a[i][n];
        for (int k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}

double max_abs(const std::vector<double>& x) {
    double m = 0.0;
    for (double v : x) m = std::max(m, std::fabs(v));
    return m;
}

struct saved_system {
    std::vector<float> asky_copy, b_copy;
};
saved_system save_system() {
    saved_system s;
    s.asky_copy.assign(asky.begin(), asky.end());
    s.b_copy.assign(b.begin(), b.end());
    return s;
}
void restore_system(const saved_system& s) {
    std::copy(s.asky_copy.begin(), s.asky_copy.end(), asky.begin());
    std::copy(s.b_copy.begin(), s.b_copy.end(), b.begin());
}

}  // namespace

// Element positions at the edges of the profile (layout rules of the store).
TEST(Skyline, ElementsAtTheProfileEdges) {
    sky_pattern p(8);
    p.add(5, 3);   // ileft(5) = 2
    p.add(2, 6);   // column 6 reaches row 2: ihigh(6) = 4
    p.add(3, 7);   // far column of row 3 (band 1)
    p.add(3, 4);
    const int nsky = build_skyline(p, 1);
    long sum = 0;
    for (int k = 1; k <= 8; ++k) sum += ileft(k) + 1 + ihigh(k);
    EXPECT_EQ(idia(8) + ileft(8), sum);
    EXPECT_EQ(nsky, sum);

    skyput(4.5f, 5, 3);
    EXPECT_EQ(skyget(5, 3), 4.5f);            // i - j = ileft(i)
    EXPECT_EQ(skyget(5, 2), 0.0f);            // one further left: outside
    EXPECT_EQ(ihigh(7), 4);                   // the far column of row 3 reaches up to row 3
    EXPECT_EQ(skyget(2, 7), 0.0f);            // j - i = ihigh(j) + 1 even though rows have far columns
    skyput(1.25f, 3, 7);
    EXPECT_EQ(skyget(3, 7), 1.25f);
    EXPECT_EQ(nskyindex(3, 7), idia(7) - 4);
}

TEST(Skyline, RowPutsAndGetsRoundTrip) {
    sky_pattern p(8);
    for (int i = 2; i <= 7; ++i)
        for (int c = i - 2; c <= std::min(i + 2, 8); ++c) p.add(i, std::max(c, 1));
    build_skyline(p, 2);
    skycpt(4, 1.0f, 2.0f, 0.0f, 4.0f);
    const sky_row4 c = skycgt(4);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(c.b, 2.0f);
    EXPECT_EQ(c.c, 0.0f);
    EXPECT_EQ(c.d, 4.0f);
    EXPECT_EQ(skyget(4, 3), 1.0f);
    EXPECT_EQ(skyget(4, 6), 4.0f);
    skyput(9.0f, 5, 5);
    skympt(5, -1.0f, -2.0f, -3.0f, 0.0f);  // overwrites, including with zero
    const sky_row4 m = skymgt(5);
    EXPECT_EQ(m.a, -1.0f);
    EXPECT_EQ(m.b, -2.0f);
    EXPECT_EQ(m.c, -3.0f);
    EXPECT_EQ(m.d, 0.0f);
    EXPECT_EQ(skyget(5, 3), -1.0f);
}

// A row put that reaches outside the profile stops the run with the store's message, the
// elements before the missing one written.
TEST(Skyline, RowPutOutsideTheProfileStops) {
    test::CaptureOutput out;
    sky_pattern p(6);
    for (int c = 1; c <= 3; ++c) p.add(2, c);  // row 2 holds columns 1..3, not 4
    build_skyline(p, 1);
    EXPECT_THROW(skycpt(2, 1.0f, 2.0f, 3.0f, 4.0f), RunStop);
    EXPECT_NE(out.text().find("holds no element at row 2, column 4"), std::string::npos) << out.text();
    EXPECT_EQ(skyget(2, 1), 1.0f);
    EXPECT_EQ(skyget(2, 3), 3.0f);
}

TEST(Skyline, NskyindexOutsideTheProfileStops) {
    test::CaptureOutput out;
    sky_pattern p(4);
    p.add(2, 1);
    build_skyline(p, 1);
    EXPECT_THROW(nskyindex(4, 1), RunStop);
    EXPECT_NE(out.text().find("NSKYINDEX"), std::string::npos);
    EXPECT_NE(out.text().find("ERROR"), std::string::npos);
}

// add_row: row i += row j in the band and the far columns, b(i) += b(j), row j kept.
TEST(Skyline, AddRowAddsBandFarColumnsAndRightHandSide) {
    sky_pattern p(10);
    for (int c = 1; c <= 5; ++c) p.add(2, c);
    for (int c = 1; c <= 5; ++c) p.add(3, c);
    p.add(3, 9);   // far column of row 3
    p.add(2, 9);   // row 2 stores it as well
    build_skyline(p, 2);
    skyput(1.0f, 3, 1);
    skyput(2.0f, 3, 2);
    skyput(3.0f, 3, 3);
    skyput(5.0f, 3, 5);
    skyput(7.0f, 3, 9);
    b(3) = 11.0f;
    skyput(0.5f, 2, 2);
    skyput(0.25f, 2, 9);
    b(2) = 1.0f;
    add_row(2, 3);
    EXPECT_EQ(skyget(2, 1), 1.0f);
    EXPECT_EQ(skyget(2, 2), 2.5f);
    EXPECT_EQ(skyget(2, 3), 3.0f);
    EXPECT_EQ(skyget(2, 5), 5.0f);
    EXPECT_EQ(skyget(2, 9), 7.25f);
    EXPECT_EQ(b(2), 12.0f);
    EXPECT_EQ(skyget(3, 9), 7.0f);
    EXPECT_EQ(b(3), 11.0f);
}

// siint: interpolation inside, extrapolation along the end intervals, the kept index.
TEST(Skyline, SiintSearchesFromTheKeptInterval) {
    const Array1<float> x{0.0f, 1.0f, 2.0f, 4.0f};
    const Array1<float> y{10.0f, 12.0f, 16.0f, 16.0f};
    struct Case {
        float at;
        int k_in;
        float y, slope;
        int k_out;
    };
    const Case cases[] = {
        {0.5f, 4, 11.0f, 2.0f, 2},   // downward search
        {1.5f, 2, 14.0f, 4.0f, 3},   // upward search
        {3.0f, 1, 16.0f, 0.0f, 4},
        {-1.0f, 3, 8.0f, 2.0f, 2},   // below the table: first interval
        {6.0f, 2, 16.0f, 0.0f, 4},   // above: last interval
        {1.0f, 2, 12.0f, 4.0f, 3},   // at a node: interval above it
    };
    for (const Case& c : cases) {
        int k = c.k_in;
        const siint_result r = siint(c.at, x, y, 4, k);
        EXPECT_FLOAT_EQ(r.y, c.y) << c.at;
        EXPECT_FLOAT_EQ(r.slope, c.slope) << c.at;
        EXPECT_EQ(k, c.k_out) << c.at;
    }
}

// The elimination solves banded network systems with far couplings like a dense
// double-precision solver (single-precision round-off allowed).
TEST(Skyline, EliminationMatchesDenseReference) {
    skyline_work sky;  // the elimination's record of empty rows
    const std::vector<std::vector<std::pair<int, int>>> link_sets = {
        {},
        {{6, 31}, {31, 6}},                       // a junction joining distant rows
        {{6, 31}, {31, 6}, {20, 40}, {40, 20}, {2, 39}, {39, 2}},
    };
    unsigned seed = 1;
    for (const auto& links : link_sets) {
        for (int trial = 0; trial < 4; ++trial, ++seed) {
            const sky_pattern p = network_pattern(41, links);
            build_skyline(p, 2);
            fill_values(p, seed);
            const std::vector<double> ref = dense_solution(p.n);
            ASSERT_TRUE(gaussian_elimination(sky));
            const double scale = max_abs(ref);
            for (int i = 1; i <= p.n; ++i) EXPECT_ABS(dd(i), ref[static_cast<std::size_t>(i - 1)], 2e-5 * scale) << i;
        }
    }
}

namespace {
// The elimination and back substitution as the store's algorithm states them, element by
// element over the whole profile through skyget and skyput: the truth the elimination's
// faster route through the reduced rows' records must equal bit for bit.
void profile_reduction(int first, int last) {
    for (int i = first; i <= last; ++i) {
        for (int m = i - ileft(i); m <= i - 1; ++m) {
            const float e = skyget(i, m);
            if (e == 0.0f) continue;
            const float r = e / skyget(m, m);
            std::vector<int> right;
            for (int k = m + 1; k <= std::min(m + iright(m), last); ++k) right.push_back(k);
            for (int q = icidx(icsprw(m)); q < icidx(icsprw(m) + 1); ++q) right.push_back(icsp(q));
            for (int k : right)
                if (skyget(m, k) != 0.0f) skyput(skyget(i, k) - r * skyget(m, k), i, k);
            b(i) = b(i) - r * b(m);
        }
    }
}
std::vector<float> profile_substitution(int n) {
    std::vector<float> x(static_cast<std::size_t>(n) + 1, 0.0f);
    for (int i = n; i >= 1; --i) {
        float s = b(i);
        for (int k = i + 1; k <= std::min(i + iright(i), n); ++k) s = s - skyget(i, k) * x[static_cast<std::size_t>(k)];
        for (int q = icidx(icsprw(i)); q < icidx(icsprw(i) + 1); ++q) s = s - skyget(i, icsp(q)) * x[static_cast<std::size_t>(icsp(q))];
        x[static_cast<std::size_t>(i)] = s != 0.0f ? s / skyget(i, i) : 0.0f;
    }
    return x;
}
bool same_float(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// The elimination gives the profile-wide algorithm's values bit for bit: on systems with
// distant couplings (zeros over the long profile between them), with a solution value that
// overflows (a stored zero times it is not a number in the rows above), and when the rows
// are reduced in two calls (the second reads the first call's rows from the store), and
// when the chain is cut under a distant column (the rows below the cut hold stored zeros in
// that column, as a tributary's rows under a junction column do).
TEST(Skyline, EliminationEqualsTheProfileAlgorithmBitForBit) {
    struct Case {
        std::vector<std::pair<int, int>> links;
        int overflow_row;  // row whose tiny diagonal overflows its solution (0: none)
        int split;         // last row of the first reduction call (0: one call)
        int cut_row;       // first row of the chain's second part: no coupling to the rows above (0: none)
    };
    const std::vector<Case> cases = {
        {{{6, 61}, {61, 6}, {3, 70}, {70, 3}}, 0, 0, 0},
        {{{6, 61}, {61, 6}, {20, 75}, {75, 20}, {40, 44}}, 0, 0, 0},
        {{{6, 61}, {61, 6}}, 61, 0, 0},
        {{{6, 61}, {61, 6}, {20, 75}, {75, 20}}, 0, 33, 0},
        {{{6, 61}, {61, 6}, {20, 75}, {75, 20}, {30, 61}, {61, 30}}, 0, 0, 21},
    };
    skyline_work sky;  // one record over every case, as a run keeps it
    unsigned seed = 40;
    for (std::size_t c = 0; c < cases.size(); ++c, ++seed) {
        const Case& k = cases[c];
        const int n = 81;
        const sky_pattern p = network_pattern(n, k.links);
        build_skyline(p, 2);
        fill_values(p, seed);
        if (k.overflow_row > 0) {
            for (int j = 1; j <= n; ++j) {  // its row and column empty but for the diagonal
                if (j != k.overflow_row && sky_position(k.overflow_row, j) != 0) skyput(0.0f, k.overflow_row, j);
                if (j != k.overflow_row && sky_position(j, k.overflow_row) != 0) skyput(0.0f, j, k.overflow_row);
            }
            skyput(1e-30f, k.overflow_row, k.overflow_row);
            b(k.overflow_row) = 1e30f;
        }
        if (k.cut_row > 0) {
            for (int i = k.cut_row; i <= std::min(k.cut_row + 2, n); ++i)
                for (int j = std::max(1, k.cut_row - 2); j < k.cut_row; ++j) {
                    if (sky_position(i, j) != 0) skyput(0.0f, i, j);
                    if (sky_position(j, i) != 0) skyput(0.0f, j, i);
                }
        }
        const saved_system assembled = save_system();
        const int split = k.split > 0 ? k.split : n;
        profile_reduction(1, split);
        profile_reduction(split + 1, n);
        const std::vector<float> x = profile_substitution(n);
        const std::vector<float> reduced(asky.begin(), asky.end());
        restore_system(assembled);
        ASSERT_TRUE(skyred(sky, 1, split)) << c;
        if (split < n) {
            ASSERT_TRUE(skyred(sky, split + 1, n)) << c;
        }
        ASSERT_TRUE(skysol(sky, n)) << c;
        for (std::size_t q = 0; q < reduced.size(); ++q) EXPECT_TRUE(same_float(asky.data()[q], reduced[q])) << c << " at " << q;
        int nan_rows = 0;
        for (int i = 1; i <= n; ++i) {
            EXPECT_TRUE(same_float(dd(i), x[static_cast<std::size_t>(i)])) << c << " row " << i << ": " << dd(i) << " " << x[static_cast<std::size_t>(i)];
            nan_rows += std::isnan(x[static_cast<std::size_t>(i)]) ? 1 : 0;
        }
        if (k.overflow_row > 0) {
            EXPECT_GT(nan_rows, 0) << "the overflow reaches the rows above";
        }
        // A back substitution of its own on a changed store reads the store, not the record of
        // the reduction before.
        const int far_row = k.links.front().first;
        const int far_col = k.links.front().second;
        skyput(skyget(far_row, far_col) + 0.5f, far_row, far_col);
        const std::vector<float> x2 = profile_substitution(n);
        ASSERT_TRUE(skysol(sky, n)) << c;
        for (int i = 1; i <= n; ++i) EXPECT_TRUE(same_float(dd(i), x2[static_cast<std::size_t>(i)])) << c << " again, row " << i;
    }
}

// The elimination's record of a run, kept from one iteration to the next, passes over the far
// places no equation has written yet: a coupling first written at a later iteration, right of
// the diagonal (its column filled in down the rows below) or left of it (a junction row then
// reduced by a distant row, taking in that row's far columns), and a coupling of both ways
// where none was before. At every iteration the solution and the reduced store are the
// profile-wide algorithm's bit for bit (the elimination runs first: the truth writes its
// fill-in through skyput, which notes it).
TEST(Skyline, EliminationTakesInCouplingsWrittenAtLaterIterations) {
    struct Case {
        std::vector<std::vector<std::pair<int, int>>> iterations;  // the couplings written, iteration by iteration
    };
    const std::vector<Case> cases = {
        {{{{6, 61}}, {{6, 61}, {20, 75}}, {{6, 61}, {20, 75}}}},
        {{{{61, 6}}, {{61, 6}, {75, 20}}, {{75, 20}}}},
        {{{}, {{6, 61}, {61, 6}}, {{6, 61}, {61, 6}, {30, 70}, {70, 30}}}},
    };
    const int n = 81;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<std::pair<int, int>> all;
        for (const auto& links : cases[c].iterations) all.insert(all.end(), links.begin(), links.end());
        build_skyline(network_pattern(n, all), 2);
        skyline_work sky;  // one record over the iterations, as a run keeps it
        for (std::size_t it = 0; it < cases[c].iterations.size(); ++it) {
            sky_clear();
            fill_values(network_pattern(n, cases[c].iterations[it]), 90u + static_cast<unsigned>(10 * c + it));
            // the elimination first: the truth's own writes (through skyput) would note its fill-in
            const saved_system assembled = save_system();
            ASSERT_TRUE(gaussian_elimination(sky)) << c << " iteration " << it;
            const std::vector<float> reduced(asky.begin(), asky.end());
            const std::vector<float> solved(dd.begin(), dd.end());
            restore_system(assembled);
            profile_reduction(1, n);
            const std::vector<float> x = profile_substitution(n);
            for (std::size_t q = 0; q < reduced.size(); ++q)
                EXPECT_TRUE(same_float(reduced[q], asky.data()[q])) << c << " iteration " << it << " at " << q;
            for (int i = 1; i <= n; ++i)
                EXPECT_TRUE(same_float(solved[static_cast<std::size_t>(i - 1)], x[static_cast<std::size_t>(i)])) << c << " iteration " << it << " row " << i;
        }
    }
}

namespace {
// A tree of reaches as a dendritic network numbers them: two reaches join into the reach
// below them, each subtree's reaches before the reach it ends in (the last reach is the
// outlet). Each reach holds len rows: its first row on columns i..i+1, continuity and momentum
// rows as in network_pattern, its last row on its two left neighbours; the first row of a
// reach below a junction is coupled both ways with the last row of each reach joining there.
struct tree_network {
    sky_pattern pattern{1};
    int reaches = 0;
};
int add_subtree(int depth, int len, std::vector<std::pair<int, int>>& reach_rows,
                std::vector<std::pair<int, int>>& joins) {
    std::vector<int> above;
    if (depth > 0) {
        above.push_back(add_subtree(depth - 1, len, reach_rows, joins));
        above.push_back(add_subtree(depth - 1, len, reach_rows, joins));
    }
    const int first = reach_rows.empty() ? 1 : reach_rows.back().second + 1;
    reach_rows.push_back({first, first + len - 1});
    for (int u : above) joins.push_back({reach_rows[static_cast<std::size_t>(u)].second, first});
    return static_cast<int>(reach_rows.size()) - 1;
}
tree_network tree_pattern(int depth, int len) {
    std::vector<std::pair<int, int>> rows, joins;
    add_subtree(depth, len, rows, joins);
    tree_network t;
    t.reaches = static_cast<int>(rows.size());
    t.pattern = sky_pattern(rows.back().second);
    sky_pattern& p = t.pattern;
    for (auto [a, z] : rows) {
        p.add(a, a + 1);
        for (int i = a + 1; i <= z - 1; ++i) {
            if ((i - a) % 2 == 1) {
                for (int c = i - 1; c <= std::min(i + 2, z); ++c) p.add(i, c);
            } else {
                for (int c = std::max(i - 2, a); c <= i + 1; ++c) p.add(i, c);
            }
        }
        p.add(z, z - 1);
        p.add(z, z - 2);
    }
    for (auto [u, d] : joins) {
        p.add(d, u);
        p.add(u, d);
    }
    return t;
}
}  // namespace

// With a team of threads the forward elimination of a tree of reaches (each reach a block,
// a reach below a junction waiting for the reaches above it) gives the profile-wide
// algorithm's values bit for bit, as one thread does, and so does the back substitution (the
// blocks from the last): on the whole system, on the rows reduced in two calls, with empty
// rows (a whole reach, and a row inside one), with a solution value that overflows (the rows
// above then sum over the whole profile: not a number), and it fails as one
// thread does at the zero pivot of a row with an equation (NaN everywhere); the same when one
// start of the team does both passes (gaussian_elimination). A single chain
// has no blocks to share and stays on one thread. Truth: profile_reduction and
// profile_substitution.
TEST(Skyline, TeamEliminationEqualsTheProfileAlgorithmBitForBit) {
    const int threads_before = omp_get_max_threads();
    const tree_network t = tree_pattern(4, 14);  // 31 reaches, 434 rows
    const int n = t.pattern.n;
    struct Case {
        int threads;
        int split;               // last row of the first reduction call (0: one call)
        std::vector<int> empty;  // rows with every element zero
        int zero_pivot;          // first row of a reach above a junction, with a zero diagonal (0: none)
        int overflow_row = 0;    // row whose tiny diagonal overflows its solution (0: none)
        bool whole = false;      // solved by gaussian_elimination: both passes on one start of the team
    };
    const std::vector<Case> cases = {
        {1, 0, {}, 0},  {4, 0, {}, 0},           {3, 0, {}, 0},     {4, 200, {}, 0},
        {4, 0, {20, 100, 101}, 0}, {4, 0, {}, 0}, {4, 0, {}, 43}, {1, 0, {}, 43},
        {4, 0, {}, 0, 300}, {1, 0, {}, 0, 300},
        {4, 0, {}, 0, 0, true}, {3, 0, {20, 100, 101}, 0, 0, true}, {4, 0, {}, 43, 0, true}, {4, 0, {}, 0, 300, true},
    };
    skyline_work sky;  // one record over every case, as a run keeps it
    sky.team_rows = 100;
    unsigned seed = 90;
    for (std::size_t c = 0; c < cases.size(); ++c, ++seed) {
        const Case& k = cases[c];
        omp_set_num_threads(k.threads);
        build_skyline(t.pattern, 2);
        fill_values(t.pattern, seed);
        for (int r : k.empty) {
            for (int j = 1; j <= n; ++j) {
                if (sky_position(r, j) != 0) skyput(0.0f, r, j);
                if (sky_position(j, r) != 0) skyput(0.0f, j, r);
            }
            b(r) = 0.0f;
        }
        if (k.zero_pivot > 0) skyput(0.0f, k.zero_pivot, k.zero_pivot);
        if (k.overflow_row > 0) {
            const int r = k.overflow_row;
            for (int j = 1; j <= n; ++j) {  // its row and column empty but for the diagonal
                if (j != r && sky_position(r, j) != 0) skyput(0.0f, r, j);
                if (j != r && sky_position(j, r) != 0) skyput(0.0f, j, r);
            }
            skyput(1e-30f, r, r);
            b(r) = 1e30f;
        }
        const saved_system assembled = save_system();
        const int split = k.split > 0 ? k.split : n;
        std::vector<float> x, reduced;
        if (k.zero_pivot == 0) {
            profile_reduction(1, split);
            profile_reduction(split + 1, n);
            x = profile_substitution(n);
            reduced.assign(asky.begin(), asky.end());
            restore_system(assembled);
        }
        const long starts_before = sky.team_starts;
        bool ok = k.whole ? gaussian_elimination(sky) : skyred(sky, 1, split);
        if (!k.whole && ok && split < n) ok = skyred(sky, split + 1, n);
        if (k.whole && k.threads > 1) {
            EXPECT_EQ(sky.team_starts - starts_before, 1) << c << ": one start for both passes";
        }
        if (k.zero_pivot > 0) {
            EXPECT_FALSE(ok) << c;
            for (int i = 1; i <= n; ++i) EXPECT_TRUE(std::isnan(dd(i))) << c << " row " << i;
            continue;
        }
        ASSERT_TRUE(ok) << c;
        if (k.threads > 1) {
            EXPECT_TRUE(sky.team.is_team) << c;  // the plan of the whole profile or of its last call
            EXPECT_GE(sky.team.block_row.size(), 3u) << c;
        }
        if (!k.whole) {
            ASSERT_TRUE(skysol(sky, n)) << c;
        }
        for (std::size_t q = 0; q < reduced.size(); ++q) EXPECT_TRUE(same_float(asky.data()[q], reduced[q])) << c << " at " << q;
        for (int i = 1; i <= n; ++i)
            EXPECT_TRUE(same_float(dd(i), x[static_cast<std::size_t>(i)])) << c << " row " << i;
        for (int r : k.empty) EXPECT_EQ(dd(r), 0.0f) << c << " row " << r;
        if (k.overflow_row > 0) {
            int nan_rows = 0;
            for (int i = 1; i < k.overflow_row; ++i) nan_rows += std::isnan(dd(i)) ? 1 : 0;
            EXPECT_GT(nan_rows, 0) << c << ": the overflow reaches the rows above";
        }
    }
    // one reach: every row waits for the one above, nothing to share
    omp_set_num_threads(4);
    const sky_pattern chain = network_pattern(301, {});
    build_skyline(chain, 2);
    fill_values(chain, 5);
    const saved_system assembled = save_system();
    profile_reduction(1, 301);
    const std::vector<float> x = profile_substitution(301);
    restore_system(assembled);
    ASSERT_TRUE(gaussian_elimination(sky));
    EXPECT_FALSE(sky.team.is_team);
    for (int i = 1; i <= 301; ++i) EXPECT_TRUE(same_float(dd(i), x[static_cast<std::size_t>(i)])) << "chain row " << i;
    omp_set_num_threads(threads_before);
}

TEST(Skyline, DiagonalSystemDividesByTheDiagonal) {
    skyline_work sky;  // the elimination's record of empty rows
    sky_pattern p(5);
    build_skyline(p, 0);
    for (int i = 1; i <= 5; ++i) {
        skyput(static_cast<float>(i) * 0.5f, i, i);
        b(i) = 3.0f;
    }
    b(4) = 0.0f;
    ASSERT_TRUE(gaussian_elimination(sky));
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(dd(i), i == 4 ? 0.0f : 3.0f / (static_cast<float>(i) * 0.5f));
}

// A row with no equation gets a zero correction and reduces nothing; the rest of the
// system is solved as if its unknown were fixed at 0.
TEST(Skyline, EmptyRowGivesZeroCorrection) {
    skyline_work sky;  // the elimination's record of empty rows
    const sky_pattern p = network_pattern(21, {});
    build_skyline(p, 2);
    fill_values(p, 7);
    for (int c = 1; c <= 21; ++c)
        if (sky_position(9, c) != 0) skyput(0.0f, 9, c);
    b(9) = 5.0f;  // ignored
    // Reference: the same system with row 9 replaced by the equation x9 = 0.
    const saved_system assembled = save_system();
    skyput(1.0f, 9, 9);
    b(9) = 0.0f;
    const std::vector<double> ref = dense_solution(21);
    restore_system(assembled);
    ASSERT_TRUE(gaussian_elimination(sky));
    EXPECT_EQ(dd(9), 0.0f);
    for (int i = 1; i <= 21; ++i) EXPECT_ABS(dd(i), ref[static_cast<std::size_t>(i - 1)], 2e-5 * max_abs(ref)) << i;
}

// Empty rows are told apart the same way whether few rows ask (each looked at alone) or many
// (past 16 the whole profile is scanned), with one record reused over the eliminations; a row
// whose only element lies above the diagonal of a later column holds an equation (a failed
// solution at its zero pivot). Truth: the dense solution with each empty row replaced by
// x = 0.
TEST(Skyline, EmptyRowsAloneAndByTheWholeScan) {
    skyline_work sky;  // one record for every elimination below
    const int n = 81;
    const sky_pattern p = network_pattern(n, {{5, 40}, {70, 12}});
    struct Case {
        std::vector<int> empty;  // rows with every element zero
        int upper_only;          // row whose only non-zero is (row, row + 2); 0: none
    };
    std::vector<int> many;
    for (int r = 4; r <= 76; r += 4) many.push_back(r);  // 19 rows: beyond the rows asked alone
    const std::vector<Case> cases = {{{9}, 0}, {{9, 30, 31}, 0}, {many, 0}, {{}, 10}, {{9}, 0}, {many, 0}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        build_skyline(p, 2);
        fill_values(p, 11 + static_cast<unsigned>(k));
        for (int r : c.empty) {
            for (int j = 1; j <= n; ++j)
                if (sky_position(r, j) != 0) skyput(0.0f, r, j);
            b(r) = 3.0f;  // ignored
        }
        if (c.upper_only > 0) {
            const int r = c.upper_only;
            for (int j = 1; j <= n; ++j)
                if (sky_position(r, j) != 0) skyput(0.0f, r, j);
            skyput(1.0f, r, r + 2);
            EXPECT_FALSE(gaussian_elimination(sky)) << k;
            EXPECT_TRUE(std::isnan(dd(1))) << k;
            continue;
        }
        const saved_system assembled = save_system();
        for (int r : c.empty) {
            skyput(1.0f, r, r);
            b(r) = 0.0f;
        }
        const std::vector<double> ref = dense_solution(n);
        restore_system(assembled);
        ASSERT_TRUE(gaussian_elimination(sky)) << k;
        for (int r : c.empty) EXPECT_EQ(dd(r), 0.0f) << k << " row " << r;
        for (int i = 1; i <= n; ++i)
            EXPECT_ABS(dd(i), ref[static_cast<std::size_t>(i - 1)], 2e-5 * max_abs(ref)) << k << " row " << i;
    }
}

// A zero pivot in a row that holds an equation is a failed solution: NaN everywhere.
TEST(Skyline, ZeroPivotOfANonEmptyRowFails) {
    skyline_work sky;  // the elimination's record of empty rows
    sky_pattern p(4);
    p.add(2, 1);
    p.add(1, 2);
    build_skyline(p, 1);
    skyput(0.0f, 1, 1);
    skyput(1.0f, 1, 2);
    skyput(1.0f, 2, 1);
    skyput(1.0f, 2, 2);
    skyput(1.0f, 3, 3);
    skyput(1.0f, 4, 4);
    b(1) = 1.0f;
    EXPECT_FALSE(gaussian_elimination(sky));
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(std::isnan(dd(i)));
}

// A zero diagonal met in back substitution of a row with an equation fails too.
TEST(Skyline, ZeroDiagonalInBackSubstitutionFails) {
    skyline_work sky;  // the elimination's record of empty rows
    sky_pattern p(3);
    p.add(1, 2);
    build_skyline(p, 1);
    skyput(1.0f, 1, 1);
    skyput(2.0f, 1, 2);
    skyput(0.0f, 2, 2);  // row 2 has no non-zero: empty -> zero correction
    skyput(1.0f, 3, 3);
    b(1) = 4.0f;
    b(3) = 2.0f;
    ASSERT_TRUE(gaussian_elimination(sky));
    EXPECT_EQ(dd(2), 0.0f);
    EXPECT_EQ(dd(1), 4.0f);
    build_skyline(p, 1);
    skyput(0.0f, 1, 1);
    skyput(2.0f, 1, 2);  // row 1 holds an equation but no diagonal
    skyput(1.0f, 2, 2);
    skyput(1.0f, 3, 3);
    EXPECT_FALSE(gaussian_elimination(sky));
    EXPECT_TRUE(std::isnan(dd(3)));
}

// ---------------------------------------------------------------------------
// Compressed-row path

namespace {
void sparse_solve() {
    skytoyale::updateyaledata();
    skytoyale::pardisosolve();
    skytoyale::getpardisosolution();
}
}  // namespace

// The compressed-row path gives the skyline solution to round-off, on the first call
// (analysis) and on later calls with new values (refactorisation only).
TEST(SkylineSparsePath, EqualsSkylineAndDenseReference) {
    skyline_work sky;  // the elimination's record of empty rows
    const sky_pattern p = network_pattern(61, {{6, 41}, {41, 6}, {20, 59}, {59, 20}});
    build_skyline(p, 2);
    fill_values(p, 100);
    skytoyale::inityaledata();
    skytoyale::pardisoinitialize(0);
    EXPECT_EQ(skytoyale::iparm[2], 1);  // thread count 0 becomes 1
    EXPECT_EQ(skytoyale::phase, 13);
    for (unsigned seed = 100; seed < 104; ++seed) {
        sky_clear();  // a new assembly: the skyline elimination below filled in the profile
        fill_values(p, seed);
        const saved_system assembled = save_system();
        const std::vector<double> ref = dense_solution(p.n);
        sparse_solve();
        EXPECT_EQ(skytoyale::error, 0);
        EXPECT_EQ(skytoyale::phase, 23);
        std::vector<float> sparse(dd.begin(), dd.end());
        restore_system(assembled);
        ASSERT_TRUE(gaussian_elimination(sky));
        const double scale = max_abs(ref);
        for (int i = 1; i <= p.n; ++i) {
            EXPECT_ABS(sparse[static_cast<std::size_t>(i - 1)], ref[static_cast<std::size_t>(i - 1)], 1e-6 * scale);
            EXPECT_ABS(sparse[static_cast<std::size_t>(i - 1)], dd(i), 2e-5 * scale);
        }
    }
    skytoyale::pardisoend();
    skytoyale::endyaledata();
}

// Compressed rows hold the diagonals and the elements written, in rising column order,
// not the fill-in positions of the profile; an element written later widens the
// pattern, which is analysed afresh, and clearing zeroes exactly the written elements.
TEST(SkylineSparsePath, PatternIsTheWrittenElements) {
    const sky_pattern p = network_pattern(15, {{4, 12}, {12, 4}});
    const int nsky = build_skyline(p, 2);
    fill_values(p, 5);
    skytoyale::inityaledata();
    skytoyale::pardisoinitialize(1);
    auto expect_rows = [&](const std::vector<std::pair<int, int>>& extra) {
        const auto& m = skytoyale::yalecoeff;
        int count = 0;
        for (int i = 1; i <= 15; ++i) {
            std::set<int> want(p.cols[static_cast<std::size_t>(i)].begin(), p.cols[static_cast<std::size_t>(i)].end());
            want.insert(i);
            for (auto [r, c] : extra)
                if (r == i) want.insert(c);
            std::vector<int> got;
            for (int q = m.ia(i); q < m.ia(i + 1); ++q) got.push_back(m.ja(q));
            EXPECT_EQ(got, std::vector<int>(want.begin(), want.end())) << "row " << i;  // a set: rising columns
            count += static_cast<int>(want.size());
        }
        EXPECT_EQ(m.ia(16), count + 1);
        EXPECT_LT(count, nsky);  // the link's fill-in stays out
    };
    expect_rows({});
    ASSERT_NE(sky_position(12, 6), 0);  // inside the profile, a fill-in position of the link
    skyput(0.25f, 12, 6);
    skytoyale::updateyaledata();
    expect_rows({{12, 6}});
    EXPECT_EQ(skytoyale::phase, 13);  // the widened pattern is analysed at the next solution
    const std::vector<double> ref = dense_solution(p.n);
    skytoyale::pardisosolve();
    skytoyale::getpardisosolution();
    EXPECT_EQ(skytoyale::error, 0);
    const double scale = max_abs(ref);
    for (int i = 1; i <= p.n; ++i) EXPECT_ABS(dd(i), ref[static_cast<std::size_t>(i - 1)], 1e-6 * scale);

    skytoyale::clear_written();
    for (int i = 1; i <= 15; ++i) {
        EXPECT_EQ(b(i), 0.0f);
        for (int j = 1; j <= 15; ++j) EXPECT_EQ(skyget(i, j), 0.0f) << i << "," << j;
    }
    skytoyale::pardisoend();
    skytoyale::endyaledata();
    EXPECT_FALSE(sky_seen.allocated());  // the record ends with the path
}

TEST(SkylineSparsePath, EmptyRowAndSingularSystem) {
    skyline_work sky;  // the elimination's record of empty rows
    const sky_pattern p = network_pattern(21, {});
    build_skyline(p, 2);
    fill_values(p, 3);
    skytoyale::inityaledata();
    skytoyale::pardisoinitialize(4);
    for (int c = 1; c <= 21; ++c)
        if (sky_position(9, c) != 0) skyput(0.0f, 9, c);
    b(9) = 5.0f;
    const saved_system assembled = save_system();
    sparse_solve();
    std::vector<float> sparse(dd.begin(), dd.end());
    restore_system(assembled);
    ASSERT_TRUE(gaussian_elimination(sky));
    EXPECT_EQ(sparse[8], 0.0f);
    for (int i = 1; i <= 21; ++i) EXPECT_ABS(sparse[static_cast<std::size_t>(i - 1)], dd(i), 1e-4);

    // Two equal rows: singular -> NaN in every correction, never zeros.
    fill_values(p, 4);
    for (int c = 1; c <= 21; ++c) {
        if (sky_position(3, c) != 0) skyput(0.0f, 3, c);
    }
    for (int c = 1; c <= 21; ++c) {
        if (sky_position(4, c) != 0 && sky_position(3, c) != 0) skyput(skyget(4, c), 3, c);
    }
    // Row 3 now equals row 4 on their common columns; row 4's other columns are zeroed.
    for (int c = 1; c <= 21; ++c)
        if (sky_position(4, c) != 0 && sky_position(3, c) == 0) skyput(0.0f, 4, c);
    sparse_solve();
    EXPECT_NE(skytoyale::error, 0);
    for (int i = 1; i <= 21; ++i) EXPECT_TRUE(std::isnan(dd(i))) << i;
    skytoyale::endyaledata();
}

// A flood wave through a reach, every iteration solved once by each path: stages and
// flows agree to round-off after 100 steps.
TEST(SkylineSparsePath, FloodWaveSameOnBothPaths) {
    std::vector<float> z_end[2], q_end[2];
    for (int path = 0; path < 2; ++path) {
        test::reach_setup s;
        s.n = 31;
        s.theta = 0.6f;
        test::setup_reach(s);
        c_iter.tol_ws = 1e-3f;
        c_iter.iter_max = 40;
        if (path == 1) {
            skytoyale::inityaledata();
            skytoyale::pardisoinitialize(1);
        }
        const double yn = s.ch.normal_depth(300.0, s.s0);
        for (int k = 1; k <= s.n; ++k) {
            z(k) = s.invert(k) + static_cast<float>(yn);
            q(k) = 300.0f;
        }
        for (int step = 0; step < 100; ++step) {
            const float q_up = static_cast<float>(300.0 + 1500.0 * std::pow(std::sin(M_PI * step / 100.0), 2));
            ASSERT_GE(test::newton_step(s, q_up, s.invert(s.n) + static_cast<float>(yn), path == 1), 0) << path << " " << step;
        }
        z_end[path].assign(z.begin(), z.end());
        q_end[path].assign(q.begin(), q.end());
        if (path == 1) skytoyale::endyaledata();
    }
    for (std::size_t k = 0; k < z_end[0].size(); ++k) {
        EXPECT_ABS(z_end[1][k], z_end[0][k], 2e-4) << k;
        EXPECT_ABS(q_end[1][k], q_end[0][k], 0.05) << k;
    }
}

TEST(SkylineSparsePath, InconsistentProfileStops) {
    test::CaptureOutput out;
    const sky_pattern p = network_pattern(9, {});
    build_skyline(p, 2);
    asky.allocate(asky.ubound() + 1);  // one more stored element than the profile holds
    EXPECT_THROW(skytoyale::inityaledata(), RunStop);
    EXPECT_NE(out.text().find("Error: Inconsistent matrix non-zero element sizes."), std::string::npos);
}

// Once a correction is not finite, the rows above it sum over their whole profile as written:
// a zero element against it makes theirs not a number (0 x inf), where a sum over the
// non-zero elements alone would stay finite. Truth by hand: x3 = 1e30 / 1e-30 overflows to
// +inf, x2 = 1 - x3 = -inf, x1 = 5 - 0 x2 - 0 x3 = NaN.
TEST(Skyline, RowsAboveANonFiniteCorrectionSumTheirWholeProfile) {
    skyline_work sky;
    sky_pattern p(3);
    p.add(1, 2);
    p.add(1, 3);  // beyond the band of 1: a far column of row 1
    p.add(2, 3);
    build_skyline(p, 1);
    skyput(1.0f, 1, 1);
    skyput(0.0f, 1, 2);
    skyput(0.0f, 1, 3);
    skyput(1.0f, 2, 2);
    skyput(1.0f, 2, 3);
    skyput(1e-30f, 3, 3);
    b(1) = 5.0f;
    b(2) = 1.0f;
    b(3) = 1e30f;
    ASSERT_TRUE(gaussian_elimination(sky));
    EXPECT_EQ(dd(3), std::numeric_limits<float>::infinity());
    EXPECT_EQ(dd(2), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(dd(1)));
}

// The assembly's clearing takes every place written since the last one: the four-point
// rows written straight into the band (skycpt, skympt), couplings between distant rows by
// skyadd, and the fill-in the elimination leaves between them. After each clearing the
// whole store holds +0 (bit pattern 0) and b is 0, whichever couplings the iteration before
// wrote: the first clearing of a profile takes the whole store, the later ones only the
// places noted; a coupling that one iteration writes and the next does not is still cleared.
TEST(Skyline, AssemblyClearingLeavesTheWholeStoreZeroAfterAnyIteration) {
    const int n = 61;
    const std::vector<std::pair<int, int>> all = {{6, 41}, {41, 6}, {3, 50}, {50, 3}, {20, 57}, {57, 20}, {30, 34}};
    // the couplings each iteration writes (a subset of the profile's), for each profile: the
    // second writes couplings first at later iterations (places no clearing has yet taken),
    // one of them at an iteration that is not solved (the clearing after it comes first)
    const std::vector<std::vector<std::vector<std::pair<int, int>>>> schedules = {
        {all, {{6, 41}, {41, 6}}, {}, {{3, 50}, {50, 3}, {30, 34}}, all, {{57, 20}}},
        {{{6, 41}, {41, 6}}, {}, {{3, 50}, {50, 3}}, {{6, 41}, {30, 34}}, all, {{57, 20}}, {}}};
    const std::size_t unsolved_iteration = 2;  // of the second profile's
    const auto store_is_zero = [](int nsky) {
        for (int p = 1; p <= nsky; ++p) {
            uint32_t u;
            std::memcpy(&u, &asky(p), sizeof u);
            if (u != 0) return p;
        }
        return 0;
    };
    skyline_work sky;
    for (int profile = 0; profile < 2; ++profile) {  // a new profile starts again from the whole store
        const auto& iterations = schedules[static_cast<std::size_t>(profile)];
        const sky_pattern p = network_pattern(n, all);
        const int nsky = build_skyline(p, 2);
        for (int p0 = 1; p0 <= nsky; ++p0) asky(p0) = -0.0f;  // not the +0 a clearing leaves
        std::mt19937 rng(7u + static_cast<unsigned>(profile));
        std::uniform_real_distribution<float> u(0.1f, 1.0f);
        for (std::size_t it = 0; it < iterations.size(); ++it) {
            sky_clear_assembled(n);
            ASSERT_EQ(store_is_zero(nsky), 0) << "profile " << profile << " iteration " << it;
            for (int i = 1; i <= n; ++i) ASSERT_EQ(b(i), 0.0f);
            skyput(4.0f, 1, 1);
            skyput(u(rng), 1, 2);
            for (int i = 2; i <= n - 2; ++i) {
                if (i % 2 == 0)
                    skycpt(i, u(rng), 4.0f + u(rng), u(rng), u(rng));
                else
                    skympt(i, u(rng), u(rng), 4.0f + u(rng), u(rng));
            }
            skyput(u(rng), n - 1, n - 2);  // the last continuity row has no column n + 1
            skyput(4.0f, n - 1, n - 1);
            skyput(u(rng), n - 1, n);
            skyput(u(rng), n, n - 2);
            skyput(u(rng), n, n - 1);
            skyput(4.0f, n, n);
            for (auto [i, j] : iterations[it]) {
                skyadd(u(rng), i, j);
                skyadd(1.0f, i, i);
            }
            for (int i = 1; i <= n; ++i) b(i) = u(rng);
            if (profile == 1 && it == unsolved_iteration) continue;
            ASSERT_TRUE(gaussian_elimination(sky));
            int filled = 0;  // the elimination filled in beyond what was written
            for (auto [i, j] : all)
                if (i > j && j + 1 < i && skyget(i, j + 1) != 0.0f) ++filled;
            if (it == 0) EXPECT_GT(filled, 0);
        }
        sky_clear_assembled(n);
        EXPECT_EQ(store_is_zero(nsky), 0) << "profile " << profile;
    }
}

// The elimination team's rows by thread: every row of first..last belongs to a thread of the
// team (a row outside 0..threads-1 would never be reduced and its waiters would wait for
// ever), the threads' runs are consecutive and in thread order, and each run holds
// floor or ceil of rows/threads rows (the shares stay balanced).
TEST(SkylineTeam, RowOwnersCutTheRowsIntoOneBalancedRunAThread) {
    struct Case {
        int32_t first, last;
        int threads;
    };
    const Case cases[] = {{1, 20000, 8}, {1, 7, 8}, {1, 8, 8}, {5, 104, 3}, {1, 1, 1}, {1, 4001, 7}, {3, 3, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.first << ".." << k.last << " on " << k.threads);
        std::vector<int64_t> count(static_cast<std::size_t>(k.threads), 0);
        int before = 0;
        for (int32_t row = k.first; row <= k.last; ++row) {
            const int o = team_row_owner(row, k.first, k.last, k.threads);
            ASSERT_GE(o, 0);
            ASSERT_LT(o, k.threads);
            ASSERT_GE(o, before);  // runs in thread order, each one piece
            before = o;
            ++count[static_cast<std::size_t>(o)];
        }
        EXPECT_EQ(team_row_owner(k.first, k.first, k.last, k.threads), 0);
        const int64_t rows = static_cast<int64_t>(k.last) - k.first + 1;
        for (int t = 0; t < k.threads; ++t) {
            EXPECT_GE(count[static_cast<std::size_t>(t)], rows / k.threads) << "thread " << t;
            EXPECT_LE(count[static_cast<std::size_t>(t)], (rows + k.threads - 1) / k.threads) << "thread " << t;
        }
    }
}
