// Grain fractions, characteristic diameters and the Gessler stability of the cover,
// against hand calculations.
// Published reference values: the Gessler probability table entries.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "sediment/read_sed.h"
#include "sediment/sed_fractions.h"
#include "sed_formula_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using Fractions = test::SedFormula;

TEST_F(Fractions, FractionsOfALayer) {
    // Truth: mass / (sum over first..last (+ extra)); all 0 for an empty layer.
    float mass[20] = {};
    mass[7] = 4.0f;  // class 8
    Fixed1<float, 20> f;
    sed_fraction(mass, 0.0f, f, 1, 20, false);
    EXPECT_EQ(f(8), 1.0f);
    EXPECT_EQ(f(7), 0.0f);
    sed_fraction(mass, 4.0f, f, 1, 20, true);
    EXPECT_EQ(f(8), 0.5f);
    mass[2] = 2.0f;  // class 3, outside the range 5..20
    sed_fraction(mass, 0.0f, f, 5, 20, false);
    EXPECT_EQ(f(3), 0.0f);
    EXPECT_EQ(f(8), 1.0f);
    float none[20] = {};
    sed_fraction(none, 0.0f, f, 1, 20, false);
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(f(k), 0.0f);
}

TEST_F(Fractions, CharacteristicDiameters) {
    // Truth: a gradation all in class 12 gives its upper bound for every diameter; split
    // evenly between classes 8 and 9, D50 is their common bound and D90 lies log-linearly
    // 80 % of the way up class 9 (percent finer 50 -> 100 over class 9).
    const auto& cs = mod_sed::class_size_a;
    sed_grade grade;
    grade.grad_a(1, 12) = 1.0f;
    grade.grad_a(2, 8) = 0.5f;
    grade.grad_a(2, 9) = 0.5f;
    grade.grad_a(3, 12) = 1.0f;
    sed_get_diam(grade, cs);
    for (float d : {grade.d90_a(1), grade.d84_a(1), grade.d65_a(1), grade.d50_a(1), grade.d16_a(1), grade.d10_a(1)})
        EXPECT_EQ(d, cs(12).upper);
    EXPECT_REL(grade.d50_a(2), cs(8).upper, 1e-5);
    const double l9 = std::log10(cs(9).upper), l8 = std::log10(cs(8).upper);
    EXPECT_REL(grade.d90_a(2), std::pow(10.0, l9 - (l9 - l8) * (100 - 90) / 50.0), 1e-5);
    // Geometric means in place of upper bounds.
    mod_sed::is_pf_geo_mean = true;
    sed_get_diam(grade, cs);
    EXPECT_EQ(grade.d50_a(1), cs(12).mean);
    EXPECT_REL(grade.d50_a(2), cs(8).mean, 1e-5);
}

TEST_F(Fractions, DiametersOfRepeatedAndSingleGradations) {
    // Truth: the diameters of a gradation depend on its fractions alone, whatever the other
    // gradations of the record and the curves computed before: all in class 12 gives its
    // upper bound, an even split of classes 8 and 9 D50 at their common bound and D90 80 %
    // of the way up class 9 (log-linear). The one-gradation call leaves the others alone.
    const auto& cs = mod_sed::class_size_a;
    const double l9 = std::log10(cs(9).upper), l8 = std::log10(cs(8).upper);
    const float d90_split = static_cast<float>(std::pow(10.0, l9 - (l9 - l8) * 10.0 / 50.0));
    enum Kind { coarse, split };
    const auto fill = [](sed_grade& g, int s, Kind k) {
        for (int j = 1; j <= 20; ++j) g.grad_a(s, j) = 0.0f;
        if (k == coarse) {
            g.grad_a(s, 12) = 1.0f;
        } else {
            g.grad_a(s, 8) = 0.5f;
            g.grad_a(s, 9) = 0.5f;
        }
    };
    const auto check = [&](const sed_grade& g, int s, Kind k) {
        if (k == coarse) {
            EXPECT_EQ(g.d90_a(s), cs(12).upper) << s;
            EXPECT_EQ(g.d10_a(s), cs(12).upper) << s;
        } else {
            EXPECT_REL(g.d50_a(s), cs(8).upper, 1e-5);
            EXPECT_REL(g.d90_a(s), d90_split, 1e-5);
        }
    };
    const Kind orders[][3] = {{coarse, coarse, coarse}, {split, split, coarse}, {coarse, split, split},
                              {split, coarse, split}};
    for (int pass = 0; pass < 2; ++pass)  // the second pass meets every curve again
        for (const auto& o : orders) {
            sed_grade g;
            for (int s = 1; s <= 3; ++s) fill(g, s, o[s - 1]);
            sed_get_diam(g, cs);
            for (int s = 1; s <= 3; ++s) check(g, s, o[s - 1]);
        }
    sed_grade one;
    fill(one, 1, coarse);
    fill(one, 2, split);
    fill(one, 3, coarse);
    one.d50_a(1) = one.d50_a(3) = -1.0f;
    sed_get_diam_one(one, 2, cs);
    check(one, 2, split);
    EXPECT_EQ(one.d50_a(1), -1.0f);
    EXPECT_EQ(one.d50_a(3), -1.0f);
    sed_get_diam_one(one, 4, cs);  // no such gradation: nothing changes
    EXPECT_EQ(one.d50_a(3), -1.0f);
}

TEST_F(Fractions, DiametersOfFractionsGivenAlone) {
    // Truth: all in class 12 gives its upper bound for every diameter; an even split of
    // classes 8 and 9 D50 at their common bound and D90 80 % of the way up class 9
    // (log-linear); no material gives the diameters of an empty gradation of a record. Each
    // the same as the record's one-gradation call, bit for bit.
    const auto& cs = mod_sed::class_size_a;
    const double l9 = std::log10(cs(9).upper), l8 = std::log10(cs(8).upper);
    Fixed1<float, 20> coarse, split, none;
    coarse(12) = 1.0f;
    split(8) = split(9) = 0.5f;
    const sed_diameters c = sed_diam_of_fractions(coarse, cs);
    for (float d : {c.d90, c.d84, c.d65, c.d50, c.d16, c.d10}) EXPECT_EQ(d, cs(12).upper);
    const sed_diameters h = sed_diam_of_fractions(split, cs);
    EXPECT_REL(h.d50, cs(8).upper, 1e-5);
    EXPECT_REL(h.d90, std::pow(10.0, l9 - (l9 - l8) * 10.0 / 50.0), 1e-5);
    for (const Fixed1<float, 20>* f : {&coarse, &split, &none}) {
        sed_grade g;
        for (int k = 1; k <= 20; ++k) g.grad_a(2, k) = (*f)(k);
        sed_get_diam_one(g, 2, cs);
        const sed_diameters d = sed_diam_of_fractions(*f, cs);
        EXPECT_EQ(d.d90, g.d90_a(2));
        EXPECT_EQ(d.d84, g.d84_a(2));
        EXPECT_EQ(d.d65, g.d65_a(2));
        EXPECT_EQ(d.d50, g.d50_a(2));
        EXPECT_EQ(d.d16, g.d16_a(2));
        EXPECT_EQ(d.d10, g.d10_a(2));
    }
}

TEST_F(Fractions, KeptDiametersFollowTheFractionsAndSizes) {
    // Truth: the plain routines. Through records kept from call to call the diameters are
    // theirs bit for bit, whether the fractions stay, change (in one gradation only) or come
    // back, and when the curve's sizes change under the same fractions (geometric means
    // instead of upper bounds). A record kept through the curve sizes taken once for several
    // gradations (sed_diam_curve_sizes) gives them too, used in turn with the class sizes.
    const auto& cs = mod_sed::class_size_a;
    Fixed1<float, 20> coarse, split, mixed;
    coarse(12) = 1.0f;
    split(8) = split(9) = 0.5f;
    mixed(7) = 0.25f;
    mixed(9) = 0.5f;
    mixed(13) = 0.25f;
    const Fixed1<float, 20>* seq[][3] = {{&coarse, &split, &mixed}, {&coarse, &split, &mixed}, {&coarse, &mixed, &mixed},
                                         {&split, &split, &split},  {&coarse, &split, &mixed}, {&coarse, &split, &mixed}};
    sed_grade_diam_kept kept_grade;
    sed_diam_kept kept_one, kept_sized;
    const bool was_geo = mod_sed::is_pf_geo_mean;
    for (int step = 0; step < 12; ++step) {
        mod_sed::is_pf_geo_mean = step >= 6;  // the second half on other curve sizes
        const auto& fr = seq[step % 6];
        sed_grade a, b;
        for (int s = 1; s <= 3; ++s)
            for (int k = 1; k <= 20; ++k) a.grad_a(s, k) = b.grad_a(s, k) = (*fr[s - 1])(k);
        sed_get_diam(a, cs);
        sed_get_diam_kept(b, cs, kept_grade);
        EXPECT_EQ(a, b) << step;
        const sed_diameters p = sed_diam_of_fractions(*fr[step % 3], cs);
        const sed_diameters q = sed_diam_of_fractions_kept(*fr[step % 3], cs, kept_one);
        const sed_diameters r = step % 2 == 0
                                    ? sed_diam_of_fractions_kept(*fr[step % 3], sed_diam_curve_sizes(cs), kept_sized)
                                    : sed_diam_of_fractions_kept(*fr[step % 3], cs, kept_sized);
        for (const sed_diameters* o : {&q, &r})
            for (auto [x, y] : {std::pair{p.d90, o->d90}, {p.d84, o->d84}, {p.d65, o->d65}, {p.d50, o->d50},
                                {p.d16, o->d16}, {p.d10, o->d10}})
                EXPECT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y)) << step;
    }
    // Under the same fractions and choice of size, a class table whose curve size of a class
    // moves (its upper bound) gives the diameters of the table in use, and so does one whose
    // other sizes of that class move (lower bound, mean: the curve's sizes stay).
    mod_sed::is_pf_geo_mean = false;
    Fixed1<sed_class_size, 20> moved = cs, other = cs;
    moved(12).upper *= 1.5f;
    other(12).lower *= 0.5f;
    other(12).mean *= 0.9f;
    float d50_seen[4] = {};
    int n = 0;
    const Fixed1<sed_class_size, 20>* tables[] = {&cs, &moved, &other, &cs};
    for (const Fixed1<sed_class_size, 20>* t : tables) {
        sed_grade a, b;
        for (int s = 1; s <= 3; ++s)
            for (int k = 1; k <= 20; ++k) a.grad_a(s, k) = b.grad_a(s, k) = coarse(k);
        sed_get_diam(a, *t);
        sed_get_diam_kept(b, *t, kept_grade);
        EXPECT_EQ(a, b) << n;
        d50_seen[n++] = b.d50_a(2);
    }
    EXPECT_EQ(d50_seen[0], cs(12).upper);
    EXPECT_EQ(d50_seen[1], moved(12).upper);
    EXPECT_EQ(d50_seen[2], cs(12).upper);
    EXPECT_EQ(d50_seen[3], cs(12).upper);
    mod_sed::is_pf_geo_mean = was_geo;
}

TEST_F(Fractions, SixDiametersAreThoseOfTheOnePercentageRoutine) {
    // Truth: the reading's one-percentage routine called for each of the six percentages
    // on the same curve (the last pair of points along the curve that spans all of it or
    // brackets the percentage gives the diameter), bit for bit. The table holds curves
    // whose pairs bracket several percentages at once, a class of all the material beside
    // others, curves that rise past 100 (fractions of 1 in every class) or fall back, and a
    // not-a-number fraction. Each curve is taken on the upper bounds and on the geometric
    // means in turn (the curve sizes change from call to call).
    const auto& cs = mod_sed::class_size_a;
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> f;  // class, fraction
    } cases[] = {
        {"four even sand classes", {{7, 0.25f}, {8, 0.25f}, {9, 0.25f}, {10, 0.25f}}},
        {"one class holds all", {{12, 1.0f}}},
        {"a trace below a class of all but the trace", {{5, 0.004f}, {6, 0.996f}}},
        {"all but a trace, the trace above", {{6, 0.996f}, {15, 0.004f}}},
        {"a wide uneven mix", {{2, 0.03f}, {5, 0.1f}, {7, 0.31f}, {9, 0.2f}, {13, 0.06f}, {16, 0.2f}, {20, 0.1f}}},
        {"fractions of 1 in every class", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1},
                                           {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
                                           {17, 1}, {18, 1}, {19, 1}, {20, 1}}},
        {"a curve that falls back", {{4, 0.6f}, {6, 0.5f}, {8, -0.4f}, {11, 0.3f}}},
        {"a not-a-number fraction", {{8, 0.5f}, {10, std::nanf("")}, {12, 0.5f}}},
        {"no material", {}},
    };
    const float pct[6] = {90.0f, 84.0f, 65.0f, 50.0f, 16.0f, 10.0f};
    const bool was_geo = mod_sed::is_pf_geo_mean;
    for (const Case& c : cases)
    for (const bool geo : {false, true}) {
        mod_sed::is_pf_geo_mean = geo;
        Fixed1<float, 20> f;
        for (const auto& [k, v] : c.f) f(k) = v;
        float sizes[20], finer[20], run = 0.0f;
        for (int j = 1; j <= 20; ++j) {
            sizes[j - 1] = geo ? cs(j).mean : cs(j).upper;
            run += f(j);
            finer[j - 1] = 100.0f * run;
        }
        float want[6];
        for (int m = 0; m < 6; ++m) {
            want[m] = 0.0f;
            sedlibgraindiameterfrompercentfiner(pct[m], 20, sizes, finer, want[m]);
        }
        const sed_diameters d = sed_diam_of_fractions(f, cs);
        const float got[6] = {d.d90, d.d84, d.d65, d.d50, d.d16, d.d10};
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[m]), std::bit_cast<std::uint32_t>(want[m]))
                << c.name << (geo ? " (means)" : "") << ", D" << pct[m] << ": " << got[m] << " against " << want[m];
    }
    mod_sed::is_pf_geo_mean = was_geo;
}

TEST_F(Fractions, GesslerProbabilityTable) {
    // Truth: the 6-point table; 0.75 -> 0.37, beyond 2.5 -> 0.95.
    EXPECT_REL(sed_gessler_probability(0.75f), 0.37, 1e-5);
    EXPECT_REL(sed_gessler_probability(3.0f), 0.95, 1e-5);
    EXPECT_REL(sed_gessler_probability(1.0f), 0.50, 1e-6);
    EXPECT_REL(sed_gessler_probability(0.0f), 0.04, 1e-6);
}

TEST_F(Fractions, GesslerStabilityOfTheCover) {
    // Truth: sum P^2 f DG / sum P f DG computed here for a cover of classes 9 and 12.
    sed_con_rec con;
    con.class_first = 9;
    con.class_last = 12;
    con.mass_tol = 1e-7f;
    sed_i set;
    set.viscosity = 1.2e-5f;
    sed_c hyd;
    hyd.shear_stress = 0.3f;
    sed_xs xs;
    xs.cover.mass_a(9) = 3.0f;
    xs.cover.mass_a(12) = 1.0f;
    mod_sed::g_spec_g_a(21) = 2.65f;
    sed_gessler_bsf(con, set, hyd, xs, 0.0f, false);
    const auto& cs = mod_sed::class_size_a;
    const double rho = 62.4 / g;
    double pfd = 0, pfn = 0;
    for (int i = 12; i >= 9; --i) {
        const double f = i == 9 ? 0.75 : i == 12 ? 0.25 : 0.0;
        const double d = cs(i).mean;
        const double dg = i == 9 ? 0.5 * std::sqrt(d * cs(10).mean) : std::sqrt(d * cs(i - 1).mean);
        const double re = std::sqrt(0.3 / rho) * d / 1.2e-5;
        const double th = re > 300 ? 0.047 : re < 30 ? 0.032 : std::pow(10.0, 0.16695 * std::log10(re) - 1.7415);
        const double taur = th * 62.4 * 1.65 * d / 0.3;
        const double p = sed_gessler_probability(float(taur));
        pfd += p * f * dg;
        pfn += p * p * f * dg;
    }
    EXPECT_REL(xs.gessler_bsf, pfn / pfd, 1e-5);
    // The Shields value at Re = 100.
    EXPECT_REL(std::pow(10.0, 0.16695 * 2 - 1.7415), 0.0391, 1e-3);
    // No cover mass: undefined.
    xs.cover.mass_a.fill(0.0f);
    sed_gessler_bsf(con, set, hyd, xs, 0.0f, false);
    EXPECT_EQ(xs.gessler_bsf, undefined);
}

// The surface-armour routine keeps the tractive force gamma_w R S and the critical
// coefficient 0.047 gamma_w (s - 1). Truth by hand: 62.4 x 2 x 0.001 = 0.1248 lb/ft2 and
// 0.047 x 62.4 x 1.65 = 4.83912 lb/ft3.
TEST_F(Fractions, SurfaceArmorKeepsTractiveForceAndCriticalCoefficient) {
    const float gamma = mod_sed::unit_wt_water, sg = mod_sed::g_spec_g_a(21);
    mod_sed::unit_wt_water = 62.4f;
    mod_sed::g_spec_g_a(21) = 2.65f;
    sed_c hyd;
    hyd.hyd_rad_a(1) = 5.0f;  // the overbanks take no part
    hyd.hyd_rad_a(2) = 2.0f;
    hyd.hyd_rad_a(3) = 7.0f;
    hyd.slope = 0.001f;
    const sed_sae_armor armor = sed_sae_surface_armor(sed_con_rec(), sed_xs(), hyd);
    EXPECT_REL(armor.tau_actual, 0.1248, 1e-6);
    EXPECT_REL(armor.tau_crit_coef, 4.83912, 1e-6);
    mod_sed::unit_wt_water = gamma;
    mod_sed::g_spec_g_a(21) = sg;
}

}  // namespace
}  // namespace wep
