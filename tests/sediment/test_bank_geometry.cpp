// Bank profile geometry and the slice and layer forces. Truth: shoelace areas of hand
// polygons, the wedge areas of a vertical bank ((b^2 - a^2) / (2 tan beta) between
// elevations a and b), the hydrostatic force 0.5 gamma_w h^2, and hand-evaluated rules.
#include <gtest/gtest.h>

#include <cmath>

#include "bank_fixture.h"
#include "sediment/bank_forces.h"
#include "sediment/bank_geometry.h"
#include "test_util.h"

namespace wep {
namespace bank_geometry_tests {

using namespace bank;

TEST(BankGeometry, PolygonAreaByShoelace) {
    const double ccw_x[] = {0, 1, 1, 0}, ccw_y[] = {0, 0, 1, 1};
    const double cw_x[] = {0, 0, 1, 1}, cw_y[] = {0, 1, 1, 0};
    const double rep_x[] = {0, 1, 1, 0, 0}, rep_y[] = {0, 0, 1, 1, 0};
    const double col_x[] = {0, 1, 2}, col_y[] = {0, 1, 2};
    const double tri_x[] = {0, 4, 0}, tri_y[] = {0, 0, 3};
    EXPECT_DOUBLE_EQ(polygonarea(ccw_x, ccw_y, 4), 1.0);
    EXPECT_DOUBLE_EQ(polygonarea(cw_x, cw_y, 4), 1.0);
    EXPECT_DOUBLE_EQ(polygonarea(rep_x, rep_y, 5), 1.0);
    EXPECT_DOUBLE_EQ(polygonarea(col_x, col_y, 3), 0.0);
    EXPECT_DOUBLE_EQ(polygonarea(tri_x, tri_y, 3), 6.0);
    EXPECT_DOUBLE_EQ(polygonarea(tri_x, tri_y, 0), 0.0);
}

TEST(BankGeometry, BaseOnTheFaceAndLayerCounts) {
    Array1<double> x{-5, 0, 2, 4, 6}, z{6, 6, 4, 1, 0};
    double s = -1;
    int32_t k = -1;
    // An elevation equal to a point's falls on the segment on that point's channel side.
    ASSERT_TRUE(setbankshearintersectstation(5, x, z, 4.0, s, k));
    EXPECT_DOUBLE_EQ(s, 2.0);
    EXPECT_EQ(k, 3);
    ASSERT_TRUE(setbankshearintersectstation(5, x, z, 2.5, s, k));
    EXPECT_DOUBLE_EQ(s, 2.0 + 2.0 * 1.5 / 3.0);
    EXPECT_EQ(k, 3);
    s = -7;
    k = -7;
    EXPECT_FALSE(setbankshearintersectstation(5, x, z, 9.0, s, k));
    EXPECT_EQ(k, -7);

    Array1<double> lel{6, 4, 2, -1};
    EXPECT_EQ(numberoflayersinbank(7.0, lel, 4), 0);
    EXPECT_EQ(numberoflayersinbank(-5.0, lel, 4), 3);
    EXPECT_EQ(numberoflayersinbank(4.0, lel, 4), 1);  // on a boundary: not above
    EXPECT_EQ(numberoflayersinbank(3.0, lel, 4), 2);
    EXPECT_EQ(bank::test(3.0, lel, 4), 2);
    EXPECT_EQ(numberoflayersinbank(3.0, lel, 0), -1);
}

TEST(BankGeometry, LayerBoundariesOnTheFace) {
    Array1<double> x{-5, 0, 2, 4, 6}, z{6, 6, 4, 1, 0};
    Array1<double> sta(4), el{0, 5, 2.5, 0.5};
    setbanklayerintersect(4, 5, x, z, 2, sta, el);
    EXPECT_DOUBLE_EQ(sta(1), 0.0);
    EXPECT_DOUBLE_EQ(el(1), 6.0);
    EXPECT_DOUBLE_EQ(sta(2), 1.0);               // on the segment (0,6)-(2,4)
    EXPECT_DOUBLE_EQ(sta(3), 2.0 + 2.0 * 1.5 / 3.0);
    EXPECT_DOUBLE_EQ(sta(4), 4.0 + 2.0 * 0.5);
    // One layer: the boundaries take the top point and the last point.
    Array1<double> s1(2), e1{0, -3};
    setbanklayerintersect(2, 5, x, z, 2, s1, e1);
    EXPECT_DOUBLE_EQ(s1(2), 6.0);
    EXPECT_DOUBLE_EQ(e1(2), 0.0);
}

TEST(BankGeometry, BulkUnitWeightUnderSuction) {
    Array1<double> lel{6, 4, 2, 0}, in{18000, 18000, 300};
    Array1<double> out(3);
    setbulkunitweight(3, lel, 7.0, in, out);  // water table above the top: copy
    EXPECT_EQ(out(1), 18000.0);
    EXPECT_EQ(out(3), 300.0);
    setbulkunitweight(3, lel, 3.0, in, out);
    // Layer 1 wholly above: lowered by 0.063 * 9807 * (mid - w).
    EXPECT_REL(out(1), 18000.0 - 0.063 * 9807.0 * (5.0 - 3.0), 1e-12);
    // Layer 2 holds the water table: u = 9807 (zt - zb)(w - mid) = 0 here.
    EXPECT_REL(out(2), 18000.0, 1e-12);
    EXPECT_EQ(out(3), 300.0);  // below the water table
    setbulkunitweight(3, lel, -20.0, in, out);
    EXPECT_EQ(out(3), 0.0);  // never below 0
}

TEST(BankGeometry, ExitOfThePlane) {
    // Vertical bank of 5 m: the plane through the toe leaves the flat top at x = -H / tan.
    auto p = wep::test::vertical_bank(5.0);
    double xs = 0, zs = 0;
    int32_t fp = 0;
    const double beta = 1.0;
    setfloodplainshearintersect(p.intnumberofpoints, p.adblstation, p.adblelevation, 0.0, 0.0, beta, xs, zs, fp);
    EXPECT_REL(xs, -5.0 / std::tan(beta), 1e-12);
    EXPECT_REL(zs, 5.0, 1e-12);
    EXPECT_EQ(fp, 3);
    // A plane that leaves beyond point 1 moves point 1 onto its exit: the floodplain
    // rises landward at 0.1, less steeply than the plane, and its line is extended.
    Array1<double> x{-2, 0, 0, 3}, z{5.2, 5, 0, -1};
    setfloodplainshearintersect(4, x, z, 0.0, 0.0, 0.3, xs, zs, fp);
    EXPECT_LT(xs, -2.0);
    EXPECT_REL(zs, 5.0 + 0.1 * (0.0 - xs), 1e-12);
    EXPECT_REL(zs, -xs * std::tan(0.3), 1e-12);
    EXPECT_DOUBLE_EQ(x(1), xs);
    EXPECT_DOUBLE_EQ(z(1), zs);
    // A vertical plane from a base on the face: the exit lies above the base, on the
    // ground segment landward of the face.
    Array1<double> xv{-10, -2, 0, 3}, zv{4, 4, 0, -1};
    setfloodplainshearintersect(4, xv, zv, -1.0, 2.0, 0.5 * bank_pi, xs, zs, fp);
    EXPECT_DOUBLE_EQ(xs, -1.0);
    EXPECT_REL(zs, 4.0, 1e-12);
    EXPECT_EQ(fp, 2);
}

TEST(BankGeometry, LayerBoundsAndErodedArea) {
    Array1<double> z{5, 4, 3, 2, 1};
    int32_t first = -1, last = -1, count = 0;
    layerbounds(z, 4.0, 2.0, 5, first, last, count);
    EXPECT_EQ(first, 2);  // points on a boundary count as inside
    EXPECT_EQ(last, 4);
    EXPECT_EQ(count, 3);
    layerbounds(z, 3.6, 3.4, 5, first, last, count);
    EXPECT_LE(count, 0);
    // A vertical face retreated by 0.3 m over 3 m of height: 0.9 m2.
    const double xo[] = {0, 0, 0, 0}, zo[] = {3, 2, 1, 0};
    const double xn[] = {-0.3, -0.3, -0.3, -0.3};
    EXPECT_REL(bankpolygonarea(xn, zo, xo, zo, 4), 0.9, 1e-12);
    EXPECT_REL(bankpolygonarea(xo, zo, xn, zo, 4), -0.9, 1e-12);  // advance: negative
    EXPECT_DOUBLE_EQ(bankpolygonarea(xo, zo, xo, zo, 4), 0.0);
    EXPECT_DOUBLE_EQ(bankpolygonarea(xn, zo, xo, zo, 1), 0.0);
}

TEST(BankGeometry, VolumeFromTankDeepestLayerFirst) {
    mod_nsed::sed_nfract = 2;
    Array2<double> store(3, 2);
    store(1, 1) = 1;
    store(2, 1) = 2;
    store(3, 1) = 3;
    store(3, 2) = 5;
    Array1<double> demand{4.0, 5.0};
    volumefromtank(2, 3, store, demand);
    EXPECT_DOUBLE_EQ(store(3, 1), 0.0);
    EXPECT_DOUBLE_EQ(store(2, 1), 1.0);
    EXPECT_DOUBLE_EQ(store(1, 1), 1.0);  // not listed
    EXPECT_DOUBLE_EQ(demand(1), 0.0);
    EXPECT_DOUBLE_EQ(store(3, 2), 0.0);  // equal to the demand: emptied
    EXPECT_DOUBLE_EQ(demand(2), 0.0);
    mod_nsed::sed_nfract = 20;
}

// Slice boundaries of a plane through the toe of a vertical bank of height 6 with layer
// tops at 6, 4, 2: 9 slices, as the method of slices places them.
struct WedgeSlices {
    Array1<double> x{Array1<double>(10)}, zf{Array1<double>(10)}, zg{Array1<double>(10)};
    explicit WedgeSlices(double t) {
        const double tops[] = {6, 4, 2, 0};
        for (int k = 0; k < 4; ++k) {
            const int j = 3 * k + 1;
            zf(j) = tops[k];
            x(j) = -tops[k] / t;
        }
        for (int jt = 1; jt <= 7; jt += 3) {
            for (int j = jt + 1; j <= jt + 2; ++j) {
                zf(j) = zf(jt) - (zf(jt) - zf(jt + 3)) * (j - jt) / 3.0;
                x(j) = x(jt) - (x(jt) - x(jt + 3)) * (j - jt) / 3.0;
            }
        }
        for (int j = 1; j <= 9; ++j) zg(j) = 6.0;
        zg(1) = zf(1);
        zg(10) = zf(10);
    }
};

TEST(BankForces, SliceAndLayerWeightsOfAWedge) {
    auto p = wep::test::vertical_bank(6.0);
    auto lay = wep::test::uniform_layers(3, 6.0, -1.0, 0.0, 0.5, 0.0);
    lay.adblunitweight(1) = 15000;
    lay.adblunitweight(2) = 17000;
    lay.adblunitweight(3) = 19000;
    const double beta = 1.1, t = std::tan(beta);
    WedgeSlices s(t);
    Array1<double> w(9);
    setsliceweight(p.intnumberofpoints, 3, 3, p.adblstation, p.adblelevation, lay.adbllayerstation,
                   lay.adbllayerelevation, s.zg, s.zf, s.x, 9, 3, lay.adblunitweight, w);
    const double a1 = (36.0 - 16.0) / (2 * t), a2 = (16.0 - 4.0) / (2 * t), a3 = 4.0 / (2 * t);
    const double expected = 15000 * a1 + 17000 * a2 + 19000 * a3;
    double sum = 0.0;
    for (int j = 1; j <= 9; ++j) {
        EXPECT_GE(w(j), 0.0);
        sum += w(j);
    }
    EXPECT_REL(sum, expected, 1e-9);
    // The top slice lies wholly in layer 1: a triangle of the wedge.
    const double d1 = s.x(2) - s.x(1);
    EXPECT_REL(w(1), 15000 * 0.5 * d1 * (6.0 - s.zf(2)), 1e-9);

    Array1<double> lw(3);
    setlayerweight(p.intnumberofpoints, p.adblstation, p.adblelevation, 3, 3, lay.adbllayerstation,
                   lay.adbllayerelevation, 0.0, 0.0, s.x(1), 6.0, 3, beta, lay.adblunitweight, lw);
    EXPECT_REL(lw(1), 15000 * a1, 1e-9);
    EXPECT_REL(lw(2), 17000 * a2, 1e-9);
    EXPECT_REL(lw(3), 19000 * a3, 1e-9);
}

TEST(BankForces, WaterWeightAboveASlice) {
    // Face z = 6 - x between (0,6) and (6,0); water at 5 m meets it at x = 1.
    Array1<double> x{-5, 0, 6, 10}, z{6, 6, 0, -1};
    Array1<double> xs{2, 4}, zg{4, 2}, w{0.0};
    setwaterweight(4, 2, x, z, 1, xs, zg, 1.0, 5.0, w);
    EXPECT_REL(w(1), 9807.0 * 4.0, 1e-12);  // integral of (5 - (6 - x)) from 2 to 4
    // A slice landward of the water's edge gets nothing.
    Array1<double> xs2{-1, 0.5}, zg2{6, 5.5}, w2{0.0};
    setwaterweight(4, 2, x, z, 1, xs2, zg2, 1.0, 5.0, w2);
    EXPECT_EQ(w2(1), 0.0);
}

TEST(BankForces, HydrostaticConfiningForce) {
    // Vertical face, water 3 m above the base: 0.5 gamma_w h^2, horizontal.
    auto p = wep::test::vertical_bank(6.0);
    Array1<double> lsta{0, 0}, lel{6, -1};
    Array1<double> f(1), a(1);
    setconfiningforce(p.intnumberofpoints, p.adblstation, p.adblelevation, 1, lsta, lel, 0.0, 0.0, 0.0, 3.0, f, a);
    EXPECT_REL(f(1), 0.5 * 9807.0 * 9.0, 1e-12);
    EXPECT_REL(a(1), 0.5 * bank_pi, 1e-12);
    // A 45-degree face: the force on the face normal, magnitude 0.5 gamma h^2 sqrt(2).
    Array1<double> x{-5, 0, 6, 10}, z{6, 6, 0, -1};
    Array1<double> f2(1), a2(1);
    setconfiningforce(4, x, z, 1, lsta, lel, 6.0, 0.0, 3.0, 3.0, f2, a2);
    EXPECT_REL(f2(1), 0.5 * 9807.0 * 9.0 * std::sqrt(2.0), 1e-12);
    EXPECT_REL(a2(1), 0.25 * bank_pi, 1e-12);
    // Water below the base: nothing.
    Array1<double> f3{0.0}, a3{0.0};
    setconfiningforce(4, x, z, 1, lsta, lel, 6.0, 0.0, 3.0, -1.0, f3, a3);
    EXPECT_EQ(f3(1), 0.0);
}

}  // namespace bank_geometry_tests
}  // namespace wep
