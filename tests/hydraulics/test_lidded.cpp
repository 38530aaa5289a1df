// Sections with a lid: a 10 ft rectangle whose lid underside lies at 4 ft (set 2, a
// box outline rising to the walls); truth: area = rectangle minus the submerged lid,
// wetted perimeter = ground plus the lid's wetted outline, computed by hand.
#include "hydraulics/hydpar.h"
#include "services/xs_elev_summary.h"
#include "test_util.h"
#include "xs_fixture.h"

namespace wep {
namespace {

std::unique_ptr<xs_i> lidded_box() {
    auto xs = test::make_section({{-5, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 20}, {15, 20}}, {{-5, 0.03f}}, 0, 10);
    se_line& lid = xs->se_set(2);
    const float pts[][2] = {{-5, 20}, {0, 20}, {0, 4}, {10, 4}, {10, 20}, {15, 20}};
    lid.num = 6;
    for (int i = 0; i < 6; ++i) {
        lid.sta(i + 1) = pts[i][0];
        lid.el(i + 1) = pts[i][1];
    }
    xs->num_se = 2;
    se_elmin(*xs, -1.0e38f, 1.0e38f, xs->elmin);
    return xs;
}

// Below the lid the section is the plain rectangle (regime 1); at the underside the
// lid set is active with no area (its underside adds 10 ft of perimeter); above it
// the submerged lid is taken out of the area and its wetted outline (underside and
// the faces up to the water) is added to the perimeter (regime 2).
TEST(Lidded, AreaAndPerimeterUnderALid) {
    auto xs = lidded_box();
    auto o = test::make_result();
    struct c {
        float ws;
        double area, wp;
        int regime;
    };
    for (const c& k : {c{3.0f, 30, 16, 1}, c{4.0f, 40, 28, 1}, c{5.0f, 40, 20 + 10 + 2, 2}, c{8.0f, 40, 26 + 18, 2}}) {
        xs_ctl xc;
        hydpar(k.ws, 100.0f, *xs, xc, *o);
        ASSERT_FALSE(o->is_dry) << k.ws;
        EXPECT_REL(o->hp.area(1), k.area, 1e-6) << k.ws;
        EXPECT_REL(o->hp.wp(1), k.wp, 1e-6) << k.ws;
        EXPECT_REL(o->hp.k(1), test::manning_k(0.03, k.area, k.wp), 1e-5) << k.ws;
        EXPECT_EQ(xc.regime, k.regime) << k.ws;
    }
    // Set 1 alone (method 1) ignores the lid and keeps regime 1.
    xs_ctl xc;
    xc.method = 1;
    hydpar(8.0f, 100.0f, *xs, xc, *o);
    EXPECT_REL(o->hp.area(1), 80.0, 1e-6);
    EXPECT_EQ(xc.regime, 1);
}

}  // namespace
}  // namespace wep
