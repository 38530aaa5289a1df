// Inlet and outlet control of a culvert group: chart coefficients and headwater equations
// worked out by hand from the coefficient table; full-barrel outlet control equal to the
// energy equation with entrance, exit and friction losses.
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"

#include "core/run_stop.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_outlet.h"
#include "structures/culvert_shapes.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

// Chart-to-row mapping: a table of (chart, scale) pairs and the entry they select.
TEST(CulvertInlet, ChartMapping) {
    struct Case { int chart, scale; int form; float k, m, c, y, ks; };
    const Case cases[] = {
        {1, 1, 1, 0.0098f, 2, 0.0398f, 0.67f, -0.5f},
        {4, 2, 1, 0.061f, 0.75f, 0.04f, 0.8f, -0.5f},
        {8, 2, 1, 0.061f, 0.75f, 0.04f, 0.8f, -0.5f},      // chart 8 is row 4
        {20, 2, 1, 0.0145f, 1.75f, 0.0419f, 0.64f, -0.5f}, // charts 16-28 are row 10
        {52, 3, 1, 0.0083f, 2, 0.0379f, 0.69f, -0.5f},     // chart 52: any scale reads as 1
        {57, 1, 2, 0.475f, 0.667f, 0.0179f, 0.97f, 0},     // chart 57 is row 19
        {71, 3, 2, 0.468f, 0.667f, 0.037f, 0.566f, -0.5f}, // chart 71 is row 23
        {3, 3, 2, 0, 0, 0, 0, 0},                          // no entry: all zero
        {65, 1, 2, 0, 0, 0, 0, 0},                         // row 27: outside the table
    };
    for (const Case& k : cases) {
        const c_chart_entry e = c_chart(k.chart, k.scale);
        EXPECT_EQ(e.form, k.form) << k.chart;
        EXPECT_EQ(e.k, k.k) << k.chart;
        EXPECT_EQ(e.m, k.m) << k.chart;
        EXPECT_EQ(e.c, k.c) << k.chart;
        EXPECT_EQ(e.y, k.y) << k.chart;
        EXPECT_EQ(e.ks, k.ks) << k.chart;
    }
}

// Zero coefficients stop the job with the three lines naming the group and the node.
TEST(CulvertInlet, ZeroCoefficientsStop) {
    clvrt_i g = make_group(2, 4.0f, 6.0f);
    g.chart = 3;
    g.scale = 3;
    g.name = "Twin box";
    c_coeff(g);
    test::CaptureOutput out;
    EXPECT_THROW(c_coeff_check(g, "1200", "Lower"), RunStop);
    EXPECT_NE(out.text().find(" CULVERT COEFFICIENTS FOR Twin box ARE ZERO"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find(" CHECK CHART AND SCALE NUMBER."), std::string::npos);
    EXPECT_NE(out.text().find("1200 Lower"), std::string::npos);
}

// Box 4 x 6 (A = 24, D = 4) on chart 5 scale 1 (form 2, K 0.51, M 0.667, c 0.0309, Y 0.8):
// X = q / (A D^0.5). X <= 3.5 unsubmerged K X^M D; X >= 4 submerged (c X^2 + Y) D; between,
// the straight line; X = 3.75 gives the mean of both forms. eg_add is added.
TEST(CulvertInlet, HeadwaterFormsByHand) {
    clvrt_i g = make_group(2, 4.0f, 6.0f);
    g.chart = 5;
    c_coeff(g);
    EXPECT_FALSE(g.is_form1);
    cuv_c x{};
    x.eg_ds = 101.0f;
    struct Case { double xr; };
    for (const Case k : {Case{0.625}, Case{3.5}, Case{3.75}, Case{4.0}, Case{5.0}}) {
        clvrt_c c{};
        c.q = static_cast<float>(k.xr * 48.0);
        c.slope = 0.01f;
        c_crit cr{};
        c_flag f{};
        c_inlet(job_c{}, x, g, c, cr, f);
        const double hwu = 0.51 * std::pow(k.xr, 0.667) * 4.0;
        const double hws = (0.0309 * k.xr * k.xr + 0.8) * 4.0;
        const double hw = k.xr <= 3.5 ? hwu : k.xr >= 4.0 ? hws : hwu + (hws - hwu) * (k.xr - 3.5) / 0.5;
        EXPECT_ABS(c.eg_ic, 100.0 + hw, 2e-4) << k.xr;
    }
    // Form 1 (chart 1 scale 1): (K X^M + Ks S) D + y_c + vh_c; zero flow takes eg_ds + eg_add.
    clvrt_i g1 = make_group(2, 4.0f, 6.0f);
    c_coeff(g1);
    clvrt_c c{};
    c.q = 48.0f;
    c.slope = 0.01f;
    c_crit cr{};
    c_flag f{};
    c_inlet(job_c{}, x, g1, c, cr, f);
    const double yc = std::cbrt(48.0 * 48.0 / (36.0 * 32.174));
    EXPECT_ABS(c.eg_ic, 100.0 + (0.0098 * 1.0 - 0.5 * 0.01) * 4.0 + 1.5 * yc, 2e-4);
    clvrt_c z{};
    x.eg_add = 0.25f;
    c_inlet(job_c{}, x, g1, z, cr, f);
    EXPECT_EQ(z.eg_ic, 101.25f);
}

// The inlet-control trace on the box of the test above: above level 4 the bracket term,
// above level 2 the state of the inlet (both energies when partly submerged) and the
// energy; nothing below level 3. Lines rebuilt from the layout and the hand values.
TEST(CulvertInlet, SubmergenceTrace) {
    clvrt_i g = make_group(2, 4.0f, 6.0f);
    g.chart = 5;
    c_coeff(g);
    cuv_c x{};
    x.eg_ds = 101.0f;
    const std::string pad(8, ' ');
    for (const double xr : {1.0, 3.75, 5.0}) {
        const double hwu = 0.51 * std::pow(xr, 0.667) * 4.0, hws = (0.0309 * xr * xr + 0.8) * 4.0;
        const std::string state = xr <= 3.5   ? pad + "INLET NOT SUBMERGED"
                                  : xr >= 4.0 ? pad + "INLET SUBMERGED"
                                              : pad + "INLET PARTIALLY SUBMERGED   EG UNSUBMERGED =" +
                                                    fmt::F(static_cast<float>(100.0 + hwu), 10, 2) +
                                                    "   EG SUBMERGED =" + fmt::F(static_cast<float>(100.0 + hws), 10, 2);
        for (const int level : {0, 2, 3, 5}) {
            job_c jc;
            jc.log_level = level;
            test::TraceUnit tu(jc);
            clvrt_c c{};
            c.q = static_cast<float>(xr * 48.0);
            c.slope = 0.01f;
            c_crit cr{};
            c_flag f{};
            c_inlet(jc, x, g, c, cr, f);
            std::vector<std::string> want;
            if (level > 4) want.push_back(pad + "INLET CONTROL   Q/(A D**0.5) =" + fmt::F(static_cast<float>(xr), 10, 4));
            if (level > 2) {
                want.push_back(state);
                want.push_back(pad + "INLET CONTROL EG =" + fmt::F(c.eg_ic, 10, 2));
            }
            EXPECT_EQ(tu.lines(), want) << xr << " level " << level;
        }
    }
}

// Arch headwater curves: X beyond the last point extrapolates from points 19 and 20 with
// group note 48.
TEST(CulvertInlet, ArchCurveExtrapolation) {
    clvrt_i g = make_group(8, 8.0f, 20.083f);
    const double a = 152.0, d = 8.0;
    clvrt_c c{};
    c.q = static_cast<float>(7.5 * a * std::sqrt(d));
    c_flag f{};
    c_i_arch(g, c, f);
    EXPECT_TRUE(f.group.note[47]);
    const double hw = 2.7 + (3.06 - 2.7) * (7.5 - 6.4) / (7.0 - 6.4);
    EXPECT_ABS(c.eg_ic, 100.0 + hw * d, 2e-3);
}

// Tailwater above the crown: full flow from outlet to inlet; by hand,
// eg_oc = eg_ds + (kx + ke + 29.167257 L n^2 / R^(4/3)) hv with hv of the full barrel.
// The governing energy is the outlet one (above inlet control), and the stations are full.
TEST(CulvertOutlet, FullBarrelEnergyEquation) {
    const clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
    cuv_c x{};
    x.eg_ds = x.ws_ds = 105.0f;
    x.vh_ds = 0.0f;
    x.eg_add = undefined;
    clvrt_i gc = g;
    c_coeff(gc);
    clvrt_c c{};
    c.slope = 1.0f / std::sqrt(100.0f * 100.0f - 1.0f);
    clvrt_o o{};
    c_crit cr{};
    c_flag f{};
    const float eg = c_eg_in_out(job_c{}, 100.0f, x, gc, c, o, cr, f);
    const double v = 100.0 / 24.0, hv = v * v / 64.348, r = 24.0 / 20.0;
    const double fric = 29.167257 * 100.0 * 0.013 * 0.013 / std::pow(r, 4.0 / 3.0) * hv;
    EXPECT_ABS(c.eg_oc, 105.0 + (1.0 + 0.5) * hv + fric, 1e-4);
    EXPECT_EQ(c.control_used, 2);
    EXPECT_EQ(eg, c.eg_oc);
    EXPECT_TRUE(c.is_full);
    EXPECT_EQ(c.length_full, 100.0f);
    for (int k = 2; k <= 16; ++k) EXPECT_EQ(c.depth_sta[k - 1], 4.0f);
    EXPECT_REL(o.sta[15], 100.0, 1e-6);
    EXPECT_EQ(o.sta[0], 0.0f);
}

// The exit loss never lets the full outlet energy fall below the downstream energy: with a
// downstream velocity head above the barrel's, the exit loss is the drop to eg_ds.
TEST(CulvertOutlet, ExitLossLowerBound) {
    const clvrt_i g = make_group(2, 4.0f, 6.0f);
    cuv_c x{};
    x.eg_ds = 103.05f;
    x.ws_ds = 103.0f;
    x.vh_ds = 2.0f;
    clvrt_c c{};
    c.q = 48.0f;
    c_prop p{};
    c_full(x, 100.0f, g, c, p);
    EXPECT_ABS(c.loss_exit, 4.0 + p.vel_head + 99.0 - 103.05, 1e-5);
}

// Control option: 1 takes inlet control, 2 (or any other non-zero) outlet control even when
// inlet control is higher; zero flow gives the downstream energy.
TEST(CulvertControl, OptionAndZeroFlow) {
    cuv_c x{};
    x.eg_ds = 101.0f;
    x.ws_ds = 101.0f;
    for (int control : {1, 2, 7}) {
        clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
        g.control_mode = control;
        c_coeff(g);
        clvrt_c c{};
        c.slope = 0.01f;
        clvrt_o o{};
        c_crit cr{};
        c_flag f{};
        const float eg = c_eg_in_out(job_c{}, 150.0f, x, g, c, o, cr, f);
        EXPECT_EQ(eg, control == 1 ? c.eg_ic : c.eg_oc) << control;
        EXPECT_EQ(c.control_used, control == 1 ? 1 : 2);
    }
    clvrt_i g = make_group(2, 4.0f, 6.0f);
    c_coeff(g);
    clvrt_c c{};
    clvrt_o o{};
    c_crit cr{};
    c_flag f{};
    EXPECT_EQ(c_eg_in_out(job_c{}, 0.0f, x, g, c, o, cr, f), 101.0f);
}

// Entry and exit lines of the barrel energy: above level 3 the first line written is
// c_eg_in_out's entry line and the last its exit line, each once; the inlet's own lines lie
// between. Nothing at all with the trace off.
TEST(CulvertControl, EntryAndExitTraceOfTheBarrelEnergy) {
    const std::string pad(8, ' ');
    const std::string entry = pad + "**** C_EG_IN_OUT ****" + std::string(10, ' ') + "CULVERT INLET AND OUTLET CONTROL";
    const std::string exit = pad + "**** EXIT C_EG_IN_OUT ****";
    cuv_c x{};
    x.eg_ds = x.ws_ds = 101.0f;
    for (const int level : {0, 3, 4, 6}) {
        clvrt_i g = make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.0f);
        c_coeff(g);
        job_c jc;
        jc.log_level = level;
        test::TraceUnit tu(jc);
        clvrt_c c{};
        c.slope = 0.01f;
        clvrt_o o{};
        c_crit cr{};
        c_flag f{};
        c_eg_in_out(jc, 150.0f, x, g, c, o, cr, f);
        const std::vector<std::string> got = tu.lines();
        if (level == 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        EXPECT_EQ(test::count_line(got, entry), level > 3 ? 1 : 0) << level;
        EXPECT_EQ(test::count_line(got, exit), level > 3 ? 1 : 0) << level;
        if (level > 3) {
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(got.front(), entry);
            EXPECT_EQ(got.back(), exit);
            EXPECT_EQ(test::count_line(got, pad + "INLET CONTROL EG =" + fmt::F(c.eg_ic, 10, 2)), 1) << level;
        }
    }
}

}  // namespace
}  // namespace wep
