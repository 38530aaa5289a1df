// Bank toe scour. Truth: the excess-shear law e = k (tau - tau_c) dt at a toe that holds
// the largest hydraulic radius (so it carries the full bed shear), the capacity law
// e = q rho_s g / gamma f dt with the Engelund-Hansen rate evaluated here, the areas of
// the retreated face by the shoelace rule, and the volumes area f gamma / (g rho_s).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bank_fixture.h"
#include "sediment/bank_capacity.h"
#include "sediment/bank_scour.h"
#include "sediment/fall_velocity.h"
#include "test_util.h"

namespace wep {
namespace bank_scour_tests {

using namespace bank;

// Points: 1 (-10, 5), 2 top (0, 5), 3 (0, 1), 4 toe (0, 0), 5 (0.2, -0.01), 6 (3, -0.02).
bank_profile toe_bank() {
    bank_profile p;
    p.adblstation = Array1<double>{-10, 0, 0, 0, 0.2, 3};
    p.adblelevation = Array1<double>{5, 5, 1, 0, -0.01, -0.02};
    p.intnumberofpoints = 6;
    p.inttoppoint = 2;
    p.inttoepoint = 4;
    return p;
}

struct ScourCase {
    bank_profile prof = toe_bank();
    bank_layers lay = wep::test::uniform_layers(1, 5.0, -1.0, 0.0, 0.5, 18000.0);
    bank_toe_soil soil;
    bank_scour_flow flow;
    bank_scour_out out;
    explicit ScourCase(int cls) {
        wep::test::bank_classes();
        soil.adbllayerfraction.allocate(1, 20);
        soil.adbllayerfraction(1, cls) = 1.0;
        soil.adblcriticalshear = Array1<double>{2.0};
        soil.adblerodibility = Array1<double>{1.0e-6};
        soil.adblfallvelocity.allocate(1, 20);
        soil.adbld50 = Array1<double>{1.0};
        soil.adblsupply.allocate(20);
        flow.dblmanningn = 0.03;
        flow.dblbedshear = 10.0;
        flow.dblslope = 0.001;
        flow.dbltimestep = 3600.0;
        flow.dblsectionvelocity = 1.0;
        flow.dblwaterelevation = 0.5;
        out.adblerodedvolume.allocate(20);
        out.adblerodedarea.allocate(1);
    }
};

TEST(BankScour, ExcessShearRetreatOfTheToe) {
    mod_sed_bank::i_method_grain = 0;
    ScourCase c(1);  // all fines: excess shear
    bankscour(c.prof, c.lay, c.soil, c.flow, c.out);
    const double e = 1.0e-6 * (10.0 - 2.0) * 3600.0;
    EXPECT_REL(c.prof.adblstation(4), -e, 1e-12);
    // The dry face above the undercut toe is pulled back onto it.
    EXPECT_REL(c.prof.adblstation(3), -e, 1e-6);
    EXPECT_REL(c.prof.adblstation(2), -e, 1e-6);
    EXPECT_EQ(c.prof.adblstation(1), -10.0);
    EXPECT_EQ(c.prof.adblstation(5), 0.2);
    // Eroded area: the face column e x 5 plus the sliver below the toe.
    const double area = 5.0 * static_cast<double>(static_cast<float>(e)) + 0.5 * e * 0.01;
    EXPECT_REL(c.out.adblerodedarea(1), area, 1e-6);
    EXPECT_REL(c.out.adblerodedvolume(1), c.out.adblerodedarea(1) * 18000.0 / (9.807 * 2650.0), 1e-12);
    EXPECT_EQ(c.out.adblerodedvolume(2), 0.0);
    EXPECT_FLOAT_EQ(c.out.sta_toe, static_cast<float>(-e));
    EXPECT_FLOAT_EQ(c.out.el_top, 5.0f);
    EXPECT_DOUBLE_EQ(c.flow.dblwaterbankintersectstation, 0.0);
    EXPECT_DOUBLE_EQ(c.flow.dblwaterelevation, 0.5);
}

TEST(BankScour, ShearAtTheCriticalValueOrADryToeMovesNothing) {
    ScourCase c(1);
    c.soil.adblcriticalshear(1) = 10.0;  // tau exactly tau_c
    bankscour(c.prof, c.lay, c.soil, c.flow, c.out);
    EXPECT_EQ(c.prof.adblstation(4), 0.0);
    EXPECT_EQ(c.out.adblerodedvolume(1), 0.0);
    ScourCase dry(1);
    dry.flow.dblwaterelevation = 0.0;  // a toe exactly at the water surface is dry
    dry.flow.dblwaterbankintersectstation = -99.0;
    bankscour(dry.prof, dry.lay, dry.soil, dry.flow, dry.out);
    EXPECT_EQ(dry.prof.adblstation(4), 0.0);
    EXPECT_EQ(dry.flow.dblwaterbankintersectstation, -99.0);
}

TEST(BankScour, CapacityRetreatOfASandLayer) {
    mod_sed_bank::i_method_sed_capacity = 1;  // Engelund-Hansen
    mod_sed_bank::i_method_erosion = 0;
    ScourCase c(12);  // a sand class only: no fines
    bankscour(c.prof, c.lay, c.soil, c.flow, c.out);
    const double h = 0.5;
    const double v = std::max(1e-10, std::min({5.0 * std::sqrt(9.807 * h), std::sqrt(0.001) / 0.03, 1.0}));
    const double us = std::sqrt(10.0 / 1000.0);
    double q = 0.0;
    Array1<double> d{mod_nsed::sed_diam(12)}, qa(1);
    nsed_enghans(1, d, v, us, qa);
    q = qa(1);
    ASSERT_GT(q, 0.0);
    const double e = q * 2650.0 * 9.807 / 18000.0 * 1.0 * 3600.0;
    EXPECT_REL(c.prof.adblstation(4), -e, 1e-12);
    mod_sed_bank::i_method_sed_capacity = 1;
}

TEST(BankScour, RetreatScaledByTheLayerFractions) {
    ScourCase c(1);
    c.soil.adbllayerfraction(1, 1) = 0.9;  // fractions sum to 0.9
    bankscour(c.prof, c.lay, c.soil, c.flow, c.out);
    const double e = 1.0e-6 * 8.0 * 3600.0;
    EXPECT_REL(c.prof.adblstation(4), -0.9 * e, 1e-6);
    EXPECT_REL(c.out.adblerodedarea(1), 5.0 * e + 0.5 * e * 0.01, 1e-6);  // the full retreat
}

// The overhang pass leaves no point channelward of the point below it. Its running minimum
// is held in single precision; where the toe's retreated station rounds up to the next
// float, the face pulled back onto it used to stand that round-off channelward of the toe
// (a turned-back ground line that the water-surface search cannot take). Truth: a profile
// freed of overhangs has non-decreasing stations, and the pulled face stands at the toe.
TEST(BankScour, PulledBackFaceNeverStandsChannelwardOfTheToe) {
    mod_sed_bank::i_method_grain = 0;
    int rounded_up = 0;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        ScourCase c(1);
        c.flow.dbltimestep = 3600.0 * (1.0 + k / 7.0);
        bankscour(c.prof, c.lay, c.soil, c.flow, c.out);
        const double toe = c.prof.adblstation(4);
        if (static_cast<double>(static_cast<float>(toe)) > toe) ++rounded_up;
        for (int j = 1; j < c.prof.intnumberofpoints; ++j)
            EXPECT_LE(c.prof.adblstation(j), c.prof.adblstation(j + 1)) << j;
        EXPECT_ABS(c.prof.adblstation(3), toe, 1e-8);
        EXPECT_ABS(c.prof.adblstation(2), toe, 1e-8);
    }
    ASSERT_GT(rounded_up, 0);  // the table holds cases whose toe station rounds up
}

// Near-bank flow partition on a vertical face, top (0, 2) and toe (0, 0), over a flat bed
// point beyond the toe. The face and bed meet at a right angle, so the bisector reaches the
// water surface at W (tan 45 deg = 1). Truth: each point's sub-area and wetted perimeter
// measured by hand from the polygons of the partition (shoelace rule), R = A / P; the
// largest R carries the bed shear, and so does every point from it down to the bed point.
TEST(BankScour, FlowPartitionByHand) {
    struct Case {
        const char* what;
        double bed_x;  // station of the bed point beyond the toe
        double w;      // water surface
        bool bankfull;
        int32_t p;
        std::vector<double> rad;  // p .. toe+1, after the carry-down of the largest
        std::vector<double> tau;  // 1 .. toe+1, as a share of the bed shear
    };
    const std::vector<Case> cases = {
        // A(2) = 1.25, P(2) = 2.5; A(3) = 1.75, P(3) = 3: the bed point holds the largest.
        {"bed point beyond the bisector", 3.0, 1.0, false, 2, {0.5, 1.75 / 3.0}, {0.0, 0.5 / (1.75 / 3.0), 1.0}},
        // A(2) = 0.625, P(2) = 1.25; A(3) = 0.125, P(3) = 0.5: the toe's R carried to the bed point.
        {"bed point short of the bisector", 0.5, 1.0, false, 2, {0.5, 0.5}, {0.0, 1.0, 1.0}},
        // Bankfull, W = 3: A(1) = 1.5, P(1) = 1; A(2) = 6, P(2) = 3; A(3) = 4.5, P(3) = 4.
        {"bankfull", 4.0, 3.0, true, 1, {1.5, 2.0, 2.0}, {0.75, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bank_profile prof;
        prof.adblstation = Array1<double>{0.0, 0.0, c.bed_x};
        prof.adblelevation = Array1<double>{2.0, 0.0, 0.0};
        prof.intnumberofpoints = 3;
        prof.inttoppoint = 1;
        prof.inttoepoint = 2;
        const double tau_b = 8.0;
        const bank_flow_partition r = hydraulicradii(prof, c.w, tau_b);
        EXPECT_EQ(r.bankfull, c.bankfull);
        EXPECT_EQ(r.xw, 0.0);
        EXPECT_ABS(r.xb, c.w, 1e-12);
        ASSERT_EQ(r.p, c.p);
        for (int32_t i = c.p; i <= 3; ++i) EXPECT_ABS(r.rad(i), c.rad[static_cast<std::size_t>(i - c.p)], 1e-12) << i;
        for (int32_t i = 1; i <= 3; ++i) EXPECT_ABS(r.tau(i), tau_b * c.tau[static_cast<std::size_t>(i - 1)], 1e-11) << i;
    }
}

}  // namespace bank_scour_tests
}  // namespace wep
