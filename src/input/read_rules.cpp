// Readers of operation rules: rule sets with their operations, variable references and
// tables (unsteady-flow run file), and the trigger rules of pump stations (geometry file).
#include "input/read_rules.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/markers.h"
#include "core/text.h"
#include "input/read_support.h"
#include "services/mod_writ.h"
#include "services/store_wrappers.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/rules.h"
#include "state/ungaged_puls.h"

namespace wep {

// Returns the 1-based position of the name in the list, or 0 when it is absent, which callers use
// to leave the switches untouched. Just the name is trimmed, so a list entry with trailing blanks
// would not match. The position doubles as the switch index, so reordering a list changes which
// switch a name sets.
int rule_catalogue_index(const char* const* list, int n, std::string_view name) {
    for (int k = 0; k < n; ++k)
        if (rtrim(name) == list[k]) return k + 1;
    return 0;
}

namespace {

constexpr int max_groups = gate_groups_max;  // gate groups of a structure, pump groups of a station, pumps of a group

// Where the reader is: the set and its operation, for the lines of the read-error block.
struct RuleContext {
    int32_t set = 0;      // rule set index
    int32_t node = 0;     // the set's node
    int32_t op = 0;       // operation being read (0: the set's own lines)
};

// A null result stands for an index outside node_a, so callers can test a node number straight
// from the file without a range check of their own.
const node* node_of(int32_t n) {
    return n >= 1 && n <= mod_data::node_a.ubound() ? &mod_data::node_a(n) : nullptr;
}

// The rule read-error block: line 1 the fixed text, lines 2 and 3 the set's node and the
// operation with what was wrong, line 4 the review line; then the failure ending.
[[noreturn]] void rule_read_error(const RuleContext& c, const std::string& what) {
    // The node's names are added when the node exists; a wrong node number still has to give a
    // readable message, since this path also reports bad input.
    std::string where = " rule set " + std::to_string(c.set) + " at node " + std::to_string(c.node);
    if (const node* nd = node_of(c.node))
        where += " (" + rtrim(nd->river_name) + " " + rtrim(nd->reach_name) + " " + trim(nd->rs_text) + ")";
    mod_writ::error_stop(std::vector<std::string>{" An error occurred while reading rules", where,
                                                  " operation " + std::to_string(c.op) + ": " + what,
                                                  std::string(read_support::review_line)});
}

// The lower limit tells optional from required links: receiving operations pass lo = 0, where 0
// means none, and terms pass lo = 1. In a set of 5 operations, 6 stops the run in both cases,
// while 0 stops it just for a term.
void check_op_ref(const RuleContext& c, int32_t n_rules, int32_t v, int32_t lo, const char* what) {
    if (v < lo || v > n_rules)
        rule_read_error(c, std::string(what) + " " + std::to_string(v) + " is not an operation of the set (" +
                               std::to_string(lo) + " to " + std::to_string(n_rules) + ")");
}

// ---- set preparation

void clear_gate_blocks(rule_con& rc, int n) {
    // Lowers the flags of the first n blocks and numbers them; the values behind the flags are
    // left alone, so a value counts only once its flag is raised. The caller has to bound n by the
    // room for gate groups.
    for (int g = 1; g <= n; ++g) {
        gate_group_rule_t& b = rc.gate_group_rule(g);
        b.gate_group_pt = g;
        b.is_q_gate = b.is_q_gate_desired = b.is_q_gate_desired_expr = b.is_q_gate_desired_empty = false;
        b.is_q_gate_max = b.is_q_gate_min = b.is_opening = b.is_opening_expr = b.is_opening_empty = false;
        b.is_opening_rate = b.is_closing_rate = b.is_coef_discharge = b.is_coef_orifice = b.is_coef_weir = false;
        b.is_trunnion_exp = b.is_trunnion_height = b.is_opening_exp = b.is_head_exp = b.is_gate_set = false;
    }
}

// ---- variable references

struct RefLine {
    std::string category, variable, name;
    int32_t put = 0, location = 0;
};

// The look-back line: generation qualifiers, statistic flags and window.
void read_lookback_line(TextFile& f, var_get_misc& e, var_modes& m) {
    // The order of these reads is the record layout, so it can't be regrouped by target: is_best
    // belongs to the modes but sits behind the statistic flags, and moving it would shift the
    // fields after it.
    FieldCursor c(f);
    m.is_current = c.l(8);
    m.is_prev = c.l(8);
    e.is_lb_at = c.l(8);
    e.is_lb_accumulate = c.l(8);
    e.is_lb_average = c.l(8);
    e.is_lb_max = c.l(8);
    e.is_lb_min = c.l(8);
    m.is_best = c.l(8);
    e.lookback_start_hr = c.f(8);
    e.lookback_end_hr = c.f(8);
}

// Structure index of node n, which must be of one of the given node types.
int32_t located(const RuleContext& c, int32_t n, std::initializer_list<int32_t> types, const char* category) {
    // The result is the node's type_pt, an index into the array of that structure type and not a
    // node number. The null test has to come first, as node_of gives null for a location outside
    // the node table.
    const node* nd = node_of(n);
    if (nd && std::find(types.begin(), types.end(), nd->node_type) != types.end()) return nd->type_pt;
    rule_read_error(c, std::string("location ") + std::to_string(n) + " is not a node of the category \"" +
                           category + "\"");
}

// Names are compared at a fixed width of 12, so trailing blanks don't matter. Without a match the
// result is group 1, and with duplicate names the last one wins. Callers rule out a structure with
// no gates beforehand, because the fallback to 1 would then point at nothing.
int gate_group_of(const Fixed1<gate_i, gate_groups_max>& gates, int n, const std::string& name) {
    int g = 1;
    for (int i = 1; i <= std::min(n, max_groups); ++i)
        if (fit(gates(i).name, 12) == fit(name, 12)) g = i;
    return g;
}

// Reads the variable lines of a get or set operation (reference line, then the time or
// look-back line of the category) and fills the operation's reference.
void read_rule_var_get(TextFile& f, const RuleContext& c, int32_t set_node, rule_op& op) {
    RefLine r;
    {
        FieldCursor l(f);
        r.category = rtrim(l.a(64));
        r.variable = rtrim(l.a(64));
        r.put = l.i(8);
        r.location = l.i(8);
        r.name = l.a(64);
    }
    op.put_pt = r.put;
    op.ns = r.location;
    // The one 64-column name field is cut in two ways, depending on the category: a gate name
    // fills columns 1 to 12, while a pump station uses columns 1 to 16 for the group and 17 to 32
    // for the pump.
    const std::string gate_name = r.name.substr(0, 12);
    const std::string group_name = r.name.substr(0, 16);
    const std::string pump_name = r.name.substr(16, 16);
    // A set operation acts on the node its rule set belongs to, so the location from the file is
    // replaced. This has to happen before e.node_pt and the category branches use op.ns.
    if (op.is_set) {
        op.ns = set_node;
        op.op_name = fit(rtrim(r.variable) + " " + trim(gate_name), 32);
    }
    var_get_misc e;
    e.node_pt = op.ns;
    e.rule_set_pt = c.set;
    op.is_xs_ws = op.is_xs_q = false;
    rule_con& rc = mod_data::rule_con_a(c.set);
    const bool get = op.is_get;
    // Stays null for the Time category and for a category that matches no branch, so the look-back
    // step at the end tests it before use.
    var_modes* modes = nullptr;
    if (r.category == "Time") {
        e.is_time = true;
        FieldCursor l(f);
        e.is_at_step_begin = l.l(8);
        e.is_at_step_end = l.l(8);
        e.is_at_step_prev = l.l(8);
        if (int k = rule_catalogue_index(var_names_time, n_var_time, r.variable)) e.time_sw(k) = true;
    } else if (r.category == "Solution") {
        e.is_solution = true;
        modes = &e.solution_mode;
        if (get) read_lookback_line(f, e, e.solution_mode);
        if (int k = rule_catalogue_index(var_names_solution, n_var_solution, r.variable)) e.solution_sw(k) = true;
    } else if (r.category == "Cross Sections") {
        e.is_xs = true;
        modes = &e.xs_mode;
        if (get) located(c, op.ns, {node_kind::cross_section}, "Cross Sections");  // a set of it only marks the pass
        if (get) read_lookback_line(f, e, e.xs_mode);
        if (int k = rule_catalogue_index(var_names_xs, n_var_xs, r.variable)) {
            e.xs_sw(k) = true;
            // Cross-section variables from catalogue position 7 on mark the whole rule set as
            // using sediment. An entry inserted ahead of that position would move the limit.
            if (k >= 7) rc.is_sediment = true;
        }
    } else if (r.category == "Lateral Structures" || (r.category == "Storage Area Connections" && node_of(op.ns) &&
                                                      node_of(op.ns)->node_type == node_kind::lateral_structure)) {
        // A storage area connection whose node is a lateral structure lands here. This branch has
        // to stand before the inline one, which takes the same category name and would stop the
        // run because the node type doesn't fit.
        e.is_lateral = true;
        modes = &e.lateral_mode;
        e.lw_pt = located(c, op.ns, {node_kind::lateral_structure}, "Lateral Structures");
        if (get) read_lookback_line(f, e, e.lateral_mode);
        const int k = rule_catalogue_index(var_names_lateral, n_var_lateral, r.variable);
        if (k) e.lateral_sw(k) = true;
        // rfind with start 0 tests whether the variable begins with "Gate."; such variables need a
        // gate group, the others leave the group pointer alone.
        if (k && r.variable.rfind("Gate.", 0) == 0) {
            const l_weir_i& s = mod_data::l_weir_i_a(e.lw_pt);
            if (s.num_gate < 1) rule_read_error(c, "gate variable \"" + r.variable + "\" on a structure without gates");
            e.lw_gate_group_pt = gate_group_of(s.gate, s.num_gate, gate_name);
        }
    } else if (r.category == "Inline Structures" || r.category == "Storage Area Connections") {
        e.is_inline = true;
        modes = &e.inline_mode;
        e.iw_pt = located(c, op.ns, {node_kind::inline_structure, node_kind::inline_connection}, r.category.c_str());
        if (get) read_lookback_line(f, e, e.inline_mode);
        // This spelling is an alias outside the catalogue search and maps to switch 4 directly.
        const int k = r.variable == "Structure.Stage (Fixed)"
                          ? 4
                          : rule_catalogue_index(var_names_inline, n_var_inline, r.variable);
        if (k) e.inline_sw(k) = true;
        // The last entry of the inline catalogue is the one that marks a lake plan, so a name
        // appended to that list would take over this meaning.
        if (k == n_var_inline) rc.is_lake_plan = true;
        if (k && r.variable.rfind("Gate.", 0) == 0) {
            const i_weir_i& s = mod_data::i_weir_i_a(e.iw_pt);
            if (s.num_gate < 1) rule_read_error(c, "gate variable \"" + r.variable + "\" on a structure without gates");
            e.iw_gate_group_pt = gate_group_of(s.gate, s.num_gate, gate_name);
        }
    } else if (r.category == "Storage Areas") {
        e.is_storage = true;
        modes = &e.storage_mode;
        e.store_pt = op.ns;
        if (get && (op.ns < 1 || op.ns > mod_data::store_a.ubound()))
            rule_read_error(c, "storage area " + std::to_string(op.ns) + " does not exist");
        read_lookback_line(f, e, e.storage_mode);
        if (int k = rule_catalogue_index(var_names_storage, n_var_storage, r.variable)) e.storage_sw(k) = true;
    } else if (r.category == "Pump Stations") {
        e.is_pump = true;
        modes = &e.pump_mode;
        e.pump_pt = located(c, op.ns, {node_kind::pump_station}, "Pump Stations");
        if (get) read_lookback_line(f, e, e.pump_mode);
        const int k = rule_catalogue_index(var_names_pump, n_var_pump, r.variable);
        if (k) e.pump_sw(k) = true;
        // Group 1 and pump 1 are the defaults when the name field is blank or matches nothing.
        // That is why a variable from position 10 on is refused below for a station without
        // groups.
        e.pump_group_pt = 1;
        e.pump_in_group_pt = 1;
        const pump_i& p = mod_data::pump_i_a(e.pump_pt);
        if (k >= 10 && p.num_grp < 1)
            rule_read_error(c, "pump-group variable \"" + r.variable + "\" on a station without pump groups");
        if (!trim(group_name).empty()) {
            for (int i = 1; i <= std::min(p.num_grp, max_groups); ++i) {
                if (fit(p.grp(i).name, 16) != fit(group_name, 16)) continue;
                e.pump_group_pt = i;
                // Pumps are searched inside the matching group alone, since two groups may hold
                // pumps of the same name. An unknown pump name leaves pump_in_group_pt as it was.
                for (int j = 1; j <= std::min(p.grp(i).num_pump, max_groups); ++j)
                    if (fit(p.grp(i).pump(j).name, 16) == fit(pump_name, 16)) e.pump_in_group_pt = j;
            }
        }
    }
    // Finish: the entry, its look-back registration, or a direct cross-section read.
    const bool is_lb = e.is_lb_at || e.is_lb_accumulate || e.is_lb_average || e.is_lb_max || e.is_lb_min;
    // Catalogue entries 1 and 2 of a cross section, read as current values without look-back, need
    // no table entry. The operation is flagged as a direct read and the function returns, leaving
    // is_vgm and the entry count unchanged.
    if (e.is_xs && !is_lb && (e.xs_sw(1) || e.xs_sw(2)) && e.xs_mode.is_current && get) {
        op.is_xs_ws = e.xs_sw(1);
        op.is_xs_q = e.xs_sw(2);
        return;
    }
    if (mod_data::var_get_misc_a.size() < mod_data::var_get_misc_num + 1) {
        // The table is made at model start; a reader used on its own makes it here.
        Array1<var_get_misc> keep = mod_data::var_get_misc_a;
        // The old entries are copied out before allocate and copied back after it, because
        // operations read earlier hold indices into this table and have to find their entries at
        // the same positions.
        mod_data::var_get_misc_a.allocate(std::max(mod_data::var_get_misc_max, mod_data::var_get_misc_num + 1));
        for (long k = 1; k <= keep.size(); ++k) mod_data::var_get_misc_a(k) = keep(k);
        mod_data::var_get_misc_max = static_cast<int32_t>(mod_data::var_get_misc_a.size());
    }
    op.vgm_pt = ++mod_data::var_get_misc_num;
    op.is_vgm = true;
    if (is_lb) {
        // The next number is tested against both the array and the announced count before total is
        // changed. With 4 variables announced, the fifth look-back reference stops the run.
        const int32_t lb = mod_data::total.num_lookback + 1;
        if (lb > mod_un_data::lookback_var_a.ubound() || lb > mod_un_data::lookback_time.num_var)
            rule_read_error(c, "more look-back variables than the " + std::to_string(mod_un_data::lookback_time.num_var) +
                                   " of the section's count line");
        mod_data::total.num_lookback = lb;
        mod_un_data::lookback_time.is_active = true;
        // A value at one point in time has no window, so its end hour is set to 0 whatever the
        // line held.
        if (e.is_lb_at) e.lookback_end_hr = 0.0f;
        lookback_var& v = mod_un_data::lookback_var_a(lb);
        // The two records point at each other: the look-back variable holds the entry number, and
        // the entry holds the look-back number. Both have to be right for a value to find its way
        // back.
        v.var_ref = op.vgm_pt;
        v.op_num = op.op_num;
        e.is_lookback = true;
        e.lookback_var_pt = lb;
        // A look-back reference also counts as a current one, except for the Solution category,
        // whose flag stays as read.
        if (modes && !e.is_solution) modes->is_current = true;
    }
    // Stored last because e is a local copy: look-back fields filled in after this line would not
    // reach the table.
    mod_data::var_get_misc_a(op.vgm_pt) = e;
}

// ---- operations

// Term line j: coefficient, links and exponent, each value behind its given-flag.
void read_rule_expression(TextFile& f, rule_op& op, int j) {
    FieldCursor l(f);
    op.is_term(j) = true;
    l.skip(8);
    // Flag and value fields are read whether or not the value is given, since a skipped field
    // would shift the ones behind it.
    const bool coef_given = l.l(8);
    const float coef = l.f(8);
    op.is_term_op(j) = l.l(8);
    op.term_op(j) = l.i(8);
    op.is_expo_op(j) = l.l(8);
    op.expo_op(j) = l.i(8);
    const bool expo_given = l.l(8);
    const float expo = l.f(8);
    const bool const_given = l.l(8);
    const float constant = l.f(8);
    // An ungiven value takes the neutral default: a term with just coefficient 2.5 given gets
    // exponent 1 and constant 0.
    op.coef(j) = coef_given ? coef : 1.0f;
    op.expo(j) = expo_given ? expo : 1.0f;
    op.constant(j) = const_given ? constant : 0.0f;
    op.is_value = coef_given || expo_given || const_given || op.is_term_op(j) || op.is_expo_op(j);
    op.is_not_set = !op.is_value;
}

void read_terms(TextFile& f, const RuleContext& c, int32_t n_rules, rule_op& op, int from, int to) {
    for (int j = from; j <= to; ++j) {
        read_rule_expression(f, op, j);
        // Links are checked under their flags alone, because the number in an unflagged link field
        // has no meaning and may lie outside the set.
        if (op.is_term_op(j)) check_op_ref(c, n_rules, op.term_op(j), 1, "term operation");
        if (op.is_expo_op(j)) check_op_ref(c, n_rules, op.expo_op(j), 1, "exponent operation");
    }
}

// Shared by math and logic operations. The limit of 1 to 4 terms bounds the loops that follow, and
// a receiving operation of 0 is accepted as none.
void read_count_line(TextFile& f, const RuleContext& c, int32_t n_rules, rule_op& op) {
    FieldCursor l(f);
    op.n_terms = l.i(8);
    op.put_pt = l.i(8);
    if (op.n_terms < 1 || op.n_terms > 4)
        rule_read_error(c, "term count " + std::to_string(op.n_terms) + " is not 1 to 4");
    check_op_ref(c, n_rules, op.put_pt, 0, "receiving operation");
}

// Splits a comparison code into three flags that combine: code 2 raises less and equal, code 4
// greater and equal, and code 6 less and greater, which together mean not equal. Codes 1, 3 and 5
// raise a single flag. Another code leaves the three down while is_cmp is still raised.
void set_comparison(rule_op& op, int n, int code) {
    op.is_cmp(n) = true;
    op.is_lt(n) = code == 1 || code == 2 || code == 6;
    op.is_eq(n) = code == 2 || code == 4 || code == 5;
    op.is_gt(n) = code == 3 || code == 4 || code == 6;
}

void read_table(TextFile& f, const RuleContext& c, int32_t n_rules, rule_op& op) {
    // The number is tested before it is stored in total, so the count covers just tables that have
    // a slot in table_var_a.
    const int32_t t = mod_data::total.num_table_var + 1;
    if (t > mod_data::table_var_a.ubound())
        rule_read_error(c, "more tables than the " + std::to_string(mod_data::table_var_a.size()) +
                               " of the section's count line");
    mod_data::total.num_table_var = t;
    FieldCursor l(f);
    const bool two = l.l(8);
    const int32_t code = l.i(8);
    int32_t nx = l.i(8);
    int32_t ny = l.i(8);
    op.put_pt = l.i(8);
    check_op_ref(c, n_rules, op.put_pt, 0, "receiving operation");
    op.n_terms = two ? 2 : 1;
    // A table with one variable is kept as a single row, so the size tests and the row loop below
    // serve both forms; the count read from the file is ignored.
    if (!two) ny = 1;
    if (nx < 1 || ny < 1)
        rule_read_error(c, "table size " + std::to_string(nx) + " by " + std::to_string(ny) + " is empty");
    // Ten values a line: the rest of the file must hold them before they are allocated.
    const long room = read_support::count_room(f, 10);
    // Each side is tested alone before the product, so the multiplication runs just on sizes that
    // already fit the rest of the file. This keeps a wild count from asking for a huge allocation.
    if (nx > room || ny > room || static_cast<long>(nx) * ny > room)
        rule_read_error(c, "table size " + std::to_string(nx) + " by " + std::to_string(ny) + " is too large");
    op.is_interp.fill(false);
    // Exactly one slot is raised: code 3 raises slot 3, while 0, 1 or 7 fall back to slot 1.
    op.is_interp(code >= 2 && code <= 4 ? code : 1) = true;
    table_var& tv = mod_data::table_var_a(t);
    // The sizes go into the record first, because the call below gets nothing but the table number
    // to work from.
    tv.num_x = nx;
    tv.num_y = ny;
    tv.num_z = 1;
    mod_data::md_init_table_var_dim(t);
    (void)f.line();
    // The line discarded just before is a heading; the x list, the y list of a two-variable table
    // and the block of values have one each, so a one-variable table has two.
    const std::vector<float> xs = read_real_list(f, nx, 10, 8);
    for (int i = 1; i <= nx; ++i) tv.x_a(i) = xs[static_cast<std::size_t>(i - 1)];
    if (two) {
        (void)f.line();
        const std::vector<float> ys = read_real_list(f, ny, 10, 8);
        for (int i = 1; i <= ny; ++i) tv.y_a(i) = ys[static_cast<std::size_t>(i - 1)];
    }
    (void)f.line();
    // Rows follow y, and a new read starts for each row: with nx = 12, a row takes one line of ten
    // values and one of two.
    for (int iy = 1; iy <= ny; ++iy) {
        const std::vector<float> row = read_real_list(f, nx, 10, 8);
        for (int ix = 1; ix <= nx; ++ix) tv.val_a(ix, iy, 1) = row[static_cast<std::size_t>(ix - 1)];
    }
    op.is_table = true;
    op.tab_pt = t;
    // The lookup arguments come as ordinary term lines behind the values, one for x and a second
    // for y when the table has two variables.
    read_terms(f, c, n_rules, op, 1, op.n_terms);
}

// The flags of the header line decide which blocks follow, and the order of the tests below is the
// order of those blocks in the file. One operation can pass through several of them, as a set
// operation goes through the variable and the math block.
void read_operation(TextFile& f, const RuleContext& c, int32_t set_node, int32_t n_rules, rule_op& op) {
    {
        FieldCursor h(f);
        h.skip(4);
        op.op_code = h.a(4);
        op.next_true = h.i(8);
        op.next_false = h.i(8);
        op.is_declare = h.l(8);
        op.is_get = h.l(8);
        op.is_set = h.l(8);
        op.is_logic = h.l(8);
        op.is_math = h.l(8);
        op.is_table = h.l(8);
        op.op_name = h.a(32);
        if (!parse_int(op.op_code, op.op_id)) rule_read_error(c, "operation number \"" + op.op_code + "\" is not a number");
    }
    op.is_var = op.is_get || op.is_set;
    // The line has a field pair for each of the three kinds and is read whole. The real value goes
    // in first and an integer one replaces it; a logical value goes to is_true and leaves val as
    // read.
    if (op.is_declare) {
        FieldCursor l(f);
        op.is_real = l.l(8);
        op.val = l.f(8);
        op.is_int = l.l(8);
        const int32_t iv = l.i(8);
        op.is_logical = l.l(8);
        const bool lv = l.l(8);
        if (op.is_int) op.val = static_cast<float>(iv);
        if (op.is_logical) op.is_true = lv;
    } else if (!op.is_var && !op.is_logic && !op.is_math && !op.is_table) {
        op.is_empty = true;
    }
    if (op.is_var) {
        read_rule_var_get(f, c, set_node, op);
        mod_data::md_var_get_misc_check_max();
        // A set operation becomes a math operation with exactly one term. That makes the math
        // block below read its term line, while the count line, which a set does not have in the
        // file, is passed over.
        if (op.is_set) {
            op.n_terms = 1;
            op.is_math = true;
        }
        check_op_ref(c, n_rules, op.put_pt, 0, "receiving operation");
    }
    if (op.is_table) read_table(f, c, n_rules, op);
    if (op.is_math) {
        if (!op.is_set) read_count_line(f, c, n_rules, op);
        // The link and term flags are cleared for the full width before the loop, so slots beyond
        // n_terms don't look used.
        op.is_term_op.fill(false);
        op.is_term.fill(false);
        for (int j = 1; j <= op.n_terms; ++j) {
            read_terms(f, c, n_rules, op, j, j);
            // Operator lines stand between terms, so three terms give the order term, operator,
            // term, operator, term; reading one behind the last term would consume the next
            // operation's header.
            if (j < op.n_terms) {
                FieldCursor l(f);
                op.is_add(j) = l.l(8);
                op.is_sub(j) = l.l(8);
                op.is_mul(j) = l.l(8);
                op.is_div(j) = l.l(8);
            }
        }
    }
    if (op.is_logic) {
        read_count_line(f, c, n_rules, op);
        // The receiver was read and checked with the count line, but a logic operation stores no
        // result in another operation, so it is dropped.
        op.put_pt = 0;
        op.is_cmp.fill(false);
        op.is_term_op.fill(false);
        op.is_term.fill(false);
        for (int j = 1; j <= op.n_terms; ++j) {
            read_terms(f, c, n_rules, op, j, j);
            if (j >= op.n_terms) break;
            FieldCursor l(f);
            // Four terms form two comparisons joined by and/or. The line behind term 1 holds the
            // first comparison, the one behind term 2 the join, and the one behind term 3 the
            // second comparison. With two terms, just the first of these lines is read.
            if (j == 2) {
                op.is_or = l.l(8);
                op.is_and = !op.is_or;
            } else {
                l.skip(8);
                set_comparison(op, j == 1 ? 1 : 2, l.i(8));
            }
        }
    }
    // Cleared last, because read_rule_var_get loads the field for set as well as get and the check
    // above still looks at it.
    if (op.is_var && op.is_set) op.put_pt = 0;
}

}  // namespace

// Prepares the rule state of set i and ties it to its structure in both directions, so the
// structure must already have been read with its groups. The flags are cleared before the node
// lookup: a set with an unknown node ends here with them down and is_unsteady untouched.
void read_rule_con_init(int32_t i) {
    const rule_set& rs = mod_data::rule_set_a(i);
    rule_con& rc = mod_data::rule_con_a(i);
    rc.is_iw = rc.is_lw = rc.has_gates = rc.is_ps = rc.is_ps_groups = false;
    rc.is_set_this_step = rc.is_lake_plan = rc.is_sediment = false;
    const node* nd = node_of(rs.node_pt);
    if (!nd) return;
    const RuleContext c{i, rs.node_pt, 0};
    // Hands the count back when it is in range and stops the run otherwise, so the loops over
    // groups below can use it as their limit.
    auto groups = [&](int n, const char* what) {
        if (n < 0 || n > max_groups)
            rule_read_error(c, std::string(what) + " count " + std::to_string(n) + " is not 0 to 20");
        return n;
    };
    const int32_t k = nd->type_pt;
    if ((nd->node_type == node_kind::inline_structure || nd->node_type == node_kind::inline_connection) && k >= 1 &&
        k <= mod_data::i_weir_i_a.ubound()) {
        i_weir_i& s = mod_data::i_weir_i_a(k);
        const int n = groups(s.num_gate, "gate-group");
        mod_data::rule_con_init_defaults(rc, 5, n, false);
        s.rule_con_pt = i;
        s.is_rule = true;
        rc.has_gates = s.is_gate;
        clear_gate_blocks(rc, n);
    } else if (nd->node_type == node_kind::lateral_structure && k >= 1 && k <= mod_data::l_weir_i_a.ubound()) {
        l_weir_i& s = mod_data::l_weir_i_a(k);
        const int n = groups(s.num_gate, "gate-group");
        mod_data::rule_con_init_defaults(rc, 6, n, false);
        s.rule_con_pt = i;
        s.is_rule = true;
        rc.has_gates = s.num_gate > 0;
        clear_gate_blocks(rc, n);
    } else if (nd->node_type == node_kind::pump_station && k >= 1 && k <= mod_data::pump_i_a.ubound()) {
        pump_i& p = mod_data::pump_i_a(k);
        const int n = groups(p.num_grp, "pump-group");
        // The pump counts are checked before the station is changed, with the group number in the
        // message so the faulty record can be found.
        for (int g = 1; g <= n; ++g)
            if (p.grp(g).num_pump < 0 || p.grp(g).num_pump > max_groups)
                rule_read_error(c, "pump count " + std::to_string(p.grp(g).num_pump) + " of pump group " +
                                       std::to_string(g) + " is not 0 to 20");
        mod_data::rule_con_init_defaults(rc, 12, n, false);
        p.nrule_con = i;
        p.is_rule_con = true;
    }
    // Reached for other node types too, and for a structure index out of range; such a set is
    // marked unsteady without being tied to a structure.
    rc.is_unsteady = true;
}

void read_rule(TextFile& f, int32_t i) {
    rule_set& rs = mod_data::rule_set_a(i);
    rule_con& rc = mod_data::rule_con_a(i);
    rc.node_pt = rs.node_pt;
    RuleContext c{i, rs.node_pt, 0};
    for (int32_t k = 1; k <= rs.num_rule; ++k) {
        // Set ahead of the read so that an error message names the operation being read; 0 stands
        // for the set's own lines.
        c.op = k;
        rule_op& op = rs.rule_a(k);
        // The value the operation already holds is saved across the defaults and put back, so it
        // survives unless a declaration line replaces it.
        const float val = op.val;
        rule_op_defaults(op, k);
        op.val = val;
        try {
            read_operation(f, c, rs.node_pt, rs.num_rule, op);
        } catch (const IoError& e) {
            rule_read_error(c, e.what());
        }
    }
    // Runs after the loop because links may point forward: operation 2 can refer to operation 5,
    // which is not yet read when 2 is.
    rule_set_propagate_integer(rs);
}

// ---- pump-station trigger rules

namespace {

[[noreturn]] void trigger_read_error(std::string_view reach, std::string_view rs, const node& nd,
                                     const std::string& what) {
    mod_writ::error_stop(std::vector<std::string>{
        " An error occurred while reading a set of rules for a node",
        " at river station " + fit(rs, 8) + " in reach " + fit(reach, 16),
        " node name " + fit(nd.node_name, 16),
        std::string(read_support::review_line), " " + what});
}

// Julian day and minutes of a date (ddMMMyyyy) with an optional hhmm time in columns 11-14.
bool window_point(const std::string& date9, const std::string& time4, int32_t& jul, int32_t& minutes) {
    // Padding both parts keeps the time in columns 11 to 14, so the text is 14 columns long, the
    // range passed below. For "01JAN2000" and "0630" the minutes are 390.
    const std::string text = fit(date9, 9) + " " + fit(time4, 4);
    int32_t j2 = 0, m2 = 0, status = 0;
    jov_getime(text, 1, 14, jul, minutes, j2, m2, status);
    return status == 0;
}

}  // namespace

void read_rule_pump(std::string_view reach, std::string_view rs, const node& nd, TextFile& f, int32_t station,
                    int32_t k) {
    // The call behind this does not return, so code after a failed test can rely on the condition
    // having held.
    auto fail = [&](const std::string& what) { trigger_read_error(reach, rs, nd, what); };
    if (k < 1 || k > mod_data::rule_pump_con_a.ubound())
        fail("pump stations with rules exceed the count of the model's sizes");
    rule_pump_con& pc = mod_data::rule_pump_con_a(k);
    try {
        FieldCursor cl(f);
        const int32_t n = cl.i(8);
        // The rules of all stations share one array. With 40 stored and room for 50, a station
        // with 11 rules stops the run. The sum is widened to long before the comparison.
        if (n < 0 || mod_data::total.num_rule_pump + static_cast<long>(n) > mod_data::rule_pump_a.ubound())
            fail("rule count " + std::to_string(n) + " exceeds the pump rules of the model's sizes");
        pc.num_rule = n;
        mod_data::md_init_rule_pump_con_rule_pump(k, n);
        // Despite the name, this receives the pump station number that read_pump passes in, not an
        // index into node_a.
        pc.node_pt = station;
        for (int32_t r = 1; r <= n; ++r) {
            const int32_t idx = ++mod_data::total.num_rule_pump;
            // Maps the station's own rule number r to the position in the shared array, so a
            // station's first rule may sit at position 41.
            pc.rule_pt_a(r) = idx;
            rule_pump& p = mod_data::rule_pump_a(idx);
            p = rule_pump{};
            p.ramp_max_t0 = p.ramp_min_t0 = p.ramp_max_t1 = p.ramp_min_t1 = undefined;
            FieldCursor l1(f);
            p.q_max = l1.f(8);
            p.q_min = l1.f(8);
            p.is_q_max = l1.l(8);
            p.is_q_min = l1.l(8);
            p.ramp_max_hr = l1.f(8);
            p.ramp_min_hr = l1.f(8);
            // Ramp times turn from minutes to hours, 30 giving 0.5; a missing one, at or above
            // 1.0e38, is left as it is.
            if (p.ramp_max_hr < 1.0e38f) p.ramp_max_hr /= 60.0f;
            if (p.ramp_min_hr < 1.0e38f) p.ramp_min_hr /= 60.0f;
            FieldCursor l2(f);
            p.is_always = l2.l(8);
            p.trig_node_pt = l2.i(8);
            p.wsel_trig_above = l2.f(8);
            p.wsel_trig_below = l2.f(8);
            p.is_wsel_trig_above = l2.l(8);
            p.is_wsel_trig_below = l2.l(8);
            p.q_trig_above = l2.f(8);
            p.q_trig_below = l2.f(8);
            p.is_q_trig_above = l2.l(8);
            p.is_q_trig_below = l2.l(8);
            p.is_date_trig = l2.l(8);
            p.is_q_trig = p.is_q_trig_above || p.is_q_trig_below;
            p.is_wsel_trig = p.is_wsel_trig_above || p.is_wsel_trig_below;
            // The trigger node matters just when a flow or water-surface trigger is on and the
            // rule is not permanent; otherwise its number may be anything and goes unchecked.
            if (!p.is_always && (p.is_q_trig || p.is_wsel_trig)) {
                const node* tn = node_of(p.trig_node_pt);
                // A cross section serves both trigger kinds, a storage area just the water
                // surface. A rule that has both triggers therefore needs a cross section.
                const bool ok = tn && (tn->node_type == node_kind::cross_section ||
                                       (tn->node_type == node_kind::storage_area && !p.is_q_trig));
                if (!ok)
                    fail("trigger node " + std::to_string(p.trig_node_pt) +
                         (p.is_q_trig ? " is not a cross section" : " is not a cross section or storage area"));
            }
            if (p.is_date_trig) {
                // Each half of the line takes 20 columns: nine for the date, seven unused and four
                // for the time.
                FieldCursor l3(f);
                std::string ds = trim(l3.a(9));
                l3.skip(7);
                const std::string ts = trim(l3.a(4));
                std::string de = trim(l3.a(9));
                l3.skip(7);
                const std::string te = trim(l3.a(4));
                // A day and month such as 15NOV has 5 characters, so a longer text carries a year.
                // The start date decides for both dates, so they have to be written the same way.
                p.is_date_year = ds.size() > 5;
                if (!p.is_date_year) {
                    // Dates without a year get two consecutive ones, so a window from 15NOV to
                    // 10MAR becomes 15NOV2000 to 10MAR2001 and runs forward over the turn of the
                    // year. The years are placeholders, which is_date_year being false records.
                    ds += "2000";
                    de += "2001";
                }
                p.date_start = fit(ds + ts, 9);
                p.date_end = fit(de + te, 9);
                int32_t j1 = 0, m1 = 0, j2 = 0, m2 = 0, status = 0;
                // The two dates go in as one text of 9 + 1 + 9 = 19 columns, so a single status
                // covers both.
                jov_getime(p.date_start + " " + p.date_end, 1, 19, j1, m1, j2, m2, status);
                if (status != 0) fail("date window \"" + p.date_start + " " + p.date_end + "\" cannot be read");
                ijov_jliymd(j1, p.year_start, p.month_start, p.day_start);
                ijov_jliymd(j2, p.year_end, p.month_end, p.day_end);
                int32_t jul = 0, minutes = 0;
                if (!window_point(p.date_start, ts, jul, minutes)) fail("start time \"" + ts + "\" cannot be read");
                // The times are parsed on their own, and just the minutes are kept, since the day
                // is already known: 390 minutes give 6.5 hours.
                p.hr_start = static_cast<float>(minutes) / 60.0f;
                if (!window_point(p.date_end, te, jul, minutes)) fail("end time \"" + te + "\" cannot be read");
                p.hr_end = static_cast<float>(minutes) / 60.0f;
            }
        }
    } catch (const IoError& e) {
        fail(e.what());
    }
}

}  // namespace wep
