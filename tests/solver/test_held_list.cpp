// The held list of the finite-volume grid records: an empty list holds nothing (no data),
// writes give it an array of its own, copies are deep, and a cell's side list grown from no
// sides (as structures add them) keeps every side.
#include <gtest/gtest.h>

#include <cstdint>

#include "solver/fv1d_bath_tables.h"
#include "solver/fv1d_grid_geometry.h"
#include "solver/held_list.h"

namespace wep {
namespace {

TEST(HeldList, EmptyWritesCopiesAndRelease) {
    HeldList<double> a;
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.data(), nullptr);

    a = {1.0, 2.0, 3.0};
    ASSERT_TRUE(a.allocated());
    EXPECT_EQ(a(2), 2.0);
    HeldList<double> b = a;  // a deep copy: writing one leaves the other
    b(2) = 20.0;
    EXPECT_EQ(a(2), 2.0);
    EXPECT_EQ(b(2), 20.0);
    HeldList<double> c;
    c = b;
    b.deallocate();
    EXPECT_FALSE(b.allocated());
    EXPECT_EQ(c(2), 20.0);
    double sum = 0.0;
    for (double x : c) sum += x;
    EXPECT_EQ(sum, 24.0);

    HeldList<double> d;
    d.allocate(2);  // zeroed, as an array's allocation
    EXPECT_EQ(d(1), 0.0);
    EXPECT_EQ(d(2), 0.0);
    d.fill(5.0);
    EXPECT_EQ(d(1) + d(2), 10.0);
}

TEST(HeldList, CellSidesAndCellTables) {
    struccelldata::StrucCellData l;
    struccelldata::allocatecellsdata(l, 0);  // a cell without sides holds no lists
    EXPECT_EQ(l.count, 0);
    EXPECT_FALSE(l.idx.allocated() || l.orien.allocated());
    // grown by two sides and then by one more, each time from the list it held
    struct side { int32_t face, orien; };
    const side sides[] = {{11, 1}, {12, -1}, {13, 1}};
    for (int32_t n : {2, 3}) {
        const struccelldata::StrucCellData old = l;
        struccelldata::allocatecellsdata(l, n);
        for (int32_t k = 1; k < n && k <= old.count; ++k) {
            l.idx(k) = old.idx(k);
            l.orien(k) = old.orien(k);
        }
        for (int32_t k = old.count + 1; k <= n; ++k) {
            l.idx(k) = sides[k - 1].face;
            l.orien(k) = sides[k - 1].orien;
        }
    }
    ASSERT_EQ(l.count, 3);
    for (int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(l.idx(k), sides[k - 1].face) << k;
        EXPECT_EQ(l.orien(k), sides[k - 1].orien) << k;
    }

    // a table of doubles reads its lists; one of single-precision rows holds none until
    // materialized, which gives the same values as doubles
    gridbathcell1d::GridBathCell1D t;
    gridbathcell1d::allocatebathcellsource(t, 2);
    t.src(1) = 10.0f, t.src(2) = 4.0f, t.src(3) = 0.0f;
    t.src(4) = 12.0f, t.src(5) = 6.0f, t.src(6) = 8.0f;
    t.top_surfarea = 6.0;
    EXPECT_FALSE(t.elev.allocated() || t.surfarea.allocated() || t.volume.allocated());
    const gridbathcell1d::GridBathCell1D copy = t;
    t.materialize();
    ASSERT_TRUE(t.elev.allocated());
    EXPECT_EQ(t.elev(2), 12.0);
    EXPECT_EQ(t.surfarea(1), 4.0);
    EXPECT_EQ(t.volume(2), 8.0);
    EXPECT_FALSE(copy.elev.allocated());  // the copy kept its rows
    EXPECT_EQ(copy.volume_at(2), 8.0);
}

}  // namespace
}  // namespace wep
