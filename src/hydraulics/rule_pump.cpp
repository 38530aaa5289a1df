// Trigger rules of pump stations: activity by threshold and date window, ramped caps and floors.
#include "hydraulics/rule_pump.h"

#include <algorithm>

#include "core/markers.h"
#include "services/store_wrappers.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

namespace wep {

namespace {

// Turns the trigger rules of a pump station into one cap and one floor on its flow.
// rule_pump_control checks the set number and hands the set to rp_control, which decides for each
// listed rule whether it is active from its threshold at a node and its date window, then keeps
// the tightest bounds. Active bounds pass through ramped, which keeps the transition start, end
// and starting flow in the shared rule records, so results depend on earlier calls. The
// initial-condition pass of an unsteady run counts as steady here, except in the date test.
bool is_unsteady_solution(const job_c& job) { return job.is_unsteady && !job.is_icond; }

// The flow and stage conditions are alternatives, and so are above and below within each; limits
// are inclusive. With above 500 and below 100, flows of 500 and 80 hold and 300 does not.
bool threshold_holds(const rule_pump& r, float q, float z) {
    bool on = false;
    if (r.is_q_trig && ((r.is_q_trig_above && q >= r.q_trig_above) || (r.is_q_trig_below && q <= r.q_trig_below)))
        on = true;
    if (r.is_wsel_trig &&
        ((r.is_wsel_trig_above && z >= r.wsel_trig_above) || (r.is_wsel_trig_below && z <= r.wsel_trig_below)))
        on = true;
    return on;
}

// A cap (is_max) or floor of one rule for station flow q, with its transition.
float ramped(const job_c& job, float bound, float t_ramp, float& t0, float& t1, float& q0, float q, bool is_max) {
    if (!(t_ramp > 0.0f) || !is_unsteady_solution(job)) return bound;
    // A t1 this large is the not-started state rp_control writes for an inactive rule. The first
    // evaluation after activation therefore fixes the transition: from q if q violates the bound,
    // otherwise ended at once. Later calls keep those times and q0 even when q changes.
    if (t1 > 1.0e38f) {
        if (is_max ? bound < q : bound > q) {
            t0 = mod_time::time_step_beg;
            t1 = mod_time::time_step_beg + t_ramp;
            q0 = q;
        } else {
            t1 = mod_time::time_step_beg;
        }
    }
    if (t1 > mod_time::time_step_end) {
        float out = bound;
        // Cap 100, flow 300, 2 h transition, step from 10 to 10.5 h: t0 = 10, t1 = 12, and a
        // straight line gives 250 at the step's end.
        intrpt(t0, t1, mod_time::time_step_end, q0, bound, out);
        return out;
    }
    return bound;
}

}  // namespace

bool rp_get_q_wsel_trig(const job_c& job, const rule_pump& r, float& q, float& z) {
    const int32_t n = r.trig_node_pt;
    if (n < 1 || n > mod_data::node_a.ubound()) return false;
    const node& nd = mod_data::node_a(n);
    if (is_unsteady_solution(job)) {
        const float th = c_job_cont.theta;
        if (nd.node_type == node_kind::cross_section) {
            const int32_t i = n <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(n) : 0;
            if (i < 1 || i > mod_ccomp::q.ubound()) return false;
            // The trigger sees the theta-weighted value within the step: stage 10 with dz 0.4 and
            // theta 0.6 is tested as 10.24.
            q = mod_ccomp::q(i) + th * mod_ccomp::dq(i);
            z = mod_ccomp::z(i) + th * mod_ccomp::dz(i);
            return true;
        }
        if (nd.node_type == node_kind::storage_area) {
            // the storage area of the node, by the node's index within its kind
            const int32_t s = nd.type_pt;
            if (s < 1 || s > mod_storage::zsa.ubound()) return false;
            // A storage area sets only z; q stays as the caller passed it, which is 0 from
            // rp_control.
            z = mod_storage::zsa(s) + th * mod_storage::dzsa(s);
            return true;
        }
        return false;
    }
    if (nd.node_type == node_kind::cross_section) {
        q = nd.q;
        if (nd.nxs >= 1 && nd.nxs <= mod_data::wsprof.ubound()) z = mod_data::wsprof(nd.nxs).wsel_sub;
        return true;
    }
    if (nd.node_type == node_kind::storage_area) {
        const int32_t s = nd.type_pt;
        if (s >= 1 && s <= mod_data::store_a.ubound()) z = mod_data::store_a(s).wsel;
        return true;
    }
    return false;
}

bool rp_check_date_trig(const job_c& job, const rule_pump& r) {
    if (!job.is_unsteady) return false;
    int32_t y, mo, d;
    double hour;
    if (job.is_icond) {
        y = job.year, mo = job.month, d = job.day, hour = job.hour_start;
    } else {
        y = c_job_cont.year, mo = c_job_cont.month, d = c_job_cont.day, hour = c_job_cont.hour;
    }
    const int32_t t = ijov_iymdjl(y, mo, d);
    int32_t start, end;
    if (r.is_date_year) {
        start = ijov_iymdjl(r.year_start, r.month_start, r.day_start);
        end = ijov_iymdjl(r.year_end, r.month_end, r.day_end);
    } else {
        const bool wraps = r.month_end < r.month_start || (r.month_end == r.month_start && r.day_end < r.day_start);
        int32_t ys = y, ye = y;
        if (wraps) {
            // For a window from 15 November to 10 March, 5 January lies before the start day, so
            // the window opened last year; 1 December lies after it, so the window closes next
            // year.
            const bool before_start = mo < r.month_start || (mo == r.month_start && d < r.day_start);
            if (before_start) ys = y - 1;
            else ye = y + 1;
        }
        start = ijov_iymdjl(ys, r.month_start, r.day_start);
        end = ijov_iymdjl(ye, r.month_end, r.day_end);
    }
    if (t < start || t > end) return false;
    if (t == start && hour < r.hr_start) return false;
    if (t == end && hour > r.hr_end) return false;
    return true;
}

void rp_control(const job_c& job, rule_pump_con& pc, float q) {
    pc.q_max = undefined;
    pc.q_min = -undefined;
    for (int32_t k = 1; k <= std::min<long>(pc.num_rule, pc.rule_pt_a.size()); ++k) {
        const int32_t idx = pc.rule_pt_a(k);
        if (idx < 1 || idx > mod_data::rule_pump_a.ubound()) continue;
        rule_pump& r = mod_data::rule_pump_a(idx);
        bool active = r.is_always;
        if (!active && (r.is_q_trig || r.is_wsel_trig || r.is_date_trig)) {
            active = true;
            if (r.is_q_trig || r.is_wsel_trig) {
                float qt = 0.0f, zt = 0.0f;
                active = rp_get_q_wsel_trig(job, r, qt, zt) && threshold_holds(r, qt, zt);
            }
            if (r.is_date_trig) active = active && rp_check_date_trig(job, r);
        }
        // Threshold and date window must both hold when a rule has both; a rule with neither, and
        // not set to hold at all times, stays inactive.
        r.is_active = active;
        if (!active) {
            r.ramp_max_t0 = r.ramp_min_t0 = r.ramp_max_t1 = r.ramp_min_t1 = undefined;
            continue;
        }
        // The final bound is compared first, so a rule that cannot tighten the cap does not start
        // its transition.
        if (r.is_q_max && pc.q_max > r.q_max)
            pc.q_max = std::min(pc.q_max, ramped(job, r.q_max, r.ramp_max_hr, r.ramp_max_t0, r.ramp_max_t1,
                                                 r.ramp_max_q0, q, true));
        if (r.is_q_min && pc.q_min < r.q_min)
            pc.q_min = std::max(pc.q_min, ramped(job, r.q_min, r.ramp_min_hr, r.ramp_min_t0, r.ramp_min_t1,
                                                 r.ramp_min_q0, q, false));
    }
}

void rule_pump_control(int32_t k, float q) {
    if (k < 1 || k > mod_data::rule_pump_con_a.ubound()) return;
    rp_control(mod_data::job_c_sav, mod_data::rule_pump_con_a(k), q);
}

}  // namespace wep
