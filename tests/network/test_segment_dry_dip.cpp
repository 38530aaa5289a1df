// The drive from below of the water drawn back over a segment's nearly dry downstream end: not
// driven where the section below stands no higher, nor in a dip the flow coming down fills
// (more water coming down than drawn back, and the surface falling onto the end more steeply
// than it rises from it to the section below). Truth: the flows and the two slopes compared by
// hand for each case.
#include <gtest/gtest.h>

#include "network/segment_dry_dip.h"

namespace {

struct dip_case {
    const char* what;
    wep::dip_ends d;  // z_up, z_end, z_below, dx_seg, dx_below, q_up, q_end
    bool driven;
};

TEST(SegmentDryDip, DrivenFromBelowUnlessTheFlowComingDownFillsTheDip) {
    const dip_case cases[] = {
        // a pool 7.17 ft above the end over 869 ft (0.0083) against 0.27 ft over 966 ft
        // (0.00028); 375 cfs down against 17 back: the dip fills
        {"dip under a pool above", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 375.0f, -17.0f}, false},
        // the same slopes, but 2 cfs down against 25 cfs drawn back to an outlet at the end
        {"more drawn back than comes down", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 2.0f, -25.0f}, true},
        // 375 cfs down, but 0.1 ft over 1000 ft above (0.0001) against 0.5 ft over 500 ft (0.001)
        {"rise below the steeper", {100.1f, 100.0f, 100.5f, 1000.0f, 500.0f, 375.0f, -17.0f}, true},
        // equal slopes, 0.001 each: the water below holds its own
        {"equal slopes", {101.0f, 100.0f, 100.5f, 1000.0f, 500.0f, 375.0f, -17.0f}, true},
        // equal flows: nothing more comes down than is drawn back
        {"equal flows", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 17.0f, -17.0f}, true},
        // the section below no higher than the end: nothing drives from below
        {"below at the end's stage", {105.0f, 100.0f, 100.0f, 1000.0f, 500.0f, 2.0f, -25.0f}, false},
        {"below lower", {100.1f, 100.0f, 99.0f, 1000.0f, 500.0f, 2.0f, -25.0f}, false},
        // no length below to compare over: standing higher alone decides
        {"no length below", {136.83f, 129.66f, 129.93f, 869.0f, 0.0f, 375.0f, -17.0f}, true},
    };
    for (const dip_case& c : cases) EXPECT_EQ(wep::is_driven_from_below(c.d), c.driven) << c.what;
}

}  // namespace
