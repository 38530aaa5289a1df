// The contracted-opening method end to end through a bridge: set-up, the other methods, the
// method driver with the contracted-opening records, exit values. Truth: the method's own
// rules for taking its answer, and for an opening of C = 1 the closed-form expansion loss
// (Borda) between the opening and a wider exit section.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "structures/bridge_contracted_method.h"
#include "structures/bridge_driver.h"
#include "structures/bridge_energy.h"
#include "structures/bridge_fixture.h"
#include "structures/bridge_setup.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::bridge_fix;
using test::rect;

void set_lengths(node& n, float len) { n.len_lob = n.len_ch = n.len_rob = len; }

// A bridge with contracted-opening data: sections 1 and 4 and the approach record of width
// b_out, the opening of width b_in (deck low chord at lc), the exit section of width b_exit,
// all on a bed at 100. Vertical abutments with their toes on the bed, the table procedure.
struct co_fix {
    bridge_fix f;
    std::unique_ptr<xs_i> exit, app;
    co_run cr;
    flag_set node_flags;
    ws_sec ws;

    co_fix(float b_out, float b_in, float b_exit, float lc = 130.0f, float n = 0.03f)
        : f(b_out, b_in, 100.0f, 0.0f, lc, lc + 2.0f) {
        f.xs[0] = rect(b_out, 100.0f, n);
        f.xs[3] = rect(b_out, 100.0f, n);
        f.s.xs[0] = f.xs[0].get();
        f.s.xs[3] = f.xs[3].get();
        exit = rect(b_exit, 100.0f, n);
        app = rect(b_out, 100.0f, n);
        for (ss_i& st : f.bc.step_in) {
            st.coef_c = 0.1f;
            st.coef_e = 0.3f;
            st.sftype = 1;
            st.num_trials = 40;
        }
        f.bi.length_us = 20.0f;
        f.bi.length_bridge = 30.0f;
        f.bi.length_ds = 20.0f;
        f.bi.elev_min_press = 1000.0f;
        f.bi.elev_min_weir = 1000.0f;
        f.bi.is_low_energy = true;
        f.bi.is_high_energy = true;
        f.bi.is_contracted = true;
        set_lengths(f.s.nd[2], 50.0f);  // section 4 to the exit section
        cr.exit = exit.get();
        cr.app[0] = app.get();
        set_lengths(cr.app_nd[0], 100.0f);  // approach record to section 1
        cr.app_step[0] = f.bc.step_in[0];
        // The block: b_open, crests at 140, toes at 100, slopes 2, abutments 30 ft long,
        // types 1 and 1, the table procedure.
        co_i& b = f.bi.co;
        b.co_r1(1) = b_in;
        b.co_r1(3) = b.co_r1(4) = 140.0f;
        b.co_r1(5) = b.co_r1(6) = 100.0f;
        b.co_r1(7) = b.co_r1(8) = 2.0f;
        b.co_r2(1) = b.co_r2(2) = 30.0f;
        b.co_r2(7) = b.co_r2(8) = undefined;
        b.co_i3(1) = b.co_i3(2) = 1;
        b.co_l4a(2) = true;  // is_table
    }

    // The bridge for flow q with the known water surface ws4 at section 4 and ws_exit below.
    // `before_driver` runs between the set-up and the driver.
    template <class F>
    void run(float q, float ws4, float ws_exit, F before_driver) {
        cr.ws_exit = ws_exit;
        br_hydpar(ws4, q, f.s.sec(4), f.s.out(4));
        const hyd_pr known = f.s.out(4).hp;
        f.bc.q_total = q;
        br_run r = f.run();
        ws.clear();
        b_beg(r, known, ws, node_flags);
        before_driver(f.bc);
        b_driver(r, ws, &cr);
        b_end(r, ws, node_flags);
    }
    void run(float q, float ws4, float ws_exit) {
        run(q, ws4, ws_exit, [](br_c&) {});
    }
    // The same in a supercritical profile: the known water surface ws1 at section 1.
    void run_sup(float q, float ws1, float ws_exit) {
        f.jc.is_subcritical = false;
        cr.ws_exit = ws_exit;
        br_hydpar(ws1, q, f.s.sec(1), f.s.out(1));
        const hyd_pr known = f.s.out(1).hp;
        f.bc.q_total = q;
        br_run r = f.run();
        ws.clear();
        b_beg(r, known, ws, node_flags);
        b_driver(r, ws, &cr);
        b_end(r, ws, node_flags);
    }
    float col3(int i) const { return f.bo.wsel_m[2][static_cast<std::size_t>(i - 1)]; }
};

// A 100 ft opening in a 300 ft valley: the method converges, writes its column, and its
// answer is final exactly when it is the higher at the approach section or selected. With
// the exit section well below the known section 4 the method's answer is the lower one.
TEST(ContractedMethod, ConvergesAndAnswersByTheRules) {
    struct C {
        int sel;
        float ws_exit;
        bool is_higher;  // expected: the method's approach water surface is the higher
    };
    for (const C& k : {C{0, 104.95f, true}, C{5, 104.95f, true}, C{0, 104.3f, false}, C{5, 104.3f, false},
                       C{3, 104.3f, false}}) {
        co_fix x(300, 100, 300);
        x.f.bi.method_sel = k.sel;
        x.run(2000.0f, 105.0f, k.ws_exit);
        SCOPED_TRACE(testing::Message() << "method_sel " << k.sel << ", exit WS " << k.ws_exit);
        const int sel = k.sel;
        EXPECT_EQ(x.cr.ws_app[0] < x.cr.ws_app_co[0], k.is_higher);
        EXPECT_TRUE(x.f.bc.is_co_run);
        EXPECT_FALSE(x.f.bc.is_co_bad);
        EXPECT_TRUE(x.f.bo.is_m3_done);
        EXPECT_LT(x.cr.n_trials, 20);
        ASSERT_TRUE(is_defined(x.col3(1)));
        // Water rises from the exit section up to the approach record; the opening is
        // drawn down below both outer sections.
        EXPECT_GT(x.col3(4), k.ws_exit);
        EXPECT_GT(x.col3(1), x.col3(4));
        EXPECT_LT(x.col3(3), x.col3(4));
        EXPECT_GE(x.cr.ws_app_co[0], x.col3(1) - 0.01f);
        EXPECT_EQ(x.cr.ws_app_co[1], x.col3(1));  // no guide banks: section 1 stands for record 2
        EXPECT_TRUE(is_defined(x.cr.ws_app[0]));
        EXPECT_GT(x.cr.c.cd, 0.5f);
        EXPECT_LE(x.cr.c.cd, 1.0f);
        EXPECT_GT(x.cr.c.m, 0.3f);
        EXPECT_EQ(x.f.bo.eg(3), x.cr.eg_us_m3);
        EXPECT_EQ(x.f.bo.q_br(3), 2000.0f);
        const bool is_taken = sel == 3 || x.cr.ws_app[0] < x.cr.ws_app_co[0];
        EXPECT_EQ(x.f.bo.method_f == 3, is_taken);
        if (is_taken) {
            for (int i = 1; i <= 4; ++i) EXPECT_EQ(x.f.bo.wsel_f[static_cast<std::size_t>(i - 1)], x.col3(i));
            EXPECT_EQ(x.cr.cd_f, x.cr.c.cd);
            // The energy loss and section 4's energy are the method's own, stepped up from
            // the exit section, not the known section's of the energy method.
            EXPECT_EQ(x.f.bo.eg_known, x.cr.eg_ds_m3);
            EXPECT_EQ(x.f.bo.eg_f[3], x.cr.eg_ds_m3);
            EXPECT_EQ(x.f.bo.eg_loss, x.f.bo.eg(3) - x.cr.eg_ds_m3);
        } else {
            EXPECT_FALSE(is_defined(x.cr.cd_f));
        }
    }
}

// The set-up ruled the method out: the approach water surfaces by plain standard steps are
// there, the method itself never ran.
TEST(ContractedMethod, RuledOutBySetUpRunsOnlyThePlainSteps) {
    co_fix x(300, 100, 300);
    x.f.bi.method_sel = 3;
    x.run(3000.0f, 105.0f, 104.95f, [](br_c& bc) { bc.is_co_bad = true; });
    EXPECT_FALSE(x.f.bc.is_co_run);
    EXPECT_FALSE(x.f.bo.is_m3_done);
    EXPECT_EQ(x.cr.n_trials, 0);
    EXPECT_NE(x.f.bo.method_f, 3);
    EXPECT_FALSE(is_defined(x.col3(1)));
    ASSERT_TRUE(is_defined(x.cr.ws_app[0]));
    EXPECT_GT(x.cr.ws_app[0], x.f.bo.wsel_f[0]);  // the approach record lies upstream
    EXPECT_EQ(x.cr.ws_app[1], x.f.bo.wsel_f[0]);
}

// A deck low enough for the method's inside water surfaces to reach it: the answer is not
// valid, its column is dropped, and even when selected it is not final.
TEST(ContractedMethod, AnswerAtTheDeckIsNotValid) {
    co_fix x(300, 100, 300, 104.0f);
    x.f.bi.method_sel = 3;
    x.run(3000.0f, 105.0f, 104.95f);
    EXPECT_TRUE(x.f.bo.is_m3_done);
    EXPECT_FALSE(is_defined(x.col3(1)));
    EXPECT_FALSE(is_defined(x.f.bo.eg(3)));
    EXPECT_NE(x.f.bo.method_f, 3);
}

// Without the method's records (no exit section) the bridge keeps its other answer.
TEST(ContractedMethod, MissingRecordsLeaveTheOtherAnswer) {
    co_fix x(300, 100, 300);
    x.cr.exit = nullptr;
    x.f.bi.method_sel = 3;
    x.run(3000.0f, 105.0f, 104.95f);
    EXPECT_FALSE(x.f.bo.is_m3_done);
    EXPECT_EQ(x.f.bo.method_f, 5);
}

// An opening that spans the whole approach channel (m = 0) with vertical-embankment,
// sloping-abutment ends has C = 1; the flow leaves it into an exit section twice as wide.
// With next to no friction the energy gained from the exit section to section 4 is the
// expansion loss, which for C = 1 and uniform velocities is Borda's
// Q^2 (1 - A_e/A_b)^2 / (2 g A_e^2), A_b the opening's flow area at the method's answer.
TEST(ContractedMethod, UnitCoefficientGivesBordaLoss) {
    co_fix x(100, 100, 200, 130.0f, 0.0005f);
    x.f.bi.co.co_i3(1) = x.f.bi.co.co_i3(2) = 2;
    set_lengths(x.f.s.nd[2], 1.0f);
    x.f.bi.length_us = x.f.bi.length_bridge = x.f.bi.length_ds = 1.0f;
    for (ss_i& st : x.f.bc.step_in) st.coef_c = st.coef_e = 0.0f;
    const float q = 3000.0f, ws_exit = 105.0f;
    x.run(q, 105.0f, ws_exit);
    ASSERT_TRUE(x.f.bo.is_m3_done);
    ASSERT_FALSE(x.f.bc.is_co_bad);
    EXPECT_EQ(x.cr.c.cd, 1.0f);
    EXPECT_ABS(x.cr.c.m, 0.0, 1e-3);
    const double a_e = 200.0 * (ws_exit - 100.0), a_b = 100.0 * (x.col3(3) - 100.0);
    const double borda = q * q * std::pow(1.0 - a_e / a_b, 2) / (2.0 * test::g_ft * a_e * a_e);
    const double e_exit = ws_exit + std::pow(q / a_e, 2) / (2.0 * test::g_ft);
    EXPECT_GT(borda, 0.05);
    EXPECT_ABS(x.cr.eg_ds_m3 - e_exit, borda, 0.01 * borda + 2e-3);
    EXPECT_ABS(x.cr.he, borda, 0.01 * borda + 2e-3);
}

// In a supercritical profile (the supercritical pass of a mixed profile, which holds the
// water surface of the section below the bridge) the method runs after the supercritical
// answer, its steps up from the exit section as backwater steps: the C = 1 opening of the
// test above gains Borda's loss from the exit section to section 4, its four water surfaces
// are those the subcritical profile gives from the same exit water surface, and, selected,
// it is the bridge's answer, handed on with its own section-4 energy. The profile's switch
// is put back.
TEST(ContractedMethod, SupercriticalProfileStepsUpFromTheExitSection) {
    const float q = 3000.0f, ws_exit = 105.0f;
    const auto borda_fix = [] {
        auto x = std::make_unique<co_fix>(100, 100, 200, 130.0f, 0.0005f);
        x->f.bi.co.co_i3(1) = x->f.bi.co.co_i3(2) = 2;
        set_lengths(x->f.s.nd[2], 1.0f);
        x->f.bi.length_us = x->f.bi.length_bridge = x->f.bi.length_ds = 1.0f;
        for (ss_i& st : x->f.bc.step_in) st.coef_c = st.coef_e = 0.0f;
        x->f.bi.method_sel = 3;
        return x;
    };
    auto sub = borda_fix();
    sub->run(q, 105.0f, ws_exit);
    ASSERT_TRUE(sub->f.bo.is_m3_done);
    auto sup = borda_fix();
    sup->run_sup(q, 102.5f, ws_exit);  // critical depth of the 100 ft opening: 3.03 ft
    EXPECT_FALSE(sup->f.jc.is_subcritical);
    ASSERT_TRUE(sup->f.bo.is_m3_done);
    ASSERT_FALSE(sup->f.bc.is_co_bad);
    EXPECT_EQ(sup->cr.c.cd, 1.0f);
    const double a_e = 200.0 * (ws_exit - 100.0), a_b = 100.0 * (sup->col3(3) - 100.0);
    const double borda = q * q * std::pow(1.0 - a_e / a_b, 2) / (2.0 * test::g_ft * a_e * a_e);
    const double e_exit = ws_exit + std::pow(q / a_e, 2) / (2.0 * test::g_ft);
    EXPECT_ABS(sup->cr.eg_ds_m3 - e_exit, borda, 0.01 * borda + 2e-3);
    for (int i = 1; i <= 4; ++i) EXPECT_ABS(sup->col3(i), sub->col3(i), 0.01) << "section " << i;
    EXPECT_EQ(sup->f.bo.method_f, 3);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(sup->f.bo.wsel_f[static_cast<std::size_t>(i - 1)], sup->col3(i));
    EXPECT_EQ(sup->f.bo.eg_f[3], sup->cr.eg_ds_m3);
}

// The method's trace by level, on the C = 1 opening of the Borda test: above level 2 the
// driver's line, one " HE = " line per trial (the last with the stored loss) and the table of
// the answer (sections 4 to 1, then the approach section, named "CONTRACTED", with the total
// flow and no weir flow; the energies of sections 1 and 4 the method's stored ones, of the
// opening sections their energy at the answer's water surface, for rectangles with alpha 1
// by hand); above level 1 the two sets of water surfaces of every trial (the last computed
// set as stored, its trial set within the tolerance of it). Nothing of it at level 1, and
// nothing at all with the trace off.
TEST(ContractedMethod, TraceByLevel) {
    const float q = 3000.0f, ws_exit = 105.0f;
    for (const int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level);
        co_fix x(100, 100, 200, 130.0f, 0.0005f);
        x.f.bi.co.co_i3(1) = x.f.bi.co.co_i3(2) = 2;
        set_lengths(x.f.s.nd[2], 1.0f);
        x.f.bi.length_us = x.f.bi.length_bridge = x.f.bi.length_ds = 1.0f;
        for (ss_i& st : x.f.bc.step_in) st.coef_c = st.coef_e = 0.0f;
        x.f.bi.method_sel = 3;
        x.f.jc.log_level = level;
        x.f.s.nd[0].rs_text = "110";
        x.f.s.nd[1].rs_text = "105";
        x.f.s.nd[2].rs_text = "100";
        x.cr.app_nd[0].rs_text = "120";
        test::TraceUnit tu(x.f.jc);
        x.run(q, 105.0f, ws_exit);
        ASSERT_TRUE(x.f.bo.is_m3_done);
        const std::vector<std::string> got = tu.lines();
        if (level == 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        const int n = x.cr.n_trials;
        ASSERT_GE(n, 1);
        int n_he = 0;
        std::string last_he;
        for (const std::string& l : got)
            if (l.rfind(" HE = ", 0) == 0) ++n_he, last_he = l;
        EXPECT_EQ(test::count_line(got, "BRIDGE DRIVER CONTRACTED OPENING"), level > 2 ? 1 : 0);
        EXPECT_EQ(n_he, level > 2 ? n : 0);
        if (level > 2) {
            EXPECT_EQ(last_he, " HE = " + fmt::F(x.cr.he, 10, 4));
        }
        // The answer's table.
        const auto rect_eg = [&](float ws, float b) {
            const double a = b * (ws - 100.0);
            return static_cast<float>(ws + (q / a) * (q / a) / (2.0 * test::g_ft));
        };
        std::vector<std::string> table{"", br_log_heading()};
        const float e2 = rect_eg(x.col3(2), 100.0f), e3 = rect_eg(x.col3(3), 100.0f);
        const std::array<float, 4> eg{x.cr.eg_us_m3, e2, e3, x.cr.eg_ds_m3};
        const std::array<std::string, 4> rs{"110", "105", "105", "100"};
        for (int i = 4; i >= 1; --i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            table.push_back(br_log_row(rs[k], 3, x.col3(i), eg[k], q, 0.0f));
        }
        table.push_back(br_log_row("120", 3, x.cr.ws_app_co[0], x.cr.app_o[0]->hp.eg, q, 0.0f));
        EXPECT_EQ(test::has_block(got, table), level > 2);
        // The two sets of every trial.
        EXPECT_EQ(test::count_line(got, co_trial_heading()), level > 1 ? 1 : 0);
        int n_calc = 0;
        std::size_t at = 0;
        for (std::size_t j = 0; j < got.size(); ++j)
            if (got[j].size() == 72 && got[j].substr(5, 7) == " CALC  ") ++n_calc, at = j;
        EXPECT_EQ(n_calc, level > 1 ? n : 0);
        if (level > 1) {
            std::string calc = fmt::I(n, 5) + " CALC  ";
            for (float v : x.cr.c.ws_calc) calc += fmt::F(v, 10, 2);
            EXPECT_EQ(got[at], calc);
            ASSERT_LT(at + 1, got.size());
            const std::string& trial = got[at + 1];
            ASSERT_EQ(trial.substr(0, 12), std::string(5, ' ') + " TRIAL ");
            for (std::size_t v = 0; v < 6; ++v)
                EXPECT_ABS(std::stod(trial.substr(12 + 10 * v, 10)), x.cr.c.ws_calc[v], 0.0101) << "value " << v;
        }
    }
}

}  // namespace
}  // namespace wep
