// Four-point implicit reach rows: still water and uniform flow are steady states of
// the scheme over many steps (truth: the initial state, Manning's normal depth), the
// scheme conserves volume (truth: the exact prismatic volume against the boundary
// inflow), the matrix holds the derivatives of the residual (truth: finite
// differences of b), and the loss slope, exact continuity and stability factors
// follow their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/run_stop.h"
#include "network/gate_helpers.h"
#include "network/network_properties.h"
#include "network/network_segment_rows.h"
#include "network/reach_fixture.h"
#include "test_util.h"

using namespace wep;
using namespace wep::mod_ccomp;
using wep::test::reach_setup;

namespace {

void set_state(const reach_setup& s, const std::vector<float>& depth, float flow) {
    for (int k = 1; k <= s.n; ++k) {
        z(k) = s.invert(k) + depth[static_cast<std::size_t>(k - 1)];
        q(k) = flow;
        dz(k) = 0.0f;
        dq(k) = 0.0f;
    }
}

// A reach of four sections of the 20 ft rectangle, set up with its controls' store.
reach_setup rectangle_of_four_sections() {
    reach_setup s;
    s.n = 4;
    s.ch.side = 0.0;
    test::setup_reach(s);
    segment_controls_prepare();
    return s;
}

// The segment rows of the reach (matrix and right-hand side) at 2 ft depth and flow `flow`,
// estimates of the flow's change `change_per_point` k at point k (2k unless given), at iteration
// `iteration` of the step ending at step_end.
std::vector<float> rows_at_depth_2ft(const reach_setup& s, float flow, int32_t iteration, double step_end,
                                     float change_per_point = 2.0f) {
    set_state(s, std::vector<float>(static_cast<std::size_t>(s.n), 2.0f), flow);
    for (int k = 1; k <= s.n; ++k) dq(k) = change_per_point * static_cast<float>(k);
    mod_ccomp::iter_last_time_step = iteration;
    sky0(asky, idia(2 * s.n) + ileft(2 * s.n), b, 2 * s.n);
    const step_clock clock{.dt_sec = c_job_cont.dt_sec, .d_t_end = step_end};
    matrix_reach_seg(rows_context_of(clock), 1, s.n);
    std::vector<float> v(asky.begin(), asky.end());
    v.insert(v.end(), b.begin(), b.end());
    return v;
}

}  // namespace

// Still water over a sloping bed with no inflow stays still for many steps.
TEST(Assembly, StillWaterStaysStill) {
    reach_setup s;
    test::setup_reach(s);
    for (int k = 1; k <= s.n; ++k) {
        z(k) = 105.0f;
        q(k) = 0.0f;
    }
    for (int step = 0; step < 200; ++step) ASSERT_GE(test::newton_step(s, 0.0f, 105.0f), 0) << step;
    for (int k = 1; k <= s.n; ++k) {
        EXPECT_ABS(z(k), 105.0, 1e-4);
        EXPECT_ABS(q(k), 0.0, 1e-3);
    }
}

// Uniform flow at Manning's normal depth stays uniform (depth within 0.2%, flow within
// 0.1%) for implicit weights 1 and 0.6, and every residual of the initial state is
// small, so the first iteration already meets the tolerance.
TEST(Assembly, UniformFlowStaysUniform) {
    for (float theta : {1.0f, 0.6f}) {
        reach_setup s;
        s.theta = theta;
        test::setup_reach(s);
        const float flow = 800.0f;
        const double yn = s.ch.normal_depth(flow, s.s0);
        set_state(s, std::vector<float>(s.n, static_cast<float>(yn)), flow);
        const float z_dn = s.invert(s.n) + static_cast<float>(yn);
        for (int step = 0; step < 300; ++step) ASSERT_GE(test::newton_step(s, flow, z_dn), 0) << step;
        for (int k = 1; k <= s.n; ++k) {
            EXPECT_REL(z(k) - s.invert(k), yn, 2e-3) << "theta " << theta << " node " << k;
            EXPECT_REL(q(k), flow, 1e-3) << "theta " << theta << " node " << k;
        }
    }
}

// Volume balance of a flood wave through a rectangular reach: the stored volume
// changes by the inflow minus the outflow at the implicit level, within 1e-4 of the
// inflow volume (the Newton tolerance bounds the rest).
TEST(Assembly, FloodWaveConservesVolume) {
    reach_setup s;
    s.ch.side = 0.0;
    s.theta = 0.6f;
    s.dt_sec = 120.0f;
    test::setup_reach(s);
    c_iter.tol_ws = 1e-5f;
    c_iter.iter_max = 40;
    const double yn = s.ch.normal_depth(200.0, s.s0);
    set_state(s, std::vector<float>(s.n, static_cast<float>(yn)), 200.0f);
    const float z_dn = s.invert(s.n) + static_cast<float>(yn) + 0.5f;
    auto volume = [&]() {
        double v = 0.0;
        for (int k = 1; k < s.n; ++k)
            v += s.dx * 0.5 * (s.ch.area(z(k) - s.invert(k)) + s.ch.area(z(k + 1) - s.invert(k + 1)));
        return v;
    };
    const double v0 = volume();
    double net = 0.0, inflow = 0.0;
    for (int step = 0; step < 120; ++step) {
        const double t = step / 120.0;
        const float q_up = static_cast<float>(200.0 + 800.0 * std::sin(M_PI * t) * std::sin(M_PI * t));
        const float q1 = q(1), qn = q(s.n);
        ASSERT_GE(test::newton_step(s, q_up, z_dn), 0) << step;
        const double q1e = q1 + s.theta * (q(1) - q1), qne = qn + s.theta * (q(s.n) - qn);
        net += (q1e - qne) * s.dt_sec;
        inflow += q1e * s.dt_sec;
    }
    EXPECT_ABS(volume() - v0, net, 1e-4 * inflow);
}

// The stored derivatives equal finite differences of the residual (b = -residual):
// the continuity rows with the full equations, the momentum rows with the inertia
// terms switched off by the Froude reduction and the arithmetic-mean friction slope
// (the terms the scheme linearises exactly). Rectangular channel, equal lengths.
TEST(Assembly, MatrixHoldsTheResidualDerivatives) {
    reach_setup s;
    s.n = 5;
    s.ch.side = 0.0;
    s.theta = 0.7f;
    test::setup_reach(s);
    mod_un_con::is_use_froude_reduction = true;
    mod_un_con::max_froude = 1e-6f;
    mod_un_con::m_power_froude = 2.0f;
    mod_un_con::fr_ratio = 0.5f;
    mod_tepo::sftype = 2;
    const std::vector<float> depth = {6.0f, 5.6f, 5.3f, 5.1f, 5.0f};
    set_state(s, depth, 600.0f);
    for (int k = 1; k <= s.n; ++k) {
        q(k) = 600.0f - 20.0f * static_cast<float>(k);
        dq(k) = 5.0f * static_cast<float>(k);
        dz(k) = 0.02f * static_cast<float>(k);
    }
    auto rows = [&]() {
        sky0(asky, idia(2 * s.n) + ileft(2 * s.n), b, 2 * s.n);
        matrix_reach_seg(rows_context_of(step_clock{.dt_sec = c_job_cont.dt_sec}), 1, s.n);
        return std::vector<float>(b.begin(), b.end());
    };
    const std::vector<float> b0 = rows();
    std::vector<float> jac(asky.begin(), asky.end());
    const std::vector<float> asky0 = jac;
    int compared = 0;
    for (int k = 1; k <= s.n; ++k) {
        for (int which = 0; which < 2; ++which) {
            const int col = 2 * k - 1 + which;
            const float eps = which == 0 ? 0.5f : 0.002f;
            (which == 0 ? dq(k) : dz(k)) += eps;
            const std::vector<float> b1 = rows();
            (which == 0 ? dq(k) : dz(k)) -= eps;
            for (int r = 2; r <= 2 * s.n - 1; ++r) {
                if (sky_position(r, col) == 0) continue;
                const double fd = -(static_cast<double>(b1[static_cast<std::size_t>(r - 1)]) - b0[static_cast<std::size_t>(r - 1)]) / eps;
                const double m = asky0[static_cast<std::size_t>(sky_position(r, col) - 1)];
                EXPECT_TRUE(test::near(m, fd, 0.02, 1e-5)) << "row " << r << " column " << col << ": " << m << " vs " << fd;
                if (m != 0.0) ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 32);  // four non-zero entries in each of the 8 segment rows
}

// A lateral inflow already in b of a continuity row is divided by the segment length
// with the flow difference.
TEST(Assembly, LateralInflowIsScaledWithTheContinuityRow) {
    reach_setup s;
    s.n = 3;
    test::setup_reach(s);
    set_state(s, std::vector<float>(3, 4.0f), 0.0f);
    sky0(asky, idia(6) + ileft(6), b, 6);
    b(2) = 50.0f;
    matrix_reach_seg(rows_context_of(step_clock{.dt_sec = c_job_cont.dt_sec}), 1, 3);
    EXPECT_REL(b(2), 50.0 / s.dx, 1e-5);
    EXPECT_REL(dxequiv(1), s.dx, 1e-6);
    // Zero flow: the replacement flows keep every term finite; momentum coefficient 1.
    for (int r = 1; r <= 6; ++r) EXPECT_TRUE(std::isfinite(b(r))) << r;
    EXPECT_TRUE(std::isfinite(skyget(3, 1)));
}

// Contraction (V2 > V1) and expansion loss slopes and the minor loss (formulas of the
// loss slope with g = 32.174).
TEST(Assembly, LossSlopeTerms) {
    reach_setup s;
    s.n = 3;
    test::setup_reach(s);
    mod_un_data::is_use_contraction_expansion = true;
    mod_un_data::coef_un_ics_a.allocate(3, 2);
    mod_un_data::minor_loss_ics_a.allocate_fill(1, 3, 0.0f);
    mod_un_data::coef_un_ics_a(2, 1) = 0.1f;
    mod_un_data::coef_un_ics_a(2, 2) = 0.3f;
    const double g2 = 2.0 * 32.174, dxe = 400.0;
    matrix_slope_values c = matrix_slope(2, 2.0f, 3.0f, 400.0f);
    EXPECT_REL(c.svh, (9.0 - 4.0) * 0.1 / (g2 * dxe), 1e-6);
    EXPECT_EQ(c.svh1, 0.0f);
    EXPECT_REL(c.svh2, 2.0 * c.svh, 1e-6);
    matrix_slope_values e = matrix_slope(2, 3.0f, 2.0f, 400.0f);
    EXPECT_REL(e.svh, (9.0 - 4.0) * 0.3 / (g2 * dxe), 1e-6);
    EXPECT_REL(e.svh1, 2.0 * 0.3 * 9.0 / (g2 * dxe), 1e-6);
    EXPECT_REL(e.svh2, -2.0 * 0.3 * 4.0 / (g2 * dxe), 1e-6);
    mod_un_data::is_use_contraction_expansion = false;
    mod_un_data::is_minor_loss = true;
    mod_un_data::minor_loss_ics_a(2) = 0.5f;
    matrix_slope_values m = matrix_slope(2, 3.0f, 2.0f, 400.0f);
    EXPECT_REL(m.svh, 4.0 * 0.5 / (g2 * dxe), 1e-6);
    EXPECT_EQ(m.svh1, 0.0f);
    EXPECT_REL(m.svh2, 2.0 * m.svh, 1e-6);
    mod_un_data::is_minor_loss = false;
}

// Water running up a reach at a segment's upper end over a still lower end (zero flow there, or
// a flow within the zero flow's 1e-10 stand-in either way),
// with a contraction coefficient on the segment: the velocity heads of the loss slope are flat
// in the lower end's flow at zero, and so is every other term of the momentum residual but the
// flow's change over the step, 1/(2 dt) per unit of the change (by hand, and by the residual's
// change for a small flow there). The flow column of the still end is that, the other columns
// finite.
TEST(Assembly, MomentumRowAtAStillEndTakesTheLossSlopeFlatInItsFlow) {
    reach_setup s;
    s.n = 3;
    s.ch.side = 0.0;
    test::setup_reach(s);
    mod_tepo::sftype = 2;
    mod_un_data::is_use_contraction_expansion = true;
    mod_un_data::coef_un_ics_a.allocate(3, 2);
    for (int i = 1; i <= 3; ++i) {
        mod_un_data::coef_un_ics_a(i, 1) = 0.3f;
        mod_un_data::coef_un_ics_a(i, 2) = 0.5f;
    }
    for (const float still : {0.0f, 4e-11f, -4e-11f}) {
        SCOPED_TRACE(still);
        set_state(s, std::vector<float>(3, 2.0f), 0.0f);
        q(1) = -60.0f;  // up the reach at 1.5 ft/s over the 40 ft2 of the 2 ft depth
        q(2) = still;
        auto rows = [&] {
            sky0(asky, idia(6) + ileft(6), b, 6);
            matrix_reach_seg(rows_context_of(step_clock{.dt_sec = c_job_cont.dt_sec}), 1, 3);
            return std::vector<float>(b.begin(), b.end());
        };
        const std::vector<float> b0 = rows();
        // the momentum row of the first segment (row 3): columns Q1, Z1, Q2, Z2 = 1..4
        const float q2_column = skyget(3, 3);
        for (int col = 1; col <= 4; ++col) EXPECT_TRUE(std::isfinite(skyget(3, col))) << col;
        const double by_hand = 1.0 / (2.0 * s.dt_sec);
        EXPECT_REL(q2_column, by_hand, 1e-4);
        const float eps = 0.01f;
        dq(2) = eps;
        const std::vector<float> b1 = rows();
        dq(2) = 0.0f;
        const double fd = -(static_cast<double>(b1[2]) - b0[2]) / eps;
        EXPECT_REL(q2_column, fd, 1e-3);
    }
    mod_un_data::is_use_contraction_expansion = false;
}

TEST(Assembly, ExactContinuityForcesEqualFlows) {
    reach_setup s;
    s.n = 3;
    s.theta = 0.6f;
    test::setup_reach(s);
    q(1) = 100.0f;
    dq(1) = 10.0f;
    q(2) = 90.0f;
    dq(2) = 5.0f;
    skycpt(2, 9.0f, 9.0f, 9.0f, 9.0f);
    exact_continuity(1);
    const sky_row4 r = skycgt(2);
    EXPECT_FLOAT_EQ(r.a, -0.6f);
    EXPECT_EQ(r.b, 0.0f);
    EXPECT_FLOAT_EQ(r.c, 0.6f);
    EXPECT_EQ(r.d, 0.0f);
    EXPECT_FLOAT_EQ(b(2), (100.0f + 0.6f * 10.0f) - (90.0f + 0.6f * 5.0f));
}

TEST(Assembly, ZeroLengthSegmentStops) {
    test::CaptureOutput out;
    reach_setup s;
    s.n = 3;
    test::setup_reach(s);
    set_state(s, std::vector<float>(3, 4.0f), 100.0f);
    mod_cxs::slgch(2) = 0.0f;
    mod_cxs::slgv(2) = 0.0f;
    sky0(asky, idia(6) + ileft(6), b, 6);
    EXPECT_THROW(matrix_reach_seg(rows_context_of(step_clock{.dt_sec = c_job_cont.dt_sec}), 1, 3), RunStop);
    EXPECT_NE(out.text().find("lengths"), std::string::npos);
}

TEST(Assembly, StabilityFactorsTakeDefaultsForNonPositiveValues) {
    varo_ibc::msp = 1;
    mod_ibc::nibc = 1;
    varo_ibc::alloc_ibc();
    varo_ibc::ibc_con(1).table_pt = 1;
    varo_ibc::sp(1)(1013) = 2.5f;
    varo_ibc::sp(1)(1014) = 0.0f;
    varo_ibc::sp(1)(1015) = -1.0f;
    c_job_cont.wfx_def = 1.0f;
    c_job_cont.wfstab_def = 3.0f;
    c_job_cont.sfstab_def = 1.5f;
    const stab_factor_values f = stab_factors(1);
    EXPECT_EQ(f.dwfx, 2.5f);
    EXPECT_EQ(f.dwfstab, 3.0f);
    EXPECT_EQ(f.dsfstab, 1.5f);
    mod_ibc::nibc = 0;
}

// The rows keep their form through a step's iterations: the plan's inertia reduction is set
// at the step's first iteration and held (truth: the rows of the same state with the
// reduction that state's own Froude numbers give, at a first iteration, and with the
// reduction of the first iteration's state, which is nil: max_froude under its Froude
// numbers). Rectangular channel at 2 ft depth, Froude numbers 1.2 at the first iteration
// and 0.6 at the second.
TEST(Assembly, InertiaReductionHeldThroughTheStep) {
    const reach_setup s = rectangle_of_four_sections();
    mod_un_con::is_use_froude_reduction = true;
    mod_un_con::max_froude = 1.0f;
    mod_un_con::m_power_froude = 4.0f;
    mod_un_con::fr_ratio = 0.5f;
    const float q_crit = 320.9f;  // Froude number 1 at 2 ft in the 20 ft rectangle
    auto rows_at = [&](float flow, int32_t iteration) { return rows_at_depth_2ft(s, flow, iteration, 5.0); };
    const std::vector<float> fresh = rows_at(0.6f * q_crit, 0);
    rows_at(1.2f * q_crit, 0);
    const std::vector<float> held = rows_at(0.6f * q_crit, 1);
    mod_un_con::max_froude = 0.1f;  // the reduction of the first iteration's state: none of the inertia
    const std::vector<float> nil = rows_at(0.6f * q_crit, 0);
    EXPECT_EQ(held, nil);
    EXPECT_NE(held, fresh);
    mod_ccomp::iter_last_time_step = 0;
}

// The inertia a segment keeps is chosen at the step's first iteration from the faster end's
// Froude number, fading out towards critical flow (none left at Froude 1 and above), held
// through the step's iterations, and relaxed half way from the last step's choice. The rows
// are linear in the share of the inertia they keep, so the rows of a share of one half are the
// mean of the rows with it in full and the rows without it (truth: the same state's rows with
// the inertia in full, at a first step, and with the plan's inertia reduction taking it all:
// max_froude under its Froude numbers). Rectangular channel at 2 ft depth; Froude numbers 0.6
// (full), then 1.2 (none) at a step's first iteration, whose rows are then held for a second
// iteration at 0.6.
TEST(Assembly, InertiaFadedAtCriticalHeldThroughTheStepAndRelaxedFromStepToStep) {
    const reach_setup s = rectangle_of_four_sections();
    mod_un_con::is_use_froude_reduction = false;
    const float q_crit = 320.9f;  // Froude number 1 at 2 ft in the 20 ft rectangle
    auto rows_at = [&](float flow, int32_t iteration, double step_end) {
        return rows_at_depth_2ft(s, flow, iteration, step_end);
    };
    const std::vector<float> full = rows_at(0.6f * q_crit, 0, 1.0);
    storage_owed_at_step_end({.dt_sec = c_job_cont.dt_sec, .d_t_end = 1.0}, true);  // the step converged
    rows_at(1.2f * q_crit, 0, 2.0);                                  // none: relaxed to one half
    const std::vector<float> half = rows_at(0.6f * q_crit, 1, 2.0);  // held at one half
    mod_un_con::is_use_froude_reduction = true;
    mod_un_con::max_froude = 0.1f;
    mod_un_con::m_power_froude = 4.0f;
    mod_un_con::fr_ratio = 0.5f;
    const std::vector<float> none = rows_at(0.6f * q_crit, 0, 3.0);
    mod_un_con::is_use_froude_reduction = false;
    mod_ccomp::iter_last_time_step = 0;
    ASSERT_EQ(half.size(), full.size());
    ASSERT_EQ(none.size(), full.size());
    int moved = 0;
    for (std::size_t k = 0; k < full.size(); ++k) {
        const float mean = 0.5f * (full[k] + none[k]);
        EXPECT_NEAR(half[k], mean, 1e-5f * (std::fabs(full[k]) + std::fabs(none[k])) + 1e-9f) << "element " << k;
        if (std::fabs(full[k] - none[k]) > 1e-3f * std::fabs(full[k])) ++moved;
    }
    EXPECT_GT(moved, 0);  // the inertia terms are in the rows
}

// Between Froude numbers 0.9 and 1 at a segment's faster end the inertia it keeps fades as
// 1 - s^4, s the Froude number's share of the way from 0.9 to 1 (by hand at Fr 0.95: s = 1/2,
// 15/16 kept). Truth: the rows are linear in the share of the inertia they keep, so the faded
// rows are the rows with none plus that share of the difference to the rows with it in full,
// of the same state: in full where the step chose at Fr 0.6 and held it for a second iteration
// at Fr 0.95, none where the plan's reduction takes it all. Every point at 2 ft with the same
// flow and no change estimate: one Froude number for the whole reach.
TEST(Assembly, InertiaFadesAsOneLessTheFourthPowerOfTheWayToCritical) {
    const reach_setup s = rectangle_of_four_sections();
    mod_un_con::is_use_froude_reduction = false;
    storage_owed_at_step_end({.dt_sec = c_job_cont.dt_sec, .d_t_end = 10.0}, false);  // no step to relax from
    const auto rows_at = [&](float flow, int32_t iteration, double step_end) {
        return rows_at_depth_2ft(s, flow, iteration, step_end, 0.0f);
    };
    const double g = mod_data::gravity;
    const double q_crit = std::sqrt(g * 40.0 * 40.0 * 40.0 / 20.0);  // Froude number 1 at 2 ft in the 20 ft rectangle
    const float flow = static_cast<float>(0.95 * q_crit);
    rows_at(0.6f * static_cast<float>(q_crit), 0, 11.0);
    const std::vector<float> full = rows_at(flow, 1, 11.0);
    const std::vector<float> faded = rows_at(flow, 0, 12.0);
    mod_un_con::is_use_froude_reduction = true;
    mod_un_con::max_froude = 0.1f;
    mod_un_con::m_power_froude = 4.0f;
    mod_un_con::fr_ratio = 0.5f;
    const std::vector<float> none = rows_at(flow, 0, 13.0);
    mod_un_con::is_use_froude_reduction = false;
    mod_ccomp::iter_last_time_step = 0;
    ASSERT_EQ(faded.size(), full.size());
    ASSERT_EQ(none.size(), full.size());
    const double share = (static_cast<double>(flow) / q_crit - 0.9) / 0.1;
    const double kept = 1.0 - share * share * share * share;
    EXPECT_NEAR(kept, 15.0 / 16.0, 1e-3);
    // the share the faded rows keep, fitted over the elements the inertia moves
    double along = 0.0, square = 0.0;
    int moved = 0;
    for (std::size_t k = 0; k < full.size(); ++k) {
        const double d = static_cast<double>(full[k]) - none[k];
        if (!(std::fabs(d) > 1e-3 * std::fabs(full[k]))) continue;
        along += (static_cast<double>(faded[k]) - none[k]) * d;
        square += d * d;
        ++moved;
    }
    ASSERT_GT(moved, 0);  // the inertia terms are in the rows
    // (a linear fade would keep 1/2, one in the square 3/4, none at all 1)
    EXPECT_NEAR(along / square, kept, 2e-3);
    for (std::size_t k = 0; k < full.size(); ++k) {
        const double want = none[k] + along / square * (static_cast<double>(full[k]) - none[k]);
        EXPECT_NEAR(faded[k], want, 1e-4 * (std::fabs(full[k]) + std::fabs(none[k])) + 1e-9) << "element " << k;
    }
}
