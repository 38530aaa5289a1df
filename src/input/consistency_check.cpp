// Consistency of a plan's input files, checked once after every file has been read and
// before anything is computed: each index and count the computation follows is checked
// against what it indexes, and the values no computation can use are refused.

#include "input/consistency_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "input/read_lateral.h"
#include "input/read_un_values.h"
#include "model_services/file_set.h"
#include "services/mod_writ.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/fv_settings.h"
#include "state/q2d_area.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

constexpr double shortest_step_sec = 1.0e-3;  // a step below this never reaches the window's end

[[noreturn]] void refuse(const std::string& file, const std::string& record, const std::string& what) {
    mod_writ::error_stop(std::vector<std::string>{"FONT= RED LARGE", " ", " The plan cannot be computed:",
                                                  " File " + file + ", " + record + ":", " " + what,
                                                  " The computation cannot continue."});
}

std::string num(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// "river reach station" of node n, for messages.
std::string node_place(int32_t n) {
    if (n < 1 || n > mod_data::node_a.ubound()) return "node " + std::to_string(n);
    const node& nd = mod_data::node_a(n);
    std::string place;
    for (const std::string& part : {rtrim(nd.river_name), rtrim(nd.reach_name), rtrim(nd.rs_text)})
        if (!part.empty()) place += (place.empty() ? "" : " ") + part;
    return "node " + std::to_string(n) + " (" + place + ")";
}

int32_t num_points() { return mod_cbnd::nrch >= 1 ? mod_cbnd::noded(mod_cbnd::nrch) : 0; }

// ---------------------------------------------------------------------------
// Table references.

// Every computation point writes its equations at its row.
void check_point_rows() {
    const std::string& table = file_set::names.table;
    for (int32_t k = 1; k <= num_points(); ++k) {
        const int32_t r = k <= mod_ccomp::irowz.ubound() ? mod_ccomp::irowz(k) : 0;
        if (r < 1 || r > mod_cbnd::nrow)
            refuse(table, "rows of the computation points, point " + std::to_string(k),
                   "row " + std::to_string(r) + " outside 1 to " + std::to_string(mod_cbnd::nrow));
    }
}

// A cross-section node carries the properties of its section.
void check_node_map(const job_c& job) {
    const std::string& table = file_set::names.table;
    for (int32_t n = 1; n <= std::min<int32_t>(job.num_node, mod_data::node_a.ubound()); ++n) {
        if (mod_data::node_a(n).node_type != node_kind::cross_section) continue;
        const int32_t i = n <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(n) : 0;
        if (i < 1 || i > mod_cxs::ncs)
            refuse(table, "node maps, cross section of " + node_place(n),
                   "section " + std::to_string(i) + " outside 1 to " + std::to_string(mod_cxs::ncs));
        // The section's properties are found through the map back to its node.
        const int32_t back = i <= mod_tepo::ics2node.ubound() ? mod_tepo::ics2node(i) : 0;
        if (back != n)
            refuse(table, "node maps, node of section " + std::to_string(i),
                   "node " + std::to_string(back) + " where the section belongs to " + node_place(n));
    }
}

// A reach of the table file is the reach of the geometry file with the same number: its
// first and last cross sections are the sections of the geometry reach's first and last
// nodes. Otherwise the reach rows of the network close on other sections than the reach
// ends the junctions, boundaries and volume accounting take from the geometry file.
void check_reach_ends(const job_c& job) {
    const std::string& table = file_set::names.table;
    const int32_t nr = std::min<int32_t>({mod_cbnd::nrch, job.num_reach, static_cast<int32_t>(mod_data::reach.size())});
    for (int32_t r = 1; r <= nr; ++r) {
        const ::wep::reach& rc = mod_data::reach(r);
        for (const auto& [end, node_no, ics] : {std::tuple{"first", rc.node_first, mod_cbnd::icsu(r)},
                                                std::tuple{"last", rc.node_last, mod_cbnd::icsd(r)}}) {
            const int32_t want = node_no >= 1 && node_no <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(node_no) : 0;
            if (ics != want)
                refuse(table, "reach " + std::to_string(r) + " (" + rtrim(rc.river_name) + ")",
                       "its " + std::string(end) + " cross section " + std::to_string(ics) + " is not section " +
                           std::to_string(want) + " of its " + end + " " + node_place(node_no) + " in the geometry file " +
                           file_set::names.geometry);
        }
    }
}

// A storage area's elevation-volume curve in the table file (elevations, cubic feet), which
// the network solves on, is the curve of its record in the geometry file (acre-feet),
// which the structures and the volume accounting take: a curve changed in one file only
// stores water in one that the other does not find. Elevations within 0.01, volumes within
// 0.1 % of the largest of the curve (round-off of the two files' fields). Not compared in a
// metric plan, whose table file holds the plan's units while the storage-area records hold
// feet and acre-feet in every plan.
void check_storage_curves(const job_c& job) {
    if (c_job_cont.is_si_units) return;
    const std::string& table = file_set::names.table;
    constexpr double cuft_per_af = 43560.0;
    const int32_t nsa = std::min<int32_t>({mod_storage::nsa, job.num_store, static_cast<int32_t>(mod_data::store_a.ubound())});
    for (int32_t j = 1; j <= nsa; ++j) {
        const store& sa = mod_data::store_a(j);
        if (sa.is_q2d || !sa.is_curve || j > mod_storage::nsavol.ubound()) continue;
        const std::string rec = "storage area " + std::to_string(j) + " (" + rtrim(sa.name) + ")";
        const int32_t n = mod_storage::nsavol(j);
        if (n != sa.num_pt)
            refuse(table, rec, "its elevation-volume curve has " + std::to_string(n) + " points, its record in the geometry file " +
                                   file_set::names.geometry + " " + std::to_string(sa.num_pt));
        double top = 0.0;
        for (int32_t k = 1; k <= n; ++k) top = std::max(top, static_cast<double>(sa.vol_a(k)) * cuft_per_af);
        for (int32_t k = 1; k <= n; ++k) {
            const double z = mod_storage::zsavol(k, j), zg = sa.el_a(k);
            const double v = mod_storage::volsa(k, j), vg = static_cast<double>(sa.vol_a(k)) * cuft_per_af;
            if (!(std::fabs(z - zg) <= 0.01 + 1.0e-6 * std::fabs(zg)) || !(std::fabs(v - vg) <= 1.0e-3 * top + 1.0))
                refuse(table, rec + ", curve point " + std::to_string(k),
                       "elevation " + num(z) + " and volume " + num(v) + " ft3 are not the " + num(zg) + " and " +
                           num(sa.vol_a(k)) + " acre-ft of its record in the geometry file " + file_set::names.geometry);
        }
    }
}

// The references of one interior-boundary connection record.
class ConnectionCheck {
public:
    explicit ConnectionCheck(int32_t ibc)
        : con_(varo_ibc::ibc_con(ibc)),
          record_("interior-boundary connection " + std::to_string(ibc) + " (kind " + std::to_string(con_.ibc_kind) +
                  (rtrim(con_.con_name).empty() ? "" : ", " + rtrim(con_.con_name)) + ")") {}

    // A segment from point i to point i + 1 inside one reach.
    void segment(int32_t i, const char* field) const {
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
            if (i >= mod_cbnd::nodeu(r) && i < mod_cbnd::noded(r)) return;
        fail(field, i, "is not the first point of a segment of a reach");
    }
    void point(int32_t i, const char* field) const { range(field, i, 1, num_points(), "computation point"); }
    // Sections k and k + 1.
    void section_pair(int32_t k, const char* field) const {
        range(field, k, 1, mod_cxs::ncs - 1, "cross section with one after it");
    }
    // A storage area, signed by the side it joins.
    void storage(int32_t s, const char* field) const {
        if (std::abs(s) < 1 || std::abs(s) > mod_storage::nsa)
            fail(field, s, "outside 1 to " + std::to_string(mod_storage::nsa) + " (storage area)");
    }
    void structure_record() const { range("table_pt", con_.table_pt, 1, varo_ibc::msp, "structure record"); }
    void family() const {
        range("table_pt", con_.table_pt, 1, static_cast<long>(mod_data::fam_rc_a.ubound()), "rating-curve family");
    }
    void node_num() const { range("node_num", con_.node_num, 1, mod_tepo::job_c.num_node, "node"); }
    void pump_station() const {
        range("struct_pt", con_.struct_pt, 1, static_cast<long>(mod_data::pump_i_a.ubound()), "pump station");
    }

    void check() const {
        switch (con_.ibc_kind) {
            case 2:  // structure in a reach, flows between the segment's ends
                reach_structure();
                structure_record();
                break;
            case 3:  // lateral structure: its stability factors are a structure record
                node_num();
                structure_record();
                lateral_tailwater();
                break;
            case 5:  // family of rating curves in a reach
                reach_structure();
                family();
                node_num();
                break;
            case 7:
                pump_station();
                break;
            case 8:  // structure between two storage areas
                storages();
                structure_record();
                break;
            case 9:
                kind9();
                break;
            case 10:  // observed or gaged interior point
                segment(con_.elem_up, "elem_up");
                break;
            case 13:  // direct connection of a reach segment to a storage area
                segment(con_.elem_up, "elem_up");
                storage(con_.elem_dn, "elem_dn");
                break;
            case 18:  // diversion between three points
                point(con_.elem_up, "elem_up");
                point(con_.elem_aux, "elem_aux");
                point(con_.elem_dn, "elem_dn");
                break;
            default: break;  // no rows
        }
    }

private:
    void range(const char* field, long v, long lo, long hi, const char* what) const {
        if (v < lo || v > hi)
            fail(field, v, "outside " + std::to_string(lo) + " to " + std::to_string(hi) + " (" + what + ")");
    }
    [[noreturn]] void fail(const char* field, long v, const std::string& why) const {
        refuse(file_set::names.table, record_, std::string(field) + " " + std::to_string(v) + " " + why);
    }
    void reach_structure() const {
        segment(con_.elem_up, "elem_up");
        section_pair(con_.ics_up, "ics_up");
    }
    // A lateral structure into a storage area puts its flow into that area's row: the
    // connection names the area of the structure's record.
    void lateral_tailwater() const {
        const int32_t k = mod_data::node_a(con_.node_num).type_pt;
        if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return;   // the flow routine stops on it
        const l_weir_i& lw = mod_data::l_weir_i_a(k);
        if (lw.is_tw_sa && std::abs(con_.elem_dn) != lw.nsa)
            fail("elem_dn", con_.elem_dn,
                 "is not the tailwater storage area " + std::to_string(lw.nsa) + " of the lateral structure");
    }
    void storages() const {
        storage(con_.elem_up, "elem_up");
        storage(con_.elem_dn, "elem_dn");
    }
    // Kind 9: the structure's own record decides between a family between storage areas
    // and a weir between storage areas or along a reach.
    void kind9() const {
        const int32_t k = con_.struct_pt;
        if (con_.node_type == node_kind::inline_htab) {
            if (k < 1 || k > mod_data::i_weir_i_a.ubound()) return;
            const i_weir_i& iw = mod_data::i_weir_i_a(k);
            // The job start sets is_frc after this check (adds_to_family).
            if (!iw.is_frc && !adds_to_family(iw)) {
                storages();
                family();
            } else if (iw.is_sa_conn) {
                storages();
                structure_record();
            } else {
                reach_structure();
                structure_record();
            }
            return;
        }
        if (k < 1 || k > mod_data::cuv_i_a.ubound()) return;
        const c_sc& sc = mod_data::cuv_i_a(k).sc;
        if (!(sc.is_sa_us && sc.is_sa_ds)) return;
        storages();
        family();
        node_num();
    }

    const ibc_con_rec& con_;
    std::string record_;
};

void check_connections() {
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc; ++ibc) ConnectionCheck(ibc).check();
}

// Output locations are series of cross sections.
void check_output_locations() {
    for (int32_t k = 1; k <= std::min<int32_t>(hy_tepo::num_hy, hy_tepo::hy_tepo_a.ubound()); ++k) {
        const int32_t n = hy_tepo::hy_tepo_a(k);
        const bool is_xs = n >= 1 && n <= mod_data::node_a.ubound() &&
                           mod_data::node_a(n).node_type == node_kind::cross_section &&
                           n <= mod_tepo::node2ics.ubound() && mod_tepo::node2ics(n) >= 1;
        if (!is_xs)
            refuse(file_set::names.unsteady, "section OUTPUT LOCATIONS, record L3, location " + std::to_string(k),
                   node_place(n) + " is not a cross section");
    }
}

// The unsteady loss coefficients are looked up by cross-section number.
void check_loss_coefficients() {
    const std::string& geo = file_set::names.geometry;
    const long ncs = mod_cxs::ncs;
    if (mod_un_data::is_use_contraction_expansion) {
        const long n = mod_un_data::coef_un_ics_a.allocated() ? mod_un_data::coef_un_ics_a.ubound(1) : 0;
        if (n < ncs)
            refuse(geo, "unsteady contraction and expansion coefficients",
                   std::to_string(n) + " cross sections given; the network has " + std::to_string(ncs));
    }
    if (mod_un_data::is_minor_loss) {
        const long n = mod_un_data::minor_loss_ics_a.allocated() ? mod_un_data::minor_loss_ics_a.ubound() : 0;
        if (n < ncs)
            refuse(geo, "minor losses",
                   std::to_string(n) + " cross sections given; the network has " + std::to_string(ncs));
    }
}

// ---------------------------------------------------------------------------
// Plan values.

// A cross section outside every reach holds water no reach accounts for.
void check_nodes_in_reaches(const job_c& job) {
    for (int32_t n = 1; n <= std::min<int32_t>(job.num_node, mod_data::node_a.ubound()); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type == node_kind::cross_section && (nd.reach_pt < 1 || nd.reach_pt > job.num_reach))
            refuse(file_set::names.geometry, "reach node ranges",
                   "cross-section " + node_place(n) + " lies in no reach");
    }
}

// A reach end at a junction and the junction's own list of reaches must name each other:
// the junction rows join the reaches it lists, the reach rows close on the junction they
// name, and a mismatch leaves water that enters one and leaves through neither.
void check_junction_links(const job_c& job) {
    const std::string& geo = file_set::names.geometry;
    const int32_t reaches = std::min<int32_t>(job.num_reach, mod_data::reach.ubound());
    const int32_t junctions = std::min<int32_t>(job.num_junction, mod_data::junction.ubound());
    const auto lists = [](const Fixed1<int32_t, 5>& list, int32_t count, int32_t r) {
        for (int32_t k = 1; k <= std::min<int32_t>(count, 5); ++k)
            if (list(k) == r) return true;
        return false;
    };
    const auto reach_name = [](int32_t r) {
        const ::wep::reach& rc = mod_data::reach(r);
        return "reach " + std::to_string(r) + " (" + rtrim(rc.river_name) + " " + rtrim(rc.reach_name) + ")";
    };
    for (int32_t r = 1; r <= reaches; ++r) {
        const ::wep::reach& rc = mod_data::reach(r);
        if (rc.jct_ds >= 1 && rc.jct_ds <= junctions) {
            const junction& jn = mod_data::junction(rc.jct_ds);
            if (!lists(jn.reach_us, jn.num_us, r))
                refuse(geo, "reach connections",
                       "the downstream end of " + reach_name(r) + " joins junction " + std::to_string(rc.jct_ds) +
                           ", which does not list it among the reaches flowing in");
        }
        if (rc.jct_us >= 1 && rc.jct_us <= junctions) {
            const junction& jn = mod_data::junction(rc.jct_us);
            if (!lists(jn.reach_ds, jn.num_ds, r))
                refuse(geo, "reach connections",
                       "the upstream end of " + reach_name(r) + " joins junction " + std::to_string(rc.jct_us) +
                           ", which does not list it among the reaches flowing out");
        }
    }
    for (int32_t j = 1; j <= junctions; ++j) {
        const junction& jn = mod_data::junction(j);
        const auto check_list = [&](const Fixed1<int32_t, 5>& list, int32_t count, bool is_in) {
            for (int32_t k = 1; k <= std::min<int32_t>(count, 5); ++k) {
                const int32_t r = list(k);
                if (r < 1 || r > reaches) continue;  // range checked by the reader
                if ((is_in ? mod_data::reach(r).jct_ds : mod_data::reach(r).jct_us) != j)
                    refuse(geo, "junction " + std::to_string(j),
                           "the junction lists " + reach_name(r) + " among the reaches flowing " +
                               (is_in ? "in, but its downstream" : "out, but its upstream") +
                               " end does not join it");
            }
        };
        check_list(jn.reach_us, jn.num_us, true);
        check_list(jn.reach_ds, jn.num_ds, false);
    }
}

// A reach end that the geometry file puts at a storage area takes its boundary rows from
// that storage area: the table file must connect the end to one (reach 0 and a storage-area
// number), or the rows would read a storage area that does not exist.
void check_storage_ends(const job_c& job) {
    const int32_t reaches = std::min<int32_t>(job.num_reach, mod_data::reach.ubound());
    const auto stored = [&](const Array1<int32_t>& count, const Array2<int32_t>& reach, const Array2<int32_t>& point,
                            int32_t r) {
        return r <= count.ubound() && r <= reach.ubound(2) && count(r) >= 1 && reach(1, r) == 0 &&
               point(1, r) >= 1 && point(1, r) <= job.num_store;
    };
    for (int32_t r = 1; r <= reaches; ++r) {
        const ::wep::reach& rc = mod_data::reach(r);
        const std::string name =
            "reach " + std::to_string(r) + " (" + rtrim(rc.river_name) + " " + rtrim(rc.reach_name) + ")";
        if (rc.is_store_us && !stored(mod_cbnd::nnucon, mod_cbnd::irucon, mod_cbnd::nucon, r))
            refuse(file_set::names.geometry, "reach records",
                   "the upstream end of " + name + " is at a storage area, but the table file connects it to none");
        if (rc.is_store_ds && !stored(mod_cbnd::nndcon, mod_cbnd::irdcon, mod_cbnd::ndcon, r))
            refuse(file_set::names.geometry, "reach records",
                   "the downstream end of " + name + " is at a storage area, but the table file connects it to none");
    }
}

void check_time_step() {
    const std::string& un = file_set::names.unsteady;
    const double dt = c_job_cont.dt_sec;
    if (!(dt >= shortest_step_sec))
        refuse(un, "record H10 (computation interval)", "a step of " + num(dt) + " s is shorter than a millisecond");
    if (!mod_un_con::is_time_ts_slice) return;
    for (int32_t i = 1; i <= std::min<int32_t>(mod_un_con::time_ts_slice_num, mod_un_con::time_ts_slice_int_a.ubound());
         ++i) {
        const int32_t d = mod_un_con::time_ts_slice_int_a(i);
        if (d >= 1 && dt / d >= shortest_step_sec) continue;
        refuse(file_set::names.hdf_in_filename,
               "Plan Data/Plan Information/Computation Time Step Series/Divisor value " + std::to_string(i),
               "divisor " + std::to_string(d) + " makes the " + num(dt) + " s step shorter than a millisecond");
    }
}

// A sediment run computes its transport on the steady profiles of its flow profiles: each
// needs a flow (no depth, slope or shear exists without one), and each sediment section
// that has a section downstream in its reach a control volume of some length (the bed
// slope and the bed area are taken over it).
void check_sediment_plan(const job_c& job) {
    if (!job.is_quasi_steady_sed) return;
    using mod_data::q_a;
    using mod_data::q_node_a;
    using mod_data::q_num_a;
    const int32_t nprof = std::min<int32_t>(job.num_prof, static_cast<int32_t>(q_num_a.ubound()));
    for (int32_t p = 1; p <= nprof; ++p)
        for (int32_t k = 1; k <= std::min<int32_t>(q_num_a(p), static_cast<int32_t>(q_a.ubound(1))); ++k) {
            const float q = q_a(k, p);
            if (q > 1.0e38f) continue;  // a flow the profile solves for
            if (!(q > 0.0f))
                refuse(file_set::names.unsteady, "discharges of profile " + std::to_string(p),
                       "discharge " + num(q) + " at " + node_place(q_node_a(k, p)) +
                           " is not positive; the sediment transport needs a flow");
        }
    const long num_reach = std::min<long>(job.num_reach, mod_data::reach.ubound());
    for (long r = 1; r <= num_reach; ++r) {
        const reach& rc = mod_data::reach(r);
        int32_t last = 0;  // the reach's last cross-section node
        for (int32_t n = std::max(rc.node_first, 1); n <= std::min<long>(rc.node_last, mod_data::node_a.ubound()); ++n)
            if (mod_data::node_a(n).node_type == node_kind::cross_section) last = n;
        for (int32_t n = std::max(rc.node_first, 1); n < last; ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type == node_kind::cross_section && !(nd.len_ch > 0.0f))
                refuse(file_set::names.geometry, "node records",
                       "the channel reach length of " + node_place(n) + " is " + num(nd.len_ch) +
                           "; the sediment control volume of a section with a section downstream needs a length");
        }
    }
}

// The flow-distribution results are written for every cross section.
void check_flow_distribution() {
    const long c = mod_hdf_output::hdf_q_dist_a.allocated() ? mod_hdf_output::hdf_q_dist_a.size() : 0;
    if (c >= 1 && c < mod_cxs::ncs)
        refuse(file_set::names.hdf_in_filename, "Geometry/Cross Sections/Flow Distribution/Info",
               std::to_string(c) + " rows for " + std::to_string(mod_cxs::ncs) + " cross sections");
}

// The implicit scheme weighs the end of the step by theta: below 0.5 it is unstable.
void check_iteration_settings() {
    const std::string& un = file_set::names.unsteady;
    const float theta = c_job_cont.theta;
    if (!(theta >= 0.5f && theta <= 1.0f))
        refuse(un, "record H14 (theta)", "weighting factor " + num(theta) + " outside 0.5 to 1");
    if (c_iter.iter_max < 1)
        refuse(un, "record H17 (maximum iterations)", std::to_string(c_iter.iter_max) + " iterations; at least 1 is needed");
    if (!(c_iter.tol_ws > 0.0f))
        refuse(un, "record H21 (water-surface tolerance)", "tolerance " + num(c_iter.tol_ws) + " is not positive");
    if (!(c_iter.tol_sa > 0.0f))
        refuse(un, "record H22 (storage-area tolerance)", "tolerance " + num(c_iter.tol_sa) + " is not positive");
}

// ---------------------------------------------------------------------------
// Missing subsystems.

// A lateral structure whose headwater is a river reach: it runs in the unsteady iteration.
bool is_lateral_on_reach(int32_t k) {
    return k >= 1 && k <= mod_data::l_weir_i_a.ubound() && mod_data::l_weir_i_a(k).is_hw_river;
}

// Lateral structure k lies between 2D cells and the 2D areas compute its breach: an opening
// cut into the crest as it grows (by its rates, its curve, its velocity tables or the erosion
// model), a simple start that waits for flow over its window, a breach that starts as a pipe;
// in a crest inside one area that the 2D equations carry, the opening lowers the crest faces.
bool runs_between_cells_breach(int32_t k) {
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return false;
    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    const int32_t nb = lw.breach.breach_pt;
    return lw.is_hw_2d && lw.is_tw_2d && nb >= 1 && nb <= mod_un_data::levee_breach_con_a.ubound();
}

// Lateral structure k joins a storage area and a 2D flow area (either way round).
bool is_storage_2d_connection(int32_t k) {
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return false;
    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    return (lw.is_hw_sa && lw.is_tw_2d) || (lw.is_hw_2d && lw.is_tw_sa);
}

// Lateral structure k runs from a storage area or a 2D flow area into a reach.
bool is_area_to_reach(int32_t k) {
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return false;
    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    return lw.is_hw_area && lw.is_tw_reach() && !lw.is_tw_2d;
}

// Storage area |s| is a 2D flow area.
bool is_2d_area(int32_t s) {
    const int32_t k = std::abs(s);
    return k >= 1 && k <= mod_data::store_a.ubound() && mod_data::store_a(k).is_q2d;
}

// A structure connection (weir and spillways in a reach or between storage areas) is
// computed from the inline-structure record of its node; one held in any other record,
// such as a lateral structure's, has no computation.
[[noreturn]] void refuse_without_inline_record(int32_t ibc, const ibc_con_rec& con) {
    const int32_t n = con.node_num;
    const int32_t type = n >= 1 && n <= mod_data::node_a.ubound() ? mod_data::node_a(n).node_type : 0;
    const std::string record = "interior-boundary connection " + std::to_string(ibc) + " (kind " +
                               std::to_string(con.ibc_kind) + ", " + connection_name(con) + ")";
    const std::string held =
        type == node_kind::lateral_structure
            ? "is held in the lateral-structure record of node " + std::to_string(n)
            : "has no inline-structure record (node " + std::to_string(n) + ", type " + std::to_string(type) + ")";
    const std::string what = con.ibc_kind == 8 ? "the connection between storage areas " + std::to_string(std::abs(con.elem_up)) +
                                                     " and " + std::to_string(std::abs(con.elem_dn))
                                               : "the structure";
    refuse(file_set::names.table, record,
           what + " " + held + "; it is computed only as an inline structure (node type 5, or 10 between storage areas)");
}

void check_missing_subsystems(const job_c& job) {
    // Of the sediment runs the quasi-steady transport run and the unsteady sediment run are
    // computed.
    if ((job.is_sed || job.is_sed_transport) && !job.is_quasi_steady_sed && !job.is_unsteady_sed)
        subsystem_not_available("sediment transport", "the plan's sediment data");
    // Breaches of inline structures, of lateral structures along a reach, of connections
    // between a storage area and a 2D area and of connections from a storage area or a 2D
    // area into a reach grow with the structure's iteration, those of structures between 2D
    // cells with the areas' step; others are not built.
    int32_t other_breaches = 0;
    for (int32_t k = 1; k <= job.num_levee_breach && k <= mod_un_data::levee_breach_con_a.ubound(); ++k) {
        const int32_t n = mod_un_data::levee_breach_con_a(k).node;
        const int32_t t = n >= 1 && n <= mod_data::node_a.ubound() ? mod_data::node_a(n).node_type : 0;
        if (t == node_kind::lateral_structure &&
            (is_lateral_on_reach(mod_data::node_a(n).type_pt) ||
             is_storage_2d_connection(mod_data::node_a(n).type_pt) || is_area_to_reach(mod_data::node_a(n).type_pt)))
            continue;
        if (t == node_kind::lateral_structure && runs_between_cells_breach(mod_data::node_a(n).type_pt)) continue;
        if (!node_kind::is_inline(t)) ++other_breaches;
    }
    if (job.num_levee_breach > mod_un_data::levee_breach_con_a.ubound()) other_breaches = job.num_levee_breach;
    if (other_breaches > 0)
        subsystem_not_available("breaches", std::to_string(other_breaches) + " breach records of " +
                                                file_set::names.unsteady);
    for (int32_t ibc = 1; ibc <= mod_ibc::nibc; ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        // Structures with both sides in 2D cells are computed by the 2D areas, as lateral
        // structures: what a lateral structure cannot compute stops them as well.
        if (is_between_2d_cells(con)) {
            if (const std::string what = structure_flow_missing(con, true); !what.empty())
                subsystem_not_available(what, connection_name(con));
            continue;
        }
        bool is_weir = con.ibc_kind == 2 || con.ibc_kind == 8;
        if (con.ibc_kind == 9 && con.node_type == node_kind::inline_htab && con.struct_pt >= 1 &&
            con.struct_pt <= mod_data::i_weir_i_a.ubound())
            is_weir = mod_data::i_weir_i_a(con.struct_pt).is_frc || adds_to_family(mod_data::i_weir_i_a(con.struct_pt));
        if (con.ibc_kind == 3) {
            // Lateral weirs with their gates, culverts, outlet rating curves and flow series run.
            if (const std::string what = structure_flow_missing(con, true); !what.empty())
                subsystem_not_available(what, connection_name(con));
            continue;
        }
        if (!is_weir) continue;
        // Inline structures are computed by the structure layer.
        if (con.node_num >= 1 && con.node_num <= mod_data::node_a.ubound()) {
            const node& nd = mod_data::node_a(con.node_num);
            if (node_kind::is_inline(nd.node_type) && nd.type_pt >= 1 && nd.type_pt <= mod_data::i_weir_i_a.ubound())
                continue;
        }
        // A connection between a storage area and a 2D flow area held in a lateral-structure
        // record is a lateral structure of the network (kind 3), not a spillway between storage
        // areas.
        if (con.ibc_kind == 8 && (is_2d_area(con.elem_up) || is_2d_area(con.elem_dn))) {
            const int32_t n = con.node_num;
            if (n >= 1 && n <= mod_data::node_a.ubound() &&
                mod_data::node_a(n).node_type == node_kind::lateral_structure &&
                is_storage_2d_connection(mod_data::node_a(n).type_pt))
                refuse(file_set::names.table,
                       "interior-boundary connection " + std::to_string(ibc) + " (kind 8, " + connection_name(con) + ")",
                       "the connection between a storage area and a 2D flow area is held in the lateral-structure "
                       "record of node " + std::to_string(n) + "; it is computed as a lateral structure (kind 3)");
            continue;
        }
        refuse_without_inline_record(ibc, con);
    }
}

}  // namespace

bool is_between_2d_cells(const ibc_con_rec& con) {
    const int32_t n = con.node_num;
    if (n < 1 || n > mod_data::node_a.ubound() || mod_data::node_a(n).node_type != node_kind::lateral_structure)
        return false;
    const int32_t k = mod_data::node_a(n).type_pt;
    return k >= 1 && k <= mod_data::l_weir_i_a.ubound() && mod_data::l_weir_i_a(k).is_hw_2d &&
           mod_data::l_weir_i_a(k).is_tw_2d;
}

std::string connection_name(const ibc_con_rec& con) {
    return rtrim(con.con_name).empty() ? rtrim(con.river_name) + " " + rtrim(con.reach_name) + " " + rtrim(con.river_station)
                                       : rtrim(con.con_name);
}

void subsystem_not_available(const std::string& what, const std::string& name) {
    mod_writ::error_stop({"The unsteady flow of " + what + " is not available in this version (" + name + ").",
                          "The computation cannot continue."});
}

std::string structure_flow_missing(const ibc_con_rec& con, bool is_lateral) {
    const int32_t n = con.node_num;
    if (n < 1 || n > mod_data::node_a.ubound()) return "this interior boundary";
    const node& nd = mod_data::node_a(n);
    if (nd.node_type != node_kind::lateral_structure) return "inline structures";
    const int32_t k = nd.type_pt;
    if (k < 1 || k > mod_data::l_weir_i_a.ubound()) return "this interior boundary";
    const l_weir_i& lw = mod_data::l_weir_i_a(k);
    if (lw.num_gate > 0 && !is_lateral) return "gates";
    if (lw.is_clv && !is_lateral) return "culverts";
    if (lw.is_rc && !is_lateral) return "outlet rating curves";
    if (lw.is_q_ts && !is_lateral) return "structure flow series";
    // Breaches run along a reach, on connections between a storage area and a 2D area, from
    // a storage area or a 2D area into a reach and, opening the crest as they grow, between
    // 2D cells.
    if (lw.is_breach && !is_lateral_on_reach(k) && !(is_lateral && is_storage_2d_connection(k)) &&
        !(is_lateral && is_area_to_reach(k)) && !runs_between_cells_breach(k))
        return "breaches";
    // A connection between a storage area and a 2D flow area runs, either way round, with its
    // weir, gates, culverts, outlet rating curve, flow series and lateral-weir coefficient
    // (neither a storage area's stage nor a cell's water surface has a velocity head, so the
    // coefficient is the weir's own).
    // Without a given bed slope the lateral-weir coefficient takes the slope of the headwater
    // reach's bed between its cross sections; a headwater that is not a reach has none.
    if (lw.is_hager && !lw.is_hager_slope && !is_lateral_on_reach(k))
        return "lateral-weir coefficients from the bed slope of a headwater that is not a reach";
    const weir_i* w = lw.nw >= 1 && lw.nw <= mod_data::weir_i_a.ubound() ? &mod_data::weir_i_a(lw.nw) : nullptr;
    // A simple connection runs from a reach into a storage area, the only sides it has.
    const bool is_simple_run = is_lateral && is_lateral_on_reach(k) && mod_data::l_weir_i_a(k).is_tw_sa;
    if (w != nullptr && w->is_line2 && !is_simple_run) return "simple connections other than from a reach into a storage area";
    return "";
}

void check_plan_consistency() {
    const job_c& job = mod_tepo::job_c;
    check_point_rows();
    check_node_map(job);
    check_connections();
    check_output_locations();
    check_loss_coefficients();
    check_nodes_in_reaches(job);
    check_reach_ends(job);
    check_storage_curves(job);
    check_junction_links(job);
    check_storage_ends(job);
    check_time_step();
    check_flow_distribution();
    check_iteration_settings();
    check_missing_subsystems(job);
    check_sediment_plan(job);
}

}  // namespace wep
