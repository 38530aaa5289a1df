// Breach cut into the crest of an inline structure: the lowered crest checked point by point
// against the hand-drawn trapezoid, and by the weir flow over it in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "model_services/xs_elev_summary.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "structures/inline_breach.h"
#include "structures/inline_fixture.h"
#include "structures/weir_flow.h"
#include "test_util.h"

namespace wep {
namespace {

float q_weir(float c, float len, float h) { return c * len * h * std::sqrt(h); }

struct BreachCase {
    const char* what;
    float sta_cl, width, bottom, ss_l, ss_r;
    std::vector<std::pair<float, float>> crest;  // expected lowered crest
    float sta_l, sta_r;                          // expected breach stations
};

// Flat crest at 100 from 0 to 100 (top of the outline 101).
TEST(InlineBreach, TrapezoidCutIntoTheCrest) {
    const BreachCase cases[] = {
        {"centred, sloped sides", 50, 10, 95, 1, 1,
         {{0, 100}, {40, 100}, {45, 95}, {55, 95}, {60, 100}, {100, 100}}, 40, 60},
        {"vertical sides", 50, 10, 95, 0, 0,
         {{0, 100}, {45, 100}, {45, 95}, {55, 95}, {55, 100}, {100, 100}}, 45, 55},
        {"left side slope reaching past the crest end", 10, 10, 95, 2, 2,
         {{0, 97.5f}, {5, 95}, {15, 95}, {25, 100}, {100, 100}}, 0, 25},
        {"wider than the crest", 50, 200, 95, 1, 1, {{0, 100}, {0, 95}, {100, 95}, {100, 100}}, 0, 100},
    };
    for (const BreachCase& c : cases) {
        auto xs = test::crest_section({{0, 100}, {100, 100}});
        i_weir_i iw;
        iw.breach.is_active = true;
        iw.breach.sta_cl = c.sta_cl;
        iw.breach.width = c.width;
        iw.breach.elev = c.bottom;
        iw.breach.ss_left = c.ss_l;
        iw.breach.ss_right = c.ss_r;
        weir_i w = test::broad_weir(3.0f);
        w.is_el_min_weir = true;
        iw_flow_c fc;
        wi_lev_breach(iw, fc, w, *xs);
        const se_line& se = xs->se;
        ASSERT_EQ(se.num, static_cast<int>(c.crest.size())) << c.what;
        for (int i = 1; i <= se.num; ++i) {
            EXPECT_ABS(se.sta(i), c.crest[i - 1].first, 1e-4) << c.what << " point " << i;
            EXPECT_ABS(se.el(i), c.crest[i - 1].second, 1e-4) << c.what << " point " << i;
        }
        EXPECT_EQ(xs->se_set(1), xs->se) << c.what;  // both copies
        EXPECT_ABS(fc.sta_breach_l, c.sta_l, 1e-4) << c.what;
        EXPECT_ABS(fc.sta_breach_r, c.sta_r, 1e-4) << c.what;
        EXPECT_FALSE(w.is_el_min_weir) << c.what;
        EXPECT_FLOAT_EQ(xs->elmin.w(elpos::el_min), c.bottom) << c.what;
    }
}

// The weir over a breached crest: flat parts, the sloped sides as elements with their mean
// crest, and the bottom; the breach coefficient range covers the opening.
TEST(InlineBreach, FlowOverTheBreachedCrest) {
    auto xs = test::crest_section({{0, 100}, {100, 100}});
    i_weir_i iw;
    iw.breach.is_active = true;
    iw.breach.sta_cl = 50;
    iw.breach.width = 10;
    iw.breach.elev = 95;
    iw.breach.ss_left = iw.breach.ss_right = 1;
    weir_i w = test::broad_weir(3.0f);
    mod_data::weir_c_sta_a.allocate(1);
    mod_data::weir_c_sta_a(1).coef = 2.0f;
    w.is_coef_sta = true;
    w.nwc = 1;
    iw_flow_c fc;
    wi_lev_breach(iw, fc, w, *xs);
    const weir_c_sta& e = mod_data::weir_c_sta_a(1);
    EXPECT_TRUE(e.is_set);
    EXPECT_ABS(e.sta_beg, 40.0f, 1e-4);
    EXPECT_ABS(e.sta_end, 60.0f, 1e-4);
    weir_c wc;
    wc.eg_ds = wc.ws_ds = 0.0f;
    wc.sta_win_beg = fc.sta_breach_l;
    wc.sta_win_end = fc.sta_breach_r;
    weir_flow_o wo;
    w_xs_i_q(101.0f, *xs, w, wc, wo, test::crest_out());
    const float q_open = 2.0f * (2 * q_weir(1.0f, 5.0f, 3.5f) + q_weir(1.0f, 10.0f, 6.0f));
    EXPECT_REL(wo.q, q_weir(3.0f, 80.0f, 1.0f) + q_open, 1e-5);
    EXPECT_REL(wo.q_win, q_open, 1e-5);
}

// No opening: bottom above the crest, a piping breach, or no breach geometry yet.
TEST(InlineBreach, CrestLeftIntact) {
    struct Case {
        const char* what;
        bool active, piping;
        float bottom;
        float sta_l, sta_r;
    };
    const Case cases[] = {
        {"bottom above the crest", true, false, 100.5f, undefined, -undefined},
        {"piping", true, true, 95.0f, 7.0f, 8.0f},
        {"no geometry, no crest opening begun", false, false, 95.0f, 7.0f, 8.0f},
    };
    for (const Case& c : cases) {
        auto xs = test::crest_section({{0, 100}, {100, 100}});
        const se_line before = xs->se;
        i_weir_i iw;
        iw.breach.is_active = c.active;
        iw.breach.is_piping = c.piping;
        iw.breach.sta_cl = 50;
        iw.breach.width = 10;
        iw.breach.elev = c.bottom;
        weir_i w = test::broad_weir(3.0f);
        iw_flow_c fc;
        fc.sta_breach_l = 7.0f;
        fc.sta_breach_r = 8.0f;
        wi_lev_breach(iw, fc, w, *xs);
        EXPECT_EQ(xs->se, before) << c.what;
        EXPECT_EQ(fc.sta_breach_l, c.sta_l) << c.what;
        EXPECT_EQ(fc.sta_breach_r, c.sta_r) << c.what;
    }
}

// Before the breach geometry exists, a breach record that opens the crest (simple start,
// no pilot phase) sets the window at its centre plus and minus half its current width and
// adds crest points there, on the crest line interpolated by hand: crest 100 at 0, 104 at
// 50, 100 at 100, so 101.6 at 20, 103.2 at 40 and 102 at 25. The other kinds leave the crest
// and the stations alone.
TEST(InlineBreach, CrestOpeningBeforeTheGeometry) {
    struct Case {
        const char* what;
        bool is_simple, is_method2;
        float sta_cl, width;
        std::vector<std::pair<float, float>> crest;  // expected crest
        float sta_l, sta_r;                          // expected window
    };
    const std::vector<std::pair<float, float>> intact{{0, 100}, {50, 104}, {100, 100}};
    const Case cases[] = {
        {"both edges between points", true, false, 30, 20, {{0, 100}, {20, 101.6f}, {40, 103.2f}, {50, 104}, {100, 100}},
         20, 40},
        {"right edge on a point", true, false, 45, 10, {{0, 100}, {40, 103.2f}, {50, 104}, {100, 100}}, 40, 50},
        {"both edges on points", true, false, 50, 100, intact, 0, 100},
        {"not started yet: no width", true, false, 25, 0, {{0, 100}, {25, 102}, {50, 104}, {100, 100}}, 25, 25},
        {"pilot-channel phase", true, true, 30, 20, intact, 7, 8},
        {"standard method", false, false, 30, 20, intact, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto xs = test::crest_section({{0, 100}, {50, 104}, {100, 100}});
        mod_un_data::levee_breach_con_a.allocate(2);
        levee_breach_con& b = mod_un_data::levee_breach_con_a(2);
        b.is_simple = c.is_simple;
        b.is_method2 = c.is_method2;
        b.sta_cl = c.sta_cl;
        b.station = -1.0f;  // the station as read is not the one on the crest
        b.width = c.width;
        i_weir_i iw;
        iw.is_breach = true;
        iw.breach.breach_pt = 2;
        iw.breach.sta_cl = -1.0f;  // the structure's copy is not set before the breach starts
        iw.breach.width = -1.0f;
        weir_i w = test::broad_weir(3.0f);
        w.is_el_min_weir = true;
        iw_flow_c fc;
        fc.sta_breach_l = 7.0f;
        fc.sta_breach_r = 8.0f;
        wi_lev_breach(iw, fc, w, *xs);
        const se_line& se = xs->se;
        ASSERT_EQ(se.num, static_cast<int>(c.crest.size()));
        for (int i = 1; i <= se.num; ++i) {
            EXPECT_ABS(se.sta(i), c.crest[i - 1].first, 1e-4) << "point " << i;
            EXPECT_ABS(se.el(i), c.crest[i - 1].second, 1e-4) << "point " << i;
        }
        EXPECT_EQ(xs->se_set(1), xs->se);  // both copies
        EXPECT_EQ(fc.sta_breach_l, c.sta_l);
        EXPECT_EQ(fc.sta_breach_r, c.sta_r);
        EXPECT_TRUE(w.is_el_min_weir);  // only the cut of the geometry clears it
    }
}

// A crest that the cut would take past 750 points stops the run naming the structure.
TEST(InlineBreach, CrestCapacityStop) {
    auto xs = test::crest_section({});
    for (int i = 1; i <= 749; ++i) {
        xs->se.sta(i) = 0.1f * static_cast<float>(i - 1);
        xs->se.el(i) = 100.0f;
    }
    xs->se.sta(750) = 1000.0f;  // the breach adds four points on the last segment
    xs->se.el(750) = 100.0f;
    xs->se.num = 750;
    mod_data::node_a.allocate(1);
    mod_data::node_a(1).reach_name = "Lower";
    mod_data::node_a(1).rs_text = "1500";
    i_weir_i iw;
    iw.nsec = 1;
    iw.breach.is_active = true;
    iw.breach.sta_cl = 500.0f;
    iw.breach.width = 10.0f;
    iw.breach.elev = 95.0f;
    iw.breach.ss_left = iw.breach.ss_right = 1.0f;
    weir_i w = test::broad_weir(3.0f);
    iw_flow_c fc;
    test::CaptureOutput out;
    EXPECT_THROW(wi_lev_breach(iw, fc, w, *xs), RunStop);
    EXPECT_NE(out.text().find("river station 1500 in reach Lower (inline structure)"), std::string::npos) << out.text();
}

}  // namespace
}  // namespace wep
