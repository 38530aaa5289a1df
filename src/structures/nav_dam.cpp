// Navigation dams in unsteady flow: the dam's gate groups operated together as one gate
// setting G (groups 1..floor(G) fully open, the next open by the fraction of G).

#include "structures/nav_dam.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "services/array_tables.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"

namespace wep {

namespace nav_sw {
namespace {
// Switches 1 to 7 live in state_sw and the higher ones continue in r900 from its first element, so
// switch 9 is r900(2).
int32_t& word(nav_dam_op& d, int32_t k) { return k <= 7 ? d.state_sw(k) : d.r900(k - 7); }
int32_t word(const nav_dam_op& d, int32_t k) { return k <= 7 ? d.state_sw(k) : d.r900(k - 7); }
}  // namespace
// The lowest bit decides. set writes -1 or 0, which reads back correctly through this test.
bool get(const nav_dam_op& d, int32_t k) { return (word(d, k) & 1) != 0; }
void set(nav_dam_op& d, int32_t k, bool v) { word(d, k) = v ? -1 : 0; }
}  // namespace nav_sw

namespace {

// Limit set s of a dam, in the operation's names.
struct nav_set {
    // set_flow compares a stage against these levels from the band outwards, so it relies on them
    // descending from open_riv to close.
    float open_riv, max_h, max, tar_h, tar, tar_l, min, min_l, close;  // stages
    float q_open_riv, ff_max, ff_tar_h, ff_min, ff_tar_l, q_close;      // flows and factors
    int32_t node;
};
// The values are filled by position: settings 1 to 9 are the stages, 10 to 15 the flows and
// factors. Reordering the fields of nav_set would silently mix them up.
nav_set limit_set(const nav_dam_op& d, int32_t s) {
    const nav_dam_point& p = d.point(s);
    return {p.setting(1),  p.setting(2),  p.setting(3),  p.setting(4),  p.setting(5),  p.setting(6),
            p.setting(7),  p.setting(8),  p.setting(9),  p.setting(10), p.setting(11), p.setting(12),
            p.setting(13), p.setting(14), p.setting(15), p.node};
}

// Straight line through (x1, y1) and (x2, y2) at x; the mean of y1 and y2 when x1 = x2.
float lin(float x1, float y1, float x2, float y2, float x) {
    // Equal abscissas would divide by zero, hence the mean. Outside x1 to x2 the line is extended,
    // not held, which the gate search uses for its first trial.
    if (x1 == x2) return 0.5f * (y1 + y2);
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

// A null result makes nav_setting_move stop at the setting it has reached, while un_gate_open_get
// falls back to the group's own maximum opening and a minimum of 0.
gate_con* con_of(const gate_i& g) {
    const int32_t p = g.gate_con_pt;
    return p >= 1 && p <= mod_un_data::gate_con_a.ubound() ? &mod_un_data::gate_con_a(p) : nullptr;
}

// 0 stands for no section; section_ok rejects it, so stage_at and flow_at then give 0.
int32_t ics_of(int32_t ns) {
    return ns >= 1 && ns <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(ns) : 0;
}
bool section_ok(int32_t i) { return i >= 1 && i <= mod_ccomp::z.ubound(); }
float stage_at(int32_t i) { return section_ok(i) ? mod_ccomp::z(i) + c_job_cont.theta * mod_ccomp::dz(i) : 0.0f; }
float flow_at(int32_t i) { return section_ok(i) ? mod_ccomp::q(i) + c_job_cont.theta * mod_ccomp::dq(i) : 0.0f; }
// Both end sections count, and the range is cut to the array, so a missing start section (0)
// begins at 1.
float lateral_between(int32_t i1, int32_t i2) {
    float s = 0.0f;
    for (int32_t i = std::max(i1, 1); i <= i2 && i <= mod_un_data::q_lat_ics_a.ubound(); ++i)
        s += mod_un_data::q_lat_ics_a(i);
    return s;
}
int32_t reach_of(int32_t ns) {
    return ns >= 1 && ns <= mod_data::node_a.ubound() ? mod_data::node_a(ns).reach_pt : 0;
}
bool reach_ok(int32_t r) { return r >= 1 && r <= mod_data::reach.ubound(); }

// Flow arriving at the dam (node ns) as seen from the given points.
float arriving_flow(int32_t ns, const int32_t* points, int32_t n) {
    if (n <= 0) return 0.0f;
    const int32_t r_dam = reach_of(ns);
    const int32_t i_hw = ics_of(ns - 1);
    float q = 0.0f;
    bool any_other = false;
    int32_t i_start = 0;  // most upstream control section on the dam's reach
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = points[k];
        const int32_t i = ics_of(p);
        q += flow_at(i);
        const int32_t r = reach_of(p);
        // A point on another reach also collects the lateral inflow from there to the end of that
        // reach. For points on the dam's own reach only the most upstream is noted, so that their
        // shared stretch is counted once.
        if (r != r_dam) {
            any_other = true;
            if (reach_ok(r)) q += lateral_between(i, ics_of(mod_data::reach(r).node_last));
        } else if (i_start == 0 || i < i_start) {
            i_start = i;
        }
    }
    // Once a point lies on another reach, the lateral inflow of the dam's reach counts from its
    // first node, whatever point on the reach was noted above.
    if (any_other && reach_ok(r_dam)) i_start = ics_of(mod_data::reach(r_dam).node_first);
    if (i_start > 0) q += lateral_between(i_start, i_hw);
    // A single point on another reach misses what else joins at the junction above the dam's
    // reach. The flows of the other upstream reaches are added, leaving out the point's own reach,
    // which is already in q.
    if (n == 1 && any_other && reach_ok(r_dam)) {
        const int32_t j = mod_data::reach(r_dam).jct_us;
        if (j >= 1 && j <= mod_data::junction.ubound()) {
            const junction& jn = mod_data::junction(j);
            for (int32_t k = 1; k <= std::min(jn.num_us, 5); ++k)
                if (jn.reach_us(k) != reach_of(points[0])) q += flow_at(ics_of(jn.node_us(k)));
        }
    }
    return q;
}

// Flow series of the structure at time t (hours), linear, held beyond its last point.
float series_at(const hydro_other& h, double t) {
    // The point count is limited to the stored times; a series without points gives its single
    // value instead.
    const int32_t n = std::min<int32_t>(h.num_pt, static_cast<int32_t>(h.time_a.size()));
    if (n < 1) return h.value;
    if (t >= h.time_a(n)) return h.value_a(n);
    int32_t pos = 0;
    float y = 0.0f;
    aray_int(&h.time_a(1), &h.value_a(1), n, static_cast<float>(t), pos, y);
    return y;
}

// upper blends q_cp in above the band and lower does so below it. target tests the projected stage
// against max and open_riv and limits the growth of the flow; hinge uses none of these.
enum class use { upper, lower, hinge, target };

// Target flow of limit set s for stage z, its projection zp and the stage at the last
// decision zl, with the flow qa at the stage point, the flow qb it is compared with, and q_cp.
float set_flow(const nav_set& s, use u, float z, float zp, float zl, float qa, float qb, float q_cp, float qa_cmp,
               bool is_pool, float q_last) {
    if (z >= s.tar_l && z <= s.tar_h) {
        // In the band the flow runs from the smaller one at tar_l to the larger one at tar_h. With
        // a band from 10 to 12 and flows of 800 and 1000, stage 11 gives 900.
        if (zp >= s.tar_l) return lin(s.tar_h, std::max(qa, qb), s.tar_l, std::min(qa, qb), z);
        const float m = std::min(qa, qb);
        if (zp < s.min) return m * s.ff_min;
        if (zp < s.min_l) return m * s.ff_tar_l;
        return m;
    }
    if (z < s.tar_l) {
        float m = std::min(qa, qb);
        // A smaller q_cp takes over gradually as the stage falls from tar_l to min. With tar_l =
        // 10, min = 8, m = 1000 and q_cp = 600, stage 9 gives 800.
        if (u == use::lower && q_cp < m) m = z > s.min ? lin(s.tar_l, m, s.min, q_cp, z) : q_cp;
        if (z >= s.min) return m * s.ff_tar_l;
        if (z >= s.min_l) return m * 0.5f * (s.ff_tar_l + s.ff_min);
        if (z >= s.close) {
            const float mp = m * s.ff_min;
            if (mp <= s.q_close) return mp;
            const float t = lin(s.min_l, mp, s.close, s.q_close, z);
            return lin(s.min_l, t, s.close, mp, z);
        }
        // Below the closing stage the factor applies twice, and a result still above q_close is
        // pulled towards it. With m = 1000, ff_min = 0.8 and q_close = 100, f is 640, k is 0.512
        // and the result about 376.
        float f = m * s.ff_min * s.ff_min;
        if (f > s.q_close) {
            const float k = s.ff_min * s.ff_min * s.ff_min;
            f = k * f + (1.0f - k) * s.q_close;
        }
        return f;
    }
    // Above the band.
    float m = 0.0f;
    // While the stage has not fallen since the last decision, or the compared flow does not exceed
    // qb, the larger flow is passed. Otherwise the stage is already coming down and the projection
    // chooses between qa and qb.
    if (zl <= z || qa_cmp <= qb) {
        m = std::max(qa, qb);
        if (u == use::upper && m < q_cp) m = z < s.max ? lin(s.tar_h, m, s.max, q_cp, z) : q_cp;
    } else if (zp > s.tar_h && zp <= s.max) {
        // The falling stage moves the flow from qa at max to qb at tar_h, measured at the
        // projected stage; beyond these ends the next branch takes qa or qb whole.
        m = lin(s.max, qa, s.tar_h, qb, zp);
    } else {
        m = zp > s.max ? qa : qb;
    }
    const bool is_target = u == use::target;
    const float zc = is_target ? zp : z;  // the target uses the projection against max and open river
    float f = 0.0f;
    if (zp > s.tar_h || zc > s.max) {
        if (z <= s.max) {
            f = m * s.ff_tar_h;
        } else if (z <= s.max_h) {
            f = m * lin(s.max_h, s.ff_max, s.tar_h, s.ff_tar_h, z);
        } else if (zc > s.open_riv) {
            // This huge flow exceeds any real one, so the decision orders opening. For a target
            // without pool control the limit at the end still cuts it to 1.2 times the last target
            // flow.
            f = undefined;  // all gates open
        } else {
            const float mp = m * s.ff_max;
            if (mp < s.q_open_riv) {
                // Interpolating twice gives a curve that leaves max_h gently and reaches
                // q_open_riv at open_riv. With mp = 1000 and q_open_riv = 2000, halfway between
                // them t is 1500 and f is 1250.
                const float t = lin(s.open_riv, s.q_open_riv, s.max_h, mp, z);
                f = lin(s.open_riv, t, s.max_h, mp, z);
            } else {
                f = mp;
            }
        }
    } else {
        // The stage is above the band but projected back into it, so a milder factor is enough:
        // ff_tar_h = 1.21 acts as 1.1.
        f = is_target ? m : m * std::sqrt(s.ff_tar_h);
    }
    // Without pool control a target flow may grow by at most a fifth per decision, for example
    // from 1000 to 1200.
    if (is_target && !is_pool) f = std::min(f, 1.2f * q_last);
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Gate setting.

nav_moves nav_setting_move(const nav_dam_op& nav, const i_weir_i& iw, float dt_sec) {
    const int32_t ng = std::clamp(iw.num_gate, 0, gate_groups_max);
    const bool need_open = nav_sw::get(nav, nav_sw::need_open), need_close = nav_sw::get(nav, nav_sw::need_close);
    // Both passes start from set_now and spend dt_sec group by group at each group's own rate. The
    // results are the highest and lowest settings reachable in the step, which later bound the
    // flow search.
    auto pass = [&](bool is_opening) {
        float s = nav.set_now;
        float t = dt_sec;
        for (int32_t guard = 0; guard <= ng + 1; ++guard) {
            int32_t n = static_cast<int32_t>(std::floor(s)) + 1;
            // At a whole setting the direction picks the group: from 2.0, opening works on group 3
            // and closing on group 2. At 2.4 both work on group 3.
            if (!is_opening && s == std::floor(s)) {
                n = static_cast<int32_t>(s);
                if (n <= 0) return s;
            }
            n = std::min(n, ng);
            if (n < 1) return s;
            const gate_con* gc = con_of(iw.gate(std::max(n, 1)));
            if (gc == nullptr || gc->opening_max <= 0.0f) return s;
            const float f = s - static_cast<float>(n - 1);
            if (is_opening) {
                const float r = gc->rate_open / gc->opening_max;  // groups per minute
                // A pending request to close blocks movement in this direction. A zero movement
                // returns here for a partly open group, so a zero rate does not reach the division
                // below.
                const float a = need_close ? 0.0f : r * t / 60.0f;
                if (f + a < 1.0f) return s + a;
                s = static_cast<float>(n);
                if (n >= ng) return s;
                // The time for finishing this group is taken off the step. From 2.4 at 0.1 groups
                // per minute, 600 s lose 360 s on group 3, and the remaining 240 s open group 4 to
                // 0.4, giving 3.4.
                t -= 60.0f * (1.0f - f) / r;
            } else {
                const float r = gc->rate_close / gc->opening_max;
                const float b = need_open ? 0.0f : r * t / 60.0f;
                if (f - b > 0.0f) return s - b;
                s = static_cast<float>(n - 1);
                if (n <= 1) return s;
                // Closing mirrors this: f is the part still open, and the time to shut it is spent
                // before the next lower group starts to move.
                t -= 60.0f * f / r;
            }
        }
        return s;
    };
    return {pass(true), pass(false)};
}

float un_gate_open_get(float go, i_weir_i& iw, float ws_us, nav_dam_op& nav) {
    float elmin = undefined;
    // g_left is used up group by group: a setting of 2.3 opens groups 1 and 2 fully, group 3 to
    // 0.3 of its maximum and leaves the rest at their minimum.
    float g_left = go;
    const bool is_opening = nav.is_opening || nav_sw::get(nav, nav_sw::need_open);
    const bool is_closing = nav.is_closing || nav_sw::get(nav, nav_sw::need_close);
    for (int32_t i = 1; i <= std::clamp(iw.num_gate, 0, gate_groups_max); ++i) {
        gate_i& g = iw.gate(i);
        gate_con* gc = con_of(g);
        const float o_max = gc != nullptr ? gc->opening_max : g.opening_max;
        const float o_min = gc != nullptr ? gc->opening_min : 0.0f;
        float o = 0.0f;
        if (g_left >= 1.0f) {
            o = o_max;
            g_left -= 1.0f;
        } else if (g_left > 0.0f) {
            o = g_left * o_max;
            const float depth = ws_us - g.invert;
            // An underflow gate raised beyond 1.2 times the headwater depth skips the positions
            // above that. With depth 5, maximum 10 and a fraction of 0.8, opening goes to 10 and
            // closing to 6. set_now is rewritten to match, so callers may find it changed.
            if (!g.is_overflow && o > 1.2f * depth) {
                if (is_opening) {
                    o = o_max;
                    nav.set_now = static_cast<float>(i);
                }
                if (is_closing) {
                    o = std::max(1.2f * depth, o_min);
                    nav.set_now = static_cast<float>(i - 1) + (o_max > 0.0f ? o / o_max : 0.0f);
                }
            } else if (g.is_overflow && g.top_elev - o > ws_us) {
                // An overflow gate whose crest is above the headwater passes nothing yet. Opening
                // lowers the crest straight to the water surface, closing goes straight to the
                // minimum opening.
                if (is_opening) {
                    o = std::min(g.top_elev - ws_us, o_max);
                    nav.set_now = static_cast<float>(i - 1) + (o_max > 0.0f ? o / o_max : 0.0f);
                }
                if (is_closing) {
                    o = o_min;
                    nav.set_now = static_cast<float>(i - 1);
                }
            }
            g_left = 0.0f;
        } else {
            o = o_min;
        }
        g.opening = o;
        if (gc != nullptr) gc->opening = o;
        const auto& num = mod_profile::gate_num_prof_a;
        if (num.allocated() && g.gate_no >= 1 && g.gate_no <= num.ubound(2)) g.num_open = num(1, g.gate_no);
        g.is_open = !((o <= 0.0f && !g.is_open_top) || g.num_open < 1);
        if (g.is_open) {
            // The crest of an overflow gate moves with the opening, so its invert must be renewed
            // before it enters elmin. With no group open, elmin stays undefined.
            if (g.is_overflow) g.invert = g.top_elev - o;
            elmin = std::min(elmin, g.invert);
        }
    }
    return elmin;
}

// ---------------------------------------------------------------------------
// Operation.

float un_nav_go_q_cp(int32_t ns, const nav_dam_op& nav) {
    int32_t pts[3] = {0, 0, 0};
    const int32_t n = std::clamp(nav.num_sum_node, 0, 3);
    for (int32_t k = 1; k <= n; ++k) pts[k - 1] = nav.sum_node(k);
    return arriving_flow(ns, pts, n);
}

// Passing a single point also brings in the junction branch of arriving_flow when the point lies
// on another reach.
float un_nav_go_q_tar(int32_t ns, int32_t ns_tar) { return arriving_flow(ns, &ns_tar, 1); }

float un_nav_go(float time, float dt_sec, int32_t iter, int32_t ns, i_weir_i& iw, float ws_us, nav_dam_op& nav) {
    using namespace nav_sw;
    // The requests of the previous step are saved before the flow search clears and renews them.
    // The search reads the saved ones so that it does not ask for the opposite move right away.
    if (iter == 0) {
        set(nav, need_open_prev, get(nav, need_open));
        set(nav, need_close_prev, get(nav, need_close));
    }
    set(nav, q_pool_max, false);
    set(nav, q_pool_min, false);
    nav.is_limit_reached = false;
    if (nav.num_jct_node < 0) nav.num_jct_node = 0;  // the junction list is read by no operation

    const int32_t num_set = std::clamp(nav.num_point, 0, 5);
    const nav_set s1 = num_set >= 1 ? limit_set(nav, 1) : nav_set{};
    const int32_t i_nv = ics_of(ns - 1);
    const float z_nv = stage_at(i_nv), q_nv = flow_at(i_nv);
    float z_tar = z_nv, q_tar = q_nv;
    // Under pool control, or without limit sets, the dam's own headwater section serves as the
    // target point.
    if (!nav.is_pool && num_set >= 1) {
        z_tar = stage_at(ics_of(s1.node));
        q_tar = un_nav_go_q_tar(ns, s1.node);
    }
    // Pool control may overwrite z_tar and q_tar during the decision, while the hinge calculation
    // and the stage table still need the values at the original point.
    const float z_hg = z_tar, q_hg = q_tar;

    if (nav.is_first_pending) {
        const float hhmm = nav.time_next_set;
        const float h = std::trunc(hhmm / 100.0f);
        // The clock value becomes hours relative to the job's hour: 1430 with hour 10 gives 14.5 -
        // 10 = 4.5. With an interval of 2, the line below takes off 2 * ceil(1.25) = 4 and leaves
        // 0.5.
        float t = h + (hhmm - 100.0f * h) / 60.0f - static_cast<float>(c_job_cont.hour);
        const float inc = nav.hr_between_sets;
        // Into (0, inc] by whole intervals; without a schedule every step is a decision time.
        if (inc > 0.0f) t -= inc * std::ceil(t / inc - 1.0f);
        nav.time_next_set = t;
        nav.time_next_check = nav.hr_to_check;
        // Until the first decision the search may use the whole permitted range, and the present
        // flow is the one to hold.
        nav.set_open = nav.set_max;
        nav.set_close = nav.set_min;
        nav.q_set = q_nv;
        set(nav, q_set, true);
        nav.is_first_pending = false;
        nav.is_set_now = true;
    } else if (nav.is_set_now) {
        nav.is_set_now = false;
        set(nav, q_set, false);
    }
    // The flow and setting at this point become the second point of the line from which the flow
    // search makes its first trial.
    nav.q_dam = q_nv;
    nav.ws_dam = z_nv;
    nav.set_step_start = nav.set_now;
    // The negated test is also true for a NaN, so an unset or unusable last value is replaced by
    // the present one and the first projection shows no change.
    if (!(std::fabs(nav.ws_target_last) < defined_limit)) nav.ws_target_last = z_tar;
    if (!(std::fabs(nav.q_target_last) < defined_limit)) nav.q_target_last = q_tar;
    if (!(std::fabs(nav.ws_dam_last) < defined_limit)) nav.ws_dam_last = z_nv;
    if (!(std::fabs(nav.q_dam_last) < defined_limit)) nav.q_dam_last = q_nv;

    // A decision is made once per solution time, in the first iteration. Other calls just apply
    // the standing setting again, so iterating does not move the gates twice.
    if (!(iter == 0 && time >= 0.0f && time != nav.time_last_solution)) return un_gate_open_get(nav.set_now, iw, ws_us, nav);
    nav.time_last_solution = time;

    // Decision.
    float q_cp = un_nav_go_q_cp(ns, nav);
    if (iw.is_q_ts && iw.q_ts_pt >= 1 && iw.q_ts_pt <= mod_un_data::hydro_other_a.ubound() &&
        mod_time::d_time_step_end > 0.0) {
        const hydro_other& hs = mod_un_data::hydro_other_a(iw.q_ts_pt);
        // The look-ahead is kept between 1 and 12 hours. A series that rises from 500 to 800 over
        // it lowers q_cp by 300, and a falling one raises it.
        const double look = std::min(std::max(static_cast<double>(nav.hr_to_check), 1.0), 12.0);
        q_cp += series_at(hs, mod_time::d_time_step_end) - series_at(hs, mod_time::d_time_step_end + look);
    }
    // Without a table of at least two points these bounds stay so wide that the stage limits
    // further down cannot trigger.
    float d_min = -undefined, d_max = undefined;
    if (nav.num_tab >= 2) {
        int32_t pos = 0;
        const int32_t nt = std::min(nav.num_tab, 20);
        aray_int(&nav.tab_q(1), &nav.tab_ws_min(1), nt, q_hg, pos, d_min);
        aray_int(&nav.tab_q(1), &nav.tab_ws_max(1), nt, q_hg, pos, d_max);
    }
    // Saved before the flag is renewed, because leaving pool control limits how far the flow may
    // drop at this decision.
    const bool was_pool = nav.is_pool_acted;
    nav_set ws = s1;
    bool is_p = nav.is_pool;
    // Once q_cp reaches the open river flow of set 1, set 2 takes over and the dam is run as a
    // pool whatever its own switch says.
    if (num_set >= 2 && q_cp >= s1.q_open_riv) {
        ws = limit_set(nav, 2);
        is_p = true;
        nav.is_pool_acted = true;
    } else {
        nav.is_pool_acted = false;
    }
    const bool set2 = num_set >= 2, set3 = num_set >= 3;
    const nav_set s2 = set2 ? limit_set(nav, 2) : nav_set{};
    const nav_set s3 = set3 ? limit_set(nav, 3) : nav_set{};
    const bool hinge_only = !nav.is_pool && num_set == 1;

    bool decide = false;
    if (nav.is_scheduled) {
        const float inc = nav.hr_between_sets, look = nav.hr_to_check;
        // A request left by the flow search brings the decision forward and leaves the schedule
        // times as they are.
        if (get(nav, need_open) || get(nav, need_close)) {
            decide = true;
        } else if (nav.time_next_set <= time) {
            decide = true;
            nav.time_next_check = nav.time_next_set + look;
            // The schedule advances by one interval from the planned time, not from the present
            // time, so a late step does not shift the later decisions.
            nav.time_next_set += inc;
        } else if (nav.is_checks && time >= nav.time_next_check && time <= nav.time_next_set - 0.5f * look) {
            const float r = inc > 0.0f ? (nav.time_next_set - time) / inc : 1.0f;
            // The projection trusts the trend more as the interval passes. Halfway, r = 0.5 gives
            // f = 0.82 and, with half the interval elapsed, a gain of 1.65 on the change since the
            // last decision; at its end the gain is 1.
            const float f = std::clamp(1.0f - std::pow(std::max(r, 0.0f), 2.5f), 0.0f, 1.0f);
            const float e = inc - (nav.time_next_set - time);
            const float gain = f > 0.0f && e > 0.0f ? inc / e * f : 0.0f;
            const float zp = z_tar - (nav.ws_target_last - z_tar) * gain;
            const float znp = z_nv - (nav.ws_dam_last - z_nv) * gain;
            bool trig = false;
            if (z_tar < ws.min) {
                // A low target stage calls for a decision unless set 3 exists and the pool at the
                // dam is still above that set's minimum.
                trig = !(set3 && z_nv > s3.min);
            } else if ((z_tar > ws.max && (!set2 || z_nv >= s2.max)) || q_cp >= ws.q_open_riv) {
                trig = true;
            } else if ((z_tar <= ws.tar && zp <= ws.min && (!set3 || z_nv <= s3.min)) ||
                       (z_tar >= ws.tar && zp >= ws.max && (!set2 || z_nv >= s2.max))) {
                trig = true;
            }
            // The pool limits of sets 3 and 2 can call for a decision by themselves, from the
            // present stage or from its projection.
            if (set3 && (z_nv > s3.max || (z_nv >= s3.tar && znp >= s3.max))) trig = true;
            if (set2 && (z_nv < s2.min || (z_nv <= s2.tar && znp <= s2.min))) trig = true;
            if (trig) {
                decide = true;
                nav.time_next_check = time + look;
            }
        }
    }

    bool pool_ctrl = is_p;
    if (decide) {
        // The change since the last decision is carried on once more: 10.0 then and 10.4 now
        // project to 10.8.
        float zp = 2.0f * z_tar - nav.ws_target_last;
        const float znp = 2.0f * z_nv - nav.ws_dam_last;
        // The old values must be copied before the lines below replace them, since set_flow
        // compares against the previous decision.
        const float z_last = nav.ws_target_last, q_last = nav.q_target_last, z_nv_last = nav.ws_dam_last;
        nav.q_target_last = q_tar;
        nav.ws_target_last = z_tar;
        nav.q_dam_last = q_nv;
        nav.ws_dam_last = z_nv;
        if (is_p) {
            z_tar = z_nv;
            q_tar = q_nv;
            zp = znp;
        }
        set(nav, q_set, true);
        float q_new = 0.0f;
        if (!is_p && !hinge_only) {
            q_new = set_flow(ws, use::hinge, z_hg, zp, z_last, q_hg, q_cp, q_cp, q_hg, nav.is_pool, q_last);
            // The upper (lower) pool limits cap (floor) the hinge target or take it over.
            const auto pool_limit = [&](const nav_set& s, use u, float& bound, int32_t flag) {
                const float q = set_flow(s, u, z_nv, znp, z_nv_last, q_nv, q_hg, q_cp, q_nv, nav.is_pool, q_last);
                // The larger flow wins against the upper set and the smaller against the lower
                // one. If the pool's flow loses, it is kept as a bound with its flag; if it wins,
                // pool_ctrl also switches off the stage table limits below.
                if (u == use::upper ? q < q_new : q_new < q) {
                    bound = q;
                    set(nav, flag, true);
                } else {
                    q_new = q;
                    pool_ctrl = true;
                }
            };
            if (set3) pool_limit(s3, use::upper, nav.move_open_val, q_pool_max);
            if (set2) pool_limit(s2, use::lower, nav.move_close_val, q_pool_min);
        } else if (z_tar < ws.tar_l || z_tar > ws.tar_h) {
            q_new = set_flow(ws, use::target, z_tar, zp, z_last, q_nv, q_cp, q_cp, q_tar, nav.is_pool, q_last);
        } else {
            // Inside the band the flow moves halfway from the present one towards q_cp: 800 now
            // and 1000 arriving give 900.
            q_new = 0.5f * (q_cp + q_nv);
        }
        // On the return from pool control the flow may not fall below 80 percent of the last
        // target flow, which softens the change of rule.
        if (was_pool && !is_p) q_new = std::max(q_new, 0.8f * q_last);
        nav.q_set = q_new;
        if (q_new > q_nv) {
            nav.is_opening = true;
            nav.is_closing = false;
        } else if (q_new < q_nv) {
            nav.is_opening = false;
            nav.is_closing = true;
        }
    }

    // A move against what the flow search asked for is dropped.
    bool dropped = false;
    if (nav.is_closing && get(nav, need_open)) {
        nav.is_closing = false;
        dropped = true;
    }
    if (!dropped && nav.is_opening && get(nav, need_close)) nav.is_opening = false;

    if (nav.is_opening || nav.is_closing || get(nav, q_set)) {
        // The reachable settings are measured from the present one. The gates first move as far as
        // the rates allow, and the flow search then looks for the setting that gives q_set within
        // the same limits.
        const nav_moves mv = nav_setting_move(nav, iw, dt_sec);
        nav.set_open = mv.go_open;
        nav.set_close = mv.go_close;
        if (nav.is_opening) nav.set_now = mv.go_open;
        else if (nav.is_closing) nav.set_now = mv.go_close;
        if (nav.is_opening && z_nv > d_max && z_tar > ws.tar_h && !pool_ctrl) {
            // This flag ends the flow search in later iterations, since the stage limit then
            // governs and not the flow.
            nav.is_limit_reached = true;
            nav.ws_limit = d_max;
        } else if (nav.is_closing && z_nv < d_min && z_tar < ws.tar_l && !pool_ctrl) {
            nav.is_limit_reached = true;
            nav.ws_limit = d_min;
        }
    }
    set(nav, open_out, nav.is_opening);
    set(nav, close_out, nav.is_closing);
    nav.q_upper = nav.q_lower = 0.0f;
    nav.set_now = std::min(std::max(nav.set_now, nav.set_min), nav.set_max);
    return un_gate_open_get(nav.set_now, iw, ws_us, nav);
}

float un_nav_gate_open(float time, float dt_sec, int32_t iter, int32_t ns, i_weir_i& iw, float ws_us) {
    if (iw.nav_dam_pt < 1 || iw.nav_dam_pt > mod_un_data::nav_dam_con_a.ubound()) return undefined;
    return un_nav_go(time, dt_sec, iter, ns, iw, ws_us, mod_un_data::nav_dam_con_a(iw.nav_dam_pt));
}

// ---------------------------------------------------------------------------
// Flow search.

iw_component_flows wi_un_nav_get_q(const job_c& jc, int32_t iter, float time, nav_dam_op& nav, i_weir_i& iw,
                                   iw_flow_c& c, iw_flow_o& o, weir_i& w, xs_i& xs, float eg_hw, float z_hw,
                                   float eg_tw, float z_tw, int32_t ibc, const iw_un_env& env) {
    using namespace nav_sw;
    set(nav, need_open, false);
    set(nav, need_close, false);
    // The flow depends on the openings stored in iw, so a trial setting must go through
    // un_gate_open_get before this is called.
    auto evaluate = [&] { return wi_un_get_q(jc, iw, c, o, w, xs, eg_hw, z_hw, eg_tw, z_tw, false, ibc, env); };
    iw_component_flows f = evaluate();
    if (!iw.is_nav_dam || iw.nav_dam_pt < 1) return f;
    const int32_t d = iw.nav_dam_pt;
    if (!mod_nav::search_a.allocated() || mod_nav::search_a.ubound() < d) {
        Array1<nav_search> grown;
        // The new array covers all dams known now and keeps the old entries. The reference sr is
        // taken after the move, because it would not survive a replacement of the array.
        grown.allocate(std::max<long>(d, mod_un_data::nav_dam_con_a.ubound()));
        if (mod_nav::search_a.allocated())
            for (long k = 1; k <= mod_nav::search_a.ubound(); ++k) grown(k) = mod_nav::search_a(k);
        mod_nav::search_a = std::move(grown);
    }
    nav_search& sr = mod_nav::search_a(d);
    if (iter == 0) {
        // The switches are copied in the first iteration because the search clears some of them
        // when it succeeds, and later iterations must still know what the step started with.
        sr.is_open_out_0 = get(nav, open_out);
        sr.is_close_out_0 = get(nav, close_out);
        sr.is_q_set_0 = get(nav, q_set);
        sr.time_set_gate = time;
    } else if (!(sr.time_set_gate == time && std::fabs(1.0f - nav.q_set / f.q_total) > nav.tol &&
                 !nav.is_limit_reached)) {
        return f;
    }

    float g = nav.set_now;
    float target = 0.0f;
    float q_lo = -undefined, g_lo = -undefined, q_hi = undefined, g_hi = undefined;
    // A trial sets the gates, recomputes all flows and leaves them in f, so the function returns
    // the flows of the last trial.
    auto try_setting = [&](float s) {
        g = s;
        un_gate_open_get(g, iw, z_hw, nav);
        f = evaluate();
        return f.q_total;
    };
    enum class dir { none, open, close } mv = dir::none;
    bool search = true;
    if (!sr.is_q_set_0) {
        if (sr.is_open_out_0 && f.q_total > nav.q_upper) {
            target = nav.q_upper;
            q_hi = f.q_total;
            g_hi = g;
            mv = dir::close;
        } else if (sr.is_close_out_0 && f.q_total < nav.q_lower) {
            target = nav.q_lower;
            q_lo = f.q_total;
            g_lo = g;
            mv = dir::open;
        } else {
            search = false;  // nothing to meet: only the clamp below
        }
    } else {
        target = nav.q_set;
        if (f.q_total > target) {
            q_hi = f.q_total;
            g_hi = g;
            // When the gates cannot close further within this step, a request is left for the next
            // step, which then decides at once. It is withheld if the step before asked to open,
            // so that the gates do not swing back and forth.
            if (nav.set_close < g) mv = dir::close;
            else if (!get(nav, need_open_prev)) set(nav, need_close, true);
        } else {
            q_lo = f.q_total;
            g_lo = g;
            if (g < nav.set_open) mv = dir::open;
            else if (!get(nav, need_close_prev)) set(nav, need_open, true);
        }
    }

    if (search && mv != dir::none) {
        const float g0 = nav.set_step_start, q0 = nav.q_dam;
        bool bracketed = false;
        // The line from the step's start point, the start setting, then the reachable limit;
        // the first trial past the target closes the bracket.
        const bool is_close = mv == dir::close;
        // The references let one loop serve both directions: near is the side of the present flow,
        // far the other side of the target. Writing through them fills the bracket used below.
        float& q_near = is_close ? q_hi : q_lo;
        float& g_near = is_close ? g_hi : g_lo;
        float& q_far = is_close ? q_lo : q_hi;
        float& g_far = is_close ? g_lo : g_hi;
        // The first trial lies on the line through the present and the starting point: 1000 at
        // setting 3.0, 800 at 2.0 and a target of 900 give 2.5. If none passes the target, the
        // gates stay at the reachable limit, tried last.
        const float trials[3] = {lin(q_near, g_near, q0, g0, target), g0, is_close ? nav.set_close : nav.set_open};
        for (float s : trials) {
            const float q = try_setting(s);
            if (is_close ? q < target : q > target) {
                q_far = q;
                g_far = g;
                bracketed = true;
                break;
            }
            q_near = q;
            g_near = g;
        }
        if (bracketed) {
            for (int32_t i = 1; i <= 30; ++i) {
                const float g_int = lin(q_hi, g_hi, q_lo, g_lo, target);
                const float g_ave = 0.5f * (g_hi + g_lo);
                // Odd trials lean to the middle, which shrinks the bracket reliably, even ones to
                // the interpolated setting, which converges faster. For a bracket of 2.0 to 3.0
                // and g_int = 2.2 they give 2.41 and 2.23.
                const float s = i % 2 == 1 ? 0.3f * g_int + 0.7f * g_ave : 0.9f * g_int + 0.1f * g_ave;
                const float q = try_setting(s);
                // Replacing the end on the trial's own side keeps the target between q_lo and
                // q_hi.
                if (q <= target) {
                    q_lo = q;
                    g_lo = g;
                } else {
                    q_hi = q;
                    g_hi = g;
                }
                const float e = std::fabs(1.0f - target / q);
                // The tolerance widens to twice its value from trial 10 and to five times from
                // trial 20, so a flow that jumps with the setting does not use up all 30 trials.
                if (e <= nav.tol || (e <= 2.0f * nav.tol && i >= 10) || (e <= 5.0f * nav.tol && i >= 20)) break;
            }
            nav.is_opening = nav.is_closing = false;
            set(nav, q_set, false);
        }
    } else if (search) {
        nav.is_opening = nav.is_closing = false;
        set(nav, q_set, false);
    }
    g = std::min(std::max(g, nav.set_min), nav.set_max);
    un_gate_open_get(g, iw, z_hw, nav);
    // set_now is written last because un_gate_open_get may have changed it during the trials.
    nav.set_now = g;
    return f;
}

}  // namespace wep
