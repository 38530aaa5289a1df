// Table kernels and the Colby correction: search, interpolations and the Colby factors
// against values read off the Colby tables by hand and the correction's formula.
// Published reference values: the Colby factor tables themselves (entries on a point).
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/read_sed.h"
#include "sediment/sed_tables.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(SedTables, FindCountReturnsFirstIndexAtOrAboveValue) {
    // Truth: the definition (smallest i with x(i) >= v, n + 1 above, first of an equal run),
    // for short (linear) and long tables and any hint.
    const float x6[6] = {1, 2, 2, 4, 5, 6};
    const float x12[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 10, 11};
    struct Case {
        const float* x;
        int n;
        float v;
        int hint;
        int p;
        bool onpt;
    } cases[] = {
        {x6, 6, 0.5f, 3, 1, false}, {x6, 6, 1.0f, 6, 1, true},  {x6, 6, 2.0f, 5, 2, true},
        {x6, 6, 3.0f, 1, 4, false}, {x6, 6, 6.0f, 0, 6, true},  {x6, 6, 7.0f, 2, 7, false},
        {x12, 12, -1.0f, 7, 1, false}, {x12, 12, 8.0f, 11, 9, true}, {x12, 12, 9.5f, 99, 11, false},
        {x12, 12, 11.0f, 1, 12, true}, {x12, 12, 12.0f, 4, 13, false}, {x12, 12, 4.5f, 6, 6, false},
    };
    for (const Case& c : cases) {
        const sed_find_result r = sedlibfindcount(c.x, c.n, c.v, c.hint);
        EXPECT_EQ(r.p, c.p) << "v=" << c.v << " hint=" << c.hint;
        EXPECT_EQ(r.onpt, c.onpt) << "v=" << c.v;
    }
}

TEST(SedTables, InterpolationsFollowTheStraightLine) {
    // Truth: y = y1 + (x - x1)(y2 - y1)/(x2 - x1), the mean for equal abscissas.
    EXPECT_REL(sedlibinterpolate(1.0f, 3.0f, 2.0f, 10.0f, 20.0f), 15.0f, 1e-6);
    EXPECT_REL(sedlibinterpolate(1.0f, 3.0f, 5.0f, 10.0f, 20.0f), 30.0f, 1e-6);  // extrapolated
    EXPECT_REL(sedlibinterpolate(2.0f, 2.0f, 7.0f, 10.0f, 20.0f), 15.0f, 1e-6);
    // Bilinear: z = 1 + x + 10 y on the unit square is reproduced exactly.
    EXPECT_REL(sedlibdoubleinterpolate(0, 1, 0.25f, 0, 1, 0.5f, 1, 11, 2, 12), 1 + 0.25 + 5.0, 1e-6);
    const float xt[3] = {1, 2, 4}, yt[3] = {0, 10, 30};
    int p = 1;
    EXPECT_REL(sedlibarrayinterpolate(xt, yt, 3, 3.0f, p), 20.0f, 1e-6);
    EXPECT_REL(sedlibarrayinterpolate(xt, yt, 3, 2.0f, p), 10.0f, 1e-6);   // on point
    EXPECT_REL(sedlibarrayinterpolate(xt, yt, 3, 0.0f, p), -10.0f, 1e-6);  // first segment extrapolated
    EXPECT_REL(sedlibarrayinterpolate(xt, yt, 3, 6.0f, p), 50.0f, 1e-6);   // last segment extrapolated
}

TEST(SedTables, DiameterOfAGradationInOneClass) {
    // Truth: a curve below 1 % up to a class and above 99 % from it on gives that class's
    // upper size for every percent finer.
    const float sizes[4] = {0.001f, 0.002f, 0.004f, 0.008f};
    const float finer[4] = {0.0f, 0.5f, 100.0f, 100.0f};
    for (float pct : {10.0f, 50.0f, 90.0f}) {
        float d = 0.0f;
        sedlibgraindiameterfrompercentfiner(pct, 4, sizes, finer, d);
        EXPECT_EQ(d, 0.004f) << pct;
    }
}

// Colby factor from the three factors read off the tables by hand: (K1 K2 - 1) K3 + 1.
TEST(SedTables, ColbyCorrectionAgainstTableValues) {
    struct Case {
        const char* what;
        float d50, fines, depth, temp;
        bool uf, ut, ud;
        double expect;
    } cases[] = {
        {"all switches clear", 0.3f, 50000, 5, 80, false, false, false, 1.0},
        {"temperature on point: 10 ft, 90 F", 0.3f, 0, 10, 90, false, true, false, 0.705},
        {"temperature between depths 2 and 3 ft at 40 F", 0.3f, 0, 2.5f, 40, false, true, false, 0.5 * (1.18 + 1.21)},
        {"temperature between 60 and 70 F at 1 ft", 0.3f, 0, 1, 65, false, true, false, 0.5 * (1.0 + 0.92)},
        {"depth 0.05 ft counts as 0.1 ft", 0.3f, 0, 0.05f, 32, false, true, false, 1.1},
        {"depth 100 ft, 100 F: the last entry", 0.3f, 0, 100, 100, false, true, false, 0.56},
        {"depth above 100 ft clamped", 0.3f, 0, 250, 100, false, true, false, 0.56},
        {"temperature above 100 F clamped", 0.3f, 0, 1, 120, false, true, false, 0.74},
        {"fines at 10000 ppm: no fines factor", 0.3f, 10000, 5, 60, true, false, false, 1.0},
        {"fines on point: 50000 ppm, 1 ft", 0.3f, 50000, 1, 60, true, false, false, 2.0},
        {"fines between 50000 and 60000 at 10 ft", 0.3f, 55000, 10, 60, true, false, false, 0.5 * (3.0 + 3.9)},
        {"fines at 190000 and more", 0.3f, 400000, 1, 60, true, false, false, 15.0},
        {"bilinear fines 15000 ppm, depth 1.5 ft", 0.3f, 15000, 1.5f, 60, true, false, false,
         0.25 * (1.14 + 1.2 + 1.17 + 1.31)},
        {"d50 0.25 mm: K3 1", 0.25f, 50000, 1, 60, true, false, true, 2.0},
        {"d50 0.55 mm: K3 between 0.61 and 0.4", 0.55f, 50000, 1, 60, true, false, true, (2.0 - 1) * 0.505 + 1},
        {"d50 below 0.1 mm clamped: K3 0.6", 0.05f, 50000, 1, 60, true, false, true, (2.0 - 1) * 0.6 + 1},
        {"all three: 3 ft, 80 F, 30000 ppm, 0.7 mm", 0.7f, 30000, 3, 80, true, true, true, (0.82 * 1.6 - 1) * 0.25 + 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(test::near(sedlibcolbycorrection(c.d50, c.fines, c.depth, c.temp, c.uf, c.ut, c.ud), c.expect, 1e-5))
            << c.what;
    }
}

TEST(SedTables, ColbyOfASubsectionUsesItsMedianInMillimetres) {
    // Truth: d50 of subsection 2 = 0.7 mm in feet, table values as above; off when is_colby is clear.
    sed_i set;
    sed_grade grade;
    grade.d50_a(2) = 0.7f / 304.8f;
    grade.fines_ppm = 30000.0f;
    set.temperature = 80.0f;
    set.is_colby_fines = set.is_colby_temp = set.is_colby_d50 = true;
    EXPECT_EQ(sed_colby_cor(set, grade, 2, 3.0f), 1.0f);
    set.is_colby = true;
    EXPECT_REL(sed_colby_cor(set, grade, 2, 3.0f), (0.82 * 1.6 - 1) * 0.25 + 1, 1e-5);
}

TEST(SedTables, CapacityEnding) {
    // Truth: the common ending of the kernels.
    EXPECT_EQ(sed_capacity_end(std::nanf("")), 0.0f);
    EXPECT_EQ(sed_capacity_end(INFINITY), 0.0f);
    EXPECT_EQ(sed_capacity_end(-3.0f), 0.0f);
    EXPECT_EQ(sed_capacity_end(0.0f), 0.0f);
    EXPECT_EQ(sed_capacity_end(3.0e38f), 9.99e37f);
    EXPECT_EQ(sed_capacity_end(12.5f), 12.5f);
}

}  // namespace
}  // namespace wep
