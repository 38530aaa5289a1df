// Groundwater interflow of the steady profile. See steady_groundwater.h.
#include "steady/steady_groundwater.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/steady_records.h"
#include "state/mod_data.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// A value of the hydraulic block, 0 where it is undefined.
float defined_or_0(float v) { return is_defined(v) && !std::isnan(v) ? v : 0.0f; }

// Element e of a per-segment array, or nullptr outside it.
template <class A>
auto* element(A& a, int32_t e) {
    // The allocation is tested before the bounds are asked for. Callers test the pointer and skip
    // the write when it is null.
    return a.allocated() && e >= a.lbound() && e <= a.ubound() ? &a(e) : nullptr;
}

// Segments of a connection's record that hold an exchange.
int32_t num_segments(const gw_qvx& r) {
    // The count is cut to the length of flow_xs_a, so loops up to it stay inside that array; an
    // array not allocated gives 0.
    return std::min<int32_t>(r.num_xs, r.flow_xs_a.allocated() ? static_cast<int32_t>(r.flow_xs_a.ubound()) : 0);
}

// Leakance of a connection (per second): conductivity per hour over the layer thickness.
float leakance(const hydro_ground& g) {
    // A conductivity of 0.36 ft per hour through a 10 ft layer gives 0.36 / 3600 / 10 = 0.00001
    // per second. A thickness of zero or less gives no exchange instead of a division by zero.
    return g.path_length > 0.0f ? g.conductivity / 3600.0f / g.path_length : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
float gw_loss(float len, float ws_us, float ws_ds, float gw_us, float gw_ds, float tw_us, float tw_ds, float a_us,
              float a_ds, float c) {
    if (std::isnan(c) || c > 1.0e38f) return 0.0f;
    // The floor on the width keeps area / width finite at a dry end. With area and width both 0,
    // the outflow head becomes 0.
    const float t_us = std::max(tw_us, 0.001f);
    const float t_ds = std::max(tw_ds, 0.001f);
    // Example: 1000 ft long, c = 0.00001, water 5 ft above the groundwater, area 300 ft2 and width
    // 100 ft at both ends. The head is limited to 300 / 100 = 3 ft, and the exchange is 0.5 * 1000
    // * 0.00001 * (300 + 300) = 3 cfs out of the river.
    return darcy_exchange(len, c, seepage_head(a_us, t_us, ws_us, gw_us), t_us, seepage_head(a_ds, t_ds, ws_ds, gw_ds),
                          t_ds);
}

// ---------------------------------------------------------------------------
bool gw_section_linked(int32_t j) {
    if (j < 1 || j > mod_tepo::node2ics.ubound()) return false;
    const int32_t ics = mod_tepo::node2ics(j);
    const auto& pt = mod_un_data::groundwater_ics_pt_a;
    // The table holds a connection number for each section; a number below 1 means that there is
    // none.
    return pt.allocated() && ics >= pt.lbound() && ics <= pt.ubound() && pt(ics) >= 1;
}

// ---------------------------------------------------------------------------
void bckwtr_gw(int32_t ns_up, const hyd_pr& up, const hyd_pr& ds) {
    // 1. The section's connection.
    if (ns_up < 1 || ns_up > mod_tepo::node2ics.ubound() || ns_up > mod_data::node_a.ubound()) return;
    const int32_t ics = mod_tepo::node2ics(ns_up);
    auto& pt = mod_un_data::groundwater_ics_pt_a;
    if (!pt.allocated() || ics < pt.lbound() || ics > pt.ubound()) return;
    const int32_t ngw = pt(ics);
    if (ngw < 1 || ngw > mod_un_data::hydro_ground_a.ubound()) return;
    const hydro_ground& gl = mod_un_data::hydro_ground_a(ngw);
    // 2. Seepage coefficient and groundwater elevation (the same at both ends).
    const float k = leakance(gl);
    const float g = gl.wsel;
    // 3. The two ends: water surface, channel and overbank areas and top widths.
    const float ws_us = defined_or_0(up.wsel), ws_ds = defined_or_0(ds.wsel);
    // Index 3 is the channel, 2 and 4 the left and right overbanks. Undefined parts count as 0, so
    // a section without overbank flow adds nothing to the sums.
    const float ach_us = defined_or_0(up.area(3)), ach_ds = defined_or_0(ds.area(3));
    const float aob_us = defined_or_0(up.area(2)) + defined_or_0(up.area(4));
    const float aob_ds = defined_or_0(ds.area(2)) + defined_or_0(ds.area(4));
    const float tch_us = defined_or_0(up.tw(3)), tch_ds = defined_or_0(ds.tw(3));
    const float tob_us = defined_or_0(up.tw(2)) + defined_or_0(up.tw(4));
    const float tob_ds = defined_or_0(ds.tw(2)) + defined_or_0(ds.tw(4));
    // Lengths of the segment, the overbank one weighted by the overbank flows.
    const node& nd = mod_data::node_a(ns_up);
    const float l_left = defined_or_0(nd.len_lob), l_ch = defined_or_0(nd.len_ch), l_right = defined_or_0(nd.len_rob);
    const float ql_us = defined_or_0(up.q(2)), ql_ds = defined_or_0(ds.q(2));
    const float qr_us = defined_or_0(up.q(4)), qr_ds = defined_or_0(ds.q(4));
    // With 100 cfs left over 400 ft and 300 cfs right over 600 ft at both ends, the length is
    // 440000 / 800 = 550 ft. Without overbank flow it is 0, and so is the overbank exchange.
    const float num = ql_us * l_left + ql_ds * l_left + qr_us * l_right + qr_ds * l_right;
    const float l_ob = num > 0.0f ? num / (ql_us + ql_ds + qr_us + qr_ds) : 0.0f;
    // 4. Channel and overbank seepage.
    const float q_ch = gw_loss(l_ch, ws_us, ws_ds, g, g, tch_us, tch_ds, ach_us, ach_ds, k);
    const float q_ob = gw_loss(l_ob, ws_us, ws_ds, g, g, tob_us, tob_ds, aob_us, aob_ds, k);
    const float q_gw = q_ch + q_ob;
    // 5. Results of the connection.
    if (ngw > mod_qvx_best::gw_qvx_a.ubound()) return;
    gw_qvx& r = mod_qvx_best::gw_qvx_a(ngw);
    // Only the connection's first section sets the upstream stages; gw_sum later tests stage_flag
    // to decide whether the segment flows count.
    if (ics == gl.ics_first) {
        r.reserved1 = ws_us;
        r.stage_flag = g;
    }
    // The last segment starts one section before ics_last, so its lower end supplies the
    // downstream stages.
    if (ics + 1 == gl.ics_last) {
        r.stage_river = ws_ds;
        r.stage_ground = g;
    }
    // Segments count from 1 at the first section: with ics_first = 12, section 14 begins segment
    // 3.
    const int32_t seg = ics + 1 - gl.ics_first;
    if (seg < 1 || seg > r.num_xs) return;
    if (float* v = element(r.flow_xs_a, seg)) *v = q_gw;
    if (float* v = element(r.wsel_ground_xs_a, seg)) *v = g;
    // Mean top width times length times leakance, channel plus overbanks: the exchange per foot of
    // head, without the depth limit.
    if (float* v = element(r.coef_xs_a, seg))
        *v = 0.5f * (tch_us + tch_ds) * l_ch * k + 0.5f * (tob_us + tob_ds) * l_ob * k;
}

// ---------------------------------------------------------------------------
void gw_sum(int32_t n, Array1<gw_qvx>& recs) {
    const int32_t m = std::min<int32_t>(n, static_cast<int32_t>(recs.size()));
    for (int32_t i = 1; i <= m; ++i) {
        gw_qvx& r = recs(i);
        // An inactive record keeps its old total and segment flows.
        if (!r.is_active) continue;
        r.flow_total = 0.0f;
        const int32_t ns = num_segments(r);
        // A stage this low is no groundwater elevation: the segment flows are cleared and the
        // total stays 0, so old exchanges do not carry on.
        if (r.stage_flag < -99990.0f) {
            for (int32_t e = 1; e <= ns; ++e) r.flow_xs_a(e) = 0.0f;
        } else {
            for (int32_t e = 1; e <= ns; ++e) r.flow_total += r.flow_xs_a(e);
        }
    }
}

void gw_sum_a() {
    if (mod_qvx_best::num_gw_qvx > 0) gw_sum(mod_qvx_best::num_gw_qvx, mod_qvx_best::gw_qvx_a);
}

// ---------------------------------------------------------------------------
bool gw_optimize(int32_t n, const Array1<gw_qvx>& recs, Array1<float>& loss_a, bool is_last, flag_set& flags) {
    bool converged = true;
    const auto unsettled = [&] {
        converged = false;
        // The warning waits for the last iteration, since earlier differences may still settle.
        if (is_last) f_set(flags, 30 + 102);
    };
    float tot_assumed = 0.0f, tot_calc = 0.0f;
    const int32_t m = std::min<int32_t>(n, static_cast<int32_t>(recs.size()));
    for (int32_t i = 1; i <= m; ++i) {
        const gw_qvx& r = recs(i);
        // A connection of a storage area has no section exchanges: passed over.
        if (!r.is_active || r.is_store) continue;
        if (r.node < 1 || r.node > mod_tepo::node2ics.ubound()) continue;
        const int32_t ics_first = mod_tepo::node2ics(r.node);
        const int32_t ns = num_segments(r);
        // Segment e ends at the section after the first e; its exchange leaves the flow there.
        for (int32_t e = 1; e <= ns; ++e) {
            const int32_t ics = ics_first + e;
            if (ics < 1 || ics > mod_tepo::ics2node.ubound()) break;
            const int32_t j = mod_tepo::ics2node(ics);
            if (j < 1 || j > loss_a.ubound()) continue;
            const float a = loss_a(j);
            const float g = r.flow_xs_a(e);
            // The distributed flow is the yardstick where there is one; otherwise the node's own
            // flow serves.
            const float q = j <= mod_v_q::q_nsec_a.ubound() ? mod_v_q::q_nsec_a(j) : mod_data::node_a(j).q;
            tot_assumed += std::fabs(a);
            tot_calc += std::fabs(g);
            const float d = std::fabs(a - g);
            const float mx = std::max(std::fabs(a), std::fabs(g));
            // At 1000 cfs a change of 20 cfs is always unsettled. A change of 8 cfs is unsettled
            // from 30 to 38, as it exceeds 0.2 * 38 = 7.6, but not from 50 to 58. Exchanges below
            // 0.01 cfs are ignored.
            if (mx >= 0.01f && (d >= 0.02f * q || (d >= 0.005f * q && d >= 0.2f * mx))) unsettled();
            // The new exchange is taken over whether settled or not, after the old one has been
            // compared; the next flow distribution subtracts it.
            loss_a(j) = g;
        }
    }
    // The totals add absolute values, so gains and losses do not cancel. Totals of 10 and 13 cfs
    // differ by 3, more than 0.2 * 13 = 2.6, and are unsettled even if each segment passed.
    const float d = std::fabs(tot_assumed - tot_calc);
    const float mx = std::max(tot_assumed, tot_calc);
    if (mx >= 1.0f && d >= 0.2f * mx) unsettled();
    return converged;
}

bool m_gw(const job_c& /*jc*/, bool is_last, flag_set& flags) {
    // The exchanges of the current profile must be in the records before this call, because it
    // overwrites the assumed losses with them.
    mod_v_q::has_gw_converged =
        gw_optimize(mod_qvx_best::num_gw_qvx, mod_qvx_best::gw_qvx_a, mod_v_q::q_nsec_gw_loss_a, is_last, flags);
    return mod_v_q::has_gw_converged;
}

}  // namespace wep
