// The cross section of a reach end as the initial-conditions run reads it from the model:
// a plan of three rectangular sections (50 ft wide) built and read as a run does. Truth:
// the closed forms of a rectangle, critical depth yc = (q^2 / (g b^2))^(1/3) and the
// Froude number V / sqrt(g y).
#include <gtest/gtest.h>

#include <cmath>

#include "coupling/q2d_icond_run.h"
#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "test_util.h"

using namespace wep;
using namespace wep::steady_test;

namespace {

TEST(Q2dIcondSection, RectangleCriticalDepthAndFroudeNumber) {
    const double b = 50.0, q = 800.0, invert = 100.0;
    test::TempDir dir;
    run_plan(plan_json(json::array({{{"name", "Creek"},
                                     {"reaches", json::array({reach_json("Lower", q, flow_end(q), normal_end(0.001),
                                                                         rect_sections(3, 100.0, 0.0, invert, b,
                                                                                       0.03, 3000))})}}})),
             dir);
    const int32_t node = xs_nodes(1).back();
    const double g = mod_data::gravity;
    const q2d_icond_section s = q2d_icond_section_from_model();
    // Norm: |W - W_c|; threshold 0.1 ft, the tolerance the search is given.
    const double yc = std::cbrt(q * q / (g * b * b));
    for (const float start : {q2d_unset, static_cast<float>(invert + 2.0)}) {
        EXPECT_ABS(s.critical(node, static_cast<float>(q), start), invert + yc, 0.1) << start;
    }
    // Norm: relative error of the Froude number of the whole section; threshold 1e-3.
    for (const double y : {1.0, 3.0, 6.0}) {
        float eg = 0.0f, fr_t = 0.0f, fr_m = 0.0f;
        s.at(node, static_cast<float>(invert + y), static_cast<float>(q), eg, fr_t, fr_m);
        const double v = q / (b * y);
        EXPECT_REL(fr_t, v / std::sqrt(g * y), 1e-3) << y;
        EXPECT_LT(eg, 1.0e38f);
        EXPECT_REL(eg, invert + y + v * v / (2.0 * g), 1e-4) << y;
    }
}

}  // namespace
