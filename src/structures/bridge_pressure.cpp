// Pressure and sluice-gate flow through a bridge opening.
#include "structures/bridge_pressure.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/steady_output.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

namespace {
// Sluice coefficient over Y/Z.
constexpr float sluice_yz[13] = {1.0f, 1.024f, 1.058f, 1.078f, 1.1f, 1.128f, 1.163f,
                                 1.2f, 1.245f, 1.3f, 1.4f, 1.5f, 1.7f};
// Entry k pairs with entry k of sluice_yz, so the two arrays must change together, and the count
// of 13 is repeated in the findct call.
constexpr float sluice_cd[13] = {0.1f, 0.2f, 0.3f, 0.338f, 0.37f, 0.4f, 0.425f,
                                 0.443f, 0.46f, 0.474f, 0.485f, 0.494f, 0.5f};
}  // namespace

// Outside 1.05 to 1.7 the coefficient is constant, which also keeps k - 2 inside the arrays.
// Between entries it is linear: 1.15 lies between 1.128 and 1.163 and gives 0.4 + 0.025 * 0.022 /
// 0.035, about 0.416.
float b_pr_slc(float y_z) {
    if (y_z <= 1.05f) return 0.27f;
    if (y_z >= 1.7f) return 0.5f;
    int k = 1;
    bool hit = false;
    findct(sluice_yz, 13, y_z, k, hit);
    if (hit) return sluice_cd[k - 1];
    float cd = 0.0f;
    intrpt(sluice_yz[k - 2], sluice_yz[k - 1], y_z, sluice_cd[k - 2], sluice_cd[k - 1], cd);
    return cd;
}

// Each call overwrites section 1's results and coef_sluice_used. The velocity head comes from the
// total flow, not the opening's share.
float b_pr_slq(br_run& r, float ws) {
    br_c& bc = r.bc;
    const float y = ws - bc.elev_bed_mean;
    const float z = bc.el_max_lc2 - bc.elev_bed_mean;
    const float cd = r.bi.is_sluice_table ? b_pr_slc(z != 0.0f ? y / z : 0.0f) : r.bi.coef_sluice;
    bc.coef_sluice_used = cd;
    xs_o& o1 = r.s.out(1);
    br_hydpar(ws, bc.q_total, r.s.sec(1), o1);
    const float hv = is_defined(o1.hp.vhead) ? o1.hp.vhead : 0.0f;
    const float b = mod_data::grav_2 * (y - 0.5f * z + hv);
    // Y = 12, Z = 10 and hv = 0.5 leave a head of 7.5 ft. With no positive head the token flow
    // keeps the root real and makes the search read the trial as too low.
    return b > 0.0f ? cd * bc.area_open_us * std::sqrt(b) : 0.01f;
}

float b_pr_sl(br_run& r, float q, float ws_try) {
    br_c& bc = r.bc;
    xs_i& s1 = r.s.sec(1);
    const float elmin = br_el_min_q(s1);
    float ws_min = br_crit_ws(r, 1);
    float ws_max = undefined;
    // Floor of the search: at least half the opening height above section 1's lowest ground, and
    // never below critical.
    const float ws_low = std::max({elmin + 0.5f * (bc.el_max_lc2 - elmin), r.bi.elev_min_press, elmin + 0.01f, ws_min});
    float trial = ws_try;
    bool is_ineff_trial = false;
    const float ws_try_old = ws_try;
    if (s1.ineff.is_on && s1.ineff.num > 0) {
        float el_ineff = -undefined;
        for (int i = 1; i <= std::min(s1.ineff.num, ineff_max); ++i)
            if (is_defined(s1.ineff.el(i))) el_ineff = std::max(el_ineff, s1.ineff.el(i));
        if (el_ineff > -1.0e38f) {
            // Starts just above the highest ineffective elevation. From 262144 ft up a float
            // absorbs an added 0.01, hence the larger step.
            float t = el_ineff + 0.01f;
            if (t == el_ineff) t = el_ineff + 0.1f;
            trial = std::max(t, ws_low);
            is_ineff_trial = true;
        }
    }
    if (trial < ws_low) trial = ws_low;

    bool ok = false, failed = false, lo_found = false, up_found = false, low_tried = false;
    float answer = trial;
    float ff = 1.0f;
    for (int n = 1;; ++n) {
        if (trial < ws_min) trial = ws_min;
        const float ratio = b_pr_slq(r, trial) / q;
        if (std::fabs(1.0f - ratio) <= r.bi.tol_q) {
            answer = trial;
            ok = true;
            break;
        }
        if (ratio >= 1.0f) {
            ws_max = trial;
            up_found = true;
        } else {
            ws_min = std::max(ws_min, trial);
            lo_found = true;
        }
        float next;
        if (n == 1 && is_ineff_trial && ws_try_old < trial) {
            next = ws_try_old;
        } else {
            // The step scales with depth: 10 ft deep at ratio 0.9 rises 10 * (1 - 0.81) = 1.9 ft.
            // ff grows each time, so slow approaches speed up until the answer is bracketed.
            next = trial + ff * (trial - elmin) * (1.0f - ratio * ratio);
            ff += 0.1f;
        }
        // Must follow the bracket update; leaving with ok and failed both false is what starts the
        // bisection.
        if (lo_found && up_found) break;
        if (n > 50) {
            failed = true;
            answer = ws_low + 0.01f;
            break;
        }
        // The low restart is allowed once; a second fall to the floor ends the search as a bad
        // pressure answer.
        if (next < ws_low + 0.01f && low_tried) {
            failed = true;
            bc.is_press_bad = true;
            answer = ws_low + 0.01f;
            break;
        }
        if (next <= ws_low) {
            next = std::max(r.bi.elev_min_press, elmin) + 0.01f;
            low_tried = true;
        }
        trial = next;
    }
    if (!ok && !failed) {
        // Bisection within the bracket.
        failed = true;
        // A bracket no wider than tol also counts as converged, even if the flow ratio does not
        // match. When trials run out, the last midpoint is returned as failed.
        for (int n = 1; n <= std::max(r.bi.n_iter_max, 1); ++n) {
            trial = 0.5f * (ws_max + ws_min);
            answer = trial;
            const float ratio = b_pr_slq(r, trial) / q;
            if (std::fabs(1.0f - ratio) <= r.bi.tol_q || ws_max - ws_min <= r.bi.tol) {
                failed = false;
                break;
            }
            if (ratio >= 1.0f)
                ws_max = trial;
            else
                ws_min = std::max(ws_min, trial);
        }
    }
    // A failed search still returns an elevation, so callers must read is_no_weir_p.
    if (failed) {
        bc.is_no_weir_p = true;
        bc.node_flags.set_warn(bc.is_weir_itr ? 43 : 42);
    }
    if (answer < bc.el_max_lc2) bc.node_flags.set_note(bc.is_weir_itr ? 17 : 16);
    return answer;
}

float b_prssr(br_run& r, float q) {
    br_c& bc = r.bc;
    bc.is_press_bad = false;
    bc.is_no_weir_p = false;
    const br_in& bi = r.bi;
    // Written as a negated comparison so that NaN stops too; the upper limit catches undefined.
    // Sluice flow also needs this coefficient, because the orifice energy is its first trial.
    if (!(bi.coef_orifice >= 0.001f) || bi.coef_orifice > 3.0e38f) s_stop(r.jc, 6);
    const float c_a = bi.coef_orifice * bc.area_open;
    // 5000 cfs through 500 ft2 with C = 0.8 gives 12.5 ft/s, a head of about 2.43 ft.
    const float h = c_a > 0.0f ? (q / c_a) * (q / c_a) / mod_data::grav_2 : undefined;
    float eg = bc.ws_known + h;
    if (bc.is_sluice) {
        if ((!(bi.coef_sluice >= 0.001f) || bi.coef_sluice > 3.0e38f) && !bi.is_sluice_table) s_stop(r.jc, 7);
        const float ws = b_pr_sl(r, q, eg);
        xs_o& o1 = r.s.out(1);
        // After a failed search section 1 may hold the results of another trial, so they are
        // recomputed before its energy is read.
        if (o1.hp.wsel != ws) br_hydpar(ws, bc.q_total, r.s.sec(1), o1);
        eg = o1.hp.eg;
    }
    if (is_defined(bc.loss_extra)) eg += bc.loss_extra;
    if (eg < br_el_min_q(r.s.sec(1))) bc.is_press_bad = true;
    if (bc.is_sluice)
        steady_trace(r.jc, 2, " PRESSURE FLOW  EG =" + fmt::F(eg, 10, 2) + "  SLUICE = T  Q =" + fmt::F(q, 12, 2));
    else
        steady_trace(r.jc, 2, " PRESSURE FLOW  EG =" + fmt::F(eg, 10, 2) + "  H =" + fmt::F(h, 10, 3));
    return eg;
}

}  // namespace wep
