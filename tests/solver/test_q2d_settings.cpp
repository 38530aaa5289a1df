// Settings and convergence measures of a solver region. Truth: the latitude formula and
// the thread rule evaluated by hand, and the worked cases of the measures.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "solver/q2d_convergence.h"
#include "solver/q2d_settings.h"
#include "test_util.h"

using namespace wep;
using namespace wep::solvercontrol;

TEST(SolverControl, GravityAndCoriolisFollowTheLatitudeFormula) {
    // g = g0 (1 + 0.0053024 sin^2 phi - 5.8e-6 sin^2 2 phi), f = 2 Omega sin phi
    struct Case {
        double lat, gravity, coriolis;
    };
    const double s45 = std::sqrt(0.5);
    const Case cases[] = {
        {0.0, 32.087687, 0.0},
        {45.0, 32.087687 * (1 + 0.0026512 - 5.8e-6), 1.4584231710613175e-4 * s45},
        {90.0, 32.087687 * 1.0053024, 1.4584231710613175e-4},
        {-30.0, 32.087687 * (1 + 0.0053024 * 0.25 - 5.8e-6 * 0.75), -1.4584231710613175e-4 * 0.5},
    };
    for (const Case& c : cases) {
        SolverControl sc;
        initsolvercontroldt(sc, 10.0);
        initsolvercontrolphysiscs(sc, c.lat, 0.3, 0.4);
        EXPECT_REL(sc.gravity, c.gravity, 1e-14) << c.lat;
        EXPECT_ABS(sc.coriolis, c.coriolis, 1e-18) << c.lat;
        EXPECT_REL(sc.neg_dt_gravity, -10.0 * c.gravity, 1e-14);
        EXPECT_EQ(sc.long_mixing, 0.3);
        EXPECT_EQ(sc.tran_mixing, 0.4);
    }
    // the base gravity of the formula is replaced by the run option
    physicsconstants::initgravity(32.2);
    SolverControl sc;
    initsolvercontrollat(sc, 0.0);
    EXPECT_EQ(sc.gravity, 32.2);
}

TEST(SolverControl, ThreadRule) {
    const int saved = omp_get_max_threads();
    struct Case {
        int machine, asked, stored;
    };
    for (const Case c : {Case{12, 0, 6}, Case{12, -1, 6}, Case{5, 0, 5}, Case{8, 0, 4}, Case{2, 0, 1},
                         Case{1, 0, 1}, Case{7, 3, 3}}) {
        omp_set_num_threads(c.machine);
        SolverControl sc;
        initsolvercontrolnumthreads(sc, c.asked);
        EXPECT_EQ(sc.num_threads, c.stored) << c.machine << " " << c.asked;
    }
    omp_set_num_threads(saved);
}

TEST(SolverControl, DerivedTermsAfterEachSetter) {
    SolverControl sc;
    EXPECT_EQ(sc.solver_type, 1);
    EXPECT_EQ(sc.output_type, 2);
    EXPECT_EQ(sc.max_iter, 20);
    // dt first on a fresh record: the stored 1 - theta is still 0
    initsolvercontroldt(sc, 4.0);
    EXPECT_EQ(sc.dt_one_minus_theta, 0.0);
    EXPECT_EQ(sc.dt_theta, 4.0);
    updatesolvercontrol(sc);
    EXPECT_EQ(sc.dt_one_minus_theta, 0.0);  // theta 1
    initsolvercontrolcn(sc, 0.75);
    EXPECT_EQ(sc.one_minus_theta, 0.25);
    EXPECT_EQ(sc.dt_theta, 3.0);
    EXPECT_EQ(sc.dt_one_minus_theta, 1.0);
    // a single-precision gravity is widened, and survives the per-step refresh
    initsolvercontrolgrav_r(sc, 32.2f);
    EXPECT_EQ(sc.gravity, 32.20000076293945);
    EXPECT_EQ(sc.neg_dt_gravity, -(4.0 * 32.20000076293945));
    initsolvercontroldt(sc, 2.0);
    updatesolvercontrol(sc);
    EXPECT_EQ(sc.gravity, 32.20000076293945);
    EXPECT_EQ(sc.neg_dt_gravity, -(32.20000076293945 * 2.0));
    initsolvercontrollat(sc, 0.0);  // the latitude formula replaces it
    EXPECT_EQ(sc.gravity, physicsconstants::g0);
    // all the start-up values at once
    initsolvercontrolcomputtl(sc, 2, 1, 4, 0.6, 0.02, 0.03, 21, true, false, 3);
    EXPECT_EQ(sc.solver_type, 2);
    EXPECT_EQ(sc.output_type, 4);
    EXPECT_REL(sc.dt_one_minus_theta, 0.8, 1e-15);
    EXPECT_EQ(sc.max_iter, 21);
    EXPECT_FALSE(sc.use_partial_grid);
    EXPECT_EQ(sc.num_threads, 3);
}

namespace sc = wep::solverconvergence;

TEST(SolverConvergence, LargestCountedValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Array1<double> v;
        Array1<bool> counted;
        bool with_cells;
        int32_t cell;
        double value;
    };
    const Case cases[] = {
        {{-3.0, 1.0, 3.0}, {true, true, true}, true, 5, 3.0},     // tie keeps the first; cells translate
        {{0.5, -2.0}, {true, true}, false, 2, 2.0},               // by magnitude
        {{9.0, 1.0, 2.0}, {false, true, true}, false, 3, 2.0},    // uncounted ignored
        {{1.0, nan, 0.5}, {true, true, true}, false, 1, 1.0},     // NaN never replaces
        {{1.0, 2.0}, {false, false}, false, 0, 0.0},              // nothing counted
    };
    const Array1<int32_t> cells{5, 9, 2};
    for (const Case& c : cases) {
        sc::SolverConvergence r;
        sc::computeoutercorrection(r, c.v, c.counted, c.with_cells ? &cells : nullptr);
        EXPECT_EQ(r.outer_cell, c.cell);
        EXPECT_EQ(r.outer_correction, c.value);
        sc::computeinnerresidual(r, c.v, c.counted, c.with_cells ? &cells : nullptr);
        EXPECT_EQ(r.inner_cell, c.cell);
        EXPECT_EQ(r.inner_residual, c.value);
    }
    sc::SolverConvergence r;
    sc::computeoutercorrection(r, Array1<double>{nan, 4.0}, Array1<bool>{true, true});
    EXPECT_TRUE(std::isnan(r.outer_correction));  // a NaN at the first counted position stays
}

// Long vectors are scanned in parallel ranges: the winner must be the one scan's from the
// first position, whatever the thread count, with NaNs and ties placed at range starts.
TEST(SolverConvergence, LargestCountedValueOfLongVectorsOnAnyThreadCount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const long n = 10007;
    auto serial = [&](const Array1<double>& v, const Array1<bool>& counted) {
        long win = 0;
        double best = 0.0;
        for (long k = 1; k <= n; ++k) {
            if (!counted(k)) continue;
            const double a = std::fabs(v(k));
            if (win == 0 || a > best) {
                win = k;
                best = a;
            }
        }
        return std::pair<long, double>(win, best);
    };
    struct Case {
        const char* what;
        std::vector<std::pair<long, double>> set;  // positions and values over a field of 1.0
        long uncounted_below;                      // positions below this are not counted
    };
    const std::vector<Case> cases = {
        {"NaN first counted of the whole vector", {{1, nan}, {6000, 9.0}}, 0},
        {"NaN first counted after uncounted ones", {{4001, nan}, {9000, 9.0}}, 4001},
        {"NaN at the start of later ranges", {{1251, nan}, {2502, nan}, {3335, nan}, {5004, nan}, {7000, 3.0}}, 0},
        {"ties across ranges keep the first", {{1300, -5.0}, {5003, 5.0}, {9999, 5.0}}, 0},
        {"largest at the last position", {{n, 7.0}, {2, 6.0}}, 0},
        {"nothing larger than the field", {}, 0},
        {"nothing counted", {}, n + 1},
    };
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        Array1<double> v(n);
        Array1<bool> counted(n);
        for (long k = 1; k <= n; ++k) {
            v(k) = k % 3 == 0 ? -1.0 : 1.0;
            counted(k) = k >= c.uncounted_below && k % 7 != 3;
        }
        for (const auto& [k, x] : c.set) {
            v(k) = x;
            counted(k) = true;
        }
        const auto [win, best] = serial(v, counted);
        for (const int threads : {1, 3, 4, 8}) {
            omp_set_num_threads(threads);
            sc::SolverConvergence r;
            sc::computeinnerresidual(r, v, counted);
            EXPECT_EQ(r.inner_cell, win) << c.what << ", " << threads << " threads";
            if (std::isnan(best)) {
                EXPECT_TRUE(std::isnan(r.inner_residual)) << c.what;
            }
            else EXPECT_EQ(r.inner_residual, best) << c.what << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(before);
}

TEST(SolverConvergence, ResetAndTrimmedCorrection) {
    sc::SolverConvergence r;
    r.num_iter = 4;
    r.restored = true;
    sc::initsolverconvergence(r);
    EXPECT_EQ(r.inner_residual, 1.7976931348623157e308);
    EXPECT_EQ(r.outer_correction, 1.7976931348623157e308);
    EXPECT_EQ(r.outer_correction_trimmed, 1.7976931348623157e308);
    EXPECT_EQ(r.num_iter, 0);
    EXPECT_FALSE(r.restored);

    const Array1<double> bottom{10.0, 10.0};
    // cell 1 goes from 1.0 below its bottom to 0.5 above: trimmed 0.5, plain 1.5
    sc::computeoutercorrection(r, Array1<double>{1.5, 0.2}, Array1<bool>{true, true});
    sc::computeoutercorrectiontrimmed(r, Array1<double>{10.5, 10.0}, Array1<double>{9.0, 10.0}, bottom);
    EXPECT_EQ(r.outer_correction_trimmed, 0.5);
    EXPECT_TRUE(r.trimmed_differs);
    // both below the bottom: trimmed 0
    sc::computeoutercorrectiontrimmed(r, Array1<double>{9.5, 10.0}, Array1<double>{8.0, 10.0}, bottom);
    EXPECT_EQ(r.outer_correction_trimmed, 0.0);
    EXPECT_TRUE(r.trimmed_differs);
    // nothing counted: cell 0, all measures 0, not differing
    sc::computeoutercorrection(r, Array1<double>{1.0}, Array1<bool>{false});
    EXPECT_EQ(r.outer_correction_trimmed, 0.0);
    sc::computeoutercorrectiontrimmed(r, bottom, bottom, bottom);
    EXPECT_FALSE(r.trimmed_differs);
    sc::SolverConvergence copy;
    sc::copysolverconvergence(r, copy);
    EXPECT_EQ(copy.outer_cell, 0);
    EXPECT_EQ(copy.outer_correction, 0.0);
}
