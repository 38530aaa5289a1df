// Arrays with lower bounds: indexing, column-major layout, reallocation keeps
// the overlap, grow-only, deep copies. Truth: hand-computed positions.
#include <gtest/gtest.h>

#include "core/array.h"

using wep::Array1;
using wep::Array2;
using wep::Array3;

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
