// Pump stations: switching, ramps, flows and result records. See pump_stations.h.
#include "hydraulics/pump_stations.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "hydraulics/rule_pump.h"
#include "services/mod_writ.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "state/topology.h"

namespace wep {

namespace {

constexpr float set_limit = 1.0e38f;  // a stored value below this counts as set

bool is_set(float v) { return v < set_limit; }

// Value at x of the straight line through (x1, y1) and (x2, y2).
float line_at(float x1, float y1, float x2, float y2, float x) {
    if (x2 == x1) return y2;
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

// Start-up and shut-down ramps of one pump at the end of the step: the fraction of full
// speed reached, and whether the pump is still shutting down.
void ramp_fraction(pump_state& s, float tbeg, float tend, float& frac) {
    if (tend < s.t_start_end && is_set(s.t_start_end)) frac = line_at(s.t_start_beg, 0.0f, s.t_start_end, 1.0f, tend);
    if (tbeg < s.t_stop_end && is_set(s.t_stop_end)) {
        frac = line_at(s.t_stop_beg, 1.0f, s.t_stop_end, 0.0f, tend);
        if (frac > 0.0f && frac < 1.0f) s.is_ramp = true;
    }
}

// Anchors the ramp of a pump that switched on (is_on) or off in the step starting at tbeg.
// ts, tf: start-up and shut-down times (hours); f0 the fraction before the step.
void start_ramp(pump_state& s, bool is_on, float ts, float tf, float f0, float tbeg) {
    if (is_on) {
        if (ts <= 0.0f) return;
        if (tf > 0.0f && f0 > 0.0f && tbeg < s.t_stop_end && is_set(s.t_stop_end)) {
            // Still shutting down: the start-up resumes from the fraction reached.
            s.t_start_end = tbeg + (1.0f - f0) * ts;
            s.t_start_beg = s.t_start_end - ts;
        } else {
            s.t_start_beg = tbeg;
            s.t_start_end = tbeg + ts;
        }
        s.t_stop_end = undefined;
    } else {
        if (tf <= 0.0f) return;
        if (ts > 0.0f && f0 < 1.0f) {
            // Still starting: the shut-down starts from the fraction reached.
            s.t_stop_end = tbeg + f0 * tf;
            s.t_stop_beg = s.t_stop_end - tf;
        } else {
            s.t_stop_beg = tbeg;
            s.t_stop_end = tbeg + tf;
        }
        s.t_start_end = undefined;
    }
}

// The ramp a switch within the current step anchored, removed again: a running pump has no
// shut-down pending and a stopped one no start-up (as at the start of every step).
void clear_step_ramp(pump_state& s, bool is_on) {
    if (is_on) {
        s.t_stop_beg = s.t_stop_end = undefined;
    } else {
        s.t_start_beg = s.t_start_end = undefined;
    }
}

int32_t group_count(const pump_i& p) { return std::clamp(p.num_grp, 0, pump_groups_max); }
int32_t pump_count(const pump_grp& g) { return std::clamp(g.num_pump, 0, pumps_of_group_max); }

rule_con* station_rules(const pump_i& p) {
    if (p.nrule_con >= 1 && p.nrule_con <= mod_data::rule_con_a.ubound()) return &mod_data::rule_con_a(p.nrule_con);
    mod_writ::error_stop(std::vector<std::string>{"Pump station " + rtrim(p.name) + " is operated by a rule set that the plan does not hold.",
                          "The computation cannot continue."});
}

// Head of group g: the station head with the group's addition and limits.
float group_head(float h0, const pump_grp_c& gc) {
    float h = h0;
    if (is_set(gc.head_add)) h += gc.head_add;
    if (is_set(gc.head_max)) h = std::min(h, gc.head_max);
    if (is_set(gc.head_min)) h = std::max(h, gc.head_min);
    return h;
}

// Curve flow (not negative) and its slope per unit rise of the inlet stage.
void group_curve(const pump_grp& g, float h, float& qh, float& s) {
    int n = 0;
    qh = std::max(pump_curve_flow(g, h, n), 0.0f);
    s = 0.0f;
    if (n >= 2 && qh != 0.0f) {
        const float df = g.flow_a(n - 1) - g.flow_a(n);
        const float dh = g.head_a(n) - g.head_a(n - 1);
        if (df != 0.0f && dh != 0.0f) s = df / dh;
    }
}

// A group's operating point: its head from the station head h0, the curve flow and slope
// there, and the slope seen from the outlet (the same slope with a computed tailwater,
// else none).
struct group_point {
    float h = 0.0f, qh = 0.0f, s = 0.0f, sd = 0.0f;
};
group_point group_point_at(float h0, bool is_tw, const pump_grp& gi, const pump_grp_c& gc) {
    group_point at;
    at.h = group_head(h0, gc);
    group_curve(gi, at.h, at.qh, at.s);
    at.sd = is_tw ? at.s : 0.0f;
    return at;
}

void group_output(const pump_grp& g, const pump_grp_c& gc, pump_grp_o& go) {
    go.q = gc.q;
    go.dq_dzin = gc.dq_dzin;
    go.dq_dzout = gc.dq_dzout;
    go.capacity = gc.capacity;
    go.num_pump = g.num_pump;
    go.num_on = gc.num_on_prof;
    go.name = g.name;
}

struct totals {
    float q = 0.0f, dq_dzin = 0.0f, dq_dzout = 0.0f, capacity = 0.0f, q_full = 0.0f;
};

// Capacity, derivatives and output of a group whose flow and full-speed total are set; the
// group is added to the station totals.
void finish_group(const pump_grp& gi, float qh, float s, float sd, pump_grp_c& gc, pump_grp_o& go, totals& t) {
    gc.capacity = static_cast<float>(gi.num_pump) * qh;
    gc.dq_dzin = s * gc.num_on;
    gc.dq_dzout = gc.num_on * sd;
    group_output(gi, gc, go);
    t.q += gc.q;
    t.capacity += gc.capacity;
    t.dq_dzin += gc.dq_dzin;
    t.dq_dzout += gc.dq_dzout;
    t.q_full += gc.r_further;
}

void station_output(const totals& t, int32_t num_grp, float h, pump_c& c, pump_o& o) {
    o.q = t.q;
    o.dq_dzin = c.dq_dzin = t.dq_dzin;
    o.dq_dzout = c.dq_dzout = t.dq_dzout;
    o.capacity = c.capacity = t.capacity;
    o.q_full = c.q_full = t.q_full;
    o.num_grp = num_grp;
    o.head = h > 0.0f ? h : undefined;
}

}  // namespace

float pump_curve_flow(const pump_grp& g, float h, int& n) {
    const int m = std::clamp(g.num_pt, 0, 20);
    if (m < 1) {
        n = 0;
        return 0.0f;
    }
    if (m == 1) {
        n = 1;
        return g.flow_a(1);
    }
    // Below the curve's first head the pump gives the first point's flow: extending the first
    // segment would have it deliver more than its curve's largest flow (with no slope).
    if (h < g.head_a(1)) {
        n = 1;
        return g.flow_a(1);
    }
    n = m;
    for (int i = 2; i <= m; ++i) {
        if (h <= g.head_a(i)) {
            n = i;
            break;
        }
    }
    const float h1 = g.head_a(n - 1), h2 = g.head_a(n);
    if (h2 == h1) return g.flow_a(n - 1);
    return g.flow_a(n - 1) + (g.flow_a(n) - g.flow_a(n - 1)) * (h - h1) / (h2 - h1);
}

void pump_q_sub_check(const job_c& job, float ztrig, const pump_grp& g, pump_grp_c& gc) {
    if (g.is_on_prof) {
        gc.num_on_prof = g.num_on_prof;
        gc.num_on = g.num_on_prof > 0 ? static_cast<float>(g.num_on_prof) : 0.0f;
        return;
    }
    const float tbeg = mod_time::time_step_beg;
    const float tend = mod_time::time_step_end;
    const bool is_ramp = job.is_unsteady && !job.is_icond;
    // An idle pump of an initially-on group also starts above its off elevation during the
    // initial backwater profile.
    const bool is_initial_on = g.is_start_at_off && !job.is_post_processor && job.is_icond;
    gc.num_on = 0.0f;
    int32_t count = 0;
    for (int k = 1; k <= pump_count(g); ++k) {
        pump_state& s = gc.pump(k);
        const pump_sub& u = g.pump(k);
        bool on = s.is_on;
        s.is_ramp = false;
        const float sig = u.is_rev ? -1.0f : 1.0f;
        if (on) {
            if (sig * ztrig <= sig * u.el_off) on = false;
        } else if (sig * ztrig >= sig * u.el_on || (is_initial_on && sig * ztrig >= sig * u.el_off)) {
            on = true;
        }
        s.is_on_new = on;
        if (on) ++count;
        if (is_ramp && on != s.is_on) start_ramp(s, on, g.t_start, g.t_stop, s.frac_on_prev, tbeg);
        // Back at the step-start state after an earlier iteration of this step switched the pump:
        // that iteration's ramp is dropped, as the step start had it.
        if (is_ramp && on == s.is_on) clear_step_ramp(s, on);
        float frac = s.frac_on;
        if (job.is_unsteady) {
            if (job.is_icond) {
                s.is_on = on;  // the initial profile switches at once, without ramps
            } else {
                frac = 1.0f;
                ramp_fraction(s, tbeg, tend, frac);
            }
        }
        s.frac_on = std::clamp(frac, 0.0f, 1.0f);
        if (on || s.is_ramp) gc.num_on += s.frac_on;
    }
    gc.num_on_prof = count;
}

void pump_q_rule_beg(const job_c& /*job*/, float ztrig, pump_i& p, pump_c& c, rule_con& rc) {
    const float tbeg = mod_time::time_step_beg;
    const float tend = mod_time::time_step_end;
    for (int g = 1; g <= group_count(p); ++g) {
        pump_group_con_t& pg = rc.pump_group_con(g);
        pump_grp& gi = p.grp(g);
        pump_grp_c& gc = c.grp_c(g);
        // 1. Commands, later ones overriding earlier ones.
        if (rc.is_ps_all_on || rc.is_ps_all_off || pg.is_pg_all_on || pg.is_pg_all_off) {
            for (int k = 1; k <= pumps_of_group_max; ++k) {
                bool& on = pg.is_pump_on(k);
                if (pg.is_pg_all_on) on = true;
                if (pg.is_pg_all_off) on = false;
                if (rc.is_ps_all_on) on = true;
                if (rc.is_ps_all_off) on = false;
                pg.is_wsel_reactivate(k) = false;
            }
        }
        // 2. Head settings and ramp times.
        gc.head_max = pg.is_pg_head_max ? pg.pg_head_max : undefined;
        gc.head_min = pg.is_pg_head_min ? pg.pg_head_min : undefined;
        gc.head_add = pg.is_pg_head_add ? pg.pg_head_add : undefined;
        if (pg.is_pg_startup_time) gi.t_start = pg.pg_startup_time;
        if (pg.is_pg_shutdown_time) gi.t_stop = pg.pg_shutdown_time;
        const float ts = gi.t_start, tf = gi.t_stop;
        // 3. Pumps.
        gc.num_on = 0.0f;
        int32_t count = 0;
        for (int k = 1; k <= pump_count(gi); ++k) {
            pump_state& s = gc.pump(k);
            s.is_ramp = false;
            bool& rule_on = pg.is_pump_on(k);
            if (pg.is_wsel_reactivate(k)) {
                const float son = pg.wsel_on(k), soff = pg.wsel_off(k);
                const float sig = soff > son ? -1.0f : 1.0f;
                if (rule_on) {
                    if (sig * soff >= sig * ztrig) rule_on = false;
                    if (sig * ztrig >= sig * son) rule_on = true;
                } else if (sig * ztrig >= sig * son) {
                    rule_on = true;
                }
            }
            const bool on = rule_on;
            s.is_on_new = on;
            if (on) ++count;
            const float f0 = s.frac_on_prev;
            float frac = 0.0f;
            if (on != s.is_on) {
                start_ramp(s, on, ts, tf, f0, tbeg);
                if (on) frac = 1.0f;
            } else if (on) {
                frac = 1.0f;
            }
            ramp_fraction(s, tbeg, tend, frac);
            s.frac_on = std::clamp(frac, 0.0f, 1.0f);
            if (on || s.is_ramp) gc.num_on += s.frac_on;
        }
        gc.num_on_prof = count;
    }
}

void pump_q_flow(float& h, bool is_tw, const pump_i& p, pump_c& c, pump_o& o) {
    totals t;
    const float h0 = h;
    for (int g = 1; g <= group_count(p); ++g) {
        const pump_grp& gi = p.grp(g);
        pump_grp_c& gc = c.grp_c(g);
        pump_grp_o& go = o.grp(g);
        const group_point at = group_point_at(h0, is_tw, gi, gc);
        h = at.h;
        gc.r_further = 0.0f;
        for (int k = 1; k <= pump_count(gi); ++k) {
            pump_state& ps = gc.pump(k);
            ps.q = at.qh * ps.frac_on;
            if (ps.is_on_new) ps.q_full = at.qh;
            if (ps.is_ramp) ps.q_full = 0.0f;
            ps.dq_dzin = at.s;
            ps.dq_dzout = at.sd;
            go.pump(k).q = ps.q;
            gc.r_further += ps.q_full;
        }
        gc.q = at.qh * gc.num_on;
        finish_group(gi, at.qh, at.s, at.sd, gc, go, t);
    }
    station_output(t, p.num_grp, h, c, o);
}

void pump_q_flow_rule(float& h, bool is_tw, const pump_i& p, pump_c& c, pump_o& o, const rule_con& rc) {
    totals t;
    const float h0 = h;
    for (int g = 1; g <= group_count(p); ++g) {
        const pump_grp& gi = p.grp(g);
        const pump_group_con_t& pg = rc.pump_group_con(g);
        pump_grp_c& gc = c.grp_c(g);
        pump_grp_o& go = o.grp(g);
        const group_point at = group_point_at(h0, is_tw, gi, gc);
        h = at.h;
        float qg = 0.0f, qfull = 0.0f;
        for (int k = 1; k <= pump_count(gi); ++k) {
            pump_state& ps = gc.pump(k);
            const bool is_running = ps.is_on_new || ps.is_ramp;
            float qp = at.qh;
            if (ps.is_on_new) ps.q_full = at.qh;
            if (ps.is_ramp) ps.q_full = 0.0f;
            if (pg.is_pump_q_max(k)) {
                qp = std::min(qp, pg.pump_q_max(k));
                ps.q_full = std::min(ps.q_full, pg.pump_q_max(k));
            }
            if (pg.is_pump_q_min(k) && is_running) {
                qp = std::max(qp, pg.pump_q_min(k));
                if (ps.is_on_new) ps.q_full = std::max(ps.q_full, pg.pump_q_min(k));
            }
            if (pg.is_pump_q(k) && is_running) {
                qp = pg.pump_q(k);
                if (ps.is_on_new) ps.q_full = pg.pump_q(k);
            }
            ps.q = qp * ps.frac_on;
            ps.dq_dzin = at.s;
            ps.dq_dzout = at.sd;
            go.pump(k).q = ps.q;
            qg += ps.q;
            qfull += ps.q_full;
        }
        if (pg.is_pg_flow_factor) {
            qg *= pg.pg_flow_factor;
            qfull *= pg.pg_flow_factor;
        }
        if (pg.is_pg_q_max) {
            qg = std::min(qg, pg.pg_q_max);
            qfull = std::min(qfull, pg.pg_q_max);
        }
        if (pg.is_pg_q_min) {
            qg = std::max(qg, pg.pg_q_min);
            qfull = std::max(qfull, pg.pg_q_min);
        }
        if (pg.is_pg_q) qg = qfull = pg.pg_q;
        gc.q = qg;
        gc.r_further = qfull;
        finish_group(gi, at.qh, at.s, at.sd, gc, go, t);
    }
    if (rc.is_ps_q_max) {
        t.q = std::min(t.q, rc.ps_q_max);
        t.q_full = std::min(t.q_full, rc.ps_q_max);
    }
    if (rc.is_ps_q_min) {
        t.q = std::max(t.q, rc.ps_q_min);
        t.q_full = std::max(t.q_full, rc.ps_q_min);
    }
    if (rc.is_ps_q) t.q = t.q_full = rc.ps_q;
    station_output(t, p.num_grp, h, c, o);
}

void pump_q_t(const job_c& job, int32_t iteration, float zin, float& zout, float ztrig, float& ztw, pump_i& p,
              pump_c& c, pump_o& o) {
    // 1-2. Switching.
    const bool is_rule = p.is_rule_con && !job.is_icond;
    rule_con* rc = is_rule ? station_rules(p) : nullptr;
    const bool is_trig_rule = p.is_rule_pump && p.nrule_pump >= 1 && p.nrule_pump <= mod_data::rule_pump_con_a.ubound();
    if (is_rule) {
        if (iteration == 0) pump_q_rule_beg(job, ztrig, p, c, *rc);
    } else {
        if (is_trig_rule) rule_pump_control(p.nrule_pump, c.q_rule);
        for (int g = 1; g <= group_count(p); ++g) pump_q_sub_check(job, ztrig, p.grp(g), c.grp_c(g));
    }
    // 3. Tailwater and head.
    const bool is_tw = zout > p.wsel_out_min;
    ztw = std::max(zout, p.wsel_out_min);
    float h = std::max(ztw - zin, 0.0f);
    // 4. Flow.
    if (is_rule) {
        pump_q_flow_rule(h, is_tw, p, c, o, *rc);
    } else {
        pump_q_flow(h, is_tw, p, c, o);
    }
    // 5. Output stages.
    o.wsel_in = zin;
    if (zout < -set_limit) zout = undefined;
    if (ztw < -set_limit) ztw = undefined;
    o.wsel_out = zout;
    o.wsel_tw = ztw;
    // 6. Trigger rules limit the station flow; the minimum wins when the limits cross.
    if (is_trig_rule) {
        const rule_pump_con& lim = mod_data::rule_pump_con_a(p.nrule_pump);
        o.q = std::max(std::min(o.q, lim.q_max), lim.q_min);
    }
    // 7.
    c.q = o.q;
}

void pump_qvx_pack(const job_c& job, ibc_qvx& ibr, pump_qvx& pr, const pump_i& p, const pump_c& c, const pump_o& o,
                   float ztrig) {
    pr.flow = o.q;
    pr.stage_inlet = o.wsel_in;
    pr.stage_outlet = o.wsel_out;
    pr.num_group = o.num_grp;
    pr.flow_transition = o.q_full;
    pr.stage_reference = ztrig;
    for (int g = 1; g <= group_count(p); ++g) {
        const pump_grp_o& go = o.grp(g);
        pr.group_flow(g) = go.q;
        pr.group_pumps_on(g) = go.num_on;
        pr.group_flow_transition(g) = go.q_aux;
        for (int k = 1; k <= pump_count(p.grp(g)); ++k) {
            pr.pump_flow(g, k) = go.pump(k).q;
            pr.pump_flow_transition(g, k) = go.pump(k).q_aux;
            pr.pump_on(g, k) = c.grp_c(g).pump(k).frac_on;
        }
    }
    const float q = o.q;
    auto book = [&](int32_t s, int32_t slot, bool is_inlet) {
        if (s < 1 || s > mod_qvx_best::store_qvx_a.ubound()) return;
        store_qvx& r = mod_qvx_best::store_qvx_a(s);
        const bool is_out = is_inlet ? q >= 0.0f : q < 0.0f;
        if (is_out) {
            r.flow_out += std::abs(q);
        } else {
            r.flow_in += std::abs(q);
        }
        if (job.is_unsteady && slot >= 1 && slot <= r.num_slot && slot <= r.slot_flow.size()) r.slot_flow(slot) = q;
    };
    if (p.is_sa_in) book(p.use_in, p.ncon_in, true);
    if (p.loc_out > 0 && p.is_sa_out) book(p.use_out, p.ncon_out, false);
    ibr.stage_hw = o.wsel_in;
    ibr.stage_tw = o.wsel_out;
    ibr.flow = o.q;
    ibr.dflow_dstage_hw = o.dq_dzin;
}

namespace pump_q2d_hooks {
std::function<bool(int32_t, int32_t, double&, double&)> cell_stage;
}  // namespace pump_q2d_hooks

float pump_q2d_wsel(const pump_i& p, bool is_in, bool is_out, bool is_trig, float* el_min) {
    const con_end& e = is_in ? p.end_in : is_out ? p.end_out : is_trig ? p.end_trig : p.end_in;
    double z = 0.0, zmin = 0.0;
    if (!pump_q2d_hooks::cell_stage || !pump_q2d_hooks::cell_stage(e.nqd, e.ncell, z, zmin)) {
        mod_writ::error_stop(std::vector<std::string>{
            "Pump station " + rtrim(p.name) + " names cell " + std::to_string(e.ncell - 1) + " of 2D flow area " +
                std::to_string(e.nqd) + ", which the run's 2D flow areas do not hold.",
            "The computation cannot continue."});
    }
    if (el_min) *el_min = static_cast<float>(zmin);
    return static_cast<float>(z);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(pump_q2d_hooks::cell_stage);
}  // namespace wep
