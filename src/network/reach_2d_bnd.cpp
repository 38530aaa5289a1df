// Reach ends joined to 2D flow areas in the boundary rows. See the header.
#include "network/reach_2d_bnd.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "state/reach_2d_link.h"
#include "core/markers.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/q2d_area.h"

namespace wep {

namespace {
constexpr float unset_above = defined_limit;
}  // namespace

bool reach_us_in_2d(int32_t nr) {
    const reach_2d_links* l = reach_2d_of(nr);
    return l && l->us.is_linked;
}

bool reach_ds_in_2d(int32_t nr) {
    const reach_2d_links* l = reach_2d_of(nr);
    return l && l->ds.is_linked;
}

float reach_2d_handover_stage(int32_t nr) {
    const reach_2d_links* l = reach_2d_of(nr);
    if (!l) return reach_2d_unset;
    return l->ds.is_redo_wsel ? l->ds.wsel_assumed : l->ds.wsel_2d;
}

float reach_2d_step_stage(int32_t nr) {
    reach_2d_links* l = reach_2d_of(nr);
    if (!l) return reach_2d_unset;
    // The step's first solve (every solve of a step without redo passes) takes the area's
    // stage after the last accepted step; a redo pass restores the step's start and keeps it,
    // though the 2D solves of the step have moved wsel_2d since.
    if (!mod_redo::is_redo_in_progress) l->ds.wsel_2d_step = l->ds.wsel_2d;
    return l->ds.wsel_2d_step;
}

float reach_2d_critical_flow(int32_t nr, float q0, float q_end, double t_end, double dt, float z0, float tol,
                             const std::function<float(float)>& stage_of) {
    reach_2d_links* l = reach_2d_of(nr);
    if (!l) return q0;
    reach_2d_link& e = l->ds;
    const double t0 = t_end - dt;
    // A new step moves the end's last starting flow to the one before; a step tried again
    // from the same start (shorter, or a redo pass) keeps both.
    if (t0 != e.t_start) {
        e.q_start_prev = e.q_start;
        e.t_start = t0;
        e.q_start = q0;
    }
    // (with no flow of the step before, as at a run's first step or the first step of a run
    // continued from a restart file written before the file kept it, the end takes its flow
    // as rising)
    // Where the flow did not rise but the end stood at the step's start no more than the
    // tolerance above its starting flow's critical stage, the first solve draws nothing down
    // there, so a rise it shows is the flow's own, not a surge (a dam break's front
    // reaching an end that had carried a steady base flow, 0.1 cfs less than at the step
    // before: held at the base flow's critical stage, the end passed 4.6 times that flow a
    // foot under its critical stage, and the valley's steps ran on at the iteration limit).
    const bool is_rising = !(e.q_start_prev < unset_above) || q0 > e.q_start_prev;
    const float zc0 = is_rising ? 0.0f : stage_of(q0);
    if (!is_rising && !(zc0 < unset_above && z0 - zc0 <= tol)) {
        e.q_critical = reach_2d_unset;
        return q0;
    }
    // On a rising flow the step's first solves show how far it rises in the step (at a
    // flood's front several times what it rose the step before): their end-of-step flow is
    // taken up to the iteration reach_2d_critical_follow and held from then on, through the
    // step's redo passes too. Not on a falling flow: there the first solve, drawing the end
    // down from the stage it held, sent a surge out of it, whose critical stage held the end
    // high again the next step. (The flow carried on at the rate it rose from the step
    // before made such surges near a compound section's critical leap at 5-second steps:
    // the flow's swings grew until the run went unstable; followed through a third solve, the
    // flow fed on itself at a shallow end, its stage raising its flow through the last
    // segment's momentum row: a 10 cfs reach into a basin at 10-minute steps, 0.13 % of
    // volume.)
    const int32_t iter = mod_ccomp::iter_last_time_step;
    if (mod_redo::is_redo_in_progress && e.q_critical < unset_above) return e.q_critical;
    if (iter == 0 || !(e.q_critical < unset_above))
        e.q_critical = q0;
    else if (iter < reach_2d_critical_follow) {
        // a steady flow's end follows only a rise that lifts its critical stage past the
        // tolerance (less is the solve's own noise about a steady flow)
        const float q = std::max(q0, q_end);
        e.q_critical = is_rising || stage_of(q) > zc0 + tol ? q : q0;
    }
    return e.q_critical;
}

// One record a reach (none where the plan joins no reach end to an area): the downstream end's
// latest starting flow and the start of its step, from which a continued run's first step
// tells whether the flow rises.
step_table reach_2d_ends_step_table() {
    step_table t;
    t.name = "2d ends";
    t.count = [] { return static_cast<int32_t>(std::max<long>(mod_reach2d::link_a.size(), 0)); };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        reach_2d_link& e = mod_reach2d::link_a(k).ds;
        constexpr double big = 1.0e9;  // cfs: beyond any reach's flow
        f.push_back(step_time_field("step_start", e.t_start));
        f.push_back(step_field_of("flow_start", e.q_start, -big, big, reach_2d_unset));
    };
    return t;
}

void reach_2d_keep_stage(int32_t nr, float z, bool is_rating, bool is_critical) {
    reach_2d_links* l = reach_2d_of(nr);
    if (!l) return;
    l->ds.wsel_bc = z;
    l->ds.is_rating = is_rating;
    l->ds.is_critical = is_critical;
}

float reach_2d_upstream_flow(int32_t nr) {
    reach_2d_links* l = reach_2d_of(nr);
    if (!l) return reach_2d_unset;
    reach_2d_link& e = l->us;
    // A redo pass takes the flow the comparison assumed.
    if (e.is_redo_q) {
        e.q_bc = e.q_assumed;
        return e.q_bc;
    }
    // Before the area's first step there is no outflow of it yet: the end keeps its flow.
    if (!(e.q_2d < unset_above)) return e.q_bc;
    if (mod_time::is_ratio_warmup_flow) {
        // The blend starts from the flow the end held; an end that held none yet starts
        // from the area's outflow, never from the unset marker.
        if (e.q_warmup > unset_above) e.q_warmup = e.q_bc > unset_above ? e.q_2d : e.q_bc;
        const float rho = mod_time::ratio_warmup_flow;
        e.q_bc = rho * e.q_warmup + (1.0f - rho) * e.q_2d;
    } else {
        e.q_bc = e.q_2d;
    }
    return e.q_bc;
}

bool reach_2d_upstream_growth(int32_t nr, float& k, float& z_held) {
    const reach_2d_links* l = reach_2d_of(nr);
    if (!l || !l->us.is_linked || mod_redo::is_redo_any || mod_time::is_ratio_warmup_flow) return false;
    const reach_2d_link& e = l->us;
    if (!(e.k_out > 0.0f) || !(e.wsel_held < unset_above) || !(e.q_2d < unset_above)) return false;
    k = e.k_out;
    z_held = e.wsel_held;
    return true;
}

}  // namespace wep
