// Network unknowns, skyline store and running extremes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/markers.h"
#include "core/run_stop.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;
namespace cc = wep::mod_ccomp;

namespace {
// A 4-row profile: tridiagonal band, plus an extra column 4 in row 1 whose fill-in
// lands in row 2 (column 4 upper height 3). asky layout by columns:
//   (1,1) | (1,2) (2,2) (2,1) | (2,3) (3,3) (3,2) | (1,4) (2,4) (3,4) (4,4) (4,3)
void set_profile() {
    mod_cbnd::nrow = 4;
    cc::md_ccomp_init_nrow(4);
    const int il[] = {0, 1, 1, 1}, ih[] = {0, 1, 1, 3}, id[] = {1, 3, 6, 11}, ir[] = {1, 2, 1, 0},
              rw[] = {1, 2, 2, 2};
    for (int j = 1; j <= 4; ++j) {
        cc::ileft(j) = il[j - 1];
        cc::ihigh(j) = ih[j - 1];
        cc::idia(j) = id[j - 1];
        cc::iright(j) = ir[j - 1];
        cc::icsprw(j) = rw[j - 1];
    }
    cc::ncidx = 3;
    cc::md_ccomp_init_ncidx();
    cc::icidx(1) = 1;
    cc::icidx(2) = 2;
    cc::icidx(3) = 2;
    cc::ncsp = 1;
    cc::md_ccomp_init_ncsp();
    cc::icsp(1) = 4;
    cc::md_ccomp_init_b(4);
    cc::md_ccomp_init_nsky(cc::idia(4) + cc::ileft(4));
    cc::sky_clear();
}

void put_dense(const float a[4][4]) {
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            if (a[i - 1][j - 1] != 0.0f) cc::skyput(a[i - 1][j - 1], i, j);
}
}  // namespace

// Element positions; truth: the layout drawn above.
TEST(Skyline, PositionsFollowTheProfile) {
    set_profile();
    EXPECT_EQ(cc::sky_position(1, 1), 1);
    EXPECT_EQ(cc::sky_position(1, 2), 2);
    EXPECT_EQ(cc::sky_position(2, 2), 3);
    EXPECT_EQ(cc::sky_position(2, 1), 4);
    EXPECT_EQ(cc::sky_position(3, 2), 7);
    EXPECT_EQ(cc::sky_position(1, 4), 8);
    EXPECT_EQ(cc::sky_position(2, 4), 9);
    EXPECT_EQ(cc::sky_position(4, 4), 11);
    EXPECT_EQ(cc::sky_position(4, 3), 12);
    EXPECT_EQ(cc::sky_position(1, 3), 0);  // outside
    EXPECT_EQ(cc::sky_position(4, 1), 0);
    EXPECT_EQ(cc::asky.size(), 12);
    cc::skyput(2.5f, 2, 4);
    cc::skyadd(1.0f, 2, 4);
    EXPECT_EQ(cc::asky(9), 3.5f);
    EXPECT_EQ(cc::skyget(1, 3), 0.0f);
}

// An element outside the profile (a table file whose profile does not fit the network's
// equations) stops the run instead of writing outside the store; the store is untouched.
TEST(Skyline, WriteOutsideTheProfileStops) {
    set_profile();
    test::CaptureOutput out;
    EXPECT_THROW(cc::skyput(1.0f, 1, 3), RunStop);
    EXPECT_THROW(cc::skyadd(1.0f, 4, 1), RunStop);
    EXPECT_THROW(cc::skyput(1.0f, 5, 5), RunStop);
    EXPECT_NE(out.text().find("holds no element at row 1, column 3"), std::string::npos) << out.text();
    for (long p = 1; p <= cc::asky.ubound(); ++p) EXPECT_EQ(cc::asky(p), 0.0f);
}

// A small system solved by the reference elimination; truth: b built from the known
// solution x = (1, 2, 3, 4) by hand.
TEST(Skyline, SolvesSystemWithFillIn) {
    set_profile();
    const float a[4][4] = {{4, 1, 0, 2}, {1, 4, 1, 0}, {0, 1, 4, 1}, {0, 0, 1, 4}};
    put_dense(a);
    cc::b(1) = 14;
    cc::b(2) = 12;
    cc::b(3) = 18;
    cc::b(4) = 19;
    ASSERT_TRUE(cc::sky_solve());
    for (int i = 1; i <= 4; ++i) EXPECT_ABS(cc::dd(i), i, 1e-5) << "row " << i;
}

// A zero pivot is a failed solution (NaN), and a zero right-hand side row gives 0;
// truth: the failure rule for zero pivots.
TEST(Skyline, ZeroPivotFails) {
    set_profile();
    const float a[4][4] = {{0, 1, 0, 0}, {1, 4, 1, 0}, {0, 1, 4, 1}, {0, 0, 1, 4}};
    put_dense(a);
    cc::b(1) = 1;
    EXPECT_FALSE(cc::sky_solve());
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(std::isnan(cc::dd(i)));

    // zero diagonal met only in back substitution (no element to eliminate below it)
    set_profile();
    const float c[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    put_dense(c);
    EXPECT_FALSE(cc::sky_solve());

    // a row with ileft = 0 and a zero numerator solves to 0
    set_profile();
    const float d[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}};
    put_dense(d);
    cc::b(4) = 4;
    ASSERT_TRUE(cc::sky_solve());
    EXPECT_EQ(cc::dd(1), 0.0f);
    EXPECT_EQ(cc::dd(4), 2.0f);
}

// Clearing touches the stored coefficients and the first nrow right-hand sides.
TEST(Skyline, ClearResetsStoreAndRhs) {
    set_profile();
    cc::asky.fill(3.0f);
    cc::b.fill(3.0f);
    cc::sky_clear();
    for (long p = 1; p <= cc::asky.ubound(); ++p) EXPECT_EQ(cc::asky(p), 0.0f);
    for (long r = 1; r <= 4; ++r) EXPECT_EQ(cc::b(r), 0.0f);
}

// Allocation and initial values; truth: the initial-value table.
TEST(NetworkUnknowns, InitialValues) {
    cc::md_ccomp_init_ncs(6, 4, 2);
    EXPECT_EQ(cc::z.size(), 4);
    EXPECT_EQ(cc::zmax.size(), 6);
    EXPECT_EQ(cc::zsamax.size(), 2);
    EXPECT_EQ(cc::dz(4), 0.0f);
    EXPECT_EQ(cc::q_prev_a(1), 0.0f);
    EXPECT_EQ(cc::zmax(6), -3.4e38f);
    EXPECT_EQ(cc::stage_at_qmax(1), -3.4e38f);
    EXPECT_EQ(cc::qmin_a(3), 3.4e38f);
    EXPECT_EQ(cc::zsamin(2), 3.4e38f);
    cc::md_ccomp_init_nsa(0);
    EXPECT_EQ(cc::irowzsa.size(), 0);
    cc::md_ccomp_init_nsa(3);
    EXPECT_EQ(cc::irowzsa(3), 0);
    cc::md_dq_error_fix_init(4);
    EXPECT_TRUE(cc::is_dq_error_fix);
    EXPECT_EQ(cc::dq_error_fix_a(4), 0.0f);
}

// Extremes: warm-up leaves them, t = 0 updates, strictly larger only, NaN and huge
// values never qualify; truth: the extremes rules.
TEST(NetworkUnknowns, ExtremesRules) {
    cc::md_ccomp_init_ncs(3, 3, 1);
    for (int n = 1; n <= 3; ++n) {
        cc::z(n) = 10.0f * n;
        cc::q(n) = 100.0f * n;
        cc::vch(n) = 1.0f * n;
        cc::xstw(n) = 50.0f;
    }
    cc::t = -0.5f;
    cc::update_extremes(3);
    EXPECT_EQ(cc::zmax(1), -3.4e38f);

    cc::t = 0.0f;
    cc::update_extremes(3);
    EXPECT_EQ(cc::zmax(2), 20.0f);
    EXPECT_EQ(cc::flow_at_zmax(2), 200.0f);
    EXPECT_EQ(cc::twmax(2), 50.0f);
    EXPECT_EQ(cc::zmin_a(2), 20.0f);
    EXPECT_EQ(cc::stage_at_qmax(3), 30.0f);
    EXPECT_EQ(cc::stage_at_vmin(1), 10.0f);

    cc::t = 1.0f;
    cc::z(2) = 20.0f;  // equal: time stays at 0
    cc::z(1) = std::nanf("");
    cc::q(3) = 2e30f;  // too large
    cc::vch(3) = 5.0f;
    cc::update_extremes(3);
    EXPECT_EQ(cc::time_at_zmax(2), 0.0f);
    EXPECT_EQ(cc::zmax(1), 10.0f);
    EXPECT_EQ(cc::qmax(3), 300.0f);
    EXPECT_EQ(cc::vmax(3), 5.0f);
    EXPECT_EQ(cc::time_at_vmax(3), 1.0f);
    EXPECT_EQ(cc::flow_at_vmax(3), 2e30f);

    Array1<float> zsa(1);
    zsa(1) = std::nanf("");
    cc::update_extremes_sa(zsa);
    EXPECT_EQ(cc::zsamax(1), -3.4e38f);
    zsa(1) = 7.0f;
    cc::update_extremes_sa(zsa);
    EXPECT_EQ(cc::zsamax(1), 7.0f);
    EXPECT_EQ(cc::zsamin(1), 7.0f);
    EXPECT_EQ(cc::time_at_zsamin(1), 1.0f);
}

// Profile validation: the consistent profile passes; each kind of fault is named;
// truth: faults planted by hand in the profile drawn above.
TEST(Skyline, ProfileValidation) {
    set_profile();
    cc::md_ccomp_init_ncs(4, 4, 0);
    cc::md_ccomp_init_nsa(1);
    EXPECT_EQ(cc::sky_profile_problem(), "");

    struct Fault {
        const char* what;
        void (*plant)();
    };
    const Fault faults[] = {
        {"diagonal", [] { cc::idia(3) = 5; }},
        {"left width", [] { cc::ileft(2) = 2; }},
        {"band width", [] { cc::iright(4) = 1; }},
        {"elimination fills", [] { cc::iright(2) = 1; }},  // fill-in at (2,4) not among row 2's columns
        {"extra column", [] { cc::icsp(1) = 2; }},
        {"list start", [] { cc::icidx(2) = 5; }},
        {"row number", [] { cc::irowzsa(1) = 5; }},
        {"shorter", [] { cc::md_ccomp_init_nsky(11); }},
    };
    for (const auto& f : faults) {
        set_profile();
        cc::md_ccomp_init_nsa(1);
        f.plant();
        const std::string p = cc::sky_profile_problem();
        EXPECT_NE(p.find(f.what), std::string::npos) << f.what << " -> '" << p << "'";
    }
}
