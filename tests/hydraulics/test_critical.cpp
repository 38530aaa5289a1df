// Critical water surface: sampled search and parabolic method on analytic sections
// against the Froude-number-1 depth (Q^2 T = g A^3), and the search's edge rules.
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "hydraulics/critical_refine.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "core/fortran_format.h"
#include "model_services/xs_elev_summary.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;

constexpr double g = 32.174;

// Depth where Q^2 T(y) = g A(y)^3, by bisection in double precision.
double critical_depth(double q, const std::function<double(double)>& area, const std::function<double(double)>& tw) {
    double lo = 1e-6, hi = 100;
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (lo + hi);
        if (q * q * tw(m) > g * std::pow(area(m), 3)) lo = m;
        else hi = m;
    }
    return 0.5 * (lo + hi);
}

std::unique_ptr<xs_i> rectangle() {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10);
    xs->is_egcont = true;
    return xs;
}

std::unique_ptr<xs_i> trapezoid() {
    auto xs = make_section({{0, 20}, {40, 0}, {50, 0}, {90, 20}}, {{0, 0.035f}}, 0, 90);
    xs->is_egcont = true;
    return xs;
}

crit_ctl control(bool par) {
    crit_ctl c;
    c.tol = 0.01f;
    c.max_try = 40;
    c.is_par = par;
    return c;
}

// Rectangle 10 ft wide, 300 cfs: yc = (q^2/g)^(1/3) with q = 30 cfs/ft; the sampled
// search gives one converged candidate within the tolerance.
TEST(Critical, RectangleBySampling) {
    auto xs = rectangle();
    auto o = make_result();
    crit_o co;
    u_crit_o(co);
    crit_ctl ci = control(false);
    flag_set f;
    critws(300.0f, ci, *xs, co, *o, f);
    const double yc = std::cbrt(30.0 * 30.0 / g);
    EXPECT_ABS(co.wsel, yc, 0.02);
    EXPECT_ABS(co.eg, 1.5 * yc, 0.02);
    EXPECT_TRUE(co.is_conv);
    EXPECT_TRUE(co.is_single);
    EXPECT_EQ(co.n_cand, 1);
    EXPECT_ABS(o->hp.fr_t, 1.0, 0.02);
}

// Trapezoid (bottom 10 ft, sides 2H:1V) at several flows, by sampling and by the
// parabolic method: both land on the Froude-1 depth.
TEST(Critical, TrapezoidBothMethods) {
    for (bool par : {false, true}) {
        for (double q : {50.0, 800.0, 5000.0}) {
            auto xs = trapezoid();
            auto o = make_result();
            crit_o co;
            u_crit_o(co);
            crit_ctl ci = control(par);
            flag_set f;
            critws(static_cast<float>(q), ci, *xs, co, *o, f);
            const double yc = critical_depth(q, [](double y) { return (10 + 2 * y) * y; },
                                             [](double y) { return 10 + 4 * y; });
            EXPECT_ABS(co.wsel, yc, 0.03) << "q=" << q << " par=" << par;
            EXPECT_TRUE(co.is_conv) << "q=" << q << " par=" << par;
            EXPECT_EQ(co.is_par, par) << "q=" << q;
        }
    }
}

// Zero flow leaves the record untouched; a known critical water surface at the
// lowest flowing water surface is evaluated 0.01 higher.
TEST(Critical, ZeroFlowAndKnownResult) {
    auto xs = rectangle();
    auto o = make_result();
    crit_o co;
    u_crit_o(co);
    co.wsel = 7.5f;
    crit_ctl ci = control(false);
    flag_set f;
    critws(0.0f, ci, *xs, co, *o, f);
    EXPECT_EQ(co.wsel, 7.5f);
    EXPECT_FALSE(co.is_crit);

    co.is_crit = true;
    co.wsel = el_q_se(*xs, 1);
    const float base = co.wsel;
    critws(100.0f, ci, *xs, co, *o, f);
    EXPECT_EQ(co.wsel, base + 0.01f);
    EXPECT_EQ(co.eg, o->hp.eg);
}

// Flow floors of an elevation increment: the comparisons are strict.
TEST(Critical, ElevationIncrementFloor) {
    struct c {
        float q, floor;
    };
    for (const c& k : {c{1000.0f, 3.0f}, c{1000.5f, 5.0f}, c{-5.0f, 0.1f}, c{600000.0f, 200.0f}, c{2.0f, 0.3f}}) {
        float inc = 0.0f;
        el_dif_q(k.q, inc);
        EXPECT_EQ(inc, k.floor) << k.q;
    }
    float inc = 500.0f;
    el_dif_q(600000.0f, inc);
    EXPECT_EQ(inc, 500.0f);
}

// A narrow bracket returns its midpoint, converged, without a secant trial.
TEST(Critical, NarrowBracketReturnsMidpoint) {
    auto xs = rectangle();
    auto work = std::make_unique<xs_i>(*xs);
    auto o = make_result();
    crit_o co;
    u_crit_o(co);
    eg_breaks brk;
    const crit_ctl ci = control(false);
    const bool is_brk = crit_mn(1.000f, 1.005f, 1.010f, 300.0f, ci, *xs, *work, *o, brk, co);
    EXPECT_FALSE(is_brk);
    EXPECT_TRUE(co.is_conv);
    EXPECT_REL(co.wsel, 1.005, 1e-6);
}

// A section with two station-elevation sets never uses the parabolic method.
TEST(Critical, ParabolicNeedsOneContinuousSet) {
    auto xs = trapezoid();
    xs->is_egcont = false;
    auto o = make_result();
    crit_o co;
    u_crit_o(co);
    crit_par(800.0f, control(true), *xs, co, *o);
    EXPECT_FALSE(co.is_conv);
    EXPECT_FALSE(co.is_crit);
}

// A channel behind a right levee (crest 5) with a wide overbank: the energy curve has
// the channel minimum and a second minimum just above the crest that exists only
// because the levee is overtopped. Two candidates; the break one is marked and the
// channel one (Froude 1 in the channel: T = 10 + y/3, A = 10 y + y^2/6) is chosen as
// the lowest water surface (note 36).
TEST(Critical, LeveeGivesTwoCandidates) {
    auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {11, 3}, {200, 3}, {200, 20}, {205, 20}},
                           {{-5, 0.03f}}, 0, 10);
    xs->levee.is_r = true;
    xs->levee.sta_r = 11;
    xs->levee.el_r = 5;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    auto o = make_result();
    crit_o co;
    u_crit_o(co);
    crit_ctl ci = control(false);
    flag_set f;
    critws(150.0f, ci, *xs, co, *o, f);
    const double yc = critical_depth(150, [](double y) { return 10 * y + y * y / 6; },
                                     [](double y) { return 10 + y / 3; });
    EXPECT_ABS(co.wsel, yc, 0.02);
    EXPECT_EQ(co.n_cand, 2);
    EXPECT_TRUE(co.is_multi);
    EXPECT_FALSE(co.is_cand_brk(1));
    EXPECT_TRUE(co.is_cand_brk(2));
    EXPECT_ABS(co.wsel_cand(2), 5.0, 0.05);
    EXPECT_TRUE(f.note[35]);   // note 36
    EXPECT_FALSE(f.note[1]);   // note 2
}

// Trace of the search: level 2 writes only the result line; level 3 the final line
// with the convergence switch; level 5 the sample table as well.
TEST(Critical, TraceByLevel) {
    for (int level : {0, 2, 3, 5}) {
        auto xs = rectangle();
        auto o = make_result();
        crit_o co;
        u_crit_o(co);
        crit_ctl ci = control(false);
        flag_set f;
        job_c jc;
        jc.log_level = level;
        jc.unit_log = 6;
        test::CaptureOutput cap;
        critws(jc, 300.0f, ci, *xs, co, *o, f);
        const std::string t = cap.text();
        const std::string result = "           Critical WSEL =  " + fmt::F(co.wsel, 8, 2);  // value in columns 29-36
        EXPECT_EQ(t.find(result) != std::string::npos, level == 2) << level;
        EXPECT_EQ(t.find("FINAL CRITICAL WATER SURFACE = " + fmt::F(co.wsel, 8, 2) + "     DID IT CONVERGE?     T") !=
                      std::string::npos,
                  level >= 3)
            << level;
        EXPECT_EQ(t.find("        **** CRITWS ****            DETERMINE CRITICAL WSEL") != std::string::npos, level > 4);
        EXPECT_EQ(t.find("        SEARCH FOR LOCAL MINIMUM") != std::string::npos, level > 4);
        if (level == 0) {
            EXPECT_EQ(t, "");
        }
    }
}

// The parabolic method's table at level 5: header and one row per evaluation with
// the trial count in columns 2-4 and the stage in 6-8.
TEST(Critical, ParabolicTrace) {
    auto xs = trapezoid();
    auto o = make_result();
    crit_o co;
    u_crit_o(co);
    crit_ctl ci = control(true);
    flag_set f;
    job_c jc;
    jc.log_level = 5;
    jc.unit_log = 6;
    test::CaptureOutput cap;
    critws(jc, 800.0f, ci, *xs, co, *o, f);
    const std::string t = cap.text();
    EXPECT_NE(t.find(" NTRY  IPAR  WSEL       EGC        WSEL1      EG1        EG2       HTINC     X          Y"),
              std::string::npos);
    EXPECT_NE(t.find("\n   2   2  "), std::string::npos);
    EXPECT_NE(t.find("        PARABOLIC METHOD CONVERGED"), std::string::npos);
    EXPECT_EQ(t.find("CRIT_PAR ****"), std::string::npos);  // entry and exit lines need level 6
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// A flow that is not a finite number, or a ground point that is NaN, gives no
// search: NaN answers flagged by co.is_nan (not error 1 of a range raised five
// times), and the warm start of the previous search stays usable: the next search
// on the same rectangle lands on yc = (q^2/g)^(1/3) again.
TEST(Critical, NotANumberIsReportedNotSearched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool par : {false, true}) {
        auto xs = rectangle();
        auto o = make_result();
        crit_ctl ci = control(par);
        crit_o co;
        u_crit_o(co);
        flag_set f;
        critws(300.0f, ci, *xs, co, *o, f);
        for (float q : {nan, std::numeric_limits<float>::infinity()}) {
            u_crit_o(co);
            flag_set fq;
            critws(q, ci, *xs, co, *o, fq);
            EXPECT_TRUE(co.is_nan) << par;
            EXPECT_TRUE(std::isnan(co.wsel)) << par;
            EXPECT_TRUE(std::isnan(co.depth)) << par;
            EXPECT_FALSE(co.is_crit);
            EXPECT_FALSE(fq.err[0]) << "a NaN is not a raised search range";
            EXPECT_TRUE(o->is_nan);
        }
        auto bad = rectangle();
        bad->se.el(3) = nan;
        u_crit_o(co);
        flag_set fg;
        critws(300.0f, ci, *bad, co, *o, fg);
        EXPECT_TRUE(co.is_nan);
        EXPECT_FALSE(fg.err[0]);
        u_crit_o(co);
        critws(300.0f, ci, *xs, co, *o, f);
        EXPECT_FALSE(co.is_nan);
        EXPECT_ABS(co.wsel, std::cbrt(30.0 * 30.0 / g), 0.02) << par;
    }
}

// The reset the standard-step section loader applies to every section it loads: a
// result left by a 10 ft rectangle is cleared, and the search on a 20 ft rectangle finds
// its own yc = (q^2/g)^(1/3) with q = 300/20 cfs/ft, not the stale water surface
// re-evaluated.
TEST(Critical, SectionLoaderResetsAStaleResult) {
    auto narrow = rectangle();
    auto wide = make_section({{-5, 20}, {0, 20}, {0, 0}, {20, 0}, {20, 20}, {25, 20}}, {{-5, 0.03f}}, 0, 20);
    wide->is_egcont = true;
    auto o = make_result();
    crit_ctl ci = control(false);
    crit_o co;
    u_crit_o(co);
    flag_set f;
    critws(300.0f, ci, *narrow, co, *o, f);
    ASSERT_TRUE(co.is_crit);
    u_crit_o(co);  // what ge_xs_ss does for the next section
    EXPECT_FALSE(co.is_crit);
    EXPECT_FALSE(is_defined(co.wsel));
    critws(300.0f, ci, *wide, co, *o, f);
    EXPECT_ABS(co.wsel, std::cbrt(15.0 * 15.0 / g), 0.02);
}

// The refinement takes an energy it has computed at a water surface from the search's
// record instead of computing the section again. Each search here runs twice: on the
// section, and on a twin that differs only in a working n value no region uses, which
// keeps the twin from the record (every energy computed). Both searches give the same
// answer to the bit: water surfaces, energies, candidates, flags and the properties
// at the critical water surface. The cases take the secant refinement, the quarter-point
// bisection and the break test of a levee section. On a plain section without roughness
// factors the search's computations also skip the ground scan and the n restore; the
// seasonal case has a factor that scales the n values at every computation, which only
// the restore keeps from piling up.
TEST(Critical, ReusedEnergiesGiveTheSameSearch) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<xs_i>()> section;
        float q;
    };
    const auto levee = [] {
        auto xs = make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {11, 3}, {200, 3}, {200, 20}, {205, 20}},
                               {{-5, 0.03f}}, 0, 10);
        xs->levee.is_r = true;
        xs->levee.sta_r = 11;
        xs->levee.el_r = 5;
        se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
        return xs;
    };
    const auto overbank = [] {
        auto xs = make_section({{0, 12}, {100, 6}, {140, 5}, {150, 0}, {170, 0}, {180, 5}, {300, 7}, {320, 14}},
                               {{0, 0.06f}, {140, 0.03f}, {180, 0.07f}}, 140, 180);
        se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
        return xs;
    };
    const auto seasonal = [overbank] {
        auto xs = overbank();
        xs->is_n_seas = true;
        xs->n_fac_seas = 1.25f;
        return xs;
    };
    const std::vector<Case> cases = {
        {"seasonal", seasonal, 900.0f},
        {"rectangle", rectangle, 300.0f},   {"trapezoid low", trapezoid, 50.0f},
        {"trapezoid", trapezoid, 800.0f},   {"trapezoid high", trapezoid, 5000.0f},
        {"levee", levee, 150.0f},           {"levee high", levee, 2500.0f},
        {"overbank", overbank, 900.0f},     {"overbank high", overbank, 20000.0f},
    };
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xs = c.section();
        auto twin = c.section();
        twin->n_val(n_max) = 0.5f;
        ASSERT_TRUE(crit_memo_fits(*xs));
        ASSERT_FALSE(crit_memo_fits(*twin));
        crit_o co[2];
        flag_set f[2];
        std::unique_ptr<xs_o> o[2] = {make_result(), make_result()};
        for (int k = 0; k < 2; ++k) {
            u_crit_o(co[k]);
            crit_ctl ci = control(false);
            critws(c.q, ci, k == 0 ? *xs : *twin, co[k], *o[k], f[k]);
        }
        EXPECT_EQ(bits(co[0].wsel), bits(co[1].wsel));
        EXPECT_EQ(bits(co[0].eg), bits(co[1].eg));
        EXPECT_EQ(bits(co[0].wsel_lo), bits(co[1].wsel_lo));
        EXPECT_EQ(bits(co[0].eg_lo), bits(co[1].eg_lo));
        EXPECT_EQ(bits(co[0].wsel_emin), bits(co[1].wsel_emin));
        EXPECT_EQ(bits(co[0].emin), bits(co[1].emin));
        EXPECT_EQ(bits(co[0].depth), bits(co[1].depth));
        EXPECT_EQ(co[0].n_cand, co[1].n_cand);
        for (int i = 1; i <= crit_cand_max; ++i) {
            EXPECT_EQ(bits(co[0].wsel_cand(i)), bits(co[1].wsel_cand(i))) << i;
            EXPECT_EQ(bits(co[0].eg_cand(i)), bits(co[1].eg_cand(i))) << i;
            EXPECT_EQ(co[0].is_cand_brk(i), co[1].is_cand_brk(i)) << i;
        }
        EXPECT_EQ(co[0].is_conv, co[1].is_conv);
        EXPECT_EQ(co[0].is_multi, co[1].is_multi);
        EXPECT_EQ(f[0].err, f[1].err);
        EXPECT_EQ(f[0].warn, f[1].warn);
        EXPECT_EQ(f[0].note, f[1].note);
        EXPECT_EQ(bits(o[0]->hp.wsel), bits(o[1]->hp.wsel));
        EXPECT_EQ(bits(o[0]->hp.eg), bits(o[1]->hp.eg));
        EXPECT_EQ(bits(o[0]->hp.vhead), bits(o[1]->hp.vhead));
        EXPECT_EQ(bits(o[0]->hp.alpha), bits(o[1]->hp.alpha));
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(bits(o[0]->hp.area(r)), bits(o[1]->hp.area(r))) << r;
            EXPECT_EQ(bits(o[0]->hp.k(r)), bits(o[1]->hp.k(r))) << r;
        }
    }
}

// Only a section whose property computation carries nothing from one evaluation to the
// next has its energies reused.
TEST(Critical, ReusedEnergiesOnlyOnPlainSections) {
    const std::vector<std::pair<const char*, std::function<void(xs_i&)>>> cases = {
        {"two sets", [](xs_i& x) { x.num_se = 2; }},
        {"ice", [](xs_i& x) { x.ice.is_ice = true; }},
        {"debris", [](xs_i& x) { x.p_debris.is_on = true; }},
        {"pilot channel", [](xs_i& x) { x.pilot.is_pilot = true; }},
        {"Brownlie n", [](xs_i& x) { x.is_n_brownlie = true; }},
        {"Limerinos n", [](xs_i& x) { x.is_n_limerinos = true; }},
        {"van Rijn n", [](xs_i& x) { x.is_n_van_rijn = true; }},
        {"scaled n", [](xs_i& x) { x.n_val(1) *= 1.1f; }},
    };
    EXPECT_TRUE(crit_memo_fits(*rectangle()));
    EXPECT_TRUE(hyd_keeps_section(*rectangle()));
    for (const auto& [name, change] : cases) {
        auto xs = rectangle();
        change(*xs);
        EXPECT_FALSE(crit_memo_fits(*xs)) << name;
        EXPECT_FALSE(hyd_keeps_section(*xs)) << name;
    }
    // A roughness factor changes the working n values during a computation: the energies
    // are reused, the computation still restores the n values.
    const std::vector<std::pair<const char*, std::function<void(xs_i&)>>> factors = {
        {"roughness heights", [](xs_i& x) { x.is_k = true; }},
        {"vertical n", [](xs_i& x) { x.is_mann_v = true; }},
        {"flow factors", [](xs_i& x) { x.is_n_tab_q = true; }},
        {"seasonal factor", [](xs_i& x) { x.is_n_seas = true; }},
        {"calibration factor", [](xs_i& x) { x.is_n_cal = true; }},
    };
    for (const auto& [name, change] : factors) {
        auto xs = rectangle();
        change(*xs);
        EXPECT_TRUE(crit_memo_fits(*xs)) << name;
        EXPECT_FALSE(hyd_keeps_section(*xs)) << name;
    }
}

}  // namespace
}  // namespace wep
