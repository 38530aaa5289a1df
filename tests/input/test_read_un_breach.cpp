// The breach section read from a hand-written fixture (tests/fixtures/unsteady/
// breaches.txt) on a hand-built model: nodes 1-3 and 5 cross sections, node 4 an
// inline structure on rating curves (type 11) with a rating-curve connection; the top
// profile of node 4 steps from 60 to 50 at station 50. Truth: the fixture's values,
// the growth-rate rule worked by hand, and the lower-of-two top rule.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/run_stop.h"
#include "input/plan_reading.h"
#include "input/read_breach.h"
#include "input/read_un_values.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "test_util.h"

using namespace wep;
using wep::test::CaptureOutput;
using wep::test::TempDir;

namespace {

job_c breach_model() {
    mod_data::node_a.allocate(5);
    mod_tepo::node2ics.allocate(5);
    const int ics[] = {1, 2, 3, 3, 4};
    for (int n = 1; n <= 5; ++n) {
        mod_data::node_a(n).node_type = n == 4 ? 11 : 1;
        mod_data::node_a(n).type_pt = n == 4 ? 1 : 0;
        mod_tepo::node2ics(n) = ics[n - 1];
    }
    mod_data::i_weir_i_a.allocate(1);
    mod_data::i_weir_i_a(1).nw = 1;
    mod_data::weir_i_a.allocate(1);
    mod_data::weir_i_a(1).coef = 3.0f;
    mod_data::weir_i_a(1).nwc = 1;
    mod_data::weir_c_sta_a.allocate(1);
    mod_ibc::nibc = 1;
    varo_ibc::ibc_con.allocate(1);
    varo_ibc::ibc_con(1).node_num = 4;
    varo_ibc::ibc_con(1).ibc_kind = 9;
    varo_ibc::ibc_con(1).node_type = 11;
    mod_un_con::is_time_slicing = false;
    // The structures' crest: a line without a geometry.
    static const plan_reading crest_line = [] {
        plan_reading c;
        c.breach_top_profile = [](int32_t, std::vector<float>& sta, std::vector<float>& el) {
            sta = {0.0f, 50.0f, 50.0f, 100.0f};
            el = {60.0f, 60.0f, 50.0f, 50.0f};
        };
        return c;
    }();
    job_c job;
    job.num_node = 5;
    job.reading = &crest_line;
    return job;
}

std::vector<std::string> fixture_lines() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/unsteady/breaches.txt");
    std::vector<std::string> v;
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

void read_lines(const std::vector<std::string>& lines, job_c& job) {
    TempDir dir;
    const std::string path = dir.file("breach.b01");
    {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
    }
    TextFile f(path);
    read_levee_breach(job, f);
}

}  // namespace

// Records, links, top elevation and rates of the three fixture breaches.
TEST(ReadUnBreach, FixtureBreaches) {
    job_c job = breach_model();
    CaptureOutput cap;
    read_lines(fixture_lines(), job);
    EXPECT_EQ(job.num_levee_breach, 3);

    const levee_breach_con& b1 = mod_un_data::levee_breach_con_a(1);
    EXPECT_EQ(b1.node, 4);
    EXPECT_EQ(mod_data::node_a(4).node_type, 10);  // type 11 becomes 10
    EXPECT_EQ(varo_ibc::ibc_con(1).ibc_kind, 8);
    EXPECT_EQ(varo_ibc::ibc_con(1).node_type, 10);
    EXPECT_FALSE(b1.is_simple);  // method 1 without velocity rates: the switch is cleared
    EXPECT_FLOAT_EQ(b1.cut_width_init, 1.0f);  // the start width of method 1 stays
    EXPECT_FLOAT_EQ(b1.pipe_width_init, 1.0f);  // method 1 replaces the 5.0 read
    EXPECT_TRUE(b1.is_curve && b1.is_repair && b1.is_rearm && b1.is_armed);
    EXPECT_EQ(b1.num_curve, 3);
    EXPECT_FLOAT_EQ(b1.curve_frac_a(2), 0.2f);
    EXPECT_FLOAT_EQ(b1.top, 50.0f);  // the lower side of the step at the centre station
    // DY = 50 - 30 = 20 <= DX = 100: horizontal governs, 100 ft / 2 h
    EXPECT_FLOAT_EQ(b1.rate_wide, 50.0f);
    EXPECT_FLOAT_EQ(b1.rate_down, 50.0f);
    EXPECT_FLOAT_EQ(b1.rate_wide2, 50.0f);
    EXPECT_FLOAT_EQ(b1.time_update, -1.0e38f);
    EXPECT_FLOAT_EQ(b1.time_repair, undefined);
    EXPECT_EQ(b1.ref_ics, 3);
    EXPECT_EQ(b1.ref_ics_tw, 4);
    const i_weir_i& iw = mod_data::i_weir_i_a(1);
    EXPECT_TRUE(iw.is_breach && iw.breach.is_prof);
    EXPECT_EQ(iw.breach.breach_pt, 1);
    EXPECT_TRUE(mod_data::weir_i_a(1).is_coef_sta);
    EXPECT_FLOAT_EQ(mod_data::weir_c_sta_a(1).coef, 2.6f);

    const levee_breach_con& b2 = mod_un_data::levee_breach_con_a(2);
    EXPECT_TRUE(b2.is_velocity);
    EXPECT_FALSE(b2.is_curve);  // velocity rates drop the user curve
    ASSERT_EQ(b2.num_vel_down, 3);
    EXPECT_NEAR(b2.rate_down_a(2), 0.001f, 1e-9);  // 3.6 per hour
    EXPECT_NEAR(b2.rate_wide_a(3), 0.002f, 1e-9);
    EXPECT_FLOAT_EQ(b2.top, 50.0f);  // a cross-section node keeps the top as read
    // ratio 0.1: DY = 20 > DX R = 10, so vertical governs: 10 ft/h, horizontal 100 ft/h
    EXPECT_FLOAT_EQ(b2.rate_down, 10.0f);
    EXPECT_FLOAT_EQ(b2.rate_wide, 100.0f);

    const levee_breach_con& b3 = mod_un_data::levee_breach_con_a(3);
    EXPECT_FLOAT_EQ(b3.pilot_bottom, 42.0f);  // line B1b present with the second method 1
    EXPECT_FLOAT_EQ(b3.cut_width_init, 0.0f);
    EXPECT_FALSE(b3.is_simple || b3.is_method2);  // no velocity rates: both off
}

// Growth-rate rule: pilot phase, vertical and horizontal cases, zero times give 0
// (truth: hand arithmetic of the rule).
TEST(ReadUnBreach, GrowthRates) {
    breach_rates r = breach_growth_rates(true, 50, 45, 40, 20, 4, 0, 0, 0, false, 1);
    EXPECT_FLOAT_EQ(r.rate_h, 5.0f);
    EXPECT_FLOAT_EQ(r.rate_v, 2.5f);
    EXPECT_FLOAT_EQ(r.rate_v_rebreach, 1.25f);
    r = breach_growth_rates(false, 20, 0, 0, 0, 0, 100, 30, 2, false, 1);  // bottom above top
    EXPECT_FLOAT_EQ(r.rate_h, 50.0f);
    EXPECT_FLOAT_EQ(r.rate_v, 50.0f);
    r = breach_growth_rates(false, 50, 0, 0, 0, 0, 100, 30, 0, false, 1);
    EXPECT_FLOAT_EQ(r.rate_h, 0.0f);
    EXPECT_FLOAT_EQ(r.rate_v, 0.0f);
    r = breach_growth_rates(true, 50, 0, 40, 20, 0, 0, 0, 0, false, 1);
    EXPECT_FLOAT_EQ(r.rate_h, 0.0f);
}

// Bad breach data stops naming the record (truth: the section's validation rules).
TEST(ReadUnBreach, MalformedBreachesStop) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"ratio 0 with tied rates", [](auto& v) { v[8] = "   100.0    30.0    50.0     1.0     1.0       F       T     0.0"; },
         "rate ratio must be positive"},
        {"curve of 51 points", [](auto& v) { v[5] = "      51"; }, "progression curve points"},
        {"velocity table of 1 point", [](auto& v) { v[10] = "       1"; }, "at least two points"},
        {"negative count", [](auto& v) { v[1] = "      -1"; }, "negative breach count"},
        {"breach node beyond the model",
         [](auto& v) { v[2].replace(0, 8, "       9"); }, "node number outside"},
        {"repair without the elevation it restores",
         [](auto& v) { v[2].replace(56, 8, "  3.4E38"); }, "needs the elevation the repair restores"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job_c job = breach_model();
        std::vector<std::string> lines = fixture_lines();
        c.edit(lines);
        CaptureOutput cap;
        EXPECT_THROW(read_lines(lines, job), RunStop);
        EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
    }
}

// Lateral-structure breaches: centre 130 lies in the headwater interval 120-200 (lower
// node 2), weight (200 - 130) / 80 = 0.875; centre 250 lies beyond the last station and
// takes the nearest earlier interval with its weight limited to 0; the tailwater is
// storage area 2; the top is the lower side of the crest step (truth: hand arithmetic).
TEST(ReadUnBreach, LateralStructureSides) {
    job_c job = breach_model();
    mod_data::node_a.allocate(6);
    mod_tepo::node2ics.allocate(6);
    for (int n = 1; n <= 6; ++n) {
        mod_data::node_a(n).node_type = n == 6 ? 6 : 1;
        mod_data::node_a(n).type_pt = n == 6 ? 1 : 0;
        mod_tepo::node2ics(n) = n <= 5 ? n : 5;
    }
    job.num_node = 6;
    mod_data::l_weir_i_a.allocate(1);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.crest.num_pt = 4;
    lw.crest.sta_a.allocate(4);
    lw.crest.elev_a.allocate(4);
    const float cs[] = {0, 130, 130, 300}, ce[] = {20, 20, 18, 18};
    for (int p = 1; p <= 4; ++p) {
        lw.crest.sta_a(p) = cs[p - 1];
        lw.crest.elev_a(p) = ce[p - 1];
    }
    lw.hw.num = 4;
    lw.hw.sta_a.allocate(4);
    lw.hw.node_a.allocate(4);
    const float hs[] = {0, 60, 120, 200};
    const int hn[] = {1, 0, 2, 3};
    for (int p = 1; p <= 4; ++p) {
        lw.hw.sta_a(p) = hs[p - 1];
        lw.hw.node_a(p) = hn[p - 1];
    }
    lw.is_sa = true;
    lw.nsa = 2;
    const std::vector<std::string> lines = {
        "BREACHES - two breaches of the lateral structure at node 6",
        "       2",
        "       6   130.0     0.5       F       F     0.0     0.0     0.0     0.0       0       F       F     0.0       0     0.0     0.0",
        "    50.0    10.0     0.0     1.0     1.0       F       F     1.0",
        "    19.0     0.0     1.0     0.0       T       F       F     0.0     0.0       F       F",
        "       6   250.0     0.5       F       F     0.0     0.0     0.0     0.0       0       F       F     0.0       0     0.0     0.0",
        "    50.0    10.0     0.0     1.0     1.0       F       F     1.0",
        "    19.0     0.0     1.0     0.0       T       F       F     0.0     0.0       F       F"};
    CaptureOutput cap;
    read_lines(lines, job);
    const levee_breach_con& b1 = mod_un_data::levee_breach_con_a(1);
    EXPECT_FLOAT_EQ(b1.hw_weight, 0.875f);
    EXPECT_EQ(b1.ref_ics, 2);
    EXPECT_EQ(b1.ref_ics2, 3);
    EXPECT_EQ(b1.ref_ics_tw, 2);
    EXPECT_TRUE(read_un_values::breach_is_tw_store_a(1));
    EXPECT_FLOAT_EQ(b1.top, 18.0f);
    // DY = 18 - 10 = 8 <= DX = 50: 50 ft per hour both ways
    EXPECT_FLOAT_EQ(b1.rate_wide, 50.0f);
    EXPECT_FLOAT_EQ(b1.rate_down, 50.0f);
    const levee_breach_con& b2 = mod_un_data::levee_breach_con_a(2);
    EXPECT_FLOAT_EQ(b2.hw_weight, 0.0f);
    EXPECT_EQ(b2.ref_ics, 2);
    EXPECT_TRUE(lw.is_breach && lw.breach.is_prof);
    EXPECT_EQ(lw.breach.breach_pt, 2);
}
