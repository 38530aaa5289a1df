// Roughness adjustments: vertical variation, factors, n from roughness heights,
// and the conveyance factors of the network solver.
#include "hydraulics/roughness_adjust.h"

#include <algorithm>
#include <cmath>

#include "services/store_wrappers.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace {

// Factor at flow q of a table of m points: end values outside, linear inside.
float table_factor(const float* qs, const float* fs, int m, float q) {
    // An empty table gives 1, which leaves n unchanged. The flows must ascend: the end tests come
    // first, so the loop handles only flows between the ends. With flows 100 and 200 and factors
    // 1.0 and 1.2, q = 150 gives 1.1.
    if (m <= 0) return 1.0f;
    if (q <= qs[0]) return fs[0];
    if (q >= qs[m - 1]) return fs[m - 1];
    for (int i = 1; i < m; ++i) {
        if (qs[i - 1] <= q && q <= qs[i]) {
            float f;
            intrpt(qs[i - 1], qs[i], q, fs[i - 1], fs[i], f);
            return f;
        }
    }
    return fs[m - 1];
}

// Scales in place, so successive factors multiply together.
void scale_all(xs_i& xs, float f) {
    for (int j = 1; j <= n_max; ++j) xs.n_val(j) *= f;
}

// These start the next search where the last one ended. All tables share them, so each use first
// clamps the index to the row at hand.
int s_flow = 2;  // saved bracket index of the flow factor
int s_seas = 2;  // saved bracket index of the seasonal factor

// The factor applies to n and conveyance varies with 1/n, so conveyance and its derivatives are
// divided: a factor of 1.25 turns 1000 into 800. A factor that is zero, negative or not a number
// changes nothing.
void divide(k_values& kv, float f) {
    if (!(f > 0.0f)) return;
    kv.k_ch /= f;
    kv.k_ob /= f;
    kv.dk_ch /= f;
    kv.dk_ob /= f;
}

}  // namespace

void man_vert(float ws, float q, xs_i& xs) {
    const mann_v& t = xs.mann_v;
    const int nl = t.num_el;
    if (nl < 1) return;
    // The table's levels are flows when w423 is nonzero, otherwise water surfaces.
    const float v = t.w423 != 0.0f ? q : ws;
    int l = 1;
    bool exact = false;
    findct(t.el.data(), nl, v, l, exact);
    const int nreg = std::min(xs.num_n, mann_v_max);
    // Without a bracket l-1, l around v, or with an exact match, one table column is used as it
    // stands; the min keeps that column within the table.
    if (l < 2 || exact || l > nl) {
        const int lc = std::min(l, nl);
        for (int j = 1; j <= nreg; ++j) xs.n_val(j) = t.n_el(j, lc);
        return;
    }
    for (int j = 1; j <= nreg; ++j) {
        float n;
        intrpt(t.el(l - 1), t.el(l), v, t.n_el(j, l - 1), t.n_el(j, l), n);
        xs.n_val(j) = n;
    }
}

void man_fr_k(const se_line& se, xs_i& xs, const prop_slices& sl) {
    for (int j = 1; j <= n_max; ++j) xs.n_val(j) = xs.k_val(j);
    int i = 1;
    // Each pass gathers the consecutive slices of one roughness region. The inner do loop takes at
    // least one slice, so the outer loop always advances.
    while (i <= sl.num) {
        const float m = 0.5f * (sl.sta_beg(i) + sl.sta_end(i));
        int l = 1;
        while (l <= xs.num_k && xs.k_sta(l) < m) ++l;
        // A slice belongs to the region its midpoint lies in. With k_sta 0, 50 and 120, a midpoint
        // of 70 stops at l = 3, giving region 2 with its end at 120. The max puts a midpoint at or
        // before the first station in region 1.
        const int r = std::max(l - 1, 1);
        const float e = l > xs.num_k ? se.sta(se.num) : xs.k_sta(l);
        float a = 0.0f, p = 0.0f;
        do {
            a += sl.area(i);
            p += sl.wp(i);
            ++i;
        } while (i <= sl.num && 0.5f * (sl.sta_beg(i) + sl.sta_end(i)) <= e);
        // Hydraulic radius of the region; a nearly zero perimeter takes 1 instead of dividing by
        // it.
        const float h = p > 1.0e-4f ? a / p : 1.0f;
        // Chezy coefficient from the logarithmic law, then n from it. The floor keeps c positive
        // when 12.2 h / k is 1 or less. With h = 1 and k = 0.122 the logarithm is 2, c is 65.2 and
        // n is mann_coef / 65.2.
        const float c = 32.6f * std::max(std::log10(12.2f * h / xs.k_val(r)), 1.0e-5f);
        xs.n_val(r) = mod_data::mann_coef * std::pow(h, 1.0f / 6.0f) / c;
    }
}

void man_adj(float q, const se_line& se, xs_i& xs, const prop_slices& sl) {
    // Must come first, because it overwrites n_val and would discard factors already applied.
    // Without is_k the factors act on the n_val passed in, so a second call scales again.
    if (xs.is_k) man_fr_k(se, xs, sl);
    if (xs.is_n_tab_q) {
        for (int t = 1; t <= 2; ++t) {
            if (!xs.is_n_tab(t)) continue;
            scale_all(xs, table_factor(xs.n_tab_q.column(t), xs.n_tab_fac.column(t), xs.num_n_tab(t), q));
        }
    }
    if (xs.is_n_seas) scale_all(xs, xs.n_fac_seas);
    if (xs.is_n_cal) scale_all(xs, xs.n_fac_cal);
}

// Returns the factor used, or 0 when the row is empty and kv is untouched. The absolute flow is
// looked up, so reverse flow gets the same factor.
float cvar_k_flow_adj(float q, const mann_tab_flow& row, k_values& kv) {
    const int n = row.num;
    if (n <= 0) return 0.0f;
    const float aq = std::fabs(q);
    float f;
    if (n == 1 || !(aq > row.q(1))) {  // also a flow that is not a number (an unstable run)
        f = row.fac(1);
    } else if (aq >= row.q(n)) {
        f = row.fac(n);
    } else {
        int s = std::clamp(s_flow, 2, n);
        // Walks one segment at a time from the saved bracket. It ends because aq lies strictly
        // between the first and last flows, which must ascend.
        while (!(row.q(s - 1) <= aq && aq <= row.q(s))) {
            s += aq >= row.q(s) ? 1 : -1;
            s = std::clamp(s, 2, n);
        }
        intrpt(row.q(s - 1), row.q(s), aq, row.fac(s - 1), row.fac(s), f);
        s_flow = s;
    }
    divide(kv, f);
    return f;
}

float cvar_k_seas_adj(const mann_tab_seasonal& row, k_values& kv) {
    const int n = row.num;
    if (n <= 0) return 0.0f;
    if (n == 1) {
        divide(kv, row.fac(1));
        return row.fac(1);
    }
    const int y = c_job_cont.year;
    // Compared directly with row.jul, so both must use the same day count.
    const int d = ijov_iymdjl(y, c_job_cont.month, c_job_cont.day);
    int s = std::clamp(s_seas, 2, n);
    int i1, i2, y1 = y, y2 = y;
    if (row.jul(s - 1) <= d && d <= row.jul(s)) {
        i1 = s - 1;
        i2 = s;
    } else if (d > row.jul(s)) {
        int i = s;
        while (i <= n && d > row.jul(i)) ++i;
        if (i <= n) {
            i1 = i - 1;
            i2 = i;
            s = i;
        } else {
            // Past the last date of the year: interpolate towards the first date of the next year.
            // With dates 1 March and 1 November, 1 December is 30 of 120 days along (no leap day),
            // so w = 0.25.
            i1 = n;
            i2 = 1;
            y2 = y + 1;
            s = 1;
        }
    } else if (d <= row.jul(1)) {
        // The mirror case, before the first date: the interval starts at the last date of the
        // previous year.
        i1 = n;
        i2 = 1;
        y1 = y - 1;
        s = 1;
    } else {
        // Here d is later than the first date, so the walk back can stop at segment 2.
        int i = s;
        while (i > 2 && d < row.jul(i - 1)) --i;
        i1 = i - 1;
        i2 = i;
        s = i;
    }
    s_seas = s;
    const int d1 = ijov_iymdjl(y1, row.month(i1), row.day(i1));
    const int d2 = ijov_iymdjl(y2, row.month(i2), row.day(i2));
    // Two entries on the same day would divide by zero; the first one's factor is used then.
    const float w = d2 != d1 ? static_cast<float>(d - d1) / static_cast<float>(d2 - d1) : 0.0f;
    const float f = row.fac(i1) + w * (row.fac(i2) - row.fac(i1));
    divide(kv, f);
    return f;
}

namespace {
// A plan without roughness tables of either kind adjusts nothing: no section's pointers can
// name a table.
bool no_tables() {
    return mod_data::mann_tab_flow_geo_a.empty() && mod_data::mann_tab_flow_plan_a.empty() &&
           mod_data::mann_tab_seasonal_geo_a.empty() && mod_data::mann_tab_seasonal_plan_a.empty();
}

}  // namespace

// True only if all four pointers exist for the node and none names a table; a node outside any
// pointer array gives false.
bool node_without_tables(int nd) {
    for (const Array1<int32_t>* pt : {&mod_cxs::un_mann_tab_flow_geo_pt_a, &mod_cxs::un_mann_tab_flow_plan_pt_a,
                                      &mod_cxs::un_mann_tab_seasonal_geo_pt_a, &mod_cxs::un_mann_tab_seasonal_plan_pt_a})
        if (nd < pt->lbound() || nd > pt->ubound() || (*pt)(nd) > 0) return false;
    return true;
}

namespace k_adj_marks {
// Indexed by section number; nonzero means the section has no table to apply. Element 0 is a
// placeholder.
std::vector<unsigned char> none;
}

void cvar_k_adj_mark_sections() {
    // Clears old marks first, so the early return leaves none behind.
    k_adj_marks::none.assign(1, 0);
    if (!mod_tepo::ics2node.allocated()) return;
    const int n = static_cast<int>(mod_tepo::ics2node.ubound());
    k_adj_marks::none.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    // The marks are a snapshot, so this must run again after the tables, the pointers or the
    // section numbering change.
    const bool all = no_tables();
    for (int ics = std::max(static_cast<int>(mod_tepo::ics2node.lbound()), 1); ics <= n; ++ics)
        k_adj_marks::none[static_cast<std::size_t>(ics)] = all || node_without_tables(mod_tepo::ics2node(ics));
}

void cvar_k_adj(float q, int ics, k_values& kv) {
    // The lookups of the network rows ask at every section: the marks answer first, then a
    // plan without tables.
    if (cvar_k_adj_none(ics) || no_tables()) return;
    const int nd = mod_tepo::ics2node(ics);
    const int p1 = mod_cxs::un_mann_tab_flow_geo_pt_a(nd);
    const int p2 = mod_cxs::un_mann_tab_flow_plan_pt_a(nd);
    const int p3 = mod_cxs::un_mann_tab_seasonal_geo_pt_a(nd);
    const int p4 = mod_cxs::un_mann_tab_seasonal_plan_pt_a(nd);
    // The tables that apply act in turn on the same kv, so factors 1.2 and 1.1 divide the
    // conveyance by 1.32 together.
    if (p1 > 0) cvar_k_flow_adj(q, mod_data::mann_tab_flow_geo_a(p1), kv);
    if (p2 > 0) cvar_k_flow_adj(q, mod_data::mann_tab_flow_plan_a(p2), kv);
    if (p3 > 0) cvar_k_seas_adj(mod_data::mann_tab_seasonal_geo_a(p3), kv);
    if (p4 > 0) cvar_k_seas_adj(mod_data::mann_tab_seasonal_plan_a(p4), kv);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(s_flow, s_seas, k_adj_marks::none);
}  // namespace wep
