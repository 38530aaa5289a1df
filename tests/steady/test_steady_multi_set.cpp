// Momentum computations on sections with several station-elevation sets (a deck or
// lid over the ground). Truths: the specific force Q^2/(gA) + b y^2/2 and critical
// depth (q^2/g)^(1/3) of a rectangle, and the mean bed of a rectangle (its invert).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "hydraulics/hydpar.h"
#include "steady/steady_momentum.h"
#include "hydraulics/steady_momentum_ws.h"
#include "test_util.h"
#include "hydraulics/xs_fixture.h"

namespace wep {
namespace {

constexpr double g_us = 32.174;

double rect_force(double b, double q, double y) { return q * q / (g_us * b * y) + b * y * y / 2; }

}  // namespace

// Subcritical water surface for a specific force at 500 cfs on a 40 ft rectangle under
// a bridge deck (underside at 4; the sets reach up to 20).
// (1) The target of depth 3 (below the deck, so the plain rectangle) is found within
// 0.01 ft. (2) The search is bracketed between critical depth (1.693 ft) and the top
// of the sets (20) from the start: with a bracket tolerance wider than that span the
// first trial, their midpoint, ends the search even from a start above the top.
// (3) A target above the specific force at the top of the sets is still found (the
// top does not close the bracket), not reported converged at the top.
TEST(SteadyMultiSet, WaterSurfaceFromMomentumOnADeckedSection) {
    const double b = 40, q = 500;
    const double yc = std::cbrt(q * q / (g_us * b * b));
    job_c jc;
    step_recs s;
    s.xs = test::bridge_deck_rectangle();
    s.nd.q = static_cast<float>(q);
    ASSERT_EQ(s.xs->elmin.w(elpos::el_max), 20.0f);

    const float target = static_cast<float>(rect_force(b, q, 3.0));
    const ws_fr_m_result r = ws_fr_m(jc, static_cast<float>(q), target, 25.0f, 0.001f, 0.0001f, true, s);
    EXPECT_TRUE(r.converged);
    EXPECT_ABS(r.wsel, 3.0, 0.01);

    const ws_fr_m_result wide = ws_fr_m(jc, static_cast<float>(q), target, 25.0f, 30.0f, 0.0f, true, s);
    EXPECT_TRUE(wide.converged);
    EXPECT_ABS(wide.wsel, (yc + 20.0) / 2, 0.01);

    xs_ctl xc;
    auto o = test::make_result();
    hydpar(20.0f, static_cast<float>(q), *s.xs, xc, *o);
    const float sf_top = o->sf_mom(1);
    hydpar(24.0f, static_cast<float>(q), *s.xs, xc, *o);
    const float high = o->sf_mom(1);
    ASSERT_GT(high, sf_top);
    const ws_fr_m_result above = ws_fr_m(jc, static_cast<float>(q), high, 10.0f, 0.001f, 0.0001f, true, s);
    EXPECT_TRUE(above.converged);
    EXPECT_ABS(above.wsel, 24.0, 0.01);
    EXPECT_REL(s.o->sf_mom(1), high, 1e-4);
}

// Momentum-balance properties of a 10 ft box under a lid at 4 ft (n 0.03): with the
// water at 8 the lid set is in use (area 40, perimeter 44) and the conveyance comes
// from it, while the mean bed is the box's invert 0 (ground set alone: 8 - 80/10);
// below the lid (water at 3) the same holds of the plain rectangle. Divisor 2 halves
// area and conveyance only; the result record keeps the full computation.
TEST(SteadyMultiSet, MeanBedOfALiddedSectionComesFromTheGroundSet) {
    auto xs = test::lidded_box();
    auto o = test::make_result();
    auto ground = test::make_result();
    struct c {
        float z;
        double area, wp;
        int regime;
    };
    for (const c& k : {c{8.0f, 40, 44, 2}, c{3.0f, 30, 16, 1}}) {
        xs_ctl xc;
        const j_m_props_result p = j_m_props(k.z, 100.0f, 2.0f, *xs, xc, *o, *ground);
        EXPECT_ABS(p.bed, 0.0, 1e-4) << k.z;
        EXPECT_REL(p.a, k.area / 2, 1e-6) << k.z;
        EXPECT_REL(p.k, test::manning_k(0.03, k.area, k.wp) / 2, 1e-5) << k.z;
        EXPECT_EQ(xc.regime, k.regime) << k.z;
        EXPECT_REL(o->hp.area(1), k.area, 1e-6) << k.z;
    }
}

}  // namespace wep
