// The friction's lean of a segment whose step starts with the tip of a backwater inside it: the
// flow running down at its upstream end and drawn back up it at its downstream end, the surface
// falling from the one to the other, both ends subcritical. Truth: the
// lean's share and the leaning friction slope worked out by hand from the ends' values (the
// measure phi = DXE (Sf1 K1'/K1 + |Sf2| K2'/K2) / (2 (1 - Fr^2)), the share
// psi = 1/(2 phi) + (1/2 - 1/4) (2/phi)^2, the slope (1 - 2 psi) Sf1 + 2 psi Sf).
#include <gtest/gtest.h>

#include <cmath>

#include "network/network_rows_context.h"
#include "network/segment_rules.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_series.h"

namespace {

using wep::segment_rules::end_state;

// An end carrying q at conveyance k (dk: dK/dz), friction slope q|q|/k^2, Froude number fr,
// standing at 188.75 ft (the downstream end's stage is set by each case).
end_state end_of(float q, float k, float dk, float fr) {
    end_state e;
    e.z = 188.75f;
    e.q = q;
    e.c = k;
    e.dc = dk;
    e.sf = q * std::fabs(q) / (k * k);
    e.fr = fr;
    e.a = 5.0f;
    e.da = 10.0f;
    return e;
}

struct tip_case {
    const char* what;
    end_state up, down;
    int iteration;     // the iteration that first meets the segment in its step
    bool warmup;       // a step of the warm-up
    bool leans;        // the friction leans upstream for the step
    float rise = -6.0f;  // the downstream end's stage over the upstream end's (ft)
    int after_warmup = 10;  // steps of the run before this one since the warm-up ended
    bool store_heads = false;  // a storage area heads the reach
};

TEST(SegmentBackwaterTip, AStepStartingWithABackwatersTipInsideTheSegmentLeansItsFrictionUpstream) {
    namespace cc = wep::mod_ccomp;
    const int saved_iteration = cc::iter_last_time_step;
    const bool saved_q2d = wep::mod_data::is_q2d;
    const int saved_method = wep::mod_tepo::sftype;
    const bool saved_warmup = wep::mod_time::is_warmup;
    const double saved_beg = wep::mod_time::d_time_step_beg, saved_dt = wep::mod_time::d_time_delta;
    namespace ud = wep::mod_un_data;
    const bool had_reaches = ud::reach_un_a.allocated();
    if (!had_reaches) ud::reach_un_a.allocate(1);
    const bool saved_store = ud::reach_un_a(1).is_us_store;
    wep::mod_time::d_time_delta = 30.0 / 3600.0;  // 30 s steps
    wep::mod_data::is_q2d = false;
    wep::mod_tepo::sftype = 2;  // the arithmetic mean of the ends' friction slopes
    wep::step_clock clock;
    const wep::rows_context cx = wep::rows_context_of(clock);
    const float dxe = 2382.0f;
    // a 5.5 cfs tributary 0.85 ft deep (K = 108 cfs, dK/dz = 212 cfs/ft: Sf = 0.00259) above a
    // pool drawn back up the segment at its downstream end
    const end_state up = end_of(5.5f, 108.0f, 212.0f, 0.25f);
    const tip_case cases[] = {
        {"pool drawn back at the downstream end", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0, false, true},
        {"pool standing still at the downstream end", up, end_of(0.0f, 600.0f, 400.0f, 0.0f), 0, false, true},
        // the warm-up's steps ease the starting profile into the run: no choice on their flows
        {"in the warm-up", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0, true, false},
        // the same state met first at a later iteration of the step: no choice is made there
        // (the rows' form is taken from the state the step starts from)
        {"met first after the step's start", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 1, false, false},
        // water drawn up a surface that rises downstream: driven back from below, no tip
        {"surface rising downstream", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0,
         false, false, 0.5f},
        // a downstream end that is a film at Froude 19: a point nearly dry, no pool
        {"film at the downstream end", up, end_of(-10.4f, 6.0f, 60.0f, 19.0f), 0, false, false},
        // a supercritical upstream end: the subcritical segment's choice is not its to make
        {"supercritical upstream end", end_of(5.5f, 108.0f, 212.0f, 1.2f), end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0,
         false, false},
        // an upstream end coming down at Froude 0.7: carried by its inertia as much as by its
        // friction, no pool's tip; at Froude 0.55 it is one
        {"upstream end at Froude 0.7", end_of(5.5f, 108.0f, 212.0f, 0.7f), end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0,
         false, false},
        {"upstream end at Froude 0.55", end_of(5.5f, 108.0f, 212.0f, 0.55f), end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0,
         false, true},
        // the flow runs back at the upstream end too: nothing to lean towards
        {"flow back at both ends", end_of(-5.5f, 108.0f, 212.0f, 0.25f), end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0,
         false, false},
        // the first four steps after the warm-up carry its start-up wave, no pool's tip; the
        // fifth is the run's own
        {"first step after the warm-up", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0, false, false, -6.0f, 0},
        {"fourth step after the warm-up", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0, false, false, -6.0f, 3},
        {"fifth step after the warm-up", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0, false, true, -6.0f, 4},
        // a reach a storage area heads keeps the centred rows: the area's row and the
        // reach's rows hold the pool between them
        {"reach a storage area heads", up, end_of(-10.7f, 600.0f, 400.0f, 0.1f), 0, false, false, -6.0f, 10,
         true},
    };
    for (const tip_case& c : cases) {
        SCOPED_TRACE(c.what);
        cc::iter_last_time_step = c.iteration;
        end_state down = c.down;
        down.z = c.up.z + c.rise;
        wep::mod_time::is_warmup = c.warmup;
        wep::mod_time::d_time_step_beg = c.after_warmup * wep::mod_time::d_time_delta;
        ud::reach_un_a(1).is_us_store = c.store_heads;
        wep::segment_rules::lean_of_step lean;
        wep::segment_rules::upwind_friction u;
        const float sf_mean = 0.5f * (c.up.sf + down.sf);
        u.sf = sf_mean;
        wep::segment_rules::segment_upwind_friction(u, c.up, down, sf_mean, dxe, 1.0f, true, lean, 1.0,
                                                    wep::segment_rules::segment_at{cx, 1, 1, 1, 2});
        EXPECT_EQ(u.is_upwinded, c.leans);
        if (!c.leans) {
            EXPECT_EQ(u.sf, sf_mean);
            continue;
        }
        // by hand: phi from the sizes of the two ends' friction-slope derivatives over 1 - Fr^2
        const double fr2 = 0.5 * (double(c.up.fr) * c.up.fr + double(down.fr) * down.fr);
        const double dsf = double(c.up.sf) * 212.0 / 108.0 + std::fabs(double(down.sf)) * 400.0 / 600.0;
        const double phi = 2382.0 * dsf / (2.0 * (1.0 - fr2));
        ASSERT_GT(phi, 2.0);
        const double psi = 0.5 / phi + 0.25 * (2.0 / phi) * (2.0 / phi);
        EXPECT_NEAR(lean.psi, psi, 1e-9);
        const double sf = (1.0 - 2.0 * psi) * c.up.sf + 2.0 * psi * sf_mean;
        EXPECT_NEAR(u.sf, sf, 1e-6 * std::fabs(sf));
        // the upstream end's own friction carries the most of the slope
        EXPECT_GT(u.sf, 0.8 * c.up.sf);
    }
    cc::iter_last_time_step = saved_iteration;
    wep::mod_data::is_q2d = saved_q2d;
    wep::mod_tepo::sftype = saved_method;
    wep::mod_time::is_warmup = saved_warmup;
    wep::mod_time::d_time_step_beg = saved_beg;
    wep::mod_time::d_time_delta = saved_dt;
    ud::reach_un_a(1).is_us_store = saved_store;
    if (!had_reaches) ud::reach_un_a.deallocate();
}

}  // namespace
