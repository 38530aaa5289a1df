// Products of sparse matrices with vectors, and the operations on whole matrices.
// Truth: dense products formed here from the (row, column, value) entries, hand
// computed cases, and bitwise comparison of results across thread counts.
#include <gtest/gtest.h>

#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "core/run_stop.h"
#include "solver/matrices.h"
#include "solver/sparse_test_matrices.h"
#include "test_util.h"

using namespace wep;
using namespace wep::matrices;
using wep::test::from_rows;
using wep::test::vec;

namespace {
// Dense copy of rows 1..size(ia)-1 of m over columns 1..ncols.
std::vector<std::vector<double>> dense(const SparseMatrix_d& m, int32_t ncols) {
    std::vector<std::vector<double>> d(static_cast<std::size_t>(m.ia.size() - 1),
                                       std::vector<double>(static_cast<std::size_t>(ncols), 0.0));
    for (long i = 1; i < m.ia.size(); ++i)
        for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k)
            d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(m.ja(k) - 1)] += m.a(k);
    return d;
}
Array1<double> random_vector(long n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> v(-2.0, 2.0);
    Array1<double> x(n);
    for (long i = 1; i <= n; ++i) x(i) = v(gen);
    return x;
}

// Runs f with t threads for the products, then restores the thread count.
template <class F>
void with_threads(int t, F&& f) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(t);
    f();
    omp_set_num_threads(before);
}
bool bitwise_equal(const Array1<double>& a, const Array1<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0;
}
}  // namespace

// All four all-row forms equal dense products, row by row (tolerance: round-off of a
// sum of at most 8 terms of size 2).
TEST(SparseProducts, EqualDenseProducts) {
    const int32_t n = 300, nc = 250;
    auto a = test::random_matrix(n, nc, 8, 11);
    SparseMatrix_d b;
    softcopystr_d(b, a);
    for (long k = 1; k <= b.a.size(); ++k) b.a(k) = 0.5 * a.a(k) - 1.0;
    const auto da = dense(a, nc), db = dense(b, nc);
    const auto x = random_vector(nc, 1), y = random_vector(nc, 2);
    const auto ax = prod_mv_d(a, x);
    Array1<double> o1(n), o2(n), o3(n), o4(n), o5(n), o6(n);
    prod_mvv_d(a, x, y, o1, o2);
    prod_mmv_d(a, b, x, o3, o4);
    prod_mmvv_d(a, b, x, y, o5, o6);
    for (int32_t i = 1; i <= numrows_d(a); ++i) {
        double ex = 0, ey = 0, bx = 0, by = 0;
        for (int32_t j = 1; j <= nc; ++j) {
            ex += da[i - 1][j - 1] * x(j);
            ey += da[i - 1][j - 1] * y(j);
            bx += db[i - 1][j - 1] * x(j);
            by += db[i - 1][j - 1] * y(j);
        }
        EXPECT_ABS(ax(i), ex, 1e-13);
        EXPECT_ABS(prodentry_mv_d(a, x, i), ex, 1e-13);
        EXPECT_ABS(o1(i), ex, 1e-13);
        EXPECT_ABS(o2(i), ey, 1e-13);
        EXPECT_ABS(o3(i), ex, 1e-13);
        EXPECT_ABS(o4(i), bx, 1e-13);
        EXPECT_ABS(o5(i), ex, 1e-13);
        EXPECT_ABS(o6(i), by, 1e-13);
    }
}

// The all-row forms give the same bits with 1, 2 and 4 threads (rows of very uneven
// lengths, so the blocks of the threads differ in work).
TEST(SparseProducts, BitIdenticalForAnyThreadCount) {
    const int32_t n = 5000;
    auto a = test::random_matrix(n, n, 40, 5);
    SparseMatrix_d b;
    softcopy_d(b, a);
    for (long k = 1; k <= b.a.size(); ++k) b.a(k) = std::sin(static_cast<double>(k));
    const auto x = random_vector(n, 3), y = random_vector(n, 4);
    std::vector<std::array<Array1<double>, 7>> out;
    for (int t : {1, 2, 4}) {
        std::array<Array1<double>, 7> o;
        with_threads(t, [&] {
            for (int q = 1; q < 7; ++q) o[static_cast<std::size_t>(q)].allocate(n);
            o[0] = prod_mv_d(a, x);
            prod_mvv_d(a, x, y, o[1], o[2]);
            prod_mmv_d(a, b, x, o[3], o[4]);
            prod_mmvv_d(a, b, x, y, o[5], o[6]);
        });
        out.push_back(std::move(o));
    }
    for (std::size_t t = 1; t < out.size(); ++t)
        for (std::size_t q = 0; q < 7; ++q) EXPECT_TRUE(bitwise_equal(out[0][q], out[t][q])) << "output " << q;
}

// Rows after the last non-empty row: prod_mv gives 0, the other forms leave the
// outputs alone; an empty row before it gives 0 everywhere; outputs are overwritten.
TEST(SparseProducts, EmptyRowsAndStridedVectors) {
    auto m = from_rows<double>({{{1, 3}, {2, 1}}, {{}, {}}, {{2}, {4}}, {{}, {}}});
    const double xs[] = {1, -9, 2, -9, 3};  // x = (1, 2, 3) as every second element
    const VecView<const double> x(xs, 3, 2);
    const auto r = prod_mv_d(m, x);
    EXPECT_EQ(vec(r), (std::vector<double>{5, 0, 8, 0}));
    Array1<double> ax{7, 7, 7, 7}, ay{7, 7, 7, 7};
    prod_mvv_d(m, x, x, ax, ay);
    prod_mvv_d(m, x, x, ax, ay);
    EXPECT_EQ(vec(ax), (std::vector<double>{5, 0, 8, 7}));
    EXPECT_EQ(vec(ay), (std::vector<double>{5, 0, 8, 7}));
    // Output as a strided section: rows written every third element.
    double out[12] = {};
    prod_mmv_d(m, m, x, VecView<double>(out, 4, 3), VecView<double>(out + 1, 4, 3));
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], 5.0);
    EXPECT_EQ(out[6], 8.0);
    EXPECT_EQ(out[7], 8.0);

    // No non-empty row: zeros, one per row.
    SparseMatrix_d e;
    hardnewmatrix_d(e, 3, 5);
    EXPECT_EQ(vec(prod_mv_d(e, x)), (std::vector<double>{0, 0, 0}));
}

// The single-precision kind sums in single precision in storage order: 1e8 + 1 - 1e8
// is 0 in floats (1 in a wider accumulator). The integer kind wraps.
TEST(SparseProducts, KindArithmetic) {
    auto f = from_rows<float>({{{1, 2, 3}, {1e8f, 1.0f, -1e8f}}});
    const Array1<float> ones{1, 1, 1};
    EXPECT_EQ(prodentry_mv_r(f, ones, 1), 0.0f);
    EXPECT_EQ(prod_mv_r(f, ones)(1), 0.0f);
    auto k = from_rows<int32_t>({{{1, 2}, {0x7fffffff, 1}}});
    const Array1<int32_t> one{1, 1};
    EXPECT_EQ(prodentry_mv_i(k, one, 1), INT32_MIN);
}

// Transpose of the worked example; any column order gives ascending rows; an empty
// matrix gives row pointers 1 and free slots; a round trip restores a sorted matrix.
TEST(SparseMatrixOps, Transpose) {
    auto m = from_rows<double>({{{2, 1, 3}, {21, 11, 31}}, {{1}, {12}}, {{}, {}}});
    const auto t = transp_d(m);
    EXPECT_EQ(vec(t.ia), (std::vector<int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(vec(t.ja), (std::vector<int32_t>{1, 2, 1, 1}));
    EXPECT_EQ(vec(t.a), (std::vector<double>{11, 12, 21, 31}));
    const auto s = transpstr_d(m);
    EXPECT_EQ(vec(s.ja), vec(t.ja));
    EXPECT_FALSE(s.a.allocated());

    auto r = test::random_matrix(60, 40, 6, 9);
    const auto rt = transp_d(transp_d(r));
    const int32_t nz = numnz_d(r);
    for (int32_t i = 1; i <= numrows_d(r); ++i) {
        EXPECT_EQ(rt.ia(i), r.ia(i));
        EXPECT_EQ(rt.ia(i + 1), r.ia(i + 1));
    }
    EXPECT_EQ(std::vector<int32_t>(rt.ja.data(), rt.ja.data() + nz), std::vector<int32_t>(r.ja.data(), r.ja.data() + nz));
    EXPECT_EQ(std::vector<double>(rt.a.data(), rt.a.data() + nz), std::vector<double>(r.a.data(), r.a.data() + nz));

    SparseMatrix_d e;
    hardnewmatrix_d(e, 3, 4);
    const auto te = transp_d(e);
    EXPECT_EQ(vec(te.ia), (std::vector<int32_t>{1}));
    EXPECT_EQ(te.ja.size(), 0);
}

// Entrywise operations copy A's structure (spare and free slots too), combine every
// slot, A minus B; B's structure plays no part; a B with fewer values stops the run.
TEST(SparseMatrixOps, Entrywise) {
    auto a = from_rows<double>({{{1, 0}, {6, 2}}}, 1);
    a.a(3) = 1.0;
    auto b = from_rows<double>({{{5}, {3}}}, 2);
    b.a(2) = 4.0;
    b.a(3) = 0.5;
    const auto s = sum_d(a, b), d = subtr_d(a, b), p = prod1_d(a, b);
    EXPECT_EQ(vec(s.ia), vec(a.ia));
    EXPECT_EQ(vec(s.ja), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(vec(s.a), (std::vector<double>{9, 6, 1.5}));
    EXPECT_EQ(vec(d.a), (std::vector<double>{3, -2, 0.5}));
    EXPECT_EQ(vec(p.a), (std::vector<double>{18, 8, 0.5}));
    auto shortb = from_rows<double>({{{1}, {1}}});
    test::CaptureOutput cap;
    EXPECT_THROW(sum_d(a, shortb), RunStop);
}

// One entry of A times B against the dense product; an empty row or a column no row
// holds gives 0; a column behind a larger one in an unsorted row of B is missed;
// prod_mm returns the default state.
TEST(SparseMatrixOps, ProductEntry) {
    auto a = test::random_matrix(30, 20, 5, 21);
    auto b = test::random_matrix(20, 25, 5, 22);
    const auto da = dense(a, 20), db = dense(b, 25);
    for (int32_t i = 1; i <= 30; ++i)
        for (int32_t j = 1; j <= 25; ++j) {
            double e = 0;
            for (int32_t r = 1; r <= 20; ++r) e += da[i - 1][r - 1] * db[r - 1][j - 1];
            EXPECT_ABS(prodentry_mm_d(a, b, i, j), e, 1e-13);
        }
    auto u = from_rows<double>({{{1}, {2}}, {{}, {}}});
    auto v = from_rows<double>({{{5, 3}, {1, 7}}});
    EXPECT_EQ(prodentry_mm_d(u, v, 1, 5), 2.0);
    EXPECT_EQ(prodentry_mm_d(u, v, 1, 3), 0.0);  // behind column 5
    EXPECT_EQ(prodentry_mm_d(u, v, 2, 5), 0.0);
    EXPECT_EQ(prodentry_mm_d(u, v, 1, 4), 0.0);
    const auto z = prod_mm_d(a, b);
    EXPECT_FALSE(z.ia.present());
    EXPECT_FALSE(z.a.allocated());
}
