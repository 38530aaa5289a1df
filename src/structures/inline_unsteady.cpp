// An inline structure in the unsteady network: its flow and the derivatives of the flow
// with respect to the headwater and tailwater stages at one Newton iteration, and its
// per-iteration results record.

#include "structures/inline_unsteady.h"
#include "state/step_clock.h"
#include "structures/lateral_unsteady.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/markers.h"
#include "core/state_reset.h"
#include "state/se_clip.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/rules.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "structures/breach_adaptors.h"
#include "structures/gate_openings.h"
#include "structures/inline_breach.h"
#include "structures/inline_gate_control.h"
#include "structures/inline_simple.h"
#include "structures/nav_dam.h"

namespace wep {

namespace mod_iw_un {
Array1<iw_flow_c> state_a;
}

namespace {

// Working records of one call, shared by all structures (their values carry no meaning
// from one call to the next).
struct wi_un_work {
    node nd;
    weir_i w;
    xs_i xs;
    iw_flow_o o;
    iw_flow_o o_copy;  // results of the perturbed evaluations
    iw_flow_c c_copy;  // state of the perturbed evaluations
    xs_o xo;           // the crest section's properties at the headwater of a weir evaluation
};
std::unique_ptr<wi_un_work> work = std::make_unique<wi_un_work>();

bool defined(float v) { return std::fabs(v) < defined_limit; }

// The structure's state record; the list grows to the structure count when first needed.
iw_flow_c& state_of(int32_t k) {
    const long n = mod_data::i_weir_i_a.ubound();
    if (!mod_iw_un::state_a.allocated() || mod_iw_un::state_a.ubound() < n) {
        Array1<iw_flow_c> grown;
        grown.allocate(n);
        if (mod_iw_un::state_a.allocated())
            for (long i = 1; i <= mod_iw_un::state_a.ubound(); ++i) grown(i) = mod_iw_un::state_a(i);
        mod_iw_un::state_a = std::move(grown);
    }
    return mod_iw_un::state_a(k);
}

float velocity_head(float q, float area) {
    const float v = area > 0.0f ? q / area : 0.0f;
    return v * v / (2.0f * mod_data::gravity);
}

// Lowest point of the crest line of the structure's section.
float crest_low(const xs_i& xs) {
    const se_line& se = weir_crest_line(xs);
    float low = undefined;
    for (int32_t i = 1; i <= se.num; ++i) low = std::min(low, se.el(i));
    return low;
}

// The structure node's section with its crest as the working line: a section stored with a
// second station-elevation set carries the crest there, and the crest is the upper envelope of
// the two sets (the ground closes the crest at the banks).
void crest_section(int32_t ns, xs_i& xs) {
    md_xs_i(ns, xs);
    if (xs.num_se == 2 && xs.se_set(2).num >= 1) {
        se_line upper;
        linehigh(xs.se_set(1), xs.se_set(2), true, upper);
        xs.se = upper;
    }
}

float negated_if(bool is_reverse, float v) { return is_reverse ? -std::fabs(v) : v; }

// Flow and stage of the structure node's computation section at z + theta dz, q + theta dq.
struct node_values {
    float z = 0.0f, q = 0.0f;
};
node_values at_node(int32_t ns) {
    const int32_t i = ns >= 1 && ns <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(ns) : 0;
    if (i < 1 || i > mod_ccomp::z.ubound()) return {};
    const float th = c_job_cont.theta;
    return {mod_ccomp::z(i) + th * mod_ccomp::dz(i), mod_ccomp::q(i) + th * mod_ccomp::dq(i)};
}

// The shared results record carries the values of whichever structure was evaluated last.
// Every call starts with no submergence, for the structure and for each gate group; the
// weir and gate evaluations of the call write their own.
void clear_submergence(iw_flow_o& o) {
    o.subm = 0.0f;
    for (int32_t j = 1; j <= gate_groups_max; ++j) o.gate(j).subm = 0.0f;
}

// A call whose flow the gate and culvert equations do not give (simple structure, known
// series, rule stage) also starts with no gate or culvert flow: the gate setting for a
// known flow writes the gate flows it computes.
void clear_opening_flows(iw_flow_o& o) {
    for (int32_t j = 1; j <= gate_groups_max; ++j) o.gate(j).q = 0.0f;
    for (int32_t j = 1; j <= 10; ++j) o.clv(j).o.q_group = 0.0f;
}

}  // namespace

WEP_KEEP_INITIAL(mod_iw_un::state_a, work);

// ---------------------------------------------------------------------------
// Components of one evaluation.

iw_component_flows wi_un_get_q(const job_c& jc, i_weir_i& iw, iw_flow_c& c, iw_flow_o& o, weir_i& w, xs_i& xs,
                               float eg_hw, float z_hw, float eg_tw, float z_tw, bool is_dz_only, int32_t ibc,
                               const iw_un_env& env) {
    const bool is_rev = !c.is_flow_pos;
    c.q_total_sgn = c.q_w_sgn = c.q_g_sgn = c.q_clv_sgn = c.q_p_sgn = c.q_breach_sgn = 0.0f;
    c.q_rc_sgn = c.q_frc_sgn = c.q_ts_sgn = 0.0f;
    c.ws_hw = z_hw;
    c.eg_hw = eg_hw;
    c.ws_tw = z_tw;
    c.eg_tw = eg_tw;
    weir_c wc;
    wc.eg_ds = eg_tw;
    wc.ws_ds = z_tw;
    wc.sta_win_beg = c.sta_breach_l;
    wc.sta_win_end = c.sta_breach_r;

    iw_component_flows r;
    float subm = 0.0f;

    // Crest: the weir record's own crest, never below the section's lowest crest point.
    const float low = crest_low(xs);
    const float crest = w.is_el_min_weir ? std::max(w.el_min_weir, low) : low;
    w.el_min_weir = crest;

    // Weir.
    float qw = 0.0f;
    o.wo = weir_flow_o{};
    c.is_weir = false;
    if (eg_hw > crest && !iw.is_frc) {
        const opening_flow f = in_weir(jc, eg_hw, xs, iw, w, wc, o.wo);
        qw = f.q;
        if (qw != 0.0f) {
            c.is_weir = true;
            r.h_diff_max = std::max(r.h_diff_max, o.wo.head_diff);
            if (!mod_un_custom::custom(custom_slot::inline_weir_dz)) {
                if (o.wo.subm > 0.75f) r.is_valid = false;
                const float d = 1.5f * qw / std::max(o.wo.depth_avg, 0.001f);
                if (defined(d)) r.dq_up += d;
            } else {
                if (o.wo.subm > 0.95f) r.is_valid = false;
                r.dq_up += f.dq_up;
                r.dq_dn += f.dq_dn;
            }
            subm = std::max(subm, o.wo.subm);
        }
    }
    c.q_w_sgn = is_rev ? -qw : qw;

    // A desired flow of the rule set sets the gates at the first iteration.
    const bool has_rules = iw.is_rule && iw.rule_con_pt >= 1 && iw.rule_con_pt <= mod_data::rule_con_a.ubound();
    if (has_rules && mod_debug::num_iter == 0 && !is_dz_only &&
        mod_data::rule_con_a(iw.rule_con_pt).is_q_total_desired) {
        const inline_rule_limits lim = inline_rule_limits_of(iw.rule_con_pt);
        wi_un_get_q_rule_check(lim, iw, c, o, o.wo, 0.0f, 0.0f, true);
        gate_eval_sums s;
        wi_un_get_q_desired(iw, mod_data::rule_con_a(iw.rule_con_pt).q_total_desired, c, o, qw, 0.0f, s,
                            env_clock(env));
        r.is_valid = false;
    }

    // Gates.
    float qg = 0.0f;
    {
        gate_eval_sums s;
        qg = wi_un_get_q_desired_q_g(iw, c, o, s);
        if (c.is_gate) {
            for (int32_t k = 1; k <= std::clamp(iw.num_gate, 0, gate_groups_max); ++k) {
                gate_entry& e = o.gate(k);
                if (e.q > 0.0f && e.q < defined_limit && is_rev) e.q = -e.q;
            }
            r.dq_up += s.dq_up;
            r.dq_dn += s.dq_dn;
            if (!s.is_dq_dn_valid) r.is_valid = false;
            r.h_diff_max = std::max(r.h_diff_max, s.h_diff_max);
            subm = std::max(subm, s.subm);
        } else {
            qg = 0.0f;
        }
    }
    c.q_g_sgn = is_rev ? -qg : qg;

    // Culverts.
    float qc = 0.0f;
    for (int32_t k = 1; k <= 10; ++k) o.clv(k).o.q_group = 0.0f;
    o.q_clv = 0.0f;
    const bool is_blocked = is_rev ? iw.is_clv_no_neg : iw.is_clv_no_pos;
    if (iw.is_clv && !iw.is_frc && !is_blocked) {
        const opening_flow f = wi_clv(jc, iw, c, o);
        qc = c.q_clv;
        r.dq_up += f.dq_up;
        r.dq_dn += f.dq_dn;
    }
    c.q_clv_sgn = is_rev ? -qc : qc;

    // Outlet rating curve.
    float qrc = 0.0f;
    if (iw.is_rc) {
        const opening_flow f = wi_irc(iw, c, o);
        qrc = c.q_rc;
        r.dq_up += f.dq_up;
        r.dq_dn += f.dq_dn;
    } else {
        o.q_rc = 0.0f;
    }
    c.q_rc_sgn = is_rev ? -qrc : qrc;

    // Flow series: keeps its own sign.
    float qts = 0.0f;
    if (iw.is_q_ts && iw.q_ts_pt >= 1 && iw.q_ts_pt <= mod_un_data::hydro_other_a.ubound())
        qts = mod_un_data::hydro_other_a(iw.q_ts_pt).value;
    c.q_ts = qts;
    o.q_ts = qts;
    c.q_ts_sgn = qts;
    o.subm = subm;

    // Family of rating curves.
    float qfrc = 0.0f;
    if (iw.is_frc && env.frc_flow) {
        const opening_flow f = env.frc_flow(ibc, z_hw, z_tw);
        qfrc = f.q;
        r.dq_up += f.dq_up;
        r.dq_dn += f.dq_dn;
    }
    c.q_frc_sgn = is_rev ? -qfrc : qfrc;

    // Breach: the flow through the pipe of a piping breach, or the window velocity over an
    // open breach.
    float qp = 0.0f;
    o.vel_breach = 0.0f;
    c.is_pipe_flow = false;
    if (iw.breach.is_active) {
        if (iw.breach.is_piping) {
            const lw_pipe_flow p = wi_pipe(iw, c, w, wc);
            qp = p.q;
            if (p.h_diff < 1.0e38f) r.h_diff_max = std::max(r.h_diff_max, p.h_diff);
            r.dq_up += p.dqdz_us;
            r.dq_dn += p.dqdz_ds;
            if (!p.is_d_qz_ds_valid) r.is_valid = false;
            o.vel_breach = p.area > 0.0f ? std::fabs(qp) / p.area : 0.0f;
        } else {
            o.vel_breach = o.wo.vel_win;
        }
    } else if (const levee_breach_con* b = breach_record_of(iw); b != nullptr && breach_opens_crest(*b)) {
        // A simple start waits for flow through the window that the breach opening marks.
        o.vel_breach = o.wo.vel_win;
    }

    // Signs.
    c.q_p_sgn = is_rev ? -qp : qp;
    qg = negated_if(is_rev, qg);
    qw = negated_if(is_rev, qw);
    qp = negated_if(is_rev, qp);
    qc = negated_if(is_rev, qc);
    qrc = negated_if(is_rev, qrc);
    qfrc = negated_if(is_rev, qfrc);
    o.wo.q_win = negated_if(is_rev, o.wo.q_win);

    float total = qg + qw + qp + qc + qrc + qfrc + qts;
    if (iw.q_min > std::fabs(total)) total = iw.q_min;
    c.q_total_sgn = total;

    if (has_rules) {
        const inline_rule_limits lim = inline_rule_limits_of(iw.rule_con_pt);
        const rule_check_result rc = wi_un_get_q_rule_check(lim, iw, c, o, o.wo, 0.0f, 0.0f, true);
        r.dq_up = rc.dq_up;
        r.dq_dn = rc.dq_dn;
        r.is_valid = false;
        total = c.q_total_sgn;
        qw = c.q_w_sgn;
        qg = c.q_g_sgn;
        qc = c.q_clv_sgn;
        qfrc = c.q_frc_sgn;
        qrc = c.q_rc_sgn;
        qp = c.q_p_sgn;
    }

    if (std::fabs(qp) > 0.0f) o.wo.q_win = qp;
    c.q_breach_sgn = o.wo.q_win;

    r.q_total = total;
    r.q_w = qw;
    r.q_g = qg;
    r.q_clv = qc;
    r.q_p = qp;
    return r;
}

// ---------------------------------------------------------------------------
// Small routines of the iteration.

iw_simple_flow wi_un_simple(const job_c& jc, bool is_flow_pos, float z_hw, float z_tw, const i_weir_i& iw,
                            const weir_i& w, float dt_sec) {
    const simple_flow f = wi_simple_q(jc, is_flow_pos, std::max(z_hw, z_tw), std::min(z_hw, z_tw), iw, w, dt_sec);
    return {f.q, f.dq_up, f.dq_dn};
}

critical_values un_critws(int32_t ics, float q, const iw_un_env& env) {
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    const float top = static_cast<float>(t.np) * t.dz + t.z_start;
    const float range = top - t.z_min;
    const float g2 = mod_data::grav_2;
    auto energy = [&](float z) {
        const iw_section_area p = env.csarea(z, ics);
        const float v = p.area > 0.0f ? q / p.area : 0.0f;
        return z + p.alpha * v * v / g2;
    };
    auto search = [&](float lo, float width, int32_t& best, float& e_best) {
        for (int32_t k = 1; k <= 100; ++k) {
            const float e = energy(lo + static_cast<float>(k) * width / 100.0f);
            if (e < e_best) {
                e_best = e;
                best = k;
            }
        }
    };
    int32_t k1 = 0;
    float e1 = 3.0e38f;
    search(t.z_min, range, k1, e1);
    const float lo = t.z_min + static_cast<float>(k1 - 1) * range / 100.0f;
    const float hi = t.z_start + static_cast<float>(k1 + 1) * range / 100.0f;
    int32_t k2 = 0;
    float e2 = 3.0e38f;
    search(lo, hi - lo, k2, e2);
    const critical_values found = k2 == 0 ? critical_values{t.z_min + static_cast<float>(k1) * range / 100.0f, e1}
                                          : critical_values{lo + static_cast<float>(k2) * (hi - lo) / 100.0f, e2};
    // The least energy found is the critical stage to within the search's spacing only. The
    // tables' areas run straight between their rows, so the top width steps up at each row and
    // the energy has a corner there: for a flow near the critical flow at a row the energy has
    // a minimum a little below the row and another a little above it, and the lower of the two
    // changes sides as the flow changes by hundredths of a cfs. A held critical stage taken
    // from the search leapt from one iteration to the next by their distance (about 0.02 ft in
    // a low-flow notch) and the step's iterations cycled. The lowest root of the critical
    // condition from a search spacing below the least energy moves with the flow continuously
    // between the rows (the rows' flow form carries it across a row), and stays with the
    // minimum the search chose where a compound section has another lower down.
    if (env.critical) {
        const float spacing = range / 100.0f;
        const iw_critical_stage c = env.critical(ics, q, found.z - spacing);
        if (c.is_found && c.z <= found.z + spacing) {
            const iw_section_area p = env.csarea(c.z, ics);
            const float v = p.area > 0.0f ? q / p.area : 0.0f;
            return {c.z, c.z + p.alpha * v * v / g2, c.dz_dq};
        }
    }
    return found;
}

float critical_stage_slope(int32_t ics, float zc, float q, const iw_un_env& env) {
    const float z_min = mod_data::cvar_xs_a(ics).z_min;
    const auto q_crit = [&](float z) {
        const iw_section_area p = env.csarea(z, ics);
        if (!(p.area > 0.0f) || !(p.top_width > 0.0f)) return 0.0f;
        const float alpha = p.alpha > 0.0f ? p.alpha : 1.0f;
        return std::sqrt(mod_data::gravity * p.area * p.area * p.area / (alpha * p.top_width));
    };
    const float h = 0.02f;
    const float lo = std::max(zc - h, z_min + 0.5f * (zc - z_min));
    const float hi = zc + h;
    const float dq_dz = (q_crit(hi) - q_crit(lo)) / (hi - lo);
    if (!(dq_dz > 0.0f) || !(q > 0.0f) || !std::isfinite(dq_dz)) return 0.0f;
    return 1.0f / dq_dz;
}

const step_clock& env_clock(const iw_un_env& env) {
    if (env.clock == nullptr) std::abort();
    return *env.clock;
}

rule_stage md_un_in_w(const step_clock& clock, float time, float dt_sec, float theta, int32_t iter, float eg_hw,
                      float z_hw, float eg_tw, float z_tw, int32_t ns, int32_t k, i_weir_i& iw, weir_i& /*w*/) {
    rule_stage rs;
    if (iw.is_breach && iw.breach.breach_pt >= 1 && iw.breach.breach_pt <= mod_un_data::levee_breach_con_a.ubound())
        levee_con_i(clock, time, dt_sec, mod_ccomp::z, mod_ccomp::dz, mod_storage::zsa, mod_storage::dzsa, theta, iw,
                    k);
    iw.is_gate_flow = false;
    if (iw.is_rule && iw.rule_con_pt >= 1 && iw.rule_con_pt <= mod_data::rule_con_a.ubound()) {
        const rule_con& rc = mod_data::rule_con_a(iw.rule_con_pt);
        if (rc.is_wsel_target) rs = {true, rc.wsel_target};
    }
    float elmin = undefined;
    if (iw.is_nav_dam) {
        elmin = un_nav_gate_open(time, dt_sec, iter, ns, iw, z_hw);
    } else if (iw.num_gate > 0) {
        elmin = un_gate_open(false, time, iter, clock, gate_stages{eg_hw, z_hw, eg_tw, z_tw}, iw.is_gate_table,
                             iw.gate_con_pt, iw.gate_key, iw.is_rule, iw.rule_con_pt, iw.gate, iw.num_gate);
    } else {
        return rs;
    }
    iw.elmin_gate = elmin;
    iw.is_gate_flow = elmin < defined_limit;
    return rs;
}

// ---------------------------------------------------------------------------
// The structure at one iteration.

namespace {

// Total flow of a stage series, a flow series or a rule stage, and the gates set to pass it.
struct fixed_flow {
    float q = 0.0f;
    float z_hw = 0.0f;
};

void gates_for_flow(const job_c& /*jc*/, i_weir_i& iw, iw_flow_c& c, iw_flow_o& o, weir_i& w, xs_i& xs, xs_o& xo,
                    float q, float z_hw, float z_tw, bool is_reset, const step_clock& clock) {
    c.q_total = q;  // the structure's own flow of this call
    c.q_w = c.q_total_sgn = q;
    c.ws_hw = c.eg_hw = z_hw;
    c.ws_tw = c.eg_tw = z_tw;
    c.q_g = c.q_clv = 0.0f;
    clear_opening_flows(o);
    weir_c wc;
    wc.eg_ds = wc.ws_ds = z_tw;
    wc.sta_win_beg = c.sta_breach_l;
    wc.sta_win_end = c.sta_breach_r;
    w_xs_i_q(z_hw, xs, w, wc, o.wo, xo);
    const float qw = o.wo.q;
    gate_eval_sums s;
    if (iw.num_gate > 0) wi_un_get_q_desired(iw, q, c, o, qw, 0.0f, s, clock);
    if (is_reset) c.q_w = c.q_w_sgn = qw;
}

}  // namespace

bool wi_un_store_limit(const iw_un_env& env, float dt, const i_weir_i& iw, iw_flow_c& c, iw_flow_o& o,
                       wi_un_result& out) {
    if (!env.store_water || mod_data::is_q1d || !(dt > 0.0f)) return false;
    const float q = c.q_total;
    const int32_t n = q > 0.0f ? (iw.is_sa_us ? iw.nsa_us : 0) : q < 0.0f ? (iw.is_sa_ds ? iw.nsa_ds : 0) : 0;
    // (a storage-area side the flow enters draws nothing from it)
    if (iw.is_sa_us && iw.nsa_us != n) env.store_water(iw.nsa_us, 0.0f, -undefined);
    if (iw.is_sa_ds && iw.nsa_ds != n) env.store_water(iw.nsa_ds, 0.0f, -undefined);
    if (n < 1) return false;
    const float q_max = env.store_water(n, std::fabs(q), -undefined) / dt;
    if (!(std::fabs(q) > q_max)) return false;
    const float r = q_max / std::fabs(q);
    for (float* x : {&c.q_total, &c.q_calc, &c.q_w, &c.q_g, &c.q_p, &c.q_clv, &c.q_rc, &c.q_ts, &c.q_total_sgn,
                     &c.q_w_sgn, &c.q_g_sgn, &c.q_clv_sgn, &c.q_p_sgn, &c.q_breach_sgn, &c.q_rc_sgn, &c.q_frc_sgn,
                     &c.q_ts_sgn, &o.q_clv, &o.q_rc, &o.q_ts, &out.q, &out.q_weir, &out.q_gate})
        if (std::fabs(*x) < defined_limit) *x *= r;
    for (int32_t g = 1; g <= 20; ++g)
        if (std::fabs(o.gate(g).q) < defined_limit) o.gate(g).q *= r;
    for (int32_t k = 1; k <= 10; ++k)
        if (std::fabs(o.clv(k).o.q_group) < defined_limit) o.clv(k).o.q_group *= r;
    out.dq_dzh = out.dq_dzt = 0.0f;
    return true;
}

wi_un_result wi_un(job_c& jc, const wi_un_args& a, const iw_un_env& env) {
    wi_un_work& wk = *work;
    wi_un_result out;
    wk.nd = mod_data::node_a(a.ns);
    const int32_t k = wk.nd.type_pt;
    i_weir_i& iw = mod_data::i_weir_i_a(k);
    iw_flow_c& c = state_of(k);
    c.is_flow_pos = a.is_flow_pos;
    clear_submergence(wk.o);
    md_in_w_update(k, iw, wk.w);
    if (!iw.is_weir_line2) crest_section(a.ns, wk.xs);

    const float g2 = 2.0f * mod_data::gravity;
    float z_hw = a.z_hw;
    nav_dam_op* nav = iw.is_nav_dam && iw.nav_dam_pt >= 1 && iw.nav_dam_pt <= mod_un_data::nav_dam_con_a.ubound()
                          ? &mod_un_data::nav_dam_con_a(iw.nav_dam_pt)
                          : nullptr;
    float gate_open = undefined;  // gate setting of a navigation dam

    const hydro_kib* kib = iw.is_kib && iw.kib_pt >= 1 && iw.kib_pt <= mod_un_data::hydro_kib_a.ubound()
                               ? &mod_un_data::hydro_kib_a(iw.kib_pt)
                               : nullptr;
    if (iw.is_weir_line2) {
        // A: simple structure.
        const iw_simple_flow f = wi_un_simple(jc, a.is_flow_pos, a.z_hw, a.z_tw, iw, wk.w, a.dt_sec);
        clear_opening_flows(wk.o);
        const float q = a.is_flow_pos ? f.q : -f.q;
        c.q_total = c.q_w = c.q_total_sgn = c.q_w_sgn = q;
        c.q_g = c.q_clv = 0.0f;
        c.ws_hw = c.eg_hw = a.z_hw;
        c.ws_tw = c.eg_tw = a.z_tw;
        out.q = out.q_weir = q;
        out.dq_dzh = f.dq_up;
        out.dq_dzt = f.dq_dn;
        if (nav != nullptr) gate_open = nav->set_now;
    } else if (kib != nullptr && (kib->is_stage_now || kib->is_flow_now)) {
        // B: known stage or flow series at the structure.
        const node_values nv = at_node(a.ns);
        float q = 0.0f;
        if (kib->is_stage_now) {
            out.is_use_wsel = true;
            out.wsel_k = z_hw = kib->stage;
            q = nv.q;
            if (jc.is_unsteady && jc.is_sed && q < 1.0f) {
                q = 1.0f;
                z_hw = nv.z;
            }
        } else {
            out.wsel_k = kib->stage;
            q = kib->flow;
            z_hw = nv.z;
        }
        gates_for_flow(jc, iw, c, wk.o, wk.w, wk.xs, wk.xo, q, z_hw, a.z_tw, true, env_clock(env));
        out.q = out.q_weir = q;
        if (nav != nullptr) gate_open = nav->set_now;
    } else {
        // C: energies and the critical-depth test.
        float eg_hw = a.z_hw, eg_tw = a.z_tw;
        // The culverts' controls: recorded by the step's first iteration, held by the others.
        if (a.iter == 0) {
            c.clv_hold = 1;
            c.is_clv_held_pos = a.is_flow_pos;
            c.clv_control_held = {};
            c.clv_outlet_held = {};
        } else {
            c.clv_hold = 2;
        }
        const bool is_sa_pair = a.ics_hw < 1 || a.ics_tw < 1;
        if (!is_sa_pair) {
            const iw_section_area ph = env.csarea(a.z_hw, a.ics_hw);
            const iw_section_area pt = env.csarea(a.z_tw, a.ics_tw);
            eg_hw = a.z_hw + velocity_head(a.q_hw, ph.area);
            eg_tw = a.z_tw + velocity_head(a.q_tw, pt.area);
            // The headwater section held at its critical stage: once an iterate of the step
            // finds it there (below its critical stage, the structure's flow would grow as
            // the stage falls, its energy rising with the approach velocity), the later
            // iterations of the step keep it there. A test made afresh at every iterate
            // switches the row between the critical stage and the structure's flow from one
            // iteration to the next where the approach runs near critical depth (a low-flow
            // notch), and the iterations cycle between the two. The step's first iteration
            // decides afresh. The section is at its critical stage also when it stands a little
            // above it but the structure, with the approach at critical depth, passes at least
            // the section's flow: the structure then needs no more head than critical depth
            // gives it (an opening wider than the low-flow channel), and its own row would pull
            // the stage below critical, where its flow grows as the stage falls. That test is
            // a function of the flow alone, so it gives the same answer at the stage either row
            // leads to.
            const auto passes_at_critical = [&](const critical_values& cv) {
                if (!(a.q_hw > 0.0f) || !(cv.eg > eg_tw)) return false;
                wk.c_copy = c;
                wk.o_copy = wk.o;
                wk.c_copy.is_flow_pos = true;
                const iw_component_flows p =
                    wi_un_get_q(jc, iw, wk.c_copy, wk.o_copy, wk.w, wk.xs, cv.eg, cv.z, eg_tw, a.z_tw, true, a.ibc, env);
                return p.q_total >= a.q_hw;
            };
            bool is_held = a.iter != 0 && c.is_critical_held && a.is_flow_pos;
            critical_values cv;
            bool is_cv = false;
            if (!is_held) {
                const float a_low = ph.area - 0.1f * ph.top_width;
                bool is_test = a_low <= 0.0f;
                if (!is_test) {
                    const float v = a.q_hw / a_low;
                    is_test = eg_hw <= (a.z_hw - 0.1f) + v * v / g2 + 0.02f;
                }
                if (is_test) {
                    cv = un_critws(a.ics_hw, a.q_hw, env);
                    is_cv = true;
                    // A section the last step left at its critical stage stands there within
                    // the rounding of the stage: at the next step's start the stage test is no
                    // test (on a rising flow the critical stage rises past it, and the section
                    // would stay held whatever head the structure needs), so it is held again
                    // only where the structure passes the flow at critical depth.
                    const bool was_held = a.iter == 0 && c.is_critical_held;
                    is_held = a.is_flow_pos &&
                              ((!was_held && cv.z >= a.z_hw && eg_hw >= cv.eg) || passes_at_critical(cv));
                }
            }
            c.is_critical_held = is_held;
            if (is_held) {
                if (!is_cv) cv = un_critws(a.ics_hw, a.q_hw, env);
                eg_hw = cv.eg;
                out.is_use_wsel = true;
                out.wsel_k = cv.z;
                out.dwsel_dq = cv.dz_dq > 0.0f ? cv.dz_dq : critical_stage_slope(a.ics_hw, cv.z, a.q_hw, env);
                out.is_critical = true;
            }
        }
        const float eg_hw0 = eg_hw, eg_tw0 = eg_tw;
        const rule_stage rs = md_un_in_w(env_clock(env), a.time, a.dt_sec, c_job_cont.theta, a.iter, eg_hw, a.z_hw,
                                         eg_tw, a.z_tw, a.ns, k, iw, wk.w);
        if (rs.is_set) {
            // D: the rule set holds the headwater stage.
            out.is_use_wsel = true;
            out.wsel_k = z_hw = rs.z;
            out.is_critical = false;
            const node_values nv = at_node(a.ns);
            float q = nv.q;
            if (jc.is_unsteady && jc.is_sed && q < 1.0f) {
                q = 1.0f;
                z_hw = nv.z;
            }
            gates_for_flow(jc, iw, c, wk.o, wk.w, wk.xs, wk.xo, q, z_hw, a.z_tw, false, env_clock(env));
            out.q = out.q_weir = q;
            if (nav != nullptr) gate_open = nav->set_now;
        } else {
            // E: general evaluation.
            if (iw.is_breach) wi_lev_breach(iw, c, wk.w, wk.xs);
            iw_component_flows f;
            if (nav != nullptr) {
                const auto search = [&](float eh) {
                    return wi_un_nav_get_q(jc, a.iter, a.time, *nav, iw, c, wk.o, wk.w, wk.xs, eh, a.z_hw, eg_tw0,
                                           a.z_tw, a.ibc, env);
                };
                const auto evaluate = [&] {
                    return wi_un_get_q(jc, iw, c, wk.o, wk.w, wk.xs, eg_hw0, a.z_hw, eg_tw0, a.z_tw, false, a.ibc, env);
                };
                if (nav->is_limit_reached && a.iter == 0) {
                    // Held at a dam-stage limit: the setting is searched at that stage.
                    float eh = nav->ws_limit + (eg_hw0 - a.z_hw);
                    if (eh < eg_tw0 + 0.1f) eh = std::min(eg_hw0, eg_tw0 + 0.1f);
                    search(eh);
                    f = evaluate();
                    float limit = undefined;
                    if (nav_sw::get(*nav, nav_sw::q_pool_max) && f.q_total > nav->move_open_val)
                        limit = nav->move_open_val;
                    else if (nav_sw::get(*nav, nav_sw::q_pool_min) && f.q_total < nav->move_close_val)
                        limit = nav->move_close_val;
                    if (limit < defined_limit) {
                        nav->q_set = limit;
                        f = evaluate();
                    }
                } else {
                    f = search(eg_hw0);
                }
                gate_open = nav->set_now;
            } else {
                f = wi_un_get_q(jc, iw, c, wk.o, wk.w, wk.xs, eg_hw0, a.z_hw, eg_tw0, a.z_tw, false, a.ibc, env);
            }
            if (iw.is_breach && iw.breach.breach_pt >= 1 &&
                iw.breach.breach_pt <= mod_un_data::levee_breach_con_a.ubound())
                mod_un_data::levee_breach_con_a(iw.breach.breach_pt).vel_now = wk.o.vel_breach;
            c.q_g = f.q_g;
            c.q_w = f.q_w;
            c.q_p = f.q_p;
            c.q_total = c.q_calc = f.q_total;
            out.q = f.q_total;

            if (f.is_valid) {
                out.dq_dzh = f.dq_up;
                out.dq_dzt = f.dq_dn;
            } else {
                // Finite differences on copies of the state and results.
                const auto perturbed = [&](float dzh, float dzt) {
                    float zh = a.z_hw + dzh, zt = a.z_tw + dzt, eh = eg_hw0, et = eg_tw0;
                    if (is_sa_pair) {
                        eh = zh;
                        et = zt;
                    } else {
                        if (dzh != 0.0f) eh = zh + velocity_head(a.q_hw, env.csarea(zh, a.ics_hw).area);
                        if (dzt != 0.0f) et = zt + velocity_head(a.q_tw, env.csarea(zt, a.ics_tw).area);
                    }
                    wk.c_copy = c;
                    wk.o_copy = wk.o;
                    wk.c_copy.is_flow_pos = true;
                    const bool is_swap = et > eh;
                    if (is_swap) {
                        std::swap(zh, zt);
                        std::swap(eh, et);
                    }
                    const iw_component_flows p =
                        wi_un_get_q(jc, iw, wk.c_copy, wk.o_copy, wk.w, wk.xs, eh, zh, et, zt, true, a.ibc, env);
                    const float q = p.q_w + p.q_g + p.q_clv + p.q_p;
                    return is_swap ? -q : q;
                };
                if (!mod_un_custom::custom(custom_slot::inline_weir_dz)) {
                    const float s = std::max(std::min(f.h_diff_max / 10.0f, 0.25f), 0.01f);
                    const float qhp = perturbed(s, 0.0f), qhm = perturbed(-s, 0.0f);
                    const float qtp = perturbed(0.0f, s), qtm = perturbed(0.0f, -s);
                    out.dq_dzh = (qhp - qhm) / (2.0f * s);
                    out.dq_dzt = (qtp - qtm) / (2.0f * s);
                } else {
                    const float s = eg_tw0 > eg_hw0 ? -0.02f : 0.02f;
                    // The base in the same terms as the perturbed flows: weir, gates,
                    // culverts and piping from headwater to tailwater.
                    const float sum = f.q_w + f.q_g + f.q_clv + f.q_p;
                    const float q_base = a.is_flow_pos ? sum : -sum;
                    out.dq_dzh = (q_base - perturbed(-s, 0.0f)) / s;
                    out.dq_dzt = (perturbed(0.0f, s) - q_base) / s;
                }
            }
            out.q_weir = c.q_w;
            out.q_gate = c.q_g;
        }
    }

    c.clv_hold = 0;  // other evaluations of the structure (steady profiles) hold no control

    // A storage area gives no more than it held above its lowest elevation at the start of
    // the step: a larger flow out of it (a crest below its bottom, openings too large for it)
    // passes that volume over the step, whatever the stages, so it has no derivatives.
    wi_un_store_limit(env, a.dt_sec, iw, c, wk.o, out);

    // Results record.
    out.gate_open = gate_open;
    if (k >= 1 && k <= mod_qvx_best::i_weir_qvx_a.ubound() && a.ibc >= 1 &&
        a.ibc <= mod_qvx_best::ibc_qvx_a.ubound()) {
        i_weir_qvx& r = mod_qvx_best::i_weir_qvx_a(k);
        r.gate_open_current = gate_open;
        const levee_breach_con* b = nullptr;
        if (mod_un_data::levee_breach_con_a.ubound() >= 1) {
            const int32_t bp = iw.is_breach && iw.breach.breach_pt >= 1 &&
                                       iw.breach.breach_pt <= mod_un_data::levee_breach_con_a.ubound()
                                   ? iw.breach.breach_pt
                                   : 1;
            b = &mod_un_data::levee_breach_con_a(bp);
        }
        i_weir_qvx_pack(jc, mod_qvx_best::ibc_qvx_a(a.ibc), r, iw, c, wk.o, b, a.is_flow_pos, z_hw, a.z_tw,
                        out.dq_dzh, out.dq_dzt);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Results record.

void i_weir_qvx_pack(const job_c& jc, ibc_qvx& rc, i_weir_qvx& r, const i_weir_i& iw, const iw_flow_c& c,
                     const iw_flow_o& o, const levee_breach_con* breach, bool is_flow_pos, float z_hw, float z_tw,
                     float dq_dzh, float dq_dzt) {
    r.submergence = o.subm;
    const float m = is_flow_pos ? 1.0f : -1.0f;
    r.stage_hw = is_flow_pos ? z_hw : z_tw;
    r.stage_tw = is_flow_pos ? z_tw : z_hw;
    r.flow_total = c.q_total_sgn;
    r.flow_weir = c.q_w_sgn;
    r.flow_rating = c.q_rc_sgn;
    r.flow_frc = c.q_frc_sgn;
    r.flow_series = c.q_ts_sgn;
    r.flow_gate = c.q_g_sgn;
    r.flow_piping = c.q_p_sgn;
    r.flow_breach = c.q_breach_sgn;
    r.wsel_us = c.ws_hw;
    r.wsel_ds = c.ws_tw;
    const float vel = breach != nullptr ? std::fabs(breach->vel_now) : 0.0f;
    r.breach_velocity = c.q_breach_sgn < 0.0f ? -vel : vel;

    const float q = c.q_total;
    if (q >= 0.0f) {
        r.dflow_dstage_hw = dq_dzh;
        r.dflow_dstage_tw = dq_dzt;
    } else {
        r.dflow_dstage_hw = -dq_dzt;
        r.dflow_dstage_tw = -dq_dzh;
    }

    // Storage areas on either side.
    const float aq = std::fabs(q);
    const auto area_ok = [](int32_t s) { return s >= 1 && s <= mod_qvx_best::store_qvx_a.ubound(); };
    const auto slot = [&](int32_t s, int32_t n, float v) {
        store_qvx& st = mod_qvx_best::store_qvx_a(s);
        if (jc.is_unsteady && n >= 1 && n <= st.num_slot && n <= 200) st.slot_flow(n) = v;
    };
    if (iw.is_sa_us && area_ok(iw.nsa_us)) {
        store_qvx& st = mod_qvx_best::store_qvx_a(iw.nsa_us);
        if (q >= 0.0f) st.flow_out += aq;
        else st.flow_in += aq;
        slot(iw.nsa_us, iw.ncon_us, q >= 0.0f ? -aq : aq);
    }
    if (iw.is_sa_ds && area_ok(iw.nsa_ds)) {
        store_qvx& st = mod_qvx_best::store_qvx_a(iw.nsa_ds);
        if (q >= 0.0f) st.flow_in += aq;
        else st.flow_out += aq;
        slot(iw.nsa_ds, iw.ncon_ds, q);
    }

    r.num_gate = iw.num_gate;
    r.num_culvert = iw.num_clv;
    if (std::fabs(r.flow_weir) > defined_limit) r.flow_weir = 0.0f;
    if (std::fabs(r.flow_gate) > defined_limit) r.flow_gate = 0.0f;
    for (int32_t j = 1; j <= std::clamp(iw.num_gate, 0, gate_groups_max); ++j) {
        const float f = o.gate(j).q;
        r.gate(1, j) = f > defined_limit ? 0.0f : f;
        r.gate(2, j) = iw.gate(j).opening;
        r.gate_submergence(j) = o.gate(j).subm;
    }
    r.flow_culvert = 0.0f;
    for (int32_t j = 1; j <= std::clamp(iw.num_clv, 0, 10); ++j) {
        const float f = o.clv(j).o.q_group;
        const float v = f > defined_limit ? 0.0f : std::fabs(f) * m;
        r.culvert(1, j) = v;
        r.flow_culvert += v;
    }
    r.is_rating = iw.is_rc;
    r.is_frc = iw.is_frc;
    r.is_series = iw.is_q_ts;
    r.is_breach = iw.is_breach;
    if (iw.is_breach && breach != nullptr) {
        r.breach_flag = breach->is_piping;
        if (breach->is_piping) {
            r.breach_top_elev = breach->pipe_top;
        } else {
            r.breach_top_elev = no_value;
            r.flow_piping = no_value;
        }
    }
    if (iw.is_breach && iw.breach.is_active && breach != nullptr) {
        r.breach_bottom_width = breach->width;
        r.breach_bottom_elev = breach->bottom;
        r.breach_side_slope_left = breach->slope_l;
        r.breach_side_slope_right = breach->slope_r;
    } else {
        r.breach_bottom_width = r.breach_top_elev = r.breach_bottom_elev = no_value;
        r.breach_side_slope_left = r.breach_side_slope_right = no_value;
        r.flow_breach = r.breach_velocity = no_value;
    }
    rc.stage_hw = r.stage_hw;
    rc.stage_tw = r.stage_tw;
    rc.flow = r.flow_total;
    rc.dflow_dstage_hw = r.dflow_dstage_hw;
}

void wi_qvx_overwrite(const job_c& jc) {
    const int32_t n = std::min<int32_t>(jc.num_i_weir, static_cast<int32_t>(mod_qvx_best::i_weir_qvx_a.ubound()));
    const float th = c_job_cont.theta;
    for (int32_t k = 1; k <= n && k <= mod_data::i_weir_i_a.ubound(); ++k) {
        const i_weir_i& iw = mod_data::i_weir_i_a(k);
        if (iw.is_sa_us && iw.is_sa_ds) continue;
        i_weir_qvx& r = mod_qvx_best::i_weir_qvx_a(k);
        if (r.ibc < 1 || r.ibc > mod_qvx_best::ibc_qvx_a.ubound()) continue;
        ibc_qvx& rc = mod_qvx_best::ibc_qvx_a(r.ibc);
        const int32_t ns = rc.node;
        const int32_t i = ns >= 1 && ns <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(ns) : 0;
        if (i < 1 || i + 1 > mod_ccomp::z.ubound()) continue;
        const float q_ts = r.is_series ? r.flow_series : 0.0f;
        const float desired = std::fabs(mod_ccomp::q(i) + th * mod_ccomp::dq(i) - q_ts);
        const float actual = std::fabs(r.flow_total - q_ts);
        if (actual > 0.1f) {
            const float ratio = desired / actual;
            // The components are scaled and the series kept, so the total equals the solved flow.
            r.flow_total = ratio * (r.flow_total - q_ts) + q_ts;
            if (r.flow_weir < defined_limit) r.flow_weir *= ratio;
            if (r.num_culvert > 0) {
                r.flow_culvert *= ratio;
                for (int32_t j = 1; j <= 10; ++j) r.culvert(1, j) *= ratio;
            }
            if (r.is_rating) r.flow_rating *= ratio;
            if (r.is_frc) r.flow_frc *= ratio;
            if (r.num_gate > 0) {
                r.flow_gate *= ratio;
                for (int32_t j = 1; j <= gate_groups_max; ++j) r.gate(1, j) *= ratio;
            }
        }
        r.stage_hw = mod_ccomp::z(i) + th * mod_ccomp::dz(i);
        r.stage_tw = mod_ccomp::z(i + 1) + th * mod_ccomp::dz(i + 1);
        rc.stage_hw = r.stage_hw;
        rc.stage_tw = r.stage_tw;
        rc.flow = r.flow_total;
    }
}

}  // namespace wep
