// The dip at a segment's nearly dry downstream end that the flow coming down fills: more than
// twice as much water coming down as drawn back over the end, and the surface falling onto the
// end more than twice as steeply as it rises from it to the section below. Truth: the flows
// and the two slopes compared by hand for each case.
#include <gtest/gtest.h>

#include "network/segment_dry_dip.h"

namespace {

struct dip_case {
    const char* what;
    wep::dip_ends d;  // z_up, z_end, z_below, dx_seg, dx_below, q_up, q_end
    bool filled;
};

TEST(SegmentDryDip, AFilledDipOnlyWhereTheFlowDownAndTheFallAboveEachOutweighTwiceOver) {
    const dip_case cases[] = {
        // a pool 7.17 ft above the end over 869 ft (0.0083) against 0.27 ft over 966 ft
        // (0.00028); 375 cfs down against 17 back
        {"dip under a pool above", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 375.0f, -17.0f}, true},
        // the same slopes, but 2 cfs down against 25 cfs drawn back to an outlet at the end
        {"more drawn back than comes down", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 2.0f, -25.0f}, false},
        // 375 cfs down, but 0.1 ft over 1000 ft above (0.0001) against 0.5 ft over 500 ft (0.001)
        {"rise below the steeper", {100.1f, 100.0f, 100.5f, 1000.0f, 500.0f, 375.0f, -17.0f}, false},
        // a breach's surge meeting water running back: 1,990 against 1,770 cfs, 3.67 ft against
        // 3.51 ft over 400 ft each: the water is driven from both sides
        {"surge meets backflow", {102.08f, 98.415f, 101.929f, 400.0f, 400.0f, 1990.0f, -1770.0f}, false},
        // just under twice on the flows: 30 cfs down against 16 back (twice 32 > 30)
        {"flow under twice", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 30.0f, -16.0f}, false},
        // just over twice on both: 40 against 16 cfs (32 < 40); 1 ft over 100 ft (0.01) against
        // 0.4 ft over 100 ft (twice 0.004 = 0.008 < 0.01)
        {"both over twice", {101.0f, 100.0f, 100.4f, 100.0f, 100.0f, 40.0f, -16.0f}, true},
        // the slopes under twice: 0.01 against 0.006 (twice 0.012 > 0.01)
        {"slopes under twice", {101.0f, 100.0f, 100.6f, 100.0f, 100.0f, 40.0f, -16.0f}, false},
        // nothing drawn back at the step's start: no dip to fill
        {"no water drawn back", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 375.0f, 5.0f}, false},
        // no length below to compare over
        {"no length below", {136.83f, 129.66f, 129.93f, 869.0f, 0.0f, 375.0f, -17.0f}, false},
    };
    for (const dip_case& c : cases) EXPECT_EQ(wep::is_filled_dip(c.d), c.filled) << c.what;
}

}  // namespace
