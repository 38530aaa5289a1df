// Evaluation of the operation rules: the pass over a rule set and one operation.
#include "network/rule_eval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "network/rule_actions.h"
#include "network/rule_lake.h"
#include "network/rule_log.h"
#include "network/rule_lookback.h"
#include "network/rule_values.h"
#include "core/text.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/rule_tables.h"

namespace wep {

float nearest(float x) {
    // A NaN has to leave here: clamp would pass it on, and casting it to an integer is undefined.
    if (std::isnan(x)) return x;
    // The limits are doubles because float has no 2147483647: it would round up to 2147483648,
    // which the cast to int32_t cannot take.
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const double r = std::round(static_cast<double>(x));  // halves away from zero
    return static_cast<float>(static_cast<int32_t>(std::clamp(r, lo, hi)));
}

namespace {

// The structure that owns a rule set, as the modeller named it: its kind, its name and,
// on a river, its river, reach and station ("node n" only when the node is unknown).
std::string rule_owner_text(int32_t n) {
    if (n < 1 || n > mod_data::node_a.ubound()) return "node " + std::to_string(n);
    const node& nd = mod_data::node_a(n);
    std::string kind = "structure";
    if (node_kind::is_inline(nd.node_type)) kind = "inline structure";
    else if (nd.node_type == node_kind::lateral_structure) kind = "lateral structure";
    else if (nd.node_type == node_kind::pump_station) kind = "pump station";
    else if (nd.node_type == node_kind::storage_area || nd.node_type == node_kind::culvert_connection)
        kind = "connection";
    std::string s = kind;
    const std::string name = rtrim(nd.node_name);
    if (!name.empty()) s += " \"" + name + "\"";
    const std::string river = rtrim(nd.river_name), reach = rtrim(nd.reach_name), rs = rtrim(nd.rs_text);
    if (!river.empty() || !reach.empty()) s += " (" + river + " " + reach + " " + rs + ")";
    return s;
}

[[noreturn]] void pass_stop(const rule_set& rs, int32_t nr, const std::string& what) {
    mod_writ::error_stop(std::vector<std::string>{
        " The operation rules of " + rule_owner_text(rs.node_pt) + " cannot be evaluated",
        " operation " + std::to_string(nr) + ": " + what});
}

const var_get_misc* entry_of(const rule_op& op) {
    if (!op.is_vgm || op.vgm_pt < 1 || op.vgm_pt > mod_data::var_get_misc_a.ubound()) return nullptr;
    return &mod_data::var_get_misc_a(op.vgm_pt);
}

// The get operation of the lake-regulation variable of the inline structures.
bool is_lake_op(const rule_op& op) {
    if (!(op.is_var && op.is_get && op.is_vgm)) return false;
    const var_get_misc* e = entry_of(op);
    return e && e->is_inline && e->inline_sw(n_var_inline);
}

// The flags add up: lt with eq means <=, lt with gt means unequal. With no flag set, or a NaN on
// either side, the result is false.
bool compare(const rule_op& op, int n, float a, float b) {
    return (op.is_eq(n) && a == b) || (op.is_lt(n) && a < b) || (op.is_gt(n) && a > b);
}

}  // namespace

void r_driver_rule(rule_set& rs, int32_t nr, const step_clock& clock) {
    rule_op& op = rs.rule_a(nr);
    // An operand number outside the set reads as 0. An operand that comes later in the pass still
    // has the value of an earlier step, because r_driver does not reset val.
    auto val_of = [&](int32_t k) { return k >= 1 && k <= rs.rule_a.ubound() ? rs.rule_a(k).val : 0.0f; };
    op.term_val.fill(0.0f);
    if (op.is_get) {
        const var_get_misc* e = entry_of(op);
        if (e && e->is_lookback && e->lookback_var_pt >= 1)
            op.val = lookback_get_value(e->lookback_var_pt, *e, clock);
        else
            op.val = r_var_get(op, clock).value;
    } else {
        for (int i = 1; i <= std::min(op.n_terms, 4); ++i) {
            float x = op.expo(i);
            if (op.is_term_op(i)) op.term_in(i) = val_of(op.term_op(i));
            if (op.is_term(i)) {
                if (op.is_expo_op(i)) x *= val_of(op.expo_op(i));
                // With coefficient 2, input 3, exponent 2 and constant 1 the term is 2 * 9 + 1 =
                // 19. A term without is_term passes its input through unchanged.
                op.term_val(i) = op.coef(i) * std::pow(op.term_in(i), x) + op.constant(i);
            } else {
                op.term_val(i) = op.term_in(i);
            }
            // Integer operations round each term before the terms are combined, so 1.4 + 1.4 gives
            // 1 + 1 = 2 and not 3.
            if (op.is_int) op.term_val(i) = nearest(op.term_val(i));
        }
        if (op.is_table) {
            op.tab_x = op.term_val(1);
            op.tab_y = op.term_val(2);
            op.tab_z = op.term_val(3);
            // A table number out of range leaves op.val as it was.
            if (op.tab_pt >= 1 && op.tab_pt <= mod_data::table_var_a.ubound())
                op.val = r_table_get_one(mod_data::table_var_a(op.tab_pt), op.tab_x, op.tab_y, table_option(op.is_interp));
        } else {
            float v = op.term_val(1);
            // There is no precedence: 2 + 3 * 4 gives 20. Operator j stands between terms j and j
            // + 1.
            for (int j = 1; j <= std::min(op.n_terms, 4) - 1; ++j) {
                const float t = op.term_val(j + 1);
                if (op.is_add(j)) {
                    v = v + t;
                } else if (op.is_sub(j)) {
                    v = v - t;
                } else if (op.is_mul(j)) {
                    v = v * t;
                } else if (op.is_div(j)) {
                    // A zero divisor skips the division and keeps the running value.
                    if (t != 0.0f) v = v / t;
                }
            }
            if (op.is_int) v = nearest(v);
            // If the first term is not a full one, the combined value is dropped and op.val keeps
            // what it had, for instance from a put.
            if (op.is_term(1)) op.val = v;
            if (op.is_logic) {
                op.is_true = false;
                const bool t1 = compare(op, 1, op.term_val(1), op.term_val(2));
                // The second comparison takes terms 3 and 4, so it needs four terms: term_val was
                // zeroed at the start, and missing ones compare as 0.
                if (op.is_cmp(2)) {
                    const bool t2 = compare(op, 2, op.term_val(3), op.term_val(4));
                    if (op.is_and) op.is_true = t1 && t2;
                    else if (op.is_or) op.is_true = t1 || t2;
                } else {
                    op.is_true = t1;
                }
            }
        }
    }
    // completion
    op.val_calc = op.val;
    // val_calc, taken just before, keeps the value from before this rounding.
    if (op.is_int) op.val = nearest(op.val);
    if (op.put_pt > 0 && op.put_pt <= rs.rule_a.ubound()) {
        rule_op& t = rs.rule_a(op.put_pt);
        // The put is rounded to the target's own kind before the comparison: 2.4 put into an
        // integer operation that holds 2 is no change, and put_by_id stays as it was.
        const float old = t.val;
        t.val = op.val;
        t.is_true = op.is_true;
        if (t.is_int) t.val = nearest(t.val);
        if (!(t.val == old)) t.put_by_id = op.op_id;  // NaN on either side counts as a change
    }
}

void r_driver_great_lake_init(const rule_set& rs) {
    // is_set_up belongs to the one lake state, so the first lake set that runs fixes the message
    // level.
    if (lake::state.is_set_up) return;
    const float v = rs.rule_a.ubound() >= 7 ? rs.rule_a(7).val : 0.0f;
    lake::initparams(std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9f, 1e9f)) : 0);
}

void r_driver_great_lake(rule_set& rs) {
    if (rs.rule_a.ubound() < 12)
        pass_stop(rs, 1, "the lake regulation needs operations 1 to 12, the set has " +
                             std::to_string(rs.rule_a.ubound()));
    auto val = [&](int k) { return rs.rule_a(k).val; };
    // A value that is not finite becomes -9999, which as a month fails the input check of
    // monthly_result; the clamp keeps the cast within int. Fractions are cut: 6.9 gives 6.
    auto whole = [](float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9f, 1e9f)) : -9999; };
    lake::LogRecord log;
    lake::AbortRecord ab;
    const lake::MonthResult r = lake::monthly_result(whole(val(11)), whole(val(12)), val(1), val(2), val(3), val(4),
                                                     val(5), val(6), log, ab);
    lake::state.month_log = std::move(log);
    lake::state.month_abort = std::move(ab);
    rs.rule_a(8).val = static_cast<float>(r.outflow);
    rs.rule_a(9).val = static_cast<float>(r.side_channel);
    rs.rule_a(10).val = r.gates;
}

void r_driver(rule_con& rc, rule_set& rs, const step_clock& clock) {
    for (long k = 1; k <= rs.rule_a.ubound(); ++k) {
        // The pass flags go, the values stay, so results carry over from one step to the next.
        rs.rule_a(k).is_done = false;
        rs.rule_a(k).put_by_id = -1;
    }
    rc.is_set_this_step = false;
    gate_group_rule_t& g1 = rc.gate_group_rule(1);
    g1.is_q_gate_desired = g1.is_opening = g1.is_gate_set = false;
    if (rc.is_lake_plan) r_driver_great_lake_init(rs);
    int32_t nr = rc.first_row, nprint = 0;
    if (rs.is_log) rule_log_header(rs);
    for (long steps = 1;; ++steps) {
        if (nr < 1 || nr > rs.rule_a.ubound())
            pass_stop(rs, nr, "the operation that should run next is not an operation of the set (1 to " +
                                  std::to_string(rs.rule_a.ubound()) + ")");
        // Links may lead backwards, so the count is what ends a loop that does not reach last_row.
        if (steps > max_pass_steps)
            pass_stop(rs, nr, "the pass did not reach the set's last operation after " +
                                  std::to_string(max_pass_steps) + " operations");
        bool end = false;
        if (rc.is_lake_plan && is_lake_op(rs.rule_a(nr))) {
            // The lake operation runs the month instead of a fetch; the operation it
            // links to is evaluated right after it, whatever the end test says.
            r_driver_great_lake(rs);
            // The end test uses the lake operation's own number, before nr moves to its successor;
            // that one is then evaluated and the pass ends.
            end = nr >= rc.last_row;
            nr = rs.rule_a(nr).next_true;
            if (nr < 1 || nr > rs.rule_a.ubound())
                pass_stop(rs, nr, "the operation that should run next is not an operation of the set (1 to " +
                                      std::to_string(rs.rule_a.ubound()) + ")");
        }
        rule_op& op = rs.rule_a(nr);
        if (!op.is_declare && !op.is_empty) op.is_done = true;
        r_driver_rule(rs, nr, clock);
        if (rs.is_log) rule_log_line(rs, nr, nprint);
        // Set operations act after the evaluation, since they send out op.val as just computed and
        // rounded.
        if (op.is_set)
            if (const var_get_misc* e = entry_of(op)) r_driver_set(rc, op, *e);
        if (end || nr >= rc.last_row) break;
        // An operation that makes no comparison does not set is_true itself; it follows the truth
        // it holds, which a put may have changed.
        nr = op.is_true ? op.next_true : op.next_false;
    }
    if (rs.is_log) rule_log_close(rs);
}

void r_control(int32_t k, const step_clock& clock) {
    if (k < 1 || k > mod_data::rule_set_a.ubound() || k > mod_data::rule_con_a.ubound()) return;
    rule_set& rs = mod_data::rule_set_a(k);
    if (rs.num_rule > 0) r_driver(mod_data::rule_con_a(k), rs, clock);
}

}  // namespace wep
