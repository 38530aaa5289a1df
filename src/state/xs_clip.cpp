// Clipping, piers, roughness and standard-step inputs of the cross-section record,
// and the modifiable station-elevation store.
#include "state/xs_clip.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "services/calendar.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/critical_result.h"
#include "state/element_check.h"
#include "state/flow_dist_stations.h"
#include "state/mod_data.h"
#include "state/se_clip.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_xsec {
int32_t num_a[4] = {};
float wsel_a[4][100] = {};
float atlmr_a[4][100][4] = {};
float ktlmr_a[4][100][4] = {};
float twtlmr_a[4][100][4] = {};
float ls_a[4][100] = {}, rs_a[4][100] = {};
float sf_static_a[4][100] = {};
float mrb_a[4] = {};
}  // namespace mod_xsec

namespace mod_pier {
int32_t num_a[2] = {};
float wsel_a[2][20] = {};
float area_a[2][20] = {};
float p_static_a[2][20] = {};
}  // namespace mod_pier

namespace mod_data {
::wep::ss_i sstep_i_sav;
::wep::crit_i crit_i_sav;
Array1<::wep::se_data> se_data_a;

void md_init_se_data(int32_t n) { se_data_a.allocate(std::max<int32_t>(n, 0)); }

void md_init_se_data_line(int32_t nxs, int32_t n) {
    check_element(se_data_a, nxs, "the modifiable cross-section store");
    se_data& d = se_data_a(nxs);
    d.line_a.allocate(std::max<int32_t>(n, 0));
    d.num_line = n;
}

namespace {
// Line k of modifiable cross section nxs, both indices checked.
se_data_line& checked_line(int32_t nxs, int32_t k) {
    check_element(se_data_a, nxs, "the modifiable cross-section store");
    check_element(se_data_a(nxs).line_a, k, "the lines of a modifiable cross section");
    return se_data_a(nxs).line_a(k);
}
// Room for n points in a line (none for a negative n); the old points are not kept.
void allocate_points(se_data_line& l, int32_t n) {
    l.sta_a.allocate(std::max<int32_t>(n, 0));
    l.el_a.allocate(std::max<int32_t>(n, 0));
    l.num_max = n;
}
}  // namespace

void md_init_se_data_points(int32_t nxs, int32_t k, int32_t n) { allocate_points(checked_line(nxs, k), n); }

void md_init_se_data_points_realloc(int32_t nxs, int32_t k, int32_t n) {
    se_data_line& l = checked_line(nxs, k);
    if (l.sta_a.allocated() && l.num_max >= n) return;
    // The caller rewrites the line.
    allocate_points(l, n);
}
}  // namespace mod_data

namespace {

[[noreturn]] void line_overflow(const char* what, int32_t n) {
    mod_writ::error_stop({std::string("Too many station-elevation points in ") + what,
                          "The line holds " + std::to_string(n) + " points; the limit is " +
                              std::to_string(se_line_max) + "."});
}

// Stops the run when n points from first do not fit a line or lie outside packed storage.
void check_packed(const Array1<float>& sta, int32_t first, int32_t n) {
    if (n > se_line_max) line_overflow("a stored cross-section set", n);
    if (n > 0 && (first < sta.lbound() || first + n - 1 > sta.ubound()))
        mod_writ::error_stop({"Cross section data point outside their table.",
                              "station-elevation points: entries " + std::to_string(first) + " to " +
                                  std::to_string(first + n - 1) + " of " + std::to_string(sta.size())});
}

// Copies n points from packed storage starting at first into a line.
void line_from_packed(const Array1<float>& sta, const Array1<float>& el, int32_t first, int32_t n, se_line& out) {
    check_packed(sta, first, n);
    out.num = n;
    for (int32_t k = 1; k <= n; ++k) {
        out.sta(k) = sta(first + k - 1);
        out.el(k) = el(first + k - 1);
    }
}

// The points of `from` in use into `to`; the points of `to` past the count stay.
void copy_points(const se_line& from, se_line& to) {
    to.num = from.num;
    const int32_t n = std::clamp<int32_t>(from.num, 0, se_line_max);
    std::copy_n(from.sta.data(), n, to.sta.data());
    std::copy_n(from.el.data(), n, to.el.data());
}

// The clipped ranges of `from` in use into `to`; the ranges past the count stay (NaN in the
// checked build, as the points of a line).
void copy_ranges(const clip& from, clip& to) {
    to.num = from.num;
    to.is_on = from.is_on;
    const int32_t n = std::clamp<int32_t>(from.num, 0, clip_max);
    std::copy_n(from.sta_beg.data(), n, to.sta_beg.data());
    std::copy_n(from.sta_end.data(), n, to.sta_end.data());
#ifdef WEP_BOUNDS_CHECK
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t k = n + 1; k <= clip_max; ++k) to.sta_beg(k) = to.sta_end(k) = nan;
#endif
}

// A line whose points past the count are left: the checked build sets the points from
// first + 1 on to NaN, so that a user reading a point past the count shows in the tests
// (the other builds leave them as they are).
void poison_points([[maybe_unused]] se_line& l, [[maybe_unused]] int32_t first) {
#ifdef WEP_BOUNDS_CHECK
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t k = std::max<int32_t>(first, 0) + 1; k <= se_line_max; ++k) l.sta(k) = l.el(k) = nan;
#endif
}

void line_from_store(const se_data_line& l, se_line& out) {
    if (l.num > se_line_max) line_overflow("a modifiable cross-section line", l.num);
    out.num = l.num;
    for (int32_t k = 1; k <= l.num; ++k) {
        out.sta(k) = l.sta_a(k);
        out.el(k) = l.el_a(k);
    }
}

}  // namespace

void ge_xs_i_se_clip(int32_t /*ns*/, int32_t nxs, int32_t npp, bool is_pier, bool is_store, const se_data& store,
                     const pier_line* pl, xs_i& xs, line_tails tails) {
    using namespace mod_data;
    const bool is_cleared = tails == line_tails::cleared;
    // 1. The three sets start empty; the section's own line (xs.se) is not cleared, as the
    // copy of set 1 at the end replaces it whole and nothing reads it before. A record
    // whose tails are left keeps its points (their counts say which are in use).
    for (int k = 1; k <= 3; ++k) {
        if (is_cleared) {
            xs.se_set(k).sta.fill(0.0f);
            xs.se_set(k).el.fill(0.0f);
        } else {
            poison_points(xs.se_set(k), 0);
        }
    }
    const clip& clip_in = is_pier ? clip_ap(npp) : clip_a(nxs);  // 2
    if (is_cleared) {
        xs.clip = clip_in;
        xs.clip_b = clip_b_a(nxs);
    } else {
        copy_ranges(clip_in, xs.clip);
        copy_ranges(clip_b_a(nxs), xs.clip_b);
    }
    if (xs.clip_b.is_on && !xs.clip.is_on) {
        if (is_cleared) xs.clip = xs.clip_b;
        else copy_ranges(xs.clip_b, xs.clip);
        xs.clip_b.is_on = false;
    }
    xs.num_se = num_se_a(nxs);                              // 3
    if (is_pier && !is_store) {                             // 4
        for (int k = 1; k <= 2; ++k)
            line_from_packed(se_sta_a, se_el_a, se_pt_ap(1, k, npp), se_pt_ap(2, k, npp), xs.se_set(k));
    } else {
        // A set the store replaces next (its count and points in use) is only checked when
        // the points past the count are left.
        const auto is_from_store = [&](int32_t k) { return is_store && k <= 2 && k <= store.line_a.ubound(); };
        for (int32_t k = 1; k <= xs.num_se; ++k) {           // 5
            if (!is_cleared && is_from_store(k))
                check_packed(se_sta_a, se_pt_a(1, k, nxs), se_pt_a(2, k, nxs));
            else
                line_from_packed(se_sta_a, se_el_a, se_pt_a(1, k, nxs), se_pt_a(2, k, nxs), xs.se_set(k));
        }
        if (is_store) {                                     // 6
            for (int32_t k = 1; k <= std::min<int32_t>(xs.num_se, 2); ++k)
                if (is_from_store(k)) line_from_store(store.line_a(k), xs.se_set(k));
            if (is_pier && xs.num_se >= 2 && pl != nullptr) ge_xs_i_se_pier(*pl, xs.se_set(1), xs.se_set(2));
            if (xs.num_se > 1) {
                lineclip(xs.se_set(1), xs.se_set(2), xs.clip);
                se_line upper;
                linehigh(xs.se_set(1), xs.se_set(2), true, upper);
                xs.se_set(2) = upper;
            }
        }
    }
    if (is_cleared) {                                       // 7
        xs.se = xs.se_set(1);
    } else {
        copy_points(xs.se_set(1), xs.se);
        poison_points(xs.se, xs.se.num);
    }
}

void ge_xs_i_se_pier(const pier_line& pl, se_line& set1, se_line& set2) {
    auto outline = [&](int s, int32_t n) {
        se_line o;
        if (n > se_line_max) line_overflow("a pier outline", n);
        o.num = n;
        for (int32_t k = 1; k <= n; ++k) {
            o.sta(k) = pl.pts(k, 1, s);
            o.el(k) = pl.pts(k, 2, s);
        }
        return o;
    };
    se_line r;
    linehigh(set1, outline(1, pl.num_1), true, r);
    set1 = r;
    linehigh(set2, outline(2, pl.num_2), false, r);
    set2 = r;
}

void ge_xs_i_mann(xs_i& xs, const xs_i& saved) {
    each_roughness_field(
        [](auto& to, const auto& from) {
            if constexpr (std::is_array_v<std::remove_reference_t<decltype(to)>>)
                std::copy(std::begin(from), std::end(from), std::begin(to));
            else
                to = from;
        },
        xs, saved);
}

void ge_xs_mann_adj_seas(const job_c& jc, int32_t ns, int32_t count, Array1<mann_tab_seasonal>& tables, xs_i& xs) {
    const int32_t ns_check = xs.is_near_ib ? ns + 1 : ns;
    for (int32_t k = 1; k <= count; ++k) {
        mann_tab_seasonal& t = tables(k);
        if (!(t.ns_beg <= ns_check && ns_check <= t.ns_end)) continue;
        xs.is_n_seas = true;
        if (jc.is_preprocessor || jc.month <= 0) continue;
        // A table without dates gives no adjustment and keeps its day words.
        if (t.num < 1) continue;
        const int32_t jul = iymdjl(jc.year, jc.month, jc.day);
        for (int32_t j = 1; j <= t.num; ++j) t.jul(j) = iymdjl(jc.year, t.month(j), t.day(j));
        int32_t b = 0;
        for (int32_t j = 1; j <= t.num; ++j)
            if (t.jul(j) > jul) {
                b = j;
                break;
            }
        int32_t j1, j2;
        float e, c;
        if (b == 1) {
            j1 = t.num;
            j2 = 1;
            e = static_cast<float>(iymdjl(jc.year - 1, t.month(j1), t.day(j1)));
            c = static_cast<float>(t.jul(1));
        } else if (b == 0) {
            j1 = t.num;
            j2 = 1;
            e = static_cast<float>(t.jul(j1));
            c = static_cast<float>(iymdjl(jc.year + 1, t.month(1), t.day(1)));
        } else {
            j1 = b - 1;
            j2 = b;
            e = static_cast<float>(t.jul(j1));
            c = static_cast<float>(t.jul(j2));
        }
        float adj = 1.0f;
        intrpt(0.0f, c - e, static_cast<float>(jul) - e, t.fac(j1), t.fac(j2), adj);
        xs.n_fac_seas *= adj;
    }
}

void ge_xs_ss(const job_c& jc, int32_t ns, int32_t npr, xs_i& xs, ss_i& ss, crit_i& ci, crit_o& co) {
    using namespace mod_data;
    const int32_t nxs = node_a(ns).nxs;                    // 1
    ss = sstep_i_sav;
    ci = crit_i_sav;
    ci.is_crit = !jc.is_preprocessor;
    ci.nxs = nxs;
    u_crit_o(co);
    int32_t npp = 1;                                        // 2
    ge_xs_i(ns, nxs, npr, jc.num_prof, npp, false, xs);

    ss.chg_kind = 0;                                        // 3
    if (size.num_wsel_chg > 1) {
        int32_t k_at = 0, k_up = 0;
        for (int32_t k = 1; k <= size.num_wsel_chg - 1; ++k) {
            if (wsel_chg_pt_a(k, 0) == ns) k_at = k;
            if (wsel_chg_pt_a(k, 0) == ns - 1) k_up = k;
        }
        const int32_t m_at = k_at ? wsel_chg_pt_a(k_at, npr) : 0;
        const int32_t m_up = k_up ? wsel_chg_pt_a(k_up, npr) : 0;
        int32_t take = 0;
        if (jc.is_subcritical) {
            take = k_at;
        } else {
            if (k_at && m_at == 3) take = k_at;
            if (k_up && (m_up == 1 || m_up == 2 || m_up == 4)) take = k_up;
        }
        if (take) {
            ss.wsel_chg = wsel_chg_a(take, npr);
            ss.chg_kind = wsel_chg_pt_a(take, npr);
        }
    }
    if (jc.is_icond) {                                      // 4
        // Known interior series that impose their stage now: the last one at the node
        // is a known water surface of the starting profile.
        const long num_kib = std::min<long>(mod_un_data::kib_total, mod_un_data::hydro_kib_a.ubound());
        for (long k = std::max<long>(1, mod_un_data::hydro_kib_a.lbound()); k <= num_kib; ++k) {
            const hydro_kib& h = mod_un_data::hydro_kib_a(k);
            if (h.node == ns && h.is_stage_now && !h.is_first_missing) {
                ss.chg_kind = 3;
                ss.wsel_chg = h.stage;
            }
        }
    }
    if (mod_un_data::is_minor_loss && node_a(ns).node_type == node_kind::cross_section &&  // 5
        (ss.chg_kind == 0 || ss.chg_kind == 5)) {
        // The minor-loss coefficient of the node's cross section (none when the section
        // lies outside the coefficients read).
        const auto& map = mod_ibc::node2ics;
        const auto& k_a = mod_un_data::minor_loss_ics_a;
        const int32_t ics = ns >= map.lbound() && ns <= map.ubound() ? map(ns) : 0;
        const float k_loss = ics >= 1 && ics >= k_a.lbound() && ics <= k_a.ubound() ? k_a(ics) : 0.0f;
        if (k_loss > 0.0f) {
            ss.chg_kind = 5;
            ss.wsel_chg = k_loss;
        }
    }
    const int32_t ncoef = jc.num_coef;                     // 6
    if (ncoef > coef_node_a.size())
        mod_writ::error_stop({"The coefficient changes exceed the room allocated for them.",
                              "The plan gives " + std::to_string(ncoef) + " locations; the limit is " +
                                  std::to_string(coef_node_a.size()) + "."});
    int32_t entry = 1;
    if (ncoef >= 1) {
        int pos = 1;
        bool exact = false;
        findct_i(coef_node_a.data(), ncoef, ns, pos, exact);
        entry = (exact && jc.is_subcritical) ? pos : pos - 1;
        entry = std::max<int32_t>(entry, 1);
    }
    ss.coef_c = coef_a(entry, 1);
    ss.coef_e = coef_a(entry, 2);
    ss.sftype = sftype_sav;                                 // 7
}

void get_q_d(int32_t nxs, xs_i& xs) {
    using namespace mod_data;
    q_dist& qd = xs.q_dist;
    qd.w807 = 0;
    int32_t k = 0;
    // num_q_dist holds the number of entries plus 1.
    for (int32_t j = 1; j <= size.num_q_dist - 1; ++j)
        if (q_dist_pt_a(1, j) == nxs) k = j;
    if (k == 0) return;
    qd.is_on = true;
    if (q_dist_pt_a(5, k) == 1) {
        const int32_t first = q_dist_pt_a(2, k), n = q_dist_pt_a(3, k);
        if (n > q_dist_sta_max)
            mod_writ::error_stop({"Too many flow-distribution stations for a cross section",
                                  "The section gives " + std::to_string(n) + "; the limit is " +
                                      std::to_string(q_dist_sta_max) + "."});
        for (int32_t j = 1; j <= n; ++j) qd.sta(j) = q_dist_sta_a(first + j - 1);
        qd.num = n;
    } else {
        for (int j = 1; j <= 3; ++j) qd.num_sub(j) = q_dist_pt_a(1 + j, k);
        q_d_sta(xs.chst_l, xs.chst_r, xs.se, xs.ineff, xs.levee, xs.clip, qd);
    }
}

}  // namespace wep

namespace wep::mod_xsec {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_data::se_data_a, mod_data::sstep_i_sav, mod_data::crit_i_sav, mod_pier::p_static_a,
                 mod_pier::area_a, mod_pier::wsel_a, mod_pier::num_a, mrb_a, sf_static_a, rs_a, ls_a, twtlmr_a, ktlmr_a,
                 atlmr_a, wsel_a, num_a);
}  // namespace wep::mod_xsec
