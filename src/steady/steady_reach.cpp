// Reach backwater: the profile of one reach, node by node.
#include "steady/steady_reach.h"

#include <cmath>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/energy_losses.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "steady/steady_groundwater.h"
#include "hydraulics/steady_friction.h"
#include "steady/steady_mixed.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"
#include "services/array_tables.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/xs_tables.h"
#include "steady/profile_records.h"
#include "structures/structure_node_open.h"

namespace wep {

// Starts the progress state afresh. The walk itself clears the first mark and only raises the bar,
// so a further run in the same process needs this call before its first walk.
void bckwtr_reset_progress() { mod_steady::work().progress = walk_progress{}; }

// Walks from ns to ns_end with known as the section already solved and calc as the one being
// solved. The caller must have filled known for node ns - step. Each cross section, wet or dry,
// becomes the known one for the next; structures go through intbound with the same pair.
void bckwtr(steady_work& w, int32_t& ns, int32_t ns_end, int32_t step, job_c& jc, net_rec& net, step_recs& s,
            hyd_pr& known, hyd_pr& calc) {
    steady_trace(jc, 2, std::string(8, ' ') + "**** BCKWTR ****");
    steady_trace(jc, 2, "PERFORM STANDARD STEP CALCULATIONS FOR THE GIVEN REACH");
    walk_progress& pg = w.progress;
    if (jc.is_unsteady && pg.first) {
        pg.first = false;
        mod_writ::line_a(1) = "LABEL= Initial Backwater";
        mod_writ::mwr_l_all(1);
        pg.blue_bar = pg.blue_bar_org = 0.6f;
        pg.blue_range = 0.4f;
    }
    Array1<wsprof>& mix = mod_data::wsprof;
    u_op(s.op);
    net.is_continue = true;
    // Moves on only at cross sections, so after a structure or a lateral node it still names the
    // last section solved.
    int32_t prev_xs_node = ns - step;  // the known section's node
    bool done = false;
    while (!done) {
        f_reset(s.flags);
        bool is_last_critical = false;
        s.op.is_restart = false;
        const bool is_sup_mixed = jc.is_mixflow && !jc.is_subcritical;
        // is_sup_control of record 1 acts as a switch for the whole supercritical pass: while it
        // is off, mix_next has to find a start before any node is computed.
        if (is_sup_mixed && mix.size() >= 1 && !mix(1).is_sup_control) {
            if (mix_next(w, jc, ns, ns_end, step, s, known, calc, mix)) {
                // no start; or a start at the reach end, from which the supercritical
                // computation carries on into the next reach
                net.is_continue = mix(1).is_sup_control;
                break;
            }
            if (ns > 1 && ns - 1 <= static_cast<int32_t>(mod_data::node_a.size())) {
                const int32_t nxs_prev = mod_data::node_a(ns - 1).nxs;
                if (nxs_prev >= 1 && nxs_prev <= static_cast<int32_t>(mix.size())) is_last_critical = mix(nxs_prev).is_crit_sub;
            }
            s.op.is_restart = true;
        }
        if (jc.is_unsteady && jc.num_node > 0) {
            // The fraction grows as ns falls. With 200 nodes, node 50 gives 150 / 200 * 0.4 + 0.6
            // = 0.9.
            const float frac = static_cast<float>(jc.num_node - ns) / static_cast<float>(jc.num_node) * pg.blue_range +
                               pg.blue_bar_org;
            // A message goes out only after a gain of more than 0.01, and the bar never moves back
            // when a later reach has higher node numbers.
            if (frac > pg.blue_bar + 0.01f && pg.blue_bar < 1.0f) {
                pg.blue_bar = frac;
                wepappsetprogress(frac);
            }
        }
        load_section(ns, s);
        const int32_t type = s.nd.node_type;
        // Skipped types still have to reach the end test and the step at the bottom of the loop; a
        // continue here would repeat the same node forever.
        if (type != node_kind::lateral_structure && type != node_kind::no_data && type != 13) {
            u_ss_o(s.so);
            s.o->hp.q(1) = s.nd.q;
            if (type >= node_kind::culvert) {
                intbound(ns, step, jc, s, known, calc);
            } else {
                const int32_t nxs = s.nd.nxs;
                if (!encr_active(s) && (s.cc.is_req || s.xs->num_se > 1)) {
                    steady_critws(s, w.reach_crit);
                }
                bool is_dry;
                // The dry mark of the previous section was set when that section was solved, so
                // the nodes must be taken in walking order.
                if (s.nd.q == 0.0f && jc.is_subcritical) {
                    is_dry = std_zero(jc, s, known, calc, node_is_dry(prev_xs_node));
                } else {
                    stdstp(jc, s, known, calc);
                    is_dry = s.o->is_dry;
                }
                set_node_dry(ns, is_dry);
                // A dry section skips the checks, the mixed-flow records and the groundwater, but
                // is still output and handed on as the known section.
                if (!is_dry) {
                    wscheck(jc, jc.is_subcritical, s, known, calc);
                    mix_prof(nxs, s.w.wsel_acc, jc, *s.o, s.co, mix);
                    if (is_sup_mixed) {
                        if (s.ss.chg_kind == 3) {
                            // Switching control off here makes the next turn of the loop look for
                            // a new start through mix_next.
                            if (s.co.is_crit && s.co.wsel < s.ss.wsel_chg && mix.size() >= 1) mix(1).is_sup_control = false;
                        } else {
                            mix_chck(jc, nxs, *s.o, mix);
                            const bool active = mix.size() >= 1 && mix(1).is_sup_control;
                            // Flag 153 is set when control is off after the check and this node
                            // did not restart from a section marked critical; flag 154 when it did
                            // restart from one but its own record has no subcritical result.
                            if (!is_last_critical && !active) f_set(s.flags, 150 + 3);
                            else if (is_last_critical && nxs >= 1 && nxs <= static_cast<int32_t>(mix.size()) &&
                                     !mix(nxs).is_sub_result)
                                f_set(s.flags, 150 + 4);
                        }
                    }
                    // Groundwater exchange of the segment between this section and the known one.
                    if (mod_v_q::is_optimize_gw) {
                        // Both calls pass the lower-numbered node and its section first. Between
                        // nodes 12 and 13, an upstream walk has 12 in calc and a downstream walk
                        // has it in known.
                        if (step < 0) bckwtr_gw(ns, calc, known);
                        else bckwtr_gw(prev_xs_node, known, calc);
                    }
                }
                if (jc.log_level == 1)
                    steady_trace(jc, 0, "For cross section " + s.nd.rs_text + " the WSEL and EG is " +
                                            fmt::F(s.o->hp.wsel, 10, 2) + fmt::F(s.o->hp.eg, 10, 2));
                // The exact comparison serves as an identity test: the node is logged only if the
                // profile record holds this very result.
                if (jc.is_unsteady && nxs >= 1 && nxs <= static_cast<int32_t>(mix.size()) &&
                    mix(nxs).wsel == s.o->hp.wsel) {
                    const float status = ws_given(s) ? 2.0f : (s.is_conv_end ? 1.0f : 0.0f);
                    bckwtr_log(ns, *s.o, s.co.is_crit ? s.co.wsel : undefined, s.w.err, status);
                }
                output(jc, s);
                // Comes after the step and the groundwater exchange, which both need known to be
                // the previous section.
                trands(known, calc);
                prev_xs_node = ns;
            }
        }
        if (ns == ns_end) {
            done = true;
            // Without supercritical control at the last node there is nothing to carry into the
            // next reach.
            if (is_sup_mixed && mix.size() >= 1 && !mix(1).is_sup_control) net.is_continue = false;
        }
        ns += step;
    }
    net.eg = calc.eg;
    net.ws = calc.wsel;
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT BCKWTR ****");
}

}  // namespace wep
