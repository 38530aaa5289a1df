// Arrays with lower bounds: indexing, column-major layout, reallocation keeps
// the overlap, grow-only, deep copies. Truth: hand-computed positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/array.h"
#include "core/sparse_array.h"

using wep::Array1;
using wep::Array2;
using wep::Array3;
using wep::SparseArray1;

TEST(Array1, LowerBoundsAndReallocateKeepOverlap) {
    Array1<float> a(0, 4);
    for (long i = 0; i <= 4; ++i) a(i) = static_cast<float>(10 * i);
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(a.lbound(), 0);
    EXPECT_EQ(a[3], 30.0f);
    a.reallocate(2, 7);  // keeps indices 2..4, new ones value-initialised
    EXPECT_EQ(a(2), 20.0f);
    EXPECT_EQ(a(4), 40.0f);
    EXPECT_EQ(a(7), 0.0f);
    Array1<float> empty(1, 0);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.allocated());
}

TEST(Array1, GrowOnlyAndDeepCopy) {
    Array1<int> a;
    EXPECT_FALSE(a.allocated());
    a.grow(3);
    a(3) = 7;
    a.grow(2);  // never shrinks
    EXPECT_EQ(a.ubound(), 3);
    a.grow(10);
    EXPECT_EQ(a(3), 7);
    Array1<int> b = a;  // copying copies the elements
    b(3) = 9;
    EXPECT_EQ(a(3), 7);
    EXPECT_FALSE(a == b);
}

TEST(Array1, BoolElementsHaveReferences) {
    Array1<bool> flags(3);
    bool& f = flags(2);
    f = true;
    EXPECT_TRUE(flags(2));
    EXPECT_FALSE(flags(1));
}

// Storage of every size class (small blocks, mapped blocks of at least 256 kB) reads as
// zeros after allocate and after reallocating anew, a non-zero or negative-zero fill holds
// its bits, copies and moves keep the values, and storage taken over and over is handed
// back (truth: the values written).
TEST(Array1, ZeroedStorageOfEverySizeHoldsItsValues) {
    for (long n : {1L, 1000L, 40000L, 300000L}) {
        SCOPED_TRACE(n);
        Array1<double> a(n);
        for (long i = 1; i <= n; i += 997) EXPECT_EQ(a(i), 0.0);
        EXPECT_EQ(a(n), 0.0);
        a(n) = 5.0;
        a.allocate(n);  // anew: zeros again
        EXPECT_EQ(a(n), 0.0);
        a.allocate_fill(1, n, -0.0);
        EXPECT_TRUE(std::signbit(a(1)));
        EXPECT_TRUE(std::signbit(a(n)));
        a.fill(2.5);
        Array1<double> b = a;  // deep copy
        a(1) = 1.0;
        EXPECT_EQ(b(1), 2.5);
        EXPECT_EQ(b(n), 2.5);
        Array1<double> c = std::move(b);
        EXPECT_EQ(c(n), 2.5);
        b = c;
        EXPECT_EQ(b(n), 2.5);
        c.reallocate(2 * n);  // keeps 1..n, zeros after
        EXPECT_EQ(c(n), 2.5);
        EXPECT_EQ(c(2 * n), 0.0);
        Array1<bool> flags(n);
        EXPECT_FALSE(flags(n));
        Array2<int32_t> m(3, n);
        EXPECT_EQ(m(3, n), 0);
    }
    // many large blocks taken and released: each goes back when released
    for (int k = 0; k < 2000; ++k) {
        Array1<float> big(1L << 20);
        big(1L << 20) = static_cast<float>(k);
        ASSERT_EQ(big(1L << 20), static_cast<float>(k));
    }
}

TEST(Array2, ColumnMajorWithLowerBounds) {
    Array2<double> m;
    m.allocate(0, 2, -1, 1);  // 3 x 3
    double v = 0;
    for (long j = -1; j <= 1; ++j)
        for (long i = 0; i <= 2; ++i) m(i, j) = v++;
    // Column-major: element (i, j) sits at (i - 0) + (j + 1) * 3.
    EXPECT_EQ(m.data()[4], m(1, 0));
    EXPECT_EQ(m.column(1)[2], 8.0);
    m.reallocate(0, 3, -1, 0);
    EXPECT_EQ(m(2, 0), 5.0);
    EXPECT_EQ(m(3, 0), 0.0);
    m.grow(5, 2);
    EXPECT_EQ(m(2, 0), 5.0);
    EXPECT_EQ(m.ubound(1), 5);
    EXPECT_EQ(m.ubound(2), 2);
}

TEST(Array3, ColumnMajorOrder) {
    Array3<int> c(2, 3, 4);
    c(2, 3, 4) = 1;
    c(1, 2, 1) = 2;
    EXPECT_EQ(c.data()[1 + 2 * 2 + 3 * 6], 1);
    EXPECT_EQ(c.data()[0 + 1 * 2], 2);
    c.reallocate(1, 2, 1, 3, 1, 5);
    EXPECT_EQ(c(2, 3, 4), 1);
}

#ifdef WEP_BOUNDS_CHECK
TEST(ArrayDeathTest, OutOfBoundsIsCaughtInTheCheckedBuild) {
    Array1<int> a(1, 3);
    EXPECT_DEATH(a(4) = 1, "array bounds violation");
    EXPECT_DEATH(a(0) = 1, "array bounds violation");
    Array2<int> m(2, 2);
    EXPECT_DEATH(m(1, 3) = 1, "dim 2");
}
#endif

// A sparse array holds records only for the elements written: reads of the others give
// the initial record, set() with the initial record makes none, a reference from edit()
// survives later edits, and allocate() starts over. Truth: the writes made here.
TEST(SparseArray, StoresOnlyTheElementsWritten) {
    struct rec {
        int32_t num = 0;
        float sta[4] = {};
        bool operator==(const rec&) const = default;
    };
    SparseArray1<rec> a;
    EXPECT_FALSE(a.allocated());
    a.allocate(100000);
    EXPECT_TRUE(a.allocated());
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), 100000);
    EXPECT_EQ(a(1), rec{});
    EXPECT_EQ(a(100000), rec{});
    rec& r7 = a.edit(7);
    r7.num = 3;
    r7.sta[2] = 1.5f;
    for (long i = 1000; i < 1200; ++i) a.edit(i).num = static_cast<int32_t>(i);
    EXPECT_EQ(r7.num, 3);  // still the record of element 7
    EXPECT_EQ(a(7).sta[2], 1.5f);
    EXPECT_EQ(a(1100).num, 1100);
    EXPECT_EQ(a(8), rec{});
    EXPECT_EQ(a.stored(), 201u);
    a.set(9, rec{});  // the initial record: nothing stored
    EXPECT_EQ(a.stored(), 201u);
    a.set(7, rec{});  // back to the initial record
    EXPECT_EQ(a(7), rec{});
    rec v;
    v.num = -1;
    a.set(50, v);
    EXPECT_EQ(a(50).num, -1);
    SparseArray1<rec> b = a;
    EXPECT_TRUE(b == a);
    b.edit(60).num = 1;
    EXPECT_FALSE(b == a);
    a.allocate(10);
    EXPECT_EQ(a.stored(), 0u);
    EXPECT_EQ(a(10), rec{});
}
