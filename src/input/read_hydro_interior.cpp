// Boundary hydrograph section, blocks 2 to 5: interior boundary hydrographs,
// groundwater interflow, the ratio-diversion series, and the lateral inflow,
// structure-flow and observed series.
#include "input/read_hydro_interior.h"

#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_un_common.h"
#include "input/plan_reading.h"
#include "input/read_un_values.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

using namespace read_un_common;

namespace {

// Reads four consecutive blocks of the boundary section into the mod_un_data tables. Lines are
// taken from f strictly in order, so a reader that consumes one line too many or too few misplaces
// everything after it. Apart from the diversion, which is a single record, a block reads its
// count, sizes its table and fills it entry by entry. A series arrives as one flat vector of
// interleaved columns, is split into the entry's arrays, and its first point becomes the current
// value. Some entries also write back into the model tables, so node types and structure indices
// must be in place beforehand.
constexpr const char* section = "BOUNDARY CONDITIONS";

// Adds a flow-change location (node, flow) to the first steady profile, in ascending
// node order after the locations at the same node; the tables keep one profile column.
void add_flow_change(int32_t node, float q) {
    using mod_data::q_a;
    using mod_data::q_node_a;
    using mod_data::q_num_a;
    // An unallocated or empty count table means no locations yet, so the first insertion starts
    // from 0 rows. The existing rows go to vectors first because both tables are reallocated below
    // and then rewritten in full.
    const int32_t n_old = q_num_a.allocated() && q_num_a.ubound() >= 1 ? q_num_a(1) : 0;
    std::vector<int32_t> nodes;
    std::vector<float> flows;
    for (int32_t k = 1; k <= n_old; ++k) {
        nodes.push_back(q_node_a(k, 1));
        flows.push_back(q_a(k, 1));
    }
    // Stepping past equal nodes puts the new entry last among them. With nodes 3, 7, 7, 12 and a
    // new node 7 the scan stops at index 3, giving 3, 7, 7, 7, 12.
    std::size_t at = 0;
    while (at < nodes.size() && nodes[at] <= node) ++at;
    nodes.insert(nodes.begin() + static_cast<long>(at), node);
    flows.insert(flows.begin() + static_cast<long>(at), q);
    const int32_t n = n_old + 1;
    mod_qvx::mqvx_init_i1(n);
    mod_qvx::mqvx_init_d1(n);
    q_node_a.allocate(n, 1);
    q_a.allocate(n, 1);
    for (int32_t k = 1; k <= n; ++k) {
        q_node_a(k, 1) = nodes[static_cast<std::size_t>(k - 1)];
        q_a(k, 1) = flows[static_cast<std::size_t>(k - 1)];
    }
    // The count table keeps its number of profiles when it already exists and otherwise gets one
    // element; the new count is stored for profile 1 alone.
    const long num_prof = q_num_a.allocated() ? q_num_a.ubound() : 1;
    q_num_a.allocate(num_prof < 1 ? 1 : num_prof);
    q_num_a(1) = n;
}

// Block 2.
void read_kib(TextFile& f, const job_c& job) {
    const int32_t num = un_label_then_line(f, "K0", "K0b").i(8);
    // The count is checked before it sizes any table, so a corrupt number stops the read here and
    // not in an allocation.
    un_check_room(f, section, "K0b", "interior hydrograph count", num, 1);
    mod_un_data::size_un.num_kib = num;
    mod_un_data::kib_total = num;
    mod_un_data::mod_size_un_alloc_hydro_kib();
    read_un_values::kib_aux_time_a.allocate(num);
    for (int32_t e = 1; e <= num; ++e) {
        // k continues the running total and is not reset here, so it equals e only if the total
        // stood at 0 when the loop began. The tables above are sized by num, which relies on that.
        const int32_t k = ++mod_un_data::total_un.n_kib;
        hydro_kib& h = mod_un_data::hydro_kib_a(k);
        h.pt_now = 2;
        h.is_interior_bc = true;
        h.is_active = true;
        const std::string rec = "interior hydrograph " + std::to_string(k);
        FieldCursor c1 = un_line_at(f, "K1 of " + rec);
        h.node = c1.i(8);
        h.is_stage_flow = c1.l(8);
        h.is_stage = c1.l(8);
        h.is_flow = c1.l(8);
        un_check_node(section, "K1 of " + rec, h.node, job.num_node);
        FieldCursor c2 = un_line_at(f, "K2 of " + rec);
        const int32_t n = c2.i(8);
        read_un_values::kib_aux_time_a(k) = c2.f(8);
        h.time_switch = c2.f(8);
        if (n < 0) un_stop(section, "K2 of " + rec, "negative point count", std::to_string(n));
        // Stage-and-flow wins over stage, and stage over flow. A record with both the stage and
        // flow flags set therefore has kind 2, and its second column is read as stage.
        const int kind = h.is_stage_flow ? 3 : h.is_stage ? 2 : h.is_flow ? 1 : 0;
        h.num_pt = n;
        // Without a kind flag no series is read and no arrays are allocated for the entry,
        // although num_pt already holds the count from the file.
        if (kind == 0) continue;
        const int cols = kind == 3 ? 3 : 2;
        // The check counts values, not points: 10 points of stage-and-flow are 30 values. It comes
        // before the series is read and the arrays are allocated.
        un_check_room(f, section, "K2 of " + rec, "point count", static_cast<long>(n) * cols, per_line);
        const std::vector<float> v = un_timed_series(f, section, "series of " + rec, n, cols);
        if (kind == 3) mod_un_data::mod_hydro_kib_stage_flow_alloc(k, n);
        if (kind == 2) mod_un_data::mod_hydro_kib_stage_alloc(k, n);
        if (kind == 1) mod_un_data::mod_hydro_kib_flow_alloc(k, n);
        for (int32_t p = 1; p <= n; ++p) {
            // b is the offset of point p in the flat vector. With 3 columns, point 2 starts at b =
            // 3, so its time is v[3], its stage v[4] and its flow v[5].
            const std::size_t b = static_cast<std::size_t>((p - 1) * cols);
            h.time_a(p) = v[b];
            if (kind == 3) {
                h.stage_a(p) = v[b + 1];
                h.flow_a(p) = v[b + 2];
            } else if (kind == 2) {
                h.stage_a(p) = v[b + 1];
            } else {
                h.flow_a(p) = v[b + 1];
            }
        }
        // A series of 0 points stays inert: nothing imposed, no flow-change location.
        if (n == 0) {
            h.is_active = false;
            // Leaving here also skips the structure link below, and it protects the reads of point
            // 1 that follow, which need at least one point.
            continue;
        }
        if (kind >= 2) {
            h.stage = h.stage_a(1);
            // A stage-and-flow entry starts under stage control: its first flow is stored below,
            // but is_flow_now is set for the pure flow kind alone.
            h.is_stage_now = true;
        }
        if (kind == 3 || kind == 1) {
            h.flow = h.flow_prev = h.flow_a(1);
            if (kind == 1) h.is_flow_now = true;
        }
        for (int32_t p = 1; p <= n; ++p) {
            // Values above 1.0e10 are replaced by the common undefined marker. The two conditions
            // overlap for kind 3, so both of its columns are converted, while kinds 1 and 2 touch
            // just the array they allocated.
            if (kind >= 2 && h.stage_a(p) > 1.0e10f) h.stage_a(p) = undefined;
            if (kind != 2 && h.flow_a(p) > 1.0e10f) h.flow_a(p) = undefined;
        }
        const float first = kind >= 2 ? h.stage_a(1) : h.flow_a(1);
        h.is_first_missing = first > 1.0e38f;
        // An entry at the node directly upstream of an inline structure belongs to that structure
        // and no longer counts as an interior boundary. The bound on next keeps the type lookup
        // inside the node table when the entry sits at the last node.
        const int32_t next = h.node + 1;
        if (next <= job.num_node &&
            (un_node_type(next) == node_kind::inline_structure || un_node_type(next) == node_kind::inline_connection)) {
            h.is_structure = true;
            h.is_interior_bc = false;
            const int32_t iw = mod_data::node_a(next).type_pt;
            // type_pt is the structure's index in i_weir_i_a; an index outside that table skips
            // the back link but leaves is_structure set.
            if (iw >= 1 && iw <= mod_data::i_weir_i_a.ubound()) {
                mod_data::i_weir_i_a(iw).is_kib = true;
                mod_data::i_weir_i_a(iw).kib_pt = k;
            }
        }
        // This must follow the assignments above, which switch stage or flow control on without
        // looking at whether the first value is missing.
        if (h.is_first_missing) h.is_active = h.is_stage_now = h.is_flow_now = false;
        // Stage kinds add no location to the steady profile, since the flow at their node is not
        // prescribed from the start.
        if (kind == 1 && !h.is_first_missing) add_flow_change(h.node, h.flow_a(1));
    }
}

// Block 3.
void read_ground(TextFile& f, const job_c& job) {
    const int32_t num = un_label_then_line(f, "G0", "G0b").i(8);
    un_check_room(f, section, "G0b", "groundwater record count", num, 1);
    mod_un_data::size_un.num_ground = num;
    mod_un_data::ground_total = num;
    mod_un_data::mod_size_un_alloc_hydro_ground();
    for (int32_t e = 1; e <= num; ++e) {
        const int32_t k = ++mod_un_data::total_un.n_ground;
        hydro_ground& g = mod_un_data::hydro_ground_a(k);
        g.pt_now = 2;
        // The record is taken as a reach record until the type of its first node shows a storage
        // area.
        g.is_reach = true;
        g.is_store = false;
        g.is_wsel_xs = g.is_flow_xs = false;
        const std::string rec = "groundwater record " + std::to_string(k);
        FieldCursor c = un_line_at(f, "G1 of " + rec);
        g.node_us = c.i(8);
        g.node_ds = c.i(8);
        g.path_length = c.f(8);
        g.conductivity = c.f(8);
        un_check_node(section, "G1 of " + rec, g.node_us, job.num_node);
        // For a storage area the first node moves to store_node and both reach nodes become 0. The
        // downstream node is checked in the other branch alone, so its field may hold anything
        // here.
        if (un_node_type(g.node_us) == node_kind::storage_area) {
            g.is_store = true;
            g.is_reach = false;
            g.store_node = g.node_us;
            g.node_us = g.node_ds = 0;
            mod_storage::is_store_gw = true;
        } else {
            un_check_node(section, "G1 of " + rec, g.node_ds, job.num_node);
        }
        // A zero conductivity lets any length through, including a blank one. The negated
        // comparison also catches a length that is not a number.
        if (g.conductivity != 0.0f && !(g.path_length > 0.0f))
            un_stop(section, "G1 of " + rec, "seepage length must be positive with a non-zero conductivity",
                    std::to_string(g.path_length));
        const int32_t n = un_label_then_line(f, "G2 of " + rec, "G3 of " + rec).i(8);
        // At least one point is required because wsel is taken from wsel_a(1) below.
        if (n < 1) un_stop(section, "G3 of " + rec, "a groundwater series needs at least one point", std::to_string(n));
        un_check_room(f, section, "G3 of " + rec, "point count", 2L * n, per_line);
        mod_un_data::mod_hydro_ground_alloc(k, n, 1);
        const std::vector<float> v = un_timed_series(f, section, "series of " + rec, n, 2);
        g.num_pt = n;
        un_split_pairs(v, n, g.time_a, g.wsel_a);
        g.wsel = g.wsel_a(1);
    }
    // The size supplied by the plan reading is optional: without a reading object, or without that
    // function set in it, the second size is 0.
    const int32_t most = job.reading && job.reading->hydro_ground_init ? job.reading->hydro_ground_init() : 0;
    mod_qvx_best::mod_gw_qvx_alloc(num, most);
}

// Block 4.
void read_old_river(TextFile& f) {
    mod_un_data::is_old_river_hydro = un_label_then_line(f, "R0", "R0b").l(8);
    // When the flag is off, R0b is the last line of this block and the diversion record is left as
    // it was.
    if (!mod_un_data::is_old_river_hydro) return;
    auto& d = mod_un_data::hydro_old_river;
    FieldCursor c = un_line_at(f, "R1");
    const int32_t n = c.i(8);
    // Order matters here: the three flags are consecutive fields of R1, with flow ahead of stage,
    // unlike the interior hydrographs, where stage comes first.
    d.is_stage_flow = c.l(8);  // flow, then fraction
    d.is_flow = c.l(8);
    d.is_stage = c.l(8);       // fraction
    d.time_switch = c.f(8);
    if (n < 1) un_stop(section, "R1", "a diversion series needs at least one point", std::to_string(n));
    un_check_room(f, section, "R1", "point count", 3L * n, per_line);
    // Three columns are read whatever the flags say: time, flow and fraction. The fraction is kept
    // in stage_a, so point 2 takes v[3], v[4] and v[5].
    const std::vector<float> v = un_timed_series(f, section, "diversion series", n, 3);
    mod_un_data::mod_hydro_old_river_alloc(n);
    d.num_pt = n;
    for (int32_t p = 1; p <= n; ++p) {
        const std::size_t b = static_cast<std::size_t>(3 * (p - 1));
        d.time_a(p) = v[b];
        d.flow_a(p) = v[b + 1];
        d.stage_a(p) = v[b + 2];
    }
    d.pt_now = 2;
    // Flow control takes precedence and the fraction applies first only when neither flow flag is
    // set, so the two states cannot both be true.
    d.is_flow_now = d.is_stage_flow || d.is_flow;
    d.is_stage_now = !d.is_flow_now && d.is_stage;
    d.flow = d.flow_a(1);
    d.stage = d.stage_a(1);
    // The first fraction and first flow are both passed to the model record, whichever control is
    // on; the two switches below tell which one applies.
    mod_data::old_river.frac = d.stage;
    mod_data::old_river.q_div_desired = d.flow;
    read_un_values::is_old_river_flow_on = d.is_flow_now;
    read_un_values::is_old_river_frac_on = d.is_stage_now;
}

// Ends the run with the river, reach and station of the node. For a node outside the table the
// location line stays blank, so the message can still be built.
[[noreturn]] void stop_lateral_missing(int32_t node) {
    std::string where = " ";
    if (node >= 1 && node <= mod_data::node_a.ubound()) {
        const wep::node& nd = mod_data::node_a(node);
        where = trim(nd.river_name) + "    " + trim(nd.reach_name) + "    " + trim(nd.rs_text);
    }
    mod_writ::error_stop(std::vector<std::string>{"FONT= RED LARGE", " ", "ERROR Reading Lateral Hydrographs",
                                                  "FONT= RED", " ", "Missing Time Series at", where});
}

}  // namespace

void uniform_lateral_stretch(hydro_lat& l, const job_c& job) {
    // The search ends one node before the given downstream node. With cross sections at nodes 10,
    // 12 and 15 and a stretch from 10 to 15, node_ds becomes 12. If no cross section is found,
    // node_ds is kept.
    int32_t last_xs = 0;
    for (int32_t m = l.node; m <= l.node_ds - 1; ++m)
        if (un_node_type(m) == node_kind::cross_section) last_xs = m;
    if (last_xs != 0) l.node_ds = last_xs;
    // l.ics must already be set by the caller, as the sum below runs from it to this value.
    l.ics_ds = un_node_ics(l.node_ds);
    l.length_total = 0.0f;
    for (int32_t i = l.ics; i <= l.ics_ds; ++i) {
        if (i < mod_tepo::ics2node.lbound() || i > mod_tepo::ics2node.ubound()) break;
        const int32_t nd = mod_tepo::ics2node(i);
        const int32_t t_next = nd + 1 <= job.num_node ? un_node_type(nd + 1) : 0;
        // With lengths 100, 200 and 150 for sections 5 to 7 and a bridge right after section 6,
        // the total is 100 + 150 = 250. The last section's own length is included.
        if (!node_kind::is_ib(t_next) && i >= mod_cxs::slgv.lbound() && i <= mod_cxs::slgv.ubound())
            l.length_total += mod_cxs::slgv(i);
    }
}

namespace {

// Block 5.
void read_lateral(TextFile& f, const job_c& job) {
    FieldCursor c = un_label_then_line(f, "L0", "L0b");
    const int32_t n_user = c.i(8), n_unga = c.i(8), n_struct = c.i(8), n_obs = c.i(8);
    for (int32_t v : {n_user, n_unga, n_struct, n_obs})
        if (v < 0) un_stop(section, "L0b", "negative lateral, ungaged, structure or observed count", std::to_string(v));
    // every entry takes lines of this file (the ungaged laterals those of the ungaged section)
    for (int32_t v : {n_user, n_unga, n_struct, n_obs})
        un_check_room(f, section, "L0b", "lateral, ungaged, structure or observed count", v, 1);
    mod_un_data::lat_user_total = n_user;
    mod_un_data::lat_unga_total = n_unga;
    mod_un_data::inline_lat_ts_total = n_struct;
    // The hydrograph table gets room for the ungaged laterals too, but lat_total counts the user
    // entries alone, because this function fills just slots 1 to n_user.
    mod_un_data::lat_total = n_user;
    mod_un_data::size_un.num_lat = n_user + n_unga;
    mod_un_data::mod_size_un_alloc_hydro_lat();
    mod_un_data::other_total = n_struct + n_obs;
    mod_un_data::size_un.num_other = n_struct + n_obs;
    mod_un_data::mod_size_un_alloc_hydro_other();

    int32_t n_lat = 0, n_other = 0;
    // The kinds may come in any order, so lateral entries and structure or observed entries have
    // separate counters. With counts 3, 0, 1, 2 there are 6 entries and both counters are limited
    // to 3, so a loop that finishes has filled both tables.
    for (int32_t e = 1; e <= n_user + n_struct + n_obs; ++e) {
        const std::string rec = "entry " + std::to_string(e) + " of the lateral block";
        FieldCursor c1 = un_line_at(f, "E1 of " + rec);
        const int32_t node = c1.i(8);
        int32_t node_ds = c1.i(8);
        const bool is_uniform = c1.l(8);
        const bool is_struct = c1.l(8);
        const std::string name = c1.a(16);
        const bool is_obs = c1.l(8);
        // The downstream node has meaning for a uniform inflow alone; clearing it otherwise also
        // makes the node check unnecessary.
        if (!is_uniform) node_ds = 0;
        un_check_node(section, "E1 of " + rec, node, job.num_node);
        if (is_uniform) un_check_node(section, "E1 of " + rec, node_ds, job.num_node);
        const int32_t n = un_label_then_line(f, "E2 of " + rec, "E3 of " + rec).i(8);

        if (is_struct || is_obs) {
            if (++n_other > n_struct + n_obs)
                un_stop(section, "E1 of " + rec, "more structure and observed series than declared",
                        std::to_string(n_struct + n_obs));
            if (n < 1) un_stop(section, "E3 of " + rec, "a structure or observed series needs at least one point",
                               std::to_string(n));
            const int32_t k = n_other;
            hydro_other& h = mod_un_data::hydro_other_a(k);
            h.name = trim(name);
            h.is_observed = is_obs;
            // An observed flag overrides the structure flag: such an entry is stored as observed
            // and linked to no structure.
            if (!is_obs) {
                const int32_t t = un_node_type(node);
                const int32_t s = mod_data::node_a(node).type_pt;
                if (t == node_kind::lateral_structure) {
                    if (s < 1 || s > mod_data::l_weir_i_a.ubound())
                        un_stop(section, "E1 of " + rec, "lateral structure index not in the model", std::to_string(s));
                    // The structure keeps k, the slot in hydro_other_a, so the series can be found
                    // from the structure. The index check before it guards this write.
                    mod_data::l_weir_i_a(s).is_q_ts = true;
                    mod_data::l_weir_i_a(s).q_ts_pt = k;
                } else if (node_kind::is_inline(t)) {
                    if (s < 1 || s > mod_data::i_weir_i_a.ubound())
                        un_stop(section, "E1 of " + rec, "inline structure index not in the model", std::to_string(s));
                    mod_data::i_weir_i_a(s).is_q_ts = true;
                    mod_data::i_weir_i_a(s).q_ts_pt = k;
                } else {
                    un_stop(section, "E1 of " + rec, "a structure flow series at a node that is no structure",
                            "node " + std::to_string(node) + ", type " + std::to_string(t));
                }
                h.is_structure = true;
            }
            h.node = node;
            h.ics = un_node_ics(node);
            h.pt_now = 2;
            h.num_pt = n;
            un_check_room(f, section, "E3 of " + rec, "point count", 2L * n, per_line);
            mod_un_data::mod_hydro_other_alloc(k, n);
            const std::vector<float> v = un_timed_series(f, section, "series of " + rec, n, 2);
            un_split_pairs(v, n, h.time_a, h.value_a);
            // Missing values are handled before the current value is taken from point 1, so value
            // and value1 see the result. The call gets the address of the first element and the
            // count, which needs n to be at least 1.
            array_missing_data(&h.value_a(1), n);
            h.value = h.value1 = h.value_a(1);
            // An observed series has no E4 record in the file; trying to read one would consume
            // the next entry's first line.
            if (is_obs) {
                h.flow_change_crit = 0.0f;
            } else {
                un_flow_change_crit(f, "E4 of " + rec, h.flow_change_crit, h.is_flow_crit);
            }
        } else {
            // Counting against n_user and not the table size keeps the slots of the ungaged
            // laterals free.
            if (++n_lat > n_user)
                un_stop(section, "E1 of " + rec, "more lateral inflow hydrographs than declared", std::to_string(n_user));
            const int32_t k = n_lat;
            hydro_lat& l = mod_un_data::hydro_lat_a(k);
            l.is_active = true;
            l.is_flow_crit = false;
            l.pt_now = 2;
            l.node = node;
            l.node_ds = node_ds;
            l.is_uniform = is_uniform;
            l.num_pt = n;
            if (n < 1) stop_lateral_missing(node);
            un_check_room(f, section, "E3 of " + rec, "point count", 2L * n, per_line);
            mod_un_data::mod_hydro_lat_alloc(k, n);
            const std::vector<float> v = un_timed_series(f, section, "series of " + rec, n, 2);
            un_split_pairs(v, n, l.time_a, l.flow_a);
            un_flow_change_crit(f, "E4 of " + rec, l.flow_change_crit, l.is_flow_crit);
            l.flow = l.flow_prev = l.flow_a(1);
            if (un_node_type(node) == node_kind::storage_area) {
                l.is_store = true;
            } else {
                l.is_store = false;
                // The section number has to be stored before uniform_lateral_stretch is called,
                // since that sums from it. A storage area gets neither a section number nor a
                // stretch.
                l.ics = un_node_ics(node);
                if (l.is_uniform) uniform_lateral_stretch(l, job);
            }
        }
    }
}

}  // namespace

void read_hydro_interior(TextFile& f, job_c& job) {
    un_guard(section, [&] {
        // This order is the order of the blocks in the file and cannot be changed.
        read_kib(f, job);
        read_ground(f, job);
        read_old_river(f);
        read_lateral(f, job);
    });
}

}  // namespace wep
