// Monthly lake-outflow regulation: rounding, gate equation, water balance, routing
// equations, message buffers, the refusal of bogus input, its entry from a rule set, the
// criteria's log lines by message level and the pre-project integration.
// Truth: values worked out by hand from the published coefficients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "network/rule_eval.h"
#include "network/rule_lake.h"
#include "rule_fixture.h"
#include "state/step_clock.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace wep::lake;

constexpr double sup_area = 82521429480.0;
constexpr double month_s = 2629746.0;

std::string padded_line(std::string s) {
    s.resize(60, ' ');
    return s;
}

double hundredths(double x) { return std::round(x * 100.0) / 100.0; }

// Rounding to multiples of 10^code: fractional halves go to the even neighbour.
TEST(RuleLake, GlroundHalvesToEven) {
    struct Case {
        double v;
        int code;
        double want;
    };
    for (const Case& c : {Case{2.345, -2, 2.34}, Case{2.355, -2, 2.36}, Case{-1.5, 0, -2.0}, Case{2.5, 0, 2.0},
                          Case{2345.0, 1, 2340.0}, Case{2355.0, 1, 2360.0}, Case{0.7, 0, 1.0}, Case{-0.0, 0, 0.0},
                          Case{183.123456, -4, 183.1235}, Case{12345.0, 3, 12000.0}, Case{1.2345678, -99, 1.2345678}})
        EXPECT_DOUBLE_EQ(glround(c.v, c.code), c.want) << c.v << " code " << c.code;
}

TEST(RuleLake, GlroundBadCodeStopsTheRun) {
    for (int code : {4, -7, -98}) {
        test::CaptureOutput out;
        EXPECT_THROW(glround(1.0, code), RunStop) << code;
        EXPECT_NE(out.text().find("Lake Superior Round out of range"), std::string::npos) << code;
    }
}

// Gate columns: 0.5 -> 1, n gates -> n + 1; the first outflow of 16 gates and of half a
// gate at 183.00 m.
TEST(RuleLake, GateEquationByHand) {
    EXPECT_EQ(gate_index(0.5f), 1);
    EXPECT_EQ(gate_index(1.0f), 2);
    EXPECT_EQ(gate_index(16.0f), 17);
    const double x16 = 0.944 * 183.00 - 171.122, xh = 183.00 - 180.75;
    EXPECT_ABS(gate_flow(17, 183.00), 437.69 * std::pow(x16, 1.5) + 2320.0, 1e-9);
    EXPECT_ABS(gate_flow(1, 183.00), 14.03 * std::pow(xh, 1.5) + 2320.0, 1e-9);
    // A zero bracket gives the non-gated flow alone.
    EXPECT_DOUBLE_EQ(gate_flow(2, 180.75), 2320.0);
}

// Areas of the set-up: one point per lake, the same area at any level.
TEST(RuleLake, AreasAreConstant) {
    for (double z : {0.0, 183.0, 250.0}) {
        EXPECT_EQ(getarea(1, z), sup_area);
        EXPECT_EQ(getarea(2, z), 117470753820.0);
        EXPECT_EQ(getarea(5, z), 1122901542.0);
        EXPECT_EQ(getarea(6, z), 25692618420.0);
    }
}

// Water balance over a month, by hand: with a given outflow the level change is
// (N - Q) T / A; with a gate setting the outflow follows the mean level of each pass.
TEST(RuleLake, WaterBalanceOfMonthsByHand) {
    struct Case {
        double b, n, q;
    };
    for (const Case& c : {Case{183.00, 5240 + 181, 2100}, Case{183.42, -360 + 113, 2500}, Case{182.9, 4150 + 79, 1600}}) {
        AbortRecord ab;
        double e = 0, q = c.q, m = 0;
        solve_sup(c.b, c.n, month_s, -1.0f, 0, -2, e, q, m, ab);
        const double we = hundredths(c.b + (c.n - c.q) * month_s / sup_area);
        EXPECT_FALSE(ab.flag);
        EXPECT_DOUBLE_EQ(q, c.q);
        EXPECT_DOUBLE_EQ(e, we);
        EXPECT_DOUBLE_EQ(m, hundredths((we + c.b) * 0.5));
    }
    // Six gates at 183.00 m with the May supply: four passes of outflow and levels.
    AbortRecord ab;
    double e = 0, q = 0, m = 0;
    const double b = 183.00, n = 5240 + 181;
    solve_sup(b, n, month_s, 6.0f, 0, -2, e, q, m, ab);
    auto q6 = [](double z) { return std::round(227.17 * std::pow(z - 181.137, 1.5) + 2320.0); };
    double hq = q6(b), he = 0, hm = b;
    for (int k = 0; k < 4; ++k) {
        he = hundredths(b + (n - hq) * month_s / sup_area);
        hm = hundredths((he + b) * 0.5);
        hq = q6(hm);
    }
    EXPECT_FALSE(ab.flag);
    EXPECT_DOUBLE_EQ(q, hq);
    EXPECT_DOUBLE_EQ(e, he);
    EXPECT_DOUBLE_EQ(m, hm);
}

// A level below the gate equation's range, or a setting beyond 16 gates, aborts the month
// with the explanation; nothing stops the run.
TEST(RuleLake, GateEquationOutOfRangeAborts) {
    struct Case {
        double b;
        float s;
    };
    for (const Case& c : {Case{180.70, 0.5f}, Case{181.0, 9.0f}, Case{183.0, 17.0f}}) {
        state = State{};
        AbortRecord ab;
        double e = -1, q = -1, m = 0;
        solve_sup(c.b, 0, month_s, c.s, 0, -2, e, q, m, ab);
        EXPECT_TRUE(ab.flag) << c.b;
        EXPECT_EQ(ab.message.substr(0, 60), padded_line("Lake Superior level fell too low to use the gate equations."));
        EXPECT_NE(ab.message.find(" Superior Level="), std::string::npos);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(state.buffers.lines[detailed_log].at(1), " Fatal Error using gate equation!");
    }
}

// The connecting channels: the St. Clair River by hand; Erie at its fixed downstream level
// fails the Niagara River equation.
TEST(RuleLake, ChannelOutflowEquations) {
    AbortRecord ab;
    EXPECT_ABS(outflow(176.5, 175.2, eq_mh, ab),
               46.4 * std::pow(0.5 * 176.5 + 0.5 * 175.2 - 165.83, 2) * std::sqrt(176.5 - 175.2 - 0.02), 1e-9);
    EXPECT_ABS(outflow(174.2, er_down_level, eq_er, ab), 616.7 * std::pow(174.2 - 169.75, 1.5), 1e-9);
    EXPECT_FALSE(ab.flag);
    EXPECT_EQ(outflow(171.16, er_down_level, eq_er, ab), 0.0);
    EXPECT_TRUE(ab.flag);
    EXPECT_NE(ab.message.find(" Upstream level:"), std::string::npos);
}

// The level below the rapids: its rating, rounded, equals the flow and the level is stable
// to a centimetre; a lower lake at 172.3 m or less gives -9999.
TEST(RuleLake, UsSlipLevel) {
    for (long q : {1560L, 2210L, 3500L}) {
        const double mh = 176.4, u = uss(q, mh);
        EXPECT_EQ(std::lround(347.3 * std::pow(u - mh - 0.06, 0.4) * std::pow(u - 172.3, 1.5)), q);
    }
    EXPECT_EQ(uss(2000, 172.3), -9999.0);
    // A flow that no level up to 183.8 m passes: the bisection is exhausted and stops the run.
    test::CaptureOutput out;
    EXPECT_THROW(uss(100000000L, 176.4), RunStop);
    EXPECT_NE(out.text().find("US Slip level did not converge"), std::string::npos);
}

// The SW Pier stops of the run: a level below 100 m, a relationship other than 1 or 2.
TEST(RuleLake, SwPierStopsTheRun) {
    struct Case {
        double level;
        int method;
        const char* text;
    };
    for (const Case& c : {Case{99.9, 1, " Bogus Sup level!"}, Case{183.0, 3, "relationship must be 1 or 2"}}) {
        test::CaptureOutput out;
        double h = 0, g = 0;
        EXPECT_THROW(swpier(c.level, 1, 6.0f, 2000, -2, c.method, h, g), RunStop);
        EXPECT_NE(out.text().find(c.text), std::string::npos) << c.text;
    }
    // Outside 0.45..16.1 gates the old relationship gives no gated flow but still a level.
    double h = 0, g = 1;
    swpier(183.17, 1, 0.44f, 2000, -2, 1, h, g);
    EXPECT_EQ(g, 0.0);
    EXPECT_DOUBLE_EQ(h, 183.01);
    swpier(183.17, 1, 0.45f, 2000, -2, 1, h, g);
    EXPECT_ABS(g, 0.5 * (66.13 * std::pow(183.01 - 180.47, 1.5) - 33.12 * std::pow(183.01 - 180.59, 1.5)), 1e-9);
}

// A 26th line in a 25-line buffer: the warning to the host through the run's output sink,
// that buffer unchanged, the other flagged buffer still gets the line.
TEST(RuleLake, LogitOverflowDropsOnlyThatMessage) {
    StringSink sink;
    set_output_sink(&sink);
    state = State{};
    for (int i = 0; i < 25; ++i) {
        state.wk = "line " + std::to_string(i);
        logit(0, 0, {false, false, false, true, false});
    }
    state.wk = "one more";
    logit(0, 0, {true, false, false, true, false});
    EXPECT_EQ(sink.text(),
              "  Uh-oh!  Superior Regulation Tried to write more than      25 lines to buffer for Compute Message "
              "Window at one time!\n");
    ASSERT_EQ(state.buffers.lines[compute_window].size(), 25u);
    EXPECT_EQ(state.buffers.lines[compute_window].back(), "line 24");
    ASSERT_EQ(state.buffers.lines[detailed_log].size(), 1u);
    EXPECT_EQ(state.buffers.lines[detailed_log][0], "one more");
    // Lines before and after count against the capacity too.
    state = State{};
    state.wk = "x";
    sink.clear();
    logit(12, 12, {false, true, false, false, false});
    EXPECT_TRUE(sink.text().empty());
    EXPECT_EQ(state.buffers.lines[standard_output].size(), 25u);
    set_output_sink(nullptr);
}

// The set-up logs its titles whatever the message level.
TEST(RuleLake, SetUpTitles) {
    state = State{};
    const LogRecord r = initparams(0);
    const auto& reg = r.lines[regulation_output];
    ASSERT_EQ(reg.size(), 6u);
    EXPECT_EQ(reg[1], " Lake Superior Regulation Results");
    EXPECT_EQ(reg[4], "           ____________Levels_____________       _____________________Flows_______________");
    EXPECT_EQ(reg[5], "   Period   B-of-M    Mean     EOP SW Pier Gates Bal Eq   Plan PrePrj Actual  Gated SideCh Codes");
    EXPECT_EQ(r.lines[detailed_log].at(2), " Detailed log of Lake Superior regulation computations.");
    EXPECT_EQ(r.lines[compute_window].at(1), " Lake Superior Regulation Compute Messages");
}

// Bogus input: preset results, the abort message naming the last failing check, no plan.
TEST(RuleLake, BogusInputGivesPresetResults) {
    struct Case {
        int month;
        double flow;
        float gates;
        double sup;
        const char* names;
    };
    const Case cases[] = {
        {5, 2000, 6.0f, 180.0, " Unbelievable Superior BOM level for Plan 1977A calculations for May1985:         180.00000"},
        {5, 2000, 16.1f, 183.0, " Unbelievable previous month gate setting for Plan 1977A calculations for May1985:"},
        {5, 9000, 6.0f, 190.0, " Unbelievable previous month St. Marys River flow for Plan 1977A calculations for May1985:        9000.00000"},
        {13, 2000, 6.0f, 183.0, " Unbelievable month for Plan 1977A calculations for ???1985:          13.00000"},
        {0, 2000, 6.0f, 183.0, " Unbelievable month for Plan 1977A calculations for ???1985:           0.00000"},
    };
    for (const Case& c : cases) {
        state = State{};
        initparams(0);
        LogRecord log;
        AbortRecord ab;
        const MonthResult r = monthly_result(c.month, 1985, c.flow, c.gates, c.sup, 176.5, 175.2, 174.2, log, ab);
        EXPECT_EQ(r.outflow, -9999.0);
        EXPECT_EQ(r.gates, -9999.0f);
        EXPECT_EQ(r.side_channel, -9999);
        EXPECT_TRUE(ab.flag);
        EXPECT_EQ(ab.message.rfind(std::string(" Execution halted due to bogus input conditions for Lake Superior "
                                               "regulation:  ") + c.names, 0), 0u)
            << ab.message;
        for (int b : {detailed_log, standard_output, standard_error, compute_window}) {
            ASSERT_EQ(log.lines[b].size(), 2u) << b;
            EXPECT_EQ(log.lines[b][1].rfind(c.names, 0), 0u);
        }
        EXPECT_TRUE(log.lines[regulation_output].empty());
    }
}

// A rule set of operations 1-12 with the lake operation 13 and a last operation 14.
rule_set& lake_rule_set(const float (&in)[13]) {
    rule_set& rs = test::one_rule_set(14);
    for (int k = 1; k <= 12; ++k) test::declare(rs.rule_a(k), in[k]);
    var_get_misc& e = test::entry(1);
    e = var_get_misc{};
    e.is_inline = true;
    e.inline_sw(n_var_inline) = true;
    rule_op& lake_op = rs.rule_a(13);
    lake_op.is_get = lake_op.is_var = lake_op.is_vgm = true;
    lake_op.vgm_pt = 1;
    lake_op.next_true = 14;
    test::expression(rs.rule_a(14), {8, 9}, {1});
    mod_data::rule_con_a(1).is_lake_plan = true;
    return rs;
}

// Through a rule set: operations 1-12 carry the month, the lake operation 13 runs the
// month (here refused), and its next operation runs right after it.
TEST(RuleLake, RuleSetCarriesBogusMonthIntoOperations) {
    const float in[13] = {0, 2000, 6, 183.0f, 176.5f, 175.2f, 174.2f, 0, 0, 0, 0, 13, 1985};
    rule_set& rs = lake_rule_set(in);
    r_control(1, step_clock{});
    EXPECT_TRUE(state.is_set_up);
    EXPECT_EQ(rs.rule_a(8).val, -9999.0f);
    EXPECT_EQ(rs.rule_a(9).val, -9999.0f);
    EXPECT_EQ(rs.rule_a(10).val, -9999.0f);
    EXPECT_EQ(rs.rule_a(14).val, -19998.0f);
    EXPECT_TRUE(state.month_abort.flag);
}

// Twelve months fed back through operations 1 and 2 write one result line each.
// January by hand: balancing flow 2010 + (183.20 - 183.3474) x 18580 = -729, at or below the
// minimum, so 1560 m3/s at half a gate ("RC RJ"; "LS": the last forecast period starts below
// the low trigger). Level change (-247 - 1560) x T / A = -0.058 -> -0.06: EOP 183.14, mean
// 183.17; SW Pier (183.17 + 27.6027) / 1.1534 + 0.27 = 183.01; half-gate flow
// 0.5 (66.13 x 2.54^1.5 - 33.12 x 2.42^1.5) = 71.5 -> side channel 1560 - 72 = 1488;
// pre-project 824.7 x 1.74^1.5 = 1893. April: the plan's 2257 exceeds the pre-project 1992
// at half a gate, so the outflow becomes 1992 with "CC".
TEST(RuleLake, TwelveMonthsThroughRuleOperations) {
    const float in[13] = {0, 2000, 6, 183.20f, 176.40f, 175.10f, 174.10f, 0, 0, 0, 0, 1, 1985};
    rule_set& rs = lake_rule_set(in);
    std::vector<std::string> lines;
    for (int month = 1; month <= 12; ++month) {
        rs.rule_a(11).val = static_cast<float>(month);
        r_control(1, step_clock{});
        ASSERT_FALSE(state.month_abort.flag) << state.month_abort.message;
        const auto& reg = state.month_log.lines[regulation_output];
        ASSERT_EQ(reg.size(), 1u) << month;
        lines.push_back(reg[0]);
        rs.rule_a(1).val = rs.rule_a(8).val;
        rs.rule_a(2).val = rs.rule_a(10).val;
    }
    EXPECT_EQ(lines[0], " Jan 1985  183.200 183.170 183.140 183.010  0.50    -729   1560   1893   1560     72   1488 LS RC RJ");
    EXPECT_EQ(lines[3].substr(0, 42), " Apr 1985  183.200 183.230 183.270 183.060");
    EXPECT_EQ(lines[3].substr(63, 14), "   1992   1992");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 2), "CC");
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

using namespace wep::lake;

// One month of 1985 from a fresh set-up at message level 0 (St. Clair 175.2 m, Erie 174.2 m,
// six gates open last month); line receives the month's result line, or stays empty when the
// month aborts or logs otherwise.
MonthResult one_month(int month, double prev, double sup, double mh, std::string& line) {
    state = State{};
    initparams(0);
    LogRecord log;
    AbortRecord ab;
    const MonthResult r = monthly_result(month, 1985, prev, 6.0f, sup, mh, 175.2, 174.2, log, ab);
    EXPECT_FALSE(ab.flag) << ab.message;
    if (!ab.flag && log.lines[regulation_output].size() == 1u) line = log.lines[regulation_output][0];
    return r;
}

// The plan's limitations on months where they act, from beginning-of-month levels that ask
// for much more or much less than the previous flow, or more than the month's maximum.
// Truth: the plan's limits — the change from the previous month at most 850 m3/s either way
// (code "RI"), at most 2410 m3/s in December ("RB"); the codes stand at their positions of
// the result line (positions 4-24 of the code field from its 93rd column).
TEST(RuleLake, RateOfChangeAndMaximumFlowLimits) {
    struct Case {
        const char* what;
        int month;
        double prev, sup, mh;
        double lo, hi;      // the outflow must lie in [lo, hi]
        const char* code;   // code expected at positions 13-15 or 16-18 of the field
        int code_pos;
    };
    const Case cases[] = {
        {"June, high upper lake: the rise is limited", 6, 2000, 183.60, 176.00, 1150, 2850, "RI ", 13},
        {"December, high upper lake: winter maximum", 12, 2300, 183.80, 176.00, 1450, 2410, "RB ", 16},
        {"June, high lower lake: the fall is limited", 6, 4000, 183.50, 177.20, 3150, 4850, "RI ", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line;
        const MonthResult r = one_month(c.month, c.prev, c.sup, c.mh, line);
        ASSERT_FALSE(line.empty());
        EXPECT_GE(r.outflow, c.lo);
        EXPECT_LE(r.outflow, c.hi);
        // the line shows the code field from its position 4
        const std::size_t at = 92 + static_cast<std::size_t>(c.code_pos - 4);
        ASSERT_GT(line.size(), at + 1) << line;
        EXPECT_EQ(line.substr(at, 2), std::string(c.code).substr(0, 2)) << line;
    }
}

// The two criteria on months where they act. Criterion C: with the upper lake's mean level
// below 183.4 m the outflow may not exceed the pre-project flow (the result line's PrePrj
// field), code "CC" at positions 22-24 of the field. Criterion B: the level below the rapids
// for the outflow and the lower lake's level may not exceed 177.94 m, code "CB" at 19-21;
// gates close one at a time down to half a gate, which stands even when it is not enough.
TEST(RuleLake, CriteriaLimitTheOutflow) {
    struct Case {
        const char* what;
        int month;
        double prev, sup, mh;
        const char* code;
        int code_pos;
        bool complies;  // Criterion B: met by closing gates (else half a gate is the least)
    };
    const Case cases[] = {
        {"April, upper lake below 183.4 m: pre-project flow", 4, 2000, 183.30, 175.90, "CC", 22, true},
        {"June, high lower lake: level below the rapids", 6, 3000, 183.70, 177.66, "CB", 19, true},
        {"June, higher lower lake: half a gate cannot meet it", 6, 3000, 183.70, 177.80, "CB", 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line;
        const MonthResult r = one_month(c.month, c.prev, c.sup, c.mh, line);
        ASSERT_FALSE(line.empty());
        const std::size_t at = 92 + static_cast<std::size_t>(c.code_pos - 4);
        ASSERT_GT(line.size(), at + 1) << line;
        EXPECT_EQ(line.substr(at, 2), c.code) << line;
        EXPECT_EQ(std::stol(line.substr(70, 7)), std::lround(r.outflow)) << line;
        if (std::string(c.code) == "CC") {
            EXPECT_LE(r.outflow, std::stod(line.substr(63, 7))) << line;
        } else if (c.complies) {
            EXPECT_LE(uss(std::lround(r.outflow), c.mh), 177.94) << line;
            EXPECT_GT(r.gates, 0.5f) << line;
        } else {
            EXPECT_GT(uss(std::lround(r.outflow), c.mh), 177.94) << line;
            EXPECT_EQ(r.gates, 0.5f) << line;
        }
    }
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

using namespace wep::lake;

// The detailed log of one month of 1985 at message level v (St. Clair 175.2 m, Erie 174.2
// m, six gates open last month), and the month's result.
std::vector<std::string> detailed_log_of(int v, int month, double prev, double sup, double mh, MonthResult& r) {
    state = State{};
    initparams(v);
    LogRecord log;
    AbortRecord ab;
    r = monthly_result(month, 1985, prev, 6.0f, sup, mh, 175.2, 174.2, log, ab);
    EXPECT_FALSE(ab.flag) << ab.message;
    return log.lines[detailed_log];
}
// The lines of the final adjustment with the prefix cut off.
std::vector<std::string> final_adjust(const std::vector<std::string>& log) {
    const std::string pre = "    Plan 1977A==>  (final flow adjust) ";
    std::vector<std::string> out;
    for (const std::string& l : log)
        if (l.compare(0, pre.size(), pre) == 0) out.push_back(l.substr(pre.size()));
    return out;
}
std::string flow_gates(double f, double g) {
    char b[64];
    std::snprintf(b, sizeof b, "%10.3f m3s (%5.2f gates)", f, g);
    return b;
}

// Message level 3, June, a high upper lake after 2000 m3s: the plan asks for more than 850
// m3s above the previous flow, so the final adjustment logs the preliminary flow, closes one
// gate per pass (each pass logs the setting it starts from) and logs the adjusted flow, which
// is the month's outflow and gate setting within 850 m3s of 2000. Nothing of level 5; at level
// 2 none of these lines.
TEST(RuleLakeLog, RateOfChangeLinesAtLevelThree) {
    MonthResult r;
    const std::vector<std::string> lines = final_adjust(detailed_log_of(3, 6, 2000, 183.60, 176.00, r));
    ASSERT_GE(lines.size(), 3u);
    const std::string tail = " changed more than  850 from previous period (  2000.000)";
    const std::string& first = lines.front();
    ASSERT_EQ(first.compare(0, 20, "Preliminary flow of "), 0) << first;
    ASSERT_EQ(first.substr(first.size() - tail.size()), tail) << first;
    const double f0 = std::stod(first.substr(20, 10));
    const double g0 = std::stod(first.substr(36, 5));
    EXPECT_EQ(first.substr(20, 28), flow_gates(f0, g0));
    EXPECT_GT(f0, 2850.0);
    for (std::size_t k = 1; k + 1 < lines.size(); ++k)
        EXPECT_EQ(lines[k], " Checking with gates= " + std::string(flow_gates(0, g0 - static_cast<double>(k - 1))).substr(16, 5))
            << k;
    EXPECT_LE(std::fabs(r.outflow - 2000.0), 850.0);
    EXPECT_EQ(r.gates, static_cast<float>(g0 - static_cast<double>(lines.size() - 2)));
    EXPECT_EQ(lines.back(), "Adjusted preliminary flow to " + flow_gates(r.outflow, r.gates));
    for (const std::string& l : detailed_log_of(3, 6, 2000, 183.60, 176.00, r))
        EXPECT_EQ(l.find("Checking preliminary flow against"), std::string::npos) << l;
    for (const std::string& l : detailed_log_of(2, 6, 2000, 183.60, 176.00, r))
        EXPECT_EQ(l.find("Plan 1977A==>"), std::string::npos) << l;
}

// June, a high lower lake after 4000 m3s: the plan's flow falls more than 850 at half a gate,
// so the compatibility fix runs: its two lines always (level 0), the half-gate and one-gate
// flows at level 2 (the one-gate flow the larger), and at level 6 why the fix does not hold
// (the one-gate flow is not within 850 of 4000) before the gates open one by one. Level 5
// adds the supply of the actual month: June's 4410 + 252 = 4662 m3s.
TEST(RuleLakeLog, HalfGateFixLines) {
    MonthResult r;
    const std::string run = " Running P77ASolveSup() to determine ";
    const std::vector<std::string> at0 = final_adjust(detailed_log_of(0, 6, 4000, 183.50, 177.20, r));
    EXPECT_EQ(at0, (std::vector<std::string>{run + "0.5 gate flow (full sidechan) . . .",
                                             run + "1.0 gate flow (full sidechan) . . ."}));
    const std::vector<std::string> at2 = final_adjust(detailed_log_of(2, 6, 4000, 183.50, 177.20, r));
    ASSERT_EQ(at2.size(), 3u);
    const std::string head = "Flow for .5 and 1 gates with max sidechannel flow: ";
    ASSERT_EQ(at2[2].compare(0, head.size(), head), 0) << at2[2];
    const double fh = std::stod(at2[2].substr(head.size(), 10)), f1 = std::stod(at2[2].substr(head.size() + 10, 10));
    EXPECT_LT(fh, f1);
    EXPECT_LT(f1, 4000.0 - 850.0);
    const std::vector<std::string> at6 = final_adjust(detailed_log_of(6, 6, 4000, 183.50, 177.20, r));
    const auto has = [&](const std::string& l) { return std::find(at6.begin(), at6.end(), l) != at6.end(); };
    char within[160];
    std::snprintf(within, sizeof within, " StMarysFlow of %10.3f with  1.00 gates open is not within  850 m3/s of previous flow (  4000)", f1);
    EXPECT_TRUE(has(" Req I compat fix not required"));
    EXPECT_TRUE(has(within)) << within;
    EXPECT_TRUE(has("Using operational Superior net total supply:          4662.000"));
    EXPECT_TRUE(has("Checking preliminary flow against rate-of-change limitation:"));
    EXPECT_TRUE(has("Adjusted preliminary flow to " + flow_gates(r.outflow, r.gates)));
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

using namespace wep::lake;

const std::string crit = "Superior Criterion check: ";

std::string fmt1(const char* f, double v) {
    char b[96];
    std::snprintf(b, sizeof b, f, v);
    return b;
}
std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
bool starts(const std::string& l, const std::string& p) { return l.compare(0, p.size(), p) == 0; }
double tens(double x) { return std::round(x / 10.0) * 10.0; }

// One month of 1985 at message level v (St. Clair 175.2 m, Erie 174.2 m, six gates open
// last month) with the pre-project and Criterion B methods given: its buffers, its result,
// its result line and what it wrote to standard output.
struct MonthRun {
    std::array<std::vector<std::string>, n_buffers> buf;
    std::vector<std::string> log;
    MonthResult r;
    std::string line, out;
    double pre_project = 0;  // the result line's PrePrj field
    double plan_flow = 0;    // the plan's flow and setting from its closing line (level 5 up)
    double plan_gates = 0;
};
MonthRun criteria_month(int v, int month, double prev, double sup, double mh, int b_method = 1, int pre_method = 1) {
    state = State{};
    initparams(v);
    state.supcrt[3] = pre_method;
    state.supcrt[4] = b_method;
    MonthRun m;
    test::CaptureOutput cap;
    LogRecord log;
    AbortRecord ab;
    m.r = monthly_result(month, 1985, prev, 6.0f, sup, mh, 175.2, 174.2, log, ab);
    EXPECT_FALSE(ab.flag) << ab.message;
    m.out = cap.text();
    m.buf = log.lines;
    m.log = log.lines[detailed_log];
    if (log.lines[regulation_output].size() == 1u) m.line = log.lines[regulation_output][0];
    if (m.line.size() > 70) m.pre_project = std::stod(m.line.substr(63, 7));
    const std::string head = "    Plan 1977A==>  Computed St. Marys Plan 1977A flow of ";
    for (const std::string& l : m.log)
        if (starts(l, head)) {
            m.plan_flow = std::stod(l.substr(head.size(), 6));
            m.plan_gates = std::stod(l.substr(head.size() + 12, 5));
        }
    return m;
}
// The lines from the criteria's first one up to the driver's closing lines.
std::vector<std::string> from(const std::vector<std::string>& log, const std::string& first) {
    auto b = std::find(log.begin(), log.end(), first);
    auto e = std::find_if(b, log.end(), [](const std::string& l) { return starts(l, " Final Plan1977A results"); });
    return {b, e};
}

// June, a high lower lake after 3000 m3s, at message level 5: the header echoes the plan's
// flow and setting, the beginning-of-month levels and June's supplies by hand (upper lake
// 4410 + 252 = 4662; lower lakes 5760 - 91 = 5669, 100, 840 - 255 = 585; retardations 0, 0,
// 60); the pre-project flow is 824.7 (M - 181.43)^1.5 at the logged mean level; above
// 183.4 m Criterion C passes unchecked; each pass of Criterion B logs the level below the
// rapids, recomputed here from the logged lower-lake level and flow, and closes a gate
// while it exceeds 177.94; the side-channel lines give the flow rounded to tens less the
// gated flow of the SW Pier level of the final setting.
TEST(RuleLakeCriteriaLog, HeaderChecksAndSideChannelAtLevelFive) {
    const MonthRun m = criteria_month(5, 6, 3000, 183.70, 177.66);
    ASSERT_GT(m.plan_gates, 1.0);
    const std::vector<std::string> got = from(m.log, crit + "Checking preliminary flow against level at US Slip:");
    ASSERT_GE(got.size(), 14u);
    std::string codes = "AF " + m.line.substr(92);
    codes.resize(24, ' ');
    codes.replace(18, 3, "   ");  // Criterion B writes its code later
    const std::string trying = crit + "trying Criterion C, with mean Sup level= ";
    ASSERT_TRUE(starts(got[7], trying)) << got[7];
    const double mean = std::stod(got[7].substr(trying.size()));
    ASSERT_GE(mean, 183.4);
    const double pre = std::round(824.7 * std::pow(mean - 181.43, 1.5));
    EXPECT_EQ(pre, m.pre_project);
    std::vector<std::string> want = {
        crit + "Checking preliminary flow against level at US Slip:",
        crit + "Evaluating plan flow for Jun 1985",
        crit + "Plan flow=" + fmt1("%9.1f", m.plan_flow) + " (" + fmt1("%5.2f", m.plan_gates) +
            " gates)  AdjustmentCodes=" + rtrimmed(codes),
        crit + "BOP Levels= 183.700 177.660 175.200 174.200 dT=   2629746.000",
        crit + "Superior NTS=  4662",
        crit + "MH/SC/ER net water balances:    5669    100    585",
        crit + "MH/SC/ER outflow retardations:       0      0     60",
        trying + fmt1("%12.6f", mean),
        " Pre-project flow for Jun 1985: " + fmt1("%17.10f", pre),
        crit + " . . . passed Criterion C check OK.",
    };
    // Criterion B, pass by pass.
    double s = m.plan_gates;
    const std::string slip = crit + "US Slip= ";
    const std::size_t first_pass = want.size();
    for (std::size_t k = first_pass; k < got.size() && starts(got[k], slip); ++k) {
        const double mh = std::stod(got[k].substr(slip.size() + 7 + 16, 7));
        const double f = std::stod(got[k].substr(slip.size() + 7 + 16 + 7 + 20, 6));
        if (k == first_pass) {
            EXPECT_EQ(f, m.plan_flow);
        }
        const double u = hundredths(uss(std::lround(tens(f)), mh));
        want.push_back(slip + fmt1("%7.3f", u) + " with MH level= " + fmt1("%7.3f", mh) + " and St Marys flow= " +
                       fmt1("%6.1f", f) + " (" + fmt1("%4.1f", s) + ")");
        if (u <= 177.94) {
            want.push_back(crit + " . . . passed Criterion B check OK.");
            EXPECT_EQ(f, m.r.outflow);
            break;
        }
        want.push_back(crit + "Criterion B violation!  US Slip level (" + fmt1("%7.3f", u) +
                       ") is greater than 177.94. Must close a gate . . .");
        s -= 1.0;
        ++k;
    }
    EXPECT_EQ(m.r.gates, static_cast<float>(s));
    EXPECT_LT(s, m.plan_gates);
    // The side channel at the final setting.
    double e = 0, q = 0, level = 0, h = 0, g = 0;
    AbortRecord ab;
    solve_sup(hundredths(183.70), 4662, month_s, m.r.gates, 0, -2, e, q, level, ab);
    EXPECT_EQ(q, m.r.outflow);
    swpier(level, 6, m.r.gates, m.r.side_channel, -2, 1, h, g);
    EXPECT_EQ(m.r.side_channel, tens(m.r.outflow) - std::round(g));
    want.push_back("   Computed \"Official\" non-gated flow as " + fmt1("%9.4f", m.r.side_channel));
    want.push_back("   (based on nominal total flow of " + fmt1("%9.4f", m.r.outflow) + " Sup/SW Pier levels of " +
                   fmt1("%9.4f", level) + fmt1("%9.4f", h) + ", and gate flow of" + fmt1("%9.4f", g) + ")");
    EXPECT_EQ(got, want);
}

// Which criteria lines each message level shows (the same June month): the header and the
// checks from 5, the pre-project flow and a passed Criterion C from 4, the side-channel
// result from 3, a violation from 2, the side-channel search from 6 (right before its
// result) and the estimate of the mean level from 7; none at level 1.
TEST(RuleLakeCriteriaLog, MessageLevels) {
    const struct {
        std::string prefix;
        int level;
    } kinds[] = {
        {crit + "Checking preliminary flow against level at US Slip:", 5},
        {crit + "Estimating superior mean level and outflow based on full sidechannel and gates = ", 7},
        {crit + "trying Criterion C, with mean Sup level= ", 5},
        {" Pre-project flow for Jun 1985: ", 4},
        {crit + " . . . passed Criterion C check OK.", 4},
        {crit + "US Slip= ", 5},
        {crit + "Criterion B violation!  US Slip level (", 2},
        {crit + " . . . passed Criterion B check OK.", 5},
        {" Solving for sidechannel flow . . .", 6},
        {"   Computed \"Official\" non-gated flow as ", 3},
        {"   (based on nominal total flow of ", 3},
    };
    for (int v = 1; v <= 7; ++v) {
        SCOPED_TRACE(v);
        const MonthRun m = criteria_month(v, 6, 3000, 183.70, 177.66);
        for (const auto& k : kinds) {
            const auto at = std::find_if(m.log.begin(), m.log.end(), [&](const std::string& l) { return starts(l, k.prefix); });
            EXPECT_EQ(at != m.log.end(), v >= k.level) << k.prefix;
            if (k.level == 6 && at != m.log.end()) {
                // the search's own lines lie between it and the result
                const auto result = std::find_if(at, m.log.end(), [&](const std::string& l) { return starts(l, kinds[9].prefix); });
                EXPECT_NE(result, m.log.end());
            }
        }
        for (int b = standard_output; b <= compute_window; ++b)
            for (const std::string& l : m.buf[static_cast<std::size_t>(b)]) EXPECT_EQ(l.find("Criterion"), std::string::npos) << l;
    }
    const MonthRun m7 = criteria_month(7, 6, 3000, 183.70, 177.66);
    EXPECT_NE(std::find(m7.log.begin(), m7.log.end(),
                        crit + "Estimating superior mean level and outflow based on full sidechannel and gates = " +
                            fmt1("%12.6f", m7.plan_gates)),
              m7.log.end());
}

// April, the upper lake below 183.4 m: the plan's flow at half a gate exceeds the pre-project
// flow, so the flow becomes the pre-project flow; level 2 shows the violation, the
// re-computation and the flow set (the result's outflow and PrePrj field), and Criterion C
// is then not reported as passed at any level.
TEST(RuleLakeCriteriaLog, CriterionCAtTheHalfGate) {
    const MonthRun m5 = criteria_month(5, 4, 2000, 183.30, 175.90);
    ASSERT_EQ(m5.plan_gates, 0.5);
    ASSERT_GT(m5.plan_flow, m5.pre_project);
    for (const std::string& l : m5.log) EXPECT_FALSE(starts(l, crit + " . . . passed Criterion C")) << l;
    const MonthRun m = criteria_month(2, 4, 2000, 183.30, 175.90);
    std::vector<std::string> got;
    for (const std::string& l : m.log)
        if (starts(l, crit) || starts(l, "  Re-computing")) got.push_back(l);
    EXPECT_EQ(m.r.outflow, m.pre_project);
    EXPECT_EQ(got, (std::vector<std::string>{
                       crit + "Criterion C violation!  Will try to close a gate . . .",
                       "  Re-computing mean Superior level changing regulated flow to pre-project flow.",
                       crit + "Cannot close any more gates, setting regulated flow to" +
                           fmt1("%8.2f", m.pre_project) + " m3s"}));
}

// Criterion B by its second method: a flow already at or below the pre-project flow is not
// reduced further; the month keeps it with code "CB", and from level 2 the line saying so
// goes to standard output and the four buffers, followed (in the buffers) by the pre-project,
// violating flow and gates. " further " once gates have been closed in an earlier pass.
TEST(RuleLakeCriteriaLog, CriterionBFlowCannotBeReduced) {
    const struct {
        const char* what;
        int month;
        const char* name;
        double prev, sup, mh;
        const char* word;
    } cases[] = {
        {"first pass", 6, "Jun", 3000, 183.70, 177.66, " "},
        {"after closing gates", 5, "May", 2500, 183.70, 177.60, " further "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MonthRun m = criteria_month(2, c.month, c.prev, c.sup, c.mh, 2);
        const std::string line = std::string(" Unable to") + c.word + "reduce " + c.name +
                                 "  1985 Crit B outflow and remain above pre-project flow!";
        const std::string values = " Pre-project flow: " + fmt1("%12.1f", m.pre_project) + "   violating flow: " +
                                   fmt1("%12.1f", m.r.outflow) + "  violating gates: " + fmt1("%5.2f", m.r.gates);
        EXPECT_EQ(m.out, line + "\n");
        for (int b = detailed_log; b <= compute_window; ++b) {
            const auto& l = m.buf[static_cast<std::size_t>(b)];
            const auto at = std::find(l.begin(), l.end(), line);
            ASSERT_NE(at, l.end()) << b;
            ASSERT_NE(at + 1, l.end()) << b;
            EXPECT_EQ(*(at + 1), values) << b;
        }
        EXPECT_LE(m.r.outflow, m.pre_project);
        EXPECT_EQ(m.line.substr(92 + 15, 2), "CB") << m.line;
        const long violations = std::count_if(m.log.begin(), m.log.end(), [](const std::string& l) {
            return starts(l, crit + "Criterion B violation!");
        });
        EXPECT_EQ(violations > 1, std::string(c.word) != " ");
        const MonthRun quiet = criteria_month(1, c.month, c.prev, c.sup, c.mh, 2);
        EXPECT_EQ(quiet.out, "");
        for (const auto& l : quiet.buf) EXPECT_EQ(std::find(l.begin(), l.end(), line), l.end());
        EXPECT_EQ(quiet.r.outflow, m.r.outflow);
    }
}

// The pre-project integration: increments of at most 12 hours (two for a day, one for half a
// day or less, 61 for the 2629746 s month); its flow and mean level against a fine fourth-
// order integration of dL/dt = (N - 824.7 (L - 181.43)^1.5) / A over the same period (time
// means, within 1e-3 m3/s and 1e-6 m); a lake in balance (824.7 m3/s in at 182.43 m) keeps
// its level and flow.
TEST(RuleLakePreProject, IntegrationAgainstAFineSolution) {
    const struct {
        double t;
        int n;
    } incs[] = {{86400, 2}, {43200, 1}, {3600, 1}, {month_s, 61}};
    for (const auto& c : incs) {
        state = State{};
        initparams(5);
        double flow = 0, mean = 0;
        getsuppreproject(182.43, 824.7, c.t, 5, 4, flow, mean);
        const auto& l = state.buffers.lines[detailed_log];
        ASSERT_GE(l.size(), 2u);
        char want[160];
        std::snprintf(want, sizeof want, " Integrating Superior pre-project outflow over %3d increments of %13.1f seconds each",
                      c.n, c.t / c.n);
        EXPECT_EQ(l[l.size() - 3], want);
        EXPECT_ABS(flow, 824.7, 1e-6);
        EXPECT_ABS(mean, 182.43, 1e-9);
    }
    for (const auto& [b, n] : {std::pair{183.30, 4229.0}, std::pair{182.0, 100.0}}) {
        SCOPED_TRACE(b);
        state = State{};
        double flow = 0, mean = 0;
        getsuppreproject(b, n, month_s, 0, 4, flow, mean);
        const auto rate = [&](double z) { return (n - 824.7 * std::pow(z - 181.43, 1.5)) / sup_area; };
        const int steps = 26298;
        const double h = month_s / steps;
        double z = b, q_int = 0, z_int = 0;
        for (int i = 0; i < steps; ++i) {
            const double k1 = rate(z), k2 = rate(z + 0.5 * h * k1), k3 = rate(z + 0.5 * h * k2), k4 = rate(z + h * k3);
            const double zn = z + h / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
            q_int += 0.5 * h * 824.7 * (std::pow(z - 181.43, 1.5) + std::pow(zn - 181.43, 1.5));
            z_int += 0.5 * h * (z + zn);
            z = zn;
        }
        EXPECT_ABS(flow, q_int / month_s, 1e-3);
        EXPECT_ABS(mean, z_int / month_s, 1e-6);
    }
}

// The last flow carries into the next call: a lake in balance converges in two passes from
// the flow 0 of the set-up, and in one pass on the next call; level 8 shows the increment
// lines (the sums before each increment in exponent form).
TEST(RuleLakePreProject, LastFlowCarriesIntoTheNextCall) {
    state = State{};
    initparams(8);
    double flow = 0, mean = 0;
    getsuppreproject(182.43, 824.7, 43200, 8, 4, flow, mean);
    getsuppreproject(182.43, 824.7, 43200, 8, 4, flow, mean);
    const auto& l = state.buffers.lines[detailed_log];
    std::vector<std::string> required;
    for (const std::string& s : l)
        if (s.find(" Required ") != std::string::npos) required.push_back(s);
    const std::string tail = " iterations to converge within   0.000 m3s.";
    EXPECT_EQ(required, (std::vector<std::string>{"  1 Required   2" + tail, "  1 Required   1" + tail}));
    EXPECT_NE(std::find(l.begin(), l.end(),
                        " Sup pre-project increment   1    accumulated outflow and mean level: "
                        " 0.00000000000000E+00 0.91215000000000E+02"),
              l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), " Sup pre-project outflow and mean level:   824.70000000  182.43000000"),
              l.end());
}

// With the second pre-project method the criteria take the integrated flow (April: 4229 m3/s
// in from 183.30 m), which differs from the equation at the mean level.
TEST(RuleLakePreProject, CriteriaTakeTheIntegratedFlow) {
    state = State{};
    double flow = 0, mean = 0;
    getsuppreproject(183.30, 4229, month_s, 0, 4, flow, mean);
    const MonthRun by_integral = criteria_month(4, 4, 2000, 183.30, 175.90, 1, 2);
    const MonthRun by_equation = criteria_month(4, 4, 2000, 183.30, 175.90, 1, 1);
    EXPECT_EQ(by_integral.pre_project, std::round(flow));
    EXPECT_NE(by_integral.pre_project, by_equation.pre_project);
    EXPECT_NE(std::find(by_integral.log.begin(), by_integral.log.end(),
                        " Pre-project flow for Apr 1985: " + fmt1("%17.10f", std::round(flow))),
              by_integral.log.end());
}

// A beginning level below the 1887 equation's range gives no flow that settles: the run stops.
TEST(RuleLakePreProject, LevelBelowTheEquationStops) {
    state = State{};
    test::CaptureOutput out;
    double flow = 0, mean = 0;
    EXPECT_THROW(getsuppreproject(181.0, 1000, month_s, 0, 4, flow, mean), RunStop);
    EXPECT_NE(out.text().find("Lake Superior regulation: the pre-project flow did not converge"), std::string::npos)
        << out.text();
}

}  // namespace
}  // namespace wep
