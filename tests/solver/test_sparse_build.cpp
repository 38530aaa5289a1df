// Sparse matrix records and structure building: creation, owned and shared
// structures released in any order, counts, searches, sorting, packing and the
// window fill. Truth: the worked cases of the module's definition, by hand.
#include <gtest/gtest.h>

#include <climits>

#include "core/run_stop.h"
#include "solver/matrices.h"
#include "solver/sparse_test_matrices.h"
#include "test_util.h"

using namespace wep;
using namespace wep::matrices;
using wep::test::from_rows;
using wep::test::vec;

// Sizes of new records: nrows + 1 row pointers (none below 0), cap slots and values;
// hardnewmatrix empties every row; counts see 0 rows and 0 entries.
TEST(SparseRecord, CreationSizesAndEmptyRows) {
    SparseMatrix_d m;
    hardnewmatrix_d(m, 3, 10);
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(m.ja.size(), 10);
    EXPECT_EQ(m.a.size(), 10);
    EXPECT_EQ(numrows_d(m), 0);
    EXPECT_EQ(numnz_d(m), 0);
    EXPECT_EQ(numcols_d(m), INT32_MIN);

    SparseMatrix<float> z;
    hardallocatematrix_r(z, 0, 0);
    EXPECT_EQ(z.ia.size(), 1);
    EXPECT_EQ(z.ja.size(), 0);
    EXPECT_EQ(z.a.size(), 0);
    EXPECT_EQ(numrows_r(z), 0);
    hardallocatematrix_r(z, -4, -1);
    EXPECT_EQ(z.ia.size(), 0);
    EXPECT_EQ(numrows_r(z), -1);

    // allocatecoeff twice: one values array, of the second length.
    SparseMatrix_i k;
    allocatecoeff_i(k, 5);
    allocatecoeff_i(k, 2);
    EXPECT_EQ(k.a.size(), 2);
    EXPECT_FALSE(k.ia.present());
}

// emptymatrix empties every row but keeps the capacity and the old columns and values.
TEST(SparseRecord, EmptyMatrixKeepsStorage) {
    auto m = from_rows<double>({{{1, 2}, {5.0, 6.0}}, {{2}, {7.0}}}, 2);
    emptymatrix_d(m);
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{1, 2, 2, 0, 0}));
    EXPECT_EQ(vec(m.a), (std::vector<double>{5, 6, 7, 0, 0}));
}

// A soft copy sees column changes made through the owner, with its own values; a hard
// copy keeps the old structure; copies keep the capacity and spare slots.
TEST(SparseRecord, SharedAndIndependentStructures) {
    auto owner = from_rows<double>({{{1, 3}, {1.0, 2.0}}, {{2}, {3.0}}}, 1);
    SparseMatrix_d soft, hard, valued;
    softcopystr_d(soft, owner);
    hardcopystr_d(hard, owner);
    hardcopy_d(valued, owner);
    EXPECT_EQ(soft.a.size(), 4);
    EXPECT_EQ(hard.ja.size(), 4);
    EXPECT_EQ(vec(valued.a), (std::vector<double>{1, 2, 3, 0}));
    soft.a(2) = 9.0;
    owner.ja(2) = 4;
    EXPECT_EQ(soft.ja(2), 4);
    EXPECT_EQ(soft.a(2), 9.0);
    EXPECT_EQ(owner.a(2), 2.0);
    EXPECT_EQ(hard.ja(2), 3);
    // An insertion through the owner moves the sharer's columns too, not its values.
    setentry_d(owner, 1, 2, 5.0);
    EXPECT_EQ(vec(soft.ia), (std::vector<int32_t>{1, 4, 5}));
    EXPECT_EQ(soft.ja(2), 2);
    EXPECT_EQ(soft.a(2), 9.0);

    // hardcopy from a source without values: values of the capacity's length.
    SparseMatrix_d novals, d;
    hardcopystr_d(novals, owner);
    deallocatecoeff_d(novals);
    hardcopy_d(d, novals);
    EXPECT_EQ(d.a.size(), 4);
}

// Owner and sharer are released in either order, each record twice; the sharer still
// reads the structure after the owner let go of it, and a rebuilt record holds one set.
TEST(SparseRecord, ReleaseInAnyOrder) {
    for (bool owner_first : {true, false}) {
        auto owner = from_rows<float>({{{1, 2}, {1.0f, 2.0f}}, {{1}, {3.0f}}});
        SparseMatrix<float> sharer;
        softcopy_r(sharer, owner);
        if (owner_first) {
            harddeallocatematrix_r(owner);
            EXPECT_EQ(vec(sharer.ia), (std::vector<int32_t>{1, 3, 4}));
            softdeallocatematrix_r(sharer);
        } else {
            softdeallocatematrix_r(sharer);
            EXPECT_EQ(vec(owner.ja), (std::vector<int32_t>{1, 2, 1}));
            harddeallocatematrix_r(owner);
        }
        harddeallocatematrix_r(owner);
        softdeallocatematrix_r(sharer);
        for (auto* m : {&owner, &sharer}) {
            EXPECT_FALSE(m->ia.present());
            EXPECT_FALSE(m->ja.present());
            EXPECT_FALSE(m->a.allocated());
        }
        hardnewmatrix_r(owner, 2, 3);
        EXPECT_EQ(owner.ja.size(), 3);
    }
    // Structure released, values kept; and the reverse.
    auto m = from_rows<int32_t>({{{1}, {4}}});
    deallocatestr_i(m);
    EXPECT_FALSE(m.ia.present());
    EXPECT_EQ(m.a(1), 4);
}

// Build from caller arrays: hard copies them (a strided view of a larger array works),
// soft refers to them, so the caller's later changes show.
TEST(SparseRecord, BuildFromCallerArrays) {
    Array1<int32_t> ia{1, 2, 3}, ja{2, 1};
    const Array1<double> a{4.0, 5.0, 99.0};
    SparseMatrix_d hard, soft;
    hardbuildmatrix_d(hard, ia, ja, VecView<const double>(a));
    softbuildmatrix_d(soft, ia, ja);
    EXPECT_EQ(vec(hard.a), (std::vector<double>{4, 5}));
    EXPECT_EQ(soft.a.size(), 2);
    ja(1) = 3;
    EXPECT_EQ(soft.ja(1), 3);
    EXPECT_EQ(hard.ja(1), 2);

    const int32_t spread[] = {1, -7, 2, -7, 4};  // every second element: 1, 2, 4
    SparseMatrix_i s;
    hardbuildmatrix_i(s, VecView<const int32_t>(spread, 3, 2), VecView<const int32_t>(spread, 1));
    EXPECT_EQ(vec(s.ia), (std::vector<int32_t>{1, 2, 4}));
}

// Row, entry and column counts of the worked row-pointer cases.
TEST(SparseStructure, Counts) {
    struct Case {
        std::vector<int32_t> ia;
        int32_t rows, nnz;
    };
    for (const Case& c : {Case{{1, 3, 3, 5, 5, 5}, 3, 4}, Case{{1, 1, 2}, 2, 1}, Case{{1, 1, 1}, 0, 0},
                          Case{{1}, 0, 0}, Case{{}, -1, 0}}) {
        Array1<int32_t> ia(static_cast<long>(c.ia.size())), ja{7, 2, 9, 3, 11};
        for (std::size_t k = 0; k < c.ia.size(); ++k) ia(static_cast<long>(k) + 1) = c.ia[k];
        SparseMatrix_d m;
        softbuildmatrix_d(m, ia, ja);
        EXPECT_EQ(numrows_d(m), c.rows);
        EXPECT_EQ(numnz_d(m), c.nnz);
        // Largest column among the stored entries only (the spare 11 is not looked at).
        const int32_t maxcol = c.nnz == 4 ? 9 : c.nnz == 1 ? 7 : INT32_MIN;
        EXPECT_EQ(numcols_d(m), maxcol);
    }
    Array1<int32_t> ia{1, 3, 3, 5}, ja{1, 2, 1, 2};
    SparseMatrix_d m;
    associatestr_d(m, ia, ja);
    EXPECT_EQ(rownzlength_d(m, 2), 0);
    EXPECT_EQ(rownzlength_d(m, 3), 2);
}

// Sorting each row's columns: values stay in their slots; equal columns kept.
TEST(SparseStructure, SortRowsAndPack) {
    auto m = from_rows<double>({{{5, 2, 9}, {1, 2, 3}}, {{4, 4, 1}, {4, 5, 6}}}, 3);
    sortja_d(m);
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{2, 5, 9, 1, 4, 4, 0, 0, 0}));
    EXPECT_EQ(vec(m.a), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 0}));
    pack_d(m);
    EXPECT_EQ(m.ja.size(), 6);
    EXPECT_EQ(vec(m.a), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    // All rows empty: pack leaves no slot.
    SparseMatrix_d e;
    hardnewmatrix_d(e, 4, 8);
    sortja_d(e);
    pack_d(e);
    EXPECT_EQ(e.ja.size(), 0);
    EXPECT_EQ(e.a.size(), 0);

    Array1<int32_t> x{3, 1, 3, 2, 1};
    sortarray(Span1<int32_t>(x.data(), x.size()));
    EXPECT_EQ(test::vec(x), (std::vector<int32_t>{1, 1, 2, 3, 3}));
}

// The six searches on the worked arrays.
TEST(SparseStructure, Searches) {
    auto view = [](std::vector<int32_t>& v) {
        IndexArray x;
        x.borrow(v.data(), static_cast<long>(v.size()));
        return x;
    };
    std::vector<int32_t> asc{2, 4, 6};
    const IndexArray x = view(asc);
    EXPECT_EQ(getidxeqval(x, 1, 3, 4), 2);
    EXPECT_EQ(getidxeqval(x, 1, 3, 5), 0);
    EXPECT_EQ(getidxeqval(x, 1, 3, 7), 0);
    EXPECT_EQ(getidxeqval(x, 1, 3, 1), 0);
    EXPECT_EQ(getidxgeval(x, 1, 3, 5), 3);
    EXPECT_EQ(getidxgeval(x, 1, 3, 7), 4);
    EXPECT_EQ(getidxgeval(x, 1, 3, 1), 1);
    EXPECT_EQ(getidxgeval(x, 1, 0, 1), 1);
    std::vector<int32_t> a{3, 0, 3}, b{5, 0, 3}, c{5, 7};
    EXPECT_EQ(getidxzeoreqvalunsorted(view(a), 1, 3, 3), 1);
    EXPECT_EQ(getidxzeoreqvalunsorted(view(b), 1, 3, 3), 2);
    EXPECT_EQ(getidxzeoreqvalunsorted(view(c), 1, 2, 3), 0);
    EXPECT_EQ(getidxzevalunsorted(view(b), 1, 3), 2);
    EXPECT_EQ(getidxzevalunsorted(view(c), 1, 2), 0);
    EXPECT_EQ(getidxeqvalunsorted(view(b), 1, 3, 3), 3);
    EXPECT_EQ(getidxeqvalunsorted(view(b), 1, 2, 3), 0);

    // Merge scan: a repeated value matches two positions; values after an unmatched one
    // stay at the not-found mark 0.
    std::vector<int32_t> s{1, 3, 3, 5, 8};
    EXPECT_EQ(test::vec(getidxeqvals(view(s), 1, 5, Array1<int32_t>{3, 3, 8})), (std::vector<int32_t>{2, 3, 5}));
    EXPECT_EQ(test::vec(getidxeqvals(view(s), 1, 5, Array1<int32_t>{1, 4, 5})), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(test::vec(getidxeqvals(view(s), 3, 2, Array1<int32_t>{3})), (std::vector<int32_t>{0}));
}

// Window fill: a column met again is stored once, the next row starts after the row's
// last slot; then sort and pack to the used length.
TEST(SparseStructure, WindowFill) {
    SparseMatrix_d m;
    hardallocatematrix_d(m, 3, 40);
    m.ja(5) = 77;  // stale content is cleared by the fill
    WindowFill<double> fill(m, 20);
    fill.next_row();
    for (int32_t c : {7, 3, 7}) fill.add(c);
    fill.next_row();
    fill.next_row();
    for (int32_t c : {2, 1, 3, 2}) fill.add(c);
    fill.finish();
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 3, 3, 6}));
    EXPECT_EQ(std::vector<int32_t>(m.ja.data(), m.ja.data() + 6), (std::vector<int32_t>{7, 3, 2, 1, 3, 0}));
    sortja_d(m);
    zero_d(m);
    pack_d(m);
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{3, 7, 1, 2, 3}));
}

// A column that finds no room (window full, or the capacity used up) stops the run
// after the fill, naming the first dropped column and its row.
TEST(SparseStructure, WindowFillDroppedColumnStops) {
    struct Case {
        int32_t window, cap;
        std::vector<std::vector<int32_t>> rows;
        const char* names;
    };
    for (const Case& c : {Case{3, 40, {{1, 2}, {5, 6, 7, 8, 6}}, "column 8 of row 2"},
                          Case{20, 4, {{1, 2, 3}, {4, 5}, {6}}, "column 5 of row 2"}}) {
        SparseMatrix_d m;
        hardallocatematrix_d(m, static_cast<int32_t>(c.rows.size()), c.cap);
        WindowFill<double> fill(m, c.window);
        for (const auto& r : c.rows) {
            fill.next_row();
            for (int32_t col : r) fill.add(col);
        }
        test::CaptureOutput cap;
        EXPECT_THROW(fill.finish(), RunStop);
        EXPECT_NE(cap.text().find(c.names), std::string::npos) << cap.text();
        EXPECT_NE(cap.text().find("Internal error"), std::string::npos);
    }
    // A full window that drops nothing passes.
    SparseMatrix_d m;
    hardallocatematrix_d(m, 1, 3);
    WindowFill<double> fill(m, 3);
    fill.next_row();
    for (int32_t col : {1, 2, 3, 2}) fill.add(col);
    EXPECT_NO_THROW(fill.finish());
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 4}));
}
