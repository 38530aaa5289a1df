// The rule log: number texts, operation lines column by column, and the header, blank-line
// cadence and closing record of a pass. Truth: the layouts written out by hand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "network/rule_eval.h"
#include "network/rule_log.h"
#include "rule_fixture.h"
#include "state/node.h"
#include "state/step_clock.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(RuleLog, NumberText) {
    struct Case { float x; bool left; const char* want; };
    const Case cases[] = {{12.5f, true, "12.5     "}, {12.0f, true, "12.      "}, {0.25f, true, "0.25     "},
                          {-0.5f, true, "-.5      "}, {0.0f, true, "0.0      "}, {1.0f, false, "       1."},
                          {1234567.0f, true, "1234567. "}, {123456.5f, true, "123456.5 "},
                          {2.5e7f, true, "0.2500E+08"}, {-2.5e7f, true, "*********"}};
    for (const Case& c : cases) {
        std::string want = c.want;
        if (want.size() > 9) want = ".2500E+08";  // no room for the leading zero
        EXPECT_EQ(real_to_string(c.x, c.left), want) << c.x;
    }
}

// A comparison 1 < 2 and a set operation whose term carries nothing.
TEST(RuleLog, OperationLines) {
    rule_set& rs = test::one_rule_set(4);
    test::declare(rs.rule_a(1), 1.0f);
    test::declare(rs.rule_a(2), 2.0f);
    test::comparison(rs.rule_a(3), 1, 2, 1);
    rs.rule_a(3).op_code = "   3";
    r_control(1, step_clock{});
    const std::string c = rule_log_op_text(rs, 3);
    EXPECT_EQ(c.size(), 80u);
    EXPECT_EQ(c.substr(0, 4), "   3");
    EXPECT_EQ(c.substr(9, 5), "True ");
    EXPECT_EQ(c.substr(16, 9), "       1.");
    EXPECT_EQ(c.substr(26, 2), "< ");
    EXPECT_EQ(c.substr(29, 9), "2.       ");
    EXPECT_EQ(c.substr(38), std::string(42, ' '));

    rule_op& s = rs.rule_a(4);
    s.op_code = "  40";
    s.is_set = s.is_math = true;
    s.is_not_set = true;
    s.op_name = "Gate.Opening Gate 1";
    s.put_pt = 0;
    const std::string l = rule_log_op_text(rs, 4);
    EXPECT_EQ(l.substr(5, 4), "SET ");
    EXPECT_EQ(l.substr(9, 32), std::string(13, ' ') + "Gate.Opening Gate 1");
    EXPECT_EQ(l.substr(42, 2), "= ");
    EXPECT_EQ(l.substr(44, 9), "Not Set  ");

    // An operation that puts its value shows the receiving operation's name.
    rule_op& e = rs.rule_a(2);
    e.is_declare = false;
    e.is_math = true;
    e.put_pt = 1;
    rs.rule_a(1).op_name = "Target";
    e.val = 7.0f;
    EXPECT_EQ(rule_log_op_text(rs, 2).substr(9, 32), std::string(26, ' ') + "Target");
}

// Header, a blank record before the first and the fifth logged line, closing blank record;
// declarations are not logged.
TEST(RuleLog, PassLayout) {
    mod_data::node_a.allocate(1);
    node& nd = mod_data::node_a(1);
    nd.river_name = "Big Creek";
    nd.reach_name = "Upper";
    nd.rs_text = "1200";
    nd.node_name = "Dam";
    rule_set& rs = test::one_rule_set(6);
    test::declare(rs.rule_a(1), 1.0f);
    for (int k = 2; k <= 6; ++k) test::expression(rs.rule_a(k), {1}, {});
    rs.log_unit = 6;
    rs.is_log = true;
    test::CaptureOutput out;
    r_control(1, step_clock{});
    std::vector<std::string> lines;
    std::istringstream in(out.text());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "     Rule Set for Big Creek Upper 1200 Dam" + std::string(18, ' '));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[8], " ");
    for (int k : {2, 3, 4, 5, 7}) EXPECT_EQ(lines[static_cast<std::size_t>(k)].size(), 80u);
}

}  // namespace
}  // namespace wep
