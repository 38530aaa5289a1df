// Steady profile driver and network traversal.
#include "steady/steady_profile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/steady_output.h"
#include "steady/steady_junction.h"
#include "steady/steady_flow_dist.h"
#include "hydraulics/ice_jam.h"
#include "steady/mann_cal_steady.h"
#include "hydraulics/movable_bed_links.h"
#include "steady/steady_reach.h"
#include "steady/steady_split.h"
#include "steady/steady_groundwater.h"
#include "steady/steady_nav_dam.h"
#include "steady/steady_pump.h"
#include "steady/steady_profile_init.h"
#include "steady/steady_start.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"
#include "steady/profile_records.h"
#include "structures/lateral_steady_node.h"

namespace wep {

namespace {

// Most passes of one traversal: a guard against passes that never settle.
constexpr int pass_limit = 1000;
// Iteration maximum of the flow optimisation until the plan's value is read.
constexpr int flow_opt_max_iter = 30;

// The model arrays are indexed from 1, so these counts also serve as the last valid index in the
// loops below; the cast keeps comparisons with int32_t indices signed.
int32_t num_reach() { return static_cast<int32_t>(mod_data::reach.size()); }
int32_t num_junction() { return static_cast<int32_t>(mod_data::junction.size()); }
int32_t num_node() { return static_cast<int32_t>(mod_data::node_a.size()); }

// The tolerance itself counts as near, and a NaN on either side gives false, so a comparison with
// an invalid value reads as a change.
bool near(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

// Sizes the profile's state arrays to the model.
void ensure_state() {
    // Sizes are compared with at least 1, so a model without junctions is expected to hold a
    // one-element array. While the sizes match, nothing is allocated and the state of the last
    // call stays in place; callers that need fresh values must reset them, as prof_ini and network
    // do.
    if (static_cast<int32_t>(mod_steady::reach_a.size()) != std::max(num_reach(), 1) ||
        static_cast<int32_t>(mod_steady::junction_a.size()) != std::max(num_junction(), 1) ||
        static_cast<int32_t>(mod_q1d::is_node_dry_a.size()) != std::max(num_node(), 1)) {
        mod_steady::steady_alloc(num_reach(), num_junction(), num_node());
    }
    j_init();  // the junction fields derive from the reach lists of the model as read
}

// Table flow of the current profile at node n (undefined when the node is not a
// flow-change location).
float table_flow(int32_t n, int32_t p, const Array1<int32_t>& loc) {
    // loc maps a node to its row in the flow table, with 0 for a node that has no row. The bounds
    // test comes first because loc(n) must not be read for a node outside the map.
    if (n < 1 || n > static_cast<int32_t>(loc.size()) || loc(n) == 0) return undefined;
    return mod_data::q_a(loc(n), p);
}

// Whether the reaches on the known side of reach r's start junction are computed in
// this pass (always true at an external or storage-area end).
bool known_side_ready(int32_t r, bool is_sub) {
    const reach& rc = mod_data::reach(r);
    // The known side is where the computation starts: the downstream junction in a subcritical
    // pass, which works upstream, and the upstream junction in a supercritical one.
    const bool at_jct = is_sub ? (!rc.is_ext_ds && !rc.is_store_ds) : (!rc.is_ext_us && !rc.is_store_us);
    const int32_t j = is_sub ? rc.jct_ds : rc.jct_us;
    if (!at_jct || j < 1 || j > num_junction()) return true;
    const junction& jn = mod_data::junction(j);
    const int32_t n = is_sub ? jn.num_ds : jn.num_us;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t o = is_sub ? jn.reach_ds(k) : jn.reach_us(k);
        // An invalid reach number is skipped rather than treated as not ready; otherwise the reach
        // would wait for something that can never be computed.
        if (o < 1 || o > num_reach()) continue;
        const steady_reach& so = mod_steady::reach_a(o);
        // Only the done flag of the current regime counts. In mixed flow a reach may be done for
        // one regime and still be open for the other.
        if (is_sub ? !so.is_done_sub : !so.is_done_sup) return false;
    }
    return true;
}

}  // namespace

namespace {
int32_t profile_count_n = 0;  // profiles computed
WEP_KEEP_INITIAL(profile_count_n);
}  // namespace

// Returned by reference, so a caller can read the counter and also set it.
int32_t& profile_count() {
    return profile_count_n;
}

// ---------------------------------------------------------------------------
void profile(job_c& jc, const steady_calls& up) {
    // Runs the profiles one after another: prof_ini sets flows and clears state, network computes
    // the water surfaces, and store_out keeps them before the next profile overwrites the shared
    // arrays. The best-profile copy and the HDF output follow once, after the last profile.
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, std::string(8, ' ') + "**** PROFILE ****" + std::string(11, ' ') + "LOOP THROUGH EACH PROFILE");
    ensure_state();
    mod_data::npr = 0;
    // At least one profile, so a quasi-steady sediment run with num_prof 0 still gets one pass
    // through the loop; other runs with no profiles return on the next line.
    const int32_t nprof = std::max(jc.num_prof, 1);
    if (jc.num_prof < 1 && !jc.is_quasi_steady_sed) return;
    // The profile's working records, passed down its routines.
    steady_work& w = mod_steady::work();
    for (;;) {
        // In a quasi-steady sediment run the caller chooses the profile through jc.npr. Otherwise
        // the loop counts from 1 and publishes the number in jc.npr, which prof_ini_flow_solve and
        // the storage-area results index by.
        if (jc.is_quasi_steady_sed) {
            mod_data::npr = jc.npr;
        } else {
            ++mod_data::npr;
            jc.npr = mod_data::npr;
        }
        // Cleared before the traversal because network sets it at its end; the convergence message
        // below reads the new value.
        jc.is_split_opt_done = false;
        mod_writ::mwr_descr(std::string(80, ' '));
        if (jc.log_level > 0) {
            steady_trace(jc, 0, "");
            steady_trace(jc, 0, "PROFILE # " + fmt::I(mod_data::npr, 2));
        }
        prof_ini(jc, up);
        if (jc.is_sed_transport && !jc.is_quasi_steady_sed && !jc.is_unsteady_sed && !jc.is_unsteady) {
            // A sediment-potential run tabulates the transport potential; no profile is computed.
            sed_potential_link(jc);
            // These two exits bypass network, the profile counter and store_out, but the output
            // calls after the loop still run.
            if (mod_data::npr >= nprof) break;
            continue;
        }
        {
            // Forget the critical depth of the previous profile.
            crit_ctl cc;
            cc.is_reset = true;
            crit_o co;
            flag_set f;
            critws(1.0f, cc, w.reset_xs, co, w.reset_o, f);
        }
        // Needs the node flows and junction shares from prof_ini, and the critical-depth reset
        // just above.
        network(w, jc);
        ++profile_count();
        // The message is for optimisation runs whose traversal ended with flows still changing. It
        // does not stop the run: the results of the last pass are stored all the same.
        if (jc.is_split_opt && !jc.is_split_opt_done && profile_count() < 500) {
            const std::string stars = std::string(6, ' ') + std::string(65, '*');
            std::string name = mod_data::npr <= static_cast<int32_t>(mod_profile::prof_name_a.size())
                                   ? mod_profile::prof_name_a(mod_data::npr)
                                   : std::string();
            mod_writ::line_a(1) = stars;
            mod_writ::line_a(2) = "         FLOW OPTIMIZATION FAILED TO CONVERGE, PROFILE " +
                                  trim(fmt::I(mod_data::npr, 4) + std::string(6, ' ') + fit(name, 16));
            mod_writ::line_a(3) = stars;
            mod_writ::mwr_line(3);
        }
        up.store_out();
        if (mod_data::npr >= nprof || jc.is_quasi_steady_sed) break;
    }
    up.copy_best();
    steady_writers_of(jc).hdf_profile_output(jc);
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT PROFILE ****");
}

// Gives callers outside this file the sized arrays without starting a profile.
void steady_state_ready() { ensure_state(); }

// ---------------------------------------------------------------------------
void prof_ini(job_c& jc, const steady_calls& up) {
    // Order matters here: the flow solve fills q_prof, the reach loop reads it to set reach flows
    // and node flow changes, and the junction loop then works out the shares. The split-flow step
    // at the end builds on all of these.
    ensure_state();
    for (int32_t j = 1; j <= num_junction(); ++j) {
        // A momentum solution or a fallback to energy belongs to one profile's flows, so neither
        // may carry over to the next.
        mod_steady::junction_a(j).is_mom_solved = false;
        mod_steady::junction_a(j).is_use_energy = false;
    }
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::wsprof.size()); ++k) mod_data::wsprof(k).is_ice_res = false;
    md_wsprf(mod_data::wsprof);

    mod_v_q::mvq_init(num_node());
    // Must follow mvq_init, which clears the arrays this solve fills, and precede the reach loop,
    // which reads the solved q_prof.
    if (mod_v_q::is_flow_solve) prof_ini_flow_solve(jc);

    prof_ini_post_date(jc);
    // Navigation dams start the profile from its gate openings; the other structures from
    // their first guesses, unbreached crests and cleared counters.
    nav_dam_prof_ini(mod_data::npr);
    prof_ini_structures(jc);

    // Reach flows from the profile flows of their nodes.
    for (int32_t r = 1; r <= num_reach(); ++r) {
        reach& rc = mod_data::reach(r);
        steady_reach& sr = mod_steady::reach_a(r);
        // Marks the reaches whose flow is searched for by rq: those that start at a storage area
        // and have the flow optimisation switched on. The other reaches keep the flow set below.
        sr.is_q_store = rc.is_store_us && rc.is_store_q_opt;
        sr.is_q_lat = false;  // set below from this model's nodes
        // The profile flow of a node: the flow table's (or the solved flow), not the
        // flow-distribution array that mvq_init has just cleared.
        const bool from_prof = mod_v_q::is_flow_solve || jc.is_split_opt;
        const auto profile_flow = [&](int32_t j) {
            node nd;
            md_node(j, nd);
            return std::pair<float, node>{from_prof ? mod_data::node_a(j).q_prof : nd.q, nd};
        };
        const float q_first = profile_flow(rc.node_first).first;
        // Without a flow solve or a split-flow optimisation the table gives every node its
        // flow, so the reach's flow is known from here on (a 2D area that the reach flows
        // into waits for it in the starting conditions).
        if (!from_prof && is_defined(q_first)) sr.is_q_known = true;
        // sr.q is the trial flow of the reach and rc.q_us the flow at its upstream end; both begin
        // at the flow of the first node.
        sr.q = q_first;
        rc.q_us = q_first;
        float q_prev = 0.0f;
        for (int32_t j = rc.node_first; j <= rc.node_last; ++j) {
            const auto [q, nd] = profile_flow(j);
            // One structure, pump or linked groundwater section is enough to mark the whole reach
            // as having a flow that varies along it.
            if (nd.is_sp_end || nd.is_pump_end || nd.node_type == node_kind::lateral_structure) sr.is_q_lat = true;
            // Groundwater exchange changes the flow along the reach just as structures do.
            if (mod_v_q::is_optimize_gw && gw_section_linked(j)) sr.is_q_lat = true;
            mod_v_q::q_nsec_a(j) = q;
            // Stores the change from the node before, with 0 at the first node because a reach
            // start has no predecessor here. Flows of 100, 100 and 130 give changes of 0, 0 and
            // 30.
            mod_v_q::q_nsec_delta_a(j) = (j != rc.node_first && q != q_prev) ? q - q_prev : 0.0f;
            q_prev = q;
            if (j == rc.node_last) {
                rc.q_ds = q;
                sr.q_ds_ini = q;
                // Flows along the reach are settled only if the reach's own flow is known; with a
                // split-flow optimisation this loop leaves is_q_known as it was.
                sr.is_q_done = sr.is_q_known;
            }
        }
    }
    prof_ini_lateral();
    // Junction flows and shares.
    for (int32_t j = 1; j <= num_junction(); ++j) {
        junction& jn = mod_data::junction(j);
        steady_junction& sj = mod_steady::junction_a(j);
        sj.is_processed = true;
        sj.is_force = false;
        // The five slots are the junction positions that boundary accepts. Clearing them keeps the
        // first water surface of this profile from being compared with one of the profile before.
        for (int k = 1; k <= 5; ++k) jn.wsel_sub_a(k) = undefined;
        sj.is_settled = false;
        float q_us = 0.0f, q_ds = 0.0f;
        // Sums the flows arriving at and leaving the junction from the nodes that border it. The
        // shares are fractions of the leaving flow, or 0 when that sum is 0, which avoids a
        // division by zero.
        for (int32_t k = 1; k <= jn.num_us; ++k) q_us += mod_data::node_a(jn.node_us(k)).q;
        sj.q_total = q_us;
        for (int32_t k = 1; k <= jn.num_ds; ++k) q_ds += mod_data::node_a(jn.node_ds(k)).q;
        for (int32_t k = 1; k <= jn.num_ds; ++k)
            sj.share(k) = q_ds != 0.0f ? mod_data::node_a(jn.node_ds(k)).q / q_ds : 0.0f;
        // A difference of more than 0.01 between arriving and leaving flow is booked as a local
        // flow change at the downstream nodes, in proportion to their shares. With 90 arriving and
        // 60 and 40 leaving, the shares are 0.6 and 0.4 and the changes 6 and 4.
        if (!near(q_us, q_ds, 0.01f))
            for (int32_t k = 1; k <= jn.num_ds; ++k)
                mod_v_q::q_nsec_delta_a(jn.node_ds(k)) = sj.share(k) * (q_ds - q_us);
    }
    // Comes after the reach and junction loops, so it works with the flows, flow changes and
    // shares of this profile.
    if (jc.is_split_opt) net_v_q(jc, mod_steady::work().net);
    if (mod_cal::is_mann_cal_sn) mann_cal_prof_reset(mod_data::npr);
    up.store_qvx_zero();
}

// ---------------------------------------------------------------------------
void prof_ini_flow_solve(job_c& jc) {
    // Solves the node flows in three stages: gather the inflow at each node, give starting flows
    // to reaches with an outside source, then carry flows downstream through reaches and junctions
    // until nothing moves. The results go to q and q_prof of the nodes.
    const int32_t p = std::max(jc.npr, 1);
    const int32_t nn = num_node();
    auto& q_nsec = mod_v_q::q_nsec_a;
    auto& q_delta = mod_v_q::q_nsec_delta_a;
    const bool is_series = mod_data::is_q1d && false;  // the sediment-series switch has no source yet

    // node -> flow-change location of this profile
    Array1<int32_t> loc;
    loc.allocate_fill(1, std::max(nn, 1), 0);
    const int32_t nq = p <= static_cast<int32_t>(mod_data::q_num_a.size()) ? mod_data::q_num_a(p) : 0;
    if (!is_series)
        for (int32_t k = 1; k <= nq && k <= mod_data::q_node_a.ubound(1); ++k) {
            const int32_t n = mod_data::q_node_a(k, p);
            // Stores the row number and not the flow, so that table_flow can read the value for
            // the profile. If a node is listed twice, the later row wins.
            if (n >= 1 && n <= nn) loc(n) = k;
        }
    const auto add_at = [&](int32_t n, float v) {
        // Contributions add up at a node, and a node number outside the model is ignored.
        if (n >= 1 && n <= nn) q_delta(n) += v;
    };
    for (int32_t h = 1; h <= static_cast<int32_t>(mod_un_data::hydro_a.size()); ++h) {
        const hydro& hy = mod_un_data::hydro_a(h);
        if (!hy.is_flow || hy.num_pt < 1 || hy.node < 1 || hy.node > nn) continue;
        // Past the end of a series its last value is held, so profile 5 of a three-point series
        // uses point 3. The value is assigned, not added; the lateral inflows below are added on
        // top, so this loop has to run first.
        q_delta(hy.node) = hy.flow_a(std::min(p, hy.num_pt));
    }
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_un_data::hydro_lat_a.size()); ++k) {
        const hydro_lat& l = mod_un_data::hydro_lat_a(k);
        if (l.num_pt < 1 || l.is_store) continue;
        const float ql = l.flow_a(std::min(p, l.num_pt));
        if (l.is_uniform) {
            // The inflow of each segment enters at the node of the section after it.
            const auto seg_len = [&](int32_t ics) {
                const int32_t n = mod_tepo::ics2node(ics);
                return l.is_length_left ? mod_data::node_a(n).len_lob : mod_data::node_a(n).len_ch;
            };
            float total = 0.0f;
            // The first pass over the segments finds the total length, which the second pass needs
            // as the divisor of the shares.
            for (int32_t ics = l.ics; ics <= l.ics_ds; ++ics) total += seg_len(ics);
            // Written as a negated test so that a NaN length also ends up as a point inflow
            // instead of spreading through the division.
            if (!(total > 0.0f)) {
                add_at(l.node, ql);  // no length to spread over: a point inflow
                continue;
            }
            // Each segment receives its part by length. An inflow of 30 over segments of 100 and
            // 200 puts 10 at the second section and 20 at the third. The bounds test guards the
            // look-up of the section after the last segment.
            for (int32_t ics = l.ics; ics <= l.ics_ds; ++ics)
                if (ics + 1 <= mod_tepo::ics2node.ubound()) add_at(mod_tepo::ics2node(ics + 1), ql * seg_len(ics) / total);
        } else if (jc.is_icond && l.ics >= 1 && l.ics + 1 <= mod_tepo::ics2node.ubound()) {
            // For initial conditions the point inflow enters at the section after the given one,
            // provided that section exists in the map; otherwise it enters at the inflow's own
            // node.
            add_at(mod_tepo::ics2node(l.ics + 1), ql);
        } else {
            add_at(l.node, ql);
        }
    }
    if (!is_series)
        for (int32_t n = 1; n <= nn; ++n) {
            const float qt = table_flow(n, p, loc);
            // A positive table flow is the absolute flow at the node, so the inflows collected
            // there are dropped. Had they stayed, they would be counted on top of a value that
            // already stands for the total.
            if (qt > 0.0f && is_defined(qt)) q_delta(n) = 0.0f;
        }

    // reach starts
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const reach& rc = mod_data::reach(r);
        steady_reach& sr = mod_steady::reach_a(r);
        const int32_t n = rc.node_first;
        const float qt = table_flow(n, p, loc);
        // The table has priority; without a positive entry the inflow collected at the node is the
        // starting flow.
        const float q_first = (qt > 0.0f && is_defined(qt)) ? qt : q_delta(n);
        if (rc.is_store_us) {
            sr.is_pending = false;
            q_nsec(n) = q_first;
            // A storage area provides no flow of its own, so the reach needs a positive one from
            // the table or a hydrograph. Without it the run stops with an error, unless the reach
            // is marked is_us_2d_exempt.
            if (q_first > 0.0f && is_defined(q_first)) {
                sr.is_q_known = sr.is_pending = true;
                mod_data::reach(r).q_us = q_first;
            } else if (!sr.is_us_2d_exempt) {
                mod_writ::line_a(1) = "FONT= RED LARGE";
                mod_writ::line_a(2) = " ";
                mod_writ::line_a(3) = "ERROR with Initial Flow for Reach";
                mod_writ::mwr_l_all(3);
                mod_writ::error_stop(std::vector<std::string>{
                    "FONT= RED", " ", "The program cannot figure out an Initial Flow condition for",
                    trim(rc.river_name) + " " + trim(rc.reach_name) + "  because the upstream end of this reach",
                    "is directly connected to a storage area.  Please enter ",
                    "an Initial Conditions Flow for this reach in the Unsteady Flow Data editor"});
            }
        } else if (rc.is_ext_us) {
            // An external end takes its starting flow as it is, 0 included, and becomes pending at
            // once. Reaches fed by a junction get their flow in the propagation below.
            q_nsec(n) = q_first;
            sr.is_q_known = sr.is_pending = true;
            mod_data::reach(r).q_us = q_first;
        }
        sr.is_q_done = sr.is_q_propagated = false;
    }
    // Reopens the junctions so that the propagation handles each one once, after its upstream
    // reaches are done.
    for (int32_t j = 1; j <= num_junction(); ++j) mod_steady::junction_a(j).is_processed = false;

    // propagation through reaches and junctions
    for (int pass = 0; pass <= num_reach() + num_junction() + 1; ++pass) {
        bool moved = false;
        for (int32_t r = 1; r <= num_reach(); ++r) {
            const reach& rc = mod_data::reach(r);
            steady_reach& sr = mod_steady::reach_a(r);
            // Takes reaches whose upstream flow is set but not yet carried down; clearing
            // is_pending afterwards keeps them from being handled twice.
            if (!sr.is_q_known || !sr.is_pending) continue;
            float q = mod_data::reach(r).q_us;
            for (int32_t n = rc.node_first; n <= rc.node_last; ++n) {
                const float qt = table_flow(n, p, loc);
                if (n != rc.node_first) {
                    // The inflow is added from the second node on, because q_us already stands for
                    // the flow at the first. Outside is_q1d runs the sum is held at 0.0001 or
                    // more, so withdrawals cannot bring it to zero or below.
                    q += q_delta(n);
                    if (!mod_data::is_q1d) q = std::max(q, 0.0001f);
                }
                // A table flow replaces the running sum and is what the next nodes build on.
                // Starting at 100 with an inflow of 20 gives 120; a table value of 150 at the next
                // node makes it 150 from there down.
                if (is_defined(qt) && qt > 0.0f) q = qt;
                q_nsec(n) = q;
            }
            sr.q = mod_data::reach(r).q_us;
            mod_data::reach(r).q_ds = q;
            sr.is_q_done = sr.is_q_propagated = true;
            sr.is_pending = false;
            moved = true;
        }
        for (int32_t j = 1; j <= num_junction(); ++j) {
            steady_junction& sj = mod_steady::junction_a(j);
            const junction& jn = mod_data::junction(j);
            if (sj.is_processed) continue;
            bool ready = true;
            float total = 0.0f;
            for (int32_t k = 1; k <= jn.num_us; ++k) {
                const int32_t r = jn.reach_us(k);
                // The junction waits until every reach above it has its downstream flow, as a
                // partial sum would send too little water on.
                if (r < 1 || r > num_reach() || !mod_steady::reach_a(r).is_q_done) {
                    ready = false;
                    break;
                }
                total += mod_data::reach(r).q_ds;
            }
            if (!ready) continue;
            // The flow is divided equally at first: 300 arriving at a junction with two downstream
            // reaches gives 150 to each. The split-flow optimisation may change these shares
            // later.
            const float share = jn.num_ds > 0 ? 1.0f / static_cast<float>(jn.num_ds) : 0.0f;
            for (int32_t k = 1; k <= jn.num_ds; ++k) {
                sj.share(k) = share;
                const int32_t r = jn.reach_ds(k);
                if (r < 1 || r > num_reach()) continue;
                steady_reach& sr = mod_steady::reach_a(r);
                mod_data::reach(r).q_us = share * total;
                // Pending makes the next pass carry this flow down the reach.
                sr.is_q_known = sr.is_pending = true;
            }
            sj.is_processed = true;
            moved = true;
        }
        if (!moved) break;
    }
    const int32_t last = num_reach() >= 1 ? mod_data::reach(num_reach()).node_last : 0;
    for (int32_t n = 1; n <= std::min(last, nn); ++n) {
        // Both fields are written: prof_ini reads q_prof when a flow solve is active, while its
        // junction sums read q.
        mod_data::node_a(n).q_prof = q_nsec(n);
        mod_data::node_a(n).q = q_nsec(n);
    }
}

// ---------------------------------------------------------------------------
bool reach_q(job_c& /*jc*/, bool is_reset, bool is_last) {
    // The reset call opens the search at the start of a traversal; later calls move each optimised
    // reach by one trial flow and return whether they had all reached their target energy.
    if (is_reset) {
        for (int32_t r = 1; r <= num_reach(); ++r) {
            steady_reach& sr = mod_steady::reach_a(r);
            const reach& rc = mod_data::reach(r);
            // The bracket starts open: undefined as the upper flow is larger than any real trial,
            // and rq recognises it by its 1.0e38 test. A lower flow of 0 means that no lower bound
            // has been found yet.
            sr.q_max = undefined;
            sr.eg_max = undefined;
            sr.eg_min = -undefined;
            sr.q_min = 0.0f;
            sr.n_high = sr.n_low = 0;
            sr.eg_tol = 0.02f;
            if (sr.is_q_store && rc.store_us >= 1 && rc.store_us <= static_cast<int32_t>(mod_data::store_a.size()))
                sr.eg_k = mod_data::store_a(rc.store_us).wsel;
            sr.q = mod_data::node_a(rc.node_first).q;
        }
        return true;
    }
    bool all = true;
    for (int32_t r = 1; r <= num_reach(); ++r)
        if (mod_steady::reach_a(r).is_q_store) rq(r, all, is_last);
    return all;
}

void rq(int32_t r, bool& all_converged, bool is_last) {
    steady_reach& sr = mod_steady::reach_a(r);
    // k is the target energy and c the energy computed at the upstream end, which boundary stores
    // in eg_c. Too much energy means too much flow, so the flow is lowered when c exceeds k and
    // raised otherwise, within a bracket of the best trials on either side.
    const float k = sr.eg_k, c = sr.eg_c;
    float q = sr.q;
    // The tolerance decides the convergence flag and, on the last call, whether to leave the flow
    // as computed. It does not stop the step below: a reach within tolerance is still adjusted.
    if (std::fabs(k - c) > sr.eg_tol) {
        all_converged = false;
        if (is_last) {
            // warning 101 at the reach's upstream section goes with the steady results file
            return;
        }
    }
    const auto interp = [&] {
        // Linear interpolation for the flow that gives energy k. With flows 100 and 200 at
        // energies 10 and 12 and a target of 10.5, the result is 125. Equal energies would divide
        // by zero, so the midpoint is taken instead.
        if (sr.eg_max == sr.eg_min) return 0.5f * (sr.q_max + sr.q_min);
        return sr.q_min + (k - sr.eg_min) * (sr.q_max - sr.q_min) / (sr.eg_max - sr.eg_min);
    };
    if (c > k) {
        // Counts trials in a row on the high side; a long run means the bracket closes from one
        // side only, and the steps below react to that.
        sr.n_high += 1;
        sr.n_low = 0;
        // The trial tightens the upper bound only if it is below the present one, and flow and
        // energy are replaced together so that interp uses a matching pair.
        if (q < sr.q_max) {
            sr.q_max = q;
            sr.eg_max = c;
        }
        if (sr.q_min <= 0.0f) {
            // Without a lower bound the flow is reduced by growing factors until the energy falls
            // to the target or below: 140 becomes 100 on the first high trial, then 100 is divided
            // by 1.96.
            q = q / std::pow(1.4f, static_cast<float>(sr.n_high));
        } else {
            const float q_int = interp(), q_ave = 0.5f * (sr.q_max + sr.q_min);
            // The first high trial takes the interpolated flow but stays at least 30 percent of
            // the bracket above its lower end. With a bracket of 100 to 200 and an interpolated
            // 125, the trial is 130. The second leans to the midpoint and the third is held to at
            // most that 30 percent point.
            if (sr.n_high == 1) q = std::max(q_int, 0.7f * sr.q_min + 0.3f * sr.q_max);
            else if (sr.n_high == 2) q = 0.3f * q_int + 0.7f * q_ave;
            else if (sr.n_high == 3) q = std::min(0.3f * sr.q_max + 0.7f * sr.q_min, q_int);
            else {
                // The fourth high trial tests the lower bound itself. From the fifth on the bound
                // is first pushed down, by 0.8, then 0.64 and so on, because the upstream energies
                // may have shifted since it was found and the bracket may no longer hold the
                // answer.
                if (sr.n_high >= 5) sr.q_min *= std::pow(0.8f, static_cast<float>(sr.n_high - 4));
                q = sr.q_min;
            }
        }
    } else {
        // The mirror image of the branch above, also taken when c equals k.
        sr.n_low += 1;
        sr.n_high = 0;
        if (q > sr.q_min) {
            sr.q_min = q;
            sr.eg_min = c;
        }
        // The upper bound is still undefined, so the flow grows by 1.4, then 1.96 and so on until
        // a trial comes out too high.
        if (sr.q_max > 1.0e38f) {
            q = q * std::pow(1.4f, static_cast<float>(sr.n_low));
        } else {
            const float q_int = interp(), q_ave = 0.5f * (sr.q_max + sr.q_min);
            if (sr.n_low == 1) q = std::min(q_int, 0.7f * sr.q_max + 0.3f * sr.q_min);
            else if (sr.n_low == 2) q = 0.3f * q_int + 0.7f * q_ave;
            else if (sr.n_low == 3) q = std::max(0.7f * sr.q_max + 0.3f * sr.q_min, q_int);
            else {
                // Raises the upper bound by 1.2, then 1.44 and so on, for the same reason as the
                // lowered bound above.
                if (sr.n_low >= 5) sr.q_max *= std::pow(1.2f, static_cast<float>(sr.n_low - 4));
                q = sr.q_max;
            }
        }
    }
    sr.q = q;
}

// ---------------------------------------------------------------------------
void boundary(float ws_tol, int32_t r, job_c& jc, net_rec& net) {
    // Compares the end of a computed reach with the previous pass and reopens the neighbours that
    // started from the old value. Clearing net.is_finished is what makes network go round again.
    // Differences up to twice the water surface tolerance count as settled.
    const float t2 = 2.0f * ws_tol;
    reach& rc = mod_data::reach(r);
    steady_reach& sr = mod_steady::reach_a(r);
    const bool jct_us = !rc.is_ext_us && !rc.is_store_us && rc.jct_us >= 1 && rc.jct_us <= num_junction();
    const bool jct_ds = !rc.is_ext_ds && !rc.is_store_ds && rc.jct_ds >= 1 && rc.jct_ds <= num_junction();
    if (!jc.is_subcritical) {
        // Read from the flag that network clears just before it computes the reach, so it speaks
        // for this reach alone.
        sr.is_sup_ctrl = mod_data::wsprof.size() >= 1 && mod_data::wsprof(1).is_sup_found;
        if (jct_ds && net.is_continue && rc.jct_ds_pos >= 1 && rc.jct_ds_pos <= 5)
            mod_data::junction(rc.jct_ds).wsel_sup_a(rc.jct_ds_pos) = net.ws;
        // The first pass has no earlier value to compare with, so it records the surface and
        // leaves the neighbours alone.
        if (net.is_first_pass) {
            if (net.is_continue) {
                sr.ws_ds = net.ws;
                rc.wsel_ds_sup = net.ws;
            }
            return;
        }
        if (std::fabs(sr.ws_ds - net.ws) > t2 && net.is_continue) {
            sr.ws_ds = net.ws;
            rc.wsel_ds_sup = net.ws;
            if (jct_ds) {
                const junction& jn = mod_data::junction(rc.jct_ds);
                net.is_finished = false;
                mod_steady::junction_a(rc.jct_ds).is_mom_solved = false;
                // Without is_multi_ds just the first downstream reach is reopened.
                const int32_t n = jn.is_multi_ds ? jn.num_ds : std::min<int32_t>(jn.num_ds, 1);
                for (int32_t k = 1; k <= n; ++k) {
                    const int32_t d = jn.reach_ds(k);
                    if (d < 1 || d > num_reach()) continue;
                    steady_reach& sd = mod_steady::reach_a(d);
                    sd.is_done_sup = false;
                    // A downstream reach under supercritical control must also repeat its
                    // subcritical pass, since its control may change with the new starting
                    // surface.
                    if (sd.is_sup_ctrl) {
                        sd.is_done_sub = false;
                        net.is_redo = true;
                    }
                }
            }
        }
        return;
    }
    sr.is_sup_ctrl = false;
    if (jct_us && net.is_continue && rc.jct_us_pos >= 1 && rc.jct_us_pos <= 5) {
        junction& jn = mod_data::junction(rc.jct_us);
        const int32_t pos = rc.jct_us_pos;
        // The old value is kept before the new one overwrites it, so the test below can tell
        // whether the junction still moves.
        jn.wsel_sub_prev_a(pos) = jn.wsel_sub_a(pos);
        jn.wsel_sub_a(pos) = net.ws;
        if (!near(jn.wsel_sub_prev_a(pos), jn.wsel_sub_a(pos), t2)) mod_steady::junction_a(rc.jct_us).is_settled = false;
    }
    sr.is_pending = false;
    // In mixed flow a subcritical pass is never the last, because the supercritical pass has yet
    // to follow.
    if (jc.is_mixflow) net.is_finished = false;
    sr.is_done_sup = false;
    if (net.is_first_pass) {
        sr.eg_c = net.eg;
        sr.ws_us = net.ws;
        rc.wsel_us_sub = net.ws;
        sr.is_pending = true;
        sr.is_done_sup = false;
        return;
    }
    if (std::fabs(sr.ws_us - net.ws) > t2 && net.is_continue) {
        if (jct_us) {
            const junction& jn = mod_data::junction(rc.jct_us);
            steady_junction& sj = mod_steady::junction_a(rc.jct_us);
            net.is_finished = false;
            sr.is_done_sup = false;
            // A junction marked is_keep_us keeps its upstream reaches as they are; otherwise they
            // started from a surface that has now changed and must be computed again.
            if (!sj.is_keep_us) {
                sr.is_pending = true;
                sj.is_mom_solved = false;
                const int32_t n = jn.is_multi_us ? jn.num_us : std::min<int32_t>(jn.num_us, 1);
                for (int32_t k = 1; k <= n; ++k) {
                    const int32_t u = jn.reach_us(k);
                    if (u < 1 || u > num_reach()) continue;
                    mod_steady::reach_a(u).is_done_sub = false;
                    mod_steady::reach_a(u).is_done_sup = false;
                }
            }
        } else if (sr.ws_us - t2 > net.ws) {
            // At an end without a junction no other reach depends on the surface, so just a drop
            // by more than the tolerance asks for another pass; a rise does not.
            net.is_finished = false;
            sr.is_pending = true;
            sr.is_done_sup = false;
        }
        sr.ws_us = net.ws;
        rc.wsel_us_sub = net.ws;
    }
    // Hands the computed energy to rq, which compares it with the storage area's stage.
    sr.eg_c = net.eg;
}

// ---------------------------------------------------------------------------
namespace {

// Connection sums of storage area s over the reach ends that start at it (the
// upstream node of their reach): sum |Q| and sum |Q| WS of the selected water surfaces;
// false when no such end has a water surface.
// The reach records name these ends whether or not the run's connection lists are set up.
bool store_sums(int32_t s, double& sum_q, double& sum_qws) {
    sum_q = sum_qws = 0.0;
    bool any = false;
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const reach& rc = mod_data::reach(r);
        if (!rc.is_store_us || rc.store_us != s) continue;
        const int32_t n = rc.node_first;
        if (n < 1 || n > num_node()) continue;
        const node& nd = mod_data::node_a(n);
        const int32_t nxs = nd.nxs;
        if (nxs < 1 || nxs > static_cast<int32_t>(mod_data::wsprof.size())) continue;
        const float ws = mod_data::wsprof(nxs).wsel;
        // A section whose surface has not been computed yet would distort the sums, so it is left
        // out.
        if (!is_defined(ws)) continue;
        any = true;
        // The flow enters by magnitude, so a reversed flow still adds weight. A reach end with a
        // surface but no flow makes the result true with a zero sum, which net_store_un tells
        // apart from having no surface.
        sum_q += std::fabs(nd.q);
        sum_qws += std::fabs(nd.q) * ws;
    }
    return any;
}

void set_store_wsel(int32_t s, float wsel, int32_t npr) {
    mod_data::store_a(s).wsel = wsel;
    auto& prof = mod_profile::store_wsel_prof_a;
    // The stage is set in any case; the per-profile table is written only if it exists and both
    // indices lie within its bounds.
    if (prof.size() > 0 && npr >= prof.lbound(1) && npr <= prof.ubound(1) && s >= prof.lbound(2) && s <= prof.ubound(2))
        prof(npr, s) = wsel;
}

// The stage of node ns's own rating curve at the node's flow, when the node is one of the
// rating-curve sections and its flow is above 0 and defined; otherwise undefined.
float rating_start_stage(int32_t ns) {
    if (!mod_misc::is_rating_xsec || ns < 1 || ns > num_node()) return undefined;
    const node& nd = mod_data::node_a(ns);
    if (!(nd.q > 0.0f && nd.q < defined_limit)) return undefined;
    bool listed = false;
    const int32_t n_list = std::min<int32_t>(mod_misc::num_nsec_rating, mod_misc::nsec_rating_pt_a.ubound());
    for (int32_t k = 1; k <= n_list; ++k) listed = listed || mod_misc::nsec_rating_pt_a(k) == ns;
    if (!listed || nd.nxs < 1 || nd.nxs > mod_data::in_rc_pt_a.ubound()) return undefined;
    const int32_t k = mod_data::in_rc_pt_a(nd.nxs);
    // Both look-ups are checked, from section to curve number and from number to curve, so a
    // section without a curve gives undefined and the caller can postpone the reach.
    if (k < 1 || k > mod_data::in_rc_a.ubound()) return undefined;
    const in_rc& rc = mod_data::in_rc_a(k);
    if (rc.num < 1) return undefined;
    int pos = 1;
    float z = undefined;
    aray_int(rc.q.data(), rc.el.data(), rc.num, nd.q, pos, z);
    return z;
}

}  // namespace

void net_store_un(steady_work& w, job_c& jc) {
    Array1<bool>& found = w.store_found;
    const int32_t ns = static_cast<int32_t>(mod_data::store_a.size());
    if (static_cast<int32_t>(found.size()) != ns) found.allocate_fill(1, ns, false);
    for (int32_t s = 1; s <= ns; ++s) {
        store& st = mod_data::store_a(s);
        // Stages that were given by the user's data and not marked as default are left alone.
        if (!st.is_wsel_default) continue;
        double sq = 0.0, sqw = 0.0;
        if (!store_sums(s, sq, sqw)) continue;
        // The stage is the flow-weighted mean of the connected surfaces: flows of 100 and 300 at
        // stages 10 and 12 give 11.5. When the surfaces are known but carry no flow, the lowest
        // elevation of the area is used.
        const float wsel = sq > 0.0 ? static_cast<float>(sqw / sq) : st.el_min;
        // Tells net_store_conn_un that this area already has its stage.
        found(s) = true;
        set_store_wsel(s, wsel, jc.npr);
    }
}

void net_store_conn_un(steady_work& w, job_c& jc) {
    Array1<bool>& found = w.store_found;
    const int32_t ns = static_cast<int32_t>(mod_data::store_a.size());
    if (static_cast<int32_t>(found.size()) != ns) found.allocate_fill(1, ns, false);
    // Handles areas still without a stage after net_store_un. The trials end as soon as one of
    // them places no further area, with 21 as the upper limit.
    for (int trial = 1; trial <= 21; ++trial) {
        bool any_found = false;
        for (int32_t s = 1; s <= ns; ++s) {
            store& st = mod_data::store_a(s);
            if (!st.is_wsel_default || found(s)) continue;
            double sq = 0.0, sqw = 0.0;
            // The returned flag is not needed: the sums are zero when no reach end has a surface,
            // and the test below asks for a positive flow.
            store_sums(s, sq, sqw);
            if (sq > 0.0) {
                found(s) = true;
                any_found = true;
                set_store_wsel(s, static_cast<float>(sqw / sq), jc.npr);
            }
        }
        // Runs in the closing trial as well, so the connections see the final stages before the
        // loop ends.
        sp_conn(w, jc);
        if (!any_found) break;
    }
}

// ---------------------------------------------------------------------------
void network(job_c& jc) { network(mod_steady::work(), jc); }

// Repeats passes over the reaches until a pass leaves is_finished set. A pass computes the open
// reaches, lets boundary reopen neighbours whose start has changed, and then adjusts flows, gates,
// pumps and calibration; a change there reopens the whole network.
void network(steady_work& w, job_c& jc) {
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, std::string(8, ' ') + "**** NETWORK ****" + std::string(11, ' ') + "LOOP THROUGH EACH REACH");
    net_rec& net = w.net;
    net = net_rec{};
    ice_network_setup(jc);
    net.is_first_pass = true;
    ice_network_reset();
    bool is_last = false;
    const int32_t nr = num_reach();
    for (int32_t r = 1; r <= nr; ++r) {
        steady_reach& sr = mod_steady::reach_a(r);
        // The done flags are what makes compute_reach skip a reach, so flags left from the last
        // profile would leave its old water surfaces standing.
        sr.is_sup_ctrl = sr.is_done_sup = sr.is_done_sub = sr.is_pending = sr.is_q_propagated = false;
        sr.is_computed = false;  // set again by this traversal
    }
    // Mixed flow begins subcritical and then alternates; the flag in jc is shared with the
    // routines called here.
    if (jc.is_mixflow) jc.is_subcritical = true;
    int iter = 0;
    // The two resets clear the search state of the junction splits and storage reaches, which must
    // not carry brackets over from another profile's flows.
    split_q(w, jc, true, false);
    reach_q(jc, true, false);
    bool first_store_pass = mod_storage::is_store_wsel_init;
    const float ws_tol = mod_data::sstep_i_sav.w3;
    bool flows_changing = false;
    int passes = 0;
    std::vector<int32_t> todo, later;  // reaches of a pass still to compute, and those that wait
    while (!net.is_finished) {
        if (++passes > pass_limit) {
            mod_writ::line_a(1) = "The steady profile did not settle after " + std::to_string(pass_limit) +
                                  " passes over the network; the last pass is kept.";
            mod_writ::mwr_l_all(1);
            break;
        }
        const bool sub_pass = jc.is_subcritical;
        // In mixed flow a subcritical pass and the supercritical pass after it count as one
        // iteration, so the limits below apply to pairs.
        if (!jc.is_mixflow || sub_pass) ++iter;
        // Flows are not adjusted between the two halves of a mixed-flow pair; the supercritical
        // half must use the same flows.
        const bool skip_opt = jc.is_mixflow && sub_pass;
        if (jc.log_level > 2) {
            steady_trace(jc, 2, "");
            steady_trace(jc, 2, "FLOW IS SUBCRITICAL? " + fmt::L(sub_pass, 3));
        }
        // Assumes success; boundary and the steps after the reach loop clear the flag when
        // something has to be repeated.
        net.is_finished = true;
        flows_changing = false;
        const auto compute_reach = [&](int32_t r) {
            steady_reach& sr = mod_steady::reach_a(r);
            if (jc.is_icond && sr.is_ds_2d && !is_defined(sr.ws_ds_2d)) {
                // Without a stage from the area, a last section with its own rating curve
                // gives the reach its start: the curve's stage at the section's flow.
                const float z = rating_start_stage(mod_data::reach(r).node_last);
                if (!is_defined(z)) {
                    // The initial conditions are marked incomplete and the reach stays open, so it
                    // can be computed once its stage is known.
                    mod_un_con::is_icond_all_done = false;
                    return;
                }
                sr.ws_ds_2d = z;
            }
            if (jc.is_icond && sr.is_us_2d && !sr.is_q_known) return;
            sr.is_computed = true;
            // Cleared here so that boundary does not take supercritical control from the reach
            // computed before.
            if (mod_data::wsprof.size() >= 1) mod_data::wsprof(1).is_sup_found = false;
            if (sub_pass) {
                // Skips a reach that is still valid from an earlier pass; boundary reopens it by
                // clearing this flag.
                if (sr.is_done_sub) return;
                sr.is_done_sub = true;
            } else {
                if (sr.is_done_sup) return;
                sr.is_done_sup = true;
            }
            if (jc.log_level > 0) {
                steady_trace(jc, 0, "");
                steady_trace(jc, 0, "REACH # " + fmt::I(r, 3));
            }
            md_job_c(jc);
            const reach_walk walk = net_strt(w, r, jc, net, w.s, w.known, w.calc);
            // net_strt sets the starting section, so the backwater steps begin one node further
            // on. A reach with a single node has nothing to step through and its start is also its
            // result.
            if (walk.first != walk.last) {
                int32_t ns = walk.first + walk.step;
                bckwtr(w, ns, walk.last, walk.step, jc, net, w.s, w.known, w.calc);
            } else {
                net.is_continue = true;
                net.eg = w.calc.eg;
                net.ws = w.calc.wsel;
            }
            if (jc.is_icond && sr.is_us_2d) sr.ws_us_2d = w.calc.wsel;
            boundary(ws_tol, r, jc, net);
        };
        // Reaches in pass order. A reach that starts at a junction whose reaches on the
        // known side are not yet computed in this pass waits until they are, so that a
        // network numbered out of flow order still starts every reach from computed
        // water surfaces; a numbering in network order is computed in pass order.
        todo.clear();
        // Subcritical passes run from the last reach to the first, supercritical ones from the
        // first to the last.
        for (int32_t k = 1; k <= nr; ++k) todo.push_back(sub_pass ? nr - k + 1 : k);
        while (!todo.empty()) {
            later.clear();
            for (int32_t r : todo) {
                if (known_side_ready(r, sub_pass)) compute_reach(r);
                else later.push_back(r);
            }
            // No reach was ready, so the rest wait for each other or for a reach that could not be
            // computed. They are computed in pass order to keep the loop from running forever.
            if (later.size() == todo.size()) {
                for (int32_t r : later) compute_reach(r);  // a loop of junctions: pass order
                break;
            }
            todo.swap(later);
        }
        if (ice_network_active()) {
            // new jam thicknesses, then every reach again with them
            ice_network_pass(jc);
            net.is_finished = false;
            // Only the subcritical flag is cleared, so that regime is repeated with the new ice
            // thickness.
            for (int32_t r = 1; r <= nr; ++r) mod_steady::reach_a(r).is_done_sub = false;
        } else if (jc.is_mixflow) {
            if (sub_pass) {
                net.is_finished = false;
                jc.is_subcritical = false;
                mod_writ::mwr_descr("   Computing supercritical profile");
            } else {
                net.is_first_pass = false;
                // Eight pairs of passes are the limit for mixed flow, though the flow optimisation
                // below can still ask for more.
                if (iter >= 8) net.is_finished = true;
                // Set back even when the traversal ends here, so mixed flow finishes with the flag
                // as it began.
                jc.is_subcritical = true;
                if (!net.is_finished) mod_writ::mwr_descr("   Recomputing to subcritical profile");
            }
        }
        gw_sum_a();
        // Tells the optimisers that no further pass will follow for their sake, so that rq, for
        // one, leaves an unconverged flow unchanged and in step with the computed surface.
        is_last = iter > flow_opt_max_iter;
        if (!skip_opt) {
            // Waits out the first storage pass, because the storage stages that rq aims at are set
            // only after it.
            if (jc.is_split_opt && !first_store_pass) {
                mod_split::iter = iter;
                if (num_junction() > 0 && !split_q(w, jc, false, is_last)) flows_changing = true;
                if (!reach_q(jc, false, is_last)) flows_changing = true;
            }
            if (jc.is_lw && jc.is_split_opt && !lw_q_t(jc, is_last)) flows_changing = true;
            // The order of the tests matters: the gates are solved whenever inline structures are
            // present, but an unfinished solution asks for another pass only under split-flow
            // optimisation.
            if (jc.is_iw && !jc.is_unsteady && !m_nav_dam(jc, iter, is_last, w.s.flags) && jc.is_split_opt)
                flows_changing = true;
            if (jc.is_pump && !pump(jc, is_last)) flows_changing = true;
            if (jc.is_conn && !sp_conn(w, jc)) flows_changing = true;
            if (mod_v_q::is_optimize_gw && !m_gw(jc, is_last, w.s.flags)) flows_changing = true;
            if (mod_cal::is_mann_cal_sn && iter < mann_cal_pass_max()) net_mann_cal(jc, net.is_finished);
        }
        // Beyond iteration 30 no further repeat is made, but flows_changing stays true. That is
        // how the message about failed convergence in profile comes about.
        if (flows_changing && iter <= flow_opt_max_iter && !first_store_pass) {
            const std::string it = fmt::I(iter, 4) + std::string(4, ' ');
            mod_writ::mwr_descr(" Split flow optimization, iteration " + it);
            if (jc.is_unsteady) {
                mod_writ::line_a(1) = " Initial Backwater, Split flow optimization, iteration " + it;
                mod_writ::mwr_line(1);
            }
            // The new flows must reach the nodes before the reaches are reopened and computed with
            // them.
            net_v_q(jc, net);
            net.is_finished = false;
            for (int32_t r = 1; r <= nr; ++r) mod_steady::reach_a(r).is_done_sub = mod_steady::reach_a(r).is_done_sup = false;
        }
        if (mod_cal::is_mann_cal_sn && iter <= mann_cal_pass_max())
            mod_writ::mwr_descr(" Manning's n calibration, iteration " + fmt::I(iter, 4) + std::string(4, ' '));
        if (mod_storage::is_store_wsel_init) {
            // Refreshes the default stages after each pass. After the first one the whole network
            // is computed again, because it ran without these stages.
            net_store_un(w, jc);
            if (first_store_pass) {
                first_store_pass = false;
                net.is_finished = false;
                for (int32_t r = 1; r <= nr; ++r)
                    mod_steady::reach_a(r).is_done_sub = mod_steady::reach_a(r).is_done_sup = false;
            }
        }
    }
    if (mod_storage::is_store_wsel_init) net_store_conn_un(w, jc);
    // True when the last pass left no flow to adjust; profile checks it after the return.
    jc.is_split_opt_done = !flows_changing;
    // Every node block of the profile is written: cumulative volumes and travel times.
    steady_writers_of(jc).volumes(jc);
    steady_trace(jc, 2, "");
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT NETWORK ****");
    steady_trace(jc, 2, "");
}

// ---------------------------------------------------------------------------
void network_un_out(const job_c& jc) {
    // Prints only if both print switches are on and the output unit is valid and open.
    if (!mod_un_con::is_bco_print || !mod_un_con::is_parameter_print || jc.unit_out <= 0 || !units::is_open(jc.unit_out))
        return;
    const int u = jc.unit_out;
    units::write_line(u, "");
    units::write_line(u, " Initial Flow Distribution");
    units::write_line(u, "");
    units::write_line(u, "RIVER NAME" + std::string(5, ' ') + "REACH NAME" + " " + "RIVER STATION" + std::string(7, ' ') +
                             "FLOW");
    for (int32_t r = 1; r <= num_reach(); ++r) {
        const reach& rc = mod_data::reach(r);
        float q_prev = 0.0f;
        for (int32_t n = rc.node_first; n <= rc.node_last; ++n) {
            const node& nd = mod_data::node_a(n);
            // A row is written where the flow differs from the node before, so flows of 100, 100
            // and 130 give two rows. The comparison starts from 0 in each reach, which leaves out
            // leading nodes with no flow.
            if (nd.q != q_prev)
                units::write_line(u, fit(rc.river_name, 16) + " " + fit(rc.reach_name, 16) + " " + fit(nd.rs_text, 8) +
                                         " " + fmt::F(nd.q * mod_data::si_cfs, 10, 2));
            q_prev = nd.q;
        }
    }
}

}  // namespace wep
