// Culvert and road-weir iteration: the culvert flow and the weir flow at the culverts'
// energy add up to the total, for several groups and for one group (forcing sequence).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/fortran_format.h"

#include "structures/culvert_fixture.h"
#include "structures/culvert_inlet.h"
#include "structures/culvert_weir_iteration.h"
#include "structures/inline_fixture.h"
#include "structures/trace_capture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::make_group;

c_groups crossing(int n) {
    c_groups gr;
    for (int i = 0; i < n; ++i) {
        clvrt_i g = make_group(2, 4.0f, 6.0f);
        g.el_tol = 0.01f;
        g.q_tol_ratio = 0.005f;
        g.n_iter_max = 30;
        c_coeff(g);
        gr.g[static_cast<std::size_t>(i)] = g;
        gr.c[static_cast<std::size_t>(i)].slope = 1.0f / std::sqrt(100.0f * 100.0f - 1.0f);
        ++gr.n;
    }
    return gr;
}

// Road 100 ft long, crest 106 between embankment ends at 112.
std::unique_ptr<xs_i> road_section() { return test::crest_section({{0, 112}, {10, 106}, {110, 106}, {120, 112}}); }

// The weir's tailwater: the crossing's downstream energy and water surface.
weir_c tail_of(const cuv_c& x) {
    weir_c wc;
    wc.eg_ds = x.eg_ds;
    wc.ws_ds = x.ws_ds;
    return wc;
}

TEST(CulvertWeirIteration, FlowsBalanceAtCommonEnergy) {
    for (int n : {2, 1}) {
        c_groups gr = crossing(n);
        auto road = road_section();
        weir_i w;
        w.coef = 2.6f;
        cuv_c x{};
        x.eg_ds = x.ws_ds = 101.0f;
        x.vh_ds = 0.0f;
        c_split_control ctl;
        c_flag f{};
        const float q = n == 2 ? 900.0f : 600.0f;
        c_w_input in;
        in.q = q;
        in.el_low = 99.0f;
        {
            c_flag f0{};
            cuv_c x0 = x;
            c_groups g0 = gr;
            in.eg_split = c_mult(job_c{}, q, ctl, x0, g0, f0);
        }
        ASSERT_GT(in.eg_split, 106.0f) << n;  // the culverts alone would overtop the road
        weir_flow_o o;
        weir_c wc = tail_of(x);
        const c_w_result res = c_w_itr(job_c{}, in, ctl, x, gr, *road, w, wc, o, f);
        weir_c wc2 = tail_of(x);
        weir_flow_o o2;
        const float q_weir = c_weir(job_c{}, res.eg_culv, *road, w, wc2, o2);
        EXPECT_TRUE(res.is_conv) << n;
        EXPECT_GT(q_weir, 0.0f) << n;
        EXPECT_REL(res.q_culv + q_weir, q, 0.02) << n << " culvert " << res.q_culv << " weir " << q_weir;
        EXPECT_LT(res.eg_culv, in.eg_split) << n;
    }
}

// A crossing of n groups under the road, tailwater at 101, with its total flow and the
// energy of the flow split for it.
struct iteration_case {
    c_groups gr;
    std::unique_ptr<xs_i> road = road_section();
    weir_i w;
    cuv_c x{};
    c_split_control ctl;
    c_flag f{};
    c_w_input in;
    weir_c wc;
    weir_flow_o o;
    explicit iteration_case(int n) : gr(crossing(n)) {
        w.coef = 2.6f;
        x.eg_ds = x.ws_ds = 101.0f;
        wc = tail_of(x);
        in.q = n == 2 ? 900.0f : 600.0f;
        in.el_low = 99.0f;
        c_flag f0{};
        cuv_c x0 = x;
        c_groups g0 = gr;
        in.eg_split = c_mult(job_c{}, in.q, ctl, x0, g0, f0);
    }
    c_w_result run(const job_c& jc) { return c_w_itr(jc, in, ctl, x, gr, *road, w, wc, o, f); }
};

// Trace lines of the iteration by trace level: the forcing lines of a single group from level
// 1, the end line of every run from level 2 (the last one with the values left in the
// records), entry and exit lines from level 3; the damping lowers the level by 2.
TEST(CulvertWeirIteration, TraceLinesByLevel) {
    struct Case {
        int n_groups, level, level_2;
    };
    for (const Case c : {Case{1, 0, 0}, Case{1, 1, 0}, Case{1, 2, 0}, Case{1, 3, 0}, Case{2, 3, 0}, Case{1, 3, 1}}) {
        iteration_case t(c.n_groups);
        job_c jc;
        jc.log_level = c.level;
        jc.log_level_2 = c.level_2;
        test::TraceUnit tu(jc);
        t.run(jc);
        const weir_flow_o& o = t.o;
        const c_groups& gr = t.gr;
        const c_w_input& in = t.in;
        const std::vector<std::string> got = tu.lines();
        const int eff = c.level - (c.level_2 > 0 ? 2 : 0);
        const std::string what = std::to_string(c.n_groups) + " groups, level " + std::to_string(c.level) + "/" +
                                 std::to_string(c.level_2);
        if (eff <= 0) {
            EXPECT_TRUE(got.empty()) << what;
            continue;
        }
        const bool forcing = c.n_groups == 1;
        EXPECT_EQ(test::has_in_order(got, {" FORCE INLET CONTROL", " FORCE OUTLET CONTROL", " TURN FORCING OFF"}),
                  forcing)
            << what;
        EXPECT_EQ(test::count_line(got, " FORCE INLET CONTROL"), forcing ? 1 : 0) << what;
        // A bracket-update row follows the forcing line: its first ten columns are the trial
        // count and the weir energy.
        const std::string end_line = "  EG" + fmt::F(o.eg, 10, 2) + "  Q-WEIR" + fmt::F(o.q, 10, 1) + "  Q-CULVERT" +
                                     fmt::F(in.q - o.q, 10, 1) + "  Q/CULVERT" + fmt::F(gr.c[0].q, 10, 1);
        int n_end = 0;
        std::string last_end;
        for (const std::string& l : got)
            if (l.rfind("  EG", 0) == 0 && l.find("  Q-WEIR") == 14) ++n_end, last_end = l;
        if (eff >= 2) {
            EXPECT_GE(n_end, forcing ? 3 : 1) << what;
            EXPECT_EQ(last_end, end_line) << what;
            EXPECT_GE(test::count_line(got, c_w_trial_heading()), 1) << what;
        } else {
            EXPECT_EQ(n_end, 0) << what;
            EXPECT_EQ(test::count_line(got, c_w_trial_heading()), 0) << what;
        }
        const std::string entry = "        **** C_W_ITR ****          CULVERT AND WEIR FLOW ITERATION";
        EXPECT_EQ(!got.empty() && got.front() == entry, eff >= 3) << what;
        EXPECT_EQ(!got.empty() && got.back() == "        **** EXIT C_W_ITR ****", eff >= 3) << what;
        EXPECT_EQ(test::count_line(got, "        **** C_W_ITR1 ****          PUT LIMITS ON ITERATION") >= 1, eff >= 3)
            << what;
    }
}

// Each bracket-update row carries the trial count and the bracket as updated; the counts of
// a run go 1, 2, 3 ... (the counter restarts with every run).
TEST(CulvertWeirIteration, TraceRowsOfTheBracketUpdates) {
    iteration_case t(2);
    job_c jc;
    jc.log_level = 1;
    test::TraceUnit tu(jc);
    const c_w_result res = t.run(jc);
    const std::vector<std::string> got = tu.lines();
    std::vector<int> counts;
    for (const std::string& l : got)
        if (l.size() == 5 + 11 * 10 && l.substr(0, 5).find_first_not_of(" 0123456789") == std::string::npos)
            counts.push_back(std::stoi(l.substr(0, 5)));
    ASSERT_FALSE(counts.empty());
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<int>(i) + 1);
    EXPECT_EQ(counts.back(), res.n_trials);
    // The flow iteration's heading stands exactly as given.
    EXPECT_EQ(c_w_flow_heading(), "Q-CULVERT      EG   Q-WEIR   Q-CALC  Q-RATIO");
}

}  // namespace
}  // namespace wep
