// The rule by which a 2D step's books count as broken: the water the step made or lost beyond
// what its boundaries passed against a quarter of the water the area held at the step's start
// and what the step passed in and out, with a least volume of 4,356 ft^3 (0.1 acre-ft; truth:
// the rule's bound computed by hand for each case).
#include <gtest/gtest.h>

#include "coupling/q2d_step_books.h"

using namespace wep;

TEST(Q2dStepBooks, AStepIsBrokenPastATenthOfWhatTheAreaHeldAndPassed) {
    struct Case {
        const char* name;
        double held, passed, made;  // ft^3
        bool broken;
    };
    for (const Case& c : {Case{"a quarter of what it held", 1.0e6, 0.0, 2.5e5, false},
                          Case{"just over a quarter", 1.0e6, 0.0, 2.5001e5, true},
                          Case{"lost just over a quarter", 1.0e6, 0.0, -2.5001e5, true},
                          Case{"what passed counts too", 1.0e6, 5.0e5, 3.7e5, false},
                          Case{"over a quarter of both", 1.0e6, 5.0e5, 3.8e5, true},
                          Case{"a nearly dry area: the least volume", 1000.0, 5000.0, 4300.0, false},
                          Case{"a nearly dry area: past the least volume", 1000.0, 5000.0, 4400.0, true},
                          Case{"nothing made", 0.0, 0.0, 0.0, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(q2d_step_books_broken(c.held, c.passed, c.made), c.broken);
    }
}
