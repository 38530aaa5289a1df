// Job initialisation of culvert crossings: coefficients filled from the chart, and bad
// crossing or group data stopped with a message naming the node and the group.
#include <string>

#include "core/run_stop.h"
#include "state/mod_data.h"
#include "structures/culvert_fixture.h"
#include "structures/culvert_setup.h"
#include "test_util.h"

namespace wep {
namespace {

// One culvert node (type 2) with one crossing of one group.
void one_crossing(const clvrt_i& g) {
    using namespace mod_data;
    // Index 1 links the whole chain: node 1 points through ib_pt to ib_i_a(1), whose first slot's
    // ncuv picks cuv_i_a(1), whose nclv picks clvrt_i_a(1). Changing one index means changing the
    // array it points into.
    node_a.allocate(1);
    ib_i_a.allocate(1);
    cuv_i_a.allocate(1);
    clvrt_i_a.allocate(1);
    node& nd = node_a(1);
    nd.node_type = 2;
    nd.ib_pt = 1;
    // BadDataStops looks for these two texts in the stop message, so they must change together.
    nd.rs_text = "1200";
    nd.reach_name = "Lower";
    ib_i_a(1).num_cuv = 1;
    ib_i_a(1).cuv_slot(1).ncuv = 1;
    cuv_i_a(1).num_clv = 1;
    cuv_i_a(1).nclv = 1;
    clvrt_i_a(1) = g;
}

TEST(CulvertSetup, CoefficientsFilledFromChart) {
    clvrt_i g = test::make_group(2, 4.0f, 6.0f);
    g.chart = 8;
    g.scale = 2;
    one_crossing(g);
    c_job_setup();
    // The setup works on the group stored in mod_data, so the results are read there and not from
    // the local g.
    EXPECT_EQ(mod_data::clvrt_i_a(1).coef_k, 0.061f);
    EXPECT_EQ(mod_data::clvrt_i_a(1).coef_y, 0.8f);
    EXPECT_TRUE(mod_data::clvrt_i_a(1).is_form1);
}

TEST(CulvertSetup, BadDataStops) {
    struct Case {
        const char* what;
        std::function<void(clvrt_i&)> change;
        const char* expect;
    };
    // Each expect is only a fragment of the message. The first case leaves the scale alone, so the
    // "scale 1" it expects comes from make_group.
    const Case cases[] = {
        {"chart outside the table", [](clvrt_i& g) { g.chart = 66; }, "chart 66 with scale 1 selects no inlet-control"},
        {"scale without entry", [](clvrt_i& g) { g.chart = 3, g.scale = 3; }, "chart 3 with scale 3 selects no"},
        {"arch scale", [](clvrt_i& g) { g.shape = 8, g.span = 22.0f, g.scale = 5; }, "scale 5 is not 1 to 4"},
        {"length not above drop", [](clvrt_i& g) { g.length = 0.5f; }, "not greater than the drop"},
        {"missing table", [](clvrt_i& g) { g.shape = 9, g.ntab = 3; }, "property table 3 does not exist"},
    };
    for (const Case& c : cases) {
        // A fresh group for each case keeps one case's bad value out of the next.
        clvrt_i g = test::make_group(2, 4.0f, 6.0f);
        c.change(g);
        one_crossing(g);
        // Must exist before the setup runs, or the message printed ahead of the throw would not be
        // captured.
        test::CaptureOutput out;
        EXPECT_THROW(c_job_setup(), RunStop) << c.what;
        EXPECT_NE(out.text().find(c.expect), std::string::npos) << c.what << "\n" << out.text();
        EXPECT_NE(out.text().find("river station 1200 of reach Lower"), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace wep
