// A storage-area connection of culverts in the steady profile: the flow between two storage
// areas of known level. Truth: the full-barrel closed form. With both ends drowned and no
// approach or departure velocity (storage areas), the level difference is spent in the
// entrance, friction and exit losses of the barrel,
//     zu - zd = (ke + kx + 2 g n^2 L / (1.486^2 R^(4/3))) V^2 / 2g,   Q = A V,
// computed here for a 4 x 6 ft box (A = 24 ft2, R = 24 / 20 = 1.2 ft), 100 ft long, n 0.013,
// ke 0.5, kx 1.0.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "state/mod_data.h"
#include "structures/culvert_fixture.h"
#include "structures/inline_fixture.h"
#include "structures/inline_steady_node.h"
#include "test_util.h"

namespace wep {
namespace {

constexpr double g = 32.174;

// Level difference that the full barrel spends on a flow q (ft).
double full_barrel_loss(double q) {
    const double a = 24.0, r = 1.2, n = 0.013, len = 100.0, ke = 0.5, kx = 1.0;
    const double f = 2.0 * g * n * n * len / (1.486 * 1.486 * std::pow(r, 4.0 / 3.0));
    const double v = q / a;
    return (ke + kx + f) * v * v / (2.0 * g);
}

struct Connection {
    job_c jc;
    node nd;
    cuv_i ci;
    std::array<clvrt_i, 10> gi{};
    std::unique_ptr<xs_i> road = std::make_unique<xs_i>();
    weir_i w;
    Connection() {
        mod_data::gravity = static_cast<float>(g);
        mod_data::grav_2 = static_cast<float>(2.0 * g);
        jc.is_steady = true;
        jc.is_subcritical = true;
        ci.is_sc = true;
        ci.num_clv = 1;
        gi[0] = test::make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.9f);
        ci.el_barrel_min = 100.0f;
        ci.el_weir_min = undefined;  // no road weir
        ci.el_flow_min = 100.0f;
    }
    sc_answer flow(float zu, float zd) {
        return sc_flow(jc, nd, ci, gi, *road, w, sc_side{zu, zu, 0.0f}, sc_side{zd, zd, 0.0f});
    }
};

// Drowned barrels in both directions: the closed form's losses at the flow found equal the
// level difference within 0.025 ft (the search stops within 0.02 ft of the headwater
// energy), whichever side is higher (the inverts differ by 0.1 ft, which a full barrel does
// not feel); from the downstream side the reversed-flow switch is set.
TEST(CulvertConnectionSteady, FullBarrelFlowBetweenTwoStorageAreas) {
    struct Case {
        float zu, zd;
        bool is_reverse;
    };
    for (const Case& c : {Case{108.0f, 106.0f, false}, Case{106.0f, 108.0f, true}, Case{108.5f, 108.0f, false}}) {
        SCOPED_TRACE(std::to_string(c.zu) + " -> " + std::to_string(c.zd));
        Connection k;
        const sc_answer a = k.flow(c.zu, c.zd);
        EXPECT_EQ(a.is_reverse, c.is_reverse);
        EXPECT_FALSE(a.is_no_flow);
        EXPECT_ABS(full_barrel_loss(a.q), std::fabs(c.zu - c.zd), 0.025);
    }
}

// A road crest 20 ft long at 107 ft (C 2.6) over the box: with the upstream pond 1 ft above
// it and the downstream one below it, the road adds its free weir flow 2.6 x 20 x 1^1.5 = 52
// cfs to what the barrel passes alone (within 1%).
TEST(CulvertConnectionSteady, RoadWeirAddsItsFlow) {
    Connection alone;
    const sc_answer culverts = alone.flow(108.0f, 106.0f);
    Connection k;
    k.road = test::crest_section({{0, 115}, {0.01f, 107}, {20, 107}, {20.01f, 115}});
    k.w = test::broad_weir(2.6f);
    k.ci.nweir = 1;
    k.ci.el_weir_min = 107.0f;
    const sc_answer both = k.flow(108.0f, 106.0f);
    EXPECT_REL(both.q - culverts.q, 2.6 * 20.0, 0.01);
}

// Levels at or below the barrels' lowest flowing elevation pass nothing; equal levels pass
// nothing either.
TEST(CulvertConnectionSteady, NoFlowBelowTheBarrelsOrAtEqualLevels) {
    Connection k;
    const sc_answer dry = k.flow(99.5f, 99.0f);
    EXPECT_TRUE(dry.is_no_flow);
    EXPECT_EQ(dry.q, 0.0f);
    const sc_answer level = k.flow(105.0f, 105.0f);
    EXPECT_EQ(level.q, 0.0f);
}

}  // namespace
}  // namespace wep
