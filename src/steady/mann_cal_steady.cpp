// Manning's n calibration in steady profiles: each profile moves the roughness value of
// the calibration regions, one region at a time from the last to the first, until the
// computed water surfaces at the region's gages match the observed ones. Every traversal
// pass of the network ends with one adjustment of the active region, after which every
// reach is computed again with the region's new value (the cross-section loader hands it
// to the sections of the region as their calibration factor).

#include "steady/mann_cal_steady.h"

#include <algorithm>
#include <cmath>

#include "hydraulics/steady_records.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/xs_record.h"
#include "steady/profile_records.h"

namespace wep {

namespace {

constexpr float undef = undefined;
constexpr float def_limit = 1.0e38f;

bool has_obs(const mann_cal& m, int32_t p) { return p >= 1 && p <= m.is_prof_a.ubound() && m.is_prof_a(p); }

// Selected water surface of the profile at node n (undefined when it has no section).
float wsel_at(int32_t n) {
    if (n < 1 || n > mod_data::node_a.ubound()) return undef;
    const int32_t x = mod_data::node_a(n).nxs;
    if (x < 1 || x > mod_data::wsprof.ubound()) return undef;
    return mod_data::wsprof(x).wsel;
}

// Computed water surface at an observation: its section's, or interpolated by the gage's
// distance below it towards the next section downstream of the same reach.
float computed_at(const wsel_obs& o) {
    const float here = wsel_at(o.ns);
    if (!(o.dist >= 0.0f && o.dist < def_limit) || o.ns < 1 || o.ns > mod_data::node_a.ubound()) return here;
    const node& nd = mod_data::node_a(o.ns);
    int32_t next = 0;
    for (int32_t j = o.ns + 1; j <= mod_data::node_a.ubound() && next == 0; ++j) {
        const node& b = mod_data::node_a(j);
        if (b.reach_pt != nd.reach_pt) break;
        if (b.node_type == node_kind::cross_section && b.nxs > 0) next = j;
    }
    if (next == 0) return here;
    float z = here;
    intrpt(0.0f, nd.len_ch, o.dist, here, wsel_at(next), z);
    return z;
}

// Region m hands over: it becomes inactive and the region before it active (another pass
// follows), or, for the first region, the calibration of the profile has finished.
void hand_over(int32_t m, bool& is_finished) {
    mod_cal::mann_cal_a(m).is_active = false;
    if (m > 1) {
        mod_cal::mann_cal_a(m - 1).is_active = true;
        is_finished = false;
    } else {
        mod_cal::is_mann_cal_finished = true;
    }
}

int32_t num_regions() { return std::min<int32_t>(mod_cal::mann_cal_num, mod_cal::mann_cal_a.ubound()); }

}  // namespace

// ---------------------------------------------------------------------------
void mann_cal_prof_reset(int32_t p) {
    const int32_t n = num_regions();
    for (int32_t k = 1; k <= n; ++k) {
        mann_cal& m = mod_cal::mann_cal_a(k);
        if (!has_obs(m, p)) continue;
        m.num_trial = m.num_pos = m.num_neg = 0;
        m.is_converged = m.is_active = false;
        m.err_best_pos = m.err_best_neg = m.err_prev = undef;
        const float hi = p <= m.val_max_prof_a.ubound() ? m.val_max_prof_a(p) : undef;
        const float lo = p <= m.val_min_prof_a.ubound() ? m.val_min_prof_a(p) : 0.0f;
        const float start = p <= m.val_start_prof_a.ubound() ? m.val_start_prof_a(p) : (hi + lo) / 2.0f;
        m.fac_best_pos = hi;
        m.fac_best_neg = lo;
        m.cal_factor = (start > hi || start < lo) ? (hi + lo) / 2.0f : start;

        const int32_t nobs = std::min({m.num_pair, static_cast<int32_t>(m.weight_a.size()),
                                       static_cast<int32_t>(m.weight_work_a.size()),
                                       static_cast<int32_t>(m.wsel_obs_pt_a.size())});
        float sum = 0.0f;
        for (int32_t i = 1; i <= nobs; ++i) {
            m.weight_work_a(i) = 0.0f;
            const int32_t o = m.wsel_obs_pt_a(i);
            if (o < 1 || o > mod_data::wsel_obs_a.ubound() || p > mod_data::wsel_obs_a(o).wsel_a.ubound()) continue;
            if (mod_data::wsel_obs_a(o).wsel_a(p) < def_limit) {
                m.weight_work_a(i) = m.weight_a(i);
                sum += m.weight_a(i);
            }
        }
        if (sum > 0.0f) {
            for (int32_t i = 1; i <= nobs; ++i) m.weight_work_a(i) /= sum;
        } else if (!mod_cal::is_mann_cal_un) {
            m.is_prof_a(p) = false;
        }
    }
    if (n >= 1) mod_cal::mann_cal_a(n).is_active = true;
}

// ---------------------------------------------------------------------------
void net_mann_cal(const job_c& jc, bool& is_finished) {
    const int32_t p = mod_data::npr;
    bool is_cleared = false;
    for (int32_t k = num_regions(); k >= 1; --k) {
        mann_cal& m = mod_cal::mann_cal_a(k);
        if (!m.is_active) continue;
        if (has_obs(m, p)) {
            mann_cal_error(jc, m);
            if (m.is_active) {
                is_finished = false;
                is_cleared = true;
                continue;
            }
        }
        bool f = true;
        hand_over(k, f);
        if (!f) {
            is_finished = false;
            is_cleared = true;
        }
    }
    if (is_cleared)
        for (long r = 1; r <= mod_steady::reach_a.ubound(); ++r) mod_steady::reach_a(r).is_done_sub = false;
}

// ---------------------------------------------------------------------------
void mann_cal_error(const job_c& /*jc*/, mann_cal& m) {
    const int32_t p = mod_data::npr;
    // 1. Weighted error of the computed water surfaces.
    float e = 0.0f;
    const int32_t nobs = std::min({m.num_pair, static_cast<int32_t>(m.weight_work_a.size()),
                                   static_cast<int32_t>(m.wsel_obs_pt_a.size())});
    for (int32_t i = 1; i <= nobs; ++i) {
        const float w = m.weight_work_a(i);
        const int32_t o = m.wsel_obs_pt_a(i);
        if (w == 0.0f || o < 1 || o > mod_data::wsel_obs_a.ubound()) continue;
        const wsel_obs& ob = mod_data::wsel_obs_a(o);
        if (p < 1 || p > ob.wsel_a.ubound()) continue;
        e += w * (computed_at(ob) - ob.wsel_a(p));
    }

    // 2. Bookkeeping.
    const float size = std::fabs(e);
    const float e_prev = m.err_prev, v_prev = m.fac_prev;
    m.num_trial += 1;
    m.err_total = e;
    m.fac_prev = m.cal_factor;
    m.err_prev = e;

    // 3., 4. Converged, or out of trials.
    if (size <= m.cal_tol) {
        m.is_converged = true;
        m.is_active = false;
        return;
    }
    if (m.num_trial >= m.num_trial_max) {
        m.is_active = false;
        return;
    }

    // 5. Runs of errors of one sign and the best value on each side.
    if (e > 0.0f) {
        m.num_pos += 1;
        m.num_neg = 0;
        if (size < m.err_best_pos) {
            m.err_best_pos = size;
            m.fac_best_pos = m.cal_factor;
        }
    } else {
        m.num_neg += 1;
        m.num_pos = 0;
        if (size < m.err_best_neg) {
            m.err_best_neg = size;
            m.fac_best_neg = m.cal_factor;
        }
    }

    // 6. Next value.
    float& v = m.cal_factor;
    const float mid = (m.fac_best_pos + m.fac_best_neg) / 2.0f;
    if (!(m.err_best_pos <= def_limit)) {
        // Computed too low so far: the value rises towards the upper limit.
        const float d = m.fac_best_pos - v;
        if (m.num_neg == 1) {
            v += 0.1f * d;
        } else if (m.num_neg == 2) {
            float z = v;
            intrpt(std::fabs(e_prev), size, 0.0f, v_prev, m.fac_prev, z);
            v = z > m.fac_best_pos ? mid : std::max(z, m.fac_prev + 0.1f * d);
        } else {
            v = m.fac_best_pos;
        }
    } else if (!(m.err_best_neg <= def_limit)) {
        // Computed too high so far: the value falls towards the lower limit.
        if (v == m.fac_best_neg) {
            m.is_active = false;
            return;
        }
        const float d = v - m.fac_best_neg;
        if (m.num_pos == 1) {
            v -= 0.1f * d;
        } else if (m.num_pos == 2) {
            float z = v;
            intrpt(e_prev, e, 0.0f, v_prev, m.fac_prev, z);
            v = z < m.fac_best_neg ? mid : std::min(z, m.fac_prev - 0.1f * d);
        } else {
            v = m.fac_best_neg;
        }
    } else if (m.num_trial % 3 == 0) {
        v = mid;  // bracketed: bisection every third trial
    } else {
        float z = mid;  // bracketed: false position between the best trials of both sides
        intrpt(m.err_best_pos, -m.err_best_neg, 0.0f, m.fac_best_pos, m.fac_best_neg, z);
        v = (z < m.fac_best_neg || z > m.fac_best_pos) ? mid : z;
    }
}

int32_t mann_cal_pass_max() {
    int32_t n = 0;
    for (int32_t k = 1; k <= num_regions(); ++k) n += std::max<int32_t>(mod_cal::mann_cal_a(k).num_trial_max, 0) + 1;
    return n;
}

}  // namespace wep
