// Cross-section bed adjustment of one section: the uniform vertical change of a rectangular
// channel against volume / plan area, the tolerance by elevation datum and the
// accumulation of pending mass below it, the erosion floor with the scaling of the mass
// accounts, volume correction, a control volume without length, the dredging trigger and
// the two stops with their lines and the failure ending.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bed_adjust_fixture.h"
#include "core/run_stop.h"
#include "host_lines.h"
#include "hydraulics/hydpar.h"
#include "sediment/movable_bed.h"
#include "test_util.h"

namespace wep {
namespace {

using test::OneSection;

const std::string failure_ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";

// A rectangle 100 ft wide between walls to 20 ft, bed at 0 with a point at mid-width,
// movable bed 0..100, water at 5 ft over the whole bed.
OneSection rectangle() {  // (returned by guaranteed elision)
    return OneSection({{0, 20}, {0, 0}, {50, 0}, {100, 0}, {100, 20}}, 5.0f, 0.0f, 100.0f);
}

// 50 tons at 0.05 tons/ft3 is 1000 ft3; over a plan area of 100 ft x (500 + 500) / 2 ft the
// bed rises by 1000 / 50000 = 0.02 ft everywhere; the wall tops stay.
TEST(BedAdjust, RectangleRisesByVolumeOverPlanArea) {
    OneSection s = rectangle();
    s.adjust(30.0f, 20.0f);
    const se_data_line& l = s.stored();
    ASSERT_EQ(l.num, 5);
    EXPECT_EQ(l.el_a(1), 20.0f);
    for (int i = 2; i <= 4; ++i) EXPECT_ABS(l.el_a(i), 0.02, 1e-6) << i;
    EXPECT_EQ(l.el_a(5), 20.0f);
    EXPECT_ABS(s.xs->se.el(3), 0.02, 1e-6);  // the working record follows the store
    EXPECT_ABS(s.sx().bottom, 0.02, 1e-6);
    EXPECT_ABS(mod_sed::sed_con.dz_bed_max, 0.02, 1e-6);
    // The mass has been placed.
    EXPECT_EQ(s.sx().mass_adj_ch_a(1), 0.0f);
    EXPECT_EQ(s.sx().mass_adj_ob_a(1), 0.0f);
    EXPECT_EQ(s.sx().mass_adj_ch_a(21), 0.0f);
    // Erosion spreads over width_act_conv only; deposition also over width_act_out.
    OneSection e = rectangle();
    e.sx().width_act_out = 100.0f;
    e.adjust(-25.0f);  // -500 ft3 over 100 x 500 ft2
    EXPECT_ABS(e.stored().el_a(3), -0.01, 1e-6);
    OneSection d = rectangle();
    d.sx().width_act_out = 100.0f;
    d.adjust(50.0f);  // 1000 ft3 over 200 x 500 ft2
    EXPECT_ABS(d.stored().el_a(3), 0.01, 1e-6);
}

// Trapezoid by hand: bottom 40..60 at 0, sides 1:1 up to 20 ft at stations 20 and 80, water
// at 5 ft (wet from 35 to 65). The movable bed 30..70 holds the bottom points and the side
// points at 30 and 70 (elevation 10, dry) as its limits: only the two wet bottom points
// move, by 2 x 200 ft3 / (20 ft x 1000 ft) = 0.02 ft.
TEST(BedAdjust, TrapezoidMovesTheWetBottomOnly) {
    OneSection s({{20, 20}, {30, 10}, {40, 0}, {60, 0}, {70, 10}, {80, 20}}, 5.0f, 30.0f, 70.0f);
    test::set_slices(s.c, 5.0f, {{35, 65, false}});
    s.sx().width_act_conv = 20.0f;
    s.adjust(10.0f);
    const se_data_line& l = s.stored();
    const float want[] = {20, 10, 0.02f, 0.02f, 10, 20};
    for (int i = 1; i <= 6; ++i) EXPECT_ABS(l.el_a(i), want[i - 1], 1e-6) << i;
}

// DELTA_TOL by the number of digits of max(|invert|, 200).
TEST(BedAdjust, ToleranceFollowsTheElevationDatum) {
    const struct {
        float invert, tol;
    } cases[] = {{50, 1e-7f},       {-50, 1e-7f},      {999, 1e-7f},      {1000, 1e-6f},     {5000, 1e-6f},
                 {99999, 1e-5f},    {100000, 1e-4f},   {999999, 1e-4f},   {1.0e6f, 1e-3f},   {3.0e7f, 1e-3f},
                 // on both sides of 1 % from each power of ten
                 {990, 1e-7f},      {995, 1e-7f},      {-1005, 1e-6f},    {1010, 1e-6f},     {9900, 1e-6f},
                 {9950, 1e-6f},     {10050, 1e-5f},    {10100, 1e-5f},    {99000, 1e-5f},    {-99500, 1e-5f},
                 {100500, 1e-4f}};
    for (const auto& k : cases) EXPECT_REL(sed_xsec_adj_tol(k.invert), k.tol, 1e-5) << k.invert;
}

// In the last increment of a duration the datum decides: 5e-7 ft is placed on a bed near
// 0 or 50 ft (x taken as 200: tolerance 1e-7) but not on one near 5,000 ft (1e-6), whose
// pending mass stays.
TEST(BedAdjust, SmallChangeAppliedOnlyAtALowDatum) {
    for (const float z : {0.0f, 50.0f, 5000.0f}) {
        OneSection s({{0, z + 20}, {0, z}, {50, z}, {100, z}, {100, z + 20}}, z + 5.0f, 0.0f, 100.0f);
        mod_sed::sed_con.is_prof_end = true;
        mod_sed::sed_con.el_adj_tol = 0.01f;  // dz_min does not apply in the last increment
        s.adjust(0.025f * 0.05f);             // 0.025 ft3 x 2 / (100 ft x 1000 ft) = 5e-7 ft
        if (z < 100.0f) {
            EXPECT_EQ(s.sx().mass_adj_ch_a(1), 0.0f) << z;
        } else {
            EXPECT_EQ(s.stored().el_a(3), z);
            EXPECT_GT(s.sx().mass_adj_ch_a(1), 0.0f);
        }
        if (z == 0.0f) {
            EXPECT_REL(s.stored().el_a(3), 5e-7, 1e-3);
        }
    }
    // Outside the last increment dz_min is the tolerance.
    OneSection t = rectangle();
    mod_sed::sed_con.el_adj_tol = 0.01f;
    t.adjust(0.025f * 0.05f);
    EXPECT_EQ(t.stored().el_a(3), 0.0f);
}

// Below dz_min a deposit is not lost: it accumulates and is placed once it exceeds dz_min.
TEST(BedAdjust, PendingMassAccumulatesBelowTheTolerance) {
    OneSection s = rectangle();
    mod_sed::sed_con.el_adj_tol = 0.01f;
    s.adjust(15.0f);  // 0.006 ft
    EXPECT_EQ(s.stored().el_a(3), 0.0f);
    EXPECT_EQ(s.sx().mass_adj_ch_a(1), 15.0f);
    s.adjust(15.0f);  // 0.012 ft in all
    EXPECT_ABS(s.stored().el_a(3), 0.012, 1e-6);
    EXPECT_EQ(s.sx().mass_adj_ch_a(1), 0.0f);
}

// A control volume of zero length (or width below mass_tol) keeps its geometry and its
// pending mass; without that rule the division by zero ended the run as "unrealistic".
TEST(BedAdjust, ZeroLengthKeepsGeometryAndPendingMass) {
    for (const bool zero_width : {false, true}) {
        OneSection s = rectangle();
        if (zero_width)
            s.sx().width_act_conv = 0.0f;
        else
            s.sx().length_us = s.sx().length_ds = 0.0f;
        s.adjust(50.0f);
        EXPECT_EQ(s.stored().el_a(3), 0.0f);
        EXPECT_EQ(s.sx().mass_adj_ch_a(1), 50.0f);
    }
}

// With the floor switch on, erosion is cut to the depth left above the floor; when less
// than dz_min is left the section is flagged at the floor and keeps its pending mass.
TEST(BedAdjust, ErosionFloorCutsTheChange) {
    OneSection s = rectangle();
    mod_sed::is_xsec_sed_bottom = true;
    mod_sed::sed_con.el_adj_tol = 0.001f;
    s.sx().el_bed_min = -0.005f;
    s.adjust(-50.0f);  // asks for -0.02 ft
    EXPECT_ABS(s.stored().el_a(3), -0.005, 1e-7);
    EXPECT_FALSE(s.sx().is_no_erosion);
    EXPECT_FALSE(s.sx().is_bottom_stop);
    s.adjust(-50.0f);
    EXPECT_TRUE(s.sx().is_no_erosion);
    EXPECT_TRUE(s.sx().is_bottom_stop);
    EXPECT_ABS(s.stored().el_a(3), -0.005, 1e-7);
    EXPECT_EQ(s.sx().mass_adj_ch_a(1), -50.0f);
    // A bed already below the floor rises back to it, whatever the change asked.
    OneSection b = rectangle();
    mod_sed::is_xsec_sed_bottom = true;
    mod_sed::sed_con.el_adj_tol = 0.001f;
    b.sx().el_bed_min = 0.003f;
    b.adjust(-5.0f);
    EXPECT_ABS(b.stored().el_a(3), 0.003, 1e-7);
}

// With the floor switch off the point method flags the floor itself; the erosion accounts of
// the increment are then scaled to what the geometry lost: asked -0.02 ft, the floor at
// -0.01 ft lets half of it happen, so every account keeps half its increment.
TEST(BedAdjust, ErosionStoppedAtTheFloorScalesTheAccounts) {
    OneSection s = rectangle();
    mod_sed::is_xsec_sed_bottom = false;
    mod_sed::sed_con.el_adj_tol = 0.001f;
    sed_xs& sx = s.sx();
    sx.el_bed_min = -0.01f;
    sx.mass_out_a(1) = 8.0f;
    sx.mass_out_cum_a(1) = 108.0f;
    sx.mass_bed_change_a(1) = -50.0f;
    sx.mass_bed_change_cum_a(1) = -150.0f;
    sx.mass_bed_change_move_a(1) = -40.0f;
    sx.mass_bed_change_cum_move_a(1) = -140.0f;
    mod_sed::sed_t_mass.mass_out_a(1) = 8.0f;
    s.adjust(-50.0f);
    EXPECT_ABS(s.stored().el_a(3), -0.01, 1e-7);
    EXPECT_TRUE(sx.is_bottom_stop);
    EXPECT_ABS(sx.mass_out_a(1), 4.0, 1e-4);
    EXPECT_ABS(sx.mass_out_cum_a(1), 104.0, 1e-4);
    EXPECT_ABS(sx.mass_bed_change_a(1), -25.0, 1e-4);
    EXPECT_ABS(sx.mass_bed_change_cum_a(1), -125.0, 1e-4);
    EXPECT_ABS(sx.mass_bed_change_move_a(1), -20.0, 1e-4);
    EXPECT_ABS(sx.mass_bed_change_cum_move_a(1), -120.0, 1e-4);
    EXPECT_ABS(mod_sed::sed_t_mass.mass_out_a(1), 4.0, 1e-4);
    EXPECT_EQ(sx.mass_adj_ch_a(1), 0.0f);
}

// Volume correction: a plan width of 50 ft where 100 ft take the deposit places twice the
// volume; the excess (-1000 ft3, -50 tons) becomes the pending mass, shared 0.6 / 0.4 as the
// channel and overbank parts were. The total entry is left alone.
TEST(BedAdjust, VolumeCorrectionCarriesTheDifference) {
    OneSection s = rectangle();
    mod_sed::sed_con.is_volume_corr = true;
    s.sx().width_act_conv = 50.0f;
    s.adjust(30.0f, 20.0f);
    EXPECT_ABS(s.stored().el_a(3), 0.04, 1e-6);
    EXPECT_ABS(s.sx().mass_adj_ch_a(1), -30.0, 1e-3);
    EXPECT_ABS(s.sx().mass_adj_ob_a(1), -20.0, 1e-3);
    EXPECT_EQ(s.sx().mass_adj_ch_a(21), 30.0f);
    // Placed exactly: nothing is carried.
    OneSection t = rectangle();
    mod_sed::sed_con.is_volume_corr = true;
    t.adjust(30.0f, 20.0f);
    EXPECT_ABS(t.sx().mass_adj_ch_a(1), 0.0, 1e-2);
    EXPECT_ABS(t.sx().mass_adj_ob_a(1), 0.0, 1e-2);
}

// No pending mass: nothing moves, but the dredging trigger is still evaluated; an entry
// whose trigger elevation the ground reaches (at a station or between) becomes due.
TEST(BedAdjust, DredgingTriggerWithoutChange) {
    OneSection s = rectangle();
    mod_sed::is_dredge = true;
    mod_sed::sed_node_dredge_a.allocate(1);
    sed_node_dredge& nd = mod_sed::sed_node_dredge_a(1);
    nd.num_event = 3;
    nd.ev_a.allocate(3);
    const struct {
        float sta_l, sta_r, trigger;
        bool tested, due;
    } cases[] = {{10, 90, 0.0f, true, true},     // the ground at the stations reaches it
                 {10, 90, 0.5f, true, false},    // above the ground
                 {10, 90, -1.0f, false, false}}; // not a triggered entry
    for (int k = 1; k <= 3; ++k) {
        nd.ev_a(k).sta_l = cases[k - 1].sta_l;
        nd.ev_a(k).sta_r = cases[k - 1].sta_r;
        nd.ev_a(k).val5 = cases[k - 1].trigger;
        nd.ev_a(k).is_no_dates = cases[k - 1].tested;
    }
    s.adjust_as_is();
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(nd.ev_a(k).is_trigger, cases[k - 1].due) << k;
    EXPECT_EQ(s.stored().el_a(3), 0.0f);
    // A point strictly between the stations is enough.
    se_line bump = test::make_line({{0, 0}, {40, 0}, {50, 0.7f}, {60, 0}, {100, 0}});
    nd.ev_a(2).is_trigger = false;
    sed_xsec_adj_trigger(1, bump);
    EXPECT_TRUE(nd.ev_a(2).is_trigger);
}

// Undefined pending mass and an unrealistic vertical change stop the run with their lines,
// the failure ending and a non-zero exit status.
TEST(BedAdjust, StopsOnUndefinedMassAndUnrealisticChange) {
    const struct {
        float mass;
        std::vector<std::string> lines;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), {"Undefined sediment mass adjust at", "Creek    500"}},
                 {2.0e38f, {"Undefined sediment mass adjust at", "Creek    500"}},
                 {1.0e6f,  // 2e7 ft3 over 5e4 ft2: 400 ft
                  {"FONT= RED LARGE", "", "ERROR during Sediment Simulation", "FONT= RED", "",
                   "Unrealistic vertical adjustment at", "Creek    500"}}};
    for (const auto& k : cases) {
        OneSection s = rectangle();
        test::CaptureOutput out;
        try {
            s.adjust(k.mass);
            FAIL() << "no stop for " << k.mass;
        } catch (const RunStop& stop) {
            EXPECT_NE(stop.exit_status(), 0);
        }
        const std::string got = test::host(out.text());
        EXPECT_EQ(got.find(test::lines(k.lines)), 0u) << got;
        EXPECT_NE(got.find(failure_ending), std::string::npos) << got;
    }
}

// A bank section takes its wet slices and its bed widths from the hydraulics of its changed
// geometry at its own water surface and flow before the points move (the stale slices
// 10..20 would leave the bed where it was; the stale width of 50 ft would raise the 100 ft
// bed by twice the booked volume; the property record holds what another computation left
// there, a stage of 8 ft or nothing, which would wet the whole section or none of it), and
// its pending mass is not corrected by volume. Truth: 50 tons at 0.05 t/ft3 over the bed
// of 100 ft x 500 ft: a rise of 0.02 ft.
TEST(BedAdjust, BankSectionRefreshesItsWetSlices) {
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh);
        OneSection s = rectangle();
        mod_sed::sed_con.is_volume_corr = true;
        s.sx().is_bank = true;
        s.sx().width_act_conv = 50.0f;  // a volume correction would carry -50 tons
        if (fresh) {
            *s.o = xs_o();
        } else {
            xs_ctl xc;
            u_xs_c(xc);
            hydpar(8.0f, 1.0f, *s.xs, xc, *s.o);
        }
        test::set_slices(s.c, 3.0f, {{10, 20, false}});
        s.c.q = 100.0f;
        s.adjust(50.0f);
        EXPECT_EQ(s.c.sta_wet_l, 0.0f);
        EXPECT_EQ(s.c.sta_wet_r, 100.0f);
        EXPECT_EQ(s.c.wsel, 3.0f);
        EXPECT_ABS(s.stored().el_a(3), 0.02, 1e-6);
        EXPECT_EQ(s.sx().mass_adj_ch_a(1), 0.0f);
    }
}

// Subsidence of 0.02 ft or less stays pending; the mass adjustment goes on as usual.
TEST(BedAdjust, SmallSubsidenceStaysPending) {
    OneSection s = rectangle();
    mod_sed::is_subsidence = true;
    mod_sed::sed_subsidence_adj_a.allocate_fill(1, 1, 0.02f);
    s.adjust_as_is();
    EXPECT_EQ(mod_sed::sed_subsidence_adj_a(1), 0.02f);
    EXPECT_EQ(s.stored().el_a(3), 0.0f);
    EXPECT_EQ(s.sx().el_bed_min, -50.0f);
}

}  // namespace
}  // namespace wep
