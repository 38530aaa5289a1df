// Upstream flow of a reach that leaves a 2D area, as its boundary row takes it during the
// warm-up with ramped flows: the blend starts from the flow the end held, and an end that
// held no flow yet starts from the area's outflow, never from the unset marker. Truth: the
// blend r x base + (1 - r) x outflow by hand.
#include <gtest/gtest.h>

#include "core/markers.h"
#include "network/reach_2d_bnd.h"
#include "state/mod_time.h"
#include "state/reach_2d_link.h"

using namespace wep;

namespace {

struct WarmupCase {
    const char* what;
    float q_bc;        // flow the end holds before the step (unset: none)
    float q_2d;        // the area's outflow into the reach after its last step
    float ratio;       // warm-up flow ratio
    float q_expected;  // flow imposed, by hand
    float base;        // warm-up base kept, by hand
};

}  // namespace

TEST(Reach2dBnd, WarmupBlendNeverStartsFromAnUnsetFlow) {
    const WarmupCase cases[] = {
        // 0.25 x 50 + 0.75 x 40
        {"held starting flow", 50.0f, 40.0f, 0.25f, 42.5f, 50.0f},
        // no flow held: the base is the outflow itself
        {"no flow held", reach_2d_unset, 40.0f, 0.25f, 40.0f, 40.0f},
    };
    const float ratio_saved = mod_time::ratio_warmup_flow;
    const bool is_ratio_saved = mod_time::is_ratio_warmup_flow;
    for (const WarmupCase& c : cases) {
        SCOPED_TRACE(c.what);
        mod_reach2d::link_a.allocate(1);
        reach_2d_link& e = mod_reach2d::link_a(1).us;
        e = reach_2d_link{};
        e.is_linked = true;
        e.q_bc = c.q_bc;
        e.q_2d = c.q_2d;
        mod_time::is_ratio_warmup_flow = true;
        mod_time::ratio_warmup_flow = c.ratio;
        const float q = reach_2d_upstream_flow(1);
        EXPECT_FLOAT_EQ(q, c.q_expected);
        EXPECT_FLOAT_EQ(e.q_bc, c.q_expected);
        EXPECT_FLOAT_EQ(e.q_warmup, c.base);
        // the next step keeps that base: 0.5 x base + 0.5 x 30
        e.q_2d = 30.0f;
        mod_time::ratio_warmup_flow = 0.5f;
        EXPECT_FLOAT_EQ(reach_2d_upstream_flow(1), 0.5f * c.base + 15.0f);
    }
    mod_time::ratio_warmup_flow = ratio_saved;
    mod_time::is_ratio_warmup_flow = is_ratio_saved;
    mod_reach2d::link_a.deallocate();
}
