// Start-up of a sediment run.
#include "sediment/sed_startup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sediment/fall_velocity.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "sediment/sed_control_volumes.h"
#include "sediment/sed_initial_bed.h"
#include "sediment/sed_lw_flows.h"
#include "sediment/sed_run_state.h"
#include "sediment/sed_sections.h"
#include "sediment/sed_steady_hooks.h"
#include "sediment/sed_working_lines.h"
#include "services/mod_writ.h"
#include "state/bridge_culvert_weir.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

using namespace mod_sed;

bool is_node(int32_t k) { return k >= mod_data::node_a.lbound() && k <= mod_data::node_a.ubound(); }
bool is_section(int32_t s) { return s >= 1 && s <= sed_xs_a.ubound(); }

// Step 1 of the full route: the flags and links the later steps set afresh.
void clear_sections(const job_c& job) {
    for (int32_t s = 1; s <= std::min<int32_t>(job.num_xs, sed_xs_a.ubound()); ++s) {
        sed_xs& x = sed_xs_a(s);
        x.i_br_sec = x.ns_us = x.ns_ds = 0;
        x.mass_bed_change_a.fill(0.0f);
        x.mass_bed_change_cum_a.fill(0.0f);
        x.mass_bed_change_move_a.fill(0.0f);
        x.is_br_next = x.is_br_pass_us = x.is_br_pass_ds = x.is_bridge_section = x.is_bridge_us = x.is_bridge_ds =
            false;
        x.is_culvert_us = x.is_culvert_ds = x.is_struc_us = x.is_struc_ds = x.is_flow_change = false;
        x.is_us_normal = x.is_ds_normal = false;
    }
}

// Culverts, multiple openings and inline structures mark the sections of the nodes just
// before and after them.
void structure_flags(const job_c& job) {
    const auto section_of = [](int32_t k) { return is_node(k) ? mod_data::node_a(k).nxs : 0; };
    for (int32_t n = 1; n <= std::min<int32_t>(job.num_node, mod_data::node_a.ubound()); ++n) {
        const int32_t t = mod_data::node_a(n).node_type;
        if (t != node_kind::culvert && t != node_kind::multiple_opening && t != node_kind::inline_structure) continue;
        if (n > 1 && is_section(section_of(n - 1))) sed_xs_a(section_of(n - 1)).is_struc_ds = true;
        if (n < job.num_node && is_section(section_of(n + 1))) sed_xs_a(section_of(n + 1)).is_struc_us = true;
    }
}

// The section of computational cross section k (0 when there is none).
int32_t section_of_ics(int32_t k) {
    if (k < mod_ibc::ics2node.lbound() || k > mod_ibc::ics2node.ubound()) return 0;
    const int32_t n = mod_ibc::ics2node(k);
    return is_node(n) ? mod_data::node_a(n).nxs : 0;
}
int32_t ics_of_node(int32_t n) {
    return n >= mod_ibc::node2ics.lbound() && n <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(n) : 0;
}

// A load whose section is not in the model: the read error with the load named.
[[noreturn]] void load_without_section(int32_t load, int32_t node) {
    std::vector<std::string> lines = sed_read_lines;
    lines.push_back(" sediment load " + std::to_string(load) + " at node " + std::to_string(node) +
                    ": no cross section downstream of the node receives it");
    mod_writ::error_stop(lines);
}

int32_t num_lateral() {
    return std::min<int32_t>(mod_un_data::size_un.num_lat, mod_un_data::hydro_lat_a.ubound());
}

// Pass 1: loads at the head of a reach, loads on lateral inflows, time-series loads.
void register_pass1(const sed_con_rec& con) {
    const int32_t nl = std::min<int32_t>(con.num_load, sed_load_a.ubound());
    for (int32_t i = 1; i <= nl; ++i) {
        sed_load& l = sed_load_a(i);
        if (l.is_junc_div) continue;
        const int32_t n = l.node;
        bool is_head = false;
        for (long r = mod_data::reach.lbound(); r <= mod_data::reach.ubound(); ++r)
            if (mod_data::reach(r).node_first == n) is_head = true;
        if (is_head) {
            l.is_us_end = true;
            continue;
        }
        for (int32_t j = 1; j <= num_lateral(); ++j)
            if (mod_un_data::hydro_lat_a(j).node == n) {
                l.is_hydro_lat = true;
                l.i_hydro_lat = j;
            }
        if (!l.is_hydro_lat && !l.is_lw_div && l.is_time_series) {
            const int32_t s = is_node(n) && ics_of_node(n) >= 1 ? section_of_ics(ics_of_node(n) + 1) : 0;
            if (!is_section(s)) load_without_section(i, n);
            sed_register_load(s, i);
        }
    }
}

// Pass 2: each lateral inflow's last load at the sections that close its intervals.
void register_pass2(const sed_con_rec& con) {
    const int32_t nl = std::min<int32_t>(con.num_load, sed_load_a.ubound());
    for (int32_t j = 1; j <= num_lateral(); ++j) {
        int32_t h = 0;
        for (int32_t i = 1; i <= nl; ++i)
            if (!sed_load_a(i).is_junc_div && sed_load_a(i).i_hydro_lat == j) h = i;
        if (h == 0) continue;
        const hydro_lat& hl = mod_un_data::hydro_lat_a(j);
        const auto at = [&](int32_t k) {
            const int32_t s = section_of_ics(k);
            if (!is_section(s)) load_without_section(h, sed_load_a(h).node);
            sed_register_load(s, h);
        };
        if (!hl.is_uniform) {
            at(hl.ics + 1);
            continue;
        }
        for (int32_t k = hl.ics + 1; k <= hl.ics_ds + 1; ++k) {
            if (k == hl.ics_ds + 1) {
                // The section after the range only when it lies in the same reach.
                const int32_t prev = k - 1 >= mod_ibc::ics2node.lbound() && k - 1 <= mod_ibc::ics2node.ubound()
                                         ? mod_ibc::ics2node(k - 1)
                                         : 0;
                if (!is_node(prev)) continue;
                const int32_t r = mod_data::node_a(prev).reach_pt;
                if (r < mod_data::reach.lbound() || r > mod_data::reach.ubound()) continue;
                if (k > ics_of_node(mod_data::reach(r).node_last)) continue;
            }
            at(k);
        }
    }
}

}  // namespace

[[noreturn]] void sed_load_full_stop(int32_t nxs, int32_t load) {
    std::vector<std::string> lines = sed_read_lines;
    lines.push_back(" sediment load " + std::to_string(load) + " would be the fifth lateral load of cross section " +
                    std::to_string(nxs) + "; a section takes at most 4");
    mod_writ::error_stop(lines);
}

void sed_register_load(int32_t nxs, int32_t load) {
    sed_xs& s = sed_xs_a(nxs);
    if (s.num_lat_load >= 4) sed_load_full_stop(nxs, load);
    s.is_load_bc = true;
    s.is_lat_load = true;
    ++s.num_lat_load;
    s.lat_load_a(s.num_lat_load) = load;
}

void sed_data_init5_lw(const job_c& job, const sed_con_rec& /*con*/, const Array1<l_weir_i>& l_weir_i_a) {
    // Per section of the nodes along each structure: the structure and its class limit.
    const int32_t num_lw = std::min<int32_t>(job.num_l_weir, l_weir_i_a.ubound());
    for (int32_t L = 1; L <= num_lw; ++L) {
        const l_weir_i& lw = l_weir_i_a(L);
        int32_t limit = 0;
        for (int32_t r = 1; r <= std::min<int32_t>(num_sed_lw, sed_lw_a.ubound(1)); ++r)
            if (sed_lw_a(r, 1) == lw.nsec) limit = sed_lw_a(r, 2);
        // The nodes along the structure as its hydraulics station them (sed_lw_flows.h).
        const std::vector<int32_t> nodes = sed_lw_nodes(L);
        for (std::size_t e = 0; e + 1 < nodes.size(); ++e) {
            const int32_t n = nodes[e];
            const int32_t x = is_node(n) ? mod_data::node_a(n).nxs : 0;
            if (x < 1 || x > sed_nsec_lw_a.ubound(2)) continue;
            if (sed_nsec_lw_a(1, x) == 0) {
                sed_nsec_lw_a(1, x) = L;
                sed_nsec_lw_a(3, x) = limit;
            } else {
                sed_nsec_lw_a(2, x) = L;
                sed_nsec_lw_a(4, x) = limit;
            }
        }
    }
    // The receiving cross sections, numbered in node order: those marked in the model and
    // those where a structure passes its sediment into another reach.
    const int32_t num_node = std::min<int32_t>(job.num_node, mod_data::node_a.ubound());
    const std::vector<int32_t> recv = sed_lw_receiving_nodes(job);
    const auto is_receiving = [&](int32_t n) {
        const node& nd = mod_data::node_a(n);
        return nd.node_type == node_kind::cross_section &&
               (nd.is_lw_end || std::binary_search(recv.begin(), recv.end(), n));
    };
    int32_t count = 0;
    for (int32_t n = 1; n <= num_node; ++n)
        if (is_receiving(n)) ++count;
    ms_init_sed_lat_extra(count);
    int32_t c = 0;
    for (int32_t n = 1; n <= num_node; ++n) {
        const node& nd = mod_data::node_a(n);
        if (!is_receiving(n)) continue;
        ++c;
        if (nd.nxs >= 1 && nd.nxs <= sed_nsec_lat_extra_a.ubound()) sed_nsec_lat_extra_a(nd.nxs) = c;
    }
}

void sed_data_init(const job_c& job, sed_con_rec& con, sed_run_state::held& restart, xs_i& xs, xs_o& xo) {
    const bool is_full = job.is_sed_transport;
    sed_steady_connect();  // the steady profile's movable bed reads this model from here on
    if (is_full) clear_sections(job);
    br_i br;
    for (int32_t i = 1; i <= std::min<int32_t>(job.w24, sed_i_a.ubound()); ++i) {
        sed_i& set = sed_i_a(i);
        set.viscosity = sedlibviscosityfromtemperature(set.temperature);
        sed_data_init2(job, con, set, sed_xs_a, class_size_a, sed_sta_a, br, xs);
    }
    if (!is_full) return;
    sed_data_init3(job, con, sed_i_a, sed_xs_a);
    sed_data_init4(job, con, sed_i_a, sed_xs_a, sed_sta_a, br, xs, xo);
    sed_data_init5(job, con, sed_i_a, sed_xs_a, class_size_a, sed_t_mass);
    sed_data_se_init(job, br, sed_sta_a);
    con.is_qw_layer = false;
    structure_flags(job);
    mod_data::is_use_se_data = true;
    // A run continued from a bed-layer file: the ground lines the earlier run left.
    sed_run_state_geometry(restart, con, xs, xo);
    register_pass1(con);
    register_pass2(con);
}

}  // namespace wep
