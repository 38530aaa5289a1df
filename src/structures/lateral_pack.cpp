// The result record of a lateral structure filled from one evaluation.
#include "structures/lateral_pack.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/markers.h"
#include "services/store_wrappers.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {
namespace {

// Fills the result record of a lateral structure from one evaluation: flows, weir values, level
// and flow lists, gate and culvert groups, breach values and mean levels. l_weir_qvx_pack drives
// the helpers and calls l_weir_qvx_size when the layout's counts differ from those in the record.
// Later blocks overwrite fields set by earlier ones, so their order must be kept. Packing also
// reaches outside the record: it adds the flow to the accounts of adjoining storage areas, so a
// second call for the same evaluation would book that flow twice.
float pack_zero_if_undefined(float v) { return v > defined_limit ? 0.0f : v; }

// The defined value of a component the structure has; 3.4e38 for one it lacks.
float pack_component(bool has, float v) { return has ? pack_zero_if_undefined(v) : undefined; }

// Grows a list to at least n entries (new entries 0), keeping what it holds.
void pack_ensure(Dyn1<float>& a, long n) {
    if (n <= 0) return;
    // The list is only ever enlarged, or rebuilt when its indices do not start at 1; a longer list
    // is left as it is.
    if (!a.allocated() || a.lbound() != 1 || a.ubound() < n) a.reallocate(n);
}

// Copies the first n values of v into a (a sized for them).
void pack_put(Dyn1<float>& a, std::span<const float> v, long n) {
    // A source shorter than n is copied as far as it goes, so entries past it keep their earlier
    // values.
    n = std::min<long>(n, static_cast<long>(v.size()));
    if (n <= 0) return;
    pack_ensure(a, n);
    for (long i = 0; i < n; ++i) a(i + 1) = v[static_cast<std::size_t>(i)];
}

// Segment (0-based) of a lowest-opening station: the last i with sta[i] <= x < sta[i+1]; when
// there is none, the first segment, or the last when x lies beyond the second station.
int pack_low_segment(std::span<const float> sta, float x) {
    const int n = static_cast<int>(sta.size());
    int k = -1;
    for (int i = 0; i + 1 < n; ++i)
        if (sta[static_cast<std::size_t>(i)] <= x && x < sta[static_cast<std::size_t>(i) + 1]) k = i;
    if (k >= 0) return k;
    // For stations {0, 50, 100}, x = 100 is in no interval because the upper end is excluded, and
    // falls to the last segment, 1; x = -5 falls to segment 0.
    return (n >= 2 && x > sta[1]) ? n - 2 : 0;
}

// Index m picks the second value separately from the second station: m = i + 1 interpolates, while
// m = i gives v[i] whatever x is. The caller must supply a segment i with a station after it.
float pack_interp(std::span<const float> sta, int i, int m, float x, std::span<const float> v) {
    float y = 0.0f;
    intrpt(sta[static_cast<std::size_t>(i)], sta[static_cast<std::size_t>(i) + 1], x, v[static_cast<std::size_t>(i)],
           v[static_cast<std::size_t>(m)], y);
    return y;
}

// Water surface at a side's lowest opening: the 2D cell of its segment, or the station values
// interpolated at the opening.
float pack_low_wsel(const lw_layout& l, bool is_2d, std::span<const int> cell, std::span<const float> ws_cell,
               std::span<const float> ws_sta, float x) {
    const int i = pack_low_segment(l.sta, x);
    if (is_2d) {
        const int k = cell[static_cast<std::size_t>(i)];
        // A segment with no cell, or with an index outside the list, has no level to report.
        return (k >= 0 && static_cast<std::size_t>(k) < ws_cell.size()) ? ws_cell[static_cast<std::size_t>(k)]
                                                                         : undefined;
    }
    return pack_interp(l.sta, i, i + 1, x, ws_sta);
}

float pack_sum(std::span<const float> v, int n) {
    float t = 0.0f;
    for (int i = 0; i < n && static_cast<std::size_t>(i) < v.size(); ++i) t += v[static_cast<std::size_t>(i)];
    return t;
}

// Adds the structure's flow to a storage area's connection accounts and, in an unsteady run,
// sets its slot. is_out: a positive flow leaves this area.
void pack_book_area(const job_c& jc, int32_t nst, int32_t nslot, bool is_2d_internal, float q, bool is_out) {
    // Area numbers start at 1; one outside the table books nothing.
    if (nst < 1 || nst > mod_qvx_best::store_qvx_a.ubound()) return;
    store_qvx& st = mod_qvx_best::store_qvx_a(nst);
    // A flow of -30 runs from tailwater to headwater: on the headwater side (is_out true) it
    // counts as 30 of inflow, on the tailwater side as 30 of outflow.
    const bool leaves = (q >= 0.0f) == is_out;
    (leaves ? st.flow_out : st.flow_in) += std::fabs(q);
    // The slot is set, not added to, and holds the structure's signed flow on either side, unlike
    // the in and out totals, which gather magnitudes.
    if (nslot >= 1 && nslot <= st.num_slot && nslot <= st.slot_flow.size() && jc.is_unsteady && !is_2d_internal)
        st.slot_flow(nslot) = q;
}

}  // namespace

// Each list is dropped and allocated anew, so its former contents are lost, and a list of size
// zero stays unallocated. The cell level lists exist only for a 2D side.
void l_weir_qvx_size(l_weir_qvx& r, const lw_layout& l, bool store_counts) {
    const long ns = l.n_sta(), nh = l.hw_n(), nt = l.tw_n();
    auto fresh = [](Dyn1<float>& a, long n) {
        a.deallocate();
        if (n > 0) a.allocate(n);
    };
    // This list must hold either one value per station or one per headwater interval, so it takes
    // the larger size.
    fresh(r.flow_xs_a, std::max(ns, nh - 1));
    fresh(r.dyn2_a, nh);
    fresh(r.dyn3_a, nt);
    fresh(r.dyn4_a, nh);
    fresh(r.dyn5_a, nt);
    fresh(r.dyn6_a, ns);
    fresh(r.dyn7_a, ns);
    fresh(r.dyn8_a, ns);
    r.dyn9_a.deallocate();
    r.dyn10_a.deallocate();
    if (l.is_hw_2d) fresh(r.dyn9_a, nh - 1);
    if (l.is_tw_2d) fresh(r.dyn10_a, nt - 1);
    // l_weir_qvx_pack compares these counts with the layout; if they are not stored and differ
    // from it, the next pack sizes the record again.
    if (store_counts) {
        r.num = static_cast<int32_t>(ns);
        r.num_hw = static_cast<int32_t>(nh);
        r.num_tw = static_cast<int32_t>(nt);
    }
}

void l_weir_qvx_pack(const job_c& jc, l_weir_qvx& r, const lw_pack_info& s, const lw_layout& l, const lw_calc& c,
                     const lw_out& lo, const levee_breach_con* breach, float q_hw_us, float q_hw_ds, float q_tw_us,
                     float q_tw_ds, l_weir_qvx& best) {
    // Sizing discards the lists, so it happens only on a changed layout and before anything is
    // filled.
    if (r.num != l.n_sta() || r.num_hw != l.hw_n() || r.num_tw != l.tw_n()) l_weir_qvx_size(r, l, true);
    const int n_sta = l.n_sta(), n_hw = l.hw_n(), n_tw = l.tw_n();
    const lw_weir_out& w = lo.weir;

    // Flows.
    r.flow_total = c.q_total;
    r.flow_weir = pack_zero_if_undefined(lo.q_weir);
    r.flow_gate = pack_zero_if_undefined(lo.q_gate);
    // flow_gate shows 0 for a missing value, whereas flow_gate2 stays undefined while no gate is
    // open, so the two tell a closed gate from a zero flow.
    r.flow_gate2 = pack_component(lo.is_gate_open, lo.q_gate);
    r.flow_rating = pack_component(s.is_lrc, lo.q_lrc);
    r.flow_series = pack_component(s.is_ts, lo.q_ts);
    r.lw_value1 = lo.is_lrc_flow ? 1.0f : 0.0f;
    r.lw_value2 = lo.is_ts_flow ? 1.0f : 0.0f;

    // Weir values; pipe and breach flows.
    r.weir_sta_us = w.w_sta_start;
    r.weir_sta_ds = w.w_sta_end;
    r.weir_top_width = w.w_length;
    r.weir_depth_max = w.w_dh_max;
    r.weir_depth_avg = w.w_depth_avg;
    r.weir_flow_area = w.w_area;
    r.weir_coef = w.w_coef;
    r.weir_submergence = w.w_sub;
    r.flow_piping = lo.q_pipe;
    // The piping part that lw_q_pipe leaves in lo and the weir's own breach part are added, and
    // the areas below likewise.
    r.flow_breach = lo.q_brch + w.q_brch;
    const float a_brch = lo.a_brch + w.a_brch;

    // Water surfaces at the ends, the station, section and cell lists.
    if (n_sta >= 1) {
        r.wsel_hw_first = c.ws_sta_hw[0];
        r.wsel_hw_last = c.ws_sta_hw[static_cast<std::size_t>(n_sta) - 1];
        // A level below -defined_limit is a marker for a missing tailwater and is reported as
        // undefined.
        r.wsel_tw_first = c.ws_sta_tw[0] < -defined_limit ? undefined : c.ws_sta_tw[0];
    }
    pack_put(r.dyn4_a, c.hw_xs_ws, n_hw);
    pack_put(r.flow_xs_a, c.hw_cell_q, n_hw - 1);
    pack_put(r.dyn2_a, c.hw_cell_q, n_hw - 1);
    // Only a tailwater reach that is not averaged has lists by section and a separate last level;
    // otherwise the first station's level stands for both ends.
    if (l.is_tw_reach && !s.is_tw_avg) {
        if (n_sta >= 1) r.wsel_tw_last = c.ws_sta_tw[static_cast<std::size_t>(n_sta) - 1];
        pack_put(r.dyn5_a, c.tw_xs_ws, n_tw);
        pack_put(r.dyn3_a, c.tw_cell_q, n_tw - 1);
    } else if (n_sta >= 1) {
        r.wsel_tw_last = c.ws_sta_tw[0];
    }
    pack_put(r.dyn7_a, c.ws_sta_hw, n_sta);
    pack_put(r.dyn8_a, c.ws_sta_tw, n_sta);
    pack_put(r.dyn6_a, c.q_sta, n_sta - 1);
    if (l.is_hw_2d) pack_put(r.dyn9_a, c.ws_cell_hw, n_hw - 1);
    if (l.is_tw_2d) pack_put(r.dyn10_a, c.ws_cell_tw, n_tw - 1);

    r.flow_hw_us = q_hw_us;
    r.flow_hw_ds = q_hw_ds;
    r.flow_tw_us = q_tw_us;
    r.flow_tw_ds = q_tw_ds;
    r.num_gate = s.n_gate_grp;
    r.num_culvert = s.n_clv_grp;

    // weir_submergence above keeps the raw value; this field must be a usable number, so NaN and
    // undefined become 0.
    r.submergence = (jov_isnan(w.w_sub) || w.w_sub > defined_limit) ? 0.0f : w.w_sub;
    r.dflow_dstage_hw = pack_sum(c.hw_cell_dq_own, n_hw - 1);
    r.dflow_dstage_tw = pack_sum(c.tw_cell_dq_own, n_tw - 1);

    // Gate and culvert groups.
    const int ng = std::clamp(s.n_gate_grp, 0, gate_groups_max);
    for (int g = 1; g <= ng; ++g) {
        lw_gate_out go;
        // A group without a result in lo keeps the default values of lw_gate_out, so each group of
        // the structure gets its column filled.
        if (static_cast<std::size_t>(g) <= lo.gate_o.size()) go = lo.gate_o[static_cast<std::size_t>(g) - 1];
        r.gate(1, g) = pack_zero_if_undefined(go.q);
        // The opening comes from the pack information, not from the evaluation's gate result.
        r.gate(2, g) = s.open_ht[static_cast<std::size_t>(g) - 1];
        r.gate(3, g) = pack_zero_if_undefined(go.area);
        r.gate(4, g) = go.sub;
        r.gate(5, g) = go.ws_hw;
        r.gate(6, g) = go.ws_tw;
        r.gate_submergence(g) = go.sub;
    }
    float q_clv = 0.0f;
    const int nc = std::clamp(s.n_clv_grp, 0, 10);
    for (int k = 1; k <= nc; ++k) {
        lw_clv_out co;
        if (static_cast<std::size_t>(k) <= lo.clv_o.size()) co = lo.clv_o[static_cast<std::size_t>(k) - 1];
        r.culvert(2, k) = co.ws_hw;
        r.culvert(3, k) = co.ws_tw;
        // An undefined flow is a huge number that would swamp the sum, so the group shows 0 and is
        // left out of the total.
        if (co.q > defined_limit) {
            r.culvert(1, k) = 0.0f;
        } else {
            r.culvert(1, k) = co.q;
            q_clv += co.q;
        }
    }
    r.flow_culvert = q_clv;

    // Breach.
    const levee_breach_con none{};
    // Without a breach record the default values stand in, so the reads of b below need no null
    // test.
    const levee_breach_con& b = breach != nullptr ? *breach : none;
    r.is_breach = s.is_breach;
    r.breach_flow_area = a_brch;
    if (s.is_breach) {
        r.breach_flag = b.is_piping;
        r.breach_velocity = b.vel_now;
        // The pipe's top elevation goes to the opening that is in use, first or secondary, and the
        // other one is blanked. Once the breach no longer flows as a pipe, both tops and the
        // piping flow are blanked.
        if (b.is_pipe_flow) {
            r.breach_top_elev = b.is_secondary ? no_value : b.pipe_top;
            r.breach2_top_elev = b.is_secondary ? b.pipe_top2 : no_value;
        } else {
            r.breach_top_elev = r.breach2_top_elev = r.flow_piping = no_value;
        }
        if (n_sta >= 2) {
            const int i = std::max(lw_seg_at(l.sta, s.brch_sta_cl), 0);
            // For an internal 2D connection the level of the segment's first station is used
            // unchanged; otherwise it is interpolated to the breach centre.
            const int m = s.is_2d_internal ? i : i + 1;
            r.wsel_us = pack_interp(l.sta, i, m, s.brch_sta_cl, c.ws_sta_hw);
            r.wsel_ds = pack_interp(l.sta, i, m, s.brch_sta_cl, c.ws_sta_tw);
        }
    }
    if (s.is_breach && s.is_brch_on) {
        r.breach_bottom_width = b.width;
        r.breach_bottom_elev = b.bottom;
        r.breach_side_slope_left = b.slope_l;
        r.breach_side_slope_right = b.slope_r;
    } else {
        // A breach that is absent or not yet active loses the velocity, area, flow and top
        // elevation set earlier, which is why this block has to follow them.
        r.breach_bottom_width = r.breach_top_elev = r.breach_bottom_elev = no_value;
        r.breach_side_slope_left = r.breach_side_slope_right = no_value;
        r.flow_breach = r.breach_velocity = r.breach_flow_area = no_value;
    }
    // breach2_top_elev was chosen above and survives only when the secondary opening is in use.
    if (s.is_breach && b.is_secondary) {
        r.breach2_bottom_width = b.width2;
        r.breach2_bottom_elev = b.bottom2;
        r.breach2_side_slope_left = b.slope_l2;
        r.breach2_side_slope_right = b.slope_r2;
    } else {
        r.breach2_bottom_width = r.breach2_bottom_elev = r.breach2_top_elev = no_value;
        r.breach2_side_slope_left = r.breach2_side_slope_right = no_value;
    }

    // Connection accounts of the storage areas on either side.
    if (s.is_hw_area) pack_book_area(jc, s.nst_hw, s.nslot_hw, s.is_2d_internal, c.q_total, true);
    if (s.is_tw_area) pack_book_area(jc, s.nst_tw, s.nslot_tw, s.is_2d_internal, c.q_total, false);

    // Water surfaces at the lowest openings (at their own stations, also with a breach), and
    // the means.
    if (n_sta >= 2) {
        r.wsel_hw_ref = pack_low_wsel(l, l.is_hw_2d, l.hw_cell, c.ws_cell_hw, c.ws_sta_hw, s.hw_sta_low);
        r.wsel_tw_ref = pack_low_wsel(l, l.is_tw_2d, l.tw_cell, c.ws_cell_tw, c.ws_sta_tw, s.tw_sta_low);
    }
    if (!l.is_hw_2d) {
        r.wsel_hw_mean = (r.wsel_hw_first + r.wsel_hw_last) * 0.5f;
    } else {
        // A lowest cell named by the pack information takes precedence over the level found by
        // station.
        if (s.hw_low_cell > 0) r.wsel_hw_ref = c.ws_low_cell_hw;
        // A 2D side is described by one level, so the first and last values set from the stations
        // are replaced; this must come after the reference level is final.
        r.wsel_hw_first = r.wsel_hw_last = r.wsel_hw_mean = r.wsel_hw_ref;
    }
    if (!l.is_tw_2d) {
        r.wsel_tw_mean = (r.wsel_tw_first + r.wsel_tw_last) * 0.5f;
    } else {
        if (s.tw_low_cell > 0) r.wsel_tw_ref = c.ws_low_cell_tw;
        r.wsel_tw_first = r.wsel_tw_last = r.wsel_tw_mean = r.wsel_tw_ref;
    }

    // The 2D coupling's weir values survive the packing.
    if (&best != &r) {
        // These four values are taken from best first, because the copy below would otherwise
        // replace them there with the ones in r.
        r.conn2d_flow = best.conn2d_flow;
        r.conn2d_weir_flow = best.conn2d_weir_flow;
        r.conn2d_submergence = best.conn2d_submergence;
        r.conn2d_coef = best.conn2d_coef;
        // best receives the whole packed record only under this condition; in other cases it is
        // left unchanged.
        if (mod_data::is_q1d || (l.is_hw_2d && l.is_tw_2d)) deep_copy(best, r);
    }
}

}  // namespace wep
