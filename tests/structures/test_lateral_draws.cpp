// The rule by which the takers drawing from one body of water share it.
#include <gtest/gtest.h>

#include "structures/lateral_draws.h"
#include "test_util.h"

namespace wep {
namespace {

// Shares of 1200 ft^3 by hand: in proportion to the draws, equal parts while none draws, all
// of it for a lone taker (whatever it draws); the parts of the takers add up to the water.
TEST(LateralDraws, ShareByTheDraws) {
    struct Case {
        double own, all;
        int n;
        double want;
    } cases[] = {
        {30.0, 30.0, 1, 1200.0},  // alone
        {0.0, 0.0, 1, 1200.0},    // alone, drawing nothing
        {10.0, 40.0, 2, 300.0},   // 1200 x 10 / 40
        {30.0, 40.0, 2, 900.0},
        {0.0, 25.0, 2, 0.0},      // draws nothing while another draws
        {0.0, 0.0, 3, 400.0},     // none draws: equal parts
    };
    for (const Case& k : cases)
        EXPECT_ABS(draw_share(1200.0, k.own, k.all, k.n), k.want, 1e-9) << k.own << " of " << k.all << ", " << k.n;
    // three takers drawing 5, 7 and 0 cfs: the parts add up to the water
    const double sum = draw_share(1200.0, 5.0, 12.0, 3) + draw_share(1200.0, 7.0, 12.0, 3) +
                       draw_share(1200.0, 0.0, 12.0, 3);
    EXPECT_ABS(sum, 1200.0, 1e-9);
}

}  // namespace
}  // namespace wep
