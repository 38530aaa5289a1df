// Junctions of the steady profile by the momentum balance.
#include "steady/steady_momentum.h"

#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_friction.h"
#include "steady/steady_junction.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"
#include "model_services/xs_elev_summary.h"
#include "state/mod_data.h"
#include "steady/profile_records.h"

namespace wep {

// ---------------------------------------------------------------------------
// Junctions by momentum
// ---------------------------------------------------------------------------
namespace {
// The channel's area and conveyance when the channel area is defined, else the section's.
bool channel_defined(const xs_o& o) { return is_defined(o.hp.area(3)); }
}  // namespace

// Evaluates the section at z and leaves the full answer in o, because callers read the specific
// force and energy from there afterwards. Area and conveyance are divided by n, while the bed
// level uses the undivided area.
j_m_props_result j_m_props(float z, float q, float n, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& ground) {
    hydpar(z, q, xs, xc, o);
    const bool ch = channel_defined(o);
    float area = ch ? o.hp.area(3) : o.hp.area(1);
    const float conv = ch ? o.hp.k(3) : o.hp.k(1);
    j_m_props_result p;
    p.a = area / n;
    p.k = conv / n;
    float tw = o.tw(1);
    if (xc.regime > 1) {
        // Properties taken from a lid set: the mean bed comes from the ground set alone,
        // computed on copies so that o and the control record keep the full answer.
        xs_ctl xc1 = xc;
        xc1.method = 1;
        // The ground-only run goes into its own output record with a copied control record.
        // Reusing o here would overwrite the specific force that j_m_sf reads next.
        hydpar(z, q, xs, xc1, ground);
        area = channel_defined(ground) ? ground.hp.area(3) : ground.hp.area(1);
        tw = ground.tw(1);
    }
    // The mean bed is the water surface less the mean depth: z = 100, area 500 and top width 50
    // give 90. Without a usable top width the bed falls back to z, which avoids a division by
    // zero.
    p.bed = tw > 0.0f && is_defined(tw) ? z - area / tw : z;
    return p;
}

namespace {

constexpr float deg_to_rad = 0.01745329f;

// Working state of one momentum solution. Index 0 is the main section, 1..nb the
// branches.
struct mom_state {
    int32_t jn = 0;
    bool is_combining = false;    // several upstream reaches: the branches join
    // Tells which side is unknown: true solves for the branches with the main known, false the
    // reverse. It sets the index range that the trial loops run over.
    bool is_branches_computed = false;
    bool is_sub = true;
    int32_t nb = 0;               // number of branches
    int32_t node[6] = {};         // section node of each
    float q[6] = {};              // flow
    float ws[6] = {};             // trial water surface
    float sf[6] = {};             // specific force at the trial
    float angle[6] = {};          // radians (branches)
    float len[6] = {};            // length from the main section (ft)
    // A bound still at plus or minus the undefined marker has not been found yet. The marker acts
    // as infinity in the min and max updates.
    float up[6] = {}, lo[6] = {}; // bounds of the trial sections
    float best[6] = {};           // the trial with the smallest error
    float eg_main = 0.0f;         // main's energy at its trial
    int sftype = 1;               // friction-slope method
    bool add_friction = false, add_weight = false;
    float sf_calc = 0.0f;         // summed right-hand side
    float weight_sum = 0.0f;      // summed |weight term|
    bool is_energy_lower = false; // main's energy above some branch's
    // Set once a trial has been found too high or too low; both are needed before j_m_3 can
    // interpolate.
    bool has_up = false, has_lo = false;
    // Relative errors of the latest trials found too high and too low, used as the end values of
    // the interpolation.
    float e_up = 0.0f, e_lo = 0.0f;
    // Envelope of the bounds over all computed sections, rebuilt after each trial that does not
    // end the search.
    float ws_max = undefined, ws_min = -undefined;
    float err_min = undefined;
    float e = 0.0f;               // relative error of the last trial
    // done ends the search, converged says that the momentum tolerance was met, and skip says that
    // the junction is not solved in this pass.
    bool done = false, skip = false, converged = false;
    float ws_tol = 0.01f, mom_tol = 0.01f;
    steady_work* work = nullptr;  // the profile's work record: the section records of the solution

    // The computed side is index 0 alone or 1..nb; the known side keeps its water surface
    // throughout the search.
    int first_trial() const { return is_branches_computed ? 1 : 0; }
    int last_trial() const { return is_branches_computed ? nb : 0; }
};

// Section records of the main (0) and the branches, kept in the profile's work record.
step_recs& sec(const mom_state& m, int i) { return m.work->mom_sec[static_cast<std::size_t>(i)]; }

// Momentum-balance properties of section i at water surface z with divisor n.
using sec_props = j_m_props_result;
// The results stay in the section's own record until its next evaluation. The ground scratch
// record is shared by all sections, so only the returned values may be relied on from it.
sec_props j_m_wf2(const mom_state& m, int i, float z, float q, float n) {
    step_recs& s = sec(m, i);
    return j_m_props(z, q, n, *s.xs, s.xc, *s.o, m.work->mom_ground);
}

// Forces at the current trial.
void j_m_sf(mom_state& m) {
    // The main section must be evaluated before the branches, since the friction slope and the
    // flow-weighted area of each branch need its properties.
    const sec_props pm = j_m_wf2(m, 0, m.ws[0], m.q[0], 1.0f);
    m.sf[0] = sec(m, 0).o->sf_mom(1);
    m.eg_main = sec(m, 0).o->hp.eg;
    m.sf_calc = 0.0f;
    m.weight_sum = 0.0f;
    m.is_energy_lower = false;
    const float nb = static_cast<float>(std::max(m.nb, 1));
    for (int i = 1; i <= m.nb; ++i) {
        const sec_props pb = j_m_wf2(m, i, m.ws[i], m.q[i], nb);
        m.sf[i] = sec(m, i).o->sf_mom(1);
        const float eg_b = sec(m, i).o->hp.eg;
        int used = 0;
        const float slope = fslope(m.is_sub, m.sftype, m.q[0], m.q[i], pm.k, pb.k, used);
        const float c = std::cos(m.angle[i]);
        const float a_b = c * pb.a;
        // The main area is shared out by flow: a branch with 300 of 1000 cfs and a main area of
        // 800 gets 240. A main flow of zero gives zero instead of a division by zero.
        const float a_m = m.q[0] != 0.0f ? m.q[i] / m.q[0] * pm.a : 0.0f;
        // Friction force is slope times length times the mean of the projected branch area and the
        // main's share.
        const float fric = 0.5f * slope * m.len[i] * (a_b + a_m);
        const float dz = m.is_combining ? pb.bed - pm.bed : pm.bed - pb.bed;
        const float w = 0.5f * dz * (a_b + a_m);
        m.sf_calc += c * m.sf[i];
        if (m.eg_main > eg_b) m.is_energy_lower = true;
        if (m.add_weight) m.sf_calc += w;
        // Summed even when the weight term is switched off; j_mom compares it with the balance to
        // decide whether the term may stay.
        m.weight_sum += std::fabs(w);
        // Friction acts against the flow. Joining branches lie upstream, so it reduces what
        // reaches the main; with a split the main lies upstream and its force must also cover the
        // loss.
        if (m.add_friction) m.sf_calc += m.is_combining ? -fric : fric;
    }
}

// Stores the best trial in the junction slots of the computed side.
void store_best(const mom_state& m, bool is_sub) {
    // As used here, wsel_sup_a holds the sections on the upstream side of the junction and
    // wsel_sub_a those on the downstream side. j_m_beg and j_mom read the slots by the same
    // convention.
    junction& jn = mod_data::junction(m.jn);
    if (!m.is_branches_computed) {
        if (is_sub) jn.wsel_sup_a(1) = m.best[0];
        else jn.wsel_sub_a(1) = m.best[0];
        return;
    }
    for (int i = 1; i <= m.nb; ++i) {
        if (m.is_combining) jn.wsel_sup_a(i) = m.best[i];
        else jn.wsel_sub_a(i) = m.best[i];
    }
}

// Judges the trial just evaluated by j_m_sf: keeps it if it is the best so far, ends the search,
// or turns it into a bound. It must follow j_m_sf directly, since it reads the forces left there.
void j_m_chk(mom_state& m) {
    // A right-hand side of 1020 against a main force of 1000 gives 0.02, which fails the default
    // tolerance of 0.01. A zero main force gives the undefined marker, so such a trial does not
    // become the best.
    m.e = m.sf[0] != 0.0f ? m.sf_calc / m.sf[0] - 1.0f : undefined;
    if (std::fabs(m.e) < m.err_min) {
        m.err_min = std::fabs(m.e);
        for (int i = 0; i <= m.nb; ++i) m.best[i] = m.ws[i];
    }
    // The search also ends when every computed section is bracketed within ws_tol; done is then
    // set without converged. The bounds tested are those of earlier trials, not yet moved by this
    // one.
    bool narrow = m.has_up && m.has_lo;
    for (int i = m.first_trial(); i <= m.last_trial() && narrow; ++i)
        if (m.up[i] - m.lo[i] > m.ws_tol) narrow = false;
    if (std::fabs(m.e) < m.mom_tol || narrow) {
        m.done = true;
        if (std::fabs(m.e) < m.mom_tol) m.converged = true;
        store_best(m, m.is_sub);
        return;
    }
    // One test serves both flow regimes, because force rises with depth in subcritical flow and
    // falls in supercritical flow. For subcritical joining branches, 1100 against a main force of
    // 1000 means that the branches stand too high.
    const bool high = m.is_combining ? m.sf[0] < m.sf_calc : m.sf_calc < m.sf[0];
    for (int i = m.first_trial(); i <= m.last_trial(); ++i) {
        if (high) m.up[i] = std::min(m.up[i], m.ws[i]);
        else m.lo[i] = std::max(m.lo[i], m.ws[i]);
    }
    if (high) {
        m.has_up = true;
        m.e_up = m.e;
    } else {
        m.has_lo = true;
        m.e_lo = m.e;
    }
    // The envelope starts reversed so that the first section replaces both values. A side without
    // a bound stays at its marker.
    m.ws_max = -undefined;
    m.ws_min = undefined;
    for (int i = m.first_trial(); i <= m.last_trial(); ++i) {
        m.ws_max = std::max(m.ws_max, m.up[i]);
        m.ws_min = std::min(m.ws_min, m.lo[i]);
    }
}

// Forces a critical-depth computation for the section and returns its water surface. If none is
// found, an elevation 0.01 ft above the el_min_se value keeps the trial usable.
float crit_ws_of(const mom_state& m, int i) {
    step_recs& s = sec(m, i);
    s.cc.is_req = true;
    s.ci.nxs = s.nd.nxs;
    steady_critws(s, m.work->mom_crit_ws);
    return s.co.is_crit ? s.co.wsel : el_min_se(*s.xs, 1) + 0.01f;
}

// Marks a computed section of a subcritical pass as subcritical-controlled.
void mark_sub(int32_t node) {
    // A node without a mixed-flow record is passed over. Clearing the supercritical values keeps
    // old ones from being taken for this pass's answer.
    if (wsprof* w = mix_of_node(node)) {
        w->is_sub_result = true;
        w->wsel_sup = undefined;
        w->sf_sup = undefined;
    }
}

// Mixed regime at a junction in a supercritical pass.
void j_m_b_mx(mom_state& m) {
    float sf_max = -undefined;
    int dom = 0;
    bool any_sub = false;
    m.done = m.skip = false;
    for (int i = 1; i <= m.nb; ++i) {
        const wsprof* w = mix_of_node(m.node[i]);
        if (w == nullptr) continue;
        float f;
        // Each branch is represented by the force of the regime recorded for it, so the comparison
        // is between controlling answers. On equal forces the first branch stays dominant.
        if (w->is_sub_result) {
            f = w->sf_sub;
            any_sub = true;
        } else {
            f = w->sf_sup;
        }
        if (f > sf_max) {
            sf_max = f;
            dom = i;
        }
    }
    // With no subcritical branch the supercritical pass can solve the junction from the stored
    // branch surfaces as they are.
    if (!any_sub) return;
    const wsprof* wd = dom > 0 ? mix_of_node(m.node[dom]) : nullptr;
    if (wd != nullptr && wd->is_sub_result) {
        // The strongest branch is subcritical, so the junction is left to the subcritical answer
        // and no momentum search is made.
        m.done = m.skip = true;
        return;
    }
    for (int i = 1; i <= m.nb; ++i) {
        const wsprof* w = mix_of_node(m.node[i]);
        // A supercritical branch dominates, so a weaker subcritical one enters at critical depth.
        // With forces of 900 subcritical and 1200 supercritical, the first branch is the one
        // changed.
        if (w != nullptr && w->is_sub_result) m.ws[i] = crit_ws_of(m, i);
    }
}

// Set-up: sections, flows, bounds, the critical-depth trial.
void j_m_beg(mom_state& m, job_c& jc, float ws_known, flag_set& flags) {
    junction& jn = mod_data::junction(m.jn);
    steady_junction& sj = mod_steady::junction_a(m.jn);
    // All search state is cleared here because j_mom runs the set-up a second time when it drops
    // the weight term.
    m.done = m.converged = m.skip = false;
    m.has_up = m.has_lo = false;
    m.err_min = undefined;
    m.ws_max = undefined;
    m.ws_min = -undefined;
    load_section(m.node[0], sec(m, 0));
    encr_fetch(jc, sec(m, 0));
    m.q[0] = sec(m, 0).nd.q;
    if (m.is_branches_computed) {
        m.ws[0] = ws_known;
        if (m.is_sub) {
            hydpar(ws_known, m.q[0], *sec(m, 0).xs, sec(m, 0).xc, *sec(m, 0).o);
            // The main's energy is kept in the junction record, so that j_mom can compare it with
            // each upstream branch, also on later calls that skip the solution.
            sj.eg = sec(m, 0).o->hp.eg;
        }
    } else if (m.is_sub) {
        mark_sub(m.node[0]);
    }
    m.up[0] = undefined;
    m.lo[0] = -undefined;
    for (int i = 1; i <= m.nb; ++i) {
        m.up[i] = undefined;
        m.lo[i] = -undefined;
        load_section(m.node[i], sec(m, i));
        encr_fetch(jc, sec(m, i));
        m.q[i] = sec(m, i).nd.q;
        if (!m.is_branches_computed) {
            // The branches are the known side here; their surfaces must already be in the junction
            // slots from the reaches computed before.
            m.ws[i] = m.is_combining ? jn.wsel_sup_a(i) : jn.wsel_sub_a(i);
        } else if (m.is_sub) {
            mark_sub(m.node[i]);
        }
    }
    // This must come before the critical-depth trial, as it may replace known branch surfaces or
    // end the solution.
    if (jc.is_mixflow && !jc.is_subcritical) {
        j_m_b_mx(m);
        if (m.done) return;
    }
    if (!m.is_branches_computed) {
        m.ws[0] = crit_ws_of(m, 0);
    } else {
        float top = -undefined;
        for (int i = 1; i <= m.nb; ++i) top = std::max(top, crit_ws_of(m, i));
        // All branches share one trial elevation. The highest critical surface is taken: 101.2 and
        // 102.5 give 102.5 for both.
        for (int i = 1; i <= m.nb; ++i) m.ws[i] = top;
    }
    j_m_sf(m);
    // Specific force is smallest at critical depth. If the computed side already has too much
    // force there, no other depth can balance the junction, and the energy method takes over.
    const bool no_solution = m.is_branches_computed ? m.sf[0] <= m.sf_calc : m.sf[0] >= m.sf_calc;
    if (no_solution) {
        m.done = true;
        f_set(flags, 86);
        sj.is_use_energy = true;
        return;
    }
    // Besides testing for convergence, this turns critical depth into the first bound: a lower one
    // in a subcritical search, an upper one in a supercritical search. j_m_2 relies on that.
    j_m_chk(m);
    if (m.done) {
        // the balance holds at critical depth: record it as the computed sections' answer
        for (int i = m.first_trial(); i <= m.last_trial(); ++i) {
            wsprof* w = mix_of_node(m.node[i]);
            if (w == nullptr) continue;
            const float ws = m.best[i];
            if (m.is_sub) {
                w->wsel_sub = ws;
                w->sf_sub = m.sf[i];
                w->is_crit_sub = true;
                if (i > 0) w->wsel = ws;
            } else {
                w->wsel_sup = ws;
                w->sf_sup = m.sf[i];
                w->is_crit_sup = true;
            }
        }
    }
}

// First guess by one standard step across the junction; returns WS_E and ELMIN.
void j_m_1(mom_state& m, job_c& jc, float ws_known, int32_t node_known, int32_t slot_calc, float& ws_e, float& elmin) {
    // The trace level is lowered for the standard step and must be put back before returning,
    // since jc is shared with the rest of the profile.
    const int32_t trace = jc.log_level;
    if (jc.log_level_2 > 0) jc.log_level = std::max(0, jc.log_level - 1);
    steady_trace(jc, 2, std::string(8, ' ') + "**** J_M_1 ****");
    steady_trace(jc, 2, "USE ENERGY (STANDARD STEP) FOR FIRST GUESS");
    const junction& jn = mod_data::junction(m.jn);
    int kq = 1;
    for (int i = 2; i <= m.nb; ++i)
        if (m.q[i] > m.q[kq]) kq = i;
    // The guess uses a separate record, so the sections loaded by j_m_beg stay intact.
    step_recs& fg = m.work->mom_first_guess;
    hyd_pr known, calc;
    if (m.is_branches_computed) {
        const int i = std::clamp(slot_calc, 1, std::max(m.nb, 1));
        j_bckwtr(*m.work, m.jn, jc, fg, known, calc, node_known, ws_known, m.node[i], kq, i, true);
        elmin = el_min_se(*sec(m, i).xs, 1);
    } else {
        // When the main is computed, the step starts from the branch with the largest flow; on
        // equal flows the first one is taken.
        const float ws_b = m.is_sub ? jn.wsel_sub_a(kq) : jn.wsel_sup_a(kq);
        j_bckwtr(*m.work, m.jn, jc, fg, known, calc, m.node[kq], ws_b, m.node[0], kq, 1, true);
        elmin = el_min_se(*sec(m, 0).xs, 1);
    }
    // The accepted water surface of the step is preferred; the calculated one stands in when none
    // was accepted.
    ws_e = fg.w.wsel_acc;
    if (!is_defined(ws_e)) ws_e = calc.wsel;
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT J_M_1 ****");
    jc.log_level = trace;
}

void set_trial(mom_state& m, float z) {
    for (int i = m.first_trial(); i <= m.last_trial(); ++i) m.ws[i] = z;
}

void j_m_2(mom_state& m, float ws_e, float elmin, steady_junction& sj) {
    // The guess is moved slightly away from the bound already known: with elmin 90 and ws_e 100
    // the trial is 99.95 below an upper bound, or 100.5 above a lower one.
    float f = m.has_up ? 0.995f : 1.05f;
    for (int i = m.first_trial(); i <= m.last_trial(); ++i)
        m.ws[i] = std::max(elmin + f * (ws_e - elmin), m.is_branches_computed ? m.lo[i] : m.ws_min);
    j_m_sf(m);
    j_m_chk(m);
    if (m.has_up && m.has_lo) return;
    f = 1.0f;
    const float c = m.has_up ? -0.1f : 0.1f;
    for (int k = 1; k <= 8; ++k) {
        f += c;
        // Looks for the missing bound by scaling the last depth above elmin, so the changes
        // compound: 10.5 becomes 11.55 at factor 1.1, then 13.86 at 1.2. With an upper bound known
        // the factors are 0.9, 0.8 and so on.
        for (int i = m.first_trial(); i <= m.last_trial(); ++i) m.ws[i] = elmin + f * (m.ws[i] - elmin);
        j_m_sf(m);
        j_m_chk(m);
        if (k == 8) {
            // Reaching the eighth scaling hands the junction to the energy method; j_mom tests
            // this switch right after the call.
            sj.is_use_energy = true;
            return;
        }
        if (m.has_up && m.has_lo) return;
    }
}

// Clips the trial sections to their bounds; tells whether all were at one side.
void j_m_max(mom_state& m, bool& all_up, bool& all_lo) {
    all_up = all_lo = true;
    for (int i = m.first_trial(); i <= m.last_trial(); ++i) {
        bool at_up = false, at_lo = false;
        // Equality counts as being at the bound, because a trial there would only repeat an
        // elevation already judged.
        if (m.ws[i] >= m.up[i]) {
            m.ws[i] = m.up[i];
            at_up = true;
        }
        if (m.ws[i] <= m.lo[i]) {
            m.ws[i] = m.lo[i];
            at_lo = true;
        }
        all_up = all_up && at_up;
        all_lo = all_lo && at_lo;
    }
}

void j_m_3(mom_state& m, const job_c& jc, float ws_e, flag_set& flags) {
    steady_trace(jc, 2, std::string(8, ' ') + "**** J_M_3 ****");
    steady_trace(jc, 2, "ITERATE ACROSS JUNCTION USING MOMENTUM");
    if (jc.log_level >= 4) steady_trace(jc, 0, "WS-TRY   SF_M   SF-CALC   SF-RATIO");
    m.converged = false;
    // A trial in j_m_2 may have set done. It is cleared so that the iteration runs, while the
    // bounds and the best trial carry over.
    m.done = false;
    float trial = ws_e;
    for (int n = 1; n <= 100; ++n) {
        set_trial(m, trial);
        bool all_up, all_lo;
        j_m_max(m, all_up, all_lo);
        if (all_up || all_lo) {
            // A trial clipped to a bound brings nothing new, so it moves a quarter of the way
            // inside: bounds of 100 and 104 give 101 from the lower end and 103 from the upper.
            trial = all_lo ? m.ws_min + 0.25f * (m.ws_max - m.ws_min) : m.ws_min + 0.75f * (m.ws_max - m.ws_min);
            set_trial(m, trial);
            j_m_max(m, all_up, all_lo);
        }
        j_m_sf(m);
        j_m_chk(m);
        if (jc.log_level >= 4)
            steady_trace(jc, 0, fmt::F(m.ws[m.first_trial()], 10, 3) + fmt::F(m.sf[0], 10, 1) + fmt::F(m.sf_calc, 10, 1) +
                                    fmt::F(m.e, 10, 5));
        if (m.done) break;
        const float mid = m.ws_min + 0.5f * (m.ws_max - m.ws_min);
        // Halving is used while the error is large, from trial 21 on in case interpolation stalls,
        // and when equal end errors would make the divisor zero.
        if (std::fabs(m.e) > 0.5f || n >= 21 || m.e_up == m.e_lo) {
            trial = mid;
        } else {
            // Linear interpolation to zero error: surfaces of 104 and 100 with errors of 0.06 and
            // -0.02 give 104 - 0.75 * 4 = 101.
            trial = m.ws_max - m.e_up / (m.e_up - m.e_lo) * (m.ws_max - m.ws_min);
            if (!std::isfinite(trial)) trial = mid;
        }
        if (n == 100) f_set(flags, 63);
    }
    // An ended search was already stored by j_m_chk; otherwise the trial with the smallest error
    // is used as the answer.
    if (!m.done) store_best(m, m.is_sub);
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT J_M_3 ****");
}

}  // namespace

bool j_mom(steady_work& w, int32_t j, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, bool is_several, float ws_known,
           int32_t node_known, int32_t node_calc, int32_t slot_calc) {
    steady_trace(jc, 2, std::string(8, ' ') + "**** J_MOM ****");
    steady_trace(jc, 2, "SOLVE JUNCTION USING MOMENTUM");
    junction& jn = mod_data::junction(j);
    steady_junction& sj = mod_steady::junction_a(j);
    u_op(s.op);
    u_xs_c(s.xc);
    u_ss_o(s.so);
    mom_state m;
    m.work = &w;
    m.jn = j;
    m.is_sub = jc.is_subcritical;
    m.is_combining = jn.is_multi_us;
    m.is_branches_computed = !is_several;
    m.sftype = jn.w85 > 0 ? jn.w85 : 1;
    m.add_friction = jn.w97;
    m.add_weight = jn.w98;
    // A tolerance that is zero or negative counts as not given and becomes 0.01.
    m.ws_tol = jn.w47 > 0.0f ? jn.w47 : 0.01f;
    m.mom_tol = jn.w48 > 0.0f ? jn.w48 : 0.01f;
    const auto junction_len = [&](bool us, int i) {
        const float l = us ? jn.us_length(i) : jn.ds_length(i);
        return is_defined(l) ? l : 0.0f;
    };
    // The main section is on the single side of the junction, the branches on the other:
    // upstream branches join (combining), downstream branches split.
    const bool br_us = m.is_combining;
    m.node[0] = br_us ? jn.node_ds(1) : jn.node_us(1);
    m.len[0] = junction_len(!br_us, 1);
    // The per-section arrays have six places with index 0 for the main, so the branch count must
    // stay within five.
    m.nb = std::min<int32_t>(br_us ? jn.num_us : jn.num_ds, junction_reach_max);
    for (int i = 1; i <= m.nb; ++i) {
        m.node[i] = br_us ? jn.node_us(i) : jn.node_ds(i);
        // Each branch length runs from the main section through the junction: 60 ft on the main
        // side and 40 ft on the branch side give 100.
        m.len[i] = m.len[0] + junction_len(br_us, i);
        m.angle[i] = jn.branch_angle(i) * deg_to_rad;
    }

    // The calculated section's water surface in its junction slot (the computed side's).
    const auto slot_ws = [&] {
        if (slot_calc < 1 || slot_calc > 5) return undefined;
        return m.is_sub ? jn.wsel_sup_a(slot_calc) : jn.wsel_sub_a(slot_calc);
    };
    float ws_calc = undefined;
    // One solution serves all reaches at the junction. Once it is marked as solved, a later call
    // only reads its own slot.
    if (sj.is_mom_solved) {
        ws_calc = slot_ws();
    } else {
        const flag_set saved = s.flags;
        const bool weight_saved = m.add_weight;
        for (;;) {
            j_m_beg(m, jc, ws_known, s.flags);
            if (sj.is_use_energy) {
                steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT J_MOM ****");
                return false;
            }
            // Leaving here keeps ws_calc undefined and the junction not marked as solved, so the
            // surface is taken from the fallbacks below.
            if (m.skip || m.done || m.converged || jc.is_post_processor) break;
            float ws_e = 0.0f, elmin = 0.0f;
            j_m_1(m, jc, ws_known, node_known, slot_calc, ws_e, elmin);
            j_m_2(m, ws_e, elmin, sj);
            if (sj.is_use_energy) {
                steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT J_MOM ****");
                return false;
            }
            j_m_3(m, jc, ws_e, s.flags);
            // weight check
            if (m.add_weight && (m.weight_sum > 0.2f * m.sf_calc || (m.is_sub && m.is_combining && m.is_energy_lower))) {
                m.add_weight = false;
                jn.w98 = false;
                // Warnings of the discarded attempt are removed before the one for the dropped
                // weight is set. The loop repeats at most once, since add_weight is now off.
                s.flags = saved;
                f_set(s.flags, 105);
                continue;
            }
            if (m.add_weight && m.weight_sum > 0.1f * m.sf_calc) f_set(s.flags, 104);
            // store
            jn.w98 = weight_saved;
            store_best(m, m.is_sub);
            sj.is_mom_solved = true;
            ws_calc = slot_ws();
            break;
        }
    }

    // the calculated section
    load_section(node_calc, s);
    encr_fetch(jc, s);
    const wsprof* mc = mix_of_node(node_calc);
    if (!is_defined(ws_calc) && mc != nullptr) ws_calc = mc->wsel_sub;
    if (s.ss.chg_kind == 3) ws_calc = s.ss.wsel_chg;
    if (!is_defined(ws_calc)) ws_calc = ws_known;  // nothing computed or recorded: the known side's
    if (s.cc.is_req) {
        steady_critws(s, w.mom_crit);
    }
    hydpar(ws_calc, s.nd.q, *s.xs, s.xc, *s.o);
    calc = s.o->hp;
    known = s.o->hp;
    // Energy cannot rise in the direction of flow, so an upstream branch below the main's energy
    // is recomputed by wsafib for that energy, and flag 78 records the change.
    if (m.is_sub && m.is_combining && sj.eg > calc.eg && is_defined(sj.eg)) {
        known = calc;
        wsafib(true, s.nd.q, sj.eg, *s.xs, known, s.cc, false, 0.0f, s.eb, *s.o, calc, s.co, s.flags);
        known = calc;
        f_set(s.flags, 78);
    }
    const float len_calc = m.len[std::clamp(slot_calc, 0, m.nb)];
    // All three flow paths get the same length, as the junction has a single one per branch.
    s.nd.len_lob = s.nd.len_ch = s.nd.len_rob = len_calc;
    for (int k = 1; k <= 4; ++k) s.so.reach_len(k) = len_calc;
    if (jc.is_mixflow && !jc.is_subcritical) mix_chck(jc, s.nd.nxs, *s.o, mod_data::wsprof);
    s.w.wsel = s.w.wsel_acc = calc.wsel;
    s.w.err = 0.0f;
    s.op.is_junction = s.op.is_junction_2 = true;
    output(jc, s);
    mix_prof(s.nd.nxs, calc.wsel, jc, *s.o, s.co, mod_data::wsprof);
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT J_MOM ****");
    // True tells the caller that s, known and calc hold the answer and that the energy method is
    // not needed.
    return true;
}

}  // namespace wep
