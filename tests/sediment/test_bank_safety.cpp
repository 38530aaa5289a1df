// Factor of safety of a trial plane, the angle search and the failure search with the
// profile rebuild. Truth: Culmann's planar wedge through the toe of a vertical bank,
// FS = (c H / sin b + W cos b tan phi) / (W sin b), W = gamma H^2 / (2 tan b); its
// critical angle 45 + phi/2 and critical height 4 c / gamma tan(45 + phi/2); the same
// wedge loaded by the hydrostatic force 0.5 gamma_w h^2 of the channel water.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "bank_fixture.h"
#include "core/run_stop.h"
#include "sediment/bank_failure.h"
#include "sediment/bank_safety.h"
#include "test_util.h"

namespace wep {
namespace bank_safety_tests {

using namespace bank;

constexpr double c0 = 5000.0, phi0 = 0.5, g0 = 18000.0;

class BankSafety : public ::testing::Test {
protected:
    void SetUp() override {
        wep::test::bank_classes();
        mod_sed_bank::cintbaseelevations = 100;
        mod_sed_bank::num_xy = 750;
    }
    void TearDown() override { wep::test::use_layer_method(false); }
    // Base at the toe of a vertical bank: the landward end of the face segment.
    static bank_base toe_base() {
        bank_base b;
        b.dblbasestation = 0.0;
        b.dblnewelevation = 0.0;
        b.intbasepoint = 3;
        return b;
    }
};

TEST_F(BankSafety, LayerMethodEqualsCulmann) {
    wep::test::use_layer_method(true);
    const double h = 4.0;
    for (double beta : {0.6, 0.9, 1.2, 1.45}) {
        auto p = wep::test::vertical_bank(h);
        auto lay = wep::test::uniform_layers(1, h, -1.0, c0, phi0, g0);
        bank_trial_top top;
        int32_t it = 0;
        const double fs = computefactorofsafety(it, beta, toe_base(), top, p, lay, wep::test::dry_water());
        EXPECT_REL(fs, wep::test::culmann_fos(h, beta, c0, phi0, g0), 1e-12) << beta;
        EXPECT_EQ(it, 1);
        EXPECT_REL(top.dblfpintersectstation, -h / std::tan(beta), 1e-12);
        EXPECT_REL(top.dblfpintersectelevation, h, 1e-12);
        EXPECT_EQ(top.dblcracklength, 0.0);
    }
}

TEST_F(BankSafety, SliceMethodOfOneLayerConvergesToCulmann) {
    wep::test::use_layer_method(false);
    const double h = 4.0;
    for (double beta : {0.7, 1.0, 1.3}) {
        auto p = wep::test::vertical_bank(h);
        auto lay = wep::test::uniform_layers(1, h, -1.0, c0, phi0, g0);
        bank_trial_top top;
        int32_t it = 0;
        const double fs = computefactorofsafety(it, beta, toe_base(), top, p, lay, wep::test::dry_water());
        EXPECT_REL(fs, wep::test::culmann_fos(h, beta, c0, phi0, g0), 0.005) << beta;
        EXPECT_GE(it, 2);
        EXPECT_LE(it, 8);
    }
}

TEST_F(BankSafety, HydrostaticConfiningForceInTheLayerMethod) {
    // Water 2 m deep against the vertical face: P = 0.5 gamma_w 4, horizontal, so the
    // resisting side gains P sin(b) tan(phi) and the driving side loses P cos(b).
    wep::test::use_layer_method(true);
    const double h = 4.0, hw = 2.0, beta = 1.0;
    auto p = wep::test::vertical_bank(h);
    auto lay = wep::test::uniform_layers(1, h, -1.0, c0, phi0, g0);
    bank_water water = wep::test::dry_water();
    water.dblwaterelevation = hw;
    water.dblwaterbankintersectstation = 0.0;
    bank_trial_top top;
    int32_t it = 0;
    const double fs = computefactorofsafety(it, beta, toe_base(), top, p, lay, water);
    const double w = 0.5 * g0 * h * h / std::tan(beta);
    const double pw = 0.5 * 9807.0 * hw * hw;
    const double r = c0 * h / std::sin(beta) + (w * std::cos(beta) + pw * std::sin(beta)) * std::tan(phi0);
    const double d = w * std::sin(beta) - pw * std::cos(beta);
    EXPECT_REL(fs, r / d, 1e-12);
}

TEST_F(BankSafety, HorizontalPlaneAndHeldBlockGiveNoFailure) {
    auto lay = wep::test::uniform_layers(1, 4.0, -1.0, c0, phi0, g0);
    for (bool layer : {true, false}) {
        wep::test::use_layer_method(layer);
        auto p = wep::test::vertical_bank(4.0);
        bank_trial_top top;
        int32_t it = 0;
        const double fs = computefactorofsafety(it, 0.0, toe_base(), top, p, lay, wep::test::dry_water());
        EXPECT_EQ(fs, no_failure_fos) << layer;
    }
    // Slices: water standing high on a low bank holds the block.
    wep::test::use_layer_method(false);
    auto p = wep::test::vertical_bank(1.0);
    auto low = wep::test::uniform_layers(1, 1.0, -1.0, 0.0, phi0, g0);
    bank_water water = wep::test::dry_water();
    water.dblwaterelevation = 3.0;
    water.dblwaterbankintersectstation = -60.0;
    bank_trial_top top;
    int32_t it = 0;
    EXPECT_EQ(computefactorofsafety(it, 1.0, toe_base(), top, p, low, water), no_failure_fos);
}

TEST_F(BankSafety, SlicesOfAThreeLayerCohesiveBankStayFinite) {
    wep::test::use_layer_method(false);
    const double h = 6.0;
    for (double beta = 0.3; beta < 1.55; beta += 0.1) {
        auto p = wep::test::vertical_bank(h);
        auto lay = wep::test::uniform_layers(3, h, -1.0, c0, phi0, g0);
        lay.adblcohesion(2) = 0.0;  // a cohesionless middle layer
        bank_trial_top top;
        int32_t it = 0;
        const double fs = computefactorofsafety(it, beta, toe_base(), top, p, lay, wep::test::dry_water());
        EXPECT_TRUE(std::isfinite(fs)) << beta;
        EXPECT_GT(fs, 0.0) << beta;
        if (fs != no_failure_fos) {
            EXPECT_LE(top.dblfpintersectelevation, h + 1e-9);
            EXPECT_GE(top.dblcracklength, 0.0);
        }
    }
}

// Least Culmann factor of safety over the angle, by a fine scan refined by golden section.
std::pair<double, double> culmann_minimum(double h) {
    double a = 0.05, b = 1.5;
    const double r = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 0; i < 200; ++i) {
        const double x1 = b - r * (b - a), x2 = a + r * (b - a);
        if (wep::test::culmann_fos(h, x1, c0, phi0, g0) < wep::test::culmann_fos(h, x2, c0, phi0, g0)) {
            b = x2;
        } else {
            a = x1;
        }
    }
    const double x = 0.5 * (a + b);
    return {x, wep::test::culmann_fos(h, x, c0, phi0, g0)};
}

TEST_F(BankSafety, AngleSearchFindsTheCulmannCriticalPlane) {
    wep::test::use_layer_method(true);
    const double beta_c = 0.25 * bank_pi + 0.5 * phi0;
    const double hc = 4.0 * c0 / g0 * std::tan(beta_c);
    // At the critical height the least factor of safety is 1, on the plane at 45 + phi/2.
    {
        auto p = wep::test::vertical_bank(hc);
        auto lay = wep::test::uniform_layers(1, hc, -1.0, c0, phi0, g0);
        bank_trial_top top;
        int32_t it = 0;
        const angle_search_result r = bracketandbrent(it, toe_base(), top, p, lay, wep::test::dry_water());
        EXPECT_ABS(r.dblfailureangle, beta_c, 0.01);
        EXPECT_REL(r.fos, 1.0, 1e-4);
        EXPECT_GT(r.evaluations, 3);
        EXPECT_ABS(culmann_minimum(hc).first, beta_c, 1e-6);  // the closed form agrees
    }
    // Other heights: the least value of the closed form.
    for (double h : {0.6 * hc, 1.5 * hc}) {
        auto p = wep::test::vertical_bank(h);
        auto lay = wep::test::uniform_layers(1, h, -1.0, c0, phi0, g0);
        bank_trial_top top;
        int32_t it = 0;
        const angle_search_result r = bracketandbrent(it, toe_base(), top, p, lay, wep::test::dry_water());
        const auto m = culmann_minimum(h);
        EXPECT_ABS(r.dblfailureangle, m.first, 0.01) << h;
        EXPECT_REL(r.fos, m.second, 1e-4) << h;
    }
}

TEST_F(BankSafety, AngleSearchBelowAQuarterOfPhiEvaluatesNothing) {
    // A point almost level with the base and close to it bounds the angle.
    bank_profile p = wep::test::vertical_bank(4.0);
    p.adblstation(3) = -10.0;  // the "top" lies 10 m away, 0.5 m higher
    p.adblelevation(3) = 0.5;
    auto lay = wep::test::uniform_layers(1, 4.0, -1.0, c0, phi0, g0);
    bank_trial_top top;
    int32_t it = 0;
    const angle_search_result r = bracketandbrent(it, toe_base(), top, p, lay, wep::test::dry_water());
    EXPECT_EQ(r.evaluations, 0);
    EXPECT_EQ(r.fos, no_failure_fos);
    EXPECT_REL(r.dblfailureangle, std::atan(0.05) - 5.9604644775390625e-6, 1e-12);
}

TEST_F(BankSafety, BankBelowTheCriticalHeightStands) {
    wep::test::use_layer_method(true);
    const double beta_c = 0.25 * bank_pi + 0.5 * phi0;
    const double hc = 4.0 * c0 / g0 * std::tan(beta_c);
    auto p = wep::test::vertical_bank(0.8 * hc);
    const auto before = p;
    auto lay = wep::test::uniform_layers(1, 0.8 * hc, -1.0, c0, phi0, g0);
    Array2<double> frac(1, 20);
    Array1<double> vol(20), area(1);
    const bank_failure_result r = bankfailure(p, lay, frac, wep::test::dry_water(), vol, area, {});
    EXPECT_FALSE(r.failed);
    EXPECT_GT(r.dblbestfos, 1.0);
    EXPECT_TRUE(p.adblstation == before.adblstation);
    EXPECT_EQ(p.intnumberofpoints, before.intnumberofpoints);
}

TEST_F(BankSafety, TallBankFailsAlongTheCulmannPlane) {
    wep::test::use_layer_method(true);
    const double h = 1.6 * 4.0 * c0 / g0 * std::tan(0.25 * bank_pi + 0.5 * phi0);
    auto p = wep::test::vertical_bank(h);
    auto lay = wep::test::uniform_layers(1, h, -1.0, c0, phi0, g0);
    Array2<double> frac(1, 20);
    frac(1, 3) = 0.25;
    frac(1, 12) = 0.75;
    Array1<double> vol(20), area(1);
    const int32_t n0 = p.intnumberofpoints;
    const bank_failure_result r = bankfailure(p, lay, frac, wep::test::dry_water(), vol, area, {});
    ASSERT_TRUE(r.failed);
    EXPECT_LT(r.dblbestfos, 1.0);
    // The lowest trial base is critical: 0.5 % of the face height above the toe.
    const double zb = static_cast<double>(0.005f) * h;
    const auto m = culmann_minimum(h - zb);
    EXPECT_ABS(r.dblbestfailureangle, m.first, 0.01);
    EXPECT_REL(r.dblbestfos, m.second, 1e-4);
    EXPECT_REL(r.dblbestbaseelevation, zb, 1e-6);
    // The block: base, top of the block (as the search's last evaluation left it), bank top.
    EXPECT_REL(r.dblbestfpintersectelevation, h, 1e-12);
    EXPECT_REL(-r.dblbestfpintersectstation, (h - zb) / std::tan(r.dblbestfailureangle), 0.02);
    const double a = 0.5 * (-r.dblbestfpintersectstation) * (h - zb);
    EXPECT_REL(area(1), a, 1e-6);
    EXPECT_REL(vol(3), area(1) * 0.25 * g0 / (9.807 * 2650.0), 1e-12);
    EXPECT_REL(vol(12), area(1) * 0.75 * g0 / (9.807 * 2650.0), 1e-12);
    EXPECT_EQ(vol(1), 0.0);
    // Top and base on adjacent points: one point inserted; the toe index moves with it.
    EXPECT_EQ(p.intnumberofpoints, n0 + 1);
    EXPECT_EQ(p.inttoepoint, 5);
    EXPECT_EQ(p.inttoppoint, 3);
    EXPECT_REL(p.adblstation(3), r.dblbestfpintersectstation, 1e-12);
    EXPECT_REL(p.adblelevation(3), h, 1e-9);
    EXPECT_REL(p.adblstation(4), 0.0, 1e-12);
    EXPECT_REL(p.adblelevation(4), zb, 1e-6);
    EXPECT_EQ(p.adblelevation(5), 0.0);  // the old toe follows
}

TEST_F(BankSafety, RebuildBeyondThePointCapacityStops) {
    // 750 points in use: the failure needs a 751st and the run stops with the message.
    wep::test::use_layer_method(true);
    const double h = 3.0 * 4.0 * c0 / g0 * std::tan(0.25 * bank_pi + 0.5 * phi0);
    auto p = wep::test::vertical_bank(h, 746, 750);
    ASSERT_EQ(p.intnumberofpoints, 750);
    auto lay = wep::test::uniform_layers(1, h, -10.0, c0, phi0, g0);
    mod_sed_bank::cintbaseelevations = 4;
    Array2<double> frac(1, 20);
    Array1<double> vol(20), area(1);
    wep::test::CaptureOutput out;
    EXPECT_THROW(bankfailure(p, lay, frac, wep::test::dry_water(), vol, area, {}), RunStop);
    EXPECT_NE(out.text().find("Subroutine UpdateGeometry created too many SE points"), std::string::npos);
    EXPECT_NE(out.text().find("FONT= RED"), std::string::npos);  // the failure ending follows
    EXPECT_EQ(p.intnumberofpoints, 750);
}

}  // namespace bank_safety_tests
}  // namespace wep
