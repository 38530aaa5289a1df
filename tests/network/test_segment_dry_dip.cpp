// The dip at a segment's nearly dry downstream end that the flow coming down fills: more than
// three times as much water coming down as drawn back over the end, and the surface falling onto
// the end more than three times as steeply as it rises from it to the section below. Truth: the flows
// and the two slopes compared by hand for each case.
#include <gtest/gtest.h>

#include "network/segment_dry_dip.h"

namespace {

struct dip_case {
    const char* what;
    wep::dip_ends d;  // z_up, z_end, z_below, dx_seg, dx_below, q_up, q_end
    bool filled;
};

TEST(SegmentDryDip, AFilledDipOnlyWhereTheFlowDownAndTheFallAboveEachOutweighThreeTimesOver) {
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
        // just under three times on the flows: 45 cfs down against 16 back (3 x 16 = 48 > 45)
        {"flow under three times", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 45.0f, -16.0f}, false},
        // just over three times on both: 50 against 16 cfs (48 < 50); 1 ft over 100 ft (0.01)
        // against 0.3 ft over 100 ft (3 x 0.003 = 0.009 < 0.01)
        {"both over three times", {101.0f, 100.0f, 100.3f, 100.0f, 100.0f, 50.0f, -16.0f}, true},
        // the slopes under three times: 0.01 against 0.004 (3 x 0.004 = 0.012 > 0.01)
        {"slopes under three times", {101.0f, 100.0f, 100.4f, 100.0f, 100.0f, 50.0f, -16.0f}, false},
        // over twice but under three times on both: 40 against 16 cfs, 0.01 against 0.004
        {"between twice and three times", {101.0f, 100.0f, 100.4f, 100.0f, 100.0f, 40.0f, -16.0f}, false},
        // a wetting front running down a dry reach: 437 cfs down against 78 back (5.6 times), but
        // 4.75 ft over 1,994 ft (0.0024) against 0.78 ft over 744 ft (0.0010, 2.3 times)
        {"front with the slopes 2.3 times", {229.415f, 224.668f, 225.446f, 1994.0f, 744.0f, 436.6f, -78.3f}, false},
        // the same front a section on: 4.53 ft over 744 ft against 0.09 ft over 1,670 ft, but 131
        // cfs down against 55 back (2.4 times)
        {"front with the flows 2.4 times", {227.532f, 223.002f, 223.090f, 744.0f, 1670.0f, 130.8f, -54.7f}, false},
        // nothing drawn back at the step's start: no dip to fill
        {"no water drawn back", {136.83f, 129.66f, 129.93f, 869.0f, 966.0f, 375.0f, 5.0f}, false},
        // no length below to compare over
        {"no length below", {136.83f, 129.66f, 129.93f, 869.0f, 0.0f, 375.0f, -17.0f}, false},
    };
    for (const dip_case& c : cases) EXPECT_EQ(wep::is_filled_dip(c.d), c.filled) << c.what;
}

}  // namespace
