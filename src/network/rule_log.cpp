// Log of the operation rules: number text, header, operation lines and closing record.
#include "network/rule_log.h"

#include <cmath>

#include "core/fortran_format.h"
#include "core/text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"

namespace wep {

// Turns evaluated rule operations into fixed-column text records and writes them to the rule set's
// log unit; a unit of 0 drops them. Numbers pass through real_to_string, which gives nine
// characters whatever the value, so the columns of the 80-character line stay aligned. The caller
// keeps nprint from one line to the next, and that count places the blank separators.
std::string real_to_string(float x, bool left) {
    if (x == 0.0f) return fit("0.0", 9);
    const float a = std::fabs(x);
    std::string t;
    if (a >= 10000000.0f) {
        t = fmt::E(x, 9, 4);
    } else {
        // Digits after the point by magnitude: 0 from 1e6 up, one more per decade below.
        int d = 7;
        // For 123.5 the limits 1, 10 and 100 each take one digit, so d falls from 7 to 4, and
        // 123.5000 then loses its zeros to leave 123.5.
        for (float lim = 1.0f; d > 0 && a >= lim; lim *= 10.0f) --d;
        if (std::isnan(x)) d = 7;
        t = fmt::F(x, 9, d);
        if (d > 0) {
            // trailing zeros of the fraction blanked, the point kept
            for (int k = 8; k >= 0 && t[static_cast<std::size_t>(k)] == '0'; --k) t[static_cast<std::size_t>(k)] = ' ';
        }
    }
    if (left) {
        const std::string s = ltrim(t);
        return fit(s, 9);
    }
    const std::string s = rtrim(t);
    return std::string(9 - s.size(), ' ') + s;
}

namespace {

// col is 1-based, and the line keeps its length only while the text ends within it.
void put(std::string& line, int col, const std::string& text) {
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
}

std::string comparison_text(const rule_op& op, int n) {
    std::string s;
    if (op.is_lt(n)) s += '<';
    if (op.is_gt(n)) s += '>';
    if (op.is_eq(n)) s += '=';
    return fit(s, 2);
}

void write(const rule_set& rs, const std::string& line) {
    if (rs.log_unit != 0) units::write_line(rs.log_unit, line);
}

}  // namespace

std::string rule_log_op_text(const rule_set& rs, int32_t nr) {
    const rule_op& op = rs.rule_a(nr);
    std::string line(80, ' ');
    put(line, 1, fit(op.op_code, 4));
    if (op.is_logic) {
        put(line, 10, op.is_true ? "True " : "False");
        // Left operands are right-justified and right operands left-justified, so both sit close
        // to the comparison sign between them.
        put(line, 17, real_to_string(op.term_val(1), false));
        put(line, 27, comparison_text(op, 1));
        put(line, 30, real_to_string(op.term_val(2), true));
        if (op.is_cmp(2)) {
            put(line, 40, op.is_and ? "AND" : "OR ");
            put(line, 44, real_to_string(op.term_val(3), false));
            put(line, 54, comparison_text(op, 2));
            put(line, 57, real_to_string(op.term_val(4), true));
        }
        return line;
    }
    if (op.is_set) put(line, 6, "SET ");
    // An operation that puts its value into another one is logged under the target's name but with
    // its own value; a put_pt outside the table falls back to its own name.
    const rule_op& target = op.put_pt > 0 && op.put_pt <= rs.rule_a.ubound() ? rs.rule_a(op.put_pt) : op;
    const std::string name = rtrim(fit(target.op_name, 32));
    put(line, 10, std::string(32 - name.size(), ' ') + name);
    put(line, 43, "= ");
    put(line, 45, op.is_set && op.is_not_set ? fit("Not Set", 9) : real_to_string(op.val, true));
    return line;
}

void rule_log_header(const rule_set& rs) {
    std::string loc;
    if (rs.node_pt >= 1 && rs.node_pt <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(rs.node_pt);
        loc = trim(nd.river_name) + " " + trim(nd.reach_name) + " " + trim(nd.rs_text) + " " + trim(nd.node_name);
    }
    write(rs, "     Rule Set for " + fit(loc, 42));
}

void rule_log_line(const rule_set& rs, int32_t nr, int32_t& nprint) {
    const rule_op& op = rs.rule_a(nr);
    if (op.is_declare || op.is_empty) return;
    // Tested before the increment, so with nprint starting at 0 a blank precedes records 1, 5 and
    // 9; skipped operations do not count.
    if (nprint % 4 == 0) write(rs, "");
    ++nprint;
    write(rs, rule_log_op_text(rs, nr));
}

void rule_log_close(const rule_set& rs) { write(rs, " "); }

}  // namespace wep
