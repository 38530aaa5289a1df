// Navigation-dam blocks of the gate section: control points, hinge-point table,
// schedule, and gate entries for the dam's gate groups with clipped opening limits.
#include "input/read_nav_dams.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/markers.h"
#include "input/read_un_common.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"

namespace wep {

using namespace read_un_common;

namespace {
constexpr const char* section = "GATE OPERATIONS";
// These limits bound the counts read from N3, which later serve as loop ends and as indexes into
// the dam's record.
constexpr int max_points = 5, max_hinge = 20, max_flow = 3, max_groups = 30;
}  // namespace

// Reads the dam's records strictly in file order, then hands out gate entries if the dam's node is
// an inline structure. `next_entry` holds the last entry already used, both on entry and on
// return, so one dam's result can be passed on to the next: with 4 and three gate groups, entries
// 5, 6 and 7 are filled and 7 comes back.
void read_nav_dam(TextFile& f, job_c& job, int32_t d, int32_t& next_entry, int32_t table_size) {
    nav_dam_op& nd = mod_un_data::nav_dam_con_a(d);
    const std::string rec = "navigation dam " + std::to_string(d);
    // run-time state before the first step
    nd.ws_target_last = nd.q_target_last = nd.ws_dam_last = nd.q_dam_last = undefined;
    nd.tol = 0.01f;
    nd.is_first_pending = true;

    const int32_t node_num = un_label_then_line(f, "N1 of " + rec, "N2 of " + rec).i(8);
    un_check_node(section, "N2 of " + rec, node_num, job.num_node);
    FieldCursor c3 = un_line_at(f, "N3 of " + rec);
    nd.num_point = c3.i(8);
    nd.num_tab = c3.i(8);
    nd.time_next_set = c3.f(8);  // time of day hhmm; made a run-clock time at the first step
    nd.hr_between_sets = c3.f(8);
    nd.hr_to_check = c3.f(8);
    nd.is_scheduled = c3.l(8);
    nd.is_checks = c3.l(8);
    const float open_min = c3.f(8);
    const float open_max = c3.f(8);
    nd.num_sum_node = c3.i(8);
    // The three counts are checked before N4 is read because they drive the loops below; zero is
    // accepted for each.
    un_check_range(section, "N3 of " + rec, "control points", nd.num_point, 0, max_points);
    un_check_range(section, "N3 of " + rec, "hinge points", nd.num_tab, 0, max_hinge);
    un_check_range(section, "N3 of " + rec, "flow nodes", nd.num_sum_node, 0, max_flow);
    FieldCursor c4 = un_line_at(f, "N4 of " + rec);
    for (int k = 1; k <= nd.num_sum_node; ++k) nd.sum_node(k) = c4.i(8);
    // An unscheduled dam is stored as a scheduled one with a zero interval, so the interval read
    // from N3 is dropped.
    if (!nd.is_scheduled) {
        nd.is_scheduled = true;
        nd.hr_between_sets = 0.0f;
    }
    FieldCursor c5 = un_line_at(f, "N5 of " + rec);
    const float rate_open = c5.f(8);
    const float rate_close = c5.f(8);
    // openings and rates as on the rule and elevation-control lines: not negative
    un_check_not_negative(section, "N3 of " + rec, "the smallest opening", open_min);
    un_check_not_negative(section, "N3 of " + rec, "the largest opening", open_max);
    un_check_not_negative(section, "N5 of " + rec, "the opening rate", rate_open);
    un_check_not_negative(section, "N5 of " + rec, "the closing rate", rate_close);
    // Without hinge points no list is read, and the next line taken is C1 of the first control
    // point or, with no control points, nothing more.
    if (nd.num_tab > 0) {
        un_at("hinge points of " + rec);
        const std::vector<float> v = read_real_list(f, 3L * nd.num_tab, 9, 8);
        for (int32_t p = 1; p <= nd.num_tab; ++p) {
            // Values come in threes per point: point 2 starts at v[3], with its flow there and its
            // upper and lower water surfaces in v[4] and v[5].
            const std::size_t b = static_cast<std::size_t>(3 * (p - 1));
            nd.tab_q(p) = v[b];
            nd.tab_ws_max(p) = v[b + 1];
            nd.tab_ws_min(p) = v[b + 2];
        }
    }
    for (int32_t cp = 1; cp <= nd.num_point; ++cp) {
        const std::string crec = " of control point " + std::to_string(cp) + " of " + rec;
        nav_dam_point& pt = nd.point(cp);
        pt.node = un_line_at(f, "C1" + crec).i(8);
        FieldCursor c = un_line_at(f, "C2" + crec);
        for (int k = 1; k <= 9; ++k) pt.setting(k) = c.f(8);
        FieldCursor cq = un_line_at(f, "C3" + crec);
        for (int k = 10; k <= 15; ++k) pt.setting(k) = cq.f(8);
    }
    // Only a single control point within three node numbers of the dam, on either side, makes a
    // pool: for node 100, that is 97 to 103. The count is tested first, so point 1 is not looked
    // at when there are none.
    nd.is_pool = nd.num_point == 1 && std::abs(nd.point(1).node - node_num) <= 3;
    nd.time_last_solution = undefined;
    nd.num_jct_node = -1;
    // These limits are openings and remain so if the function returns early; for an inline
    // structure they are replaced below by values in gate groups.
    nd.set_max = open_max;
    nd.set_min = open_min;

    const int32_t type = un_node_type(node_num);
    // For other node types the dam's own record stays filled, but no gate entry is taken and
    // `next_entry` is unchanged.
    if (type != node_kind::inline_structure && type != node_kind::inline_connection) return;
    const int32_t k = mod_data::node_a(node_num).type_pt;
    if (k < 1 || k > mod_data::i_weir_i_a.ubound())
        un_stop(section, "N2 of " + rec, "inline structure index not in the model", std::to_string(k));
    i_weir_i w;
    weir_i weir;
    md_in_w(k, w, weir);
    const int32_t ng = w.num_gate;
    if (ng > max_groups)
        un_stop(section, "N2 of " + rec, "more than 30 gate groups at a navigation dam", std::to_string(ng));
    // Tested before any entry is written: with 8 of 10 entries used, two groups fit and three stop
    // the run.
    if (next_entry + ng > table_size)
        un_stop(section, "N2 of " + rec, "more gate groups than the gate table holds",
                std::to_string(next_entry + ng) + " > " + std::to_string(table_size));
    // smallest setting in gate groups; 0 without a positive limit of group 1
    const float r = (ng >= 1 && w.gate(1).opening_max > 0.0f) ? open_min / w.gate(1).opening_max : 0.0f;
    w.nav_dam_pt = d;
    w.is_nav_dam = true;
    nd.set_max = static_cast<float>(ng);
    // The ratio uses group 1's opening limit before the loop clips it: a smallest opening of 1, a
    // largest of 8 and a group limit of 10 give 0.1, not 0.125.
    nd.set_min = r;
    for (int32_t j = 1; j <= ng; ++j) {
        const int32_t e = next_entry + j;
        gate_i& g = w.gate(j);
        // The dam's limit can only lower a group's own: with a limit of 8, a group at 12 becomes 8
        // and one at 6 stays 6.
        g.opening_max = std::min(g.opening_max, open_max);
        g.gate_con_pt = e;
        gate_con& ge = mod_un_data::gate_con_a(e);
        ge.is_time_series = ge.is_elevation = ge.is_rule = ge.is_ref = ge.is_ref2 = false;
        ge.is_ref_area = ge.is_ref2_area = ge.is_ref_lat_hw = ge.is_ref2_lat_tw = ge.is_reverse = false;
        ge.r216 = ge.is_elev_set = ge.is_target_off = false;
        ge.is_inline = true;
        ge.is_lateral = false;
        ge.rate_open = rate_open;
        ge.rate_close = rate_close;
        ge.opening_max = g.opening_max;
        ge.opening_min = j == 1 ? r : 0.0f;
    }
    next_entry += ng;
    // The links and clipped limits were set in the local `w`, so this copy has to follow the loop
    // to carry them into the model's record.
    deep_copy(mod_data::i_weir_i_a(k), w);
}

}  // namespace wep
