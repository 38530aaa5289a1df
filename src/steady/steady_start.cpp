// Starting water surface of a reach.
#include "steady/steady_start.h"

#include <cmath>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/encroachments.h"
#include "hydraulics/flow_distribution.h"
#include "hydraulics/hydpar.h"
#include "steady/steady_junction.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_output.h"
#include "steady/steady_reach.h"
#include "hydraulics/steady_step.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "state/xs_tables.h"
#include "steady/profile_records.h"

namespace wep {

namespace {

// Per-profile arrays of a boundary record, sized for every profile.
void ensure_profiles(bc_block& bc, int32_t num_prof) {
    // One slot is kept even when num_prof is 0, because callers index these arrays with max(npr,
    // 1). Arrays that are already long enough are left alone.
    const long n = std::max<int32_t>(num_prof, 1);
    if (bc.bc_type_a.size() < n) bc.bc_type_a.reallocate(1, n);
    if (bc.bc_val1_a.size() < n) bc.bc_val1_a.reallocate(1, n);
    if (bc.bc_val2_a.size() < n) bc.bc_val2_a.reallocate(1, n);
}

// Critical depth into s.o with the properties at the critical water surface.
void take_critical(step_recs& s) {
    steady_critws(s, *s.o);
    // The second call is needed because the critical-depth search alone need not leave s.o at the
    // critical water surface. When no critical depth is found, s.o stays as steady_critws left it.
    if (s.co.is_crit) hydpar(s.co.wsel, s.nd.q, *s.xs, s.xc, *s.o);
}

// Flow the section carries at water surface z with friction slope equal to slope, Q = K *
// sqrt(slope). It overwrites s.o, so after a search s.o holds the last elevation tried. An
// undefined conveyance counts as zero flow, which slpcon reads as too low.
float q_of(step_recs& s, float z, float slope) {
    hydpar(z, s.nd.q, *s.xs, s.xc, *s.o);
    const float k = s.o->hp.k(1);
    return std::sqrt(slope) * (is_defined(k) ? k : 0.0f);
}

}  // namespace

reach_walk net_strt(steady_work& sw, int32_t r, job_c& jc, net_rec& net, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    bc_block work;  // the reach end's boundary, its store's water surface put in for the profile
    steady_trace(jc, 2, std::string(8, ' ') + "**** NET_STRT ****");
    steady_trace(jc, 2, "GET STARTING WSEL FOR THE GIVEN REACH");
    f_reset(s.flags);
    const reach& rc = mod_data::reach(r);
    reach_walk w;
    bool is_ext, is_store;
    int32_t n_store, n_jct;
    if (jc.is_subcritical) {
        // Subcritical flow is computed upstream from the downstream end and supercritical flow the
        // other way. With nodes 10 to 20 the walk is 20, 10, -1 here and 10, 20, +1 in the other
        // branch.
        w = {rc.node_last, rc.node_first, -1};
        work = rc.bc_ds;
        is_ext = rc.is_ext_ds;
        is_store = rc.is_store_ds;
        n_store = rc.store_ds;
        n_jct = rc.jct_ds;
    } else {
        w = {rc.node_first, rc.node_last, 1};
        work = rc.bc_us;
        is_ext = rc.is_ext_us;
        is_store = rc.is_store_us;
        n_store = rc.store_us;
        n_jct = rc.jct_us;
    }
    // A junction end gets its start from j_node and never reaches extbound.
    if (!is_ext && !is_store) {
        j_node(sw, r, n_jct, jc, net, s, known, calc, w.first);
        return w;
    }
    bool is_q2d = false;
    ensure_profiles(work, jc.num_prof);
    if (is_store && n_store >= 1 && n_store <= static_cast<int32_t>(mod_data::store_a.size())) {
        const store& st = mod_data::store_a(n_store);
        is_q2d = st.is_q2d;
        const int32_t p = std::max(jc.npr, 1);
        // A storage-area end becomes a known water surface (type 1) at the area's present stage,
        // whatever type the reach had. A store index out of range leaves the reach's own boundary
        // in force.
        work.bc_type_a(p) = 1;
        work.bc_val1_a(p) = st.wsel;
    }
    extbound(jc, work, w.first, is_q2d, s, known, calc);
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT NET_STRT ****");
    return w;
}

void extbound(job_c& jc, bc_block& bc, int32_t ns, bool is_q2d, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXTBOUND ****");
    steady_trace(jc, 2, "EXTERNAL BOUNDARY");
    ensure_profiles(bc, jc.num_prof);
    u_op(s.op);
    u_xs_c(s.xc);
    u_ss_o(s.so);
    load_section(ns, s);
    const float q = s.nd.q;
    const int32_t nprof = static_cast<int32_t>(bc.bc_val1_a.size());
    // The stage from the 2D side replaces the boundary value in every profile slot. Outside the
    // post-processor and unsteady modes the value already in bc stands.
    if (is_q2d) {
        if (jc.is_post_processor) {
            for (int32_t p = 1; p <= nprof; ++p) bc.bc_val1_a(p) = s.ss.wsel_chg;
        } else if (jc.is_unsteady) {
            const int32_t r = s.nd.reach_pt;
            if (r >= 1 && r <= static_cast<int32_t>(mod_steady::reach_a.size()))
                for (int32_t p = 1; p <= nprof; ++p) bc.bc_val1_a(p) = mod_steady::reach_a(r).ws_ds_2d;
        }
    }
    const in_rc& rc = s.xs->in_rc;
    if (mod_misc::is_rating_xsec && !jc.is_post_processor && rc.num > 0) {
        for (int32_t k = 1; k <= mod_misc::num_nsec_rating && k <= static_cast<int32_t>(mod_misc::nsec_rating_pt_a.size());
             ++k) {
            if (mod_misc::nsec_rating_pt_a(k) != ns) continue;
            int pos = 2;
            float z = 0.0f;
            aray_int(rc.q.data(), rc.el.data(), rc.num, q, pos, z);
            // With is_not_below the curve only raises the boundary value: 101.0 stays against a
            // curve stage of 100.4 but becomes 102.3 against 102.3. Otherwise the curve stage
            // replaces it. The boundary type is not changed, so type 3 takes the stage merely as
            // its first trial.
            for (int32_t p = 1; p <= nprof; ++p)
                bc.bc_val1_a(p) = rc.is_not_below ? std::max(bc.bc_val1_a(p), z) : z;
        }
    }
    const bool is_encr = encr_active(s);
    if (is_encr) {
        const int32_t p = std::max(jc.npr, 1);
        // Must come before strwse, which reads the type and value of this same profile slot.
        ext_encr(jc, s, known, calc, bc.bc_type_a(p), bc.bc_val1_a(p), mod_data::wsprof);
    }
    s.cc.is_req = true;
    s.ci.nxs = s.nd.nxs;
    strwse(jc, jc.npr, bc, s);
    set_node_dry(ns, s.o->is_dry);
    switch_flags(*s.o, s.flags);
    if (is_encr) {
        if (s.xs->encr_opt.method == 5) s.xs->encr_opt.method = 4;
        encroach(jc, true, s, known, calc, mod_data::wsprof);
    }
    Array1<wsprof>& mix = mod_data::wsprof;
    mix_prof(s.nd.nxs, s.o->hp.wsel, jc, *s.o, s.co, mix);
    if (jc.is_mixflow && !jc.is_subcritical) mix_chck(jc, s.nd.nxs, *s.o, mix);
    // No section has been computed before this one, so the known and the computed section both
    // start as the boundary section.
    known = s.o->hp;
    calc = s.o->hp;
    s.w.wsel = s.o->hp.wsel;
    s.w.err = 0.0f;
    s.w.wsel_acc = s.o->hp.wsel;
    s.op.is_start = true;
    s.so.reach_len(2) = s.so.reach_len(3) = s.so.reach_len(4) = undefined;
    output(jc, s);
    const int32_t nxs = s.nd.nxs;
    // The stored profile is compared after mix_prof and mix_chck have run, so the section is
    // logged only if the profile holds the water surface found here.
    if (jc.is_unsteady && nxs >= 1 && nxs <= static_cast<int32_t>(mix.size()) && mix(nxs).wsel == s.o->hp.wsel)
        bckwtr_log(ns, *s.o, s.co.is_crit ? s.co.wsel : undefined, undefined, -1.0f);
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT EXTBOUND ****");
}

void strwse(const job_c& jc, int32_t npr, const bc_block& bc, step_recs& s) {
    steady_trace(jc, 3, std::string(8, ' ') + "**** STRWSE ****");
    steady_trace(jc, 3, "STARTING WATER SURFACE");
    u_xs_c(s.xc);
    const float q = s.nd.q;
    // Done ahead of the switch because type 2 uses the result as it stands, and types 1 and 3 fall
    // back on s.co.wsel.
    if (q != 0.0f) take_critical(s);
    const int32_t p = std::max(npr, 1);
    // A profile beyond the array gives type 0, which ends in the error stop of the default case.
    const int32_t t = p <= static_cast<int32_t>(bc.bc_type_a.size()) ? bc.bc_type_a(p) : 0;
    const float elmin = el_min_se(*s.xs, 1);
    switch (t) {
        case 1: {
            if (jc.is_post_processor && q == 0.0f) {
                u_xs_o(*s.o);
                return;
            }
            float ws = bc.bc_val1_a(p);
            // A stage at or below the lowest point of the section would leave no depth, so the
            // critical water surface is taken instead.
            if (ws <= elmin) ws = s.co.wsel;
            hydpar(ws, q, *s.xs, s.xc, *s.o);
            break;
        }
        case 2: break;
        case 3: {
            float ws = bc.bc_val1_a(p);
            // ws is a local copy of the first trial; the answer reaches the caller through s.o,
            // and the boundary record stays unchanged.
            slpcon(jc, jc.is_subcritical, q, ws, bc.bc_val2_a(p), s);
            break;
        }
        case 4: {
            const int32_t k = bc.rc_pt;
            if (k < 1 || k > static_cast<int32_t>(mod_data::ext_rating_curve_a.size()) ||
                mod_data::ext_rating_curve_a(k).num < 1)
                mod_writ::error_stop({"MISSING EXTERNAL BOUNDARY CONDITION", "PROGRAM ABORTED IN SUBROUTINE STRWSE"});
            const ext_rating_curve& rc = mod_data::ext_rating_curve_a(k);
            bool is_above = false;
            ratcur(q, rc.wsel_a.data(), rc.flow_a.data(), rc.num, *s.xs, s.xc, *s.o, is_above);
            break;
        }
        default:
            mod_writ::error_stop({"MISSING EXTERNAL BOUNDARY CONDITION", "PROGRAM ABORTED IN SUBROUTINE STRWSE"});
    }
    if (q != 0.0f && !jc.is_post_processor && s.co.is_crit) {
        const float ws = s.o->hp.wsel;
        // The start must lie on the side of critical that suits the direction of computation. With
        // critical at 12.4, a start of 12.1 is replaced by 12.4 in a subcritical run but stands in
        // a supercritical one. A dry section or undefined energy is replaced too.
        const bool wrong = (jc.is_subcritical && ws < s.co.wsel) || (!jc.is_subcritical && ws > s.co.wsel) ||
                           s.o->is_dry || !is_defined(s.o->hp.eg);
        if (wrong) {
            f_set(s.flags, 31);
            take_critical(s);
        }
    }
    if (jc.log_level > 2) {
        const bool went_crit = s.co.is_crit && s.o->hp.wsel == s.co.wsel;
        steady_trace(jc, 2, "Q = " + fmt::F(q, 12, 2));
        steady_trace(jc, 2, "  STARTING METHOD = " + fmt::I(t, 3));
        steady_trace(jc, 2, "  WENT CRITICAL?" + fmt::L(went_crit, 3));
        steady_trace(jc, 2, "  STARTING WSEL" + fmt::F(s.o->hp.wsel, 12, 2));
    }
    steady_trace(jc, 3, std::string(8, ' ') + "**** EXIT STRWSE ****");
}

// Finds z where q_of(z) / q - 1 is within 0.001, by narrowing a bracket. A positive error means z
// is too high, a negative one too low.
void slpcon(const job_c& jc, bool is_sub, float q, float& ws, float slope, step_recs& s) {
    u_xs_c(s.xc);
    if (slope == 0.0f || slope > 3.0e38f) s_stop(jc, 8);
    // Written as a negation so that a NaN slope stops here as well as a negative one.
    if (!(slope > 0.0f))
        mod_writ::error_stop({"SLOPE CONVEYANCE STARTING METHOD HAS BEEN ", "CHOOSEN",
                              "HOWEVER, THE SLOPE IS NOT POSITIVE"});
    // Zero flow has no normal depth, and the relative error below divides by q.
    if (q == 0.0f) {
        s.o->is_dry = true;
        return;
    }
    const float elmin = el_min_se(*s.xs, 1);
    const float elmax = el_max_se(*s.xs, 1);
    const bool has_crit = s.co.is_crit;
    float lower, upper;
    if (is_sub) {
        lower = has_crit ? s.co.wsel : elmin + 0.01f;
        // The top of the section may lie too close to critical, so the bracket reaches at least
        // twice the critical depth. With a lowest point of 100, a top of 110 and a critical depth
        // of 6, upper is 112.
        upper = std::max(elmax, elmin + 2.0f * (has_crit ? s.co.depth : 0.0f));
    } else {
        lower = elmin + 0.01f;
        upper = has_crit ? s.co.wsel : elmax;
    }
    const float tol = 0.001f;
    float e_max = q_of(s, upper, slope) / q - 1.0f;
    const float e_low = q_of(s, lower, slope) / q - 1.0f;
    float e_min = e_low;
    // Critical depth already carries more than q at this slope, so normal depth lies below
    // critical and a subcritical start is held at critical.
    if (is_sub && e_low > 0.0f && has_crit) {
        f_set(s.flags, 58);
        take_critical(s);
        ws = s.co.wsel;
        return;
    }
    if (e_max < 0.0f) {
        // Even critical depth carries too little, so normal depth is above it and a supercritical
        // start is held at critical.
        if (!is_sub) {
            f_set(s.flags, 66);
            take_critical(s);
            ws = s.co.wsel;
            return;
        }
        for (int k = 0; k < 4 && e_max < 0.0f; ++k) {
            // Doubling the elevation raises nothing where elevations are at or below 0:
            // the depth above the lowest point is doubled there.
            upper = std::max(2.0f * upper, elmin + 2.0f * (upper - elmin));
            e_max = q_of(s, upper, slope) / q - 1.0f;
        }
        if (e_max < 0.0f) {
            f_set(s.flags, 1);
            return;
        }
    }
    float z = ws;
    // Negated so that a NaN first trial also goes to the midpoint.
    if (!(z >= lower && z <= upper)) z = 0.5f * (lower + upper);
    for (int it = 0; it < 100; ++it) {
        const float e = q_of(s, z, slope) / q - 1.0f;
        // Returning straight after the trial keeps s.o consistent with ws.
        if (std::fabs(e) < tol) {
            ws = z;
            return;
        }
        if (e > 0.0f) {
            upper = z;
            e_max = e;
        } else {
            lower = z;
            e_min = e;
        }
        // Large errors are bisected, as are equal end errors, which would divide by zero.
        // Otherwise the line through both ends is used: errors of -0.2 at 100 and 0.3 at 102 give
        // 100.8.
        if (std::fabs(e) > 0.5f || e_max == e_min) z = 0.5f * (lower + upper);
        else z = upper - e_max / (e_max - e_min) * (upper - lower);
    }
    // After 100 trials without convergence the start falls back to critical.
    f_set(s.flags, 32);
    take_critical(s);
    ws = s.co.wsel;
}

}  // namespace wep
