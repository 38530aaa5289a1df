// Gate openings at a time: the group update, the precedence of the opening sources, elevation
// control by hand-computed moves, the desired-flow search as a round trip through the gate
// equations, and a gate table.
#include <gtest/gtest.h>

#include <cmath>

#include "state/fv_settings.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/rule_table_fixture.h"
#include "state/step_clock.h"
#include "state/structure_hooks.h"
#include "structures/gate_flow.h"
#include "structures/gate_openings.h"
#include "structures/inline_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

gate_i sluice(int col, int con) {
    gate_i g = test::sluice_group();
    g.gate_no = col;
    g.gate_con_pt = con;
    return g;
}

class GateOpenings : public ::testing::Test {
protected:
    void SetUp() override {
        mod_data::grav_2 = 64.348f;
        mod_time::time_delta = 0.1f;  // 6 minutes
        mod_ccomp::t = 1.0f;
        mod_ccomp::z.allocate(3);
        mod_storage::zsa.allocate(1);
        mod_profile::gate_open_prof_a.allocate(1, 4);
        mod_profile::gate_num_prof_a.allocate(1, 4);
        for (int c = 1; c <= 4; ++c) mod_profile::gate_num_prof_a(1, c) = 2;
        mod_un_data::gate_con_a.allocate(4);
        mod_un_data::gate_time_a.allocate(1);
        for (int k = 1; k <= 4; ++k) {
            gate_con& c = con(k);
            c.opening_max = 4.0f;
            c.opening_min = 0.0f;
            c.rate_open = 0.5f;
            c.rate_close = 0.25f;
            c.weight_ref = 1.0f;
            c.flow_tol = 0.0001f;
        }
    }
    void TearDown() override { structure_hooks::reset(); }
    static gate_con& con(int k) { return mod_un_data::gate_con_a(k); }
    float open_all(bool is_init, float time, int iter, Fixed1<gate_i, 20>& g, int n, gate_stages st = {}) {
        table_key key;
        return un_gate_open(is_init, time, iter, step_clock_of_step(), st, false, 0, key, false, 0, g, n);
    }
};

// Open groups lower the lowest invert; an overflow gate's invert is its top less the opening;
// a group at zero opening is closed and keeps its gates-open count; a group without an
// operation record is left alone.
TEST_F(GateOpenings, GroupUpdate) {
    Fixed1<gate_i, 20> g;
    g(1) = sluice(1, 1);
    g(2) = sluice(2, 2);
    g(2).is_overflow = true;
    g(2).top_elev = 110.0f;
    g(3) = sluice(3, 3);
    g(3).invert = 90.0f;
    g(4) = sluice(4, 0);
    g(4).invert = 80.0f;
    g(4).opening = 1.5f;
    con(1).opening = 2.0f;
    con(2).opening = 3.0f;
    con(3).opening = 0.0f;
    EXPECT_FLOAT_EQ(open_all(true, 0.0f, 0, g, 4), 100.0f);
    EXPECT_TRUE(g(1).is_open);
    EXPECT_EQ(g(1).num_open, 2);
    EXPECT_FLOAT_EQ(mod_profile::gate_open_prof_a(1, 1), 2.0f);
    EXPECT_TRUE(g(2).is_open);
    EXPECT_FLOAT_EQ(g(2).invert, 107.0f);
    EXPECT_FALSE(g(3).is_open);
    EXPECT_EQ(g(3).num_open, 1);
    EXPECT_FLOAT_EQ(g(4).opening, 1.5f);
    EXPECT_FALSE(g(4).is_open);
    // An open-top overflow gate is open also at zero opening.
    g(2).is_open_top = true;
    con(2).opening = 0.0f;
    EXPECT_FLOAT_EQ(open_all(true, 0.0f, 0, g, 4), 100.0f);
    EXPECT_TRUE(g(2).is_open);
    EXPECT_FLOAT_EQ(g(2).invert, 110.0f);
}

// One group's opening by source. Stored opening 2, series value 3, stage 105; open at 104,
// close at 101; rates 0.5 and 0.25 ft/min over 6 minutes: +3 or -1.5.
TEST_F(GateOpenings, SourcesAndElevationControl) {
    struct Case {
        const char* what;
        bool init;
        float time;
        int iter;
        float stage;
        void (*setup)(gate_con&);
        float expect;
    };
    auto ts = [](gate_con& c) { c.is_time_series = true; };
    auto elv = [](gate_con& c) {
        c.is_elevation = true;
        c.ref_ics = 1;
        c.elev_open = 104.0f;
        c.elev_close = 101.0f;
    };
    const Case cases[] = {
        {"initialisation holds", true, 1.0f, 0, 105.0f, ts, 2.0f},
        {"series at iteration 0", false, 1.0f, 0, 105.0f, ts, 3.0f},
        {"series later in the step", false, 1.0f, 1, 105.0f, ts, 2.0f},
        {"series in warm-up", false, -1.0f, 0, 105.0f, ts, 2.0f},
        {"no source", false, 1.0f, 0, 105.0f, [](gate_con&) {}, 2.0f},
        {"elevation opens", false, 1.0f, 0, 105.0f, elv, 4.0f},  // 2 + 3, bounded at 4
        {"elevation closes", false, 1.0f, 0, 100.0f, elv, 0.5f},
        {"elevation between", false, 1.0f, 0, 102.0f, elv, 2.0f},
        {"elevation later in the step", false, 1.0f, 1, 100.0f, elv, 2.0f},
        {"elevation in warm-up", false, -1.0f, 0, 100.0f, elv, 2.0f},
        {"reversed control opens on a low stage", false, 1.0f, 0, 99.0f,
         [](gate_con& c) {
             c.is_elevation = c.is_reverse = true;
             c.ref_ics = 1;
             c.elev_open = 100.0f;
             c.elev_close = 106.0f;
             c.rate_open = 0.1f;
         },
         2.6f},
        {"unlimited rate jumps to the maximum", false, 1.0f, 0, 105.0f,
         [](gate_con& c) {
             c.is_elevation = true;
             c.ref_ics = 1;
             c.elev_open = 104.0f;
             c.elev_close = 101.0f;
             c.rate_open = 3.4e38f;
         },
         4.0f},
        {"minimum above maximum wins", false, 1.0f, 0, 102.0f,
         [](gate_con& c) {
             c.is_elevation = true;
             c.ref_ics = 1;
             c.elev_open = 104.0f;
             c.elev_close = 101.0f;
             c.opening_min = 3.0f;
             c.opening_max = 1.0f;
         },
         3.0f},
        {"difference without a second section is 0", false, 1.0f, 0, 105.0f,
         [](gate_con& c) {
             c.is_elevation = c.is_ref2 = true;
             c.ref_ics = 1;
             c.diff_open = 0.5f;
             c.diff_close = -0.5f;
         },
         2.0f},
        {"difference of two sections", false, 1.0f, 0, 105.0f,
         [](gate_con& c) {
             c.is_elevation = c.is_ref2 = true;
             c.ref_ics = 1;
             c.ref_ics2 = 2;  // stage 103: difference 2
             c.diff_open = 1.5f;
             c.diff_close = -0.5f;
             c.rate_open = 0.1f;
         },
         2.6f},
        {"storage-area reference", false, 1.0f, 0, 100.0f,
         [](gate_con& c) {
             c.is_elevation = c.is_ref_area = true;
             c.ref_node = 1;  // stage 104.5
             c.elev_open = 104.0f;
             c.elev_close = 101.0f;
             c.rate_open = 0.1f;
         },
         2.6f},
        {"lateral reference not available: holds", false, 1.0f, 0, 105.0f,
         [](gate_con& c) {
             c.is_elevation = c.is_ref_area = c.is_ref_lat_hw = true;
             c.elev_open = 0.0f;
         },
         2.0f},
    };
    for (const Case& c : cases) {
        gate_con rec = con(1);
        rec.opening = 2.0f;
        c.setup(rec);
        rec.gate_time = 1;
        mod_un_data::gate_time_a(1).opening = 3.0f;
        mod_ccomp::z(1) = c.stage;
        mod_ccomp::z(2) = 103.0f;
        mod_storage::zsa(1) = 104.5f;
        const float o = un_gate_open_con(c.init, c.time, c.iter, step_clock_of_step(), rec, false, 0, 1);
        EXPECT_NEAR(o, c.expect, 1e-5) << c.what;
        EXPECT_NEAR(rec.opening, c.expect, 1e-5) << c.what;
    }
}

// Desired flow: the search finds the opening whose flow was asked for (rates unlimited);
// beyond the largest opening's flow the target is min(height, headwater depth + 1); at or
// below the smallest opening's flow the group closes to its minimum at its rate.
TEST_F(GateOpenings, DesiredFlowSearch) {
    const gate_stages st{106.0f, 106.0f, 99.0f, 99.0f};
    gate_i ref = sluice(1, 1);
    ref.opening = 1.3f;
    ref.num_open = 2;  // the gates open of the per-profile table
    const float q13 = wi_gate2(true, st.ws_us, 0.0f, st.eg_us, st.eg_ds, st.ws_ds, ref).q;
    struct Case {
        const char* what;
        float qd;
        float rate;
        float prev;
        float expect;
    };
    const Case cases[] = {
        {"found", q13, 3.4e38f, 1.0f, 1.3f},
        {"beyond the largest opening", 1.0e5f, 3.4e38f, 2.0f, 4.0f},  // min(4, 106 - 100 + 1)
        {"beyond, rate-limited", 1.0e5f, 0.1f, 2.0f, 2.6f},
        {"below the smallest opening", 0.0f, 0.25f, 2.0f, 0.5f},
    };
    for (const Case& c : cases) {
        Fixed1<gate_i, 20> g;
        g(1) = sluice(1, 1);
        gate_con& rec = con(1);
        rec.is_flow_target = rec.is_inline = true;
        rec.flow_target = c.qd;
        rec.rate_open = c.rate;
        rec.opening = rec.opening_prev = c.prev;
        rec.opening_min = 0.0f;
        open_all(false, 1.0f, 0, g, 1, st);
        EXPECT_NEAR(g(1).opening, c.expect, 1e-3) << c.what;
        EXPECT_NEAR(rec.opening, c.expect, 1e-3) << c.what;
        EXPECT_TRUE(g(1).is_open) << c.what;
    }
    // The found opening passes the desired flow within the tolerance.
    Fixed1<gate_i, 20> g;
    g(1) = sluice(1, 1);
    con(1).is_flow_target = con(1).is_inline = true;
    con(1).flow_target = q13;
    con(1).rate_open = con(1).rate_close = 3.4e38f;
    open_all(false, 1.0f, 0, g, 1, st);
    const float q = wi_gate2(true, st.ws_us, 0.0f, st.eg_us, st.eg_ds, st.ws_ds, g(1)).q;
    EXPECT_LE(std::fabs(q - q13) / q13, 0.0001f);
    // Initialisation and later iterations do not search.
    con(1).flow_target = 1.0e5f;
    con(1).opening = 2.0f;
    open_all(true, 1.0f, 0, g, 1, st);
    EXPECT_FLOAT_EQ(g(1).opening, 2.0f);
    open_all(false, 1.0f, 1, g, 1, st);
    EXPECT_FLOAT_EQ(g(1).opening, 2.0f);
}

// A gate table: the master opening's table row sets every group (the user table gives group
// k the opening (k - 1) m at master opening m).
TEST_F(GateOpenings, GateTable) {
    mod_data::table_var_a.allocate(1);
    mod_data::table_var_a(1) = test::rule_table({0, 3}, {1, 2, 3}, {{0, 0}, {0, 3}, {0, 6}});
    Fixed1<gate_i, 20> g;
    g(1) = sluice(1, 0);
    g(2) = sluice(2, 0);
    g(2).invert = 95.0f;
    g(3) = sluice(3, 0);
    g(3).invert = 90.0f;
    con(4).opening = 1.5f;
    table_key key;
    key.table_pt = 1;
    const float elmin = un_gate_open(false, 1.0f, 0, step_clock_of_step(), gate_stages{}, true, 4, key, false, 0, g, 3);
    EXPECT_FLOAT_EQ(key.in1, 1.5f);
    EXPECT_FALSE(g(1).is_open);  // 0 from the table
    EXPECT_FLOAT_EQ(g(2).opening, 1.5f);
    EXPECT_FLOAT_EQ(g(3).opening, 3.0f);
    EXPECT_FLOAT_EQ(elmin, 90.0f);
}

}  // namespace
}  // namespace wep
