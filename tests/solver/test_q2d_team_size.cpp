// The team size of a 2D area's steps: on a machine model whose step times by team size are
// known, the rule must settle on the fastest size, keep the area's count where fewer threads
// are slower, never leave the sizes 1 .. count, and not be misled by single slow steps.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "solver/q2d_team_size.h"

namespace {

using wep::teamsize::TeamSize;

// step time of a team of `size` threads at step k
using Model = std::function<double(int size, int k)>;

// times by size (index: size), every size not listed very slow
Model table(std::vector<double> t) {
    return [t](int size, int) { return size < static_cast<int>(t.size()) && t[size] > 0.0 ? t[size] : 100.0; };
}

struct Case {
    const char* name;
    int count;
    int steps;
    Model model;
    int held_at_end;        // the size held after the last step
    int settled_by;         // from this step on, the steps run on held_at_end but for probes
    double min_share_best;  // the least share of the steps from settled_by on run on held_at_end
};

TEST(TeamSize, SettlesOnTheFastestSizeOfTheMachineModel) {
    // a quiet machine: each thread fewer about 5 % slower
    const Model quiet = table({0, 8.0, 4.1, 2.8, 2.1, 1.7, 1.4, 1.05, 1.0});
    // one of the eight processors busy: eight threads far slower than seven
    const Model one_busy = table({0, 8.0, 4.1, 2.8, 2.1, 1.7, 1.1, 1.0, 1.7});
    const Model two_busy = table({0, 8.0, 4.1, 2.8, 2.1, 1.15, 1.0, 1.7, 2.1});
    const Case cases[] = {
        {"quiet", 8, 600, quiet, 8, 0, 0.95},
        // a step in six builds a new hierarchy (three times as long): the reference must not
        // take those for the size's speed, or a probe of two ordinary steps looks faster
        {"quiet with slow steps", 8, 600, [&](int s, int k) { return quiet(s, k) * (k % 6 == 0 ? 3.0 : 1.0); }, 8, 0,
         0.95},
        {"one processor busy", 8, 600, one_busy, 7, 40, 0.93},
        {"two processors busy", 8, 600, two_busy, 6, 120, 0.93},
        // the other process ends at step 200: eight threads clearly faster again
        {"busy, then quiet", 8, 900,
         [&](int s, int k) { return k < 200 ? one_busy(s, k) : table({0, 8.0, 4.1, 2.8, 2.1, 1.7, 1.4, 1.25, 1.0})(s, k); },
         8, 500, 0.93},
        // the first 150 steps do next to no work (an area still dry): microseconds that grow
        // with the team's wake-ups; they must not take the team off its count
        {"quiet after steps of no work", 8, 600,
         [&](int s, int k) { return k < 150 ? 1e-6 * s * s : quiet(s, k); }, 8, 0, 0.95},
        {"two threads, one busy processor", 2, 300, table({0, 1.0, 1.7}), 1, 40, 0.93},
        {"one thread", 1, 200, table({0, 1.0}), 1, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamSize team;
        team.configure(c.count);
        int on_best = 0, after = 0;
        for (int k = 0; k < c.steps; ++k) {
            const int size = team.start();
            ASSERT_GE(size, 1) << "step " << k;
            ASSERT_LE(size, c.count) << "step " << k;
            EXPECT_EQ(team.size(), size);
            team.finish(c.model(size, k));
            if (k >= c.settled_by) {
                ++after;
                if (size == c.held_at_end) ++on_best;
            }
        }
        EXPECT_EQ(team.held(), c.held_at_end);
        EXPECT_GE(static_cast<double>(on_best) / after, c.min_share_best);
    }
}

// The area's count given again changes nothing; a new count starts from it.
TEST(TeamSize, ANewCountStartsFromItself) {
    TeamSize team;
    team.configure(8);
    EXPECT_EQ(team.size(), 8);
    for (int k = 0; k < 100; ++k) team.finish(team.start() == 8 ? 1.7 : 1.0);
    EXPECT_EQ(team.held(), 7);
    team.configure(8);
    EXPECT_EQ(team.held(), 7);
    team.configure(4);
    EXPECT_EQ(team.held(), 4);
    EXPECT_EQ(team.size(), 4);
    EXPECT_EQ(team.start(), 4);
}

}  // namespace
