// The property computation and the critical-depth search allocate nothing per
// call once their scratch has grown: counted through the global allocation
// functions of this test program, after one warm-up call.
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "model_services/xs_elev_summary.h"
#include "alloc_counter.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

using test::make_result;
using test::make_section;

// Allocations made by f.
template <class F>
long count_allocs(F&& f) {
    return test::alloc_counter::during(f);
}

// A trapezoid with overbanks, banks at 20 and 80.
std::unique_ptr<xs_i> compound() {
    return make_section({{0, 10}, {20, 4}, {35, 0}, {65, 0}, {80, 4}, {100, 10}},
                        {{0, 0.06f}, {20, 0.03f}, {80, 0.06f}}, 20, 80);
}

// Ice of different thickness by subsection (the per-subsection path inserts bank
// points and evaluates the top of the ice as well).
TEST(HotPathAllocations, PropertiesUnderIceBySubsection) {
    auto xs = compound();
    xs->ice.is_ice = true;
    xs->ice.is_thick(1) = xs->ice.is_thick(2) = xs->ice.is_thick(3) = true;
    xs->ice.thick(1) = 0.5f;
    xs->ice.thick(2) = 1.0f;
    xs->ice.thick(3) = 0.5f;
    xs->ice.sg = 0.9f;
    for (int k = 5; k <= 8; ++k) xs->ice.val(k) = 0.03f;
    auto o = make_result();
    xs_ctl xc;
    hydpar(6.0f, 500.0f, *xs, xc, *o);
    ASSERT_FALSE(o->is_dry);
    EXPECT_EQ(count_allocs([&] { hydpar(6.0f, 500.0f, *xs, xc, *o); }), 0);
    EXPECT_EQ(count_allocs([&] { hydpar(7.5f, 800.0f, *xs, xc, *o); }), 0);
    // With a clip-out stretch the subsection lists are merged with the clip list.
    xs->clip.is_on = true;
    xs->clip.num = 1;
    xs->clip.sta_beg(1) = 0.0f;
    xs->clip.sta_end(1) = 5.0f;
    hydpar(6.0f, 500.0f, *xs, xc, *o);
    EXPECT_EQ(count_allocs([&] { hydpar(6.0f, 500.0f, *xs, xc, *o); }), 0);
}

// Plain section with a flow distribution requested.
TEST(HotPathAllocations, PropertiesWithFlowDistribution) {
    auto xs = compound();
    xs->q_dist.num = 4;
    for (int i = 1; i <= 5; ++i) xs->q_dist.sta(i) = 25.0f * static_cast<float>(i - 1);
    auto o = make_result();
    xs_ctl xc;
    xc.is_q_dist = true;
    hydpar(6.0f, 500.0f, *xs, xc, *o);
    EXPECT_EQ(count_allocs([&] { hydpar(6.0f, 500.0f, *xs, xc, *o); }), 0);
}

// A lidded section (a box whose lid underside lies at 4), below, at and above the lid;
// a section with levees and an ineffective area (break elevations in the search).
TEST(HotPathAllocations, LiddedAndBrokenSections) {
    auto box = test::lidded_box();
    auto o = make_result();
    for (float ws : {3.0f, 4.0f, 6.0f}) {
        xs_ctl xc;
        hydpar(ws, 100.0f, *box, xc, *o);
        EXPECT_EQ(count_allocs([&] { hydpar(ws, 100.0f, *box, xc, *o); }), 0) << ws;
    }
    auto lev = compound();
    test::left_levee(*lev, 15, 6);
    test::one_ineffective_block(*lev, 80, 100, 7);
    se_elmin(*lev, -1.0e38f, 1.0e38f, lev->elmin);
    crit_ctl ci;
    crit_o co;
    flag_set fl;
    u_crit_o(co);
    critws(900.0f, ci, *lev, co, *o, fl);
    EXPECT_EQ(count_allocs([&] {
                  u_crit_o(co);
                  critws(900.0f, ci, *lev, co, *o, fl);
              }),
              0);
}

// A pilot channel cut below the bed, and pier debris on a section.
TEST(HotPathAllocations, PilotChannelAndDebris) {
    auto xs = compound();
    xs->pilot.is_pilot = true;
    xs->pilot.n_pilot = 0.02f;
    xs->pilot.width = 4.0f;
    xs->pilot.el = -2.0f;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    auto o = make_result();
    for (float ws : {-1.0f, 3.0f}) {
        xs_ctl xc;
        hydpar(ws, 50.0f, *xs, xc, *o);
        EXPECT_EQ(count_allocs([&] { hydpar(ws, 50.0f, *xs, xc, *o); }), 0) << ws;
    }
    auto deb = compound();
    deb->se_set(2) = deb->se;
    deb->p_debris.is_on = true;
    deb->p_debris.num = 1;
    deb->p_debris.sta(1) = 50;
    deb->p_debris.val_2(1) = 2;
    deb->p_debris.half_width(1) = 5;
    deb->p_debris.el_beg(1) = 0;
    xs_ctl xc;
    hydpar(6.0f, 500.0f, *deb, xc, *o);
    EXPECT_EQ(count_allocs([&] { hydpar(6.0f, 500.0f, *deb, xc, *o); }), 0);
}

// The critical-depth search by sampling (no trace asked) and by the parabolic method.
TEST(HotPathAllocations, CriticalDepthSearchWithoutTrace) {
    auto xs = compound();
    auto o = make_result();
    for (bool par : {false, true}) {
        crit_ctl ci;
        ci.is_par = par;
        crit_o co;
        flag_set fl;
        u_crit_o(co);
        critws(400.0f, ci, *xs, co, *o, fl);
        ASSERT_TRUE(is_defined(co.wsel));
        EXPECT_EQ(count_allocs([&] {
                      u_crit_o(co);
                      critws(400.0f, ci, *xs, co, *o, fl);
                  }),
                  0)
            << "parabolic " << par;
    }
}

}  // namespace
}  // namespace wep
