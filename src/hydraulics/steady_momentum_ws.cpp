// Water surface of a section for a given specific force.
#include "hydraulics/steady_momentum_ws.h"

#include <cmath>
#include <memory>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"
#include "model_services/xs_elev_summary.h"
#include "state/mod_data.h"

namespace wep {

ws_fr_m_result ws_fr_m(const job_c& jc, float q, float sf_target, float wsel, float ws_tol, float sf_tol, bool is_sub,
                       step_recs& s) {
    steady_trace(jc, 2, std::string(8, ' ') + "**** WS_FR_M ****");
    steady_trace(jc, 2, "WATER SURFACE FROM MOMENTUM");
    // Properties of the critical-depth search: written by each evaluation before they
    // are read, and not used after it (this runs once per structure section).
    auto crit_scratch = std::make_unique<xs_o>();
    u_xs_c(s.xc);
    ws_fr_m_result res;
    res.converged = true;
    const float elmin = el_min_se(*s.xs, 1);
    const float elmax = el_max_se(*s.xs, 1);
    const auto force_at = [&](float z) {
        hydpar(z, q, *s.xs, s.xc, *s.o);
        return s.o->sf_mom(1);
    };
    float wsmax = undefined, wsmin = -undefined, sfmax = undefined, sfmin = undefined;
    float sfermx = undefined, sfermn = undefined;
    bool has_up = false, has_lo = false;
    // A section of several station-elevation sets (a deck or lid) offers the top of
    // its sets as the upper end of the subcritical search.
    const bool is_multi = s.xs->num_se > 1;
    const float ws_top = is_multi ? s.xs->elmin.w(elpos::el_max) : undefined;
    const float sf_top = is_multi ? force_at(ws_top) : undefined;
    // critical depth: the least specific force of the section
    s.cc.is_req = true;
    steady_critws(s, *crit_scratch);
    const float ws_crit = s.co.is_crit ? s.co.wsel : elmin + 0.01f;
    const float sfcrit = force_at(ws_crit);
    if (sfcrit > sf_target) {
        res.wsel = ws_crit;
        res.converged = false;
        return res;
    }
    const int icrit = is_sub ? 1 : -1;
    float ff;
    float trial = wsel;
    if (!is_sub) {
        wsmax = ws_crit;
        sfmax = sfcrit;
        has_up = true;
        ff = 1.0f / 3.0f;
        if (trial > ws_crit) trial = elmin + 0.5f * (ws_crit - elmin);
    } else {
        wsmin = ws_crit;
        sfmin = sfcrit;
        has_lo = true;
        // The top of the sets closes the bracket only when it bounds the answer (above
        // critical depth, force at least the target); a section whose answer lies
        // higher is searched upward as a single set would be, so that the search does
        // not settle at the top and call that converged.
        if (is_multi && ws_top > ws_crit && sf_top >= sf_target) {
            wsmax = ws_top;
            sfmax = sf_top;
            has_up = true;
        }
        ff = 3.0f;
        if (trial < ws_crit) trial = std::max(ws_crit, elmax);
    }
    const auto rel = [&](float f) { return is_defined(f) ? f / sf_target - 1.0f : undefined; };
    for (int k = 0; k < 11 && !(has_up && has_lo); ++k) {
        const float f = force_at(trial);
        if (static_cast<float>(icrit) * f <= static_cast<float>(icrit) * sf_target) {
            wsmin = trial;
            sfmin = f;
            has_lo = true;
            sfermx = rel(sfmax);
            sfermn = rel(f);
        } else {
            wsmax = trial;
            sfmax = f;
            has_up = true;
            sfermx = rel(f);
            sfermn = rel(sfmin);
        }
        if (has_up && has_lo) break;
        trial = elmin + ff * (trial - elmin);
    }
    if (!(has_up && has_lo)) {
        res.wsel = trial;
        res.converged = false;
        force_at(trial);
        return res;
    }
    if (trial > wsmax || trial < wsmin) trial = 0.5f * (wsmax + wsmin);
    float best = trial, err_best = undefined;
    bool done = false;
    for (int it = 1; it <= 40; ++it) {
        const float f = force_at(trial);
        const float sferr = f / sf_target - 1.0f;
        if (jc.log_level > 3)
            steady_trace(jc, 3, fmt::F(trial, 10, 3) + fmt::F(sf_target, 10, 1) + fmt::F(f, 10, 1) + fmt::F(sferr, 10, 5) +
                                    fmt::F(wsmax, 10, 3) + fmt::F(wsmin, 10, 3));
        if (std::fabs(sferr) < err_best) {
            err_best = std::fabs(sferr);
            best = trial;
        }
        if (std::fabs(sferr) < sf_tol || wsmax - wsmin < ws_tol) {
            done = true;
            break;
        }
        if (static_cast<float>(icrit) * sferr > 0.0f) {
            wsmax = trial;
            sfermx = sferr;
        } else {
            wsmin = trial;
            sfermn = sferr;
        }
        const float mid = 0.5f * (wsmax + wsmin);
        if ((std::fabs(sferr) <= 0.5f && it < 21) || sfermx >= 1.0e38f || sfermn >= 1.0e38f) {
            const float den = sfermx - sfermn;
            trial = den != 0.0f ? wsmax - sfermx / den * (wsmax - wsmin) : mid;
            if (!(trial < wsmax && trial > wsmin)) trial = mid;
        } else {
            trial = mid;
        }
    }
    if (!done) {
        res.converged = false;
        trial = best;
        force_at(trial);
    }
    res.wsel = trial;
    if (jc.log_level > 2)
        steady_trace(jc, 2, fmt::F(res.wsel, 10, 3) + fmt::F(sf_target, 10, 1) + fmt::F(s.o->sf_mom(1), 10, 1) +
                                fmt::F(wsmax, 10, 3) + fmt::F(wsmin, 10, 3) + fmt::L(res.converged, 3));
    steady_trace(jc, 2, std::string(8, ' ') + "**** EXIT WS_FR_M ****");
    return res;
}

}  // namespace wep
