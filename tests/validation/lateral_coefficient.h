// Independent lateral-weir coefficient for the validation cases: the coefficient of a weir
// along the flow from the mean head h over the crest, the mean energy head H, the crest's
// height P above the ground and the bed slope S (a crest of no particular shape, no angle):
//   C = 0.6 sqrt(g) sqrt((1 - w)/(3 - 2y - w)) (1 - S sqrt(3 (1 - y)/(y - w))),
//   y = (h + P)/(H + P), w = P/(H + P);
// where the head carries no velocity part (h >= H) the weir keeps its own coefficient.
// Units ft, s.
#pragma once

#include <cmath>

namespace wep::test::validation {

inline double lateral_weir_coefficient(double h, double big_h, double p, double slope, double c_weir) {
    if (h >= big_h) return c_weir;
    const double g = 32.174;
    const double y = (h + p) / (big_h + p), w = p / (big_h + p);
    return 0.6 * std::sqrt(g) * std::sqrt((1.0 - w) / (3.0 - 2.0 * y - w)) *
           (1.0 - slope * std::sqrt(3.0 * (1.0 - y) / (y - w)));
}

}  // namespace wep::test::validation
