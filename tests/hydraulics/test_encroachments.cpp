// Floodway encroachments at one cross section: the split of a conveyance reduction,
// the station search for it, methods 1 to 4 with their recorded results, and the
// stops on bad input. Truth: Manning's conveyance of a compound section in closed form
// (an encroachment station stands as a vertical wall from the ground to the water
// surface), stations found by bisection in double precision, hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/run_stop.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/hydpar.h"
#include "state/encroach_blocks.h"
#include "steady/steady_test_plans.h"
#include "test_util.h"
#include "xs_fixture.h"

using namespace wep;

namespace {

// Compound section: left overbank 0-100 and right overbank 120-220 at elevation 4
// (n 0.06, walls to 10 at both ends), channel 100-120 at elevation 0 (n 0.03).
constexpr double n_ob = 0.06, n_ch = 0.03, el_ob = 4;

std::unique_ptr<xs_i> compound() {
    return test::make_section({{0, 10}, {0, 4}, {100, 4}, {100, 0}, {120, 0}, {120, 4}, {220, 4}, {220, 10}},
                              {{0, 0.06f}, {100, 0.03f}, {120, 0.06f}}, 100, 120);
}

// Conveyance of the left overbank encroached at station x (x = 0: not encroached; the
// end wall and the encroachment wall have the same form), of the right one at y.
double k_left(double z, double x) {
    const double d = z - el_ob, w = 100 - x;
    return w <= 0 ? 0 : test::manning_k(n_ob, w * d, w + d);
}
double k_right(double z, double y) {
    const double d = z - el_ob, w = y - 120;
    return w <= 0 ? 0 : test::manning_k(n_ob, w * d, w + d);
}
double k_channel(double z) { return test::manning_k(n_ch, 20 * z, 28); }
double k_total(double z, double x, double y) { return k_left(z, x) + k_channel(z) + k_right(z, y); }

using steady_test::bisect;

// A station meets its side's remaining-conveyance target when the conveyance there is
// within 0.1% of it, or the station lies within 0.1 ft of the exact one.
void expect_station_meets(double sta, double exact, double k_at_sta, double target) {
    EXPECT_TRUE(std::fabs(k_at_sta / target - 1) <= 0.001 + 1e-6 || std::fabs(sta - exact) <= 0.1 + 1e-4)
        << "station " << sta << " exact " << exact << " conveyance " << k_at_sta << " target " << target;
}

void set_method(xs_i& xs, int method, float v1, float v2, float off_l = 0, float off_r = 0, bool equal = false) {
    encr_opt& e = xs.encr_opt;
    e.method = method;
    e.val_l = v1;
    e.val_r = v2;
    e.opt_1 = off_l;
    e.opt_2 = off_r;
    e.opt_3 = equal ? 1 : 0;
    e.tol_1 = 0.01f;
    e.tol_2 = 0.001f;
    e.max_iter = 20;
    e.is_encr = true;
}

// The records of one section for the encroachment entry, with a base profile.
struct one_section {
    job_c jc;
    step_recs s;
    hyd_pr known, calc;
    Array1<wsprof> wsp;
    one_section(float q, float base_ws) {
        s.xs = compound();
        s.xs->nxs = 1;
        s.nd.q = q;
        s.nd.rs_text = "1000";
        s.nd.reach_name = "Main";
        wsp.allocate(1);
        wsp(1).wsel_prof1 = base_ws;
        wsp(1).egl_prof1 = base_ws + 0.5f;
        encr_reset();
    }
};

}  // namespace

// The split of a reduction: half and half, in proportion to the overbank conveyances
// (undefined as 0), none when the overbanks carry 0.1 or less; a fraction of the total.
TEST(Encroachments, ReductionSplit) {
    struct Case {
        const char* name;
        region4 k;
        float red;
        bool fraction, equal;
        float left, right;
    };
    const float u = undefined;
    const Case cases[] = {
        {"equal", {100, 30, 40, 30}, 20, false, true, 10, 10},
        {"proportional", {100, 30, 40, 10}, 20, false, false, 15, 5},
        {"fraction of the total", {200, 60, 100, 40}, 0.1f, true, false, 12, 8},
        {"undefined right overbank", {100, 50, 50, u}, 20, false, false, 20, 0},
        {"overbanks of 0.1 or less", {100, 0.05f, 99.9f, 0.05f}, 20, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float l = -1, r = -1;
        e_k_red(c.k, c.red, c.fraction, c.equal, l, r);
        EXPECT_NEAR(l, c.left, 1e-4);
        EXPECT_NEAR(r, c.right, 1e-4);
    }
}

// Stations for given left and right reductions at a water surface: each side keeps the
// conveyance the closed form says it should (within the search tolerances); a side with
// no reduction stays at the section's end; a side that cannot deliver stops at its limit
// (bank less offset) and passes its shortfall to the other side; when neither can,
// both stand at their limits.
TEST(Encroachments, StationsForAReductionMeetTheClosedForm) {
    const double z = 6;  // 2 ft on the overbanks
    const double kl0 = k_left(z, 0), kr0 = k_right(z, 220);
    struct Case {
        const char* name;
        double red_l, red_r;  // reductions asked for (cfs)
        float off_l, off_r;
    };
    const Case cases[] = {
        {"both sides", 0.4 * kl0, 0.25 * kr0, 0, 0},
        {"left only", 0.5 * kl0, 0, 0, 0},
        {"with offsets", 0.3 * kl0, 0.3 * kr0, 20, 10},
        {"left beyond its offset limit", 0.95 * kl0, 0.2 * kr0, 30, 0},
        {"both beyond their limits", 0.95 * kl0, 0.95 * kr0, 30, 30},
        {"nothing", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xs = compound();
        auto o = test::make_result(), scratch = test::make_result();
        xs_ctl xc;
        job_c jc;
        encr_c ec;
        ec.off_l = c.off_l;
        ec.off_r = c.off_r;
        ec.k_red_l = static_cast<float>(c.red_l);
        ec.k_red_r = static_cast<float>(c.red_r);
        e_m3_sta(jc, static_cast<float>(z), 1000.0f, *xs, xc, *o, *scratch, ec);
        EXPECT_TRUE(xs->encrbl.is_sta && xs->encrbl.is_sta_l && xs->encrbl.is_sta_r);
        EXPECT_EQ(xs->encrbl.sta_l, ec.sta_l);
        EXPECT_EQ(xs->encrbl.sta_r, ec.sta_r);
        EXPECT_REL(o->hp.k(2), kl0, 1e-5);  // the unencroached result
        const double cl = 100 - c.off_l, cr = 120 + c.off_r;
        const double al = kl0 - k_left(z, cl), ar = kr0 - k_right(z, cr);  // removable
        double red_l = c.red_l, red_r = c.red_r;
        bool at_l = false, at_r = false;
        if (red_l >= al && red_r >= ar) {
            at_l = at_r = true;
        } else if (red_l >= al) {
            at_l = true, red_r += red_l - al;
            at_r = red_r >= ar;
        } else if (red_r >= ar) {
            at_r = true, red_l += red_r - ar;
            at_l = red_l >= al;
        }
        if (at_l) {
            EXPECT_NEAR(ec.sta_l, cl, 1e-3);
        }
        else if (red_l <= 0) EXPECT_EQ(ec.sta_l, 0.0f);
        else {
            const double t = kl0 - red_l;
            const double exact = bisect([&](double x) { return k_left(z, x) - t; }, 0, cl);
            expect_station_meets(ec.sta_l, exact, k_left(z, ec.sta_l), t);
        }
        if (at_r) {
            EXPECT_NEAR(ec.sta_r, cr, 1e-3);
        }
        else if (red_r <= 0) EXPECT_EQ(ec.sta_r, 220.0f);
        else {
            const double t = kr0 - red_r;
            const double exact = bisect([&](double y) { return k_right(z, y) - t; }, cr, 220);
            expect_station_meets(ec.sta_r, exact, k_right(z, ec.sta_r), t);
        }
    }
}

// A first estimate inside an ineffective area in force is stepped over: the left
// station never stops inside the area (where moving it changes nothing).
TEST(Encroachments, StationSearchStepsOverAnIneffectiveArea) {
    auto xs = compound();
    test::one_ineffective_block(*xs, 0, 40, 20);  // in force at the water surface
    auto o = test::make_result(), scratch = test::make_result();
    xs_ctl xc;
    job_c jc;
    encr_c ec;
    hydpar(6.0f, 1000.0f, *xs, xc, *o);
    const float kl_eff = o->hp.k(2);  // conveyance of 40-100 only
    ec.k_red_l = 0.5f * kl_eff;
    ec.k_red_r = 0;
    e_m3_sta(jc, 6.0f, 1000.0f, *xs, xc, *o, *scratch, ec);
    EXPECT_GE(ec.sta_l, 40 - 0.1f - 1e-4f);
    // what remains is half of the effective conveyance
    const double t = 0.5 * kl_eff;
    const double exact = bisect([&](double x) { return k_left(6, x) - t; }, 40, 100);
    expect_station_meets(ec.sta_l, exact, k_left(6, ec.sta_l), t);
}

// Methods 1 to 4 place their stations and record what the Part lays down: method 1 the
// given stations, method 2 the top width about the channel centre (never inside the bank
// or offset limits), method 3 the base conveyance reduced by the percentage, method 4
// the conveyance at the raised water surface equal to the natural conveyance at the base
// water surface. Recorded percentages refer to the unencroached conveyance at the
// recording water surface (base for method 3, base plus the change for method 4).
TEST(Encroachments, MethodsOneToFourLeaveTheConveyanceWhereTheyShould) {
    const float base = 6;
    struct Case {
        const char* name;
        int method;
        float v1, v2, off_l, off_r;
        double sta_l, sta_r;  // expected stations; < -1e9: checked through the conveyance
    };
    const double by_k = -1e10;
    const Case cases[] = {
        {"method 1", 1, 30, 190, 0, 0, 30, 190},
        {"method 2, wide", 2, 150, 0, 0, 0, 35, 185},
        {"method 2, narrower than the channel with offsets", 2, 10, 0, 5, 15, 95, 135},
        {"method 3, 25 percent", 3, 25, 0, 0, 0, by_k, by_k},
        {"method 3, 0 percent", 3, 0, 0, 0, 0, 0, 220},
        {"method 4, 1 ft", 4, 1, 0, 0, 0, by_k, by_k},
        {"method 4, no change", 4, 0, 0, 0, 0, 0, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        one_section t(1500, base);
        set_method(*t.s.xs, c.method, c.v1, c.v2, c.off_l, c.off_r);
        encroach(t.jc, false, t.s, t.known, t.calc, t.wsp);
        const encrbl& eb = t.s.xs->encrbl;
        ASSERT_TRUE(eb.is_sta && eb.is_sta_l && eb.is_sta_r);
        const double x = eb.sta_l, y = eb.sta_r;
        double w_rec = base;  // recording water surface
        if (c.sta_l > -1e9) {
            EXPECT_NEAR(x, c.sta_l, 1e-4);
            EXPECT_NEAR(y, c.sta_r, 1e-4);
        } else if (c.method == 3) {
            // the base conveyance falls by the percentage (within the search tolerance)
            EXPECT_REL(k_total(base, x, y), (1 - c.v1 / 100.0) * k_total(base, 0, 220), 0.002);
        } else {
            w_rec = base + c.v1;
            EXPECT_REL(k_total(w_rec, x, y), k_total(base, 0, 220), 0.002);
        }
        // Record at the recording water surface, as the steady step would after its step.
        hydpar(static_cast<float>(c.method <= 2 ? base : w_rec), 1500.0f, *t.s.xs, t.s.xc, *t.s.o);
        encroach(t.jc, true, t.s, t.known, t.calc, t.wsp);
        const encr_part& p = t.s.o->encr;
        EXPECT_TRUE(p.is_res);
        EXPECT_EQ(p.method, c.method);
        EXPECT_EQ(p.chst_l, 100.0f);
        EXPECT_EQ(p.chst_r, 120.0f);
        EXPECT_NEAR(p.dist_l, 110 - x, 1e-3);
        EXPECT_NEAR(p.dist_r, y - 110, 1e-3);
        EXPECT_EQ(p.val1, c.v1);
        if (c.method == 1) {
            EXPECT_EQ(p.val2, c.v2);
        }
        else EXPECT_GE(p.val2, 1.0e38f);
        const double k_un = k_total(w_rec, 0, 220);
        EXPECT_NEAR(p.k_red_pct_l, 100 * (k_left(w_rec, 0) - k_left(w_rec, x)) / k_un, 0.02);
        EXPECT_NEAR(p.k_red_pct_r, 100 * (k_right(w_rec, 220) - k_right(w_rec, y)) / k_un, 0.02);
        if (c.off_l > 0) {
            EXPECT_EQ(p.off_l, c.off_l);
        }
    }
}

// Method 1 with stations that block out the section, and a method number that does not
// exist, stop the run with their messages; a left station one unit inside the last
// ground station is accepted, and so is an undefined one.
TEST(Encroachments, BadStationsAndUnknownMethodsStopTheRun) {
    struct Case {
        const char* name;
        int method;
        float v1, v2;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"right station at the first ground station", 1, -50, 0, " The encroachment at river station 1000",
         " blocks out the cross section"},
        {"left station at the last ground station", 1, 220, 300, " The encroachment at river station 1000",
         " blocks out the cross section"},
        {"method 6", 6, 10, 10, " The encroachment method 6 at river station 1000", " of profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        one_section t(1500, 6);
        set_method(*t.s.xs, c.method, c.v1, c.v2);
        test::CaptureOutput out;
        bool stopped = false;
        try {
            encroach(t.jc, false, t.s, t.known, t.calc, t.wsp);
        } catch (const RunStop& e) {
            stopped = true;
            EXPECT_NE(e.exit_status(), 0);
        }
        EXPECT_TRUE(stopped);
        EXPECT_NE(out.text().find(c.line1), std::string::npos) << out.text();
        EXPECT_NE(out.text().find(c.line2), std::string::npos) << out.text();
    }
    one_section t(1500, 6);
    set_method(*t.s.xs, 1, 219, 300);
    EXPECT_NO_THROW(encroach(t.jc, false, t.s, t.known, t.calc, t.wsp));
    EXPECT_EQ(t.s.xs->encrbl.sta_l, 219.0f);
    // an undefined left station is no encroachment on that side, not a block-out
    one_section u(1500, 6);
    set_method(*u.s.xs, 1, undefined, 150);
    EXPECT_NO_THROW(encroach(u.jc, false, u.s, u.known, u.calc, u.wsp));
    EXPECT_FALSE(u.s.xs->encrbl.is_sta_l);
    EXPECT_TRUE(u.s.xs->encrbl.is_sta_r);
}

// Stations from a structure opening: an undefined left station switches only the right
// side on, limited to the last ground station, and the profile's own method is off.
TEST(Encroachments, StationsFromAnOpening) {
    auto xs = compound();
    xs->encr_opt.is_encr = true;
    put_encr(true, undefined, 250, *xs, 0, 220);
    EXPECT_TRUE(xs->encrbl.is_sta);
    EXPECT_FALSE(xs->encrbl.is_sta_l);
    EXPECT_TRUE(xs->encrbl.is_sta_r);
    EXPECT_EQ(xs->encrbl.sta_r, 220.0f);
    EXPECT_FALSE(xs->encr_opt.is_encr);
    put_encr(true, -10, 150, *xs, 0, 220);
    EXPECT_TRUE(xs->encrbl.is_sta_l);
    EXPECT_EQ(xs->encrbl.sta_l, 0.0f);
    EXPECT_EQ(xs->encrbl.sta_r, 150.0f);
}

// A block raises the ground with walls: a block over 20-60 with its top at 8 on the
// left overbank leaves 0-20 and 60-100 wet at a water surface of 6, with walls of 2 ft
// at both ends of the block (area and wetted perimeter by hand).
TEST(Encroachments, BlockRaisesTheGroundWithWalls) {
    auto xs = compound();
    encrbl b;
    b.num_bl = 1;
    b.bl_sta_beg(1) = 20;
    b.bl_sta_end(1) = 60;
    b.bl_el(1) = 8;
    encr_se(b, xs->se);
    xs->se_set(1) = xs->se;
    auto o = test::make_result();
    xs_ctl xc;
    hydpar(6.0f, 1000.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.area(2), 60 * 2.0, 1e-6);
    EXPECT_REL(o->hp.wp(2), 60 + 2 + 2 + 2, 1e-6);
    EXPECT_REL(o->hp.area(3), 20 * 6.0, 1e-6);  // the channel is untouched
    // one block alone reports where it really starts: where water at its top meets the ground
    se_line slope;
    slope.num = 3;
    const float pts[3][2] = {{0, 20}, {50, 0}, {100, 0}};
    for (int k = 0; k < 3; ++k) slope.sta(k + 1) = pts[k][0], slope.el(k + 1) = pts[k][1];
    encrbl one;
    one.num_bl = 1;
    one.bl_sta_beg(1) = 0;
    one.bl_sta_end(1) = 80;
    one.bl_el(1) = 10;
    encr_se2(one, slope);
    EXPECT_FLOAT_EQ(one.bl_sta_beg(1), 25.0f);
    EXPECT_FLOAT_EQ(one.bl_sta_end(1), 80.0f);
}
