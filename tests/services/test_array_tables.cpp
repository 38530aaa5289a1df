// Array tables: look-ups against hand-computed values and linear/bilinear/trilinear
// functions, which interpolation must reproduce exactly.
#include <gtest/gtest.h>

#include <vector>

#include "core/run_stop.h"
#include "services/array_tables.h"
#include "test_util.h"

using namespace wep;

// aray in its three modes on X = (0, 10, 20), Y = (1, 2, 3) (truth: hand-computed cases).
TEST(ArrayTables, ArayModes) {
    const float X[] = {0, 10, 20}, Y[] = {1, 2, 3};
    struct Case {
        float x;
        bool interp, nearest, reverse;
        float want;
        int pos;
    } cases[] = {
        {14, false, true, false, 2, 2},    // nearest: |20-14| >= |10-14| -> lower point
        {15, false, true, false, 2, 2},    // tie goes to the lower index
        {16, false, true, false, 3, 3},    // nearer the upper point
        {14, false, false, false, 3, 3},   // bracketing point at or above x
        {14, false, false, true, 2, 2},    // reverse: point at or below x
        {-5, false, false, true, 1, 1},    // reverse below the table: limited to 1
        {25, false, false, false, 3, 3},   // above the table: limited to n
        {25, true, false, false, 3.5, 4},  // interpolation extrapolates the last segment
        {10, false, true, false, 2, 2},    // exact hit
    };
    for (auto c : cases) {
        int pos = 2;
        float y = 0;
        aray(X, Y, 3, c.x, c.interp, c.nearest, c.reverse, false, pos, y);
        EXPECT_EQ(y, c.want) << c.x;
        EXPECT_EQ(pos, c.pos) << c.x;
    }
}

// aray_int and aray_int_dz reproduce y = 3x - 2 inside and beyond the table; the slope
// at an interior exact hit is the mean of the neighbouring slopes (truth: hand values).
TEST(ArrayTables, OneWayWithSlope) {
    const float X[] = {0, 1, 3, 4}, Y[] = {-2, 1, 7, 10};
    for (float x : {-1.0f, 0.5f, 2.0f, 3.5f, 6.0f}) {
        int pos = 1;
        float y, s;
        aray_int(X, Y, 4, x, pos, y);
        EXPECT_ABS(y, 3 * x - 2, 1e-5);
        aray_int_dz(X, Y, 4, x, pos, y, s);
        EXPECT_ABS(y, 3 * x - 2, 1e-5);
        EXPECT_ABS(s, 3.0, 1e-6);
    }
    const float Yk[] = {0, 1, 5, 5};  // slopes 1, 2, 0
    int pos = 1;
    float y, s;
    aray_int_dz(X, Yk, 4, 1.0f, pos, y, s);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(s, 1.5f);
    aray_int_dz(X, Yk, 4, 0.0f, pos, y, s);
    EXPECT_EQ(s, 1.0f);
    aray_int_dz(X, Yk, 4, 4.0f, pos, y, s);
    EXPECT_EQ(s, 0.0f);
    aray_int_dz(X, Yk, 1, 4.0f, pos, y, s);  // one point
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(s, 0.0f);
    const double Xd[] = {0, 2}, Yd[] = {1, 5};
    double yd;
    aray_int_d(Xd, Yd, 2, 3.0, pos, yd);
    EXPECT_EQ(yd, 7.0);
}

namespace {
// f(x, y) = 1 + 2x + 3y + xy on X = (0, 1, 3), Y = (0, 2, 5, 6), column by column.
struct Grid {
    std::vector<float> X{0, 1, 3}, Y{0, 2, 5, 6}, Z;
    static float f(float x, float y) { return 1 + 2 * x + 3 * y + x * y; }
    Grid() {
        for (float y : Y)
            for (float x : X) Z.push_back(f(x, y));
    }
};
}  // namespace

// Two-way look-ups: exact on a bilinear function inside; aray_2d_int clamps, aray_2d_int_dz
// extrapolates the end cells (truth: f and its partials).
TEST(ArrayTables, TwoWay) {
    Grid g;
    float z, dx, dy;
    for (float x : {0.0f, 0.5f, 1.0f, 2.2f, 3.0f}) {
        for (float y : {0.0f, 1.0f, 2.0f, 5.5f, 6.0f}) {
            aray_2d_int(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, x, y, z);
            EXPECT_ABS(z, Grid::f(x, y), 1e-4) << x << "," << y;
            aray_2d_int_dz(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, x, y, z, dx, dy);
            EXPECT_ABS(z, Grid::f(x, y), 1e-4);
        }
    }
    aray_2d_int_dz(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, 2.0f, 3.0f, z, dx, dy);
    EXPECT_ABS(dx, 2 + 3.0, 1e-5);
    EXPECT_ABS(dy, 3 + 2.0, 1e-5);
    // beyond the last X: clamped to the last column vs. extrapolated
    aray_2d_int(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, 5.0f, 1.0f, z);
    EXPECT_ABS(z, Grid::f(3.0f, 1.0f), 1e-5);
    aray_2d_int(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, -1.0f, -1.0f, z);
    EXPECT_ABS(z, Grid::f(0.0f, 0.0f), 1e-5);
    aray_2d_int_dz(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, 5.0f, 1.0f, z, dx, dy);
    EXPECT_ABS(z, Grid::f(5.0f, 1.0f), 1e-4);
    // grid-point pick: nearest point on each axis
    aray_2d(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, 2.5f, 4.9f, false, true, false, false, z);
    EXPECT_EQ(z, Grid::f(3.0f, 5.0f));
    aray_2d(g.Z.data(), g.X.data(), g.Y.data(), 3, 4, 2.5f, 4.9f, true, false, false, false, z);
    EXPECT_ABS(z, Grid::f(2.5f, 4.9f), 1e-4);
}

// Three-way look-up: halfway between layers gives their mean, on a layer its value (truth: layer values).
TEST(ArrayTables, ThreeWay) {
    Grid g;
    std::vector<float> V = g.Z;
    for (float v : g.Z) V.push_back(v + 10.0f);  // second layer: f + 10
    const float W[] = {100, 110};
    float v;
    aray_3d_int(V.data(), g.X.data(), g.Y.data(), W, 3, 4, 2, 0.5f, 1.0f, 105.0f, v);
    EXPECT_ABS(v, Grid::f(0.5f, 1.0f) + 5.0f, 1e-4);
    aray_3d_int(V.data(), g.X.data(), g.Y.data(), W, 3, 4, 2, 0.5f, 1.0f, 110.0f, v);
    EXPECT_ABS(v, Grid::f(0.5f, 1.0f) + 10.0f, 1e-4);
}

// Element-wise operations are correct also on overlapping arrays (truth: hand values).
TEST(ArrayTables, CopyAndOverlap) {
    float a[] = {1, 2, 3, 4, 5};
    aray_copy(a, a + 1, 4);  // overlapping copy to the right
    EXPECT_EQ(std::vector<float>(a, a + 5), (std::vector<float>{1, 1, 2, 3, 4}));
    float b[] = {1, 2, 3};
    aray_add(b, b, 3);
    EXPECT_EQ(std::vector<float>(b, b + 3), (std::vector<float>{2, 4, 6}));
    float m[] = {1, 2, 3, 4, 5, 6};  // 2 x 3
    aray_2d_shift(m, 2, 3);
    EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 2, 1, 2, 3, 4}));
}

// add_pt inserts in sequence and stops the run when the list is full (truth: listed case).
TEST(ArrayTables, AddPoint) {
    float L[4] = {1, 3};
    int c = 2, p = 2;
    add_pt(L, c, 2.0f, p, 4);
    EXPECT_EQ(std::vector<float>(L, L + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(c, 3);
    EXPECT_EQ(p, 3);
    add_pt(L, c, 9.0f, p, 4);
    EXPECT_EQ(std::vector<float>(L, L + 4), (std::vector<float>{1, 2, 9, 3}));
    test::CaptureOutput cap;
    EXPECT_THROW(add_pt(L, c, 0.0f, p, 4), RunStop);
    EXPECT_NE(cap.text().find("ADD_PT"), std::string::npos);
}

// Missing values: leading/trailing gaps take the nearest valid value, interior runs are
// interpolated by index; a series with no valid value is unchanged (truth: listed cases).
TEST(ArrayTables, MissingData) {
    float v[] = {-901.0f, 5, 3.4e38f, 3.4e38f, 11, -901.0f};
    array_missing_data(v, 6);
    EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{5, 5, 7, 9, 11, 11}));
    float w[] = {2, -901.0f, 4, -901.0f, -901.0f, -901.0f, 8};
    array_missing_data(w, 7);
    EXPECT_EQ(std::vector<float>(w, w + 7), (std::vector<float>{2, 3, 4, 5, 6, 7, 8}));
    float none[] = {-901.0f, 2.0e38f};
    array_missing_data(none, 2);
    EXPECT_EQ(none[0], -901.0f);
    EXPECT_EQ(none[1], 2.0e38f);
}

// A clamped cubic spline reproduces a cubic exactly; a natural one a straight line
// (truth: y = x^3 - 2x and y = 3x + 1).
TEST(ArrayTables, CubicSpline) {
    const float X[] = {-2, -1, 0.5f, 1, 2.5f, 3};
    float Y[6], Yl[6], y2[6];
    for (int i = 0; i < 6; ++i) {
        Y[i] = X[i] * X[i] * X[i] - 2 * X[i];
        Yl[i] = 3 * X[i] + 1;
    }
    cubic_spline_create(X, Y, 6, 3 * 4 - 2.0f, 3 * 9 - 2.0f, y2);
    for (float x : {-1.5f, 0.0f, 0.75f, 2.0f, 2.9f}) EXPECT_ABS(cubic_spline_get(X, Y, y2, 6, x), x * x * x - 2 * x, 1e-4);
    cubic_spline_create(X, Yl, 6, 1e30f, 1e30f, y2);
    for (float x : {-1.5f, 0.0f, 2.9f}) EXPECT_ABS(cubic_spline_get(X, Yl, y2, 6, x), 3 * x + 1, 1e-5);
}
