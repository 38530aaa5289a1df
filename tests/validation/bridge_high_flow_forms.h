// Closed forms of bridge high flow shared by the steady bridge tests: the velocity head and
// the check that pressure flow with flow over the deck splits the given flow into the
// orifice flow through the full opening, Q_o = C_o A sqrt(2 g (E1 - WS4)), and the weir flow
// over the deck, Q_w = C_w L (E1 - z_crest)^1.5, within 2 % of the weir's share.
#ifndef WEP_TEST_VALIDATION_BRIDGE_HIGH_FLOW_FORMS_H
#define WEP_TEST_VALIDATION_BRIDGE_HIGH_FLOW_FORMS_H

#include <gtest/gtest.h>

#include <cmath>

namespace wep::test::bridge_forms {

constexpr double g = 32.174;  // ft/s2

// Velocity head of flow q through area a (ft).
inline double vhead(double q, double a) { return q * q / (a * a) / (2 * g); }

// Flow q split between the orifice (coefficient c_orifice, opening area) and the weir over
// the deck (coefficient c_weir, length, crest), from the energy upstream eg1 and the water
// surface downstream ws4 of the bridge.
inline void expect_orifice_and_weir(double q, double c_orifice, double area, double c_weir, double length,
                                    double crest, double eg1, double ws4) {
    ASSERT_GT(eg1, crest);
    const double q_orifice = c_orifice * area * std::sqrt(2 * g * (eg1 - ws4));
    const double q_weir = c_weir * length * std::pow(eg1 - crest, 1.5);
    EXPECT_NEAR(q - q_orifice, q_weir, 0.02 * q_weir) << "eg1 " << eg1 << " ws4 " << ws4;
}

}  // namespace wep::test::bridge_forms

#endif  // WEP_TEST_VALIDATION_BRIDGE_HIGH_FLOW_FORMS_H
