// Check of the initial conditions after the first time step of an unsteady run.
#include "steady/steady_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Flow and stage of one node from the two solutions being compared, in cfs and ft. The fields are
// read only after values_at has returned true, so the zeros never reach a table.
struct pair_qz {
    float q_bw = 0.0f, z_bw = 0.0f;  // backwater flow and stage
    float q_ts = 0.0f, z_ts = 0.0f;  // time-step flow and stage
};

// Backwater and time-step values of node n; false when either is not available.
bool values_at(int32_t n, pair_qz& v) {
    // Row 1 of the log holds the flow and row 2 the stage; the second index is the node number.
    const auto& log = mod_data::un_bck_log_a;
    if (n < 1 || log.size() == 0 || n > log.ubound(2)) return false;
    if (n > mod_tepo::node2ics.ubound()) return false;
    // The log is indexed by node but the time-step arrays by section, so the node is translated
    // first. A section number outside those arrays counts as no values, and the callers skip the
    // node.
    const int32_t ics = mod_tepo::node2ics(n);
    if (ics < 1 || ics > mod_ccomp::q.ubound() || ics > mod_ccomp::z.ubound()) return false;
    v.q_bw = log(1, n);
    v.z_bw = log(2, n);
    v.q_ts = mod_ccomp::q(ics);
    v.z_ts = mod_ccomp::z(ics);
    return true;
}

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace

void check_bckwtr() {
    if (!mod_un_con::is_bco_print) return;
    const job_c& jc = mod_data::job_c_sav;
    const int u = jc.unit_out;
    // Without an open text unit nothing is compared, and the print-once switches used further down
    // keep their state.
    if (u <= 0 || !units::is_open(u)) return;
    const auto line = [&](const std::string& s) { units::write_line(u, s); };
    // The tolerances work in cfs and ft; these factors convert the values only when a row is
    // written.
    const float si_q = mod_data::si_cfs, si_z = mod_data::si_feet;
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    bool any_reach = false;

    for (int32_t r = 1; r <= static_cast<int32_t>(mod_data::reach.size()); ++r) {
        const reach& rc = mod_data::reach(r);
        bool first = true;
        int32_t count = 0;
        for (int32_t n = std::max(rc.node_first, 1); n <= rc.node_last && n <= nn; ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type != node_kind::cross_section) continue;
            pair_qz v;
            if (!values_at(n, v)) continue;
            // The smaller of the two flows sets the tolerance. If one flow is zero and the other
            // positive, the tolerance is zero and the section is listed.
            const float q_min = std::min(v.q_bw, v.q_ts);
            float q_tol, z_tol;
            // An external end of a reach gets the tightest limits. With 1000 cfs against 960 cfs
            // the tolerance is 0.05 * 960 = 48 cfs, so a difference of 40 cfs passes.
            if ((n == rc.node_first && rc.is_ext_us) || (n == rc.node_last && rc.is_ext_ds)) {
                q_tol = 0.05f * q_min;
                z_tol = 0.2f;
            } else if (n == rc.node_first) {
                // An upstream end inside the network gets wider limits; the same 960 cfs now
                // allows 144 cfs.
                q_tol = 0.15f * q_min;
                z_tol = 0.35f;
            } else {
                // Interior sections, and a downstream end that is not external, get the widest
                // limits.
                q_tol = 0.3f * q_min;
                z_tol = 0.5f;
            }
            // A positive difference means that the backwater value is the higher one.
            const float dq = v.q_bw - v.q_ts, dz = v.z_bw - v.z_ts;
            // Flow and stage must both be within their limits; one of them outside is enough to
            // list the section.
            if (std::fabs(dq) <= q_tol && std::fabs(dz) <= z_tol) continue;
            any_reach = true;
            // The switch lives in module data, so the general note is written once, even over
            // several calls, until something sets it again.
            if (mod_misc::is_first_check_bckwtr) {
                mod_misc::is_first_check_bckwtr = false;
                line("");
                line("");
                line("NOTE:  Discrepancies exist between the water surface and flow");
                line("computed by the initial backwater and");
                line("the water surface and flow after the first warmup time step.");
                line("");
                line("Comparison Between Steady Backwater and First Warmup Time Step:");
            }
            // The reach heading waits for the first discrepancy, so a reach without one leaves no
            // empty table.
            if (first) {
                first = false;
                line("");
                line(fit(rc.river_name, 16) + " " + fit(rc.reach_name, 16));
                line("");
                line("Riv. Sta." + sp(3) + "Q Diff." + sp(4) + "Q Backwater" + sp(2) + "Q TimeStep" + sp(12) + "Z Diff." +
                     sp(3) + "Z Backwater" + sp(1) + "Z TimeStep");
                line("");
            }
            ++count;
            // Rows 1 to 100 are written, the 101st discrepancy writes the notice instead, and
            // later ones are only counted.
            if (count <= 100) {
                line(fit(nd.rs_text, 8) + " " + fmt::F(dq * si_q, 10, 2) + sp(3) + fmt::F(v.q_bw * si_q, 12, 2) +
                     fmt::F(v.q_ts * si_q, 12, 2) + sp(10) + fmt::F(dz * si_z, 9, 2) + sp(3) +
                     fmt::F(v.z_bw * si_z, 11, 2) + fmt::F(v.z_ts * si_z, 11, 2));
            } else if (count == 101) {
                line("");
                line("This reach has more than a hundred discrepancies");
                line("");
            }
        }
    }

    // the section right after each inline weir, on flow only
    for (int32_t n = 1; n < nn; ++n) {
        // The loop stops one node before the last, so the node after the structure exists.
        if (mod_data::node_a(n).node_type != node_kind::inline_structure) continue;
        const int32_t k = n + 1;
        const node& nd = mod_data::node_a(k);
        if (nd.node_type != node_kind::cross_section) continue;
        pair_qz v;
        if (!values_at(k, v)) continue;
        const float dq = v.q_bw - v.q_ts;
        // One limit of 15 percent applies here, whatever the section's place in its reach, so a
        // section that passed the reach table may still be listed.
        if (std::fabs(dq) <= 0.15f * std::min(v.q_bw, v.q_ts)) continue;
        // This switch works the other way round from the one for the reaches: false means that the
        // heading has not been written yet.
        if (!mod_misc::is_first_iw_check_bckwtr) {
            mod_misc::is_first_iw_check_bckwtr = true;
            line(" Flow discrepancies at inline structures. This is often caused by");
            line("either an incorrect initial internal water surface upstream of the");
            line("structure or an incorrect initial gate opening.");
            line("");
            line(sp(30) + "Riv. Sta." + sp(7) + "Q Diff." + sp(4) + "Q Backwater" + sp(2) + "Q TimeStep");
        }
        // These rows have no reach heading above them, so each carries its own river and reach
        // name.
        line(fit(nd.river_name, 16) + " " + fit(nd.reach_name, 16) + " " + fit(nd.rs_text, 8) + " " +
             fmt::F(dq * si_q, 10, 2) + sp(3) + fmt::F(v.q_bw * si_q, 12, 2) + fmt::F(v.q_ts * si_q, 12, 2));
    }

    // The advice follows the reach tables only; a discrepancy found just at an inline structure
    // does not bring it up.
    if (any_reach) {
        line("");
        line("These differences may, for some data sets, cause instability in the model.  They are often caused by");
        line("discrepancies between the values entered for initial conditions and the values on the boundary");
        line("hydrographs.  For instance, for the upstream end of a reach the flow for time = 0.0 on the hydrograph may");
        line("not match the flow in the initial condition.  A difference at an internal cross section may be caused be");
        line("a lateral diversion (e.g. lateral weir), that is not represented in the initial condition flows.");
        if (!jc.is_split_opt) line("For some data sets (such as those with lateral weirs), turning Flow Optimization on may help.");
    }
}

}  // namespace wep
