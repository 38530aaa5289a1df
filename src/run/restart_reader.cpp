// Starting a run from a restart file written by restart_write (output/restart_file.h).

#include "run/restart_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/io_error.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_restart.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_restart.h"
#include "model_services/file_set.h"
#include "network/drained_end_rows.h"
#include "network/pond_head_lift.h"
#include "network/reach_2d_bnd.h"
#include "network/network_segment_rows.h"
#include "output/connection_report.h"
#include "output/restart_file.h"
#include "output/restart_step_tables.h"
#include "run/run_sequence.h"
#include "run/step_listings.h"
#include "services/host_protocol.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "network/storage_area.h"
#include "state/fv_settings.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "structures/lateral_pack.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

using mod_writ::send_block;

// Lines to the text output file when it is printed, written as they are.
void text_output(std::initializer_list<std::string> lines) {
    const int32_t unit = text_output_unit();
    if (unit == 0) return;
    for (const std::string& l : lines) units::write_line(unit, l);
}

// A failure's lines in the text output file: an empty record, then each line after one blank.
void text_output_failure(std::initializer_list<std::string> lines) {
    const int32_t unit = text_output_unit();
    if (unit == 0) return;
    units::write_line(unit, "");
    for (const std::string& l : lines) units::write_line(unit, " " + l);
}

void error_heading(bool is_both) {
    send_block({"FONT= RED LARGE", " ", "ERROR with Restart File"});
    if (is_both) send_block({"FONT= RED", " "});
}

// Where a read of the file failed: the file, the section being read and the byte offset of
// the value that could not be read, with the file's size (a file cut short ends there).
std::string read_place(const BinaryReader& r, const std::string& section) {
    const bool is_short = r.offset() >= r.size() || r.remaining() < 8;
    return " " + r.name() + ": section " + section + ", byte " + std::to_string(r.offset()) + " of " +
           std::to_string(r.size()) + (is_short ? " (the file ends there: it was cut short)" : "");
}

[[noreturn]] void read_error(const BinaryReader& r, const std::string& section) {
    error_heading(false);
    mod_writ::error_stop({"FONT= RED", " An error occurred while reading the restart file", read_place(r, section),
                          " Re-creating the restart file might help."});
}

[[noreturn]] void section_read_error(const BinaryReader& r, const std::string& section) {
    mod_writ::error_stop({" An error occurred while reading the restart file", read_place(r, section),
                          " Recreating the restart file may solve this problem"});
}

// A count read from the file that does not fit the model.
[[noreturn]] void count_error(const BinaryReader& r, const std::string& section, const std::string& item,
                              long value, long room) {
    error_heading(true);
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
               "section " + section + ", " + item + " = " + std::to_string(value) + " (room for " +
                   std::to_string(room) + ")",
               "Please recreate the Restart file with the current data", "Program execution halted"});
}

void check_count(const BinaryReader& r, const std::string& section, const std::string& item, long value, long room) {
    if (value < 0 || value > room) count_error(r, section, item, value, room);
}

template <class A>
long room(const A& a) {
    return a.allocated() ? a.size() : 0;
}

// A count of section B checked against the room of a, then that many records of `bytes`
// each; the count goes to `count` before the records are read.
template <class Rec>
void read_records(BinaryReader& r, const std::string& item, Array1<Rec>& a, std::size_t bytes,
                  Rec (*decode)(const uint8_t*), int32_t& count) {
    const int32_t n = r.i4();
    check_count(r, "B", item, n, room(a));
    count = n;
    for (int32_t k = 1; k <= n; ++k) a(k) = decode(r.bytes(bytes).data());
}

template <class L>
void read_list(BinaryReader& r, L& list, long n) {
    for (long i = 0; i < n; ++i) list(list.lbound() + i) = r.r4();
}

std::string structure_label(int node_type_lo, int node_type_hi, int32_t k) {
    for (long n = mod_data::node_a.lbound(); n <= mod_data::node_a.ubound(); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type >= node_type_lo && nd.node_type <= node_type_hi && nd.type_pt == k)
            return rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text) + " " +
                   rtrim(nd.node_name);
    }
    return std::to_string(k);
}

// Reads the breach flag and, when set, the breach block and the breach-result part of
// the result image into best and current records (through the given patchers).
template <class PatchBest>
void read_breach(BinaryReader& r, breach_i& block, bool has_breach, const std::string& kind, const std::string& label,
                 PatchBest&& patch_result) {
    if (!r.l4()) return;
    if (!has_breach) {
        error_heading(true);
        mod_writ::error_stop({"", kind + label, "When the restart file was created, the structure had a breach.",
                   "However, the structure does not have a breach for the current plan.",
                   "The breach should be removed from the plan that created the restart file, or",
                   "A breach should be added to this plan.", "FONT= NORMAL"});
    }
    const std::vector<uint8_t> blk = r.bytes(breach_i_bytes);
    block = decode_breach_i(blk.data());
    const std::vector<uint8_t> res = r.bytes(restart_breach_result_bytes);
    patch_result(res.data());
}

// The station lists of a lateral structure's result records are sized at its first
// evaluation; before a run's first step they are sized here from the structure's own
// stationing, so that the stored lists find their room (the counts the file gives are still
// checked against it).
void size_l_weir_results() {
    using namespace mod_qvx_best;
    for (std::size_t i = 0; i < mod_lw_un::rec_a.size(); ++i) {
        const lw_un_rec& s = mod_lw_un::rec_a[i];
        const long k = static_cast<long>(i) + 1;
        if (!s.is_set_up || k > l_weir_qvx_a.ubound() || k > l_weir_qvx_best_a.ubound()) continue;
        for (l_weir_qvx* rec : {&l_weir_qvx_a(k), &l_weir_qvx_best_a(k)})
            if (rec->num != s.l.n_sta() || rec->num_hw != s.l.hw_n() || rec->num_tw != s.l.tw_n())
                l_weir_qvx_size(*rec, s.l, true);
    }
}

// A 2D area whose mesh is not the one the file was written with.
[[noreturn]] void mesh_differs(const std::string& area) {
    error_heading(true);
    const std::string name = "The geometry (number of cells/faces) for 2D Area " + rtrim(area);
    text_output_failure({name, "appears different than the geometry used", "to create the Restart file",
                         "Please recreate the Restart file with the current data",
                         "by re-running the plan that originally created the Restart file", "Program execution halted"});
    mod_writ::error_stop({"", name, "appears different than the geometry used", "to create the Restart file",
                          "Please recreate the Restart file with the current data",
                          "by re-running the plan that originally created the Restart file", "Program execution halted"});
}

// The nodes' dry marks from the stages read. Job start marks every node dry and the starting
// profile, which a run from a restart file does not compute, clears them; the finite-volume
// network starts a reach cell at its invert while both its sections are marked. As the profile
// leaves them: a section standing at or below its invert is dry, any other node is not.
void dry_marks_from_stages(int32_t k_xs) {
    Array1<bool>& dry = mod_q1d::is_node_dry_a;
    if (!dry.allocated()) return;
    dry.fill(false);
    const Array1<cvar_xs>& tab = mod_data::cvar_xs_a;
    for (int32_t i = 1; i <= k_xs && i <= mod_ibc::ics2node.ubound(); ++i) {
        const int32_t n = mod_ibc::ics2node(i);
        if (n < dry.lbound() || n > dry.ubound() || !tab.allocated() || i > tab.ubound()) continue;
        dry(n) = mod_ccomp::z(i) <= tab(i).z_min;
    }
}

// The sections' lateral flows of the last step read from the file: the unsteady set-up,
// which runs after the reader, sizes and clears the per-section lists; they are put in again
// then (rdintc_first_row_values).
std::vector<float> lateral_flows_read;
WEP_KEEP_INITIAL(lateral_flows_read);

// The lateral flows read into the per-section lists (the current, the accepted and the
// previous step's: the step that wrote the file ended with them in all three).
void put_lateral_flows() {
    for (Array1<float>* a : {&mod_un_data::q_lat_ics_best_a, &mod_un_data::q_lat_ics_a, &mod_un_data::q_lat_ics_prev_a})
        for (std::size_t i = 0; i < lateral_flows_read.size() && a->allocated(); ++i)
            if (static_cast<long>(i) + 1 >= a->lbound() && static_cast<long>(i) + 1 <= a->ubound())
                (*a)(static_cast<long>(i) + 1) = lateral_flows_read[i];
}

// A block whose name, length or counts do not fit this model.
[[noreturn]] void block_error(const BinaryReader& r, const std::string& block, const std::string& item, long value,
                              long room) {
    error_heading(true);
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                          "block " + rtrim(block) + ", " + item + " = " + std::to_string(value) + " (room for " +
                              std::to_string(room) + ")",
                          "Please recreate the Restart file with the current data", "Program execution halted"});
}

// A block given twice, or one this plan needs that the file does not hold.
[[noreturn]] void block_twice(const BinaryReader& r, const std::string& block) {
    error_heading(true);
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                          "block " + rtrim(block) + " is given twice", "Please recreate the Restart file with the current data",
                          "Program execution halted"});
}
[[noreturn]] void block_missing(const BinaryReader& r, const std::string& block, const std::string& what) {
    error_heading(true);
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                          "block " + rtrim(block) + " (" + what + ") is missing",
                          "Please recreate the Restart file with the current data", "Program execution halted"});
}

void read_lateral_flows(BinaryReader& r, std::size_t end) {
    const int32_t n = r.i4();
    const long room = std::min<long>(mod_cxs::ncs, static_cast<long>((end - r.offset()) / 4));
    if (n < 0 || n > room || r.offset() + 4 * static_cast<std::size_t>(n) != end)
        block_error(r, restart_block_lateral_flows, "cross sections", n, room);
    lateral_flows_read.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::size_t i = 0; i < lateral_flows_read.size(); ++i) {
        lateral_flows_read[i] = r.r4();
        if (!restart_value_fits(lateral_flows_read[i]))
            restart_check_value(r, "block " + rtrim(restart_block_lateral_flows),
                                "lateral flow of cross section " + std::to_string(i + 1), lateral_flows_read[i]);
    }
    // the model holds them from now on, before the set-up sizes the lists for the run
    if (mod_un_data::q_lat_ics_best_a.size() < n) mod_un_data::mod_q_lat_ics_a_alloc(mod_cxs::ncs);
    put_lateral_flows();
}

// The 2D cells' water surfaces of the lateral structures' result records, into the best and
// the current record (the reading of the 2D areas took them from the cells read before).
void read_lateral_cells(BinaryReader& r) {
    using namespace mod_qvx_best;
    const int32_t n = r.i4();
    const long recs = std::min(room(l_weir_qvx_best_a), room(l_weir_qvx_a));
    if (n < 0 || n > recs) block_error(r, restart_block_lateral_cells, "lateral structure results", n, recs);
    for (int32_t k = 1; k <= n; ++k)
        for (int side = 0; side < 2; ++side) {
            Dyn1<float>& best = side == 0 ? l_weir_qvx_best_a(k).dyn9_a : l_weir_qvx_best_a(k).dyn10_a;
            Dyn1<float>& now = side == 0 ? l_weir_qvx_a(k).dyn9_a : l_weir_qvx_a(k).dyn10_a;
            const int32_t m = r.i4();
            const long fit = std::min(room(best), room(now));
            if (m < 0 || m > fit)
                block_error(r, restart_block_lateral_cells,
                            std::string(side == 0 ? "headwater" : "tailwater") + " cells of lateral structure result " +
                                std::to_string(k),
                            m, fit);
            read_list(r, best, m);
            for (long i = 0; i < m; ++i) {
                if (!restart_value_fits(best(best.lbound() + i)))
                    restart_check_value(r, "block " + rtrim(restart_block_lateral_cells),
                                        std::string(side == 0 ? "headwater" : "tailwater") + " cell " +
                                            std::to_string(i + 1) + " of lateral structure result " + std::to_string(k),
                                        best(best.lbound() + i));
                now(now.lbound() + i) = best(best.lbound() + i);
            }
        }
}

// The gate and culvert groups' values of the lateral structures' result records, into the best
// and the current record.
void read_lateral_openings(BinaryReader& r, std::size_t end) {
    using namespace mod_qvx_best;
    const int32_t n = r.i4();
    const long recs = std::min(room(l_weir_qvx_best_a), room(l_weir_qvx_a));
    if (n < 0 || n > recs) block_error(r, restart_block_lateral_openings, "lateral structure results", n, recs);
    // (the body: the count, then the values of n records)
    const std::size_t body = 4 + 4 * restart_lateral_openings_values * static_cast<std::size_t>(n);
    if (r.offset() + body - 4 != end)
        block_error(r, restart_block_lateral_openings, "length", static_cast<long>(end + 4 - r.offset()),
                    static_cast<long>(body));
    const std::string where = "block " + rtrim(restart_block_lateral_openings);
    for (int32_t k = 1; k <= n; ++k) {
        l_weir_qvx& best = l_weir_qvx_best_a(k);
        const std::string of = " of lateral structure result " + std::to_string(k);
        // The values of each group, every one checked as it is read.
        const auto read_groups = [&](auto& values, int32_t groups, int32_t per_group, const char* what) {
            for (int32_t g = 1; g <= groups; ++g)
                for (int32_t i = 1; i <= per_group; ++i) {
                    // flows, openings, areas, submergences and stages: none beyond the elevation limit
                    values(i, g) = r.r4();
                    if (!restart_value_fits(values(i, g), restart_elevation_limit))
                        restart_check_value(r, where,
                                            std::string(what) + " group " + std::to_string(g) + " value " +
                                                std::to_string(i) + of,
                                            values(i, g), restart_elevation_limit);
                }
        };
        read_groups(best.gate, gate_groups_max, 6, "gate");
        read_groups(best.culvert, 10, 3, "culvert");
        l_weir_qvx_a(k).gate = best.gate;
        l_weir_qvx_a(k).culvert = best.culvert;
    }
}

// The network's points (reach nodes), one record each in the points' tables.
int32_t network_points() { return mod_cbnd::nrch >= 1 ? mod_cbnd::noded(mod_cbnd::nrch) : 0; }

// The points' books of the water their reach's continuity rows owe from step to step
// (network_unknowns.h), one record a point; none where the run keeps no such books (a plan
// whose rows do not store the tables' change of the areas: the arrays are not sized).
step_table storage_books_table() {
    namespace cc = mod_ccomp;
    step_table t;
    t.name = "points";
    t.count = network_points;
    t.is_held = [] {
        return mod_cbnd::nrch >= 1 && cc::storage_owed_a.allocated() && cc::storage_owed_a.ubound() >= network_points();
    };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        storage_split_prepare();
        constexpr double big = 1.0e15;  // ft3, ft2: beyond any river's water
        f.push_back(step_field_of("storage_owed", cc::storage_owed_a(k), -big, big));
        f.push_back(step_field_of("books_lateral", cc::storage_books_a(k).lateral, -big, big));
        f.push_back(step_field_of("books_ac", cc::storage_books_a(k).ac, -big, big));
        f.push_back(step_field_of("books_ob", cc::storage_books_a(k).ob, -big, big));
        f.push_back(step_field_of("passed", cc::storage_passed_a(k), -big, big));
        f.push_back(step_field_of("is_switched", cc::storage_zone_a(k).is_switched));
        f.push_back(step_field_of("is_row_storage", cc::storage_zone_a(k).is_row_storage));
    };
    struct point_start {
        float owed = 0.0f;
        cc::storage_books books;
        double passed = 0.0;
        bool is_switched = false;
        bool is_row_storage = false;
    };
    t.start = [st = std::make_shared<point_start>()](std::vector<step_field>& f) {
        *st = point_start{};
        f.push_back(step_field_of("storage_owed", st->owed, 0.0, 0.0));
        f.push_back(step_field_of("books_lateral", st->books.lateral, 0.0, 0.0));
        f.push_back(step_field_of("books_ac", st->books.ac, 0.0, 0.0));
        f.push_back(step_field_of("books_ob", st->books.ob, 0.0, 0.0));
        f.push_back(step_field_of("passed", st->passed, 0.0, 0.0));
        f.push_back(step_field_of("is_switched", st->is_switched));
        f.push_back(step_field_of("is_row_storage", st->is_row_storage));
    };
    return t;
}
// The same books by reach (whether a stage of the reach has crossed an elevation, 1, and owes
// from step to step, 2; and whether its points store the tables' change across the rows, rows).
step_table storage_reaches_table() {
    namespace cc = mod_ccomp;
    step_table t;
    t.name = "reaches";
    t.count = [] { return std::max(mod_cbnd::nrch, 0); };
    t.is_held = [] {
        return mod_cbnd::nrch >= 1 && cc::storage_reach_switched_a.allocated() && cc::storage_reach_switched_a.ubound() >= mod_cbnd::nrch;
    };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        storage_split_prepare();
        f.push_back(step_field_of("switched", cc::storage_reach_switched_a(k), 0, 2));
        f.push_back(step_field_of("rows", cc::storage_reach_rows_a(k), 0, 1));
    };
    t.start = [st = std::make_shared<std::array<int32_t, 2>>()](std::vector<step_field>& f) {
        *st = {};
        f.push_back(step_field_of("switched", (*st)[0], 0, 2));
        f.push_back(step_field_of("rows", (*st)[1], 0, 1));
    };
    return t;
}
// The storage areas' books: the water each area's row owes the next step (network_unknowns.h),
// one record an area; none where no area keeps such books.
step_table store_books_table() {
    namespace cc = mod_ccomp;
    step_table t;
    t.name = "storage areas";
    t.count = [] { return std::max(mod_storage::nsa, 0); };
    t.is_held = [] { return mod_storage::nsa >= 1 && cc::store_books_a.allocated() && cc::store_books_a.ubound() >= mod_storage::nsa; };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        constexpr double big = 1.0e15;  // ft3: beyond any area's water
        f.push_back(step_field_of("owed", store_books_of(k).owed, -big, big));
    };
    t.start = [st = std::make_shared<float>(0.0f)](std::vector<step_field>& f) {
        *st = 0.0f;
        f.push_back(step_field_of("owed", *st, 0.0, 0.0));
    };
    return t;
}
// The scalars: whether the books of the reaches not yet switched are kept since the window's
// start, and whether the last step converged (the rows' choices relax from its own only then).
step_table run_scalars_table() {
    step_table t;
    t.name = "run";
    t.count = [] { return 1; };
    t.fields = [](int32_t, std::vector<step_field>& f) {
        f.push_back(step_field_of("storage_books_started", mod_ccomp::is_storage_books_started));
        f.push_back(step_field_of("last_step_converged", rows_last_step_converged()));
    };
    t.start = [st = std::make_shared<std::array<bool, 2>>()](std::vector<step_field>& f) {
        *st = {false, false};
        f.push_back(step_field_of("storage_books_started", (*st)[0]));
        f.push_back(step_field_of("last_step_converged", (*st)[1]));
    };
    return t;
}

// The sections' velocities as the last iteration of the step left them (at its estimates
// weighted by theta), from which the next step's first iteration decides whether the flow
// below a control stays supercritical to the reach's end, and those of the accepted iteration
// that the step's result row shows; one record a point.
step_table velocities_table() {
    namespace cc = mod_ccomp;
    step_table t;
    t.name = "velocities";
    t.count = network_points;
    t.is_held = [] {
        const long last = network_points();
        if (last < 1) return false;
        return cc::vavg.allocated() && cc::vavg.ubound() >= last && cc::vel_total_best_a.allocated() &&
               cc::vel_total_best_a.ubound() >= last && cc::vel_ch_best_a.allocated() && cc::vel_ch_best_a.ubound() >= last;
    };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        constexpr double v_max = restart_velocity_limit;
        f.push_back(step_field_of("vavg", cc::vavg(k), -v_max, v_max));
        f.push_back(step_field_of("vel_total_best", cc::vel_total_best_a(k), -v_max, v_max));
        f.push_back(step_field_of("vel_ch_best", cc::vel_ch_best_a(k), -v_max, v_max, undefined));
    };
    return t;
}

// The tables of the solvers' step-to-step states a restart file keeps.
std::vector<step_table> step_tables() {
    std::vector<step_table> t = {segment_controls_step_table(), storage_books_table(), storage_reaches_table(),
                                 velocities_table(), run_scalars_table(), store_books_table()};
    for (step_table& h : floor_holds_step_tables()) t.push_back(std::move(h));
    for (step_table& h : pond_head_lift_step_tables()) t.push_back(std::move(h));
    t.push_back(q2d_lat_stage_take_table());
    t.push_back(reach_2d_ends_step_table());
    return t;
}
// The file held the velocities: the first result row's velocities (rdintc_first_row_values)
// leave the read ones in place for the first step's choices and its result row.
bool is_velocities_read = false;
WEP_KEEP_INITIAL(is_velocities_read);

// The blocks after the last section, to the end of the file. A block of a kind this plan does
// not have (a finite-volume network, 2D areas) is passed over by its length; bytes that are not
// a block of a known name belong to a model of another shape.
void read_blocks(BinaryReader& r, q2d_run* areas) {
    std::vector<std::string> seen;
    while (!r.at_end()) {
        if (r.remaining() < restart_block_head_bytes)
            count_error(r, "F", "bytes after the last section", static_cast<long>(r.remaining()), 0);
        const long left = static_cast<long>(r.remaining());
        const std::string name = r.text(restart_block_name_bytes);
        const bool is_known = name == restart_block_lateral_flows || name == restart_block_lateral_cells ||
                              name == restart_block_lateral_openings || name == restart_block_fv_network ||
                              name == restart_block_2d_step || name == restart_block_step_tables;
        if (!is_known) count_error(r, "F", "bytes after the last section", left, 0);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) block_twice(r, name);
        seen.push_back(name);
        const int32_t len = r.i4();
        if (len < 0 || static_cast<std::size_t>(len) > r.remaining())
            block_error(r, name, "length", len, static_cast<long>(r.remaining()));
        const std::size_t end = r.offset() + static_cast<std::size_t>(len);
        if (name == restart_block_lateral_flows)
            read_lateral_flows(r, end);
        else if (name == restart_block_lateral_cells)
            read_lateral_cells(r);
        else if (name == restart_block_lateral_openings)
            read_lateral_openings(r, end);
        else if (name == restart_block_fv_network && mod_q1d::is_q1d)
            q1d_restart_read(mod_q1d::solverregion, r, end);
        else if (name == restart_block_2d_step && mod_data::is_q2d)
            q2d_restart_step_read(areas, r, end);
        else if (name == restart_block_step_tables) {
            const std::vector<std::string> read = restart_step_tables_read(r, end, step_tables());
            is_velocities_read = std::find(read.begin(), read.end(), "velocities") != read.end();
        }
        else
            r.skip(static_cast<std::size_t>(len));  // a block of a kind this plan does not have
        if (r.offset() != end)
            block_error(r, name, "length", len, static_cast<long>(r.offset() - (end - static_cast<std::size_t>(len))));
    }
    // The blocks every file holds, and those of the states this plan continues from: without
    // one the run would start from another state than the one the file was written in.
    std::vector<std::pair<const char*, const char*>> needed = {
        {restart_block_lateral_flows, "the sections' lateral flows"},
        {restart_block_lateral_cells, "the lateral structures' 2D cells"},
        {restart_block_lateral_openings, "the lateral structures' gate and culvert groups"}};
    if (mod_q1d::is_q1d) needed.emplace_back(restart_block_fv_network, "the finite-volume network's cells and faces");
    if (mod_data::is_q2d && q2d_restart_area_count(areas) > 0)
        needed.emplace_back(restart_block_2d_step, "the 2D areas' step results");
    for (const auto& [name, what] : needed)
        if (std::find(seen.begin(), seen.end(), std::string(name)) == seen.end()) block_missing(r, name, what);
}

}  // namespace

void restart_blocks_write(const q2d_run* areas, const q1d_step_state& fv, BinaryWriter& w) {
    // every file holds the network's block: a plan without a finite-volume network writes
    // the block of no state, so that a finite-volume plan tells such a file from one that
    // lost its block
    if (mod_q1d::is_q1d)
        q1d_restart_write(fv, mod_q1d::solverregion, w);
    else
        q1d_restart_write_none(w);
    if (mod_data::is_q2d) q2d_restart_step_write(areas, w);
    // (the clock has moved on to the next step: the step whose state the file holds ended at
    // the next one's beginning)
    restart_step_tables_write(w, step_tables(), mod_time::d_time_step_beg);
}

void read_ibc_qvx(BinaryReader& r) {
    using namespace mod_qvx_best;
    try {
        const std::array<int32_t, 8> s = restart_fingerprint();
        std::array<int32_t, 8> f{};
        for (int32_t& v : f) v = r.i4();
        const int32_t a = r.i4();
        const bool is_breach_diff = f[7] != s[7] && a >= 1;
        bool is_model_diff = false;
        for (int k = 0; k < 7; ++k) is_model_diff = is_model_diff || f[k] != s[k];
        if (is_breach_diff || is_model_diff) {
            mod_misc::is_write_error_msg = true;
            wepappsetprogress(0.0f);
            send_block({"FONT= RED LARGE"});
            // what differs, in records of each kind
            static constexpr const char* kinds[8] = {"culvert, bridge and interior-boundary results",
                                                     "inline structure results",
                                                     "lateral structure results",
                                                     "storage area results",
                                                     "pump station results",
                                                     "gate groups",
                                                     "navigation dams",
                                                     "breaches"};
            const std::array<std::size_t, 8> bytes = {ibc_qvx_bytes, i_weir_qvx_bytes, 1664, store_qvx_bytes,
                                                      pump_qvx_bytes, gate_con_bytes, nav_dam_op_bytes, 1048};
            std::vector<std::string> differs{"", "The restart file " + r.name() + " was written by another model:"};
            for (int k = 0; k < 8; ++k) {
                if (f[k] == s[k]) continue;
                const long b = static_cast<long>(bytes[k]);
                // in records where the file's room is a whole number of them, else in bytes
                const bool whole = f[k] >= 0 && f[k] % b == 0 && s[k] % b == 0;
                const std::string in_file = whole ? std::to_string(f[k] / b) : std::to_string(f[k]) + " bytes";
                const std::string in_plan = whole ? std::to_string(s[k] / b) : std::to_string(s[k]) + " bytes";
                differs.push_back("  " + std::string(kinds[k]) + ": " + in_file + " in the file, " + in_plan + " in this plan");
            }
            send_block(differs);
            if (is_breach_diff)
                mod_writ::error_stop({"", "The number of breaches appears to be different from the model data used",
                           "to create the Restart file", "To use a restart file, the breach information should be the same.",
                           "Program execution halted"});
            mod_writ::error_stop({"", "The model data appears to be different from the model data used", "to create the Restart file",
                       "Please recreate the Restart file with the current data",
                       "by re-running the plan that originally created the Restart file", "Program execution halted"});
        }

        read_records(r, "interior boundary results", ibc_qvx_best_a, ibc_qvx_bytes, decode_ibc_qvx, num_ibc_qvx);
        read_records(r, "inline structure results", i_weir_qvx_best_a, i_weir_qvx_bytes, decode_i_weir_qvx,
                     num_i_weir_qvx);

        int32_t n = r.i4();
        check_count(r, "B", "lateral structure results", n, room(l_weir_qvx_best_a));
        num_l_weir_qvx = n;
        for (int32_t k = 1; k <= n; ++k) {
            l_weir_qvx& rec = l_weir_qvx_best_a(k);
            decode_l_weir_qvx_piece3(r.bytes(l_weir_qvx_piece3_bytes).data(), rec);
            const int32_t num = r.i4(), num_hw = r.i4(), num_tw = r.i4();
            const auto lists = restart_l_weir_lists(rec);
            const std::array<long, 8> lens = restart_l_weir_list_lens(num, num_hw, num_tw);
            for (std::size_t j = 0; j < 8; ++j)
                if (lens[j] > room(*lists[j]))
                    count_error(r, "B", "station list " + std::to_string(j + 1) + " of lateral structure result " +
                                            std::to_string(k),
                                lens[j], room(*lists[j]));
            rec.num = num;
            rec.num_hw = num_hw;
            rec.num_tw = num_tw;
            for (std::size_t j = 0; j < 8; ++j)
                if (lens[j] > 0) read_list(r, *lists[j], lens[j]);
        }

        read_records(r, "storage area results", store_qvx_best_a, store_qvx_bytes, decode_store_qvx, num_store_qvx);
        read_records(r, "pump station results", pump_qvx_best_a, pump_qvx_bytes, decode_pump_qvx, num_pump_qvx);

        // Gate groups regain their openings only.
        n = r.i4();
        check_count(r, "B", "gate groups", n, room(mod_un_data::gate_con_a));
        mod_un_data::gate_group_total = n;
        for (int32_t k = 1; k <= n; ++k) {
            mod_un_data::gate_con_l = decode_gate_con(r.bytes(gate_con_bytes).data());
            mod_un_data::gate_con_a(k).opening = mod_un_data::gate_con_l.opening;
        }

        // Breaches: only those that had begun, and only when the file had breaches in use;
        // their times move back by the time adjustment, which then reads -1.0E38.
        n = r.i4();
        check_count(r, "B", "breaches", n, room(mod_un_data::levee_breach_con_a));
        mod_un_data::levee_breach_total = n;
        for (int32_t k = 1; k <= n; ++k) {
            std::vector<uint8_t> img = r.bytes(levee_breach_con_bytes);
            decode_levee_breach_con(img.data(), mod_un_data::levee_breach_con_temp);
            if (decode_l4(img.data() + 660) && a >= 1) {
                const float adjust = decode_r4(img.data() + 180);
                for (std::size_t off : {4u, 28u, 44u}) encode_r4(img.data() + off, decode_r4(img.data() + off) - adjust);
                encode_r4(img.data() + 180, -1.0e38f);
                decode_levee_breach_con(img.data(), mod_un_data::levee_breach_con_a(k));
            }
        }

        n = r.i4();
        check_count(r, "B", "navigation dams", n, room(mod_un_data::nav_dam_con_a));
        mod_un_data::nav_dam_total = n;
        for (int32_t k = 1; k <= n; ++k) {
            std::vector<uint8_t> img = r.bytes(nav_dam_op_bytes);
            encode_r4(img.data() + 632, 0.0f);
            encode_r4(img.data() + 636, 0.0f);
            mod_un_data::nav_dam_con_a(k) = decode_nav_dam_op(img.data());
        }

        n = r.i4();
        check_count(r, "B", "groundwater results", n, room(gw_qvx_best_a));
        num_gw_qvx = n;
        for (int32_t k = 1; k <= n; ++k) {
            gw_qvx& rec = gw_qvx_best_a(k);
            const std::vector<uint8_t> img = r.bytes(restart_gw_fixed_bytes);
            const long m = decode_i4(img.data() + 28);
            for (const Dyn1<float>* l : {&rec.flow_xs_a, &rec.wsel_ground_xs_a, &rec.coef_xs_a})
                if (m < 0 || m > room(*l))
                    count_error(r, "B", "list length of groundwater result " + std::to_string(k), m, room(*l));
            decode_gw_qvx_fixed(img.data(), rec);
            for (Dyn1<float>* l : {&rec.flow_xs_a, &rec.wsel_ground_xs_a, &rec.coef_xs_a}) read_list(r, *l, m);
        }
    } catch (const IoError&) {
        section_read_error(r, "B");
    }
    mod_qvx_best_to_norm();
}

// Largest connection-list length accepted from a file: the list is not stored, only sized,
// so a damaged count must not size it.
constexpr int32_t max_con_list_len = 1 << 20;

// The connection-state table: the stored counts replace the model's; the table is sized and
// reset as at set-up, then filled with the stored records (the list keeps its reset values).
void read_con_update_for_ic(BinaryReader& r) {
    try {
        const int32_t msc = r.i4();
        const int32_t mocon = r.i4();
        const long room_sc = static_cast<long>(r.remaining() / restart_con_state_bytes);
        check_count(r, "C", "connection states", msc, room_sc);
        check_count(r, "C", "connection list length", mocon, max_con_list_len);
        dim_con_update(msc, mocon);
        for (int32_t i = 1; i <= msc; ++i) {
            const std::vector<uint8_t> img = r.bytes(restart_con_state_bytes);
            connection_update::sc(i) = decode_con_state(img.data());
        }
    } catch (const IoError&) {
        section_read_error(r, "C");
    }
}

void rdintc_file(const std::string& path, q2d_run* areas) {
    BinaryReader r;
    try {
        r = BinaryReader(path);
    } catch (const IoError&) {
        mod_misc::is_write_error_msg = true;
        wepappsetprogress(0.0f);
        send_block({"FONT= RED LARGE"});
        send_block({"Could not find Restart File ", "It may need to be recreated"});
        // the file the plan names, with the system's reason
        const std::string why = file_open_reason(path, O_RDONLY);
        send_block({" " + path + ": " + (why.empty() ? std::string("not a file that can be read") : why)});
        mod_writ::error_stop({"FONT= NORMAL"});
    }
    try {
        const std::string version = rtrim(r.text(restart_version_text_len));
        const std::string own = rtrim(mod_global::program_version_name);
        if (version != own && !mod_un_custom::custom(custom_slot::any_restart_version)) {
            mod_misc::is_write_error_msg = true;
            wepappsetprogress(0.0f);
            send_block({"FONT= RED LARGE"});
            send_block({"", "The Restart file is not from " + own,
                        "Please recreate the Restart file with the current Version of JOV-WEP",
                        "by re-running the plan that originally created the Restart file", "Program execution halted"});
            text_output_failure({"The Restart file is not from " + own, "Please recreate the Restart file with the current Version",
                         "by re-running the plan that originally created the Restart file", "Program execution halted"});
            mod_writ::error_stop({"FONT= NORMAL"});
        }
        if (rtrim(r.text(9)) != ch_restart_version) {
            error_heading(false);
            mod_writ::error_stop({"", "The Restart file appears to be outdated (file format may have changed)",
                       "Please recreate the Restart file with this Version of JOV-WEP",
                       "by re-running the plan that originally created the Restart file", "Program execution halted"});
        }
        const std::vector<uint8_t> size_img = r.bytes(restart_size_record_bytes);
        if (decode_i4(size_img.data()) != mod_data::size.num_node) {
            error_heading(true);
            const std::string differs = "The restart file " + path + " was written by another model: " +
                                        std::to_string(decode_i4(size_img.data())) +
                                        " computation nodes in the file, " + std::to_string(mod_data::size.num_node) +
                                        " in this plan";
            send_block({"", differs});
            text_output_failure({differs});
            text_output_failure({"The model data appears to be different from the model data used", "to create the Restart file",
                         "Please recreate the Restart file with the current data",
                         "by re-running the plan that originally created the Restart file", "Program execution halted"});
            mod_writ::error_stop({"", "The model data appears to be different from the model data used", "to create the Restart file",
                       "Please recreate the Restart file with the current data",
                       "by re-running the plan that originally created the Restart file", "Program execution halted"});
        }
        c_job_cont.theta = r.r4();
        c_job_cont.theta_2 = r.r4();
        // the run takes its weighting from the file: a plan's own rule holds for it
        restart_check_theta(r, "theta", c_job_cont.theta);
        restart_check_theta(r, "theta of the warm-up", c_job_cont.theta_2);
        (void)r.l4();                   // scratch flag
        r.skip(4 + 8 + 4 * 3 + 8 + 8);  // time, hour, monthly output date, step begin and end
        r.skip(5 * 8);                  // groundwater and volume totals

        const int32_t k_xs = r.i4();
        (void)r.i4();
        const long xs_room = std::min({static_cast<long>(mod_cxs::ncs), room(mod_ccomp::z_d_a), room(mod_ccomp::q),
                                       room(mod_ccomp::z), room(mod_ccomp::ch_rmile), room(mod_ccomp::hyname)});
        check_count(r, "A", "cross sections", k_xs, xs_room);
        for (int32_t i = 1; i <= k_xs; ++i) {
            mod_ccomp::z_d_a(i) = r.r8();
            mod_ccomp::q(i) = r.r4();
            mod_ccomp::ch_rmile(i) = r.text(8);
            mod_ccomp::hyname(i) = r.text(42);
            const std::string at = "cross section " + std::to_string(i) + " (" + rtrim(mod_ccomp::ch_rmile(i)) + ")";
            restart_check_value(r, "section A", "stage of " + at, mod_ccomp::z_d_a(i), restart_elevation_limit);
            // within the section: from its invert up
            const Array1<cvar_xs>& tab = mod_data::cvar_xs_a;
            if (tab.allocated() && i >= tab.lbound() && i <= tab.ubound())
                restart_check_stage(r, "section A", "stage of " + at, mod_ccomp::z_d_a(i), tab(i).z_min);
            restart_check_value(r, "section A", "flow of " + at, mod_ccomp::q(i));
        }
        for (int32_t j = 1; j <= mod_storage::nsa; ++j) {
            mod_storage::zsa_d_a(j) = r.r8();
            mod_storage::vsa(j) = r.r4();
            mod_storage::sfareal(j) = r.r4();
            mod_storage::dzsacorl(j) = r.r4();
            const std::string at = " of storage area " + std::to_string(j);
            restart_check_value(r, "section A", "stage" + at, mod_storage::zsa_d_a(j), restart_elevation_limit);
            restart_check_value(r, "section A", "volume" + at, mod_storage::vsa(j));
            restart_check_value(r, "section A", "surface area" + at, mod_storage::sfareal(j));
            restart_check_value(r, "section A", "stage correction" + at, mod_storage::dzsacorl(j));
        }
        for (int32_t i = 1; i <= k_xs; ++i) mod_ccomp::z(i) = static_cast<float>(mod_ccomp::z_d_a(i));
        for (int32_t j = 1; j <= mod_storage::nsa; ++j) mod_storage::zsa(j) = static_cast<float>(mod_storage::zsa_d_a(j));
        dry_marks_from_stages(k_xs);
    } catch (const IoError&) {
        read_error(r, "A");
    }

    size_l_weir_results();
    read_ibc_qvx(r);
    read_con_update_for_ic(r);

    std::string section = "D";
    try {
        using namespace mod_qvx_best;
        const int32_t num_lw = mod_data::job_c_sav.num_l_weir;
        const int32_t num_iw = mod_data::job_c_sav.num_i_weir;
        check_count(r, "D", "lateral structures", num_lw,
                    std::min({room(l_weir_qvx_best_a), room(l_weir_qvx_a), room(mod_data::l_weir_i_a),
                              room(mod_lw::l_weir_c_a)}));
        check_count(r, "E", "inline structures", num_iw,
                    std::min({room(i_weir_qvx_best_a), room(i_weir_qvx_a), room(mod_data::i_weir_i_a)}));
        for (int32_t k = 1; k <= num_lw; ++k) {
            const std::vector<uint8_t> part = r.bytes(restart_l_weir_part_bytes);
            decode_l_weir_qvx_piece1(part.data(), l_weir_qvx_best_a(k));
            decode_l_weir_qvx_piece1(part.data(), l_weir_qvx_a(k));
            breach_i& b = mod_data::l_weir_i_a(k).breach;
            read_breach(r, b, b.is_prof, "For the Lateral/Hydraulic structure ", structure_label(6, 6, k),
                        [&](const uint8_t* p) {
                            decode_l_weir_qvx_piece2(p, l_weir_qvx_best_a(k));
                            decode_l_weir_qvx_piece2(p, l_weir_qvx_a(k));
                        });
            read_l_weir_restart_lists(r, k);
        }
        std::vector<uint8_t> img(i_weir_qvx_bytes);
        // Replaces bytes [off, off + n) of an inline result record's image.
        auto patch = [&img](i_weir_qvx& rec, const uint8_t* p, std::size_t off, std::size_t n) {
            encode_i_weir_qvx(img.data(), rec);
            std::copy(p, p + n, img.begin() + static_cast<long>(off));
            rec = decode_i_weir_qvx(img.data());
        };
        section = "E";
        for (int32_t k = 1; k <= num_iw; ++k) {
            const std::vector<uint8_t> part = r.bytes(restart_i_weir_part_bytes);
            patch(i_weir_qvx_best_a(k), part.data(), restart_i_weir_part_offset, restart_i_weir_part_bytes);
            patch(i_weir_qvx_a(k), part.data(), restart_i_weir_part_offset, restart_i_weir_part_bytes);
            breach_i& b = mod_data::i_weir_i_a(k).breach;
            read_breach(r, b, b.is_prof, "For the Inline/Connector structure ", structure_label(5, 5, k),
                        [&](const uint8_t* p) {
                            patch(i_weir_qvx_best_a(k), p, restart_breach_result_offset, restart_breach_result_bytes);
                            patch(i_weir_qvx_a(k), p, restart_breach_result_offset, restart_breach_result_bytes);
                        });
        }
        section = "F";
        if (mod_data::is_q2d) q2d_restart_read(areas, r, mesh_differs);
        section = "of the named blocks";
        read_blocks(r, areas);
    } catch (const IoError&) {
        read_error(r, section);
    }

    text_output({"", "", " Initial conditions read from the file " + rtrim(path) + "."});
    c_job_cont.n_warmup = 0;
    starting_volume(areas, q1d_step_state{});  // the run has solved no step yet
    mod_un_data::is_vol_act_first = false;
}

void rdintc_first_row_values() {
    namespace cc = mod_ccomp;
    // the lateral flows of the step that wrote the file: its result row shows them, and the
    // next step takes them as the previous step's
    put_lateral_flows();
    lateral_flows_read.clear();
    // (a finite-volume network reports no section velocities, after a step neither)
    if (mod_data::is_no_1d_xsec || mod_q1d::is_q1d || !cc::vel_total_a.allocated() || !cc::vel_ch_a.allocated()) return;
    const Array1<float> vavg_read = cc::vavg;
    section_velocities();
    if (is_velocities_read && vavg_read.allocated()) {
        // the velocities as the step that wrote the file left them (read with its states)
        cc::vavg = vavg_read;
        is_velocities_read = false;
        return;
    }
    // the results read the accepted iteration's velocities
    const long n = std::min({cc::vel_total_a.ubound(), cc::vel_ch_a.ubound(), cc::vel_total_best_a.ubound(),
                             cc::vel_ch_best_a.ubound()});
    for (long i = 1; i <= n; ++i) {
        cc::vel_total_best_a(i) = cc::vel_total_a(i);
        cc::vel_ch_best_a(i) = cc::vel_ch_a(i);
    }
}

void rdintc(q2d_run* areas) { rdintc_file(rtrim(mod_un_con::file_initial_restart), areas); }

}  // namespace wep
