// The state a continued sediment run takes up from the bed-layer restart file (routines
// listed in sed_run_state.h).
#include "sediment/sed_run_state.h"

#include <algorithm>
#include <memory>

#include "sediment/bed_adjust.h"
#include "sediment/sed_control_volumes.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/skyseddata.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/run_options.h"
#include "state/skysed_switch.h"
#include "state/skyseddata_state.h"
#include "state/topology.h"
#include "state/xs_clip.h"

namespace wep {

namespace {

using namespace sed_run_state;

bool is_node(int32_t n) { return n >= mod_data::node_a.lbound() && n <= mod_data::node_a.ubound(); }

// The row of a node in the suspended-sediment solver (0: none).
int32_t solver_row(int32_t node) {
    // The solver's tables are consulted only with advection-dispersion on and its data allocated;
    // otherwise each node has row 0, and the callers treat that as nothing to save or restore.
    if (!skyseddata::is_adv_dif_transport || !skyseddata::skyseddat.allocated()) return 0;
    if (node < mod_ibc::node2ics.lbound() || node > mod_ibc::node2ics.ubound()) return 0;
    const int32_t row = mod_ibc::node2ics(node);
    // A mapped row outside 1..size of areaxs also becomes 0, so callers can index the solver
    // arrays after testing for 0 alone.
    return row >= 1 && row <= static_cast<int32_t>(skyseddata::areaxs.size()) ? row : 0;
}

}  // namespace

// Turns a node and role into an index of sed_xs_a, or 0 when the role does not fit the node type
// or the index is out of range. A bridge node carries two sections, reached through type_pt: nxs
// upstream and nxs2 downstream.
int32_t sed_run_state_section(int32_t node, int32_t role) {
    if (!is_node(node)) return 0;
    const ::wep::node& nd = mod_data::node_a(node);
    int32_t s = 0;
    if (role == cross_section && nd.node_type == node_kind::cross_section) s = nd.nxs;
    if ((role == bridge_upstream || role == bridge_downstream) && nd.node_type == node_kind::bridge &&
        nd.type_pt >= 1 && nd.type_pt <= mod_data::br_i_a.ubound())
        s = role == bridge_upstream ? mod_data::br_i_a(nd.type_pt).nxs : mod_data::br_i_a(nd.type_pt).nxs2;
    return s >= 1 && s <= mod_sed::sed_xs_a.ubound() ? s : 0;
}

std::vector<float> sed_run_state_concentration(int32_t node) {
    const int32_t row = solver_row(node);
    if (row == 0) return {};
    // The result has a fixed length of num_class_max, indexed by overall class number rather than
    // solver class; classes the solver does not carry stay 0.
    std::vector<float> c(num_class_max, 0.0f);
    const int32_t first = mod_sed::sed_con.class_first;
    for (int32_t g = 1; g <= static_cast<int32_t>(skyseddata::skyseddat.size()); ++g) {
        // Solver classes count from 1, overall classes from class_first. With class_first 3,
        // solver class 1 is overall class 3 and lands in c[2].
        const int32_t k = first + g - 1;
        if (k >= 1 && k <= num_class_max) c[static_cast<std::size_t>(k - 1)] = skyseddata::getconcxs(row, g);
    }
    return c;
}

std::vector<float> sed_run_state_water_column(int32_t node) {
    const int32_t row = solver_row(node);
    if (row == 0) return {};
    // The order area, velocity, control-volume area is the one sed_run_state_concentrations reads
    // back by position; change both together.
    return {skyseddata::areaxs(row), skyseddata::velxs(row), skyseddata::areacvavg(row)};
}

std::vector<float> sed_run_state_profile(int32_t node) {
    if (!is_node(node)) return {};
    const ::wep::node& nd = mod_data::node_a(node);
    if (nd.node_type != node_kind::cross_section || nd.nxs < 1 || nd.nxs > mod_data::wsprof.ubound()) return {};
    return {mod_data::wsprof(nd.nxs).wsel, nd.q};
}

void sed_run_state_geometry(held& kept, sed_con_rec& con, xs_i& xs, xs_o& xo) {
    // Cleared before the early return, so sed_run_state_tables never works on nodes from a
    // previous call.
    kept.restored.clear();
    if (kept.lines.empty() && kept.pending.empty()) return;
    // The ground lines into the working lines.
    std::vector<bool> is_restored(static_cast<std::size_t>(std::max<long>(mod_sed::sed_xs_a.ubound(), 0)) + 1, false);
    for (const ground& g : kept.lines) {
        const int32_t s = sed_run_state_section(g.node, g.role);
        if (s < 1 || s > mod_data::se_data_a.ubound()) continue;
        se_data& e = mod_data::se_data_a(s);
        if (!e.line_a.allocated() || e.line_a.ubound() < 1) mod_data::md_init_se_data_line(s, 1);
        const int32_t n = static_cast<int32_t>(g.sta.size());
        mod_data::md_init_se_data_points_realloc(s, 1, n);
        // The line is looked up again after both allocation calls instead of going through the
        // earlier reference e.
        se_data_line& l = mod_data::se_data_a(s).line_a(1);
        for (int32_t i = 1; i <= n; ++i) {
            l.sta_a(i) = g.sta[static_cast<std::size_t>(i - 1)];
            // The point count comes from sta alone, so el must hold at least as many values.
            l.el_a(i) = g.el[static_cast<std::size_t>(i - 1)];
        }
        l.num = n;
        is_restored[static_cast<std::size_t>(s)] = true;
        // Bridge sections are flagged in is_restored, and so get new volumes, but only
        // cross-section nodes are listed for the table update.
        if (g.role == cross_section) kept.restored.push_back(g.node);
    }
    // The masses booked in the layers that the ground lines do not show yet.
    for (const masses& m : kept.pending) {
        // Pending masses do not flag the section as restored: with masses alone, its start
        // geometry and volume_0 stay as they were.
        const int32_t s = sed_run_state_section(m.node, m.role);
        if (s < 1) continue;
        sed_xs& sx = mod_sed::sed_xs_a(s);
        for (int32_t k = 1; k <= num_class_all; ++k) {
            const std::size_t j = static_cast<std::size_t>(k - 1);
            // m.v holds three consecutive blocks of num_class_all values: channel, overbank
            // adjustment, overbank mass. With 20 classes, class 3 is read from positions 2, 22 and
            // 42, so v needs 60 values.
            sx.mass_adj_ch_a(k) = m.v[j];
            sx.mass_adj_ob_a(k) = m.v[num_class_all + j];
            sx.mass_overbank_a(k) = m.v[2 * num_class_all + j];
        }
    }
    // The start geometry of each restored section, then every control volume's volume.
    const auto restored = [&is_restored](int32_t s) {
        return s >= 1 && static_cast<std::size_t>(s) < is_restored.size() && is_restored[static_cast<std::size_t>(s)];
    };
    sed_each_section(con, mod_sed::sed_i_a, [&](const sed_t_ct& ct) {
        if (!restored(ct.nxs) || ct.nsi < mod_sed::sed_i_a.lbound() || ct.nsi > mod_sed::sed_i_a.ubound()) return;
        sed_section_start_geometry(ct.node, ct.nxs, mod_sed::sed_i_a(ct.nsi), xs, xo);
    });
    // Runs after the loop over all sections, so the volumes are computed once every restored
    // section has its start geometry.
    sed_xsec_volumes(con);
    // The restored bed becomes the reference volume; sections that were not restored keep their
    // volume_0.
    for (int32_t s = 1; s <= mod_sed::sed_xs_a.ubound(); ++s)
        if (restored(s)) mod_sed::sed_xs_a(s).volume_0 = mod_sed::sed_xs_a(s).vol_cv;
}

// Call after sed_run_state_geometry, which fills kept.restored. One heap-allocated xs_i serves all
// nodes and is loaded afresh by md_xs_i before each table update.
void sed_run_state_tables(const held& kept) {
    auto xs = std::make_unique<xs_i>();
    for (const int32_t n : kept.restored) {
        const int32_t s = sed_run_state_section(n, cross_section);
        if (s < 1) continue;
        md_xs_i(n, *xs);
        sed_xs_tab_follow_bed(n, mod_sed::sed_xs_a(s).bottom, *xs);
    }
}

void sed_run_state_concentrations(const held& kept) {
    // The water's sediment goes with the water: only a run whose hydraulics start from a
    // restart file takes it up; one that starts its hydraulics afresh starts with clear water.
    if (!mod_un_con::is_initial_restart) return;
    const int32_t first = mod_sed::sed_con.class_first;
    for (const concentration& c : kept.concentrations) {
        const int32_t row = solver_row(c.node);
        if (row == 0) continue;
        for (int32_t g = 1; g <= static_cast<int32_t>(skyseddata::skyseddat.size()); ++g) {
            // Same class shift as in sed_run_state_concentration, so a saved vector returns to the
            // same solver classes while class_first is unchanged. Solver classes that map outside
            // 1..num_class_max are left untouched.
            const int32_t k = first + g - 1;
            if (k >= 1 && k <= num_class_max) skyseddata::setconcxs(row, g, c.c[static_cast<std::size_t>(k - 1)]);
        }
        // The water the concentrations were in: the next step starts from it.
        if (static_cast<int>(c.column.size()) == water_column_values) {
            // A column of any other length, such as an empty one, leaves the solver's area and
            // velocity alone while the concentrations above are still taken up.
            skyseddata::areaxs(row) = c.column[0];
            skyseddata::velxs(row) = c.column[1];
            skyseddata::areacvavg(row) = c.column[2];
        }
    }
}

}  // namespace wep
