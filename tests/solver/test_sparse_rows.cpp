// Row and entry operations of the sparse matrices: replacing and appending, row
// views, scaling, entry search and ordered insertion, the identity. Truth: the
// worked cases of the module's definition, by hand.
#include <gtest/gtest.h>

#include "core/run_stop.h"
#include "solver/matrices.h"
#include "solver/sparse_test_matrices.h"
#include "test_util.h"

using namespace wep;
using namespace wep::matrices;
using wep::test::from_rows;
using wep::test::vec;

namespace {
// Rows (1 2 | 3 4 5 | 6) with values 10 * column, two spare slots.
SparseMatrix_d three_rows() {
    return from_rows<double>({{{1, 2}, {10, 20}}, {{3, 4, 5}, {30, 40, 50}}, {{6}, {60}}}, 2);
}
std::span<const int32_t> cols(const std::vector<int32_t>& v) { return v; }
std::span<const double> vals(const std::vector<double>& v) { return v; }
}  // namespace

// setrow by a table of cases: which arrays are given, and the storage afterwards.
TEST(SparseRows, ReplaceRow) {
    struct Case {
        const char* what;
        std::optional<std::vector<int32_t>> c;
        std::optional<std::vector<double>> v;
        std::vector<int32_t> ia, ja;
        std::vector<double> a;
    };
    const std::vector<Case> cases = {
        {"neither array: nothing changes", std::nullopt, std::nullopt, {1, 3, 6, 7}, {1, 2, 3, 4, 5, 6, 0, 0},
         {10, 20, 30, 40, 50, 60, 0, 0}},
        {"empty columns empty the row", std::vector<int32_t>{}, std::nullopt, {1, 3, 3, 4}, {1, 2, 6, 0, 0, 0, 0, 0},
         {10, 20, 60, 0, 0, 0, 0, 0}},
        {"same length: only the row's slots", std::vector<int32_t>{9, 7, 9}, std::nullopt, {1, 3, 6, 7},
         {1, 2, 9, 7, 9, 6, 0, 0}, {10, 20, 30, 40, 50, 60, 0, 0}},
        {"shrinking with values only keeps the last columns", std::nullopt, std::vector<double>{-1}, {1, 3, 4, 5},
         {1, 2, 5, 6, 0, 0, 0, 0}, {10, 20, -1, 60, 0, 0, 0, 0}},
        {"growing with columns only: zero values in front", std::vector<int32_t>{8, 3, 4, 5}, std::nullopt,
         {1, 3, 7, 8}, {1, 2, 8, 3, 4, 5, 6, 0}, {10, 20, 0, 30, 40, 50, 60, 0}},
        {"growing with values only: free slots in front", std::nullopt, std::vector<double>{1, 2, 3, 4, 5},
         {1, 3, 8, 9}, {1, 2, 0, 0, 3, 4, 5, 6}, {10, 20, 1, 2, 3, 4, 5, 60}},
        {"both arrays; extra values unused", std::vector<int32_t>{4}, std::vector<double>{7, 8}, {1, 3, 4, 5},
         {1, 2, 4, 6, 0, 0, 0, 0}, {10, 20, 7, 60, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto m = three_rows();
        setrow_d(m, 2, c.c ? std::optional(cols(*c.c)) : std::nullopt, c.v ? std::optional(vals(*c.v)) : std::nullopt);
        EXPECT_EQ(vec(m.ia), c.ia) << c.what;
        EXPECT_EQ(vec(m.ja), c.ja) << c.what;
        EXPECT_EQ(vec(m.a), c.a) << c.what;
    }
}

// app2row appends behind the row's last slot (free slots and order ignored); with
// exactly one spare slot nothing is lost; without one the run stops.
TEST(SparseRows, AppendEntry) {
    auto m = three_rows();
    app2row_d(m, 1, 1, 5.0);
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 4, 7, 8}));
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{1, 2, 1, 3, 4, 5, 6, 0}));
    EXPECT_EQ(vec(m.a), (std::vector<double>{10, 20, 5, 30, 40, 50, 60, 0}));
    app2row_d(m, 3);  // the last spare slot: a free slot with value 0
    EXPECT_EQ(m.ia(4), 9);
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{1, 2, 1, 3, 4, 5, 6, 0}));
    EXPECT_EQ(m.a(7), 60.0);
    test::CaptureOutput cap;
    EXPECT_THROW(app2row_d(m, 1, 2, 1.0), RunStop);
    EXPECT_NE(cap.text().find("APP2ROW"), std::string::npos);
    // A growing row without room stops too.
    auto g = three_rows();
    const std::vector<int32_t> four{1, 2, 3, 4, 5};
    EXPECT_THROW(setrow_d(g, 1, cols(four)), RunStop);

    // On an empty row the entry goes to its first slot.
    SparseMatrix_i e;
    hardnewmatrix_i(e, 2, 2);
    app2row_i(e, 1, 7, 3);
    EXPECT_EQ(vec(e.ia), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(e.ja(1), 7);
}

// Row views write through, cover free slots, have length 0 on an empty row; scaling
// (integer kind wraps on overflow).
TEST(SparseRows, ViewsAndScaling) {
    auto m = from_rows<double>({{{2, 0, 5}, {1, 2, 3}}, {{}, {}}, {{1}, {4}}});
    auto v = getrowval_d(m, 1);
    auto c = getrowidx_d(m, 1);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(c(2), 0);
    v(3) = 8.0;
    EXPECT_EQ(m.a(3), 8.0);
    EXPECT_EQ(getrowval_d(m, 1)(3), 8.0);
    EXPECT_EQ(getrowidx_d(m, 2).size(), 0);
    EXPECT_EQ(getrowval_d(m, 2).size(), 0);
    scalarprodrow_d(m, 1, 0.5);
    scalarprodrow_d(m, 2, 0.5);
    EXPECT_EQ(vec(m.a), (std::vector<double>{0.5, 1, 4, 4}));

    auto k = from_rows<int32_t>({{{1, 2}, {0x40000000, 3}}});
    scalarprodrow_i(k, 1, 4);
    EXPECT_EQ(k.a(1), 0);
    EXPECT_EQ(k.a(2), 12);
}

// Entry search and insertion: the worked example, both ends of a row, an empty row,
// free slots passed over, values read as 0 when missing.
TEST(SparseEntries, SetAddGetAndInsert) {
    // ia = 1, 3, 5, 6; row 2 holds columns 3 and 7; capacity 6.
    auto m = from_rows<double>({{{1, 2}, {1, 2}}, {{3, 7}, {3, 7}}, {{4}, {4}}}, 1);
    setentry_d(m, 2, 5, 5.0);
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 3, 6, 7}));
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{1, 2, 3, 5, 7, 4}));
    EXPECT_EQ(vec(m.a), (std::vector<double>{1, 2, 3, 5, 7, 4}));
    EXPECT_EQ(getentry_d(m, 2, 5), 5.0);
    EXPECT_EQ(getentry_d(m, 2, 6), 0.0);
    // Stored entry: replaced, added to, or left alone without a value.
    setentry_d(m, 2, 3, -3.0);
    addtoentry_d(m, 2, 3, 1.0);
    setentry_d(m, 2, 7);
    EXPECT_EQ(getentry_d(m, 2, 3), -2.0);
    EXPECT_EQ(getentry_d(m, 2, 7), 7.0);
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 3, 6, 7}));
    // Full: a further insertion stops the run with an internal error, nothing changed.
    test::CaptureOutput cap;
    EXPECT_THROW(addtoentry_d(m, 1, 3, 1.0), RunStop);
    EXPECT_NE(cap.text().find("Internal error"), std::string::npos);
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{1, 2, 3, 5, 7, 4}));

    // Smallest and largest columns, an empty row, free slots passed over.
    auto e = from_rows<float>({{{0, 4}, {9, 4}}, {{}, {}}, {{2}, {2}}}, 4);
    addtoentry_r(e, 1, 6, 6.0f);   // after the row's last entry
    addtoentry_r(e, 1, 1, 1.0f);   // passes the free slot 0, goes before 4
    setentry_r(e, 2, 3);           // empty row: inserted with 0
    EXPECT_EQ(vec(e.ia), (std::vector<int32_t>{1, 5, 6, 7}));
    EXPECT_EQ(std::vector<int32_t>(e.ja.data(), e.ja.data() + 6), (std::vector<int32_t>{0, 1, 4, 6, 3, 2}));
    EXPECT_EQ(std::vector<float>(e.a.data(), e.a.data() + 6), (std::vector<float>{9, 1, 4, 6, 0, 2}));
    EXPECT_EQ(getentry_r(e, 2, 4), 0.0f);

    // Slot forms: exactly the slot given, spare slots included.
    setentry_r_jaidx(e, 7, 3.0f);
    addtoentry_r_jaidx(e, 7, 0.5f);
    EXPECT_EQ(getentry_r_jaidx(e, 7), 3.5f);
    zero_r(e);
    for (float v : vec(e.a)) EXPECT_EQ(v, 0.0f);
}

// Identity on the rows up to the last non-empty row; a missing diagonal inserted; an
// all-empty matrix only cleared.
TEST(SparseEntries, Identity) {
    auto m = from_rows<double>({{{1, 2}, {5, 6}}, {{}, {}}, {{1, 3}, {7, 8}}, {{}, {}}}, 2);
    eye_d(m);
    EXPECT_EQ(vec(m.ia), (std::vector<int32_t>{1, 3, 4, 6, 6}));
    EXPECT_EQ(vec(m.ja), (std::vector<int32_t>{1, 2, 2, 1, 3, 0}));
    EXPECT_EQ(vec(m.a), (std::vector<double>{1, 0, 1, 0, 1, 0}));
    SparseMatrix_i e;
    hardnewmatrix_i(e, 3, 2);
    e.a(1) = 5;
    eye_i(e);
    EXPECT_EQ(vec(e.ia), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(vec(e.a), (std::vector<int32_t>{0, 0}));
}
