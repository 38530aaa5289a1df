// Modified Puls routing of one section over hand-made profile tables on the prismatic
// reach of the network fixture.
#include <gtest/gtest.h>

#include <limits>

#include "network/modified_puls.h"
#include "network/network_rows_context.h"
#include "network/reach_fixture.h"
#include "state/mod_time.h"
#include "state/ungaged_puls.h"

using namespace wep;
namespace ud = wep::mod_un_data;

namespace {

// Sections 1 and 2 of a three-section reach routed as one Modified Puls section with
// tailwater node tw (0: none). Section 1's table rises from its invert; section 2's
// stages are the lowest float, below the -3.4e38 that stands for "no tailwater", so the
// routed stage ends below any tailwater stage.
void low_table_section(int32_t tw) {
    test::reach_setup s;
    s.n = 3;
    test::setup_reach(s);
    mod_ibc::ics2node.allocate(3);
    for (int k = 1; k <= 3; ++k) {
        mod_ibc::ics2node(k) = k;
        mod_data::node_a(k).len_ch = mod_data::node_a(k).len_lob = mod_data::node_a(k).len_rob = 500.0f;
        mod_ccomp::z(k) = s.invert(k) + 3.0f;
        mod_ccomp::q(k) = 500.0f;
        mod_ccomp::dz(k) = mod_ccomp::dq(k) = 0.0f;
    }
    mod_time::time_delta = 1.0f / 60.0f;
    ud::mod_modpuls_reach_alloc(1);
    modpuls_reach& m = ud::modpuls_reach_a(1);
    m.ics_up = 1;
    m.ics_dn = 2;
    m.tw_ics = tw;
    ud::mod_modpuls_pt_alloc(3);
    ud::mod_modpuls_tab_alloc(2);
    for (int k = 1; k <= 2; ++k) {
        ud::modpuls_ics_pt_a(k) = k;
        modpuls_tab& t = ud::modpuls_tab_a(k);
        t.num_pt = 3;
        ud::mod_modpuls_tab_wsel_alloc(k);
        for (int p = 1; p <= 3; ++p) {
            t.flow_a(p) = 500.0f * static_cast<float>(p - 1);
            t.wsel_a(p) = k == 1 ? s.invert(1) + static_cast<float>(p - 1) : std::numeric_limits<float>::lowest();
        }
    }
}

// Only a tailwater node can govern a section: with one, the routed stage below its
// tailwater turns on tailwater control and the outflow's sensitivity to the tailwater is
// formed; without one, the same low stage leaves the section ungoverned and no
// sensitivity is formed.
TEST(ModifiedPuls, TailwaterControlNeedsATailwaterNode) {
    for (int32_t tw : {3, 0}) {
        SCOPED_TRACE(tw);
        low_table_section(tw);
        float q = 500.0f;
        modpuls_route(rows_context_of(step_clock_of_step()), 1, q, 0, 2);  // s = 0, e = 2: no inner rows and no link row below
        const modpuls_reach& m = ud::modpuls_reach_a(1);
        EXPECT_EQ(m.is_tw_control, tw >= 1);
        if (tw >= 1)
            EXPECT_GT(m.dq_dztw, 0.0f);
        else
            EXPECT_EQ(m.dq_dztw, 0.0f);
    }
}

}  // namespace
