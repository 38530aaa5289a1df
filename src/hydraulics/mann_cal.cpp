// Automatic calibration of Manning's n in an unsteady run: the comparison of the computed
// stage at each set's gage with its observed series, the adjustment of the set's
// flow-roughness factors after a run, the paired-data records of the factor tables in
// the time-series store, and the day numbers of the seasonal n tables.

#include "hydraulics/mann_cal.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/text.h"
#include "services/host_protocol.h"
#include "qvx/store_wrappers.h"
#include "services/store_wrappers.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/scratch.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"

namespace wep {

namespace {

constexpr float undef = undefined;    // written for an undefined value
constexpr float def_limit = 1.0e38f;  // above it a value is undefined

bool defined(float v) { return v <= def_limit; }

// The flow-roughness table row a set adjusts (null when its index names none).
mann_tab_flow* set_table(const mann_cal& m) {
    auto& tab = m.is_tab_plan ? mod_data::mann_tab_flow_plan_a : mod_data::mann_tab_flow_geo_a;
    if (!tab.allocated() || m.mann_tab_pt < 1 || m.mann_tab_pt > tab.ubound()) return nullptr;
    return &tab(m.mann_tab_pt);
}

// The observed series of a set (null when its index names none).
hydro_other* set_series(const mann_cal& m) {
    auto& s = mod_un_data::hydro_other_a;
    if (!s.allocated() || m.hydro_pt < 1 || m.hydro_pt > s.ubound()) return nullptr;
    return &s(m.hydro_pt);
}

// Entries of a set's table: the count the set was sized for, never more than the row holds.
int32_t num_rough(const mann_cal& m, const mann_tab_flow& r) {
    return std::min({m.num_band, r.num, static_cast<int32_t>(n_tab_max),
                     static_cast<int32_t>(m.band_val_a.size()), static_cast<int32_t>(m.band_err_a.size())});
}

// Observation points a set can hold: its count, never more than its arrays or the series.
int32_t num_points(const mann_cal& m, const hydro_other& s) {
    return std::min({m.num_obs, s.num_pt, static_cast<int32_t>(s.time_a.size()),
                     static_cast<int32_t>(m.q_comp_a.size()), static_cast<int32_t>(m.err_a.size())});
}

bool in_window(float t) { return mod_cal::mann_cal_start <= t && t <= mod_cal::mann_cal_end; }

float sign_of(float e) { return e > 0.0f ? 1.0f : (e < 0.0f ? -1.0f : 0.0f); }

std::string node_text(int32_t n, bool is_rs_only) {
    if (n < 1 || !mod_data::node_a.allocated() || n > mod_data::node_a.ubound()) return "";
    const node& nd = mod_data::node_a(n);
    if (is_rs_only) return rtrim(fit(nd.rs_text, 8));
    return rtrim(fit(nd.river_name, 16)) + " " + rtrim(fit(nd.reach_name, 16));
}

}  // namespace

// ---------------------------------------------------------------------------
void mann_cal_un(const step_clock& clock) {
    const double t = clock.d_t_end + 0.5 * clock.d_dt_hours;
    for (int32_t k = 1; k <= std::min<int32_t>(mod_cal::mann_cal_num, mod_cal::mann_cal_a.ubound()); ++k) {
        mann_cal& m = mod_cal::mann_cal_a(k);
        if (t >= static_cast<double>(m.t_obs_next)) mann_cal_un_error(m);
    }
}

void mann_cal_un_error(mann_cal& m) {
    hydro_other* sp = set_series(m);
    if (!sp) return;
    const hydro_other& s = *sp;
    const int32_t npt = num_points(m, s);
    int32_t n = s.ics;
    if (n < 1 || n > mod_ccomp::z.ubound() || n > mod_ccomp::q.ubound() || npt < 1) return;
    // A gage at the section before an inline structure compares the section after it.
    if (n <= mod_ibc::ics2node.ubound()) {
        const int32_t next = mod_ibc::ics2node(n) + 1;
        if (next >= 1 && next <= mod_data::node_a.ubound() && mod_data::node_a(next).node_type == node_kind::no_data &&
            n + 1 <= mod_ccomp::z.ubound())
            n += 1;
    }
    const float zc = mod_ccomp::z(n), qc = mod_ccomp::q(n), obs = s.value;
    const float e = mod_cal::cal_obs_error(zc, obs);  // 0 for a missing observation

    // The observation point closest to the pending time (a tie takes the upper one).
    const float t_o = m.t_obs_next;
    const int32_t i = std::clamp(s.pt_now, 1, npt);
    int32_t h = i;
    if (i > 1 && std::fabs(s.time_a(i - 1) - t_o) < std::fabs(s.time_a(i) - t_o)) h = i - 1;
    m.err_a(h) = e;
    m.q_comp_a(h) = qc;
    m.t_obs_next = h + 1 > npt ? undef : s.time_a(h + 1);
}

// ---------------------------------------------------------------------------
void mann_cal_us(mann_cal& m) {
    mann_tab_flow* rp = set_table(m);
    const hydro_other* sp = set_series(m);
    if (!rp || !sp) return;
    mann_tab_flow& r = *rp;
    const int32_t n = num_rough(m, r);
    if (n < 1) return;
    const int32_t npt = num_points(m, *sp);
    const Array1<float>& t_obs = sp->time_a;

    // Limits of one step.
    float a_max = def_limit, a_min = 0.0f;
    if (defined(m.cal_adj_limit)) {
        a_max = 1.0f + m.cal_adj_limit;
        a_min = 1.0f - m.cal_adj_limit;
    }

    for (int32_t l = 1; l <= n; ++l) {
        // Flow band of the entry, both ends included.
        bool all_flows = n == 1;
        const float lo = l == 1 ? 0.0f : (r.q(l - 1) + r.q(l)) / 2.0f;
        const float hi = l == n ? def_limit : (r.q(l) + r.q(l + 1)) / 2.0f;
        int32_t count = 0;
        float sum = 0.0f;
        for (int32_t j = 1; j <= npt; ++j) {
            const float qj = m.q_comp_a(j), ej = m.err_a(j);
            if (!defined(qj) || !defined(ej) || !in_window(t_obs(j))) continue;  // never compared
            if (!all_flows && !(lo <= qj && qj <= hi)) continue;
            ++count;
            sum += ej;
        }
        if (count == 0) {
            m.band_val_a(l) = undef;
            m.band_err_a(l) = undef;
            continue;
        }
        const float e = sum / static_cast<float>(count);
        m.band_err_a(l) = e;
        const float p = m.band_err_prev_a(l);
        const float f = r.fac(l);
        float v = 0.0f;
        if (mod_cal::mann_cal_ntrl == 1 || !defined(p) || e == p) {
            // Fixed step of 1 %: a computed stage above the observed one lowers the factor.
            const float a = std::clamp(1.0f - 0.01f * sign_of(e), a_min, a_max);
            v = f * a;
        } else {
            // Secant step towards zero error.
            intrpt(e, p, 0.0f, f, m.band_val_prev_a(l), v);
            // a factor below zero (a bad table) turns the bounds round
            const float b1 = f * a_min, b2 = f * a_max;
            v = std::clamp(v, std::min(b1, b2), std::max(b1, b2));
        }
        v = std::min(v, m.cal_max);
        v = std::max(v, m.cal_min);
        m.band_val_prev_a(l) = f;
        r.fac(l) = v;
        m.band_val_a(l) = v;
    }

    // Entries without a value of their own take their neighbours'.
    int32_t l1 = 0, l2 = 0;
    for (int32_t l = 1; l <= n; ++l)
        if (defined(m.band_val_a(l))) {
            if (l1 == 0) l1 = l;
            l2 = l;
        }
    if (l1 == 0) return;
    for (int32_t l = 1; l < l1; ++l) r.fac(l) = m.band_val_a(l1);
    for (int32_t l = l2 + 1; l <= n; ++l) r.fac(l) = m.band_val_a(l2);
    int32_t a = l1;
    for (int32_t l = l1 + 1; l <= l2; ++l) {
        if (!defined(m.band_val_a(l))) continue;
        for (int32_t k = a + 1; k < l; ++k) {
            float v = 0.0f;  // linear in the entry number
            intrpt(static_cast<float>(a), static_cast<float>(l), static_cast<float>(k), m.band_val_a(a),
                   m.band_val_a(l), v);
            r.fac(k) = v;
        }
        a = l;
    }
    for (int32_t l = 1; l <= n; ++l) m.band_err_prev_a(l) = m.band_err_a(l);

    // Error of the set over the compared points of the window.
    int32_t count = 0;
    float sum = 0.0f;
    for (int32_t j = 1; j <= npt; ++j) {
        if (!defined(m.err_a(j)) || !defined(m.q_comp_a(j)) || !in_window(t_obs(j))) continue;
        ++count;
        sum += std::fabs(m.err_a(j));
    }
    if (count == 0) return;
    m.err_total = sum / static_cast<float>(count);
    if (mod_cal::is_squared_error) m.err_total = std::sqrt(m.err_total);
    m.is_converged = m.cal_tol >= m.err_total;
}

// ---------------------------------------------------------------------------
void mann_cal_qvx(bool is_original) {
    jov_zset("MLEVEL", " ", 0);
    const std::string file = rtrim(mod_un_data::file_name_qvx);
    int32_t status = 0;
    std::span<int32_t> table(mod_qvx::ifltab);
    jov_zopen(table, file, status);
    if (status != 0) {
        wepappwrite("Could not open the time-series store file " + file + " for the roughness tables");
        return;
    }
    const std::string c = "FLOW-ROUGH";
    const std::string d = is_original ? "Original" : "Calibrated";
    const std::string f = mod_data::short_id.substr(0, std::min<std::size_t>(64, mod_data::short_id.size()));
    for (int32_t k = 1; k <= std::min<int32_t>(mod_cal::mann_cal_num, mod_cal::mann_cal_a.ubound()); ++k) {
        mann_cal& m = mod_cal::mann_cal_a(k);
        const mann_tab_flow* rp = set_table(m);
        if (!rp) continue;
        const mann_tab_flow& r = *rp;
        const int32_t n = num_rough(m, r);
        if (n < 1) continue;
        std::vector<float> values(static_cast<std::size_t>(2 * n));
        for (int32_t i = 1; i <= n; ++i) {
            values[static_cast<std::size_t>(i - 1)] = r.q(i) * mod_data::si_cfs;
            float y = r.fac(i);
            if (!is_original) {
                if (!defined(m.band_val_a(i))) m.band_val_a(i) = r.fac(i);
                y = m.band_val_a(i);
            }
            values[static_cast<std::size_t>(n + i - 1)] = y;
        }
        const std::string a = node_text(r.ns_beg, false).substr(0, 64);
        const std::string b = (node_text(r.ns_beg, true) + " to " + node_text(r.ns_end, true)).substr(0, 64);
        std::string path(6 * 64 + 7, ' ');
        int32_t npath = 0;
        jov_zpath(a, b, c, d, "", f, path, npath);
        path = rtrim(path);
        jov_zspd(table, path, n, 1, 1, mod_data::is_metric ? "M3/2" : "CFS", "UNT", "MANN", "UNT", values, {}, false,
                 {}, 0, 0, status);
        if (status != 0) wepappwrite("Could not write " + rtrim(path) + " to the time-series store file " + file);
    }
    jov_zclose(table);
}

// ---------------------------------------------------------------------------
void mann_jul_init(int32_t year) {
    const auto refresh = [year](Array1<mann_tab_seasonal>& rows, int32_t count) {
        if (!rows.allocated()) return;
        for (int32_t k = 1; k <= std::min<int32_t>(count, rows.ubound()); ++k) {
            mann_tab_seasonal& row = rows(k);
            for (int32_t i = 1; i <= std::min<int32_t>(row.num, n_tab_max); ++i)
                row.jul(i) = ijov_iymdjl(year, row.month(i), row.day(i));
        }
    };
    refresh(mod_data::mann_tab_seasonal_geo_a, mod_data::job_c_sav.num_mann_tab_seasonal_geo);
    refresh(mod_data::mann_tab_seasonal_plan_a, mod_data::job_c_sav.num_mann_tab_seasonal_plan);
}

std::string mann_cal_start_line(const mann_cal& m) {
    const hydro_other* s = set_series(m);
    const int32_t n = s ? s->node : 0;
    return "Start Mannings Calibration region gage at " + node_text(n, false) + " " + node_text(n, true);
}

}  // namespace wep
