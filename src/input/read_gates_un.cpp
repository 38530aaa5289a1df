// Gate operation section: section head, structure blocks with their time-series,
// elevation-control and rule groups, linking of the entries to the gate groups, and
// the navigation-dam blocks.
#include "input/read_gates_un.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/markers.h"
#include "input/read_elev_gates.h"
#include "input/read_nav_dams.h"
#include "input/read_un_common.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

using namespace read_un_common;

namespace {

// Turns the gate operation section of a run file into control entries, one per gate group, and
// ties them to the structures of the geometry. The section head comes first, because its counts
// size the shared tables that must exist before a block is stored. The block reader then gives
// each structure block a contiguous run of entries: it resets them, fills them from series,
// elevation and rule groups, and last links them to the gates, since linking needs the openings
// and limits just read. A running count of used entries passes from block to block and on to the
// navigation dams.
constexpr const char* section = "GATE OPERATIONS";

// True in the two modes that keep saved steps; each table allocated below then gets a mod_tss
// counterpart of the same size.
bool save_slots() { return mod_un_con::is_time_slicing || mod_misc::is_re_opm; }

// Gate-group defaults of an entry when it is linked to its structure.
template <class Gate>
void link_entry(gate_con& g, Gate& gate, int32_t e) {
    // The target starts from the opening the control groups have already given, so this must run
    // after them; an entry still without an opening gets an undefined target.
    g.opening_target = g.opening;
    gate.gate_con_pt = e;
    g.weight_ref = 1.0f;
    // Limits given by the run file win. A missing maximum becomes the gate's height and a missing
    // minimum 0, so a gate of height 8 with neither ranges from 0 to 8.
    if (!is_defined(g.opening_max)) g.opening_max = gate.height;
    if (!is_defined(g.opening_min)) g.opening_min = 0.0f;
}

}  // namespace

void read_gate_ts(job_c& job, TextFile& f) {
    int32_t declared = 0, num_block = 0, num_nav = 0;
    un_guard(section, [&] {
        FieldCursor c = un_label_then_line(f, "G1", "G2");
        declared = c.i(8);
        (void)c.i(8);  // series points of the section: not used
        num_block = c.i(8);
        num_nav = c.i(8);
    });
    // Negative counts stop here, before they could shrink the table size computed from them.
    for (int32_t v : {declared, num_block, num_nav})
        if (v < 0) un_stop(section, "G2", "negative gate-group, block or dam count", std::to_string(v));
    // The counts size the gate table: every declared group, block and dam takes lines of
    // this file (a dam reserves 30 entries), so none exceeds what the rest of the file holds.
    for (int32_t v : {declared, num_block, num_nav}) un_check_room(f, section, "G2", "gate-group, block or dam count", v, 1);
    // Example: 12 declared groups, 2 dams, 3 lateral and 1 inline structures give 12 + 60 + 3 + 1
    // = 76 entries. A negative structure count adds nothing instead of taking entries away.
    const long total_l = static_cast<long>(declared) + 30L * num_nav + std::max(job.num_l_weir, 0) +
                         std::max(job.num_i_weir, 0);
    un_check_range(section, "G2", "gate table size", total_l, 0, INT32_MAX);
    const int32_t total = static_cast<int32_t>(total_l);
    mod_un_data::mod_gate_alloc(total);
    if (save_slots()) mod_tss::mod_tss_gate_alloc(total);
    mod_un_data::mod_nav_dam_alloc(num_nav);
    if (save_slots()) mod_tss::mod_tss_nav_dam_alloc(num_nav);
    read_gate_ts2(job, f, total, num_block, num_nav);
}

// Expects the tables to be allocated already, with table_size entries; that size also bounds the
// number of opening series.
void read_gate_ts2(job_c& job, TextFile& f, int32_t table_size, int32_t num_block, int32_t num_nav) {
    // Entries of the current block are c + 1 to c + g. c stays fixed until the block is complete,
    // so every pass over the block's groups addresses the same entries.
    int32_t c = 0;  // entries used so far
    un_guard(section, [&] {
        for (int32_t b = 1; b <= num_block; ++b) {
            const std::string rec = "structure block " + std::to_string(b);
            FieldCursor s2 = un_label_then_line(f, "S1 of " + rec, "S2 of " + rec);
            const int32_t node = s2.i(8);
            const int32_t g = s2.i(8);
            const bool is_ts = s2.l(8);
            const bool is_elev = s2.l(8);
            const bool is_rule = s2.l(8);
            // The node number must be proven valid before it is used to look up the node's type
            // and its structure index.
            un_check_node(section, "S2 of " + rec, node, job.num_node);
            const int32_t type = un_node_type(node);
            const int32_t k = mod_data::node_a(node).type_pt;
            const bool is_inline = node_kind::is_inline(type);
            const bool is_lateral = type == node_kind::lateral_structure;
            int32_t room = 0;  // gate groups of the structure record
            if (is_inline) {
                if (k < 1 || k > mod_data::i_weir_i_a.ubound())
                    un_stop(section, "S2 of " + rec, "inline structure index not in the model", std::to_string(k));
                room = mod_data::i_weir_i_a(k).num_gate;
            } else if (is_lateral) {
                if (k < 1 || k > mod_data::l_weir_i_a.ubound())
                    un_stop(section, "S2 of " + rec, "lateral structure index not in the model", std::to_string(k));
                room = mod_data::l_weir_i_a(k).num_gate;
            }
            // Gate groups at a node that is no gated structure would drive no gate, while the
            // structure whose block it was keeps the openings of the geometry file.
            if (!is_inline && !is_lateral && g != 0)
                un_stop(section, "S2 of " + rec,
                        "node " + std::to_string(node) + " is no inline or lateral structure (node type " +
                            std::to_string(type) + "): its gate groups belong to no structure",
                        std::to_string(g));
            // The room is the gate count from the geometry, which keeps iw.gate(j) and lw.gate(j)
            // in range during linking. At any other node the room is 0.
            if (g < 0 || g > room)
                un_stop(section, "S2 of " + rec,
                        "gate-group count outside 0 to the structure's " + std::to_string(room) + " gate groups",
                        std::to_string(g));
            // The blocks may ask for more groups in total than the head declared, so the sum is
            // checked too: with 76 entries and 70 used, a block of 7 stops the run.
            if (c + g > table_size)
                un_stop(section, "S2 of " + rec, "more gate groups than the gate table holds",
                        std::to_string(c + g) + " > " + std::to_string(table_size));

            // Every flag is cleared first because the group readers below set just the ones that
            // apply; the undefined opening marks an entry that has not yet been given one.
            for (int32_t j = 1; j <= g; ++j) {
                gate_con& e = mod_un_data::gate_con_a(c + j);
                e.r0 = undefined;
                e.opening = undefined;
                e.flow_tol = 0.0001f;
                e.is_time_series = e.is_elevation = e.is_rule = e.is_ref = e.is_ref2 = false;
                e.is_ref_area = e.is_ref2_area = e.is_ref_lat_hw = e.is_ref2_lat_tw = e.is_reverse = false;
                e.r216 = e.is_elev_set = e.is_target_off = e.is_flow_target = e.r232 = false;
                e.is_inline = e.is_lateral = false;
            }
            // The three kinds of control are independent flags, and their groups follow in the
            // file in this order: all series, then all elevation groups, then all rules. If a
            // block has both series and rules, the initial opening of the rule record replaces
            // that of the series.
            if (is_ts) {
                for (int32_t j = 1; j <= g; ++j) {
                    const std::string grec = rec + ", series group " + std::to_string(j);
                    const int32_t n = un_label_then_line(f, "T1 of " + grec, "T2 of " + grec).i(8);
                    if (n < 1) un_stop(section, "T2 of " + grec, "an opening series needs at least one point",
                                       std::to_string(n));
                    // Series are numbered across all blocks, apart from the entries: a block
                    // without series uses entries but no series number. The entry keeps the number
                    // in gate_time.
                    const int32_t s = ++mod_un_data::total_un.n_gate_time;
                    if (s > table_size)
                        un_stop(section, "T2 of " + grec, "more opening series than the gate table holds",
                                std::to_string(s));
                    // Each point is a time and an opening, so 12 points need room for 24 values.
                    // This is checked before the arrays are allocated, so a damaged count cannot
                    // request a huge table.
                    un_check_room(f, section, "T2 of " + grec, "point count", 2L * n, per_line);
                    mod_un_data::mod_gate_time_alloc(s, n);
                    if (save_slots()) mod_tss::mod_tss_gate_time_tss_alloc(s, n);
                    const std::vector<float> v = un_timed_series(f, section, "series of " + grec, n, 2);
                    gate_time& t = mod_un_data::gate_time_a(s);
                    un_split_pairs(v, n, t.time_a, t.opening_a);
                    for (int32_t p = 1; p <= n; ++p)
                        un_check_not_negative(section, "series of " + grec,
                                              "the opening of point " + std::to_string(p), t.opening_a(p));
                    t.num_pt = n;
                    t.pt_now = 2;
                    t.opening = t.opening_a(1);
                    gate_con& e = mod_un_data::gate_con_a(c + j);
                    e.gate_time = s;
                    e.is_time_series = true;
                    // A first value of 1e38 or more is not taken as an opening: the entry's
                    // opening stays undefined, although the series itself keeps the value.
                    if (t.opening_a(1) < 1.0e38f) e.opening = t.opening_a(1);
                }
            }
            if (is_elev)
                for (int32_t j = 1; j <= g; ++j) read_elev_gate(f, job, node, c + j, mod_un_data::gate_con_a(c + j));
            if (is_rule) {
                for (int32_t j = 1; j <= g; ++j) {
                    const std::string grec = rec + ", rule group " + std::to_string(j);
                    FieldCursor r2 = un_label_then_line(f, "R1 of " + grec, "R2 of " + grec);
                    gate_con& e = mod_un_data::gate_con_a(c + j);
                    // The field order is fixed by the record. The two limits read here are kept by
                    // link_entry when defined, and the opening becomes the initial target.
                    e.rate_open = r2.f(8);
                    e.rate_close = r2.f(8);
                    e.opening_max = r2.f(8);
                    e.opening_min = r2.f(8);
                    e.opening = r2.f(8);
                    check_opening_fields("R2 of " + grec, e, e.opening);
                    e.is_rule = true;
                }
            }

            // Linking waits until all control groups of the block are read. The kind of structure
            // is marked on each entry before elev_gate_references is called for it.
            if (is_inline) {
                i_weir_i& iw = mod_data::i_weir_i_a(k);
                for (int32_t j = 1; j <= g; ++j) {
                    gate_con& e = mod_un_data::gate_con_a(c + j);
                    e.is_inline = true;
                    link_entry(e, iw.gate(j), c + j);
                    elev_gate_references(job, node, j, e);
                }
                i_weir_i rec_w;
                weir_i weir;
                md_in_w(k, rec_w, weir);
                deep_copy(mod_data::i_weir_i_a(k), rec_w);
            } else if (is_lateral) {
                l_weir_i& lw = mod_data::l_weir_i_a(k);
                for (int32_t j = 1; j <= g; ++j) {
                    gate_con& e = mod_un_data::gate_con_a(c + j);
                    e.lat_struct = k;
                    e.is_lateral = true;
                    link_entry(e, lw.gate(j), c + j);
                    // Both reference indices start from the node numbered one below the structure;
                    // they are set before elev_gate_references is called.
                    e.ref_ics = e.ref_ics2 = un_node_ics(node - 1);
                    elev_gate_references(job, node, j, e);
                }
                l_weir_i rec_w;
                weir_i weir;
                md_lat_w(k, rec_w, weir);
                deep_copy(mod_data::l_weir_i_a(k), rec_w);
            }
            // Moves past this block's entries, so a block with g = 0 leaves the count unchanged.
            c += g;
        }
        // Dams come after all structure blocks and receive the count reached so far together with
        // the table size.
        for (int32_t d = 1; d <= num_nav; ++d) read_nav_dam(f, job, d, c, table_size);
    });
    // Records the entries in use, which can be fewer than the table holds because its size
    // includes reserves.
    mod_un_data::total_un.num_gate_con = c;
}

}  // namespace wep
